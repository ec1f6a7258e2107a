// Internals of the contact manifold builder: the gathered features made flat,
// projected into the contact frame, outlined and clipped against each other.
#pragma once

#include "physics/vt/vt_local.h"

// The magnitude of x, worked in the SSE register it lives in. The C
// library's fabsf on this target is inline x87 code that sends every value
// through memory onto the x87 stack and back; the answer is the same bits.
inline float VT_Abs(float x)
{
    return __builtin_fabsf(x);
}

// A gathered point closer than 0.0034 to the reference point (squared).
constexpr float VT_FEATURE_AT_REFERENCE_SQ = 0.00001156f;

// Once projected, a feature point keeps its 2-D coordinates in the words
// that held its measure and squared distance.
inline float &VT_FeatureX(VT_FeaturePoint *p)
{
    return p->measure;
}
inline float &VT_FeatureY(VT_FeaturePoint *p)
{
    return p->distanceSq;
}

// Carves from a bump region; null (nothing carved) when it does not fit.
void *VT_RegionAlloc(VT_ScratchArena *region, uint32_t size, uint32_t alignment);

// Flattens a gathered set onto one plane through its reference point: the
// plane normal is chosen from the point pairs, the points too far off it
// dropped and the rest projected and made absolute (in the shape's frame).
// False when the point list does not fit the scratch.
bool VT_FlattenFeatures(VT_FeatureSet *set, float distanceTolerance, float angleTolerance);
// u, v and n, right-handed, from the unit normal n.
void VT_ContactFrame(const float *n, float *u, float *v);
// Each listed point's 2-D coordinates (p.u, p.v).
void VT_ProjectFeatures(VT_FeatureSet *set, const float *u, const float *v);
// The counter-clockwise outline of the projected points (close points and
// slight turns merged). False when the outline list does not fit.
bool VT_OutlineFeatures(VT_FeatureSet *set);
// Clips the two outlines (a segment against a polygon, or two convex
// polygons) into the builder's clipped polygon; its point count.
int VT_ClipOutlines(VT_ManifoldBuilder *builder);
// Cuts the clipped polygon down to five points, keeping the deepest along
// the 2-D depth direction g.
void VT_ReduceClipped(VT_ManifoldBuilder *builder, const float *g);
