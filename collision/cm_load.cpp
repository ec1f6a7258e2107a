// Loading the collision map from the loaded compiled map file. Every index
// from one record to another is checked here, so that a bad map is refused
// at load with a drop error naming it, never read out of bounds later.
#include <float.h>
#include <math.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include "collision/cm_bspfile.h"
#include "collision/cm_local.h"

// Unpacks the map's lumps into arrays on the hunk that hang off one global clip map, which the
// loaders below share as cm. Later records point into earlier ones, so materials and planes load
// before brushes, brushes before the lists that name them, and triangles and borders before
// partitions. The brush lists of leafs and submodels are split into trees, built in a growing
// vector and then copied to the hunk as one block. CM_LoadMap drives this, or takes the map from
// an asset, and finally prepares the per-thread trace contexts.
ClipMap cm_clipMap;

namespace
{
ClipMap &cm = cm_clipMap;
// The contexts outlive a single map: each load refills the slots it needs and marks them in
// traceContextReady, and CM_GetTraceThreadContext refuses the others. A context's collmapSlot
// points at the entry of collmapSlots with the same number.
TraceThreadContext traceContexts[CM_TRACE_THREAD_SLOTS];
bool traceContextReady[CM_TRACE_THREAD_SLOTS];
void *collmapSlots[CM_TRACE_THREAD_SLOTS];
// Set by LoadBrushRelated before the first tree is built and nulled once the nodes are copied out.
// AllocLeafBrushNode and Node work through it, so tree building must happen between those two
// points.
std::vector<LeafBrushNode> *buildNodes;
// The leaf-brush nodes while the trees are built. They live here and not in
// the building frame: a tree the map's data makes too big is refused with an
// error that runs no destructor, and the next load takes the store over.
std::vector<LeafBrushNode> leafBrushBuildNodes;
// The number of whole nodes that fit in 4 MiB (0x400000 bytes); the division rounds down.
const int LEAF_BRUSH_NODE_LIMIT = 0x400000 / (int)sizeof(LeafBrushNode);

// The numbers are 64 bits wide because callers pass sums and products of file values that may not
// fit an int, and the message should show them whole.
[[noreturn]] void BadIndex(const char *what, long long index, long long limit)
{
    Com_Error(ERR_DROP, ERR_LITERAL_MARKER "%s %lld out of range (%lld) in map %s", what, index, limit,
              cm.name ? cm.name : "?");
}

// Accepts the half-open range from first to first + count. Unsigned file values widen to 64 bits
// before the sum, so 0xFFFFFFFF + 2 gives 4294967297 and is refused instead of wrapping to 1. An
// empty range may start at the limit itself: first 10, count 0, limit 10 passes.
void CheckRange(const char *what, long long first, long long count, long long limit)
{
    if (first < 0 || count < 0 || first + count > limit)
        BadIndex(what, first + count, limit);
}

// Picks the message for a fault found by CM_FindBadTree. For two parents the index is that of the
// child, so the record word is not printed; a fault that is neither of the two tested is reported
// as too much depth.
[[noreturn]] void BadTree(const char *loader, const char *record, int index, TreeFault fault)
{
    const char *name = cm.name ? cm.name : "?";
    if (fault == TREE_LOOP)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "%s: %s %i lies on a loop in map %s", loader, record, index, name);
    if (fault == TREE_TWO_PARENTS)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "%s: child %i has two parents in map %s", loader, index, name);
    Com_Error(ERR_DROP, ERR_LITERAL_MARKER "%s: %s %i lies deeper than %i levels in map %s", loader, record, index,
              CM_TREE_DEPTH_LIMIT, name);
}

// A count of zero or less still reserves one element, so empty lumps need no special case and the
// pointer can serve as a base for offsets. The elements are not constructed, so T has to be plain
// data.
template <typename T> T *HunkArray(int count)
{
    return (T *)Hunk_AllocAlign(16, (int)sizeof(T) * (count > 0 ? count : 1));
}

const uint8_t *Lump(int id, uint32_t size, int *count)
{
    return (const uint8_t *)Com_GetBspLump(id, size, count);
}

// A 72-byte record holds a 64-byte name, then the surface flags and the content flags. This runs
// first because CheckMaterial needs the count and the brushes copy their contents from here.
void LoadMaterials()
{
    int count;
    const uint8_t *in = Lump(0, 72, &count);
    if (!count)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Map with no materials");
    // One zeroed material before index 0.
    cm.materials = HunkArray<CollisionMaterial>(count + 1) + 1;
    cm.numMaterials = count;
    for (int i = 0; i < count; ++i, in += 72)
    {
        memcpy(cm.materials[i].name, in, 64);
        // A name that fills the whole field has no terminator in the file; it is cut to 63
        // characters.
        cm.materials[i].name[63] = 0;
        cm.materials[i].surfaceFlags = (int)CM_ReadU32(in + 64);
        // Clears bits 0x20000000 and 0x4. Brush, leaf and terrain contents are all derived from
        // these flags, so neither bit reaches them from a material: 0x20000005 is stored as 1.
        cm.materials[i].contentFlags = (int)(CM_ReadU32(in + 68) & 0xDFFFFFFBu);
    }
}

void LoadPlanes()
{
    int count;
    const uint8_t *in = Lump(4, 16, &count);
    if (!count)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Map with no planes");
    if (count > 65536)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Number of planes exceeds 65536");
    cm.planes = HunkArray<Plane>(count);
    cm.planeCount = count;
    for (int i = 0; i < count; ++i, in += 16)
    {
        Plane &p = cm.planes[i];
        // Type 3 means that no component of the normal is exactly 1.0; otherwise the type is the
        // axis that is. Signbits gets one bit per negative component. A normal of (0, 0, 1) ends
        // as type 2 with signbits 0, while (0, 0, -1) stays type 3 with signbits 4.
        p.type = 3;
        p.signbits = 0;
        for (int axis = 0; axis < 3; ++axis)
        {
            p.normal[axis] = CM_ReadF32(in + 4 * axis);
            if (p.normal[axis] < 0)
                p.signbits |= (uint8_t)(1 << axis);
        }
        for (int axis = 0; axis < 3 && p.type == 3; ++axis)
            if (p.normal[axis] == 1.0f)
                p.type = (uint8_t)axis;
        p.dist = CM_ReadF32(in + 12);
    }
}

// Callers convert an unsigned file value to int, so numbers from 0x80000000 up arrive negative and
// are caught by the first test.
void CheckMaterial(int index)
{
    if (index < 0 || index >= cm.numMaterials)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "CMod_LoadBrushes: bad materialNum: %i in map %s", index,
                  cm.name);
}

