// Jumping: the take-off speed, the repeat and held-button rules, the landing
// slowdown and the step up to the top of the jump arc.
#include "tests/gameshared/pm_core_support.h"

#include <math.h>
#include "tests/support/anim_script_fixture.h"

namespace
{
using pmtest::Box;
using pmtest::EmptyLayout;

class JumpTest : public pmtest::PmCoreTest
{
protected:
    void TearDown() override
    {
        Dvar_SetBool(bgdvar.jump_slowdownEnable, false);
        pmtest::PmCoreTest::TearDown();
    }
    // Jump_Check for a standing player with the jump newly pressed.
    bool Check(PmoveLocals &pml, int oldButtons = 0)
    {
        PmoveContext *c = Direct(pml, true);
        c->cmd.serverTime = ps.commandTime;
        c->cmd.buttons = BUTTON_JUMP;
        c->oldcmd.buttons = oldButtons;
        return Jump_Check(c, &pml);
    }
};

TEST_F(JumpTest, TheTakeOffSpeedReachesTheJumpHeight)
{
    LoadFloor();
    RunSent(50);
    ASSERT_EQ(CM_ENTITYNUM_WORLD, ps.groundEntityNum);
    RunSent(50, BUTTON_JUMP);
    EXPECT_EQ(CM_ENTITYNUM_NONE, ps.groundEntityNum);
    EXPECT_EQ(ps.commandTime, ps.jumpTime);
    EXPECT_TRUE(ps.pm_flags & PMF_JUMPING);
    // One step of gravity after the take-off at sqrt(2 x 800 x 39).
    EXPECT_EQ((float)FloatRoundToInt(sqrtf(2.0f * 800.0f * 39.0f) - 40.0f), ps.velocity[2]);
    EXPECT_EQ(1, animfixture::EventPlays(ANIM_ET_JUMP));
    float top = 0.0f;
    for (int i = 0; i < 80; ++i)
    {
        RunSent(10, BUTTON_JUMP);
        top = fmaxf(top, ps.origin[2]);
    }
    EXPECT_NEAR(39.0f, top, 1.0f);
    EXPECT_EQ(CM_ENTITYNUM_WORLD, ps.groundEntityNum);
}

// The held button is taken out of the command, so that what runs after the
// check in the same command (sprinting, mantling) sees no jump.
TEST_F(JumpTest, AHeldButtonIsTakenOutOfTheCommand)
{
    PmoveLocals pml;
    PmoveContext *c = Direct(pml, true);
    c->cmd.serverTime = ps.commandTime;
    c->cmd.buttons = BUTTON_JUMP | BUTTON_SPRINT;
    c->oldcmd.buttons = BUTTON_JUMP;
    EXPECT_FALSE(Jump_Check(c, &pml));
    EXPECT_EQ(BUTTON_SPRINT, c->cmd.buttons);
}

TEST_F(JumpTest, TheTakeOffSpeedSquaredIsTwiceGravityTimesHeight)
{
    PmoveLocals pml;
    ASSERT_TRUE(Check(pml));
    EXPECT_FLOAT_EQ(2.0f * 800.0f * 39.0f, ps.velocity[2] * ps.velocity[2]);
    EXPECT_EQ(0, pml.walking);
    EXPECT_EQ(0, pml.groundPlane);
    EXPECT_EQ(0, ps.pm_time);
}

TEST_F(JumpTest, JumpsMustBeFiveHundredMillisecondsApart)
{
    struct
    {
        int since;
        bool jumps;
    } cases[] = {{500, true}, {499, false}, {0, false}, {1000, true}};
    for (const auto &c : cases)
    {
        ps.jumpTime = ps.commandTime - c.since;
        ps.velocity[2] = 0.0f;
        PmoveLocals pml;
        EXPECT_EQ(c.jumps, Check(pml)) << c.since;
        EXPECT_EQ(c.jumps, ps.velocity[2] > 0.0f) << c.since;
    }
}

TEST_F(JumpTest, NoJumpWhenBarredOrNotStanding)
{
    struct
    {
        int flags, viewHeight, pmType;
    } cases[] = {
        {PMF_NO_JUMP, 60, PM_NORMAL}, {PMF_MOVE_LOCKED, 60, PM_NORMAL},
        {PMF_MANTLE, 60, PM_NORMAL},  {0, 40, PM_NORMAL},
        {0, 11, PM_NORMAL},           {0, 60, PM_DEAD},
    };
    for (const auto &c : cases)
    {
        ps.pm_flags = c.flags;
        ps.viewHeightTarget = c.viewHeight;
        ps.pm_type = c.pmType;
        PmoveLocals pml;
        EXPECT_FALSE(Check(pml)) << c.flags << " " << c.viewHeight << " " << c.pmType;
    }
}

// A held button jumps once: it has to be released for one command before
// the next jump.
TEST_F(JumpTest, AHeldButtonNeverJumpsAgain)
{
    LoadFloor();
    RunSent(50);
    RunSent(50, BUTTON_JUMP);
    ASSERT_EQ(1, animfixture::EventPlays(ANIM_ET_JUMP));
    const int firstJump = ps.jumpTime;
    for (int i = 0; i < 60; ++i)
        RunSent(50, BUTTON_JUMP);
    EXPECT_EQ(firstJump, ps.jumpTime);
    EXPECT_EQ(CM_ENTITYNUM_WORLD, ps.groundEntityNum);
    EXPECT_EQ(0.0f, ps.velocity[2]);
    RunSent(50);
    RunSent(50, BUTTON_JUMP);
    EXPECT_GT(ps.jumpTime, firstJump);
    EXPECT_GT(ps.velocity[2], 0.0f);
}

TEST_F(JumpTest, TheLandingSlowdownWeakensTheNextJump)
{
    struct
    {
        bool enabled;
        int flags, pmTime;
        float divisor;
    } cases[] = {
        {true, PMF_JUMPING, 1700, 2.5f},   // 40 % of the height
        {true, PMF_JUMPING, 1800, 2.5f}, {true, PMF_JUMPING, 850, 1.75f}, {true, PMF_JUMPING, 0, 1.0f},
        {true, PMF_JUMPING, 1801, 1.0f}, {true, 0, 1700, 1.0f},           {false, PMF_JUMPING, 1700, 1.0f},
    };
    for (const auto &c : cases)
    {
        Dvar_SetBool(bgdvar.jump_slowdownEnable, c.enabled);
        ps.pm_flags = c.flags;
        ps.pm_time = c.pmTime;
        PmoveLocals pml;
        ASSERT_TRUE(Check(pml));
        float height = ps.velocity[2] * ps.velocity[2] / (2.0f * 800.0f);
        EXPECT_NEAR(39.0f / c.divisor, height, 1e-3f) << c.enabled << " " << c.pmTime;
        ps.jumpTime = 0;
    }
}

TEST_F(JumpTest, LandingStartsTheSlowdownTimer)
{
    Dvar_SetBool(bgdvar.jump_slowdownEnable, true);
    ps.pm_flags = PMF_JUMPING;
    ps.jumpOriginZ = 0.0f;
    ps.pm_time = 0;
    PmVec(ps.velocity) = Vec3{100, 0, 0};
    Jump_ApplySlowdown(&ps);
    EXPECT_EQ(1800, ps.pm_time);
    EXPECT_FLOAT_EQ(65.0f, ps.velocity[0]);
    // Landing well above the take-off: shorter and harder.
    ps.pm_time = 0;
    ps.origin[2] = 18.0f;
    PmVec(ps.velocity) = Vec3{100, 0, 0};
    Jump_ApplySlowdown(&ps);
    EXPECT_EQ(1200, ps.pm_time);
    EXPECT_FLOAT_EQ(50.0f, ps.velocity[0]);
    // A running timer leaves the speed alone.
    Jump_ApplySlowdown(&ps);
    EXPECT_FLOAT_EQ(50.0f, ps.velocity[0]);
}

struct ArcCase
{
    float ledgeTop;   // the ledge ahead
    float originZ;    // the rising player's height (take-off at 0)
    bool climbs;
};

class JumpArcTest : public JumpTest, public ::testing::WithParamInterface<ArcCase>
{
};

// While rising after a jump a blocked player steps up, by at most
// jump_stepSize and never above the top of the jump arc.
TEST_P(JumpArcTest, StepsUpToTheTopOfTheJumpArcOnly)
{
    const ArcCase &c = GetParam();
    mapwriter::WorldLayout layout = EmptyLayout();
    layout.brushes.push_back(Box(-1024, -1024, -16, 1024, 1024, 0));
    layout.brushes.push_back(Box(16, -100, 0, 200, 100, c.ledgeTop));
    LoadLayout(layout);
    PmVec(ps.origin) = Vec3{0, 0, c.originZ};
    ps.pm_flags = PMF_JUMPING;
    ps.jumpOriginZ = 0.0f;
    ps.groundEntityNum = CM_ENTITYNUM_NONE;
    PmoveLocals pml;
    PmoveContext *ctx = Direct(pml, false);
    PmVec(ps.velocity) = Vec3{200, 0, 150};
    PM_StepSlideMove(ctx, &pml, true);
    if (c.climbs)
    {
        EXPECT_GT(ps.origin[0], 5.0f);
        EXPECT_GE(ps.origin[2], c.ledgeTop - 0.2f);
        // No faster upward than what is left of the arc allows.
        float room = 39.0f - ps.origin[2];
        EXPECT_LE(ps.velocity[2], sqrtf(2.0f * 800.0f * fmaxf(room, 0.0f)) + 1e-3f);
    }
    else
        EXPECT_LT(ps.origin[0], 1.01f);
}

INSTANTIATE_TEST_SUITE_P(Ledges, JumpArcTest,
                         ::testing::Values(ArcCase{35, 20, true},     // 15 up, inside the arc
                                           ArcCase{41, 30, false},    // above the arc's top
                                           ArcCase{30, 5, false},     // more than the step size
                                           ArcCase{38, 36, true}));   // 2 up, 1 left of the arc
}   // namespace
