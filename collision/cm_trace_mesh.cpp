// Traces against triangle meshes: partitions of collision triangles reached
// through AABB trees. The capsule meets a triangle's face first, then its
// edges, then its corners; the walkable-edge bits say whether an edge or a
// corner contact counts as ground.
#include <math.h>
#include <string.h>

#include "collision/cm_local.h"

namespace
{
// Sweeps and position tests both walk down AABB nodes to leaf partitions, load each triangle from
// the clip map, and write to one shared TraceResult. Sweeps keep lowering its fraction, so later
// triangles compete against the nearest hit so far. Position tests stop at the first overlap
// instead. Both stamp partitions with the trace's count, so a partition reached through several
// trees is tested once. The entry points that filter by contents also copy the tree's material
// into the result after a hit.
const ClipMap &cm = cm_clipMap;
// The gap a capsule keeps from what it hits. Edge, corner and border tests add it to the radius,
// and the face test subtracts it from the plane distance. Tests for solid use the bare radius.
const float SURFACE_CLIP_EPSILON = 0.125f;
const int TREE_STACK_SIZE = 128;

// What an edge test tells its caller. An end reply means the cylinder around the edge's line is
// met outside the segment; the result is left untouched and the caller must try that corner
// itself.
enum EdgeReply
{
    EDGE_PASSES,
    EDGE_HIT,
    EDGE_FIRST_END,
    EDGE_SECOND_END,
};

struct Triangle
{
    int index;
    Vec3 v[3];
};

inline void LoadTriangle(int index, Triangle *tri)
{
    tri->index = index;
    for (int k = 0; k < 3; ++k)
        tri->v[k] = cm.verts[cm.triIndices[3 * index + k]];
}

// (V0 - V2) x (V0 - V1): its front is where a sweep must come from.
inline Vec3 TriangleNormal(const Triangle &tri)
{
    return Vec3Cross(Vec3Sub(tri.v[0], tri.v[2]), Vec3Sub(tri.v[0], tri.v[1]));
}

// True when the partition was already tested in this trace.
bool PartitionSeen(const TraceWork *tw, uint32_t partition)
{
    // The exchange stores this trace's count and returns the old one in a single step. A new
    // traceCount makes old stamps stale without clearing the array, but a sweep and a position
    // test sharing one count would hide partitions from each other.
    int *stamp = &tw->partitionTraceCounts[partition];
    return __atomic_exchange_n(stamp, tw->traceCount, __ATOMIC_RELAXED) == tw->traceCount;
}

// Treats the edge as an infinite cylinder of radius r, finds where the sphere's centre enters it,
// then checks which part of the edge lies beside that point. For r = 1, an edge from (0,0,0) to
// (10,0,0), p = (5,-3,0) and delta = (0,6,0), m is 1/2 and s is 1/6, so the entry is at 1/3, where
// y is -1.
EdgeReply TraceSphereThroughEdge(const TraceWork *tw, const Vec3 &p, const Vec3 &a, const Vec3 &b,
                                 TraceResult *result)
{
    float r = tw->radius + SURFACE_CLIP_EPSILON;
    Vec3 e = Vec3Sub(b, a);
    Vec3 w = Vec3Sub(p, a);
    Vec3 c = Vec3Cross(e, tw->delta);
    // q divided by the length of c is the distance between the sweep's line and the edge's line,
    // which is compared below with r without a square root.
    float q = Vec3Dot(c, w);
    float cc = Vec3LengthSq(c);
    float reach = r * r * cc - q * q;
    // This also catches a sweep parallel to the edge or of zero length: c is then zero, so reach
    // is zero and the divisions by cc are never made.
    if (reach <= 0.0f)
        return EDGE_PASSES;
    float ee = Vec3LengthSq(e);
    // m is the fraction of closest approach and s is half the time spent inside the cylinder, so m
    // - s is the entry and m + s the exit.
    float s = sqrtf(ee * reach) / cc;
    float m = Vec3Dot(Vec3Cross(w, e), c) / cc;
    // Rejects a cylinder already left behind at the start, and one entered no earlier than the
    // nearest hit so far.
    if (m + s < 0.0f || m - s >= result->fraction)
        return EDGE_PASSES;
    if (m - s >= 0.0f)
    {
        Vec3 wEntry = Vec3Mad(w, m - s, tw->delta);
        // The projection onto e is not divided by the edge's length, so the segment runs from 0 to
        // ee. In the example above k is 50 out of 100.
        float k = Vec3Dot(e, wEntry);
        if (k <= 0.0f)
            return EDGE_FIRST_END;
        if (k >= ee)
            return EDGE_SECOND_END;
        // Removing the part along the edge leaves an offset of length r, so dividing by r gives a
        // unit normal.
        result->normal = Vec3Scale(Vec3Mad(wEntry, -k / ee, e), 1.0f / r);
        result->fraction = m - s;
        return EDGE_HIT;
    }
    // The centre starts inside the cylinder, so the place along the edge is judged from the start
    // point rather than from an entry.
    float k = Vec3Dot(e, w);
    if (k <= 0.0f)
        return EDGE_FIRST_END;
    if (k >= ee)
        return EDGE_SECOND_END;
    Vec3 f = Vec3Mad(w, -k / ee, e);
    // A sphere already touching may slide along or move away. This also turns back a zero f, so
    // the normalize below has a direction to work with.
    if (Vec3Dot(tw->delta, f) >= 0.0f)
        return EDGE_PASSES;
    result->startsolid = Vec3LengthSq(f) < tw->radius * tw->radius;
    Vec3Normalize(f);
    result->normal = f;
    result->fraction = 0.0f;
    return EDGE_HIT;
}

// Solves for the sweep's first contact with a sphere of radius r around the corner. The caller
// passes the walkable value, since a corner may belong to several edges.
void TraceSphereThroughVertex(const TraceWork *tw, const Vec3 &p, const Vec3 &v, int walkable, TraceResult *result)
{
    float r = tw->radius + SURFACE_CLIP_EPSILON;
    Vec3 d = Vec3Sub(p, v);
    float b = Vec3Dot(tw->delta, d);
    // Moving away, or not moving at all, cannot produce a hit. Past this line deltaLenSq is
    // nonzero and, for a start outside the sphere, both roots lie ahead.
    if (b >= 0.0f)
        return;
    float dd = Vec3LengthSq(d);
    if (dd > r * r)
    {
        float disc = b * b - tw->deltaLenSq * (dd - r * r);
        // Drops misses and also grazing passes whose discriminant is tiny next to b * b. The
        // negated form rejects NaN too.
        if (!(disc >= 0.001f * b * b))
            return;
        float t = (-b - sqrtf(disc)) / tw->deltaLenSq;
        if (!(t < result->fraction))
            return;
        Vec3 normal = Vec3Scale(Vec3Mad(d, t, tw->delta), 1.0f / r);
        // One Newton step brings it to unit length.
        result->normal = Vec3Scale(normal, (3.0f - Vec3LengthSq(normal)) * 0.5f);
        result->walkable = (uint8_t)walkable;
        result->fraction = t;
        return;
    }
    // The start is already within r of the corner and moving closer, so the hit is at fraction 0.
    // It counts as solid only inside the bare radius, not in the epsilon shell.
    float len = sqrtf(dd);
    result->normal = len > 0.0f ? Vec3Scale(d, 1.0f / len) : Vec3Make(0, 0, 1);
    result->walkable = (uint8_t)walkable;
    result->fraction = 0.0f;
    if (len < tw->radius)
        result->startsolid = 1;
}

// Sweeps one end sphere of the capsule against the triangle's plane, then uses the contact's place
// relative to the three sides to choose between face, edges and corner. Sweeps along or out of the
// front are ignored.
void TraceCapsuleThroughTriangle(const TraceWork *tw, const Triangle &tri, TraceResult *result)
{
    const Vec3 &v0 = tri.v[0], &v1 = tri.v[1], &v2 = tri.v[2];
    Vec3 n = TriangleNormal(tri);
    float dn = Vec3Dot(tw->delta, n);
    if (!(dn < 0.0f))
        return;
    Vec3 nh = n;
    Vec3Normalize(nh);
    Vec3 p = tw->start;
    // The end that leads toward the plane is enough for the face: the lower one for a normal
    // pointing up or level, the upper one for a normal pointing down.
    p.z += nh.z >= 0.0f ? -tw->halfHeight : tw->halfHeight;
    // q is the sphere's point nearest to the plane from the front, so dist is the gap still to
    // close.
    Vec3 q = Vec3Mad(p, -tw->radius, nh);
    float dist = Vec3Dot(Vec3Sub(q, v0), nh);
    float t;
    bool startSolid;
    Vec3 contact;
    if (dist >= 0.0f)
    {
        // Stops the epsilon short of the plane. With dist = 1.125 and a speed of 4 toward the
        // plane, t = 1 / 4. A start already inside the epsilon gives a negative t, which is
        // clamped when the hit is stored.
        t = (dist - SURFACE_CLIP_EPSILON) / -Vec3Dot(tw->delta, nh);
        // The edges and corners lie in this plane and cannot be reached before it, so leaving here
        // skips their tests as well.
        if (t >= result->fraction)
            return;
        startSolid = false;
        // Any point of the sweep's line through the contact gives the same
        // edge tests; the closest sphere point stands for it.
        contact = q;
    }
    else
    {
        float d0 = Vec3Dot(Vec3Sub(p, v0), nh);
        // dist below zero already means the centre is less than a radius in front. What this
        // rejects is a centre a full radius or more behind the plane.
        if (d0 * d0 >= tw->radius * tw->radius)
            return;
        contact = Vec3Mad(p, -d0, nh);
        t = 0.0f;
        startSolid = true;
    }
    // u and v are barycentric weights scaled by dn: u is -dn times the weight of v2, and v is dn
    // times the weight of v1. As dn is negative, u < 0 puts the contact beyond side v0-v1, v > 0
    // beyond v0-v2, and dn > v - u beyond v1-v2.
    Vec3 c = Vec3Cross(tw->delta, Vec3Sub(contact, v0));
    float u = Vec3Dot(c, Vec3Sub(v0, v1));
    float v = Vec3Dot(c, Vec3Sub(v0, v2));
    int walkFlag = 1;
    const Vec3 *vertex = nullptr;
    // Edge k's ends and the vertices a reply names.
    auto edge = [&](int k, const Vec3 &a, const Vec3 &b) {
        // Edge k is the one opposite vertex k, which is the numbering the walkable bits use.
        EdgeReply reply = TraceSphereThroughEdge(tw, p, a, b, result);
        int bit = CM_TriEdgeWalkable(tri.index, k);
        if (reply == EDGE_HIT)
        {
            result->walkable = (uint8_t)bit;
            return true;
        }
        if (reply == EDGE_FIRST_END || reply == EDGE_SECOND_END)
        {
            // The address is of one of tri's own vertices, so it stays valid after the lambda
            // returns.
            vertex = reply == EDGE_FIRST_END ? &a : &b;
            // When two edges both send the sweep to a corner, the corner is walkable only if both
            // of them are.
            walkFlag &= bit;
        }
        return false;
    };
    if (u < 0.0f && edge(2, v0, v1))
        return;
    if (v > 0.0f && edge(1, v0, v2))
        return;
    // Inside all three sides, so the face itself is hit. Its walkable flag stays clear; in these
    // tests it can be set only by edge and corner contacts.
    if (!(u < 0.0f) && !(v > 0.0f) && dn <= v - u)
    {
        result->normal = nh;
        result->walkable = 0;
        result->fraction = t > 0.0f ? t : 0.0f;
        result->startsolid = startSolid;
        return;
    }
    // Near a corner the contact can be outside two sides, so the checks are not exclusive. The
    // corner waits until no edge has given a hit.
    if (dn > v - u && edge(0, v1, v2))
        return;
    if (vertex)
        TraceSphereThroughVertex(tw, p, *vertex, walkFlag, result);
}

void TraceSphereThroughBorderEdge(const TraceWork *tw, const Vec3 &p, const CollisionBorder &border,
                                  TraceResult *result)
{
    float a = border.distEq[0], b = border.distEq[1], c = border.distEq[2];
    float s0 = border.start, s1 = border.start + border.length;
    // Turns a distance s along the border's line back into a point, taking (a, b) as a unit
    // normal. With a = 0, b = 1, c = 4 and s = 3 the point is (3, 4), which satisfies a * x + b *
    // y = c.
    Vec3 e0 = {b * s0 + a * c, b * c - a * s0, border.zBase};
    Vec3 e1 = {b * s1 + a * c, b * c - a * s1, border.zBase + border.zSlope * border.length};
    EdgeReply reply = TraceSphereThroughEdge(tw, p, e0, e1, result);
    if (reply == EDGE_HIT)
        result->walkable = 0;
    else if (reply == EDGE_FIRST_END || reply == EDGE_SECOND_END)
        TraceSphereThroughVertex(tw, p, reply == EDGE_FIRST_END ? e0 : e1, 0, result);
}

// A border acts as a vertical wall seen from above: a line with normal (a, b), limited to a
// stretch of its length, with a height that slopes along it. The capsule is first swept as a
// circle in x and y, and height is compared afterwards.
void TraceCapsuleThroughBorder(const TraceWork *tw, const CollisionBorder &border, TraceResult *result)
{
    float a = border.distEq[0], b = border.distEq[1], c = border.distEq[2];
    float r = tw->radius + SURFACE_CLIP_EPSILON;
    const Vec3 &start = tw->start, &delta = tw->delta;
    float den = a * delta.x + b * delta.y;
    if (den >= 0.0f)
        return;
    // The fraction at which the centre is r from the line. With normal (1, 0), c = 0, r = 1,
    // start.x = 5 and delta.x = -8 it is (1 - 5) / -8 = 0.5.
    float t = (r - (a * start.x + b * start.y - c)) / den;
    // A negative t means the circle already overlaps the line. It is accepted as long as backing
    // up to first contact takes no more than r along the sweep.
    if (!(t < result->fraction && tw->deltaLen * t >= -r))
        return;
    // Where the contact falls along the border, measured from its first end. Outside 0 to length,
    // the circle must be tested against the nearer end point instead.
    float s = b * (start.x + delta.x * t) - a * (start.y + delta.y * t) - border.start;
    if (s >= 0.0f && s <= border.length)
        t = t > 0.0f ? t : 0.0f;
    else
    {
        float sEnd = s > border.length ? border.length : 0.0f;
        float sigma = border.start + sEnd;
        float ex = b * sigma + a * c, ey = b * c - a * sigma;
        float ox = start.x - ex, oy = start.y - ey;
        float u = ox * delta.x + oy * delta.y;
        if (u >= 0.0f)
            return;
        float dd = ox * ox + oy * oy;
        if (dd < r * r)
        {
            if (fabsf(start.z - (border.zBase + border.zSlope * sEnd)) > tw->halfHeight)
                return;
            result->fraction = 0.0f;
            result->normal = Vec3Make(a, b, 0.0f);
            result->walkable = 0;
            if (dd < tw->radius * tw->radius)
                result->startsolid = 1;
            return;
        }
        // The horizontal offset against the whole sweep's squared length.
        float disc = u * u - tw->deltaLenSq * (dd - r * r);
        if (disc < 0.0f)
            return;
        t = (-u - sqrtf(disc)) / tw->deltaLenSq;
        if (!(t > 0.0f && t < result->fraction))
            return;
        s = sEnd;
    }
    // The border's height at the contact relative to the capsule's centre. Within halfHeight the
    // straight side is hit and the normal is horizontal; up to a radius beyond that, a round end
    // may still touch the sloping edge, so that sphere is swept against it.
    float h = border.zBase + border.zSlope * s - (start.z + delta.z * t);
    float hh = tw->halfHeight;
    if (h >= -hh && h <= hh)
    {
        result->fraction = t;
        result->walkable = 0;
        result->normal = Vec3Make(a, b, 0.0f);
        return;
    }
    if (h > -hh - tw->radius && h < -hh)
        TraceSphereThroughBorderEdge(tw, Vec3Make(start.x, start.y, start.z - hh), border, result);
    else if (h > hh && h < hh + tw->radius)
        TraceSphereThroughBorderEdge(tw, Vec3Make(start.x, start.y, start.z + hh), border, result);
}

// A one-sided ray test that puts off the division until a hit is certain, comparing products with
// dn instead.
void TracePointThroughTriangle(const TraceWork *tw, const Triangle &tri, TraceResult *result)
{
    const Vec3 &v0 = tri.v[0];
    Vec3 n = TriangleNormal(tri);
    float dn = Vec3Dot(tw->delta, n);
    if (!(dn < 0.0f))
        return;
    Vec3 w = Vec3Sub(v0, tw->start);
    float d = Vec3Dot(w, n);
    // d is at most zero when the start is on or in front of the plane. Since dn is negative, the
    // second condition means d / dn is below the current fraction.
    if (!(d <= 0.0f && dn * result->fraction < d))
        return;
    Vec3 c = Vec3Cross(tw->delta, w);
    float u = Vec3Dot(c, Vec3Sub(v0, tri.v[1]));
    float v = Vec3Dot(c, Vec3Sub(v0, tri.v[2]));
    // The same scaled weights as in the capsule test, but w points the other way here, so the
    // signs are reversed.
    if (u <= 0.0f && dn <= u && v >= 0.0f && dn <= u - v)
    {
        result->walkable = 0;
        Vec3Normalize(n);
        result->normal = n;
        result->fraction = d / dn;
    }
}

// The tree node's box against the swept capsule.
bool MissesNode(const TraceWork *tw, const Vec3 &origin, const Vec3 &halfSize)
{
    Vec3 d = Vec3Sub(tw->midpoint, origin);
    Vec3 e = Vec3Add(CM_TraceReach(tw), halfSize);
    for (int axis = 0; axis < 3; ++axis)
        if (fabsf(d[axis]) > tw->absHalfDelta[axis] + e[axis])
            return true;
    // A compact sweep settles for the three box axes. Others also try the axes across the sweep:
    // with hd = (0,4,4), d = (0,3,-3) and e = (1,1,1) the axis checks pass, yet 24 > 8 in the
    // first cross check shows that the line misses.
    if (tw->sweptBoundsCompact)
        return false;
    const Vec3 &hd = tw->halfDelta, &ahd = tw->absHalfDelta;
    if (fabsf(hd.y * d.z - d.y * hd.z) > ahd.y * e.z + ahd.z * e.y)
        return true;
    if (fabsf(d.x * hd.z - hd.x * d.z) > ahd.z * e.x + ahd.x * e.z)
        return true;
    if (fabsf(hd.x * d.y - hd.y * d.x) > ahd.x * e.y + ahd.y * e.x)
        return true;
    return false;
}

// An explicit stack walk; a node whose children no longer fit on the stack
// walks them with stacks of their own, in the same order.
void TraceThroughAabbTreeNodes_r(const TraceWork *tw, const CollisionAabbTree *root, TraceResult *result)
{
    const CollisionAabbTree *stack[TREE_STACK_SIZE];
    int depth = 0;
    stack[depth++] = root;
    while (depth)
    {
        const CollisionAabbTree *node = stack[--depth];
        if (!node->childCount)
        {
            CM_TraceThroughPartition(tw, node, result);
            continue;
        }
        // For a node with children u is the index of the first child, and for a leaf it is the
        // partition index, so childCount must be checked before u is used.
        const CollisionAabbTree *children = &cm.aabbTrees[node->u];
        if (depth + node->childCount > TREE_STACK_SIZE)
        {
            for (int i = 0; i < node->childCount; ++i)
                if (!MissesNode(tw, children[i].origin, children[i].halfSize))
                    TraceThroughAabbTreeNodes_r(tw, &children[i], result);
            continue;
        }
        // Pushed in reverse so that the first child is popped first.
        for (int i = node->childCount - 1; i >= 0; --i)
            if (!MissesNode(tw, children[i].origin, children[i].halfSize))
                stack[depth++] = &children[i];
    }
}

// Closest point of the triangle to p, from the minimum of the squared
// distance over V0 + g (V1 - V0) + h (V2 - V0) classified into the regions
// of the parameter plane.
Vec3 ClosestPointOnTriangle(const Triangle &tri, const Vec3 &p)
{
    Vec3 e0 = Vec3Sub(tri.v[1], tri.v[0]), e1 = Vec3Sub(tri.v[2], tri.v[0]);
    Vec3 dv = Vec3Sub(tri.v[0], p);
    float a = Vec3Dot(e0, e0), b = Vec3Dot(e0, e1), c = Vec3Dot(e1, e1);
    float d = Vec3Dot(e0, dv), e = Vec3Dot(e1, dv);
    float det = a * c - b * b;
    // s and t are the unconstrained minimum still multiplied by det. For the triangle (0,0,0),
    // (4,0,0), (0,4,0) and p = (1,1,5), both are 64 with det 256, giving 0.25 each and the point
    // (1,1,0).
    float s = b * e - c * d, t = b * d - a * e;
    auto clamp01 = [](float x) { return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x); };
    if (!(det > 0.0f))
    {
        // A degenerate triangle: the nearest of its three edges.
        Vec3 best = tri.v[0];
        float bestDist = Vec3DistanceSq(p, best);
        for (int k = 0; k < 3; ++k)
        {
            const Vec3 &ea = tri.v[k], &eb = tri.v[(k + 1) % 3];
            Vec3 ed = Vec3Sub(eb, ea);
            float len = Vec3LengthSq(ed);
            float f = len > 0.0f ? clamp01(Vec3Dot(Vec3Sub(p, ea), ed) / len) : 0.0f;
            Vec3 q = Vec3Mad(ea, f, ed);
            float dist = Vec3DistanceSq(p, q);
            if (dist < bestDist)
            {
                bestDist = dist;
                best = q;
            }
        }
        return best;
    }
    // From here det is positive, so a and c are nonzero and the divisions by them are sound. This
    // branch holds the points on V0's side of the edge V1-V2.
    if (s + t <= det)
    {
        if (s < 0.0f)
        {
            if (t < 0.0f)
            {
                // Corner V0.
                if (d < 0.0f)
                {
                    t = 0.0f;
                    s = clamp01(-d / a);
                }
                else
                {
                    s = 0.0f;
                    t = clamp01(-e / c);
                }
            }
            else
            {
                s = 0.0f;
                t = clamp01(-e / c);
            }
        }
        else if (t < 0.0f)
        {
            t = 0.0f;
            s = clamp01(-d / a);
        }
        else
        {
            s /= det;
            t /= det;
        }
    }
    else
    {
        if (s < 0.0f)
        {
            float tmp0 = b + d, tmp1 = c + e;
            if (tmp1 > tmp0)
            {
                float numer = tmp1 - tmp0, denom = a - 2 * b + c;
                s = clamp01(numer / denom);
                t = 1 - s;
            }
            else
            {
                s = 0.0f;
                t = clamp01(-e / c);
            }
        }
        else if (t < 0.0f)
        {
            float tmp0 = b + e, tmp1 = a + d;
            if (tmp1 > tmp0)
            {
                float numer = tmp1 - tmp0, denom = a - 2 * b + c;
                t = clamp01(numer / denom);
                s = 1 - t;
            }
            else
            {
                t = 0.0f;
                s = clamp01(-d / a);
            }
        }
        else
        {
            // The minimum lies beyond edge V1-V2, so it is sought along that edge, where s + t =
            // 1. For the same triangle and p = (4,4,0), s is 16 / 32 = 0.5 and the point is
            // (2,2,0).
            float numer = c + e - b - d, denom = a - 2 * b + c;
            s = clamp01(numer / denom);
            t = 1 - s;
        }
    }
    return Vec3Add(tri.v[0], Vec3Add(Vec3Scale(e0, s), Vec3Scale(e1, t)));
}

