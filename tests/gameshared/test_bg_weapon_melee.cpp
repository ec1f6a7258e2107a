// Melee: what starts a swing, the bayonet charge that delays it, and the
// recovery of each kind of weapon.
#include "tests/gameshared/weapon_unit_support.h"

#include "gameshared/pmove/bg_pmove_local.h"

namespace
{
using namespace weaponsteptest;

// Drives the melee functions one call at a time on a hand-set player state, so the order of the
// phases is up to each test: the check starts a swing or a charge, the charge swing follows a
// charge, then come the hit and the recovery. The fixture leaves a rifle in hand with melee
// freshly pressed, and a test changes the one thing it is about. Events are compared from the last
// MarkEvents() on.
class BgWeaponMeleeTest : public WeaponStepTest
{
public:
    // Also called in mid-test as a reset, so whatever a case changes in the weapon, the command or
    // the player state has to be put back from here.
    void SetUp() override
    {
        WeaponStepTest::SetUp();
        // The plain swing (600/200) and the charge swing (700/250) have different times, so an
        // expected time also shows which of the two was chosen.
        WeaponDef &rifle = Loaded(1, 5, 20);
        rifle.meleeDamage = 100;
        rifle.animNames[WEAP_ANIM_NAME_MELEE] = "viewmodel_melee";
        rifle.meleeTime = 600;
        rifle.meleeDelay = 200;
        rifle.meleeChargeTime = 700;
        rifle.meleeChargeDelay = 250;
        rifle.quickRaiseTime = 320;
        Hold(1);
        Press(BUTTON_MELEE);
    }
    // Clears the old buttons so that the given ones count as newly pressed; a button already down
    // in the last command starts no swing.
    void Press(int buttons)
    {
        pm.oldcmd.buttons = 0;
        pm.cmd.buttons = buttons;
    }
    // Serves only as a non-null knifeModel. There is an int behind the pointer and no model, so
    // nothing may read through it.
    XModel *Knife() { return reinterpret_cast<XModel *>(&knifeStandIn); }
    int knifeStandIn = 0;
};

TEST_F(BgWeaponMeleeTest, AFreshPressSwings)
{
    MarkEvents();
    PM_Weapon_CheckMelee(Step());
    EXPECT_EQ(WEAPON_MELEE_INIT, ps.weaponstate);
    EXPECT_EQ(600, ps.weaponTime);
    EXPECT_EQ(200, ps.weaponDelay);
    EXPECT_EQ(std::vector<int>{EV_MELEE_SWIPE}, Events());
    EXPECT_EQ(1, AnimEvents(ANIM_ET_MELEEATTACK));
    // The view animation is compared only where the animation starter answers; the player
    // animation event above is checked in either case.
    if (AnimationAnswers())
    {
        EXPECT_EQ(WEAP_MELEE_ATTACK, Anim());
    }

    // A knife plays its own player animation.
    SetUp();
    Def(1).knifeModel = Knife();
    PM_Weapon_CheckMelee(Step());
    EXPECT_EQ(WEAPON_MELEE_INIT, ps.weaponstate);
    EXPECT_EQ(1, AnimEvents(ANIM_ET_KNIFE_MELEE));
    EXPECT_EQ(0, AnimEvents(ANIM_ET_MELEEATTACK));
}

// Each row spoils one condition of the swing that AFreshPressSwings shows to work, so a refusal
// can be put down to that row alone. A refused press must leave the state as it was and send no
// event.
TEST_F(BgWeaponMeleeTest, NoSwingWhenRefused)
{
    struct Case
    {
        const char *what;
        // A plain function pointer, so the lambdas cannot capture and get the fixture as an
        // argument.
        void (*set)(BgWeaponMeleeTest *t);
        bool delayRanOut;
    };
    const Case cases[] = {
        {"melee held since the last command", [](BgWeaponMeleeTest *t) { t->pm.oldcmd.buttons = BUTTON_MELEE; }, false},
        {"no melee damage", [](BgWeaponMeleeTest *t) { t->Def(1).meleeDamage = 0; }, false},
        {"no melee animation", [](BgWeaponMeleeTest *t) { t->Def(1).animNames[WEAP_ANIM_NAME_MELEE] = ""; }, false},
        {"raising", [](BgWeaponMeleeTest *t) { t->ps.weaponstate = WEAPON_RAISING; }, false},
        {"dropping", [](BgWeaponMeleeTest *t) { t->ps.weaponstate = WEAPON_DROPPING_QUICK; }, false},
        {"throwing", [](BgWeaponMeleeTest *t) { t->ps.weaponstate = WEAPON_OFFHAND_START; }, false},
        {"under water", [](BgWeaponMeleeTest *t) { t->ps.waterLevel = 3; }, false},
        {"melee blocked", [](BgWeaponMeleeTest *t) { t->ps.pm_flags |= 0x8000000; }, false},
        {"melee refused", [](BgWeaponMeleeTest *t) { t->ps.otherFlags |= 0x20; }, false},
        {"a scope up",
         [](BgWeaponMeleeTest *t)
         {
             // Both values matter here: the weapon has an overlay reticle and the aim is half way
             // up, which is enough to refuse.
             t->Def(1).adsOverlayReticle = 1;
             t->ps.fWeaponPosFrac = 0.5f;
         },
         false},
        {"a shot's delay running",
         [](BgWeaponMeleeTest *t)
         {
             // The same delay of 40 in WEAPON_RELOADING lets the swing through at the end of this
             // test, so the state decides and not the delay alone.
             t->ps.weaponstate = WEAPON_FIRING;
             t->ps.weaponDelay = 40;
         },
         false},
        {"the delay just ran out", [](BgWeaponMeleeTest *) {}, true},
    };
    for (const Case &c : cases)
    {
        SetUp();
        c.set(this);
        // Read after set(), since several rows change the state themselves.
        const int state = ps.weaponstate;
        MarkEvents();
        PM_Weapon_CheckMelee(Step(c.delayRanOut));
        EXPECT_EQ(state, ps.weaponstate) << c.what;
        EXPECT_TRUE(Events().empty()) << c.what;
    }

    // A reload's add delay does not hold the swing back.
    SetUp();
    ps.weaponstate = WEAPON_RELOADING;
    ps.weaponDelay = 40;
    PM_Weapon_CheckMelee(Step());
    EXPECT_EQ(WEAPON_MELEE_INIT, ps.weaponstate);
}

// With this flag the press is used up on the fuse: 1500 drops to 0 and the weapon stays ready
// although all conditions for a swing are met.
TEST_F(BgWeaponMeleeTest, PressesThatOnlyClearTheGrenadeFuse)
{
    ps.weapFlags |= WEAPFLAG_PRESSES_CLEAR_GRENADE;
    ps.grenadeTimeLeft = 1500;
    PM_Weapon_CheckMelee(Step());
    EXPECT_EQ(0, ps.grenadeTimeLeft);
    EXPECT_EQ(WEAPON_READY, ps.weaponstate);
}

TEST_F(BgWeaponMeleeTest, ABayonetChargeDelaysTheSwingUntilNearTheTarget)
{
    Def(1).bayonet = 1;
    pm.cmd.meleeChargeYaw = 90.0f;
    pm.cmd.meleeChargeDist = 200;
    // The charge is tried out on a copy to learn its length, so ps itself has not begun a charge
    // when the check runs.
    PlayerState charging = ps;
    PM_StartMeleeCharge(&charging, 90.0f, 200);
    Vec3 velocity;
    int chargeTime = 0;
    PM_GetMeleeChargeVelocity(&charging, &velocity, &chargeTime);
    // Keeps the expected time of chargeTime - 180 well above zero; a charge of 500, for example,
    // would give 320.
    ASSERT_GT(chargeTime, 200);

    MarkEvents();
    PM_Weapon_CheckMelee(Step());
    EXPECT_TRUE(ps.pm_flags & PMF_MELEE_CHARGE);
    EXPECT_EQ(WEAPON_MELEE_CHARGE, ps.weaponstate);
    EXPECT_EQ(chargeTime - 180, ps.weaponTime);
    EXPECT_EQ(chargeTime - 180, ps.weaponDelay);
    // The swipe event belongs to the swing and not to the run-up, while the player animation has
    // already started with the charge.
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(1, AnimEvents(ANIM_ET_MELEEATTACK));

    PM_Weapon_MeleeChargeSwing(Step());
    EXPECT_EQ(WEAPON_MELEE_INIT, ps.weaponstate);
    // From here the charge pair of times counts, 700 and 250, and not the plain 600 and 200.
    EXPECT_EQ(700, ps.weaponTime);
    EXPECT_EQ(250, ps.weaponDelay);
    EXPECT_EQ(std::vector<int>{EV_MELEE_SWIPE}, Events());
    if (AnimationAnswers())
    {
        EXPECT_EQ(WEAP_MELEE_CHARGE, Anim());
    }

    // Without a bayonet the charge swing starts at once.
    SetUp();
    Def(1).knifeModel = Knife();
    // A distance in the command is enough to pick the charge times; the bayonet only adds the
    // run-up before them.
    pm.cmd.meleeChargeDist = 200;
    PM_Weapon_CheckMelee(Step());
    EXPECT_EQ(WEAPON_MELEE_INIT, ps.weaponstate);
    EXPECT_EQ(700, ps.weaponTime);
    EXPECT_EQ(1, AnimEvents(ANIM_ET_KNIFE_MELEE_CHARGE));

    // No target in the command: a plain swing, and no charge.
    SetUp();
    Def(1).bayonet = 1;
    PM_Weapon_CheckMelee(Step());
    EXPECT_FALSE(ps.pm_flags & PMF_MELEE_CHARGE);
    EXPECT_EQ(600, ps.weaponTime);
}

TEST_F(BgWeaponMeleeTest, TheHitAndTheRecoveryOfEachKind)
{
    // The state is set by hand, and Step(true) stands for the swing's delay having run out, which
    // is what releases the hit.
    ps.weaponstate = WEAPON_MELEE_INIT;
    MarkEvents();
    PM_Weapon_MeleeFire(Step(true));
    EXPECT_EQ(WEAPON_MELEE_FIRE, ps.weaponstate);
    EXPECT_EQ(std::vector<int>{EV_FIRE_MELEE}, Events());

    struct Case
    {
        const char *what;
        int bayonet;
        bool knife;
        int state;
        int time;
        bool proneHold;
    };
    // The knife's 320 is the quickRaiseTime from SetUp, while the bayonet's 300 is not taken from
    // any time set there. A plain weapon has no recovery and is ready at once with no time left.
    const Case cases[] = {
        {"bayonet", 1, false, WEAPON_MELEE_END, 300, false},
        {"plain weapon", 0, false, WEAPON_READY, 0, false},
        {"knife", 0, true, WEAPON_MELEE_END, 320, true},
    };
    for (const Case &c : cases)
    {
        SetUp();
        Def(1).bayonet = c.bayonet;
        Def(1).knifeModel = c.knife ? Knife() : nullptr;
        // All rows lie prone, because the hold expected after the knife is a prone flag.
        ps.pm_flags |= PMF_PRONE;
        ps.weaponstate = WEAPON_MELEE_FIRE;
        PM_Weapon_MeleeEnd(Step());
        EXPECT_EQ(c.state, ps.weaponstate) << c.what;
        EXPECT_EQ(c.time, ps.weaponTime) << c.what;
        if (c.proneHold)
        {
            EXPECT_TRUE(ps.pm_flags & PMF_PRONE_HELD_STILL) << c.what;
        }
        if (c.knife && AnimationAnswers())
        {
            EXPECT_EQ(WEAP_QUICK_RAISE, Anim()) << c.what;
        }
    }
}
}   // namespace
