// Contact manifolds: the points of resting faces, crossed edges and a face
// of six corners, the tolerances and the time of impact, the pair's body
// order, warm starts from the previous manifolds, and the gather scratch's
// end; the flatten, outline and clip steps on hand-made features.
#include <gtest/gtest.h>

#include <math.h>

#include <vector>

#include "physics/vt/vt_manifold_clip.h"
#include "tests/vt/vt_test_shapes.h"
#include "tests/vt/vt_test_world.h"
#include "tests/support/test_guard.h"

namespace
{
using vttest::Box;
using vttest::Contact;
using vttest::Hull;
using vttest::TestProxy;
using vttest::Vec3;

const float kUp[3] = {0.0f, 0.0f, 1.0f};

class ManifoldTest : public vttest::WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        ASSERT_TRUE(scratch.ok);
        VT_SetContactMaterialCallback(nullptr);
        candidates.reserve(16);   // the manifolds keep their candidates' addresses
        ASSERT_NE(nullptr, groundBox);
        ground.Set(VT_GetWorldBody(), groundBox);
        Reset();
    }

    void TearDown() override
    {
        VT_SetContactMaterialCallback(nullptr);
        WorldTest::TearDown();
    }

    // A fresh builder over the guarded scratch and the manifold region.
    void Reset(uint32_t arenaBytes = sizeof(manifolds))
    {
        VT_InitManifoldBuilder(&builder, (char *)scratch.data, (uint32_t)scratch.size, manifolds, arenaBytes,
                               VT_GetWorld()->pairTreeRoot);
    }

    VT_Manifold *Build(VT_Proxy *a, VT_Proxy *b, const VT_GjkContact &g)
    {
        candidates.push_back(VT_Candidate{nullptr, a, b, nullptr});
        return VT_BuildManifold(&builder, &candidates.back(), &g);
    }

    // A body of the given shape, its bottom face at height `bottom` of its
    // own frame, resting on the ground box (top at z = 0, centre at z = -2).
    void PlaceOnGround(VT_Shape *upper, float bottom)
    {
        bodyA = MakeBody(1.0f, 0.0f, 0.0f, -bottom);
        bodyB = VT_GetWorldBody();
        upperProxy.Set(bodyA, upper);
        groundTransform[3][2] = -2.0f;
        ground.proxy.worldTransform = ground.proxy.localTransform = groundTransform;
    }

    // Touching at (wx, wy) of A's bottom face.
    VT_Manifold *BuildOnGround(float bottom, float wx = 0.5f, float wy = 0.3f)
    {
        float w[3] = {wx, wy, bottom};
        float dB[3] = {0.0f, 0.0f, -2.0f + bottom};   // B's frame in A's
        return Build(&upperProxy.proxy, &ground.proxy, Contact(w, w, kUp, dB));
    }

    VT_Manifold *BoxOnGround(VT_Shape *upper, float bottom, float wx = 0.5f, float wy = 0.3f)
    {
        PlaceOnGround(upper, bottom);
        return BuildOnGround(bottom, wx, wy);
    }

    static void ExpectPoint(const float *p, float x, float y, float z)
    {
        EXPECT_NEAR(x, p[0], 1e-4f);
        EXPECT_NEAR(y, p[1], 1e-4f);
        EXPECT_NEAR(z, p[2], 1e-4f);
    }

    vttest::ShapePools pools;
    testguard::GuardedBuffer scratch{VT_GATHER_SCRATCH_BYTES};
    alignas(16) char manifolds[4096];
    VT_ManifoldBuilder builder;
    std::vector<VT_Candidate> candidates;
    VT_Body *bodyA = nullptr, *bodyB = nullptr;
    VT_Shape *groundBox = Box(20.0f, 20.0f, 2.0f);
    TestProxy ground;
    TestProxy upperProxy;
    VT_Transform groundTransform = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 0}};
};

