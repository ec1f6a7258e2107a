// Noclip, the free-flying camera, spectators and the dead.
#include "tests/gameshared/pm_swim_support.h"

namespace
{
using namespace pmtest;

// Flies the player by calling the noclip, UFO, spectator and dead moves directly; one test sends
// noclip through whole commands instead. Fly gives each step new locals, so what lasts between
// steps is what the move writes into ps, where speed and position build up. Tests that fly twice
// clear the velocity first, or keep it to watch the stop. LoadWall supplies a wall that noclip
// must pass and a spectator must not.
class FlyTest : public PmoveSwimTest
{
protected:
    // A wall across +x with its face at x 40.
    void LoadWall()
    {
        mw::WorldLayout layout = EmptyLayout();
        layout.brushes.push_back(Box(-1024, -1024, -16, 1024, 1024, 0));
        layout.brushes.push_back(Box(40, -512, 0, 72, 512, 512));
        LoadLayout(layout);
    }
    template <typename Move> void Fly(Move move, int steps, int buttons, int forward, int right = 0)
    {
        for (int i = 0; i < steps; ++i)
        {
            // The clock moves on by the same 50 ms the locals carry, so 60 steps are 3 seconds of
            // flight.
            ps.commandTime += 50;
            PmoveLocals pml = Locals(50);
            move(Command(buttons, forward, right), &pml);
        }
    }
};

TEST_F(FlyTest, NoclipFliesThreeTimesAsFastThroughWalls)
{
    LoadWall();
    ps.pm_type = PM_NOCLIP;
    SetOrigin(0, 0, 100);
    Fly(PM_NoclipMove, 60, 0, 127);
    EXPECT_NEAR(190.0f * 3.0f, ps.velocity[0], 2.0f);
    EXPECT_GT(ps.origin[0], 200.0f);   // through the wall
    EXPECT_FLOAT_EQ(100.0f, ps.origin[2]);
    EXPECT_EQ(PM_VIEWHEIGHT_STAND, ps.viewHeightTarget);

    // Up along the view's up vector; no input: friction brings it to rest.
    SetVelocity(0, 0, 0);
    Fly(PM_NoclipMove, 60, BUTTON_LEAN_RIGHT, 0);
    EXPECT_NEAR(570.0f, ps.velocity[2], 2.0f);
    Fly(PM_NoclipMove, 40, 0, 0);
    EXPECT_FLOAT_EQ(0.0f, ps.velocity[2]);
}

TEST_F(FlyTest, NoclipThroughPmove)
{
    LoadWall();
    ps.pm_type = PM_NOCLIP;
    SetOrigin(0, 0, 100);
    for (int i = 0; i < 40; ++i)
        Run(50, 0, 127);
    EXPECT_NEAR(570.0f, ps.velocity[0], 2.0f);
    EXPECT_GT(ps.origin[0], 200.0f);
    EXPECT_FLOAT_EQ(100.0f, ps.origin[2]);
}

TEST_F(FlyTest, NoclipFollowsTheViewPitch)
{
    ps.pm_type = PM_NOCLIP;
    SetView(-90.0f, 0.0f);   // straight up
    Fly(PM_NoclipMove, 20, 0, 127);
    EXPECT_GT(ps.velocity[2], 100.0f);
    EXPECT_NEAR(0.0f, ps.velocity[0], 0.5f);
}

TEST_F(FlyTest, UfoStaysLevelAndStopsAtOnce)
{
    ps.pm_type = PM_UFO;
    SetView(-60.0f, 90.0f);
    Fly(PM_UFOMove, 20, 0, 127);
    EXPECT_GT(ps.velocity[1], 100.0f);
    EXPECT_NEAR(0.0f, ps.velocity[2], 0.01f);
    // The stop has to come before the position changes: one step without input may not coast.
    const float y = ps.origin[1];
    Fly(PM_UFOMove, 1, 0, 0);
    EXPECT_FLOAT_EQ(0.0f, ps.velocity[1]);
    EXPECT_FLOAT_EQ(y, ps.origin[1]);
}

TEST_F(FlyTest, SpectatorCollidesAndRisesWithTheUpButton)
{
    LoadWall();
    ps.pm_type = PM_SPECTATOR;
    SetOrigin(0, 0, 100);
    Fly(PM_SpectatorMove, 40, 0, 127);
    // 40 - 14 = 26: the origin stays more than 14 units short of the face, and the 20 below shows
    // it got there.
    EXPECT_LT(ps.origin[0], 40.0f - 14.0f);   // held at the wall
    EXPECT_GT(ps.origin[0], 20.0f);

    // The up button alone rises.
    SetOrigin(0, 0, 100);
    SetVelocity(0, 0, 0);
    Fly(PM_SpectatorMove, 20, BUTTON_LEAN_RIGHT, 0);
    EXPECT_GT(ps.velocity[2], 50.0f);
    EXPECT_GT(ps.origin[2], 110.0f);
}

TEST_F(FlyTest, DeadSlowDownOnTheGround)
{
    const struct
    {
        // Length of the velocity, split 0.6 to 0.8. Walking takes off 20 and stops at zero: 100
        // leaves 80, so (60, 80) becomes (48, 64), and 15 leaves 0, not -5.
        float speed;
        bool walking;
        float expected;
    } cases[] = {{100.0f, true, 80.0f}, {20.0f, true, 0.0f}, {15.0f, true, 0.0f}, {100.0f, false, 100.0f}};
    for (const auto &c : cases)
    {
        SetVelocity(0.6f * c.speed, 0.8f * c.speed, 0);
        PmoveLocals pml = Locals();
        pml.walking = c.walking;
        PM_DeadMove(&ps, &pml);
        EXPECT_NEAR(0.6f * c.expected, ps.velocity[0], 0.001f) << c.speed;
        EXPECT_NEAR(0.8f * c.expected, ps.velocity[1], 0.001f) << c.speed;
    }
}
}   // namespace
