// Reloading: the whole reload and its add delay, when a reload is wanted and
// needed, segmented reloads cycle by cycle, the 40 % rule of the reload
// start, and the bolt of a weapon that still has to rechamber.
#include "tests/gameshared/weapon_step_support.h"
#include "tests/support/anim_script_fixture.h"

namespace
{
using namespace weapstep;

// Runs the whole weapon step with buttons and a step length, and reads the events each step
// returns, so the timers count down as they do in play. Times are multiples of the 50 ms step,
// which lets a test look at the step just before a deadline and the one that meets it. The whole
// reload is the default, and Segmented() turns the same weapon into one that loads round by round.
class BgWeaponReload : public WeaponStepTest
{
protected:
    void SetUp() override
    {
        WeaponStepTest::SetUp();
        Def().reloadTime = 1000;
        Def().reloadAddTime = 600;
        Def().reloadEmptyTime = 1500;
    }
    // Six rounds, one per cycle of 200 with the round going in at 100. The empty times equal the
    // normal ones, so a first cycle from an empty clip takes as long as the others.
    void Segmented(int clip, int reserve)
    {
        Def().clipSize = 6;
        Def().segmentedReload = 1;
        Def().reloadAmmoAdd = 1;
        Def().reloadTime = 200;
        Def().reloadAddTime = 100;
        Def().reloadEmptyTime = 200;
        Def().reloadEmptyAddTime = 100;
        ps.ammoclip[CLIP_SLOT] = clip;
        ps.ammo[AMMO_SLOT] = reserve;
    }
    // Steps of 50 ms without buttons until the weapon is ready (at most 5 s).
    int RunUntilReady(int event)
    {
        // Counts the event over the steps it runs and may give up at the limit, so the count alone
        // does not prove that the weapon became ready. A weapon that is ready at the start gets no
        // step at all.
        int n = 0;
        for (int i = 0; i < 100 && ps.weaponstate != WEAPON_READY; ++i)
            n += Count(Step(50), event);
        return n;
    }
};

TEST_F(BgWeaponReload, WholeReloadAddsTheRoundsAtTheAddDelay)
{
    ps.ammoclip[CLIP_SLOT] = 10;
    EXPECT_EQ((std::vector<int>{EV_RESET_ADS, EV_RELOAD_START_NOTIFY, EV_RELOAD}), Step(50, BUTTON_RELOAD));
    EXPECT_EQ(WEAPON_RELOADING, ps.weaponstate);
    EXPECT_EQ(WEAP_RELOAD, Anim());
    EXPECT_EQ(1, animfixture::EventPlays(ANIM_ET_RELOAD));
    // Eleven steps reach 550 without rounds, and the twelfth meets the 600 of the add delay. The
    // 20 missing rounds then move from the reserve of 90 to the clip.
    EXPECT_EQ(0, Run(550, 50, 0, EV_RELOAD_ADDAMMO));
    EXPECT_EQ(1, Count(Step(50), EV_RELOAD_ADDAMMO));
    EXPECT_EQ(30, ps.ammoclip[CLIP_SLOT]);
    EXPECT_EQ(70, ps.ammo[AMMO_SLOT]);
    // Brings the time to 950; the single step after it completes the 1000.
    Run(350, 50, 0, EV_NONE);
    EXPECT_EQ(WEAPON_RELOADING, ps.weaponstate);
    Step(50);
    EXPECT_EQ(WEAPON_READY, ps.weaponstate);
    EXPECT_EQ(WEAP_IDLE, Anim());
}

// No button is pressed, the empty clip is enough. The bullet weapon uses the empty times, and with
// an empty add time of 0 it falls back on the normal 600. The projectile weapon keeps the normal
// event, animation and times.
TEST_F(BgWeaponReload, EmptyClipReloadsByItselfWithTheEmptyTimes)
{
    const struct
    {
        int type;
        int emptyAddTime;
        int event;
        int anim;
        int time;
        int delay;
    } cases[] = {
        {WEAPTYPE_BULLET, 1000, EV_RELOAD_FROM_EMPTY, WEAP_RELOAD_EMPTY, 1500, 1000},
        {WEAPTYPE_BULLET, 0, EV_RELOAD_FROM_EMPTY, WEAP_RELOAD_EMPTY, 1500, 600},
        {WEAPTYPE_PROJECTILE, 1000, EV_RELOAD, WEAP_RELOAD, 1000, 600},
    };
    for (const auto &c : cases)
    {
        // One step per row ends well before the add delay, so the reserve is not drawn on and only
        // the state has to be reset.
        BG_SetWeaponReady(&ps);
        ps.ammoclip[CLIP_SLOT] = 0;
        Def().weaponType = c.type;
        Def().reloadEmptyAddTime = c.emptyAddTime;
        EXPECT_EQ(1, Count(Step(50), c.event)) << c.type << " " << c.emptyAddTime;
        EXPECT_EQ(c.anim, Anim());
        EXPECT_EQ(c.time, ps.weaponTime);
        EXPECT_EQ(c.delay, ps.weaponDelay);
    }
}

// Without partial reloads the clip needs room for a whole reloadAmmoAdd: 25 of 30 leaves 5 and
// starts, 26 leaves 4 and does not. An add of 0 allows the reload only from an empty clip, and an
// add of 30 does not fit into a clip holding 10.
TEST_F(BgWeaponReload, ReloadStartsOnlyWhenTheClipCanTakeRounds)
{
    const struct
    {
        int noPartial;
        int clip;
        int reserve;
        int ammoAdd;
        bool starts;
    } cases[] = {
        {0, 29, 90, 0, true}, {0, 30, 90, 0, false}, {0, 10, 0, 0, false}, {1, 10, 90, 0, false},
        {1, 25, 90, 5, true}, {1, 26, 90, 5, false}, {1, 0, 90, 0, true},  {1, 10, 90, 30, false},
    };
    for (const auto &c : cases)
    {
        BG_SetWeaponReady(&ps);
        Def().noPartialReload = c.noPartial;
        Def().reloadAmmoAdd = c.ammoAdd;
        ps.ammoclip[CLIP_SLOT] = c.clip;
        ps.ammo[AMMO_SLOT] = c.reserve;
        Step(50, BUTTON_RELOAD);
        EXPECT_EQ(c.starts, ps.weaponstate == WEAPON_RELOADING)
            << c.noPartial << " clip " << c.clip << " reserve " << c.reserve << " add " << c.ammoAdd;
    }
}

TEST_F(BgWeaponReload, PendingReloadFlagIsConsumed)
{
    ps.ammoclip[CLIP_SLOT] = 10;
    // The clip is not empty and no button is pressed, so the flag is the only thing that asks for
    // this reload.
    ps.weapFlags |= WEAPFLAG_RELOAD_PENDING;
    Step(50);
    EXPECT_EQ(WEAPON_RELOADING, ps.weaponstate);
    EXPECT_EQ(0, ps.weapFlags & WEAPFLAG_RELOAD_PENDING);
}

TEST_F(BgWeaponReload, SegmentedReloadAddsPerCycleUntilFull)
{
    Segmented(0, 20);
    // Needed before RunUntilReady(): the weapon is still ready here, and the loop would end
    // without a step.
    Step(50);
    EXPECT_EQ(WEAPON_RELOADING, ps.weaponstate);
    // One event for each round, so 6 fill the clip and leave 20 - 6 = 14.
    EXPECT_EQ(6, RunUntilReady(EV_RELOAD_ADDAMMO));
    EXPECT_EQ(6, ps.ammoclip[CLIP_SLOT]);
    EXPECT_EQ(14, ps.ammo[AMMO_SLOT]);
}

// A clip of 10 out of 30 has room for 20: a reserve just under, at and just
// over the room fills it from the reserve and never past its size.
TEST_F(BgWeaponReload, WholeReloadTakesTheRoomOrTheReserveWhicheverIsLess)
{
    const struct
    {
        int reserve, clipAfter, reserveAfter;
    } cases[] = {{19, 29, 0}, {20, 30, 0}, {21, 30, 1}};
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.reserve);
        ps.ammoclip[CLIP_SLOT] = 10;
        ps.ammo[AMMO_SLOT] = c.reserve;
        Step(50, BUTTON_RELOAD);
        // A whole reload adds its rounds in one go. Running until ready also lets the next row
        // start from a finished weapon.
        EXPECT_EQ(1, RunUntilReady(EV_RELOAD_ADDAMMO));
        EXPECT_EQ(c.clipAfter, ps.ammoclip[CLIP_SLOT]);
        EXPECT_EQ(c.reserveAfter, ps.ammo[AMMO_SLOT]);
    }
}

