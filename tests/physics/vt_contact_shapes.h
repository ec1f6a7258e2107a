// Small shapes and a distance-search result for the contact tests: boxes and
// vertex lists whose gather does what the collision shapes' gather does, and
// proxies that carry them.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "physics/vt_manifold_clip.h"

namespace vttest
{
// Stand-in for the shapes' gather test of one candidate point: the depth and
// angle test, then one feature point at the cursor while the scratch has room.
inline void GatherTestPoint(VT_FeatureSet *set, const float *P)
{
    float d[3];
    for (int k = 0; k < 3; ++k)
        d[k] = P[k] - set->referencePoint[k];
    float a = VT_Dot3(set->gatherDirection, d);
    float b = VT_Dot3(d, d);
    if (!(a <= set->distanceTolerance || a * a <= set->angleTolerance * b))
        return;
    VT_ScratchArena *s = set->scratch;
    if ((size_t)(s->end - s->current) < sizeof(VT_FeaturePoint))
        return;
    VT_FeaturePoint *p = (VT_FeaturePoint *)s->current;
    s->current += sizeof(VT_FeaturePoint);
    *p = VT_FeaturePoint{};
    for (int k = 0; k < 3; ++k)
        p->offset[k] = d[k];
    p->distanceSq = b;
    if (b > VT_FEATURE_AT_REFERENCE_SQ)
        p->measure = 1.0f - a * a / b;
    else
    {
        p->measure = 2.0f;
        ++set->pointsAtReference;
    }
    ++set->pointCount;
}

// A convex vertex list; only the gather is asked of it.
struct TestHull : phys_gjk_geom
{
    std::vector<std::array<float, 3>> vertices;

    void support(const float *d, float *out) const override
    {
        const float *best = vertices[0].data();
        for (const auto &v : vertices)
        {
            if (VT_Dot3(v.data(), d) > VT_Dot3(best, d))
                best = v.data();
        }
        for (int k = 0; k < 3; ++k)
            out[k] = best[k];
    }
    void center(float *out) const override { out[0] = out[1] = out[2] = 0.0f; }
    void gather_contact_points(VT_FeatureSet *set) const override
    {
        for (const auto &v : vertices)
            GatherTestPoint(set, v.data());
    }
    float get_margin() const override { return 0.0f; }
    void set_margin(float) override {}
    void get_world_bounds(const Matrix44 &, float *, float *) override {}
    bool raycast(const float *, const float *, float, float *, float *) const override { return false; }
    void update_world_bounds(const Matrix44 &) override {}
    void update_local_bounds() override {}
    PhysGeomType get_type() const override { return PHYS_GEOM_BRUSH; }
};

// An axis-aligned box: its eight corners in the shapes' order.
struct TestBox : TestHull
{
    float center_[3] = {};
    float half[3] = {};

    TestBox(float cx, float cy, float cz, float hx, float hy, float hz)
    {
        center_[0] = cx, center_[1] = cy, center_[2] = cz;
        half[0] = hx, half[1] = hy, half[2] = hz;
        for (int i = 0; i < 8; ++i)
        {
            float sx = i & 4 ? -1.0f : 1.0f, sy = i & 2 ? -1.0f : 1.0f, sz = i & 1 ? -1.0f : 1.0f;
            vertices.push_back({cx + sx * hx, cy + sy * hy, cz + sz * hz});
        }
    }
    PhysGeomType get_type() const override { return PHYS_GEOM_AABB; }
};

inline void SetIdentity(VT_Transform t, float x = 0.0f, float y = 0.0f, float z = 0.0f)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            t[i][j] = i == j && i < 3 ? 1.0f : 0.0f;
    t[3][0] = x;
    t[3][1] = y;
    t[3][2] = z;
}

// A proxy of a shape placed at its body's pose (no local transform).
struct TestProxy
{
    VT_Proxy proxy = {};

    TestProxy() = default;
    TestProxy(VT_Body *body, phys_gjk_geom *shape) { Set(body, shape); }
    void Set(VT_Body *body, phys_gjk_geom *shape)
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
} // namespace vttest
