// The best node for a point: the nearest node of the radius query that an
// actor standing at it can reach in a straight line, preferring nodes that
// have links and taking at once a node whose box already holds the point.
#include "ai/ai_path_local.h"

#include <algorithm>
#include <float.h>
#include <math.h>

#include "game/game.h"
#include "server/server.h"

namespace
{
const float NEAREST_LOWER = 120.0f;     // the query centre sits this far below the point
const float NEAREST_HEIGHT = 184.0f;
const float NEAREST_UNLIMITED_HEIGHT = 1e9f;
const int NEAREST_TRACE_MASK = 0x820011;
const Vec3 NEAREST_TRACE_MINS = {-15.0f, -15.0f, 17.0f};
const Vec3 NEAREST_TRACE_MAXS = {15.0f, 15.0f, 72.0f};

bool PointInNodeBox(const PathNode *node, const Vec3 &point)
{
    return fabsf(point.x - node->origin.x) < 16.0f && fabsf(point.y - node->origin.y) < 16.0f &&
           point.z > node->origin.z - 1.0f && point.z < node->origin.z + 73.0f;
}

bool OutsideAnyPlane(const PathNode *node, const PathHalfPlane *planes, int planeCount)
{
    for (int i = 0; i < planeCount; ++i)
        if (planes[i].normal[0] * node->origin.x + planes[i].normal[1] * node->origin.y > planes[i].dist)
            return true;
    return false;
}

bool ReachableFromNode(const PathNode *node, const Vec3 &point)
{
    int hit = 0;
    SV_SightTraceHitNum(node->origin, point, NEAREST_TRACE_MINS, NEAREST_TRACE_MAXS, &hit, ENTITYNUM_NONE,
                        NEAREST_TRACE_MASK);
    return hit == 0;
}

bool LinkedFirstThenNearer(const PathNodeCandidate &a, const PathNodeCandidate &b)
{
    bool aLinked = a.node->enabledLinkCount != 0;
    bool bLinked = b.node->enabledLinkCount != 0;
    if (aLinked != bLinked)
        return aLinked;
    return a.distSq < b.distSq;
}
} // namespace

PathNode *Path_NearestNode(const Vec3 &point, PathNodeCandidate *list, int capacity, int typeMask, float radius,
                           const PathHalfPlane *planes, int planeCount, int *outCount, bool unlimitedHeight)
{
    Vec3 centre = point;
    float height = NEAREST_UNLIMITED_HEIGHT;
    if (!unlimitedHeight)
    {
        centre.z -= NEAREST_LOWER;
        height = NEAREST_HEIGHT;
    }
    // The set-aside list has room for this many; a larger list would lose nodes silently.
    if (capacity > PATH_NEAREST_MAX_CANDIDATES)
        capacity = PATH_NEAREST_MAX_CANDIDATES;
    int count = Path_NodesInRadius(centre, list, capacity, typeMask, radius, height);
    if (outCount)
        *outCount = count;
    // A damaged origin can make a distance not a number, which no sort may meet: it sorts last.
    for (int i = 0; i < count; ++i)
        if (!(list[i].distSq >= 0.0f))
            list[i].distSq = FLT_MAX;
    std::sort(list, list + count, LinkedFirstThenNearer);

    PathNode *setAside[PATH_NEAREST_MAX_CANDIDATES];
    int setAsideCount = 0;
    for (int i = 0; i < count; ++i)
    {
        PathNode *node = list[i].node;
        if (!node->enabledLinkCount)
        {
            setAside[setAsideCount++] = node;
            continue;
        }
        if (PointInNodeBox(node, point))
            return node;
        if (planes && OutsideAnyPlane(node, planes, planeCount))
        {
            setAside[setAsideCount++] = node;
            continue;
        }
        if (ReachableFromNode(node, point))
            return node;
    }
    for (int i = 0; i < setAsideCount; ++i)
        if (ReachableFromNode(setAside[i], point))
            return setAside[i];
    return nullptr;
}
