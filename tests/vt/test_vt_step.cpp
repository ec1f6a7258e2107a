// The world step: sub-step counts, pair pruning, islands and their
// contexts, passes and warm-start frames, kinematic copies, contact points,
// and scenes of constrained bodies stepped for seconds.
#include <gtest/gtest.h>

#include <math.h>

#include <algorithm>
#include <vector>

#include "tests/vt/vt_test_world.h"

namespace
{
class StepTest : public vttest::WorldTest
{
  protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        UseEngineIslandBuffer();
    }

    // A solver context whose rows go to this test's own arena.
    VT_SolverContext &RowsContext()
    {
        VT_SolverContext &context = VT_GetWorld()->contexts[3];
        rows.assign(1 << 16, 0);
        context.arenaStart = context.arenaCursor = context.arenaMark = rows.data();
        context.arenaEnd = rows.data() + rows.size();
        return context;
    }
    std::vector<char> rows;

    // A ball of unit mass and radius 0.1 at a place, gravity on.
    VT_Body *Ball(float x, float y, float z, float mass = 1.0f)
    {
        VT_Body *body = VT_CreateBody();
        VT_Transform t;
        Identity(t, x, y, z);
        float moment = 0.4f * mass * 0.01f;
        float inertia[3] = {moment, moment, moment}, zero[3] = {};
        VT_InitBody(body, mass, inertia, t, zero, zero, 1);
        return body;
    }

    // The world anchor of a body-local point.
    static void WorldPoint(const VT_Body *body, const float *local, float *out)
    {
        for (int j = 0; j < 3; ++j)
            out[j] = body->transform[3][j] + local[0] * body->transform[0][j] + local[1] * body->transform[1][j] +
                     local[2] * body->transform[2][j];
    }

    VT_PointConstraint *Hang(VT_Body *body, VT_Body *to, const float *worldPivot)
    {
        VT_PointConstraint *c = VT_CreatePointConstraint(body, to, 0);
        float a[3], b[3];
        for (int i = 0; i < 3; ++i)
        {
            a[i] = worldPivot[i] - body->transform[3][i];
            b[i] = worldPivot[i] - to->transform[3][i];
        }
        VT_PointSetAnchors(c, a, b);
        return c;
    }

};

int g_substeps;
void CountSubsteps()
{
    ++g_substeps;
}

TEST_F(StepTest, FramesAreCutIntoEqualSubSteps)
{
    VT_SetCollideCallback(CountSubsteps);
    float m = VT_GetMaxSubStep();
    struct Case
    {
        float dt;
        int substeps;
    } cases[] = {{2.5f * m, 3}, {m, 1}, {0.5f * m, 1}, {2.0f * m, 2}, {2.01f * m, 3}};
    for (const Case &c : cases)
    {
        g_substeps = 0;
        VT_StepWorld(c.dt);
        EXPECT_EQ(c.substeps, g_substeps) << c.dt / m;
    }
}

TEST_F(StepTest, IslandsGoLargestFirstToTheLeastLoadedContext)
{
    // Islands of 5, 3, 3 and 1 bodies, chained by point constraints.
    int sizes[4] = {5, 3, 3, 1};
    std::vector<VT_Body *> heads;
    for (int size : sizes)
    {
        VT_Body *previous = nullptr;
        for (int k = 0; k < size; ++k)
        {
            VT_Body *body = Ball((float)k, 10.0f * heads.size(), 0.0f);
            if (k == 0)
                heads.push_back(body);
            if (previous)
                Hang(body, previous, body->transform[3]);
            previous = body;
        }
    }
    VT_World *world = VT_GetWorld();
    VT_SolverContext *contexts = world->contexts;
    auto sizesOf = [](VT_SolverContext &c) {
        std::vector<int> out;
        for (VT_Body *h = c.islandList; h; h = h->nextIsland)
            out.push_back(h->islandBodyCount);
        return out;
    };
    // The world's three contexts by default; a setting spreads the islands
    // over one to six (each context's list in reverse order of assignment).
    using Lists = std::vector<std::vector<int>>;
    struct Case
    {
        int setting;
        int contexts;
        Lists lists;
    } cases[] = {
        {0, 3, {{5}, {1, 3}, {3}}}, // not set: the world's default
        {1, 1, {{1, 3, 3, 5}}},
        {2, 2, {{1, 5}, {3, 3}}},
        {4, 4, {{5}, {3}, {3}, {1}}},
        {6, 6, {{5}, {3}, {3}, {1}, {}, {}}},
        {-2, 1, {{1, 3, 3, 5}}},             // below one: one
        {9, 6, {{5}, {3}, {3}, {1}, {}, {}}}, // above six: six
    };
    for (const Case &c : cases)
    {
        if (c.setting)
            VT_SetSolverContexts(c.setting);
        EXPECT_EQ(c.contexts, VT_GetSolverContexts()) << c.setting;
        for (VT_SolverContext &context : world->contexts)
            context = VT_SolverContext{};
        EXPECT_EQ(1, VT_BuildIslands(world, contexts, 1.0f / 60.0f));
        Lists lists;
        for (int j = 0; j < VT_SOLVER_CONTEXT_COUNT; ++j)
        {
            if (j < c.contexts)
                lists.push_back(sizesOf(contexts[j]));
            else
                EXPECT_EQ(nullptr, contexts[j].islandList) << c.setting << ": context " << j;
        }
        EXPECT_EQ(c.lists, lists) << c.setting;
    }
    for (VT_SolverContext &context : world->contexts)
        context = VT_SolverContext{};
}

