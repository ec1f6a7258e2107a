// Records of the collision map, shared by the files of the collision folder.
#pragma once

#include <math.h>
#include <stddef.h>
#include <stdint.h>

#include <utility>
#include <vector>

#include "collision/collision.h"
#include "core/core.h"

struct CollisionMaterial
{
    char name[64];
    int surfaceFlags;
    int contentFlags;
};

struct CollisionNode
{
    Plane *plane;
    int16_t children[2];
};

struct CollisionLeaf
{
    uint16_t firstCollAabbIndex;
    uint16_t collAabbCount;
    int brushContents;
    int terrainContents;
    Vec3 mins;
    Vec3 maxs;
    int leafBrushNode;
    int16_t cluster;
};

struct ClipModel
{
    Vec3 mins;
    Vec3 maxs;
    float radius;
    CollisionLeaf leaf;
};

struct LeafBrushNodeLeaf
{
    uint16_t *brushes;
};

struct LeafBrushNodeChildren
{
    float dist;
    float range;
    uint16_t childOffset[2];
};

struct LeafBrushNode
{
    uint8_t axis;
    int16_t leafBrushCount;
    int contents;
    union
    {
        LeafBrushNodeLeaf leaf;
        LeafBrushNodeChildren children;
    } data;
};

struct CollisionBorder
{
    float distEq[3];
    float zBase;
    float zSlope;
    float start;
    float length;
};

struct CollisionPartition
{
    uint8_t triCount;
    uint8_t borderCount;
    int firstTri;
    int nuinds;
    int fuind;
    CollisionBorder *borders;
};

struct CollisionAabbTree
{
    Vec3 origin;
    uint16_t materialIndex;
    uint16_t childCount;
    Vec3 halfSize;
    uint32_t u;
};

struct XModel;
struct StaticModel
{
    uint32_t writable;
    XModel *xmodel;
    Vec3 origin;
    Vec3 invScaledAxis[3];
    Vec3 absmin;
    Vec3 absmax;
};

struct MapEnts
{
    const char *name;
    char *entityString;
    int numEntityChars;
};

struct ClipMap
{
    const char *name;
    int isInUse;
    int planeCount;
    Plane *planes;
    int numStaticModels;
    StaticModel *staticModelList;
    int numMaterials;
    CollisionMaterial *materials;
    int numBrushSides;
    CollisionBrushSide *brushsides;
    int numBrushEdges;
    uint8_t *brushEdges;
    int numNodes;
    CollisionNode *nodes;
    int numLeafs;
    CollisionLeaf *leafs;
    int leafbrushNodesCount;
    LeafBrushNode *leafbrushNodes;
    int numLeafBrushes;
    uint16_t *leafbrushes;
    int numLeafSurfaces;
    uint32_t *leafsurfaces;
    int vertCount;
    Vec3 *verts;
    int numBrushVerts;
    Vec3 *brushVerts;
    int nuinds;
    uint16_t *uinds;
    int triCount;
    uint16_t *triIndices;
    uint8_t *triEdgeIsWalkable;
    int borderCount;
    CollisionBorder *borders;
    int partitionCount;
    CollisionPartition *partitions;
    int aabbTreeCount;
    CollisionAabbTree *aabbTrees;
    int numSubModels;
    ClipModel *cmodels;
    uint16_t numBrushes;
    CollisionBrush *brushes;
    int numClusters;
    int clusterBytes;
    uint8_t *visibility;
    int vised;
    MapEnts *mapEnts;
    CollisionBrush *box_brush;
    ClipModel box_model;
    // Dynamic-entity definitions and map constraints come with the physics
    // side; their slots keep the record's layout.
    // Counts: map model entities, client models (map ones plus 256 extra
    // slots), brushes, server models, server brushes.
    uint16_t dynEntCount[5];
    void *dynEntDefList[2];
    void *dynEntPoseList[2];
    void *dynEntClientList[2];
    void *dynEntServerList[2];
    void *dynEntCollList[4];
    int mapConstraintCount;
    MapConstraint *mapConstraints;
    uint32_t checksum;
};

struct TraceThreadContext
{
    int traceCount;
    int *partitionTraceCounts;
    CollisionBrush box_brush;
    ClipModel box_model;
    void **collmapSlot;
};