TEST_F(ManifoldTest, ABoxFlatOnALargerBoxTouchesAtItsFourFaceCorners)
{
    VT_Shape *box = Box(2.0f, 2.0f, 2.0f);
    VT_Manifold *m = BoxOnGround(box, -2.0f);
    ASSERT_NE(nullptr, m);
    ASSERT_EQ(4, m->pointCount);
    // The normal runs from A down into the ground; the planes sit 0.34 off
    // each face, towards the other.
    ExpectPoint(m->normal, 0.0f, 0.0f, -1.0f);
    const float(*a)[4] = VT_ManifoldPointsA(m);
    const float(*b)[4] = VT_ManifoldPointsB(m);
    int corners = 0;
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(2.0f, fabsf(a[i][0]), 1e-4f);
        EXPECT_NEAR(2.0f, fabsf(a[i][1]), 1e-4f);
        EXPECT_NEAR(-2.34f, a[i][2], 1e-4f);
        ExpectPoint(b[i], a[i][0], a[i][1], 0.34f);   // the world body's frame: the ground's top at z = 0
        corners |= 1 << ((a[i][0] > 0) * 2 + (a[i][1] > 0));
    }
    EXPECT_EQ(15, corners);
    EXPECT_EQ(1.0f, m->friction);
    EXPECT_EQ(0.0f, m->restitution);
    EXPECT_EQ(3400.0f, m->maxBounceSpeed);
    EXPECT_EQ(32u, m->flags);
    EXPECT_EQ(&ground.proxy, m->partnerProxy);
    EXPECT_EQ(1.0f, m->timeOfImpact);
    EXPECT_EQ(&candidates.back(), m->candidate);
    EXPECT_EQ(nullptr, m->pair);
    EXPECT_EQ(m, builder.head);
    // A first contact has nothing to warm-start from.
    VT_ImpulseSlot *slots = VT_ManifoldCaches(m);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(-1, slots[i].frame);
}

// Equal faces have parallel edges all round: the clipping nudges vertices
// off them, and each corner must still be held once, not twice.
TEST_F(ManifoldTest, TwoEqualBoxesFaceOnFaceTouchAtTheirFourCornersOnce)
{
    ground.Set(VT_GetWorldBody(), Box(2.0f, 2.0f, 2.0f));
    VT_Manifold *m = BoxOnGround(Box(2.0f, 2.0f, 2.0f), -2.0f);
    ASSERT_NE(nullptr, m);
    ASSERT_EQ(4, m->pointCount);
    const float(*a)[4] = VT_ManifoldPointsA(m);
    const float(*b)[4] = VT_ManifoldPointsB(m);
    int corners = 0;
    for (int i = 0; i < 4; ++i)
    {
        // A nudge moves a corner by at most 0.034 in each direction.
        EXPECT_NEAR(2.0f, fabsf(a[i][0]), 0.05f);
        EXPECT_NEAR(2.0f, fabsf(a[i][1]), 0.05f);
        EXPECT_NEAR(-2.34f, a[i][2], 1e-4f);
        ExpectPoint(b[i], a[i][0], a[i][1], 0.34f);
        corners |= 1 << ((a[i][0] > 0) * 2 + (a[i][1] > 0));
    }
    EXPECT_EQ(15, corners);
}

// B's features are met where the sweep brought them at the time of impact;
// its points keep that offset from A's.
TEST_F(ManifoldTest, ASweptContactOffsetsThePointsOnB)
{
    VT_Shape *box = Box(2.0f, 2.0f, 2.0f);
    PlaceOnGround(box, -2.0f);
    float w[3] = {0.5f, 0.3f, -2.0f}, dB[3] = {0.0f, 0.0f, -4.0f};
    VT_GjkContact g = Contact(w, w, kUp, dB);
    g.relativeSweep[0] = 1.0f;
    g.timeOfImpact = 0.5f;
    VT_Manifold *m = Build(&upperProxy.proxy, &ground.proxy, g);
    ASSERT_NE(nullptr, m);
    ASSERT_EQ(4, m->pointCount);
    for (int i = 0; i < 4; ++i)
        ExpectPoint(VT_ManifoldPointsB(m)[i], VT_ManifoldPointsA(m)[i][0] + 0.5f, VT_ManifoldPointsA(m)[i][1], 0.34f);
}

