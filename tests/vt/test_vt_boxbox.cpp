// The box-box path: a pair of boxes touching flat, on an edge, on a corner,
// crossed edge to edge, overlapping or a little apart gets the manifold the
// distance search would give it (the same contact, normal, depth and number
// of points), resting faces get their corners on the two contact planes,
// pairs apart over the whole sweep get none, and what the path cannot
// measure (a gap the sweep may close, corners apart, shapes that are not
// boxes) is left to the distance search; the pair's body order and warm
// starts are kept; and whole scenes of boxes stand, settle and sleep on it
// the same on any number of workers.
#include <gtest/gtest.h>

#include <algorithm>

#include <math.h>
#include <string.h>

#include <string>
#include <vector>

#include "physics/vt/vt_manifold_clip.h"
#include "tests/support/test_random.h"
#include "tests/vt/vt_scene.h"
#include "tests/vt/vt_test_boxes.h"
#include "tests/vt/vt_test_jobs.h"
#include "tests/vt/vt_test_shapes.h"
#include "tests/vt/vt_test_world.h"

namespace
{
using vttest::Box;
using vttest::Scene;
using vttest::TestProxy;

// A's rotation by yaw (about z), then pitch (about y), then roll (about x),
// in degrees, as rows of the body's transform.
void Rotation(float yaw, float pitch, float roll, VT_Transform t)
{
    const float d = 3.14159265f / 180.0f;
    float cy = cosf(yaw * d), sy = sinf(yaw * d), cp = cosf(pitch * d), sp = sinf(pitch * d);
    float cr = cosf(roll * d), sr = sinf(roll * d);
    const float c[3][3] = {
        {cy * cp, cy * sp * sr - sy * cr, cy * sp * cr + sy * sr},
        {sy * cp, sy * sp * sr + cy * cr, sy * sp * cr - cy * sr},
        {-sp, cp * sr, cp * cr},
    };
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            t[i][j] = c[j][i];
}

// One side's answer for a pair: contact, the world normal from A to B, and
// the gap along it of the deepest point (negative: the contact planes
// overlap), with the point count.
struct Answer
{
    bool contact = false;
    float normal[3] = {};
    float gap = 0.0f;
    int points = 0;
};

class BoxBoxTest : public vttest::WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        VT_SetContactMaterialCallback(nullptr);
        vttest::UseBoxBoxPath(true);
        candidates.reserve(64);   // manifolds keep their candidates' addresses
        bodyA = MakeBody(1.0f);
        ASSERT_NE(nullptr, bodyA);
        bodyB = VT_GetWorldBody();
    }

    void TearDown() override
    {
        vttest::UseBoxBoxPath(false);
        WorldTest::TearDown();
    }

    void Reset()
    {
        VT_InitManifoldBuilder(&builder, scratch, sizeof(scratch), manifolds, sizeof(manifolds),
                               VT_GetWorld()->pairTreeRoot);
    }

    VT_Candidate *Candidate(VT_Shape *a, VT_Shape *b)
    {
        proxyA.Set(bodyA, a);
        proxyB.Set(bodyB, b);
        candidates.push_back(VT_Candidate{nullptr, &proxyA.proxy, &proxyB.proxy, nullptr});
        return &candidates.back();
    }

    // The gap of a manifold's deepest point along its normal, in the world.
    static float DeepestGap(const VT_Manifold *m, const VT_Body *a, const VT_Body *b)
    {
        const float(*pa)[4] = VT_ManifoldPointsA(m);
        const float(*pb)[4] = VT_ManifoldPointsB(m);
        float deepest = 1e30f;
        for (int i = 0; i < m->pointCount; ++i)
        {
            float wa[3], wb[3];
            vttest::shapes::TransformPoint(a->transform, pa[i], wa);
            vttest::shapes::TransformPoint(b->transform, pb[i], wb);
            float d[3] = {wb[0] - wa[0], wb[1] - wa[1], wb[2] - wa[2]};
            deepest = fminf(deepest, VT_Dot3(m->normal, d));
        }
        return deepest;
    }

    Answer Of(const VT_Manifold *m) const
    {
        Answer answer;
        if (!m)
            return answer;
        answer.contact = true;
        memcpy(answer.normal, m->normal, sizeof(answer.normal));
        answer.gap = DeepestGap(m, bodyA, bodyB);
        answer.points = m->pointCount;
        return answer;
    }

    // The distance search and the builder's gathered features.
    Answer Searched(VT_Shape *a, VT_Shape *b)
    {
        Reset();
        VT_Candidate *c = Candidate(a, b);
        VT_GjkContact contact;
        if (!VT_GjkCollideCandidate(c, &contact))
            return Answer{};
        return Of(VT_BuildManifold(&builder, c, &contact));
    }

    // The box-box path; false in *answered when it left the pair.
    Answer BoxBox(VT_Shape *a, VT_Shape *b, bool *answered)
    {
        Reset();
        VT_Candidate *c = Candidate(a, b);
        *answered = VT_BoxBoxCollideCandidate(&builder, c);
        return Of(builder.head);
    }

    // A at the rotation, its lowest corner `gap` above the slab's top (z = 0)
    // at (x, y).
    void Place(const float *half, float yaw, float pitch, float roll, float x, float y, float gap)
    {
        VT_Transform &t = bodyA->transform;
        Rotation(yaw, pitch, roll, t);
        float reach = 0.0f;
        for (int i = 0; i < 3; ++i)
            reach += half[i] * fabsf(t[i][2]);
        t[3][0] = x;
        t[3][1] = y;
        t[3][2] = reach + gap;
    }

    alignas(16) char scratch[VT_GATHER_SCRATCH_BYTES];
    alignas(16) char manifolds[8192];
    VT_ManifoldBuilder builder;
    std::vector<VT_Candidate> candidates;
    vttest::ShapePools pools;
    VT_Body *bodyA = nullptr, *bodyB = nullptr;
    TestProxy proxyA, proxyB;
};

