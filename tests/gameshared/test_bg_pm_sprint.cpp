// Sprinting: the meter's length for every configuration, starting,
// continuing and recharging; the bayonet charge; foliage sounds.
#include "tests/support/weapon_table.h"
#include "tests/gameshared/pm_swim_support.h"

#include <math.h>

namespace
{
using namespace pmtest;

// The tests pass absolute command times with gaps of up to seconds between updates, so the meter
// they check has to come from stored time stamps rather than from a counter drained call by call.
// The expected values are differences of the times passed in.
class SprintTest : public PmoveSwimTest
{
protected:
    // One sprint update at the given command time.
    void Step(int now, int buttons, int forward = 127)
    {
        ps.commandTime = now;
        PmoveLocals pml = Locals();
        PM_UpdateSprint(Command(buttons, forward), &pml);
    }
    bool Sprinting() const { return (ps.pm_flags & PMF_SPRINTING) != 0; }
};

TEST_F(SprintTest, MaxSprintTimeOfEachConfiguration)
{
    struct Case
    {
        const char *sprintTime;
        float weaponScale;
        bool perk;
        const char *multiplier;
        bool riding;
        int expected;
    };
    // The length is the dvar's seconds times 1000, times the weapon's scale, times the multiplier
    // if the perk is held: 4 s at scale 0.5 gives 2000 ms. The ceiling is 16383, the largest
    // 14-bit number; 12.8 s doubled would be 25600. The 1e30 row needs the ceiling applied before
    // the product becomes an int, which cannot hold such a float. In the riding row the 4 s play
    // no part.
    const Case cases[] = {
        {"4", 1.0f, false, "2", false, 4000},
        {"4", 1.0f, true, "2", false, 8000},
        {"4", 0.5f, false, "2", false, 2000},
        {"12.8", 1.0f, false, "2", false, 12800},
        {"12.8", 1.0f, true, "2", false, 16383},
        {"12.8", 4.0f, true, "1e30", false, 16383},
        {"0", 1.0f, true, "2", false, 0},
        {"4", 1.0f, false, "2", true, 740},   // vehicle_perk_boost_duration_seconds
    };
    for (const Case &c : cases)
    {
        SetDvar("player_sprintTime", c.sprintTime);
        SetDvar("perk_sprintMultiplier", c.multiplier);
        // The scale has to reach the function through ps.weapon, so the slot written here and the
        // index set on the next line must stay the same number.
        weapontest::testWeaponDefs[3].sprintDurationScale = c.weaponScale;
        ps.weapon = 3;
        // perks is a bit mask indexed by perk number, hence the shift.
        ps.perks = c.perk ? 1u << PERK_LONGERSPRINT : 0u;
        ps.eFlags = c.riding ? EF_VEHICLE_ACTIVE : 0;
        EXPECT_EQ(c.expected, BG_GetMaxSprintTime(&ps))
            << c.sprintTime << " x" << c.weaponScale << (c.perk ? " perk " : " ") << c.multiplier;
    }
}

TEST_F(SprintTest, RunsFourSecondsThenWaitsForTheButtonAndTheMeter)
{
    EXPECT_EQ(4000, PM_GetSprintLeft(&ps, 1000));   // never sprinted: full
    Step(1000, BUTTON_SPRINT);
    ASSERT_TRUE(Sprinting());
    EXPECT_EQ(4000, ps.sprintState.sprintStartMaxLength);
    // The sprint began at 1000 with 4000 ms, and 2500 ms have passed.
    EXPECT_EQ(1500, PM_GetSprintLeft(&ps, 3500));
    // 3950 ms are used, and the last 50 ms are still enough to go on. At 5000 nothing is left and
    // the same input ends the sprint.
    Step(4950, BUTTON_SPRINT);
    EXPECT_TRUE(Sprinting());
    Step(5000, BUTTON_SPRINT);
    EXPECT_FALSE(Sprinting());
    // Set because the meter ran dry. A sprint that ends with meter left keeps 0 here, as the
    // blocked sprint and last stand tests check.
    EXPECT_EQ(1, ps.sprintState.sprintDelay);
    EXPECT_EQ(5000, ps.sprintState.lastSprintEnd);
    EXPECT_EQ(1, ps.sprintState.sprintButtonUpRequired);

    // Still held long after: the button must come up first.
    Step(8000, BUTTON_SPRINT);
    EXPECT_FALSE(Sprinting());
    // One update without the button clears the requirement. The meter has been refilling since
    // 5000 all the same, whether the button was held or not.
    Step(8050, 0);
    EXPECT_EQ(0, ps.sprintState.sprintButtonUpRequired);
    // The refill gives one millisecond per millisecond: empty at 5000, so 8050 - 5000 = 3050.
    EXPECT_EQ(3050, PM_GetSprintLeft(&ps, 8050));
    Step(8100, BUTTON_SPRINT);
    ASSERT_TRUE(Sprinting());
    // A new sprint starts with what has come back, 8100 - 5000 = 3100, not with the full 4000.
    // That makes this field the length to measure the running sprint against.
    EXPECT_EQ(3100, ps.sprintState.sprintStartMaxLength);
}

TEST_F(SprintTest, TooLittleMeterDoesNotStart)
{
    Step(1000, BUTTON_SPRINT);
    Step(5000, BUTTON_SPRINT);   // runs out
    // Without this release the refusal at 5900 would prove nothing, because the button requirement
    // alone would cause it.
    Step(5050, 0);
    Step(5900, BUTTON_SPRINT);   // 900 ms back: not above the 1 s minimum
    EXPECT_FALSE(Sprinting());
    // 1100 ms are back, above the minimum. The button has been held since the refused try at 5900,
    // so a refusal for lack of meter does not demand a new press.
    Step(6100, BUTTON_SPRINT);
    EXPECT_TRUE(Sprinting());
}

TEST_F(SprintTest, RechargePauseAfterRunningOut)
{
    // Running out at 5000 with a 2 s pause puts the start of the refill at 7000. Hence 0 at 6500,
    // and 8500 - 7000 = 1500 at 8500.
    SetDvar("player_sprintRechargePause", "2");
    Step(1000, BUTTON_SPRINT);
    Step(5000, BUTTON_SPRINT);
    Step(5050, 0);
    EXPECT_EQ(0, PM_GetSprintLeft(&ps, 6500));
    Step(6500, BUTTON_SPRINT);   // inside the pause
    EXPECT_FALSE(Sprinting());
    EXPECT_EQ(1500, PM_GetSprintLeft(&ps, 8500));
    Step(8500, BUTTON_SPRINT);
    ASSERT_TRUE(Sprinting());
    EXPECT_EQ(1500, ps.sprintState.sprintStartMaxLength);
}

TEST_F(SprintTest, BlockedSprintEndsAndAJumpCostsMeter)
{
    Step(1000, BUTTON_SPRINT);
    // The aim button is harmless to a sprint under way, whereas the PMF_SIGHT_AIMING flag keeps
    // one from starting; see the table in StartIsRefusedWhile.
    Step(2000, BUTTON_SPRINT | BUTTON_ADS, 127);   // aiming does not stop it
    EXPECT_TRUE(Sprinting());
    Step(2050, BUTTON_SPRINT, 100);   // below the forward minimum
    EXPECT_FALSE(Sprinting());
    EXPECT_EQ(0, ps.sprintState.sprintDelay);
    // 1050 ms were used, which leaves 2950. The meter was not emptied, so there is no pause and
    // one second later it holds 3950.
    EXPECT_EQ(2950, PM_GetSprintLeft(&ps, 2050));
    EXPECT_EQ(3950, PM_GetSprintLeft(&ps, 3050));

    // A fresh state drops the earlier time stamps and the button requirement, either of which
    // would spoil the second sprint.
    ps = PlayerState{};
    ps.pm_type = PM_NORMAL;
    Step(1000, BUTTON_SPRINT);
    Step(2000, BUTTON_SPRINT | BUTTON_JUMP);
    EXPECT_FALSE(Sprinting());
    // The jump came at 2000, but the end is stamped 800 ms later. The sprint thus counts as 1800
    // ms long instead of 1000, which is how the jump is charged to the meter.
    EXPECT_EQ(2800, ps.sprintState.lastSprintEnd);
}

TEST_F(SprintTest, StartIsRefusedWhile)
{
    struct Case
    {
        const char *what;
        int buttons, forward, pmFlags, pmType, waterLevel, weaponState;
        float leanf;
    };
    // Each row but the first holds sprint and spoils one condition, so a failure names its cause.
    // A forward move of 105 is still too slow to start.
    const Case cases[] = {
        {"not pressing sprint", 0, 127, 0, PM_NORMAL, 0, 0, 0},
        {"moving slowly", BUTTON_SPRINT, 105, 0, PM_NORMAL, 0, 0, 0},
        {"firing", BUTTON_SPRINT | BUTTON_ATTACK, 127, 0, PM_NORMAL, 0, 0, 0},
        {"jump held", BUTTON_SPRINT | BUTTON_JUMP, 127, 0, PM_NORMAL, 0, 0, 0},
        {"wading", BUTTON_SPRINT, 127, 0, PM_NORMAL, 2, 0, 0},
        {"on a ladder", BUTTON_SPRINT, 127, PMF_LADDER, PM_NORMAL, 0, 0, 0},
        {"aiming", BUTTON_SPRINT, 127, PMF_SIGHT_AIMING, PM_NORMAL, 0, 0, 0},
        {"forbidden", BUTTON_SPRINT, 127, PMF_NO_SPRINT, PM_NORMAL, 0, 0, 0},
        {"leaning", BUTTON_SPRINT, 127, 0, PM_NORMAL, 0, 0, 0.5f},
        {"reloading", BUTTON_SPRINT, 127, 0, PM_NORMAL, 0, 15, 0},
        {"in noclip", BUTTON_SPRINT, 127, 0, PM_NOCLIP, 0, 0, 0},
        {"dead", BUTTON_SPRINT, 127, 0, PM_DEAD, 0, 0, 0},
    };
    LoadFloor();
    for (const Case &c : cases)
    {
        // The whole state is rebuilt for each row, so nothing a previous row left behind can be
        // the reason for a refusal.
        ps = PlayerState{};
        ps.pm_flags = c.pmFlags;
        ps.pm_type = c.pmType;
        ps.waterLevel = c.waterLevel;
        ps.weaponstate = c.weaponState;
        ps.leanf = c.leanf;
        Step(1000, c.buttons, c.forward);
        EXPECT_FALSE(Sprinting()) << c.what;
    }
    // Just after a jump the weapon's state does not matter.
    ps = PlayerState{};
    // Weapon state 15 is the one that refused the sprint in the reloading row; PMF_JUMPING lifts
    // that check. This is also the case that shows a sprint can start in this setup.
    ps.pm_flags = PMF_JUMPING;
    ps.weaponstate = 15;
    Step(1000, BUTTON_SPRINT);
    EXPECT_TRUE(Sprinting());
}

TEST_F(SprintTest, LeavingNormalMovementEndsTheSprint)
{
    Step(1000, BUTTON_SPRINT);
    ps.pm_type = PM_LASTSTAND;
    Step(1500, BUTTON_SPRINT);
    EXPECT_FALSE(Sprinting());
    // Leaving normal movement at 1500 ends the sprint with 3500 ms unused, so no delay is set. The
    // button must still come up, or the held key would start a sprint again on return.
    EXPECT_EQ(0, ps.sprintState.sprintDelay);
    EXPECT_EQ(1500, ps.sprintState.lastSprintEnd);
    EXPECT_EQ(1, ps.sprintState.sprintButtonUpRequired);
}

TEST_F(SprintTest, CrouchedOrProneNeedsRoomToStand)
{
    // The player's box is 70 high standing, 50 crouched and 30 prone. The ceiling at 60 lets a
    // crouched player fit but not stand, and the one at 40 leaves room for the prone box alone. At
    // x = 600 there is no ceiling.
    mw::WorldLayout layout = EmptyLayout();
    layout.brushes.push_back(Box(-1024, -1024, -16, 1024, 1024, 0));
    layout.brushes.push_back(Box(-64, -64, 60, 64, 64, 80));    // ceiling over the crouch box
    layout.brushes.push_back(Box(236, -64, 40, 364, 64, 80));   // ceiling over the prone box only
    LoadLayout(layout);
    struct Case
    {
        float x;
        int flags;
        bool sprints;
    };
    // The rows at x = 0 and x = 300 fail for want of 70 units of height, even though sprint is
    // pressed and the stance itself is no bar: at x = 600 both stances sprint.
    const Case cases[] = {
        {0, PMF_DUCKED, false}, {0, PMF_PRONE, false},   {300, PMF_PRONE, false},
        {600, PMF_PRONE, true}, {600, PMF_DUCKED, true},
    };
    for (const Case &c : cases)
    {
        ps = PlayerState{};
        SetOrigin(c.x, 0, 0.125f);
        ps.pm_flags = c.flags;
        Step(1000, BUTTON_SPRINT);
        EXPECT_EQ(c.sprints, Sprinting()) << c.x << " flags " << c.flags;
    }
}

// ---------------------------------------------------------------------------
// The bayonet charge.

class MeleeChargeTest : public PmoveSwimTest
{
protected:
    void Step(int buttons = 0)
    {
        // The clock moves by the same 50 ms that Locals is given as the frame length. The charge's
        // remaining time is counted down by that step, so the two numbers must agree.
        ps.commandTime += 50;
        PmoveLocals pml = Locals(50);
        PM_CheckMeleeCharge(Command(buttons), &pml);
    }
    bool Charging() const { return (ps.pm_flags & PMF_MELEE_CHARGE) != 0; }
};

TEST_F(MeleeChargeTest, SpeedStopsThePlayerAtTheDistanceUnderFriction)
{
    ps.meleeChargeYaw = 90.0f;
    ps.meleeChargeDist = 100;
    Vec3 velocity;
    int time = 0;
    PM_GetMeleeChargeVelocity(&ps, &velocity, &time);
    // The speed that friction of 1200 units/s² brings to rest after distance d is sqrt(2 * 1200 *
    // d). For 100 units that is about 489.9, and stopping takes 489.9 / 1200 s, cut to 408 ms. Yaw
    // 90 points it along +y.
    const float speed = sqrtf(2.0f * 1200.0f * 100.0f);
    EXPECT_NEAR(0.0f, velocity.x, 0.01f);
    EXPECT_NEAR(speed, velocity.y, 0.01f);
    EXPECT_EQ((int)(speed / 1200.0f * 1000.0f), time);

    // A bayonet stops short of the target.
    weapontest::testWeaponDefs[2].bayonet = true;
    ps.weapon = 2;
    ps.meleeChargeYaw = 0.0f;
    PM_GetMeleeChargeVelocity(&ps, &velocity, &time);
    // The bayonet takes 65 units off the distance: 100 - 65 = 35.
    EXPECT_NEAR(sqrtf(2.0f * 1200.0f * 35.0f), velocity.x, 0.01f);
    // Already inside the stop distance: backwards, and no time.
    ps.meleeChargeDist = 30;
    // 30 - 65 = -35. The root is taken of the size and the sign put back afterwards, since a
    // negative number under the root would give NaN. The time takes the same sign, which lets a
    // caller tell that the charge is over.
    PM_GetMeleeChargeVelocity(&ps, &velocity, &time);
    EXPECT_NEAR(-sqrtf(2.0f * 1200.0f * 35.0f), velocity.x, 0.01f);
    EXPECT_LT(time, 0);
}

TEST_F(MeleeChargeTest, ChargeRunsItsTimeThenEnds)
{
    PM_StartMeleeCharge(&ps, 0.0f, 100);
    ASSERT_TRUE(Charging());
    Step();
    EXPECT_NEAR(sqrtf(240000.0f), ps.velocity[0], 0.01f);
    const int total = (int)(sqrtf(240000.0f) / 1200.0f * 1000.0f);
    EXPECT_EQ(total - 50, ps.meleeChargeTime);
    // An arbitrary value that the charge would not produce itself. If a later step computed the
    // velocity anew, the check for 10 after the loop would fail.
    ps.velocity[0] = 10.0f;   // friction's work; not recomputed while time runs
    int steps = 1;
    // The bound of 100 keeps a charge that does not end from hanging the test.
    while (Charging() && steps < 100)
    {
        Step();
        ++steps;
    }
    // A division rounded up: 408 ms in steps of 50 take (408 + 49) / 50 = 9. After eight steps 8
    // ms remain, and the ninth ends the charge.
    EXPECT_EQ((total + 49) / 50, steps);
    EXPECT_FLOAT_EQ(10.0f, ps.velocity[0]);
    EXPECT_EQ(0, ps.meleeChargeDist);
    EXPECT_EQ(0, ps.meleeChargeTime);

    // A bayonet charge follows the command's target each step and ends
    // when it is inside the stop distance.
    weapontest::testWeaponDefs[2].bayonet = true;
    ps.weapon = 2;
    PM_StartMeleeCharge(&ps, 0.0f, 200);
    pm->cmd.meleeChargeYaw = 180.0f;
    // The command's target replaces the yaw of 0 and the distance of 200 given at the start. 165 -
    // 65 = 100 units at yaw 180 gives about 489.9 along -x.
    pm->cmd.meleeChargeDist = 165;
    ps.commandTime += 50;
    PmoveLocals pml = Locals();
    PM_CheckMeleeCharge(pm.get(), &pml);
    EXPECT_NEAR(-sqrtf(2.0f * 1200.0f * 100.0f), ps.velocity[0], 0.05f);
    EXPECT_TRUE(Charging());
    // 60 is less than the 65 units of stop distance, so the remaining distance is negative and the
    // charge ends.
    pm->cmd.meleeChargeDist = 60;
    PM_CheckMeleeCharge(pm.get(), &pml);
    EXPECT_FALSE(Charging());
}

TEST_F(MeleeChargeTest, LaunchProofCapsTheRiseAndEndsTheCharge)
{
    struct Case
    {
        int dist;
        float vz;
        float expected;
    };
    // The cap on the rise is the lesser of 300 and the charge's own speed. With 100 units that
    // speed is 489.9, so 400 is cut to 300. With 10 units it is about 154.9, so 200 is cut
    // although it is under 300.
    const Case cases[] = {
        {100, 400.0f, 300.0f},                         // above the cap
        {10, 200.0f, sqrtf(2.0f * 1200.0f * 10.0f)},   // above the charge's own speed
    };
    for (const Case &c : cases)
    {
        ps = PlayerState{};
        PM_StartMeleeCharge(&ps, 0.0f, c.dist);
        ps.velocity[2] = c.vz;
        Step();
        EXPECT_NEAR(c.expected, ps.velocity[2], 0.01f) << c.dist;
        EXPECT_FALSE(Charging());
    }
    // Without the proofing the rise is kept.
    SetDvar("player_bayonetLaunchProof", "0");
    ps = PlayerState{};
    PM_StartMeleeCharge(&ps, 0.0f, 100);
    ps.velocity[2] = 400.0f;
    Step();
    EXPECT_FLOAT_EQ(400.0f, ps.velocity[2]);
    EXPECT_TRUE(Charging());
}

TEST_F(MeleeChargeTest, APlayerNotChargingKeepsALaunch)
{
    // 500 is above the 300 cap, so it would be cut if the check did not first ask whether a charge
    // is running.
    ps.velocity[2] = 500.0f;
    Step();
    EXPECT_FLOAT_EQ(500.0f, ps.velocity[2]);
}

TEST_F(MeleeChargeTest, ChargeEndsOnALadderAMantleOrOutOfNormalMovement)
{
    struct Case
    {
        int flags, pmType, eFlags;
    };
    const Case cases[] = {
        {PMF_LADDER, PM_NORMAL, 0},
        {PMF_MANTLE, PM_NORMAL, 0},
        {0, PM_NORMAL_LINKED, 0},
        {0, PM_NORMAL, EF_TURRET_DUCK},
        {0, PM_DEAD, 0},
    };
    for (const Case &c : cases)
    {
        ps = PlayerState{};
        PM_StartMeleeCharge(&ps, 45.0f, 100);
        // Added with |= because PM_StartMeleeCharge has just set PMF_MELEE_CHARGE in the same
        // field. A plain assignment would end the charge here and the test would pass without
        // testing anything.
        ps.pm_flags |= c.flags;
        ps.pm_type = c.pmType;
        ps.eFlags = c.eFlags;
        Step();
        EXPECT_FALSE(Charging()) << c.flags << " " << c.pmType << " " << c.eFlags;
        // Ending a charge clears its yaw too; it was 45.
        EXPECT_EQ(0.0f, ps.meleeChargeYaw);
    }
    ps = PlayerState{};
    PM_StartMeleeCharge(&ps, 45.0f, 100);
    // Starting with a distance of 0 cancels the charge already running.
    PM_StartMeleeCharge(&ps, 45.0f, 0);
    EXPECT_FALSE(Charging());
}

TEST_F(MeleeChargeTest, DebuggingChargesAtTheViewYaw)
{
    SetDvar("player_bayonetLaunchDebugging", "1");
    SetView(0, 30);
    Step(BUTTON_MELEE);
    // The debug dvar writes the charge into the command itself: the view's yaw and a distance of
    // 250 while melee is pressed, and a distance of 0 without it.
    EXPECT_FLOAT_EQ(30.0f, pm->cmd.meleeChargeYaw);
    EXPECT_EQ(250, pm->cmd.meleeChargeDist);
    Step(0);
    EXPECT_EQ(0, pm->cmd.meleeChargeDist);
}

// ---------------------------------------------------------------------------
// Foliage sounds.

class FoliageTest : public PmoveSwimTest
{
protected:
    void LoadBush()
    {
        mw::WorldLayout layout = EmptyLayout();
        layout.materials.push_back({"foliage", 0, 0x2});
        layout.brushes.push_back(Box(-1024, -1024, -16, 1024, 1024, 0));
        // The bush takes the index of the material just added, so that material has to be pushed
        // first and stay last until this line.
        layout.brushes.push_back(Box(-64, -64, 0, 64, 64, 48, (int16_t)(layout.materials.size() - 1)));
        LoadLayout(layout);
    }
    int Step(int now, float xyspeed)
    {
        ps.commandTime = now;
        PmoveContext *c = Command();
        c->xyspeed = xyspeed;
        // Events go into a ring of four slots: the sequence number before the call, masked with 3,
        // is the slot a new event lands in. The growth of the number is the count of sounds
        // returned.
        const int before = ps.eventSequence;
        PM_FoliageSounds(c);
        if (ps.eventSequence != before)
        {
            EXPECT_EQ(EV_FOLIAGE_SOUND, ps.events[before & 3]);
        }
        return ps.eventSequence - before;
    }
};

TEST_F(FoliageTest, IntervalFollowsTheSpeed)
{
    LoadBush();
    SetOrigin(0, 0, 0.125f);
    // With no earlier sound stored (foliageSoundTime is 0) the first step is heard at once.
    EXPECT_EQ(1, Step(10000, 180.0f));
    EXPECT_EQ(10000, ps.foliageSoundTime);
    EXPECT_EQ(0, Step(10450, 180.0f));
    EXPECT_EQ(1, Step(10500, 180.0f));   // fast: every 500 ms
    EXPECT_EQ(0, Step(11900, 40.0f));    // slow: every 1500 ms
    EXPECT_EQ(1, Step(12000, 40.0f));
    // 110 lies midway between the speed limits 40 and 180, so the interval is midway between 1500
    // and 500 ms. Only 900 ms have passed since 12000.
    EXPECT_EQ(0, Step(12900, 110.0f));   // half way: 1000 ms
    EXPECT_EQ(1, Step(13000, 110.0f));
    EXPECT_EQ(1, Step(13500, 1000.0f));   // above the maximum: the fast interval
}

TEST_F(FoliageTest, StandingStillResetsOnlyAfterTheResetInterval)
{
    LoadBush();
    SetOrigin(0, 0, 0.125f);
    EXPECT_EQ(1, Step(10000, 180.0f));
    EXPECT_EQ(0, Step(10400, 10.0f));
    // A short stop keeps the stamp, so stopping and starting again cannot bring the next sound
    // early. After 600 ms it is cleared, and the next step counts as a first one.
    EXPECT_EQ(10000, ps.foliageSoundTime);
    EXPECT_EQ(0, Step(10600, 10.0f));
    EXPECT_EQ(0, ps.foliageSoundTime);
}

TEST_F(FoliageTest, NoSoundOutsideFoliageOrWithEqualSpeedLimits)
{
    LoadBush();
    SetOrigin(300, 0, 0.125f);
    EXPECT_EQ(0, Step(10000, 180.0f));
    EXPECT_EQ(0, ps.foliageSoundTime);
    // Equal limits must not divide by zero: the fast interval applies.
    SetDvar("bg_foliagesnd_maxspeed", "40");
    SetOrigin(0, 0, 0.125f);
    EXPECT_EQ(1, Step(10000, 40.0f));
    EXPECT_EQ(1, Step(10500, 40.0f));
}
}   // namespace
