// The narrow phase on shapes of the engine's geometry, end to end: a host
// collide callback hands one candidate (a dropped body's proxy against a fixed
// shape's proxy on the world body) to the collision jobs, whose distance
// search and manifolds feed the island solve. Boxes come to rest where the
// two contact planes meet and fall asleep; a capsule comes to rest on its
// side.
#include <gtest/gtest.h>

#include <math.h>

#include <vector>

#include "tests/vt/vt_test_shapes.h"
#include "tests/vt/vt_test_world.h"

namespace
{
using vttest::TestProxy;
using vttest::Vec3;

// Each witness point is moved 0.34 into its shape, so bodies rest this far
// apart.
constexpr float kRestGap = 0.68f;
constexpr float kGravity = 800.0f;
constexpr float kFrame = 1.0f / 60.0f;

VT_Candidate *g_candidate;
int g_collisions;

// The host's collision pass: the one candidate into the middle bucket.
void CollideOne()
{
    VT_CandidateBatches batches = {{}, 0, 3};
    g_candidate->next = nullptr;
    batches.buckets[1].head = batches.buckets[1].tail = g_candidate;
    VT_DispatchCollideJobs(&batches);
    ++g_collisions;
}

class NarrowSceneTest : public vttest::WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        UseEngineIslandBuffer();
        VT_SetContactMaterialCallback(nullptr);
        g_collisions = 0;
    }
    void TearDown() override
    {
        VT_SetCollideCallback(nullptr);
        g_candidate = nullptr;
        WorldTest::TearDown();
    }

    // The fixed shape on the world body, its frame at the given height and
    // turned by `turn` about the vertical.
    void Fix(VT_Shape *shape, float z, float turn = 0.0f)
    {
        ASSERT_NE(nullptr, shape);
        const float rotation[3] = {0.0f, 0.0f, turn};
        PhysMat44_FromRotationVector(rotation, 1000.0f, fixedTransform);
        fixedTransform[3][0] = fixedTransform[3][1] = 0.0f;
        fixedTransform[3][2] = z;
        fixed.Set(VT_GetWorldBody(), shape);
        fixed.proxy.worldTransform = fixed.proxy.localTransform = fixedTransform;
    }

    // A body of the shape at the pose (turned by `angle` about the axis),
    // its inertia a box of its mass over the shape's bounds, falling under
    // the engine's gravity, and its candidate handed to the callback.
    VT_Body *Drop(vttest::TestShape *shape, const float *position, const float *axis, float angle, int sleepRows)
    {
        EXPECT_NE(nullptr, shape);
        VT_Body *body = VT_CreateBody();
        EXPECT_NE(nullptr, body);
        if (!shape || !body)
            return nullptr;
        VT_Transform t;
        float rotation[3] = {axis[0] * angle, axis[1] * angle, axis[2] * angle};
        PhysMat44_FromRotationVector(rotation, 1000.0f, t);
        for (int k = 0; k < 3; ++k)
            t[3][k] = position[k];
        const float unit[3] = {1.0f, 1.0f, 1.0f}, zero[3] = {};
        VT_InitBody(body, 1.0f, unit, t, zero, zero, sleepRows);
        VT_Transform local, world;
        vttest::SetIdentity(local);
        vttest::SetBodyInertiaFromShape(body, shape, local, world);
        body->gravityReference[0] = body->gravityReference[1] = 0.0f;
        body->gravityReference[2] = -kGravity;
        dropped.Set(body, shape);
        candidate = VT_Candidate{nullptr, &dropped.proxy, &fixed.proxy, &cache};
        g_candidate = &candidate;
        VT_SetCollideCallback(CollideOne);
        return body;
    }

    // Steps frames until the body falls asleep (or the frames run out); the
    // frames it took, or -1.
    int StepUntilAsleep(VT_Body *body, int frames)
    {
        for (int frame = 0; frame < frames; ++frame)
        {
            VT_StepWorld(kFrame);
            if (body->flags & VT_BODY_ASLEEP)
                return frame + 1;
        }
        return -1;
    }

    static float Speed(const VT_Body *body)
    {
        return sqrtf(VT_Dot3(body->linearVelocity, body->linearVelocity)) +
               sqrtf(VT_Dot3(body->angularVelocity, body->angularVelocity));
    }

    vttest::ShapePools pools;
    VT_Transform fixedTransform;
    TestProxy fixed, dropped;
    VT_GjkCache cache = {};
    VT_Candidate candidate = {};
};

