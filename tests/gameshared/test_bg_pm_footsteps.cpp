// Landing and fall damage, the bob cycle and its footsteps, the legs
// animations by stance and direction, scripted animations and the legs fix
// for players in the air.
#include <math.h>

#include <string>

#include "tests/support/weapon_table.h"
#include "tests/gameshared/pm_prone_support.h"
#include "tests/gameshared/pm_test_world.h"
#include "tests/support/test_console.h"

#include "core/sys_console.h"
#include "gameshared/bg_misc.h"
#include "tests/support/anim_script_fixture.h"

namespace
{
using pmtest::DvarScope;
using pmtest::EventsSince;
using pmtest::PmoveWorldTest;

// Checks landings, the bob cycle, footsteps and legs animations by running single movement
// routines on a player state set by hand. Land and Step build new locals, note the event sequence
// and make one call; the tests then read speed, timers, events and legs from ps. ps and the
// animation fixture's play counts last through a test, so loops reset the fields an earlier case
// may have changed. The clock stands still unless a test writes ps.commandTime.
constexpr int SURFACE_CONCRETE = 5;
// The surface type starts at bit 20, so type 5 is 0x500000. The bits below are separate flags,
// which the tests add with an or without changing the type.
constexpr int CONCRETE_FLAGS = SURFACE_CONCRETE << 20;

class LandingTest : public PmoveWorldTest
{
protected:
    void SetUp() override
    {
        PmoveWorldTest::SetUp();
        LoadFloor();
        ps.groundEntityNum = ENTITYNUM_WORLD;
    }
    // Lands after falling from height with no speed at its top: the fall
    // height the landing measures is exactly that.
    void Land(float height, int surfaceFlags = CONCRETE_FLAGS)
    {
        PmoveContext *ctx = Context();
        pml = PmoveLocals{};
        pml.msec = 50;
        pml.frametime = 0.05f;
        // The landing takes its fall from this origin down to the z of 0 set below. Both have to
        // be set before the call, or a height left from elsewhere would count.
        pml.previous_origin = {0, 0, height};
        pml.previous_velocity = {0, 0, 0};
        pml.groundTrace.surfaceFlags = surfaceFlags;
        pml.groundPlane = 1;
        pml.walking = 1;
        ps.origin[2] = 0;
        // Taken just before the call, so Events returns what this landing raised and nothing from
        // earlier ones. Speed, pm_flags and pm_time are not reset here; a test that checks them
        // sets them first.
        firstEvent = ps.eventSequence;
        PM_CrashLand(ctx, &pml);
    }
    std::vector<pmtest::RaisedEvent> Events() const { return EventsSince(ps, firstEvent); }
    // The damage of the painful landing raised, or -1 without one.
    int Damage() const
    {
        // Landing pain events form a range with one entry per surface, so the test is on the range
        // and the damage comes from the parameter. The first match is returned.
        for (const pmtest::RaisedEvent &e : Events())
            if (e.event >= EV_LANDING_PAIN_DEFAULT && e.event <= EV_LANDING_PAIN_TALLGRASS)
                return (int)e.parm;
        return -1;
    }

    PmoveLocals pml = {};
    int firstEvent = 0;
};

TEST_F(LandingTest, FallDamageRisesLinearlyFromTheMinimumToTheMaximumHeight)
{
    // Damage is the share of the way from 200 to 350, times 100 and cut to a whole number: 215.3
    // gives 15.3 / 150 = 10.2, so 10, and 349 gives 99.3, so 99. At exactly 200 nothing hurts yet,
    // and from 350 up it stays at 100.
    struct Case
    {
        float height;
        int damage;   // -1: no painful landing
    } cases[] = {
        {100, -1}, {200, -1}, {215.3f, 10}, {275, 50}, {349, 99}, {350, 100}, {800, 100},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.height);
        Land(c.height);
        EXPECT_EQ(c.damage, Damage());
    }
    // Other limits move the line.
    DvarScope minHeight(bgdvar.bg_fallDamageMinHeight, 100);
    DvarScope maxHeight(bgdvar.bg_fallDamageMaxHeight, 200);
    // Halfway between the new limits: (150 - 100) / (200 - 100) = 50 percent. With limits of 200
    // and 350 this fall would do no damage.
    Land(150);
    EXPECT_EQ(50, Damage());
}

TEST_F(LandingTest, LimitsTheWrongWayRoundAreReportedAndHurtNobody)
{
    DvarScope minHeight(bgdvar.bg_fallDamageMinHeight, 300);
    // Equal limits already count as wrong. The slope divides by their difference, which is 0 here,
    // so they have to be turned down before the damage is worked out.
    DvarScope maxHeight(bgdvar.bg_fallDamageMaxHeight, 300);
    testconsole::g_console.clear();
    Sys_SetConsoleCapture(testconsole::CaptureConsole);
    Land(1000);
    Sys_SetConsoleCapture(nullptr);
    EXPECT_NE(std::string::npos,
              testconsole::g_console.find("bg_fallDamageMaxHeight must be greater than bg_fallDamageMinHeight\n"));
    EXPECT_EQ(-1, Damage());
    // The landing itself still happens.
    ASSERT_EQ(1u, Events().size());
    // With no damage the fall of 1000 raises the plain landing event of its surface, not the
    // painful one.
    EXPECT_EQ(EV_LANDING_DEFAULT + SURFACE_CONCRETE, Events()[0].event);
}