static_assert(sizeof(CollisionMaterial) == 72, "CollisionMaterial layout");
static_assert(sizeof(CollisionBrushSide) == 12, "CollisionBrushSide layout");
static_assert(sizeof(CollisionBrush) == 80, "CollisionBrush layout");
static_assert(sizeof(CollisionNode) == 8, "CollisionNode layout");
static_assert(sizeof(CollisionLeaf) == 44, "CollisionLeaf layout");
static_assert(sizeof(ClipModel) == 72, "ClipModel layout");
static_assert(sizeof(LeafBrushNode) == 20, "LeafBrushNode layout");
static_assert(sizeof(CollisionBorder) == 28, "CollisionBorder layout");
static_assert(sizeof(CollisionPartition) == 20, "CollisionPartition layout");
static_assert(sizeof(CollisionAabbTree) == 32, "CollisionAabbTree layout");
static_assert(sizeof(StaticModel) == 80, "StaticModel layout");
static_assert(sizeof(MapEnts) == 12, "MapEnts layout");
// The "col_map_mp" asset is this record.
static_assert(sizeof(ClipMap) == 332, "ClipMap layout");
static_assert(offsetof(ClipMap, box_model) == 188 && offsetof(ClipMap, dynEntDefList) == 272 &&
                  offsetof(ClipMap, mapConstraintCount) == 320,
              "ClipMap layout");

void CMod_LoadEntityString(const char *name);
void CM_LoadStaticModels();
// The leaf-brush tree of a leaf over its brush list (built in place).
void CMod_BuildLeafBrushTree(CollisionLeaf *leaf, int count, uint16_t *brushes);

// What keeps a tree's walks short: no loop, one parent for every record
// (a record reached twice makes the walks through a chain of them grow
// twice over at each link), and, where the walks recurse once a level, no
// path from a root longer than the depth limit.
enum TreeFault : uint8_t
{
    TREE_SOUND,
    TREE_LOOP,
    TREE_TWO_PARENTS,
    TREE_TOO_DEEP
};

// The walks that recurse (traces, sight and position tests, the physics
// world queries) take up to about two hundred bytes of stack a level; this
// many levels stay far inside any thread's stack, and far above the trees
// of any real map, which split their records in halves.
const int CM_TREE_DEPTH_LIMIT = 1024;

// The area sectors chain static models by index + 1 in 16 bits (0 ends a
// list), so a map may hold no more than this many.
const int CM_STATIC_MODEL_LIMIT = 65535;

// The first record that breaks the rules above (the loop searched first),
// with *fault saying which, or -1 with TREE_SOUND.
template <typename CountOf, typename ChildAt>
int CM_FindBadTree(int count, CountOf childCount, ChildAt childAt, TreeFault *fault)
{
    *fault = TREE_LOOP;
    int bad = Com_FindLoop(count, childCount, childAt);
    if (bad >= 0)
        return bad;
    *fault = TREE_TWO_PARENTS;
    std::vector<uint8_t> claimed((size_t)count, 0);
    for (int i = 0; i < count; ++i)
        for (int k = 0, n = childCount(i); k < n; ++k)
        {
            int child = childAt(i, k);
            if (child < 0)
                continue;
            if (claimed[(size_t)child])
                return child;
            claimed[(size_t)child] = 1;
        }
    *fault = TREE_TOO_DEEP;
    // Without loops and with one parent each, every record lies under
    // exactly one unclaimed root and is reached once.
    std::vector<std::pair<int, int>> walk;   // record, its level
    for (int root = 0; root < count; ++root)
    {
        if (claimed[(size_t)root])
            continue;
        walk.push_back({root, 1});
        while (!walk.empty())
        {
            std::pair<int, int> at = walk.back();
            walk.pop_back();
            if (at.second > CM_TREE_DEPTH_LIMIT)
                return at.first;
            for (int k = 0, n = childCount(at.first); k < n; ++k)
            {
                int child = childAt(at.first, k);
                if (child >= 0)
                    walk.push_back({child, at.second + 1});
            }
        }
    }
    *fault = TREE_SOUND;
    return -1;
}

// The world's nodes (map files and zones alike; children may come before
// or after their parent, leaves are no records of the array).
int CM_FindBadNode(const CollisionNode *nodes, int count, TreeFault *fault);
// The collision (terrain) trees, anywhere in their array as the nodes.
int CM_FindBadAabbTree(const CollisionAabbTree *trees, int count, TreeFault *fault);

