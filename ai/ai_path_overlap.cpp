// The level-start check for nodes that stand on top of each other: each node
// keeps the (at most two) nodes it overlaps, and duplicate or overcrowded
// nodes take the graph away.
#include "ai/ai_path_local.h"

#include <math.h>
#include <stdio.h>

namespace
{
const float OVERLAP_HORIZONTAL_SQ = 31.0f * 31.0f;
const float OVERLAP_VERTICAL = 73.0f;
const float DUPLICATE_HORIZONTAL_SQ = 1.0f;

// "(%f %f %f)" in one of four rotating buffers.
const char *PositionText(const Vec3 &v)
{
    static char buffers[4][96];
    static int next;
    char *text = buffers[next];
    next = (next + 1) & 3;
    snprintf(text, sizeof(buffers[0]), "(%f %f %f)", v.x, v.y, v.z);
    return text;
}

bool IsNegotiationNode(const PathNode *node)
{
    return node->type == NODE_NEGOTIATION_BEGIN || node->type == NODE_NEGOTIATION_END;
}

// Puts `other` into the node's first free overlap slot; false (and the
// warning) when both are taken.
bool AddOverlap(PathNode *node, int other)
{
    for (int16_t &slot : node->overlapNode)
    {
        if (slot < 0)
        {
            slot = (int16_t)other;
            return true;
        }
    }
    Com_PrintWarning(CON_CHANNEL_AI, "WARNING: node at %s overlaps more than 2 other nodes %s %s %s\n",
                     PositionText(node->origin), PositionText(g_path.nodes[node->overlapNode[0]].origin),
                     PositionText(g_path.nodes[node->overlapNode[1]].origin),
                     PositionText(g_path.nodes[other].origin));
    return false;
}
} // namespace

bool Path_CheckOverlaps()
{
    uint32_t n = g_path.nodeCount;
    for (uint32_t i = 0; i < n; ++i)
        g_path.nodes[i].overlapNode[0] = g_path.nodes[i].overlapNode[1] = -1;

    int errors = 0;
    for (uint32_t a = 0; a < n; ++a)
    {
        PathNode *nodeA = &g_path.nodes[a];
        for (uint32_t b = 0; b < a; ++b)
        {
            PathNode *nodeB = &g_path.nodes[b];
            float dx = nodeA->origin.x - nodeB->origin.x, dy = nodeA->origin.y - nodeB->origin.y;
            float distSq = dx * dx + dy * dy;
            if (distSq > OVERLAP_HORIZONTAL_SQ || fabsf(nodeA->origin.z - nodeB->origin.z) > OVERLAP_VERTICAL)
                continue;
            if (distSq < DUPLICATE_HORIZONTAL_SQ && !(nodeA->spawnflags & PNF_DONTLINK) &&
                !(nodeB->spawnflags & PNF_DONTLINK))
            {
                Com_PrintError(CON_CHANNEL_AI,
                               "ERROR:  Duplicate linking nodes at %f %f %f.  Removed dupe node or set DONTLINK.\n",
                               nodeA->origin.x, nodeA->origin.y, nodeA->origin.z);
                ++errors;
            }
            if (IsNegotiationNode(nodeA))
                Com_PrintWarning(CON_CHANNEL_AI, "WARNING: NEGOTIATION node at %s overlaps other nodes\n",
                                 PositionText(nodeA->origin));
            if (!AddOverlap(nodeA, (int)b))
                ++errors;
            if (!AddOverlap(nodeB, (int)a))
                ++errors;
        }
    }

    if (errors)
        Path_ClearGraph("duplicate or overcrowded path nodes");
    return errors != 0;
}
