// The script curves the ropes sample their drawn curve from: allocation,
// nodes, B-spline padding and evaluation at a fraction of the length.
// Included through game/game.h.
#pragma once

#include "core/com_types.h"

enum
{
    CURVE_TYPE_BSPLINE = 3,
};

// The first free curve, now in use; -1 when all are taken.
int Curve_Alloc();
void Curve_AddNode(int curve, const Vec3 &position);
// Pads a B-spline curve to 3k + 1 nodes with copies of its last node.
void Curve_PadForBSpline(int curve);
Vec3 Curve_EvaluateAtFraction(int curve, float fraction);
