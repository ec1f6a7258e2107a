// Aiming: the sight button and fraction, holding breath, the hip spread
// scale and its override, the spread of each stance, and recoil with its own
// generator.
#include <gtest/gtest.h>

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <memory>

#include "tests/support/weapon_table.h"
#include "core/core.h"
#include "gameshared/weapon/bg_weapons_local.h"
#include "gameshared/gameshared.h"

namespace
{
const int kGun = 5;

// Each test starts with one sighted gun in the table and a player who holds it, standing on the
// ground with ten rounds loaded. The tests change single fields and call one update at a time.
class BgWeaponAimTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        BG_RegisterDvars();
        // The table is reset before the gun's fields are filled in, so nothing a former test wrote
        // to the weapon remains.
        weapontest::ResetTestWeaponTable();
        def = &weapontest::testWeaponDefs[kGun];
        def->internalName = "testgun";
        def->aimDownSight = 1;
        // The scales are shares of the way per millisecond: 200 ms to raise the sight and 100 ms
        // to lower it. A step of 0.05 s therefore moves it 0.25 in or 0.5 out, which the expected
        // fractions below rest on.
        def->adsTransInTimeScale = 1.0f / 200.0f;
        def->adsTransOutTimeScale = 1.0f / 100.0f;
        // The clip is found through this index, so it has to agree with the ammoclip slot that the
        // fixture and the sight button table fill.
        def->clipIndex = 3;
        pm.reset(new PmoveContext());
        memset(&ps, 0, sizeof(ps));
        ps.weapon = kGun;
        // 1022 stands for being on the ground; the spread tests use 1023 for a player in the air.
        ps.groundEntityNum = 1022;
        ps.speed = 190;
        ps.viewHeightCurrent = 60.0f;
        ps.ammoclip[3] = 10;
        ps.commandTime = 1000;
        // The context only points at the player state, so a test may change ps directly and the
        // next update sees it.
        pm->ps = &ps;
        pm->cmd.weapon = kGun;
    }
    // Dvars are shared by the whole process, so a test that changes another one should add its
    // name here.
    void TearDown() override
    {
        for (const char *name :
             {"player_adsExitDelay", "player_scopeExitOnDamage", "player_breath_hold_time", "player_breath_gasp_time",
              "perk_weapSpreadMultiplier", "bg_aimSpreadMoveSpeedThreshold"})
            Dvar_Reset(Dvar_FindVar(name), DVAR_SOURCE_INTERNAL);
    }
    int CountEvents(int event) const
    {
        // Looks at four slots at most and, while fewer events have been raised, only at those in
        // use, so that the zeroed slots do not count as events.
        int count = 0;
        for (int i = 0; i < 4 && i < ps.eventSequence; ++i)
            count += ps.events[i] == event;
        return count;
    }
    WeaponDef *def = nullptr;
    std::unique_ptr<PmoveContext> pm;
    PlayerState ps;
};

// ---------------------------------------------------------------------------
// The sight button

