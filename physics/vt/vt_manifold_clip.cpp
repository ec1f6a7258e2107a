// Contact features made flat and clipped: each shape's gathered points are
// laid onto one plane, outlined in the contact frame's 2-D coordinates, and
// the two outlines intersected into the manifold's candidate points.
#include "physics/vt/vt_manifold_clip.h"

#include <math.h>

void *VT_RegionAlloc(VT_ScratchArena *region, uint32_t size, uint32_t alignment)
{
    uintptr_t mask = (uintptr_t)(alignment ? alignment : 1) - 1;
    uintptr_t start = ((uintptr_t)region->current + mask) & ~mask;
    if (start < (uintptr_t)region->current || start > (uintptr_t)region->end || size > (uintptr_t)region->end - start)
        return nullptr;
    region->current = (char *)(start + size);
    return (void *)start;
}

namespace
{
// cos² 70°: a plane from two points must lie within 70° of the gather
// direction.
constexpr float kPlaneCosSqFloor = 0.11697778f;
// A point this far under a candidate plane (squared, relative to its own
// distance too) rules the plane out.
constexpr float kUnderPlaneSq = 0.001156f;
constexpr float kUnderPlaneRelative = 0.000006853876f;
// Outline turns: both edges longer than 0.34 and turning by more than 1°.
constexpr float kOutlineEdgeSq = 0.1156f;
constexpr float kOutlineSinSq = 0.0003045865f;
// Parallel edges of the two outlines: a vertex is nudged by this much.
constexpr float kParallelNudge = 0.034f;

struct P2
{
    float x, y;
};

P2 Pt(VT_FeaturePoint *p)
{
    return {VT_FeatureX(p), VT_FeatureY(p)};
}

float Cross2(P2 a, P2 b)
{
    return a.x * b.y - a.y * b.x;
}

P2 Sub(P2 a, P2 b)
{
    return {a.x - b.x, a.y - b.y};
}

// Twice the signed area of a, b, c: positive when c is left of a -> b.
float Area2(P2 a, P2 b, P2 c)
{
    return Cross2(Sub(b, a), Sub(c, a));
}

// Stable insertion sort of a point list by a strict order.
template <typename Less> void SortPoints(VT_FeaturePoint **list, int count, Less less)
{
    for (int i = 1; i < count; ++i)
    {
        VT_FeaturePoint *p = list[i];
        int j = i;
        while (j > 0 && less(p, list[j - 1]))
        {
            list[j] = list[j - 1];
            --j;
        }
        list[j] = p;
    }
}

bool Turns(VT_FeaturePoint *a, VT_FeaturePoint *b, VT_FeaturePoint *c)
{
    P2 e1 = Sub(Pt(b), Pt(a));
    P2 e2 = Sub(Pt(c), Pt(b));
    float cross = Cross2(e1, e2);
    float l1 = e1.x * e1.x + e1.y * e1.y;
    float l2 = e2.x * e2.x + e2.y * e2.y;
    return cross > 0.0f && l1 > kOutlineEdgeSq && l2 > kOutlineEdgeSq && cross * cross > kOutlineSinSq * l1 * l2;
}

float Perimeter(VT_FeaturePoint *const *poly, int count)
{
    float sum = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        P2 e = Sub(Pt(poly[(i + 1) % count]), Pt(poly[i]));
        sum += sqrtf(e.x * e.x + e.y * e.y);
    }
    return sum;
}

bool InsideConvex(P2 p, VT_FeaturePoint *const *poly, int count)
{
    for (int i = 0; i < count; ++i)
    {
        if (Area2(Pt(poly[i]), Pt(poly[(i + 1) % count]), p) < 0.0f)
            return false;
    }
    return true;
}

// The clipped polygon under construction: addresses in the scratch, new
// crossing points carved beside them.
struct ClipOutput
{
    VT_ManifoldBuilder *builder;
    VT_FeaturePoint **list;
    int capacity;
    int count;
    bool full;
};

bool SamePlace(P2 a, P2 b)
{
    P2 d = Sub(a, b);
    return d.x * d.x + d.y * d.y < 1e-8f;
}

void Emit(ClipOutput *out, VT_FeaturePoint *p)
{
    if (out->count > 0 && SamePlace(Pt(out->list[out->count - 1]), Pt(p)))
        return;
    if (out->count >= out->capacity)
    {
        out->full = true;
        return;
    }
    out->list[out->count++] = p;
}

