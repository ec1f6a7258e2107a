// The per-frame driver of an actor's path to its goal: when a path is
// requested, kept, replaced or dropped, which node the actor goes to, when
// the enemy is close enough to stop, and the run-to position.
#include "ai/ai_goal_local.h"

#include <math.h>
#include <stdint.h>

#include "ai/ai_actor_local.h"
#include "game/game.h"
#include "script/script.h"

namespace
{
// Passes an actor through a fixed order of gates: attachment, retry time, bad place, fixed node,
// held node and exposed wait, each able to end the call early. What gets through makes one path
// request, to the run-to position, a chosen node or the goal itself. The enemy-distance check then
// judges the resulting path and may drop it; the node claim and the goal_changed notice come last.
// closeToEnemy and codeGoal are shared state: wherever the flag is written here, the code goal is
// updated afterwards.
const int kExposedHoldSubState = 100;
const int kEnemySightMemoryMsec = 10000;
// Added to pathenemylookahead when the actor had no path before this frame's request, so a
// lookahead of 512 becomes 768.
const float kNoPathLookaheadBonus = 256.0f;
const int kCoverScripts[] = {ANIMSCRIPT_COVER_CROUCH, ANIMSCRIPT_COVER_LEFT,      ANIMSCRIPT_COVER_RIGHT,
                             ANIMSCRIPT_COVER_STAND,  ANIMSCRIPT_COVER_WIDE_LEFT, ANIMSCRIPT_COVER_WIDE_RIGHT};

float Dist2D(const Vec3 &a, const Vec3 &b) { return sqrtf((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y)); }

PathNode *ClaimedNode(const Actor *actor) { return actor->sentient ? actor->sentient->node : nullptr; }

bool NodeInCodeGoal(const Actor *actor, const PathNode *node)
{
    return node && Actor_PointInGoal(node->origin, &actor->codeGoal);
}

// The exposed state's wait at a position it took up; the start time may be
// the most negative integer, so the difference is taken wide.
bool HoldingExposedPosition(const Actor *actor)
{
    if (Actor_GetCurrentState(actor) != AIS_EXPOSED || actor->subState[actor->stateLevel] != kExposedHoldSubState)
        return false;
    // A start time of -2147483648 at level time 5000 gives 2147488648, too large for a 32-bit int;
    // taken wide, it reads as a wait long over.
    const int64_t waited = (int64_t)G_LevelTime() - (int64_t)actor->exposedStartTime;
    return waited < (int64_t)actor->exposedduration;
}

// The distance from a point to the segment a-b, horizontally.
float DistToSegment2D(const Vec3 &p, const Vec3 &a, const Vec3 &b)
{
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    const float len2 = dx * dx + dy * dy;
    // Projects p onto the segment. With a (0,0), b (10,0) and p (14,3), t is 1.4, clamped to 1,
    // and the distance to b is 5. Equal end points give t = 0 instead of a division by zero.
    float t = len2 > 0.0f ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0.0f;
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    const Vec3 q = {a.x + dx * t, a.y + dy * t, 0.0f};
    return Dist2D(p, q);
}

// The enemy lies within range of the actor and of the path ahead, the path
// measured from the lookahead point over at most that range.
bool EnemyNearPathAhead(const Actor *actor, const Vec3 &enemyPos, const Vec3 &lookahead, float range)
{
    const ActorPath &path = actor->path;
    if (Dist2D(actor->ent->currentOrigin, enemyPos) > range)
        return false;
    if (Dist2D(lookahead, enemyPos) <= range)
        return true;
    float left = range;
    Vec3 from = lookahead;
    int index = path.lookaheadIndex;
    // Keeps the first read inside the points; with no points the index becomes -1 and the loop is
    // skipped.
    if (index >= path.pointCount)
        index = path.pointCount - 1;
    // The path ahead runs by falling index down to endIndex. A segment is tested whole if range is
    // left at its start: with range 100 and segments of 60 and 70, left goes 100, 40, -30 and both
    // are tested.
    for (; index >= path.endIndex && index >= 0 && left > 0.0f; --index)
    {
        const Vec3 &to = path.points[index].position;
        if (DistToSegment2D(enemyPos, from, to) <= range)
            return true;
        left -= Dist2D(from, to);
        from = to;
    }
    return false;
}
} // namespace

bool Goal_InCoverScript(const Actor *actor)
{
    if (!actor->animScriptEntry)
        return false;
    for (int slot : kCoverScripts)
        if (actor->animScriptEntry == Actor_GetAnimScript(actor, slot))
            return true;
    return false;
}

