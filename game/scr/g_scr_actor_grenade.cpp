// The actor methods of grenades: the animation scripts check a throw or a
// launch (which fills the actor's throw record), play the animation, then
// release the grenade from the hand or fire the launcher from its tag.
#include <math.h>

#include "ai/ai.h"
#include "animation/animation.h"
#include "core/core.h"
#include "game/g_local.h"
#include "game/scr/g_scr_handlers.h"
#include "game/scr/g_scr_tables.h"
#include "game/weapon/g_missile.h"
#include "script/script.h"
#include "server/server.h"

namespace
{
// Carries a grenade from aiming to release through a throw record on the actor: validity, start,
// velocity, target and method. A check handler solves the flight, fills the record and returns the
// velocity to the script, which then plays its animation. The release handlers read the record
// later and may solve again from the real hand or tag position, since the actor has moved
// meanwhile. A release uses up the throw, so each new one needs its own check, except that a
// grenade already held can be thrown without a valid record.
const int kInst = SCRIPTINSTANCE_SERVER;
const Vec3 kNoOffset = {0, 0, 0};

Vec3 VectorArg(unsigned index)
{
    Vec3 v;
    Scr_GetVector(kInst, index, &v.x);
    return v;
}

void ReturnVelocity(const Actor *actor)
{
    Scr_AddVector(kInst, actor->throwVelocity.x, actor->throwVelocity.y, actor->throwVelocity.z);
}

// The throw record is used up: no throw pending, no method held.
void ReleaseThrow(Actor *actor)
{
    actor->throwValid = 0;
    Scr_ReplaceString(kInst, 0, &actor->throwMethod);
}

// Gives an empty string when the entity has no DObj or no model, so the result can go straight
// into a %s of an error message.
const char *ModelName(const GameEntity *ent)
{
    const DObj *obj = Com_GetServerDObj(ent->s.number);
    const XModel *model = obj && obj->numModels ? DObjGetModel(obj, 0) : nullptr;
    return model ? model->name : "";
}

// The launcher check: the entity's own weapon at its launch speed, from
// base (moved by the offset when given) at the throw target.
bool CheckGrenadeLaunch(Actor *actor, const Vec3 &base, const Vec3 *offset)
{
    GameEntity *ent = actor->ent;
    const int weapon = ent->s.weapon;
    // Valid weapon indices run from 1 to the weapon count less one; 0 is refused like an index
    // past the end. This must precede BG_GetWeaponDef, which is given the index.
    if (weapon < 1 || weapon >= BG_GetNumWeapons())
    {
        Scr_Errorf(kInst, false, "checkgrenadelaunch: invalid weapon for entity %d", ent->s.number);
        return false;
    }
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    if (def->projectileSpeed <= 0)
    {
        Scr_Error(kInst, "checkgrenadelaunch: grenade launcher speed must be > 0", false);
        return false;
    }
    // A failed solve stores 0, so a recheck that finds no arc also cancels a throw that was valid
    // before.
    actor->throwValid = Actor_SolveGrenadeLaunch(actor, base, offset, actor->throwTarget,
                                                 (float)def->projectileSpeed, &actor->throwStart,
                                                 &actor->throwVelocity);
    // A launcher always fires from the tag it is given.
    if (actor->throwValid)
        actor->throwFromHand = 1;
    return actor->throwValid != 0;
}

// A thrown-back grenade leaves the hand again from start with velocity.
void ThrowBack(Actor *actor, GameEntity *grenade, const Vec3 &start, const Vec3 &velocity)
{
    // The actor lets go first; only then is the grenade given its new start and velocity and
    // linked again at its new place.
    Actor_ReleaseHeldGrenade(actor);
    GameEntity *previousOwner = EntHandle_GetEnt(&grenade->ownerNum);
    G_SetGrenadeFlight(grenade, start, velocity);
    SV_LinkEntity(grenade);
    // Only a previous owner that is a player gets the fuse adjustment below; for others the fuse
    // runs on unchanged.
    if (!previousOwner || !previousOwner->client)
        return;
    // A throw back at a player: a fuse that would burst just short of him
    // waits a second more, one that would burst just past him a second less.
    const float across = sqrtf(velocity.x * velocity.x + velocity.y * velocity.y);
    // A throw straight up or down has no horizontal speed to divide by, and so no arrival time.
    if (!(across > 0))
        return;
    const float dx = previousOwner->currentOrigin.x - start.x, dy = previousOwner->currentOrigin.y - start.y;
    // r is the fuse time, in seconds, left when the grenade has covered the horizontal distance.
    // With 900 units at 300 per second the flight takes 3 s: 3500 ms of fuse gives r = 0.5 and
    // becomes 4500 ms, while 2500 ms gives r = -0.5 and becomes 1500 ms. An r of exactly 0, of 1
    // or more, or of -0.7 or less changes nothing.
    const float r = (float)(grenade->nextthink - level.time) / 1000.0f - sqrtf(dx * dx + dy * dy) / across;
    if (r > 0 && r < 1)
        grenade->nextthink += 1000;
    else if (r > -0.7f && r < 0)
        grenade->nextthink -= 1000;
}
}   // namespace

