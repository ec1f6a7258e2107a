// Drawing the ropes: a B-spline through the points sampled into one of two
// buffers while the rope is awake, the last samples while it sleeps.
#include "physics/rope/rope_local.h"

#include "game/game.h"
#include "renderer/renderer.h"

namespace
{
// Samples the curve through the rope's points into the next buffer; false
// when no curve could be had.
bool SampleCurve(Rope *rope, int segments)
{
    int curve = Curve_Alloc();
    if (curve < 0)
        return false;
    for (int i = 0; i < rope->pointCount; ++i)
        Curve_AddNode(curve, rope->points[i].pos);
    g_scriptCurves[curve].curveType = CURVE_TYPE_BSPLINE;
    Curve_PadForBSpline(curve);
    Vec3 *out = rope->samples[rope->sampleIndex];
    for (int k = 0; k < segments; ++k)
        out[k] = Curve_EvaluateAtFraction(curve, (float)k / (float)segments);
    out[segments] = Curve_EvaluateAtFraction(curve, 1.0f);
    Curve_Init(curve);
    if (rope->sampleIndex == 1)
        rope->flags |= ROPE_SAMPLES_FULL;
    rope->sampleIndex ^= 1;
    rope->sampleCount = segments + 1;
    return true;
}
}   // namespace

void Rope_Draw(int localClientNum, int index)
{
    Rope *rope = Rope_Get(index);
    if (!rope || rope->pointCount < 2 || R_CullRopeBounds(localClientNum, rope->mins, rope->maxs))
        return;
    int segments = rope->pointCount * 3;
    if (segments > ROPE_MAX_SEGMENTS)
        segments = ROPE_MAX_SEGMENTS;
    if (!(rope->flags & ROPE_ASLEEP))
        SampleCurve(rope, segments);
    if (rope->sampleCount != segments + 1 || rope_glob.drawnThisFrame >= ROPE_MAX_DRAWN)
        return;
    ++rope_glob.drawnThisFrame;
    RRopeDraw draw;
    draw.halfWidthStart = rope->width * 0.5f;
    draw.halfWidthEnd = rope->width * 0.5f;
    draw.material = rope->material;
    draw.segmentCount = segments;
    draw.samples = rope->samples[rope->sampleIndex ^ 1];
    draw.visibility = 1;
    R_AddRopeToList(draw);
}

void Rope_DrawAll(int localClientNum)
{
    rope_glob.drawnThisFrame = 0;
    for (int i = 0; i < rope_glob.ropeCount; ++i)
        if (rope_glob.ropes[i].live)
            Rope_Draw(localClientNum, i);
}