TEST_F(StepTest, PassesFollowTheSmallestIslandStepAndNumberTheFrames)
{
    VT_Body *a = Ball(0, 0, 0);
    VT_Body *b = Ball(1, 0, 0);
    Hang(b, a, b->transform[3]);
    b->maxIslandStep = 1.0f / 60.0f;
    VT_SetMaxSubStep(1.0f / 20.0f);
    VT_StepWorld(1.0f / 20.0f);
    ASSERT_EQ(b, a->islandHead); // equal islands: body B's joins body A's, the constraint's A being b
    EXPECT_EQ(3, b->islandPasses);
    EXPECT_EQ(3, VT_GetWorld()->stepCounter);
    VT_SolverContext &context = VT_GetWorld()->contexts[0];
    EXPECT_EQ(2, context.firstSweepBudget);  // 8 / 3
    EXPECT_EQ(5, context.secondSweepBudget);   // 16 / 3
    EXPECT_EQ(0, context.frameBase);
    EXPECT_EQ(3, context.nextFrameBase);
}

TEST_F(StepTest, PairsWithoutPointsArePrunedAndKinematicBodiesJoinNoIsland)
{
    VT_Body *a = Ball(0, 0, 0);
    VT_Body *b = Ball(3, 0, 0);
    VT_GetContactPair(a, b); // no manifold: gone before the islands
    VT_Transform host;
    Identity(host, 5, 0, 0);
    VT_KinematicBody *k = VT_CreateKinematicBody();
    VT_InitKinematicBody(k, host);
    VT_DistanceConstraint *d = VT_CreateDistanceConstraint(a, &k->body, 0);
    float zero[3] = {};
    VT_DistanceSetup(d, zero, zero, 0.0f, 5.0f);
    VT_StepWorld(1.0f / 60.0f);
    EXPECT_EQ(0, VT_GetContactPairCount());
    EXPECT_NE(a->islandHead, b->islandHead);
    EXPECT_EQ(nullptr, k->body.islandHead);
    EXPECT_EQ(1, a->islandBodyCount);
    // The kinematic body followed its host and was not moved by the rows.
    EXPECT_EQ(5.0f, k->body.transform[3][0]);
    EXPECT_EQ(0.0f, k->body.transform[3][1]);
}

