// Changing weapons: which drop a switch starts, how the new weapon comes up,
// the alternate modes, and the requests that must not switch anything.
#include "tests/gameshared/weapon_unit_support.h"

#include "gameshared/bg_clientinfo.h"

namespace
{
using namespace weaponsteptest;

// Weapon 1 is in hand and weapon 2 is owned, and the tests mostly switch from the first to the
// second. They call the check that starts a drop and the finish that brings up the next weapon
// directly, so no time has to pass between the two.
class BgWeaponSwitchTest : public WeaponStepTest
{
public:
    void SetUp() override
    {
        // Several tests call SetUp again before each case to get a fresh player and fresh weapons.
        // Whatever a case changed in a definition has to be set again afterwards.
        WeaponStepTest::SetUp();
        WeaponDef &rifle = Loaded(1, 5, 20);
        rifle.internalName = "rifle";
        // No two drop times are equal, nor any two raise times below, so the weaponTime a test
        // reads tells which field was used.
        rifle.dropTime = 400;
        rifle.quickDropTime = 150;
        rifle.emptyDropTime = 300;
        rifle.altDropTime = 250;
        WeaponDef &other = Loaded(2, 5, 20);
        other.raiseTime = 500;
        other.quickRaiseTime = 200;
        other.firstRaiseTime = 900;
        other.emptyRaiseTime = 700;
        other.altRaiseTime = 350;
        Hold(1);
        Give(2);
        // The player animation types are not loaded: the briefcase type is
        // one that no test weapon has.
        bg_playerAnimTypes.briefcase = 9;
    }
    void TearDown() override { bg_playerAnimTypes = savedAnimTypes; }
    // Copied when the fixture object is built, before SetUp changes the global. Repeated SetUp
    // calls therefore cannot replace the saved value with the test's own.
    PlayerAnimTypes savedAnimTypes = bg_playerAnimTypes;
};

TEST_F(BgWeaponSwitchTest, ASwitchDropsTheHeldWeaponWithTheTimeOfItsKind)
{
    WAIT_FOR(OwnershipAnswers(), "the weapon table's ownership rule");
    struct Case
    {
        const char *what;
        int weaponClass;
        int clip;
        int mantleFlags;
        int noDrops;
        int state;
        int time;
        int anim;
    };
    // Weapon 1 differs from the plain row in one respect per row. The mantle flag and the pistol
    // class pick the quick drop, an empty clip changes time and animation but not the state, and
    // noDropsOrRaises keeps the dropping state with a time of 0. An anim of -1 means that the row
    // does not check the animation.
    const Case cases[] = {
        {"plain", WEAPCLASS_RIFLE, 5, 0, 0, WEAPON_DROPPING, 400, WEAP_DROP},
        {"a mantle just ended", WEAPCLASS_RIFLE, 5, 0x80, 0, WEAPON_DROPPING_QUICK, 150, WEAP_QUICK_DROP},
        {"a pistol", WEAPCLASS_PISTOL, 5, 0, 0, WEAPON_DROPPING_QUICK, 150, WEAP_QUICK_DROP},
        {"an empty clip", WEAPCLASS_RIFLE, 0, 0, 0, WEAPON_DROPPING, 300, WEAP_EMPTY_DROP},
        {"no drops or raises", WEAPCLASS_RIFLE, 5, 0, 1, WEAPON_DROPPING, 0, -1},
    };
    for (const Case &c : cases)
    {
        SetUp();
        Def(1).weaponClass = c.weaponClass;
        Def(1).noDropsOrRaises = c.noDrops;
        ps.ammoclip[1] = c.clip;
        ps.mantleState.flags = c.mantleFlags;
        pm.cmd.weapon = 2;
        MarkEvents();
        PM_Weapon_CheckForChangeWeapon(Step());
        EXPECT_EQ(c.state, ps.weaponstate) << c.what;
        EXPECT_EQ(c.time, ps.weaponTime) << c.what;
        // The check only begins the drop. The held weapon stays 1 until
        // PM_Weapon_FinishWeaponChange runs.
        EXPECT_EQ(1, ps.weapon) << c.what;
        EXPECT_EQ(std::vector<int>{EV_PUTAWAY_WEAPON}, Events()) << c.what;
        EXPECT_EQ(1, AnimEvents(ANIM_ET_DROPWEAPON)) << c.what;
        if (c.anim >= 0 && AnimationAnswers())
        {
            EXPECT_EQ(c.anim, Anim()) << c.what;
        }
    }
}

TEST_F(BgWeaponSwitchTest, ReselectingTheWeaponBeingDroppedKeepsItInHand)
{
    WAIT_FOR(OwnershipAnswers(), "the weapon table's ownership rule");
    pm.cmd.weapon = 2;
    PM_Weapon_CheckForChangeWeapon(Step());
    ASSERT_EQ(WEAPON_DROPPING, ps.weaponstate);
    // A nonzero rest shows that taking the weapon back cancels the drop time at once: 100 goes to
    // 0 and no raise is played.
    ps.weaponTime = 100;   // part of the drop still to go

    pm.cmd.weapon = 1;
    PM_Weapon_CheckForChangeWeapon(Step());
    EXPECT_EQ(WEAPON_READY, ps.weaponstate);
    EXPECT_EQ(0, ps.weaponTime);
    EXPECT_EQ(1, ps.weapon);
    if (AnimationAnswers())
    {
        EXPECT_EQ(WEAP_FORCE_IDLE, Anim());
    }
}

TEST_F(BgWeaponSwitchTest, BusyWeaponsAndRefusalsDoNotSwitch)
{
    WAIT_FOR(OwnershipAnswers(), "the weapon table's ownership rule");
    struct Case
    {
        const char *what;
        int state;
        int weaponTime;
        int weaponDelay;
        int waterLevel;
        int pmFlags;
    };
    // Weapon 2 is owned and requested in every row, so the state, timer, water level or flag of
    // the row is what refuses it. A refusal must leave the state as it was and report nothing.
    const Case cases[] = {
        {"firing", WEAPON_FIRING, 100, 0, 0, 0},
        {"raising with its delay running", WEAPON_RAISING, 100, 50, 0, 0},
        {"in a melee swing", WEAPON_MELEE_INIT, 0, 0, 0, 0},
        {"throwing an offhand", WEAPON_OFFHAND_HOLD, 0, 0, 0, 0},
        {"under water", WEAPON_READY, 0, 0, 3, 0},
        {"frozen", WEAPON_READY, 0, 0, 0, PMF_FROZEN},
        {"deploying", WEAPON_DEPLOYING, 0, 0, 0, 0},
    };
    for (const Case &c : cases)
    {
        SetUp();
        ps.weaponstate = c.state;
        ps.weaponTime = c.weaponTime;
        ps.weaponDelay = c.weaponDelay;
        ps.waterLevel = c.waterLevel;
        ps.pm_flags = c.pmFlags;
        pm.cmd.weapon = 2;
        MarkEvents();
        PM_Weapon_CheckForChangeWeapon(Step());
        EXPECT_EQ(c.state, ps.weaponstate) << c.what;
        EXPECT_TRUE(Events().empty()) << c.what;
    }
    // A reload may be left even while its add delay runs.
    SetUp();
    // The timers resemble the raising row above, time and delay both running, yet the reload gives
    // way.
    ps.weaponstate = WEAPON_RELOADING;
    ps.weaponTime = 800;
    ps.weaponDelay = 300;
    pm.cmd.weapon = 2;
    MarkEvents();
    PM_Weapon_CheckForChangeWeapon(Step());
    EXPECT_EQ(WEAPON_DROPPING, ps.weaponstate);
    ASSERT_FALSE(Events().empty());
    EXPECT_EQ(EV_STOP_WEAPON_SOUND, Events()[0]);
    // The stop event carries the state that was left, here the reload.
    EXPECT_EQ((unsigned)WEAPON_RELOADING, EventParms()[0]);
    // The delay must go as well, or the rest of its 300 ms would run on into the drop.
    EXPECT_EQ(0, ps.weaponDelay);
}

TEST_F(BgWeaponSwitchTest, LaddersAndDisabledWeaponsPutTheWeaponAway)
{
    WAIT_FOR(OwnershipAnswers(), "the weapon table's ownership rule");
    // No other weapon is requested here: the ladder alone starts the drop, and it is the quick
    // one. The finish then leaves empty hands instead of raising something.
    ps.pm_flags |= PMF_LADDER;
    PM_Weapon_CheckForChangeWeapon(Step());
    EXPECT_EQ(WEAPON_DROPPING_QUICK, ps.weaponstate);
    PM_Weapon_FinishWeaponChange(Step());
    EXPECT_EQ(0, ps.weapon);

    SetUp();
    // Disabled weapons end in empty hands too, but through the ordinary drop.
    ps.weapFlags |= WEAPFLAG_WEAPONS_DISABLED;
    PM_Weapon_CheckForChangeWeapon(Step());
    EXPECT_EQ(WEAPON_DROPPING, ps.weaponstate);
    PM_Weapon_FinishWeaponChange(Step());
    EXPECT_EQ(0, ps.weapon);
}

TEST_F(BgWeaponSwitchTest, TheNewWeaponComesUpWithTheRaiseOfItsKind)
{
    WAIT_FOR(OwnershipAnswers(), "the weapon table's ownership rule");
    struct Case
    {
        const char *what;
        bool raisedBefore;
        int clip;
        int fromState;
        int time;
        int anim;
        int event;
    };
    // The raise depends on three things: whether the weapon's bit in weaponold is set, whether its
    // clip is empty, and which drop came before. For example, the same loaded weapon takes 500 ms
    // after an ordinary drop and 200 after a quick one.
    const Case cases[] = {
        {"first raise", false, 5, WEAPON_DROPPING, 900, WEAP_FIRST_RAISE, EV_FIRST_RAISE_WEAPON},
        {"plain", true, 5, WEAPON_DROPPING, 500, WEAP_RAISE, EV_RAISE_WEAPON},
        {"after a quick drop", true, 5, WEAPON_DROPPING_QUICK, 200, WEAP_QUICK_RAISE, EV_RAISE_WEAPON},
        {"empty clip", true, 0, WEAPON_DROPPING, 700, WEAP_EMPTY_RAISE, EV_RAISE_WEAPON},
    };
    for (const Case &c : cases)
    {
        SetUp();
        if (c.raisedBefore)
            ps.weaponold[0] |= 1u << 2;
        ps.ammoclip[2] = c.clip;
        ps.weaponstate = c.fromState;
        ps.aimSpreadScale = 10.0f;
        pm.cmd.weapon = 2;
        MarkEvents();
        PM_Weapon_FinishWeaponChange(Step());
        EXPECT_EQ(2, ps.weapon) << c.what;
        EXPECT_EQ(WEAPON_RAISING, ps.weaponstate) << c.what;
        EXPECT_EQ(c.time, ps.weaponTime) << c.what;
        EXPECT_EQ(std::vector<int>{c.event}, Events()) << c.what;
        // The bit is set after the first raise as well, so the next time this weapon comes up it
        // gets an ordinary raise.
        EXPECT_TRUE(ps.weaponold[0] & (1u << 2)) << c.what;
        // A change of weapon opens the spread fully, from 10 to 255.
        EXPECT_EQ(255.0f, ps.aimSpreadScale) << c.what;
        EXPECT_EQ(1, AnimEvents(ANIM_ET_RAISEWEAPON)) << c.what;
        if (AnimationAnswers())
        {
            EXPECT_EQ(c.anim, Anim()) << c.what;
        }
    }
}

TEST_F(BgWeaponSwitchTest, ARaiseSetsTheAnimationConditionsOfTheNewWeapon)
{
    WAIT_FOR(OwnershipAnswers(), "the weapon table's ownership rule");
    Def(2).playerAnimType = 3;
    Def(2).weaponClass = WEAPCLASS_SMG;
    ClientInfo *ci = BG_GetServerClientInfo(0);
    // Filled with stray bits so that merely adding the new bit would fail. Each condition must be
    // replaced by a single bit: type 3 gives 1 << 3 = 8.
    ci->clientConditions[0] = ci->clientConditions[1] = 0xff;
    ps.weaponstate = WEAPON_DROPPING;
    pm.cmd.weapon = 2;
    PM_Weapon_FinishWeaponChange(Step());
    EXPECT_EQ(1ull << 3, ci->clientConditions[0]);
    EXPECT_EQ(1ull << WEAPCLASS_SMG, ci->clientConditions[1]);
}

TEST_F(BgWeaponSwitchTest, SwitchingToAnEmptyLauncherModeChambersARoundFirst)
{
    WAIT_FOR(OwnershipAnswers(), "the weapon table's ownership rule");
    WeaponDef &launcher = Def(1);
    launcher.weaponType = WEAPTYPE_PROJECTILE;
    launcher.altWeaponIndex = 2;
    // An empty clip with three rounds in reserve: one round moves over before the switch, leaving
    // 1 and 2. The drop then counts as an alternate one, 250 ms, and not as the empty drop of 300.
    ps.ammoclip[1] = 0;
    ps.ammo[1] = 3;
    pm.cmd.weapon = 2;
    MarkEvents();
    PM_Weapon_CheckForChangeWeapon(Step());
    EXPECT_EQ(1, ps.ammoclip[1]);
    EXPECT_EQ(2, ps.ammo[1]);
    EXPECT_EQ(std::vector<int>{EV_WEAPON_ALT}, Events());
    EXPECT_EQ(250, ps.weaponTime);
    if (AnimationAnswers())
    {
        EXPECT_EQ(WEAP_ALTSWITCHFROM, Anim());
    }

    // With nothing left to chamber it is an ordinary empty drop.
    SetUp();
    Def(1).weaponType = WEAPTYPE_PROJECTILE;
    Def(1).altWeaponIndex = 2;
    ps.ammoclip[1] = 0;
    ps.ammo[1] = 0;
    pm.cmd.weapon = 2;
    MarkEvents();
    PM_Weapon_CheckForChangeWeapon(Step());
    EXPECT_EQ(0, ps.ammoclip[1]);
    EXPECT_EQ(300, ps.weaponTime);
    // Weapon 2 is still the alternate mode, so the put-away event of an unrelated switch is not
    // expected either.
    EXPECT_TRUE(Events().empty());
    if (AnimationAnswers())
    {
        EXPECT_EQ(WEAP_EMPTY_DROP, Anim());
    }
}

TEST_F(BgWeaponSwitchTest, AnAlternateRaiseKeepsSomeSpread)
{
    WAIT_FOR(OwnershipAnswers(), "the weapon table's ownership rule");
    Def(1).altWeaponIndex = 2;
    // Marked as raised before, so that the first raise with its 900 ms does not take the place of
    // the alternate one.
    ps.weaponold[0] |= 1u << 2;
    ps.weaponstate = WEAPON_DROPPING;
    ps.aimSpreadScale = 20.0f;
    pm.cmd.weapon = 2;
    PM_Weapon_FinishWeaponChange(Step());
    EXPECT_EQ(WEAPON_RAISING_ALTSWITCH, ps.weaponstate);
    EXPECT_EQ(350, ps.weaponTime);
    // A change between modes of one weapon opens the spread from 20 to 128, about half of the 255
    // that a different weapon gives.
    EXPECT_EQ(128.0f, ps.aimSpreadScale);
}

TEST_F(BgWeaponSwitchTest, LeavingAnAlternateModePassesThroughItsParent)
{
    WAIT_FOR(OwnershipAnswers(), "the weapon table's ownership rule");
    // 3 is the grenade-launcher mode of rifle 1; the player asks for 2.
    WeaponDef &mode = Loaded(3, 1, 0);
    mode.inventoryType = WEAPINVENTORY_ALTMODE;
    mode.altWeaponIndex = 1;
    Def(1).altWeaponIndex = 3;
    // The first finish goes from 3 to 1 and starts dropping the rifle with its own 400 ms. The
    // request for 2 still stands, so the second finish goes from 1 to 2.
    Hold(3);
    pm.cmd.weapon = 2;
    ps.weaponstate = WEAPON_DROPPING;
    MarkEvents();
    PM_Weapon_FinishWeaponChange(Step());
    EXPECT_EQ(1, ps.weapon);
    EXPECT_EQ(WEAPON_DROPPING, ps.weaponstate);   // the parent is put away in turn
    EXPECT_EQ(400, ps.weaponTime);
    EXPECT_EQ(std::vector<int>{EV_PUTAWAY_WEAPON}, Events());

    PM_Weapon_FinishWeaponChange(Step());
    EXPECT_EQ(2, ps.weapon);
    EXPECT_EQ(WEAPON_RAISING, ps.weaponstate);

    // With the fix on, a grenade is taken straight from the mode.
    SetUp();
    Loaded(3, 1, 0).inventoryType = WEAPINVENTORY_ALTMODE;
    Def(3).altWeaponIndex = 1;
    // As a grenade, weapon 2 is reached by one finish call, with no stop at the rifle.
    Def(2).weaponType = WEAPTYPE_GRENADE;
    Hold(3);
    Give(2);
    pm.cmd.weapon = 2;
    ps.weaponstate = WEAPON_DROPPING;
    PM_Weapon_FinishWeaponChange(Step());
    EXPECT_EQ(2, ps.weapon);
}

TEST_F(BgWeaponSwitchTest, AnEmptyClipOnlyWeaponIsTakenAwayWhenLeft)
{
    WAIT_FOR(OwnershipAnswers(), "the weapon table's ownership rule");
    struct Case
    {
        const char *what;
        int clipOnly;
        int clip;
        int reserve;
        int detonator;
        bool keeps;
    };
    // The weapon is taken only when four things hold together: it is clip-only, its clip is empty,
    // its reserve is empty and it has no detonator. The other four rows each break one of them.
    const Case cases[] = {
        {"empty clip-only weapon", 1, 0, 0, 0, false}, {"rounds in the clip", 1, 1, 0, 0, true},
        {"rounds in reserve", 1, 0, 4, 0, true},       {"with a detonator", 1, 0, 0, 1, true},
        {"not clip-only", 0, 0, 0, 0, true},
    };
    for (const Case &c : cases)
    {
        SetUp();
        Def(1).clipOnly = c.clipOnly;
        Def(1).hasDetonator = c.detonator;
        ps.ammoclip[1] = c.clip;
        ps.ammo[1] = c.reserve;
        ps.weaponstate = WEAPON_DROPPING;
        pm.cmd.weapon = 2;
        PM_Weapon_FinishWeaponChange(Step());
        EXPECT_EQ(2, ps.weapon) << c.what;
        // Rows that keep the weapon are checked in any case; the row that loses it is checked only
        // when OwnershipAnswers() holds.
        if (c.keeps || OwnershipAnswers())
        {
            EXPECT_EQ(c.keeps, Has(1)) << c.what;
        }
    }
}

TEST_F(BgWeaponSwitchTest, AWeaponNoLongerOwnedIsPutAway)
{
    WAIT_FOR(OwnershipAnswers(), "the weapon table's ownership rule");
    // Weapon w has bit w & 31 of word w >> 5, so weapon 1 is bit 1 of word 0. The test requests no
    // other weapon: losing the held one is enough to start the drop.
    ps.weapons[0] &= ~(1u << 1);   // taken by a script while in hand
    PM_Weapon_CheckForChangeWeapon(Step());
    EXPECT_EQ(WEAPON_DROPPING, ps.weaponstate);
    PM_Weapon_FinishWeaponChange(Step());
    EXPECT_EQ(0, ps.weapon);
}

// A command's weapon byte reaches 255; the owned set and the raised set have
// 128 bits, and the words past them hold other sets.
TEST_F(BgWeaponSwitchTest, ACommandWeaponBeyondTheTableIsRefused)
{
    for (int requested : {128, 200, 255})
    {
        SetUp();
        // Bits the unchecked index would read as owned and raised.
        ps.weaponold[(requested - 128) >> 5] = ~0u;
        // An index of 128 or more into weaponold would land in this set, so it starts at zero to
        // reveal a stray write. For 200, word 200 >> 5 = 6 lies two words past the four of
        // weaponold.
        ps.weaponrechamber[0] = ps.weaponrechamber[1] = ps.weaponrechamber[2] = ps.weaponrechamber[3] = 0;
        pm.cmd.weapon = (uint8_t)requested;
        ps.weapon = 0;   // nothing in hand that could be put away instead
        MarkEvents();
        PM_Weapon_CheckForChangeWeapon(Step());
        EXPECT_EQ(WEAPON_READY, ps.weaponstate) << requested;
        EXPECT_EQ(0, ps.weapon) << requested;
        EXPECT_TRUE(Events().empty()) << requested;

        // A drop that ends with such a request brings up no weapon.
        ps.weapon = 1;
        ps.weaponstate = WEAPON_DROPPING;
        PM_Weapon_FinishWeaponChange(Step());
        EXPECT_EQ(0, ps.weapon) << requested;
        for (uint32_t word : ps.weaponrechamber)
            EXPECT_EQ(0u, word) << requested;

        // Called directly, past the refusals of the check and the finish. An index outside the
        // table must still carry the raise through to its state.
        PM_Weapon_BeginWeaponChange(Step(), requested, false);
        EXPECT_EQ(WEAPON_RAISING, ps.weaponstate) << requested;
    }
}
}   // namespace

