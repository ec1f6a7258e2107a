// Box against box: the fifteen separating axes of two boxes (three face
// normals of each, nine edge crossings), the features of each box that the
// chosen axis leaves touching, those clipped against each other in the
// contact plane into up to four points on the two contact planes, and the
// manifold finished as the distance search's manifolds are. Everything is
// worked in box A's shape frame, and the clipping relative to a corner at
// the contact, so that a wide floor box far from the origin costs no
// precision. The loops over a box's three axes and eight corners are
// unrolled (GCC unroll): the optimizer leaves most of them rolled, and
// their counters and indexed loads were a tenth of every pair's time.
#include "physics/vt/vt_manifold_clip.h"

#include <math.h>
#include <string.h>

#include <type_traits>

namespace
{
// What a candidate's query asks of the pair: contact within this distance.
constexpr float kContactDistance = 1.02f;
// The manifold builder's measures: contact planes a skin off each shape
// towards the other, the overlap at which the gather tolerances are widest,
// and the closing speed (units a sub-step) under which the time of impact
// stays 1.
constexpr float kSkin = 0.34f;
constexpr float kDeepOverlap = 10.2f;
constexpr float kClosingFloor = -0.17f;
// An axis of a later kind (B's faces after A's, edge crossings after faces)
// is taken only when it separates the boxes by this much more: two boxes
// face to face keep one reference face from one step to the next.
constexpr float kAxisPreference = 0.005f;
// Edges closer to parallel than this (the squared sine) make no axis.
constexpr float kParallelSq = 1.0e-6f;
// For boxes apart, a nearest feature counts only when it lies within this
// of the face or the edge it was measured against: past it the nearest
// points are corners that no axis measures.
constexpr float kFeatureSlack = 0.01f;
// Points of the clipped polygon closer than this (squared) are one.
constexpr float kSamePointSq = 1.0e-8f;
// The builder's outline rule: corners kept only where both edges are longer
// than 0.34 and the outline turns by more than 1 degree (squared sine).
constexpr float kOutlineEdgeSq = 0.1156f;
constexpr float kOutlineSinSq = 0.0003045865f;
constexpr int kMaxPolygon = 16;
// The small steps of a pair (points moved between frames, the features and
// their projections) are built into the pair's code: left out of line they
// cost a call with its arguments on the stack for a handful of products.

VT_BoxShapeFn vt_boxShape;

struct Box
{
    float c[3];
    float h[3];
};

// The pair in A's shape frame: B's axes and centre there, and the centre
// offset from A's to B's.
struct Pair
{
    Box a, b;
    float rb[3][3];
    float tb[3];
    float pb[3];
    float d[3];
};

enum AxisKind
{
    AXIS_FACE_A,
    AXIS_FACE_B,
    AXIS_EDGES,
};

struct Axis
{
    int kind;
    int i, j;     // A's axis, B's axis (faces use the one of their box)
    float sep;    // positive: apart
    float n[4];   // unit, from B to A
};

// The touching feature of one box: a corner, a segment (two corners) or a
// face (three or four of its corners in a cycle), in A's frame, with the
// normal of the plane it lies in (pointing into its box).
struct Feature
{
    int count;
    float points[4][3];
    float plane[3];
};

inline void Set3(float *out, float x, float y, float z)
{
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

inline void Copy3(float *out, const float *v)
{
    Set3(out, v[0], v[1], v[2]);
}

inline float Clamp01(float x)
{
    return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x);
}

inline float Clamp(float x, float lo, float hi)
{
    return x < lo ? lo : (x > hi ? hi : x);
}

const VT_Transform kIdentity = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 0}};

const float (*OrIdentity(const float (*t)[4]))[4]
{
    return t ? t : kIdentity;
}

[[gnu::always_inline]] inline void TransformPoint(const float (*t)[4], const float *p, float *out)
{
    float r[3];
    VT_RotateVector(t, p, r);
#pragma GCC unroll 8
    for (int k = 0; k < 3; ++k)
        out[k] = r[k] + t[3][k];
}

// Into the frame of a pose whose rotation rows are orthonormal.
[[gnu::always_inline]] inline void InverseRotate(const float (*t)[4], const float *v, float *out)
{
    Set3(out, VT_Dot3(t[0], v), VT_Dot3(t[1], v), VT_Dot3(t[2], v));
}

// The pose of frame S (mapped to the world by s) in frame B (by b).
void RelativePose(const float (*s)[4], const float (*b)[4], VT_Transform out)
{
#pragma GCC unroll 8
    for (int i = 0; i < 3; ++i)
    {
        InverseRotate(b, s[i], out[i]);
        out[i][3] = 0.0f;
    }
    float d[3] = {s[3][0] - b[3][0], s[3][1] - b[3][1], s[3][2] - b[3][2]};
    InverseRotate(b, d, out[3]);
    out[3][3] = 0.0f;
}

// A point of B's shape frame in A's.
[[gnu::always_inline]] inline void PointOfB(const Pair &p, const float *local, float *out)
{
#pragma GCC unroll 8
    for (int k = 0; k < 3; ++k)
        out[k] = p.tb[k] + local[0] * p.rb[0][k] + local[1] * p.rb[1][k] + local[2] * p.rb[2][k];
}

