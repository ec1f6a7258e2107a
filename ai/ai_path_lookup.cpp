// Path nodes by number and as script objects, iteration over the spawned
// nodes, the node-pair visibility bits and the small per-node lookups.
#include "ai/ai_path_local.h"

#include "game/game.h"
#include "script/script.h"

namespace
{
enum
{
    SCR_CLASS_PATHNODE = 2,
};

int IndexOf(const PathNode *node)
{
    return (int)(node - g_path.nodes);
}

// Bit 13, for example, is bit 5 of byte 1. Without a table, or past its end, the answer is not
// visible.
bool VisBit(uint32_t bit)
{
    if (!g_path.vis || bit / 8 >= g_path.visBytes)
        return false;
    return (g_path.vis[bit >> 3] >> (bit & 7)) & 1;
}

// Orders a pair for the lookups; false when either is not a node of the
// graph.
bool OrderedPair(int a, int b, uint32_t *lo, uint32_t *hi)
{
    if (a < 0 || b < 0 || (uint32_t)a >= g_path.nodeCount || (uint32_t)b >= g_path.nodeCount)
        return false;
    *lo = (uint32_t)(a < b ? a : b);
    *hi = (uint32_t)(a < b ? b : a);
    return true;
}
}   // namespace

PathNode *Scr_GetPathnode(unsigned int argIndex)
{
    ScrEntRef ref;
    // The bound is the spawned count, not nodeCount, so an object number beyond the spawned nodes
    // is a script parameter error.
    if (!G_GetClassObjectParam(argIndex, SCR_CLASS_PATHNODE, &ref) || ref.entnum >= g_pathLevel.spawnedNodeCount)
    {
        Scr_ParamError(argIndex, SCRIPTINSTANCE_SERVER, "not a pathnode");
        return nullptr;
    }
    return &g_path.nodes[ref.entnum];
}

void Scr_AddPathnode(PathNode *node)
{
    if (!node)
    {
        Scr_AddUndefined(SCRIPTINSTANCE_SERVER);
        return;
    }
    Scr_AddObject(SCRIPTINSTANCE_SERVER,
                  Scr_GetEntityObject(IndexOf(node), SCRIPTINSTANCE_SERVER, SCR_CLASS_PATHNODE, 0));
}

int Path_SaveNodeIndex(const PathNode *node)
{
    // Saved numbers are one-based so that 0 can stand for no node: node 0 is saved as 1.
    // Path_LoadNode takes the 1 off again, which is why a number equal to the spawned count is
    // still valid there.
    return node ? IndexOf(node) + 1 : 0;
}

PathNode *Path_LoadNode(int number)
{
    if (!number)
        return nullptr;
    // A negative number from a damaged save is as far out of range as one
    // past the nodes.
    if (number < 0 || (uint32_t)number > g_pathLevel.spawnedNodeCount)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Path_LoadNode: node out of range (%i)", number);
    return &g_path.nodes[number - 1];
}

PathNode *Path_FirstNode()
{
    return g_pathLevel.spawnedNodeCount ? &g_path.nodes[0] : nullptr;
}

// The node must be a non-null element of g_path.nodes, since its index comes from pointer
// subtraction.
PathNode *Path_NextNode(PathNode *node)
{
    const uint32_t next = (uint32_t)(IndexOf(node) + 1);
    return next < g_pathLevel.spawnedNodeCount ? &g_path.nodes[next] : nullptr;
}

bool Path_NodesVisible(int a, int b)
{
    if (a == b)
        return true;
    uint32_t i, j;
    if (!OrderedPair(a, b, &i, &j))
        return false;
    // One table of n * (n - 1) bits holds two answers per pair. With i < j, this one lies at row
    // i, column j, right of the diagonal. For 4 nodes and the pair 1, 3 that is bit 1 * 4 + 3 = 7.
    return VisBit(i * g_path.nodeCount + j);
}

bool Path_NodesNearlyVisible(int a, int b)
{
    if (a == b)
        return true;
    uint32_t i, j;
    if (!OrderedPair(a, b, &i, &j))
        return false;
    // The second answer uses the cells the first leaves free: as i is at most j - 1, row j - 1,
    // column i never passes the diagonal. The pair 1, 3 of 4 nodes gives 2 * 4 + 1 = 9, within the
    // 12 bits.
    return VisBit((j - 1) * g_path.nodeCount + i);
}

bool Path_IsLinkInBadPlace(int nodeIndex, int targetIndex, int team)
{
    if (nodeIndex < 0 || (uint32_t)nodeIndex >= g_path.nodeCount || team < 0 || team > 3)
        return false;
    const PathNode &node = g_path.nodes[nodeIndex];
    for (uint32_t l = 0; node.links && l < node.totalLinkCount; ++l)
        if (node.links[l].target == targetIndex && node.links[l].badPlaceCount[team])
            return true;
    return false;
}

// Starts from all three stances and takes away those the spawnflags forbid; a node with all three
// flags returns 0.
int Path_NodeAllowedStances(const PathNode *node)
{
    int stances = PATH_STANCE_STAND | PATH_STANCE_CROUCH | PATH_STANCE_PRONE;
    if (node->spawnflags & PNF_DONTSTAND)
        stances &= ~PATH_STANCE_STAND;
    if (node->spawnflags & PNF_DONTCROUCH)
        stances &= ~PATH_STANCE_CROUCH;
    if (node->spawnflags & PNF_DONTPRONE)
        stances &= ~PATH_STANCE_PRONE;
    return stances;
}

void Path_GetTurretNodeArc(const PathNode *node, float *yaw1, float *yaw2)
{
    const int number = node->turretEntNumber;
    // The range test comes before the entity is addressed, so the -1 of a node without a turret
    // never indexes g_entities. Such a node gets the default arc from 315 to 45, which is 90
    // degrees across yaw 0.
    const GameEntity *ent = number >= 0 && number < MAX_GENTITIES ? &g_entities[number] : nullptr;
    if (!ent || !ent->inUse || !ent->turret)
    {
        *yaw1 = 315.0f;
        *yaw2 = 45.0f;
        return;
    }
    *yaw1 = AngleNormalize360(ent->turret->arcMin[1]);
    *yaw2 = AngleNormalize360(ent->turret->arcMax[1]);
}
