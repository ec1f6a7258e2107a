// Actor methods of shooting and sight: shots, blank shots and blows, the
// player's visible part, and whether the actor can shoot a point or see an
// entity.
#include "ai/ai.h"
#include "core/core.h"
#include "game/g_debug_draw.h"
#include "game/g_local.h"
#include "game/scr/g_scr_core.h"
#include "game/scr/g_scr_handlers.h"
#include "game/scr/g_scr_tables.h"
#include "script/script.h"

namespace
{
// Script arguments are checked here and passed on to the actor's weapon and sight functions, whose
// answers go back as 0, 1 or an entity. Optional arguments are recognised by the parameter count,
// and an absent vector is passed on as a null pointer. A refused call raises a script error and
// returns before anything is fired or answered.
const int kInst = SCRIPTINSTANCE_SERVER;
const int EF_ACTOR_FIRING = 0x40;
const int kCanShootLineFrames = 30;

Vec3 VectorArg(unsigned index)
{
    Vec3 v;
    Scr_GetVector(kInst, index, &v.x);
    return v;
}
}   // namespace

// shoot([accuracyMod] | [unused, position])
void ActorCmd_Shoot(scr_entref_t entref)
{
    Actor *actor = GScr_ActorForRef(entref);
    if (!actor)
        return;
    const unsigned count = Scr_GetNumParam(kInst);
    float accuracyMod = 1.0f;
    // The first argument counts as the accuracy modifier only when it stands alone. With two or
    // more it is not read, and the shot keeps a modifier of 1.0.
    if (count == 1)
    {
        accuracyMod = Scr_GetFloat(kInst, 0);
        // Zero is accepted; only negative modifiers are refused, before the shot.
        if (accuracyMod < 0.0f)
        {
            Scr_ParamError(0, kInst, "accuracy mod must be nonnegative");
            return;
        }
    }
    if (count >= 2)
    {
        const Vec3 position = VectorArg(1);
        Actor_Shoot(actor, accuracyMod, &position);
        return;
    }
    Actor_Shoot(actor, accuracyMod, nullptr);
}

void ActorCmd_ShootBlank(scr_entref_t entref)
{
    Actor *actor = GScr_ActorForRef(entref);
    if (!actor)
        return;
    const WeaponDef *weapDef = BG_GetWeaponDef(Actor_GetWeaponIndex(actor));
    if (weapDef->weaponType != WEAPTYPE_BULLET)
    {
        // The name may be null, and a null pointer must not reach the %s of the message.
        Scr_Errorf(kInst, false, "ShootBlank() only works with bullet weapons.  Using weapon [%s]",
                   weapDef->internalName ? weapDef->internalName : "");
        return;
    }
    Actor_ShootBlank(actor);
}

void ActorCmd_StopShoot(scr_entref_t entref)
{
    Actor *actor = GScr_ActorForRef(entref);
    if (!actor)
        return;
    // Only the firing bit is cleared; the other bits of eFlags, which share the word, stay as they
    // are.
    actor->ent->s.lerp.eFlags &= ~EF_ACTOR_FIRING;
}

// melee([direction]): the entity struck, or nothing.
void ActorCmd_Melee(scr_entref_t entref)
{
    Actor *actor = GScr_ActorForRef(entref);
    if (!actor)
        return;
    GameEntity *hit;
    if (Scr_GetNumParam(kInst) > 0)
    {
        const Vec3 direction = VectorArg(0);
        hit = Actor_Melee(actor, &direction);
    }
    else
    {
        hit = Actor_Melee(actor, nullptr);
    }
    // A blow that strikes nothing pushes no value at all, so the script has to test whether the
    // result is defined.
    if (hit)
        Scr_AddEntity(hit);
}

void ActorCmd_UpdatePlayerSightAccuracy(scr_entref_t entref)
{
    Actor *actor = GScr_ActorForRef(entref);
    if (!actor)
        return;
    Actor_UpdatePlayerSightAccuracy(actor);
}

// canshoot(point, [muzzleOffset]): whether a shot from the muzzle reaches the point.
void ActorCmd_CanShoot(scr_entref_t entref)
{
    Actor *actor = GScr_ActorForRef(entref);
    if (!actor)
        return;
    const Vec3 point = VectorArg(0);
    Vec3 muzzle, muzzleForward;
    // The line of fire starts at the flash tag. A model without it cannot answer, so the command
    // ends with an error and not with 0.
    if (!Actor_GetFlashTag(actor, &muzzle, &muzzleForward))
    {
        Scr_Errorf(kInst, false, "Couldn't find %s in entity %d", "tag_flash", actor->ent->s.number);
        return;
    }
    // The offset is added along the world axes and does not turn with the actor: (0, 0, 10) raises
    // the start by 10 units whichever way the weapon points.
    if (Scr_GetNumParam(kInst) > 1)
        muzzle = Vec3Add(muzzle, VectorArg(1));
    const bool clear = Actor_IsShotClear(muzzle, point, actor);
    // The drawing only shows the result already computed, so switching the dvar changes no answer.
    if (Dvar_GetBool("ai_ShowCanshootChecks"))
    {
        static const float kClear[4] = {0.0f, 1.0f, 0.0f, 1.0f};
        static const float kBlocked[4] = {1.0f, 0.0f, 0.0f, 1.0f};
        G_DebugLineWithDuration(point, muzzle, clear ? kClear : kBlocked, 0, kCanShootLineFrames);
    }
    Scr_AddInt(kInst, clear ? 1 : 0);
}

// cansee(entity, [maxAge seconds]): a sentient's recorded sight when fresh
// enough, else a sight test of the entity now.
void ActorCmd_CanSee(scr_entref_t entref)
{
    Actor *actor = GScr_ActorForRef(entref);
    if (!actor)
        return;
    GameEntity *ent = Scr_GetEntity(0);
    bool seen;
    // Recorded sight exists only for sentients. The age argument is therefore read only on this
    // branch and has no effect for other entities.
    if (ent->sentient)
    {
        int maxAge = AI_ENEMY_SIGHT_CACHE_MS;
        // The script gives seconds and the cache works in milliseconds, hence the factor of 1000:
        // 0.5 becomes 500. Without the argument the default age applies.
        if (Scr_GetNumParam(kInst) > 1)
            maxAge = (int)GScr_IntRangeFloat(1, Scr_GetFloat(kInst, 1), 1000.0f, "max age");
        seen = Actor_CanSeeSentientCached(ent->sentient, actor, maxAge);
    }
    else
    {
        // This test uses the actor's own field of view and sight distance; the distance is kept
        // squared, so it must be passed as it is.
        seen = Actor_CanSeeEntity(actor, ent, actor->fovcosine, actor->maxsightdistsqrd);
    }
    Scr_AddInt(kInst, seen ? 1 : 0);
}
