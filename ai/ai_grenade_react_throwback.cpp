// Throwing an enemy's grenade back: whether a throw from where it lies
// reaches the thrower (or the enemy, or a hint), where to stand to pick it
// up, and the claim that gives the grenade's fuse a second more.
#include "ai/ai_grenade_react.h"

#include <math.h>

#include "ai/ai.h"
#include "ai/ai_actor_local.h"
#include "ai/ai_actor_seams.h"
#include "game/game.h"
#include "script/script.h"

namespace
{
// Returns a nearby enemy grenade by proving a throw first and committing to it afterwards.
// Actor_Grenade_TryThrowBack aims at the thrower, then at the actor's enemy, then at a hint, and
// goes on only if one of these gives a velocity and a path leads to the pickup point. The throw
// fields and the claim are written last, though throwMethod and throwFromHand may already have
// changed when it returns false.
const float kThrowBackReach = 150.0f;   // 2D: farther grenades are left alone
const float kPickupStandOff = 29.5f;    // the actor stands this far behind the grenade
const int kClaimFuseMsec = 1000;        // each new claimant gives the fuse this much more
const Vec3 kHandOffset = {0, 0, 40};
const char *const kMethods[] = {"min energy", "min time", "max time"};

float Dist2D(const Vec3 &a, const Vec3 &b)
{
    const float dx = a.x - b.x, dy = a.y - b.y;
    return sqrtf(dx * dx + dy * dy);
}
}   // namespace

// Tries the methods in order and stops at the first whose arc is clear. The name is stored before
// each check, so throwMethod names the method that worked, or "max time" after a failure. The
// check is told to allow a reacting actor, since the actor's grenade handle is set here and would
// otherwise refuse every throw.
bool Actor_CheckGrenadeThrowBackArc(Actor *actor, const Vec3 &landing, const Vec3 &target, Vec3 *start,
                                    Vec3 *velocity)
{
    for (const char *method : kMethods)
    {
        Scr_SetStringFromText(method, &actor->throwMethod);
        if (Actor_CheckGrenadeThrow(actor, landing, kHandOffset, target, method, 0.0f, true, start, velocity))
            return true;
    }
    return false;
}

// The point lies on the line from reference through the grenade, on the far side, so the actor has
// the grenade between itself and the target. With reference (0, 0) and landing (100, 0) it is
// (129.5, 0). The actor's grenade must still exist.
Vec3 Actor_GetGrenadePickupPoint(const Actor *actor, const Vec3 &reference)
{
    const Vec3 &landing = *G_GrenadeClaim(EntHandle_GetEnt(&actor->grenade)).landing;
    float dx = landing.x - reference.x, dy = landing.y - reference.y;
    float len = sqrtf(dx * dx + dy * dy);
    // A reference straight above or below the landing has no direction; dividing by 1 then gives
    // the landing itself.
    if (len == 0.0f)
        len = 1.0f;
    return Vec3{landing.x + kPickupStandOff * dx / len, landing.y + kPickupStandOff * dy / len, landing.z};
}

bool Actor_Grenade_TryThrowBack(Actor *actor)
{
    GameEntity *grenade = EntHandle_GetEnt(&actor->grenade);
    if (!grenade || !actor->ent || !actor->sentient)
        return false;
    GameEntity *thrower = Actor_GrenadeEnemyThrower(actor, grenade);
    if (!thrower)
        return false;
    const WeaponDef *def = Actor_GrenadeWeapon(grenade);
    if (!def || def->weaponType == WEAPTYPE_PROJECTILE)
        return false;
    GrenadeClaim claim = G_GrenadeClaim(grenade);
    const Vec3 landing = *claim.landing;
    const Vec3 &origin = actor->ent->currentOrigin;
    if (Dist2D(landing, origin) > kThrowBackReach)
        return false;

    Vec3 target = thrower->currentOrigin;
    const bool atLanding = Actor_AtPoint(origin, landing);
    Vec3 pickup = atLanding ? landing : Actor_GetGrenadePickupPoint(actor, target);
    Vec3 start, velocity;
    bool thrown = Actor_CheckGrenadeThrowBackArc(actor, landing, target, &start, &velocity);
    if (!thrown)
    {
        Sentient *enemy = Actor_GetEnemySentient(actor);
        if (enemy && enemy->ent)
        {
            target = enemy->ent->currentOrigin;
            thrown = Actor_CheckGrenadeThrowBackArc(actor, landing, target, &start, &velocity);
            // The pickup point was laid out for the thrower, so a new target needs a new one,
            // unless the actor is already at the grenade.
            if (thrown && !atLanding)
                pickup = Actor_GetGrenadePickupPoint(actor, target);
        }
    }
    if (!thrown)
    {
        // A throw at a hint has no entity as its target; with this cleared, throwTarget is left
        // alone below.
        actor->throwFromHand = 0;
        if (!Actor_SolveGrenadeThrowToHint(actor, landing, &velocity))
            return false;
    }
    Actor_FindPathToPoint(actor, pickup, false, true);
    if (!Actor_HasPath(actor) || !actor->ent)
        return false;
    if (actor->goalChanged)
        Scr_Notify(actor->ent, scr_const.goal_changed, 0);
    if (!EntHandle_GetEnt(&actor->sentient->enemy))
    {
        Actor_UpdateLastKnownPos(actor, thrower->sentient);
        Sentient_SetEnemy(actor->sentient, thrower, true);
    }
    actor->throwValid = 1;
    actor->throwStart = landing;
    actor->throwVelocity = velocity;
    if (actor->throwFromHand)
        actor->throwTarget = target;
    // Only a change of claimant extends the fuse: a nextthink of 5000 becomes 6000, and further
    // calls by the same actor leave it there and do not restart the acquire state.
    if (*claim.claimant != actor->ent)
    {
        grenade->nextthink += kClaimFuseMsec;
        *claim.claimant = actor->ent;
        actor->subState[actor->stateLevel] = AI_GRENADE_ACQUIRE;
    }
    return true;
}