TEST_F(LandingTest, WaterHalvesTheDamageAndSafeSurfacesOrDeathPreventIt)
{
    // Level 2 still lands but halves the damage, 50 to 25. From level 3 on not even a footstep
    // event is raised.
    ps.waterLevel = 2;
    Land(275);
    EXPECT_EQ(25, Damage());
    for (int level : {3, 4, 5})   // swimming: no landing at all
    {
        SCOPED_TRACE(level);
        ps.waterLevel = level;
        Land(275);
        EXPECT_TRUE(Events().empty());
    }
    ps.waterLevel = 0;

    // Flag 0x1 of the surface takes the damage away at a height that costs 50 on plain concrete.
    Land(275, CONCRETE_FLAGS | 0x1);
    EXPECT_EQ(-1, Damage());

    ps.pm_type = PM_DEAD;
    // The play count runs on through the test, so it is compared with its value before the fall: a
    // dead player neither takes damage nor plays the landing animation.
    const int landAnims = animfixture::EventPlays(ANIM_ET_LAND);
    Land(275);
    EXPECT_EQ(-1, Damage());
    EXPECT_EQ(landAnims, animfixture::EventPlays(ANIM_ET_LAND));
}

TEST_F(LandingTest, APainfulLandingSlowsThePlayerByItsDamage)
{
    // The expected times fit 500 ms plus 35 per point of damage: 10 points give 850, 4 give 640,
    // and 50 would give 2250 but is held at 2000. The factors fit 0.5 less 0.3 for each 1000 ms
    // above 500: 850 ms gives 0.5 - 0.105 = 0.395, and 2000 ms is held at 0.2. Full damage and
    // slick ground use 0.67 and set no time.
    struct Case
    {
        float height;
        int surfaceFlags;
        float factor;
        int pmTime;   // 0: no hard-landing time
    } cases[] = {
        {215.3f, CONCRETE_FLAGS, 0.395f, 850},   // 10 damage: 850 ms
        {275, CONCRETE_FLAGS, 0.2f, 2000},       // 50 damage: at most 2000 ms
        {206.3f, CONCRETE_FLAGS, 0.458f, 640},   // 4 damage
        {500, CONCRETE_FLAGS, 0.67f, 0},         // 100 damage
        {275, CONCRETE_FLAGS | 0x2, 0.67f, 0},   // slick
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.height);
        // A hard-landing flag or time left by the case before would show up in the cases that
        // expect none.
        ps.pm_flags = 0;
        ps.pm_time = 0;
        ps.velocity[0] = 100;
        ps.velocity[1] = -200;
        Land(c.height, c.surfaceFlags);
        EXPECT_NEAR(100 * c.factor, ps.velocity[0], 0.01f);
        EXPECT_NEAR(-200 * c.factor, ps.velocity[1], 0.01f);
        EXPECT_EQ(c.pmTime, ps.pm_time);
        // Flag and time go together: the flag is set exactly in the cases that have a time.
        EXPECT_EQ(c.pmTime != 0, (ps.pm_flags & PMF_TIME_HARDLANDING) != 0);
    }
}

TEST_F(LandingTest, LandingEventsCarryTheSurfaceAndTheStrength)
{
    // Strength is ((height - 12) / 26 + 1) * 4, cut to a whole number: 64 gives (2 + 1) * 4 = 12,
    // 100 gives 17.5, so 17, and 150 would give 25 but is held at 24. Lower falls raise only a
    // footstep, whose parameter is the surface. Painful landings carry the damage instead, and
    // water at level 1 does not halve it.
    struct Case
    {
        float height;
        int waterLevel;
        int event;   // 0: none
        int parm;
    } cases[] = {
        {3, 0, 0, 0},
        {6, 0, EV_FOOTSTEP_WALK, SURFACE_CONCRETE},
        {10, 0, EV_FOOTSTEP_RUN, SURFACE_CONCRETE},
        {20, 0, EV_LANDING_DEFAULT + SURFACE_CONCRETE, 5},   // ((20 - 12) / 26 + 1) * 4
        {64, 0, EV_LANDING_DEFAULT + SURFACE_CONCRETE, 12},
        {100, 0, EV_LANDING_DEFAULT + SURFACE_CONCRETE, 17},
        {150, 0, EV_LANDING_DEFAULT + SURFACE_CONCRETE, 24},   // the strongest
        {64, 1, EV_LANDING_WATER, 12},
        {275, 1, EV_LANDING_PAIN_WATER, 50},
        {275, 0, EV_LANDING_PAIN_DEFAULT + SURFACE_CONCRETE, 50},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.height);
        ps.waterLevel = c.waterLevel;
        ps.velocity[0] = 100;
        Land(c.height);
        const std::vector<pmtest::RaisedEvent> events = Events();
        if (c.event == 0)
        {
            EXPECT_TRUE(events.empty());
            continue;
        }
        ASSERT_EQ(1u, events.size());
        EXPECT_EQ(c.event, events[0].event);
        EXPECT_EQ(c.parm, (int)events[0].parm);
    }
    // A hard but harmless landing slows the player by a third and plays
    // the landing animation.
    ps.waterLevel = 0;
    ps.velocity[0] = 100;
    const int landAnims = animfixture::EventPlays(ANIM_ET_LAND);
    Land(64);
    EXPECT_NEAR(67.0f, ps.velocity[0], 0.01f);
    EXPECT_EQ(landAnims + 1, animfixture::EventPlays(ANIM_ET_LAND));
}