// The clip has room for 6, but the cycles end when the reserve of 2 is used up.
TEST_F(BgWeaponReload, SegmentedReloadStopsAtTheReserve)
{
    Segmented(0, 2);
    Step(50);
    EXPECT_EQ(2, RunUntilReady(EV_RELOAD_ADDAMMO));
    EXPECT_EQ(2, ps.ammoclip[CLIP_SLOT]);
    EXPECT_EQ(0, ps.ammo[AMMO_SLOT]);
}

TEST_F(BgWeaponReload, AttackDuringASegmentedCycleFinishesItAndStops)
{
    Segmented(0, 20);
    // Longer than a step, so the end state can still be seen after the loop below.
    Def().reloadEndTime = 300;
    Step(50);
    for (int i = 0; i < 40 && ps.ammoclip[CLIP_SLOT] < 2; ++i)
        Step(50);
    // Into the next cycle, before its rounds go in.
    for (int i = 0; i < 10 && !Count(Step(50), EV_RELOAD); ++i)
    {
    }
    // Makes sure that the attack falls into the third cycle before its round, or the counts below
    // would mean something else.
    ASSERT_EQ(2, ps.ammoclip[CLIP_SLOT]);
    Step(50, BUTTON_ATTACK);
    EXPECT_EQ(WEAPON_RELOADING_INTERUPT, ps.weaponstate);
    std::vector<int> events;
    for (int i = 0; i < 10 && ps.weaponstate == WEAPON_RELOADING_INTERUPT; ++i)
    {
        std::vector<int> step = Step(50);
        events.insert(events.end(), step.begin(), step.end());
    }
    // The cycle under way still puts its round in, 2 becomes 3, and then the end plays instead of
    // a fourth cycle.
    EXPECT_EQ(1, Count(events, EV_RELOAD_ADDAMMO));
    EXPECT_EQ(1, Count(events, EV_RELOAD_END));
    EXPECT_EQ(WEAPON_RELOAD_END, ps.weaponstate);
    EXPECT_EQ(WEAP_RELOAD_END, Anim());
    EXPECT_EQ(3, ps.ammoclip[CLIP_SLOT]);
    // Nothing more is added while the end runs out, although the clip has room and the reserve has
    // rounds.
    EXPECT_EQ(0, RunUntilReady(EV_RELOAD_ADDAMMO));
    EXPECT_EQ(3, ps.ammoclip[CLIP_SLOT]);
}