void MakePair(const float (*ta)[4], const float (*tb)[4], const Box &a, const Box &b, Pair *p)
{
    p->a = a;
    p->b = b;
#pragma GCC unroll 8
    for (int i = 0; i < 3; ++i)
        InverseRotate(ta, tb[i], p->rb[i]);
    float d[3] = {tb[3][0] - ta[3][0], tb[3][1] - ta[3][1], tb[3][2] - ta[3][2]};
    InverseRotate(ta, d, p->tb);
    PointOfB(*p, b.c, p->pb);
#pragma GCC unroll 8
    for (int k = 0; k < 3; ++k)
        p->d[k] = p->pb[k] - a.c[k];
}

// Outcome of the axis search.
enum Search
{
    SEARCH_TOUCHING,    // within the contact distance on the best axis
    SEARCH_APART,       // apart on an axis over the whole sweep
    SEARCH_MAY_CLOSE,   // apart now, but the sweep may close the gap
};

// The axis of least overlap (or widest gap) of the fifteen: A's face
// normals, B's, and the crossings of an edge of each. A sweep s (A's
// displacement less B's, A's frame) that keeps the boxes apart along some
// axis ends the search at once.
Search FindAxis(const Pair &p, const float *sweep, Axis *best)
{
    // c[i][j]: A's axis i against B's axis j, and its size; d along B's axes.
    float c[3][3], ac[3][3], dB[3];
#pragma GCC unroll 8
    for (int i = 0; i < 3; ++i)
    {
#pragma GCC unroll 8
        for (int j = 0; j < 3; ++j)
        {
            c[i][j] = p.rb[j][i];
            ac[i][j] = VT_Abs(c[i][j]);
        }
    }
#pragma GCC unroll 8
    for (int j = 0; j < 3; ++j)
        dB[j] = VT_Dot3(p.d, p.rb[j]);

    bool mayClose = false;
    int kind = -1, bestI = 0, bestJ = 0;
    float bestSep = 0.0f, bestDist = 0.0f, bestLength = 1.0f;
    float bestL[3] = {};
    auto take = [&](int axisKind, int i, int j, const float *L, float length, float dist, float sep)
    {
        kind = axisKind;
        bestI = i;
        bestJ = j;
        bestSep = sep;
        bestDist = dist;
        bestLength = length;
        Copy3(bestL, L);
    };
    // A moves by the sweep against B: its gap x along L (|L| = length)
    // grows by the sweep along n, from B to A. True when it stays past the
    // contact distance over the whole sweep.
    auto staysApart = [&](const float *L, float length, float dist, float x)
    {
        float closing = (dist > 0.0f ? -1.0f : 1.0f) * VT_Dot3(sweep, L);
        if (x + (closing < 0.0f ? closing : 0.0f) > kContactDistance * length)
            return true;
        mayClose = true;
        return false;
    };
    // The face normals: unit axes, the gap x = |dist| - rA - rB itself.
    auto face = [&](int axisKind, int i, int j, const float *L, float dist, float rA, float rB)
    {
        float sep = VT_Abs(dist) - rA - rB;
        if (sep > kContactDistance && staysApart(L, 1.0f, dist, sep))
            return true;
        if (kind < 0 || sep > bestSep + (axisKind != kind ? kAxisPreference : 0.0f))
            take(axisKind, i, j, L, 1.0f, dist, sep);
        return false;
    };
#pragma GCC unroll 8
    for (int i = 0; i < 3; ++i)
    {
        float L[3] = {i == 0 ? 1.0f : 0.0f, i == 1 ? 1.0f : 0.0f, i == 2 ? 1.0f : 0.0f};
        float rB = p.b.h[0] * ac[i][0] + p.b.h[1] * ac[i][1] + p.b.h[2] * ac[i][2];
        if (face(AXIS_FACE_A, i, -1, L, p.d[i], p.a.h[i], rB))
            return SEARCH_APART;
    }
#pragma GCC unroll 8
    for (int j = 0; j < 3; ++j)
    {
        float rA = p.a.h[0] * ac[0][j] + p.a.h[1] * ac[1][j] + p.a.h[2] * ac[2][j];
        if (face(AXIS_FACE_B, -1, j, p.rb[j], dB[j], rA, p.b.h[j]))
            return SEARCH_APART;
    }
    // One edge crossing, A's axis i against B's axis j; the nine are made
    // with their indices known to the compiler, in the order i, then j.
    auto edges = [&](auto I, auto J)
    {
        constexpr int i = decltype(I)::value, j = decltype(J)::value;
        constexpr int i1 = (i + 1) % 3, i2 = (i + 2) % 3, j1 = (j + 1) % 3, j2 = (j + 2) % 3;
        // L = e_i x b_j has components i1 and i2 only; on B's other two
        // axes it is e_i . (b_j x b_l), so its size there is |c[i][m]|
        // for the third axis m.
        float L[3];
        L[i] = 0.0f;
        L[i1] = -c[i2][j];
        L[i2] = c[i1][j];
        float ll = L[i1] * L[i1] + L[i2] * L[i2];
        if (!(ll > kParallelSq))
            return false;
        float rA = p.a.h[i1] * ac[i2][j] + p.a.h[i2] * ac[i1][j];
        float rB = p.b.h[j1] * ac[i][j2] + p.b.h[j2] * ac[i][j1];
        float dist = p.d[i1] * L[i1] + p.d[i2] * L[i2];
        // The gap along the unit axis is x / |L|; it is compared squared
        // against the best so far and the contact distance, and |L| is
        // only taken for an axis that wins or that parts the boxes.
        float x = VT_Abs(dist) - rA - rB;
        float xx = x * x;
        if (x > 0.0f && xx > kContactDistance * kContactDistance * ll && staysApart(L, sqrtf(ll), dist, x))
            return true;
        float bar = bestSep + (kind != AXIS_EDGES ? kAxisPreference : 0.0f);
        float barSq = bar * bar * ll;
        bool wins = bar < 0.0f ? (x >= 0.0f || xx < barSq) : (x > 0.0f && xx > barSq);
        if (wins)
        {
            float length = sqrtf(ll);
            take(AXIS_EDGES, i, j, L, length, dist, x / length);
        }
        return false;
    };
    using I0 = std::integral_constant<int, 0>;
    using I1 = std::integral_constant<int, 1>;
    using I2 = std::integral_constant<int, 2>;
    if (edges(I0(), I0()) || edges(I0(), I1()) || edges(I0(), I2()) || edges(I1(), I0()) || edges(I1(), I1()) ||
        edges(I1(), I2()) || edges(I2(), I0()) || edges(I2(), I1()) || edges(I2(), I2()))
        return SEARCH_APART;
    best->kind = kind;
    best->i = bestI;
    best->j = bestJ;
    best->sep = bestSep;
    float scale = (bestDist > 0.0f ? -1.0f : 1.0f) / bestLength;
    Set3(best->n, bestL[0] * scale, bestL[1] * scale, bestL[2] * scale);
    best->n[3] = 0.0f;
    if (bestSep > kContactDistance)
        return mayClose ? SEARCH_MAY_CLOSE : SEARCH_APART;
    return SEARCH_TOUCHING;
}

