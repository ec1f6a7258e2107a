// The actor path record: set-up, clearing and copying with the negotiation
// usage they hold, the credit of the travelled stretch, and how the parent
// chain a search leaves on the nodes becomes the path's points.
#include "ai/ai_actor_path_local.h"

#include <string.h>

#include "ai/ai_path.h"

namespace
{
bool IsNegotiation(const PathNode *from, const PathNode *to)
{
    return from->type == NODE_NEGOTIATION_BEGIN && to->type == NODE_NEGOTIATION_END && from->target &&
           from->target == to->targetname;
}

void SetPoint(PathPoint *p, const Vec3 &position, int node)
{
    p->position = position;
    p->node = node;
    p->direction[0] = p->direction[1] = 0.0f;
    p->length = 0.0f;
}
} // namespace

PathNode *Path_PointNode(const ActorPath *path, int i)
{
    if (i < 0 || i >= ACTOR_PATH_POINTS)
        return nullptr;
    const int node = path->points[i].node;
    if (node < 0 || !g_path.nodes || (uint32_t)node >= g_path.nodeCount)
        return nullptr;
    return Path_NodeAt(node);
}

// The path holds one usage of the negotiation whose Begin node is its point
// at endIndex.
void Path_AddNegotiationUsage(const ActorPath *path, int delta)
{
    if (path->endIndex <= 0)
        return;
    PathNode *node = Path_PointNode(path, path->endIndex);
    if (!node)
        return;
    const int usage = node->usageCount + delta;
    node->usageCount = (int16_t)(usage < 0 ? 0 : usage);
}

void Path_Init(ActorPath *path)
{
    memset(path, 0, sizeof(*path));
    path->lookaheadArea = PATH_LOOKAHEAD_AREA_START;
    path->dodgeEntity = ACTOR_NONE_ENTNUM;
}

void Path_Clear(ActorPath *path)
{
    Path_AddNegotiationUsage(path, -1);
    path->endIndex = 0;
    path->pointCount = 0;
    path->builtPointCount = 0;
}

void Path_Copy(const ActorPath *path, ActorPath *out)
{
    if (out != path)
        memcpy(out, path, sizeof(*out));
    Path_AddNegotiationUsage(out, 1);
}

void Path_CreditTravelled(ActorPath *path, const Vec3 &position)
{
    const int count = path->pointCount;
    const int built = path->builtPointCount > (int)ACTOR_PATH_POINTS ? (int)ACTOR_PATH_POINTS : (int)path->builtPointCount;
    if (count < 2 || count > built || path->endIndex >= count - 1)
        return;
    // Back from the start of the current segment over the travelled points;
    // the sum counts up to the travelled point nearest the actor.
    float sum = 0.0f;
    float best = 0.0f;
    float bestDist = Dist2D(PathPos(path, count - 1), position);
    for (int k = count - 1; k + 1 < built; ++k)
    {
        sum += path->points[k].length * PathLineDist(path, k, position);
        if (sum > PATH_LOOKAHEAD_AREA_START)
            break;
        const float d = Dist2D(PathPos(path, k + 1), position);
        if (d <= bestDist)
        {
            bestDist = d;
            best = sum;
        }
    }
    const int current = count - 2;
    float covered = path->points[current].length - path->currentSegmentLength;
    if (covered < 0.0f)
        covered = 0.0f;
    float area = path->lookaheadArea + best + covered * PathLineDist(path, current, position);
    if (area > PATH_LOOKAHEAD_AREA_MAX)
        area = PATH_LOOKAHEAD_AREA_MAX;
    path->lookaheadArea = area;
}

