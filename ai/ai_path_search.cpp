// The search over the path graph: one best-first loop whose open list is
// threaded through the nodes themselves, sorted by cost so far plus
// estimate, and the variants that differ only in their goal test, estimate
// and the nodes they refuse. Nothing is allocated and nothing is cleared
// between searches: a node whose search number is not the current one counts
// as untouched.
#include "ai/ai_path_local.h"

#include <math.h>
#include <string.h>

#include "ai/ai.h"
#include "server/server.h"

namespace
{
const float FLOOD_MAX_HEIGHT = 80.0f;
// The direct search's cost grows a thousandfold per 1000 units off its line.
const float DIRECT_COST_GROWTH = 0.0069077f;

float Dist2D(const Vec3 &a, const Vec3 &b)
{
    float dx = a.x - b.x, dy = a.y - b.y;
    return sqrtf(dx * dx + dy * dy);
}
float DistSq2D(const Vec3 &a, const Vec3 &b)
{
    float dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}
float DistSq3D(const Vec3 &a, const Vec3 &b)
{
    float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

// Distance to the goal, with negotiations that others are using looking
// longer by the penalty per user.
float GoalNodeEstimate(const PathSearch &s, const PathNode *node)
{
    float h = Dist2D(node->origin, s.goalPos) + (float)node->usageCount * s.negotiationPenalty;
    if (node->minusedistsq > 1.0f && node->minusedistsq > DistSq3D(s.startPos, node->origin))
        h += s.negotiationPenalty;
    return h;
}

bool InsideGoal(const ActorGoal *goal, const Vec3 &origin) { return Actor_PointInGoal(origin, goal); }

bool SeesNode(const PathNode *node, int other)
{
    int index = Path_NodeIndex(node);
    return index == other || Path_NodesVisible(index, other);
}

// The variants. Each gives Done (the goal test of a node taken from the open
// list), Expanded (what it remembers of it), Estimate (computed once per node
// and search), Accept (the filter of a link's target) and the scale of link
// costs into a node. FilterFirst puts the filter before the negotiation test.
struct ToNode
{
    static const bool FilterFirst = false;
    static bool Done(PathSearch &s, PathNode *n) { return n == s.goalNode; }
    static void Expanded(PathSearch &, PathNode *) {}
    static float Estimate(PathSearch &s, PathNode *n) { return GoalNodeEstimate(s, n); }
    static bool Accept(PathSearch &, PathNode *) { return true; }
    static float CostScale(const PathNode *) { return 1.0f; }
};
struct ToNodeInsidePlanes : ToNode
{
    static bool Accept(PathSearch &s, PathNode *n) { return Path_InsidePlanes(n->origin, s.planes, s.planeCount); }
};
struct Away
{
    static const bool FilterFirst = false;
    static bool Done(PathSearch &s, PathNode *n) { return DistSq3D(n->origin, s.point) >= s.radius * s.radius; }
    static void Expanded(PathSearch &s, PathNode *n)
    {
        float d = DistSq3D(n->origin, s.point);
        if (d > s.fallbackDistSq)
        {
            s.fallbackDistSq = d;
            s.fallback = n;
        }
    }
    static float Estimate(PathSearch &s, PathNode *n) { return s.radius - sqrtf(DistSq3D(n->origin, s.point)); }
    static bool Accept(PathSearch &, PathNode *) { return true; }
    static float CostScale(const PathNode *) { return 1.0f; }
};
struct AwayInsidePlanes : Away
{
    static bool Accept(PathSearch &s, PathNode *n) { return Path_InsidePlanes(n->origin, s.planes, s.planeCount); }
};
struct GoalArea
{
    static const bool FilterFirst = false;
    static bool Done(PathSearch &s, PathNode *n)
    {
        return DistSq3D(n->origin, s.goalPos) < s.distanceSquared && SeesNode(n, s.visibleNode);
    }
    static void Expanded(PathSearch &, PathNode *) {}
    static float Estimate(PathSearch &s, PathNode *n) { return GoalNodeEstimate(s, n); }
    static bool Accept(PathSearch &s, PathNode *n) { return InsideGoal(s.goal, n->origin); }
    static float CostScale(const PathNode *) { return 1.0f; }
};
struct GoalAreaInsidePlanes : GoalArea
{
    static bool Accept(PathSearch &s, PathNode *n)
    {
        return InsideGoal(s.goal, n->origin) && Path_InsidePlanes(n->origin, s.planes, s.planeCount);
    }
};
struct ToNodeClosest
{
    static const bool FilterFirst = false;
    static bool Done(PathSearch &s, PathNode *n) { return n == s.goalNode; }
    static void Expanded(PathSearch &s, PathNode *n)
    {
        float d = DistSq3D(n->origin, s.goalNode->origin);
        if (!s.fallback || d < s.fallbackDistSq)
        {
            s.fallbackDistSq = d;
            s.fallback = n;
        }
    }
    static float Estimate(PathSearch &s, PathNode *n)
    {
        return Dist2D(n->origin, s.goalPos) + (float)n->usageCount * s.negotiationPenalty;
    }
    static bool Accept(PathSearch &, PathNode *) { return true; }
    static float CostScale(const PathNode *) { return 1.0f; }
};
struct VisibleNode
{
    static const bool FilterFirst = false;
    static bool Done(PathSearch &s, PathNode *n) { return SeesNode(n, s.visibleNode); }
    static void Expanded(PathSearch &, PathNode *) {}
    static float Estimate(PathSearch &, PathNode *) { return 0.0f; }
    static bool Accept(PathSearch &, PathNode *) { return true; }
    static float CostScale(const PathNode *) { return 1.0f; }
};
struct Flood
{
    static const bool FilterFirst = true;
    static bool Done(PathSearch &, PathNode *) { return false; }
    static void Expanded(PathSearch &, PathNode *) {}
    static float Estimate(PathSearch &s, PathNode *n) { return Dist2D(n->origin, s.flood->goalPos); }
    static bool Accept(PathSearch &s, PathNode *n)
    {
        PathFloodResult *r = s.flood;
        float d = DistSq2D(n->origin, r->goalPos);
        if (!(d < r->bestDistSq) || fabsf(n->origin.z - r->goalPos.z) > FLOOD_MAX_HEIGHT)
            return false;
        r->bestDistSq = d;
        r->bestNode = n;
        return true;
    }
    static float CostScale(const PathNode *) { return 1.0f; }
};
struct Direct
{
    static const bool FilterFirst = false;
    static bool Done(PathSearch &s, PathNode *n) { return n == s.goalNode; }
    static void Expanded(PathSearch &, PathNode *) {}
    static float Estimate(PathSearch &s, PathNode *n)
    {
        float off = s.normal[0] * (n->origin.x - s.goalPos.x) + s.normal[1] * (n->origin.y - s.goalPos.y) - s.offset;
        n->costScale = expf(DIRECT_COST_GROWTH * fabsf(off));
        return n->costScale * Dist2D(n->origin, s.goalPos);
    }
    static bool Accept(PathSearch &, PathNode *) { return true; }
    static float CostScale(const PathNode *n) { return n->costScale; }
};

bool NegotiationInUse(const PathNode *from, const PathNode *to)
{
    return from->type == NODE_NEGOTIATION_BEGIN && to->type == NODE_NEGOTIATION_END &&
           (from->overlapClaimCount || to->overlapClaimCount);
}

template <class V> PathNode *SearchLoop(PathSearch &s)
{
    // Nodes start with search number 0: a wrapped counter skips it, or every
    // node never searched would look touched at no cost.
    if (++g_pathLevel.searchCounter == 0)
        ++g_pathLevel.searchCounter;
    const int id = (int)g_pathLevel.searchCounter;
    // The list head lives here; only its openNext is used.
    PathNode head;
    head.openNext = s.startNode;
    PathNode *start = s.startNode;
    start->searchId = id;
    start->costSoFar = 0.0f;
    start->parent = &head;
    start->openNext = nullptr;
    start->openPrev = &head;
    start->estimate = V::Estimate(s, start);
    // A team without bad places of its own has no counts to honour.
    const bool honourBadPlaces = !s.ignoreBadPlaces && s.team >= 0 && s.team < 4;

    while (PathNode *cur = head.openNext)
    {
        head.openNext = cur->openNext;
        if (cur->openNext)
            cur->openNext->openPrev = &head;
        // Expanded: off the list until a cheaper route reopens it.
        cur->openPrev = nullptr;
        if (V::Done(s, cur))
            return cur;
        V::Expanded(s, cur);

        const PathLink *link = cur->links;
        for (int i = 0; i < cur->enabledLinkCount; ++i, ++link)
        {
            if (honourBadPlaces && link->badPlaceCount[s.team])
                continue;
            if (link->target >= g_path.nodeCount)
                continue;
            PathNode *target = &g_path.nodes[link->target];
            if (V::FilterFirst)
            {
                if (!V::Accept(s, target) || NegotiationInUse(cur, target))
                    continue;
            }
            else if (NegotiationInUse(cur, target) || !V::Accept(s, target))
                continue;

            bool touched = target->searchId == id;
            if (!touched)
            {
                target->searchId = id;
                target->estimate = V::Estimate(s, target);
            }
            float cost = cur->costSoFar + link->cost * V::CostScale(target);
            if (touched)
            {
                // Written so that a cost that is not a number never reopens a node.
                if (!(cost < target->costSoFar))
                    continue;
                if (target->openPrev)
                {
                    target->openPrev->openNext = target->openNext;
                    if (target->openNext)
                        target->openNext->openPrev = target->openPrev;
                }
            }
            target->parent = cur;
            target->costSoFar = cost;

            // Before the first open node whose total is not below: equal totals go newest first.
            float total = cost + target->estimate;
            PathNode *prev = &head;
            PathNode *next = head.openNext;
            while (next && next->costSoFar + next->estimate < total)
            {
                prev = next;
                next = next->openNext;
            }
            target->openPrev = prev;
            target->openNext = next;
            prev->openNext = target;
            if (next)
                next->openPrev = target;
        }
    }
    return nullptr;
}
} // namespace

bool Path_InsidePlanes(const Vec3 &origin, const PathHalfPlane *planes, int planeCount)
{
    for (int i = 0; i < planeCount; ++i)
        if (planes[i].normal[0] * origin.x + planes[i].normal[1] * origin.y > planes[i].dist)
            return false;
    return true;
}

PathNode *Path_Search(PathSearch *search)
{
    PathSearch &s = *search;
    if (s.hasGoalPos)
        g_pathLevel.lastSearchGoal = s.goalPos;
    else
        g_pathLevel.lastSearchGoal = Vec3{0.0f, 0.0f, 0.0f};
    if (!s.startNode)
        return nullptr;
    s.fallback = nullptr;
    s.fallbackDistSq = -1.0f;
    switch (s.variant)
    {
    case PATH_SEARCH_TO_NODE:
        return SearchLoop<ToNode>(s);
    case PATH_SEARCH_TO_NODE_INSIDE_PLANES:
        return SearchLoop<ToNodeInsidePlanes>(s);
    case PATH_SEARCH_AWAY:
        return SearchLoop<Away>(s);
    case PATH_SEARCH_AWAY_INSIDE_PLANES:
        return SearchLoop<AwayInsidePlanes>(s);
    case PATH_SEARCH_GOAL_AREA:
        return SearchLoop<GoalArea>(s);
    case PATH_SEARCH_GOAL_AREA_INSIDE_PLANES:
        return SearchLoop<GoalAreaInsidePlanes>(s);
    case PATH_SEARCH_TO_NODE_CLOSEST:
        return SearchLoop<ToNodeClosest>(s);
    case PATH_SEARCH_VISIBLE_NODE:
        return SearchLoop<VisibleNode>(s);
    case PATH_SEARCH_FLOOD:
        return SearchLoop<Flood>(s);
    case PATH_SEARCH_DIRECT:
        // The debug tool's search sees the bad places of team 0 whatever it was asked.
        s.team = 0;
        s.ignoreBadPlaces = false;
        return SearchLoop<Direct>(s);
    default:
        return nullptr;
    }
}
