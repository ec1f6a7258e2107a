// Collision shapes for the rigid-body library's own tests and benchmarks,
// with the geometry of the engine's: boxes, hulls over a vertex array,
// terrain partitions (vertices picked by index) and capsules, answering the
// library's shape operations as the engine's shapes answer them (support
// points, centres, contact candidates, margins, bounds, rays that never
// hit); the gather's test of one candidate point; a body's inertia from its
// shape's bounds; proxies at their bodies' poses and a distance-search
// result made by hand. It needs nothing of the engine and no test framework,
// so the benchmarks share it.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "physics/vt/vt_library.h"

namespace vttest
{
// A vertex of a hull or a partition.
struct Vec3
{
    float x, y, z;
};

// What a shape's contact gather may spend of the scratch per point: its
// record and its list entries.
constexpr int kGatherBytesPerPoint = (int)(sizeof(VT_FeaturePoint) + VT_GATHER_LIST_BYTES_PER_POINT);

namespace shapes
{
constexpr float kAtReferenceSq = 1.156e-5f;   // 0.0034 squared

inline float Dot3(const float *a, const float *b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

inline void Copy3(float *out, const float *v)
{
    out[0] = v[0];
    out[1] = v[1];
    out[2] = v[2];
}

inline void Zero3(float *out)
{
    out[0] = out[1] = out[2] = 0.0f;
}

// p.x row0 + p.y row1 + p.z row2 + row3.
inline void TransformPoint(const float (*m)[4], const float *p, float *out)
{
    float r[3];
    for (int i = 0; i < 3; ++i)
        r[i] = p[0] * m[0][i] + p[1] * m[1][i] + p[2] * m[2][i] + m[3][i];
    Copy3(out, r);
}

// Bounds grown point by point; the first point starts them.
struct Bounds
{
    float mins[3];
    float maxs[3];
    bool any = false;

    void Add(const float *p)
    {
        for (int i = 0; i < 3; ++i)
        {
            if (!any || p[i] < mins[i])
                mins[i] = p[i];
            if (!any || p[i] > maxs[i])
                maxs[i] = p[i];
        }
        any = true;
    }
    void AddWidened(const float *p, float by)
    {
        float lo[3] = {p[0] - by, p[1] - by, p[2] - by};
        float hi[3] = {p[0] + by, p[1] + by, p[2] + by};
        Add(lo);
        Add(hi);
    }
    // A shape with nothing to bound sits at the origin of its frame.
    void Store(float *outMins, float *outMaxs) const
    {
        for (int i = 0; i < 3; ++i)
        {
            outMins[i] = any ? mins[i] : 0.0f;
            outMaxs[i] = any ? maxs[i] : 0.0f;
        }
    }
};

// A point of the shape's frame, placed by the transform when there is one.
inline void AddPoint(Bounds *b, const float *p, const float (*transform)[4])
{
    float q[3];
    Copy3(q, p);
    if (transform)
        TransformPoint(transform, q, q);
    b->Add(q);
}

// The farthest of a vertex array along d; the first of equal values wins.
template <typename VertexAt> void SupportOver(int count, const VertexAt &vertexAt, const float *d, float *out)
{
    if (count <= 0)
    {
        Zero3(out);
        return;
    }
    const float *best = vertexAt(0);
    float bestDot = Dot3(best, d);
    for (int i = 1; i < count; ++i)
    {
        const float *v = vertexAt(i);
        float dot = Dot3(v, d);
        if (dot > bestDot)
        {
            bestDot = dot;
            best = v;
        }
    }
    Copy3(out, best);
}

// The offset of a candidate from the set's reference point, its depth along
// the gather direction and its squared length; true when it passes the
// depth or the angle test.
inline bool PassesGatherTest(const VT_FeatureSet *set, const float *point, float *d, float *a, float *b)
{
    for (int k = 0; k < 3; ++k)
        d[k] = point[k] - set->referencePoint[k];
    *a = Dot3(set->gatherDirection, d);
    *b = Dot3(d, d);
    return *a <= set->distanceTolerance || *a * *a <= set->angleTolerance * *b;
}

inline void FillFeaturePoint(VT_FeatureSet *set, VT_FeaturePoint *out, const float *d, float a, float b)
{
    Copy3(out->offset, d);
    out->spare = 0.0f;
    out->distanceSq = b;
    if (b > kAtReferenceSq)
        out->measure = 1.0f - a * a / b;
    else
    {
        out->measure = 2.0f;
        ++set->pointsAtReference;
    }
    out->contact[0] = out->contact[1] = 0;
}

inline int FarthestFeaturePoint(const VT_FeaturePoint *points, int count)
{
    int farthest = 0;
    for (int i = 1; i < count; ++i)
    {
        if (points[i].distanceSq > points[farthest].distanceSq)
            farthest = i;
    }
    return farthest;
}
}   // namespace shapes

// Tests one candidate point (the shape's frame) against the set's depth and
// angle tolerances and appends it as a feature point when it passes. A point
// is written only while the scratch keeps room for it and for what the
// contact builder carves behind the points: every point's list entries and
// the builder's fixed share (VT_GATHER_RESERVED_BYTES); false when it was
// dropped for want of room.
inline bool GatherTestPoint(VT_FeatureSet *set, const float *point)
{
    float d[3], a, b;
    if (!shapes::PassesGatherTest(set, point, d, &a, &b))
        return true;
    VT_ScratchArena *scratch = set->scratch;
    if (!scratch || !scratch->current || scratch->current < scratch->start || scratch->current > scratch->end)
        return false;
    size_t used = (size_t)(scratch->current - scratch->start);
    size_t pointsAfter = used / sizeof(VT_FeaturePoint) + 1;
    size_t room = (size_t)(scratch->end - scratch->current);
    if (room < sizeof(VT_FeaturePoint) + pointsAfter * VT_GATHER_LIST_BYTES_PER_POINT + VT_GATHER_RESERVED_BYTES)
        return false;
    VT_FeaturePoint *out = (VT_FeaturePoint *)scratch->current;
    scratch->current += sizeof(VT_FeaturePoint);
    ++set->pointCount;
    shapes::FillFeaturePoint(set, out, d, a, b);
    return true;
}

namespace shapes
{
// The candidates of a vertex array. Once the scratch is full, a later
// candidate that passes takes the place of the set's farthest point when it
// lies nearer the reference point.
template <typename VertexAt> void GatherVertices(VT_FeatureSet *set, int count, const VertexAt &vertexAt)
{
    int i = 0;
    while (i < count && GatherTestPoint(set, vertexAt(i)))
        ++i;
    VT_FeaturePoint *points = set->firstPoint;
    if (i >= count || !points || set->pointCount <= 0 || (char *)(points + set->pointCount) != set->scratch->current)
        return;
    int farthest = FarthestFeaturePoint(points, set->pointCount);
    for (; i < count; ++i)
    {
        float d[3], a, b;
        if (!PassesGatherTest(set, vertexAt(i), d, &a, &b) || !(b < points[farthest].distanceSq))
            continue;
        if (points[farthest].measure == 2.0f && points[farthest].distanceSq <= kAtReferenceSq)
            --set->pointsAtReference;
        FillFeaturePoint(set, &points[farthest], d, a, b);
        farthest = FarthestFeaturePoint(points, set->pointCount);
    }
}
}   // namespace shapes

// The tests' shapes: the library's operations, and the bounds of the shape in
// its own frame (for the inertia). Rays never hit, as the engine's shapes
// answer them.
struct TestShape : VT_Shape
{
    virtual ~TestShape() = default;