TEST_F(BgWeaponAimTest, AdsButtonAimsOnlyWhenTheWeaponAndStateAllowIt)
{
    // Each row starts from "ready" and changes what its label says. Reloading and firing do not
    // refuse the request itself; whether the sight really goes up then is up to
    // BG_UpdateAdsFraction. Water level 3 refuses a walking player but not a linked one, and an
    // empty clip refuses only with noAdsWhenMagEmpty set.
    const struct
    {
        const char *what;
        int pmType;
        int waterLevel;
        int state;
        int weapFlags;
        int aimDownSight;
        int noAdsWhenMagEmpty;
        int clip;
        bool aims;
    } cases[] = {
        {"ready", 0, 0, WEAPON_READY, 0, 1, 0, 10, true},
        {"firing", 0, 0, WEAPON_FIRING, 0, 1, 0, 10, true},
        {"reloading", 0, 0, WEAPON_RELOADING, 0, 1, 0, 10, true},
        {"no sight", 0, 0, WEAPON_READY, 0, 0, 0, 10, false},
        {"under water", 0, 3, WEAPON_READY, 0, 1, 0, 10, false},
        {"under water, linked", 1, 3, WEAPON_READY, 0, 1, 0, 10, true},
        {"raising", 0, 0, WEAPON_RAISING, 0, 1, 0, 10, false},
        {"dropping quickly", 0, 0, WEAPON_DROPPING_QUICK, 0, 1, 0, 10, false},
        {"melee", 0, 0, WEAPON_MELEE_INIT, 0, 1, 0, 10, false},
        {"offhand end", 0, 0, WEAPON_OFFHAND_END, 0, 1, 0, 10, false},
        {"detonating", 0, 0, WEAPON_DETONATING, 0, 1, 0, 10, true},
        {"refused", 0, 0, WEAPON_READY, WEAPFLAG_ADS_REFUSED, 1, 0, 10, false},
        {"empty mag refused", 0, 0, WEAPON_READY, 0, 1, 1, 0, false},
        {"empty mag allowed", 0, 0, WEAPON_READY, 0, 1, 0, 0, true},
        {"loaded mag", 0, 0, WEAPON_READY, 0, 1, 1, 1, true},
        {"noclip", 2, 0, WEAPON_READY, 0, 1, 0, 10, false},
        {"frozen", 5, 0, WEAPON_READY, 0, 1, 0, 10, false},
        {"last stand", 6, 0, WEAPON_READY, 0, 1, 0, 10, true},
        {"dead", 8, 0, WEAPON_READY, 0, 1, 0, 10, false},
        {"dead linked", 9, 0, WEAPON_READY, 0, 1, 0, 10, false},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        ps.pm_type = c.pmType;
        ps.waterLevel = c.waterLevel;
        ps.weaponstate = c.state;
        ps.weapFlags = c.weapFlags;
        ps.ammoclip[3] = c.clip;
        def->aimDownSight = c.aimDownSight;
        def->noAdsWhenMagEmpty = c.noAdsWhenMagEmpty;
        ps.pm_flags = PMF_SIGHT_AIMING;   // last step's request is cleared first
        pm->cmd.buttons = BUTTON_ADS;
        BG_UpdateAdsButton(pm.get());
        EXPECT_EQ(c.aims, (ps.pm_flags & PMF_SIGHT_AIMING) != 0);
        // Letting go must clear the request in every row, including those that had just aimed.
        pm->cmd.buttons = 0;
        BG_UpdateAdsButton(pm.get());
        EXPECT_EQ(0, ps.pm_flags & PMF_SIGHT_AIMING);
    }
}

// Pressing the button anew aims and holds the player still even while the stick is pushed. With
// the button already held, movement wins and the aim ends, unless a scope is on its way up; then
// the aim stays, without the flag that holds the player.
TEST_F(BgWeaponAimTest, AProneAimHoldsThePlayerWhenFreshOrStill)
{
    const struct
    {
        const char *what;
        bool heldBefore;
        int forward;
        bool scoped;
        // The flags expected on top of PMF_PRONE, which has to survive in every row.
        int flags;
    } cases[] = {
        {"fresh press while crawling", false, 100, false, PMF_SIGHT_AIMING | PMF_PRONE_HELD_STILL},
        {"held and still", true, 0, false, PMF_SIGHT_AIMING | PMF_PRONE_HELD_STILL},
        {"held while crawling", true, 100, false, 0},
        {"scope up while crawling", true, 100, true, PMF_SIGHT_AIMING},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        ps.pm_flags = PMF_PRONE;
        def->adsOverlayReticle = c.scoped;
        // Partway up is enough for the scoped row: the scope does not have to be fully raised to
        // keep the aim.
        ps.fWeaponPosFrac = c.scoped ? 0.5f : 0.0f;
        // What counts as a fresh press is decided by the previous command, so the button is set
        // there for the held rows.
        pm->oldcmd.buttons = c.heldBefore ? BUTTON_ADS : 0;
        pm->cmd.buttons = BUTTON_ADS;
        pm->cmd.forwardmove = (int8_t)c.forward;
        BG_UpdateAdsButton(pm.get());
        // The whole word is compared, so a flag that should not be there fails the row as well.
        EXPECT_EQ(PMF_PRONE | c.flags, ps.pm_flags);
    }
}

TEST_F(BgWeaponAimTest, SprintButtonCancelsAimingUnlessAScopeIsHeldSteady)
{
    // Aiming, the sprint button cancels it and tells the client once.
    ps.pm_flags = PMF_SIGHT_AIMING;
    pm->cmd.buttons = BUTTON_ADS | BUTTON_ADS_CANCEL;
    BG_UpdateAdsButton(pm.get());
    EXPECT_EQ(0, ps.pm_flags & PMF_SIGHT_AIMING);
    EXPECT_EQ(1, CountEvents(EV_RESET_ADS));

    // Sprinting with nothing to cancel raises nothing.
    pm->cmd.buttons = BUTTON_ADS_CANCEL;
    BG_UpdateAdsButton(pm.get());
    // The total is compared and not the number of one event, so an event of any kind would show.
    // It stays at the 1 of the cancel above.
    EXPECT_EQ(1, ps.eventSequence);

    // A raised scope with hold breath keeps aiming.
    def->adsOverlayReticle = 1;
    // The exception needs all of this together: a scope overlay, the sight fully up and the hold
    // breath button. The first part of the test has none of them and is cancelled.
    ps.fWeaponPosFrac = 1.0f;
    pm->cmd.buttons = BUTTON_ADS | BUTTON_ADS_CANCEL | BUTTON_HOLD_BREATH;
    BG_UpdateAdsButton(pm.get());
    EXPECT_NE(0, ps.pm_flags & PMF_SIGHT_AIMING);
    EXPECT_EQ(1, ps.eventSequence);
}