// ---------------------------------------------------------------------------
// Traces: the work record each trace builds on its stack.
struct TraceWork
{
    Vec3 delta;
    Vec3 midpoint;
    Vec3 halfDelta;
    Vec3 absHalfDelta;
    Vec3 size;
    Vec3 bounds[2];
    Vec3 extents;
    Vec3 start;
    Vec3 end;
    Vec3 invDelta;
    float deltaLen;
    float deltaLenSq;
    int contents;
    uint8_t isPoint;
    uint8_t sweptBoundsCompact;
    uint8_t doubleSided;
    float radius;
    float halfHeight;
    float sizeLength;
    // The calling thread's stamp for this trace and its context; the
    // context is read through a pointer, so a trace writes no shared line
    // but its own stamp.
    int traceCount;
    int *partitionTraceCounts;
    const TraceThreadContext *context;
};

// How far the swept capsule reaches from its centre line on an axis. Its
// radius spans x and y alike, so a box narrower on y than on x and z reaches
// further on y than its half size there. Every cull widens by this, never by
// less than the brush and mesh tests do, so what else lies in a leaf cannot
// change whether a brush is hit.
inline float CM_TraceReach(const TraceWork *tw, int axis)
{
    return tw->size[axis] > tw->extents[axis] ? tw->size[axis] : tw->extents[axis];
}

inline Vec3 CM_TraceReach(const TraceWork *tw)
{
    return Vec3{CM_TraceReach(tw, 0), CM_TraceReach(tw, 1), CM_TraceReach(tw, 2)};
}

// A point carried with its fraction of the sweep.
struct TracePoint
{
    Vec3 p;
    float frac;
};

// The calling thread's trace context, or null when its slot got none.
TraceThreadContext *CM_CallerTraceContext();
// Fills the work record of a trace (the thread stamp advanced); false when
// the calling thread cannot trace.
bool CM_SetupTraceWork(TraceWork *tw, const Vec3 &start, const Vec3 &end, const Vec3 &mins, const Vec3 &maxs,
                       int mask);
bool CM_DoubleSidedRaycasts();
const ClipModel *CM_ClipHandleToModel(ClipHandle handle, const TraceWork *tw);

// Where a sweep at plane distances t1 (start) and t2 (end) crosses a plane
// thickened by offset: the child the start lies in, the fraction that ends
// the near half (frac2, at most 1) and the one that starts the far half
// (frac, at least 0). A sweep parallel to the plane stays wholly on side 0.
struct SweepSplit
{
    int side;
    float frac;
    float frac2;
};

inline SweepSplit CM_SplitSweep(float t1, float t2, float offset)
{
    const float parallelEpsilon = 4.7683716e-07f;   // 2^-21
    SweepSplit split;
    float idist = t2 - t1;
    if (fabsf(idist) <= parallelEpsilon)
    {
        split.side = 0;
        split.frac2 = 1.0f;
        split.frac = 0.0f;
    }
    else
    {
        split.side = idist >= 0 ? 1 : 0;
        float s = split.side ? -t1 : t1;
        split.frac = (s - offset) / fabsf(idist);
        split.frac2 = (s + offset) / fabsf(idist);
    }
    if (split.frac2 > 1.0f)
        split.frac2 = 1.0f;
    if (split.frac < 0.0f)
        split.frac = 0.0f;
    return split;
}

// The leaves whose cells a box touches, from node down, each handed to
// visit (leaf index) in the walk's order, as many as there are.
// Each node's plane and the side found are handed to note (plane, side).
template <typename Visit, typename Note>
void CM_WalkBoxLeavesNoting(const Vec3 &mins, const Vec3 &maxs, int node, Visit &visit, Note &note)
{
    while (node >= 0)
    {
        const CollisionNode &n = cm_clipMap.nodes[node];
        int side = BoxOnPlaneSide(mins, maxs, *n.plane);
        note(*n.plane, side);
        if (side == 1)
            node = n.children[0];
        else if (side == 2)
            node = n.children[1];
        else
        {
            CM_WalkBoxLeavesNoting(mins, maxs, n.children[0], visit, note);
            node = n.children[1];
        }
    }
    visit(-1 - node);
}
template <typename Visit> void CM_WalkBoxLeaves(const Vec3 &mins, const Vec3 &maxs, int node, Visit &visit)
{
    auto none = [](const Plane &, int) {};
    CM_WalkBoxLeavesNoting(mins, maxs, node, visit, none);
}

