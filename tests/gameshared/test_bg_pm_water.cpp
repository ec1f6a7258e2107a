// Water levels, swimming, buoyancy and the undertow volumes.
#include "tests/gameshared/pm_swim_support.h"

namespace
{
using namespace pmtest;

class WaterTest : public PmoveSwimTest
{
protected:
    // Open space: a floor far below the swimmer.
    void LoadDeepWater()
    {
        mw::WorldLayout layout = EmptyLayout();
        layout.brushes.push_back(Box(-1024, -1024, -1040, 1024, 1024, -1024));
        layout.models.push_back({Box(-64, -64, -64, 64, 64, 64)});   // inline model 1: an undertow volume
        LoadLayout(layout);
    }
    // Swims steps of 50 ms at the given water level with the view and moves.
    void Swim(int steps, int level, int forward = 0, int right = 0)
    {
        for (int i = 0; i < steps; ++i)
        {
            ps.waterLevel = level;
            ps.commandTime += 50;
            PmoveLocals pml = Locals(50);
            PM_WaterMove(Command(0, forward, right), &pml);
        }
    }
};

TEST_F(WaterTest, LevelsByTheSurfaceHeightOverTheFeet)
{
    const struct
    {
        float depth;
        int level;
    } cases[] = {
        {-10.0f, 0}, {2.99f, 0}, {3.0f, 1},  {23.9f, 1}, {24.0f, 2}, {44.9f, 2},
        {45.0f, 3},  {53.9f, 3}, {54.0f, 4}, {59.9f, 4}, {60.0f, 5}, {500.0f, 5},
    };
    PmoveContext *c = Context();
    const Vec3 origin = {10.0f, 20.0f, 100.0f};
    for (const auto &cs : cases)
    {
        swimWaterSurface = origin.z + cs.depth;
        EXPECT_EQ(cs.level, PM_GetWaterLevel(c, origin)) << cs.depth;
    }
    // A row without a water callback has no water.
    pmoveCallbacks[PMOVE_SIDE_SERVER].waterHeight = nullptr;
    EXPECT_EQ(0, PM_GetWaterLevel(c, origin));
}

TEST_F(WaterTest, HeadUnderWaterCannotSwimUpByLookingUp)
{
    LoadDeepWater();
    SetView(-60.0f, 0.0f);
    Swim(10, 3, 127);
    EXPECT_LE(ps.velocity[2], 0.0f);
    EXPECT_GT(ps.velocity[0], 10.0f);

    // Deeper, looking up swims up; looking down still dives at level 3.
    SetVelocity(0, 0, 0);
    Swim(10, 4, 127);
    EXPECT_GT(ps.velocity[2], 10.0f);
    SetVelocity(0, 0, 0);
    SetView(60.0f, 0.0f);
    Swim(10, 3, 127);
    EXPECT_LT(ps.velocity[2], -10.0f);
}

TEST_F(WaterTest, BuoyancyBySpeedScale)
{
    LoadDeepWater();
    // The vertical speed a still swimmer settles at: -5 up to a scale of 0.5,
    // then 5 - 20 (1 - scale) up to 1, 10 x scale above it, up to 1.5.
    const struct
    {
        float scale;
        float speed;
    } cases[] = {{1.0f, 5.0f},  {1.2f, 12.0f}, {1.5f, 15.0f}, {2.0f, 15.0f},
                 {0.75f, 0.0f}, {0.6f, -3.0f}, {0.5f, -5.0f}, {0.4f, -5.0f}};
    for (const auto &c : cases)
    {
        SetOrigin(0, 0, 0);
        SetVelocity(0, 0, 0);
        ps.moveSpeedScaleMultiplier = c.scale;
        Swim(20, 5);
        EXPECT_NEAR(c.speed, ps.velocity[2], 0.05f) << c.scale;
    }
    // Only a swimmer deeper than level 3 floats.
    SetOrigin(0, 0, 0);
    SetVelocity(0, 0, 0);
    ps.moveSpeedScaleMultiplier = 1.0f;
    Swim(3, 3);
    EXPECT_FLOAT_EQ(0.0f, ps.velocity[2]);
}

TEST_F(WaterTest, UndertowListHoldsThirtyTwoVolumes)
{
    LoadDeepWater();
    const Vec3 far = {5000.0f, 5000.0f, 5000.0f};
    for (int i = 0; i < PM_MAX_UNDERTOW_VOLUMES - 1; ++i)
        ASSERT_TRUE(PM_AddUndertowVolume(1, far));
    EXPECT_FALSE(PM_InUndertow({300.0f, 0.0f, 0.0f}));
    ASSERT_TRUE(PM_AddUndertowVolume(1, {300.0f, 0.0f, 0.0f}));
    EXPECT_FALSE(PM_AddUndertowVolume(1, {0.0f, 0.0f, 0.0f}));   // the 33rd is refused
    EXPECT_TRUE(PM_InUndertow({300.0f, 0.0f, 0.0f}));
    EXPECT_TRUE(PM_InUndertow({360.0f, 60.0f, -60.0f}));
    EXPECT_FALSE(PM_InUndertow({0.0f, 0.0f, 0.0f}));
    EXPECT_FALSE(PM_InUndertow({370.0f, 0.0f, 0.0f}));
    PM_ClearUndertowVolumes();
    EXPECT_FALSE(PM_InUndertow({300.0f, 0.0f, 0.0f}));
    // A model number the map lacks is never entered.
    ASSERT_TRUE(PM_AddUndertowVolume(77, {0.0f, 0.0f, 0.0f}));
    EXPECT_FALSE(PM_InUndertow({0.0f, 0.0f, 0.0f}));
}

TEST_F(WaterTest, UndertowPullsTheSwimmerDown)
{
    LoadDeepWater();
    ASSERT_TRUE(PM_AddUndertowVolume(1, {0.0f, 0.0f, 0.0f}));
    Swim(5, 5);
    const float pulled = ps.velocity[2];
    EXPECT_LT(pulled, -20.0f);
    EXPECT_LT(ps.origin[2], 0.0f);
    // Outside the volume the same swimmer floats.
    SetOrigin(500, 0, 0);
    SetVelocity(0, 0, 0);
    Swim(5, 5);
    EXPECT_GT(ps.velocity[2], 0.0f);
}

TEST_F(WaterTest, DeepSwimmerFloatsUpThroughPmove)
{
    LoadDeepWater();
    swimWaterSurface = 200.0f;
    for (int i = 0; i < 10; ++i)
        Run(50);
    EXPECT_EQ(5, ps.waterLevel);
    EXPECT_FLOAT_EQ(5.0f, ps.velocity[2]);
    EXPECT_GT(ps.origin[2], 0.0f);
}

TEST_F(WaterTest, SwimmingLeavesTheGround)
{
    LoadFloor();
    SetOrigin(0, 0, 0.125f);
    ps.groundEntityNum = 1022;
    ps.waterLevel = 3;
    PmoveLocals pml = Locals(50);
    pml.walking = 1;
    pml.groundPlane = 1;
    PM_WaterMove(Command(0, 127), &pml);
    EXPECT_EQ(0, pml.walking);
    EXPECT_EQ(0, pml.groundPlane);
    EXPECT_GT(ps.origin[0], 0.0f);
}
}   // namespace