// The file gives brushes counts but no offsets: sides, vertices and adjacency bytes lie in brush
// order, and running positions say where the next brush begins. Each brush therefore has to
// advance all of them by exactly what it owns, or every later brush reads its neighbour's data.
void LoadBrushes()
{
    int brushCount, sideCount, edgeCountCount, adjacencyCount, vertCount, vertCountCount;
    const uint8_t *brushIn = Lump(8, 4, &brushCount);
    const uint8_t *sideIn = Lump(5, 8, &sideCount);
    const uint8_t *edgeIn = Lump(6, 1, &edgeCountCount);
    const uint8_t *adjacency = Lump(7, 1, &adjacencyCount);
    const uint8_t *vertIn = Lump(23, 12, &vertCount);
    const uint8_t *vertCountIn = Lump(22, 1, &vertCountCount);
    // The edge counts hold one byte per side and the vertex counts one byte per brush. They are
    // indexed by side and brush number below without further checks, so their lengths must match.
    if (edgeCountCount != sideCount)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "CMod_LoadBrushes: bad number of side edge counts: %i != %i",
                  edgeCountCount, sideCount);
    if (vertCountCount != brushCount)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "CMod_LoadBrushes: bad number of brush verts counts: %i != %i",
                  vertCountCount, brushCount);
    // The limit also leaves room for the box brush, whose index equals the brush count and is
    // stored by InitBoxHull as a 16-bit leaf brush.
    if (brushCount > 0xffff)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "CMod_LoadBrushes: cm.numBrushes exceeded");
    cm.numBrushEdges = adjacencyCount;
    cm.brushEdges = HunkArray<uint8_t>(adjacencyCount);
    if (adjacencyCount)
        memcpy(cm.brushEdges, adjacency, (size_t)adjacencyCount);
    // Six sides of each brush are its axial bounds and live inside the brush record, so the
    // separate array needs only the rest: 2 brushes with 20 sides leave 8.
    long long nonAxial = (long long)sideCount - 6ll * brushCount;
    if (nonAxial < 0)
        BadIndex("CMod_LoadBrushes: brush sides", sideCount, 6ll * brushCount);
    cm.numBrushSides = (int)nonAxial;
    cm.brushsides = HunkArray<CollisionBrushSide>(cm.numBrushSides);
    // The extra brush at the end belongs to InitBoxHull and is not counted in numBrushes.
    cm.brushes = HunkArray<CollisionBrush>(brushCount + 1);
    cm.numBrushes = (uint16_t)brushCount;
    cm.numBrushVerts = vertCount;
    cm.brushVerts = HunkArray<Vec3>(vertCount);
    if (vertCount)
        memcpy(cm.brushVerts, vertIn, (size_t)vertCount * 12);

    int sidePos = 0, outSide = 0, vertPos = 0, adjacencyPos = 0;
    for (int b = 0; b < brushCount; ++b)
    {
        CollisionBrush &brush = cm.brushes[b];
        int fileSides = CM_ReadS16(brushIn + 4 * b);
        // The sides left must still hold the six axial sides of every later
        // brush: a brush that takes them would write its further sides past
        // the end of the array sized for all brushes.
        long long sidesLeft = (long long)sideCount - sidePos - 6ll * (brushCount - b - 1);
        // With 3 brushes and 20 sides, the first may take 20 - 0 - 12 = 8 sides; if it does, the
        // second is left with 20 - 8 - 6 = 6. Fewer than six is refused because the bounds would
        // stay incomplete.
        if (fileSides < 6 || fileSides > sidesLeft)
            BadIndex("CMod_LoadBrushes: side count", fileSides, sidesLeft);
        brush.numsides = (uint32_t)(fileSides - 6);
        brush.numVerts = vertCountIn[b];
        CheckRange("CMod_LoadBrushes: brush verts", vertPos, brush.numVerts, vertCount);
        brush.verts = cm.brushVerts + vertPos;
        vertPos += brush.numVerts;
        // This pointer is set before the brush's adjacency bytes are known to exist. The range
        // check after the side loop covers the whole run, once edgeSum holds its length.
        brush.baseAdjacentSide = cm.brushEdges + adjacencyPos;
        brush.sides = brush.numsides ? cm.brushsides + outSide : nullptr;
        int edgeSum = 0;
        for (int s = 0; s < fileSides; ++s, ++sidePos)
        {
            const uint8_t *side = sideIn + 8 * sidePos;
            int material = (int)CM_ReadU32(side + 4);
            CheckMaterial(material);
            uint8_t edges = edgeIn[sidePos];
            // The sum of the edges before this side is about to become its 16-bit offset, so it is
            // tested before it is stored. The edges of the last side may still carry the sum past
            // 0x7fff, since no offset follows them.
            if (edgeSum > 0x7fff)
                Com_Error(ERR_DROP, ERR_LITERAL_MARKER "CMod_LoadBrushes: maximum edge offset exceeded");
            if (s < 6)
            {
                // The axial sides come as min x, max x, min y, max y, min z, max z, so side 3
                // gives axis 1 and face 1, which is maxs.y. Their first four bytes are the bound
                // as a float; in the later sides the same bytes are a plane index.
                int axis = s >> 1, face = s & 1;
                (face ? brush.maxs : brush.mins)[axis] = CM_ReadF32(side);
                // Axial materials are kept in signed 16 bits, narrower than the number in the
                // file. Negative values stay free for the box brush, which uses -1.
                if (material > 0x7fff)
                    Com_Error(ERR_DROP, ERR_LITERAL_MARKER "CMod_LoadBrushes: axialMaterialNum exceeded");
                brush.axialMaterialNum[face][axis] = (int16_t)material;
                brush.edgeCount[face][axis] = edges;
                brush.firstAdjacentSideOffsets[face][axis] = (int16_t)edgeSum;
            }
            else
            {
                CollisionBrushSide &out = cm.brushsides[outSide++];
                uint32_t plane = CM_ReadU32(side);
                if (plane >= (uint32_t)cm.planeCount)
                    BadIndex("CMod_LoadBrushes: plane", plane, cm.planeCount);
                out.plane = cm.planes + plane;
                out.materialNum = (uint32_t)material;
                out.edgeCount = edges;
                out.firstAdjacentSideOffset = (int16_t)edgeSum;
            }
            edgeSum += edges;
        }
        CheckRange("CMod_LoadBrushes: adjacency bytes", adjacencyPos, edgeSum, adjacencyCount);
        adjacencyPos += edgeSum;
        // The brush's contents come from its own material alone; the materials of its sides are
        // checked but not merged in.
        int own = CM_ReadS16(brushIn + 4 * b + 2);
        CheckMaterial(own);
        brush.contents = cm.materials[own].contentFlags;
    }
}