void ActorCmd_CheckGrenadeThrow(scr_entref_t entref)
{
    Actor *actor = GScr_ActorForRef(entref);
    if (!actor)
        return;
    const Vec3 offset = VectorArg(0);
    const ScrStringId method = Scr_GetConstString(kInst, 1);
    const float scatter = Scr_GetFloat(kInst, 2);
    // Leaving here returns no velocity and does not touch the record, so an earlier valid throw
    // stays pending.
    if (!Actor_GetEnemySentient(actor) || actor->grenadeammo <= 0)
        return;
    // Cleared first: an unknown method's script error leaves no throw.
    actor->throwValid = 0;
    actor->throwValid = Actor_CheckGrenadeThrowAtEnemy(actor, actor->ent->currentOrigin, offset, method, scatter,
                                                       &actor->throwStart, &actor->throwVelocity);
    if (!actor->throwValid)
        return;
    // The method is kept only for a valid throw, because ActorCmd_ThrowGrenade needs it to solve
    // again from the hand.
    Scr_ReplaceString(kInst, method, &actor->throwMethod);
    ReturnVelocity(actor);
}

void ActorCmd_CheckGrenadeThrowPos(scr_entref_t entref)
{
    Actor *actor = GScr_ActorForRef(entref);
    if (!actor)
        return;
    const Vec3 offset = VectorArg(0);
    const ScrStringId method = Scr_GetConstString(kInst, 1);
    const Vec3 target = VectorArg(2);
    if (actor->grenadeammo <= 0)
        return;
    // The target is stored as well as used, since the second solve at release aims at throwTarget.
    actor->throwTarget = target;
    actor->throwValid = 0;
    actor->throwValid = Actor_CheckGrenadeThrow(actor, actor->ent->currentOrigin, offset, target,
                                                Scr_StringFromId(method, kInst), 0.0f, false, &actor->throwStart,
                                                &actor->throwVelocity);
    if (!actor->throwValid)
        return;
    Scr_ReplaceString(kInst, method, &actor->throwMethod);
    ReturnVelocity(actor);
}

void ActorCmd_ThrowGrenade(scr_entref_t entref)
{
    Actor *actor = GScr_ActorForRef(entref);
    if (!actor)
        return;
    GameEntity *ent = actor->ent;
    GameEntity *held = EntHandle_GetEnt(&actor->grenade);
    // A held grenade may be thrown without a valid record, but a new one needs a successful check.
    // A dead actor throws neither.
    if (ent->health <= 0 || (!held && !actor->throwValid))
        return;
    // The checked start and velocity are the fallback; they are replaced only if the solve from
    // the hand succeeds.
    Vec3 start = actor->throwStart;
    Vec3 velocity = actor->throwVelocity;
    if (actor->throwFromHand)
    {
        Vec3 hand;
        if (!G_DObjGetWorldTagPos(ent, scr_const.tag_inhand, &hand))
        {
            Scr_Errorf(kInst, false, "Missing tag [%s] on entity [%d] (%s)\n", "tag_inhand", ent->s.number,
                       ModelName(ent));
            return;
        }
        Vec3 handStart, handVelocity;
        // The animation has moved the hand since the check, so the arc is solved again from the
        // tag with no offset. Without a method, or when no arc is found from here, the throw goes
        // out as it was checked.
        if (actor->throwMethod &&
            Actor_CheckGrenadeThrow(actor, hand, kNoOffset, actor->throwTarget,
                                    Scr_StringFromId(actor->throwMethod, kInst), 0.0f, held != nullptr, &handStart,
                                    &handVelocity))
        {
            start = handStart;
            velocity = handVelocity;
        }
    }
    // Both conditions are needed: a held grenade outside the grenade state takes the other branch,
    // which fires a new one from the actor's own weapon.
    if (held && Actor_GetAIState(actor) == AI_STATE_GRENADE)
    {
        ThrowBack(actor, held, start, velocity);
    }
    else
    {
        if (!actor->grenadeweapon)
        {
            Scr_Errorf(kInst, false, "Actor [%s] doesn't have a grenade weapon set.",
                       ent->classname ? Scr_StringFromId(ent->classname, kInst) : "");
            return;
        }
        const WeaponDef *def = BG_GetWeaponDef(actor->grenadeweapon);
        G_FireGrenade(ent, start, velocity, actor->grenadeweapon, 0, true, def->fuseTime);
        // The guard keeps the count from going below zero. Throwing back a held grenade does not
        // come here and costs no ammunition.
        if (actor->grenadeammo > 0)
            --actor->grenadeammo;
    }
    // Reached once a grenade has left by either branch, so the same check cannot serve a second
    // throw.
    ReleaseThrow(actor);
}

