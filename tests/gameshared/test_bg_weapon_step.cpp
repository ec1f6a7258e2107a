// The weapon step: refiring and its shot limits, bursts and their cooldown,
// the rate perk, water, the forced view animation, view animation numbers
// and the prone hold, and indexes that must never reach the tables.
#include "tests/gameshared/weapon_step_support.h"

namespace
{
using namespace weapstep;

// Adds nothing to the shared fixture except a suite name. The player state, the weapon definitions
// and the Step, Run and Count helpers come from the support header.
class BgWeaponStep : public WeaponStepTest
{
};

TEST_F(BgWeaponStep, FullAutoHeldFiresOncePerFireTime)
{
    // 20 steps of 50 ms with a fire time of 100 ms.
    EXPECT_EQ(10, Run(1000, 50, BUTTON_ATTACK, EV_FIRE_WEAPON));
    // The clip starts at 30 rounds, so ten shots leave 20.
    EXPECT_EQ(20, ps.ammoclip[CLIP_SLOT]);
    EXPECT_EQ(WEAPON_FIRING, ps.weaponstate);
    // The tenth shot left in step 19 and still has 50 ms to run. Two released steps cover that
    // with one to spare.
    Step(50);
    Step(50);
    EXPECT_EQ(WEAPON_READY, ps.weaponstate);
    EXPECT_EQ(WEAP_IDLE, Anim());
}

TEST_F(BgWeaponStep, SingleShotNeedsAPressForEachShot)
{
    Def().fireType = WEAPON_FIRETYPE_SINGLESHOT;
    EXPECT_EQ(1, Run(1000, 50, BUTTON_ATTACK, EV_FIRE_WEAPON));
    // A single released step is what permits the next shot. Without it the second held second
    // would add none, just as the first gives one shot in 20 steps.
    Step(50);
    EXPECT_EQ(1, Run(1000, 50, BUTTON_ATTACK, EV_FIRE_WEAPON));
}

TEST_F(BgWeaponStep, HeldBurstFiresItsShotsThenWaitsTheCooldown)
{
    Def().fireType = WEAPON_FIRETYPE_BURSTFIRE3;
    // The dvar is in seconds and weaponTime in milliseconds: 0.2 shows up below as 200.
    SetDvar("player_burstFireCooldown", "0.2");
    std::vector<int> shotSteps;
    for (int step = 1; step <= 12; ++step)
    {
        if (Count(Step(50, BUTTON_ATTACK), EV_FIRE_WEAPON))
            shotSteps.push_back(step);
        // The third shot leaves in step 5 and its 100 ms run out in step 7, which loads the 200
        // ms. Steps 8 to 10 leave 150, 100 and 50; step 11 reaches 0 and fires within the same
        // step.
        if (step == 7)
        {
            EXPECT_EQ(200, ps.weaponTime) << "the cooldown starts when the third shot's time ends";
            EXPECT_EQ(WEAPON_READY, ps.weaponstate);
        }
    }
    // Three shots 100 ms apart, 200 ms of cooldown after the third shot's
    // time, then the next burst.
    EXPECT_EQ((std::vector<int>{1, 3, 5, 11}), shotSteps);
}

// Each burst type, held, fires its own number of shots 100 ms apart before
// the cooldown: n shots in the 2n + 3 steps of 50 ms up to the next burst.
TEST_F(BgWeaponStep, HeldBurstOfEachSizeStopsAtItsShotCount)
{
    SetDvar("player_burstFireCooldown", "0.2");
    const struct
    {
        int fireType, shots;
    } cases[] = {{WEAPON_FIRETYPE_BURSTFIRE2, 2}, {WEAPON_FIRETYPE_BURSTFIRE3, 3}, {WEAPON_FIRETYPE_BURSTFIRE4, 4}};
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.shots);
        Def().fireType = c.fireType;
        // An extra shot would leave in step 2n + 1, inside the window. For n = 3 that is step 7 of
        // 9, while the next proper burst waits until step 11.
        EXPECT_EQ(c.shots, Run((2 * c.shots + 3) * 50, 50, BUTTON_ATTACK, EV_FIRE_WEAPON));
        // A released second lets the cooldown run out and ends the burst, so the next case counts
        // from its first shot. The nine shots of the three cases fit in one clip of 30.
        Run(1000, 50, 0, EV_NONE);
    }
}