void LoadLeafBrushes()
{
    int count;
    const uint8_t *in = Lump(29, 4, &count);
    cm.numLeafBrushes = count;
    // The spare last entry is filled by InitBoxHull with the index of the box brush.
    cm.leafbrushes = HunkArray<uint16_t>(count + 1);
    for (int i = 0; i < count; ++i)
    {
        uint32_t brush = CM_ReadU32(in + 4 * i);
        // The entry is narrowed to 16 bits, and the test against numBrushes keeps the box brush
        // out of ordinary lists, since its index is the count itself.
        if (brush > 0xffff)
            Com_Error(ERR_DROP, ERR_LITERAL_MARKER "CMod_LoadLeafBrushes: brushIndex exceeded");
        if (brush >= cm.numBrushes)
            BadIndex("CMod_LoadLeafBrushes: brush", brush, cm.numBrushes);
        cm.leafbrushes[i] = (uint16_t)brush;
    }
}

// The field u has two meanings: with children it is the index of the first of a consecutive run,
// without them it is a partition index. Only the first kind can be checked here, because the
// partitions are loaded later; CheckPartitionRefs does the rest.
void LoadAabbTrees()
{
    int count;
    const uint8_t *in = Lump(36, 32, &count);
    cm.aabbTreeCount = count;
    cm.aabbTrees = HunkArray<CollisionAabbTree>(count);
    for (int i = 0; i < count; ++i, in += 32)
    {
        CollisionAabbTree &t = cm.aabbTrees[i];
        for (int axis = 0; axis < 3; ++axis)
        {
            t.origin[axis] = CM_ReadF32(in + 4 * axis);
            t.halfSize[axis] = CM_ReadF32(in + 12 + 4 * axis);
        }
        t.materialIndex = CM_ReadU16(in + 24);
        t.childCount = CM_ReadU16(in + 26);
        t.u = CM_ReadU32(in + 28);
        if (t.materialIndex >= cm.numMaterials)
            BadIndex("CMod_LoadCollisionAabbTrees: material", t.materialIndex, cm.numMaterials);
        if (t.childCount)
            CheckRange("CMod_LoadCollisionAabbTrees: children", t.u, t.childCount, count);
    }
    TreeFault fault;
    // This comes after the loop so that the child indexes handed to CM_FindBadTree have already
    // been checked against the count.
    int bad = CM_FindBadAabbTree(cm.aabbTrees, count, &fault);
    if (bad >= 0)
        BadTree("CMod_LoadCollisionAabbTrees", "tree", bad, fault);
}

// Called at the end of LoadPartitions, the first point where both the trees and the partition
// count are known.
void CheckPartitionRefs()
{
    for (int i = 0; i < cm.aabbTreeCount; ++i)
        if (!cm.aabbTrees[i].childCount && cm.aabbTrees[i].u >= (uint32_t)cm.partitionCount)
            BadIndex("CMod_LoadCollisionAabbTrees: partition", cm.aabbTrees[i].u, cm.partitionCount);
}

// Versions above 14 use 24-byte records, older ones 36-byte records whose tree and brush fields
// lie four bytes further on. ReadLeafBrushRanges reads the same lump and must use the same layout.
void LoadLeafs(uint32_t version)
{
    int count;
    bool shortForm = version > 14;
    const uint8_t *in = Lump(28, shortForm ? 24 : 36, &count);
    if (!count)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Map with no leafs");
    cm.numLeafs = count;
    cm.leafs = HunkArray<CollisionLeaf>(count);
    int maxCluster = -1;
    for (int i = 0; i < count; ++i)
    {
        const uint8_t *leaf = in + i * (shortForm ? 24 : 36);
        int cluster = (int)CM_ReadU32(leaf);
        uint32_t firstAabb = CM_ReadU32(leaf + (shortForm ? 4 : 8));
        uint32_t aabbCount = CM_ReadU32(leaf + (shortForm ? 8 : 12));
        // Negative clusters are accepted as long as they fit 16 bits. They do not raise
        // maxCluster, so a map whose leafs are all at -1 gets a cluster count of 0 here;
        // LoadVisibility replaces the count afterwards.
        if (cluster < -32768 || cluster > 32767)
            Com_Error(ERR_DROP, ERR_LITERAL_MARKER "CMod_LoadLeafs: cluster exceeded");
        if (firstAabb > 0xffff)
            Com_Error(ERR_DROP, ERR_LITERAL_MARKER "CMod_LoadLeafs: firstCollAabbIndex exceeded");
        if (aabbCount > 0xffff)
            Com_Error(ERR_DROP, ERR_LITERAL_MARKER "CMod_LoadLeafs: collAabbCount exceeded");
        CheckRange("CMod_LoadLeafs: collision trees", firstAabb, aabbCount, cm.aabbTreeCount);
        CollisionLeaf &out = cm.leafs[i];
        out.cluster = (int16_t)cluster;
        out.firstCollAabbIndex = (uint16_t)firstAabb;
        out.collAabbCount = (uint16_t)aabbCount;
        if (cluster > maxCluster)
            maxCluster = cluster;
    }
    cm.numClusters = maxCluster + 1;
}

// Leaf brush ranges, kept aside until the trees are built.
std::vector<uint32_t> leafBrushFirst, leafBrushCount;
// Submodel ranges count brushes directly, unlike leaf ranges, which count entries of the
// leaf-brush list. Entry 0, the world, stays zero.
std::vector<uint32_t> modelBrushFirst, modelBrushCount;

// Needs numLeafBrushes, so LoadLeafBrushes must have run. The assign calls also drop the ranges of
// an earlier map, as these vectors are kept between loads.
void ReadLeafBrushRanges(uint32_t version)
{
    int count;
    bool shortForm = version > 14;
    const uint8_t *in = Lump(28, shortForm ? 24 : 36, &count);
    leafBrushFirst.assign((size_t)count, 0);
    leafBrushCount.assign((size_t)count, 0);
    for (int i = 0; i < count; ++i)
    {
        const uint8_t *leaf = in + i * (shortForm ? 24 : 36);
        leafBrushFirst[i] = CM_ReadU32(leaf + (shortForm ? 12 : 16));
        leafBrushCount[i] = CM_ReadU32(leaf + (shortForm ? 16 : 20));
        CheckRange("CMod_LoadLeafs: leaf brushes", leafBrushFirst[i], leafBrushCount[i], cm.numLeafBrushes);
    }
}