// A slab whose top is at z = 0, on the world body.
constexpr float kSlabHalf[3] = {40.0f, 40.0f, 8.0f};
const float kSlabCentre[3] = {0.0f, 0.0f, -8.0f};

// A box, and a plate with no thickness at all, flat on the slab.
TEST_F(BoxBoxTest, ABoxFlatOnASlabTouchesAtItsFourCornersOnTheContactPlanes)
{
    const float halves[2][3] = {{2.0f, 3.0f, 1.0f}, {2.0f, 3.0f, 0.0f}};
    VT_Shape *slab = Box(kSlabHalf, kSlabCentre);
    for (const float *half : halves)
    {
        SCOPED_TRACE(testing::Message() << "half height " << half[2]);
        VT_Shape *box = Box(half[0], half[1], half[2]);
        Place(half, 0.0f, 0.0f, 0.0f, 5.0f, -4.0f, 0.1f);
        bool answered = false;
        BoxBox(box, slab, &answered);
        ASSERT_TRUE(answered);
        const VT_Manifold *m = builder.head;
        ASSERT_NE(nullptr, m);
        ASSERT_EQ(4, m->pointCount);
        EXPECT_NEAR(0.0f, m->normal[0], 1e-6f);
        EXPECT_NEAR(0.0f, m->normal[1], 1e-6f);
        EXPECT_NEAR(-1.0f, m->normal[2], 1e-6f);
        EXPECT_EQ(1.0f, m->timeOfImpact);
        EXPECT_EQ(1.0f, m->friction);   // the library's own material
        EXPECT_EQ(m->candidate, &candidates.back());
        // A's points a skin below its bottom face (its own frame), B's a
        // skin above the slab's top (the world body's frame), one over the
        // other.
        const float(*a)[4] = VT_ManifoldPointsA(m);
        const float(*b)[4] = VT_ManifoldPointsB(m);
        int corners = 0;
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_NEAR(half[0], fabsf(a[i][0]), 1e-4f);
            EXPECT_NEAR(half[1], fabsf(a[i][1]), 1e-4f);
            EXPECT_NEAR(-half[2] - 0.34f, a[i][2], 1e-4f);
            EXPECT_NEAR(a[i][0] + 5.0f, b[i][0], 1e-4f);
            EXPECT_NEAR(a[i][1] - 4.0f, b[i][1], 1e-4f);
            EXPECT_NEAR(0.34f, b[i][2], 1e-4f);
            corners |= 1 << ((a[i][0] > 0.0f ? 2 : 0) + (a[i][1] > 0.0f ? 1 : 0));
        }
        EXPECT_EQ(15, corners);   // one point at each corner
    }
}