TEST_F(BgWeaponStep, PressingAgainDuringABurstStartsANewBurst)
{
    Def().fireType = WEAPON_FIRETYPE_BURSTFIRE3;
    std::vector<int> shotSteps;
    // One letter per 50 ms step: A attack held, - released.
    const std::string pattern = "A--AAAAAAAA";
    for (size_t i = 0; i < pattern.size(); ++i)
    {
        if (Count(Step(50, pattern[i] == 'A' ? BUTTON_ATTACK : 0), EV_FIRE_WEAPON))
            shotSteps.push_back((int)i + 1);
    }
    // The released burst completes its second shot; the new press counts
    // three shots of its own before the cooldown.
    EXPECT_EQ((std::vector<int>{1, 3, 5, 7, 9}), shotSteps);
    // The pattern is 11 steps long and ends just as the time of the shot in step 9 runs out, so
    // the cooldown has been loaded. Its dvar is not set in this test, hence no exact value, just
    // more than the 1 ms that a zero cooldown gives.
    EXPECT_EQ(WEAPON_READY, ps.weaponstate);
    EXPECT_GT(ps.weaponTime, 1);
}

TEST_F(BgWeaponStep, BurstCooldownOfZeroPausesOneMillisecond)
{
    Def().fireType = WEAPON_FIRETYPE_BURSTFIRE2;
    SetDvar("player_burstFireCooldown", "0");
    EXPECT_EQ(2, Run(200, 50, BUTTON_ATTACK, EV_FIRE_WEAPON));
    // The shots leave in steps 1 and 3, so this fifth step ends the second one. The remaining 1 ms
    // keeps the held trigger from firing again within the same step.
    Step(50, BUTTON_ATTACK);
    EXPECT_EQ(1, ps.weaponTime);
    EXPECT_EQ(WEAPON_READY, ps.weaponstate);
}

TEST_F(BgWeaponStep, RatePerkWithMultiplierZeroEndsFiringAndRechamberInOneStep)
{
    Def().boltAction = 1;
    Def().fireType = WEAPON_FIRETYPE_SINGLESHOT;
    Def().fireTime = 400;
    Def().rechamberTime = 900;
    Def().rechamberBoltTime = 300;
    ps.perks = 0x10;   // specialty_rof
    // Timers are divided by the multiplier, so zero has to mean that any time left is used up at
    // once. At the normal rate these 10 ms steps would need 40 for the shot and 90 for the
    // rechamber.
    SetDvar("perk_weapRateMultiplier", "0");
    EXPECT_EQ(1, Count(Step(10, BUTTON_ATTACK), EV_FIRE_WEAPON));
    Step(10);
    EXPECT_EQ(0, ps.weaponTime);
    EXPECT_EQ(WEAPON_READY, ps.weaponstate);
    EXPECT_EQ(1, Count(Step(10), EV_RECHAMBER_WEAPON));
    EXPECT_EQ(WEAPON_RECHAMBERING, ps.weaponstate);
    // The bolt's delay runs out with the rechamber's time: that is no shot
    // waiting to leave.
    std::vector<int> events = Step(10);
    EXPECT_EQ(1, Count(events, EV_EJECT_BRASS));
    EXPECT_EQ(0, Count(events, EV_FIRE_WEAPON));
    // One round is gone in total: the delay that ended during the rechamber ejected brass and did
    // not fire again.
    EXPECT_EQ(29, ps.ammoclip[CLIP_SLOT]);
    EXPECT_EQ(WEAPON_READY, ps.weaponstate);
    // The set holds one bit per weapon still to be rechambered. A bit left here would start the
    // rechamber over.
    EXPECT_EQ(0u, ps.weaponrechamber[0]);
}