TEST_F(LandingTest, DamageOnASilentSurfaceIsStillDelivered)
{
    // The painful landing event is the only carrier of the damage: a
    // surface without footsteps (or of the default type) must not lose it.
    Land(275, CONCRETE_FLAGS | 0x2000);
    EXPECT_EQ(50, Damage());
    // Flags of 0 mean surface type 0, the default one, which has no footstep sound of its own but
    // still has to report the 50 damage.
    Land(275, 0);
    EXPECT_EQ(50, Damage());
    // A harmless landing there stays silent.
    Land(64, CONCRETE_FLAGS | 0x2000);
    EXPECT_TRUE(Events().empty());
}

// Runs PM_Footsteps one step at a time for a player on concrete. The clock starts at 1000, which
// the end times checked below build on.
class FootstepsTest : public PmoveWorldTest
{
protected:
    void SetUp() override
    {
        PmoveWorldTest::SetUp();
        LoadFloor();
        ps.groundEntityNum = ENTITYNUM_WORLD;
        ps.commandTime = 1000;
    }
    // Gives the player the speed directly, so no acceleration or friction comes in. Only the x and
    // y speeds are written: the ladder test sets the z speed before the call and it stays. The
    // clock is not moved; callers that need time to pass add it to ps.commandTime.
    void Step(int msec, int forward, int right, float xyspeed)
    {
        PmoveContext *ctx = Context();
        ctx->cmd.forwardmove = (int8_t)forward;
        ctx->cmd.rightmove = (int8_t)right;
        ctx->cmd.serverTime = ps.commandTime;
        pml = PmoveLocals{};
        pml.msec = msec;
        pml.frametime = (float)msec * 0.001f;
        pml.groundTrace.surfaceFlags = CONCRETE_FLAGS;
        pml.groundPlane = 1;
        pml.walking = 1;
        ps.velocity[0] = xyspeed;
        ps.velocity[1] = 0;
        // Overwritten by each step, so a test that counts events over several steps has to collect
        // them after each one.
        firstEvent = ps.eventSequence;
        PM_Footsteps(ctx, &pml);
    }
    PmoveLocals pml = {};
    int firstEvent = 0;
};

TEST_F(FootstepsTest, BobCycleAdvancesByTheFactorOfTheStanceAndDirection)
{
    // The cycle grows by factor times 61 ms, cut and not rounded: walking gives 0.305 x 61 = 18.6,
    // so 18, and running back 0.36 x 61 = 21.96, so 21. The reference speed is 190 times both
    // scales and the stance scale; walking back it is 190 x 0.7 x 0.4 = 53.2 before the stance.
    struct Case
    {
        const char *name;
        int pmFlags;
        int forward;
        float dirScale;   // of the reference speed
        float slowScale;
        int bob;   // after 61 ms at the reference speed
        int anim;
    } cases[] = {
        {"run", 0, 127, 1.0f, 1.0f, 20, ANIM_MT_RUN},                                        // 0.335
        {"walk", PMF_AIM_WALK, 127, 1.0f, 0.4f, 18, ANIM_MT_WALK},                           // 0.305
        {"run back", PMF_BACKWARDS, -127, 0.7f, 1.0f, 21, ANIM_MT_RUNBK},                    // 0.36
        {"walk back", PMF_BACKWARDS | PMF_AIM_WALK, -127, 0.7f, 0.4f, 19, ANIM_MT_WALKBK},   // 0.325
        {"prone", PMF_PRONE, 127, 1.0f, 1.0f, 15, ANIM_MT_WALKPRONE},                        // 0.25
        {"prone slow", PMF_PRONE | PMF_AIM_WALK, 127, 1.0f, 0.4f, 14, ANIM_MT_WALKPRONE},    // 0.24
        {"prone back", PMF_PRONE | PMF_BACKWARDS, -127, 0.7f, 1.0f, 15, ANIM_MT_WALKPRONEBK},
        {"crouched", PMF_DUCKED, 127, 1.0f, 1.0f, 20, ANIM_MT_RUNCR},                        // 0.34
        {"crouched slow", PMF_DUCKED | PMF_AIM_WALK, 127, 1.0f, 0.4f, 19, ANIM_MT_WALKCR},   // 0.315
        {"crouched back", PMF_DUCKED | PMF_BACKWARDS, -127, 0.7f, 1.0f, 20, ANIM_MT_RUNCRBK},
        {"crouched slow back", PMF_DUCKED | PMF_BACKWARDS | PMF_AIM_WALK, -127, 0.7f, 0.4f, 19, ANIM_MT_WALKCRBK},
        {"sprint", PMF_SPRINTING, 127, 1.5f, 1.0f, 30, ANIM_MT_SPRINT},   // player_sprintCameraBob 0.5
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        ps.pm_flags = c.pmFlags;
        ps.bobCycle = 0;
        // The stance scale is read from ps, so the flags of the case have to be in place before
        // this line.
        const float reference = 190.0f * c.dirScale * c.slowScale * PM_GetStanceSpeedScale(&ps);
        Step(61, c.forward, 0, reference);
        EXPECT_EQ(c.bob, ps.bobCycle);
        EXPECT_EQ(c.anim, animfixture::LegsMoveType(ps.legsAnim));
    }
}