// The corner of a box farthest along -N (the box's frame): the one
// nearest the other box when N points into this one.
void SupportCorner(const Box &box, const float *N, float *out)
{
#pragma GCC unroll 8
    for (int i = 0; i < 3; ++i)
        out[i] = box.c[i] + (N[i] > 0.0f ? -box.h[i] : box.h[i]);
}

// A face of a box as the feature: axis k's side (1: +h), its corners in a
// cycle, its normal into the box; only the corners in `taken` (all when 0xff).
[[gnu::always_inline]] inline void FaceFeature(const Box &box, int k, int side, uint32_t taken, Feature *f)
{
    int i = (k + 1) % 3, j = (k + 2) % 3;
    const int cycle[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    f->count = 0;
#pragma GCC unroll 8
    for (const int *ij : cycle)
    {
        int s = (side << k) | (ij[0] << i) | (ij[1] << j);
        if (!((taken >> s) & 1))
            continue;
        float *out = f->points[f->count++];
#pragma GCC unroll 8
        for (int a = 0; a < 3; ++a)
            out[a] = box.c[a] + ((s >> a) & 1 ? box.h[a] : -box.h[a]);
    }
    Set3(f->plane, 0.0f, 0.0f, 0.0f);
    f->plane[k] = side ? -1.0f : 1.0f;
}

// The box's touching feature as the builder's gather and flattening find
// it (the box's frame): each corner within the depth tolerance of the
// reference point along the gather direction N (into the box), or within
// the angle tolerance of the plane through it; one or two corners are the
// feature, three or more are laid onto the face that holds three of them
// and faces the other box most squarely (the corners it holds, in a cycle).
[[gnu::always_inline]] inline void GatherFeature(const Box &box, const float *ref, const float *N, float distanceTolerance, float angleTolerance,
                   Feature *f)
{
    // Corner s has coordinate i at +h when bit i of s is set: its depth a
    // and squared distance b from the reference point add up axis by axis.
    float da[3][2], db[3][2];
#pragma GCC unroll 8
    for (int i = 0; i < 3; ++i)
    {
        float lo = box.c[i] - box.h[i] - ref[i], hi = box.c[i] + box.h[i] - ref[i];
        da[i][0] = N[i] * lo;
        da[i][1] = N[i] * hi;
        db[i][0] = lo * lo;
        db[i][1] = hi * hi;
    }
    uint32_t taken = 0;
#pragma GCC unroll 8
    for (int s = 0; s < 8; ++s)
    {
        int x = s & 1, y = (s >> 1) & 1, z = (s >> 2) & 1;
        float a = da[0][x] + da[1][y] + da[2][z];
        float b = db[0][x] + db[1][y] + db[2][z];
        if (a <= distanceTolerance || a * a <= angleTolerance * b)
            taken |= 1u << s;
    }
    int support = (N[0] > 0.0f ? 0 : 1) | (N[1] > 0.0f ? 0 : 2) | (N[2] > 0.0f ? 0 : 4);
    taken |= 1u << support;
    int count = __builtin_popcount(taken);

    auto corner = [&](int s, float *out)
    {
#pragma GCC unroll 8
        for (int i = 0; i < 3; ++i)
            out[i] = box.c[i] + ((s >> i) & 1 ? box.h[i] : -box.h[i]);
    };
    Copy3(f->plane, N);
    corner(support, f->points[0]);
    f->count = 1;
    if (count == 2)
    {
        // A segment: the plane holds it, N turned perpendicular to it (a box
        // flat along that axis has only the corner).
        int other = __builtin_ctz(taken & ~(1u << support));
        corner(other, f->points[1]);
        float e[3] = {f->points[1][0] - f->points[0][0], f->points[1][1] - f->points[0][1],
                      f->points[1][2] - f->points[0][2]};
        float ee = VT_Dot3(e, e);
        if (!(ee > kSamePointSq))
            return;
        float t = VT_Dot3(e, N) / ee;
#pragma GCC unroll 8
        for (int i = 0; i < 3; ++i)
            f->plane[i] = N[i] - t * e[i];
        f->count = 2;
        return;
    }
    if (count < 3)
        return;
    // The face: axis k, side, and the cosine of its inward normal with N,
    // which must pass 70 degrees as the flattening's planes must.
    static const uint32_t kSideCorners[3][2] = {{0x55, 0xaa}, {0x33, 0xcc}, {0x0f, 0xf0}};
    const float cosFloor = 0.34202014f * sqrtf(VT_Dot3(N, N));
    int bestAxis = -1, bestSide = 0;
    float bestCos = cosFloor;
#pragma GCC unroll 8
    for (int k = 0; k < 3; ++k)
    {
#pragma GCC unroll 8
        for (int side = 0; side < 2; ++side)
        {
            float c = side ? -N[k] : N[k];   // the inward normal is -e_k on the + side
            if (c > bestCos && __builtin_popcount(taken & kSideCorners[k][side]) >= 3)
            {
                bestAxis = k;
                bestSide = side;
                bestCos = c;
            }
        }
    }
    if (bestAxis >= 0)
        FaceFeature(box, bestAxis, bestSide, taken, f);
}

struct P2
{
    float x, y;
};

inline float Cross2(P2 a, P2 b)
{
    return a.x * b.y - a.y * b.x;
}

inline P2 Sub(P2 a, P2 b)
{
    return {a.x - b.x, a.y - b.y};
}

inline bool SamePlace(P2 a, P2 b)
{
    P2 d = Sub(a, b);
    return d.x * d.x + d.y * d.y < kSamePointSq;
}

struct Polygon
{
    P2 p[kMaxPolygon];
    int count;

    void Add(P2 q)
    {
        if (count > 0 && SamePlace(p[count - 1], q))
            return;
        if (count < kMaxPolygon)
            p[count++] = q;
    }
};

// A feature's corners in the contact frame, counter-clockwise.
[[gnu::always_inline]] inline void Project(const Feature &f, const float *origin, const float *u, const float *v, Polygon *out)
{
    out->count = 0;
    for (int i = 0; i < f.count; ++i)
    {
        float d[3] = {f.points[i][0] - origin[0], f.points[i][1] - origin[1], f.points[i][2] - origin[2]};
        out->Add({VT_Dot3(d, u), VT_Dot3(d, v)});
    }
    if (out->count > 2)
    {
        float area = 0.0f;
        for (int i = 0; i < out->count; ++i)
            area += Cross2(out->p[i], out->p[(i + 1) % out->count]);
        for (int i = 0, j = out->count - 1; area < 0.0f && i < j; ++i, --j)
        {
            P2 t = out->p[i];
            out->p[i] = out->p[j];
            out->p[j] = t;
        }
    }
}

// The part of segment s (two points) inside the convex counter-clockwise
// polygon; the ends kept, or none.
void ClipSegment(const Polygon &s, const Polygon &polygon, Polygon *out)
{
    out->count = 0;
    P2 a = s.p[0], e = Sub(s.p[1], s.p[0]);
    float t0 = 0.0f, t1 = 1.0f;
    for (int i = 0; i < polygon.count; ++i)
    {
        P2 q = polygon.p[i], edge = Sub(polygon.p[(i + 1) % polygon.count], q);
        // Inside: cross(edge, x - q) >= 0 along x = a + t e.
        float f0 = Cross2(edge, Sub(a, q));
        float df = Cross2(edge, e);
        if (df == 0.0f)
        {
            if (f0 < 0.0f)
                return;
            continue;
        }
        float t = -f0 / df;
        if (df > 0.0f)
            t0 = t > t0 ? t : t0;
        else
            t1 = t < t1 ? t : t1;
        if (t0 > t1)
            return;
    }
    out->Add({a.x + t0 * e.x, a.y + t0 * e.y});
    out->Add({a.x + t1 * e.x, a.y + t1 * e.y});
}

// The intersection of two convex counter-clockwise polygons: the subject
// cut by each edge of the clip in turn. An edge that has every point inside
// leaves the polygon as it is (its points already stand apart from their
// neighbours), so that pass copies nothing; the points are written only
// when an edge cuts, each pass into the buffer the last one did not use.
void ClipPolygons(const Polygon &subject, const Polygon &clip, Polygon *out)
{
    Polygon spare;
    const P2 *a = subject.p;
    int n = subject.count;
    float f[kMaxPolygon];
    for (int i = 0; i < clip.count && n > 0; ++i)
    {
        P2 q = clip.p[i], edge = Sub(clip.p[i + 1 < clip.count ? i + 1 : 0], q);
        bool inside = true;
        for (int k = 0; k < n; ++k)
        {
            f[k] = Cross2(edge, Sub(a[k], q));
            inside = inside && f[k] >= 0.0f;
        }
        if (!inside)
        {
            Polygon *b = a == out->p ? &spare : out;
            b->count = 0;
            P2 x = a[n - 1];
            float fx = f[n - 1];
            for (int k = 0; k < n; ++k)
            {
                P2 y = a[k];
                float fy = f[k];
                if ((fx >= 0.0f) != (fy >= 0.0f))
                {
                    float t = fx / (fx - fy);
                    b->Add({x.x + t * (y.x - x.x), x.y + t * (y.y - x.y)});
                }
                if (fy >= 0.0f)
                    b->Add(y);
                x = y;
                fx = fy;
            }
            a = b->p;
            n = b->count;
        }
        if (n > 1 && SamePlace(a[0], a[n - 1]))
            --n;
    }
    if (a != out->p)
        memcpy(out->p, a, (size_t)n * sizeof(P2));
    out->count = n;
}

// The clipped polygon's corners made as the builder's outlines make theirs:
// no edge shorter than 0.34 and no corner where the outline turns by less
// than a degree, so that no two points of a manifold stand where one would
// (each takes the warm start of the old point nearest to it, and two on one
// place would both take its whole impulse). Corners go one at a time, each
// judged against the neighbours still kept: the one that goes is, of those
// on a short edge or on a straight run, the one nearest the line through
// its two neighbours. Two boxes face to face and slightly turned cut each
// corner of the face into a close pair; the pair's true corner stays (a walk
// that judged each corner against its neighbours before any went dropped
// both and left the face on three points).
void Simplify(Polygon *poly)
{
    int n = poly->count;
    P2 *p = poly->p;
    while (n > 2)
    {
        int drop = -1;
        float least = 0.0f;
        for (int i = 0; i < n; ++i)
        {
            P2 prev = p[i ? i - 1 : n - 1], here = p[i], next = p[i + 1 < n ? i + 1 : 0];
            P2 e1 = Sub(here, prev), e2 = Sub(next, here);
            float l1 = e1.x * e1.x + e1.y * e1.y, l2 = e2.x * e2.x + e2.y * e2.y;
            float cross = Cross2(e1, e2);
            bool close = l1 < kOutlineEdgeSq || l2 < kOutlineEdgeSq;
            bool straight = e1.x * e2.x + e1.y * e2.y > 0.0f && cross * cross <= kOutlineSinSq * l1 * l2;
            if (!close && !straight)
                continue;
            // Its squared distance from the line through its neighbours.
            P2 chord = Sub(next, prev);
            float cc = chord.x * chord.x + chord.y * chord.y;
            float area = Cross2(chord, e1);
            float height = cc > kSamePointSq ? area * area / cc : l1;
            if (drop < 0 || height < least)
            {
                drop = i;
                least = height;
            }
        }
        if (drop < 0)
            break;
        for (int i = drop; i + 1 < n; ++i)
            p[i] = p[i + 1];
        --n;
    }
    if (n == 2)
    {
        P2 e = Sub(p[1], p[0]);
        if (e.x * e.x + e.y * e.y < kOutlineEdgeSq)
            n = 1;
    }
    poly->count = n;
}

// Two faces hold each other on four points: the deepest along the 2-D depth
// direction g, and of the rest the corners that span the most area with
// their neighbours (the manifold builder keeps five; a fifth point of a
// face on a face adds a row to every sweep and little support).
constexpr int kFacePoints = 4;

void Reduce(Polygon *poly, P2 g)
{
    int count = poly->count;
    if (count <= kFacePoints)
        return;
    int deepest = 0;
    float depth = g.x * poly->p[0].x + g.y * poly->p[0].y;
    for (int i = 1; i < count; ++i)
    {
        float d = g.x * poly->p[i].x + g.y * poly->p[i].y;
        if (d < depth)
        {
            depth = d;
            deepest = i;
        }
    }
    while (count > kFacePoints)
    {
        int drop = -1;
        float least = 0.0f;
        for (int i = 0; i < count; ++i)
        {
            if (i == deepest)
                continue;
            P2 prev = poly->p[(i + count - 1) % count], next = poly->p[(i + 1) % count];
            float area = VT_Abs(Cross2(Sub(next, prev), Sub(poly->p[i], prev)));
            if (drop < 0 || area < least)
            {
                drop = i;
                least = area;
            }
        }
        for (int i = drop; i + 1 < count; ++i)
            poly->p[i] = poly->p[i + 1];
        if (deepest > drop)
            --deepest;
        --count;
    }
    poly->count = count;
}

// The nearest points of A's edge (through pa along ea, half length ha) and
// B's (pb, eb, hb), each within its edge; false when the lines' own nearest
// points lie past an edge's end by more than the slack.
bool EdgeWitnesses(const float *pa, const float *ea, float ha, const float *pb, const float *eb, float hb, float *wa,
                   float *wb)
{
    float r[3] = {pa[0] - pb[0], pa[1] - pb[1], pa[2] - pb[2]};
    float b = VT_Dot3(ea, eb), dd = VT_Dot3(ea, r), ee = VT_Dot3(eb, r);
    float denom = 1.0f - b * b;
    float s = denom > kParallelSq ? (b * ee - dd) / denom : 0.0f;
    float t = ee + s * b;
    bool inside = VT_Abs(s) <= ha + kFeatureSlack && VT_Abs(t) <= hb + kFeatureSlack;
    s = Clamp(s, -ha, ha);
    t = Clamp(t, -hb, hb);
#pragma GCC unroll 8
    for (int k = 0; k < 3; ++k)
    {
        wa[k] = pa[k] + s * ea[k];
        wb[k] = pb[k] + t * eb[k];
    }
    return inside;
}

// Whether a point (A's frame) lies over a face of a box: within its half
// extents, with the slack, along the two axes other than k. B's box is
// reached through the pair.
bool OverFaceOfA(const Pair &p, const float *point, int k)
{
#pragma GCC unroll 8
    for (int i = 0; i < 3; ++i)
    {
        if (i != k && VT_Abs(point[i] - p.a.c[i]) > p.a.h[i] + kFeatureSlack)
            return false;
    }
    return true;
}

bool OverFaceOfB(const Pair &p, const float *point, int k)
{
    float d[3] = {point[0] - p.pb[0], point[1] - p.pb[1], point[2] - p.pb[2]};
#pragma GCC unroll 8
    for (int j = 0; j < 3; ++j)
    {
        if (j != k && VT_Abs(VT_Dot3(d, p.rb[j])) > p.b.h[j] + kFeatureSlack)
            return false;
    }
    return true;
}

// The witness points on each box (A's frame), from the nearest corners sa
// and sb and the axis: their difference is the separation along n. False
// when the boxes are apart and their nearest points are not on the
// features the axis measured.
bool Witnesses(const Pair &p, const Axis &axis, const float *sa, const float *sb, float *wa, float *wb)
{
    const float *n = axis.n;
    if (axis.kind == AXIS_FACE_A)
    {
        Copy3(wb, sb);
#pragma GCC unroll 8
        for (int k = 0; k < 3; ++k)
            wa[k] = wb[k] + axis.sep * n[k];
        return axis.sep <= 0.0f || OverFaceOfA(p, wb, axis.i);
    }
    if (axis.kind == AXIS_FACE_B)
    {
        Copy3(wa, sa);
#pragma GCC unroll 8
        for (int k = 0; k < 3; ++k)
            wb[k] = wa[k] - axis.sep * n[k];
        return axis.sep <= 0.0f || OverFaceOfB(p, wa, axis.j);
    }
    // The two edges through the nearest corners, along the axis's edges.
    float pa[3], pb[3], ea[3] = {0.0f, 0.0f, 0.0f};
    Copy3(pa, sa);
    pa[axis.i] = p.a.c[axis.i];
    ea[axis.i] = 1.0f;
    const float *eb = p.rb[axis.j];
    float along = VT_Dot3(eb, sb) - VT_Dot3(eb, p.pb);
#pragma GCC unroll 8
    for (int k = 0; k < 3; ++k)
        pb[k] = sb[k] - along * eb[k];
    bool inside = EdgeWitnesses(pa, ea, p.a.h[axis.i], pb, eb, p.b.h[axis.j], wa, wb);
    return axis.sep <= 0.0f || inside;
}

VT_Manifold *CarveManifold(VT_ManifoldBuilder *builder, int points)
{
    uint32_t size = sizeof(VT_Manifold) + (uint32_t)points * (2 * 4 * sizeof(float) + sizeof(VT_ManifoldCache));
    VT_Manifold *m = (VT_Manifold *)VT_RegionAlloc(&builder->manifoldArena, size, 16);
    if (!m)
        return nullptr;
    memset(m, 0, sizeof(*m));
    m->pointCount = points;
    return m;
}

// The pair's distance-search cache learns the normal, as a query that found
// contact leaves it (its simplex, not made here, is dropped).
void MarkCache(VT_GjkCache *cache, const float (*transformA)[4], const float *n)
{
    if (!cache)
        return;
    float world[3];
    VT_RotateVector(transformA, n, world);
    Set3(cache->direction, world[0], world[1], world[2]);
    cache->direction[3] = 0.0f;
    cache->flags = (cache->flags & ~(uint32_t)VT_GJK_CACHE_SIMPLEX) | VT_GJK_CACHE_USED | VT_GJK_CACHE_DIRECTION;
}
}   // namespace

