// Stance: the eye-height curves and their reversal, the stance choice with
// its room checks, restrictions, water and errors, and lying down.
#include <math.h>

#include <string>

#include "tests/support/weapon_table.h"
#include "gameshared/bg_dvars.h"
#include "tests/gameshared/pm_stance_support.h"
#include "tests/support/test_errors.h"
#include "tests/support/anim_script_fixture.h"

namespace
{
using pmtest::EventList;
using pmtest::StanceTest;

// A point of a curve: the share of the transition's time that has passed, and the eye height at
// that moment.
struct Key
{
    float percent, height;
};
// lerpTarget and down together pick the curve. The target alone is not enough, since 40 is reached
// both from standing and from prone.
struct Curve
{
    const char *what;
    int lerpTarget;
    bool down;
    int duration;
    std::vector<Key> keys;
};

const std::vector<Curve> &Curves()
{
    // The two curves between standing and crouched mirror each other in time: 56 is reached at 30
    // % going down and at 70 % going up. The two prone curves do not, and they are not monotonic
    // either: going down, the eye dips to 15 at half time, rises to 18 and then sinks to 11.
    static const std::vector<Curve> curves = {
        {"standing to crouched",
         40,
         true,
         200,
         {{0, 60}, {1, 59.5f}, {4, 58.5f}, {30, 56}, {80, 44}, {90, 41.5f}, {95, 40.5f}, {100, 40}}},
        {"crouched to standing",
         60,
         false,
         200,
         {{0, 40}, {5, 40.5f}, {10, 41.5f}, {20, 44}, {70, 56}, {96, 58.5f}, {99, 59.5f}, {100, 60}}},
        {"crouched to prone",
         11,
         true,
         400,
         {{0, 40}, {11, 38}, {22, 33}, {34, 25}, {45, 16}, {50, 15}, {55, 16}, {70, 18}, {90, 17}, {100, 11}}},
        {"prone to crouched", 40, false, 400, {{0, 11}, {5, 10}, {30, 21}, {50, 25}, {67, 31}, {83, 34}, {100, 40}}},
    };
    return curves;
}

// A transition toward lerpTarget that started `elapsed` ms before now.
void StartTransition(PlayerState &ps, int lerpTarget, bool down, int elapsed, int target)
{
    // The target is the height finally wanted, while the lerp target is the end of the stage now
    // running. They differ when the player passes through crouched, or when the wish changes
    // midway.
    ps.viewHeightTarget = target;
    ps.viewHeightLerpTarget = lerpTarget;
    ps.viewHeightLerpDown = down;
    ps.viewHeightLerpTime = ps.commandTime + 50 - elapsed;   // Call advances the time by 50
}

// While the eye goes down to prone, the speed factor slides from crouched
// (0.65) to prone (0.15) over 400 ms; on the way back up to crouched the
// other way; then the stance's own factor.
TEST_F(StanceTest, SpeedFactorSlidesOverTheProneTransition)
{
    // The factor is linear in time: 100 ms on the way down give 0.65 - 0.5 * 100 / 400 = 0.525,
    // and 100 ms on the way up give 0.15 + 0.125 = 0.275. The rows at 401 and 500 ms check that it
    // does not run past the end value.
    const struct
    {
        int target;
        bool down;
        int since;
        float scale;
    } cases[] = {
        {PM_VIEWHEIGHT_PRONE, true, 0, 0.65f},      {PM_VIEWHEIGHT_PRONE, true, 100, 0.525f},
        {PM_VIEWHEIGHT_PRONE, true, 200, 0.4f},     {PM_VIEWHEIGHT_PRONE, true, 400, 0.15f},
        {PM_VIEWHEIGHT_PRONE, true, 401, 0.15f},    {PM_VIEWHEIGHT_CROUCH, false, 100, 0.275f},
        {PM_VIEWHEIGHT_CROUCH, false, 300, 0.525f}, {PM_VIEWHEIGHT_CROUCH, false, 500, 0.65f},
    };
    for (const auto &c : cases)
    {
        ps.pm_flags = 0;
        ps.commandTime = 10000;
        // The start is set back from the fixed time 10000 so that it cannot be 0, which would mean
        // that no transition is running.
        ps.viewHeightLerpTime = 10000 - c.since;
        ps.viewHeightLerpTarget = c.target;
        ps.viewHeightLerpDown = c.down;
        EXPECT_NEAR(c.scale, PM_GetStanceSpeedScale(&ps), 1e-4f) << c.target << " after " << c.since;
    }
}

TEST_F(StanceTest, EyeHeightFollowsEveryKeyOfTheFourCurvesAndIsLinearBetween)
{
    LoadFloor();
    for (const Curve &curve : Curves())
    {
        for (size_t i = 0; i < curve.keys.size(); ++i)
        {
            const Key &key = curve.keys[i];
            // The keys fall on whole milliseconds, as do the midpoints below, so the cast to int
            // loses nothing: 4 % of 200 is 8 ms, and the midpoint at 2.5 % is 5 ms.
            StartTransition(ps, curve.lerpTarget, curve.down, (int)(key.percent * curve.duration / 100),
                            curve.lerpTarget);
            Call(PM_ViewHeightAdjust);
            EXPECT_FLOAT_EQ(key.height, ps.viewHeightCurrent) << curve.what << " at " << key.percent << " %";
            // A start time of 0 is the mark for no transition. It must appear at the last key and
            // at none before it, or the eye would stop short of its height.
            if (key.percent == 100)
                EXPECT_EQ(0, ps.viewHeightLerpTime) << curve.what << ": the transition ends";
            else
                EXPECT_NE(0, ps.viewHeightLerpTime) << curve.what << " at " << key.percent << " %";
            // The first key has no predecessor to interpolate from.
            if (i == 0)
                continue;
            const Key &prev = curve.keys[i - 1];
            const float mid = (prev.percent + key.percent) / 2;
            StartTransition(ps, curve.lerpTarget, curve.down, (int)(mid * curve.duration / 100), curve.lerpTarget);
            Call(PM_ViewHeightAdjust);
            // Halfway in time between two keys must be halfway in height. A smoothed curve would
            // still pass through the keys and fail here.
            EXPECT_NEAR((prev.height + key.height) / 2, ps.viewHeightCurrent, 1e-4f) << curve.what << " at " << mid;
        }
    }
}

TEST_F(StanceTest, AReversedTransitionResumesAtTheMirroredPointOfItsOwnCurve)
{
    LoadFloor();
    struct Case
    {
        const char *what;
        int lerpTarget;
        bool down;
        int elapsed;   // 30 % of the running transition
        int newTarget;
        int expectedStage;
        int expectedElapsed;   // 70 % of the new stage
        float heightAfter40ms;
    };
    // The stage restarts at 100 % minus the part already done, on the other direction's curve. In
    // the third row 120 of 400 ms are done, so it resumes at 280; 40 ms later it is at 80 %,
    // between the keys 67 (31) and 83 (34), hence 31 + 3 * 13 / 16. In the last row the goal rises
    // from 40 to 60 while the eye is rising anyway, so time and stage stay as they are.
    const Case cases[] = {
        // 60 -> 40 at 30 %: 40 -> 60 from 70 %; 40 ms on it is at 90 %.
        {"crouch reversed to stand", 40, true, 60, 60, 60, 140, 56 + 2.5f * 20 / 26},
        // 40 -> 60 at 30 %: 60 -> 40 from 70 %; 40 ms on, 90 %.
        {"stand reversed to crouch", 60, false, 60, 40, 40, 140, 41.5f},
        // 40 -> 11 at 30 %: 11 -> 40 from 70 % of 400; 40 ms on, 80 %.
        {"prone reversed to crouch", 11, true, 120, 40, 40, 280, 31 + 3.0f * 13 / 16},
        // 11 -> 40 at 30 %, target standing: the same way on; 40 ms on, 40 %.
        {"getting up further is no reversal", 40, false, 120, 60, 40, 120, 23},
    };
    for (const Case &c : cases)
    {
        StartTransition(ps, c.lerpTarget, c.down, c.elapsed, c.newTarget);
        Call(PM_ViewHeightAdjust);
        EXPECT_EQ(c.expectedStage, ps.viewHeightLerpTarget) << c.what;
        // The elapsed time is kept as a start stamp, so a reversal has to move the stamp: 140 ms
        // done means a start 140 ms before now, although the new stage has only just been chosen.
        EXPECT_EQ(c.expectedElapsed, ps.commandTime - ps.viewHeightLerpTime) << c.what;
        Call(PM_ViewHeightAdjust, 0, 40);
        EXPECT_NEAR(c.heightAfter40ms, ps.viewHeightCurrent, 1e-3f) << c.what;
    }
}

TEST_F(StanceTest, SprintingDuringACrouchReversesItAtThirtyPercent)
{
    LoadFloor();
    Duck(BUTTON_CROUCH, 50);   // the crouch starts at this command time
    ASSERT_EQ(PM_VIEWHEIGHT_CROUCH, ps.viewHeightTarget);
    ASSERT_EQ(ps.commandTime, ps.viewHeightLerpTime);
    // The crouch button stays held on the next call, so the change to standing can come only from
    // the sprint.
    ps.pm_flags |= PMF_SPRINTING;
    const EventList events = Duck(BUTTON_CROUCH, 60);
    EXPECT_EQ((EventList{{EV_STANCE_FORCE_STAND, 0}}), events);
    EXPECT_EQ(PM_VIEWHEIGHT_STAND, ps.viewHeightTarget);
    EXPECT_EQ(PM_VIEWHEIGHT_STAND, ps.viewHeightLerpTarget);
    EXPECT_EQ(0, ps.viewHeightLerpDown);
    // 60 of 200 ms were done, 30 %, so the rise resumes at 70 %, which is 140 ms. The height there
    // is 56, the same as at 30 % of the way down, and the eye does not jump.
    EXPECT_EQ(140, ps.commandTime - ps.viewHeightLerpTime);
    EXPECT_FLOAT_EQ(56.0f, ps.viewHeightCurrent);
    // 140 + 60 = 200 ms, exactly the end of the rise.
    Duck(0, 60);
    EXPECT_FLOAT_EQ(60.0f, ps.viewHeightCurrent);
    EXPECT_EQ(0, ps.viewHeightLerpTime);
}

TEST_F(StanceTest, ANewTransitionStartsWithTheStageNextToTheEye)
{
    LoadFloor();
    struct Case
    {
        float current;
        int target;
        int stage;
        int down;
    } const cases[] = {
        {60, 11, 40, 1}, {40, 11, 11, 1}, {60, 40, 40, 1}, {11, 40, 40, 0}, {11, 60, 40, 0}, {40, 60, 60, 0},
    };
    for (const Case &c : cases)
    {
        ps.viewHeightCurrent = c.current;
        ps.viewHeightTarget = c.target;
        // Clearing the stamp makes each row begin a new transition instead of reversing the one
        // from the row before.
        ps.viewHeightLerpTime = 0;
        Call(PM_ViewHeightAdjust);
        EXPECT_EQ(ps.commandTime, ps.viewHeightLerpTime) << c.current << " to " << c.target;
        EXPECT_EQ(c.stage, ps.viewHeightLerpTarget) << c.current << " to " << c.target;
        EXPECT_EQ(c.down, ps.viewHeightLerpDown) << c.current << " to " << c.target;
    }
}

TEST_F(StanceTest, OffCurveTargetsMoveAt180UnitsASecond)
{
    LoadFloor();
    ps.viewHeightCurrent = 40;
    ps.viewHeightTarget = PM_VIEWHEIGHT_LASTSTAND;
    Call(PM_ViewHeightAdjust, 0, 50);
    // 180 units a second over 50 ms are 9 units: 40, then 31, then 22.
    EXPECT_FLOAT_EQ(31.0f, ps.viewHeightCurrent);
    Call(PM_ViewHeightAdjust, 0, 50);
    EXPECT_FLOAT_EQ(22.0f, ps.viewHeightCurrent);
    // A target of 0 is taken over at once. At the normal rate this step would only reach 13.
    ps.viewHeightTarget = 0;
    Call(PM_ViewHeightAdjust);
    EXPECT_FLOAT_EQ(0.0f, ps.viewHeightCurrent);
}

TEST_F(StanceTest, DyingDuringATransitionDoesNotFreezeTheEyeHeightTarget)
{
    LoadFloor();
    Duck(BUTTON_CROUCH);
    // Guards the premise: the crouch must still be in progress when the player dies.
    ASSERT_NE(0, ps.viewHeightLerpTime);
    ps.pm_type = PM_DEAD;
    Duck();
    // For a living player the target waits until the running transition is done, as the next test
    // shows. Death must get past that wait, or the eye would stay at the crouched height.
    EXPECT_EQ(PM_VIEWHEIGHT_DEAD, ps.viewHeightTarget);
    ps.pm_type = PM_NORMAL;
    Duck();
    EXPECT_EQ(PM_VIEWHEIGHT_STAND, ps.viewHeightTarget);
}

TEST_F(StanceTest, CrouchAndStandFollowTheButtonsWithTheirBoxesAndAnimations)
{
    LoadFloor();
    Duck(BUTTON_CROUCH);
    EXPECT_EQ(PMF_DUCKED, ps.pm_flags & (PMF_DUCKED | PMF_PRONE));
    EXPECT_EQ(EF_CROUCHING, ps.eFlags & (EF_CROUCHING | EF_PRONE));
    EXPECT_FLOAT_EQ(50.0f, pm->maxs.z);
    EXPECT_EQ(1, animfixture::EventPlays(ANIM_ET_STAND_TO_CROUCH));
    // Let go at once: the crouch completes first, and the animation of
    // getting up plays when the player really gets up.
    for (int i = 0; i < 4; ++i)
    {
        // Four commands of 50 ms fill the 200 ms of the crouch. The button is up the whole time,
        // yet target and box stay crouched until the transition has finished.
        Duck();
        EXPECT_EQ(PM_VIEWHEIGHT_CROUCH, ps.viewHeightTarget);
        EXPECT_FLOAT_EQ(50.0f, pm->maxs.z);
    }
    EXPECT_FLOAT_EQ(40.0f, ps.viewHeightCurrent);
    // The eye is at 40 but the player has not risen yet, so the animation must not have played. It
    // is counted once after the next command, together with the taller box.
    EXPECT_EQ(0, animfixture::EventPlays(ANIM_ET_CROUCH_TO_STAND));
    Duck();
    EXPECT_EQ(0, ps.pm_flags & (PMF_DUCKED | PMF_PRONE));
    EXPECT_EQ(0, ps.eFlags & (EF_CROUCHING | EF_PRONE));
    EXPECT_FLOAT_EQ(70.0f, pm->maxs.z);
    EXPECT_EQ(PM_VIEWHEIGHT_STAND, ps.viewHeightTarget);
    EXPECT_EQ(1, animfixture::EventPlays(ANIM_ET_CROUCH_TO_STAND));
}

TEST_F(StanceTest, TheRoomAboveDecidesWhetherAStanceChangeHappens)
{
    struct Case
    {
        const char *what;
        float ceiling;
        int from;
        int buttons;
        int target;
        EventList events;
        bool refused;
    } const cases[] = {
        {"crouch while prone under 40 keeps prone", 40, 11, BUTTON_CROUCH, 11, {{EV_STANCE_FORCE_PRONE, 2}}, false},
        {"getting up while prone under 40 keeps prone", 40, 11, 0, 11, {{EV_STANCE_FORCE_PRONE, 1}}, false},
        {"getting up while prone under 60 crouches", 60, 11, 0, 40, {}, false},
        {"getting up while crouched under 60 keeps crouched", 60, 40, 0, 40, {{EV_STANCE_FORCE_CROUCH, 1}}, false},
        {"prone under 40 is refused", 40, 40, BUTTON_PRONE, 40, {{EV_STANCE_FORCE_CROUCH, 0}}, true},
        {"prone under 40 is refused quietly with 0x1000", 40, 40, BUTTON_PRONE | BUTTON_NO_STANCE_EVENTS, 40, {}, true},
        {"prone with room", 200, 40, BUTTON_PRONE, 11, {}, false},
        {"crouch from prone with room", 200, 11, BUTTON_CROUCH, 40, {}, false},
    };
    for (const Case &c : cases)
    {
        LoadCeiling(c.ceiling);
        // Drops the stance and PMF_STANCE_REFUSED of the previous row, which would otherwise
        // falsify the last check.
        memset(&ps.pm_flags, 0, sizeof(ps.pm_flags));
        Settle(c.from);
        const EventList events = Duck(c.buttons);
        EXPECT_EQ(c.target, ps.viewHeightTarget) << c.what;
        EXPECT_EQ(c.events, events) << c.what;
        EXPECT_EQ(c.refused, (ps.pm_flags & PMF_STANCE_REFUSED) != 0) << c.what;
    }
}

TEST_F(StanceTest, WaterForcesAProneSwimmerUp)
{
    LoadFloor();
    struct Case
    {
        const char *what;
        int from;
        int waterLevel;
        int target;
        EventList events;
    } const cases[] = {
        {"prone in shallow water crouches", 11, 1, 40, {{EV_STANCE_FORCE_CROUCH, 0}}},
        {"prone in deep water stands", 11, 3, 60, {{EV_STANCE_FORCE_CROUCH, 0}, {EV_STANCE_FORCE_STAND, 0}}},
        {"crouched in water to the waist stands", 40, 2, 60, {{EV_STANCE_FORCE_STAND, 0}}},
        {"crouched in shallow water stays", 40, 1, 40, {}},
        {"prone on dry ground stays", 11, 0, 11, {}},
    };
    for (const Case &c : cases)
    {
        ps.pm_flags = 0;
        Settle(c.from);
        ps.waterLevel = c.waterLevel;
        // The button of the starting stance is held, so a change of stance is the water's doing
        // and not the player's wish.
        const EventList events = Duck(c.from == 11 ? BUTTON_PRONE : BUTTON_CROUCH);
        EXPECT_EQ(c.target, ps.viewHeightTarget) << c.what;
        EXPECT_EQ(c.events, events) << c.what;
        // The refusal is flagged where prone was asked for in water. The crouched player who has
        // to stand up does not get it.
        EXPECT_EQ(c.from == 11 && c.waterLevel >= 1, (ps.pm_flags & PMF_STANCE_REFUSED) != 0) << c.what;
    }
}

TEST_F(StanceTest, BarringEveryStanceIsAnError)
{
    LoadFloor();
    struct Case
    {
        int pmType;
        int flags;
        const char *message;
    } const cases[] = {
        {PM_NORMAL_LINKED, PMF_NO_STAND | PMF_NO_CROUCH,
         "All stances (standing & crouching) disallowed for linked player"},
        {PM_NORMAL, PMF_NO_STAND | PMF_NO_CROUCH | PMF_NO_PRONE, "All stances disallowed for player"},
    };
    for (const Case &c : cases)
    {
        ps.pm_type = c.pmType;
        ps.pm_flags = c.flags;
        const testerrors::Raised raised = testerrors::RaiseOf([&] { Duck(); });
        EXPECT_EQ(ERR_DROP, raised.code) << c.message;
        // Searched for as a part of the text, so the raised message may carry more around it.
        EXPECT_NE(std::string::npos, raised.message.find(c.message)) << raised.message;
    }
    // One stance left is no error.
    ps.pm_type = PM_NORMAL_LINKED;
    ps.pm_flags = PMF_NO_STAND;
    // A code of -1 means that nothing was raised.
    EXPECT_EQ(-1, testerrors::RaiseOf([&] { Duck(); }).code);
    ps.pm_type = PM_NORMAL;
    ps.pm_flags = PMF_NO_STAND | PMF_NO_PRONE;
    EXPECT_EQ(-1, testerrors::RaiseOf([&] { Duck(); }).code);
}

TEST_F(StanceTest, ABarredWishBecomesTheNearestAllowedStance)
{
    LoadFloor();
    struct Case
    {
        const char *what;
        int from;
        int buttons;
        int barred;
        int event;
        int buttonsAfter;
    } const cases[] = {
        {"prone barred while standing stands", 60, BUTTON_PRONE, PMF_NO_PRONE, EV_STANCE_FORCE_STAND, 0},
        {"prone barred while crouched crouches", 40, BUTTON_PRONE, PMF_NO_PRONE, EV_STANCE_FORCE_CROUCH, BUTTON_CROUCH},
        {"prone and standing barred crouches", 60, BUTTON_PRONE, PMF_NO_PRONE | PMF_NO_STAND, EV_STANCE_FORCE_CROUCH,
         BUTTON_CROUCH},
        {"prone and crouching barred stands", 40, BUTTON_PRONE, PMF_NO_PRONE | PMF_NO_CROUCH, EV_STANCE_FORCE_STAND, 0},
        {"crouch barred while crouched stands", 40, BUTTON_CROUCH, PMF_NO_CROUCH, EV_STANCE_FORCE_STAND, 0},
        {"crouch barred while standing goes prone", 60, BUTTON_CROUCH, PMF_NO_CROUCH, EV_STANCE_FORCE_PRONE,
         BUTTON_PRONE},
        {"crouch and standing barred goes prone", 40, BUTTON_CROUCH, PMF_NO_CROUCH | PMF_NO_STAND,
         EV_STANCE_FORCE_PRONE, BUTTON_PRONE},
        {"standing barred crouches", 60, 0, PMF_NO_STAND, EV_STANCE_FORCE_CROUCH, BUTTON_CROUCH},
        {"standing barred while prone stays prone", 11, 0, PMF_NO_STAND, EV_STANCE_FORCE_PRONE, BUTTON_PRONE},
        {"standing and crouching barred goes prone", 40, 0, PMF_NO_STAND | PMF_NO_CROUCH, EV_STANCE_FORCE_PRONE,
         BUTTON_PRONE},
    };
    for (const Case &c : cases)
    {
        ps.pm_flags = c.barred;
        Settle(c.from);
        const EventList events = Duck(c.buttons);
        // Must stop the test here: the next line reads the first event, which an empty list does
        // not have.
        ASSERT_FALSE(events.empty()) << c.what;
        EXPECT_EQ(c.event, events[0].first) << c.what;
        // The command itself is rewritten, so that its buttons name the stance the player was
        // given and not the one asked for.
        EXPECT_EQ(c.buttonsAfter, pm->cmd.buttons & (BUTTON_PRONE | BUTTON_CROUCH)) << c.what;
    }
}

TEST_F(StanceTest, ALinkedPlayerStandsOrCrouchesOnly)
{
    LoadFloor();
    struct Case
    {
        const char *what;
        int buttons;
        int barred;
        int eFlags;
        int target;
        EventList events;
    } const cases[] = {
        {"prone becomes crouch", BUTTON_PRONE, 0, 0, 40, {{EV_STANCE_FORCE_CROUCH, 0}}},
        {"prone with crouching barred stands", BUTTON_PRONE, PMF_NO_CROUCH, 0, 60, {{EV_STANCE_FORCE_STAND, 0}}},
        {"crouch with crouching barred stands", BUTTON_CROUCH, PMF_NO_CROUCH, 0, 60, {{EV_STANCE_FORCE_STAND, 0}}},
        {"no button with standing barred crouches", 0, PMF_NO_STAND, 0, 40, {{EV_STANCE_FORCE_CROUCH, 0}}},
        {"crouch", BUTTON_CROUCH, 0, 0, 40, {}},
        {"riding stands", BUTTON_CROUCH, 0, EF_VEHICLE_ACTIVE, 60, {}},
    };
    for (const Case &c : cases)
    {
        ps.pm_type = PM_NORMAL_LINKED;
        ps.pm_flags = c.barred;
        ps.eFlags = c.eFlags;
        Settle(60);
        const EventList events = Duck(c.buttons);
        EXPECT_EQ(c.target, ps.viewHeightTarget) << c.what;
        EXPECT_EQ(c.events, events) << c.what;
    }
}

TEST_F(StanceTest, LyingDownSettlesOnTheGroundAndFacesTheView)
{
    LoadFloor();
    struct Case
    {
        float pitch;
        // The torso pitch is what the view exceeds 45 degrees by: 60 gives 15, -60 gives -15, and
        // 20 is within the limit and gives 0.
        float torsoPitch;
    } const cases[] = {{60, 15}, {-60, -15}, {20, 0}};
    for (const Case &c : cases)
    {
        ps.pm_flags = 0;
        // The previous row left the timer at 1800 and the animation changed, so both are set back;
        // otherwise the checks below could pass on old values.
        ps.pm_time = 0;
        ps.torsoAnim = 7;
        ps.origin[2] = 0;
        Settle(40);
        ps.viewangles[0] = c.pitch;
        ps.viewangles[1] = 30;
        Duck(BUTTON_PRONE);
        EXPECT_EQ(PM_VIEWHEIGHT_PRONE, ps.viewHeightTarget);
        EXPECT_EQ(PMF_PRONE, ps.pm_flags & (PMF_PRONE | PMF_DUCKED));
        EXPECT_EQ(EF_PRONE, ps.eFlags & (EF_CROUCHING | EF_PRONE));
        EXPECT_FLOAT_EQ(30.0f, pm->maxs.z);
        EXPECT_EQ(1, pm->proneChange);
        EXPECT_EQ(0x200, ps.torsoAnim);
        EXPECT_EQ(animfixture::PLAY_MS + 50, ps.torsoAnimDuration);
        // Lying down starts this timer and also sets PMF_JUMPING, although the player has not
        // jumped.
        EXPECT_EQ(1800, ps.pm_time);
        EXPECT_NE(0, ps.pm_flags & PMF_JUMPING);
        EXPECT_FLOAT_EQ(30.0f, ps.proneDirection);
        // The floor is level, so the body has no pitch. The yaw is taken from the view.
        EXPECT_FLOAT_EQ(0.0f, ps.proneDirectionPitch);
        EXPECT_NEAR(c.torsoPitch, ps.proneTorsoPitch, 1e-4f) << c.pitch;
        // The player may end slightly above the floor, by less than a quarter unit, but not below
        // it.
        EXPECT_GE(ps.origin[2], 0.0f);
        EXPECT_LT(ps.origin[2], 0.25f);
    }
    // Moving while lying down ends aiming.
    ps.pm_flags = PMF_SIGHT_AIMING;
    Settle(40);
    PmoveContext *c = Context();
    ps.commandTime += 50;
    c->cmd.serverTime = ps.commandTime;
    c->cmd.buttons = BUTTON_PRONE;
    // The forward move is what ends the aiming, so the command is built by hand here instead of
    // through Duck.
    c->cmd.forwardmove = 40;
    const int before = ps.eventSequence;
    PM_CheckDuck(c, &pml);
    // The sequence number wraps at 256, hence the mask. Exactly one event may have been added, or
    // the slot read next would not be the right one.
    ASSERT_EQ((before + 1) & 0xff, ps.eventSequence);
    EXPECT_EQ(EV_RESET_ADS, ps.events[before & 3]);
    EXPECT_EQ(0, ps.pm_flags & PMF_SIGHT_AIMING);
}

TEST_F(StanceTest, StandingGoesThroughCrouchOnTheWayToProne)
{
    LoadFloor();
    // Prone is asked for from the start, but the first command only begins the crouch. proneChange
    // stays 0 until the second stage starts.
    Duck(BUTTON_PRONE);
    EXPECT_EQ(PM_VIEWHEIGHT_CROUCH, ps.viewHeightTarget);
    EXPECT_EQ(0, pm->proneChange);
    for (int i = 0; i < 4; ++i)
        Duck(BUTTON_PRONE);
    EXPECT_FLOAT_EQ(40.0f, ps.viewHeightCurrent);
    // The 200 ms of the first stage are over, so this command can start the second. That one lasts
    // 400 ms, the eight commands of the loop below.
    Duck(BUTTON_PRONE);
    EXPECT_EQ(PM_VIEWHEIGHT_PRONE, ps.viewHeightTarget);
    EXPECT_EQ(1, pm->proneChange);
    for (int i = 0; i < 8; ++i)
        Duck(BUTTON_PRONE);
    EXPECT_FLOAT_EQ(11.0f, ps.viewHeightCurrent);
    EXPECT_EQ(PMF_PRONE, ps.pm_flags & (PMF_PRONE | PMF_DUCKED));
}

TEST_F(StanceTest, GoingProneNeedsGroundDryFeetAndAWeaponThatAllowsIt)
{
    LoadFloor();
    Settle(40);
    PmoveContext *c = Context();
    // The setup passes before anything is spoiled. After that each condition is broken by itself
    // and put right again before the next.
    EXPECT_TRUE(PM_CanGoProne(c, &pml));
    ps.groundEntityNum = CM_ENTITYNUM_NONE;
    EXPECT_FALSE(PM_CanGoProne(c, &pml)) << "in the air";
    ps.groundEntityNum = CM_ENTITYNUM_WORLD;
    ps.waterLevel = 1;
    EXPECT_FALSE(PM_CanGoProne(c, &pml)) << "in water";
    ps.waterLevel = 0;
    weapontest::testWeaponDefs[3].blocksProne = true;
    ps.weapon = 3;
    EXPECT_FALSE(PM_CanGoProne(c, &pml)) << "weapon blocks prone";
    // Being prone already does not help against a weapon that blocks it, but the last check shows
    // that it does excuse the player from standing on the ground.
    Settle(11);
    EXPECT_FALSE(PM_CanGoProne(c, &pml)) << "weapon blocks prone, already prone";
    ps.weapon = 0;
    ps.groundEntityNum = CM_ENTITYNUM_NONE;
    EXPECT_TRUE(PM_CanGoProne(c, &pml)) << "already prone";
}

TEST_F(StanceTest, ATurretSetsTheStanceFromItsFlags)
{
    LoadFloor();
    struct Case
    {
        int eFlags;
        int from;
        int target;
    } const cases[] = {{EF_TURRET_DUCK, 60, 40}, {EF_TURRET_ACTIVE, 40, 60}, {EF_TURRET_PRONE, 40, 11}};
    for (const Case &c : cases)
    {
        ps.pm_flags = 0;
        ps.eFlags = c.eFlags;
        Settle(c.from);
        Duck(BUTTON_CROUCH);
        EXPECT_EQ(c.target, ps.viewHeightTarget) << c.eFlags;
    }
}
}   // namespace