TEST_F(FootstepsTest, ReferenceSpeedFollowsStrafingAndTheWeapon)
{
    // The speed is chosen to advance the cycle by 20.1 at the reference:
    // a reference off by a little shows as 19.
    struct Case
    {
        // Pure strafing has a reference scale of 0.85, a diagonal the mean of that and 1, 0.925,
        // and a diagonal back 0.925 x 0.85 = 0.786.
        const char *name;
        int forward, right;
        float refScale;
    } cases[] = {
        {"strafe", 0, 127, (0.8f - 1.0f) * 0.75f + 1.0f},
        {"diagonal", 127, 127, ((0.8f - 1.0f) * 0.75f + 2.0f) / 2.0f},
        {"diagonal back", -127, 127, ((0.8f - 1.0f) * 0.75f + 2.0f) / 2.0f * (0.7f + 1.0f) / 2.0f},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        ps.pm_flags = c.forward < 0 ? PMF_BACKWARDS : 0;
        ps.bobCycle = 0;
        const float factor = c.forward < 0 ? 0.36f : 0.335f;
        // Share of the reference speed that moves the cycle by 20.1 in 100 ms: running forward
        // 20.1 / 33.5 = 0.6, backward 20.1 / 36 = 0.558. The cut result is 20 only if the code
        // finds the same reference; one slightly higher gives less than 20.
        const float share = 20.1f / (factor * 100.0f);
        Step(100, c.forward, c.right, 190.0f * c.refScale * share * PM_GetStanceSpeedScale(&ps));
        EXPECT_EQ(20, ps.bobCycle);
    }
    // The weapon's movement scale slows the reference, so the cycle runs
    // faster at the same speed.
    weapontest::testWeaponDefs[3].moveSpeedScale = 0.5f;
    ps.weapon = 3;
    ps.pm_flags = 0;
    ps.bobCycle = 0;
    // 95 is the whole reference once the weapon halves 190, so the cycle moves the full 0.335 x
    // 100 = 33.5, cut to 33. Against a reference of 190 it would get only half as far.
    Step(100, 127, 0, 95.0f * PM_GetStanceSpeedScale(&ps));
    EXPECT_EQ(33, ps.bobCycle);
}

TEST_F(FootstepsTest, AFootstepFallsOnEachQuarterOfTheCycle)
{
    // The cycle has 256 places and a foot falls at 64, 128, 192 and at the wrap: 60 to 70 passes
    // 64, 250 to 4 passes the end, 10 to 60 passes nothing. Prone, walking with the aim up,
    // leaning and sprinting choose the event. A silent or missing surface raises none, but wading
    // uses surface 20 even where the trace has no type.
    struct Case
    {
        const char *name;
        int pmFlags;
        float lean;
        int oldBob, newBob;
        int surfaceFlags;
        int waterLevel;
        int event;   // 0: none
        int parm;
    } cases[] = {
        {"no crossing", 0, 0, 10, 60, CONCRETE_FLAGS, 0, 0, 0},
        {"run", 0, 0, 60, 70, CONCRETE_FLAGS, 0, EV_FOOTSTEP_RUN, SURFACE_CONCRETE},
        {"half", 0, 0, 120, 130, CONCRETE_FLAGS, 0, EV_FOOTSTEP_RUN, SURFACE_CONCRETE},
        {"wrap", 0, 0, 250, 4, CONCRETE_FLAGS, 0, EV_FOOTSTEP_RUN, SURFACE_CONCRETE},
        {"prone", PMF_PRONE, 0, 60, 70, CONCRETE_FLAGS, 0, EV_FOOTSTEP_PRONE, SURFACE_CONCRETE},
        {"aim walk", PMF_AIM_WALK, 0, 60, 70, CONCRETE_FLAGS, 0, EV_FOOTSTEP_WALK, SURFACE_CONCRETE},
        {"lean", 0, 0.25f, 60, 70, CONCRETE_FLAGS, 0, EV_FOOTSTEP_WALK, SURFACE_CONCRETE},
        {"sprint", PMF_SPRINTING, 0, 60, 70, CONCRETE_FLAGS, 0, EV_FOOTSTEP_SPRINT, SURFACE_CONCRETE},
        {"silent", 0, 0, 60, 70, CONCRETE_FLAGS | 0x2000, 0, 0, 0},
        {"no surface", 0, 0, 60, 70, 0, 0, 0, 0},
        {"wading", 0, 0, 60, 70, 0, 1, EV_FOOTSTEP_RUN, 20},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        ps.pm_flags = c.pmFlags;
        ps.leanf = c.lean;
        ps.waterLevel = c.waterLevel;
        PmoveContext *ctx = Context();
        PmoveLocals locals = {};
        locals.groundTrace.surfaceFlags = c.surfaceFlags;
        const int first = ps.eventSequence;
        // Both places of the cycle are passed in, so the cases need neither a speed nor a step
        // length that leads there.
        PM_FootstepEvent(ctx, &locals, c.oldBob, c.newBob, 0);
        const std::vector<pmtest::RaisedEvent> events = EventsSince(ps, first);
        if (c.event == 0)
        {
            EXPECT_TRUE(events.empty());
            continue;
        }
        ASSERT_EQ(1u, events.size());
        EXPECT_EQ(c.event, events[0].event);
        EXPECT_EQ(c.parm, (int)events[0].parm);
    }
}