TEST_F(BgWeaponAimTest, ResetAdsEndsTheRequestAndLetsTheSightMoveOut)
{
    ps.pm_flags = PMF_SIGHT_AIMING | PMF_PRONE;
    ps.fWeaponPosFrac = 1.0f;
    BG_ResetAds(&ps);
    // Only the aiming request is taken away; the stance flag stays.
    EXPECT_EQ(PMF_PRONE, ps.pm_flags);
    EXPECT_EQ(1, CountEvents(EV_RESET_ADS));
    // The sight stays where it is; the fraction takes it out at the weapon's rate.
    EXPECT_EQ(1.0f, ps.fWeaponPosFrac);
    // 50 ms at 1/100 per millisecond lowers the sight by 0.5.
    BG_UpdateAdsFraction(pm.get(), 0.05f);
    EXPECT_FLOAT_EQ(0.5f, ps.fWeaponPosFrac);
}

// ---------------------------------------------------------------------------
// The sight's position

TEST_F(BgWeaponAimTest, AdsFractionMovesInAndOutAtTheWeaponsRatesWithinZeroToOne)
{
    ps.pm_flags = PMF_SIGHT_AIMING;
    // 50 ms at 1/200 per millisecond is 0.25.
    BG_UpdateAdsFraction(pm.get(), 0.05f);
    EXPECT_FLOAT_EQ(0.25f, ps.fWeaponPosFrac);
    // 200 ms would add 1.0 to the 0.25; the result is cut to exactly 1, which other code can then
    // compare for equality.
    BG_UpdateAdsFraction(pm.get(), 0.2f);
    EXPECT_EQ(1.0f, ps.fWeaponPosFrac);
    ps.pm_flags = 0;
    BG_UpdateAdsFraction(pm.get(), 0.05f);
    EXPECT_FLOAT_EQ(0.5f, ps.fWeaponPosFrac);
    // 200 ms would lower it by 2.0, so it stops at exactly 0.
    BG_UpdateAdsFraction(pm.get(), 0.2f);
    EXPECT_EQ(0.0f, ps.fWeaponPosFrac);

    // A weapon without a sight stays at the hip.
    def->aimDownSight = 0;
    ps.pm_flags = PMF_SIGHT_AIMING;
    ps.fWeaponPosFrac = 0.5f;
    // Any value but 0 will do: it shows that the pending exit delay is dropped along with the
    // fraction.
    ps.adsDelayTime = 1234;
    BG_UpdateAdsFraction(pm.get(), 0.05f);
    EXPECT_EQ(0.0f, ps.fWeaponPosFrac);
    EXPECT_EQ(0, ps.adsDelayTime);
}

TEST_F(BgWeaponAimTest, TheSightIsLoweredWhileReloadingAndRechambering)
{
    // All rows keep the request set, so a sight that goes down does so because of the weapon's
    // state. A segmented reload may raise it only in its end state, and a rechamber only with
    // rechamberWhileAds.
    const struct
    {
        const char *what;
        int segmented;
        int state;
        int weaponTime;
        int rechamberWhileAds;
        bool wanted;
    } cases[] = {
        {"reload, long left", 0, WEAPON_RELOADING, 500, 0, false},
        {"reload, near its end", 0, WEAPON_RELOADING, 100, 0, true},
        {"segmented reload", 1, WEAPON_RELOADING, 100, 0, false},
        {"segmented reload start", 1, WEAPON_RELOAD_START_INTERUPT, 100, 0, false},
        {"segmented reload end, long left", 1, WEAPON_RELOAD_END, 500, 0, false},
        {"segmented reload end, near its end", 1, WEAPON_RELOAD_END, 100, 0, true},
        {"rechamber", 0, WEAPON_RECHAMBERING, 100, 0, false},
        {"rechamber while aimed", 0, WEAPON_RECHAMBERING, 100, 1, true},
    };
    // The sight may come up again once the time left is within 200 ms: the rows with 100 left
    // raise it, those with 500 do not.
    def->adsReloadTransTime = 200;
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        def->segmentedReload = c.segmented;
        def->rechamberWhileAds = c.rechamberWhileAds;
        ps.weaponstate = c.state;
        ps.weaponTime = c.weaponTime;
        ps.pm_flags = PMF_SIGHT_AIMING;
        // Starting halfway leaves room both ways: the 10 ms step gives 0.55 when the sight rises
        // and 0.4 when it falls.
        ps.fWeaponPosFrac = 0.5f;
        BG_UpdateAdsFraction(pm.get(), 0.01f);
        EXPECT_EQ(c.wanted, ps.fWeaponPosFrac > 0.5f);
    }

    // An aimed-fire weapon raises its sight for the shot it waits to fire.
    def->adsFire = 1;
    ps.weaponstate = WEAPON_FIRING;
    ps.weaponDelay = 50;
    // There is no request from the player here; the shot still waiting in weaponDelay is what
    // raises the sight.
    ps.pm_flags = 0;
    ps.fWeaponPosFrac = 0.5f;
    BG_UpdateAdsFraction(pm.get(), 0.01f);
    EXPECT_GT(ps.fWeaponPosFrac, 0.5f);
}

