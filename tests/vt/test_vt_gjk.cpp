// The distance search between convex shapes: separation and the cached
// direction, closest points in both modes, the start direction, penetration
// of overlapping shapes, the first contact along the relative motion, warm
// starts from the pair's cache, and the same answers under a turned world.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <random>

#include "physics/vt/vt_gjk_local.h"
#include "tests/support/test_random.h"
#include "tests/vt/vt_test_shapes.h"

namespace
{
using vttest::Box;
using vttest::Hull;
using vttest::Vec3;

// A sphere: a capsule whose two centres coincide.
VT_Shape *Ball(float radius)
{
    const float origin[3] = {0, 0, 0};
    return vttest::Capsule(origin, origin, radius);
}

// A shape of the test's own: the operations the distance search never asks
// answer nothing.
struct LocalShape : VT_Shape
{
    void gather_contact_points(VT_FeatureSet *) const override {}
    float get_margin() const override { return 0.0f; }
    void set_margin(float) override {}
    void get_world_bounds(const float (*)[4], float *, float *) override {}
    bool raycast(const float *, const float *, float, float *, float *) const override { return false; }
};

// A real shape seen through a spy that keeps the first direction asked of
// it.
struct FirstDirectionSpy : LocalShape
{
    const VT_Shape *shape;
    mutable int supportCalls = 0;
    mutable float firstDirection[3] = {};

