// What the client commands use of the path graph.
#include "game/client/g_cmds.h"

#include "ai/ai_path.h"

// jumptonode's nodes: the nodes spawned this level.
int G_CmdPathNodeCount()
{
    return (int)g_pathLevel.spawnedNodeCount;
}

bool G_CmdPathNodePlacement(int nodeNum, float *origin, float *yaw)
{
    if (nodeNum < 0 || (uint32_t)nodeNum >= g_pathLevel.spawnedNodeCount)
        return false;
    const PathNode &node = g_path.nodes[nodeNum];
    origin[0] = node.origin.x;
    origin[1] = node.origin.y;
    origin[2] = node.origin.z;
    *yaw = node.yaw;
    return true;
}
