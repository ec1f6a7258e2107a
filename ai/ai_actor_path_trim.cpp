// Shortening a path: at the goal end (to the goal volume, before links that
// bad places block, to a point the enemy can be attacked from) and at the
// actor (cutting to a segment).
#include "ai/ai_actor_path_local.h"

#include <string.h>

#include "ai/ai_path.h"
#include "game/game.h"

namespace
{
// Removes points from either end of a path while keeping its counts and indices in step.
// Path_TrimFromGoal does the work at the goal end: the volume, blocked link and attack trims only
// pick how many points to drop and call it. Since point 0 is the goal, dropping n points there
// renumbers the ones that remain, whereas Path_CutToIndex leaves the numbering alone and only
// moves pointCount.
const float ATTACK_POINT_RAISE = 64.0f;
} // namespace

void Path_TrimFromGoal(ActorPath *path, int n, bool keepGoalPos)
{
    if (!Path_IsSound(path))
        return;
    if (n <= 0 || path->pointCount <= 1)
        return;
    // At least one point stays: n = 9 on a pointCount of 4 becomes 3.
    if (n >= path->pointCount)
        n = path->pointCount - 1;
    path->pointCount = (int16_t)(path->pointCount - n);
    int built = path->builtPointCount - n;
    // Keeps the memmove below inside the array, since it reads builtPointCount points starting at
    // points[n]. With pointCount 6, builtPointCount 8 and n = 2, points 2 to 7 move to 0 to 5.
    if (built > ACTOR_PATH_POINTS - n)
        built = ACTOR_PATH_POINTS - n;
    if (built < path->pointCount)
        built = path->pointCount;
    path->builtPointCount = (int16_t)built;
    if (path->dodgePointCount >= 0)
        path->dodgePointCount = (int16_t)(path->dodgePointCount > n ? path->dodgePointCount - n : 0);
    path->lookaheadIndex = (int16_t)(path->lookaheadIndex - n);
    if (path->lookaheadIndex < 0)
    {
        path->lookaheadIndex = 0;
        path->lookaheadFraction = 0.0f;
    }
    if (path->endIndex - n <= 0)
    {
        // Called while endIndex and the points still hold their old values, because the path is
        // all it gets to find the negotiation by.
        Path_AddNegotiationUsage(path, -1);
        path->endIndex = 0;
    }
    else
        path->endIndex = (int16_t)(path->endIndex - n);
    if (path->pointCount == 1)
    {
        PathPoint &p = path->points[0];
        // One point has no segment, and the one left would be the start of the current segment,
        // behind the actor's progress; the path ends at the current point instead.
        p.position = path->currentPoint;
        p.node = -1;
        p.direction[0] = p.direction[1] = 0.0f;
        p.length = 0.0f;
        path->builtPointCount = 1;
        path->currentSegmentLength = 0.0f;
    }
    else
        memmove(&path->points[0], &path->points[n], sizeof(PathPoint) * (size_t)path->builtPointCount);
    if (!keepGoalPos)
        path->pathgoalpos = path->points[0].position;
    // A shortened path ends where it was trimmed, so Path_Update must not search onward from it.
    // Path_Dodge wants that search and sets the flag again after its call.
    path->flags &= ~PATH_FLAG_CUT;
    path->endApproachTime = 0;
}

void Path_CutToIndex(ActorPath *path, int i)
{
    if (!Path_IsSound(path))
        return;
    if (i < 0 || i + 2 > path->builtPointCount)
        return;
    const int newCount = i + 2;
    if (path->dodgePointCount >= 0)
    {
        // Dodge points sit at the actor's end, so the count changes with pointCount: from 7 points
        // with 2 dodge points, i = 4 leaves 6 and 1.
        const int dodge = path->dodgePointCount + (newCount - path->pointCount);
        path->dodgePointCount = (int16_t)(dodge < 0 ? 0 : dodge);
    }
    path->pointCount = (int16_t)newCount;
}

bool Path_TrimToGoalVolume(ActorPath *path, const ActorGoal *goal)
{
    if (!Path_IsSound(path))
        return false;
    if (path->pointCount <= 0)
        return true;
    if (!Actor_PointInGoal(path->currentPoint, goal))
        return false;
    for (int k = path->pointCount - 2; k >= 0; --k)
    {
        if (Actor_PointInGoal(PathPos(path, k), goal))
            continue;
        // Point k is the first one outside, so point k + 1 becomes the goal. When k is the end of
        // the current segment, a single point remains, at currentPoint.
        Path_TrimFromGoal(path, k + 1, false);
        break;
    }
    return true;
}

void Path_TrimForBlockedLinks(ActorPath *path, int team)
{
    if (!Path_IsSound(path))
        return;
    if (team <= 0 || team > 3 || path->pointCount < 2)
        return;
    for (int k = path->pointCount - 2; k >= 0; --k)
    {
        const PathNode *from = Path_PointNode(path, k + 1);
        const PathNode *to = Path_PointNode(path, k);
        if (!from || !to)
            continue;
        if (!Path_IsLinkInBadPlace(Path_NodeIndex(from), Path_NodeIndex(to), team))
            continue;
        // The node before the blocked link becomes the end.
        Path_TrimFromGoal(path, k + 1, true);
        return;
    }
}

// Tests one point per call. True means that state has moved on and the next call tests another
// point; false ends the sequence.
bool Path_TrimToAttackStep(ActorPath *path, const Vec3 &enemyEyePos, float maxDistSquared, PathAttackStep *state,
                           Actor *actor, GameEntity *enemyEntity)
{
    if (!Path_IsSound(path))
        return false;
    if (path->pointCount <= 0 || !state || !actor)
        return false;
    const int tried = state->index + state->step;
    if (tried < 0 || tried >= path->pointCount)
        return false;
    const bool atStart = tried == path->pointCount - 1;
    Vec3 point = atStart ? path->currentPoint : PathPos(path, tried);
    point.z += ATTACK_POINT_RAISE;
    const float dx = point.x - enemyEyePos.x, dy = point.y - enemyEyePos.y, dz = point.z - enemyEyePos.z;
    const float distSq = dx * dx + dy * dy + dz * dz;
    const int enemyNum = enemyEntity ? enemyEntity->s.number : ACTOR_NONE_ENTNUM;
    // A limit of 0 also lifts the fog's, as it does for every sight test.
    const bool tooFar = maxDistSquared != 0.0f && (distSq > maxDistSquared || distSq > G_FogSightLimitSq());
    const bool ok = !tooFar && Actor_SightTrace(actor, enemyEyePos, point, enemyNum);
    if (!ok && state->step != 1)
    {
        if (tried == 0)
        {
            Actor_ClearPath(actor);
            return false;
        }
        // A stride of -2 from index 1 would give -1 and miss the goal, so the last stride is -1.
        state->index = tried;
        if (state->index == 1)
            state->step = -1;
        return true;
    }
    if (ok && state->step == -2 && !atStart)
    {
        // Going back one tests the point the stride skipped: success at 3 coming from 5 makes the
        // next call try 4.
        state->index = tried;
        state->step = 1;
        return true;
    }
    Path_TrimFromGoal(path, state->index, false);
    return false;
}
