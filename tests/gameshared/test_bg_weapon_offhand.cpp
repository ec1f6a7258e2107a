// Offhand throws from the button to the weapon coming back up, cooking and
// the grenade going off in hand, detonators and held grenades.
#include "tests/gameshared/weapon_unit_support.h"

#include <string>

#include "core/com_error.h"

namespace
{
using namespace weaponsteptest;

// The weapon numbers also serve as ammo and clip slots in these tests, as in ps.ammoclip[FRAG].
enum
{
    RIFLE = 1,
    FRAG = 5,
    SATCHEL = 6,
};

// Walks an offhand throw through its functions in the order press, prepare, hold, start, throw,
// end, each called by hand. The rifle is the weapon in hand and the frag the chosen offhand, so
// the rifle's quick times frame the throw and the frag's times fill it. Tests of primary grenades
// and detonators put the explosive itself in hand instead.
class BgWeaponOffhandTest : public WeaponStepTest
{
public:
    void SetUp() override
    {
        WeaponStepTest::SetUp();
        WeaponDef &rifle = Loaded(RIFLE, 5, 20);
        // The way down and the way up differ, so a test can tell which one weaponTime was loaded
        // with.
        rifle.quickDropTime = 150;
        rifle.quickRaiseTime = 250;
        WeaponDef &frag = Loaded(FRAG, 2, 0);
        frag.internalName = "frag";
        frag.weaponType = WEAPTYPE_GRENADE;
        frag.offhandClass = OFFHAND_CLASS_FRAG_GRENADE;
        frag.holdFireTime = 400;
        frag.fuseTime = 3000;
        frag.fireTime = 600;
        frag.fireDelay = 200;
        // Without this the fuse does not run in the hand; a test below turns it off to show that.
        frag.cookOffHold = 1;
        Hold(RIFLE);
        Give(FRAG);
        ps.offHandIndex = FRAG;
    }
    // The throw from its start to the hold, as the step's exits call it.
    void PrepareAndHold(int buttons)
    {
        // The buttons stay in the command afterwards, so a later call still sees them held until
        // the test changes them.
        pm.cmd.buttons = buttons;
        PM_Weapon_OffhandPrepare(Step());
        PM_Weapon_OffhandHold(Step());
    }
    // The drop error of one offhand press, or "" when there was none.
    std::string PressFrag()
    {
        pm.cmd.buttons = BUTTON_FRAG;
        // Stays empty when the press goes through. An error of another kind becomes a marker text
        // that matches neither "" nor an expected message, so it fails the test.
        std::string message;
        // The restart point gives 0 on the direct pass, and the press runs. If an error is raised,
        // control comes back to the same condition with another value and the message is
        // collected.
        ComRestartPoint restartPoint;
        if (Com_SetRestartPoint(restartPoint) == 0)
            PM_Weapon_CheckOffhand(Step());
        else
            message = Com_GetLastErrorCode() == ERR_DROP ? Com_GetErrorMessage() : "<not a drop error>";
        // Cleared on both paths so that the mark of one error is not still standing at the next
        // press.
        com_errorEntered = 0;
        return message;
    }
};

TEST_F(BgWeaponOffhandTest, AFragThrowFromPressToRaise)
{
    WAIT_FOR(OffhandChoiceAnswers(), "the weapon table's offhand choice");
    MarkEvents();
    EXPECT_EQ("", PressFrag());
    EXPECT_EQ(WEAPON_OFFHAND_INIT, ps.weaponstate);
    // The rifle's quickDropTime: the weapon in hand goes down before the grenade comes up.
    EXPECT_EQ(150, ps.weaponTime);
    EXPECT_EQ((std::vector<int>{EV_SWITCH_OFFHAND, EV_RESET_ADS}), Events());
    EXPECT_EQ((unsigned)FRAG, EventParms()[0]);
    // The press alone does not mark the offhand as in use; the flag is there once prepare and hold
    // have run.
    EXPECT_FALSE(ps.weapFlags & WEAPFLAG_OFFHAND_IN_USE);

    MarkEvents();
    PrepareAndHold(BUTTON_FRAG);
    EXPECT_EQ(std::vector<int>{EV_PREP_OFFHAND}, Events());
    EXPECT_EQ(WEAPON_OFFHAND_HOLD, ps.weaponstate);
    // The cook starts from the full fuseTime.
    EXPECT_EQ(3000, ps.grenadeTimeLeft);
    EXPECT_TRUE(ps.weapFlags & WEAPFLAG_OFFHAND_IN_USE);
}

// A round is taken only when the grenade is the player's own: 2 becomes 1, while the collectible
// and a grenade picked up to throw back leave 2. With an empty clip the throw still takes place
// and the count stays at 0 instead of going negative.
TEST_F(BgWeaponOffhandTest, TheThrowUsesOneRoundOfAFreshGrenade)
{
    struct Case
    {
        const char *what;
        int clip;
        int collectibles;
        // 1023 means that no one else's grenade is being thrown back; another number is its owner.
        int throwBackOwner;
        int clipAfter;
        bool emptyEvent;
    };
    const Case cases[] = {
        {"fresh grenade", 2, 0, 1023, 1, false},
        {"collectible 0", 2, 1, 1023, 2, false},
        {"thrown back", 2, 0, 7, 2, false},
        {"none left", 0, 0, 1023, 0, true},
    };
    for (const Case &c : cases)
    {
        SetUp();
        ps.ammoclip[FRAG] = c.clip;
        ps.collectibles = c.collectibles;
        PrepareAndHold(BUTTON_FRAG);
        ps.throwBackGrenadeOwner = c.throwBackOwner;
        // Button up now and down in the last command: this release is what starts the throw.
        pm.cmd.buttons = 0;
        pm.oldcmd.buttons = BUTTON_FRAG;
        PM_Weapon_OffhandStart(Step());
        EXPECT_EQ(WEAPON_OFFHAND_START, ps.weaponstate) << c.what;
        EXPECT_EQ(600, ps.weaponTime) << c.what;
        EXPECT_EQ(200, ps.weaponDelay) << c.what;
        MarkEvents();
        PM_Weapon_OffhandThrow(Step(true));
        EXPECT_EQ(WEAPON_OFFHAND, ps.weaponstate) << c.what;
        EXPECT_EQ(c.clipAfter, ps.ammoclip[FRAG]) << c.what;
        // The use event comes in every row, and the empty event follows it only when there was no
        // round to take.
        std::vector<int> expected{EV_USE_OFFHAND};
        if (c.emptyEvent)
            expected.push_back(EV_EMPTY_OFFHAND);
        EXPECT_EQ(expected, Events()) << c.what;
        EXPECT_EQ((unsigned)FRAG, EventParms()[0]) << c.what;
    }

    // The weapon comes back up afterwards.
    PM_Weapon_OffhandEnd(Step());
    // Carries on from the state of the last row in the loop. 250 is the rifle's quickRaiseTime.
    EXPECT_EQ(WEAPON_OFFHAND_END, ps.weaponstate);
    EXPECT_EQ(250, ps.weaponTime);
    EXPECT_FALSE(ps.weapFlags & WEAPFLAG_OFFHAND_IN_USE);
    EXPECT_EQ(1023, ps.throwBackGrenadeOwner);
}

TEST_F(BgWeaponOffhandTest, AGrenadeHeldDownWaitsForTheRelease)
{
    PrepareAndHold(BUTTON_FRAG);
    pm.oldcmd.buttons = BUTTON_FRAG;
    pm.cmd.buttons = BUTTON_FRAG;
    PM_Weapon_OffhandStart(Step());
    EXPECT_EQ(WEAPON_OFFHAND_HOLD, ps.weaponstate);
    // A delay of 1 is over within the next step, so the hold asks for the release again step by
    // step.
    EXPECT_EQ(1, ps.weaponDelay);

    pm.cmd.buttons = 0;
    PM_Weapon_OffhandStart(Step());
    EXPECT_EQ(WEAPON_OFFHAND_START, ps.weaponstate);
    // The held call before played no throw animation, or this would count 2.
    EXPECT_EQ(1, AnimEvents(ANIM_ET_FIREWEAPON));
}

// The button goes up between prepare and hold. The throw is called off without using a round, and
// the state goes straight to the offhand's end.
TEST_F(BgWeaponOffhandTest, AHoldToThrowOffhandLetGoWhilePreparingIsNotThrown)
{
    Def(FRAG).holdButtonToThrow = 1;
    pm.cmd.buttons = BUTTON_FRAG;
    PM_Weapon_OffhandPrepare(Step());
    pm.cmd.buttons = 0;
    MarkEvents();
    PM_Weapon_OffhandHold(Step());
    EXPECT_EQ(WEAPON_OFFHAND_END, ps.weaponstate);
    EXPECT_EQ(2, ps.ammoclip[FRAG]);
    EXPECT_TRUE(Events().empty());
}

TEST_F(BgWeaponOffhandTest, UnderWaterTheGrenadeIsDropped)
{
    PrepareAndHold(BUTTON_FRAG);
    // Set only after the hold, because a press under water would already be refused.
    ps.waterLevel = 3;
    // The cook starts the throw at once under water.
    EXPECT_FALSE(PM_Weapon_CookGrenade(Step()));
    EXPECT_EQ(WEAPON_OFFHAND_START, ps.weaponstate);

    MarkEvents();
    PM_Weapon_OffhandThrow(Step(true));
    // The throw ends in swimming and sends a drop event in place of the use event.
    EXPECT_EQ(WEAPON_SWIM_IN, ps.weaponstate);
    EXPECT_EQ(std::vector<int>{EV_GRENADE_DROP}, Events());
    EXPECT_EQ((unsigned)FRAG, EventParms()[0]);
    EXPECT_FALSE(ps.weapFlags & WEAPFLAG_OFFHAND_IN_USE);
    EXPECT_TRUE(ps.weapFlags & WEAPFLAG_JUST_LOWERED);
}

TEST_F(BgWeaponOffhandTest, ACookedGrenadeGoesOffInHand)
{
    PrepareAndHold(BUTTON_FRAG);
    // At 50 per step the fuse goes 120, 70, 20, and the third step uses up the rest.
    ps.grenadeTimeLeft = 120;
    MarkEvents();
    EXPECT_FALSE(PM_Weapon_CookGrenade(Step()));
    EXPECT_EQ(70, ps.grenadeTimeLeft);
    EXPECT_FALSE(PM_Weapon_CookGrenade(Step()));
    EXPECT_EQ(20, ps.grenadeTimeLeft);
    EXPECT_TRUE(Events().empty());

    EXPECT_TRUE(PM_Weapon_CookGrenade(Step()));
    // The fuse is left at -1 and not at 0 or 20 - 50, and the call after this no longer sets the
    // grenade off.
    EXPECT_EQ(-1, ps.grenadeTimeLeft);
    EXPECT_EQ(std::vector<int>{EV_GRENADE_SUICIDE}, Events());
    EXPECT_EQ((unsigned)FRAG, EventParms()[0]);
    EXPECT_EQ(1, ps.ammoclip[FRAG]);
    EXPECT_FALSE(PM_Weapon_CookGrenade(Step()));   // once only

    struct Case
    {
        const char *what;
        int cookOffHold;
        int collectibles;
    };
    const Case keeps[] = {
        {"collectible 0", 1, 1},
        {"not a cooking grenade", 0, 0},
    };
    for (const Case &c : keeps)
    {
        SetUp();
        Def(FRAG).cookOffHold = c.cookOffHold;
        ps.collectibles = c.collectibles;
        PrepareAndHold(BUTTON_FRAG);
        // 30 is less than one step, so a fuse that ran at all would go off here; it has to stay at
        // exactly 30.
        ps.grenadeTimeLeft = 30;
        EXPECT_FALSE(PM_Weapon_CookGrenade(Step())) << c.what;
        EXPECT_EQ(30, ps.grenadeTimeLeft) << c.what;
    }

    // A primary grenade cooks in the hand as well.
    SetUp();
    Hold(FRAG);
    // For a grenade in hand the firing state takes the place of the offhand flag.
    ps.weaponstate = WEAPON_FIRING;
    ps.grenadeTimeLeft = 40;
    EXPECT_TRUE(PM_Weapon_CookGrenade(Step()));
    EXPECT_EQ(1, ps.ammoclip[FRAG]);
}

TEST_F(BgWeaponOffhandTest, NoGrenadeOfTheClassGivesTheEmptyEvent)
{
    ps.ammoclip[FRAG] = 0;
    MarkEvents();
    EXPECT_EQ("", PressFrag());
    EXPECT_EQ(WEAPON_READY, ps.weaponstate);
    // Stops the test before the index below could reach into an empty list.
    ASSERT_FALSE(Events().empty());
    EXPECT_EQ(EV_EMPTY_OFFHAND, Events()[0]);
    if (OffhandChoiceAnswers())
    {
        EXPECT_EQ((std::vector<int>{EV_EMPTY_OFFHAND, EV_NO_FRAG_GRENADE_HINT}), Events());
    }
}

// These refusals are silent: unlike a press without a grenade, they do not even send the empty
// event.
TEST_F(BgWeaponOffhandTest, OffhandUseIsRefused)
{
    struct Case
    {
        const char *what;
        void (*set)(BgWeaponOffhandTest *t);
    };
    const Case cases[] = {
        {"under water", [](BgWeaponOffhandTest *t) { t->ps.waterLevel = 3; }},
        {"deployed", [](BgWeaponOffhandTest *t) { t->ps.eFlags |= 0x100; }},
        {"in a vehicle", [](BgWeaponOffhandTest *t) { t->ps.eFlags |= 0x4000; }},
        {"sprinting", [](BgWeaponOffhandTest *t) { t->ps.pm_flags |= PMF_SPRINTING; }},
        {"weapons disabled", [](BgWeaponOffhandTest *t) { t->ps.weapFlags |= WEAPFLAG_WEAPONS_DISABLED; }},
        {"offhands disabled", [](BgWeaponOffhandTest *t) { t->ps.weapFlags |= WEAPFLAG_OFFHAND_DISABLED; }},
        {"a throw under way", [](BgWeaponOffhandTest *t) { t->ps.weaponstate = WEAPON_OFFHAND_PREPARE; }},
    };
    for (const Case &c : cases)
    {
        SetUp();
        c.set(this);
        const int state = ps.weaponstate;
        MarkEvents();
        EXPECT_EQ("", PressFrag()) << c.what;
        EXPECT_EQ(state, ps.weaponstate) << c.what;
        EXPECT_TRUE(Events().empty()) << c.what;
    }
}

TEST_F(BgWeaponOffhandTest, AnOffhandThatIsNoGrenadeIsADropError)
{
    WAIT_FOR(OffhandChoiceAnswers(), "the weapon table's offhand choice");
    Def(FRAG).weaponType = WEAPTYPE_BULLET;
    // The name in brackets is the frag's internalName from SetUp.
    EXPECT_EQ("\x15[frag] Only grenades and mines are currently supported for off hand use\n", PressFrag());
    SetUp();
    Def(FRAG).weaponType = WEAPTYPE_MINE;
    EXPECT_EQ("", PressFrag());
}

// The command's offhand byte reaches 255; the owned set has 128 bits and
// the words past it hold the raised set.
TEST_F(BgWeaponOffhandTest, ACommandOffhandBeyondTheTableIsRefused)
{
    // The first number past the owned set, one in the middle and the last a byte can hold.
    for (int requested : {128, 200, 255})
    {
        SetUp();
        // Fills the word that an unchecked lookup past the owned set would read: 128 gives word 0,
        // 200 gives 72 >> 5 = 2, and 255 gives 3. With all bits set such a lookup would find the
        // weapon owned.
        ps.weaponold[(requested - 128) >> 5] = ~0u;
        pm.cmd.offHandIndex = (uint8_t)requested;
        pm.cmd.buttons = BUTTON_FRAG;
        // The result is ignored, since only the chosen offhand matters here.
        PressFrag();
        EXPECT_NE(requested, ps.offHandIndex) << requested;
        EXPECT_LT(ps.offHandIndex, MAX_WEAPONS) << requested;
    }
}

TEST_F(BgWeaponOffhandTest, ADetonatorSetsOffTheChargeWhenItsDelayRunsOut)
{
    WeaponDef &satchel = Loaded(SATCHEL, 1, 0);
    satchel.weaponType = WEAPTYPE_GRENADE;
    satchel.hasDetonator = 1;
    satchel.detonateTime = 500;
    satchel.detonateDelay = 100;
    Hold(SATCHEL);
    pm.cmd.buttons = BUTTON_ATTACK;
    MarkEvents();
    PM_Weapon_CheckDetonator(Step());
    EXPECT_EQ(WEAPON_DETONATING, ps.weaponstate);
    EXPECT_EQ(500, ps.weaponTime);
    EXPECT_EQ(100, ps.weaponDelay);
    EXPECT_TRUE(Events().empty());
    if (AnimationAnswers())
    {
        EXPECT_EQ(WEAP_DETONATE, Anim());
    }

    // Puts the timers where they stand 100 into the move: the delay is used up and 400 of the 500
    // remain.
    ps.weaponDelay = 0;
    ps.weaponTime = 400;
    PM_Weapon_CheckDetonator(Step(true));
    EXPECT_EQ(std::vector<int>{EV_DETONATE}, Events());
    // The end waits for weaponTime and not for the delay, so this call changes nothing.
    PM_Weapon_DetonateEnd(Step(true));
    EXPECT_EQ(WEAPON_DETONATING, ps.weaponstate);   // its time still runs
    ps.weaponTime = 0;
    PM_Weapon_DetonateEnd(Step());
    EXPECT_EQ(WEAPON_READY, ps.weaponstate);
    // Still the one event since the mark, so ending the move does not detonate a second time.
    EXPECT_EQ(1u, Events().size());

    // Without a delay it goes at once.
    SetUp();
    Loaded(SATCHEL, 1, 0).weaponType = WEAPTYPE_GRENADE;
    Def(SATCHEL).hasDetonator = 1;
    Hold(SATCHEL);
    pm.cmd.buttons = BUTTON_ATTACK;
    MarkEvents();
    PM_Weapon_CheckDetonator(Step());
    EXPECT_EQ(std::vector<int>{EV_DETONATE}, Events());

    // Busy states do not detonate.
    SetUp();
    Loaded(SATCHEL, 1, 0).weaponType = WEAPTYPE_GRENADE;
    Def(SATCHEL).hasDetonator = 1;
    Hold(SATCHEL);
    ps.weaponstate = WEAPON_RELOADING;
    pm.cmd.buttons = BUTTON_ATTACK;
    PM_Weapon_CheckDetonator(Step());
    EXPECT_EQ(WEAPON_RELOADING, ps.weaponstate);
}

TEST_F(BgWeaponOffhandTest, HeldGrenades)
{
    // Let go of a hold-to-throw grenade before it leaves: it is put back.
    Def(FRAG).holdButtonToThrow = 1;
    Hold(FRAG);
    ps.weaponstate = WEAPON_FIRING;
    // The throw is still 300 away, so letting go now can take it back. Delay and fuse both have to
    // go to 0, or the grenade would go on cooking.
    ps.weaponDelay = 300;
    ps.grenadeTimeLeft = 2500;
    pm.cmd.buttons = 0;
    PM_Weapon_CheckDetonator(Step());
    EXPECT_EQ(WEAPON_READY, ps.weaponstate);
    EXPECT_EQ(0, ps.weaponDelay);
    EXPECT_EQ(0, ps.grenadeTimeLeft);
    if (AnimationAnswers())
    {
        EXPECT_EQ(WEAP_FORCE_IDLE, Anim());
    }

    // A grenade thrown on release waits while the button stays down.
    WAIT_FOR(FireButtonAnswers(), "the step's fire button");
    SetUp();
    // The reset has turned holdButtonToThrow off again, so here the release throws and holding
    // waits.
    Hold(FRAG);
    ps.weaponstate = WEAPON_FIRING;
    pm.cmd.buttons = BUTTON_ATTACK;
    // Kept in a variable because the call changes the step itself: it clears delayRanOut so that
    // the rest of this step does not fire.
    WeaponStep *ws = Step(true);
    PM_Weapon_CheckDetonator(ws);
    EXPECT_EQ(1, ps.weaponDelay);
    EXPECT_FALSE(ws->delayRanOut);
    EXPECT_EQ(WEAPON_FIRING, ps.weaponstate);
}
}   // namespace