void EmitCrossing(ClipOutput *out, P2 at)
{
    // Only a crossing that enters the polygon takes scratch, so there are
    // never more crossing points than the polygon has room for.
    if (out->count > 0 && SamePlace(Pt(out->list[out->count - 1]), at))
        return;
    if (out->count >= out->capacity)
    {
        out->full = true;
        return;
    }
    VT_FeaturePoint *p = (VT_FeaturePoint *)VT_RegionAlloc(&out->builder->scratch, sizeof(VT_FeaturePoint), 16);
    if (!p)
    {
        out->full = true;
        return;
    }
    *p = VT_FeaturePoint{};
    const float *u = out->builder->u, *v = out->builder->v;
    for (int k = 0; k < 3; ++k)
        p->offset[k] = at.x * u[k] + at.y * v[k];
    VT_FeatureX(p) = at.x;
    VT_FeatureY(p) = at.y;
    Emit(out, p);
}

// Crossing of segments a-b and c-d that are not parallel: '1' inside both,
// 'v' at an end of one, '0' none.
char SegmentCrossing(P2 a, P2 b, P2 c, P2 d, P2 *at)
{
    float denom = a.x * (d.y - c.y) + b.x * (c.y - d.y) + d.x * (b.y - a.y) + c.x * (a.y - b.y);
    if (denom == 0.0f)
        return '0';
    char code = '?';
    float num = a.x * (d.y - c.y) + c.x * (a.y - d.y) + d.x * (c.y - a.y);
    if (num == 0.0f || num == denom)
        code = 'v';
    float s = num / denom;
    num = -(a.x * (c.y - b.y) + b.x * (a.y - c.y) + c.x * (b.y - a.y));
    if (num == 0.0f || num == denom)
        code = 'v';
    float t = num / denom;
    if (0.0f < s && s < 1.0f && 0.0f < t && t < 1.0f)
        code = '1';
    else if (s < 0.0f || s > 1.0f || t < 0.0f || t > 1.0f)
        code = '0';
    at->x = a.x + s * (b.x - a.x);
    at->y = a.y + s * (b.y - a.y);
    return code;
}

// A segment (the first two points of its outline) cut to the part inside a
// counter-clockwise polygon; the cut ends are written over the segment's
// own two points.
int ClipSegment(VT_FeatureSet *segment, const VT_FeatureSet *polygon, VT_ManifoldBuilder *builder)
{
    VT_FeaturePoint *s0 = segment->outline[0], *s1 = segment->outline[1];
    P2 p0 = Pt(s0), p1 = Pt(s1);
    P2 d = Sub(p1, p0);
    float tmin = 0.0f, tmax = 1.0f;
    for (int i = 0; i < polygon->outlineCount; ++i)
    {
        P2 r = Pt(polygon->outline[i]);
        P2 s = Pt(polygon->outline[(i + 1) % polygon->outlineCount]);
        P2 e = {s.y - r.y, r.x - s.x};   // the edge's outward normal
        float den = d.x * e.x + d.y * e.y;
        P2 rp = Sub(r, p0);
        float num = rp.x * e.x + rp.y * e.y;
        if (VT_Abs(den) < 0.0001f)
        {
            if (num < 0.0f)
                return 0;
            continue;
        }
        float t = num / den;
        if (den < 0.0f)
            tmin = t > tmin ? t : tmin;
        else
            tmax = t < tmax ? t : tmax;
        if (tmax < tmin)
            return 0;
    }
    VT_FeaturePoint **list = (VT_FeaturePoint **)VT_RegionAlloc(&builder->scratch, 2 * sizeof(VT_FeaturePoint *), 4);
    if (!list)
        return 0;
    P2 q0 = {p0.x + tmin * d.x, p0.y + tmin * d.y};
    P2 q1 = {p0.x + tmax * d.x, p0.y + tmax * d.y};
    VT_FeatureX(s0) = q0.x;
    VT_FeatureY(s0) = q0.y;
    VT_FeatureX(s1) = q1.x;
    VT_FeatureY(s1) = q1.y;
    list[0] = s0;
    list[1] = s1;
    builder->clipped = list;
    builder->clippedCount = 2;
    return 2;
}

// Moves a vertex within the plane by a 2-D offset, its 3-D place along.
void Nudge(VT_ManifoldBuilder *builder, VT_FeaturePoint *p, P2 by)
{
    VT_FeatureX(p) += by.x;
    VT_FeatureY(p) += by.y;
    for (int k = 0; k < 3; ++k)
        p->offset[k] += by.x * builder->u[k] + by.y * builder->v[k];
}

