// The graph's level-start sequence (read, or build and write, then check),
// the graph brought whole by a level zone, and the fallback of a level whose
// graph cannot be used: nodes without links.
#include "ai/ai_path_local.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include "core/com_main.h"
#include "core/sys_main.h"
#include "database/database.h"

namespace
{
enum
{
    CONNECT_PATHS_READ = 0,
    CONNECT_PATHS_WRITE = 1,
    CONNECT_PATHS_WRITE_AND_EXIT = 2,
    ZONE_TREE_MAX_DEPTH = 64,       // a tree halves its extent at every level
};

// The graph a damaged or missing zone graph leaves: room for nodes, none used.
PathNode s_noNodes[PATH_MAX_NODES];
PathBaseNode s_noBaseNodes[PATH_MAX_NODES];
// The nodes of the zone graph installed last (compared, never read), so
// that the level start does not install it again after its nodes spawned.
const PathNode *s_installedZoneNodes;

void DefaultExit()
{
    Sys_DeleteProcessIdFile();
    Sys_Quit();
}
void (*s_exitProcess)() = DefaultExit;

int ConnectPathsMode()
{
    const Dvar *dvar = Dvar_FindVar("g_connectpaths");
    return dvar ? dvar->current.integer : 0;
}

bool UsingFastFiles()
{
    return useFastFile && useFastFile->current.enabled;
}

bool IsNodeIndexOrNone(int value, uint32_t nodeCount)
{
    return value == -1 || (value >= 0 && (uint32_t)value < nodeCount);
}

bool CheckZoneNodes(const PathData *asset, const char **reason)
{
    uint32_t n = asset->nodeCount;
    uint32_t links = 0;
    for (uint32_t i = 0; i < n; ++i)
    {
        const PathNode *node = &asset->nodes[i];
        if (node->type < 0 || node->type >= PATH_NODE_TYPE_COUNT)
        {
            *reason = "a node of the zone's path graph has no known type";
            return false;
        }
        if (!IsNodeIndexOrNone(node->overlapNode[0], n) || !IsNodeIndexOrNone(node->overlapNode[1], n) ||
            !IsNodeIndexOrNone(node->chainParent, n) || node->chainId < 0 || node->chainPos < 0 ||
            (node->chainId && !asset->chainNodeCount))
        {
            *reason = "a node of the zone's path graph names a node that does not exist";
            return false;
        }
        if (node->totalLinkCount && !node->links)
        {
            *reason = "a node of the zone's path graph has links without their records";
            return false;
        }
        if (node->totalLinkCount > PATH_MAX_TOTAL_LINKS - links)
        {
            *reason = "the zone's path graph has more links than a level can hold";
            return false;
        }
        links += node->totalLinkCount;
        for (uint32_t l = 0; l < node->totalLinkCount; ++l)
        {
            const PathLink &link = node->links[l];
            if (link.target >= n || !isfinite(link.cost) || link.cost < 0.0f)
            {
                *reason = "a link of the zone's path graph leads nowhere";
                return false;
            }
        }
    }
    return true;
}

bool CheckZoneChains(const PathData *asset, const char **reason)
{
    uint32_t n = asset->nodeCount;
    if (asset->chainNodeCount > n || (asset->chainNodeCount && (!asset->chainSlotByNode || !asset->chainOrder)))
    {
        *reason = "the zone's friendly chains do not fit its nodes";
        return false;
    }
    for (uint32_t i = 0; i < n; ++i)
    {
        if ((asset->chainSlotByNode && asset->chainSlotByNode[i] >= n) ||
            (asset->chainOrder && asset->chainOrder[i] >= n))
        {
            *reason = "the zone's friendly chains name a node that does not exist";
            return false;
        }
    }
    // The chain choice goes on from each child's slot: a slot whose node has
    // another slot would let it meet nodes again, more often at each step.
    // The order lists every node once, and the slots are its inverse.
    if (asset->chainSlotByNode && asset->chainOrder)
    {
        for (uint32_t slot = 0; slot < n; ++slot)
        {
            if (asset->chainSlotByNode[asset->chainOrder[slot]] != slot)
            {
                *reason = "the zone's friendly chains do not give each node the slot that names it";
                return false;
            }
        }
    }
    return true;
}

// The tree is walked by the radius queries without bounds of their own:
// every record reachable from the root must be an inner record with two
// children or a leaf of existing nodes, and the walk must end (no more
// records than were made, no deeper than a real tree gets).
bool CheckZoneTree(const PathData *asset, const char **reason)
{
    if (!asset->nodeTree || !asset->nodeTreeCount)
        return true;   // built here instead
    struct Pending
    {
        const PathNodeTree *tree;
        int depth;
    };
    Pending stack[ZONE_TREE_MAX_DEPTH + 2];
    int top = 0;
    stack[top++] = {asset->nodeTree, 0};
    // Records may follow the array as well as lie in it; a tree over 8192
    // nodes never has more than 16383.
    const uint32_t limit = 2 * PATH_MAX_NODES + 1;
    uint32_t visited = 0;
    while (top)
    {
        Pending p = stack[--top];
        if (++visited > limit || p.depth > ZONE_TREE_MAX_DEPTH)
        {
            *reason = "the zone's node tree loops or is deeper than a node tree gets";
            return false;
        }
        const PathNodeTree *tree = p.tree;
        if (tree->axis < 0)
        {
            if (tree->count < 0 || (uint32_t)tree->count > asset->nodeCount || (tree->count && !tree->nodes))
            {
                *reason = "a leaf of the zone's node tree does not fit its nodes";
                return false;
            }
            for (int i = 0; i < tree->count; ++i)
            {
                if (tree->nodes[i] >= asset->nodeCount)
                {
                    *reason = "a leaf of the zone's node tree names a node that does not exist";
                    return false;
                }
            }
            continue;
        }
        if (tree->axis > 1 || !tree->child[0] || !tree->child[1])
        {
            *reason = "an inner record of the zone's node tree is damaged";
            return false;
        }
        stack[top++] = {tree->child[0], p.depth + 1};
        stack[top++] = {tree->child[1], p.depth + 1};
    }
    return true;
}

// An empty graph with room for nodes, the reason recorded.
void ClearZoneGraph(const char *reason)
{
    const char *mapName = g_path.mapName;
    memset(&g_path, 0, sizeof(g_path));
    memset(s_noNodes, 0, sizeof(s_noNodes));
    memset(s_noBaseNodes, 0, sizeof(s_noBaseNodes));
    g_path.mapName = mapName;
    g_path.nodes = s_noNodes;
    g_path.baseNodes = s_noBaseNodes;
    g_pathLevel.links = nullptr;
    g_pathLevel.totalLinkCount = 0;
    g_pathLevel.fromFastFile = false;
    s_installedZoneNodes = nullptr;
    Path_ClearGraph(reason);
}
} // namespace