TEST_F(BgWeaponStep, RechamberRunsItsBoltThenTheRestOfItsTime)
{
    Def().boltAction = 1;
    Def().fireType = WEAPON_FIRETYPE_SINGLESHOT;
    Def().fireTime = 50;
    Def().rechamberTime = 500;
    Def().rechamberBoltTime = 200;
    Step(50, BUTTON_ATTACK);
    Step(50);   // the shot's time ends; the trigger is let go
    EXPECT_EQ(1, Count(Step(50), EV_RECHAMBER_WEAPON));
    EXPECT_EQ(WEAP_RECHAMBER, Anim());
    // The rechamber began with 500 ms and a bolt delay of 200. Three steps bring the delay to 50
    // and the fourth ends it with the brass. Five more make 450 ms, still rechambering, and the
    // last step completes the 500.
    EXPECT_EQ(0, Run(150, 50, 0, EV_EJECT_BRASS));
    EXPECT_EQ(1, Count(Step(50), EV_EJECT_BRASS));
    Run(250, 50, 0, EV_NONE);
    EXPECT_EQ(WEAPON_RECHAMBERING, ps.weaponstate);
    Step(50);
    EXPECT_EQ(WEAPON_READY, ps.weaponstate);
}

TEST_F(BgWeaponStep, FastReloadPerkDividesTheReloadTimers)
{
    ps.weaponstate = WEAPON_RELOADING;
    ps.weaponTime = 1000;
    ps.perks = 0x8;   // specialty_fastreload
    SetDvar("perk_weapReloadMultiplier", "0.5");
    Step(50);
    // A 50 ms step counts as 50 / 0.5 = 100 ms, so 1000 becomes 900.
    EXPECT_EQ(900, ps.weaponTime);
    // The dvar keeps its 0.5, so the plain 50 ms taken next shows that the perk bit is what turns
    // the multiplier on.
    ps.perks = 0;
    Step(50);
    EXPECT_EQ(850, ps.weaponTime);
}

TEST_F(BgWeaponStep, UnderWaterTheWeaponLowersOutsideMeleeAndOffhandAndItsTimersRunTwice)
{
    const struct
    {
        int state;
        bool lowers;
    } cases[] = {
        {WEAPON_READY, true},         {WEAPON_FIRING, true},           {WEAPON_RELOADING, true},
        {WEAPON_MELEE_INIT, false},   {WEAPON_MELEE_FIRE, false},      {WEAPON_MELEE_END, true},
        {WEAPON_OFFHAND_INIT, false}, {WEAPON_OFFHAND_PREPARE, false}, {WEAPON_OFFHAND_START, false},
        {WEAPON_OFFHAND_HOLD, false}, {WEAPON_OFFHAND, false},         {WEAPON_OFFHAND_END, true},
        {WEAPON_SPRINT_LOOP, true},   {WEAPON_DEPLOYED, true},
    };
    // Melee and offhand states keep the weapon up until their END state, which lowers like the
    // others. The 1000 ms are long enough that no state finishes by itself in the one step, so a
    // changed state can come from the water alone. The step takes 2 x 50 ms, and lowering keeps
    // the 900 that remain instead of loading a time of its own.
    for (const auto &c : cases)
    {
        ps.weaponstate = c.state;
        ps.weaponTime = 1000;
        ps.weapFlags = 0;
        ps.waterLevel = 3;
        Step(50);
        EXPECT_EQ(c.lowers ? WEAPON_SWIM_IN : c.state, ps.weaponstate) << "state " << c.state;
        EXPECT_EQ(900, ps.weaponTime) << "state " << c.state;
    }
}