// A 4-unit box dropped 10 units onto a fixed box: flat, tilted 20 degrees
// about a horizontal axis, with its shape off its body's origin, and onto a
// fixed box turned about the vertical. Each
// ends flat on a face, 0.68 above the fixed box's top, at rest and then
// asleep; asleep, it stays asleep and all but still (the library goes on
// solving an asleep island; its host retires the body).
TEST_F(NarrowSceneTest, ABoxDroppedOnAFixedBoxRestsThenSleeps)
{
    const float xAxis[3] = {1, 0, 0}, skewAxis[3] = {0.6f, 0.8f, 0};
    const float kTilt = 0.34906585f;   // 20 degrees
    struct
    {
        const char *name;
        const float *axis;
        float angle;
        float shapeZ;   // the box's centre in its body's frame
        float turn;     // the fixed box's turn about the vertical
    } table[] = {
        {"flat", xAxis, 0.0f, 0.0f, 0.0f},
        {"tilted about x", xAxis, kTilt, 0.0f, 0.0f},
        {"tilted about a skew horizontal axis", skewAxis, kTilt, 0.0f, 0.0f},
        {"shape above the body's origin", skewAxis, kTilt, 1.0f, 0.0f},
        {"onto a fixed box turned 30 degrees", xAxis, kTilt, 0.0f, 0.52359878f},
    };
    for (const auto &row : table)
    {
        SCOPED_TRACE(row.name);
        MakeWorld(desc);
        UseEngineIslandBuffer();
        pools.Clear();
        cache = VT_GjkCache{};
        Fix(vttest::Box(10.0f, 10.0f, 2.0f), -2.0f, row.turn);
        const float start[3] = {0.5f, -0.3f, 14.0f};
        VT_Body *body = Drop(vttest::Box(2.0f, 2.0f, 2.0f, 0.0f, 0.0f, row.shapeZ), start, row.axis, row.angle, 3);
        ASSERT_NE(nullptr, body);
        int frames = StepUntilAsleep(body, 600);
        ASSERT_GT(frames, 0) << "never fell asleep; at height " << body->transform[3][2];
        EXPECT_TRUE(body->flags & VT_BODY_AT_REST);
        // Flat on a face of the fixed box's top, the shape's centre a
        // half-extent and the rest gap above it.
        const float *up = fixedTransform[2];
        float level = 0.0f;
        for (int i = 0; i < 3; ++i)
            level = fmaxf(level, fabsf(VT_Dot3(body->transform[i], up)));
        EXPECT_NEAR(1.0f, level, 1e-3f);
        float centre[3], shapeCentre[3] = {0.0f, 0.0f, row.shapeZ};
        VT_RotateVector(body->transform, shapeCentre, centre);
        for (int k = 0; k < 3; ++k)
            centre[k] += body->transform[3][k] - fixedTransform[3][k];
        EXPECT_NEAR(2.0f + 2.0f + kRestGap, VT_Dot3(centre, up), 2e-3f);
        EXPECT_LT(Speed(body), 0.5f);
        EXPECT_LT(fabsf(body->transform[3][0]), 8.0f);   // still on the fixed box
        EXPECT_LT(fabsf(body->transform[3][1]), 8.0f);

        // Asleep, it stays so.
        VT_Transform asleepAt;
        VT_CopyTransform(asleepAt, body->transform);
        for (int frame = 0; frame < 60; ++frame)
        {
            VT_StepWorld(kFrame);
            ASSERT_TRUE(body->flags & VT_BODY_ASLEEP) << frame;
        }
        for (int i = 0; i < 4; ++i)
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(asleepAt[i][k], body->transform[i][k], 1e-2f) << i << " " << k;
    }
}