void Path_SetExitHandler(void (*exitProcess)())
{
    s_exitProcess = exitProcess ? exitProcess : DefaultExit;
}

bool Path_InstallZoneGraph(const PathData *asset, const char **reason)
{
    uint32_t n = asset->nodeCount;
    if (n > PATH_MAX_NODES)
    {
        *reason = "the zone's path graph has more than 8192 nodes";
        return false;
    }
    if (n && (!asset->nodes || !asset->baseNodes))
    {
        *reason = "the zone's path graph has a node count but no nodes";
        return false;
    }
    uint32_t visBytes = (uint32_t)(((uint64_t)n * (n ? n - 1 : 0) + 7) / 8);
    if (asset->visBytes != visBytes || (visBytes && !asset->vis))
    {
        *reason = "the zone's node visibility does not fit its nodes";
        return false;
    }
    if (!CheckZoneNodes(asset, reason) || !CheckZoneChains(asset, reason) || !CheckZoneTree(asset, reason))
        return false;
    g_path = *asset;
    uint32_t links = 0;
    for (uint32_t i = 0; i < n; ++i)
    {
        // The zone's handle is of another script load: the node's spawn
        // looks the traversal script up again.
        g_path.nodes[i].animscriptFunc = 0;
        links += g_path.nodes[i].totalLinkCount;
    }
    // Each node brings its own links; there is no level array to refuse a
    // rebuild with.
    g_pathLevel.links = nullptr;
    g_pathLevel.totalLinkCount = links;
    g_pathLevel.fromFastFile = true;
    if (!g_path.nodeTree || !g_path.nodeTreeCount)
        Path_BuildNodeTree();
    s_installedZoneNodes = asset->nodes;
    return true;
}