TEST_F(BgWeaponAimTest, ExitDelayKeepsAFullAimUpForItsTime)
{
    Dvar_SetIntByName("player_adsExitDelay", 100);
    ps.fWeaponPosFrac = 1.0f;
    ps.pm_flags = 0;
    // The first step without a request does not lower a full aim but notes when it may fall: 1000
    // + 100 = 1100.
    BG_UpdateAdsFraction(pm.get(), 0.05f);
    EXPECT_EQ(1.0f, ps.fWeaponPosFrac);
    EXPECT_EQ(1100, ps.adsDelayTime);
    ps.commandTime = 1050;
    BG_UpdateAdsFraction(pm.get(), 0.05f);
    EXPECT_EQ(1.0f, ps.fWeaponPosFrac);
    // The end of the delay is not part of it: at 1100 exactly the sight already falls, by the 0.5
    // of a 50 ms step.
    ps.commandTime = 1100;
    BG_UpdateAdsFraction(pm.get(), 0.05f);
    EXPECT_FLOAT_EQ(0.5f, ps.fWeaponPosFrac);
    BG_UpdateAdsFraction(pm.get(), 0.01f);
    EXPECT_EQ(0, ps.adsDelayTime);   // the next full aim counts again
}

TEST_F(BgWeaponAimTest, DamageDropsAScopeWhenTheSettingAsks)
{
    def->adsOverlayReticle = 1;
    ps.pm_flags = PMF_SIGHT_AIMING;
    ps.fWeaponPosFrac = 1.0f;
    // A count above 0 marks the player as hurt in this step; the request stays set, so only the
    // damage can bring the sight down.
    ps.damageCount = 10;
    BG_UpdateAdsFraction(pm.get(), 0.01f);
    EXPECT_EQ(1.0f, ps.fWeaponPosFrac);   // off by default
    Dvar_SetBoolByName("player_scopeExitOnDamage", true);
    BG_UpdateAdsFraction(pm.get(), 0.01f);
    // The scope goes at once. At the weapon's rate a 10 ms step would have left it at 0.9.
    EXPECT_EQ(0.0f, ps.fWeaponPosFrac);
    EXPECT_EQ(1, CountEvents(EV_RESET_ADS));
}

// ---------------------------------------------------------------------------
// Holding breath

TEST_F(BgWeaponAimTest, BreathIsHeldForItsTimeThenTheGaspWaitsItOut)
{
    // The dvars are in seconds and the timer in milliseconds: 200 to hold and 100 more for the
    // gasp.
    Dvar_SetFloatByName("player_breath_hold_time", 0.2f);
    Dvar_SetFloatByName("player_breath_gasp_time", 0.1f);
    def->adsOverlayReticle = 1;
    ps.fWeaponPosFrac = 1.0f;
    ps.holdBreathScale = 1.0f;
    pm->cmd.buttons = BUTTON_HOLD_BREATH;
    BG_UpdateHoldBreath(pm.get(), 100);
    EXPECT_NE(0, ps.weapFlags & WEAPFLAG_HOLDING_BREATH);
    EXPECT_EQ(100, ps.holdBreathTimer);
    EXPECT_LT(ps.holdBreathScale, 1.0f);
    // The timer is now at 200, the hold time itself, and the breath is still held: only going past
    // it ends the hold.
    BG_UpdateHoldBreath(pm.get(), 100);
    EXPECT_NE(0, ps.weapFlags & WEAPFLAG_HOLDING_BREATH);
    // Past the hold time: a gasp for the hold plus gasp time.
    BG_UpdateHoldBreath(pm.get(), 50);
    EXPECT_EQ(0, ps.weapFlags & WEAPFLAG_HOLDING_BREATH);
    // At 250 the hold is over. The timer is set to 200 + 100 = 300 and from here on counts down,
    // where it counted up before.
    EXPECT_EQ(300, ps.holdBreathTimer);
    // The button still held does not start again until the timer is back at 0.
    BG_UpdateHoldBreath(pm.get(), 100);
    EXPECT_EQ(0, ps.weapFlags & WEAPFLAG_HOLDING_BREATH);
    EXPECT_EQ(200, ps.holdBreathTimer);
    // 250 is more than the 200 left, so the timer stops at 0 and does not go negative.
    BG_UpdateHoldBreath(pm.get(), 250);
    EXPECT_EQ(0, ps.holdBreathTimer);
    // Only the step after the timer reached 0 starts a new hold, without the button having been
    // released.
    BG_UpdateHoldBreath(pm.get(), 10);
    EXPECT_NE(0, ps.weapFlags & WEAPFLAG_HOLDING_BREATH);
}

