// The entity-handler table: an entity's handler byte selects the routines
// that its thinks, moves, touches, uses, damage and displays call. Rows whose
// routines belong to subsystems not built yet leave those slots empty.
#include "game/weapon/g_combat.h"
#include "game/g_frame.h"
#include "game/item/g_items.h"
#include "game/weapon/g_missile.h"
#include "game/weapon/g_turret.h"
#include "game/mover/g_mover_local.h"
#include "game/trigger/g_trigger.h"

#include "ai/ai.h"
#include "vehicles/vehicles.h"

namespace
{
// A smoke grenade marks the frame its smoke starts in with this bit; the
// think that follows takes it away again.
void G_SmokeGrenadeThink(GameEntity *ent)
{
    ent->s.lerp.eFlags &= ~0x10;
}

// Use triggers act through the use notify alone.
void G_TriggerUseNothing(GameEntity *, GameEntity *, GameEntity *) {}

}   // namespace

// Rows: 0 default, 1 actor without think, 2 actor, 3 actor corpse, 4 trigger,
// 5 friendly chain, 6 and 7 trigger_hurt off and on, 8 trigger_damage, 9 and
// 10 vehicle first and later thinks, 11 released vehicle, 12 script brush
// model or origin, 13 script model, 14 grenade, 15 smoke grenade gone off,
// 16 projectile, 17 spawn point, 18 living player, 19 player just spawned,
// 20 dead player, 21 lean hit box, 22 and 23 turret first and later thinks,
// 24 dropped weapon, 25 item waiting to settle, 26 item at rest, 27 use
// trigger, 28 light, 29 freed at its next think.
const EntityHandlerDef entityHandlers[ENTITY_HANDLER_COUNT] = {
    {},
    {nullptr, nullptr, nullptr, Actor_Touch, nullptr, Actor_Pain, Actor_Die, Actor_EntInfo, Actor_BoneController, 0, 0},
    {Actor_Think, nullptr, nullptr, Actor_Touch, nullptr, Actor_Pain, Actor_Die, Actor_EntInfo, Actor_BoneController, 0,
     0},
    {ActorCorpse_Think, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, G_EntInfoGeneric, nullptr, 0, 0},
    {nullptr, nullptr, nullptr, Trigger_Touch, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0},
    {nullptr, nullptr, nullptr, Trigger_FriendlyChainTouch, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0},
    {nullptr, nullptr, nullptr, nullptr, Trigger_HurtUse, nullptr, nullptr, nullptr, nullptr, 0, 0},
    {nullptr, nullptr, nullptr, Trigger_HurtTouch, Trigger_HurtUse, nullptr, nullptr, nullptr, nullptr, 0, 0},
    {nullptr, nullptr, nullptr, nullptr, Trigger_DamageUse, Trigger_DamagePain, Trigger_DamageDie, nullptr, nullptr, 0,
     0},
    {VEH_InitThink, nullptr, nullptr, VEH_Touch, VEH_Use, VEH_Pain, VEH_Die, G_EntInfoGeneric, VEH_BoneControllers, 0,
     0},
    {VEH_Think, nullptr, nullptr, VEH_Touch, VEH_Use, VEH_Pain, VEH_Die, VEH_EntInfo, VEH_BoneControllers, 0, 0},
    {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, G_EntInfoGeneric, nullptr, 0, 0},
    {nullptr, ScriptMover_Reached, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0},
    {nullptr, ScriptMover_Reached, nullptr, nullptr, nullptr, nullptr, nullptr, G_EntInfoGeneric, nullptr, 0, 0},
    {G_ExplodeMissile, nullptr, nullptr, Item_Touch, nullptr, nullptr, nullptr, G_EntInfoGeneric, nullptr, MOD_GRENADE,
     MOD_GRENADE_SPLASH},
    {G_SmokeGrenadeThink, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0},
    {G_ExplodeMissile, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, G_EntInfoGeneric, nullptr, MOD_PROJECTILE,
     MOD_PROJECTILE_SPLASH},
    {G_DropSpawnPointToFloor, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0},
    {nullptr, nullptr, nullptr, G_PlayerTouch, nullptr, nullptr, G_PlayerDie, nullptr, G_PlayerController, 0, 0},
    {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, G_PlayerDie, nullptr, nullptr, 0, 0},
    {nullptr, nullptr, nullptr, G_PlayerTouch, nullptr, nullptr, nullptr, nullptr, G_PlayerController, 0, 0},
    {nullptr, nullptr, nullptr, nullptr, nullptr, G_LeanHitboxPain, G_LeanHitboxDie, nullptr, nullptr, 0, 0},
    {G_TurretFirstThink, nullptr, nullptr, nullptr, G_TurretUse, nullptr, nullptr, G_EntInfoGeneric, G_TurretControllers,
     0, 0},
    {G_TurretThink, nullptr, nullptr, nullptr, G_TurretUse, nullptr, nullptr, G_EntInfoGeneric, G_TurretControllers, 0,
     0},
    {Item_ClearDropper, nullptr, nullptr, Item_Touch, nullptr, nullptr, nullptr, Item_EntInfo, nullptr, 0, 0},
    {FinishSpawningItem, nullptr, nullptr, Item_Touch, nullptr, nullptr, nullptr, Item_EntInfo, nullptr, 0, 0},
    {nullptr, nullptr, nullptr, Item_Touch, nullptr, nullptr, nullptr, Item_EntInfo, nullptr, 0, 0},
    {nullptr, nullptr, nullptr, nullptr, G_TriggerUseNothing, nullptr, nullptr, nullptr, nullptr, 0, 0},
    {nullptr, ScriptMover_Reached, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0},
    {G_FreeEntity, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0},
};