// The step puts the contact pairs of lower kinds first, keeping the order
// of pairs of one kind: a mixed list is sorted, a list of one kind (or one
// already in order) keeps its order and its links both ways.
TEST_F(StepTest, ContactPairsGoInKindOrderAndPairsOfOneKindKeepTheirs)
{
    struct Block
    {
        VT_Manifold m;
        float pointsA[1][4];
        float pointsB[1][4];
        VT_ImpulseSlot caches[1][3];
    };
    const std::vector<int> cases[] = {{2, 0, 1, 0, 2, 1, 0}, {1, 1, 1, 1, 1}, {0, 0, 1, 1, 2}};
    for (const std::vector<int> &kinds : cases)
    {
        SCOPED_TRACE(testing::Message() << kinds.size() << " pairs, the first of kind " << kinds[0]);
        std::vector<VT_Body *> balls;
        for (size_t i = 0; i <= kinds.size(); ++i)
            balls.push_back(Ball(100.0f * (float)i, 0.0f, 0.0f));
        std::vector<Block> blocks(kinds.size());
        for (size_t i = 0; i < kinds.size(); ++i)
        {
            VT_ContactPair *pair = VT_GetContactPair(balls[i], balls[i + 1]);
            ASSERT_NE(nullptr, pair);
            pair->kind = kinds[i];
            blocks[i] = Block{};
            blocks[i].m.pointCount = 1;
            blocks[i].m.normal[2] = 1.0f;
            pair->currentManifolds = &blocks[i].m;
        }
        // The order the stable sort gives the list as it stands.
        std::vector<VT_ContactPair *> expected;
        VT_World *world = VT_GetWorld();
        for (VT_ContactPair *p = (VT_ContactPair *)world->contactPairs.liveHead; p;
             p = (VT_ContactPair *)p->poolLinks.next)
            expected.push_back(p);
        std::stable_sort(expected.begin(), expected.end(),
                         [](const VT_ContactPair *a, const VT_ContactPair *b) { return a->kind < b->kind; });
        VT_SetCollideCallback(nullptr);
        VT_StepWorld(1.0f / 60.0f);
        std::vector<VT_ContactPair *> order;
        VT_ContactPair *prev = nullptr;
        for (VT_ContactPair *p = (VT_ContactPair *)world->contactPairs.liveHead; p;
             p = (VT_ContactPair *)p->poolLinks.next)
        {
            EXPECT_EQ(prev, p->poolLinks.prev);
            order.push_back(p);
            prev = p;
        }
        EXPECT_EQ(expected, order);
        VT_ClearContactPairs();
        for (VT_Body *b : balls)
            VT_DestroyBody(b);
    }
}