    float get_margin() const override { return 0.0f; }
    void set_margin(float) override {}
    bool raycast(const float *, const float *, float, float *, float *) const override { return false; }
    void get_world_bounds(const float (*transform)[4], float *mins, float *maxs) override
    {
        shapes::Bounds b;
        AddBounds(transform, &b);
        b.Store(mins, maxs);
    }

    void LocalBounds(float *mins, float *maxs) const
    {
        shapes::Bounds b;
        AddBounds(nullptr, &b);
        b.Store(mins, maxs);
    }

protected:
    // The shape's extreme points, placed by the transform when there is one.
    virtual void AddBounds(const float (*transform)[4], shapes::Bounds *b) const = 0;
};

// An axis-aligned box in the owner's frame.
struct BoxShape final : TestShape
{
    float centre[4] = {};
    float half[4] = {};

    // Corner k: the signs (x, y, z) run (+,+,+), (+,+,-), (+,-,+) ... (-,-,-).
    void Corner(int k, float *out) const
    {
        for (int i = 0; i < 3; ++i)
        {
            bool negative = (k >> (2 - i)) & 1;
            out[i] = centre[i] + (negative ? -half[i] : half[i]);
        }
    }

    void support(const float *d, float *out) const override
    {
        for (int i = 0; i < 3; ++i)
            out[i] = centre[i] + (d[i] < 0.0f ? -half[i] : half[i]);
    }
    void center(float *out) const override { shapes::Copy3(out, centre); }
    void gather_contact_points(VT_FeatureSet *set) const override
    {
        for (int k = 0; k < 8; ++k)
        {
            float corner[3];
            Corner(k, corner);
            GatherTestPoint(set, corner);
        }
    }

protected:
    void AddBounds(const float (*transform)[4], shapes::Bounds *b) const override
    {
        for (int k = 0; k < 8; ++k)
        {
            float corner[3];
            Corner(k, corner);
            shapes::AddPoint(b, corner, transform);
        }
    }
};

// A convex hull given by its corners (the caller's array, never copied), or
// the terrain vertices of a partition picked by index.
struct HullShape final : TestShape
{
    const Vec3 *vertices = nullptr;
    const uint16_t *indices = nullptr;   // null: every vertex in order
    int count = 0;