TEST_F(BgWeaponStep, LoweringUnderWaterAndRaisingAfterwards)
{
    ps.waterLevel = 3;
    std::vector<int> events = Step(50);
    EXPECT_EQ(WEAPON_SWIM_IN, ps.weaponstate);
    EXPECT_EQ(1, Count(events, EV_STOP_SOUND_ALIAS));
    EXPECT_EQ(WEAP_DROP, Anim());
    // The whole value is kept, toggle bit included, so even a restart of the same drop animation
    // would be noticed.
    const int anim = ps.weapAnim;
    EXPECT_TRUE(Step(50).empty());
    EXPECT_TRUE(Step(50, BUTTON_ATTACK | BUTTON_RELOAD).empty()) << "a lowered weapon does nothing";
    EXPECT_EQ(anim, ps.weapAnim);
    EXPECT_EQ(30, ps.ammoclip[CLIP_SLOT]);

    // Level 2 is already enough to bring the weapon back up; the player need not leave the water.
    ps.waterLevel = 2;
    events = Step(50);
    EXPECT_EQ(WEAPON_SWIM_OUT, ps.weaponstate);
    EXPECT_EQ(1, Count(events, EV_FOLIAGE_SOUND));
    EXPECT_EQ(WEAP_RAISE, Anim());
    Step(50);
    EXPECT_EQ(WEAPON_READY, ps.weaponstate);
    EXPECT_EQ(1, Run(100, 50, BUTTON_ATTACK, EV_FIRE_WEAPON));
}

TEST_F(BgWeaponStep, NoFireUnderWater)
{
    ps.waterLevel = 3;
    // With a fire time of 100 ms the same ten steps on land would give five shots.
    EXPECT_EQ(0, Run(500, 50, BUTTON_ATTACK, EV_FIRE_WEAPON));
    EXPECT_EQ(30, ps.ammoclip[CLIP_SLOT]);
}

TEST_F(BgWeaponStep, ViewAnimationFlipsItsBitAndIsWrittenOnlyBelowDead)
{
    ps.weapAnim = WEAP_IDLE;
    // Each write flips the toggle bit, so playing the same animation twice still changes the
    // value. Here reload is written with the bit set, then with it clear.
    BG_SetWeaponAnim(&ps, WEAP_RELOAD);
    EXPECT_EQ(WEAP_RELOAD | WEAP_ANIM_TOGGLEBIT, ps.weapAnim);
    BG_SetWeaponAnim(&ps, WEAP_RELOAD);
    EXPECT_EQ(WEAP_RELOAD, ps.weapAnim);
    // This variant compares the number without the toggle bit: reload is already playing, so
    // nothing is written, while the drop below is new and flips the bit.
    BG_SetWeaponAnimIfNew(&ps, WEAP_RELOAD);
    EXPECT_EQ(WEAP_RELOAD, ps.weapAnim);
    BG_SetWeaponAnimIfNew(&ps, WEAP_DROP);
    EXPECT_EQ(WEAP_DROP | WEAP_ANIM_TOGGLEBIT, ps.weapAnim);
    ps.pm_type = 7;
    BG_SetWeaponAnim(&ps, WEAP_RAISE);
    EXPECT_EQ(WEAP_RAISE, ps.weapAnim);
    ps.pm_type = 8;
    BG_SetWeaponAnim(&ps, WEAP_DROP);
    // Making the weapon ready goes through the same limit: at pm_type 8 the raise animation
    // written at 7 stays.
    BG_SetWeaponReady(&ps);
    EXPECT_EQ(WEAP_RAISE, ps.weapAnim);
}

TEST_F(BgWeaponStep, DeadPlayerLosesTheWeapon)
{
    ps.pm_type = 8;
    Step(50, BUTTON_ATTACK);
    EXPECT_EQ(0, ps.weapon);
    // The weapon is handed back so that the restricted step has to take it away by itself. It gets
    // the same 50 ms twice, in milliseconds and in seconds.
    ps.weapon = RIFLE;
    BG_RunWeaponStepRestricted(pm.get(), 50, 0.05f);
    EXPECT_EQ(0, ps.weapon);
}