void LoadSubmodels()
{
    int count;
    const uint8_t *in = Lump(37, 48, &count);
    if (!count)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Map with no brush models (should at least have the world model)");
    if (count > 16383)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "MAX_SUBMODELS exceeded");
    cm.numSubModels = count;
    cm.cmodels = HunkArray<ClipModel>(count);
    modelBrushFirst.assign((size_t)count, 0);
    modelBrushCount.assign((size_t)count, 0);
    for (int i = 0; i < count; ++i, in += 48)
    {
        ClipModel &m = cm.cmodels[i];
        Vec3 extent;
        for (int axis = 0; axis < 3; ++axis)
        {
            // The bounds grow by one unit on each side, and the radius is measured from the
            // model's origin to the farthest corner, not from the centre of the box. File bounds
            // of -10 and 20 on an axis become -11 and 21 and contribute an extent of 21.
            m.mins[axis] = CM_ReadF32(in + 4 * axis) - 1.0f;
            m.maxs[axis] = CM_ReadF32(in + 12 + 4 * axis) + 1.0f;
            extent[axis] = fabsf(m.mins[axis]) > fabsf(m.maxs[axis]) ? fabsf(m.mins[axis]) : fabsf(m.maxs[axis]);
        }
        m.radius = sqrtf(extent.x * extent.x + extent.y * extent.y + extent.z * extent.z);
        // Model 0 gets bounds and a radius but no leaf of its own, and the tree building in
        // LoadBrushRelated skips it as well.
        if (i == 0)
            continue;
        uint32_t firstAabb = CM_ReadU32(in + 32), aabbCount = CM_ReadU32(in + 36);
        if (aabbCount > 0xffff)
            Com_Error(ERR_DROP, ERR_LITERAL_MARKER "CMod_LoadSubmodels: collAabbCount exceeded");
        if (firstAabb > 0xffff)
            Com_Error(ERR_DROP, ERR_LITERAL_MARKER "CMod_LoadSubmodels: firstCollAabbIndex exceeded");
        CheckRange("CMod_LoadSubmodels: collision trees", firstAabb, aabbCount, cm.aabbTreeCount);
        m.leaf.collAabbCount = (uint16_t)aabbCount;
        m.leaf.firstCollAabbIndex = (uint16_t)firstAabb;
        modelBrushFirst[i] = CM_ReadU32(in + 40);
        modelBrushCount[i] = CM_ReadU32(in + 44);
        // A model without brushes never reads its first brush index.
        if (!modelBrushCount[i])
            continue;
        // The last brush index has to fit the 16-bit lists made from this range. With a count of 0
        // the subtraction would test the index before the range, which is why empty models leave
        // the loop earlier.
        if ((long long)modelBrushFirst[i] + modelBrushCount[i] - 1 > 0xffff)
            Com_Error(ERR_DROP, ERR_LITERAL_MARKER "CMod_LoadSubmodelBrushNodes: leafBrushes exceeded");
        CheckRange("CMod_LoadSubmodels: brushes", modelBrushFirst[i], modelBrushCount[i], cm.numBrushes);
    }
}

int AllocLeafBrushNode()
{
    // Leaves and models may share brush lists, so a small map can ask for
    // more nodes than any level needs: it is refused as a bad map, not the end
    // of the program.
    if ((int)buildNodes->size() >= LEAF_BRUSH_NODE_LIMIT)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Hunk_UserAlloc: out of memory");
    // Adding a node may move the whole store, so a reference from Node must not be held across an
    // allocation or a recursive call. The builder keeps node numbers and looks the node up again
    // each time.
    buildNodes->push_back(LeafBrushNode());
    memset(&buildNodes->back(), 0, sizeof(LeafBrushNode));
    return (int)buildNodes->size();   // numbered from 1
}

LeafBrushNode &Node(int index)
{
    return (*buildNodes)[(size_t)index - 1];
}

// The bounds of the brushes of one list, axis by axis, for the split search.
std::vector<float> splitLo[3], splitHi[3], splitSortedLo, splitSortedHi;

// The split of a brush list: the first candidate whose score beats every
// earlier one and 0 (bestScore stays 0 when none does).
void ChooseSplit(const uint16_t *list, int count, const Vec3 &mins, const Vec3 &maxs, int *axisOut, float *scoreOut,
                 float *distOut)
{
    int &bestAxis = *axisOut;
    float &bestScore = *scoreOut, &bestDist = *distOut;
    // Gathered once per list, every axis in one pass: the search reads each
    // bound count times. A single brush cannot be split.
    for (int axis = 0; axis < 3 && count > 1; ++axis)
    {
        splitLo[axis].resize((size_t)count);
        splitHi[axis].resize((size_t)count);
    }
    for (int i = 0; i < count && count > 1; ++i)
    {
        const CollisionBrush &b = cm.brushes[list[i]];
        for (int axis = 0; axis < 3; ++axis)
        {
            splitLo[axis][(size_t)i] = b.mins[axis];
            splitHi[axis][(size_t)i] = b.maxs[axis];
        }
    }
    for (int axis = 0; axis < 3 && count > 1; ++axis)
    {
        std::vector<float> &lo3 = splitLo[axis], &hi3 = splitHi[axis];
        const float *bLo = lo3.data(), *bHi = hi3.data();
        // With the bounds sorted, the brushes wholly above or below a
        // candidate are found by halving instead of by a walk of the list,
        // so a model of many brushes does not cost the square of its count.
        bool numbers = true;
        // A value that is not a number is unequal to itself. One such bound on this axis turns off
        // the sorting and the candidate limits, since both rely on ordering.
        for (int i = 0; i < count && numbers; ++i)
            numbers = bLo[i] == bLo[i] && bHi[i] == bHi[i];
        // A candidate scores only with two brushes wholly on each side: at
        // or below the second largest minimum and at or above the second
        // smallest maximum. The others score 0 and are passed by.
        float secondLo = -FLT_MAX, secondHi = FLT_MAX;
        if (numbers)
        {
            // Finds the two largest minimums and the two smallest maximums in one pass; equal
            // values count separately. For brushes spanning 0-10, 1-11, 20-30 and 21-31, secondLo
            // is 20 and secondHi is 11, so only candidates from 11 to 20 can have two brushes on
            // each side.
            float lo1 = -FLT_MAX, lo2 = -FLT_MAX, hi1 = FLT_MAX, hi2 = FLT_MAX;
            for (int i = 0; i < count; ++i)
            {
                if (bLo[i] > lo1)
                {
                    lo2 = lo1;
                    lo1 = bLo[i];
                }
                else if (bLo[i] > lo2)
                    lo2 = bLo[i];
                if (bHi[i] < hi1)
                {
                    hi2 = hi1;
                    hi1 = bHi[i];
                }
                else if (bHi[i] < hi2)
                    hi2 = bHi[i];
            }
            secondLo = lo2;
            secondHi = hi2;
            // The limits have crossed, so no position on this axis has two brushes wholly on each
            // side.
            if (!(secondHi <= secondLo))
                continue;
        }
        // Long lists are searched by halving; short ones and bounds that do
        // not order (not numbers) are walked.
        bool ordered = numbers && count > 16;
        std::vector<float> &sortedLo = splitSortedLo, &sortedHi = splitSortedHi;
        if (ordered)
        {
            sortedLo.assign(bLo, bLo + count);
            sortedHi.assign(bHi, bHi + count);
            std::sort(sortedLo.begin(), sortedLo.end());
            std::sort(sortedHi.begin(), sortedHi.end());
        }
        for (int i = 0; i < count; ++i)
        {
            for (int face = 0; face < 2; ++face)
            {
                float d = face ? bHi[i] : bLo[i];
                if (numbers && !(d >= secondHi && d <= secondLo))
                    continue;
                // Both counts start at -1, so they end one below the number of brushes on their
                // side, and fewer >= 1 below means at least two on each. In the example, d = 11
                // has 20 and 21 above and 10 and 11 below: both counts are 1, lo is 20 and hi is
                // 11.
                int above = -1, below = -1;
                float lo = FLT_MAX, hi = -FLT_MAX;
                if (ordered)
                {
                    // The first minimum not below d starts the brushes wholly above it, and that
                    // entry is the nearest of them. The upper_bound below does the same for the
                    // maximums, where the last one not above d is the nearest.
                    size_t first = (size_t)(std::lower_bound(sortedLo.begin(), sortedLo.end(), d) - sortedLo.begin());
                    above += count - (int)first;
                    if (first < (size_t)count)
                        lo = sortedLo[first];
                    size_t last = (size_t)(std::upper_bound(sortedHi.begin(), sortedHi.end(), d) - sortedHi.begin());
                    below += (int)last;
                    if (last)
                        hi = sortedHi[last - 1];
                }
                else
                {
                    for (int j = 0; j < count; ++j)
                    {
                        if (bLo[j] >= d)
                        {
                            ++above;
                            if (bLo[j] < lo)
                                lo = bLo[j];
                        }
                        if (bHi[j] <= d)
                        {
                            ++below;
                            if (bHi[j] > hi)
                                hi = bHi[j];
                        }
                    }
                }
                int fewer = above < below ? above : below;
                float score = 0;
                if (fewer >= 1)
                {
                    // The gaps are what each child's box loses against the parent's. The smaller
                    // one counts, so a split that trims just one side scores 0. With parent bounds
                    // 0 and 31, the example gives min(20 - 0, 31 - 11) * 1 = 20.
                    float gapLo = lo - mins[axis], gapHi = maxs[axis] - hi;
                    score = (float)fewer * (gapLo < gapHi ? gapLo : gapHi);
                }
                if (score > bestScore)
                {
                    bestScore = score;
                    bestAxis = axis;
                    // The split moves from the candidate bound to the middle between the nearest
                    // brushes, here (20 + 11) / 2 = 15.5. It stays between hi and lo, so the
                    // brushes counted on each side remain there.
                    bestDist = (lo + hi) * 0.5f;
                }
            }
        }
    }
}