TEST_F(BgWeaponAimTest, NoBreathIsHeldWithoutAScopedAimOrHoldTime)
{
    // Each of the first four rows takes away one condition of a steady aim; the last leaves them
    // all met but sets a hold time of 0.
    const struct
    {
        const char *what;
        float frac;
        int scoped;
        int weaponClass;
        int buttons;
        float holdTime;
    } cases[] = {
        {"not fully aimed", 0.9f, 1, WEAPCLASS_RIFLE, BUTTON_HOLD_BREATH, 4.5f},
        {"no scope", 1.0f, 0, WEAPCLASS_RIFLE, BUTTON_HOLD_BREATH, 4.5f},
        {"an item", 1.0f, 1, WEAPCLASS_ITEM, BUTTON_HOLD_BREATH, 4.5f},
        {"no button", 1.0f, 1, WEAPCLASS_RIFLE, 0, 4.5f},
        {"no hold time", 1.0f, 1, WEAPCLASS_RIFLE, BUTTON_HOLD_BREATH, 0.0f},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        Dvar_SetFloatByName("player_breath_hold_time", c.holdTime);
        ps.fWeaponPosFrac = c.frac;
        def->adsOverlayReticle = c.scoped;
        def->weaponClass = c.weaponClass;
        pm->cmd.buttons = c.buttons;
        // The flag is set beforehand, so the rows show that an update ends a hold in progress and
        // does not merely fail to start one.
        ps.weapFlags = WEAPFLAG_HOLDING_BREATH;
        ps.holdBreathTimer = 0;
        BG_UpdateHoldBreath(pm.get(), 50);
        EXPECT_EQ(0, ps.weapFlags & WEAPFLAG_HOLDING_BREATH);
        EXPECT_EQ(0, ps.holdBreathTimer);
    }
    // The fixture zeroes the scale, so this 1.0 was written by the updates.
    EXPECT_EQ(1.0f, ps.holdBreathScale);   // no hold time: no waver change
}

// ---------------------------------------------------------------------------
// The hip spread scale

TEST_F(BgWeaponAimTest, NoDecayRateKeepsTheScaleAtZero)
{
    // A decay rate of 0 switches the whole scale off: even in the air, where it would grow, a
    // scale left over from before goes to 0.
    def->hipSpreadDecayRate = 0.0f;
    def->hipSpreadMoveAdd = 5.0f;
    ps.aimSpreadScale = 200.0f;
    ps.groundEntityNum = 1023;
    BG_UpdateAimSpreadScale(pm.get(), 50, 0.05f);
    EXPECT_EQ(0.0f, ps.aimSpreadScale);
}