void VT_SetBoxShapeCallback(VT_BoxShapeFn callback)
{
    vt_boxShape = callback;
}

VT_BoxShapeFn VT_GetBoxShapeCallback()
{
    return vt_boxShape;
}

bool VT_BoxBoxCollideCandidate(VT_ManifoldBuilder *builder, VT_Candidate *candidate)
{
    const VT_BoxShapeFn boxOf = vt_boxShape;
    const VT_Proxy *proxyA = candidate->proxyA;
    const VT_Proxy *proxyB = candidate->proxyB;
    Box a, b;
    if (!boxOf || !proxyA->shape || !proxyB->shape || !boxOf(proxyA->shape, a.c, a.h) ||
        !boxOf(proxyB->shape, b.c, b.h))
        return false;
    const float(*ta)[4] = OrIdentity(proxyA->worldTransform);
    const float(*tb)[4] = OrIdentity(proxyB->worldTransform);
    Pair p;
    MakePair(ta, tb, a, b, &p);

    float sweep[4] = {};
    {
        float d[3] = {}, e[3] = {};
        if (proxyA->body)
            Copy3(d, proxyA->body->displacement);
        if (proxyB->body)
            Copy3(e, proxyB->body->displacement);
        float rel[3] = {d[0] - e[0], d[1] - e[1], d[2] - e[2]};
        InverseRotate(ta, rel, sweep);
    }

    Axis axis;
    Search found = FindAxis(p, sweep, &axis);
    if (found == SEARCH_MAY_CLOSE)
        return false;
    if (found == SEARCH_APART)
    {
        if (candidate->cache)
            candidate->cache->flags |= VT_GJK_CACHE_USED;
        return true;
    }
    const float *n = axis.n;

    // The nearest corners and the witness points; then the features each
    // box turns to the other, with the builder's gather tolerances for the
    // overlap between the contact planes.
    float minusN[3] = {-n[0], -n[1], -n[2]};
    float nB[3], minusNB[3];
#pragma GCC unroll 8
    for (int j = 0; j < 3; ++j)
    {
        nB[j] = VT_Dot3(n, p.rb[j]);
        minusNB[j] = -nB[j];
    }
    float sa[3], sb[3], sbLocal[3];
    SupportCorner(a, n, sa);
    SupportCorner(b, minusNB, sbLocal);
    PointOfB(p, sbLocal, sb);
    float wa[3], wb[3];
    bool measured = Witnesses(p, axis, sa, sb, wa, wb);

    float sigma = axis.sep - 2.0f * kSkin;
    float t = Clamp01(sigma / -kDeepOverlap);
    float gatherDistance = 1.7f + 5.1f * t;
    float gatherAngle = 0.0301537f + 0.46984631f * t;
    // The face an axis is the normal of is that box's feature (all its
    // corners lie on the gather's plane), unless the box is thinner than
    // the depth tolerance.
    Feature fa, fb;
    if (axis.kind == AXIS_FACE_A && 2.0f * a.h[axis.i] > gatherDistance)
        FaceFeature(a, axis.i, n[axis.i] > 0.0f ? 0 : 1, 0xff, &fa);
    else
        GatherFeature(a, wa, n, gatherDistance, gatherAngle, &fa);
    {
        // B's in its own frame, then into A's.
        Feature local;
        if (axis.kind == AXIS_FACE_B && 2.0f * b.h[axis.j] > gatherDistance)
        {
            FaceFeature(b, axis.j, minusNB[axis.j] > 0.0f ? 0 : 1, 0xff, &local);
        }
        else
        {
            float d[3] = {wb[0] - p.tb[0], wb[1] - p.tb[1], wb[2] - p.tb[2]};
            float ref[3] = {VT_Dot3(d, p.rb[0]), VT_Dot3(d, p.rb[1]), VT_Dot3(d, p.rb[2])};
            GatherFeature(b, ref, minusNB, gatherDistance, gatherAngle, &local);
        }
        fb.count = local.count;
        for (int i = 0; i < local.count; ++i)
            PointOfB(p, local.points[i], fb.points[i]);
#pragma GCC unroll 8
        for (int k = 0; k < 3; ++k)
            fb.plane[k] = local.plane[0] * p.rb[0][k] + local.plane[1] * p.rb[1][k] + local.plane[2] * p.rb[2][k];
    }

    // Several points where both features have some and they are not two
    // edges: the features' outlines clipped in the contact frame, about A's
    // nearest corner.
    const float *origin = fa.points[0];
    float u[4], v[4];
    VT_ContactFrame(n, u, v);
    Polygon clipped;
    clipped.count = 0;
    float PAn = VT_Dot3(fa.plane, n), PBn = VT_Dot3(fb.plane, n);
    bool several = fa.count > 1 && fb.count > 1 && !(fa.count == 2 && fb.count == 2) && PAn > 1e-6f && PBn < -1e-6f;
    if (several)
    {
        Polygon pa, pb;
        Project(fa, origin, u, v, &pa);
        Project(fb, origin, u, v, &pb);
        if (pa.count == 2 && pb.count > 2)
            ClipSegment(pa, pb, &clipped);
        else if (pb.count == 2 && pa.count > 2)
            ClipSegment(pb, pa, &clipped);
        else if (pa.count > 2 && pb.count > 2)
            ClipPolygons(pb, pa, &clipped);
    }
    if (clipped.count == 0 && !measured)
        return false;

    const float(*localA)[4] = OrIdentity(proxyA->localTransform);
    VT_Transform poseAInB;
    if (proxyB->bodyTransform == proxyB->worldTransform)
    {
        // B's body frame is its shape frame: A's frame there is the inverse
        // of B's pose in A's.
#pragma GCC unroll 8
        for (int i = 0; i < 3; ++i)
        {
            Set3(poseAInB[i], p.rb[0][i], p.rb[1][i], p.rb[2][i]);
            poseAInB[i][3] = 0.0f;
            poseAInB[3][i] = -VT_Dot3(p.tb, p.rb[i]);
        }
        poseAInB[3][3] = 0.0f;
    }
    else
    {
        RelativePose(ta, OrIdentity(proxyB->bodyTransform), poseAInB);
    }
    VT_Manifold *m = nullptr;
    if (clipped.count > 0)
    {
        // Depth along n of a point o of the contact plane: A's plane through
        // its corner and B's through its own, each a skin towards the other.
        float g[3];
#pragma GCC unroll 8
        for (int k = 0; k < 3; ++k)
            g[k] = fb.plane[k] / PBn - fa.plane[k] / PAn;
        Simplify(&clipped);
        Reduce(&clipped, {VT_Dot3(g, u), VT_Dot3(g, v)});
        m = CarveManifold(builder, clipped.count);
        if (!m)
            return true;
        float ca[3], cb[3];
#pragma GCC unroll 8
        for (int k = 0; k < 3; ++k)
        {
            ca[k] = -kSkin * n[k];
            cb[k] = fb.points[0][k] - origin[k] + kSkin * n[k];
        }
        float dA = VT_Dot3(fa.plane, ca), dB = VT_Dot3(fb.plane, cb);
        float(*pointsA)[4] = (float(*)[4])(m + 1);
        float(*pointsB)[4] = pointsA + m->pointCount;
        for (int i = 0; i < clipped.count; ++i)
        {
            float o[3], q[3], r[3];
#pragma GCC unroll 8
            for (int k = 0; k < 3; ++k)
                o[k] = clipped.p[i].x * u[k] + clipped.p[i].y * v[k];
            float sA = (dA - VT_Dot3(fa.plane, o)) / PAn;
            float sB = (dB - VT_Dot3(fb.plane, o)) / PBn;
#pragma GCC unroll 8
            for (int k = 0; k < 3; ++k)
            {
                q[k] = origin[k] + o[k] + sA * n[k];
                r[k] = origin[k] + o[k] + sB * n[k];
            }
            TransformPoint(localA, q, pointsA[i]);
            pointsA[i][3] = 0.0f;
            TransformPoint(poseAInB, r, pointsB[i]);
            pointsB[i][3] = 0.0f;
        }
    }
    else
    {
        m = CarveManifold(builder, 1);
        if (!m)
            return true;
        float q[3], r[3];
#pragma GCC unroll 8
        for (int k = 0; k < 3; ++k)
        {
            q[k] = wa[k] - kSkin * n[k];
            r[k] = wb[k] + kSkin * n[k];
        }
        float(*pointsA)[4] = (float(*)[4])(m + 1);
        float(*pointsB)[4] = pointsA + 1;
        TransformPoint(localA, q, pointsA[0]);
        pointsA[0][3] = 0.0f;
        TransformPoint(poseAInB, r, pointsB[0]);
        pointsB[0][3] = 0.0f;
    }
#pragma GCC unroll 8
    for (int k = 0; k < 3; ++k)
    {
        builder->n[k] = n[k];
        builder->u[k] = u[k];
        builder->v[k] = v[k];
    }
    VT_CopyTransform(builder->poseAInB, poseAInB);
    builder->current = m;

    VT_ContactMaterialFn material = VT_GetContactMaterialCallback();
    if (material)
        material(m, candidate);
    else
        VT_DefaultContactMaterial(m, candidate);
    VT_RotateVector(ta, minusN, m->normal);
    m->normal[3] = 0.0f;
    float closing = VT_Dot3(n, sweep);
    m->timeOfImpact = closing < kClosingFloor ? Clamp01(-sigma / closing) : 1.0f;

    m->next = nullptr;
    if (builder->tail)
        builder->tail->next = m;
    else
        builder->head = m;
    builder->tail = m;
    m->candidate = candidate;

    uint32_t key[2];
    VT_PairKey(proxyA->body, proxyB->body, key);
    VT_ContactPair *pair = VT_PairOfNode(VT_PairTreeFind(builder->pairTree, key));
    m->pair = pair;
    if (pair && pair->bodyA != proxyA->body)
        VT_FlipManifold(m);
    VT_MatchWarmStart(m, pair);
    MarkCache(candidate->cache, ta, n);
    return true;
}