TEST_F(ManifoldTest, CrossedEdgesTouchAtOnePointOnTheShrunkWitnesses)
{
    // A wedge whose lowest feature is an edge along x, on one along y.
    const std::vector<Vec3> upperVertices = {{-3, 0, 0}, {3, 0, 0}, {-3, -3, 6}, {-3, 3, 6}, {3, -3, 6}, {3, 3, 6}};
    const std::vector<Vec3> lowerVertices = {{0, -3, 0}, {0, 3, 0}, {-3, -3, -6}, {3, -3, -6}, {-3, 3, -6}, {3, 3, -6}};
    VT_Shape *upper = Hull(upperVertices), *lower = Hull(lowerVertices);
    bodyA = MakeBody(1.0f, 0.0f, 0.0f, 0.0f);
    VT_Body *b = MakeBody(1.0f, 0.0f, 0.0f, -0.2f);
    TestProxy pa(bodyA, upper), pb(b, lower);
    float wA[3] = {0, 0, 0}, wB[3] = {0, 0, -0.2f}, dB[3] = {0, 0, -0.2f};
    VT_Manifold *m = Build(&pa.proxy, &pb.proxy, Contact(wA, wB, kUp, dB));
    ASSERT_NE(nullptr, m);
    ASSERT_EQ(1, m->pointCount);
    EXPECT_EQ(2, builder.featuresA.pointCount);
    EXPECT_EQ(2, builder.featuresB.pointCount);
    ExpectPoint(VT_ManifoldPointsA(m)[0], 0.0f, 0.0f, -0.34f);
    ExpectPoint(VT_ManifoldPointsB(m)[0], 0.0f, 0.0f, 0.34f);
}

TEST_F(ManifoldTest, AHexagonalFaceKeepsFiveOfItsSixCorners)
{
    std::vector<Vec3> prismVertices;
    for (int i = 0; i < 6; ++i)
    {
        float angle = (float)i * 3.14159265f / 3.0f;
        prismVertices.push_back({3.0f * cosf(angle), 3.0f * sinf(angle), -1.0f});
        prismVertices.push_back({3.0f * cosf(angle), 3.0f * sinf(angle), 3.0f});
    }
    VT_Manifold *m = BoxOnGround(Hull(prismVertices), -1.0f, 0.0f, 0.0f);
    ASSERT_NE(nullptr, m);
    ASSERT_EQ(5, m->pointCount);
    const float(*a)[4] = VT_ManifoldPointsA(m);
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_NEAR(3.0f, hypotf(a[i][0], a[i][1]), 1e-3f) << i;
        EXPECT_NEAR(-1.34f, a[i][2], 1e-4f);
        for (int j = 0; j < i; ++j)
            EXPECT_GT(hypotf(a[i][0] - a[j][0], a[i][1] - a[j][1]), 2.9f) << i << " " << j;
    }
}

// The corner of the smallest area goes, unless it is the deepest one.
TEST_F(ManifoldTest, ReductionNeverDropsTheDeepestPoint)
{
    // A convex hexagon; corner 1 spans the least area, corner 2 the next.
    const float xy[6][2] = {{0, 0}, {4, -1}, {8, -1.1f}, {12, 0}, {10, 5}, {2, 5}};
    VT_FeaturePoint points[6] = {};
    for (int i = 0; i < 6; ++i)
    {
        VT_FeatureX(&points[i]) = xy[i][0];
        VT_FeatureY(&points[i]) = xy[i][1];
    }
    struct
    {
        float g[2];   // the depth direction: the deepest has the smallest g . (x, y)
        int dropped;
    } table[] = {
        {{0.0f, -1.0f}, 1},   // corner 4 is the deepest
        {{0.5f, 4.0f}, 2},    // corner 1 is the deepest
    };
    for (const auto &row : table)
    {
        VT_FeaturePoint *list[6];
        for (int i = 0; i < 6; ++i)
            list[i] = &points[i];
        builder.clipped = list;
        builder.clippedCount = 6;
        VT_ReduceClipped(&builder, row.g);
        ASSERT_EQ(5, builder.clippedCount);
        for (int i = 0, j = 0; i < 5; ++i, ++j)
        {
            if (j == row.dropped)
                ++j;
            EXPECT_EQ(&points[j], list[i]) << "dropping " << row.dropped;
        }
    }
}

