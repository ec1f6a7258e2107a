// View angles and lean: the pitch limits, the linked and ladder clamps, and
// the lean's timing, its limits and the room beside the eye.
#include <math.h>

#include "core/core.h"
#include "gameshared/bg_dvars.h"
#include "tests/gameshared/pm_stance_support.h"

namespace
{
// Calls the view angle and lean code directly, without the rest of a movement command, and
// compares the player state with worked values. Look packs the asked angles into a command and
// runs one view update, which adds the delta angles to them and may also lean the player. Lean
// drives the lean code alone, in timed steps. Player state carries over between calls, so the case
// tables set the delta angles or the lean again for each row. The three view dvars outlive a test,
// so their values are put back afterwards.
class ViewTest : public pmtest::StanceTest
{
protected:
    void SetUp() override
    {
        StanceTest::SetUp();
        savedUp = bgdvar.player_view_pitch_up->current.value;
        savedDown = bgdvar.player_view_pitch_down->current.value;
        savedLadderCap = bgdvar.bg_ladder_yawcap->current.value;
    }
    void TearDown() override
    {
        Dvar_SetFloatDirect(bgdvar.player_view_pitch_up, savedUp);
        Dvar_SetFloatDirect(bgdvar.player_view_pitch_down, savedDown);
        Dvar_SetFloatDirect(bgdvar.bg_ladder_yawcap, savedLadderCap);
        StanceTest::TearDown();
    }
    // One view update for a command that asks for these angles.
    void Look(float pitch, float yaw, int buttons = 0, int msec = 50)
    {
        PmoveContext *c = Context();
        ps.commandTime += msec;
        c->cmd.serverTime = ps.commandTime;
        c->cmd.buttons = buttons;
        c->cmd.angles[0] = AngleToShort(pitch);
        c->cmd.angles[1] = AngleToShort(yaw);
        // No driver runs here, so the clock is moved by hand above and the step's length is handed
        // over in pml: 50 ms becomes a frametime of 0.05 s.
        pml = PmoveLocals{};
        pml.msec = msec;
        pml.frametime = (float)msec * 0.001f;
        PM_UpdateViewAngles(c, &pml);
    }
    // Holds the buttons for msec in steps of at most 50 ms.
    void Lean(int buttons, int msec)
    {
        // The last step takes the remainder: 280 ms would run as five steps of 50 and one of 30.
        // Zero or less runs no step.
        for (; msec > 0; msec -= 50)
            Call(PM_UpdateLean, buttons, msec < 50 ? msec : 50);
    }
    // Normalised so that a stored 271 and -89 compare as the same pitch. Looking up is negative.
    float Pitch() const { return AngleNormalize180(ps.viewangles[0]); }
    float Yaw() const { return AngleNormalize180(ps.viewangles[1]); }

