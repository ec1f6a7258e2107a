// Stand-in for the script curves until the game script library exists: nodes, B-spline padding and evaluation only.
#include "game/game.h"

#include <math.h>

namespace
{
// Keeps curves as node lists with running distances and evaluates them piecewise as cubics. A
// caller takes a curve with Curve_Alloc, sets its type, adds nodes in order, pads it, then samples
// it by fraction of total length. Evaluation relies on the distances that Curve_AddNode stores,
// and on the padding to fill the last group of four nodes.
ScriptCurve *CurveOf(int curve)
{
    return curve >= 0 && curve < SCRIPT_CURVE_COUNT ? &g_scriptCurves[curve] : nullptr;
}

Vec3 NodePos(const ScriptCurve *c, int i)
{
    return Vec3{c->nodes[i].pos[0], c->nodes[i].pos[1], c->nodes[i].pos[2]};
}
}   // namespace

int Curve_Alloc()
{
    for (int i = 0; i < SCRIPT_CURVE_COUNT; ++i)
        if (!g_scriptCurves[i].inUse)
        {
            // Only marks the slot as taken; its type and node count stay as they were.
            g_scriptCurves[i].inUse = true;
            return i;
        }
    return -1;
}

void Curve_AddNode(int curve, const Vec3 &position)
{
    ScriptCurve *c = CurveOf(curve);
    if (!c || c->nodeCount < 0 || c->nodeCount >= CURVE_MAX_NODES)
        return;
    CurveNode &node = c->nodes[c->nodeCount];
    for (int k = 0; k < 3; ++k)
        node.pos[k] = position[k];
    node.segmentLength = 0.0f;
    if (c->nodeCount == 0)
    {
        c->totalLength = 0.0f;
        node.distance = 0.0f;
    }
    else
    {
        // The length goes on the earlier node and the running total on the new one: after (0,0,0),
        // adding (3,4,0) gives the first segmentLength 5 and the second distance 5.
        CurveNode &last = c->nodes[c->nodeCount - 1];
        float dx = node.pos[0] - last.pos[0], dy = node.pos[1] - last.pos[1], dz = node.pos[2] - last.pos[2];
        last.segmentLength = sqrtf(dx * dx + dy * dy + dz * dz);
        c->totalLength += last.segmentLength;
        node.distance = c->totalLength;
    }
    ++c->nodeCount;
}

void Curve_PadForBSpline(int curve)
{
    ScriptCurve *c = CurveOf(curve);
    if (!c || c->curveType != CURVE_TYPE_BSPLINE || c->nodeCount < 1)
        return;
    int n = c->nodeCount;
    // Five nodes get 2 copies and six get 1, both making 7; four or seven get none. The copies add
    // no length, so fractions keep their meaning.
    int pad = n <= 3 ? 4 - n : (3 - (n - 1) % 3) % 3;
    Vec3 last = NodePos(c, n - 1);
    for (int i = 0; i < pad && c->nodeCount < CURVE_MAX_NODES; ++i)
        Curve_AddNode(curve, last);
}

Vec3 Curve_EvaluateAtFraction(int curve, float fraction)
{
    const ScriptCurve *c = CurveOf(curve);
    if (!c || c->nodeCount < 1)
        return Vec3{0, 0, 0};
    if (c->curveType != CURVE_TYPE_BSPLINE || c->nodeCount < 4)
        return NodePos(c, 0);   // only the ropes' B-splines are evaluated here
    fraction = fraction < 0.0f ? 0.0f : fraction > 1.0f ? 1.0f : fraction;
    float d = c->totalLength * fraction;
    int count = c->nodeCount < CURVE_MAX_NODES ? c->nodeCount : CURVE_MAX_NODES;
    int start = 0;
    if (d > 0.0f)
    {
        int j = 1;
        while (j < count - 1 && c->nodes[j].distance < d)
            ++j;
        // Groups share their end nodes: 0-3, 3-6, 6-9. With j the first node at or past d, j = 4
        // to 6 gives start 3 and j = 7 gives 6.
        start = j < 4 ? 0 : 3 * ((j - 4) / 3 + 1);
    }
    // Falls back to the last full group when the nodes run out, so start + 3 stays a valid index:
    // 5 nodes give 0, 8 give 3.
    if (start + 3 >= count)
        start = count - 4 - (count - 4) % 3;
    float d0 = c->nodes[start].distance, d3 = c->nodes[start + 3].distance;
    if (d3 <= 0.000001f)
        return NodePos(c, start);
    // A group of zero length, as copies of one node make, would divide by zero; it takes its end
    // point instead.
    float u = start == 0 ? d / d3 : (d3 - d0 > 0.000001f ? (d - d0) / (d3 - d0) : 1.0f);
    u = u < 0.0f ? 0.0f : u > 1.0f ? 1.0f : u;
    float v = 1.0f - u;
    // The weights add up to 1; u = 0 gives the group's first node and u = 1 its fourth, so
    // neighbouring groups meet at the shared node.
    float w[4] = {v * v * v, 3 * u * v * v, 3 * u * u * v, u * u * u};
    Vec3 p = {0, 0, 0};
    for (int i = 0; i < 4; ++i)
    {
        Vec3 q = NodePos(c, start + i);
        for (int k = 0; k < 3; ++k)
            p[k] += w[i] * q[k];
    }
    return p;
}
