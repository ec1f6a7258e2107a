// Stand-ins for the graph's other topics that the level start calls.
#include "ai/ai_path_local.h"

#include <math.h>
#include <string.h>

// Stand-in until the node set-up lands: clears the dynamic part, the forward from the yaw, no turret.
void Path_ResetNodeDynamicState(PathNode *node)
{
    memset((char *)node + PATH_NODE_DYNAMIC_OFFSET, 0, sizeof(PathNode) - PATH_NODE_DYNAMIC_OFFSET);
    node->forward[0] = cosf(node->yaw * 3.14159265f / 180.0f);
    node->forward[1] = sinf(node->yaw * 3.14159265f / 180.0f);
    node->turretEntNumber = -1;
}

// Stand-in until the disconnections land: every link enabled and connected.
void Path_ResetLinks()
{
    for (uint32_t i = 0; i < g_path.nodeCount; ++i)
    {
        PathNode *node = &g_path.nodes[i];
        node->enabledLinkCount = node->totalLinkCount;
        for (uint32_t l = 0; l < node->totalLinkCount; ++l)
            node->links[l].disconnectCount = 0;
    }
}

// Stand-in until the disconnections land: the records form one free list.
void Path_InitDisconnectRecords()
{
    for (int i = 0; i < PATH_MAX_DISCONNECT_RECORDS; ++i)
    {
        g_pathLevel.disconnects[i].prev = (uint16_t)((i + PATH_MAX_DISCONNECT_RECORDS - 1) % PATH_MAX_DISCONNECT_RECORDS);
        g_pathLevel.disconnects[i].next = (uint16_t)((i + 1) % PATH_MAX_DISCONNECT_RECORDS);
    }
}

// Stand-in until the friendly chains land: no chains.
void Path_BuildChains() {}

// Stand-in until the graph builder lands: no links.
void Path_ConnectPaths()
{
    for (uint32_t i = 0; i < g_path.nodeCount; ++i)
        g_path.nodes[i].totalLinkCount = 0;
    Path_SetupLinks(nullptr, 0, nullptr);
}

// Stand-in until the graph builder lands: no pair sees another.
void Path_BuildNodeVis(uint8_t *bits, uint32_t byteCount)
{
    if (bits)
        memset(bits, 0, byteCount);
}

// Stand-in until the graph builder lands: no overlaps.
bool Path_CheckOverlaps()
{
    return false;
}

// Stand-in until the disconnections land: no entity disconnects paths.
void Path_DisconnectPathsForAllEntities() {}