// Builds the node for a list and returns its number. Without a useful split the node is a leaf
// that points at the list. Otherwise the list is reordered into crossing brushes, those at or
// above the split and those at or below it, and each group is built recursively from its slice.
// Leaves keep pointers into the list, so it has to be permanent memory that the caller does not
// reorder later.
int PartitionLeafBrushes_r(uint16_t *list, int count, const Vec3 &mins, const Vec3 &maxs)
{
    int nodeIndex = AllocLeafBrushNode();
    int bestAxis = 0;
    float bestScore = 0, bestDist = 0;
    // Fewer than four brushes split only when one of them lies on both sides
    // of the split, which a brush thicker than nothing on every axis cannot.
    bool searched = count >= 4;
    for (int i = 0; i < count && !searched; ++i)
        for (int axis = 0; axis < 3; ++axis)
            searched = searched || !(cm.brushes[list[i]].mins[axis] < cm.brushes[list[i]].maxs[axis]);
    if (searched)
        ChooseSplit(list, count, mins, maxs, &bestAxis, &bestScore, &bestDist);
    if (bestScore <= 0)
    {
        // The count is stored in signed 16 bits, where a negative value has another use: -1 marks
        // a split node that has a child for crossing brushes.
        if (count > 0x7fff)
            Com_Error(ERR_DROP, ERR_LITERAL_MARKER "CMod_PartionLeafBrushes_r: leafBrushCount exceeded");
        int contents = 0;
        for (int i = 0; i < count; ++i)
            contents |= cm.brushes[list[i]].contents;
        Node(nodeIndex).leafBrushCount = (int16_t)count;
        Node(nodeIndex).contents = contents;
        Node(nodeIndex).data.leaf.brushes = list;
        return nodeIndex;
    }
    // A copy of the list, kept across the recursion below.
    uint16_t small[64];
    // The list is overwritten group by group, and the recursion for the crossing brushes reorders
    // its front, so the later passes have to read from a copy. Up to 64 entries stay on the stack;
    // only longer lists allocate.
    std::vector<uint16_t> large;
    uint16_t *copyData = small;
    if (count > 64)
    {
        large.assign(list, list + count);
        copyData = large.data();
    }
    else
        memcpy(small, list, sizeof(uint16_t) * (size_t)count);
    struct Span
    {
        const uint16_t *b, *e;
        const uint16_t *begin() const { return b; }
        const uint16_t *end() const { return e; }
    } copy{copyData, copyData + count};
    // A brush no thicker than nothing at the split lies on both sides and is
    // placed twice; the sides would then outgrow the list, so they get a
    // permanent list of their own.
    int placed = 0;
    for (uint16_t b : copy)
    {
        const CollisionBrush &brush = cm.brushes[b];
        float lo = brush.mins[bestAxis], hi = brush.maxs[bestAxis];
        // Exactly one term holds for a brush with thickness; a flat one lying on the split
        // satisfies the last two and counts twice. Five brushes with one such among them give 6,
        // which no longer fits the list.
        placed += (lo < bestDist && bestDist < hi) + (lo >= bestDist) + (hi <= bestDist);
    }
    if (placed > count)
        list = HunkArray<uint16_t>(placed);
    int crossing = 0;
    for (uint16_t b : copy)
        if (cm.brushes[b].mins[bestAxis] < bestDist && bestDist < cm.brushes[b].maxs[bestAxis])
            list[crossing++] = b;
    int contents = 0;
    if (crossing)
    {
        // This must be the first child built: its number is then nodeIndex + 1, and no offset for
        // it is stored. The -1 set below is what tells that it exists. Crossing brushes reach both
        // sides, so the parent's bounds are passed on unchanged.
        int child = PartitionLeafBrushes_r(list, crossing, mins, maxs);
        contents |= Node(child).contents;
        Node(nodeIndex).leafBrushCount = -1;
    }
    Node(nodeIndex).axis = (uint8_t)bestAxis;
    Node(nodeIndex).data.children.dist = bestDist;
    // The range is not reset between the sides: sideRange[0] is the nearest gap of side 0, while
    // sideRange[1] and the value stored in the node are the smallest gap of both. Bounds cut by it
    // still enclose all the brushes of side 1.
    float range = FLT_MAX;
    int at = crossing;
    int sideStart[2], sideCount[2];
    float sideRange[2];
    for (int side = 0; side < 2; ++side)
    {
        sideStart[side] = at;
        for (uint16_t b : copy)
        {
            const CollisionBrush &brush = cm.brushes[b];
            bool take = side == 0 ? brush.mins[bestAxis] >= bestDist : brush.maxs[bestAxis] <= bestDist;
            if (!take)
                continue;
            list[at++] = b;
            float gap = side == 0 ? brush.mins[bestAxis] - bestDist : bestDist - brush.maxs[bestAxis];
            if (gap < range)
                range = gap;
        }
        sideCount[side] = at - sideStart[side];
        sideRange[side] = range;
    }
    for (int side = 0; side < 2; ++side)
    {
        Vec3 childMins = mins, childMaxs = maxs;
        // The child's box is pulled in to the nearest brush so that its own split is scored
        // against tight bounds. In the example with the split at 15.5 both gaps are 4.5: side 0
        // starts at 20 and side 1 ends at 11.
        if (side == 0)
            childMins[bestAxis] = bestDist + sideRange[0];
        else
            childMaxs[bestAxis] = bestDist - sideRange[1];
        int child = PartitionLeafBrushes_r(list + sideStart[side], sideCount[side], childMins, childMaxs);
        // Children are stored as distances from the parent in 16 bits. They are allocated after
        // it, so the distance is positive. If node 5 has a crossing subtree in nodes 6 to 8, side
        // 0 becomes node 9 with offset 4.
        if (child - nodeIndex > 0xffff)
            Com_Error(ERR_DROP, ERR_LITERAL_MARKER "CMod_PartionLeafBrushes_r: child exceeded");
        Node(nodeIndex).data.children.childOffset[side] = (uint16_t)(child - nodeIndex);
        contents |= Node(child).contents;
    }
    Node(nodeIndex).data.children.range = range;
    // AllocLeafBrushNode cleared the node, so this leaves the union of the contents of its
    // children.
    Node(nodeIndex).contents |= contents;
    return nodeIndex;
}