TEST_F(FootstepsTest, RunningRaisesFootstepsAtTheirPace)
{
    // At the reference speed a 50 ms step advances 0.335 x 50, kept whole:
    // 16 a step.
    ps.bobCycle = 0;
    int steps = 0;
    for (int i = 0; i < 20; ++i)
    {
        Step(50, 127, 0, 190.0f * PM_GetStanceSpeedScale(&ps));
        for (const pmtest::RaisedEvent &e : EventsSince(ps, firstEvent))
            steps += e.event == EV_FOOTSTEP_RUN;
        // Twenty steps of 16 make 320. Multiples of 16 land exactly on the quarters, as in 48 to
        // 64, so arriving on a quarter has to count as passing it, and only once.
        ps.commandTime += 50;
    }
    EXPECT_EQ(5, steps);   // 320 in 1000 ms: past 64, 128, 192, 256 and 320
}

TEST_F(FootstepsTest, StillPlayersIdleFlinchAndResetTheCycle)
{
    // A flinch needs more than 500 ms left on the damage timer and a standing player: 900
    // flinches, 400 does not, and a crouched player stays in the crouched idle. With no speed and
    // no input the cycle goes back from 77 to 0 in each case.
    struct Case
    {
        const char *name;
        int pmFlags;
        int target;
        int waterLevel;
        int damageTimer;
        int anim;
    } cases[] = {
        {"standing", 0, PM_VIEWHEIGHT_STAND, 0, 0, ANIM_MT_IDLE},
        {"crouched", PMF_DUCKED, PM_VIEWHEIGHT_CROUCH, 0, 0, ANIM_MT_IDLECR},
        {"prone", PMF_PRONE, PM_VIEWHEIGHT_PRONE, 0, 0, ANIM_MT_IDLEPRONE},
        {"swimming", 0, PM_VIEWHEIGHT_STAND, 3, 0, ANIM_MT_SWIMBK},
        {"hurt", 0, PM_VIEWHEIGHT_STAND, 0, 900, ANIM_MT_FLINCH_LEFT},
        {"hurt long ago", 0, PM_VIEWHEIGHT_STAND, 0, 400, ANIM_MT_IDLE},
        {"hurt crouched", PMF_DUCKED, PM_VIEWHEIGHT_CROUCH, 0, 900, ANIM_MT_IDLECR},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        ps.pm_flags = c.pmFlags;
        ps.viewHeightTarget = c.target;
        ps.waterLevel = c.waterLevel;
        ps.damageTimer = c.damageTimer;
        ps.damageDuration = 1000;   // flinching while more than 500 ms are left
        ps.flinchYawAnim = 2;
        ps.bobCycle = 77;
        // Cleared so that the animation found after the step was chosen by this case and not left
        // by the last one.
        ps.legsAnim = 0;
        Step(50, 0, 0, 0);
        EXPECT_EQ(c.anim, animfixture::LegsMoveType(ps.legsAnim));
        EXPECT_EQ(0, ps.bobCycle);
    }
    // A refused flinch falls back to forward.
    ps.pm_flags = 0;
    ps.viewHeightTarget = PM_VIEWHEIGHT_STAND;
    ps.damageTimer = 900;
    ps.waterLevel = 0;
    // The flinch direction is still 2, the left one. With that animation refused the code has to
    // try the forward flinch and not leave the player idle.
    animfixture::Refuse(ANIM_MT_FLINCH_LEFT);
    Step(50, 0, 0, 0);
    EXPECT_EQ(ANIM_MT_FLINCH_FORWARD, animfixture::LegsMoveType(ps.legsAnim));
    // A bad flinch direction from the game is not an animation number.
    ps.flinchYawAnim = 1000;
    Step(50, 0, 0, 0);
    EXPECT_EQ(ANIM_MT_FLINCH_FORWARD, animfixture::LegsMoveType(ps.legsAnim));

    // Coasting without input shows the idle set; the cycle keeps its place.
    ps.damageTimer = 0;
    ps.bobCycle = 40;
    Step(50, 0, 0, 100);
    EXPECT_EQ(ANIM_MT_IDLE, animfixture::LegsMoveType(ps.legsAnim));
    EXPECT_EQ(40, ps.bobCycle);
}

