// Ladders: grabbing one ahead, leaving it, climbing it and pushing off.
#include "tests/gameshared/pm_swim_support.h"

#include <math.h>
#include "tests/support/anim_script_fixture.h"

namespace
{
using namespace pmtest;

class LadderTest : public PmoveSwimTest
{
protected:
    // A ladder wall facing -x with its face at x 16, a plain wall facing +y
    // with its face at y -216, on the default floor.
    void LoadLadder()
    {
        mw::WorldLayout layout = EmptyLayout();
        layout.brushes.push_back(Box(-1024, -1024, -16, 1024, 1024, 0));
        layout.brushes.push_back(Box(16, -128, 0, 48, 128, 512, MAT_LADDER));
        layout.brushes.push_back(Box(-300, -248, 0, -100, -216, 512));
        LoadLayout(layout);
    }
    // The ladder check with the player walking or in the air.
    void Check(bool walking, int forward = 127, int buttons = 0)
    {
        PmoveLocals pml = Locals();
        pml.walking = walking;
        PM_CheckLadderMove(Command(buttons, forward), &pml);
    }
    // Climbing steps of 50 ms on the ladder, in the air.
    void Climb(int steps, int forward, int right = 0, int buttons = 0)
    {
        for (int i = 0; i < steps; ++i)
        {
            ps.commandTime += 50;
            PmoveLocals pml = Locals(50);
            PM_LadderMove(Command(buttons, forward, right), &pml);
        }
    }
    void StartOnLadder(float z = 100.0f)
    {
        SetOrigin(0, 0, z);
        SetView(0, 0);
        ps.groundEntityNum = 1023;
        Check(false);
        ASSERT_TRUE(ps.pm_flags & PMF_LADDER);
    }
    bool OnLadder() const { return (ps.pm_flags & PMF_LADDER) != 0; }
};

TEST_F(LadderTest, WalkingIntoALadderGrabsIt)
{
    LoadLadder();
    SetOrigin(0, 0, 0.125f);
    SetView(0, 0);
    Check(true, 0);   // standing in front without pushing forward
    EXPECT_FALSE(OnLadder());
    Check(true, 127);
    ASSERT_TRUE(OnLadder());
    EXPECT_FLOAT_EQ(-1.0f, ps.vLadderVec[0]);
    EXPECT_FLOAT_EQ(0.0f, ps.vLadderVec[2]);

    // A plain wall is no ladder; a ladder out of reach is not found.
    ps.pm_flags = 0;
    SetOrigin(-200, -200, 0.125f);
    SetView(0, -90);
    Check(true, 127);
    EXPECT_FALSE(OnLadder());
    SetOrigin(-10, 0, 0.125f);
    SetView(0, 0);
    Check(true, 127);
    EXPECT_FALSE(OnLadder());
    // In the air the reach is longer and no push is needed.
    Check(false, 0);
    EXPECT_TRUE(OnLadder());
}

TEST_F(LadderTest, NoGrabWhileProneJustAfterAJumpOrDead)
{
    LoadLadder();
    struct Case
    {
        const char *what;
        int flags, pmType, jumpTime;
    };
    const Case cases[] = {
        {"prone", PMF_PRONE, PM_NORMAL, 0},
        {"299 ms after a jump", 0, PM_NORMAL, 10000 - 299},
        {"has left a ladder", PMF_LADDER_LEFT, PM_NORMAL, 0},
        {"dead", 0, PM_DEAD, 0},
    };
    for (const Case &c : cases)
    {
        ps.pm_flags = c.flags;
        ps.pm_type = c.pmType;
        ps.jumpTime = c.jumpTime;
        SetOrigin(0, 0, 100);
        SetView(0, 0);
        Check(false);
        EXPECT_FALSE(OnLadder()) << c.what;
    }
    ps.pm_flags = 0;
    ps.pm_type = PM_NORMAL;
    ps.jumpTime = 10000 - 300;
    Check(false);
    EXPECT_TRUE(OnLadder());
}

TEST_F(LadderTest, LeavingMarksTheLadderLeftUntilWalking)
{
    LoadLadder();
    StartOnLadder();
    const int jumpsBefore = animfixture::EventPlays(ANIM_ET_JUMP);
    SetOrigin(-40, 0, 100);   // drifted off, out of reach
    Check(false);
    EXPECT_FALSE(OnLadder());
    EXPECT_TRUE(ps.pm_flags & PMF_LADDER_LEFT);
    EXPECT_EQ(jumpsBefore + 1, animfixture::EventPlays(ANIM_ET_JUMP));

    // Back in reach in the air: still refused; walking clears the mark.
    SetOrigin(0, 0, 100);
    Check(false);
    EXPECT_FALSE(OnLadder());
    SetOrigin(0, 0, 0.125f);
    Check(true, 127);
    EXPECT_FALSE(ps.pm_flags & PMF_LADDER_LEFT);
    EXPECT_TRUE(OnLadder());
}

TEST_F(LadderTest, HardLandingOrKnockbackOffALadderSkipsTheCheck)
{
    LoadLadder();
    for (int flag : {PMF_TIME_HARDLANDING, PMF_TIME_KNOCKBACK})
    {
        SetOrigin(0, 0, 0.125f);
        SetView(0, 0);
        ps.pm_time = 200;
        ps.pm_flags = flag;
        Check(true, 127);
        EXPECT_FALSE(OnLadder()) << flag;
        ps.pm_time = 0;
        Check(true, 127);
        EXPECT_TRUE(OnLadder()) << flag;
    }
}

TEST_F(LadderTest, ADeadPlayerLeavesTheLadderAndTheGround)
{
    LoadLadder();
    StartOnLadder();
    ps.pm_type = PM_DEAD;
    ps.groundEntityNum = 1022;
    PmoveLocals pml = Locals();
    pml.walking = 1;
    PM_CheckLadderMove(Command(0, 127), &pml);
    EXPECT_FALSE(OnLadder());
    EXPECT_EQ(1023, ps.groundEntityNum);
    EXPECT_EQ(0, pml.walking);
}

TEST_F(LadderTest, ClimbsAtTheClimbFactorOfTheView)
{
    LoadLadder();
    // Level view: factor 0.625 of half the speed.
    StartOnLadder();
    Climb(40, 127);
    EXPECT_NEAR(190.0f * 0.625f * 0.5f, ps.velocity[2], 1.0f);
    EXPECT_GT(ps.origin[2], 100.0f);
    EXPECT_TRUE(OnLadder());
    EXPECT_EQ(0, ps.movementDir);

    // Looking well down descends at the full factor.
    StartOnLadder(300.0f);
    SetVelocity(0, 0, 0);
    SetView(60, 0);
    Climb(40, 127);
    EXPECT_NEAR(-190.0f * 0.5f, ps.velocity[2], 1.0f);
    EXPECT_LT(ps.origin[2], 300.0f);

    // Letting go of forward: the climb decays by gravity.
    SetView(0, 0);
    SetVelocity(0, 0, 60);
    Climb(1, 0);
    EXPECT_NEAR(20.0f, ps.velocity[2], 0.5f);
    Climb(1, 0);
    EXPECT_FLOAT_EQ(0.0f, ps.velocity[2]);
}

// Whole moves of 50 ms: from the floor at the ladder's foot, from the air
// against it, and from a jump onto it. The climb is half the speed (190) times
// the view's climb factor: 1 looking 45 degrees up, 0.625 looking level.
TEST_F(LadderTest, ClimbsFromTheFloorTheAirAndAJump)
{
    LoadLadder();
    struct Case
    {
        const char *what;
        float startX, startZ, pitch;
        bool jump;
        float climbSpeed;
    };
    const Case cases[] = {
        {"from the floor, looking up", 0.0f, 0.0f, -45.0f, false, 95.0f},
        {"from the floor, looking level", 0.0f, 0.0f, 0.0f, false, 59.375f},
        {"from the air", 0.0f, 100.0f, -45.0f, false, 95.0f},
        {"from a jump a step away", -40.0f, 0.0f, -45.0f, true, 95.0f},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        pmsupport::ReadyPlayer(&ps, {c.startX, 0, c.startZ});
        ps.commandTime = 10000;
        pm.reset();
        const Vec3 view = {c.pitch, 0, 0};
        Run(50, 0, 0, 0, view);   // settles on the floor, or hangs on
        // In the air against it the player holds on without a move.
        for (int i = 0; i < 10 && c.startZ > 0.0f; ++i)
            Run(50, 0, 0, 0, view);
        if (c.startZ > 0.0f)
        {
            EXPECT_TRUE(OnLadder());
            EXPECT_NEAR(c.startZ, ps.origin[2], 1.0f);
        }
        if (c.jump)
        {
            Run(50, BUTTON_JUMP, 127, 0, view);
            EXPECT_GT(ps.origin[2], 1.0f);
        }
        // Up to speed (the jump's 300 ms first), then a second of climbing.
        for (int i = 0; i < 16; ++i)
            Run(50, 0, 127, 0, view);
        ASSERT_TRUE(OnLadder());
        const float z0 = ps.origin[2];
        for (int i = 0; i < 20; ++i)
            Run(50, 0, 127, 0, view);
        EXPECT_TRUE(OnLadder());
        EXPECT_NEAR(c.climbSpeed, ps.origin[2] - z0, 1.0f);
        EXPECT_NEAR(c.climbSpeed, ps.velocity[2], 1.0f);
    }
}

TEST_F(LadderTest, SidewaysSpeedDecaysWithoutAStrafe)
{
    LoadLadder();
    StartOnLadder();
    SetVelocity(0, 100, 0);
    Climb(1, 0);
    // 100 less 16 x 0.05 x 100.
    EXPECT_NEAR(20.0f, ps.velocity[1], 0.5f);
    // Strafing moves along the ladder at a fifth of the speed (190).
    SetVelocity(0, 0, 0);
    Climb(20, 0, 127);
    EXPECT_NEAR(-190.0f * 0.2f, ps.velocity[1], 0.5f);
    EXPECT_NEAR(0.0f, ps.velocity[0], 0.01f);
}

// The movement direction is the view's yaw from facing the ladder, no more
// than 75 degrees either way.
TEST_F(LadderTest, MovementDirectionIsTheViewFromTheLadderWithinSeventyFive)
{
    LoadLadder();
    const struct
    {
        float viewYaw;
        int movementDir;
    } cases[] = {{0, 0}, {50, -50}, {-70, 70}, {80, -75}, {-120, 75}, {170, -75}};
    for (const auto &c : cases)
    {
        StartOnLadder();
        SetView(0, c.viewYaw);
        Climb(1, 127);
        EXPECT_NEAR(c.movementDir, ps.movementDir, 1) << c.viewYaw;
    }
}

// Climbing up to a ladder's top steps over it; hanging still just below the
// top does not: only a rising climber steps in the air.
TEST_F(LadderTest, OnlyARisingClimberStepsOverTheTop)
{
    mw::WorldLayout layout = EmptyLayout();
    layout.brushes.push_back(Box(-1024, -1024, -16, 1024, 1024, 0));
    layout.brushes.push_back(Box(16, -128, 0, 48, 128, 110, MAT_LADDER));
    LoadLayout(layout);
    StartOnLadder(100.0f);
    SetVelocity(0, 0, 0);
    Climb(10, 0);
    EXPECT_NEAR(100.0f, ps.origin[2], 0.01f);
    EXPECT_LT(ps.origin[0], 1.0f);

    SetView(-45, 0);
    for (int i = 0; i < 20 && ps.origin[0] < 1.0f; ++i)
        Climb(1, 127);
    EXPECT_GT(ps.origin[0], 1.0f);
    EXPECT_GE(ps.origin[2], 110.0f);
}

// The ground trace of a climber at the ladder's foot keeps the floor under him
// though he moves up: on a ladder, rising is not leaving the ground (which
// would play the jump animation).
TEST_F(LadderTest, RisingOnTheLadderIsNotLeavingTheGround)
{
    LoadLadder();
    for (bool ladder : {true, false})
    {
        SetOrigin(0, 0, 0.125f);
        SetVelocity(0, 0, 95);
        ps.pm_flags = ladder ? PMF_LADDER : 0;
        ps.groundEntityNum = CM_ENTITYNUM_WORLD;
        const int jumpsBefore = animfixture::EventPlays(ANIM_ET_JUMP);
        PmoveLocals pml = Locals();
        PM_GroundTrace(Command(0, 127), &pml);
        EXPECT_EQ(ladder ? CM_ENTITYNUM_WORLD : CM_ENTITYNUM_NONE, ps.groundEntityNum) << ladder;
        EXPECT_EQ(ladder ? 1 : 0, pml.walking) << ladder;
        EXPECT_EQ(jumpsBefore + (ladder ? 0 : 1), animfixture::EventPlays(ANIM_ET_JUMP)) << ladder;
    }
}

TEST_F(LadderTest, JumpPushesOffTheLadder)
{
    LoadLadder();
    StartOnLadder();
    ps.jumpTime = 0;
    ps.commandTime += 50;
    PmoveLocals pml = Locals(50);
    PmoveContext *c = Command(BUTTON_JUMP, 0);
    c->oldcmd.buttons = 0;
    PM_LadderMove(c, &pml);
    EXPECT_FALSE(OnLadder());
    EXPECT_NEAR(-128.0f, ps.velocity[0], 1.0f);
    // Three quarters of the take-off speed, then one step of gravity.
    EXPECT_NEAR(0.75f * sqrtf(2.0f * 800.0f * 39.0f) - 800.0f * 0.05f, ps.velocity[2], 0.5f);
    EXPECT_LT(ps.origin[0], 0.0f);
}
}   // namespace
