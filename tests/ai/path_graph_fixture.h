// Graphs built by hand for the path tests: nodes placed directly into the
// level's graph record and links added per node, without a map.
#pragma once

#include <math.h>
#include <string.h>

#include <vector>

#include "ai/ai_path.h"

namespace path_test
{
struct PendingLink
{
    int from, to;
    float cost;
    bool negotiation;
};

inline PathNode *NodeStorage()
{
    static PathNode nodes[PATH_MAX_NODES];
    return nodes;
}
inline PathBaseNode *BaseStorage()
{
    static PathBaseNode base[PATH_MAX_NODES];
    return base;
}
inline std::vector<PendingLink> &Pending()
{
    static std::vector<PendingLink> links;
    return links;
}
inline std::vector<PathLink> &LinkStorage()
{
    static std::vector<PathLink> links;
    return links;
}

// An empty graph; the level's path state is cleared.
inline void Begin()
{
    memset(NodeStorage(), 0, sizeof(PathNode) * PATH_MAX_NODES);
    memset(BaseStorage(), 0, sizeof(PathBaseNode) * PATH_MAX_NODES);
    memset(&g_path, 0, sizeof(g_path));
    memset(&g_pathLevel, 0, sizeof(g_pathLevel));
    g_path.nodes = NodeStorage();
    g_path.baseNodes = BaseStorage();
    Pending().clear();
    LinkStorage().clear();
}

// Appends a node; returns its index.
inline int AddNode(int type, const Vec3 &origin, uint16_t spawnflags = 0, float yaw = 0.0f)
{
    int index = (int)g_path.nodeCount++;
    g_pathLevel.spawnedNodeCount = g_path.nodeCount;
    PathNode *node = &g_path.nodes[index];
    memset(node, 0, sizeof(*node));
    node->type = type;
    node->spawnflags = spawnflags;
    node->origin = origin;
    node->yaw = yaw;
    node->forward[0] = cosf(yaw * 3.14159265f / 180.0f);
    node->forward[1] = sinf(yaw * 3.14159265f / 180.0f);
    node->overlapNode[0] = node->overlapNode[1] = -1;
    node->chainParent = -1;
    node->turretEntNumber = -1;
    return index;
}

// A link from one node to another; a negative cost means the horizontal
// distance.
inline void Link(int from, int to, float cost = -1.0f, bool negotiation = false)
{
    if (cost < 0.0f)
    {
        const Vec3 &a = g_path.nodes[from].origin;
        const Vec3 &b = g_path.nodes[to].origin;
        cost = sqrtf((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y));
    }
    Pending().push_back({from, to, cost, negotiation});
}
inline void LinkBoth(int a, int b, float cost = -1.0f)
{
    Link(a, b, cost);
    Link(b, a, cost);
}

// Installs the links (nodes in order, each node's links in the order
// added), every link enabled, the base nodes and the node tree.
inline void Finish()
{
    std::vector<PathLink> &links = LinkStorage();
    links.clear();
    links.reserve(Pending().size() + 1);
    for (uint32_t n = 0; n < g_path.nodeCount; ++n)
    {
        PathNode *node = &g_path.nodes[n];
        size_t first = links.size();
        for (const PendingLink &p : Pending())
        {
            if (p.from != (int)n)
                continue;
            PathLink link = {};
            link.cost = p.cost;
            link.target = (uint16_t)p.to;
            link.negotiation = p.negotiation ? 1 : 0;
            links.push_back(link);
            // A Begin node names its End node, as a level's negotiation pair
            // does; the ids only need to be equal and distinct per pair.
            if (p.negotiation && !node->target)
            {
                node->target = (ScrStringId)(0xF000 + n);
                g_path.nodes[p.to].targetname = node->target;
            }
        }
        node->totalLinkCount = (uint16_t)(links.size() - first);
        node->enabledLinkCount = node->totalLinkCount;
        node->links = nullptr;
        g_path.baseNodes[n].origin = node->origin;
        g_path.baseNodes[n].typeBits = (1u << node->type) | ((node->spawnflags & PNF_DONTLINK) ? PATH_NODE_DONTLINK_BIT : 0);
    }
    size_t offset = 0;
    for (uint32_t n = 0; n < g_path.nodeCount; ++n)
    {
        PathNode *node = &g_path.nodes[n];
        if (node->totalLinkCount)
            node->links = links.data() + offset;
        offset += node->totalLinkCount;
    }
    g_pathLevel.links = links.empty() ? nullptr : links.data();
    g_pathLevel.totalLinkCount = (uint32_t)links.size();
    Path_BuildNodeTree();
}
} // namespace path_test