// Combines the contents of the listed brushes and the material contents of the leaf's own
// collision trees, without descending into child trees. The tree range must already be set and
// checked; an empty list or range gives 0.
void LeafContents(CollisionLeaf *leaf, const uint16_t *brushes, int count)
{
    leaf->brushContents = 0;
    for (int i = 0; i < count; ++i)
        leaf->brushContents |= cm.brushes[brushes[i]].contents;
    leaf->terrainContents = 0;
    for (int i = 0; i < leaf->collAabbCount; ++i)
        leaf->terrainContents |= cm.materials[cm.aabbTrees[leaf->firstCollAabbIndex + i].materialIndex].contentFlags;
}

// Prepares a one-brush model for tracing against a box, using the spare slots behind the counted
// brushes and leaf brushes so that ordinary lists never name it. Contents of -1 have every bit
// set, and the bounds start inverted, which is an empty box. It allocates a node, so it has to run
// before the nodes are copied out.
void InitBoxHull()
{
    cm.box_brush = &cm.brushes[cm.numBrushes];
    CollisionBrush &box = *cm.box_brush;
    memset(&box, 0, sizeof(box));
    box.contents = -1;
    for (int face = 0; face < 2; ++face)
        for (int axis = 0; axis < 3; ++axis)
            box.axialMaterialNum[face][axis] = -1;
    CollisionLeaf &leaf = cm.box_model.leaf;
    leaf.brushContents = -1;
    leaf.terrainContents = 0;
    for (int axis = 0; axis < 3; ++axis)
    {
        leaf.mins[axis] = FLT_MAX;
        leaf.maxs[axis] = -FLT_MAX;
    }
    int node = AllocLeafBrushNode();
    cm.leafbrushes[cm.numLeafBrushes] = cm.numBrushes;
    Node(node).leafBrushCount = 1;
    Node(node).contents = -1;
    Node(node).data.leaf.brushes = &cm.leafbrushes[cm.numLeafBrushes];
    leaf.leafBrushNode = node;
}

void LoadBrushRelated(uint32_t version)
{
    LoadBrushes();
    LoadLeafBrushes();
    LoadAabbTrees();
    LoadLeafs(version);
    ReadLeafBrushRanges(version);
    LoadSubmodels();

    std::vector<LeafBrushNode> &nodes = leafBrushBuildNodes;
    nodes.clear();
    // Only an estimate to avoid regrowth; the vector may still grow past it, up to the limit in
    // AllocLeafBrushNode.
    nodes.reserve((size_t)cm.numLeafs + 2u * (size_t)cm.numLeafBrushes + (size_t)cm.numSubModels + 1);
    buildNodes = &nodes;
    for (int i = 0; i < cm.numLeafs; ++i)
    {
        uint16_t *list = cm.leafbrushes + leafBrushFirst[i];
        LeafContents(&cm.leafs[i], list, (int)leafBrushCount[i]);
        CMod_BuildLeafBrushTree(&cm.leafs[i], (int)leafBrushCount[i], list);
    }
    for (int i = 1; i < cm.numSubModels; ++i)
    {
        int count = (int)modelBrushCount[i];
        // The file gives a submodel just a first brush and a count, but the tree builder needs an
        // explicit list that it can reorder. Its leaves go on pointing into that list, so it is
        // taken from the hunk and not from a temporary.
        uint16_t *list = HunkArray<uint16_t>(count);
        for (int j = 0; j < count; ++j)
            list[j] = (uint16_t)(modelBrushFirst[i] + j);
        LeafContents(&cm.cmodels[i].leaf, list, count);
        CMod_BuildLeafBrushTree(&cm.cmodels[i].leaf, count, list);
    }
    InitBoxHull();
    // Node numbers start at 1, so the array has one unused entry at 0, and the copy goes to index
    // 1 to keep the numbers valid as indexes.
    cm.leafbrushNodesCount = (int)nodes.size() + 1;
    cm.leafbrushNodes = HunkArray<LeafBrushNode>(cm.leafbrushNodesCount);
    if (!nodes.empty())
        memcpy(cm.leafbrushNodes + 1, nodes.data(), nodes.size() * sizeof(LeafBrushNode));
    // Brush lists were kept as pointers into permanent arrays; nothing moves.
    buildNodes = nullptr;
    // Swapping with an empty vector gives the memory back, while clear would keep the capacity.
    std::vector<LeafBrushNode>().swap(nodes);
}

