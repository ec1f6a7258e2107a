// What other code asks of a path: its remaining length, the stances at its
// destination, whether it passes near a point, the negotiation's script,
// and whether the actor walks between node corners.
#include "ai/ai_actor_path_local.h"

#include "ai/ai_path.h"
#include "game/scr/g_scr_load.h"
#include "script/script.h"

namespace
{
// Answers questions about a path without changing it. Points are numbered from the goal at 0, so
// the loops count down from the actor's side toward the goal. The length and nearness tests go
// straight from the actor to the lookahead, then along the segments from lookaheadIndex to point
// 0; RemainingExceeds does the summing for both length tests. The stance and script queries look
// up nodes through Path_PointNode instead.
const float NEGOTIATION_LENGTH = 128.0f;

// True as soon as the estimated remaining length exceeds distance; the
// estimate itself in *total when it never does.
bool RemainingExceeds(const ActorPath *path, float distance, float *total)
{
    // lookaheadFraction is the distance left from the lookahead to point lookaheadIndex, so the
    // two terms cover the way to that point. With lookaheaddist 100, fraction 20, index 2 and
    // segment lengths 50 and 30 the total is 200; asked about 150, the loop stops early at 170.
    float length = path->lookaheaddist + path->lookaheadFraction;
    if (path->endIndex > 0)
        length += NEGOTIATION_LENGTH;
    if (length > distance)
        return true;
    int from = path->lookaheadIndex;
    if (from >= path->builtPointCount)
        from = path->builtPointCount - 1;
    for (int i = from - 1; i >= 0; --i)
    {
        length += path->points[i].length;
        if (length > distance)
            return true;
    }
    *total = length;
    return false;
}

// A node type that an actor occupies: cover, concealment, turret and guard.
bool OccupiedType(const PathNode *node)
{
    return node && ((node->type >= NODE_COVER_STAND && node->type <= NODE_CONCEALMENT_PRONE) ||
                    node->type == NODE_TURRET || node->type == NODE_GUARD);
}

float SegmentDistSq2D(const Vec3 &p, const Vec3 &a, const Vec3 &b)
{
    const float sx = b.x - a.x, sy = b.y - a.y;
    const float lenSq = sx * sx + sy * sy;
    float t = lenSq > 0.0f ? ((p.x - a.x) * sx + (p.y - a.y) * sy) / lenSq : 0.0f;
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    const float dx = p.x - (a.x + sx * t), dy = p.y - (a.y + sy * t);
    return dx * dx + dy * dy;
}
} // namespace

bool Path_IsLongerThan(const ActorPath *path, float distance)
{
    if (!Path_IsSound(path))
        return false;
    if (path->pointCount <= 0)
        return false;
    float total = 0.0f;
    return RemainingExceeds(path, distance, &total);
}

// An empty or unsound path counts as within any distance, while Path_IsLongerThan answers false
// for it. Both comparisons are strict, so an estimate exactly equal to distance makes both
// functions return false.
bool Path_WithinApproxDist(const ActorPath *path, float distance)
{
    if (!Path_IsSound(path))
        return true;
    if (path->pointCount <= 0)
        return true;
    float total = 0.0f;
    return !RemainingExceeds(path, distance, &total) && total < distance;
}

int Path_AllowedStances(const ActorPath *path, int *pointIndex)
{
    const int all = PATH_STANCE_STAND | PATH_STANCE_CROUCH | PATH_STANCE_PRONE;
    if (path->pointCount <= 0)
    {
        if (pointIndex)
            *pointIndex = -1;
        return all;
    }
    int found = 0;
    const PathNode *node = nullptr;
    // The scan starts at the actor's side, so the first occupied type it meets wins. Point 0 is
    // tried separately afterwards, because a negotiation keeps the scan from going below endIndex.
    // pointIndex is 0 both for that fallback and when no node is found.
    for (int i = path->pointCount - 1; i >= path->endIndex && i >= 0; --i)
    {
        const PathNode *n = Path_PointNode(path, i);
        if (OccupiedType(n))
        {
            found = i;
            node = n;
            break;
        }
    }
    if (!node && OccupiedType(Path_PointNode(path, 0)))
        node = Path_PointNode(path, 0);
    if (pointIndex)
        *pointIndex = found;
    return node ? Path_NodeAllowedStances(node) : all;
}

bool Path_PassesNear(const Vec3 &point, const Vec3 &actorPos, float radiusSquared, const ActorPath *path)
{
    if (!Path_IsSound(path))
        return false;
    if (path->pointCount <= 0)
        return false;
    int index = path->lookaheadIndex;
    if (index < 0 || index >= path->builtPointCount)
        return false;
    const Vec3 lookahead = {actorPos.x + path->lookaheaddir.x * path->lookaheaddist,
                            actorPos.y + path->lookaheaddir.y * path->lookaheaddist, actorPos.z};
    if (SegmentDistSq2D(point, actorPos, lookahead) < radiusSquared)
        return true;
    // The lookahead usually lies inside segment index, so this covers the rest of that segment;
    // the loop takes the whole segments after it.
    if (SegmentDistSq2D(point, lookahead, PathPos(path, index)) < radiusSquared)
        return true;
    for (int i = index - 1; i >= 0; --i)
        if (SegmentDistSq2D(point, PathPos(path, i + 1), PathPos(path, i)) < radiusSquared)
            return true;
    return false;
}

// out stays untouched when the path has no negotiation or its node is not found, so a caller that
// must tell the cases apart has to set it beforehand.
void Path_GetNegotiationScript(const ActorPath *path, AnimScript *out)
{
    const PathNode *node = path->endIndex > 0 ? Path_PointNode(path, path->endIndex) : nullptr;
    if (!node || !out)
        return;
    out->func = node->animscriptFunc;
    Scr_ReplaceString(SCRIPTINSTANCE_SERVER, node->animscript, &out->name);
}

bool Path_IsFollowingNodes(const ActorPath *path)
{
    if (!Path_IsSound(path))
        return false;
    const int count = path->pointCount;
    if (count < 2 || path->endIndex >= count - 1)
        return false;
    // Both ends of the current segment must be nodes; the corners and actor point that Path_Dodge
    // inserts have node -1 and fail here.
    if (path->points[count - 1].node < 0 || path->points[count - 2].node < 0)
        return false;
    if ((path->flags & PATH_FLAG_BACKTRACK_FAR) || path->lookaheadArea <= PATH_AREA_MIN)
        return false;
    const Vec3 &start = PathPos(path, count - 1);
    // The exact comparison works because currentPoint is a copy of the start until following moves
    // it.
    const bool atFirstCorner = count == path->builtPointCount && path->currentPoint.x == start.x &&
                               path->currentPoint.y == start.y && path->currentPoint.z == start.z;
    return !atFirstCorner;
}