// A crate on a crate of its size, turned a little and shifted: each corner
// of the overlap is cut into a close pair of clipped corners (the crates'
// edges cross near it), of which the one at the overlap's corner stays, so
// that the face holds on four points, one at each corner. Judging every
// clipped corner against its neighbours before any went dropped both of a
// pair and left the face on three points, and a stack of ten such crates
// was knocked about whenever one of its faces lost a corner.
TEST_F(BoxBoxTest, ACrateTurnedALittleOnItsLikeHoldsOnEachCorner)
{
    const float half[3] = {8.0f, 8.0f, 8.0f};
    const float below[3] = {0.0f, 0.0f, -8.0f};
    VT_Shape *lower = Box(half, below);
    VT_Shape *upper = Box(half[0], half[1], half[2]);
    struct Pose
    {
        float yaw, x, y;
    };
    std::vector<Pose> poses;
    // The upper crate turned by `turn` radians and shifted so that a corner
    // of the lower one lies at c in its frame: past its side by `over` along
    // one axis and 0.13 inside along the other; every corner, either axis.
    for (float turn : {0.003f, -0.003f, 0.005f})
        for (float over : {0.0003f, 0.0008f})
            for (int corner = 0; corner < 8; ++corner)
            {
                float sx = corner & 1 ? 1.0f : -1.0f, sy = corner & 2 ? 1.0f : -1.0f;
                float c[2] = {sx * (8.0f + over), sy * 7.87f};
                if (corner & 4)
                {
                    c[0] = sx * 7.87f;
                    c[1] = sy * (8.0f + over);
                }
                float cs = cosf(turn), sn = sinf(turn);
                poses.push_back({turn * 57.29578f, sx * 8.0f - (cs * c[0] - sn * c[1]),
                                 sy * 8.0f - (sn * c[0] + cs * c[1])});
            }
    for (const Pose &pose : poses)
    {
        SCOPED_TRACE(testing::Message() << "yaw " << pose.yaw << " degrees, at " << pose.x << ", " << pose.y);
        Place(half, pose.yaw, 0.0f, 0.0f, pose.x, pose.y, 0.1f);
        bool answered = false;
        BoxBox(upper, lower, &answered);
        ASSERT_TRUE(answered);
        const VT_Manifold *m = builder.head;
        ASSERT_NE(nullptr, m);
        ASSERT_EQ(4, m->pointCount);
        const float(*a)[4] = VT_ManifoldPointsA(m);
        int corners = 0;
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_GT(fabsf(a[i][0]), 7.4f) << "point " << i;
            EXPECT_GT(fabsf(a[i][1]), 7.4f) << "point " << i;
            corners |= 1 << ((a[i][0] > 0.0f ? 2 : 0) + (a[i][1] > 0.0f ? 1 : 0));
        }
        EXPECT_EQ(15, corners);
    }
}

// Poses of a crate over a slab, a crate over a crate and a turned crate
// over a smaller one: flat, turned, on edges, on corners, crossed edges,
// overlapping and a little apart. Both ways answer each the same.
TEST_F(BoxBoxTest, EveryPoseGetsTheManifoldTheDistanceSearchGives)
{
    struct Row
    {
        const char *name;
        float yaw, pitch, roll, x, y, gap;
    };
    // clang-format off
    const Row rows[] = {
        {"flat, a little apart", 0, 0, 0, 0, 0, 0.5f},
        {"flat, in", 0, 0, 0, 3, -2, -0.2f},
        {"flat, deeper in", 0, 0, 0, -4, 5, -0.6f},
        {"turned about the vertical, in", 30, 0, 0, 2, 1, -0.25f},
        {"on an edge, apart", 0, 20, 10, -3, 2, 0.3f},
        {"on a corner, in", 45, 35, 20, 1, -1, -0.3f},
        {"tilted face down, in", 15, 8, 0, 6, 4, -0.4f},
        {"on an edge, in", 60, 0, 25, -6, -3, -0.15f},
        {"on an edge, barely apart", 10, 45, 0, 4, 6, 0.1f},
        {"touching", 0, 0, 0, 0, 0, 0.02f},
        {"touching, just in", 5, 3, 2, -2, -6, -0.05f},
        {"edge down, exactly", 0, 45, 0, 1, 1, -0.1f},
        {"slightly tipped, apart", 2, 1, 0.5f, 0, 0, 0.8f},
    };
    // clang-format on
    const float crate[3] = {8.0f, 8.0f, 8.0f};
    struct Lower
    {
        const char *name;
        float half[3];
    };
    const Lower lowers[] = {
        {"slab", {40.0f, 40.0f, 8.0f}}, {"crate", {8.0f, 8.0f, 8.0f}}, {"post", {3.0f, 5.0f, 8.0f}}};
    int answered = 0;
    for (const Lower &lower : lowers)
    {
        const float centre[3] = {0.0f, 0.0f, -lower.half[2]};
        VT_Shape *b = Box(lower.half, centre);
        VT_Shape *a = Box(crate[0], crate[1], crate[2]);
        for (const Row &row : rows)
        {
            SCOPED_TRACE(testing::Message() << lower.name << ": " << row.name);
            // Over the smaller lowers, keep A's centre over B's top.
            float x = fminf(fmaxf(row.x, -lower.half[0]), lower.half[0]) * 0.5f;
            float y = fminf(fmaxf(row.y, -lower.half[1]), lower.half[1]) * 0.5f;
            Place(crate, row.yaw, row.pitch, row.roll, x, y, row.gap);
            Answer searched = Searched(a, b);
            bool took = false;
            Answer boxes = BoxBox(a, b, &took);
            if (!took)
                continue;   // left to the search: nothing to compare
            ++answered;
            ASSERT_EQ(searched.contact, boxes.contact);
            if (!searched.contact)
                continue;
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(searched.normal[k], boxes.normal[k], 0.05f) << "normal " << k;
            EXPECT_NEAR(searched.gap, boxes.gap, 0.06f);
            // Two faces keep four of the search's five points, the deepest
            // among them.
            EXPECT_EQ(std::min(searched.points, 4), boxes.points);
        }
    }
    // Only corners apart may go to the search.
    EXPECT_GE(answered, 3 * (int)(sizeof(rows) / sizeof(rows[0])) - 3);
}

