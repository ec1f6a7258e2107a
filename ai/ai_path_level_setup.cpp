// The path graph's per-level state: the node arrays from the hunk, the
// level-start reset of node and link state, the disconnect records' free
// list, the placement check that drops nodes to the floor, and the
// shutdown that gives the nodes' script objects back.
#include "ai/ai_path_local.h"

#include "ai/ai.h"

#include <string.h>

#include "game/game.h"
#include "script/script.h"

namespace
{
enum
{
    PATH_MAP_NAME_SIZE = 64,
    PATH_DROP_MASK = 0x820011,
    // Path_Shutdown removes the nodes' script objects under this number, and the lookup file
    // fetches them under a constant of its own; the two must stay equal.
    SCR_CLASS_PATHNODE = 2,
};
const float PATH_DROP_DISTANCE = 256.0f;

char s_mapName[PATH_MAP_NAME_SIZE];
// The spawned graph's arrays live as long as the program, so that a level
// start never fails for want of memory; a fast file's graph brings its own.
PathNode s_nodes[PATH_MAX_NODES];
PathBaseNode s_baseNodes[PATH_MAX_NODES];

// Zeroes the record from PATH_NODE_DYNAMIC_OFFSET to its end. A field's place in PathNode
// therefore decides whether it survives a level-start reset.
void ClearDynamicState(PathNode *node)
{
    memset(reinterpret_cast<uint8_t *>(node) + PATH_NODE_DYNAMIC_OFFSET, 0, sizeof(*node) - PATH_NODE_DYNAMIC_OFFSET);
}

void ReleaseNodeStrings(PathNode *node)
{
    ScrStringId *strings[] = {&node->targetname, &node->script_linkname, &node->script_noteworthy, &node->target,
                              &node->animscript};
    for (ScrStringId *id : strings)
    {
        // Zero means no string. Writing it back after the release keeps a second pass over the
        // same node from releasing the string twice.
        if (*id)
            Scr_ReleaseString(*id, SCRIPTINSTANCE_SERVER);
        *id = 0;
    }
}

void PrintPlacementError(const PathNode *node, const char *what)
{
    Com_PrintError(CON_CHANNEL_ERROR, "ERROR: Pathnode (%s) at (%g %g %g) %s\n", Path_NodeTypeName(node->type),
                   node->origin.x, node->origin.y, node->origin.z, what);
}
}   // namespace

bool Path_UsingFastFiles()
{
    return useFastFile && useFastFile->current.enabled;
}

// Without fast files this prepares the static node arrays, or on a restart only sets the node
// count back. With fast files g_path is left alone, and Path_InitPaths later decides whether the
// zone's graph has to be installed.
void Path_InitLevel(int restart)
{
    Badplace_ClearAll();
    if (!Path_UsingFastFiles())
    {
        I_strncpyz(s_mapName, Dvar_GetString("mapname"), (int)sizeof(s_mapName));
        g_path.mapName = s_mapName;
        if (restart)
        {
            g_path.nodeCount = 0;
        }
        else
        {
            // Clears from nodeCount to the end of the record, which also nulls the array pointers;
            // they have to be set again after this, as done below.
            memset(reinterpret_cast<uint8_t *>(&g_path) + offsetof(PathData, nodeCount), 0,
                   sizeof(g_path) - offsetof(PathData, nodeCount));
            g_pathLevel.links = nullptr;
            g_pathLevel.totalLinkCount = 0;
            g_pathLevel.treeNodeIndices = nullptr;
            memset(s_nodes, 0, sizeof(s_nodes));
            memset(s_baseNodes, 0, sizeof(s_baseNodes));
            g_path.nodes = s_nodes;
            g_path.baseNodes = s_baseNodes;
        }
    }
    memset(g_pathLevel.disconnects, 0, sizeof(g_pathLevel.disconnects));
    g_pathLevel.spawnedNodeCount = 0;
    g_pathLevel.extraNodeCount = 0;
    g_pathLevel.extraLevelNodeCount = 0;
    // Path_ClearGraph records and prints a reason only while this text is empty, so emptying it
    // lets the new level report its own first reason.
    g_pathLevel.clearMessage[0] = 0;
    Path_ClearScriptScratchPath();
}

void Path_Shutdown()
{
    Badplace_ClearAll();
    // Strings are released only for nodes that did not come from a zone graph; the script objects
    // are removed in both cases. The loop needs spawnedNodeCount, so that is zeroed afterwards,
    // which also makes a second call pass over the nodes.
    const bool releaseStrings = !g_pathLevel.fromFastFile;
    for (uint32_t i = 0; i < g_pathLevel.spawnedNodeCount && g_path.nodes; ++i)
    {
        if (releaseStrings)
            ReleaseNodeStrings(&g_path.nodes[i]);
        Scr_RemoveEntityObject(SCR_CLASS_PATHNODE, (int)i, SCRIPTINSTANCE_SERVER);
    }
    g_pathLevel.spawnedNodeCount = 0;
    if (!Path_UsingFastFiles())
        g_path.nodeCount = 0;
}

