// Small convex shapes for the distance-search tests: a box, a capsule (or
// sphere) and a vertex hull, answering support, center and margin.
// Stand-in for the engine's shape classes until the tests move over to them.
#pragma once

#include "physics/physics.h"

#include <string.h>

#include <vector>

namespace gjktest
{
// The common part: the other operations answer nothing, and every support
// call is counted, the first direction asked kept.
struct TestShape : phys_gjk_geom
{
    mutable int supportCalls = 0;
    mutable float firstDirection[4] = {};

    TestShape()
    {
        memset(world_mins, 0, sizeof(world_mins));
        memset(world_maxs, 0, sizeof(world_maxs));
        memset(local_mins, 0, sizeof(local_mins));
        memset(local_maxs, 0, sizeof(local_maxs));
        user_data = 0;
        next = nullptr;
        is_temporary = 0;
        surface_type = 0;
        source_brush = nullptr;
    }
    void Record(const float *d) const
    {
        if (supportCalls++ == 0)
            memcpy(firstDirection, d, 3 * sizeof(float));
    }

    void gather_contact_points(VT_FeatureSet *) const override {}
    float get_margin() const override { return 0.0f; }
    void set_margin(float) override {}
    void get_world_bounds(const Matrix44 &, float *, float *) override {}
    bool raycast(const float *, const float *, float, float *, float *) const override { return false; }
    void update_world_bounds(const Matrix44 &) override {}
    void update_local_bounds() override {}
};

struct Box : TestShape
{
    float centre[4] = {};
    float half[4] = {};

    Box(float hx, float hy, float hz, float cx = 0.0f, float cy = 0.0f, float cz = 0.0f)
    {
        half[0] = hx;
        half[1] = hy;
        half[2] = hz;
        centre[0] = cx;
        centre[1] = cy;
        centre[2] = cz;
    }

    void support(const float *d, float *out) const override
    {
        Record(d);
        for (int i = 0; i < 3; ++i)
            out[i] = centre[i] + (d[i] < 0.0f ? -half[i] : half[i]);
    }
    void center(float *out) const override { memcpy(out, centre, 3 * sizeof(float)); }
    PhysGeomType get_type() const override { return PHYS_GEOM_AABB; }
};

// Two sphere centres rounded by the margin; one sphere when count is 1.
struct Capsule : TestShape
{
    float centres[2][4] = {};
    float midPoint[4] = {};
    float margin;
    int sphereCount;

    Capsule(const float *first, const float *second, float radius, int count = 2) : margin(radius), sphereCount(count)
    {
        for (int i = 0; i < 3; ++i)
        {
            centres[0][i] = first[i];
            centres[1][i] = second[i];
            midPoint[i] = 0.5f * (first[i] + second[i]);
        }
    }

    void support(const float *d, float *out) const override
    {
        Record(d);
        const float *c = centres[0];
        if (sphereCount != 1)
        {
            float d0 = centres[0][0] * d[0] + centres[0][1] * d[1] + centres[0][2] * d[2];
            float d1 = centres[1][0] * d[0] + centres[1][1] * d[1] + centres[1][2] * d[2];
            if (d1 > d0)
                c = centres[1];
        }
        memcpy(out, c, 3 * sizeof(float));
    }
    void center(float *out) const override { memcpy(out, midPoint, 3 * sizeof(float)); }
    float get_margin() const override { return margin; }
    void set_margin(float m) override { margin = m; }
    PhysGeomType get_type() const override { return PHYS_GEOM_DOUBLE_SPHERE; }
};

// A convex hull given by its vertices; the earliest vertex wins ties.
struct Hull : TestShape
{
    std::vector<float> points;   // x, y, z per vertex

    explicit Hull(std::vector<float> xyz) : points(std::move(xyz)) {}

    void support(const float *d, float *out) const override
    {
        Record(d);
        size_t best = 0;
        float bestDot = 0.0f;
        for (size_t i = 0; i + 2 < points.size(); i += 3)
        {
            float dot = points[i] * d[0] + points[i + 1] * d[1] + points[i + 2] * d[2];
            if (i == 0 || dot > bestDot)
            {
                bestDot = dot;
                best = i;
            }
        }
        memcpy(out, &points[best], 3 * sizeof(float));
    }
    void center(float *out) const override { out[0] = out[1] = out[2] = 0.0f; }
    PhysGeomType get_type() const override { return PHYS_GEOM_BRUSH; }
};
}   // namespace gjktest