// The attack counts only after 40 % of the start, which is 400 of its 1000 ms: at 300 it is
// ignored and at 500 it stops the reload.
TEST_F(BgWeaponReload, AttackPressedLateInTheReloadStartStopsAfterIt)
{
    const struct
    {
        int clip;
        int pressAtMs;   // time into the 1000 ms start
        int clipAfter;
    } cases[] = {
        {2, 300, 6},   // ignored: the reload runs to full
        {2, 500, 2},   // stops after the start
        {0, 500, 1},   // an empty clip still gets one cycle
    };
    for (const auto &c : cases)
    {
        BG_SetWeaponReady(&ps);
        Segmented(c.clip, 20);
        Def().reloadStartTime = 1000;
        pm->cmd.buttons = 0;
        Step(50, BUTTON_RELOAD);
        ASSERT_EQ(WEAPON_RELOAD_START, ps.weaponstate);
        EXPECT_EQ(WEAP_RELOAD_START, Anim());
        // Stops one step short, so that the step with the attack is the one that reaches the press
        // time: for 300 there are five steps before it.
        for (int t = 50; t < c.pressAtMs; t += 50)
            Step(50);
        Step(50, BUTTON_ATTACK);
        EXPECT_EQ(c.pressAtMs > 400 ? WEAPON_RELOAD_START_INTERUPT : WEAPON_RELOAD_START, ps.weaponstate)
            << c.pressAtMs;
        RunUntilReady(EV_NONE);
        EXPECT_EQ(WEAPON_READY, ps.weaponstate);
        EXPECT_EQ(c.clipAfter, ps.ammoclip[CLIP_SLOT]) << c.clip << " " << c.pressAtMs;
    }
}