TEST_F(BgWeaponAimTest, ScaleDecaysByStanceAndGrowsAtTheHipWithinZeroTo255)
{
    def->hipSpreadDecayRate = 2.0f;
    def->hipSpreadDuckedDecay = 1.5f;
    def->hipSpreadProneDecay = 3.0f;
    def->hipSpreadMoveAdd = 2.0f;
    def->hipSpreadTurnAdd = 1.0f;
    // A step either grows or decays. Crouched, the decay is 25.5 x 1.5 = 38.25; prone it is 25.5 x
    // 3 = 76.5. Movement counts only with both input and enough speed. In the last row the full
    // aim drops all growth, but decay in the air is half as fast: 100 - 12.75 = 87.25.
    const struct
    {
        const char *what;
        int pmFlags;
        int ground;
        float frac;
        float start;
        int yawChange;   // command angle units
        float velocity;
        int forward;
        float expected;
    } cases[] = {
        // decay 2 x 0.05 s x 255 = 25.5 per step, by stance
        {"standing", 0, 1022, 0.0f, 100.0f, 0, 0.0f, 0, 74.5f},
        {"crouched", PMF_DUCKED, 1022, 0.0f, 100.0f, 0, 0.0f, 0, 61.75f},
        {"prone", PMF_PRONE, 1022, 0.0f, 100.0f, 0, 0.0f, 0, 23.5f},
        {"fully aimed", 0, 1022, 1.0f, 100.0f, 0, 0.0f, 0, 74.5f},
        {"never below 0", 0, 1022, 1.0f, 10.0f, 0, 0.0f, 0, 0.0f},
        // in the air: 2.56 x 0.05 x 255 = 32.64 of growth
        {"in the air", 0, 1023, 0.0f, 100.0f, 0, 0.0f, 0, 132.64f},
        // moving at 190 of 190: 2 x 0.05 x 255
        {"moving", 0, 1022, 0.0f, 100.0f, 0, 190.0f, 127, 125.5f},
        {"moving without input", 0, 1022, 0.0f, 100.0f, 0, 190.0f, 0, 74.5f},
        {"moving slowly", 0, 1022, 0.0f, 100.0f, 0, 10.0f, 127, 74.5f},
        // 90 degrees of yaw: 1 x 0.01 / 0.05 x 90 x 0.05 x 255
        {"turning", 0, 1022, 0.0f, 100.0f, 16384, 0.0f, 0, 255.0f},
        {"turning across the wrap", 0, 1022, 0.0f, 0.0f, 65536 - 182, 0.0f, 0, 2.55f},
        {"fully aimed ignores movement", 0, 1023, 1.0f, 100.0f, 16384, 190.0f, 127, 87.25f},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        ps.pm_flags = c.pmFlags;
        ps.groundEntityNum = c.ground;
        ps.fWeaponPosFrac = c.frac;
        ps.aimSpreadScale = c.start;
        ps.velocity[0] = c.velocity;
        // The old yaw is 0, so yawChange is the turn itself. 16384 of 65536 units are 90 degrees;
        // 65536 - 182 must be read as about one degree the short way round and not as nearly a
        // full circle.
        pm->oldcmd.angles[1] = 0;
        pm->cmd.angles[1] = c.yawChange;
        pm->cmd.forwardmove = (int8_t)c.forward;
        // The same step in both units, 50 ms and 0.05 s; they have to agree.
        BG_UpdateAimSpreadScale(pm.get(), 50, 0.05f);
        // The tolerance also covers the wrap row: 182 units are slightly less than one degree.
        EXPECT_NEAR(c.expected, ps.aimSpreadScale, 0.05f);
    }
}

TEST_F(BgWeaponAimTest, NoBaseSpeedLeavesTheMoveShareOut)
{
    def->hipSpreadDecayRate = 2.0f;
    def->hipSpreadMoveAdd = 2.0f;
    // The share of movement is velocity over this speed, so a 0 would be a division by zero. It is
    // left out and the plain decay remains: 100 - 25.5 = 74.5.
    ps.speed = 0;
    ps.velocity[0] = 190.0f;
    pm->cmd.forwardmove = 127;
    ps.aimSpreadScale = 100.0f;
    BG_UpdateAimSpreadScale(pm.get(), 50, 0.05f);
    EXPECT_FLOAT_EQ(74.5f, ps.aimSpreadScale);
}

TEST_F(BgWeaponAimTest, OverrideScalesBackIntoTheStanceRange)
{
    def->hipSpreadDecayRate = 1.0f;
    def->hipSpreadStandMin = 2.0f;
    def->hipSpreadMax = 10.0f;
    ps.spreadOverrideState = 1;
    ps.spreadOverride = 6;   // c = (6 - 2) / (10 - 2) = 0.5
    ps.aimSpreadScale = 255.0f;
    // Falls by 0.05 / 0.5 x 1 x 255 = 25.5; 0.5 x 229.5 is below 255: the
    // override ends with the scale in the stance's terms.
    BG_UpdateAimSpreadScale(pm.get(), 50, 0.05f);
    EXPECT_EQ(0, ps.spreadOverrideState);
    EXPECT_FLOAT_EQ(114.75f, ps.aimSpreadScale);

    // A wider override holds while its share of the scale is over 255.
    ps.spreadOverrideState = 1;
    // (26 - 2) / (10 - 2) = 3, so the fall is slower, 0.05 / 3 x 255 = 4.25. The share 3 x 250.75
    // = 752.25 is well above 255 and the override goes on.
    ps.spreadOverride = 26;   // c = 3
    ps.aimSpreadScale = 255.0f;
    BG_UpdateAimSpreadScale(pm.get(), 50, 0.05f);
    EXPECT_EQ(1, ps.spreadOverrideState);
    EXPECT_FLOAT_EQ(255.0f - 4.25f, ps.aimSpreadScale);
}

