// Internals of the distance search shared by its two files (and its tests).
#pragma once

#include "physics/vt/vt_local.h"
#include "physics/vt/vt_gjk.h"

// The search loops; results are VT_GjkResult values. Closest and Sweep start
// from direction d, or continue from the solver's present vertices.
int VT_GjkPenetration(VT_GjkSolver *solver, const VT_GjkQuery *query);
int VT_GjkClosest(VT_GjkSolver *solver, const VT_GjkQuery *query, const float *d, bool continueSimplex);
int VT_GjkSweep(VT_GjkSolver *solver, const VT_GjkQuery *query, const float *d, bool continueSimplex);

// The penetration search direction estimated from the supports of the two
// shapes along twelve fixed directions (A's frame).
void VT_GjkSampledDirection(const VT_GjkSolver *solver, const VT_GjkQuery *query, float *out);

// Support of B along d (A's frame): the point in B's own frame and in A's.
void VT_GjkSupportB(const VT_GjkSolver *solver, const VT_GjkQuery *query, const float *d, float *local, float *inA);

// The point of the present simplex closest to the origin.
void VT_GjkSimplexClosest(const VT_GjkSolver *solver, float *out);
// The witness points sum(beta_i sA_i), sum(beta_i sB_i) of the present
// simplex (A's frame); false when its weights do not add up to a positive sum.
bool VT_GjkSimplexWitness(const VT_GjkSolver *solver, float *pointA, float *pointB);

inline int VT_GjkVertexCount(uint32_t bits)
{
    return (int)(bits & 1) + (int)((bits >> 1) & 1) + (int)((bits >> 2) & 1) + (int)((bits >> 3) & 1);
}

// p in B's frame mapped into A's by the relative pose.
inline void VT_GjkTransformPoint(const VT_Transform t, const float *p, float *out)
{
    float x = p[0] * t[0][0] + p[1] * t[1][0] + p[2] * t[2][0] + t[3][0];
    float y = p[0] * t[0][1] + p[1] * t[1][1] + p[2] * t[2][1] + t[3][1];
    float z = p[0] * t[0][2] + p[1] * t[1][2] + p[2] * t[2][2] + t[3][2];
    out[0] = x;
    out[1] = y;
    out[2] = z;
    out[3] = 0.0f;
}

// A direction taken into the frame whose rotation rows t holds.
inline void VT_GjkIntoFrame(const float (*t)[4], const float *d, float *out)
{
    float x = VT_Dot3(t[0], d);
    float y = VT_Dot3(t[1], d);
    float z = VT_Dot3(t[2], d);
    out[0] = x;
    out[1] = y;
    out[2] = z;
    out[3] = 0.0f;
}
