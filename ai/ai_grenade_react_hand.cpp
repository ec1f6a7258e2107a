// A grenade in an actor's hand: picked up into "tag_inhand", let go of where
// the hand is, and dropped to fall on by itself when the actor gives it up.
#include "ai/ai_grenade_react.h"

#include "ai/ai.h"
#include "ai/ai_actor_local.h"
#include "animation/animation.h"
#include "game/game.h"
#include "server/server.h"

namespace
{
// The world model the grenade shows in the hand, by its weapon-model index.
const char *HandModelName(const GameEntity *grenade)
{
    const WeaponDef *def = Actor_GrenadeWeapon(grenade);
    const int index = grenade->s.weaponModel;
    if (!def || index < 0 || index >= MAX_WEAPON_MODELS)
        return nullptr;
    const XModel *model = def->worldModel[index];
    return model && model->name && model->name[0] ? model->name : nullptr;
}
}   // namespace

void Actor_PickUpGrenade(Actor *actor)
{
    GameEntity *grenade = EntHandle_GetEnt(&actor->grenade);
    GameEntity *ent = actor->ent;
    if (!grenade || !ent)
        return;
    if (const char *model = HandModelName(grenade))
    {
        // Once in the hand, whatever an earlier pick-up left there.
        G_EntDetach(ent, model, scr_const.tag_inhand);
        G_EntAttach(ent, model, scr_const.tag_inhand, false);
    }
    if (actor->throwVelocity.x != 0.0f || actor->throwVelocity.y != 0.0f)
    {
        Vec3 angles;
        Vec3ToAngles(actor->throwVelocity, angles);
        Actor_SetOrientYaw(&actor->codeOrient, 0.0f, angles.y);
    }
    Actor_SetOrientMode(actor, AI_ORIENT_FIXED);
    grenade->svFlags |= GRENADE_SVF_HELD;
    grenade->s.lerp.pos.trType = TR_STATIONARY;
    EntHandle_SetEnt(&grenade->parent, ent);
}

void Actor_ReleaseHeldGrenade(Actor *actor)
{
    GameEntity *grenade = EntHandle_GetEnt(&actor->grenade);
    GameEntity *ent = actor->ent;
    if (!grenade || !ent)
        return;
    GrenadeClaim claim = G_GrenadeClaim(grenade);
    // Only a grenade in the hand leaves from the hand; one the actor never
    // picked up is only let go of.
    if (grenade->svFlags & GRENADE_SVF_HELD)
    {
        if (const char *model = HandModelName(grenade))
            G_EntDetach(ent, model, scr_const.tag_inhand);
        Vec3 hand;
        if (!G_DObjGetWorldTagPos(ent, scr_const.tag_inhand, &hand))
            G_ReportMissingTag(ent, "tag_inhand");
        grenade->currentOrigin = hand;
        Trajectory &pos = grenade->s.lerp.pos;
        pos.trBase[0] = hand.x;
        pos.trBase[1] = hand.y;
        pos.trBase[2] = hand.z;
        pos.trDelta[0] = pos.trDelta[1] = pos.trDelta[2] = 0.0f;
        grenade->svFlags &= ~GRENADE_SVF_HELD;
    }
    *claim.claimant = nullptr;
    *claim.landing = Vec3{0, 0, 0};
}

void Actor_DropGrenade(Actor *actor)
{
    GameEntity *grenade = EntHandle_GetEnt(&actor->grenade);
    if (!grenade || !actor->ent)
        return;
    GrenadeClaim claim = G_GrenadeClaim(grenade);
    if (*claim.claimant != actor->ent)
        return;
    if (grenade->svFlags & GRENADE_SVF_HELD)
    {
        Actor_ReleaseHeldGrenade(actor);
        G_InitGrenadeEntity(grenade, actor->ent);
        G_InitGrenadeMovement(grenade, grenade->currentOrigin, Vec3{0, 0, 0}, true);
        SV_LinkEntity(grenade);
    }
    *claim.claimant = nullptr;
}
