// The grenade state: the start decides between a throw-back and an escape,
// the think runs the sub-state (flee, take cover, cower, fight, fight from
// cover, go to the grenade, throw it back), and leaving the state lets go of
// a claimed grenade.
#include "ai/ai_grenade_react.h"

#include <math.h>

#include "ai/ai.h"
#include "ai/ai_actor_local.h"
#include "ai/ai_actor_seams.h"
#include "ai/ai_cover.h"
#include "ai/ai_phys_local.h"
#include "ai/ai_state_seams.h"
#include "game/game.h"
#include "script/script.h"

namespace
{
const int kInst = SCRIPTINSTANCE_SERVER;
const float kReconsiderReach = 150.0f;   // 2D: a grenade this near may still be thrown back
const float kArrivedAcross = 10.0f;      // at the pick-up point, 2D
const float kArrivedHeight = 32.0f;      // above or below the pick-up point

// Returns a reference, so assigning to it changes the sub-state stored for the actor's current
// state level.
int &SubState(Actor *actor) { return actor->subState[actor->stateLevel]; }

float Dist2D(const Vec3 &a, const Vec3 &b)
{
    const float dx = a.x - b.x, dy = a.y - b.y;
    return sqrtf(dx * dx + dy * dy);
}

bool SafeWhereItStands(Actor *actor) { return Actor_IsSafeFromGrenade(actor, actor->ent->currentOrigin); }

// Shared by the flee and take-cover sub-states while they still have a path.
void RunAlongPath(Actor *actor)
{
    Actor_SetOrientMode(actor, AI_ORIENT_ENEMY_OR_MOTION);
    actor->coverRetryTime = 0;
    Actor_MoveWithTeam(actor, false, false, true);
}

// The way to the grenade is blocked: escape instead. A friend in the way
// going for the same grenade thinks again too.
int EscapeFromAcquire(Actor *actor, GameEntity *grenade, GameEntity *blocker)
{
    // Replanning is forced because the path the actor holds leads to the grenade. The choice also
    // gives up the actor's claim, which leaves the grenade free for the friend handled next.
    Actor_Grenade_ChooseEscape(actor, true);
    Actor *other = blocker ? blocker->actor : nullptr;
    if (other && other != actor && other->inUse && EntHandle_GetEnt(&other->grenade) == grenade &&
        Actor_GetCurrentState(other) == AIS_GRENADE)
        Actor_Grenade_Reconsider(other, false);
    // The escape choice can return without writing a sub-state when the actor loses its entity;
    // cowering keeps it from staying in acquire.
    if (SubState(actor) == AI_GRENADE_ACQUIRE)
        SubState(actor) = AI_GRENADE_COWER;
    return ACTOR_THINK_AGAIN;
}

// Nobody to fight: the actor cowers instead.
bool CowersWithoutEnemy(Actor *actor)
{
    if (Actor_GetEnemyEntity(actor))
        return false;
    SubState(actor) = AI_GRENADE_COWER;
    Actor_Grenade_Cower(actor);
    return true;
}

// The return throw ended with the grenade still in the hand; leaving the
// state drops it.
void ReportGrenadeNotThrown(Actor *actor)
{
    GameEntity *ent = actor->ent;
    const Vec3 &origin = ent->currentOrigin;
    const char *classname = ent->classname ? Scr_StringFromId(ent->classname, kInst) : "";
    Scr_Errorf(kInst, false,
               "ai classname '%s' at (%g %g %g) finished the grenade return script without throwing a grenade",
               classname, (double)origin.x, (double)origin.y, (double)origin.z);
}
}   // namespace

// Refuses the state when the grenade is gone.
bool Actor_Grenade_Start(Actor *actor, int)
{
    GameEntity *grenade = EntHandle_GetEnt(&actor->grenade);
    if (!grenade)
        return false;
    // A grenade let go of (thrown back, dropped) has no landing until it is
    // predicted again: the escape must not run from the world's origin.
    Actor_PredictGrenadeLanding(grenade);
    Actor_Grenade_Decide(actor);
    return true;
}