TEST_F(FootstepsTest, TurningInPlacePlaysTurnAnimationsWhenEnabled)
{
    DvarScope turns(bgdvar.player_turnAnims, 1);
    // Registering is skipped if the dvar is already there, as another test in the same program may
    // have made it.
    if (!Dvar_FindVar("developer"))
        Dvar_RegisterInt("developer", 0, 0, 2, 0, "");
    Dvar_SetIntByName("developer", 1);
    ps.viewangles[1] = 0;
    // The legs start out facing yaw 0 like the view, so the first step sees no difference and the
    // later turn to 40 is measured from there.
    ps.turnAnimWord = 0;
    Step(50, 0, 0, 0);
    EXPECT_EQ(ANIM_MT_IDLE, animfixture::LegsMoveType(ps.legsAnim));   // within the tolerance: no turn

    ps.viewangles[1] = 40;
    Step(50, 0, 0, 0);
    EXPECT_EQ(ANIM_MT_TURNLEFT, animfixture::LegsMoveType(ps.legsAnim));
    EXPECT_EQ(1500, ps.turnAnimWord2);   // the clock + the animation's 500 ms

    // While it runs the legs keep turning and the end time is reported.
    testconsole::g_console.clear();
    Sys_SetConsoleCapture(testconsole::CaptureConsole);
    // 1200 is before the end at 1500. The view is already back at 0, yet the left turn has to run
    // on; a new choice here would cut it off.
    ps.commandTime = 1200;
    ps.viewangles[1] = 0;
    Step(50, 0, 0, 0);
    Sys_SetConsoleCapture(nullptr);
    Dvar_SetIntByName("developer", 0);
    EXPECT_EQ(ANIM_MT_TURNLEFT, animfixture::LegsMoveType(ps.legsAnim));
    EXPECT_NE(std::string::npos, testconsole::g_console.find("turn anim end time is 1500, time is 1200\n"));

    // Once over, turning back is to the right; crouched players use theirs.
    ps.commandTime = 1600;
    ps.pm_flags = PMF_DUCKED;
    ps.viewHeightTarget = PM_VIEWHEIGHT_CROUCH;
    Step(50, 0, 0, 0);
    EXPECT_EQ(ANIM_MT_TURNRIGHTCR, animfixture::LegsMoveType(ps.legsAnim));
}

TEST_F(FootstepsTest, ClimbingAndTurretsAndTheDead)
{
    // On a turret the legs only show the stance.
    ps.eFlags = EF_TURRET_PRONE;
    ps.pm_flags = PMF_PRONE;
    Step(50, 127, 0, 100);
    EXPECT_EQ(ANIM_MT_IDLEPRONE, animfixture::LegsMoveType(ps.legsAnim));
    ps.eFlags = 0;

    // The dead keep their cycle and their legs.
    ps.pm_flags = 0;
    ps.pm_type = PM_DEAD;
    ps.bobCycle = 33;
    ps.legsAnim = 0;
    Step(50, 127, 0, 190);
    EXPECT_EQ(33, ps.bobCycle);
    EXPECT_EQ(0, animfixture::LegsMoveType(ps.legsAnim));
    ps.pm_type = PM_NORMAL;

    // On a ladder the cycle follows the climbing speed.
    ps.groundEntityNum = ENTITYNUM_NONE;
    ps.pm_flags = PMF_LADDER;
    // With the clock at 1000 the last jump is a full second back, so the pause after a jump does
    // not hold up the climb.
    ps.jumpTime = 0;
    ps.bobCycle = 0;
    ps.velocity[2] = 100;
    Step(50, 127, 0, 0);
    EXPECT_EQ(ANIM_MT_CLIMBUP, animfixture::LegsMoveType(ps.legsAnim));
    // 100 x 0.0105 x 0.45 x 50 = 23.6, cut to 23. The horizontal speed is 0, so the whole advance
    // comes from climbing.
    EXPECT_EQ((int)(100 * 0.0105f * 0.45f * 50), ps.bobCycle);
    ps.velocity[2] = -100;
    Step(50, 127, 0, 0);
    EXPECT_EQ(ANIM_MT_CLIMBDOWN, animfixture::LegsMoveType(ps.legsAnim));
    // Just after a jump nothing changes.
    ps.jumpTime = ps.commandTime - 100;
    ps.legsAnim = 0;
    Step(50, 127, 0, 0);
    EXPECT_EQ(0, animfixture::LegsMoveType(ps.legsAnim));
}