TEST_F(BgWeaponStep, StepOffFlagAndDeployedPlayerSkipTheStep)
{
    // The weapon is ready and the trigger held, so a step that ran would report a shot. Each
    // condition is cleared before the next is set, so none can hide behind another.
    ps.pm_flags = 0x400;
    EXPECT_TRUE(Step(50, BUTTON_ATTACK).empty());
    ps.pm_flags = 0;
    ps.eFlags = EF_TURRET_PRONE;
    EXPECT_TRUE(Step(50, BUTTON_ATTACK).empty());
    ps.eFlags = 0;
    ps.pm_flags = 0x800;   // firing blocked
    EXPECT_TRUE(Step(50, BUTTON_ATTACK).empty());
}

TEST_F(BgWeaponStep, ProneHoldOnlyForTheStatesThatAskIt)
{
    for (int state = 0; state < WEAPON_STATE_COUNT; ++state)
    {
        ps.pm_flags = PMF_PRONE;
        PM_Weapon_SetState(&ps, state);
        // The expected states are written as numbers, so reordering the state enumeration makes
        // this test fail. Bit 0x200 is the hold; resetting pm_flags before each call keeps the bit
        // of one state from being counted for the next.
        const bool held = (state >= 1 && state <= 5) || state == 13 || state == 14 || state == 17;
        EXPECT_EQ(held, (ps.pm_flags & 0x200) != 0) << "state " << state;
        EXPECT_EQ(state, ps.weaponstate);
        ps.pm_flags = 0;
        PM_Weapon_SetState(&ps, state);
        EXPECT_EQ(0, ps.pm_flags & 0x200);
    }
}

TEST_F(BgWeaponStep, FiringWhileProneHoldsMovement)
{
    ps.pm_flags = PMF_PRONE;
    // Shows that a real shot goes through PM_Weapon_SetState, since setting weaponstate directly
    // would not raise the hold bit.
    Step(50, BUTTON_ATTACK);
    EXPECT_NE(0, ps.pm_flags & 0x200);
}

TEST_F(BgWeaponStep, ForcedFireAnimationPlaysOnTheForcedWeaponThenGivesTheWeaponBack)
{
    // 300 differs from the rifle's 100, so the weaponTime below proves that the forced weapon's
    // definition is used.
    Def(2).fireTime = 300;
    ps.forcedViewAnimWeapon = 2;
    ps.forcedViewAnimWeaponState = WEAPON_FIRING;
    ps.weapFlags |= WEAPFLAG_FORCED_VIEW_ANIM;
    std::vector<int> events = Step(50, BUTTON_ATTACK);
    EXPECT_EQ((std::vector<int>{EV_FIRE_WEAPON}), events);
    EXPECT_EQ(2, ps.weapon);
    // While the forced animation plays, just the low byte is compared as the state. Once the rifle
    // is back the whole value must equal WEAPON_READY.
    EXPECT_EQ(WEAPON_FIRING, ps.weaponstate & 0xff);
    EXPECT_EQ(WEAP_ATTACK, Anim());
    EXPECT_EQ(300, ps.weaponTime);
    // Five steps bring 300 down to 50 with the trigger held and no further shot; the sixth ends
    // the animation and returns the rifle.
    EXPECT_EQ(0, Run(250, 50, BUTTON_ATTACK, EV_FIRE_WEAPON));
    EXPECT_EQ(2, ps.weapon);
    Step(50);
    EXPECT_EQ(RIFLE, ps.weapon);
    EXPECT_EQ(0, ps.weapFlags & WEAPFLAG_FORCED_VIEW_ANIM);
    EXPECT_EQ(0, ps.weaponTime);
    EXPECT_EQ(WEAP_IDLE, Anim());
    EXPECT_EQ(WEAPON_READY, ps.weaponstate);
    EXPECT_EQ(30, ps.ammoclip[CLIP_SLOT]) << "a forced animation uses no ammunition";
}