// Acts only for the claimant: a grenade still in the hand is set falling, one merely claimed loses
// its claimant, and one already released is left alone.
void Actor_Grenade_Finish(Actor *actor, int) { Actor_DropGrenade(actor); }

// The state is taken up again only while the grenade exists and the actor's throw is still marked
// valid.
bool Actor_Grenade_Resume(Actor *actor, int)
{
    return EntHandle_GetEnt(&actor->grenade) && actor->throwValid;
}

void Actor_Grenade_Decide(Actor *actor)
{
    GameEntity *grenade = EntHandle_GetEnt(&actor->grenade);
    if (!grenade)
        return;
    GrenadeClaim claim = G_GrenadeClaim(grenade);
    // The throw-back attempt stands last so that it runs only when nobody claims the grenade, the
    // actor has no valid throw yet and no pick-up has begun. Otherwise the escape follows, which
    // may keep a current path that stays clear of the grenade.
    if (!*claim.claimant && !actor->throwValid && !*claim.pickupStarted && Actor_Grenade_TryThrowBack(actor))
        return;
    Actor_Grenade_ChooseEscape(actor, false);
}

// A false result covers both a throw-back taken up and an escape chosen; the actor is still in the
// state and its sub-state says which. With avoidOnly the throw-back is not tried.
bool Actor_Grenade_Reconsider(Actor *actor, bool avoidOnly)
{
    GameEntity *grenade = EntHandle_GetEnt(&actor->grenade);
    if (!grenade || !actor->ent)
        return false;
    // Measured to where the grenade is now, not to its landing: offsets of 90 and 120 give exactly
    // 150 and still pass.
    if (!avoidOnly && Dist2D(grenade->currentOrigin, actor->ent->currentOrigin) <= kReconsiderReach &&
        Actor_Grenade_TryThrowBack(actor))
        return false;
    GrenadeClaim claim = G_GrenadeClaim(grenade);
    if (*claim.claimant == actor->ent && SafeWhereItStands(actor))
    {
        *claim.claimant = nullptr;
        // Claim and handle are both cleared before the state changes, so Actor_Grenade_Finish
        // finds nothing to drop.
        EntHandle_SetEnt(&actor->grenade, nullptr);
        Actor_SetState(actor, AIS_EXPOSED);
        return true;
    }
    Actor_Grenade_ChooseEscape(actor, true);
    return false;
}

// Once the path is used up, the actor fights if the explosion can't reach it and cowers if it can.
// The new sub-state runs in the same think, and combat itself turns to cowering when there is no
// enemy.
void Actor_Grenade_Flee(Actor *actor)
{
    actor->subStateName = "grenade_flee";
    if (Actor_HasPath(actor))
    {
        RunAlongPath(actor);
        return;
    }
    if (SafeWhereItStands(actor))
    {
        SubState(actor) = AI_GRENADE_COMBAT;
        Actor_Grenade_Combat(actor);
    }
    else
    {
        SubState(actor) = AI_GRENADE_COWER;
        Actor_Grenade_Cower(actor);
    }
}

void Actor_Grenade_TakeCover(Actor *actor)
{
    actor->subStateName = "grenade_takecover";
    if (Actor_HasPath(actor))
    {
        RunAlongPath(actor);
        return;
    }
    PathNode *node = Actor_GetClaimedNode(actor);
    if (node)
    {
        // Stays null when the node is exposed to the enemy, and the actor then falls through to
        // the flee sub-state below.
        AnimScript *entry = nullptr;
        if (Actor_IsNodeSafeFromEnemy(actor, node, true))
            Actor_GetCoverScriptForNode(node, actor, &entry);
        actor->grenadeAnimScript = entry;
        // Cover from the enemy is not enough: the grenade must also be unable to reach the actor
        // here.
        if (entry && SafeWhereItStands(actor))
        {
            SubState(actor) = AI_GRENADE_COVERATTACK;
            Actor_Grenade_CoverAttack(actor);
            return;
        }
    }
    // With no path left, flee settles between combat and cowering.
    SubState(actor) = AI_GRENADE_FLEE;
    Actor_Grenade_Flee(actor);
}