TEST_F(BgWeaponAimTest, OverrideWithNoShareToScaleByEndsAtOnce)
{
    def->hipSpreadDecayRate = 1.0f;
    // The override divides by (override - min) / (max - min). The rows make that range empty, the
    // share 0, the share negative, and the share as small as 1 / 100000, where the fall in one
    // step would be enormous.
    const struct
    {
        const char *what;
        float min;
        float max;
        int override;
    } cases[] = {
        {"no range", 4.0f, 4.0f, 8},
        {"override at the minimum", 2.0f, 10.0f, 2},
        {"override below the minimum", 2.0f, 10.0f, 1},
        {"a sliver of the range", 0.0f, 100000.0f, 1},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        def->hipSpreadStandMin = c.min;
        def->hipSpreadMax = c.max;
        ps.spreadOverrideState = 1;
        ps.spreadOverride = c.override;
        ps.aimSpreadScale = 100.0f;
        BG_UpdateAimSpreadScale(pm.get(), 50, 0.05f);
        EXPECT_EQ(0, ps.spreadOverrideState);
        // The normal hip decay of the step, and a number within range.
        EXPECT_FLOAT_EQ(100.0f - 12.75f, ps.aimSpreadScale);
    }
}

// ---------------------------------------------------------------------------
// Spread

TEST_F(BgWeaponAimTest, SpreadFollowsTheEyeHeightBetweenStances)
{
    def->hipSpreadStandMin = 2.0f;
    def->hipSpreadDuckedMin = 1.0f;
    def->hipSpreadProneMin = 0.5f;
    def->hipSpreadMax = 10.0f;
    def->hipSpreadDuckedMax = 6.0f;
    def->hipSpreadProneMax = 3.0f;
    // 60, 40 and 11 are the eye heights of standing, crouching and prone, where the stance's own
    // values hold. 50 and 25.5 lie halfway between two of them and give the mean: (2 + 1) / 2 =
    // 1.5 and (10 + 6) / 2 = 8.
    const struct
    {
        float height;
        float min;
        float max;
    } cases[] = {
        {60.0f, 2.0f, 10.0f}, {50.0f, 1.5f, 8.0f}, {40.0f, 1.0f, 6.0f}, {11.0f, 0.5f, 3.0f}, {25.5f, 0.75f, 4.5f},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.height);
        ps.viewHeightCurrent = c.height;
        float minSpread = -1.0f, maxSpread = -1.0f;
        BG_GetSpreadForWeapon(&ps, def, &minSpread, &maxSpread);
        EXPECT_FLOAT_EQ(c.min, minSpread);
        EXPECT_FLOAT_EQ(c.max, maxSpread);
    }

    float minSpread, maxSpread;
    ps.viewHeightCurrent = 60.0f;
    ps.spreadOverride = 20;
    // In state 1 the override replaces only the maximum; the minimum is still the stance's 2.
    ps.spreadOverrideState = 1;
    BG_GetSpreadForWeapon(&ps, def, &minSpread, &maxSpread);
    EXPECT_FLOAT_EQ(2.0f, minSpread);
    EXPECT_FLOAT_EQ(20.0f, maxSpread);
    // The perk scales both ends, the overridden maximum included: 2 x 0.5 = 1 and 20 x 0.5 = 10.
    ps.perks = 1u << 2;   // specialty_bulletaccuracy
    Dvar_SetFloatByName("perk_weapSpreadMultiplier", 0.5f);
    BG_GetSpreadForWeapon(&ps, def, &minSpread, &maxSpread);
    EXPECT_FLOAT_EQ(1.0f, minSpread);
    EXPECT_FLOAT_EQ(10.0f, maxSpread);
    // In state 2 the override is both ends, and the perk, still set, no longer scales it.
    ps.spreadOverrideState = 2;
    BG_GetSpreadForWeapon(&ps, def, &minSpread, &maxSpread);
    EXPECT_FLOAT_EQ(20.0f, minSpread);
    EXPECT_FLOAT_EQ(20.0f, maxSpread);
}

// ---------------------------------------------------------------------------
// Recoil