// Seeded pairs of boxes of every shape (cubes, slabs, posts, plates of no
// thickness, boxes thinner than the gather's depth), turned at random, a
// quarter of a turn, or barely, overlapping, touching or apart, still or
// swept, B on the world or on a body of its own with a shape offset, with a
// cache or none: every answer of the path to the bit (taken or left, the
// manifold's normal, material, time of impact, points and warm starts, and
// the cache it leaves), as a digest. The path's arithmetic may be made
// cheaper, never different: the digest is the plain form's.
constexpr auto Mix = testrandom::DigestBytes;

struct Seeded
{
    uint32_t state;
    uint32_t Next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    // A multiple of 1/1024 in [lo, hi]: exact on every machine.
    float In(float lo, float hi) { return lo + (float)(Next() % 1025u) * (hi - lo) / 1024.0f; }
};

// A rotation from a seeded unit quaternion (rows: the local axes).
void SeededRotation(Seeded &rng, int kind, VT_Transform t)
{
    float q[4];
    if (kind == 0)
    {
        // A quarter turn about an axis, or none.
        const float h = 0.70710678f;
        const float quarters[4][4] = {{1, 0, 0, 0}, {h, h, 0, 0}, {h, 0, h, 0}, {h, 0, 0, h}};
        memcpy(q, quarters[rng.Next() % 4], sizeof(q));
    }
    else
    {
        float spread = kind == 1 ? 0.02f : 1.0f;
        q[0] = kind == 1 ? 1.0f : rng.In(-1.0f, 1.0f);
        for (int k = 1; k < 4; ++k)
            q[k] = rng.In(-spread, spread);
    }
    float n = sqrtf(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    if (!(n > 0.01f))
    {
        q[0] = 1.0f;
        q[1] = q[2] = q[3] = 0.0f;
        n = 1.0f;
    }
    for (float &x : q)
        x /= n;
    float w = q[0], x = q[1], y = q[2], z = q[3];
    const float m[3][3] = {
        {1 - 2 * (y * y + z * z), 2 * (x * y + w * z), 2 * (x * z - w * y)},
        {2 * (x * y - w * z), 1 - 2 * (x * x + z * z), 2 * (y * z + w * x)},
        {2 * (x * z + w * y), 2 * (y * z - w * x), 1 - 2 * (x * x + y * y)},
    };
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
            t[i][j] = m[i][j];
        t[i][3] = 0.0f;
    }
}