// A candidate that names the fixed box's proxy first: the new contact pair
// still puts the moving box first, which the solve drives, and the box rests
// on the fixed box instead of falling through it.
TEST_F(NarrowSceneTest, ACandidateWithTheFixedProxyFirstHoldsTheBoxAsWell)
{
    Fix(vttest::Box(10.0f, 10.0f, 2.0f), -2.0f);
    const float start[3] = {0.5f, -0.3f, 14.0f}, xAxis[3] = {1, 0, 0};
    VT_Body *body = Drop(vttest::Box(2.0f, 2.0f, 2.0f), start, xAxis, 0.0f, 3);
    ASSERT_NE(nullptr, body);
    candidate = VT_Candidate{nullptr, &fixed.proxy, &dropped.proxy, &cache};
    ASSERT_GT(StepUntilAsleep(body, 600), 0) << "never fell asleep; at height " << body->transform[3][2];
    EXPECT_NEAR(2.0f + kRestGap, body->transform[3][2], 2e-3f);
    VT_ContactPair *pair = VT_FindContactPair(body, VT_GetWorldBody());
    ASSERT_NE(nullptr, pair);
    EXPECT_EQ(body, pair->bodyA);
    // The manifolds follow the pair: their normal from the box down.
    ASSERT_NE(nullptr, pair->previousManifolds);
    EXPECT_NEAR(-1.0f, pair->previousManifolds->normal[2], 1e-3f);
}

// A box set on a fixed box tilted by each slope angle, with the contact's
// friction from the material step. Where tan(slope) > friction it slides down
// at g (sin - friction cos) and stays awake. Where tan(slope) < friction it
// holds and sleeps. (Each contact point has one friction direction; taken
// from the leftover velocity alone, before the sub-step's gravity, it turned
// 90 degrees each sub-step and the box crept down at half a sub-step's share
// of gravity.)
float g_friction;

void SlopeMaterial(VT_Manifold *manifold, const VT_Candidate *candidate)
{
    VT_DefaultContactMaterial(manifold, candidate);
    manifold->friction = g_friction;
}

TEST_F(NarrowSceneTest, ABoxOnASlopeHoldsOrSlidesByItsFriction)
{
    const float xAxis[3] = {1, 0, 0};
    for (float degrees : {10.0f, 20.0f, 30.0f})
    {
        for (float friction : {1.0f, 0.2f})
        {
            SCOPED_TRACE(::testing::Message() << degrees << " degrees, friction " << friction);
            MakeWorld(desc);
            UseEngineIslandBuffer();
            pools.Clear();
            cache = VT_GjkCache{};
            g_friction = friction;
            VT_SetContactMaterialCallback(SlopeMaterial);
            float slope = degrees * 0.017453293f;
            // The slope rises towards +y: its own y axis is the uphill line.
            Fix(vttest::Box(40.0f, 40.0f, 2.0f), 0.0f);
            const float tilt[3] = {slope, 0.0f, 0.0f};
            PhysMat44_FromRotationVector(tilt, 1000.0f, fixedTransform);
            fixedTransform[3][0] = fixedTransform[3][1] = fixedTransform[3][2] = 0.0f;
            const float *up = fixedTransform[2];
            const float *uphill = fixedTransform[1];
            float start[3];
            for (int k = 0; k < 3; ++k)
                start[k] = up[k] * (2.0f + 2.0f + kRestGap + 0.05f) + uphill[k] * 20.0f;
            VT_Body *body = Drop(vttest::Box(2.0f, 2.0f, 2.0f), start, xAxis, slope, 3);
            ASSERT_NE(nullptr, body);
            // Settle, then measure the drift along the slope: over two
            // seconds where it holds, a quarter second (still on the fixed
            // box) where it slides.
            bool holds = tanf(slope) < friction;
            for (int frame = 0; frame < 10; ++frame)
                VT_StepWorld(kFrame);
            float settled = VT_Dot3(body->transform[3], uphill);
            float seconds = holds ? 2.0f : 0.25f;
            for (int frame = 0; frame < (holds ? 120 : 15); ++frame)
                VT_StepWorld(kFrame);
            float drift = settled - VT_Dot3(body->transform[3], uphill);
            float speed = -VT_Dot3(body->linearVelocity, uphill);
            if (holds)
            {
                EXPECT_LT(fabsf(drift), 0.05f) << "crept over " << seconds << " s";
                EXPECT_LT(fabsf(speed), 0.05f);
                EXPECT_TRUE(body->flags & VT_BODY_ASLEEP);
            }
            else
            {
                // Down the slope at g (sin - friction cos).
                float accel = kGravity * (sinf(slope) - friction * cosf(slope));
                EXPECT_GT(drift, 0.5f * accel * seconds * seconds * 0.8f);
                EXPECT_GT(speed, accel * seconds * 0.8f);
                EXPECT_FALSE(body->flags & VT_BODY_ASLEEP);
            }
        }
    }
}

