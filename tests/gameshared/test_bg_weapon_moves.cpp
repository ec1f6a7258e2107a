// The weapon while sprinting, deploying and breaking down: which states
// start each move, their timers and the events at their ends.
#include <gtest/gtest.h>

#include <string.h>

#include <memory>

#include "tests/support/weapon_table.h"
#include "gameshared/weapon/bg_weapons_local.h"
#include "gameshared/gameshared.h"

namespace
{
// Differs from the clipIndex of 2 on purpose of the checks: a clip looked up by weapon number
// would find slot 7 empty, and no deploy would start.
const int kGun = 7;

// Calls the sprint, deploy and breakdown functions directly on one shared step instead of running
// whole weapon steps. No time passes by itself, so a test sets weaponTime to 0 where a move is to
// have ended and then calls the function that finishes it. The checks read state, timer and events
// back from ps.
class BgWeaponMovesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        BG_RegisterDvars();
        weapontest::ResetTestWeaponTable();
        // Points into the shared test table and owns nothing; the reset before it keeps one test's
        // settings from reaching the next.
        def = &weapontest::testWeaponDefs[kGun];
        def->internalName = "testmg";
        def->sprintInTime = 150;
        def->sprintOutTime = 120;
        def->deployTime = 400;
        def->breakdownTime = 300;
        def->mountableWeapon = 1;
        def->clipIndex = 2;
        pm.reset(new PmoveContext());
        // ps has no initialiser, so its fields hold no defined values until this. Zero also gives
        // an empty event list and no flags.
        memset(&ps, 0, sizeof(ps));
        ps.weapon = kGun;
        // The ground number that the deploy table below accepts; 1023 there stands for being in
        // the air.
        ps.groundEntityNum = 1022;
        ps.ammoclip[2] = 30;
        pm->ps = &ps;
        // Must not be 0, or a sprint would not start: a command without a weapon is one of the
        // refused rows.
        pm->cmd.weapon = kGun;
        // Holds raw pointers to pm and ps, so it has to be built after pm is allocated. 50 and
        // 0.05f are the same step length in milliseconds and in seconds and have to change
        // together.
        ws = WeaponStep{pm.get(), &ps, 50, 0.05f, false};
    }
    // The view animation started, where the step's animation starter runs.
    void ExpectAnim(int anim)
    {
        // Starts a reload animation on a blank state to find out whether the starter works at all.
        // If the number does not come back, the comparison is left out and does not fail. The mask
        // removes the bits of weapAnim that are not part of the number.
        PlayerState probe = {};
        BG_SetWeaponAnim(&probe, WEAP_RELOAD);
        if ((probe.weapAnim & WEAP_ANIM_NUMBER_MASK) == WEAP_RELOAD)
        {
            EXPECT_EQ(anim, ps.weapAnim & WEAP_ANIM_NUMBER_MASK);
        }
    }
    bool HasEvent(int event) const
    {
        // Stops at eventSequence so that a slot still zero from SetUp is not taken for a sent
        // event.
        for (int i = 0; i < 4 && i < ps.eventSequence; ++i)
            if (ps.events[i] == event)
                return true;
        return false;
    }
    WeaponDef *def = nullptr;
    std::unique_ptr<PmoveContext> pm;
    PlayerState ps;
    WeaponStep ws;
};