TEST_F(StepTest, ContactPointTargetsBiasesAndTimeOfImpact)
{
    VT_Body *a = Ball(0, 0, 0);
    a->gravityReference[1] = 0.0f;
    // A manifold against the world with two points: one overlapping by 3,
    // one with a gap of 1.
    struct Block
    {
        VT_Manifold m;
        float pointsA[2][4];
        float pointsB[2][4];
        VT_ImpulseSlot caches[2][3];
    } block = {};
    block.m.normal[1] = -1.0f;
    block.m.friction = 0.5f;
    block.m.pointCount = 2;
    block.m.timeOfImpact = 0.4f;
    block.pointsA[0][1] = -3.0f; // A's point 3 below its centre; the ground at 0
    block.pointsA[1][1] = 1.0f;
    block.pointsB[1][1] = 0.0f;
    VT_ContactPatch patch = {};
    patch.n[1] = -1.0f;
    patch.mu = 0.5f;
    VT_SolverContext &context = RowsContext();
    VT_AddSolverBody(&context, a);
    VT_PatchPoint points[2];
    float q[3] = {0, 0, 0};
    VT_SetupContactPoint(&patch, &points[0], a, block.pointsA[0], VT_GetWorldBody(), q, block.caches[0],
                         1.0f / 60.0f, &block.m);
    VT_SetupContactPoint(&patch, &points[1], a, block.pointsA[1], VT_GetWorldBody(), q, block.caches[1],
                         1.0f / 60.0f, &block.m);
    EXPECT_EQ(0.0f, points[0].targetN);
    EXPECT_NEAR(-54.0f, points[0].biasN, 1e-3f);
    EXPECT_NEAR(60.0f, points[1].targetN, 1e-3f); // the gap of 1 may close in the step
    EXPECT_EQ(0.0f, points[1].biasN);
    VT_ReleaseSolverBodies(&context);

    // Two manifolds against the world body, impact times 0.4 and 0.7.
    VT_Manifold second = block.m;
    second.timeOfImpact = 0.7f;
    second.next = nullptr;
    block.m.next = nullptr;
    VT_ContactPair *pair = VT_GetContactPair(a, VT_GetWorldBody());
    Block copy = block;
    copy.m.next = nullptr;
    struct Block2
    {
        VT_Manifold m;
        float pointsA[2][4];
        float pointsB[2][4];
        VT_ImpulseSlot caches[2][3];
    } other = {second, {}, {}, {}};
    copy.m.next = &other.m;
    pair->currentManifolds = &copy.m;
    a->linearVelocity[0] = 60.0f; // one unit a sub-step
    VT_SetCollideCallback(nullptr);
    VT_StepWorld(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(0.4f, a->motionFraction);
    EXPECT_EQ(&copy.m, pair->previousManifolds);
    EXPECT_EQ(nullptr, pair->currentManifolds);
}

// A bouncy ball riding a kinematic platform down at 300 units a second
// closes in on it at no speed: the platform, external to the rows, moves with
// its own velocity at the start of the sub-step as well as now, so the point
// gets no bounce. A platform rising into the ball does make it bounce.
TEST_F(StepTest, ABallRidingAKinematicPlatformBouncesOnlyOnItsApproach)
{
    VT_Transform host;
    Identity(host, 0, 0, 0);
    VT_KinematicBody *platform = VT_CreateKinematicBody();
    ASSERT_NE(nullptr, platform);
    VT_InitKinematicBody(platform, host);
    VT_Body *b = &platform->body;
    VT_Body *a = Ball(0, 1, 0);
    a->gravityReference[1] = 0.0f;
    VT_Manifold m = {};
    m.normal[1] = -1.0f;   // from the ball down to the platform
    m.restitution = 1.0f;
    m.maxBounceSpeed = 3400.0f;
    m.pointCount = 1;
    VT_SolverContext &context = RowsContext();
    VT_AddSolverBody(&context, a);
    const float r1[3] = {0, -1, 0}, q[3] = {0, 0, 0};   // touching at the origin
    struct Case
    {
        float ball, platform;   // vertical speeds, both this sub-step and at its start
        float target;           // the point's normal target
    } cases[] = {{-300.0f, -300.0f, 0.0f}, {0.0f, 300.0f, -300.0f}};
    for (const Case &c : cases)
    {
        a->linearVelocity[1] = a->startLinearVelocity[1] = c.ball;
        b->linearVelocity[1] = c.platform;   // a platform's start velocity stays its initial 0
        VT_ContactPatch patch = {};
        patch.n[1] = -1.0f;
        VT_PatchPoint point;
        VT_ImpulseSlot slots[3] = {};
        VT_SetupContactPoint(&patch, &point, a, r1, b, q, slots, 1.0f / 60.0f, &m);
        EXPECT_NEAR(c.target, point.targetN, 1e-3f) << c.ball << " " << c.platform;
    }
    VT_ReleaseSolverBodies(&context);
}

// A ball on a point constraint to the world swings with its physical
// pendulum's period for a minute and keeps to its anchor.
TEST_F(StepTest, PendulumOnAPointConstraintForAMinute)
{
    const float L = 1.0f, theta = 0.1f, h = 1.0f / 60.0f;
    VT_SetMaxSubStep(1.0f);
    VT_Body *ball = Ball(L * sinf(theta), -L * cosf(theta), 0.0f);
    float pivot[3] = {0, 0, 0};
    VT_PointConstraint *c = Hang(ball, VT_GetWorldBody(), pivot);
    std::vector<float> crossings;
    float lastX = ball->transform[3][0], worst = 0.0f;
    for (int n = 0; n < 3600; ++n)
    {
        VT_StepWorld(h);
        float x = ball->transform[3][0];
        if (lastX < 0.0f && x >= 0.0f)
            crossings.push_back((n + (-lastX) / (x - lastX)) * h);
        lastX = x;
        float w[3];
        WorldPoint(ball, c->anchorA, w);
        worst = fmaxf(worst, sqrtf(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]));
    }
    ASSERT_GE(crossings.size(), 20u);
    float period = (crossings.back() - crossings.front()) / (float)(crossings.size() - 1);
    float expected = 2.0f * 3.14159265f * sqrtf((0.004f + L * L) / (9.8f * L));
    EXPECT_NEAR(expected, period, expected * 0.01f);
    EXPECT_LT(worst, 0.1f);
    EXPECT_GT(c->impulseSquared, 0.0f);
}

TEST_F(StepTest, DoublePendulumKeepsBothAnchors)
{
    VT_SetMaxSubStep(1.0f);
    VT_Body *upper = Ball(1.0f, 0.0f, 0.0f);
    VT_Body *lower = Ball(2.0f, 0.0f, 0.0f);
    float pivot[3] = {0, 0, 0}, joint[3] = {1, 0, 0};
    VT_PointConstraint *top = Hang(upper, VT_GetWorldBody(), pivot);
    VT_PointConstraint *middle = Hang(lower, upper, joint);
    float worst = 0.0f;
    for (int n = 0; n < 1200; ++n)
    {
        VT_StepWorld(1.0f / 60.0f);
        float a[3], b[3], c[3];
        WorldPoint(upper, top->anchorA, a);
        WorldPoint(lower, middle->anchorA, b);
        WorldPoint(upper, middle->anchorB, c);
        worst = fmaxf(worst, sqrtf(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]));
        worst = fmaxf(worst, sqrtf((b[0] - c[0]) * (b[0] - c[0]) + (b[1] - c[1]) * (b[1] - c[1]) +
                                   (b[2] - c[2]) * (b[2] - c[2])));
    }
    EXPECT_LT(worst, 0.1f);
    EXPECT_LT(lower->transform[3][1], 0.0f); // it fell and swings
}

