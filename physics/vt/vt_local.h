// Internals of the rigid-body library shared by its files (and its tests).
#pragma once

#include "physics/vt/vt_library.h"

#include <stddef.h>

#include <atomic>

// The twelve floats of a pose (rotation rows and translation).
inline void VT_CopyTransform(VT_Transform out, const float (*in)[4])
{
    for (int i = 0; i < 4; ++i)
    {
        for (int j = 0; j < 3; ++j)
            out[i][j] = in[i][j];
    }
}

enum
{
    VT_PATH_BYTES = 260,   // a file path with its terminating zero
};

// Library-wide state: one current world.
struct VT_Library
{
    VT_Callbacks callbacks;
    std::atomic<long> allocationCount;
    char dataPath[VT_PATH_BYTES];
    void *scratch;
    int scratchHolders;
    int statistics[2];
    volatile char inCollision;
    VT_ProfileCallbacks profile;
    VT_World *world;
    VT_JobCallbacks jobs;
    VT_ProxyBoundsCallbacks proxyBounds;
};

extern VT_Library vt_lib;

// What a pool needs of its record kind: the record's size and alignment,
// where its pool links are, and the kind's own resets on allocation.
struct VT_PoolKind
{
    uint32_t size;
    uint32_t alignment;
    uint32_t linksOffset;
    void (*reset)(void *record);
};

enum VT_PoolKindIndex
{
    VT_KIND_KINEMATIC_BODY,
    VT_KIND_BODY,
    VT_KIND_CONTACT_PAIR,
    VT_KIND_POINT,
    VT_KIND_HINGE,
    VT_KIND_DISTANCE,
    VT_KIND_JOINT,
    VT_KIND_WHEEL,
    VT_KIND_VEHICLE_WORLD,
    VT_KIND_VEHICLE_FRAME,
    VT_KIND_ACTUATOR,
    VT_KIND_ANGULAR,
    VT_POOL_KIND_COUNT,
};

extern const VT_PoolKind vt_poolKinds[VT_POOL_KIND_COUNT];

inline VT_PoolLinks *VT_Links(void *record, const VT_PoolKind *kind)
{
    return (VT_PoolLinks *)((char *)record + kind->linksOffset);
}

void *VT_PoolAlloc(VT_Pool *pool, const VT_PoolKind *kind);
void *VT_PoolFree(VT_Pool *pool, const VT_PoolKind *kind, void *record);
// Splices the live list onto the front of the free list; the count goes to 0.
void VT_PoolSpliceLive(VT_Pool *pool, const VT_PoolKind *kind);
// An empty pool carving from the arena.
void VT_PoolBind(VT_Pool *pool, VT_Arena *arena);
// Abandons every record (the host releases the whole arena): both lists,
// the count and the arena are cleared.
void VT_PoolAbandon(VT_Pool *pool, const VT_PoolKind *kind);
// The bytes one record takes when records are carved one after another:
// its size rounded up to its alignment. Sizing requests of pools whose
// record is not a multiple of its alignment ask for this, so that the pool
// reaches its count.
uint32_t VT_PoolStride(const VT_PoolKind *kind);

// Lock-free carve from a bump region (what LinearArena_Alloc does for the
// arena): null when the element would pass the end.
void *VT_RegionAlloc(VT_BumpRegion *region, uint32_t size, uint32_t alignment);
// Carve from a frame arena (one thread at a time); null when full.
void *VT_FrameAlloc(VT_FrameArena *frame, uint32_t size, uint32_t alignment);

// The world's constraint pools in kind order 1 to 7, 9, 10 with their kinds.
struct VT_ConstraintPoolRef
{
    VT_Pool *pool;
    const VT_PoolKind *kind;
};
int VT_ConstraintPools(VT_World *world, VT_ConstraintPoolRef out[9]);

// Every constraint list in island order (kinds 1 to 7, the contact pairs as
// kind 8, then 9 and 10) with its record kind.
struct VT_KindList
{
    int kind; // 1 to 10
    VT_Pool *pool;
    const VT_PoolKind *poolKind;
};
int VT_KindLists(VT_World *world, VT_KindList out[VT_CONSTRAINT_KIND_COUNT]);
// The contact rows a link gives each of its bodies for the rest test: a
// wheel with contact 1, a contact pair the larger point total of its current
// and previous manifolds, anything else 0.
int VT_LinkRowCount(const void *record, int kind);

// Height-balanced trees keyed by two words (first, then second, unsigned).
VT_TreeNode *VT_TreeFind(VT_TreeNode *root, const uint32_t key[2]);
// Inserts a node whose key is already stored; false when the key is there.
bool VT_TreeInsert(VT_TreeNode **root, VT_TreeNode *node);
// Removes the node with the node's key; false when it is not in the tree.
bool VT_TreeRemove(VT_TreeNode **root, const uint32_t key[2]);
int VT_TreeHeight(const VT_TreeNode *root);