TEST_F(ManifoldTest, OverlapWidensTheToleranceUpToItsCap)
{
    struct
    {
        float overlap;   // of the witnesses along the normal
        float distance;
        float angle;
    } table[] = {
        {0.0f, 1.7f + 5.1f * 0.68f / 10.2f, 0.0301537f + 0.46984631f * 0.68f / 10.2f},
        {9.52f, 6.8f, 0.5f},
        {30.0f, 6.8f, 0.5f},
    };
    VT_Shape *box = Box(2.0f, 2.0f, 2.0f);
    for (const auto &row : table)
    {
        Reset();
        bodyA = MakeBody();
        TestProxy pa(bodyA, box);
        float wA[3] = {0, 0, -2}, wB[3] = {0, 0, -2 + row.overlap};
        ASSERT_NE(nullptr, Build(&pa.proxy, &ground.proxy, Contact(wA, wB, kUp)));
        EXPECT_NEAR(row.distance, builder.featuresA.distanceTolerance, 1e-5f) << row.overlap;
        EXPECT_NEAR(row.angle, builder.featuresA.angleTolerance, 1e-6f) << row.overlap;
        EXPECT_EQ(builder.featuresA.distanceTolerance, builder.featuresB.distanceTolerance);
        EXPECT_EQ(builder.featuresA.angleTolerance, builder.featuresB.angleTolerance);
    }
}

TEST_F(ManifoldTest, TimeOfImpactFollowsTheClosingSpeed)
{
    struct
    {
        float gap;        // of the witnesses along the normal
        float approach;   // units a sub-step, along the normal
        float toi;
    } table[] = {
        {0.69f, 0.1f, 1.0f},    // slower than 0.17 a sub-step: 1
        {0.88f, 1.0f, 0.2f},    // the 0.2 left between the planes, over the approach
        {0.88f, -2.0f, 1.0f},   // moving apart
        {0.0f, 1.0f, 0.0f},     // the planes already cross
        {1.0f, 0.2f, 1.0f},     // clamped
    };
    VT_Shape *box = Box(2.0f, 2.0f, 2.0f);
    for (const auto &row : table)
    {
        Reset();
        bodyA = MakeBody();
        TestProxy pa(bodyA, box);
        float wA[3] = {0, 0, -2}, wB[3] = {0, 0, -2 - row.gap};
        VT_GjkContact g = Contact(wA, wB, kUp);
        g.relativeSweep[2] = -row.approach;
        VT_Manifold *m = Build(&pa.proxy, &ground.proxy, g);
        ASSERT_NE(nullptr, m);
        EXPECT_NEAR(row.toi, m->timeOfImpact, 1e-5f) << row.gap << " " << row.approach;
    }
}

TEST_F(ManifoldTest, EachPointTakesTheRecordOfTheNearestPreviousPoint)
{
    VT_Shape *box = Box(2.0f, 2.0f, 2.0f);
    PlaceOnGround(box, -2.0f);
    struct Previous
    {
        VT_Manifold m;
        float pointsA[2][4];
        float pointsB[2][4];
        VT_ManifoldCache caches[2];
    } old = {}, empty = {};
    old.m.normal[2] = -1.0f;
    old.m.pointCount = 2;
    const float corners[2][2] = {{2.0f, 2.0f}, {-2.0f, -2.0f}};
    for (int j = 0; j < 2; ++j)
    {
        old.pointsA[j][0] = old.pointsB[j][0] = corners[j][0];
        old.pointsA[j][1] = old.pointsB[j][1] = corners[j][1];
        old.pointsA[j][2] = -2.34f;
        old.pointsB[j][2] = 0.34f;
        for (int k = 0; k < 3; ++k)
            old.caches[j].slots[k] = {10 * j + k, 1.5f + j + k};
    }
    empty.m.next = &old.m;   // a manifold without points lends nothing
    VT_ContactPair *pair = VT_GetContactPair(bodyA, bodyB);
    ASSERT_NE(nullptr, pair);
    pair->previousManifolds = &empty.m;
    Reset();
    VT_Manifold *m = BuildOnGround(-2.0f);
    ASSERT_NE(nullptr, m);
    ASSERT_EQ(4, m->pointCount);
    EXPECT_EQ(pair, m->pair);
    const VT_ManifoldCache *caches = (const VT_ManifoldCache *)VT_ManifoldCaches(m);
    for (int i = 0; i < 4; ++i)
    {
        const float *p = VT_ManifoldPointsA(m)[i];
        // (-2, -2) is nearest the second previous point; the rest nearest the
        // first, or as near to both, when the first wins.
        int source = p[0] < 0.0f && p[1] < 0.0f ? 1 : 0;
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_EQ(old.caches[source].slots[k].frame, caches[i].slots[k].frame) << i;
            EXPECT_EQ(old.caches[source].slots[k].impulse, caches[i].slots[k].impulse) << i;
        }
    }
}