    explicit FirstDirectionSpy(const VT_Shape *real) : shape(real) {}
    void support(const float *d, float *out) const override
    {
        if (supportCalls++ == 0)
            memcpy(firstDirection, d, sizeof(firstDirection));
        shape->support(d, out);
    }
    void center(float *out) const override { shape->center(out); }
    float get_margin() const override { return shape->get_margin(); }
};

struct Pose
{
    VT_Transform t;
};

Pose MakePose(float x, float y, float z, float rx = 0.0f, float ry = 0.0f, float rz = 0.0f)
{
    Pose p;
    float rotation[3] = {rx, ry, rz};
    PhysMat44_FromRotationVector(rotation, 1000.0f, p.t);
    p.t[3][0] = x;
    p.t[3][1] = y;
    p.t[3][2] = z;
    return p;
}

// The pose p placed in a world turned and moved by w.
Pose InWorld(const Pose &p, const Pose &w)
{
    Pose out = {};
    PhysMat44_MultiplyRotation(p.t, w.t, out.t);
    float t[3];
    VT_RotateVector(w.t, p.t[3], t);
    for (int j = 0; j < 3; ++j)
        out.t[3][j] = t[j] + w.t[3][j];
    return out;
}

// No turn, and a turn about a skew axis with a move.
const Pose kWorlds[2] = {MakePose(0, 0, 0), MakePose(3.0f, -7.0f, 11.0f, 0.4f, -0.9f, 0.7f)};

VT_GjkQuery MakeQuery(const VT_Shape &a, const Pose &pa, const VT_Shape &b, const Pose &pb, VT_GjkCache *cache)
{
    VT_GjkQuery q = {};
    q.shapeA = &a;
    q.shapeB = &b;
    q.transformA = pa.t;
    q.transformB = pb.t;
    q.cache = cache;
    return q;
}

float Dot(const float *a, const float *b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// (pA - pB) . n: the gap of the inflated shapes, negative when they overlap.
float Gap(const VT_GjkSolver &s)
{
    float d[3] = {s.pointA[0] - s.pointB[0], s.pointA[1] - s.pointB[1], s.pointA[2] - s.pointB[2]};
    return Dot(d, s.normal);
}

void ExpectVec(const float *expected, const float *actual, float tolerance, const char *what)
{
    for (int j = 0; j < 3; ++j)
        EXPECT_NEAR(expected[j], actual[j], tolerance) << what << " component " << j;
}

// A 64-sided prism about z, radius 2, half height 0.5, a vertex on +x: its
// neighbouring vertices lie close together, so the loop must tell a new
// vertex from an old one finely.
VT_Shape *MakePrism(std::vector<Vec3> *vertices)
{
    for (int k = 0; k < 64; ++k)
    {
        float angle = 6.2831853f * (float)k / 64.0f;
        for (float z : {0.5f, -0.5f})
            vertices->push_back({2.0f * cosf(angle), 2.0f * sinf(angle), z});
    }
    return Hull(*vertices);
}

TEST(GjkDistanceTest, SeparatedAndCloseShapesTable)
{
    vttest::ShapePools pools;
    VT_Shape *unit = Box(0.5f, 0.5f, 0.5f);
    std::vector<Vec3> prismVertices;
    VT_Shape *prism = MakePrism(&prismVertices);
    VT_Shape *ball = Ball(0.25f);
    struct Case
    {
        const char *name;
        const VT_Shape *a;
        const VT_Shape *b;
        Pose poseB;
        bool contact;
        float gap;         // of the inflated shapes
        float normal[3];   // A's frame, from B to A
        // Distance mode stops as soon as the simplex comes within the limit,
        // so its points are the closest ones only when the first is.
        bool exactInDistanceMode;
    } cases[] = {
        {"5 apart", unit, unit, MakePose(6.0f, 0, 0), false, 0, {-1, 0, 0}, true},
        {"0.5 apart", unit, unit, MakePose(1.5f, 0, 0), true, 0.5f, {-1, 0, 0}, true},
        {"0.5 apart below", unit, unit, MakePose(0, 0, -1.5f), true, 0.5f, {0, 0, 1}, true},
        {"1.0 apart, within the limit", unit, unit, MakePose(0, 2.0f, 0), true, 1.0f, {0, -1, 0}, true},
        {"1.1 apart, beyond the limit", unit, unit, MakePose(0, 2.1f, 0), false, 0, {0, -1, 0}, true},
        {"edge of a box turned 45 degrees",
         unit,
         unit,
         MakePose(1.0f + 0.70710677f, 0.1f, 0, 0, 0, 0.78539816f),
         true,
         0.5f,
         {-1, 0, 0},
         false},
        {"sphere with a margin", unit, ball, MakePose(1.25f, 0, 0), true, 0.5f, {-1, 0, 0}, false},
        {"box beside a sphere", ball, unit, MakePose(1.25f, 0, 0), true, 0.5f, {-1, 0, 0}, false},
        {"box beside a many-sided prism", prism, unit, MakePose(3.0f, 0.3f, 0.2f), true, 0.5f, {-1, 0, 0}, false},
    };
    for (const Case &c : cases)
    {
        for (int world = 0; world < 2; ++world)
        {
            for (int mode = 0; mode < 2; ++mode)
            {
                bool distanceMode = mode == 1;
                SCOPED_TRACE(testing::Message()
                             << c.name << (world ? ", turned world" : "") << (distanceMode ? ", distance mode" : ""));
                Pose pa = kWorlds[world];
                Pose pb = InWorld(c.poseB, kWorlds[world]);
                VT_GjkCache cache = {};
                cache.flags = 0x02;   // the store's own bit stays
                VT_GjkQuery q = MakeQuery(*c.a, pa, *c.b, pb, &cache);
                VT_GjkSolver s;
                bool hit = VT_GjkCollide(&s, &q, 1.02f, distanceMode, false);
                ASSERT_EQ(c.contact, hit);
                EXPECT_TRUE(cache.flags & VT_GJK_CACHE_USED);
                EXPECT_TRUE(cache.flags & 0x02);
                if (!c.contact)
                {
                    // The separating direction is kept, in world orientation.
                    EXPECT_EQ(VT_GJK_CACHE_DIRECTION, cache.flags & (VT_GJK_CACHE_DIRECTION | VT_GJK_CACHE_SIMPLEX));
                    float dir[3];
                    VT_Vec3Normalize(dir, cache.direction);
                    float expected[3];
                    VT_RotateVector(kWorlds[world].t, c.normal, expected);
                    ExpectVec(expected, dir, 1e-3f, "cached direction");
                    continue;
                }
                if (distanceMode && !c.exactInDistanceMode)
                    continue;
                EXPECT_NEAR(c.gap, Gap(s), 1e-3f);
                ExpectVec(c.normal, s.normal, 1e-3f, "normal");
                EXPECT_EQ(0.0f, s.toi);
            }
        }
    }
}

TEST(GjkDistanceTest, EqualCentresStartAlongX)
{
    vttest::ShapePools pools;
    VT_Shape *a = Box(2.0f, 2.0f, 2.0f);
    VT_Shape *b = Box(0.5f, 1.0f, 1.5f);
    struct Case
    {
        float turn;
        float firstB[3];   // B's first support direction, in B's frame
    } cases[] = {
        {0.0f, {1, 0, 0}},
        {1.5707964f, {0, -1, 0}},
    };
    for (const Case &c : cases)
    {
        FirstDirectionSpy spyA(a), spyB(b);
        Pose pa = MakePose(4, 5, 6);
        Pose pb = MakePose(4, 5, 6, 0, 0, c.turn);
        VT_GjkQuery q = MakeQuery(spyA, pa, spyB, pb, nullptr);
        VT_GjkSolver s;
        ASSERT_TRUE(VT_GjkCollide(&s, &q, 1.02f, false, false));
        const float firstA[3] = {-1, 0, 0};
        ExpectVec(firstA, spyA.firstDirection, 1e-6f, "A's first support direction");
        ExpectVec(c.firstB, spyB.firstDirection, 1e-6f, "B's first support direction");
    }
}

// The penetration loop stops once B, shifted 17 units out, is within 0.1% of
// that distance, which leaves the direction a few hundredths of a radian off.
constexpr float kDepthTolerance = 0.04f;
constexpr float kNormalTolerance = 0.05f;

TEST(GjkPenetrationTest, LeastSeparatingTranslationTable)
{
    vttest::ShapePools pools;
    VT_Shape *big = Box(2.0f, 2.0f, 2.0f);
    VT_Shape *unit = Box(0.5f, 0.5f, 0.5f);
    VT_Shape *slab = Box(0.5f, 1.0f, 1.5f);
    const std::vector<Vec3> corners = {{0.5f, 0, 0},  {-0.5f, 0, 0}, {0, 0.5f, 0},
                                       {0, -0.5f, 0}, {0, 0, 0.5f},  {0, 0, -0.5f}};
    VT_Shape *octahedron = Hull(corners);
    const float top[3] = {0, 0, 1}, bottom[3] = {0, 0, -1};
    VT_Shape *upright = vttest::Capsule(bottom, top, 0.3f);
    struct Case
    {
        const char *name;
        const VT_Shape *b;
        Pose poseB;
        float depth;       // of the inflated shapes
        float normal[3];   // A's frame, from B to A; x alone is compared by size when the sign is open
        bool signOpen;
    } cases[] = {
        {"unit box inside, out along +x", unit, MakePose(0.5f, 0, 0), 2.0f, {-1, 0, 0}, false},
        {"unit box inside, out along -z", unit, MakePose(0, 0, -1.2f), 1.3f, {0, 0, 1}, false},
        {"slab at the centre", slab, MakePose(0, 0, 0), 2.5f, {1, 0, 0}, true},
        {"octahedron through a face", octahedron, MakePose(1.8f, 0.2f, -0.1f), 0.7f, {-1, 0, 0}, false},
        {"capsule with its margin", upright, MakePose(1.5f, 0, 0), 0.8f, {-1, 0, 0}, false},
        {"turned unit box inside", unit, MakePose(0.2f, 0.3f, 1.0f, 0, 0, 0.5f), 1.5f, {0, 0, -1}, false},
    };
    for (const Case &c : cases)
    {
        for (int world = 0; world < 2; ++world)
        {
            SCOPED_TRACE(testing::Message() << c.name << (world ? ", turned world" : ""));
            Pose pa = kWorlds[world];
            Pose pb = InWorld(c.poseB, kWorlds[world]);
            VT_GjkCache cache = {};
            VT_GjkQuery q = MakeQuery(*big, pa, *c.b, pb, &cache);
            // The first query estimates the direction by sampling, the second
            // starts from the cached direction and simplex.
            for (int run = 0; run < 2; ++run)
            {
                SCOPED_TRACE(run ? "from the cache" : "sampled");
                VT_GjkSolver s;
                ASSERT_TRUE(VT_GjkCollide(&s, &q, 1.02f, false, false));
                EXPECT_NEAR(-c.depth, Gap(s), kDepthTolerance);
                if (c.signOpen)
                    EXPECT_NEAR(1.0f, fabsf(s.normal[0]), kNormalTolerance);
                else
                    ExpectVec(c.normal, s.normal, kNormalTolerance, "normal");
                EXPECT_EQ(VT_GJK_CACHE_USED | VT_GJK_CACHE_DIRECTION | VT_GJK_CACHE_SIMPLEX, cache.flags);
                EXPECT_GE(cache.pointCount, 1);
                EXPECT_LE(cache.pointCount, 3);
            }
        }
    }
}

// Result 3 (no usable direction while overlapping) and shapes that answer
// nothing usable: no contact, and the cache keeps no direction or simplex.
struct NanShape : LocalShape
{
    void support(const float *, float *out) const override { out[0] = out[1] = out[2] = nanf(""); }
    void center(float *out) const override { out[0] = out[1] = out[2] = 0.0f; }
};

TEST(GjkPenetrationTest, NoUsableDirectionIsNoContact)
{
    vttest::ShapePools pools;
    VT_Shape *a = Box(1.0f, 1.0f, 1.0f);
    VT_Shape *b = Box(0.5f, 0.5f, 0.5f);
    NanShape broken;
    struct Case
    {
        const char *name;
        const VT_Shape *b;
        float cachedDirection[3];
    } cases[] = {
        {"overlap with a vanishing cached direction", b, {1e-5f, 0, 0}},
        {"support of no number", &broken, {0, 0, 1}},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        Pose pa = MakePose(0, 0, 0);
        Pose pb = MakePose(0.3f, 0, 0);
        VT_GjkCache cache = {};
        memcpy(cache.direction, c.cachedDirection, sizeof(c.cachedDirection));
        cache.flags = VT_GJK_CACHE_DIRECTION | VT_GJK_CACHE_SIMPLEX | 0x02;
        cache.pointCount = 0;
        VT_GjkQuery q = MakeQuery(*a, pa, *c.b, pb, &cache);
        VT_GjkSolver s;
        EXPECT_FALSE(VT_GjkCollide(&s, &q, 1.02f, false, true));
        EXPECT_EQ(VT_GJK_CACHE_USED | 0x02u, cache.flags);
    }
    // The search itself says why.
    VT_GjkCache cache = {};
    cache.direction[0] = 1e-5f;
    cache.flags = VT_GJK_CACHE_DIRECTION;
    Pose pa = MakePose(0, 0, 0), pb = MakePose(0.3f, 0, 0);
    VT_GjkQuery q = MakeQuery(*a, pa, *b, pb, &cache);
    VT_GjkSolver s;
    ASSERT_FALSE(VT_GjkCollide(&s, &q, 1.02f, false, false));
    cache.flags = VT_GJK_CACHE_DIRECTION;
    EXPECT_EQ(VT_GJK_NO_DIRECTION, VT_GjkPenetration(&s, &q));
}

// The candidate's proxies give the query its bodies' motion.
struct SweepPair
{
    VT_Body bodyA = {}, bodyB = {};
    VT_Proxy proxyA = {}, proxyB = {};
    VT_Candidate candidate = {};

    SweepPair(const VT_Shape *a, const Pose &pa, const VT_Shape *b, const Pose &pb, const float *moveA,
              const float *moveB, VT_GjkCache *cache)
    {
        memcpy(bodyA.displacement, moveA, 3 * sizeof(float));
        memcpy(bodyB.displacement, moveB, 3 * sizeof(float));
        proxyA.body = &bodyA;
        proxyB.body = &bodyB;
        proxyA.shape = const_cast<VT_Shape *>(a);
        proxyB.shape = const_cast<VT_Shape *>(b);
        proxyA.worldTransform = pa.t;
        proxyB.worldTransform = pb.t;
        candidate.proxyA = &proxyA;
        candidate.proxyB = &proxyB;
        candidate.cache = cache;
    }
};

TEST(GjkSweepTest, FirstContactAlongTheMotionTable)
{
    vttest::ShapePools pools;
    VT_Shape *small = Box(0.25f, 0.25f, 0.25f);
    VT_Shape *ball = Ball(0.25f);
    VT_Shape *wall = Box(0.5f, 10.0f, 10.0f);
    struct Case
    {
        const char *name;
        const VT_Shape *a;
        float startX;   // A's centre; the wall's face is at x = 9.5
        float wallY;    // off the centre line, the first direction is not the wall's normal
        float moveA[3];
        float moveB[3];
        bool contact;
        bool advances;
    } cases[] = {
        {"box flying at the wall", small, 0.0f, 0.0f, {20, 0, 0}, {0, 0, 0}, true, true},
        {"ball flying at the wall", ball, 0.0f, 0.0f, {20, 0, 0}, {0, 0, 0}, true, true},
        {"ball flying in at a slant", ball, 0.0f, 0.0f, {20, 6, -3}, {0, 0, 0}, true, true},
        {"ball flying at a wall off to the side", ball, 0.0f, 8.0f, {20, 0, 0}, {0, 0, 0}, true, true},
        {"wall flying at the box", small, 0.0f, 0.0f, {0, 0, 0}, {-20, 0, 0}, true, true},
        {"box short of the wall", small, 0.0f, 0.0f, {5, 0, 0}, {0, 0, 0}, false, false},
        {"box flying away", small, 0.0f, 0.0f, {-20, 0, 0}, {0, 0, 0}, false, false},
        {"box near the wall flying away", small, 8.75f, 0.0f, {-20, 0, 0}, {0, 0, 0}, true, false},
        {"box near the wall at rest", small, 8.75f, 0.0f, {0, 0, 0}, {0, 0, 0}, true, false},
    };
    for (const Case &c : cases)
    {
        for (int world = 0; world < 2; ++world)
        {
            SCOPED_TRACE(testing::Message() << c.name << (world ? ", turned world" : ""));
            Pose pa = InWorld(MakePose(c.startX, 0, 0), kWorlds[world]);
            Pose pb = InWorld(MakePose(10.0f, c.wallY, 0), kWorlds[world]);
            float moveA[3], moveB[3];
            VT_RotateVector(kWorlds[world].t, c.moveA, moveA);
            VT_RotateVector(kWorlds[world].t, c.moveB, moveB);
            VT_GjkCache cache = {};
            SweepPair pair(c.a, pa, wall, pb, moveA, moveB, &cache);
            VT_GjkQuery q;
            VT_GjkQueryFromCandidate(&q, &pair.candidate);
            ASSERT_EQ(&cache, q.cache);
            VT_GjkSolver s;
            bool hit = VT_GjkCollide(&s, &q, 1.02f, false, true);
            ASSERT_EQ(c.contact, hit);
            if (!c.advances)
            {
                EXPECT_EQ(0.0f, s.toi);
                continue;
            }
            ASSERT_GT(s.toi, 0.0f);
            ASSERT_LT(s.toi, 1.0f);
            // The gap of the inflated shapes at the time of impact, along x.
            float closing = (c.moveA[0] - c.moveB[0]) * s.toi;
            float gapAtImpact = 9.5f - c.startX - 0.25f - closing;
            EXPECT_GE(gapAtImpact, -1e-3f);
            EXPECT_LE(gapAtImpact, 0.051f + 1e-3f);
            const float towardsA[3] = {-1, 0, 0};
            ExpectVec(towardsA, s.normal, 1e-3f, "normal");
            // The witness points stay on the shapes where they started.
            EXPECT_NEAR(9.25f - c.startX, Gap(s), 1e-3f);
        }
    }
}

// A simplex taken over into the next round of the penetration search holds
// points of the difference under the new shift, not the old one.
TEST(GjkSimplexTest, ContinuedSimplexFollowsTheShift)
{
    vttest::ShapePools pools;
    VT_Shape *a = Box(0.5f, 0.5f, 0.5f), *b = Box(0.5f, 0.5f, 0.5f);
    Pose pa = MakePose(0, 0, 0), pb = MakePose(2.0f, 0.2f, -0.1f);
    VT_GjkQuery q = MakeQuery(*a, pa, *b, pb, nullptr);
    VT_GjkSolver s;
    ASSERT_TRUE(VT_GjkCollide(&s, &q, 1.02f, false, false));
    const float start[3] = {-1, 0, 0};
    for (float shiftX : {5.0f, -0.5f})
    {
        SCOPED_TRACE(shiftX);
        VT_GjkSolver continued = s, fresh = s;
        continued.shift[0] = fresh.shift[0] = shiftX;
        continued.flags = fresh.flags = 0;
        VT_GjkClosest(&continued, &q, start, true);
        fresh.bits = 0;
        VT_GjkClosest(&fresh, &q, start, false);
        // Both within the loop's accuracy of the gap under the shift.
        float v[4], expected[4];
        VT_GjkSimplexClosest(&continued, v);
        VT_GjkSimplexClosest(&fresh, expected);
        EXPECT_NEAR(-1.0f - shiftX, expected[0], 0.01f);
        EXPECT_NEAR(-1.0f - shiftX, v[0], 0.01f);
        EXPECT_NEAR(sqrtf(Dot(expected, expected)), sqrtf(Dot(v, v)), 0.01f);
    }
}

TEST(GjkWarmStartTest, RestingPairEndsInOneOrTwoIterations)
{
    vttest::ShapePools pools;
    VT_Shape *floorBox = Box(5.0f, 5.0f, 0.5f);
    VT_Shape *crate = Box(0.5f, 0.5f, 0.5f);
    const float settle[3] = {0, 0, -0.02f}, still[3] = {0, 0, 0};
    struct Case
    {
        const char *name;
        Pose crate;
    } cases[] = {
        {"flat, turned about z", MakePose(0.7f, -1.2f, 1.1f, 0, 0, 0.5235988f)},
        {"on an edge", MakePose(-2.0f, 1.0f, 0.5f + 0.70710677f + 0.1f, 0.78539816f, 0, 0)},
    };
    for (const Case &c : cases)
    {
        for (int world = 0; world < 2; ++world)
        {
            SCOPED_TRACE(testing::Message() << c.name << (world ? ", turned world" : ""));
            Pose pa = kWorlds[world];
            Pose pb = InWorld(c.crate, kWorlds[world]);
            float move[3];
            VT_RotateVector(kWorlds[world].t, settle, move);
            VT_GjkCache cache = {};
            SweepPair pair(floorBox, pa, crate, pb, still, move, &cache);
            VT_GjkQuery q;
            VT_GjkQueryFromCandidate(&q, &pair.candidate);
            VT_GjkSolver cold, warm;
            ASSERT_TRUE(VT_GjkCollide(&cold, &q, 1.02f, false, true));
            ASSERT_TRUE(cache.flags & VT_GJK_CACHE_SIMPLEX);
            ASSERT_TRUE(VT_GjkCollide(&warm, &q, 1.02f, false, true));
            EXPECT_LE(warm.iterations, 2);
            EXPECT_GT(cold.iterations, warm.iterations);
            EXPECT_NEAR(Gap(cold), Gap(warm), 1e-3f);
            ExpectVec(cold.normal, warm.normal, 1e-3f, "normal");
            EXPECT_NEAR(0.1f, Gap(warm), 1e-3f);
        }
    }
}

// A box pivoting on an edge into a wide floor slab, the sweep warm-started
// from the pair's cache of the sub-step before (its direction straight up,
// its simplex three far corners of the floor against two corners of the
// box): the box's lowest corner is now below the floor's top. The loop stalls
// on that simplex without finding a separating plane; the answer must still
// be the way out through the floor's top, not through its underside 16 units
// down, and the next sub-step must start from there.
TEST(GjkSweepTest, WarmStartedPivotIntoAWideFloorLeavesThroughTheTop)
{
    vttest::ShapePools pools;
    VT_Shape *box = Box(8.0f, 8.0f, 8.0f);
    VT_Shape *slab = Box(5000.0f, 5000.0f, 8.0f);
    const float boxPose[4][3] = {{0x1.c74facp-1f, 0x1.99deb4p-2f, -0x1.c5358cp-3f},
                                 {-0x1.63e904p-2f, 0x1.cfd548p-1f, 0x1.ef5606p-3f},
                                 {0x1.306b46p-2f, -0x1.1af88ep-3f, 0x1.e3b4d2p-1f},
                                 {0x1.0b15fep+2f, 0x1.7485f8p+2f, 0x1.30bd24p+3f}};
    Pose pa = {}, pb = MakePose(0.0f, 0.0f, -8.0f);
    for (int i = 0; i < 4; ++i)
        memcpy(pa.t[i], boxPose[i], sizeof(boxPose[i]));
    const float moveA[3] = {0x1.a2eeep+0f, 0x1.242abp+1f, -0x1.025f2cp+1f}, still[3] = {};

    VT_GjkCache cache = {};
    cache.flags = VT_GJK_CACHE_USED | VT_GJK_CACHE_REVERSED | VT_GJK_CACHE_DIRECTION | VT_GJK_CACHE_SIMPLEX;
    cache.direction[1] = -0x1.3164p-11f;
    cache.direction[2] = 1.0f;
    const float cornersA[3][3] = {{8, 8, -8}, {8, -8, -8}, {8, -8, -8}};
    const float cornersB[3][3] = {{-5000, -5000, 8}, {-5000, 5000, 8}, {5000, 5000, 8}};
    cache.pointCount = 3;
    for (int i = 0; i < 3; ++i)
    {
        memcpy(cache.pointsA[i], cornersA[i], sizeof(cornersA[i]));
        memcpy(cache.pointsB[i], cornersB[i], sizeof(cornersB[i]));
    }

    SweepPair pair(box, pa, slab, pb, moveA, still, &cache);
    VT_GjkQuery q;
    VT_GjkQueryFromCandidate(&q, &pair.candidate);
    VT_GjkSolver s;
    ASSERT_TRUE(VT_GjkCollide(&s, &q, 1.02f, false, true));
    EXPECT_EQ(0.0f, s.toi);
    float up[3];
    VT_RotateVector(pa.t, s.normal, up);
    EXPECT_GT(up[2], 0.99f) << "normal from the floor into the box, in the world";
    EXPECT_TRUE(cache.flags & VT_GJK_CACHE_DIRECTION);
    EXPECT_GT(cache.direction[2], 0.99f);
}
}   // namespace

// A 16-unit box at a corner on a 10,000-unit floor slab, sunk into it or
// just above it, as boxes of a pile come to rest, the query warm-started from
// the pair's cache of the sub-step before (its direction straight up, its
// simplex three far corners of the floor's top against corners of the box)
// or started cold. The floor's supports lie thousands of units from the
// origin, so every new support is far from the closest point: the loop may
// not take that for being stuck. The gap is the height of the box's lowest
// corner over the floor's top, the normal the floor's top.
// A 16-unit box just above a 10,000-unit floor slab, slightly tilted and
// turned any way, over the slab's middle and thousands of units out, as a
// box resting on a floor is queried each sub-step: cold, then again from
// the cache its first query left. The gap is its lowest corner's height
// over the slab's top. The floor's supports lie thousands of units out, so
// the simplex's dot products are near 10^8: in float their rounding (units)
// swamped the determinants that choose the face, and a box 0.19 above the
// floor was taken for overlapping it; and a stop that let |v| stand 0.34
// above its lower bound reported a box tilted by 0.02 above a higher corner,
// 0.28 too high.
TEST(GjkClosestTest, BoxJustAboveAWideFloorMeasuresItsGap)
{
    vttest::ShapePools pools;
    VT_Shape *box = Box(8.0f, 8.0f, 8.0f);
    VT_Shape *slab = Box(5000.0f, 5000.0f, 8.0f);
    const Pose floor = MakePose(0.0f, 0.0f, -8.0f);
    const float still[3] = {};
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    float worst = 0.0f;
    for (int i = 0; i < 300; ++i)
    {
        float gap = 0.4f + 0.39f * unit(random);
        float far = i % 3 == 0 ? 4000.0f : 0.0f;
        float x = far * unit(random), y = far * unit(random);
        float tiltX = 0.05f * unit(random), tiltY = 0.05f * unit(random), yaw = 3.0f * unit(random);
        Pose pose = MakePose(x, y, 0.0f, tiltX, tiltY, yaw);
        pose.t[3][2] = 8.0f * (fabsf(pose.t[0][2]) + fabsf(pose.t[1][2]) + fabsf(pose.t[2][2])) + gap;
        VT_GjkCache cache = {};
        for (int warm = 0; warm < 2; ++warm)
        {
            SCOPED_TRACE(testing::Message() << "case " << i << (warm ? ", warm" : ", cold") << ": gap " << gap
                                            << " at (" << x << ", " << y << ")");
            SweepPair pair(box, pose, slab, floor, still, still, &cache);
            VT_GjkQuery q;
            VT_GjkQueryFromCandidate(&q, &pair.candidate);
            VT_GjkSolver s;
            ASSERT_TRUE(VT_GjkCollide(&s, &q, 1.02f, false, true));
            EXPECT_NEAR(gap, Gap(s), 0.01f);
            worst = fmaxf(worst, fabsf(Gap(s) - gap));
        }
    }
    RecordProperty("worst_gap_error", std::to_string(worst));
}

TEST(GjkPenetrationTest, BoxCornerOnAWideFloorTable)
{
    vttest::ShapePools pools;
    VT_Shape *box = Box(8.0f, 8.0f, 8.0f);
    VT_Shape *slab = Box(5000.0f, 5000.0f, 8.0f);
    struct Case
    {
        const char *name;
        float pose[4][3];
        float move[3];
        float cachedDirection[3];
        float cornersA[3][3];
        float cornersB[3][3];
    } cases[] = {
        {"standing on a corner 8.56 deep",
         {{0x1.88b44ep-1f, 0x1.1eac1cp-2f, -0x1.279accp-1f},
          {0x1.407caep-1f, -0x1.0c6bbep-1f, 0x1.279aep-1f},
          {-0x1.20df2ap-3f, -0x1.9bc368p-1f, -0x1.2799b4p-1f},
          {-0x1.e9a9acp+2f, 0x1.d5cb98p+6f, 0x1.531aaep+2f}},
         {-0x1p-20f, -0x1p-17f, 0x1.cp-16f},
         {0x1p-25f, -0x1p-25f, 0x1.000002p+0f},
         {{8, -8, -8}, {8, 8, 8}, {8, 8, 8}},
         {{-5000, -5000, 8}, {-5000, 5000, 8}, {5000, 5000, 8}}},
        {"tipping onto an edge 3.29 deep",
         {{0x1.d1fbe8p-1f, 0x1.5559ccp-2f, -0x1.f7f302p-3f},
          {0x1.172c9p-3f, 0x1.479a0ep-2f, 0x1.e00b3cp-1f},
          {0x1.90a884p-2f, -0x1.c612f2p-1f, 0x1.f74124p-3f},
          {0x1.3c5d2cp+5f, 0x1.60f3a8p+6f, 0x1.04b0e6p+3f}},
         {-0x1.ec78p-4f, -0x1.accp-5f, 0x1.cfacp-6f},
         {-0x1.9d52p-12f, -0x1.21c7p-10f, 0x1.ffffe8p-1f},
         {{8, -8, -8}, {8, 8, -8}, {8, -8, 8}},
         {{5000, 5000, 8}, {-5000, -5000, 8}, {-5000, 5000, 8}}},
        {"turned onto another corner 0.88 above",
         {{-0x1.e9f4bcp-2f, 0x1.c12e9ap-1f, -0x1.31d3dap-5f},
          {0x1.1879ap-1f, 0x1.0f5b6ep-2f, -0x1.964974p-1f},
          {-0x1.5f5fb2p-1f, -0x1.99bc6cp-2f, -0x1.36fb5p-1f},
          {-0x1.419bfcp+6f, 0x1.1399b6p+6f, 0x1.8c56c2p+3f}},
         {-0x1.301f8p+0f, -0x1.c1b4p-3f, 0x1.0e4p-2f},
         {-0x1p-25f, -0x1p-26f, 0x1.000002p+0f},
         {{8, 8, -8}, {8, 8, -8}, {8, 8, -8}},
         {{-5000, 5000, 8}, {-5000, -5000, 8}, {5000, 5000, 8}}},
    };
    const float still[3] = {};
    for (const Case &c : cases)
    {
        Pose pa = {}, pb = MakePose(0.0f, 0.0f, -8.0f);
        for (int i = 0; i < 4; ++i)
            memcpy(pa.t[i], c.pose[i], sizeof(c.pose[i]));
        const float height = pa.t[3][2] - 8.0f * (fabsf(pa.t[0][2]) + fabsf(pa.t[1][2]) + fabsf(pa.t[2][2]));
        for (int warm = 0; warm < 2; ++warm)
        {
            SCOPED_TRACE(testing::Message() << c.name << (warm ? ", warm" : ", cold"));
            VT_GjkCache cache = {};
            if (warm)
            {
                cache.flags = VT_GJK_CACHE_USED | VT_GJK_CACHE_REVERSED | VT_GJK_CACHE_DIRECTION | VT_GJK_CACHE_SIMPLEX;
                memcpy(cache.direction, c.cachedDirection, sizeof(c.cachedDirection));
                cache.pointCount = 3;
                for (int i = 0; i < 3; ++i)
                {
                    memcpy(cache.pointsA[i], c.cornersA[i], sizeof(c.cornersA[i]));
                    memcpy(cache.pointsB[i], c.cornersB[i], sizeof(c.cornersB[i]));
                }
            }
            SweepPair pair(box, pa, slab, pb, c.move, still, warm ? &cache : nullptr);
            VT_GjkQuery q;
            VT_GjkQueryFromCandidate(&q, &pair.candidate);
            VT_GjkSolver s;
            ASSERT_TRUE(VT_GjkCollide(&s, &q, 1.02f, false, true));
            EXPECT_NEAR(height, Gap(s), kDepthTolerance);
            float up[3];
            VT_RotateVector(pa.t, s.normal, up);
            EXPECT_GT(up[2], 0.999f) << "normal from the floor into the box, in the world";
        }
    }
}

// The search writes the simplex's vertices, dot products and determinants
// before it reads them, so it leaves them as it finds them: a solver record
// full of NaN bytes gives the same answer and the same cache, to the bit, as
// one of zeros, over seeded poses of touching, overlapping and separated
// pairs, cold and warm, swept and not, in both modes. The answers
// themselves are the plain form's to the bit (a digest of them all): the
// search's arithmetic may be made cheaper, never different.
TEST(GjkCollideTest, WhatTheSolverRecordHeldBeforeNeverReachesTheAnswer)
{
    uint32_t digest = testrandom::kDigestStart;
    auto mix = [&](const void *data, size_t size) { digest = testrandom::DigestBytes(digest, data, size); };
    vttest::ShapePools pools;
    std::vector<Vec3> octagon, prism;
    for (int k = 0; k < 8; ++k)
    {
        float a = 6.2831853f * ((float)k + 0.5f) / 8.0f;
        for (float z : {8.0f, -8.0f})
            octagon.push_back({43.3f * cosf(a), 43.3f * sinf(a), z});
    }
    const float origin[3] = {0, 0, 0};
    struct Shapes
    {
        const VT_Shape *a, *b;
        float reach;   // about where the two touch, centre to centre
    };
    const Shapes pairs[] = {
        {vttest::AxialCapsule(origin, 0, 5.0f, 10.0f), Hull(octagon), 13.0f},
        {Box(8.0f, 8.0f, 8.0f), Box(40.0f, 40.0f, 8.0f), 16.0f},
        {Box(0.5f, 0.5f, 0.5f), MakePrism(&prism), 1.0f},
    };
    std::mt19937 random(63);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    int contacts = 0, queries = 0;
    for (const Shapes &pair : pairs)
    {
        for (int n = 0; n < 60; ++n)
        {
            const Pose pa = MakePose(unit(random) * pair.reach, unit(random) * pair.reach,
                                     pair.reach + 1.0f + 4.0f * unit(random), unit(random), unit(random),
                                     unit(random));
            const Pose pb = MakePose(0, 0, 0, 0.1f * unit(random), 0.1f * unit(random), unit(random));
            const float still[3] = {}, move[3] = {unit(random), unit(random), -2.0f + unit(random)};
            for (int mode = 0; mode < 4; ++mode)
            {
                const bool distanceMode = mode == 3, sweep = mode < 2;
                SweepPair sp(pair.a, pa, pair.b, pb, mode == 1 ? move : still, still, nullptr);
                VT_GjkCache primed = {};
                VT_GjkQuery q;
                VT_GjkQueryFromCandidate(&q, &sp.candidate);
                for (int warm = 0; warm < 2; ++warm)
                {
                    SCOPED_TRACE(testing::Message() << "pair " << (&pair - pairs) << " pose " << n << " mode "
                                                    << mode << (warm ? " warm" : " cold"));
                    VT_GjkCache caches[2] = {primed, primed};
                    VT_GjkSolver solvers[2];
                    bool hit[2];
                    for (int k = 0; k < 2; ++k)
                    {
                        memset(&solvers[k], k ? 0xff : 0, sizeof(solvers[k]));
                        q.cache = warm ? &caches[k] : nullptr;
                        hit[k] = VT_GjkCollide(&solvers[k], &q, 1.02f, distanceMode, sweep);
                    }
                    ++queries;
                    contacts += hit[0];
                    ASSERT_EQ(hit[0], hit[1]);
                    const VT_GjkSolver &s = solvers[0], &t = solvers[1];
                    EXPECT_EQ(0, memcmp(s.pointA, t.pointA, sizeof(s.pointA)));
                    EXPECT_EQ(0, memcmp(s.pointB, t.pointB, sizeof(s.pointB)));
                    EXPECT_EQ(0, memcmp(s.normal, t.normal, sizeof(s.normal)));
                    EXPECT_EQ(0, memcmp(&s.toi, &t.toi, sizeof(s.toi)));
                    EXPECT_EQ(s.bits, t.bits);
                    EXPECT_EQ(s.iterations, t.iterations);
                    EXPECT_EQ(0, memcmp(&caches[0], &caches[1], sizeof(caches[0])));
                    mix(&hit[0], sizeof(hit[0]));
                    mix(s.pointA, sizeof(s.pointA));
                    mix(s.pointB, sizeof(s.pointB));
                    mix(s.normal, sizeof(s.normal));
                    mix(&s.toi, sizeof(s.toi));
                    mix(&s.bits, sizeof(s.bits));
                    mix(&s.iterations, sizeof(s.iterations));
                    mix(&caches[0], sizeof(caches[0]));
                    // The next round starts from what this one kept.
                    primed = caches[0];
                    if (!warm)
                    {
                        q.cache = &primed;
                        VT_GjkSolver first;
                        VT_GjkCollide(&first, &q, 1.02f, distanceMode, sweep);
                    }
                }
            }
        }
    }
    // The table reaches both answers.
    EXPECT_GT(contacts, queries / 10);
    EXPECT_LT(contacts, queries - queries / 10);
    EXPECT_EQ(1439080229u, digest);
}