VT_TreeNode *VT_PairTreeFind(VT_TreeNode *root, const uint32_t key[2]);
void VT_PairTreeInsert(VT_TreeNode **root, VT_ContactPair *pair);
void VT_RemovePairFromTree(VT_ContactPair *pair);
void VT_PairKey(const VT_Body *a, const VT_Body *b, uint32_t key[2]);
inline VT_ContactPair *VT_PairOfNode(VT_TreeNode *node)
{
    return node ? (VT_ContactPair *)((char *)node - offsetof(VT_ContactPair, tree)) : nullptr;
}

void VT_InitWorldBody(VT_Body *body);

// Contact points over a list of manifolds chained through their next links.
int VT_ManifoldListPointCount(const VT_Manifold *list);

// Turns a manifold to the other body order: normal negated, the point
// arrays exchanged.
void VT_FlipManifold(VT_Manifold *m);

// Each point of a new manifold takes the whole warm-start record of the
// nearest point of the pair's previous manifolds (the normals and both
// points compared); a point without one starts empty.
void VT_MatchWarmStart(VT_Manifold *m, const VT_ContactPair *pair);

// Jobs: through the host's job callbacks, or at once without them.
void VT_QueueJob(const VT_JobModule *module);
void VT_WaitForJobs();
// The collision jobs' records, one per candidate bucket.
VT_CollideJobRecord *VT_CollideJobRecords();

// The world step.
enum
{
    VT_DEFAULT_STEP_CONTEXTS = 3, // solver contexts a sub-step uses unless the world is told otherwise
};
// The world's context count, or the default when the record holds none in range.
int VT_StepContextCount(const VT_World *world);
VT_Body **VT_IslandNextLink(void *record);
int VT_BuildIslands(VT_World *world, VT_SolverContext *contexts, float h);
void VT_DispatchSolverJobs(VT_World *world, VT_SolverContext *contexts, int frameBase, int nextFrameBase);
void VT_WorldSubstep(VT_World *world, float h, bool last);
void VT_WorldStepSubsteps(VT_World *world, float dt);
void VT_SolveIsland(VT_SolverContext *context, VT_Body *head);
void VT_SolveIslandJob(void *context);

// One contact point of a manifold: tangent, effective masses, the bias that
// removes overlap and the restitution of an impact.
void VT_SetupContactPoint(VT_ContactPatch *patch, VT_PatchPoint *p, VT_Body *a, const float *r1, VT_Body *b,
                          const float *q, VT_ImpulseSlot *slots, float h, const VT_Manifold *m);

// The per-kind operations of an island solve (kinds 1 to 10).
void VT_ConstraintBeforeIsland(void *record, int kind, float step);
bool VT_BuildConstraintRows(VT_SolverContext *context, void *record, int kind, float h);
void VT_ConstraintAfterPass(void *record, int kind, float h);
void VT_ConstraintAfterIsland(void *record, int kind, float step);
void VT_DistanceBeforeStep(VT_DistanceConstraint *c, float step);
void VT_DistanceAfterStep(VT_DistanceConstraint *c, float step);
void VT_ActuatorBeforeStep(VT_ActuatorConstraint *c, float step);
void VT_ActuatorAfterStep(VT_ActuatorConstraint *c, float step);
void VT_RelativePointVelocity(const VT_Body *a, const float *pa, const VT_Body *b, const float *pb, float *out);

// A pass of sweeps stops once no row's velocity changed by more than 0.001
// units a second: the thresholds are the squares. Passes that stopped at
// 3.4 and 17 units a second (a quarter of what gravity adds to a body in a
// sub-step of 1/60 s, and more) left that much in the velocities of resting
// bodies every sub-step: a tall box rocked on its base for good and a stack
// of five leaned and fell; at 0.01 a stack of ten still crept by units in
// 30 seconds. Settled islands still end their passes after a sweep or two,
// since their warm starts already hold the answer.
// The largest turn a dynamic body's predicted pose makes in a sub-step.
constexpr float VT_PREDICT_ANGLE_CAP = 0.6108652f; // 35 degrees
constexpr float VT_FIRST_THRESHOLD = 0.000001f;
constexpr float VT_SECOND_THRESHOLD = 0.000001f;

// The steps of a solver sub-step around its passes (VT_SolveRows): the warm
// start before pass 1; after it the slots (but a contact face's) and the
// position biases; after pass 2 the contact faces' slots.
void VT_WarmStartRows(VT_SolverContext *context);
// VT_IterateRows as VT_SolveRows sweeps: contact patches that share no solver
// body solved side by side, every impulse and correction the list order's.
// The grouping is carved from the context's arena and given back after.
int VT_IterateRowsSideBySide(VT_SolverContext *context, int sweeps, float threshold);
void VT_AddPositionBiases(VT_SolverContext *context);
void VT_StoreRowImpulses(VT_SolverContext *context, bool afterPositionPass);
// A contact patch of three points or more: a face on a face.
bool VT_PatchHoldsAFace(const VT_ContactPatch *patch);
// Whether the sweeps solve groups of patches lane by lane (the default) or
// from their points: the same impulses either way, which the tests check.
void VT_SetPatchLanes(bool on);
// The most each thread's own lane memory may hold (at most 8 MB, the
// default); the groups past it take the context's slice, then their points.
void VT_SetLaneBlockLimit(uint32_t bytes);