// Points of the clipped polygon closer than an outline edge to the last one
// kept go, and so does a last point that closes onto the first: a vertex
// nudged off a parallel edge leaves a crossing right beside it, and a
// corner held twice would be pushed on twice as hard as the others.
int DropCrowdedPoints(VT_FeaturePoint **poly, int count)
{
    auto crowded = [](VT_FeaturePoint *p, VT_FeaturePoint *q)
    {
        P2 d = Sub(Pt(p), Pt(q));
        return d.x * d.x + d.y * d.y < kOutlineEdgeSq;
    };
    int kept = 0;
    for (int i = 0; i < count; ++i)
    {
        if (kept > 0 && crowded(poly[i], poly[kept - 1]))
            continue;
        poly[kept++] = poly[i];
    }
    while (kept > 1 && crowded(poly[kept - 1], poly[0]))
        --kept;
    return kept;
}

void UseWhole(VT_ManifoldBuilder *builder, VT_FeaturePoint **poly, int count)
{
    builder->clipped = poly;
    builder->clippedCount = count;
}

// The intersection of two convex counter-clockwise polygons, walking both
// outlines at once and emitting edge crossings and the vertices that lie
// inside the other polygon.
int IntersectPolygons(VT_ManifoldBuilder *builder)
{
    VT_FeatureSet *setA = &builder->featuresA, *setB = &builder->featuresB;
    VT_FeaturePoint **P = setA->outline, **Q = setB->outline;
    int n = setA->outlineCount, m = setB->outlineCount;
    builder->clipped = nullptr;
    builder->clippedCount = 0;
    if (n < 3 || m < 3)
        return 0;

    // The gather leaves room for a polygon of VT_MAX_CLIPPED_POINTS; one
    // that would grow past it gives no polygon.
    ClipOutput out = {builder, nullptr, VT_MAX_CLIPPED_POINTS, 0, false};
    out.list = (VT_FeaturePoint **)VT_RegionAlloc(&builder->scratch, (uint32_t)out.capacity * sizeof(void *), 4);
    if (!out.list)
        return 0;

    enum Inside
    {
        UNKNOWN,
        P_IN,
        Q_IN
    } inside = UNKNOWN;
    int a = 0, b = 0, aa = 0, ba = 0, crossings = 0, nudges = 0;
    bool first = true;
    do
    {
        int a1 = (a + n - 1) % n, b1 = (b + m - 1) % m;
        P2 A = Sub(Pt(P[a]), Pt(P[a1]));
        P2 B = Sub(Pt(Q[b]), Pt(Q[b1]));
        float cross = Cross2(A, B);
        if (cross == 0.0f && nudges < n + m)
        {
            // Parallel edges: B's vertex is moved off A's edge, inwards.
            float len = sqrtf(A.x * A.x + A.y * A.y);
            if (len > 0.0f)
                Nudge(builder, Q[b], {-A.y / len * kParallelNudge, A.x / len * kParallelNudge});
            ++nudges;
            continue;
        }
        float bHA = Area2(Pt(P[a1]), Pt(P[a]), Pt(Q[b]));
        float aHB = Area2(Pt(Q[b1]), Pt(Q[b]), Pt(P[a]));
        P2 at;
        char code = SegmentCrossing(Pt(P[a1]), Pt(P[a]), Pt(Q[b1]), Pt(Q[b]), &at);
        if (code == '1' || code == 'v')
        {
            if (inside == UNKNOWN && first)
            {
                aa = ba = 0;
                first = false;
            }
            EmitCrossing(&out, at);
            ++crossings;
            if (aHB > 0.0f)
                inside = P_IN;
            else if (bHA > 0.0f)
                inside = Q_IN;
        }
        bool advanceA = cross >= 0.0f ? bHA > 0.0f : !(aHB > 0.0f);
        if (advanceA)
        {
            if (inside == P_IN)
                Emit(&out, P[a]);
            ++aa;
            a = (a + 1) % n;
        }
        else
        {
            if (inside == Q_IN)
                Emit(&out, Q[b]);
            ++ba;
            b = (b + 1) % m;
        }
    } while (!out.full && (aa < n || ba < m) && aa < 2 * n && ba < 2 * m);

    if (out.full)
        return 0;
    if (crossings == 0)
    {
        // No edge crossed: one outline holds the other, or they are apart.
        if (InsideConvex(Pt(P[0]), Q, m))
            UseWhole(builder, P, n);
        else if (InsideConvex(Pt(Q[0]), P, n))
            UseWhole(builder, Q, m);
        return builder->clippedCount;
    }
    if (crossings % 2)
    {
        // A walk that only grazed the other outline: the smaller one.
        if (Perimeter(Q, m) < Perimeter(P, n))
            UseWhole(builder, Q, m);
        else
            UseWhole(builder, P, n);
        return builder->clippedCount;
    }
    builder->clipped = out.list;
    builder->clippedCount = DropCrowdedPoints(out.list, out.count);
    return builder->clippedCount;
}
} // namespace