void LoadNodes()
{
    int count;
    const uint8_t *in = Lump(27, 36, &count);
    if (!count)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Map has no nodes");
    cm.numNodes = count;
    cm.nodes = HunkArray<CollisionNode>(count);
    for (int i = 0; i < count; ++i, in += 36)
    {
        uint32_t plane = CM_ReadU32(in);
        if (plane >= (uint32_t)cm.planeCount)
            BadIndex("CMod_LoadNodes: plane", plane, cm.planeCount);
        cm.nodes[i].plane = cm.planes + plane;
        for (int side = 0; side < 2; ++side)
        {
            // A child of 0 or more is a node; a negative one names leaf -1 - child, so -1 is leaf
            // 0 and -5 is leaf 4. The two kinds are checked against different counts.
            int child = (int)CM_ReadU32(in + 4 + 4 * side);
            if (child < -32768 || child > 32767)
                Com_Error(ERR_DROP, ERR_LITERAL_MARKER "CMod_LoadNodes: children exceeded");
            if (child >= 0 ? child >= count : (-1 - child >= cm.numLeafs))
                BadIndex("CMod_LoadNodes: child", child, child >= 0 ? count : cm.numLeafs);
            cm.nodes[i].children[side] = (int16_t)child;
        }
    }
    TreeFault fault;
    // Runs on the finished array, after the child indexes have passed their range checks.
    int bad = CM_FindBadNode(cm.nodes, count, &fault);
    if (bad >= 0)
        BadTree("CMod_LoadNodes", "node", bad, fault);
}

// Copies the records as they are, without the field-by-field reading used elsewhere, so T must
// have the size, layout and byte order of the file's record.
template <typename T> void CopyLump(int id, int *count, T **out)
{
    const uint8_t *in = Lump(id, sizeof(T), count);
    *out = HunkArray<T>(*count);
    if (*count)
        memcpy(*out, in, (size_t)*count * sizeof(T));
}

void LoadTriangles()
{
    int count;
    CopyLump(31, &cm.vertCount, &cm.verts);
    CopyLump(32, &count, &cm.triIndices);
    // Indices past the last whole triangle are kept but never read.
    cm.triCount = count / 3;
    // Relies on vertCount from the vertex lump, so the vertices have to be copied before the
    // indexes are checked.
    for (int i = 0; i < 3 * cm.triCount; ++i)
        if (cm.triIndices[i] >= cm.vertCount)
            BadIndex("CMod_LoadCollisionTriangles: vertex", cm.triIndices[i], cm.vertCount);
    CopyLump(21, &cm.nuinds, &cm.uinds);
    for (int i = 0; i < cm.nuinds; ++i)
        if (cm.uinds[i] >= cm.vertCount)
            BadIndex("CMod_LoadVertexIndices: vertex", cm.uinds[i], cm.vertCount);
    int walkable;
    CopyLump(33, &walkable, &cm.triEdgeIsWalkable);
    // Three bits per triangle; edges a short lump leaves out are not walkable.
    int walkableNeeded = (3 * cm.triCount + 7) / 8;
    // Three triangles need 9 bits, rounded up to 2 bytes. If the lump has just one, it goes into a
    // zeroed array of two, and a lookup for the last triangle stays inside the array.
    if (walkable < walkableNeeded)
    {
        uint8_t *bits = HunkArray<uint8_t>(walkableNeeded);
        memset(bits, 0, (size_t)walkableNeeded);
        if (walkable > 0)
            memcpy(bits, cm.triEdgeIsWalkable, (size_t)walkable);
        cm.triEdgeIsWalkable = bits;
    }
    CopyLump(34, &cm.borderCount, &cm.borders);
}

// Both element counts are single bytes, so a partition holds at most 255 triangles and 255
// borders. The border index is checked before it is turned into a pointer; triangles and vertex
// indexes remain numbers.
void LoadPartitions()
{
    int count;
    const uint8_t *in = Lump(35, 20, &count);
    cm.partitionCount = count;
    cm.partitions = HunkArray<CollisionPartition>(count);
    for (int i = 0; i < count; ++i, in += 20)
    {
        CollisionPartition &p = cm.partitions[i];
        p.triCount = in[2];
        p.borderCount = in[3];
        p.firstTri = (int)CM_ReadU32(in + 4);
        uint32_t firstBorder = CM_ReadU32(in + 8);
        p.nuinds = (int)CM_ReadU32(in + 12);
        p.fuind = (int)CM_ReadU32(in + 16);
        CheckRange("CMod_LoadCollisionPartitions: triangles", p.firstTri, p.triCount, cm.triCount);
        CheckRange("CMod_LoadCollisionPartitions: borders", firstBorder, p.borderCount, cm.borderCount);
        CheckRange("CMod_LoadCollisionPartitions: vertex indices", p.fuind, p.nuinds, cm.nuinds);
        p.borders = cm.borders + firstBorder;
    }
    CheckPartitionRefs();
}

void LoadVisibility()
{
    int length;
    const uint8_t *in = Lump(38, 1, &length);
    if (!length)
    {
        // Without visibility data the map gets a single row with every bit set. The row size must
        // be computed before numClusters is overwritten with 1. It is rounded up to a multiple of
        // 8 bytes: 64 clusters give 8 and 65 give 16.
        cm.vised = 0;
        cm.clusterBytes = ((cm.numClusters + 63) >> 3) & ~7;
        cm.numClusters = 1;
        cm.visibility = HunkArray<uint8_t>(cm.clusterBytes);
        memset(cm.visibility, 0xff, (size_t)cm.clusterBytes);
        return;
    }
    if (length < 8)
        BadIndex("CMod_LoadVisibility: lump size", length, 8);
    int clusters = (int)CM_ReadU32(in), bytes = (int)CM_ReadU32(in + 4);
    // The lump starts with two 4-byte counts, hence the 8. The product is taken in 64 bits so that
    // large counts cannot wrap to a small number that would pass.
    if (clusters < 0 || bytes < 0 || (long long)clusters * bytes > length - 8)
        BadIndex("CMod_LoadVisibility: visibility bytes", (long long)clusters * bytes, length - 8);
    // Leaf clusters have to lie inside the table that is about to replace the count from
    // LoadLeafs. Negative clusters pass.
    for (int i = 0; i < cm.numLeafs; ++i)
        if (cm.leafs[i].cluster >= clusters)
            BadIndex("CMod_LoadLeafs: cluster", cm.leafs[i].cluster, clusters);
    cm.vised = 1;
    cm.numClusters = clusters;
    cm.clusterBytes = bytes;
    cm.visibility = HunkArray<uint8_t>(length - 8);
    memcpy(cm.visibility, in + 8, (size_t)length - 8);
}