// The leaves whose cells a sphere of radius r passes through on its way from
// start to end, from node down, each handed to visit in the walk's order.
template <typename Visit> void CM_WalkSphereLeaves(Vec3 start, Vec3 end, float r, int node, Visit &visit)
{
    while (node >= 0)
    {
        const CollisionNode &n = cm_clipMap.nodes[node];
        const Plane &plane = *n.plane;
        float t1, t2;
        if (plane.type < 3)
        {
            t1 = start[plane.type] - plane.dist;
            t2 = end[plane.type] - plane.dist;
        }
        else
        {
            t1 = Vec3Dot(plane.normal, start) - plane.dist;
            t2 = Vec3Dot(plane.normal, end) - plane.dist;
        }
        if (t1 >= r && t2 >= r)
        {
            node = n.children[0];
            continue;
        }
        if (t1 <= -r && t2 <= -r)
        {
            node = n.children[1];
            continue;
        }
        SweepSplit split = CM_SplitSweep(t1, t2, r);
        CM_WalkSphereLeaves(start, Vec3Lerp(start, end, split.frac2), r, n.children[split.side], visit);
        start = Vec3Lerp(start, end, split.frac);
        node = n.children[1 - split.side];
    }
    visit(-1 - node);
}

// Brush and tree walks shared by traces, position tests and sight tests.
void CM_TraceThroughTree(const TraceWork *tw, int node, const TracePoint &p1, const TracePoint &p2,
                         TraceResult *result);
void CM_TraceThroughLeaf(const TraceWork *tw, const CollisionLeaf *leaf, TraceResult *result);
void CM_TraceThroughBrush(const TraceWork *tw, const CollisionBrush *brush, TraceResult *result);
void CM_TraceCapsuleThroughCapsule(const TraceWork *tw, TraceResult *result);
int CM_TraceMissesBoxRaw(const Vec3 &start, const Vec3 &end, const Vec3 &invDelta, const Vec3 &mins,
                         const Vec3 &maxs, float limit);
bool CM_TraceBoxMissesTreeNode(const TraceWork *tw, const CollisionAabbTree *node);
void CM_TestInWorld(const TraceWork *tw, TraceResult *result, const TraceGeometryEntry *list, int listCount);
void CM_TestInLeafBrushes(const TraceWork *tw, const CollisionLeaf *leaf, TraceResult *result);
void CM_TestInBrush(const TraceWork *tw, const CollisionBrush *brush, TraceResult *result);
void CM_TestCapsuleInCapsule(const TraceWork *tw, TraceResult *result);
int CM_PointContentsLeafBrushNode_r(const Vec3 &point, int node);

// Triangle meshes.
void CM_TraceThroughAabbTree(const TraceWork *tw, const CollisionAabbTree *tree, TraceResult *result);
void CM_TraceThroughPartition(const TraceWork *tw, const CollisionAabbTree *tree, TraceResult *result);
void CM_TestInAabbTrees(const TraceWork *tw, const CollisionLeaf *leaf, TraceResult *result);
void CM_TestInPartition(const TraceWork *tw, const CollisionAabbTree *tree, TraceResult *result);
bool CM_RayTriangleIntersect(const Vec3 &v0, const Vec3 &v1, const Vec3 &v2, const Vec3 &origin,
                             const Vec3 &direction, float maxFraction, float *fraction);
// The walkable bit of edge k of triangle tri.
int CM_TriEdgeWalkable(int tri, int edge);
// The surface flags of an inline model's first brush in tree order.
int CM_ModelSurfaceFlagsOfTree(unsigned model);
// The point of the triangle nearest p.
Vec3 CM_ClosestPointOnTriangle(const Vec3 &v0, const Vec3 &v1, const Vec3 &v2, const Vec3 &p);
// The collision map from the "col_map_mp" asset of that name, its records
// checked as a map file's are.
void CM_LoadMapFromAsset(const char *name);
// Blocks of the loaded map's entity text whose classname (without case) is one of the names.
int CMod_CountEntities(const char *const *classnames, int count);