// Double precision for the segment test, which relies on the signs of plane distances that can be
// close to zero.
struct DVec3
{
    double x, y, z;
};

inline DVec3 D(const Vec3 &v)
{
    return DVec3{v.x, v.y, v.z};
}
inline DVec3 DSub(const DVec3 &a, const DVec3 &b)
{
    return DVec3{a.x - b.x, a.y - b.y, a.z - b.z};
}
inline double DDot(const DVec3 &a, const DVec3 &b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline DVec3 DCross(const DVec3 &a, const DVec3 &b)
{
    return DVec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Barycentric coordinates of x - v0 over the edges, both at least 0 and
// summing to at most 1.
bool InClosedTriangle(const DVec3 &x, const DVec3 &v0, const DVec3 &e1, const DVec3 &e2)
{
    DVec3 w = DSub(x, v0);
    double a = DDot(e1, e1), b = DDot(e1, e2), c = DDot(e2, e2);
    double d = DDot(w, e1), e = DDot(w, e2);
    double det = a * c - b * b;
    // A triangle without area has no barycentric coordinates; the answer is no, and the caller's
    // edge distances must decide.
    if (det == 0.0)
        return false;
    double g = (c * d - b * e) / det, h = (a * e - b * d) / det;
    return g >= 0.0 && h >= 0.0 && g + h <= 1.0;
}

// Finds the best s on the first segment for the two infinite lines, derives t from it, and if t
// has to be clamped solves s again for that end. Segments of zero length are handled as points.
float SegmentSegmentDistanceSq(const Vec3 &p1, const Vec3 &q1, const Vec3 &p2, const Vec3 &q2)
{
    Vec3 d1 = Vec3Sub(q1, p1), d2 = Vec3Sub(q2, p2), r = Vec3Sub(p1, p2);
    float a = Vec3Dot(d1, d1), e = Vec3Dot(d2, d2), f = Vec3Dot(d2, r);
    auto clamp01 = [](float x) { return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x); };
    float s, t;
    if (a <= 0.0f && e <= 0.0f)
        return Vec3LengthSq(r);
    if (a <= 0.0f)
    {
        s = 0.0f;
        t = clamp01(f / e);
    }
    else
    {
        float c = Vec3Dot(d1, r);
        if (e <= 0.0f)
        {
            t = 0.0f;
            s = clamp01(-c / a);
        }
        else
        {
            float b = Vec3Dot(d1, d2);
            float denom = a * e - b * b;
            // Parallel segments have no single closest pair, so s = 0 is taken and t follows from
            // it.
            s = denom != 0.0f ? clamp01((b * f - c * e) / denom) : 0.0f;
            t = (b * s + f) / e;
            if (t < 0.0f)
            {
                t = 0.0f;
                s = clamp01(-c / a);
            }
            else if (t > 1.0f)
            {
                t = 1.0f;
                s = clamp01((b - c) / a);
            }
        }
    }
    Vec3 c1 = Vec3Mad(p1, s, d1), c2 = Vec3Mad(p2, t, d2);
    return Vec3DistanceSq(c1, c2);
}

// True when the segment comes closer than the square root of r2 to the triangle. The nearest
// approach is a crossing of the face, an end of the segment above the face, or a pair of edges,
// and these are tried in that order.
bool SegmentNearTriangle(const Triangle &tri, const Vec3 &a, const Vec3 &b, float r2)
{
    DVec3 v0 = D(tri.v[0]), e1 = DSub(D(tri.v[1]), v0), e2 = DSub(D(tri.v[2]), v0);
    DVec3 n = DCross(e1, e2);
    DVec3 da = D(a), db = D(b);
    double nv0 = DDot(n, v0);
    double dA = DDot(n, da) - nv0, dB = DDot(n, db) - nv0;
    if (dA * dB < 0.0)
    {
        // dA and dB are signed and change linearly along the segment, so 3 and -1 put the crossing
        // at 3 / 4.
        double f = dA / (dA - dB);
        DVec3 x = {da.x + (db.x - da.x) * f, da.y + (db.y - da.y) * f, da.z + (db.z - da.z) * f};
        if (InClosedTriangle(x, v0, e1, e2))
            return true;
    }
    double nn = DDot(n, n);
    // The distances carry the length of n, so r2 is scaled by nn instead of dividing. With n of
    // length 8 and r2 = 4, a height of 1.5 gives 12 * 12 = 144 < 256, which is near.
    bool nearA = dA * dA < nn * r2, nearB = dB * dB < nn * r2;
    if (!(dA * dB < 0.0) && !nearA && !nearB)
        return false;
    // An end need not lie in the plane; the barycentric test works on its projection.
    if (nearA && InClosedTriangle(da, v0, e1, e2))
        return true;
    if (nearB && InClosedTriangle(db, v0, e1, e2))
        return true;
    return SegmentSegmentDistanceSq(a, b, tri.v[0], tri.v[1]) < r2 ||
           SegmentSegmentDistanceSq(a, b, tri.v[0], tri.v[2]) < r2 ||
           SegmentSegmentDistanceSq(a, b, tri.v[1], tri.v[2]) < r2;
}

// Unlike the sweep, this ignores which side the triangle faces and adds no epsilon, so exact
// touching is not solid. Without a straight section the capsule is a sphere and its centre alone
// is measured.
void TestCapsuleInTriangle(const TraceWork *tw, const Triangle &tri, TraceResult *result)
{
    bool solid;
    if (tw->halfHeight == 0.0f)
        solid = Vec3DistanceSq(tw->start, ClosestPointOnTriangle(tri, tw->start)) < tw->radius * tw->radius;
    else
    {
        Vec3 up = {0, 0, tw->halfHeight};
        solid = SegmentNearTriangle(tri, Vec3Sub(tw->start, up), Vec3Add(tw->start, up), tw->radius * tw->radius);
    }
    if (solid)
    {
        result->allsolid = result->startsolid = 1;
        result->fraction = 0.0f;
    }
}

void TestPartitionTriangles(const TraceWork *tw, uint32_t partition, TraceResult *result)
{
    if (PartitionSeen(tw, partition))
        return;
    const CollisionPartition &part = cm.partitions[partition];
    Triangle tri;
    // One overlap settles a position test. The result must arrive with startsolid clear, or no
    // triangle is looked at.
    for (int i = 0; i < part.triCount && !result->startsolid; ++i)
    {
        LoadTriangle(part.firstTri + i, &tri);
        TestCapsuleInTriangle(tw, tri, result);
    }
}

void TestInAabbTree_r(const TraceWork *tw, const CollisionAabbTree *root, TraceResult *result)
{
    // The root is tested here, so the overflow path below can hand over children without checking
    // them first.
    if (MissesNode(tw, root->origin, root->halfSize))
        return;
    const CollisionAabbTree *stack[TREE_STACK_SIZE];
    int depth = 0;
    stack[depth++] = root;
    while (depth && !result->startsolid)
    {
        const CollisionAabbTree *node = stack[--depth];
        if (!node->childCount)
        {
            TestPartitionTriangles(tw, node->u, result);
            continue;
        }
        const CollisionAabbTree *children = &cm.aabbTrees[node->u];
        if (depth + node->childCount > TREE_STACK_SIZE)
        {
            for (int i = 0; i < node->childCount && !result->startsolid; ++i)
                TestInAabbTree_r(tw, &children[i], result);
            continue;
        }
        for (int i = node->childCount - 1; i >= 0; --i)
            if (!MissesNode(tw, children[i].origin, children[i].halfSize))
                stack[depth++] = &children[i];
    }
}

void SetTreeMaterial(const CollisionAabbTree *tree, TraceResult *result)
{
    const CollisionMaterial &material = cm.materials[tree->materialIndex];
    result->surfaceFlags = material.surfaceFlags;
    result->contents = material.contentFlags;
    result->material = &material;
}
} // namespace