TEST_F(BoxBoxTest, SeededPairsGetTheirManifoldsToTheBit)
{
    Seeded rng{12345u};
    VT_Body *bodyC = MakeBody(2.0f);
    ASSERT_NE(nullptr, bodyC);
    uint32_t digest = testrandom::kDigestStart;
    int taken = 0, left = 0, made = 0, faces = 0;
    VT_Transform shapeWorldB, localB;
    for (int n = 0; n < 3000; ++n)
    {
        float halfA[3], halfB[3], centreA[3], centreB[3];
        for (int k = 0; k < 3; ++k)
        {
            halfA[k] = rng.In(0.5f, 12.0f);
            halfB[k] = rng.In(0.5f, 40.0f);
            centreA[k] = rng.Next() % 4 == 0 ? rng.In(-2.0f, 2.0f) : 0.0f;
            centreB[k] = rng.Next() % 4 == 0 ? rng.In(-2.0f, 2.0f) : 0.0f;
        }
        uint32_t thin = rng.Next() % 8;
        if (thin == 0)
            halfA[rng.Next() % 3] = 0.0f;
        else if (thin == 1)
            halfA[rng.Next() % 3] = rng.In(0.0f, 0.8f);
        VT_Shape *a = Box(halfA, centreA);
        VT_Shape *b = Box(halfB, centreB);

        // B's pose; A's centre off B's along a seeded direction, at about the
        // boxes' reach along it plus a gap.
        VT_Body *owner = rng.Next() % 3 == 0 ? bodyC : bodyB;
        VT_Transform poseB;
        SeededRotation(rng, (int)(rng.Next() % 3), poseB);
        for (int k = 0; k < 3; ++k)
            poseB[3][k] = owner == bodyB ? 0.0f : rng.In(-50.0f, 50.0f);
        poseB[3][3] = 0.0f;
        SeededRotation(rng, (int)(rng.Next() % 3), bodyA->transform);
        float dir[3] = {rng.In(-1.0f, 1.0f), rng.In(-1.0f, 1.0f), rng.In(-1.0f, 1.0f)};
        if (rng.Next() % 3 == 0)
            dir[0] = dir[1] = 0.0f;   // straight above
        float dd = sqrtf(VT_Dot3(dir, dir));
        if (!(dd > 0.01f))
            dir[2] = dd = 1.0f;
        float reach = 0.0f;
        for (int k = 0; k < 3; ++k)
        {
            dir[k] /= dd;
            reach += halfA[k] * fabsf(VT_Dot3(dir, bodyA->transform[k])) + halfB[k] * fabsf(VT_Dot3(dir, poseB[k]));
        }
        float gap = rng.In(-3.0f, 2.5f);
        for (int k = 0; k < 3; ++k)
            bodyA->transform[3][k] = poseB[3][k] + dir[k] * (reach + gap);
        bool swept = rng.Next() % 3 == 0;
        for (int k = 0; k < 3; ++k)
        {
            bodyA->displacement[k] = swept ? rng.In(-3.0f, 3.0f) : 0.0f;
            bodyC->displacement[k] = swept && owner == bodyC ? rng.In(-1.0f, 1.0f) : 0.0f;
        }

        proxyA.Set(bodyA, a);
        if (owner == bodyC)
        {
            // B's shape offset from its body by a turn and a shift.
            SeededRotation(rng, 2, localB);
            for (int k = 0; k < 3; ++k)
                localB[3][k] = rng.In(-5.0f, 5.0f);
            localB[3][3] = 0.0f;
            VT_Transform inverse;
            for (int i = 0; i < 3; ++i)
            {
                for (int j = 0; j < 3; ++j)
                    inverse[i][j] = localB[j][i];
                inverse[i][3] = 0.0f;
                inverse[3][i] = -(localB[3][0] * localB[i][0] + localB[3][1] * localB[i][1] +
                                  localB[3][2] * localB[i][2]);
            }
            inverse[3][3] = 0.0f;
            PhysMat44_Multiply(poseB, inverse, bodyC->transform);
            PhysMat44_Multiply(bodyC->transform, localB, shapeWorldB);
            proxyB.Set(bodyC, b);
            proxyB.proxy.localTransform = localB;
            proxyB.proxy.worldTransform = shapeWorldB;
        }
        else
        {
            proxyB.Set(bodyB, b);
            proxyB.proxy.localTransform = nullptr;
        }
        VT_GjkCache cache = {};
        bool cached = rng.Next() % 2 == 0;
        VT_Candidate candidate{nullptr, &proxyA.proxy, &proxyB.proxy, cached ? &cache : nullptr};
        Reset();
        bool took = VT_BoxBoxCollideCandidate(&builder, &candidate);
        digest = Mix(digest, &took, sizeof(took));
        (took ? taken : left) += 1;
        if (cached)
            digest = Mix(digest, &cache, sizeof(cache));
        const VT_Manifold *m = builder.head;
        bool any = m != nullptr;
        digest = Mix(digest, &any, sizeof(any));
        if (!m)
            continue;
        ++made;
        faces += m->pointCount >= 3;
        // The header up to its pointers, then the points and warm starts.
        digest = Mix(digest, m, offsetof(VT_Manifold, next));
        digest = Mix(digest, &m->timeOfImpact, sizeof(m->timeOfImpact));
        digest = Mix(digest, m + 1, (size_t)m->pointCount * (2 * 4 * sizeof(float) + sizeof(VT_ManifoldCache)));
    }
    // Every kind of answer is among them.
    EXPECT_GT(taken, 2000);
    EXPECT_GT(left, 20);
    EXPECT_GT(made, 700);
    EXPECT_GT(faces, 300);
    EXPECT_EQ(3771092071u, digest) << taken << " taken, " << left << " left, " << made << " manifolds, " << faces << " faces";
}