namespace
{
// A clip index below 1 means the weapon has no clip; the word before the
// clip slots is the last reserve slot.
TEST_F(BgWeaponOffhandTest, AGrenadeWithoutAClipUsesItsReserve)
{
    // 0 and -1 are the two sides of the bound: 0 is a real array slot and -1 would lie before the
    // array.
    for (int clipIndex : {0, -1})
    {
        SetUp();
        Def(FRAG).clipIndex = clipIndex;
        ps.ammo[FRAG] = 2;
        // A marker in the slot that a write to ammoclip[-1] would hit; it has to be 7 at the end.
        ps.ammo[MAX_AMMO_INDEXES - 1] = 7;
        PrepareAndHold(BUTTON_FRAG);
        PM_Weapon_OffhandThrow(Step(true));
        EXPECT_EQ(1, ps.ammo[FRAG]) << clipIndex;

        // The throw took the reserve from 2 to 1. The fuse and the in-use flag are set by hand so
        // that a second grenade goes off in hand and takes the last one.
        ps.grenadeTimeLeft = 10;
        ps.weapFlags |= WEAPFLAG_OFFHAND_IN_USE;
        EXPECT_TRUE(PM_Weapon_CookGrenade(Step())) << clipIndex;
        EXPECT_EQ(0, ps.ammo[FRAG]) << clipIndex;
        EXPECT_EQ(7, ps.ammo[MAX_AMMO_INDEXES - 1]) << clipIndex;
        EXPECT_EQ(0, ps.ammoclip[0]) << clipIndex;
    }
}
}   // namespace
