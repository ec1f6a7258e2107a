// The exposed state: hand over to a more urgent state, see, then fight,
// walk, take a reacquire move or stand flashbanged, as the sub-state says.
#include "ai/ai_exposed.h"

#include <math.h>

#include "ai/ai.h"
#include "ai/ai_actor_local.h"
#include "ai/ai_state_seams.h"
#include "game/game.h"

namespace
{
// A claimed goal of radius 100 meets the stop test at 70 units or more from its centre; one of
// radius 30 or less meets it at any distance.
const float kStopMargin = 30.0f;
const int kMayMoveHoldMsec = 1000;
const int kEnemyForgottenMsec = 10000;
const int kFreshPathMsec = 2000;
const float kShortPath = 60.0f;
const float kGoalMarginMax = 64.0f;

// Gives a reference into the slot of the current stateLevel, so assigning through it changes the
// sub-state. Take it again after anything that may change stateLevel.
int &SubState(Actor *actor) { return actor->subState[actor->stateLevel]; }

PathNode *HeldNode(const Actor *actor) { return actor->sentient ? actor->sentient->node : nullptr; }

bool HasAngle(const PathNode *node) { return node && (node->spawnflags & PNF_ANGLE_VALID); }

float Dist2(const Vec3 &a, const Vec3 &b)
{
    // Height is left out, so a point straight above or below counts as distance 0.
    const float dx = a.x - b.x, dy = a.y - b.y;
    return sqrtf(dx * dx + dy * dy);
}

// The enemy was never seen, or not for ten seconds.
bool EnemyLongUnseen(const Actor *actor, const Sentient *enemy)
{
    // The slot is the enemy's index in g_sentients, so the pointer must point into that array. An
    // index without a sight record counts as long unseen.
    const int slot = (int)(enemy - g_sentients);
    if (slot < 0 || slot >= ACTOR_SENTIENT_INFOS)
        return true;
    // A time of 0 means never seen. The subtraction is done in 64 bits so that it cannot overflow:
    // an enemy last seen at 5000 is forgotten at 15000, not yet at 14999.
    const int seen = actor->sentientInfo[slot].lastVisibleTime;
    return !seen || (int64_t)G_LevelTime() - seen >= kEnemyForgottenMsec;
}

// A node that carries an angle and stays safe even when a threat is assumed.
bool NodeHoldsAgainstThreat(Actor *actor, PathNode *node)
{
    if (!HasAngle(node))
        return false;
    AnimScript *entry = nullptr;
    // The node is refused only when the check returns true and leaves entry null. A false result,
    // or a script put into entry, counts as holding.
    return !(Actor_CheckCoverNodeSafety(&entry, actor, node, true) && !entry);
}

// Turns to the held node's angle; the turn is reported ("orientdone") once,
// when it starts or when the actor has just stopped there.
void FaceNodeAngle(Actor *actor, bool justStopped)
{
    // The mode has to be tested before it is set below; afterwards it would already be the goal
    // mode and the start of a turn would go unnoticed.
    if (justStopped || actor->codeOrient.mode != AI_ORIENT_GOAL)
        actor->orientDoneRequested = 1;
    Actor_SetOrientMode(actor, AI_ORIENT_GOAL);
}

void CombatMove(Actor *actor)
{
    Actor_SetOrientMode(actor, AI_ORIENT_ENEMY_OR_MOTION);
    Actor_MoveWithTeam(actor, true, true, true);
}

void StandAndFight(Actor *actor)
{
    // Sampled before the script call, so it tells how the actor was moving when it came in here.
    const bool justStopped = actor->movemode != AI_MOVE_STOP;
    Actor_SetCombatScript(actor);
    Sentient *enemy = Actor_GetEnemySentient(actor);
    const bool inGoal = Actor_IsInGoal(actor);
    // The turn an actor makes on arriving in its goal is reported once done.
    if (justStopped && inGoal)
        actor->orientDoneRequested = 1;
    if (inGoal && enemy)
    {
        Actor_Exposed_StopRule(actor);
        if (EnemyLongUnseen(actor, enemy) && NodeHoldsAgainstThreat(actor, HeldNode(actor)))
        {
            // False is enough here: this branch runs only inside the goal, where a fresh stop has
            // already requested the report above.
            FaceNodeAngle(actor, false);
            return;
        }
    }
    Actor_SetOrientMode(actor, AI_ORIENT_ENEMY);
}

void Combat(Actor *actor)
{
    actor->subStateName = "exposed_combat";
    Actor_UpdatePathToGoal(actor);
    // The actor can lose its entity during the path update, and Actor_MayFightFromHere reads the
    // entity's origin.
    if (!actor->ent)
        return;
    // Dropping the path makes the test below choose standing, so an actor with a good position
    // fights at once in this same think instead of walking on.
    if (actor->path.pointCount > 0 && Actor_CanSeeEnemy(actor) && Actor_MayFightFromHere(actor))
        Actor_ClearPath(actor);
    if (actor->path.pointCount > 0)
        CombatMove(actor);
    else
        StandAndFight(actor);
}

void StopOrCombatScript(Actor *actor)
{
    if (Actor_GetEnemyEntity(actor))
        Actor_SetCombatScript(actor);
    else
        Actor_SetStandingScript(actor, Actor_GetStopScript(actor));
}

int MoveOrientMode(Actor *actor)
{
    // Any nonzero value overrides the rules below; zero leaves the choice to them.
    const int forced = Dvar_GetInt("ai_moveOrientMode");
    if (forced)
        return forced;
    PathNode *node = HeldNode(actor);
    if (Actor_IsInGoal(actor))
        return HasAngle(node) ? AI_ORIENT_GOAL : AI_ORIENT_ENEMY_OR_MOTION;
    // Still outside the goal, the actor turns to the node's angle early only on a new path that is
    // nearly walked, and not while an arrival notify is requested.
    if (HasAngle(node) && !actor->requestarrivalnotify && Actor_IsPathFreshAndShort(actor))
        return AI_ORIENT_GOAL;
    return AI_ORIENT_MOTION;
}

void NonCombat(Actor *actor)
{
    Actor_UpdatePathToGoal(actor);
    if (!actor->ent)
        return;
    if (actor->path.pointCount > 0)
    {
        actor->subStateName = "noncombat_move";
        // This is the straight horizontal distance to the path's end, not the length left to walk.
        // With a walkdist of 200, an end 150 units away is walked to and one 200 away is run to.
        const bool run = Dist2(actor->ent->currentOrigin, actor->path.pathgoalpos) >= actor->walkdist;
        Actor_MoveWithTeam(actor, true, true, run);
        if (!actor->ent)
            return;
        const int mode = MoveOrientMode(actor);
        // Only inside the goal does facing the node also request the turn report; a goal mode
        // chosen on the approach is set without it.
        if (mode == AI_ORIENT_GOAL && Actor_IsInGoal(actor))
            FaceNodeAngle(actor, false);
        else
            Actor_SetOrientMode(actor, mode);
        return;
    }
    actor->subStateName = "noncombat_stop";
    if (Actor_IsInGoal(actor))
    {
        if (HasAngle(HeldNode(actor)))
        {
            // The turn to the node's angle is reported once, when the actor
            // stops there or starts to face it.
            const bool justStopped = actor->movemode != AI_MOVE_STOP;
            Actor_SetStandingScript(actor, Actor_GetStopScript(actor));
            FaceNodeAngle(actor, justStopped);
            return;
        }
        Actor_Exposed_StopRule(actor);
        StopOrCombatScript(actor);
        if (actor->pendingTurnYaw != 0.0f)
        {
            // A pending yaw is used once: it is set as a fixed facing and cleared. The return
            // keeps the enemy mode below from replacing it.
            Actor_SetOrientMode(actor, AI_ORIENT_FIXED);
            Actor_SetOrientYaw(&actor->codeOrient, 0.0f, actor->pendingTurnYaw);
            actor->pendingTurnYaw = 0.0f;
            return;
        }
    }
    else
    {
        StopOrCombatScript(actor);
    }
    Actor_SetOrientMode(actor, AI_ORIENT_ENEMY);
}

void ReacquireMove(Actor *actor)
{
    actor->subStateName = "exposed_reacquire_move";
    // Unlike the combat and noncombat moves, this one does not update the path to the goal first,
    // so the actor walks the reacquire path it was given.
    Actor_SetOrientMode(actor, AI_ORIENT_ENEMY_OR_PATH);
    Actor_MoveWithTeam(actor, false, true, true);
}

}   // namespace