void Path_ResetNodeDynamicState(PathNode *node)
{
    // The clear has to come first, or it could wipe what the next two lines write. The turret
    // number ends as -1 because 0 would pass as entity 0 in Path_GetTurretNodeArc.
    ClearDynamicState(node);
    Path_ComputeForward(node);
    node->turretEntNumber = -1;
}

void Path_InitDisconnectRecords()
{
    for (int i = 0; i < PATH_MAX_DISCONNECT_RECORDS; ++i)
    {
        PathDisconnectRecord &r = g_pathLevel.disconnects[i];
        r.node = 0;
        r.target = 0;
        // The records form a closed ring by index: the first one's prev is the last, and the last
        // one's next is 0. Adding the count before taking 1 away keeps the remainder from going
        // negative at i = 0.
        r.prev = (uint16_t)((i + PATH_MAX_DISCONNECT_RECORDS - 1) % PATH_MAX_DISCONNECT_RECORDS);
        r.next = (uint16_t)((i + 1) % PATH_MAX_DISCONNECT_RECORDS);
    }
}

void Path_ResetLinks()
{
    for (uint32_t i = 0; i < g_path.nodeCount; ++i)
    {
        PathNode *node = &g_path.nodes[i];
        node->enabledLinkCount = node->totalLinkCount;
        if (!node->links)
            continue;
        for (uint32_t l = 0; l < node->totalLinkCount; ++l)
            memset(node->links[l].badPlaceCount, 0, sizeof(node->links[l].badPlaceCount));
    }
}

namespace
{
// A node that fails its placement is reported and ignored from then on.
void RejectPlacement(PathNode *node, const char *why)
{
    PrintPlacementError(node, why);
    node->type = NODE_BADNODE;
}
} // namespace

// Sweeps a box 30 units wide and 30 high down to the floor, then tests whether a 72-unit-high box
// fits there. The origin is written only when both pass; a rejected node keeps its placed origin
// and becomes NODE_BADNODE.
void Path_DropNodeToFloor(PathNode *node)
{
    const Vec3 start{node->origin.x, node->origin.y, node->origin.z + 1.0f};
    const Vec3 end{node->origin.x, node->origin.y, node->origin.z - PATH_DROP_DISTANCE};
    TraceResult trace;
    CM_ClearTraceResult(&trace);
    G_TraceCapsule(&trace, start, Vec3{-15, -15, 0}, Vec3{15, 15, 30}, end, ENTITYNUM_NONE, PATH_DROP_MASK);
    if (trace.startsolid || trace.allsolid)
    {
        RejectPlacement(node, "is in solid");
        return;
    }
    if (trace.fraction >= 1.0f)
    {
        RejectPlacement(node, "is floating");
        return;
    }
    // The sweep covers 257 units, 1 above the origin to 256 below. For an origin at z 100 it runs
    // from 101 to -156, and a fraction of 0.5 puts the floor at 101 - 128.5 = -27.5.
    const Vec3 floor{start.x, start.y, start.z + (end.z - start.z) * trace.fraction};
    TraceResult room;
    CM_ClearTraceResult(&room);
    // Start and end are the same point, so this is a pure fit test. It catches a low ceiling that
    // the 30-unit box passed under.
    G_TraceCapsule(&room, floor, Vec3{-15, -15, 0}, Vec3{15, 15, 72}, floor, ENTITYNUM_NONE, PATH_DROP_MASK);
    if (room.startsolid || room.allsolid)
    {
        RejectPlacement(node, "is in solid");
        return;
    }
    node->origin = floor;
}

void Path_InitBaseNodes()
{
    // Entities that disconnect paths are out of the way while nodes find
    // their floor: a door must not hold a node up.
    const int entityCount = G_EntityCount();
    static int s_savedContents[MAX_GENTITIES];
    for (int i = 0; i < entityCount; ++i)
    {
        GameEntity *ent = &g_entities[i];
        if (!ent->inUse)
            continue;
        // Saved for each entity in use, whether or not its contents are cleared, because the
        // restore loop below writes back every entity in use. No entity may come into use between
        // the two loops, or it would receive a stale value.
        s_savedContents[i] = ent->contents;
        if (ent->flags & FL_DISCONNECTED_PATHS)
            ent->contents = 0;
    }
    for (uint32_t n = 0; n < g_path.nodeCount; ++n)
    {
        PathNode *node = &g_path.nodes[n];
        Path_DropNodeToFloor(node);
        PathBaseNode &base = g_path.baseNodes[n];
        base.origin = node->origin;
        // Built after the drop, so a rejected node carries the NODE_BADNODE bit instead of its
        // spawned type. Type 2, for instance, gives 1 << 2 = 4, plus the don't-link bit when that
        // spawnflag is set.
        base.typeBits =
            (1u << node->type) | ((node->spawnflags & PNF_DONTLINK) ? (uint32_t)PATH_NODE_DONTLINK_BIT : 0u);
    }
    for (int i = 0; i < entityCount; ++i)
        if (g_entities[i].inUse)
            g_entities[i].contents = s_savedContents[i];
}