// Two crates edge to edge, the upper turned 45 degrees about x and the lower
// about y so that their edges cross: one point, the normal straight down.
TEST_F(BoxBoxTest, CrossedEdgesMeetAtOnePoint)
{
    const float half[3] = {4.0f, 4.0f, 4.0f};
    const float r = 4.0f * sqrtf(2.0f);
    VT_Shape *a = Box(half[0], half[1], half[2]);
    VT_Shape *b = Box(half[0], half[1], half[2]);
    // B turned about y: its top edge runs along y at height 0.
    VT_Transform lower;
    vttest::SetIdentity(lower);
    Rotation(0.0f, 45.0f, 0.0f, lower);
    lower[3][2] = -r;
    const float depth = 0.3f;
    Rotation(0.0f, 0.0f, 45.0f, bodyA->transform);
    bodyA->transform[3][2] = r - depth;
    proxyB.Set(bodyB, b);
    proxyB.proxy.worldTransform = proxyB.proxy.localTransform = lower;
    proxyA.Set(bodyA, a);
    candidates.push_back(VT_Candidate{nullptr, &proxyA.proxy, &proxyB.proxy, nullptr});
    Reset();
    ASSERT_TRUE(VT_BoxBoxCollideCandidate(&builder, &candidates.back()));
    const VT_Manifold *m = builder.head;
    ASSERT_NE(nullptr, m);
    ASSERT_EQ(1, m->pointCount);
    EXPECT_NEAR(-1.0f, m->normal[2], 1e-5f);
    // The crossing at the origin; A's point a skin under its edge, B's a
    // skin over its own (the world body's frame).
    const float(*pa)[4] = VT_ManifoldPointsA(m);
    const float(*pb)[4] = VT_ManifoldPointsB(m);
    float wa[3];
    vttest::shapes::TransformPoint(bodyA->transform, pa[0], wa);
    EXPECT_NEAR(0.0f, wa[0], 1e-4f);
    EXPECT_NEAR(0.0f, wa[1], 1e-4f);
    EXPECT_NEAR(-depth - 0.34f, wa[2], 1e-4f);
    EXPECT_NEAR(0.0f, pb[0][0], 1e-4f);
    EXPECT_NEAR(0.0f, pb[0][1], 1e-4f);
    EXPECT_NEAR(0.34f, pb[0][2], 1e-4f);
}

// Apart by 5 with no motion, or moving along the gap's plane: no contact,
// answered. Moving towards the other box by more than the gap in the
// sub-step: left to the search, which sweeps to the first contact. Apart
// corner to corner within the contact distance: no axis measures that gap,
// left too.
TEST_F(BoxBoxTest, PairsApartAreAnsweredOnlyWhenTheGapMustHold)
{
    const float half[3] = {8.0f, 8.0f, 8.0f};
    VT_Shape *a = Box(half[0], half[1], half[2]);
    VT_Shape *slab = Box(kSlabHalf, kSlabCentre);
    const struct
    {
        const char *name;
        float motion[3];
        bool answered;
    } cases[] = {
        {"still", {0.0f, 0.0f, 0.0f}, true},
        {"sliding", {30.0f, -20.0f, 0.0f}, true},
        {"rising", {0.0f, 0.0f, 10.0f}, true},
        {"falling short", {0.0f, 0.0f, -3.0f}, true},
        {"falling through", {0.0f, 0.0f, -10.0f}, false},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.name);
        Place(half, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 5.0f);
        memcpy(bodyA->displacement, c.motion, sizeof(c.motion));
        bool answered = false;
        Answer answer = BoxBox(a, slab, &answered);
        EXPECT_EQ(c.answered, answered);
        EXPECT_FALSE(answer.contact);
    }
    memset(bodyA->displacement, 0, sizeof(bodyA->displacement));

    // Corner to corner: A's lowest corner 0.5 from B's top one along the
    // diagonal, both boxes square to the axes. Each face axis shows a gap of
    // 0.29 only.
    const float post[3] = {8.0f, 8.0f, 8.0f}, postCentre[3] = {0.0f, 0.0f, -8.0f};
    VT_Shape *b = Box(post, postCentre);
    const float gap = 0.5f / sqrtf(3.0f);
    Place(half, 0.0f, 0.0f, 0.0f, 16.0f + gap, 16.0f + gap, gap);
    bool answered = true;
    BoxBox(a, b, &answered);
    EXPECT_FALSE(answered);
    Answer searched = Searched(a, b);
    ASSERT_TRUE(searched.contact);
    EXPECT_NEAR(0.5f - 0.68f, searched.gap, 0.01f);
}