namespace
{
// A launcher without a clip (index below 1) has nothing to chamber, and the
// word before the clip slots, the last reserve slot, stays as it is.
TEST_F(BgWeaponSwitchTest, ALauncherWithoutAClipIsNotChambered)
{
    WAIT_FOR(OwnershipAnswers(), "the weapon table's ownership rule");
    // Clip index 0 means no clip just as -1 does. With -1, ammoclip[-1] would be the last reserve
    // slot; set to 0 it looks like an empty clip, and chambering would turn it into 1 and the
    // reserve of 3 into 2.
    for (int clipIndex : {0, -1})
    {
        SetUp();
        Def(1).weaponType = WEAPTYPE_PROJECTILE;
        Def(1).altWeaponIndex = 2;
        Def(1).clipIndex = clipIndex;
        ps.ammo[MAX_AMMO_INDEXES - 1] = 0;
        ps.ammo[1] = 3;
        pm.cmd.weapon = 2;
        MarkEvents();
        PM_Weapon_CheckForChangeWeapon(Step());
        // Finding nothing to chamber does not cancel the alternate switch: its event and its 250
        // ms stay.
        EXPECT_EQ(std::vector<int>{EV_WEAPON_ALT}, Events()) << clipIndex;
        EXPECT_EQ(3, ps.ammo[1]) << clipIndex;
        EXPECT_EQ(0, ps.ammo[MAX_AMMO_INDEXES - 1]) << clipIndex;
        EXPECT_EQ(250, ps.weaponTime) << clipIndex;
    }
}
}   // namespace
