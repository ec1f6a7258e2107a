// stand-in until actor paths land: the route's nodes (start side first) and the goal position as corners.
#include "ai/ai_path_local.h"

#include <math.h>

#include "ai/ai_actor.h"

namespace
{
bool IsNegotiationLink(const PathNode *from, const PathNode *to)
{
    int target = Path_NodeIndex(to);
    for (int i = 0; i < from->enabledLinkCount; ++i)
        if (from->links[i].target == target && from->links[i].negotiation)
            return true;
    return false;
}
} // namespace

bool Path_BuildFromSearch(ActorPath *path, PathNode *startNode, PathNode *endNode, const Vec3 &fromPos,
                          const Vec3 *goalPos, bool allowNegotiation)
{
    (void)fromPos;
    if (!path || !startNode || !endNode)
        return false;
    // The parents run from the end back to the start; count them first (a
    // route never repeats a node, so the node count bounds the walk).
    int routeLength = 0;
    for (PathNode *n = endNode;; n = n->parent)
    {
        ++routeLength;
        if (n == startNode)
            break;
        if (routeLength > (int)g_path.nodeCount || !n->parent)
            return false;
        if (!allowNegotiation && IsNegotiationLink(n->parent, n))
            return false;
    }
    // Goal first: index 0 is the end. Keep the corners nearest the start.
    int nodePoints = routeLength < ACTOR_PATH_POINTS ? routeLength : ACTOR_PATH_POINTS;
    bool withGoal = goalPos && nodePoints < ACTOR_PATH_POINTS;
    int count = nodePoints + (withGoal ? 1 : 0);
    int skip = routeLength - nodePoints;
    PathNode *n = endNode;
    for (int i = 0; i < skip; ++i)
        n = n->parent;
    int index = withGoal ? 1 : 0;
    for (int i = 0; i < nodePoints; ++i, n = n->parent)
    {
        path->points[index + i].position = n->origin;
        path->points[index + i].node = Path_NodeIndex(n);
    }
    if (withGoal)
    {
        path->points[0].position = *goalPos;
        path->points[0].node = -1;
    }
    for (int i = 0; i < count; ++i)
    {
        PathPoint &p = path->points[i];
        p.direction[0] = p.direction[1] = 0.0f;
        p.length = 0.0f;
        if (i + 1 < count)
        {
            float dx = p.position.x - path->points[i + 1].position.x;
            float dy = p.position.y - path->points[i + 1].position.y;
            p.length = sqrtf(dx * dx + dy * dy);
            if (p.length > 0.0f)
            {
                p.direction[0] = dx / p.length;
                p.direction[1] = dy / p.length;
            }
        }
    }
    path->pointCount = (int16_t)count;
    path->builtPointCount = (int16_t)count;
    path->dodgePointCount = 0;
    path->endIndex = 0;
    path->pathgoalpos = path->points[0].position;
    return true;
}