TEST_F(StepTest, DistanceMaximumMovesOverThePassesOfAStep)
{
    VT_Body *a = Ball(0, 0, 0);
    a->gravityReference[1] = 0.0f;
    a->maxIslandStep = 0.25f;
    VT_SetMaxSubStep(1.0f);
    VT_DistanceConstraint *d = VT_CreateDistanceConstraint(a, VT_GetWorldBody(), 0);
    float zero[3] = {}, far[3] = {30, 0, 0};
    VT_DistanceSetup(d, zero, far, 0.0f, 10.0f);
    d->targetMaxLength = 20.0f;
    VT_DistanceBeforeStep(d, 1.0f);
    std::vector<float> seen;
    for (int pass = 0; pass < 4; ++pass)
    {
        VT_ConstraintAfterPass(d, 3, 0.25f);
        seen.push_back(d->maxLength);
    }
    EXPECT_EQ(std::vector<float>({12.5f, 15.0f, 17.5f, 20.0f}), seen);
    d->maxLength = 10.0f;
    VT_StepWorld(1.0f); // four passes of a quarter second
    EXPECT_EQ(4, a->islandPasses);
    EXPECT_EQ(20.0f, d->maxLength);
}

TEST_F(StepTest, HingeLimitsHoldADoorKickedBothWays)
{
    VT_SetMaxSubStep(1.0f);
    // A door: a box of 1 x 2 x 0.1 hinged on its edge about y, limits ±45°.
    VT_Body *door = Ball(0.5f, 0.0f, 0.0f, 10.0f);
    door->gravityReference[1] = 0.0f;
    float size[3] = {1.0f, 2.0f, 0.1f}, inertia[3], volume;
    VT_BoxMassProperties(size, inertia, &volume);
    for (float &i : inertia)
        i *= 10.0f / volume;
    VT_SetInertia(door, inertia);
    VT_HingeConstraint *hinge = VT_CreateHingeConstraint(door, VT_GetWorldBody(), 0);
    float anchorA[3] = {-0.5f, 0, 0}, anchorB[3] = {0, 0, 0}, axis[3] = {0, 1, 0}, ref[3] = {1, 0, 0};
    // A little friction in the hinge, as a door has: what the limit's
    // position correction gives back is taken out again.
    VT_HingeSetup(hinge, anchorA, anchorB, axis, axis, ref, ref, -0.7853982f, 0.7853982f, 2.0f);
    const float limit = 0.7853982f, margin = 0.0436332f;
    float worst = 0.0f;
    for (int kick = 0; kick < 2; ++kick)
    {
        // A kick of 20 rad/s: an impulse, which the host hands in scaled
        // by the frame time as the step divides it again.
        float sign = kick == 0 ? 1.0f : -1.0f;
        float torque = sign * 20.0f / door->invInertia[1];
        float furthest = -limit; // towards the limit it is kicked against
        for (int n = 0; n < 240; ++n)
        {
            if (n == 0)
                door->torque[1] += torque;
            VT_StepWorld(1.0f / 60.0f);
            float angle = atan2f(-door->transform[0][2], door->transform[0][0]);
            worst = fmaxf(worst, fabsf(angle));
            furthest = fmaxf(furthest, sign * angle);
        }
        // It swings up to the limit and stops there, within 2.5 degrees.
        EXPECT_GT(furthest, limit - margin) << kick;
        EXPECT_LT(furthest, limit + margin) << kick;
        // Then it comes to rest, but not on the limit: at the stop each pass
        // ends its sweeps within the solver's velocity tolerance (3.4 units
        // a second, much of what this door of one unit moves at), so the
        // hinge point's velocity is left half solved; its correction a few
        // steps later turns the door off the limit, and friction stops it
        // somewhere between the two.
        EXPECT_LT(fabsf(door->angularVelocity[1]), 0.05f) << kick;
    }
    EXPECT_LT(worst, limit + margin);
}