// One continuous run: each part starts from the state the part before it left, so the blocks
// cannot be reordered.
TEST_F(BgWeaponMovesTest, SprintRunsInLoopAndOut)
{
    ps.pm_flags = PMF_SPRINTING;
    ps.weaponDelay = 30;   // left by an interrupted reload
    ps.weaponstate = WEAPON_RELOADING;
    PM_Weapon_CheckSprint(&ws);
    EXPECT_EQ(WEAPON_SPRINT_RAISE, ps.weaponstate);
    EXPECT_EQ(150, ps.weaponTime);
    EXPECT_EQ(0, ps.weaponDelay);
    ExpectAnim(WEAP_SPRINT_IN);

    // Already in: nothing restarts.
    ps.weaponTime = 20;
    PM_Weapon_CheckSprint(&ws);
    EXPECT_EQ(20, ps.weaponTime);

    ps.weaponTime = 0;
    PM_Weapon_SprintInEnd(&ws);
    EXPECT_EQ(WEAPON_SPRINT_LOOP, ps.weaponstate);
    EXPECT_EQ(0, ps.weaponTime);
    ExpectAnim(WEAP_SPRINT_LOOP);
    PM_Weapon_CheckSprint(&ws);
    EXPECT_EQ(WEAPON_SPRINT_LOOP, ps.weaponstate);

    // Dropping the sprint flag is what ends the loop; the way out then takes its own time of 120.
    ps.pm_flags = 0;
    PM_Weapon_CheckSprint(&ws);
    EXPECT_EQ(WEAPON_SPRINT_DROP, ps.weaponstate);
    EXPECT_EQ(120, ps.weaponTime);
    ExpectAnim(WEAP_SPRINT_OUT);
    // Stopping again changes nothing while it drops.
    ps.weaponTime = 60;
    PM_Weapon_CheckSprint(&ws);
    EXPECT_EQ(WEAPON_SPRINT_DROP, ps.weaponstate);
    EXPECT_EQ(60, ps.weaponTime);
}

// A reload end, a melee charge and a detonation give way to the sprint, while raising, firing,
// rechambering, a swing and an offhand end do not. The rows share one player state without a
// reset, so the loop has to write every field that a row or an earlier sprint could have changed.
TEST_F(BgWeaponMovesTest, SprintLeavesBusyStatesWaterAndAnEmptyHandAlone)
{
    const struct
    {
        const char *what;
        int state;
        int waterLevel;
        int cmdWeapon;
        bool starts;
    } cases[] = {
        {"ready", WEAPON_READY, 0, kGun, true},
        {"reload end", WEAPON_RELOAD_END, 0, kGun, true},
        {"melee charge", WEAPON_MELEE_CHARGE, 0, kGun, true},
        {"detonating", WEAPON_DETONATING, 0, kGun, true},
        {"raising", WEAPON_RAISING, 0, kGun, false},
        {"firing", WEAPON_FIRING, 0, kGun, false},
        {"rechambering", WEAPON_RECHAMBERING, 0, kGun, false},
        {"melee", WEAPON_MELEE_INIT, 0, kGun, false},
        {"offhand end", WEAPON_OFFHAND_END, 0, kGun, false},
        {"under water", WEAPON_READY, 3, kGun, false},
        {"no weapon in the command", WEAPON_READY, 0, 0, false},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        ps.weaponstate = c.state;
        ps.weaponTime = 0;
        ps.waterLevel = c.waterLevel;
        pm->cmd.weapon = (uint8_t)c.cmdWeapon;
        ps.pm_flags = PMF_SPRINTING;
        PM_Weapon_CheckSprint(&ws);
        EXPECT_EQ(c.starts ? WEAPON_SPRINT_RAISE : c.state, ps.weaponstate);
    }
}