// The gathered points and the lists made from them stay inside the scratch:
// a face of many corners that crowds it leaves the ground too few points and
// gives a one-point manifold instead.
TEST_F(ManifoldTest, AFaceOfManyCornersStaysInsideTheScratch)
{
    const int kFit = (VT_GATHER_SCRATCH_BYTES - VT_GATHER_RESERVED_BYTES) / vttest::kGatherBytesPerPoint;
    struct
    {
        int corners;
        int points;
        int groundPoints;   // the ground box's corners that found room and stayed on its top
    } table[] = {
        {40, 5, 4},         // fits
        {kFit - 8, 5, 4},   // fits to the last point: the ground's eight corners, four on its top
        {kFit - 1, 1, 1},   // room for one of the ground's corners
        {520, 1, 0},        // the face alone fills the scratch
    };
    for (const auto &row : table)
    {
        std::vector<Vec3> disc;
        for (int i = 0; i < row.corners; ++i)
        {
            float angle = 6.2831853f * (float)i / (float)row.corners;
            // Wide enough for its outline's edges to pass for corners.
            disc.push_back({18.0f * cosf(angle), 18.0f * sinf(angle), -1.0f});
        }
        Reset();
        VT_Manifold *m = BoxOnGround(Hull(disc), -1.0f, 0.0f, 0.0f);
        ASSERT_NE(nullptr, m) << row.corners;
        EXPECT_EQ(row.points, m->pointCount) << row.corners;
        EXPECT_EQ(row.groundPoints, builder.featuresB.pointCount) << row.corners;
        EXPECT_LE(builder.scratch.current, builder.scratch.end);
    }
}

// A terrain partition of 4,000 vertices under a box, found by the distance
// search: the terrain fills the scratch with the points that fit, those
// nearest the contact, every list made from them still fits behind them, and
// the box's face is met at its four corners. The scratch ends at a no-access
// page.
TEST_F(ManifoldTest, ATerrainPartitionUnderABoxKeepsThePointsThatFit)
{
    const int kVerts = 4000;
    std::vector<Vec3> verts(kVerts);
    std::vector<uint16_t> indices(kVerts);
    for (int i = 0; i < kVerts; ++i)
    {
        // Rows of 64 vertices a unit apart.
        verts[i] = {(float)(i % 64), (float)(i / 64), 0.0f};
        indices[i] = (uint16_t)i;
    }
    VT_Shape *terrain = vttest::Partition(verts.data(), indices.data(), kVerts);
    VT_Shape *box = Box(2.0f, 1.5f, 2.0f);
    ASSERT_NE(nullptr, terrain);
    ASSERT_NE(nullptr, box);
    // The box's bottom 0.5 above the middle of the terrain.
    bodyA = MakeBody(1.0f, 30.3f, 31.0f, 2.52f);
    TestProxy upper(bodyA, box), below(VT_GetWorldBody(), terrain);
    candidates.push_back(VT_Candidate{nullptr, &upper.proxy, &below.proxy, nullptr});
    VT_GjkContact g;
    ASSERT_TRUE(VT_GjkCollideCandidate(&candidates.back(), &g));
    memset(scratch.data, 0xcd, (size_t)scratch.size);
    VT_Manifold *m = VT_BuildManifold(&builder, &candidates.back(), &g);
    ASSERT_NE(nullptr, m);
    EXPECT_LE(builder.scratch.current, builder.scratch.end);
    // The terrain took what the box left of the points that fit.
    const int kFit = (VT_GATHER_SCRATCH_BYTES - VT_GATHER_RESERVED_BYTES) / vttest::kGatherBytesPerPoint;
    EXPECT_EQ(4, builder.featuresA.pointCount);
    EXPECT_EQ(kFit - 4, builder.featuresB.pointCount);
    ASSERT_EQ(4, m->pointCount);
    int corners = 0;
    for (int i = 0; i < 4; ++i)
    {
        const float *a = VT_ManifoldPointsA(m)[i];
        EXPECT_NEAR(2.0f, fabsf(a[0]), 1e-3f);
        EXPECT_NEAR(1.5f, fabsf(a[1]), 1e-3f);
        EXPECT_NEAR(-2.34f, a[2], 1e-3f);
        corners |= 1 << ((a[0] > 0) * 2 + (a[1] > 0));
    }
    EXPECT_EQ(15, corners);
}