int CM_TriEdgeWalkable(int tri, int edge)
{
    // Three bits per triangle, packed without gaps. Triangle 5, edge 2 is bit 17: byte 2, bit 1.
    int bit = 3 * tri + edge;
    return (cm.triEdgeIsWalkable[bit >> 3] >> (bit & 7)) & 1;
}

bool CM_TraceBoxMissesTreeNode(const TraceWork *tw, const CollisionAabbTree *node)
{
    return MissesNode(tw, node->origin, node->halfSize);
}

void CM_TraceThroughAabbTree(const TraceWork *tw, const CollisionAabbTree *tree, TraceResult *result)
{
    if (!(cm.materials[tree->materialIndex].contentFlags & tw->contents))
        return;
    float before = result->fraction;
    if (!MissesNode(tw, tree->origin, tree->halfSize))
        TraceThroughAabbTreeNodes_r(tw, tree, result);
    // The material is replaced only if this tree brought the hit closer, so an earlier tree keeps
    // a tie.
    if (result->fraction < before)
        SetTreeMaterial(tree, result);
}

// Neither checks contents nor sets the material, so a direct caller must do both, as
// CM_TraceThroughAabbTree does around its walk.
void CM_TraceThroughPartition(const TraceWork *tw, const CollisionAabbTree *tree, TraceResult *result)
{
    // A caller's list may hold a tree with children: its u is no partition.
    if (tree->childCount)
    {
        TraceThroughAabbTreeNodes_r(tw, tree, result);
        return;
    }
    if (PartitionSeen(tw, tree->u))
        return;
    const CollisionPartition &part = cm.partitions[tree->u];
    Triangle tri;
    if (!tw->isPoint)
    {
        for (int i = 0; i < part.triCount; ++i)
        {
            LoadTriangle(part.firstTri + i, &tri);
            TraceCapsuleThroughTriangle(tw, tri, result);
        }
        // Borders are vertical walls, so they matter only to a sweep with horizontal movement and
        // a capsule with a straight section.
        if ((tw->delta.x != 0.0f || tw->delta.y != 0.0f) && tw->halfHeight != 0.0f)
            for (int i = 0; i < part.borderCount; ++i)
                TraceCapsuleThroughBorder(tw, part.borders[i], result);
        return;
    }
    // Point traces see front faces only, unless the trace is doubleSided and the material lacks
    // this content bit.
    if (!tw->doubleSided || (cm.materials[tree->materialIndex].contentFlags & 0x20))
    {
        for (int i = 0; i < part.triCount; ++i)
        {
            LoadTriangle(part.firstTri + i, &tri);
            TracePointThroughTriangle(tw, tri, result);
        }
        return;
    }
    bool hit = false;
    for (int i = 0; i < part.triCount; ++i)
    {
        LoadTriangle(part.firstTri + i, &tri);
        float fraction;
        if (CM_RayTriangleIntersect(tri.v[0], tri.v[1], tri.v[2], tw->start, tw->delta, result->fraction, &fraction) &&
            fraction < result->fraction)
        {
            result->fraction = fraction;
            // Left unnormalized while nearer triangles may still replace it; the winner is
            // normalized once after the loop and turned to face against the sweep.
            result->normal = TriangleNormal(tri);
            hit = true;
        }
    }
    if (hit)
    {
        Vec3Normalize(result->normal);
        if (Vec3Dot(result->normal, tw->delta) > 0.0f)
            result->normal = Vec3Negate(result->normal);
        result->walkable = 0;
    }
}