    const float *Vertex(int i) const { return &vertices[indices ? indices[i] : i].x; }

    void support(const float *d, float *out) const override
    {
        shapes::SupportOver(
            count, [this](int i) { return Vertex(i); }, d, out);
    }
    void center(float *out) const override { shapes::Zero3(out); }
    void gather_contact_points(VT_FeatureSet *set) const override
    {
        shapes::GatherVertices(set, count, [this](int i) { return Vertex(i); });
    }

protected:
    void AddBounds(const float (*transform)[4], shapes::Bounds *b) const override
    {
        for (int i = 0; i < count; ++i)
            shapes::AddPoint(b, Vertex(i), transform);
    }
};

// A capsule: two sphere centres rounded by the margin.
struct CapsuleShape final : TestShape
{
    float centres[2][4] = {};
    float middle[4] = {};
    float margin = 0.0f;

    void support(const float *d, float *out) const override
    {
        if (shapes::Dot3(centres[1], d) > shapes::Dot3(centres[0], d))
            shapes::Copy3(out, centres[1]);
        else
            shapes::Copy3(out, centres[0]);
    }
    void center(float *out) const override { shapes::Copy3(out, middle); }
    void gather_contact_points(VT_FeatureSet *set) const override
    {
        for (int i = 0; i < 2; ++i)
        {
            float p[3];
            for (int k = 0; k < 3; ++k)
                p[k] = centres[i][k] - set->gatherDirection[k] * margin;
            GatherTestPoint(set, p);
        }
    }
    float get_margin() const override { return margin; }
    void set_margin(float value) override { margin = value; }

protected:
    void AddBounds(const float (*transform)[4], shapes::Bounds *b) const override
    {
        for (int i = 0; i < 2; ++i)
        {
            float p[3];
            shapes::Copy3(p, centres[i]);
            if (transform)
                shapes::TransformPoint(transform, p, p);
            b->AddWidened(p, margin);
        }
    }
};

// The shapes made while it lives; made ones go with it. Shapes go to the
// newest pool alive (or, with none, live as long as the program).
class ShapePools
{
public:
    ShapePools() { Live().push_back(this); }
    ~ShapePools()
    {
        std::vector<ShapePools *> &live = Live();
        live.erase(std::find(live.begin(), live.end(), this));
    }
    ShapePools(const ShapePools &) = delete;
    ShapePools &operator=(const ShapePools &) = delete;

    // Drops every shape made so far.
    void Clear() { shapes.clear(); }

    template <typename Shape> static Shape *Make()
    {
        Shape *shape = new Shape();
        std::vector<ShapePools *> &live = Live();
        if (!live.empty())
            live.back()->shapes.emplace_back(shape);
        return shape;
    }

private:
    // Never destroyed, so that pools that outlive the program's statics
    // still find it.
    static std::vector<ShapePools *> &Live()
    {
        static std::vector<ShapePools *> *live = new std::vector<ShapePools *>;
        return *live;
    }

