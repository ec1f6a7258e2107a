// The distance loop's bound: a loop that never settles is given up after its
// thirtieth iteration, with the closest points it has.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include "physics/vt/vt_gjk_local.h"

namespace
{
// The operations the distance loop never asks answer nothing.
struct LoopShape : VT_Shape
{
    void center(float *out) const override { out[0] = out[1] = out[2] = out[3] = 0.0f; }
    void gather_contact_points(VT_FeatureSet *) const override {}
    float get_margin() const override { return 0.0f; }
    void set_margin(float) override {}
    void get_world_bounds(const float (*)[4], float *, float *) override {}
    bool raycast(const float *, const float *, float, float *, float *) const override { return false; }
};

// B: the origin.
struct PointShape : LoopShape
{
    void support(const float *, float *out) const override { out[0] = out[1] = out[2] = out[3] = 0.0f; }
};

// A: points in the plane x = 1 that keep the loop from settling. Asked along
// -v, it answers halfway along v's part in the plane and twenty times that
// part to its side: every vertex is new, the lower bound stays near a quarter
// of |v|^2, w - v is far from perpendicular to v, and |v| shrinks by about a
// thousandth an iteration, so only the bound ends the loop.
struct UnsettledShape : LoopShape
{
    mutable int calls = 0;
    void support(const float *d, float *out) const override
    {
        ++calls;
        const float vy = -d[1], vz = -d[2];
        out[0] = 1.0f;
        out[1] = 0.5f * vy - 20.0f * vz;
        out[2] = 0.5f * vz + 20.0f * vy;
        out[3] = 0.0f;
    }
};

const VT_Transform kIdentity = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

TEST(GjkIterationLimitTest, ALoopThatNeverSettlesStopsAfterThirtyIterations)
{
    UnsettledShape a;
    PointShape b;
    VT_GjkQuery q = {};
    q.shapeA = &a;
    q.shapeB = &b;
    q.transformA = kIdentity;
    q.transformB = kIdentity;
    VT_GjkSolver s;
    memset(&s, 0, sizeof(s));
    memcpy(s.relative, kIdentity, sizeof(kIdentity));
    s.limit = 1.02f;
    s.overlapThreshold = 1e-6f;
    const float start[3] = {1.0f, 1.0f, 0.0f};
    EXPECT_EQ(VT_GJK_CLOSEST, VT_GjkClosest(&s, &q, start, false)) << "a separating plane was found on the way";
    // One support point per iteration: the first from the start direction,
    // then one after each of the thirty closest-point updates.
    EXPECT_EQ(31, a.calls);
    EXPECT_EQ(31, s.iterations);
    // Not converged: the bound ended it.
    EXPECT_GT(0.998001f * s.vSq, s.bestLowerBound);
    float v[4];
    VT_GjkSimplexClosest(&s, v);
    EXPECT_NEAR(1.0f, v[0], 1e-3f);
    EXPECT_TRUE(isfinite(v[1]) && isfinite(v[2]));
}
}   // namespace