// Accepts hits from either side, because dividing by the signed det cancels the facing. A hit
// exactly at maxFraction is accepted, and fraction is written only on success.
bool CM_RayTriangleIntersect(const Vec3 &v0, const Vec3 &v1, const Vec3 &v2, const Vec3 &origin,
                             const Vec3 &direction, float maxFraction, float *fraction)
{
    Vec3 e1 = Vec3Sub(v1, v0), e2 = Vec3Sub(v2, v0);
    Vec3 n = Vec3Cross(e1, e2);
    Vec3 back = Vec3Negate(direction);
    float det = Vec3Dot(n, back);
    // Rejects rays nearly parallel to the plane. det also grows with the triangle's area and the
    // ray's length, so very small triangles or short rays can fall under the limit too.
    if (fabsf(det) < 0.0001f)
        return false;
    Vec3 s = Vec3Sub(origin, v0);
    float t = Vec3Dot(s, n) / det;
    if (!(t >= 0.0f && t <= maxFraction))
        return false;
    float u = Vec3Dot(back, Vec3Cross(s, e2)) / det;
    float v = Vec3Dot(back, Vec3Cross(e1, s)) / det;
    if (!(u >= 0.0f && v >= 0.0f && u + v <= 1.0f))
        return false;
    *fraction = t;
    return true;
}

