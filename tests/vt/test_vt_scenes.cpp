// Whole scenes on the test host's floor through the world step: stacks of
// three and ten boxes and a pyramid of fifteen that must stand and fall
// asleep, and a pile of 200 boxes that must settle and fall asleep, with no
// box through the floor, on no worker and on 1, 2, 4 and 8 workers; boxes
// that bounce, are pushed and tip. Body pairs come from the sweep-and-prune,
// as the engine registers its bodies there.
#include <gtest/gtest.h>

#include <math.h>

#include <algorithm>
#include <vector>

#include "tests/vt/vt_scene.h"
#include "tests/vt/vt_test_boxes.h"
#include "tests/vt/vt_test_jobs.h"
#include "tests/vt/vt_test_world.h"

namespace
{
using vttest::Scene;

class SceneTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        saved = *VT_GetCallbacks();
        vttest::UseTestCallbacks();
    }

    void TearDown() override
    {
        SetWorkers(0);
        vttest::UseBoxBoxPath(false);
        VT_SetContactMaterialCallback(nullptr);
        VT_SetCallbacks(&saved);
    }

    static void SetWorkers(int n) { vttest::JobRunner::Get().SetWorkers(n); }

    VT_Callbacks saved = {};
};

constexpr int kWorkerCounts[] = {0, 1, 2, 4, 8};

// A stack of count boxes, each built 1 unit above the one below: the stack
// settles, then its top may not move by a unit in 30 seconds, every box
// sleeps, and the stack stands where it was built on every worker count.
void CheckStackStandsAndSleeps(int count, int velocitySweeps = VT_DEFAULT_VELOCITY_ITERATIONS,
                               std::vector<int> workerCounts = std::vector<int>(std::begin(kWorkerCounts),
                                                                                std::end(kWorkerCounts)))
{
    float firstTop = 0.0f;
    for (int workers : workerCounts)
    {
        SCOPED_TRACE(testing::Message() << workers << " workers");
        SceneTest::SetWorkers(workers);
        Scene scene;
        VT_SetVelocityIterations(velocitySweeps);
        for (int i = 0; i < count; ++i)
            scene.AddBox(0.0f, 0.0f, Scene::kHalf + 1.0f + 17.0f * i);
        ASSERT_TRUE(scene.ok);
        VT_Body *top = scene.bodies.back();
        scene.Run(60);   // one second to settle
        float settled[3] = {top->transform[3][0], top->transform[3][1], top->transform[3][2]};
        float drift = 0.0f;
        for (int frame = 60; frame < 30 * 60; ++frame)
        {
            scene.Step();
            float d = 0.0f;
            for (int k = 0; k < 3; ++k)
                d += (top->transform[3][k] - settled[k]) * (top->transform[3][k] - settled[k]);
            drift = std::max(drift, sqrtf(d));
        }
        EXPECT_LT(drift, 1.0f);
        EXPECT_EQ(0, scene.AwakeCount());
        EXPECT_GT(scene.LowestCorner(), -0.1f);
        for (size_t i = 0; i < scene.bodies.size(); ++i)
        {
            SCOPED_TRACE(testing::Message() << "box " << i);
            const VT_Body *b = scene.bodies[i];
            EXPECT_NEAR(0.0f, b->transform[3][0], 1.0f);
            EXPECT_NEAR(0.0f, b->transform[3][1], 1.0f);
            EXPECT_NEAR(1.0f, b->transform[2][2], 1e-3f);
        }
        // Each box rests about 0.68 above the one below it.
        float height = top->transform[3][2] + Scene::kHalf;
        EXPECT_NEAR(16.68f * count, height, 0.5f * count);
        if (workers == 0)
            firstTop = height;
        EXPECT_NEAR(firstTop, height, 0.25f);
    }
}

TEST_F(SceneTest, AStackOfThreeBoxesStandsStillAndSleeps)
{
    CheckStackStandsAndSleeps(3);
}