TEST_F(ManifoldTest, APairOfTheOtherBodyOrderFlipsTheManifold)
{
    VT_Shape *box = Box(2.0f, 2.0f, 2.0f);
    PlaceOnGround(box, -2.0f);
    VT_Manifold *m = BuildOnGround(-2.0f);
    ASSERT_NE(nullptr, m);
    ASSERT_EQ(4, m->pointCount);
    std::vector<float> a(&VT_ManifoldPointsA(m)[0][0], &VT_ManifoldPointsA(m)[0][0] + 16);
    std::vector<float> b(&VT_ManifoldPointsB(m)[0][0], &VT_ManifoldPointsB(m)[0][0] + 16);

    // The pair was made with the ground first.
    VT_ContactPair *pair = VT_GetContactPair(bodyB, bodyA);
    ASSERT_NE(nullptr, pair);
    Reset();
    VT_Manifold *flipped = BuildOnGround(-2.0f);
    ASSERT_NE(nullptr, flipped);
    EXPECT_EQ(pair, flipped->pair);
    ExpectPoint(flipped->normal, 0.0f, 0.0f, 1.0f);
    ASSERT_EQ(4, flipped->pointCount);
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(b[i], VT_ManifoldPointsA(flipped)[i / 4][i % 4]);
        EXPECT_EQ(a[i], VT_ManifoldPointsB(flipped)[i / 4][i % 4]);
    }
}
} // namespace

namespace
{
struct P2
{
    float x, y;
};

// Hand-made features in the contact frame (u, v) = (x, y), n = z.
class ClipTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VT_InitManifoldBuilder(&builder, scratch, sizeof(scratch), nullptr, 0, nullptr);
        builder.u[0] = 1.0f;
        builder.v[1] = 1.0f;
        builder.n[2] = 1.0f;
    }

    // The outline of projected points, through the builder's scratch.
    void Outline(VT_FeatureSet *set, std::vector<VT_FeaturePoint> &store, const std::vector<P2> &points)
    {
        store.assign(points.size(), VT_FeaturePoint{});
        lists.emplace_back(points.size());
        std::vector<VT_FeaturePoint *> &list = lists.back();
        for (size_t i = 0; i < points.size(); ++i)
        {
            store[i].offset[0] = VT_FeatureX(&store[i]) = points[i].x;
            store[i].offset[1] = VT_FeatureY(&store[i]) = points[i].y;
            list[i] = &store[i];
        }
        *set = VT_FeatureSet{};
        set->scratch = &builder.scratch;
        set->pointList = list.data();
        set->pointCount = (int)points.size();
        ASSERT_TRUE(VT_OutlineFeatures(set));
    }

    // Exactly as many clipped points as expected, every expected point near
    // a clipped one and every clipped one near an expected one (nudged
    // parallel edges move a corner a little, but never hold it twice).
    void ExpectClipped(const std::vector<P2> &expected, float tolerance = 1e-4f)
    {
        ASSERT_EQ((int)expected.size(), builder.clippedCount);
        auto close = [&](VT_FeaturePoint *p, const P2 &e)
        { return fabsf(VT_FeatureX(p) - e.x) <= tolerance && fabsf(VT_FeatureY(p) - e.y) <= tolerance; };
        for (const P2 &e : expected)
        {
            bool found = false;
            for (int i = 0; i < builder.clippedCount; ++i)
                found |= close(builder.clipped[i], e);
            EXPECT_TRUE(found) << e.x << ", " << e.y;
        }
        for (int i = 0; i < builder.clippedCount; ++i)
        {
            bool found = false;
            for (const P2 &e : expected)
                found |= close(builder.clipped[i], e);
            EXPECT_TRUE(found) << VT_FeatureX(builder.clipped[i]) << ", " << VT_FeatureY(builder.clipped[i]);
        }
    }

    alignas(16) char scratch[VT_GATHER_SCRATCH_BYTES];
    VT_ManifoldBuilder builder;
    std::vector<VT_FeaturePoint> storeA, storeB;
    std::vector<std::vector<VT_FeaturePoint *>> lists;
};