    float savedUp = 0, savedDown = 0, savedLadderCap = 0;
};

// One unit of a 16-bit angle, about 0.0055 degrees. Commands carry angles in these units, so the
// checks allow two of them for rounding.
const float kAngleStep = 360.0f / 65536.0f;

TEST_F(ViewTest, ThePitchStopsAtItsLimitsAndTheExcessGoesIntoTheDeltaAngles)
{
    LoadFloor();
    struct Case
    {
        // Both limits are given as positive numbers although looking up is a negative pitch: with
        // up at 60, an asked -70 stops at -60.
        float up, down, asked, expected;
    } const cases[] = {
        {85, 85, 89, 85}, {85, 85, -89, -85}, {85, 85, 30, 30}, {60, 70, -70, -60}, {60, 70, 80, 70},
    };
    for (const Case &c : cases)
    {
        Dvar_SetFloatDirect(bgdvar.player_view_pitch_up, c.up);
        Dvar_SetFloatDirect(bgdvar.player_view_pitch_down, c.down);
        // The row before leaves its excess here, which would shift this row's view.
        ps.delta_angles[0] = 0;
        Look(c.asked, 10);
        EXPECT_NEAR(c.expected, Pitch(), 2 * kAngleStep) << c.asked;
        // An asked 89 that stops at 85 leaves a delta of -4.
        EXPECT_NEAR(c.expected - c.asked, ps.delta_angles[0], 2 * kAngleStep) << c.asked;
        // Asking the same again keeps the view; turning back answers at once.
        Look(c.asked, 10);
        EXPECT_NEAR(c.expected, Pitch(), 2 * kAngleStep) << c.asked;
        const float back = c.asked > 0 ? -5.0f : 5.0f;
        // With -4 in the delta, a command of 84 gives a view of 80 at once. Without it the view
        // would only reach 84, as the first 4 degrees of turning back would go into the excess.
        Look(c.asked + back, 10);
        EXPECT_NEAR(c.expected + back, Pitch(), 2 * kAngleStep) << c.asked;
    }
}

TEST_F(ViewTest, ALinkedPlayerLooksWithinTheClampRange)
{
    LoadFloor();
    struct Case
    {
        const char *what;
        int pmType, pmFlags, eFlags;
        // The allowed turn to either side of the base yaw of 90: 150 is 60 away and stops at 120,
        // while 40 is 50 away and stops at 60. A range of 180 reaches every yaw.
        float rangeYaw;
        float yaw;
        float expectedYaw;
    } const cases[] = {
        {"linked", PM_NORMAL_LINKED, 0, 0, 30, 150, 120},
        {"linked, other side", PM_NORMAL_LINKED, 0, 0, 30, 40, 60},
        {"linked within range", PM_NORMAL_LINKED, 0, 0, 30, 100, 100},
        {"linked, free range", PM_NORMAL_LINKED, 0, 0, 180, 150, 150},
        {"linked, free look", PM_NORMAL_LINKED, PMF_LINKED_FREE_LOOK, 0, 30, 150, 150},
        {"on a turret", PM_NORMAL, 0, EF_TURRET_ACTIVE, 30, 150, 120},
        {"in a vehicle", PM_NORMAL, 0, EF_VEHICLE_ACTIVE, 30, 150, 120},
        {"free", PM_NORMAL, 0, 0, 30, 150, 150},
    };
    for (const Case &c : cases)
    {
        ps.pm_type = c.pmType;
        ps.pm_flags = c.pmFlags;
        ps.eFlags = c.eFlags;
        ps.delta_angles[0] = ps.delta_angles[1] = 0;
        ps.viewAngleClampBase[0] = 0;
        ps.viewAngleClampBase[1] = 90;
        ps.viewAngleClampRange[0] = 20;
        ps.viewAngleClampRange[1] = c.rangeYaw;
        Look(0, c.yaw);
        EXPECT_NEAR(c.expectedYaw, Yaw(), 2 * kAngleStep) << c.what;
        // What the clamp cuts off goes into the delta: -30 when 150 is held at 120, +20 when 40 is
        // held at 60.
        EXPECT_NEAR(c.expectedYaw - c.yaw, ps.delta_angles[1], 2 * kAngleStep) << c.what;
    }
    ps.pm_type = PM_NORMAL_LINKED;
    ps.pm_flags = 0;
    ps.eFlags = 0;
    ps.delta_angles[0] = 0;
    // The clamp base and range of the last row still hold. The asked yaw is the base itself, so
    // only the pitch is cut, from 40 to 20.
    Look(40, 90);
    EXPECT_NEAR(20.0f, Pitch(), 2 * kAngleStep) << "the pitch range";
}

TEST_F(ViewTest, OnALadderInTheAirTheYawStaysNearTheLadder)
{
    LoadFloor();
    struct Case
    {
        const char *what;
        // Measured to either side of the direction that faces the ladder, here yaw 0. A cap of 0
        // turns the clamp off; it does not pin the view to the ladder.
        float cap;
        int ground;
        float yaw, expected;
    } const cases[] = {
        {"beyond the cap", 100, CM_ENTITYNUM_NONE, 150, 100},
        {"beyond the cap the other way", 100, CM_ENTITYNUM_NONE, -150, -100},
        {"within the cap", 100, CM_ENTITYNUM_NONE, 80, 80},
        {"standing at the ladder's foot", 100, CM_ENTITYNUM_WORLD, 150, 150},
        {"no cap", 0, CM_ENTITYNUM_NONE, 150, 150},
    };
    for (const Case &c : cases)
    {
        Dvar_SetFloatDirect(bgdvar.bg_ladder_yawcap, c.cap);
        ps.pm_flags = PMF_LADDER;
        ps.groundEntityNum = c.ground;
        ps.vLadderVec[0] = -1;   // the ladder faces -x: the climber looks along +x
        ps.vLadderVec[1] = ps.vLadderVec[2] = 0;
        ps.delta_angles[1] = 0;
        Look(0, c.yaw);
        EXPECT_NEAR(c.expected, Yaw(), 2 * kAngleStep) << c.what;
    }
}

TEST_F(ViewTest, TheViewStaysWhenFrozenAndDeadPlayersKeepTheirAngles)
{
    LoadFloor();
    for (int type : {PM_FROZEN, PM_DEAD})
    {
        ps.pm_type = type;
        ps.viewangles[0] = 5;
        ps.viewangles[1] = 7;
        // The command asks for angles other than the preset 5 and 7, so a view that followed it
        // would fail the exact comparisons.
        Look(30, 60);
        EXPECT_FLOAT_EQ(5.0f, ps.viewangles[0]) << type;
        EXPECT_FLOAT_EQ(7.0f, ps.viewangles[1]) << type;
    }
}

TEST_F(ViewTest, LeanReachesItsLimitIn350msAndReturnsIn280ms)
{
    LoadFloor();
    struct Case
    {
        int viewHeight;
        int waterLevel;
        // The limit follows the effective stance, not the eye height alone: a height of 22 counts
        // as prone at water level 0 and gets 0.25, but as ducked at water level 1 and gets 0.5.
        float limit;
    } const cases[] = {{60, 0, 0.5f}, {40, 0, 0.5f}, {11, 0, 0.25f}, {22, 0, 0.25f}, {22, 1, 0.5f}};
    for (const Case &c : cases)
    {
        for (int side : {1, -1})
        {
            const int button = side > 0 ? BUTTON_LEAN_RIGHT : BUTTON_LEAN_LEFT;
            Settle(c.viewHeight);
            ps.waterLevel = c.waterLevel;
            ps.leanf = 0;
            Lean(button, 300);
            // Both limits are reached in the same time, so the speed scales with the limit: 300 of
            // the 350 ms give about 0.429 towards 0.5 and about 0.214 towards 0.25.
            EXPECT_NEAR(side * c.limit * 300 / 350, ps.leanf, 1e-5f) << c.viewHeight << " " << side;
            Lean(button, 50);
            EXPECT_FLOAT_EQ(side * c.limit, ps.leanf) << c.viewHeight << " " << side;
            Lean(button, 50);
            EXPECT_FLOAT_EQ(side * c.limit, ps.leanf) << "held at the limit";
            Lean(0, 250);
            // After 250 of the 280 ms, 30/280 of the limit is left, about 0.054 of a 0.5 lean. The
            // next 30 ms must end at exactly zero, without swinging to the other side.
            EXPECT_NEAR(side * c.limit * 30 / 280, ps.leanf, 1e-5f) << c.viewHeight << " " << side;
            Lean(0, 30);
            EXPECT_FLOAT_EQ(0.0f, ps.leanf) << c.viewHeight << " " << side;
        }
    }
}

TEST_F(ViewTest, LeaningNeedsGroundAndAFreeBody)
{
    LoadFloor();
    struct Case
    {
        const char *what;
        int pmType, pmFlags, eFlags, weaponState, ground;
        bool leans;
    } const cases[] = {
        {"on the ground", PM_NORMAL, 0, 0, 0, CM_ENTITYNUM_WORLD, true},
        {"in the air", PM_NORMAL, 0, 0, 0, CM_ENTITYNUM_NONE, false},
        {"linked in the air", PM_NORMAL_LINKED, 0, 0, 0, CM_ENTITYNUM_NONE, true},
        {"leaning barred", PM_NORMAL, PMF_NO_LEAN, 0, 0, CM_ENTITYNUM_WORLD, false},
        {"frozen by the game", PM_NORMAL, PMF_FROZEN, 0, 0, CM_ENTITYNUM_WORLD, false},
        {"on a turret", PM_NORMAL, 0, EF_TURRET_DUCK, 0, CM_ENTITYNUM_WORLD, false},
        {"in a vehicle", PM_NORMAL, 0, EF_VEHICLE_ACTIVE, 0, CM_ENTITYNUM_WORLD, false},
        {"weapon deployed", PM_NORMAL, 0, 0, 26, CM_ENTITYNUM_WORLD, false},
        {"dead", PM_DEAD, 0, 0, 0, CM_ENTITYNUM_WORLD, false},
    };
    for (const Case &c : cases)
    {
        ps.pm_type = c.pmType;
        ps.pm_flags = c.pmFlags;
        ps.eFlags = c.eFlags;
        ps.weaponstate = c.weaponState;
        ps.groundEntityNum = c.ground;
        // Starting halfway to the limit lets one step show either outcome: a player who may lean
        // goes on to about 0.32, and one who may not falls back although the button is held.
        ps.leanf = 0.25f;
        Lean(BUTTON_LEAN_RIGHT, 50);
        if (c.leans)
            EXPECT_GT(ps.leanf, 0.25f) << c.what;
        else
            EXPECT_LT(ps.leanf, 0.25f) << c.what << ": the lean returns";
    }
}

TEST_F(ViewTest, AWallBesideTheEyeLimitsTheLean)
{
    // A wall 18 units to the right of the eye (yaw 0 looks along +x, right
    // is -y). The ±8 box meets it after 10 of the full lean's 20 * cos 16
    // sideways units.
    pmtest::mw::WorldLayout layout = pmtest::EmptyLayout();
    layout.brushes.push_back(pmtest::Box(-512, -512, -16, 512, 512, 0));
    // The wall spans heights 0 to 200, so it stands beside the eye at 60.
    layout.brushes.push_back(pmtest::Box(-100, -60, 0, 100, -18, 200));
    LoadLayout(layout);
    const float fraction = 10.0f / (20.0f * cosf(16.0f * 3.14159265f / 180.0f));
    // Inverts fraction = 1 - (1 - lean)^2, the curve from lean to sideways offset: about 0.520 of
    // the way gives a lean of about 0.307.
    const float room = 1.0f - sqrtf(1.0f - fraction);
    // An open lean reaches 0.5 in this time, so a smaller result comes from the wall and not from
    // stopping early.
    Lean(BUTTON_LEAN_RIGHT, 350);
    EXPECT_NEAR(room, ps.leanf, 0.01f);
    EXPECT_LT(ps.leanf, 0.5f);
    // The way to the left is open.
    ps.leanf = 0;
    Lean(BUTTON_LEAN_LEFT, 350);
    EXPECT_FLOAT_EQ(-0.5f, ps.leanf);
    // Linked players are not checked.
    ps.pm_type = PM_NORMAL_LINKED;
    ps.leanf = 0;
    Lean(BUTTON_LEAN_RIGHT, 350);
    EXPECT_FLOAT_EQ(0.5f, ps.leanf);
}

TEST_F(ViewTest, TheViewUpdateLeansExceptWhenFlying)
{
    LoadFloor();
    // Goes through Look instead of Lean to show that the view update itself runs the lean code.
    Look(0, 0, BUTTON_LEAN_RIGHT);
    EXPECT_GT(ps.leanf, 0.0f);
    for (int type : {PM_NOCLIP, PM_UFO, PM_SPECTATOR})
    {
        ps.pm_type = type;
        // Clears the lean gained above, so that anything but zero afterwards comes from this
        // update.
        ps.leanf = 0;
        Look(0, 0, BUTTON_LEAN_RIGHT);
        EXPECT_FLOAT_EQ(0.0f, ps.leanf) << type;
    }
}
}   // namespace