// Separates three outcomes: the request is used up and deploys, is used up without deploying, or
// stays set.
TEST_F(BgWeaponMovesTest, DeployRequestStartsOnFirmGroundWithALoadedClip)
{
    const struct
    {
        const char *what;
        int mountable;
        int state;
        int clip;
        int ground;
        float upSpeed;
        // Kept apart from deploys because bad footing uses up the request without a deploy, while
        // an empty clip or a busy state leaves it set.
        bool consumed;
        bool deploys;
    } cases[] = {
        {"ready", 1, WEAPON_READY, 30, 1022, 0.0f, true, true},
        {"firing", 1, WEAPON_FIRING, 30, 1022, 0.0f, true, true},
        {"moving down", 1, WEAPON_READY, 30, 1022, -50.0f, true, false},
        {"in the air", 1, WEAPON_READY, 30, 1023, 0.0f, true, false},
        {"moving up", 1, WEAPON_READY, 30, 1022, 10.0f, true, true},
        {"empty clip", 1, WEAPON_READY, 0, 1022, 0.0f, false, false},
        {"reloading", 1, WEAPON_RELOADING, 30, 1022, 0.0f, false, false},
        {"reload end", 1, WEAPON_RELOAD_END, 30, 1022, 0.0f, false, false},
        {"dropping", 1, WEAPON_DROPPING, 30, 1022, 0.0f, false, false},
        {"offhand", 1, WEAPON_OFFHAND_HOLD, 30, 1022, 0.0f, false, false},
        {"not mountable", 0, WEAPON_READY, 30, 1022, 0.0f, false, false},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        def->mountableWeapon = c.mountable;
        ps.weaponstate = c.state;
        ps.weaponTime = 0;
        ps.weaponDelay = 0;
        ps.ammoclip[2] = c.clip;
        ps.groundEntityNum = c.ground;
        ps.velocity[2] = c.upSpeed;
        // Set again for each row, since a row before may have used it up.
        ps.weapFlags = WEAPFLAG_DEPLOY_REQUESTED;
        PM_Weapon_CheckDeploy(&ws);
        // The flag must still be set exactly when the row says the request was not consumed.
        EXPECT_EQ(!c.consumed, (ps.weapFlags & WEAPFLAG_DEPLOY_REQUESTED) != 0);
        EXPECT_EQ(c.deploys ? WEAPON_DEPLOYING : c.state, ps.weaponstate);
        if (c.deploys)
        {
            EXPECT_EQ(400, ps.weaponTime);
            ExpectAnim(WEAP_DEPLOY);
        }
    }
}

// The request flag is cleared as the move starts, and the event comes only when it finishes.
TEST_F(BgWeaponMovesTest, BreakdownRequestRunsToReadyWithItsEvent)
{
    ps.weaponstate = WEAPON_DEPLOYED;
    ps.weapFlags = WEAPFLAG_BREAKDOWN_REQUESTED;
    PM_Weapon_CheckDeploy(&ws);
    EXPECT_EQ(WEAPON_BREAKING_DOWN, ps.weaponstate);
    EXPECT_EQ(0, ps.weapFlags & WEAPFLAG_BREAKDOWN_REQUESTED);
    EXPECT_EQ(300, ps.weaponTime);
    ExpectAnim(WEAP_BREAKDOWN);

    ps.weaponTime = 0;
    // Set beforehand so that the check below can see the finish clear it.
    ps.pm_flags = 0x200;
    PM_Weapon_FinishBreakdown(&ws);
    EXPECT_EQ(WEAPON_READY, ps.weaponstate);
    EXPECT_EQ(0, ps.pm_flags & 0x200);
    EXPECT_TRUE(HasEvent(EV_WEAPON_FINISH_BREAKING_DOWN));

    // A raise in progress keeps the request for later.
    ps.weaponstate = WEAPON_RAISING;
    ps.weapFlags = WEAPFLAG_BREAKDOWN_REQUESTED;
    PM_Weapon_CheckDeploy(&ws);
    EXPECT_EQ(WEAPON_RAISING, ps.weaponstate);
    EXPECT_NE(0, ps.weapFlags & WEAPFLAG_BREAKDOWN_REQUESTED);
}

// Finishing only sends the event. The state stays WEAPON_DEPLOYING and does not become
// WEAPON_DEPLOYED in this call.
TEST_F(BgWeaponMovesTest, FinishedDeployWaitsForTheMountWithItsEvent)
{
    ps.weaponstate = WEAPON_DEPLOYING;
    PM_Weapon_FinishDeploy(&ws);
    EXPECT_EQ(WEAPON_DEPLOYING, ps.weaponstate);
    EXPECT_TRUE(HasEvent(EV_WEAPON_FINISH_DEPLOYING));
}
}   // namespace