TEST_F(ClipTest, OutlinesKeepTheTurningCornersCounterClockwise)
{
    struct
    {
        std::vector<P2> points;
        int count;
    } table[] = {
        {{{0, 0}, {4, 0}, {4, 4}, {0, 4}, {2, 2}}, 4},      // the inner point goes
        {{{0, 0}, {4, 0}, {4, 4}, {0, 4}, {4.1f, 4}}, 4},   // a corner within 0.34 of another merges
        {{{0, 0}, {1, 0}, {2, 0}}, 2},                      // collinear: the ends
        {{{0, 0}, {5, 0}, {10, 0.05f}}, 2},                 // a turn under 1 degree
        {{{0, 0}, {0.2f, 0.2f}}, 1},                        // an edge shorter than 0.34
        {{{1, 1}}, 1},
    };
    for (const auto &row : table)
    {
        VT_FeatureSet set;
        Outline(&set, storeA, row.points);
        ASSERT_EQ(row.count, set.outlineCount) << row.points.size();
        float area = 0.0f;
        for (int i = 0; i < set.outlineCount; ++i)
        {
            VT_FeaturePoint *p = set.outline[i], *q = set.outline[(i + 1) % set.outlineCount];
            area += VT_FeatureX(p) * VT_FeatureY(q) - VT_FeatureX(q) * VT_FeatureY(p);
        }
        EXPECT_GE(area, 0.0f);
    }
}

TEST_F(ClipTest, ASegmentIsCutToThePolygon)
{
    struct
    {
        std::vector<P2> segment;
        std::vector<P2> clipped;
    } table[] = {
        {{{-5, 0}, {5, 0}}, {{-2, 0}, {2, 0}}},
        {{{-1, -1}, {1, 1}}, {{-1, -1}, {1, 1}}},   // inside
        {{{-5, 3}, {5, 3}}, {}},                    // along an edge's line, outside
        {{{3, -5}, {5, 5}}, {}},
    };
    for (const auto &row : table)
    {
        Outline(&builder.featuresA, storeA, row.segment);
        Outline(&builder.featuresB, storeB, {{-2, -2}, {2, -2}, {2, 2}, {-2, 2}});
        ASSERT_EQ(2, builder.featuresA.outlineCount);
        EXPECT_EQ((int)row.clipped.size(), VT_ClipOutlines(&builder));
        ExpectClipped(row.clipped);
    }
}