// A box dropped onto a terrain partition of 4,000 vertices, more than the
// gather scratch holds: far from the partition's first vertices it still
// meets the terrain under it, and rests on it as on the fixed box.
TEST_F(NarrowSceneTest, ABoxDroppedOnALargeTerrainPartitionRestsOnIt)
{
    const int kVerts = 4000;
    std::vector<Vec3> verts(kVerts);
    std::vector<uint16_t> indices(kVerts);
    for (int i = 0; i < kVerts; ++i)
    {
        // Rows of 64 vertices a unit apart about the origin.
        verts[i] = {(float)(i % 64) - 32.0f, (float)(i / 64) - 31.0f, 0.0f};
        indices[i] = (uint16_t)i;
    }
    for (float y : {-29.0f, 0.0f, 29.0f})
    {
        SCOPED_TRACE(y);
        MakeWorld(desc);
        UseEngineIslandBuffer();
        pools.Clear();
        cache = VT_GjkCache{};
        Fix(vttest::Partition(verts.data(), indices.data(), kVerts), 0.0f);
        const float start[3] = {0.5f, y, 10.0f}, xAxis[3] = {1, 0, 0};
        VT_Body *body = Drop(vttest::Box(2.0f, 2.0f, 2.0f), start, xAxis, 0.2f, 3);
        ASSERT_NE(nullptr, body);
        ASSERT_GT(StepUntilAsleep(body, 600), 0) << "never fell asleep; at height " << body->transform[3][2];
        EXPECT_NEAR(1.0f, fabsf(body->transform[2][2]), 1e-3f);
        EXPECT_NEAR(2.0f + kRestGap, body->transform[3][2], 2e-3f);
    }
}

// A capsule (radius 1, segment 6 long) dropped slightly tilted onto a brush
// box: it ends lying on its side, its segment level and 0.68 + its radius
// above the brush's top.
TEST_F(NarrowSceneTest, ACapsuleDroppedOnABrushBoxRestsOnItsSide)
{
    const std::vector<Vec3> corners = {{-10, -10, -4}, {10, -10, -4}, {-10, 10, -4}, {10, 10, -4},
                                       {-10, -10, 0},  {10, -10, 0},  {-10, 10, 0},  {10, 10, 0}};
    Fix(vttest::Hull(corners), 0.0f);
    const float first[3] = {-3, 0, 0}, second[3] = {3, 0, 0};
    const float start[3] = {1.0f, 0.5f, 8.0f}, yAxis[3] = {0, 1, 0};
    VT_Body *body = Drop(vttest::Capsule(first, second, 1.0f), start, yAxis, 0.26179939f, 1);
    ASSERT_NE(nullptr, body);
    for (int frame = 0; frame < 300; ++frame)
        VT_StepWorld(kFrame);
    EXPECT_EQ(300, g_collisions);
    // The segment (the body's x axis) level, both ends at the same height.
    EXPECT_NEAR(0.0f, body->transform[0][2], 0.01f);
    EXPECT_NEAR(1.0f + kRestGap, body->transform[3][2], 2e-3f);
    EXPECT_LT(sqrtf(VT_Dot3(body->linearVelocity, body->linearVelocity)), 0.5f);
    EXPECT_LT(fabsf(body->transform[3][0]), 8.0f);
    EXPECT_TRUE(body->flags & VT_BODY_AT_REST);
}
}   // namespace
