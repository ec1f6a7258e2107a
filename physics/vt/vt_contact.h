// Contact manifolds and the collision jobs that make them: every candidate
// pair whose shapes touch becomes a manifold of up to five points, linked to
// its contact pair for the island solve. Included through
// physics/vt/vt_library.h.
#pragma once

#include "physics/vt/vt_library.h"

// A manifold point's warm-start record: the normal and tangent impulses of
// the solver's patch point, and a third slot the solver does not use.
struct VT_ManifoldCache
{
    VT_ImpulseSlot slots[3];
};
static_assert(sizeof(VT_ManifoldCache) == 24, "VT_ManifoldCache layout");

// What the contact code reads of a distance search that reported contact,
// all in shape A's frame.
struct VT_GjkContact
{
    float witnessA[4];           // on A's margin-inflated shape
    float witnessB[4];           // on B's margin-inflated shape
    float normal[4];             // unit, from B to A
    VT_Transform relativePose;   // B's shape frame in A's shape frame
    float relativeSweep[4];      // A's displacement minus B's over the sub-step
    float timeOfImpact;          // fraction of the sweep at first contact
};

// The narrow test of one candidate, defined with the distance search: the
// query of the two proxies (their bodies' displacements, shapes, shape world
// transforms and the candidate's cache) run by VT_GjkCollide with extra
// distance 1.02, distance mode off and the sweep on. True on contact, with
// the results copied out.
bool VT_GjkCollideCandidate(const VT_Candidate *candidate, VT_GjkContact *out);

enum
{
    VT_GATHER_SCRATCH_BYTES = 16384,
    VT_MAX_MANIFOLD_POINTS = 5,
    VT_MAX_COLLIDE_JOBS = 6,
};

// What the builder carves from the gather scratch behind the gathered
// points, which the shapes' gather must leave room for: per point, its entry
// in its set's point list and two in the set's outline (the monotone chain
// may hold twice the points while it runs); once, each set's first point
// aligned, each outline's closing entry, and the clipped polygon of at most
// VT_MAX_CLIPPED_POINTS entries with as many crossing points.
enum
{
    VT_MAX_CLIPPED_POINTS = 64,
    VT_GATHER_LIST_BYTES_PER_POINT = 3 * sizeof(VT_FeaturePoint *),
    VT_GATHER_RESERVED_BYTES = 2 * 15 + 2 * sizeof(VT_FeaturePoint *) +
                               VT_MAX_CLIPPED_POINTS * (sizeof(VT_FeaturePoint *) + sizeof(VT_FeaturePoint)) + 15,
};

// One collision job's working state.
struct VT_ManifoldBuilder
{
    float u[4], v[4], n[4];          // contact frame in A's shape frame (n from B to A)
    VT_Transform poseAInB;           // A's shape frame in B's body frame
    VT_ScratchArena manifoldArena;   // the job's share of frame arena A
    VT_Manifold *head;               // output list
    VT_Manifold *tail;
    VT_Manifold *current;
    VT_FeaturePoint **clipped;   // the clipped polygon
    int clippedCount;
    VT_TreeNode *pairTree;   // the world's pair tree, for the previous manifolds
    VT_FeatureSet featuresA;
    VT_FeatureSet featuresB;
    VT_ScratchArena scratch;   // the gathered features, rewound for every pair
};

// One bucket's job.
struct VT_CollideJobRecord
{
    VT_Manifold *output;
    char *arenaStart;
    uint32_t arenaSize;
    VT_TreeNode *pairTree;
    VT_Candidate *candidates;
};

// The host's contact material step: friction, restitution, maximum bounce
// speed, flags (bits 0 to 2: the pair kind) and the partner proxy of a new
// manifold. Runs on the collision jobs' threads.
typedef void (*VT_ContactMaterialFn)(VT_Manifold *manifold, const VT_Candidate *candidate);
// Null restores the library's own: friction 1, no bounce, maximum bounce
// speed 3400, flags 32, proxy B as the partner.
void VT_SetContactMaterialCallback(VT_ContactMaterialFn callback);
VT_ContactMaterialFn VT_GetContactMaterialCallback();
void VT_DefaultContactMaterial(VT_Manifold *manifold, const VT_Candidate *candidate);

// A builder over a scratch block and a manifold region.
void VT_InitManifoldBuilder(VT_ManifoldBuilder *builder, char *scratch, uint32_t scratchBytes, char *arenaStart,
                            uint32_t arenaSize, VT_TreeNode *pairTree);
// Makes the manifold of a candidate whose shapes touch and appends it to the
// builder's output; null when it did not fit the manifold region.
VT_Manifold *VT_BuildManifold(VT_ManifoldBuilder *builder, VT_Candidate *candidate, const VT_GjkContact *gjk);

// The narrow phase of a collision step: one job of "phys_gjk_collide_jq_module"
// per non-empty bucket over the rest of frame arena A, then the manifolds
// linked to their pairs.
void VT_DispatchCollideJobs(VT_CandidateBatches *batches);
void VT_CollideJob(void *record);
// Links a job's manifolds into their contact pairs (created when missing);
// a manifold whose pair cannot be had is dropped. Every manifold forgets its
// candidate, whose memory is reused once the collision step ends.
void VT_LinkManifolds(VT_Manifold *list);