TEST_F(FootstepsTest, AScriptedAnimationPlaysOutThenHandsBackTheLegs)
{
    ps.pm_flags = PMF_SCRIPTED_ANIM;
    ps.scriptedAnim = 7;
    // An end time of 0 means the animation has not started. The first update plays it and stores
    // the clock plus its length, 1000 + 500 = 1500; later updates find a time and only wait, so
    // the play count stays at 1.
    ps.scriptedAnimEndTime = 0;
    ps.legsTimer = 300;
    ps.torsoTimer = 300;
    // A scripted animation plays on the whole body: its length is the play's.
    animfixture::SetEventBodyPart(ANIM_ET_SCRIPTEVENT, ANIM_BP_BOTH);
    PmoveContext *ctx = Context();
    ctx->side = PMOVE_SIDE_CLIENT;
    PM_UpdateScriptedAnim(ctx);
    EXPECT_EQ(1500, ps.scriptedAnimEndTime);
    EXPECT_EQ(1, animfixture::EventPlays(ANIM_ET_SCRIPTEVENT));
    EXPECT_EQ(7u, globalScriptData->clientinfo[ps.clientNum].clientConditions[ANIM_COND_EVENT])
        << "the player's record holds the event name's hash";
    EXPECT_TRUE(ps.pm_flags & PMF_SCRIPTED_ANIM);

    // One millisecond early it still runs; at exactly 1500 it is over.
    ps.commandTime = 1499;
    PM_UpdateScriptedAnim(ctx);
    EXPECT_TRUE(ps.pm_flags & PMF_SCRIPTED_ANIM);
    EXPECT_EQ(1, animfixture::EventPlays(ANIM_ET_SCRIPTEVENT));

    ps.commandTime = 1500;
    PM_UpdateScriptedAnim(ctx);
    EXPECT_FALSE(ps.pm_flags & PMF_SCRIPTED_ANIM);
    EXPECT_EQ(0, ps.scriptedAnimEndTime);
    EXPECT_EQ(0, ps.scriptedAnim);   // the client game forgets it
    EXPECT_EQ(0, ps.legsTimer);
    EXPECT_EQ(0, ps.torsoTimer);

    // The server keeps the number; a dead player's animation ends at once.
    ps.pm_flags = PMF_SCRIPTED_ANIM;
    ps.scriptedAnim = 7;
    ps.pm_type = PM_DEAD;
    ctx->side = PMOVE_SIDE_SERVER;
    // The end time is 0 again from the finish above, so a living player would start a new play
    // here. The dead one loses the flag at once and the count stays at 1.
    PM_UpdateScriptedAnim(ctx);
    EXPECT_FALSE(ps.pm_flags & PMF_SCRIPTED_ANIM);
    EXPECT_EQ(7, ps.scriptedAnim);
    EXPECT_EQ(1, animfixture::EventPlays(ANIM_ET_SCRIPTEVENT));
}

TEST_F(FootstepsTest, AScriptedAnimationPlaysTheItemOfItsEventName)
{
    // Two scripted items before the default one, each for one event name.
    PlayerAnimScriptData &d = *globalScriptData;
    PlayerAnimItemList &scripted = d.scriptEvents[ANIM_ET_SCRIPTEVENT];
    // Kept before the loop overwrites slot 0. It goes back in last, since items are tried in order
    // and a default in front would win over the named ones.
    PlayerAnimItem *fallback = scripted.items[0];
    const char *names[2] = {"lean_out", "wave"};
    for (int i = 0; i < 2; ++i)
    {
        PlayerAnimItem *item = &d.scriptItems[d.numScriptItems++];
        *item = *fallback;
        item->numConditions = 1;
        // The item matches when the player's event condition equals the hash of its name, the same
        // hash the loop below puts into scriptedAnim.
        item->conditions[0] = PlayerAnimItemCondition{ANIM_COND_EVENT, {(uint32_t)BG_KeywordHash(names[i]), 0}};
        item->commands[0].bodyPart[0] = ANIM_BP_BOTH;
        item->commands[0].animIndex[0] = (int16_t)(60 + i);
        scripted.items[i] = item;
    }
    scripted.items[2] = fallback;
    scripted.count = 3;

    PmoveContext *ctx = Context();
    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(names[i]);
        ps.pm_flags = PMF_SCRIPTED_ANIM;
        ps.scriptedAnim = BG_KeywordHash(names[i]);
        // Without this the second name would find the end time of the first play and wait instead
        // of starting.
        ps.scriptedAnimEndTime = 0;
        ps.legsTimer = 0;
        PM_UpdateScriptedAnim(ctx);
        // Masks off the toggle bit, which marks a restarted play and is not part of the animation
        // number: 60 stands for the first name, 61 for the second.
        EXPECT_EQ(60 + i, ps.legsAnim & ~ANIM_TOGGLEBIT);
    }
}

