// Stance, eye height, view angles and lean through whole movement commands.
#include <math.h>

#include "core/core.h"
#include "tests/gameshared/pm_stance_support.h"

namespace
{
using pmtest::EventList;

// Sends 50 ms commands through the whole movement path and checks the player state they leave:
// hull height, eye height, stance flags, pitch and lean. RunEvents also returns the events that
// one command raised.
class StanceRunTest : public pmtest::StanceTest
{
protected:
    EventList RunEvents(int buttons, const Vec3 &angles = {0, 0, 0})
    {
        const int before = ps.eventSequence;
        Run(50, buttons, 0, 0, angles);
        EventList events;
        // The ring keeps four events and the sequence wraps from 255 to 0, so the list is right
        // for up to four events per command.
        for (int seq = before; seq != ps.eventSequence; seq = (seq + 1) & 0xff)
            events.push_back({ps.events[seq & 3], (int)ps.eventParms[seq & 3]});
        return events;
    }
};

TEST_F(StanceRunTest, CommandsCrouchAndStandWithTheEyeFollowingTheCurves)
{
    LoadFloor();
    Run(50);
    RunEvents(BUTTON_CROUCH);
    EXPECT_FLOAT_EQ(50.0f, pm->maxs.z);
    RunEvents(BUTTON_CROUCH);
    // The curve is not linear: at 25 % the eye is near 56.48, where a straight line from 60 to 40
    // would give 55.
    EXPECT_NEAR(58.5f - 2.5f * 21 / 26, ps.viewHeightCurrent, 1e-4f) << "25 % of standing to crouched";
    for (int i = 0; i < 3; ++i)
        RunEvents(BUTTON_CROUCH);
    EXPECT_FLOAT_EQ(40.0f, ps.viewHeightCurrent);
    EXPECT_EQ(PMF_DUCKED, ps.pm_flags & (PMF_DUCKED | PMF_PRONE));
    for (int i = 0; i < 6; ++i)
        RunEvents(0);
    EXPECT_FLOAT_EQ(60.0f, ps.viewHeightCurrent);
    EXPECT_FLOAT_EQ(70.0f, pm->maxs.z);
}

TEST_F(StanceRunTest, CrouchingUnderALowCeilingKeepsAProneCommandProne)
{
    LoadCeiling(40);
    Settle(PM_VIEWHEIGHT_PRONE);
    ps.proneDirection = 0;
    Run(50, BUTTON_PRONE);
    // The crouched hull is 50 high and the ceiling is at 40, so this command may raise nothing but
    // the one event below.
    const EventList events = RunEvents(BUTTON_CROUCH);
    EXPECT_EQ((EventList{{EV_STANCE_FORCE_PRONE, 2}}), events);
    EXPECT_EQ(PM_VIEWHEIGHT_PRONE, ps.viewHeightTarget);
    EXPECT_EQ(PMF_PRONE, ps.pm_flags & (PMF_DUCKED | PMF_PRONE));
}

TEST_F(StanceRunTest, CommandsClampThePitchAndLean)
{
    LoadFloor();
    Run(50);
    ASSERT_EQ(CM_ENTITYNUM_WORLD, ps.groundEntityNum);
    for (int i = 0; i < 7; ++i)
        Run(50, BUTTON_LEAN_RIGHT, 0, 0, {89, 0, 0});
    EXPECT_NEAR(85.0f, AngleNormalize180(ps.viewangles[0]), 0.01f);
    EXPECT_FLOAT_EQ(0.5f, ps.leanf);
}
}   // namespace
