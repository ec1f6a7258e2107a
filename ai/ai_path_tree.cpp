// The 2-D node tree over node origins and the radius query that walks it.
#include "ai/ai_path_local.h"

namespace
{
enum
{
    PATH_TREE_LEAF_NODES = 4,
    PATH_TREE_MAX_RECORDS = 2 * PATH_MAX_NODES,
};
const float PATH_TREE_LEAF_EXTENT = 192.0f;

// Built once per level; a graph from a fast file brings its own tree.
PathNodeTree s_treeRecords[PATH_TREE_MAX_RECORDS];
uint16_t s_treeNodeIndices[PATH_MAX_NODES];
uint16_t s_treeUpperScratch[PATH_MAX_NODES];   // a partition finishes before either half recurses

PathNodeTree *BuildTree(uint16_t *indices, int count)
{
    PathNodeTree *tree = &s_treeRecords[g_path.nodeTreeCount++];
    float mins[2] = {1e30f, 1e30f};
    float maxs[2] = {-1e30f, -1e30f};
    for (int i = 0; i < count; ++i)
    {
        const Vec3 &o = g_path.nodes[indices[i]].origin;
        for (int axis = 0; axis < 2; ++axis)
        {
            if (o[axis] < mins[axis])
                mins[axis] = o[axis];
            if (o[axis] > maxs[axis])
                maxs[axis] = o[axis];
        }
    }
    int axis = (maxs[1] - mins[1] > maxs[0] - mins[0]) ? 1 : 0;
    float extent = maxs[axis] - mins[axis];
    if (count < PATH_TREE_LEAF_NODES || extent <= PATH_TREE_LEAF_EXTENT)
    {
        tree->axis = -1;
        tree->value = 0.0f;
        tree->count = count;
        tree->nodes = indices;
        return tree;
    }
    float split = mins[axis] + extent * 0.5f;
    // Partition in place: coordinates up to the split first, order kept.
    uint16_t *upper = s_treeUpperScratch;
    int lowerCount = 0, upperCount = 0;
    for (int i = 0; i < count; ++i)
    {
        if (g_path.nodes[indices[i]].origin[axis] <= split)
            indices[lowerCount++] = indices[i];
        else
            upper[upperCount++] = indices[i];
    }
    for (int i = 0; i < upperCount; ++i)
        indices[lowerCount + i] = upper[i];
    // The origins are the map's: an extent past the largest float, or a
    // midpoint that rounds onto an end, can leave one side empty, and the
    // same nodes would be split again without end. They stay one leaf.
    if (!lowerCount || !upperCount)
    {
        tree->axis = -1;
        tree->value = 0.0f;
        tree->count = count;
        tree->nodes = indices;
        return tree;
    }
    tree->axis = axis;
    tree->value = split;
    tree->child[0] = BuildTree(indices, lowerCount);
    tree->child[1] = BuildTree(indices + lowerCount, upperCount);
    return tree;
}

struct RadiusQuery
{
    Vec3 point;
    PathNodeCandidate *list;
    int capacity;
    int count;
    int typeMask;
    float radius;
    float height;
};

void WalkTree(const PathNodeTree *tree, RadiusQuery &q)
{
    if (tree->axis >= 0)
    {
        float d = q.point[tree->axis] - tree->value;
        if (d <= q.radius)
            WalkTree(tree->child[0], q);
        if (d >= -q.radius)
            WalkTree(tree->child[1], q);
        return;
    }
    for (int i = 0; i < tree->count && q.count < q.capacity; ++i)
    {
        PathNode *node = &g_path.nodes[tree->nodes[i]];
        float dx = node->origin.x - q.point.x;
        float dy = node->origin.y - q.point.y;
        float distSq = dx * dx + dy * dy;
        if (distSq > q.radius * q.radius)
            continue;
        if (node->type < 0 || node->type >= PATH_NODE_TYPE_COUNT || !((1 << node->type) & q.typeMask))
            continue;
        if ((node->spawnflags & PNF_DONTLINK) && !(q.typeMask & 1))
            continue;
        float dz = node->origin.z - q.point.z;
        if (dz * dz > q.height * q.height)
            continue;
        q.list[q.count].node = node;
        q.list[q.count].distSq = distSq;
        ++q.count;
    }
}
} // namespace

void Path_BuildNodeTree()
{
    g_path.nodeTreeCount = 0;
    g_path.nodeTree = nullptr;
    g_pathLevel.treeNodeIndices = s_treeNodeIndices;
    uint32_t count = g_path.nodeCount;
    if (count > PATH_MAX_NODES)
        count = PATH_MAX_NODES;
    if (!count)
        return;
    for (uint32_t i = 0; i < count; ++i)
        s_treeNodeIndices[i] = (uint16_t)i;
    g_path.nodeTree = BuildTree(s_treeNodeIndices, (int)count);
}

int Path_NodesInRadius(const Vec3 &point, PathNodeCandidate *list, int capacity, int typeMask, float radius,
                       float height)
{
    if (!g_path.nodeTree || capacity <= 0)
        return 0;
    RadiusQuery q = {point, list, capacity, 0, typeMask, radius, height};
    WalkTree(g_path.nodeTree, q);
    return q.count;
}