void CM_TestInAabbTrees(const TraceWork *tw, const CollisionLeaf *leaf, TraceResult *result)
{
    for (int i = 0; i < leaf->collAabbCount; ++i)
    {
        const CollisionAabbTree *tree = &cm.aabbTrees[leaf->firstCollAabbIndex + i];
        if (!(cm.materials[tree->materialIndex].contentFlags & tw->contents))
            continue;
        TestInAabbTree_r(tw, tree, result);
        // The first solid tree ends the search and supplies the material.
        if (result->allsolid)
        {
            SetTreeMaterial(tree, result);
            return;
        }
    }
}

void CM_TestInPartition(const TraceWork *tw, const CollisionAabbTree *tree, TraceResult *result)
{
    if (!(cm.materials[tree->materialIndex].contentFlags & tw->contents))
        return;
    if (tree->childCount)
        TestInAabbTree_r(tw, tree, result);
    else
        TestPartitionTriangles(tw, tree->u, result);
    if (result->allsolid)
        SetTreeMaterial(tree, result);
}

Vec3 CM_ClosestPointOnTriangle(const Vec3 &v0, const Vec3 &v1, const Vec3 &v2, const Vec3 &p)
{
    Triangle tri;
    // No real triangle stands behind these vertices, so there is no valid index; the closest-point
    // code does not read it.
    tri.index = -1;
    tri.v[0] = v0;
    tri.v[1] = v1;
    tri.v[2] = v2;
    return ClosestPointOnTriangle(tri, p);
}