TEST_F(BoxBoxTest, ShapesThatAreNotBothBoxesGoToTheSearch)
{
    const float centre[3] = {0.0f, 0.0f, 0.0f};
    VT_Shape *box = Box(8.0f, 8.0f, 8.0f);
    VT_Shape *capsule = vttest::AxialCapsule(centre, 0, 4.0f, 8.0f);
    VT_Shape *slab = Box(kSlabHalf, kSlabCentre);
    const float half[3] = {8.0f, 8.0f, 8.0f};
    Place(half, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, -0.1f);
    bool answered = true;
    BoxBox(capsule, slab, &answered);
    EXPECT_FALSE(answered);
    BoxBox(slab, capsule, &answered);
    EXPECT_FALSE(answered);
    vttest::UseBoxBoxPath(false);
    BoxBox(box, slab, &answered);
    EXPECT_FALSE(answered);
}

// A pair made with the other body order turns the manifold round; its
// previous manifold lends each new point the impulses of the nearest old
// one.
TEST_F(BoxBoxTest, ThePairsBodyOrderAndWarmStartsAreKept)
{
    const float half[3] = {8.0f, 8.0f, 8.0f};
    VT_Shape *a = Box(half[0], half[1], half[2]);
    VT_Shape *b = Box(half[0], half[1], half[2], 0.0f, 0.0f, -8.0f);
    VT_Body *lower = MakeBody(1.0f);
    ASSERT_NE(nullptr, lower);
    bodyB = lower;
    Place(half, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, -0.1f);
    VT_ContactPair *pair = VT_GetContactPair(lower, bodyA);
    ASSERT_NE(nullptr, pair);
    ASSERT_EQ(lower, pair->bodyA);

    bool answered = false;
    BoxBox(a, b, &answered);
    ASSERT_TRUE(answered);
    VT_Manifold *first = builder.head;
    ASSERT_NE(nullptr, first);
    ASSERT_EQ(4, first->pointCount);
    EXPECT_EQ(pair, first->pair);
    EXPECT_NEAR(1.0f, first->normal[2], 1e-6f);   // from the lower box up
    VT_ImpulseSlot *slots = VT_ManifoldCaches(first);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(-1, slots[3 * i].frame);
        slots[3 * i].frame = 7;
        slots[3 * i].impulse = -10.0f * (float)(i + 1);
    }
    // The next step's manifold, from a slightly moved pose, in a region of
    // its own.
    alignas(16) static char kept[sizeof(manifolds)];
    memcpy(kept, manifolds, sizeof(manifolds));
    VT_Manifold *old = (VT_Manifold *)(kept + ((char *)first - manifolds));
    old->next = nullptr;
    pair->previousManifolds = old;
    bodyA->transform[3][0] += 0.05f;
    BoxBox(a, b, &answered);
    VT_Manifold *second = builder.head;
    ASSERT_NE(nullptr, second);
    ASSERT_EQ(4, second->pointCount);
    const float(*na)[4] = VT_ManifoldPointsA(second);
    const float(*oa)[4] = VT_ManifoldPointsA(old);
    VT_ImpulseSlot *now = VT_ManifoldCaches(second);
    for (int i = 0; i < 4; ++i)
    {
        int nearest = 0;
        for (int j = 1; j < 4; ++j)
        {
            float dj = 0.0f, dn = 0.0f;
            for (int k = 0; k < 3; ++k)
            {
                dj += (na[i][k] - oa[j][k]) * (na[i][k] - oa[j][k]);
                dn += (na[i][k] - oa[nearest][k]) * (na[i][k] - oa[nearest][k]);
            }
            nearest = dj < dn ? j : nearest;
        }
        EXPECT_EQ(7, now[3 * i].frame);
        EXPECT_EQ(-10.0f * (float)(nearest + 1), now[3 * i].impulse);
    }
    pair->previousManifolds = nullptr;
}