// Never picks another sub-state itself: the actor cowers until the think finds the grenade gone or
// the actor flashbanged, or until something such as a bounce makes it reconsider.
void Actor_Grenade_Cower(Actor *actor)
{
    actor->subStateName = "grenade_cower";
    Actor_SetOrientMode(actor, AI_ORIENT_FIXED);
    Actor_CheckNearbyActors(actor);
    AnimScript *cower = Actor_GetAnimScript(actor, ANIMSCRIPT_GRENADE_COWER);
    // An actor being pushed may have to walk, so it must not get the stopped movement set below.
    if (EntHandle_GetEnt(&actor->pushEnt))
    {
        Actor_SetScriptOrWalk(actor, cower);
        return;
    }
    Actor_SetAnimScript(actor, cower, AI_MOVE_STOP, AI_ANIM_CODE);
    actor->scriptChanged = 0;
}

void Actor_Grenade_Combat(Actor *actor)
{
    actor->subStateName = "grenade_combat";
    if (CowersWithoutEnemy(actor))
        return;
    Actor_SetOrientMode(actor, AI_ORIENT_ENEMY);
    Actor_SetCombatScript(actor);
}

void Actor_Grenade_CoverAttack(Actor *actor)
{
    actor->subStateName = "grenade_coverattack";
    if (CowersWithoutEnemy(actor))
        return;
    if (!actor->grenadeAnimScript)
    {
        // No cover script to fight with: fight where it stands.
        SubState(actor) = AI_GRENADE_COMBAT;
        Actor_Grenade_Combat(actor);
        return;
    }
    Actor_SetOrientMode(actor, AI_ORIENT_ENEMY);
    // A mode forced on the actor wins over the gravity default.
    const int animMode = actor->forcedAnimMode ? actor->forcedAnimMode : AI_ANIM_GRAVITY;
    Actor_SetAnimScript(actor, actor->grenadeAnimScript, AI_MOVE_STOP, animMode);
    actor->scriptChanged = 1;
}

// Tests run in order: obstacles first, then the walk, then arrival, then the wait for the grenade
// to stop. The think returns this result directly, so each branch that stays in acquire must
// finish the think itself.
int Actor_Grenade_Acquire(Actor *actor)
{
    actor->subStateName = "grenade_acquire";
    GameEntity *grenade = EntHandle_GetEnt(&actor->grenade);
    if (actor->blockedByEntity)
        return EscapeFromAcquire(actor, grenade, actor->blockedByEntity);
    if (actor->physics.hitEntity != ACTOR_NONE_ENTNUM)
        return EscapeFromAcquire(actor, grenade, nullptr);
    if (Actor_HasPath(actor))
    {
        Actor_SetOrientMode(actor, AI_ORIENT_ENEMY_OR_MOTION);
        Actor_SetRunOrArrive(actor, Actor_GetAnimScript(actor, ANIMSCRIPT_COMBAT));
        Actor_FinishThink(actor);
        return ACTOR_THINK_DONE;
    }
    const Vec3 &origin = actor->ent->currentOrigin;
    const Vec3 goal = actor->path.pathgoalpos;
    // The path is gone but the actor is more than 10 units from its end, or may no longer throw
    // back. Passing true rules out another throw-back attempt, leaving an escape or, for a
    // claimant out of reach of the explosion, a return to the exposed state.
    if (!actor->grenadethrowback || Dist2D(origin, goal) > kArrivedAcross)
        return Actor_Grenade_Reconsider(actor, true) ? ACTOR_THINK_AGAIN : ACTOR_THINK_DONE;
    if (fabsf(origin.z - goal.z) > kArrivedHeight && Actor_Grenade_Reconsider(actor, true))
        return ACTOR_THINK_AGAIN;
    if (!grenade || !actor->ent)
        return ACTOR_THINK_DONE;
    GrenadeClaim claim = G_GrenadeClaim(grenade);
    const Vec3 toGrenade = {claim.landing->x - origin.x, claim.landing->y - origin.y, claim.landing->z - origin.z};
    // Within one unit the direction is too short to mean anything: an offset of (0.6, 0.6) sums to
    // 0.72, and the actor keeps its facing.
    if (toGrenade.x * toGrenade.x + toGrenade.y * toGrenade.y >= 1.0f)
        Actor_FaceDirection(toGrenade, &actor->codeOrient);
    Actor_SetOrientMode(actor, AI_ORIENT_FIXED);
    actor->scriptOrient.mode = AI_ORIENT_NONE;
    // The stop time comes from the landing prediction, so the hand doesn't reach for a grenade
    // that is still moving.
    if (*claim.stopTime > G_LevelTime())
    {
        // Still rolling: wait over it.
        Actor_FinishThink(actor);
        return ACTOR_THINK_DONE;
    }
    *claim.pickupStarted = 1;
    SubState(actor) = AI_GRENADE_THROWBACK;
    // Starts the throw in this same think instead of waiting for the next one.
    return Actor_Grenade_ThrowBack(actor);
}