TEST_F(ClipTest, TwoPolygonsClipToTheirCommonPart)
{
    const std::vector<P2> square = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
    struct
    {
        std::vector<P2> other;
        std::vector<P2> clipped;
        float tolerance;
    } table[] = {
        {{{1, 1}, {3, 1}, {3, 3}, {1, 3}}, {{1, 1}, {2, 1}, {2, 2}, {1, 2}}, 0.05f},     // parallel edges nudged
        {{{1, -1}, {3, 1}, {1, 3}, {-1, 1}}, {{0, 0}, {2, 0}, {2, 2}, {0, 2}}, 1e-4f},   // a diamond holding it
        {{{1, -0.5f}, {2.5f, 1}, {1, 2.5f}, {-0.5f, 1}},
         {{0.5f, 0}, {1.5f, 0}, {2, 0.5f}, {2, 1.5f}, {1.5f, 2}, {0.5f, 2}, {0, 1.5f}, {0, 0.5f}},
         1e-4f},                                                         // an octagon
        {{{-10, -10}, {10, -10}, {10, 10}, {-10, 10}}, square, 1e-4f},   // inside the other
        {{{5, 5}, {7, 5}, {7, 7}, {5, 7}}, {}, 0.0f},                    // apart
        {square, square, 0.05f},                                         // the same
    };
    for (const auto &row : table)
    {
        Outline(&builder.featuresA, storeA, square);
        Outline(&builder.featuresB, storeB, row.other);
        VT_ClipOutlines(&builder);
        ExpectClipped(row.clipped, row.tolerance);
    }
}

TEST_F(ClipTest, FlatteningChoosesThePlaneAndDropsThePointsOffIt)
{
    // An edge turns the plane normal to be perpendicular to it; an edge along
    // the gather direction leaves it.
    struct
    {
        float e[3];
        float normal[3];
    } edges[] = {
        {{1, 0, 1}, {-0.5f, 0, 0.5f}},
        {{0, 0, 1}, {0, 0, 1}},
    };
    VT_FeaturePoint points[6];
    VT_FeatureSet set;
    for (const auto &row : edges)
    {
        set = VT_FeatureSet{};
        set.gatherDirection[2] = 1.0f;
        set.referencePoint[0] = 10.0f;
        set.scratch = &builder.scratch;
        set.firstPoint = points;
        set.pointCount = 2;
        points[0] = points[1] = VT_FeaturePoint{};
        for (int k = 0; k < 3; ++k)
            points[1].offset[k] = row.e[k];
        ASSERT_TRUE(VT_FlattenFeatures(&set, 1.7f, 0.0f));
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(row.normal[k], set.planeNormal[k], 1e-6f);
        EXPECT_EQ(10.0f, points[0].offset[0]);   // made absolute
        EXPECT_EQ(10.0f + row.e[0], points[1].offset[0]);
    }

    // A square tilted about y by 0.1 rad, the reference point at its centre,
    // and a point 3 units above it: the square's plane, the far point gone.
    float c = cosf(0.1f), s = sinf(0.1f);
    const float square[4][2] = {{2, 2}, {-2, 2}, {-2, -2}, {2, -2}};
    set = VT_FeatureSet{};
    set.gatherDirection[2] = 1.0f;
    set.scratch = &builder.scratch;
    set.firstPoint = points;
    set.pointCount = 5;
    for (int i = 0; i < 4; ++i)
    {
        points[i] = VT_FeaturePoint{};
        float o[3] = {square[i][0] * c, square[i][1], -square[i][0] * s};
        for (int k = 0; k < 3; ++k)
            points[i].offset[k] = o[k];
        points[i].distanceSq = VT_Dot3(o, o);
        points[i].measure = 1.0f - o[2] * o[2] / points[i].distanceSq;
    }
    points[4] = VT_FeaturePoint{};
    points[4].offset[2] = 3.0f;
    points[4].distanceSq = 9.0f;
    ASSERT_TRUE(VT_FlattenFeatures(&set, 1.7f, 0.0f));
    EXPECT_EQ(4, set.pointCount);
    float len = sqrtf(VT_Dot3(set.planeNormal, set.planeNormal));
    EXPECT_NEAR(s, set.planeNormal[0] / len, 1e-5f);
    EXPECT_NEAR(c, set.planeNormal[2] / len, 1e-5f);
    for (int i = 0; i < set.pointCount; ++i)
        EXPECT_NEAR(0.0f, VT_Dot3(set.planeNormal, set.pointList[i]->offset) / len, 1e-5f);
}
} // namespace
