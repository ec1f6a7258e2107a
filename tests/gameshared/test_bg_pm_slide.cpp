// Ground, friction, acceleration, clipping and the stair-stepping slide
// move, on small worlds of brushes.
#include "tests/gameshared/pm_core_support.h"

#include <math.h>

namespace
{
using pmtest::Box;
using pmtest::EmptyLayout;
using pmtest::PmCoreTest;

TEST_F(PmCoreTest, FrictionStopsASpeedUnderOneAndScalesTheRest)
{
    struct
    {
        Vec3 velocity;
        bool walking;
        Vec3 expected;
    } cases[] = {
        {{0.6f, 0.6f, 0.0f}, true, {0, 0, 0}},
        {{0.5f, 0.5f, -30.0f}, true, {0, 0, 0}},   // walking: the height speed does not count
        {{0.5f, 0.0f, 0.5f}, false, {0, 0, 0}},
        // Below stopspeed the drop is friction x frametime x stopspeed.
        {{50.0f, 0.0f, 0.0f}, true, {50.0f - 5.5f * 0.05f * 100.0f, 0, 0}},
        {{200.0f, 0.0f, 0.0f}, true, {200.0f - 5.5f * 0.05f * 200.0f, 0, 0}},
        {{200.0f, 0.0f, 0.0f}, false, {200.0f, 0, 0}},   // no ground, no water: no drop
    };
    for (const auto &c : cases)
    {
        PmoveLocals pml;
        Direct(pml, c.walking);
        PmVec(ps.velocity) = c.velocity;
        PM_Friction(&ps, &pml);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(c.expected[k], ps.velocity[k], 1e-3f) << c.velocity.x << " axis " << k;
    }
}

TEST_F(PmCoreTest, WalkingAccelerationUsesStopspeedAsTheLeastWishSpeed)
{
    PmoveLocals pml;
    Direct(pml, true);
    PmVec(ps.velocity) = Vec3{-100, 0, 0};
    PM_Accelerate(&ps, &pml, Vec3{1, 0, 0}, 10.0f, 9.0f);
    EXPECT_NEAR(-100.0f + 9.0f * 100.0f * 0.05f, ps.velocity[0], 1e-3f);
    // Never past the wish speed.
    PmVec(ps.velocity) = Vec3{5, 0, 0};
    PM_Accelerate(&ps, &pml, Vec3{1, 0, 0}, 10.0f, 9.0f);
    EXPECT_FLOAT_EQ(10.0f, ps.velocity[0]);
    PM_Accelerate(&ps, &pml, Vec3{1, 0, 0}, 10.0f, 9.0f);
    EXPECT_FLOAT_EQ(10.0f, ps.velocity[0]);
}

// The walk's acceleration by stance, from rest over one 10 ms step: 9
// standing (wish speed 190), 12 crouched (0.65 of it), 19 prone (0.15 of it,
// below "stopspeed", which then stands in for the wish speed).
TEST_F(PmCoreTest, WalkingAccelerationByStance)
{
    LoadFloor();
    const float stopspeed = bgdvar.stopspeed->current.value;
    ASSERT_GT(stopspeed, 190.0f * 0.15f);
    const struct
    {
        const char *what;
        int flags;
        float gain;
    } cases[] = {
        {"standing", 0, 9.0f * 0.01f * 190.0f},
        {"crouched", PMF_DUCKED, 12.0f * 0.01f * 190.0f * 0.65f},
        {"prone", PMF_PRONE, 19.0f * 0.01f * stopspeed},
    };
    for (const auto &c : cases)
    {
        pmsupport::ReadyPlayer(&ps, {0, 0, 0.125f});
        ps.commandTime = 10000;
        ps.pm_flags = c.flags;
        PmoveLocals pml;
        PmoveContext *walk = Direct(pml, true, c.flags & PMF_PRONE ? 30.0f : c.flags ? 50.0f : 70.0f);
        pml.msec = 10;
        pml.frametime = 0.01f;
        walk->cmd.serverTime = ps.commandTime;
        walk->cmd.forwardmove = 127;
        PM_WalkMove(walk, &pml);
        EXPECT_NEAR(c.gain, ps.velocity[0], 0.01f) << c.what;
    }
}

TEST(PmoveClipTest, ClippingAndProjection)
{
    Vec3 out;
    // Into the plane: 1.001 of the speed into it is taken away.
    PM_ClipVelocity(Vec3{50, 0, -100}, Vec3{0, 0, 1}, out);
    EXPECT_FLOAT_EQ(50.0f, out.x);
    EXPECT_NEAR(0.1f, out.z, 1e-4f);
    // Away from it: 0.999.
    PM_ClipVelocity(Vec3{0, 0, 100}, Vec3{0, 0, 1}, out);
    EXPECT_NEAR(0.1f, out.z, 1e-4f);

    // Up a slope: the speed is kept and follows the plane.
    const Vec3 slope = {-0.6f, 0.0f, 0.8f};
    PM_ProjectVelocity(Vec3{100, 0, 0}, slope, out);
    EXPECT_NEAR(80.0f, out.x, 1e-3f);
    EXPECT_NEAR(60.0f, out.z, 1e-3f);
    // A wall or a velocity without a level part is left alone.
    PM_ProjectVelocity(Vec3{100, 0, 0}, Vec3{-1, 0, 0.0005f}, out);
    EXPECT_FLOAT_EQ(100.0f, out.x);
    PM_ProjectVelocity(Vec3{0, 0, -50}, slope, out);
    EXPECT_FLOAT_EQ(-50.0f, out.z);
    // Down the slope: along it, with the speed kept.
    PM_ProjectVelocity(Vec3{-100, 0, -10}, slope, out);
    EXPECT_NEAR(-100.0f * sqrtf(10100.0f / (75.0f * 75.0f + 10000.0f)), out.x, 1e-2f);
    EXPECT_NEAR(sqrtf(10100.0f), Vec3Length(out), 1e-2f);
    // Falling faster than the slope would carry the speed: unchanged.
    PM_ProjectVelocity(Vec3{100, 0, -200}, slope, out);
    EXPECT_FLOAT_EQ(100.0f, out.x);
    EXPECT_FLOAT_EQ(-200.0f, out.z);
}

TEST(PmoveClipTest, TheNinthClipPlaneIsRefusedAndPlanesSortMostOpposedFirst)
{
    PmClipPlanes planes = {};
    for (int i = 0; i < PM_MAX_CLIP_PLANES; ++i)
        EXPECT_TRUE(PM_AddClipPlane(&planes, Vec3{1, 0, 0}));
    EXPECT_FALSE(PM_AddClipPlane(&planes, Vec3{0, 1, 0}));
    EXPECT_EQ(PM_MAX_CLIP_PLANES, planes.count);

    PmClipPlanes some = {};
    PM_AddClipPlane(&some, Vec3{0, 1, 0});
    PM_AddClipPlane(&some, Vec3{-1, 0, 0});
    PM_AddClipPlane(&some, Vec3{1, 0, 0});
    PM_AddClipPlane(&some, Vec3{0, 0, 1});
    PM_SortPlanes(&some, Vec3{10, 0, 0});
    EXPECT_FLOAT_EQ(-1.0f, some.normals[0].x);
    EXPECT_FLOAT_EQ(1.0f, some.normals[1].y);   // equal dots keep their order
    EXPECT_FLOAT_EQ(1.0f, some.normals[2].z);
    EXPECT_FLOAT_EQ(1.0f, some.normals[3].x);
}

// Into a corner of three walls the slide move stops the player dead.
TEST_F(PmCoreTest, AThirdOpposedPlaneStopsTheSlide)
{
    mapwriter::WorldLayout layout = EmptyLayout();
    layout.brushes.push_back(Box(-1024, -1024, -16, 1024, 1024, 0));
    layout.brushes.push_back(Box(20, -100, 0, 40, 100, 100));   // ahead
    layout.brushes.push_back(Box(-100, 20, 0, 100, 40, 100));   // to the left
    LoadLayout(layout);
    PmVec(ps.origin) = Vec3{4, 4, 0.125f};
    PmoveLocals pml;
    PmoveContext *ctx = Direct(pml, true);
    PmVec(ps.velocity) = Vec3{300, 300, -300};
    EXPECT_TRUE(PM_SlideMove(ctx, &pml, false));
    EXPECT_EQ(0.0f, Vec3Length(Velocity()));
    EXPECT_NEAR(5.0f, ps.origin[0], 0.2f);
    EXPECT_NEAR(5.0f, ps.origin[1], 0.2f);
    EXPECT_GT(pml.impactSpeed, 0.0f);
}

struct StepCase
{
    float height;
    bool prone;
    bool climbs;
};

class PmoveStairTest : public PmCoreTest, public ::testing::WithParamInterface<StepCase>
{
};

// A block one unit ahead: the stepping move climbs onto it when it is no
// higher than the step (18, 10 prone); otherwise the player stays below.
TEST_P(PmoveStairTest, StepsUpToTheStepHeight)
{
    const StepCase &c = GetParam();
    mapwriter::WorldLayout layout = EmptyLayout();
    layout.brushes.push_back(Box(-1024, -1024, -16, 1024, 1024, 0));
    layout.brushes.push_back(Box(16, -100, 0, 200, 100, c.height));
    LoadLayout(layout);
    PmVec(ps.origin) = Vec3{0, 0, 0.125f};   // where a standing player rests
    if (c.prone)
        ps.pm_flags |= PMF_PRONE;
    PmoveLocals pml;
    PmoveContext *ctx = Direct(pml, true, c.prone ? 30.0f : 70.0f);
    PmVec(ps.velocity) = Vec3{200, 0, 0};
    PM_StepSlideMove(ctx, &pml, false);
    if (c.climbs)
    {
        EXPECT_NEAR(c.height, ps.origin[2], 0.2f);
        EXPECT_GT(ps.origin[0], 5.0f);
        EXPECT_FLOAT_EQ(c.height, ctx->stepHeight);
    }
    else
    {
        EXPECT_NEAR(0.0f, ps.origin[2], 0.2f);
        EXPECT_LT(ps.origin[0], 1.01f);
        EXPECT_EQ(0.0f, ctx->stepHeight);
    }
}

INSTANTIATE_TEST_SUITE_P(Heights, PmoveStairTest,
                         ::testing::Values(StepCase{18, false, true}, StepCase{19, false, false},
                                           StepCase{8, false, true}, StepCase{10, true, true},
                                           StepCase{11, true, false}));

// The same block as a linked entity: in a player's slot (0-3) the step is
// refused, in any other slot it is climbed.
TEST_F(PmCoreTest, NoStepOntoAPlayer)
{
    mapwriter::WorldLayout layout = EmptyLayout();
    layout.models.push_back({Box(0, -40, 0, 100, 40, 16)});
    LoadLayout(layout);
    for (int slot : {1, 3, 4, 10})
    {
        PmVec(ps.origin) = Vec3{0, 0, 0.125f};
        LinkModel(slot, 1, {0, -40, 0}, {100, 40, 16}, {16, 0, 0});
        PmoveLocals pml;
        PmoveContext *ctx = Direct(pml, true);
        PmVec(ps.velocity) = Vec3{200, 0, 0};
        PM_StepSlideMove(ctx, &pml, false);
        if (slot < 4)
            EXPECT_NEAR(0.0f, ps.origin[2], 0.2f) << slot;
        else
            EXPECT_NEAR(16.0f, ps.origin[2], 0.2f) << slot;
        SV_UnlinkEntity(&entities[slot]);
    }
}

// Standing on a box: the world and a non-player entity are ground; a player
// is refused by the row's stand-on test and leaves a steep ground plane.
TEST_F(PmCoreTest, StandingOnAPlayerIsRefused)
{
    LoadFloor();
    for (int slot : {2, 12})
    {
        LinkBox(slot, {-20, -20, 0}, {20, 20, 40}, {0, 0, 0});
        PmVec(ps.origin) = Vec3{0, 0, 40};
        ps.groundEntityNum = CM_ENTITYNUM_NONE;
        PmoveContext *ctx = Context();
        ctx->mins = playerMins;
        ctx->maxs = playerStandMaxs;
        ctx->numtouch = 0;
        PmoveLocals pml = {};
        PM_GroundTrace(ctx, &pml);
        if (slot == 2)
        {
            EXPECT_EQ(CM_ENTITYNUM_NONE, ps.groundEntityNum);
            EXPECT_EQ(0, pml.walking);
            EXPECT_EQ(1, pml.groundPlane);
            EXPECT_EQ(0, ctx->numtouch);
        }
        else
        {
            EXPECT_EQ(slot, ps.groundEntityNum);
            EXPECT_EQ(1, pml.walking);
            ASSERT_EQ(1, ctx->numtouch);
            EXPECT_EQ(slot, ctx->touchents[0]);
        }
        SV_UnlinkEntity(&entities[slot]);
    }
}

// Walking off a ledge: the fall follows gravity, height 800 t^2 / 2 after t
// seconds, and the player lands on the floor below.
TEST_F(PmCoreTest, WalkingOffALedgeFallsUnderGravity)
{
    mapwriter::WorldLayout layout = EmptyLayout();
    layout.brushes.push_back(Box(-1024, -1024, -16, 0, 1024, 0));
    layout.brushes.push_back(Box(-1024, -1024, -1216, 1024, 1024, -1200));
    LoadLayout(layout);
    PmVec(ps.origin) = Vec3{-40, 0, 0};
    int steps = 0;
    while (ps.groundEntityNum != CM_ENTITYNUM_NONE || steps == 0)
    {
        Run(50, 0, 127);
        ASSERT_LT(++steps, 100);
    }
    const float z0 = ps.origin[2];
    EXPECT_NEAR(0.0f, z0, 0.2f);
    EXPECT_GT(ps.origin[0], 15.0f);
    for (int i = 1; i <= 30; ++i)
    {
        Run(50, 0, 0);
        float t = 0.05f * (float)i;
        ASSERT_NEAR(400.0f * t * t, z0 - ps.origin[2], 1.0f) << i;
    }
    for (int i = 0; i < 40 && ps.groundEntityNum == CM_ENTITYNUM_NONE; ++i)
        Run(50);
    EXPECT_EQ(CM_ENTITYNUM_WORLD, ps.groundEntityNum);
    EXPECT_NEAR(-1200.0f, ps.origin[2], 0.2f);
}

// Walking on flat ground reaches the player's speed and no more.
TEST_F(PmCoreTest, WalkingReachesTheSpeed)
{
    LoadFloor();
    for (int i = 0; i < 20; ++i)
        Run(50, 0, 127);
    EXPECT_EQ(CM_ENTITYNUM_WORLD, ps.groundEntityNum);
    EXPECT_EQ(190.0f, ps.velocity[0]);
    EXPECT_EQ(0.0f, ps.velocity[1]);
    EXPECT_EQ(0.0f, ps.velocity[2]);
    EXPECT_NEAR(0.0f, ps.origin[2], 0.2f);
    // Backward and sideways moves are slower.
    for (int i = 0; i < 30; ++i)
        Run(50, 0, -127);
    EXPECT_EQ(-FloatRoundToInt(190.0f * 0.7f), (int)ps.velocity[0]);
}
}   // namespace