void ActorCmd_CheckGrenadeLaunch(scr_entref_t entref)
{
    Actor *actor = GScr_ActorForRef(entref);
    if (!actor)
        return;
    const Vec3 offset = VectorArg(0);
    Sentient *enemy = Actor_GetEnemySentient(actor);
    if (!enemy || !enemy->ent)
        return;
    Vec3 lead;
    Sentient_GetVelocity(enemy, &lead);
    // Aims one second ahead of the enemy: at (1000, 0, 0) and moving at (200, 0, 0), the target is
    // (1200, 0, 0). It is stored, so the solve at firing uses this point and not the enemy's newer
    // position.
    actor->throwTarget = Vec3Add(enemy->ent->currentOrigin, lead);
    if (CheckGrenadeLaunch(actor, actor->ent->currentOrigin, &offset))
        ReturnVelocity(actor);
}

void ActorCmd_CheckGrenadeLaunchPos(scr_entref_t entref)
{
    Actor *actor = GScr_ActorForRef(entref);
    if (!actor)
        return;
    const Vec3 offset = VectorArg(0);
    // The target is replaced before the launch is checked, so it stays changed even if no arc is
    // found.
    actor->throwTarget = VectorArg(1);
    if (CheckGrenadeLaunch(actor, actor->ent->currentOrigin, &offset))
        ReturnVelocity(actor);
}

void ActorCmd_FireGrenadeLauncher(scr_entref_t entref)
{
    Actor *actor = GScr_ActorForRef(entref);
    if (!actor)
        return;
    const ScrStringId tag = Scr_GetConstString(kInst, 0);
    GameEntity *ent = actor->ent;
    if (ent->health <= 0)
    {
        // An actor that died during the animation loses its pending launch.
        actor->throwValid = 0;
        return;
    }
    if (!actor->throwValid)
    {
        ReleaseThrow(actor);
        return;
    }
    // CheckGrenadeLaunch sets throwFromHand on success, so a launch checked there is solved again
    // from the tag below.
    if (actor->throwFromHand)
    {
        Vec3 muzzle;
        if (!G_DObjGetWorldTagPos(ent, tag, &muzzle))
        {
            actor->throwValid = 0;
            Scr_Errorf(kInst, false, "Missing tag [%s] on entity [%d]\n", Scr_StringFromId(tag, kInst), ent->s.number);
            return;
        }
        // Solves from the real muzzle with no offset and overwrites the recorded start and
        // velocity. If no arc exists from there, no grenade is fired. Success also means the
        // weapon index passed its range check, which the definition lookup below relies on.
        if (CheckGrenadeLaunch(actor, muzzle, nullptr))
        {
            const WeaponDef *def = BG_GetWeaponDef(ent->s.weapon);
            GameEntity *grenade =
                G_FireGrenade(ent, actor->throwStart, actor->throwVelocity, ent->s.weapon, 0, true, def->fuseTime);
            grenade->flags |= MISSILE_FL_NO_DESTABILIZE;
        }
    }
    // One check serves one shot: the record is spent whether or not the solve from the muzzle
    // succeeded.
    actor->throwValid = 0;
}

void ActorCmd_PickupGrenade(scr_entref_t entref)
{
    Actor *actor = GScr_ActorForRef(entref);
    if (!actor)
        return;
    // Without a grenade in the actor's handle the call does nothing and reports nothing.
    if (EntHandle_GetEnt(&actor->grenade))
        Actor_PickUpGrenade(actor);
}