// Called on each think while the return-throw script plays; the end of the script's thread, not a
// timer, ends the sub-state.
int Actor_Grenade_ThrowBack(Actor *actor)
{
    actor->subStateName = "grenade_throwback";
    actor->blockedBy = nullptr;
    actor->blockedByEntity = nullptr;
    Actor_SetAnimScript(actor, Actor_GetAnimScript(actor, ANIMSCRIPT_GRENADE_RETURN_THROW), AI_MOVE_STOP,
                        AI_ANIM_CODE);
    // Setting the script can cost the actor its entity, so nothing below may use it unchecked.
    if (!actor->ent)
        return ACTOR_THINK_DONE;
    actor->scriptChanged = 1;
    if (Actor_AnimScriptThreadAlive(actor))
    {
        Actor_UpdateMovement(actor);
        return ACTOR_THINK_DONE;
    }
    Actor_SetState(actor, AIS_EXPOSED);
    GameEntity *grenade = EntHandle_GetEnt(&actor->grenade);
    // Releasing a grenade clears both its claimant and its held flag, so finding both still set
    // means the script ended without a throw.
    if (grenade && *G_GrenadeClaim(grenade).claimant == actor->ent && (grenade->svFlags & GRENADE_SVF_HELD))
        ReportGrenadeNotThrown(actor);
    return ACTOR_THINK_AGAIN;
}

int Actor_Grenade_Think(Actor *actor)
{
    // The state lives only as long as the grenade does, and a flashbanged actor can't react to it.
    if (!EntHandle_GetEnt(&actor->grenade) || actor->flashbanged)
    {
        Actor_SetState(actor, AIS_EXPOSED);
        return ACTOR_THINK_AGAIN;
    }
    Actor_UpdateSight(actor);
    if (!actor->ent)
        return ACTOR_THINK_DONE;
    const int sub = SubState(actor);
    // Both cover sub-states rely on a claimed node. If it has been lost, a new escape is chosen
    // here, and the switch reads the sub-state afresh to run that choice.
    if ((sub == AI_GRENADE_TAKECOVER || sub == AI_GRENADE_COVERATTACK) && !Actor_GetClaimedNode(actor))
        Actor_Grenade_ChooseEscape(actor, true);
    switch (SubState(actor))
    {
    case AI_GRENADE_FLEE: Actor_Grenade_Flee(actor); break;
    case AI_GRENADE_TAKECOVER: Actor_Grenade_TakeCover(actor); break;
    case AI_GRENADE_COWER: Actor_Grenade_Cower(actor); break;
    case AI_GRENADE_COMBAT: Actor_Grenade_Combat(actor); break;
    case AI_GRENADE_COVERATTACK: Actor_Grenade_CoverAttack(actor); break;
    // Acquire and throw-back finish or move the actor themselves and may ask for another think, so
    // they skip the shared ending below.
    case AI_GRENADE_ACQUIRE: return Actor_Grenade_Acquire(actor);
    case AI_GRENADE_THROWBACK: return Actor_Grenade_ThrowBack(actor);
    default: break;
    }
    // The sub-state may have started scripts that removed the actor.
    if (!actor->ent)
        return ACTOR_THINK_DONE;
    Actor_FinishThink(actor);
    return ACTOR_THINK_DONE;
}