bool VT_FlattenFeatures(VT_FeatureSet *set, float distanceTolerance, float angleTolerance)
{
    int count = set->pointCount;
    VT_FeaturePoint **list =
        (VT_FeaturePoint **)VT_RegionAlloc(set->scratch, (uint32_t)count * sizeof(VT_FeaturePoint *), 4);
    if (!list && count > 0)
        return false;
    set->pointList = list;
    for (int i = 0; i < count; ++i)
        list[i] = &set->firstPoint[i];
    const float *N = set->gatherDirection;
    const float *ref = set->referencePoint;
    float *P = set->planeNormal;
    for (int k = 0; k < 3; ++k)
        P[k] = N[k];

    if (count == 2)
    {
        // An edge: the plane holds it, N turned perpendicular to it.
        float e[3];
        for (int k = 0; k < 3; ++k)
            e[k] = list[1]->offset[k] - list[0]->offset[k];
        float ee = VT_Dot3(e, e);
        if (ee > VT_FEATURE_AT_REFERENCE_SQ)
        {
            float s = VT_Dot3(e, N) / ee;
            float q[3] = {N[0] - s * e[0], N[1] - s * e[1], N[2] - s * e[2]};
            if (VT_Dot3(q, q) > VT_FEATURE_AT_REFERENCE_SQ)
            {
                for (int k = 0; k < 3; ++k)
                    P[k] = q[k];
            }
        }
        for (int i = 0; i < 2; ++i)
        {
            for (int k = 0; k < 3; ++k)
                list[i]->offset[k] += ref[k];
        }
        return true;
    }

    // Widest angles first; the points at the reference point (measure 2)
    // lead and take no part in choosing the plane.
    SortPoints(list, count, [](VT_FeaturePoint *x, VT_FeaturePoint *y) { return x->measure > y->measure; });
    float best = kPlaneCosSqFloor;
    for (int i = 0; i < count && list[i]->measure >= best; ++i)
    {
        VT_FeaturePoint *d = list[i];
        if (d->measure > 1.5f)
            continue;
        for (int j = i + 1; j < count && d->measure >= best && list[j]->measure >= best; ++j)
        {
            float c[3];
            VT_Cross3(d->offset, list[j]->offset, c);
            float cc = VT_Dot3(c, c);
            if (!(cc > VT_FEATURE_AT_REFERENCE_SQ))
                continue;
            float cn = VT_Dot3(c, N);
            float w = cn * cn / cc;
            if (!(w > best))
                continue;
            if (cn < 0.0f)
            {
                for (float &x : c)
                    x = -x;
            }
            bool holds = true;
            for (int k = 0; k < count && list[k]->measure >= w; ++k)
            {
                const float *C = list[k]->offset;
                float D = VT_Dot3(c, C);
                float under = D * D / cc;
                if (D < 0.0f && under > kUnderPlaneSq && under > kUnderPlaneRelative * VT_Dot3(C, C))
                {
                    holds = false;
                    break;
                }
            }
            if (holds)
            {
                for (int k = 0; k < 3; ++k)
                    P[k] = c[k];
                best = w;
            }
        }
    }

    // Keep the points near the plane, laid onto it.
    float PP = VT_Dot3(P, P);
    float dd = distanceTolerance * distanceTolerance;
    int kept = 0;
    for (int i = 0; i < count; ++i)
    {
        VT_FeaturePoint *p = list[i];
        float pc = VT_Dot3(P, p->offset);
        float off = pc * pc / PP;
        if (!(dd >= off || angleTolerance * VT_Dot3(p->offset, p->offset) >= off))
            continue;
        float s = pc / PP;
        for (int k = 0; k < 3; ++k)
            p->offset[k] = p->offset[k] - s * P[k] + ref[k];
        list[kept++] = p;
    }
    set->pointCount = kept;
    return true;
}