TEST_F(BgWeaponStep, ForcedReloadAnimationAndAnUnsupportedOne)
{
    Def().reloadTime = 700;
    ps.forcedViewAnimWeapon = RIFLE;
    ps.forcedViewAnimWeaponState = WEAPON_RELOADING;
    ps.weapFlags |= WEAPFLAG_FORCED_VIEW_ANIM;
    EXPECT_EQ((std::vector<int>{EV_RELOAD}), Step(50));
    EXPECT_EQ(WEAP_RELOAD, Anim());
    EXPECT_EQ(700, ps.weaponTime);

    // Leaves the forced reload without waiting for its 700 ms, so that the attack below can fire
    // in the very next step.
    BG_SetWeaponReady(&ps);
    ps.forcedViewAnimWeaponState = WEAPON_MELEE_INIT;
    ps.weapFlags |= WEAPFLAG_FORCED_VIEW_ANIM;
    EXPECT_EQ(1, Count(Step(50, BUTTON_ATTACK), EV_FIRE_WEAPON)) << "the step goes on";
    EXPECT_EQ(0, ps.weapFlags & WEAPFLAG_FORCED_VIEW_ANIM);
}

TEST_F(BgWeaponStep, NoClipWeaponNeverTouchesTheSlotBeforeTheClips)
{
    // ammoclip[-1] would be the last reserve slot.
    Def().clipIndex = -1;
    Def().ammoIndex = 0;
    Def().unlimitedAmmo = 1;
    // The 7 is a marker: a shot or a reload that used clip index -1 would change it.
    ps.ammo[MAX_AMMO_INDEXES - 1] = 7;
    EXPECT_EQ(5, Run(500, 50, BUTTON_ATTACK, EV_FIRE_WEAPON));
    Run(500, 50, BUTTON_RELOAD, EV_NONE);
    EXPECT_EQ(7, ps.ammo[MAX_AMMO_INDEXES - 1]);
    EXPECT_EQ(WEAPON_READY, ps.weaponstate);

    // Now there is neither a clip nor unlimited ammunition. The three reserve rounds must not be
    // loaded or fired directly.
    Def().unlimitedAmmo = 0;
    Def().fireType = WEAPON_FIRETYPE_SINGLESHOT;
    ps.ammo[0] = 3;
    Step(50, BUTTON_RELOAD);
    EXPECT_NE(WEAPON_RELOADING, ps.weaponstate) << "nothing to reload into";
    std::vector<int> events = Step(50, BUTTON_ATTACK);
    EXPECT_EQ(0, Count(events, EV_FIRE_WEAPON)) << "no clip and no unlimited ammunition: nothing to fire";
    EXPECT_NE(WEAPON_RELOADING, ps.weaponstate);
    EXPECT_EQ(7, ps.ammo[MAX_AMMO_INDEXES - 1]);
    EXPECT_EQ(3, ps.ammo[0]);
}

TEST_F(BgWeaponStep, WeaponIndexesOutsideTheTableNeverIndexTheSets)
{
    // The sets have 128 bits in four words, so 128 is the first index outside: 128 >> 5 is word 4,
    // and 255 falls in word 7. The command names the same index, so the held and the requested
    // weapon are both out of range.
    for (int weapon : {128, 200, 255})
    {
        ps.weapon = weapon;
        ps.weaponstate = WEAPON_READY;
        memset(ps.weaponrechamber, 0, sizeof(ps.weaponrechamber));
        pm->cmd.weapon = (uint8_t)weapon;
        Step(50, BUTTON_ATTACK | BUTTON_RELOAD);
        Step(50, BUTTON_ATTACK);
        for (uint32_t word : ps.weaponrechamber)
            EXPECT_EQ(0u, word) << weapon;
    }
    ps.weapon = RIFLE;
    ps.forcedViewAnimWeapon = 100000;
    ps.forcedViewAnimWeaponState = WEAPON_FIRING;
    ps.weapFlags = WEAPFLAG_FORCED_VIEW_ANIM;
    Step(50);
    EXPECT_EQ(0, ps.weapon) << "an unknown forced weapon plays as the none weapon";
    // Lets the forced animation run out. The rifle comes back although the weapon forced over it
    // was unknown.
    Run(200, 50, 0, EV_NONE);
    EXPECT_EQ(RIFLE, ps.weapon);
}
}   // namespace