void InitTraceThreadContexts()
{
    // Slots 0 to workers + 1 and the sound slot are prepared. With the default of 2 workers that
    // is slots 0 to 3 and the sound slot. The limits below keep the worker range from reaching the
    // sound slot.
    int workers = Dvar_FindVar("r_smp_worker_threads") ? Dvar_GetInt("r_smp_worker_threads") : 2;
    if (workers < 0)
        workers = 0;
    if (workers + 1 >= CM_SOUND_TRACE_SLOT)
        workers = CM_SOUND_TRACE_SLOT - 2;
    memset(traceContextReady, 0, sizeof(traceContextReady));
    for (int slot = 0; slot < CM_TRACE_THREAD_SLOTS; ++slot)
    {
        if (!(slot <= workers + 1 || slot == CM_SOUND_TRACE_SLOT))
            continue;
        TraceThreadContext &c = traceContexts[slot];
        c.traceCount = 0;
        // One counter per collision partition, so this has to run after the map is loaded. Every
        // slot gets its own counters and its own copy of the box brush and model, so that threads
        // can trace without sharing them.
        c.partitionTraceCounts = HunkArray<int>(cm.partitionCount);
        if (cm.box_brush)
            c.box_brush = *cm.box_brush;
        c.box_model = cm.box_model;
        collmapSlots[slot] = nullptr;
        c.collmapSlot = &collmapSlots[slot];
        traceContextReady[slot] = true;
    }
}

void LoadMapFromBsp(const char *name)
{
    // The same map, compared without regard to case, is kept as it is. The flag isInUse is cleared
    // by the memset below and set again at the end of CM_LoadMap, so a load that stopped with an
    // error is not mistaken for a finished one.
    if (cm.isInUse && cm.name && !I_strnicmp(cm.name, name, 2147483647))
        return;
    memset(&cm, 0, sizeof(cm));
    char *copy = (char *)Hunk_AllocAlign(1, (int)strlen(name) + 1);
    strcpy(copy, name);
    cm.name = copy;
    uint32_t version = Com_GetBspVersion();
    LoadMaterials();
    LoadPlanes();
    LoadBrushRelated(version);
    LoadNodes();
    int leafSurfaces;
    CopyLump(30, &leafSurfaces, &cm.leafsurfaces);
    cm.numLeafSurfaces = leafSurfaces;
    LoadTriangles();
    LoadPartitions();
    LoadVisibility();
    // This also remembers the raw entity text that CM_LoadStaticModels parses next, so the two
    // calls must stay in this order.
    CMod_LoadEntityString(name);
    CM_LoadStaticModels();
    CM_LoadDynEntities();
}
} // namespace

// Adapts nodes to the shared tree check: two children each, where leaf references come through as
// negative numbers.
int CM_FindBadNode(const CollisionNode *nodes, int count, TreeFault *fault)
{
    return CM_FindBadTree(
        count, [](int) { return 2; }, [nodes](int i, int side) { return (int)nodes[i].children[side]; },
        fault);
}

int CM_FindBadAabbTree(const CollisionAabbTree *trees, int count, TreeFault *fault)
{
    return CM_FindBadTree(
        count, [trees](int i) { return (int)trees[i].childCount; },
        [trees](int i, int k) { return (int)(trees[i].u + (uint32_t)k); }, fault);
}

// The leaf's bounds are widened by 0.125 on each side, while the partitioning works with the exact
// ones. An empty list returns at once and leaves the leaf's bounds and node number as they were.
// The brush list gets reordered and must outlive the tree.
void CMod_BuildLeafBrushTree(CollisionLeaf *leaf, int count, uint16_t *brushes)
{
    if (!count)
        return;
    Vec3 mins = cm.brushes[brushes[0]].mins, maxs = cm.brushes[brushes[0]].maxs;
    for (int i = 1; i < count; ++i)
        for (int axis = 0; axis < 3; ++axis)
        {
            if (cm.brushes[brushes[i]].mins[axis] < mins[axis])
                mins[axis] = cm.brushes[brushes[i]].mins[axis];
            if (cm.brushes[brushes[i]].maxs[axis] > maxs[axis])
                maxs[axis] = cm.brushes[brushes[i]].maxs[axis];
        }
    for (int axis = 0; axis < 3; ++axis)
    {
        leaf->mins[axis] = mins[axis] - 0.125f;
        leaf->maxs[axis] = maxs[axis] + 0.125f;
    }
    leaf->leafBrushNode = PartitionLeafBrushes_r(brushes, count, mins, maxs);
}

void CM_LoadMap(const char *name, int *checksum)
{
    if (!name || !name[0])
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "CM_LoadMap: NULL name");
    if (Com_IsUnsafeContentName(name))
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "CM_LoadMap: refusing the map name '%s'", name);
    if (Dvar_GetBool("useFastFile"))
        CM_LoadMapFromAsset(name);
    else
        LoadMapFromBsp(name);
    // Tested after either way of loading, so the limit holds for maps from assets as well.
    if (cm.numStaticModels > CM_STATIC_MODEL_LIMIT)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "CM_LoadMap: %i static models in map %s, more than %i",
                  cm.numStaticModels, name, CM_STATIC_MODEL_LIMIT);
    InitTraceThreadContexts();
    *checksum = (int)cm.checksum;
    cm.isInUse = 1;
}

// Returns null for a slot out of range and for one the last load did not prepare, so callers have
// to test the result. The context is static storage whose contents the next load replaces.
TraceThreadContext *CM_GetTraceThreadContext(int slot)
{
    if (slot < 0 || slot >= CM_TRACE_THREAD_SLOTS || !traceContextReady[slot])
        return nullptr;
    return &traceContexts[slot];
}

// A handle below numSubModels names a model of the map; any other value means the temporary box.
// That box is taken from the calling thread's context, or from the shared box model when the
// thread has none.
void CM_ModelBounds(unsigned handle, float *mins, float *maxs)
{
    const ClipModel *model = &cm.box_model;
    if (handle < (unsigned)cm.numSubModels)
        model = &cm.cmodels[handle];
    else if (TraceThreadContext *context = CM_CallerTraceContext())
        model = &context->box_model;   // the calling thread's temporary box
    memcpy(mins, &model->mins, sizeof(Vec3));
    memcpy(maxs, &model->maxs, sizeof(Vec3));
}

int CM_GetModelSurfaceFlags(unsigned index)
{
    return CM_ModelSurfaceFlagsOfTree(index);
}