bool Goal_RefreshCodeGoal(Actor *actor)
{
    // Must be a copy, as the update changes the goal in place. Only the position is compared, so a
    // new radius or height alone is not reported.
    const Vec3 before = actor->codeGoal.pos;
    Actor_UpdateCodeGoal(actor);
    const Vec3 &after = actor->codeGoal.pos;
    const bool changed = before.x != after.x || before.y != after.y || before.z != after.z;
    actor->goalChanged = changed ? 1 : 0;
    if (changed)
        Goal_Notify(actor, scr_const.goal_changed);
    return changed;
}

// goalChanged guards against a second notice when Goal_RefreshCodeGoal has already sent one.
void Goal_NotifyClaimChange(Actor *actor, const PathNode *claimedBefore)
{
    if (actor->goalChanged || ClaimedNode(actor) == claimedBefore)
        return;
    actor->goalChanged = 1;
    Goal_Notify(actor, scr_const.goal_changed);
}

// Prefers the node already claimed, so an actor does not switch while that node stays usable and
// in the goal. Null sends the driver to the goal position instead of a node.
PathNode *Actor_ChooseGoalNode(Actor *actor)
{
    Sentient *sentient = actor->sentient;
    if (!sentient)
        return nullptr;
    PathNode *claimed = sentient->node;
    const bool claimedInGoal = NodeInCodeGoal(actor, claimed);
    if (claimedInGoal && Actor_IsCoverNodeUsable(claimed, actor))
        return claimed;
    if (!Actor_GetEnemySentient(actor))
    {
        PathNode *goalNode = actor->codeGoal.node;
        if (goalNode && Actor_IsCoverNodeUsable(goalNode, actor) && NodeInCodeGoal(actor, goalNode))
            return goalNode;
        return nullptr;
    }
    PathNode *found[ACTOR_COVER_CANDIDATES];
    const int count = Actor_FindCoverNodes(actor, found, ACTOR_COVER_CANDIDATES);
    // The last candidate wins: with three found, found[2] is returned.
    if (count > 0)
        return found[count - 1];
    // A claimed node that failed the usable test is still better than none, provided it lies in
    // the goal.
    return claimedInGoal ? claimed : nullptr;
}

// True tells the driver to drop the path just requested. Even when the result is false,
// closeToEnemy may have been set and the code goal updated.
bool Actor_CheckEnemyFightDist(Actor *actor, bool lookForward, PathNode *node, bool hadPath)
{
    Sentient *enemy = Actor_GetEnemySentient(actor);
    if (!enemy || !enemy->ent || !Goal_HasPath(actor))
        return false;
    const Vec3 &origin = actor->ent->currentOrigin;
    const Vec3 &enemyPos = enemy->ent->currentOrigin;
    if (Dist2D(origin, enemyPos) > actor->pathenemyfightdist ||
        fabsf(enemyPos.z - origin.z) > actor->codeGoal.height)
        return false;
    if (node && Actor_AtNode(origin, node))
        return false;
    if (actor->runToFlag && Actor_AtPoint(origin, actor->runToPos))
        return false;
    if (!Actor_CanSeeEnemy(actor))
        return false;

    const ActorPath &path = actor->path;
    const Vec3 dir = path.lookaheaddir;
    const Vec3 look = {origin.x + dir.x * path.lookaheaddist, origin.y + dir.y * path.lookaheaddist, origin.z};
    const float along = (enemyPos.x - look.x) * dir.x + (enemyPos.y - look.y) * dir.y;
    // The enemy is behind the lookahead point yet nearer to it than the actor is. Actor at (0,0),
    // direction (1,0), lookahead 100, enemy at (60,20): along is -40 and the distance about 45, so
    // the actor stops.
    if (along < 0.0f && Dist2D(look, enemyPos) < path.lookaheaddist)
    {
        if (lookForward && !actor->closeToEnemy)
            actor->closeToEnemy = 1;
        Actor_UpdateCodeGoal(actor);
        return true;
    }
    const bool inGoal = Actor_IsInGoal(actor);
    // With a node to reach, stopping here needs a path longer than the node's distance to the
    // enemy; otherwise the actor finishes the walk.
    if (inGoal && Actor_CanShootEnemy(actor))
        return !node || Path_IsLongerThan(&path, Dist2D(node->origin, enemyPos));
    if (lookForward && !actor->closeToEnemy && !inGoal)
    {
        const float range = actor->pathenemylookahead + (hadPath ? 0.0f : kNoPathLookaheadBonus);
        if (EnemyNearPathAhead(actor, enemyPos, look, range))
        {
            actor->closeToEnemy = 1;
            Actor_UpdateCodeGoal(actor);
            PathNode *claimed = ClaimedNode(actor);
            // Tested against the goal as just updated: another claimed node inside it is reason
            // enough to stop.
            if (claimed && NodeInCodeGoal(actor, claimed) && claimed != node)
                return true;
            return !node || !NodeInCodeGoal(actor, node);
        }
    }
    return false;
}