// Ten boxes: the stack stands only when each sub-step's passes run until
// the velocities settle (not at 3.4 and 17 units a second), when the warm
// start brings the impulses the last sub-step ended with, the position
// pass's among them (pass 1 otherwise starts each sub-step as far from its
// answer as the pass-2 push on the resting overlaps, and the stack sinks
// at one side, leans and falls within two seconds), and when the position
// pass has the sweeps to carry the load down the stack.
TEST_F(SceneTest, AStackOfTenBoxesStandsStillAndSleeps)
{
    CheckStackStandsAndSleeps(10);
}

// The same ten boxes held by the box-box path's manifolds, with twelve
// velocity sweeps. With slow turns left out the stack crept apart while it
// slept and failed this.
TEST_F(SceneTest, AStackOfTenBoxesStandsOnTheBoxBoxPathWithTwelveVelocitySweeps)
{
    vttest::UseBoxBoxPath(true);
    CheckStackStandsAndSleeps(10, 12);
}

// And at the default sweeps, on no worker and on four. Each box stands on
// the one below through its points' friction alone: with the friction that
// pass 2 adds kept for the next sub-step, every box crept off the one below
// it until the stack's boxes were 1.7 units from where they were built.
TEST_F(SceneTest, AStackOfTenBoxesStandsOnTheBoxBoxPathAtTheDefaultSweeps)
{
    vttest::UseBoxBoxPath(true);
    CheckStackStandsAndSleeps(10, VT_DEFAULT_VELOCITY_ITERATIONS, {0, 4});
}

// Fifteen boxes in a pyramid of rows of five to one, each box over the gap
// between two below: it stands where it was built and falls asleep, on no
// worker and on four.
void CheckPyramidStandsAndSleeps()
{
    float firstTop = 0.0f;
    for (int workers : {0, 4})
    {
        SCOPED_TRACE(testing::Message() << workers << " workers");
        SceneTest::SetWorkers(workers);
        Scene scene;
        for (int row = 0; row < 5; ++row)
        {
            for (int i = 0; i < 5 - row; ++i)
                scene.AddBox(18.0f * (i - 2) + 9.0f * row, 0.0f, Scene::kHalf + 1.0f + 17.0f * row);
        }
        ASSERT_TRUE(scene.ok);
        const VT_Body *top = scene.bodies.back();
        scene.Run(10 * 60);
        EXPECT_EQ(0, scene.AwakeCount());
        EXPECT_GT(scene.LowestCorner(), -0.1f);
        // Every box on its row's height and within a unit of where it was
        // built, standing straight.
        int k = 0;
        for (int row = 0; row < 5; ++row)
        {
            for (int i = 0; i < 5 - row; ++i, ++k)
            {
                SCOPED_TRACE(testing::Message() << "row " << row << ", box " << i);
                const VT_Body *b = scene.bodies[k];
                EXPECT_NEAR(18.0f * (i - 2) + 9.0f * row, b->transform[3][0], 1.0f);
                EXPECT_NEAR(0.0f, b->transform[3][1], 1.0f);
                EXPECT_NEAR(Scene::kHalf + 0.68f + 16.68f * row, b->transform[3][2], 0.25f);
                EXPECT_NEAR(1.0f, b->transform[2][2], 1e-3f);
            }
        }
        if (workers == 0)
            firstTop = top->transform[3][2];
        EXPECT_EQ(firstTop, top->transform[3][2]);
    }
}

TEST_F(SceneTest, APyramidOfFifteenBoxesStandsAndSleeps)
{
    CheckPyramidStandsAndSleeps();
}

TEST_F(SceneTest, APyramidOfFifteenBoxesStandsAndSleepsOnTheBoxBoxPath)
{
    vttest::UseBoxBoxPath(true);
    CheckPyramidStandsAndSleeps();
}