// An 80-unit lever on a hinge at its end (and on a hinge-locked joint),
// swung into its limit at 45 degrees at 60 and 20 steps a second: its pivot
// holds, within 0.75 units, through the swing and the stop, and it stops at
// the limit. The point rows held the pivot's velocity only, and the step
// carried it along the chord of its turn: the pivot came apart by 3 units,
// and took seconds to close. Turns of more than 35 degrees a step
// were judged at the predicted pose, whose turn is capped there: a lever at
// 20 radians a second in 20 Hz steps went 14 degrees past its limit, one at
// 80 radians a second in 60 Hz steps 48 degrees past and 12 units off its
// pivot. Turns of more than half a revolution a step (70 to 100 radians a
// second at 20 Hz) wrap round at the end pose: at 80 the lever seemed short
// of its limit there, went through it and 34 units off its pivot.
TEST_F(StepTest, AFastLeverKeepsItsPivotIntoItsLimit)
{
    struct Case
    {
        int rate;   // steps a second
        float speed;
    } cases[] = {{60, 20.0f}, {60, 40.0f}, {60, 80.0f}, {20, 10.0f}, {20, 20.0f}, {20, 40.0f},
                 {20, 70.0f}, {20, 80.0f}, {20, 100.0f}};
    for (bool joint : {false, true})
        for (const Case &c : cases)
        {
            TearDown();
            SetUp();
            VT_Body *lever = Ball(40.0f, 0.0f, 0.0f);
            lever->gravityReference[1] = 0.0f;
            float size[3] = {80.0f, 2.0f, 2.0f}, inertia[3], volume;
            VT_BoxMassProperties(size, inertia, &volume);
            for (float &i : inertia)
                i /= volume;
            VT_SetInertia(lever, inertia);
            lever->angularVelocity[1] = c.speed;
            lever->linearVelocity[2] = -c.speed * 40.0f;   // turning about the pivot at the origin
            float anchorA[3] = {-40.0f, 0, 0}, anchorB[3] = {0, 0, 0}, axis[3] = {0, 1, 0}, ref[3] = {1, 0, 0};
            const float limit = 0.7853982f;
            if (joint)
            {
                VT_JointConstraint *j = VT_CreateJointConstraint(lever, VT_GetWorldBody(), 0);
                VT_JointSetAnchors(j, anchorA, anchorB);
                VT_JointSetHinge(j, axis, axis, ref, ref, -limit, limit);
            }
            else
            {
                VT_HingeConstraint *hinge = VT_CreateHingeConstraint(lever, VT_GetWorldBody(), 0);
                VT_HingeSetup(hinge, anchorA, anchorB, axis, axis, ref, ref, -limit, limit, 0.0f);
            }
            float worst = 0.0f, furthest = 0.0f, gap = 0.0f;
            for (int n = 0; n < 2 * c.rate; ++n)
            {
                VT_StepWorld(1.0f / (float)c.rate);
                float pivot[3];
                WorldPoint(lever, anchorA, pivot);
                gap = sqrtf(pivot[0] * pivot[0] + pivot[1] * pivot[1] + pivot[2] * pivot[2]);
                worst = fmaxf(worst, gap);
                furthest = fmaxf(furthest, atan2f(-lever->transform[0][2], lever->transform[0][0]));
            }
            SCOPED_TRACE(testing::Message() << (joint ? "joint" : "hinge") << ", " << c.rate << " Hz, "
                                            << c.speed << " rad/s");
            EXPECT_LT(worst, 0.75f);
            EXPECT_LT(gap, 0.01f);
            EXPECT_GT(furthest, limit - 0.0436332f);
            EXPECT_LT(furthest, limit + 0.0436332f);
        }
}