void Actor_Exposed_Flashbanged(Actor *actor)
{
    Actor_SetAnimScript(actor, Actor_GetAnimScript(actor, ANIMSCRIPT_FLASHED), AI_MOVE_STOP, AI_ANIM_GRAVITY);
    // Reset after the script is set, so that the flag reads 0 whatever that call did to it.
    actor->scriptChanged = 0;
    Actor_SetOrientMode(actor, AI_ORIENT_FIXED);
}

bool Actor_Exposed_Start(Actor *actor, int)
{
    // Combat is only the starting value: the sub-state update in the next think turns it into
    // noncombat if there is no enemy.
    SubState(actor) = AI_EXPOSED_COMBAT;
    return true;
}

bool Actor_MayFightFromHere(Actor *actor)
{
    // A blocked or pushed actor may fight wherever it is, even outside its goal, so this comes
    // before the position tests.
    if (actor->blockedBy || EntHandle_GetEnt(&actor->pushEnt))
        return true;
    const Vec3 &origin = actor->ent->currentOrigin;
    if (!Actor_PointInGoal(origin, &actor->codeGoal))
        return false;
    PathNode *claimed = HeldNode(actor);
    // An actor with a claimed node it does not keep has to reach the node itself before it fights.
    if (claimed && !Actor_KeepsClaimedNode(actor))
        return Actor_AtPoint(claimed->origin, origin);
    // Away from a node the actor fights only well inside its goal, so that it
    // does not stop on the goal's rim.
    const float margin = fminf(kGoalMarginMax, actor->codeGoal.radius * 0.5f);
    // The negative margin shrinks the goal. A radius of 100 gives 50; a radius of 200 would give
    // 100 and is capped at 64.
    return Actor_PointInGoalMargin(origin, &actor->codeGoal, -margin);
}