// A resting stack is held by the impulses each contact point carries from
// one step to the next: the collision matches the new points to the last
// solve's, the solve reads their slots in the frame they were written for
// and stores pass 1's impulses again. Each contact's points then hold the
// weight of the boxes above it every step, to a few percent, though the
// first pass stops after two or three sweeps; an impulse lost on the way
// leaves them short.
TEST_F(SceneTest, AStandingStackCarriesItsContactImpulsesFromStepToStep)
{
    constexpr int kBoxes = 3;
    Scene scene;
    for (int i = 0; i < kBoxes; ++i)
        scene.AddBox(0.0f, 0.0f, Scene::kHalf + 1.0f + 17.0f * i);
    ASSERT_TRUE(scene.ok);
    scene.Run(60);
    const VT_World *world = VT_GetWorld();
    for (int frame = 0; frame < 60; ++frame)
    {
        scene.Step();
        int contacts = 0;
        for (const VT_ContactPair *pair = (const VT_ContactPair *)world->contactPairs.liveHead; pair;
             pair = (const VT_ContactPair *)pair->poolLinks.next)
        {
            int below = -1;
            for (int i = 0; i < kBoxes; ++i)
                below = scene.bodies[i] == pair->bodyA ? i : below;
            ASSERT_GE(below, 0) << "a pair whose first body is not a box";
            float force = 0.0f;
            for (VT_Manifold *m = pair->previousManifolds; m; m = m->next)
            {
                VT_ImpulseSlot *slots = VT_ManifoldCaches(m);
                for (int k = 0; k < m->pointCount; ++k)
                {
                    EXPECT_EQ(world->stepCounter, slots[3 * k].frame) << "frame " << frame << ", point " << k;
                    force -= slots[3 * k].impulse;
                }
            }
            float weight = (float)(kBoxes - below) * Scene::kGravity;
            EXPECT_NEAR(weight, force, 0.05f * weight) << "frame " << frame << ", contact under box " << below;
            ++contacts;
        }
        ASSERT_EQ(kBoxes, contacts) << "frame " << frame;
    }
}

// 200 boxes dropped in staggered, slightly turned layers: within 15
// seconds every box sleeps, none went through the floor, and the pile's
// height agrees between worker counts.
TEST_F(SceneTest, APileOfTwoHundredBoxesSettlesAndSleeps)
{
    float firstHeight = 0.0f;
    for (int workers : kWorkerCounts)
    {
        SCOPED_TRACE(testing::Message() << workers << " workers");
        SetWorkers(workers);
        Scene scene;
        ASSERT_TRUE(scene.ok);
        scene.AddPile();
        ASSERT_TRUE(scene.ok);
        ASSERT_EQ(200u, scene.bodies.size());
        float asleepAt = -1.0f;
        for (int frame = 0; frame < 15 * 60 && asleepAt < 0.0f; ++frame)
        {
            scene.Step();
            if (scene.AllAsleep())
                asleepAt = (frame + 1) / 60.0f;
        }
        EXPECT_GE(asleepAt, 0.0f) << scene.AwakeCount() << " boxes still awake after 15 s";
        // A landing corner may dip into the floor; at rest none is in it.
        EXPECT_GT(scene.LowestCorner(), -0.1f) << "a box went through the floor";
        float height = scene.Height();
        EXPECT_GT(height, 16.0f);
        if (workers == 0)
            firstHeight = height;
        EXPECT_NEAR(firstHeight, height, 16.0f);
        RecordProperty("asleep_" + std::to_string(workers), std::to_string(asleepAt));
    }
}

// Contacts of the given friction and restitution, for the scenes that need
// other than the library's own.
float g_friction = 1.0f, g_restitution = 0.0f;

void SceneMaterial(VT_Manifold *manifold, const VT_Candidate *candidate)
{
    VT_DefaultContactMaterial(manifold, candidate);
    manifold->friction = g_friction;
    manifold->restitution = g_restitution;
}