bool Path_LoadFromZone(const char *mapName)
{
    char name[96];
    snprintf(name, sizeof(name), "maps/%s.d3dbsp", mapName ? mapName : "");
    const PathData *asset = nullptr;
    if (!DB_IsDefaultAsset(ASSET_TYPE_GAME_MAP_SP, name))
        asset = (const PathData *)DB_FindAssetHeader(ASSET_TYPE_GAME_MAP_SP, name).data;
    if (!asset)
    {
        ClearZoneGraph("the level's zone has no path graph");
        return false;
    }
    const char *reason = nullptr;
    if (!Path_InstallZoneGraph(asset, &reason))
    {
        ClearZoneGraph(reason);
        return false;
    }
    return true;
}

void Path_ClearGraph(const char *message)
{
    if (message && !g_pathLevel.clearMessage[0])
    {
        snprintf(g_pathLevel.clearMessage, sizeof(g_pathLevel.clearMessage), "%s", message);
        Com_PrintWarning(CON_CHANNEL_AI, "WARNING: the level has no path links: %s\n", message);
    }
    if (!g_path.nodes)
        return;
    for (uint32_t i = 0; i < g_path.nodeCount; ++i)
    {
        PathNode *node = &g_path.nodes[i];
        node->totalLinkCount = 0;
        node->enabledLinkCount = 0;
        node->links = nullptr;
        node->overlapNode[0] = node->overlapNode[1] = -1;
        node->chainParent = -1;
        node->chainId = 0;
        node->chainPos = 0;
    }
}

void Path_InitPaths()
{
    const int mode = ConnectPathsMode();
    const bool fastFiles = UsingFastFiles();
    if (fastFiles)
    {
        if (!s_installedZoneNodes || !g_pathLevel.fromFastFile || g_path.nodes != s_installedZoneNodes)
            Path_LoadFromZone(Dvar_GetString("mapname"));
        for (uint32_t i = 0; i < g_path.nodeCount; ++i)
            Path_ResetNodeDynamicState(&g_path.nodes[i]);
        Path_ResetLinks();
    }
    else
    {
        g_pathLevel.fromFastFile = false;
        Path_BuildChains();
        if (mode == CONNECT_PATHS_READ)
        {
            if (!Path_LoadFromMap())
                Path_ClearGraph("the map's path lump could not be read");
        }
        else
        {
            if (G_IsLoadingSavedGame())
                Com_Error(ERR_DROP, "Attempting to load save game when g_connectpaths is set");
            Path_ConnectPaths();
        }
        for (uint32_t i = 0; i < g_path.nodeCount; ++i)
        {
            PathNode *node = &g_path.nodes[i];
            node->enabledLinkCount = node->totalLinkCount;
            for (uint32_t l = 0; l < node->totalLinkCount; ++l)
                memset(node->links[l].badPlaceCount, 0, sizeof(node->links[l].badPlaceCount));
        }
    }
    Path_InitDisconnectRecords();
    if (!fastFiles && Path_CheckOverlaps() && mode == CONNECT_PATHS_WRITE_AND_EXIT)
        Com_Error(ERR_FATAL, ERR_LITERAL_MARKER "Overlapping path nodes. Check console log.");
    if (mode == CONNECT_PATHS_READ)
        return;
    Path_SaveToMap();
    if (mode == CONNECT_PATHS_WRITE_AND_EXIT)
    {
        s_exitProcess();
        return;   // only a test's handler comes back
    }
    Dvar_SetIntByName("g_connectpaths", CONNECT_PATHS_READ);
}