TEST_F(BgWeaponAimTest, RecoilGeneratorIsTheCLibraryFormOnItsOwnSeed)
{
    BG_SetRecoilRandomSeed(1);
    // The well-known sequence of seed x 214013 + 2531011, returning bits 16 to 30. From seed 1 the
    // first state is 2745024, and 2745024 / 65536 is 41.
    const int expected[] = {41, 18467, 6334, 26500, 19169};
    for (int value : expected)
        EXPECT_EQ(value, BG_RecoilRandom());
    // The host's generator does not move it.
    BG_SetRecoilRandomSeed(1);
    // Seeding and drawing from the host's rand between the two calls would shift the result if
    // both shared one state.
    srand(7);
    (void)rand();
    EXPECT_EQ(41, BG_RecoilRandom());
}

TEST_F(BgWeaponAimTest, RecoilDrawsViewThenGunKickFromTheAimsRanges)
{
    def->hipViewKickPitchMin = 1.0f;
    def->hipViewKickPitchMax = 3.0f;
    def->hipViewKickYawMin = -1.0f;
    def->hipViewKickYawMax = 1.0f;
    def->adsViewKickPitchMin = 0.25f;
    def->adsViewKickPitchMax = 0.5f;
    def->hipGunKickPitchMin = 10.0f;
    def->hipGunKickPitchMax = 20.0f;
    def->adsGunKickPitchMin = 100.0f;
    def->adsGunKickPitchMax = 200.0f;
    def->hipGunKickReducedKickPercent = 50.0f;
    def->adsGunKickReducedKickPercent = 20.0f;
    // The first four draws from seed 1 as shares from 0 up to but not including 1. They are used
    // in this order: view pitch, view yaw, gun pitch, gun yaw. An added or swapped draw would
    // change every later value.
    const float r[4] = {41 / 32768.0f, 18467 / 32768.0f, 6334 / 32768.0f, 26500 / 32768.0f};

    // The two kicks change over at different points. The view kick uses the sight's ranges only at
    // a full aim, the gun kick as soon as the sight leaves the hip: at 0.5 the view still has the
    // hip range and the gun the sight's.
    const struct
    {
        const char *what;
        float frac;
        int restrictKick;
        float viewPitch;
        float gunPitch;
        // The kick is reduced while weaponRestrictKickTime is above 0, to 50 percent at the hip
        // and 20 percent when fully aimed.
        float scale;
    } cases[] = {
        {"hip", 0.0f, 0, 1.0f + 2.0f * r[0], 10.0f + 10.0f * r[2], 1.0f},
        {"hip, reduced kick", 0.0f, 1, 1.0f + 2.0f * r[0], 10.0f + 10.0f * r[2], 0.5f},
        {"raising the sight", 0.5f, 0, 1.0f + 2.0f * r[0], 100.0f + 100.0f * r[2], 1.0f},
        {"fully aimed, reduced kick", 1.0f, 5, 0.25f + 0.25f * r[0], 100.0f + 100.0f * r[2], 0.2f},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        ps.fWeaponPosFrac = c.frac;
        ps.weaponRestrictKickTime = c.restrictKick;
        // Seeding again for each row makes all of them draw the same four numbers.
        BG_SetRecoilRandomSeed(1);
        // The two outputs differ: the view kick is overwritten, so the 9s must vanish, while the
        // gun kick is added to the 1, 2, 3 already there.
        Vec3 view = {9, 9, 9};
        Vec3 gun = {1, 2, 3};
        BG_WeaponFireRecoil(&ps, &view, &gun);
        // The view pitch is the drawn value negated.
        EXPECT_FLOAT_EQ(-c.viewPitch * c.scale, view.x);
        // The sight's view yaw range is left at zero, so the fully aimed row has no yaw that could
        // be traced back to the second draw.
        if (c.frac < 1.0f)
        {
            EXPECT_FLOAT_EQ((-1.0f + 2.0f * r[1]) * c.scale, view.y);
            // The roll has no draw of its own; it is minus half of the yaw.
            EXPECT_FLOAT_EQ(-0.5f * (-1.0f + 2.0f * r[1]) * c.scale, view.z);
        }
        EXPECT_FLOAT_EQ(1.0f + c.gunPitch * c.scale, gun.x);
        EXPECT_FLOAT_EQ(2.0f, gun.y);   // zero yaw ranges add nothing
        EXPECT_EQ(3.0f, gun.z);
    }

    // A gas weapon without pitch kick still kicks a little.
    def->weaponType = WEAPTYPE_GAS;
    // With both ends at 0 the draw can only give 0, so the 0.001 comes from the gas weapon's own
    // minimum.
    def->hipViewKickPitchMin = def->hipViewKickPitchMax = 0.0f;
    ps.fWeaponPosFrac = 0.0f;
    Vec3 view, gun = {};
    BG_WeaponFireRecoil(&ps, &view, &gun);
    EXPECT_FLOAT_EQ(-0.001f, view.x);
}
}   // namespace
