// Stand-in until node lookup (Scr_GetPathnode, Scr_AddPathnode, the visibility bits) and the searches (Path_NearestNode, Path_FindPath, Path_FindDirectPath) land.
#include "ai/ai_path_local.h"

#include "script/script.h"

PathNode *Scr_GetPathnode(unsigned int argIndex)
{
    ScrEntRef ref;
    if (!G_GetClassObjectParam(argIndex, 2, &ref) || ref.entnum >= Path_SpawnedNodeCount())
    {
        Scr_ParamError(argIndex, SCRIPTINSTANCE_SERVER, "not a pathnode");
        return nullptr;
    }
    return Path_NodeAt(ref.entnum);
}

void Scr_AddPathnode(PathNode *node)
{
    Scr_AddObject(SCRIPTINSTANCE_SERVER, Scr_GetEntityObject(Path_NodeIndex(node), SCRIPTINSTANCE_SERVER, 2, 0));
}

PathNode *Path_NearestNode(const Vec3 &, PathNodeCandidate *, int, int, float, const PathHalfPlane *, int, int *outCount,
                           bool)
{
    if (outCount)
        *outCount = 0;
    return nullptr;
}

bool Path_FindPath(ActorPath *, int, const Vec3 &, const Vec3 &, bool)
{
    return false;
}

bool Path_FindDirectPath(ActorPath *, PathNode *, const Vec3 &, const float *, float)
{
    return false;
}

bool Path_NodesVisible(int a, int b)
{
    if (a == b)
        return true;
    if (!g_path.vis)
        return false;
    const uint32_t i = (uint32_t)(a < b ? a : b), j = (uint32_t)(a < b ? b : a), n = g_path.nodeCount;
    const uint32_t bit = i * n + j;
    return bit / 8 < g_path.visBytes && (g_path.vis[bit / 8] >> (bit % 8) & 1);
}

bool Path_NodesNearlyVisible(int a, int b)
{
    if (a == b)
        return true;
    if (!g_path.vis)
        return false;
    const uint32_t i = (uint32_t)(a < b ? a : b), j = (uint32_t)(a < b ? b : a), n = g_path.nodeCount;
    const uint32_t bit = (j - 1) * n + i;
    return bit / 8 < g_path.visBytes && (g_path.vis[bit / 8] >> (bit % 8) & 1);
}
