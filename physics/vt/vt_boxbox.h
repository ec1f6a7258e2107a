// Box against box: a candidate whose two shapes are boxes is tested on the
// fifteen separating axes of the pair and given its manifold from the
// clipped faces, in place of the distance search and the gathered features;
// the manifold is of the same kind (up to five points on the contact planes
// a skin off each box, the normal, the material, the time of impact, the
// pair's body order and the warm-start impulses). The host names its box
// shapes, since the shape interface does not tell one class from another.
// Included through physics/vt/vt_library.h.
#pragma once

#include "physics/vt/vt_library.h"

// Whether a shape is a box, and then its centre and half extents in the
// shape's own frame (a box without rounding).
typedef bool (*VT_BoxShapeFn)(const VT_Shape *shape, float *centre, float *halfExtents);

// Null (the default) names no shape a box: every pair goes to the distance
// search.
void VT_SetBoxShapeCallback(VT_BoxShapeFn callback);
VT_BoxShapeFn VT_GetBoxShapeCallback();

// The narrow test of a candidate of two boxes: true when it is answered
// here, with a manifold appended to the builder's output when the boxes
// touch (or none when they stay apart over the sub-step, or the manifold
// region is full). False when it is not a pair of boxes, or when the boxes
// start apart and the sweep may bring them together, or when their nearest
// features are corners that no axis measures: the distance search answers
// those.
bool VT_BoxBoxCollideCandidate(VT_ManifoldBuilder *builder, VT_Candidate *candidate);