void Actor_RunToPos(Actor *actor)
{
    const bool hadPath = Goal_HasPath(actor);
    ActorPath saved;
    // The request clears the current path before it searches, so without this copy a failed search
    // would leave the actor with no route.
    if (hadPath)
        Path_Copy(&actor->path, &saved);
    const bool found = Actor_FindPathToPoint(actor, actor->runToPos, true, false);
    if (hadPath)
    {
        if (!found)
        {
            // The new route failed: back onto the old one, whose copy holds the usage.
            actor->path = saved;
        }
        else
        {
            Path_Clear(&saved);
        }
    }
    if (!found)
    {
        // A position that cannot be reached is given up, so the next update falls back to the node
        // or goal choice.
        actor->runToFlag = 0;
        actor->requestarrivalnotify = 0;
    }
}

void Actor_UpdatePathToGoal(Actor *actor)
{
    const int now = G_LevelTime();
    if (actor->ent->tagInfo)
    {
        Actor_ClearPath(actor);
        return;
    }
    // The retry time holds back only actors without a path; one that is walking is updated on each
    // call.
    if (!Goal_HasPath(actor) && now < actor->nextPathTime)
        return;
    // Taken before anything below can claim a node, as the final notice compares against it.
    const PathNode *claimedBefore = ClaimedNode(actor);
    Actor_GetFriendlyChainGoal(actor);
    Actor_UpdateCodeGoal(actor);
    if (actor->badplaceawareness > 0.0f && Badplace_PointInAny(actor->codeGoal.pos))
    {
        if (Goal_HasPath(actor))
            Goal_DropPathAndWait(actor);
        return;
    }
    if (actor->fixednode)
    {
        Actor_UpdateFixedNodePath(actor);
        return;
    }
    if (!Actor_EnemyVisibleOrRecentlySeen(actor))
        actor->closeToEnemy = 0;
    Goal_RefreshCodeGoal(actor);
    if (Actor_KeepsClaimedNode(actor))
    {
        if (Goal_HasPath(actor))
            Goal_DropPathAndWait(actor);
        return;
    }

    // Stays null for other species, which therefore path to the goal itself.
    PathNode *node = nullptr;
    if (actor->type == ACTOR_SPECIES_HUMAN)
    {
        if (HoldingExposedPosition(actor) && !actor->runToFlag)
            return;
        if (Goal_InCoverScript(actor))
            actor->path.flags |= PATH_FLAG_RESET_AREA_SHORT;
        node = Actor_ChooseGoalNode(actor);
    }

    // Read before the request, which may build a path; the enemy check needs the earlier state.
    const bool hadPath = Goal_HasPath(actor);
    if (actor->runToFlag)
    {
        Actor_RunToPos(actor);
    }
    else if (node)
    {
        if (!Actor_PathToGoalNode(actor, node))
        {
            // A suppressed actor's search may be confined by half-planes, so its failure does not
            // rule the node out for the team.
            if (!Actor_IsSuppressed(actor))
                Path_MarkNodeInvalid(node, Goal_Team(actor));
            actor->nextPathTime = now + ACTOR_PATH_RETRY_MSEC;
        }
        else if (!Goal_HasPath(actor))
        {
            // The request succeeded but left no path to walk. If the actor is still not at the
            // node inside its goal, the close-to-enemy state is lifted.
            if (actor->closeToEnemy &&
                (!Actor_IsInGoal(actor) || !Actor_AtNode(actor->ent->currentOrigin, node)))
            {
                actor->closeToEnemy = 0;
                Actor_UpdateCodeGoal(actor);
            }
            actor->nextPathTime = now + ACTOR_PATH_RETRY_MSEC;
        }
    }
    else if (actor->closeToEnemy)
    {
        // No path is requested in this branch; the goal gets its turn on a later update, once the
        // flag is down.
        actor->closeToEnemy = 0;
        Actor_UpdateCodeGoal(actor);
        if (Goal_HasPath(actor))
            Goal_DropPathAndWait(actor);
    }
    else
    {
        Actor_PathToGoal(actor);
    }

    if (Actor_CheckEnemyFightDist(actor, true, node, hadPath))
    {
        Goal_DropPathAndWait(actor);
        return;
    }
    // With neither node nor path the existing claim is left alone.
    if ((node || Goal_HasPath(actor)) && actor->sentient)
        Sentient_ClaimNode(node, actor->sentient);
    Goal_NotifyClaimChange(actor, claimedBefore);
}