// A turn of more than half a revolution in a sub-step meets a limit when
// its whole swept angle reaches it, from where the body stands now, also
// for limits more than half a revolution apart (±170 degrees): from -160
// degrees a turn of 3.5 radians ends at 40 and meets neither. A body that
// stands past a limit (-60 degrees against ±45) is at that one. Hinge and
// hinge-locked joint alike (the joint's twist limits are its bits 0x10 and
// 0x20).
TEST_F(StepTest, AFastTurnMeetsTheLimitItsSweepReaches)
{
    struct Case
    {
        float limitDegrees, startDegrees, turn;
        bool lower, upper;
    } cases[] = {{170, 0, 3.3f, false, true},     {170, 0, -3.3f, true, false},   {170, -160, 3.5f, false, false},
                 {170, -160, -3.3f, true, false}, {170, 160, -3.3f, false, false}, {170, 160, 3.3f, false, true},
                 {170, 0, 6.5f, false, true},     {45, -60, -3.3f, true, false},  {45, 60, 3.3f, false, true}};
    const float T = 0.05f;
    for (bool joint : {false, true})
        for (const Case &c : cases)
        {
            SCOPED_TRACE(testing::Message() << (joint ? "joint" : "hinge") << " limits ±" << c.limitDegrees
                                            << " from " << c.startDegrees << " degrees turning " << c.turn);
            const float limit = c.limitDegrees * 0.017453293f;
            TearDown();
            SetUp();
            VT_Body *a = Ball(0, 0, 0);
            float rv[3] = {0, c.startDegrees * 0.017453293f, 0};
            PhysMat44_FromRotationVector(rv, 1000.0f, a->transform);
            a->angularVelocity[1] = c.turn / T;
            float zero[3] = {}, axis[3] = {0, 1, 0}, ref[3] = {1, 0, 0};
            uint32_t lowerBit, upperBit, bits;
            if (joint)
            {
                VT_JointConstraint *j = VT_CreateJointConstraint(a, VT_GetWorldBody(), 0);
                VT_JointSetAnchors(j, zero, zero);
                VT_JointSetHinge(j, axis, axis, ref, ref, -limit, limit);
                VT_ConstraintBeforeIsland(j, 4, T);
                lowerBit = 0x10;
                upperBit = 0x20;
                bits = j->flags;
            }
            else
            {
                VT_HingeConstraint *hinge = VT_CreateHingeConstraint(a, VT_GetWorldBody(), 0);
                VT_HingeSetup(hinge, zero, zero, axis, axis, ref, ref, -limit, limit, 0.0f);
                VT_ConstraintBeforeIsland(hinge, 2, T);
                lowerBit = VT_HINGE_AT_LOWER;
                upperBit = VT_HINGE_AT_UPPER;
                bits = hinge->flags;
            }
            EXPECT_EQ(c.lower, (bits & lowerBit) != 0);
            EXPECT_EQ(c.upper, (bits & upperBit) != 0);
        }
}

TEST_F(StepTest, HingeWithBothLimitsAtZeroSetsBothBits)
{
    VT_Body *a = Ball(0, 0, 0);
    VT_HingeConstraint *hinge = VT_CreateHingeConstraint(a, VT_GetWorldBody(), 0);
    float zero[3] = {}, axis[3] = {0, 1, 0}, ref[3] = {1, 0, 0};
    VT_HingeSetup(hinge, zero, zero, axis, axis, ref, ref, 0.0f, 0.0f, 0.0f);
    struct Case
    {
        float angle;
        uint32_t bits;
    } cases[] = {{0.0f, 3}, {0.04f, 3}, {-0.04f, 3}, {0.06f, 2}, {-0.06f, 1}};
    for (const Case &c : cases)
    {
        float rv[3] = {0, c.angle, 0};
        PhysMat44_FromRotationVector(rv, 1000.0f, a->predictedTransform);
        VT_ConstraintBeforeIsland(hinge, 2, 0.1f);
        EXPECT_EQ(c.bits, hinge->flags & 3u) << c.angle;
    }
}

TEST_F(StepTest, ActuatorTurnsItsBodyToTheTargetFrame)
{
    VT_SetMaxSubStep(1.0f);
    VT_Body *a = Ball(0, 0, 0);
    a->gravityReference[1] = 0.0f;
    VT_PointConstraint *pin = Hang(a, VT_GetWorldBody(), a->transform[3]);
    (void)pin;
    VT_ActuatorConstraint *act = VT_CreateActuatorConstraint(a, VT_GetWorldBody(), 0);
    VT_Transform frame;
    Identity(frame);
    VT_ActuatorSetup(act, 1000.0f, frame);
    float rv[3] = {0, 0, 0.8f};
    PhysMat44_FromRotationVector(rv, 1000.0f, act->targetFrame);
    for (int n = 0; n < 120; ++n)
        VT_StepWorld(1.0f / 60.0f);
    float angle = atan2f(a->transform[0][1], a->transform[0][0]);
    EXPECT_NEAR(0.8f, fabsf(angle), 0.05f);
}
} // namespace