// Scenes on the test host's floor with the box path: a stack of three
// stands and sleeps, a box dropped on a corner tips onto a face and rests a
// skin above the floor, and the pile of 200 settles and sleeps; each falls
// asleep at the same frame with the same poses bit for bit on no worker and
// on four, and the path is asked.
class BoxBoxSceneTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        saved = *VT_GetCallbacks();
        vttest::UseTestCallbacks();
        vttest::UseBoxBoxPath(true);
    }

    void TearDown() override
    {
        vttest::JobRunner::Get().SetWorkers(0);
        vttest::UseBoxBoxPath(false);
        VT_SetCallbacks(&saved);
    }

    // Steps until every body sleeps, for at most the frames given; the frame
    // it slept at (0: never) and every body's pose then.
    template <typename Build, typename Check> std::vector<float> Run(int workers, int frames, Build build, Check check)
    {
        vttest::JobRunner::Get().SetWorkers(workers);
        Scene scene;
        build(&scene);
        EXPECT_TRUE(scene.ok);
        int asked = vttest::BoxShapeQuestions();
        int asleepAt = 0;
        for (int frame = 1; frame <= frames && !asleepAt; ++frame)
        {
            scene.Step();
            asleepAt = scene.AllAsleep() ? frame : 0;
        }
        EXPECT_NE(0, asleepAt) << scene.AwakeCount() << " bodies still awake";
        EXPECT_GT(vttest::BoxShapeQuestions(), asked);
        check(scene);
        std::vector<float> poses(1, (float)asleepAt);
        for (const VT_Body *b : scene.bodies)
            poses.insert(poses.end(), &b->transform[0][0], &b->transform[0][0] + 16);
        return poses;
    }

    template <typename Build, typename Check> void RunOnWorkers(int frames, Build build, Check check)
    {
        std::vector<float> serial = Run(0, frames, build, check);
        std::vector<float> parallel = Run(4, frames, build, check);
        ASSERT_EQ(serial.size(), parallel.size());
        EXPECT_EQ(serial[0], parallel[0]) << "the frame all slept at";
        EXPECT_EQ(0, memcmp(serial.data(), parallel.data(), serial.size() * sizeof(float)));
    }

    VT_Callbacks saved = {};
};

TEST_F(BoxBoxSceneTest, AStackOfThreeStandsAndSleeps)
{
    RunOnWorkers(
        600,
        [](Scene *scene)
        {
            for (int i = 0; i < 3; ++i)
                scene->AddBox(0.0f, 0.0f, Scene::kHalf + 1.0f + 17.0f * i);
        },
        [](const Scene &scene)
        {
            for (size_t i = 0; i < scene.bodies.size(); ++i)
            {
                SCOPED_TRACE(testing::Message() << "box " << i);
                const VT_Body *b = scene.bodies[i];
                EXPECT_NEAR(0.0f, b->transform[3][0], 0.5f);
                EXPECT_NEAR(0.0f, b->transform[3][1], 0.5f);
                EXPECT_NEAR(1.0f, b->transform[2][2], 1e-3f);
                // Each rests a skin on either side (0.68) above the one below.
                EXPECT_NEAR(0.68f + 16.68f * (float)i, Scene::Bottom(b), 0.1f);
            }
        });
}

TEST_F(BoxBoxSceneTest, ABoxLandingOnACornerTipsOntoAFace)
{
    RunOnWorkers(
        300,
        [](Scene *scene)
        {
            VT_Body *b = scene->AddBox(0.0f, 0.0f, 200.0f, 0.5f);
            const float c = cosf(0.6f), s = sinf(0.6f);
            for (int r = 0; r < 3; ++r)
            {
                float y = b->transform[r][1], z = b->transform[r][2];
                b->transform[r][1] = c * y - s * z;
                b->transform[r][2] = s * y + c * z;
            }
        },
        [](const Scene &scene) { EXPECT_NEAR(0.68f, Scene::Bottom(scene.bodies[0]), 0.1f); });
}

// The pile's every pose and velocity over its first 300 frames, as a digest
// per collision path (the box path and the distance search): a faster
// collision phase must leave the world's answers as they were, to the bit.
// The digests are the plain forms'.
TEST_F(BoxBoxSceneTest, ThePilesPosesAndVelocitiesAreTheRecordedOnesOnBothPaths)
{
    const struct
    {
        bool boxPath;
        uint32_t digest;
    } cases[] = {{true, 2386032321u}, {false, 2718665994u}};
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.boxPath ? "box path" : "distance search");
        vttest::UseBoxBoxPath(c.boxPath);
        Scene scene;
        scene.AddPile();
        ASSERT_TRUE(scene.ok);
        uint32_t digest = testrandom::kDigestStart;
        for (int frame = 0; frame < 300; ++frame)
        {
            scene.Step();
            for (const VT_Body *b : scene.bodies)
            {
                digest = Mix(digest, &b->transform[0][0], sizeof(b->transform));
                digest = Mix(digest, b->linearVelocity, 3 * sizeof(float));
                digest = Mix(digest, b->angularVelocity, 3 * sizeof(float));
            }
        }
        EXPECT_EQ(c.digest, digest);
    }
}

TEST_F(BoxBoxSceneTest, APileOfTwoHundredSettlesAndSleeps)
{
    RunOnWorkers(
        15 * 60, [](Scene *scene) { scene->AddPile(); },
        [](const Scene &scene)
        {
            EXPECT_GT(scene.LowestCorner(), -0.1f);
            EXPECT_GT(scene.Height(), 16.0f);
        });
}
}   // namespace