// A frictionless box of restitution 1 dropped flat bounces flat: every
// bounce gives each corner the speed it came down with, so the box keeps no
// spin, lands on its face every time and never rises above where it was
// dropped. Heights and turns about the vertical on both contact paths; each
// of these turned over within ten seconds once:
// - with the passes stopped while corners still differed by 3.4 units a
//   second, the second bounce left it turning at 12 radians a second;
// - the time of impact leaves a landing box exactly touching, and corners
//   rounded to just apart got no bounce while the others did;
// - a gap closed in one sub-step levels the box by turning it, and
//   bouncing that turn back grew the tilt a hundredfold each bounce;
// - with the slip the sub-step's gravity adds in the bounce speed, each
//   bounce rose higher than the last.
TEST_F(SceneTest, AFrictionlessBoxOfRestitutionOneBouncesFlat)
{
    g_friction = 0.0f;
    g_restitution = 1.0f;
    VT_SetContactMaterialCallback(SceneMaterial);
    const float heights[] = {60.0f, 100.0f, 150.0f, 200.0f, 300.0f, 400.0f}, yaws[] = {0.0f, 0.3f, 0.7f};
    for (bool boxBox : {false, true})
        for (float height : heights)
            for (float yaw : yaws)
            {
                vttest::UseBoxBoxPath(boxBox);
                Scene scene;
                VT_Body *b = scene.AddBox(0.0f, 0.0f, height, yaw);
                ASSERT_TRUE(scene.ok);
                int bounces = 0;
                float spin = 0.0f, lowestUp = 1.0f, highest = 0.0f;
                for (int frame = 0; frame < 10 * 60; ++frame)
                {
                    float before = b->linearVelocity[2];
                    scene.Step();
                    bounces += before < 0.0f && b->linearVelocity[2] > 0.0f;
                    spin = fmaxf(spin, sqrtf(VT_Dot3(b->angularVelocity, b->angularVelocity)));
                    lowestUp = fminf(lowestUp, b->transform[2][2]);
                    if (bounces >= 1)
                        highest = fmaxf(highest, b->transform[3][2]);
                }
                SCOPED_TRACE(testing::Message() << "box-box " << boxBox << ", height " << height << ", turn " << yaw);
                EXPECT_GE(bounces, 4);
                EXPECT_LT(spin, 0.05f);
                EXPECT_GT(lowestUp, 0.9999f);
                EXPECT_LT(highest, height + 0.5f);
                EXPECT_GT(highest, 0.8f * height);   // it still bounces high
            }
    vttest::UseBoxBoxPath(false);
}

// A box on the floor pushed sideways by half its weight stays put under a
// friction of 1. Its contact points' tangents follow the sliding the push
// is about to add: from the velocity left over alone they pointed anywhere,
// and the box slid off at 5 units a second.
TEST_F(SceneTest, ABoxPushedByHalfItsWeightStaysPut)
{
    Scene scene;
    VT_Body *b = scene.AddBox(0.0f, 0.0f, Scene::kHalf + 0.68f, 0.3f);
    ASSERT_TRUE(scene.ok);
    for (int frame = 0; frame < 4 * 60; ++frame)
    {
        // The host hands in force times frame time, as the step divides it.
        b->force[0] += 0.5f * Scene::kGravity * Scene::kStep;
        scene.Step();
    }
    EXPECT_NEAR(0.0f, b->transform[3][0], 0.1f);
    EXPECT_NEAR(0.0f, b->transform[3][1], 0.1f);
}