bool Path_BuildFromSearch(ActorPath *path, int team, const Vec3 &actorPos, const Vec3 *goalPos, PathNode *startNode,
                          PathNode *goalNode, bool useGoalPos, bool allowNegotiation)
{
    if (!path || !startNode || !goalNode)
        return false;
    Path_CreditTravelled(path, actorPos);

    // The goal end: the goal position unless it stands on the goal node.
    bool withGoalPos = useGoalPos && goalPos &&
                       !(goalPos->x == goalNode->origin.x && goalPos->y == goalNode->origin.y);
    const Vec3 endPos = withGoalPos ? *goalPos : goalNode->origin;

    const int oldFlags = path->flags;
    path->flags = 0;
    if (path->pointCount <= 0 || memcmp(&endPos, &path->pathgoalpos, sizeof(Vec3)) != 0)
    {
        if (path->pathgoalpos.x != endPos.x || path->pathgoalpos.y != endPos.y)
            path->endApproachTime = 0;
        path->pathgoalpos = endPos;
    }
    Path_Clear(path);
    path->dodgePointCount = 0;

    // The chain runs from the goal node back to the start. A route never
    // repeats a node, so the node count bounds a sound chain.
    const int extra = withGoalPos ? 1 : 0;
    int count = extra;
    int negotiation = 0;   // point index of the Begin node nearest the start
    for (PathNode *n = goalNode;; n = n->parent)
    {
        ++count;
        if (n == startNode)
            break;
        PathNode *parent = n->parent;
        if (count > (int)g_path.nodeCount + extra || !parent || parent < g_path.nodes ||
            parent >= g_path.nodes + g_path.nodeCount)
            return false;
        if (IsNegotiation(parent, n))
        {
            if (!allowNegotiation)
                return false;
            negotiation = count;   // the parent's index from the goal end
        }
    }

    int dropped = 0;
    if (count > ACTOR_PATH_POINTS)
    {
        dropped = count - ACTOR_PATH_POINTS;
        count = ACTOR_PATH_POINTS;
        path->flags |= PATH_FLAG_CUT;
        negotiation = negotiation > dropped ? negotiation - dropped : 0;
    }

    // Goal first: index 0 is the end, count - 1 the start node.
    int index = 0;
    PathNode *n = goalNode;
    int skip = dropped - extra;   // chain nodes to pass over at the goal end
    if (withGoalPos && !dropped)
        SetPoint(&path->points[index++], endPos, -1);
    for (; skip > 0; --skip)
        n = n->parent;
    for (; index < count; ++index, n = n->parent)
        SetPoint(&path->points[index], n->origin, Path_NodeIndex(n));

    path->endIndex = (int16_t)negotiation;
    for (int i = 0; i + 1 < count; ++i)
    {
        PathPoint &p = path->points[i];
        const float dx = p.position.x - path->points[i + 1].position.x;
        const float dy = p.position.y - path->points[i + 1].position.y;
        p.length = sqrtf(dx * dx + dy * dy);
        if (p.length > 0.0f)
        {
            p.direction[0] = dx / p.length;
            p.direction[1] = dy / p.length;
        }
    }
    path->currentPoint = path->points[count - 1].position;
    path->currentSegmentLength = count >= 2 ? path->points[count - 2].length : 0.0f;
    path->pointCount = (int16_t)count;
    path->builtPointCount = (int16_t)count;
    path->lookaheadIndex = (int16_t)(count - 1);
    path->lookaheadFraction = 0.0f;
    if (allowNegotiation)
        path->flags |= PATH_FLAG_NEGOTIATION_OK;
    path->team = team;
    path->buildTime = G_LevelTime();
    Path_AddNegotiationUsage(path, 1);

    if (oldFlags & (PATH_FLAG_RESET_AREA | PATH_FLAG_RESET_AREA_SHORT))
    {
        if (oldFlags & PATH_FLAG_RESET_AREA)
        {
            path->lookaheadArea = PATH_LOOKAHEAD_AREA_START;
            path->minLookaheadPoints = 0;
        }
        else
        {
            path->lookaheadArea = PATH_LOOKAHEAD_AREA_SHORT;
            path->minLookaheadPoints = 2;
        }
        path->lookaheaddir = Vec3{0.0f, 0.0f, 0.0f};
        Path_Update(path, actorPos, false, false, true);
        path->minLookaheadPoints = 0;
    }
    else if (path->lookaheaddist != 0.0f)
        Path_FirstLookahead(path, actorPos);
    else
        Path_Update(path, actorPos, false, false, true);
    return true;
}