// An animation's number is only its place in the script's table: what it
// shows is the set of move types the script uses it for.
TEST_F(FootstepsTest, TheLegsAreJudgedByTheMoveTypesOfTheirAnimation)
{
    PlayerAnimScriptData &d = *globalScriptData;
    // Animation 2 (the number of the crouched idle) is a standing idle.
    d.animations[ANIM_MT_IDLECR].moveTypes = (uint64_t)1 << ANIM_MT_IDLE;
    DvarScope fix(bgdvar.bg_bugfixStandingButLooksCrouched, 1.0f);
    ps.pm_flags = 0;
    ps.legsAnim = ANIM_MT_IDLECR;
    ps.groundEntityNum = ENTITYNUM_NONE;
    PmoveLocals locals = {};
    // The cast to 64 bits above matters because moveTypes holds one bit per move type, more than a
    // plain int shift is sure to reach.
    locals.msec = 50;
    PM_CheckLegsFitStance(Context(), &locals);
    EXPECT_EQ(ANIM_MT_IDLECR, ps.legsAnim) << "a standing idle fits a standing player";
    EXPECT_EQ(0, animfixture::MoveTypePlays(ANIM_MT_IDLE));

    // The turn to the left plays animation 60; while it runs the legs keep it.
    d.scriptAnims[0][ANIM_MT_TURNLEFT].items[0]->commands[0].animIndex[0] = 60;
    d.animations[60].moveTypes = (uint64_t)1 << ANIM_MT_TURNLEFT;
    // The turn starts at 1000 and ends at 1500, so the step at 1200 falls inside it. The code has
    // to know animation 60 as a turn by its move types, since the number itself is no turn's move
    // type.
    DvarScope turns(bgdvar.player_turnAnims, 1);
    ps.groundEntityNum = ENTITYNUM_WORLD;
    ps.legsAnim = 0;
    ps.viewangles[1] = 40;
    ps.turnAnimWord = 0;
    Step(50, 0, 0, 0);
    ASSERT_EQ(60, ps.legsAnim & ~ANIM_TOGGLEBIT);
    ps.commandTime = 1200;
    ps.viewangles[1] = 0;
    Step(50, 0, 0, 0);
    EXPECT_EQ(60, ps.legsAnim & ~ANIM_TOGGLEBIT);
    EXPECT_EQ(0, animfixture::MoveTypePlays(ANIM_MT_IDLE));
}

TEST_F(FootstepsTest, LegsInTheAirAreMadeToFitTheStance)
{
    // Fix 1 works at any height, fix 2 only close to the ground, and 0 is off; mantling players
    // are left alone. Legs that do not match the stance are replaced by its idle, or by its walk
    // when moving, so crouched running legs at 150 become a walk and not a run. Legs that fit are
    // kept, even a run.
    struct Case
    {
        const char *name;
        int fix;
        int almostGround;
        int pmFlags;
        int legs;
        float speed;
        int anim;   // what the legs show after
    } cases[] = {
        {"crouched legs standing", 1, 0, 0, ANIM_MT_IDLECR, 0, ANIM_MT_IDLE},
        {"crouched legs moving", 1, 0, 0, ANIM_MT_RUNCR, 150, ANIM_MT_WALK},
        {"standing legs backward", 1, 0, PMF_BACKWARDS, ANIM_MT_RUN, 150, ANIM_MT_WALKBK},
        {"standing legs prone", 1, 0, PMF_PRONE, ANIM_MT_IDLE, 0, ANIM_MT_IDLEPRONE},
        {"standing legs crouched", 1, 0, PMF_DUCKED, ANIM_MT_WALK, 150, ANIM_MT_WALKCR},
        {"fitting", 1, 0, 0, ANIM_MT_RUN, 150, ANIM_MT_RUN},
        {"fix 2 far from ground", 2, 0, 0, ANIM_MT_IDLECR, 0, ANIM_MT_IDLECR},
        {"fix 2 near ground", 2, 1, 0, ANIM_MT_IDLECR, 0, ANIM_MT_IDLE},
        {"fix off", 0, 1, 0, ANIM_MT_IDLECR, 0, ANIM_MT_IDLECR},
        {"mantling", 1, 0, PMF_MANTLE, ANIM_MT_IDLECR, 0, ANIM_MT_IDLECR},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        // Made anew inside the loop, so the setting of one case ends before the next one begins.
        DvarScope fix(bgdvar.bg_bugfixStandingButLooksCrouched, (float)c.fix);
        ps.pm_flags = c.pmFlags;
        ps.legsAnim = c.legs;
        ps.groundEntityNum = ENTITYNUM_NONE;
        ps.velocity[0] = c.speed;
        PmoveContext *ctx = Context();
        PmoveLocals locals = {};
        locals.almostGround = c.almostGround;
        locals.msec = 50;
        PM_CheckLegsFitStance(ctx, &locals);
        EXPECT_EQ(c.anim, animfixture::LegsMoveType(ps.legsAnim));
    }
}
}   // namespace