// Five capsules joined end to end by point constraints, dropped onto the
// floor: the chain comes to rest, every link slower than the rest speed
// (11.9) from its fourth second on. Its contacts are points and edges, whose
// slots keep pass 1's impulses: with the position pass's kept too, each
// push on a link was pushed again against its joint, and the chain shook at
// 200 units a second.
TEST_F(SceneTest, AChainOfCapsulesOnTheFloorComesToRest)
{
    Scene scene;
    std::vector<VT_Body *> links;
    const float centre[3] = {};
    for (int i = 0; i < 5; ++i)
    {
        VT_Body *b = scene.AddBox(24.0f * i, 0.0f, 30.0f + 2.0f * i, 0.1f * i);
        scene.proxies.back()->shape = vttest::AxialCapsule(centre, 0, 4.0f, 8.0f);
        const float inertia[3] = {8.0f, 30.0f, 30.0f};
        VT_SetInertia(b, inertia);
        links.push_back(b);
    }
    ASSERT_TRUE(scene.ok);
    for (int i = 0; i + 1 < 5; ++i)
    {
        VT_PointConstraint *c = VT_CreatePointConstraint(links[i + 1], links[i], 0);
        const float a[3] = {-12.0f, 0, 0}, b[3] = {12.0f, 0, 0};
        VT_PointSetAnchors(c, a, b);
    }
    float fastest = 0.0f;
    for (int frame = 0; frame < 10 * 60; ++frame)
    {
        scene.Step();
        if (frame < 3 * 60)
            continue;
        for (const VT_Body *link : links)
        {
            float energy = VT_Dot3(link->linearVelocity, link->linearVelocity) +
                           VT_Dot3(link->angularVelocity, link->angularVelocity);
            fastest = fmaxf(fastest, sqrtf(energy));
        }
    }
    EXPECT_LT(fastest, 11.9f);
    EXPECT_EQ(0, scene.AwakeCount());
    for (const VT_Body *link : links)
        EXPECT_GT(link->transform[3][2], 4.0f);   // lying on the floor, not through it
}

// A box dropped from 200 units, turned and tilted so that it lands on a
// corner, tips onto a face and must come to rest on the floor: as it tips
// over, the contact's normal must stay up, not turn to the way out through
// the floor's underside.
TEST_F(SceneTest, ABoxLandingOnACornerFromHighUpStaysOnTheFloor)
{
    Scene scene;
    VT_Body *b = scene.AddBox(0.0f, 0.0f, 200.0f, 0.5f);
    ASSERT_TRUE(scene.ok);
    // Tilted by 0.6 radians about the world's x axis.
    const float c = cosf(0.6f), s = sinf(0.6f);
    for (int r = 0; r < 3; ++r)
    {
        float y = b->transform[r][1], z = b->transform[r][2];
        b->transform[r][1] = c * y - s * z;
        b->transform[r][2] = s * y + c * z;
    }
    scene.Run(300);
    EXPECT_NEAR(0.68f, Scene::Bottom(b), 0.1f);
    EXPECT_NE(0u, b->flags & VT_BODY_ASLEEP);
}
}   // namespace

// A box dropped onto another with its centre moved along x: inside the
// lower box's edge it stands on it; past the edge (the pile's outer
// columns overhang by one unit) it tips off onto the floor. The contact
// patch between the two boxes must end at the lower box's edge.
TEST_F(SceneTest, ABoxOverhangingItsSupportTipsOffAndOneInsideStands)
{
    const struct
    {
        float offset;
        bool stands;
    } cases[] = {{6.0f, true}, {7.5f, true}, {9.0f, false}, {10.0f, false}};
    for (const auto &c : cases)
    {
        SCOPED_TRACE(testing::Message() << "offset " << c.offset);
        Scene scene;
        VT_Body *below = scene.AddBox(0.0f, 0.0f, Scene::kHalf + 0.5f);
        VT_Body *above = scene.AddBox(c.offset, 0.0f, 3.0f * Scene::kHalf + 1.0f);
        ASSERT_TRUE(scene.ok);
        scene.Run(120);
        EXPECT_NEAR(0.68f, Scene::Bottom(below), 0.1f);
        if (c.stands)
        {
            EXPECT_NEAR(c.offset, above->transform[3][0], 0.5f);
            EXPECT_NEAR(Scene::Top(below) + 0.68f, Scene::Bottom(above), 0.1f);
        }
        else
        {
            EXPECT_NEAR(0.68f, Scene::Bottom(above), 0.1f);
            EXPECT_GT(above->transform[3][0], 2.0f * Scene::kHalf);
        }
        EXPECT_EQ(0, scene.AwakeCount());
    }
}