TEST_F(BgWeaponReload, ReloadStartAddsItsOwnRounds)
{
    Segmented(0, 20);
    Def().reloadStartTime = 400;
    Def().reloadStartAddTime = 900;   // limited to the start's time
    // Two rounds, unlike the one of a normal cycle, so the clip shows that the start added them
    // and no cycle has yet.
    Def().reloadStartAdd = 2;
    Step(50, BUTTON_RELOAD);
    EXPECT_EQ(400, ps.weaponDelay);
    Run(400, 50, 0, EV_NONE);
    EXPECT_EQ(2, ps.ammoclip[CLIP_SLOT]);
    EXPECT_EQ(WEAPON_RELOADING, ps.weaponstate);
}

TEST_F(BgWeaponReload, BoltWeaponEjectsBeforeTheRoundsGoIn)
{
    Def().boltAction = 1;
    Def().rechamberBoltTime = 200;
    Def().rechamberTime = 700;
    // Marks the rifle as still to be rechambered, which puts the bolt's work ahead of the reload's
    // add delay.
    ps.weaponrechamber[0] = 1u << RIFLE;
    ps.ammoclip[CLIP_SLOT] = 10;
    Step(50, BUTTON_RELOAD);
    EXPECT_EQ(WEAPON_RELOADING, ps.weaponstate);
    EXPECT_EQ(200, ps.weaponDelay);
    EXPECT_EQ(0, Run(150, 50, 0, EV_EJECT_BRASS));
    std::vector<int> events = Step(50);
    EXPECT_EQ(1, Count(events, EV_EJECT_BRASS));
    EXPECT_EQ(0, Count(events, EV_RELOAD_ADDAMMO));
    EXPECT_EQ(0u, ps.weaponrechamber[0]);
    // What is left of the add delay, 600 - 200. The rounds still go in 600 after the press, so
    // working the bolt does not lengthen the reload.
    EXPECT_EQ(400, ps.weaponDelay);
    EXPECT_EQ(0, Run(350, 50, 0, EV_RELOAD_ADDAMMO));
    EXPECT_EQ(1, Count(Step(50), EV_RELOAD_ADDAMMO));
    EXPECT_EQ(30, ps.ammoclip[CLIP_SLOT]);
}

TEST_F(BgWeaponReload, NoReloadWhileBusyOrUnderWater)
{
    ps.ammoclip[CLIP_SLOT] = 10;
    // Each state with time left; the drop is towards another weapon, since
    // reselecting the weapon being put away would cancel the drop.
    GiveWeapon(2);
    for (int state : {WEAPON_RAISING, WEAPON_DROPPING, WEAPON_MELEE_INIT, WEAPON_OFFHAND_HOLD, WEAPON_SWIM_IN})
    {
        BG_SetWeaponReady(&ps);
        ps.weaponstate = state;
        // Far longer than one step, so the state cannot end within the step and let a reload
        // begin.
        ps.weaponTime = 500;
        commandWeapon = state == WEAPON_DROPPING ? 2 : -1;
        Step(50, BUTTON_RELOAD);
        EXPECT_NE(WEAPON_RELOADING, ps.weaponstate) << state;
        EXPECT_EQ(RIFLE, ps.weapon) << state;
    }
    // Ends the switch to the other weapon, so that only the water can hold back the last press.
    commandWeapon = -1;
    BG_SetWeaponReady(&ps);
    ps.waterLevel = 3;
    Step(50, BUTTON_RELOAD);
    EXPECT_NE(WEAPON_RELOADING, ps.weaponstate);
}
}   // namespace
