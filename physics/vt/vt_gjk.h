// The distance search between two convex shapes (GJK with Johnson's
// sub-algorithm on a table of dot products): closest points, contact
// normal, time of impact along the pair's relative motion and, for
// overlapping shapes, the penetration. Everything is worked in shape A's
// frame; B is reached through its pose relative to A. Included through
// physics/vt/vt_library.h.
#pragma once

#include "physics/vt/vt_library.h"

// What one pair's query reads: the bodies' predicted motion of the sub-step
// (world), the two shapes, the shapes' world transforms and the pair's cache
// (null: the search starts from the shapes' centres and keeps nothing).
struct VT_GjkQuery
{
    float displacementA[4];
    float displacementB[4];
    const VT_Shape *shapeA;
    const VT_Shape *shapeB;
    const float (*transformA)[4];
    const float (*transformB)[4];
    VT_GjkCache *cache;
};

enum VT_GjkSolverFlags : uint32_t
{
    VT_GJK_EARLY_EXIT = 0x01,     // stop once the lower bound passes the limit
    VT_GJK_DISTANCE = 0x02,       // closest points only, no penetration
    VT_GJK_SWEEP_HIT = 0x04,      // the sweep reached contact
    VT_GJK_SWEEP = 0x08,          // advance along the relative motion
    VT_GJK_WAS_TOUCHING = 0x10,   // the pair was in contact before
    VT_GJK_MOVED = 0x20,
};

// Results of the search loops.
enum VT_GjkResult
{
    VT_GJK_SEPARATED = 0,   // farther apart than the limit
    VT_GJK_CLOSEST = 1,     // closest points found
    VT_GJK_OVERLAP = 2,
    VT_GJK_NO_DIRECTION = 3,   // overlapping with no usable direction: no contact
};

// One simplex vertex: w = sA - sB - shift, with the support points on A and
// on B (B's in A's frame and in its own).
struct VT_GjkVertex
{
    float w[4];
    float a[4];
    float b[4];
    float bLocal[4];
};

// Johnson's determinants of one subset of the simplex (a bit per slot), in
// double precision: against a wide shape the vertices lie thousands of
// units from the origin, their dot products near 10^8, where a float's
// rounding (several units) is larger than the determinants that tell which
// face holds the closest point.
struct VT_GjkSubset
{
    double delta[4];
    int valid;
};

struct VT_GjkSolver
{
    VT_Transform relative;    // B's pose in A's frame
    float relativeSweep[4];   // A's displacement minus B's, in A's frame
    float toi;                // fraction of the motion at first contact
    float pointA[4];          // witness on A (A's frame, on the inflated shape)
    float pointB[4];          // witness on B (A's frame)
    float normal[4];          // unit, from B to A, A's frame
    float shift[4];           // translation applied to B's support points
    VT_GjkVertex simplex[4];
    float v[4];              // the current closest vector
    uint32_t flags;          // VT_GjkSolverFlags
    uint32_t bits;           // slots present
    uint32_t previousBits;   // slots present before the last vertex came in
    int iterations;
    float limit;              // margin sum plus the caller's extra distance
    float overlapThreshold;   // squared
    float vSq;
    float bestLowerBound;   // squared
    float marginSum;
    int advanceCount;
    double dots[4][4];   // of the simplex vertices, in double (see VT_GjkSubset)
    VT_GjkSubset subsets[16];
};

// Fills a query from a candidate pair: its proxies' bodies' displacements,
// shapes and shape world transforms, and its cache.
void VT_GjkQueryFromCandidate(VT_GjkQuery *query, const VT_Candidate *candidate);

// True when the shapes are within their margin sum plus extra, overlap
// included. Distance mode answers the closest points only. On true the
// solver holds the witness points on the inflated shapes, the normal and the
// time of impact (0 unless the sweep advanced); the cache is updated.
bool VT_GjkCollide(VT_GjkSolver *solver, const VT_GjkQuery *query, float extra, bool distanceMode, bool sweep);