namespace
{
// A platform touched by two islands solved in two jobs: each job gets its
// own copy, and the platform itself is moved only by its followed frame.
TEST_F(StepTest, AKinematicPlatformOfTwoIslandsGetsTwoCopiesAndStaysPut)
{
    VT_SetMaxSubStep(1.0f);
    VT_Transform host;
    Identity(host, 0.0f, 0.0f, 0.0f);
    VT_KinematicBody *platform = VT_CreateKinematicBody();
    VT_InitKinematicBody(platform, host);
    VT_Body *left = Ball(-2.0f, -1.0f, 0.0f);
    VT_Body *right = Ball(2.0f, -1.0f, 0.0f);
    for (VT_Body *b : {left, right})
    {
        float pivot[3] = {b->transform[3][0], 0.0f, 0.0f};
        Hang(b, &platform->body, pivot);
    }
    VT_Transform before;
    memcpy(before, platform->body.transform, sizeof(before));
    for (int n = 0; n < 30; ++n)
        VT_StepWorld(1.0f / 60.0f);
    EXPECT_NE(left->islandHead, right->islandHead);
    EXPECT_EQ(nullptr, platform->body.islandHead);
    EXPECT_EQ(0, memcmp(before, platform->body.transform, sizeof(before)));
    VT_World *world = VT_GetWorld();
    EXPECT_NE(nullptr, world->contexts[0].islandList);
    EXPECT_NE(nullptr, world->contexts[1].islandList);
    // Both balls hang from the platform (their copies held them).
    EXPECT_NEAR(-1.0f, left->transform[3][1], 0.1f);
    EXPECT_NEAR(-1.0f, right->transform[3][1], 0.1f);
    // A constraint between two kinematic bodies localises only body A: it
    // joins no island and moves neither.
    VT_KinematicBody *other = VT_CreateKinematicBody();
    VT_InitKinematicBody(other, host);
    VT_CreatePointConstraint(&platform->body, &other->body, 0);
    VT_StepWorld(1.0f / 60.0f);
    EXPECT_EQ(0, memcmp(before, platform->body.transform, sizeof(before)));
}

// However many contexts a sub-step uses, each gets its own equal slice of
// the island buffer, the slices side by side inside it.
TEST_F(StepTest, EveryContextGetsAnEqualSliceOfTheIslandBuffer)
{
    VT_SetMaxSubStep(1.0f);
    Ball(0.0f, 0.0f, 0.0f);
    VT_World *world = VT_GetWorld();
    char *base = (char *)world->islandBuffer;
    for (int n = 1; n <= VT_SOLVER_CONTEXT_COUNT; ++n)
    {
        VT_SetSolverContexts(n);
        VT_StepWorld(1.0f / 60.0f);
        const int slice = kEngineIslandBytes / n;
        for (int j = 0; j < n; ++j)
        {
            EXPECT_EQ(base + j * slice, world->contexts[j].arenaStart) << n << " contexts: " << j;
            EXPECT_EQ(base + (j + 1) * slice, world->contexts[j].arenaEnd) << n << " contexts: " << j;
        }
    }
}

// An island too big for its third of a small island buffer is solved with
// what fits, never written past its slice.
TEST_F(StepTest, AnIslandTooBigForItsSliceStaysInsideIt)
{
    desc.maxPointConstraints = 300;   // each pool stops at its count
    MakeWorld(desc);
    VT_SetMaxSubStep(1.0f);
    const int slice = 64 * 1024;
    std::vector<char> small(3 * slice + 64, 0);
    const char guard = 0x5a;
    memset(small.data(), guard, small.size());
    char *base = (char *)(((uintptr_t)small.data() + 15) & ~(uintptr_t)15);
    VT_SetIslandBuffer((void **)base, 3 * slice);
    VT_Body *previous = VT_GetWorldBody();
    for (int i = 0; i < 300; ++i)
    {
        VT_Body *body = Ball(0.0f, -0.5f * (i + 1), 0.0f);
        float pivot[3] = {0.0f, -0.5f * i, 0.0f};
        Hang(body, previous, pivot);
        previous = body;
    }
    vttest::Messages().clear();
    for (int n = 0; n < 5; ++n)
        VT_StepWorld(1.0f / 60.0f);
    // The island's bytes stayed in the first slice; the rest is untouched.
    for (size_t i = slice; i < (size_t)(small.data() + small.size() - base); ++i)
        ASSERT_EQ(guard, base[i]) << i;
    ASSERT_FALSE(vttest::Messages().empty());
    EXPECT_NE(std::string::npos, vttest::Messages()[0].find("does not fit its solver slice"));
    for (VT_Body *body = (VT_Body *)VT_GetWorld()->bodies.liveHead; body; body = (VT_Body *)body->poolLinks.next)
        ASSERT_TRUE(std::isfinite(body->transform[3][1]));
}
} // namespace