bool Actor_IsPathFreshAndShort(const Actor *actor)
{
    const ActorPath &path = actor->path;
    return path.pointCount > 0 && (int64_t)G_LevelTime() - path.buildTime < kFreshPathMsec &&
           !Path_IsLongerThan(&path, kShortPath);
}

void Actor_Exposed_StopRule(Actor *actor)
{
    // Each early return leaves movemode and animMode untouched: for an enemy goal, for an
    // animation already in one of these two modes, within a second of lastMayMoveTime, and for an
    // actor that keeps its claimed node.
    if (actor->codeGoalKind == ACTOR_GOAL_KIND_ENEMY)
        return;
    if (actor->animMode == AI_ANIM_CODE || actor->animMode == AI_ANIM_ANGLE_DELTAS)
        return;
    if ((int64_t)G_LevelTime() - actor->lastMayMoveTime < kMayMoveHoldMsec)
        return;
    if (Actor_KeepsClaimedNode(actor))
        return;
    const float radius = actor->codeGoal.radius;
    if (radius <= kStopMargin || Dist2(actor->ent->currentOrigin, actor->codeGoal.pos) >= radius - kStopMargin)
    {
        actor->movemode = AI_MOVE_STOP;
        actor->animMode = AI_ANIM_CODE;
    }
}

void Actor_Exposed_UpdateSubState(Actor *actor)
{
    // Flashbanged comes first, then the lack of an enemy; the old sub-state matters only when
    // neither holds.
    int &sub = SubState(actor);
    if (actor->flashbanged)
    {
        sub = AI_EXPOSED_FLASHBANGED;
        return;
    }
    if (!Actor_GetEnemyEntity(actor))
    {
        sub = AI_EXPOSED_NONCOMBAT;
        return;
    }
    // With an enemy present, a recovered actor passes through noncombat, and the next test can
    // move it on to combat in the same call.
    if (sub == AI_EXPOSED_FLASHBANGED)
        sub = AI_EXPOSED_NONCOMBAT;
    if (sub == AI_EXPOSED_NONCOMBAT)
    {
        // Sight matters only for entering combat. Once there, losing sight does not lead back to
        // noncombat; losing the enemy does.
        if (Actor_EnemyVisibleOrRecentlySeen(actor))
            sub = AI_EXPOSED_COMBAT;
    }
    else if (sub == AI_EXPOSED_REACQUIRE_MOVE)
    {
        if (actor->path.pointCount <= 0 || actor->blockedBy || EntHandle_GetEnt(&actor->pushEnt))
            sub = AI_EXPOSED_COMBAT;
        if (Actor_CanSeeEnemy(actor) && Actor_CanShootEnemy(actor))
        {
            // Only a clear shot stamps exposedStartTime; a move that ends because its path ran out
            // or was blocked leaves it alone.
            sub = AI_EXPOSED_COMBAT;
            actor->exposedStartTime = G_LevelTime();
        }
    }
}

int Actor_Exposed_Think(Actor *actor)
{
    actor->subStateName = "exposed";
    // A flashbanged actor does not react to a grenade or bad place, but the turret test below
    // still applies to it.
    if (!actor->flashbanged)
    {
        if (EntHandle_GetEnt(&actor->grenade))
        {
            Actor_SetState(actor, AIS_GRENADE);
            return ACTOR_THINK_AGAIN;
        }
        if (actor->badPlaceFlee)
        {
            Actor_SetState(actor, AIS_BADPLACE_FLEE);
            return ACTOR_THINK_AGAIN;
        }
    }
    if (actor->turret)
    {
        if (!actor->turret->active)
        {
            Actor_SetState(actor, AIS_TURRET);
            return ACTOR_THINK_AGAIN;
        }
        // A turret that is already active is given up, and the actor goes on with its exposed
        // think.
        actor->turret = nullptr;
    }
    Actor_UpdateSight(actor);
    if (!actor->ent)
        return ACTOR_THINK_DONE;
    Actor_Exposed_UpdateSubState(actor);
    switch (SubState(actor))
    {
    case AI_EXPOSED_NONCOMBAT: NonCombat(actor); break;
    case AI_EXPOSED_REACQUIRE_MOVE: ReacquireMove(actor); break;
    case AI_EXPOSED_FLASHBANGED:
        actor->subStateName = "exposed_flashbanged";
        Actor_Exposed_Flashbanged(actor);
        break;
    // Any value other than the three above, not just AI_EXPOSED_COMBAT, is handled as combat.
    default: Combat(actor); break;
    }
    // The sub-state handlers can return early because the entity is gone, so it is tested again
    // before the think is finished.
    if (!actor->ent)
        return ACTOR_THINK_DONE;
    Actor_FinishThink(actor);
    return ACTOR_THINK_DONE;
}