void VT_ContactFrame(const float *n, float *u, float *v)
{
    float axis[3] = {0.0f, 0.0f, 0.0f};
    float s;
    if (VT_Abs(n[0]) < 0.8f)
    {
        axis[0] = 1.0f;
        s = n[0];
    }
    else
    {
        axis[1] = 1.0f;
        s = n[1];
    }
    float t[4] = {axis[0] - s * n[0], axis[1] - s * n[1], axis[2] - s * n[2], 0.0f};
    VT_Vec3Normalize(v, t);
    VT_Cross3(v, n, u);
}

void VT_ProjectFeatures(VT_FeatureSet *set, const float *u, const float *v)
{
    for (int i = 0; i < set->pointCount; ++i)
    {
        VT_FeaturePoint *p = set->pointList[i];
        float x = VT_Dot3(p->offset, u);
        float y = VT_Dot3(p->offset, v);
        VT_FeatureX(p) = x;
        VT_FeatureY(p) = y;
    }
}

bool VT_OutlineFeatures(VT_FeatureSet *set)
{
    int n = set->pointCount;
    VT_FeaturePoint **list = set->pointList;
    set->outlineCount = 0;
    VT_FeaturePoint **hull =
        (VT_FeaturePoint **)VT_RegionAlloc(set->scratch, (uint32_t)(2 * n + 1) * sizeof(VT_FeaturePoint *), 4);
    set->outline = hull;
    if (!hull)
        return false;
    if (n == 0)
        return true;
    SortPoints(list, n,
               [](VT_FeaturePoint *p, VT_FeaturePoint *q) {
                   return VT_FeatureX(p) < VT_FeatureX(q) ||
                          (VT_FeatureX(p) == VT_FeatureX(q) && VT_FeatureY(p) < VT_FeatureY(q));
               });
    // Andrew's monotone chain: the lower chain, then the upper one back.
    int k = 0;
    for (int i = 0; i < n; ++i)
    {
        while (k >= 2 && !Turns(hull[k - 2], hull[k - 1], list[i]))
            --k;
        hull[k++] = list[i];
    }
    for (int i = n - 2, lower = k + 1; i >= 0; --i)
    {
        while (k >= lower && !Turns(hull[k - 2], hull[k - 1], list[i]))
            --k;
        hull[k++] = list[i];
    }
    int count = n > 1 ? k - 1 : n;
    if (count == 2)
    {
        P2 d = Sub(Pt(hull[1]), Pt(hull[0]));
        if (d.x * d.x + d.y * d.y < kOutlineEdgeSq)
            count = 1;
    }
    set->outlineCount = count;
    return true;
}

int VT_ClipOutlines(VT_ManifoldBuilder *builder)
{
    builder->clipped = nullptr;
    builder->clippedCount = 0;
    if (builder->featuresA.outlineCount == 2)
        return ClipSegment(&builder->featuresA, &builder->featuresB, builder);
    if (builder->featuresB.outlineCount == 2)
        return ClipSegment(&builder->featuresB, &builder->featuresA, builder);
    return IntersectPolygons(builder);
}

void VT_ReduceClipped(VT_ManifoldBuilder *builder, const float *g)
{
    VT_FeaturePoint **poly = builder->clipped;
    int count = builder->clippedCount;
    if (count <= VT_MAX_MANIFOLD_POINTS)
        return;
    VT_FeaturePoint *deepest = poly[0];
    float depth = g[0] * VT_FeatureX(poly[0]) + g[1] * VT_FeatureY(poly[0]);
    for (int i = 1; i < count; ++i)
    {
        float d = g[0] * VT_FeatureX(poly[i]) + g[1] * VT_FeatureY(poly[i]);
        if (d < depth)
        {
            depth = d;
            deepest = poly[i];
        }
    }
    // Drop the corner that spans the least area with its two neighbours.
    while (count > VT_MAX_MANIFOLD_POINTS)
    {
        int drop = -1;
        float least = 0.0f;
        for (int i = 0; i < count; ++i)
        {
            if (poly[i] == deepest)
                continue;
            P2 prev = Pt(poly[(i + count - 1) % count]);
            P2 next = Pt(poly[(i + 1) % count]);
            float area = VT_Abs(Cross2(Sub(next, prev), Sub(Pt(poly[i]), prev)));
            if (drop < 0 || area < least)
            {
                drop = i;
                least = area;
            }
        }
        for (int i = drop; i + 1 < count; ++i)
            poly[i] = poly[i + 1];
        --count;
    }
    builder->clippedCount = count;
}
