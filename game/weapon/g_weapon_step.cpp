// The per-frame weapon step of an entity that carries a weapon: flame
// streams of gas weapons and the heat of a player's weapons.
#include "game/g_frame.h"
#include "game/g_init_seams.h"
#include "game/weapon/g_weapon_fire.h"

void G_EntityWeaponStep(GameEntity *ent)
{
    const bool player = ent->client != nullptr;
    if (!player && !ent->actor && !ent->vehicle && !ent->turret)
        return;
    if (G_IsGasWeaponOf(ent))
        G_UpdateFlameStream(ent);
    if (player)
        G_UpdateWeaponHeat(ent);
}
