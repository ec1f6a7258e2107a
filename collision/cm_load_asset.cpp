// The collision map from the "col_map_mp" asset of a zone. The zone reader
// checks that every array and every shared record lies inside the zone, but
// not the indexes from one record to another, nor that a reference which the
// layout declares as one element really has room for the many that the
// collision code walks from it; those are checked here, as for a map file.
#include <stdio.h>
#include <string.h>

#include "collision/cm_local.h"
#include "database/database.h"

namespace
{
ClipMap &cm = cm_clipMap;
const char *assetName;

[[noreturn]] void Refuse(const char *what, long long value, long long limit)
{
    Com_Error(ERR_DROP, ERR_LITERAL_MARKER "CM_LoadMapFromAsset: %s %lld out of range (%lld) in map %s", what, value,
              limit, assetName);
}

// A record that breaks a tree's rules: "<record> on a loop", "<record>
// child with two parents" or "<record> depth".
[[noreturn]] void RefuseTree(const char *record, int index, int count, TreeFault fault)
{
    static const char *const faults[] = {"", " on a loop", " child with two parents", " depth"};
    char what[64];
    snprintf(what, sizeof(what), "%s%s", record, faults[fault]);
    if (fault == TREE_TOO_DEEP)
        Refuse(what, CM_TREE_DEPTH_LIMIT + 1, CM_TREE_DEPTH_LIMIT);
    Refuse(what, index, count);
}

void CheckRange(const char *what, long long first, long long count, long long limit)
{
    if (first < 0 || count < 0 || first + count > limit)
        Refuse(what, first + count, limit);
}

// An array field: a count that is not negative, and data wherever there is a count.
void CheckArray(const char *what, long long count, const void *data)
{
    if (count < 0 || (count > 0 && !data))
        Refuse(what, count, 0);
}

// The index of p in an array of count elements, or -1 when p is not one of
// its elements.
template <typename T> long long IndexIn(const T *p, const T *array, long long count)
{
    uintptr_t at = (uintptr_t)p, base = (uintptr_t)array;
    if (!array || at < base || (at - base) % sizeof(T) || (long long)((at - base) / sizeof(T)) >= count)
        return -1;
    return (long long)((at - base) / sizeof(T));
}

// A run of n elements from p that must lie inside the array.
template <typename T> void CheckRun(const char *what, const T *p, long long n, const T *array, long long count)
{
    if (n <= 0)
        return;
    long long first = IndexIn(p, array, count);
    if (first < 0)
        Refuse(what, -1, count);
    CheckRange(what, first, n, count);
}

void CheckMaterialIndex(const char *what, long long index)
{
    if (index < 0 || index >= cm.numMaterials)
        Refuse(what, index, cm.numMaterials);
}

void CheckLeaf(const char *what, const CollisionLeaf &leaf)
{
    CheckRange(what, leaf.firstCollAabbIndex, leaf.collAabbCount, cm.aabbTreeCount);
    if (leaf.leafBrushNode < 0 || leaf.leafBrushNode >= cm.leafbrushNodesCount)
        Refuse(what, leaf.leafBrushNode, cm.leafbrushNodesCount);
}

void CheckBrush(const char *what, const CollisionBrush &brush)
{
    CheckRun(what, brush.sides, brush.numsides, cm.brushsides, cm.numBrushSides);
    if (brush.numsides > (uint32_t)cm.numBrushSides)
        Refuse(what, brush.numsides, cm.numBrushSides);
    int edges = 0;
    for (int face = 0; face < 2; ++face)
        for (int axis = 0; axis < 3; ++axis)
        {
            CheckMaterialIndex(what, brush.axialMaterialNum[face][axis]);
            edges += brush.edgeCount[face][axis];
        }
    for (uint32_t s = 0; s < brush.numsides; ++s)
        edges += brush.sides[s].edgeCount;
    CheckRun(what, brush.baseAdjacentSide, edges, cm.brushEdges, cm.numBrushEdges);
    long long base = edges ? IndexIn(brush.baseAdjacentSide, cm.brushEdges, cm.numBrushEdges) : 0;
    for (int face = 0; face < 2; ++face)
        for (int axis = 0; axis < 3; ++axis)
            CheckRange(what, base + brush.firstAdjacentSideOffsets[face][axis], brush.edgeCount[face][axis],
                       cm.numBrushEdges);
    for (uint32_t s = 0; s < brush.numsides; ++s)
        CheckRange(what, base + brush.sides[s].firstAdjacentSideOffset, brush.sides[s].edgeCount, cm.numBrushEdges);
    CheckRun(what, brush.verts, brush.numVerts, cm.brushVerts, cm.numBrushVerts);
    if (brush.numVerts < 0)
        Refuse(what, brush.numVerts, 0);
}

void CheckLeafBrushNodes(int boxNode)
{
    // Node 0 is the root of a leaf without brushes: the walks that test a
    // node's contents stop at it only while it has none, and the walks that
    // do not test them never start there, so it holds no tree of its own.
    if (cm.leafbrushNodes[0].contents)
        Refuse("leaf-brush node 0 contents", cm.leafbrushNodes[0].contents, 0);
    for (int n = 1; n < cm.leafbrushNodesCount; ++n)
    {
        const LeafBrushNode &node = cm.leafbrushNodes[n];
        if (node.axis > 2)
            Refuse("leaf-brush node axis", node.axis, 3);
        if (node.leafBrushCount > 0)
        {
            if (!node.data.leaf.brushes)
                Refuse("leaf-brush node brushes", n, cm.leafbrushNodesCount);
            // Only the box model's own node names the box brush after the last.
            long long limit = cm.numBrushes + (n == boxNode ? 1 : 0);
            for (int i = 0; i < node.leafBrushCount; ++i)
                if (node.data.leaf.brushes[i] >= limit)
                    Refuse("leaf-brush node brush", node.data.leaf.brushes[i], limit);
            continue;
        }
        if (node.leafBrushCount < -1)
            Refuse("leaf-brush node count", node.leafBrushCount, 0);
        if (node.leafBrushCount == -1 && n + 1 >= cm.leafbrushNodesCount)
            Refuse("leaf-brush node crossing child", n + 1, cm.leafbrushNodesCount);
        // Children lie after their parent, so every walk ends.
        for (int side = 0; side < 2; ++side)
        {
            long long child = (long long)n + node.data.children.childOffset[side];
            if (node.data.children.childOffset[side] == 0 || child >= cm.leafbrushNodesCount)
                Refuse("leaf-brush node child", child, cm.leafbrushNodesCount);
        }
    }
    // The traces recurse into the crossing child and the near side.
    const LeafBrushNode *nodes = cm.leafbrushNodes;
    auto childCount = [nodes](int n) { return n == 0 || nodes[n].leafBrushCount > 0 ? 0 : 3; };
    auto childAt = [nodes](int n, int k) {
        if (k == 2)
            return nodes[n].leafBrushCount == -1 ? n + 1 : -1;
        return n + nodes[n].data.children.childOffset[k];
    };
    TreeFault fault;
    int bad = CM_FindBadTree(cm.leafbrushNodesCount, childCount, childAt, &fault);
    if (bad >= 0)
        RefuseTree("leaf-brush node", bad, cm.leafbrushNodesCount, fault);
}

void CheckClipMap()
{
    CheckArray("planes", cm.planeCount, cm.planes);
    CheckArray("static models", cm.numStaticModels, cm.staticModelList);
    CheckArray("materials", cm.numMaterials, cm.materials);
    CheckArray("brush sides", cm.numBrushSides, cm.brushsides);
    CheckArray("brush edges", cm.numBrushEdges, cm.brushEdges);
    CheckArray("nodes", cm.numNodes, cm.nodes);
    CheckArray("leafs", cm.numLeafs, cm.leafs);
    CheckArray("leaf-brush nodes", cm.leafbrushNodesCount, cm.leafbrushNodes);
    CheckArray("leaf brushes", cm.numLeafBrushes, cm.leafbrushes);
    CheckArray("leaf surfaces", cm.numLeafSurfaces, cm.leafsurfaces);
    CheckArray("collision vertices", cm.vertCount, cm.verts);
    CheckArray("brush vertices", cm.numBrushVerts, cm.brushVerts);
    CheckArray("vertex indices", cm.nuinds, cm.uinds);
    CheckArray("triangles", cm.triCount, cm.triIndices);
    CheckArray("walkable edges", cm.triCount, cm.triEdgeIsWalkable);
    CheckArray("borders", cm.borderCount, cm.borders);
    CheckArray("partitions", cm.partitionCount, cm.partitions);
    CheckArray("collision trees", cm.aabbTreeCount, cm.aabbTrees);
    CheckArray("inline models", cm.numSubModels, cm.cmodels);
    CheckArray("brushes", cm.numBrushes, cm.brushes);
    CheckArray("visibility", (long long)cm.numClusters * cm.clusterBytes, cm.visibility);
    if (cm.numClusters < 0 || cm.clusterBytes < 0)
        Refuse("clusters", cm.numClusters, 0);
    if (!cm.numMaterials || !cm.planeCount || !cm.numNodes || !cm.numLeafs || !cm.numSubModels ||
        !cm.leafbrushNodesCount)
        Refuse("required records", 0, 1);
    if (cm.numSubModels > 16383)
        Refuse("inline models", cm.numSubModels, 16383);
    if (!cm.box_brush)
        Refuse("box brush", 0, 1);
    // The box brush is a plain box whose bounds each trace sets; sides or
    // corner points claimed for it would lead the traces and the physics to
    // records that the zone need not hold.
    if (cm.box_brush->numsides)
        Refuse("box brush sides", cm.box_brush->numsides, 0);
    if (cm.box_brush->numVerts)
        Refuse("box brush vertices", cm.box_brush->numVerts, 0);

    for (int i = 0; i < cm.numStaticModels; ++i)
        if (!cm.staticModelList[i].xmodel)
            Refuse("static model", i, cm.numStaticModels);
    for (int i = 0; i < cm.numBrushSides; ++i)
    {
        if (IndexIn(cm.brushsides[i].plane, cm.planes, cm.planeCount) < 0)
            Refuse("brush side plane", i, cm.numBrushSides);
        CheckMaterialIndex("brush side material", cm.brushsides[i].materialNum);
    }
    for (int i = 0; i < cm.numBrushes; ++i)
        CheckBrush("brush", cm.brushes[i]);
    for (int i = 0; i < cm.numNodes; ++i)
    {
        if (IndexIn(cm.nodes[i].plane, cm.planes, cm.planeCount) < 0)
            Refuse("node plane", i, cm.numNodes);
        for (int side = 0; side < 2; ++side)
        {
            int child = cm.nodes[i].children[side];
            if (child >= 0 ? child >= cm.numNodes : (-1 - child >= cm.numLeafs))
                Refuse("node child", child, child >= 0 ? cm.numNodes : cm.numLeafs);
        }
    }
    TreeFault fault;
    int badNode = CM_FindBadNode(cm.nodes, cm.numNodes, &fault);
    if (badNode >= 0)
        RefuseTree("node", badNode, cm.numNodes, fault);
    for (int i = 0; i < cm.numLeafs; ++i)
    {
        CheckLeaf("leaf", cm.leafs[i]);
        if (cm.vised && cm.leafs[i].cluster >= cm.numClusters)
            Refuse("leaf cluster", cm.leafs[i].cluster, cm.numClusters);
    }
    for (int i = 0; i < cm.numSubModels; ++i)
        CheckLeaf("inline model", cm.cmodels[i].leaf);
    CheckLeaf("box model", cm.box_model.leaf);
    for (int i = 0; i < cm.numLeafBrushes; ++i)
        if (cm.leafbrushes[i] >= cm.numBrushes)
            Refuse("leaf brush", cm.leafbrushes[i], cm.numBrushes);
    CheckLeafBrushNodes(cm.box_model.leaf.leafBrushNode);
    for (int i = 0; i < cm.triCount * 3; ++i)
        if (cm.triIndices[i] >= cm.vertCount)
            Refuse("triangle vertex", cm.triIndices[i], cm.vertCount);
    for (int i = 0; i < cm.nuinds; ++i)
        if (cm.uinds[i] >= cm.vertCount)
            Refuse("vertex index", cm.uinds[i], cm.vertCount);
    for (int i = 0; i < cm.partitionCount; ++i)
    {
        const CollisionPartition &p = cm.partitions[i];
        CheckRange("partition triangles", p.firstTri, p.triCount, cm.triCount);
        CheckRange("partition vertex indices", p.fuind, p.nuinds, cm.nuinds);
        CheckRun("partition borders", p.borders, p.borderCount, cm.borders, cm.borderCount);
    }
    for (int i = 0; i < cm.aabbTreeCount; ++i)
    {
        const CollisionAabbTree &t = cm.aabbTrees[i];
        CheckMaterialIndex("collision tree material", t.materialIndex);
        if (t.childCount)
            CheckRange("collision tree children", t.u, t.childCount, cm.aabbTreeCount);
        else if (t.u >= (uint32_t)cm.partitionCount)
            Refuse("collision tree partition", t.u, cm.partitionCount);
    }
    // As in a map file: children anywhere, one parent each, no loops.
    int badTree = CM_FindBadAabbTree(cm.aabbTrees, cm.aabbTreeCount, &fault);
    if (badTree >= 0)
        RefuseTree("collision tree", badTree, cm.aabbTreeCount, fault);
    if (cm.mapEnts && cm.mapEnts->numEntityChars < 0)
        Refuse("entity text", cm.mapEnts->numEntityChars, 0);
    CheckArray("map constraints", cm.mapConstraintCount, cm.mapConstraints);
}

// A stored joint or rope is no live one: the physics side makes them when
// the bodies wake.
void ClearConstraintRuntime()
{
    for (int i = 0; i < cm.mapConstraintCount; ++i)
    {
        cm.mapConstraints[i].joint = nullptr;
        cm.mapConstraints[i].ropeIndex = -1;
    }
}
} // namespace

void CM_LoadMapFromAsset(const char *name)
{
    // The client game's start asks again for the map the server loaded.
    if (cm.isInUse && cm.name && !I_strnicmp(cm.name, name, 2147483647))
        return;
    XAssetHeader header = DB_FindAssetHeader(ASSET_TYPE_COL_MAP_MP, name);
    if (!header.data)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "CM_LoadMapFromAsset: no collision map for %s", name);
    memcpy(&cm, header.data, sizeof(cm));
    cm.isInUse = 0;
    assetName = name;
    CheckClipMap();
    ClearConstraintRuntime();
    CM_NoteDynEntCapacity();
    // The box brush follows the last brush, as in a map loaded from its file,
    // so that the box model's brush index names it.
    CollisionBrush *brushes = (CollisionBrush *)Hunk_AllocAlign(16, (int)sizeof(CollisionBrush) * (cm.numBrushes + 1));
    if (cm.numBrushes)
        memcpy(brushes, cm.brushes, sizeof(CollisionBrush) * cm.numBrushes);
    brushes[cm.numBrushes] = *cm.box_brush;
    cm.brushes = brushes;
    cm.box_brush = &brushes[cm.numBrushes];
}