    std::vector<std::unique_ptr<TestShape>> shapes;
};

// A box of half extents (hx, hy, hz) about a centre.
inline TestShape *Box(float hx, float hy, float hz, float cx = 0.0f, float cy = 0.0f, float cz = 0.0f)
{
    BoxShape *box = ShapePools::Make<BoxShape>();
    const float half[3] = {hx, hy, hz}, centre[3] = {cx, cy, cz};
    shapes::Copy3(box->half, half);
    shapes::Copy3(box->centre, centre);
    return box;
}

inline TestShape *Box(const float *half, const float *centre)
{
    return Box(half[0], half[1], half[2], centre[0], centre[1], centre[2]);
}

// A hull over the caller's vertices, which must outlive it.
inline TestShape *Hull(const Vec3 *vertices, int count)
{
    HullShape *hull = ShapePools::Make<HullShape>();
    hull->vertices = vertices;
    hull->count = vertices && count > 0 ? count : 0;
    return hull;
}

inline TestShape *Hull(const std::vector<Vec3> &vertices)
{
    return Hull(vertices.data(), (int)vertices.size());
}
TestShape *Hull(std::vector<Vec3> &&vertices) = delete;

// The vertices of a terrain partition picked by index (both the caller's).
inline TestShape *Partition(const Vec3 *vertices, const uint16_t *indices, int indexCount)
{
    HullShape *partition = ShapePools::Make<HullShape>();
    partition->vertices = vertices;
    partition->indices = indices;
    partition->count = vertices && indices && indexCount > 0 ? indexCount : 0;
    return partition;
}

// The segment from first to second rounded by the radius (equal ends: a
// sphere).
inline TestShape *Capsule(const float *first, const float *second, float radius)
{
    CapsuleShape *capsule = ShapePools::Make<CapsuleShape>();
    for (int i = 0; i < 3; ++i)
    {
        capsule->centres[0][i] = first[i];
        capsule->centres[1][i] = second[i];
        capsule->middle[i] = (first[i] + second[i]) * 0.5f;
    }
    capsule->margin = radius;
    return capsule;
}

// A capsule along one axis of its frame about a centre.
inline TestShape *AxialCapsule(const float *centre, int axis, float radius, float halfLength)
{
    float first[3] = {centre[0], centre[1], centre[2]};
    float second[3] = {centre[0], centre[1], centre[2]};
    first[axis] -= halfLength;
    second[axis] += halfLength;
    return Capsule(first, second, radius);
}

inline void SetIdentity(VT_Transform t, float x = 0.0f, float y = 0.0f, float z = 0.0f)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            t[i][j] = i == j && i < 3 ? 1.0f : 0.0f;
    t[3][0] = x;
    t[3][1] = y;
    t[3][2] = z;
}

// Sets a body's inertia from its shape's bounds, as a box of the body's mass
// (the mass must be set), after placing the shape: worldTransform =
// bodyTransform times localTransform.
inline void SetBodyInertiaFromShape(VT_Body *body, const TestShape *shape, const VT_Transform localTransform,
                                    VT_Transform worldTransform)
{
    if (!body || !shape)
        return;
    PhysMat44_Multiply(body->transform, localTransform, worldTransform);
    float mins[3], maxs[3];
    shape->LocalBounds(mins, maxs);
    float size[3] = {maxs[0] - mins[0], maxs[1] - mins[1], maxs[2] - mins[2]};
    float inertia[3], volume;
    VT_BoxMassProperties(size, inertia, &volume);
    // Scaled so that the box weighs the body's mass.
    float scale = 1.0f / (body->invMass * volume);
    for (int i = 0; i < 3; ++i)
        inertia[i] *= scale;
    VT_SetInertia(body, inertia);
}

// A proxy of a shape placed at its body's pose (no local transform).
struct TestProxy
{
    VT_Proxy proxy = {};

    TestProxy() = default;
    TestProxy(VT_Body *body, VT_Shape *shape) { Set(body, shape); }
    void Set(VT_Body *body, VT_Shape *shape)
    {
        proxy.flags = 1;
        proxy.body = body;
        proxy.bodyTransform = body->transform;
        proxy.worldTransform = body->transform;
        proxy.shape = shape;
    }
};

// The distance search's result for two shapes whose frames differ by a
// translation: witnesses, the normal from B to A and B's pose in A's frame.
inline VT_GjkContact Contact(const float *witnessA, const float *witnessB, const float *normal,
                             const float *translationB = nullptr)
{
    VT_GjkContact g = {};
    for (int k = 0; k < 3; ++k)
    {
        g.witnessA[k] = witnessA[k];
        g.witnessB[k] = witnessB[k];
        g.normal[k] = normal[k];
    }
    SetIdentity(g.relativePose);
    if (translationB)
    {
        for (int k = 0; k < 3; ++k)
            g.relativePose[3][k] = translationB[k];
    }
    return g;
}
}   // namespace vttest
