// Firing: the ammunition check and its 500 ms pause, the fire delay, the
// last shot, the weapons "player_sustainAmmo" spares, lock-on hints,
// overheating, the breath and hip spread a shot costs, and mines that need
// soft ground.
#include "tests/gameshared/weapon_step_support.h"
#include "tests/gameshared/pm_test_world.h"
#include "tests/support/anim_script_fixture.h"

namespace
{
using namespace weapstep;

// The fixture's rifle starts with 30 rounds in the clip and a reserve. Tests change only the
// weapon fields and player state they depend on, then advance the weapon step 50 ms at a time and
// compare the events raised.
class BgWeaponFire : public WeaponStepTest
{
protected:
    // The weapon has a sight that the player holds at frac; without
    // transition rates it neither rises nor falls during the steps.
    void AimedThroughTheSight(float frac)
    {
        Def().aimDownSight = 1;
        ps.pm_flags |= PMF_SIGHT_AIMING;
        // A fraction set here stays put for the whole test, so a case can check a half-raised
        // sight without it drifting between steps.
        ps.fWeaponPosFrac = frac;
    }
};

TEST_F(BgWeaponFire, EmptyWeaponWithoutReserveSaysNoAmmoAndPauses)
{
    ps.ammoclip[CLIP_SLOT] = 0;
    ps.ammo[AMMO_SLOT] = 0;
    // Starting from another animation makes the return to WEAP_IDLE visible; an idle weapon would
    // pass that check without any change.
    ps.weapAnim = WEAP_RELOAD;
    std::vector<int> events = Step(50, BUTTON_ATTACK);
    EXPECT_EQ((std::vector<int>{EV_NOAMMO}), events);
    EXPECT_EQ(500, ps.weaponTime);
    EXPECT_EQ(WEAP_IDLE, Anim());
    EXPECT_EQ(WEAPON_READY, ps.weaponstate);
    // Held, it asks again once the pause is over.
    EXPECT_EQ(1, Run(500, 50, BUTTON_ATTACK, EV_NOAMMO));

    // Clearing the pause lets the next step ask at once. The flag then silences only the event:
    // the 500 ms pause is still set.
    ps.weaponTime = 0;
    ps.weapFlags |= WEAPFLAG_NO_AMMO_EVENT_SUPPRESSED;
    EXPECT_TRUE(Step(50, BUTTON_ATTACK).empty());
    EXPECT_EQ(500, ps.weaponTime);
}

TEST_F(BgWeaponFire, EmptyClipWithReserveReloadsInsteadOfFiring)
{
    Def().reloadEmptyTime = 900;
    ps.ammoclip[CLIP_SLOT] = 0;
    std::vector<int> events = Step(50, BUTTON_ATTACK);
    // Events are counted one by one instead of compared as a whole list, so anything else the
    // reload raises does not matter here.
    EXPECT_EQ(0, Count(events, EV_FIRE_WEAPON));
    EXPECT_EQ(0, Count(events, EV_NOAMMO));
    EXPECT_EQ(1, Count(events, EV_RELOAD_FROM_EMPTY));
    EXPECT_EQ(WEAPON_RELOADING, ps.weaponstate);
}

// A weapon of unlimited ammunition fires from an empty clip, which stays
// empty rather than counting below zero.
TEST_F(BgWeaponFire, UnlimitedAmmoFiresFromAnEmptyClipWithoutCountingBelowZero)
{
    Def().unlimitedAmmo = 1;
    ps.ammoclip[CLIP_SLOT] = 0;
    ps.ammo[AMMO_SLOT] = 0;
    // 500 ms are ten steps, and five shots mean one every second step, the same pace as with a
    // filled clip.
    EXPECT_EQ(5, Run(500, 50, BUTTON_ATTACK, EV_FIRE_WEAPON));
    EXPECT_EQ(0, ps.ammoclip[CLIP_SLOT]);
    EXPECT_EQ(0, ps.ammo[AMMO_SLOT]);
}

TEST_F(BgWeaponFire, AimedWithoutAutoReloadOnlyPauses)
{
    // The reserve is left as the fixture gives it, so an unaimed weapon would reload here. Aimed
    // with this field set, it neither reloads nor raises EV_NOAMMO, yet the pause still applies.
    Def().noADSAutoReload = 1;
    AimedThroughTheSight(1.0f);
    ps.ammoclip[CLIP_SLOT] = 0;
    std::vector<int> events = Step(50, BUTTON_ATTACK);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(WEAPON_READY, ps.weaponstate);
    EXPECT_EQ(500, ps.weaponTime);
}

TEST_F(BgWeaponFire, FireDelayHoldsTheShotUntilItRunsOut)
{
    // 80 is deliberately no multiple of the 50 ms step. The first step starts the delay, the
    // second leaves 30 ms and the third runs past zero and fires.
    Def().fireDelay = 80;
    EXPECT_TRUE(Step(50, BUTTON_ATTACK).empty());
    EXPECT_EQ(WEAPON_FIRING, ps.weaponstate);
    EXPECT_TRUE(Step(50).empty());
    // The round is taken when the shot leaves, not when the trigger is pulled, so the clip is
    // still full during the delay.
    EXPECT_EQ(30, ps.ammoclip[CLIP_SLOT]);
    // Released, the pending shot still leaves.
    EXPECT_EQ((std::vector<int>{EV_FIRE_WEAPON}), Step(50));
    EXPECT_EQ(29, ps.ammoclip[CLIP_SLOT]);
    // Counted over all three steps: the script event must not play once for the press and again
    // for the shot.
    EXPECT_EQ(1, animfixture::EventPlays(ANIM_ET_FIREWEAPON));
}

TEST_F(BgWeaponFire, LastShotAnimationsAndTheFinalNoAmmo)
{
    // A sight at 0.8 already selects the aimed animation. The last-shot animation and event depend
    // on the clip alone, while EV_NOAMMO follows in the same step only when the reserve is empty
    // too, as the last row shows against the second.
    const struct
    {
        float frac;
        int clip;
        int reserve;
        int anim;
        std::vector<int> events;
    } cases[] = {
        {0.0f, 5, 9, WEAP_ATTACK, {EV_FIRE_WEAPON}},
        {0.0f, 1, 9, WEAP_ATTACK_LASTSHOT, {EV_FIRE_WEAPON_LASTSHOT}},
        {0.8f, 5, 9, WEAP_ADS_ATTACK, {EV_FIRE_WEAPON}},
        {1.0f, 1, 9, WEAP_ADS_ATTACK_LASTSHOT, {EV_FIRE_WEAPON_LASTSHOT}},
        {0.0f, 1, 0, WEAP_ATTACK_LASTSHOT, {EV_FIRE_WEAPON_LASTSHOT, EV_NOAMMO}},
    };
    for (const auto &c : cases)
    {
        // Without this the fire time left from the previous case would hold back the next shot.
        BG_SetWeaponReady(&ps);
        AimedThroughTheSight(c.frac);
        ps.ammoclip[CLIP_SLOT] = c.clip;
        ps.ammo[AMMO_SLOT] = c.reserve;
        pm->cmd.buttons = 0;
        EXPECT_EQ(c.events, Step(50, BUTTON_ATTACK)) << c.frac << " " << c.clip << " " << c.reserve;
        EXPECT_EQ(c.anim, Anim()) << c.frac << " " << c.clip;
        EXPECT_EQ(c.clip - 1, ps.ammoclip[CLIP_SLOT]);
    }
}

TEST_F(BgWeaponFire, SustainedAmmoSparesAllButTheListedWeapons)
{
    SetDvar("player_sustainAmmo", "1");
    // uses says whether the clip must shrink despite the dvar. The weapon type does not decide it,
    // since grenades and projectiles appear on both sides. The last row shows that a listed name
    // followed by more text does not count as listed.
    const struct
    {
        const char *name;
        int type;
        bool uses;
    } cases[] = {
        {"m1garand", WEAPTYPE_BULLET, false},
        {"panzerschreck", WEAPTYPE_PROJECTILE, false},
        {"fraggrenade", WEAPTYPE_GRENADE, false},
        {"flash_grenade", WEAPTYPE_GRENADE, false},
        {"stielhandgranate", WEAPTYPE_GRENADE, true},
        {"ac130_25mm", WEAPTYPE_PROJECTILE, true},
        {"javelin_sp", WEAPTYPE_PROJECTILE, true},
        {"stinger", WEAPTYPE_PROJECTILE, true},
        {"airstrike_support", WEAPTYPE_PROJECTILE, true},
        {"cobra_air_support", WEAPTYPE_PROJECTILE, true},
        {"mark19_temp", WEAPTYPE_PROJECTILE, true},
        {"mi28_ffar_village_assault", WEAPTYPE_PROJECTILE, true},
        {"airstrike_support_2", WEAPTYPE_PROJECTILE, false},
    };
    for (const auto &c : cases)
    {
        // The whole state is wiped for each case, so the weapon and its ammunition have to be
        // given again afterwards.
        ps = PlayerState{};
        pmsupport::ReadyPlayer(&ps, {0, 0, 0});
        GiveWeapon(RIFLE);
        ps.weapon = RIFLE;
        ps.ammoclip[CLIP_SLOT] = 5;
        ps.ammo[AMMO_SLOT] = 5;
        pm->cmd.buttons = 0;
        Def().internalName = c.name;
        Def().weaponType = c.type;
        // Four steps leave time for a grenade to be pulled back and thrown, while a bullet weapon
        // may fire more than once. The check therefore asks only whether the clip fell below 5.
        for (int i = 0; i < 4; ++i)
            Step(50, BUTTON_ATTACK);
        EXPECT_EQ(c.uses, ps.ammoclip[CLIP_SLOT] < 5) << c.name;
    }
}

TEST_F(BgWeaponFire, LockOnWeaponsNeedALockAndRoom)
{
    Def().requireLockonToFire = 1;
    // Bit 0x2 must be set before a shot is considered; 0x1 alone gives the same hint as no flags.
    // With 0x2 present, 0x10 or 0x20 still refuses the shot, each with its own hint.
    const struct
    {
        int flags;
        int event;
    } cases[] = {
        {0, EV_LOCKON_REQUIRED_HINT},
        {0x1, EV_LOCKON_REQUIRED_HINT},
        {0x2 | 0x10, EV_TARGET_TOO_CLOSE_HINT},
        {0x2 | 0x20, EV_TARGET_NOT_ENOUGH_CLEARANCE},
        {0x2, EV_FIRE_WEAPON},
    };
    for (const auto &c : cases)
    {
        BG_SetWeaponReady(&ps);
        pm->cmd.buttons = 0;
        ps.weapLockFlags = c.flags;
        // Read anew for each case, because a refused shot must leave the clip untouched and a
        // fired one must take exactly one round.
        const int clip = ps.ammoclip[CLIP_SLOT];
        EXPECT_EQ((std::vector<int>{c.event}), Step(50, BUTTON_ATTACK)) << c.flags;
        EXPECT_EQ(c.event == EV_FIRE_WEAPON ? clip - 1 : clip, ps.ammoclip[CLIP_SLOT]) << c.flags;
    }
}

TEST_F(BgWeaponFire, OverheatedWeaponDoesNotFire)
{
    Def().overheatWeapon = 1;
    // Heat is kept per heat index, not per weapon number, so the player's arrays are set at 3.
    Def().heatIndex = 3;
    ps.heatpercent[3] = 100.0f;
    EXPECT_FALSE(BG_CanFireOverheat(&ps));
    EXPECT_TRUE(Step(50, BUTTON_ATTACK).empty());
    // Two separate conditions block the weapon: heat at 100, or the overheat mark. At 99 the mark
    // alone still refuses the shot until it is cleared.
    ps.heatpercent[3] = 99.0f;
    ps.overheat[3] = 1;
    EXPECT_FALSE(BG_WeaponMayFire(&ps));
    ps.overheat[3] = 0;
    EXPECT_TRUE(BG_WeaponMayFire(&ps));
    EXPECT_EQ(1, Count(Step(50, BUTTON_ATTACK), EV_FIRE_WEAPON));
}

TEST_F(BgWeaponFire, HipShotsSpreadAndScopedShotsCostBreath)
{
    // The added spread is a share of the full scale of 255: 0.4 * 255 = 102, so 100 becomes 202.
    // The second shot would reach 304 and stops at 255.
    Def().hipSpreadFireAdd = 0.4f;
    ps.aimSpreadScale = 100.0f;
    Step(50, BUTTON_ATTACK);
    EXPECT_FLOAT_EQ(202.0f, ps.aimSpreadScale);
    Step(50, BUTTON_ATTACK);
    Step(50, BUTTON_ATTACK);
    EXPECT_FLOAT_EQ(255.0f, ps.aimSpreadScale);

    Def().adsOverlayReticle = 1;
    // Both dvars are in seconds while holdBreathTimer counts milliseconds, so they act as 2000 and
    // 1500.
    SetDvar("player_breath_hold_time", "2");
    SetDvar("player_breath_fire_delay", "1.5");
    AimedThroughTheSight(1.0f);
    // Well below the cap, so that any spread wrongly added by the aimed shot would show; at 255 it
    // would be hidden.
    ps.aimSpreadScale = 10.0f;
    // Held breath counts up by the step before the shot: 100 + 50, then the
    // shot's 1500 and the breath is let go.
    BG_SetWeaponReady(&ps);
    ps.weapFlags |= WEAPFLAG_HOLDING_BREATH;
    ps.holdBreathTimer = 100;
    EXPECT_EQ(1, Count(Step(50, BUTTON_ATTACK | BUTTON_HOLD_BREATH), EV_FIRE_WEAPON));
    EXPECT_EQ(1650, ps.holdBreathTimer);
    EXPECT_EQ(0, ps.weapFlags & WEAPFLAG_HOLDING_BREATH);
    EXPECT_FLOAT_EQ(10.0f, ps.aimSpreadScale) << "an aimed shot adds no hip spread";
    // Not held, it counts down first: 1000 - 50 + 1500 is capped.
    BG_SetWeaponReady(&ps);
    pm->cmd.buttons = 0;
    // The uncapped sum would be 2450, which is cut to the 2000 ms hold time.
    ps.holdBreathTimer = 1000;
    EXPECT_EQ(1, Count(Step(50, BUTTON_ATTACK), EV_FIRE_WEAPON));
    EXPECT_EQ(2000, ps.holdBreathTimer) << "capped at the hold time";
}

TEST_F(BgWeaponFire, GrenadePullsBackAndLeavesWhenItsHoldTimeRunsOut)
{
    Def().weaponType = WEAPTYPE_GRENADE;
    Def().fireType = WEAPON_FIRETYPE_SINGLESHOT;
    Def().fuseTime = 3000;
    Def().holdFireTime = 100;
    Def().fireTime = 400;
    std::vector<int> events = Step(50, BUTTON_ATTACK);
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(EV_PULLBACK_WEAPON, events[0]);
    // Events sit in a ring of four, so the newest one is at eventSequence - 1, masked with 3. Its
    // parameter carries the weapon index.
    EXPECT_EQ((unsigned)RIFLE, ps.eventParms[(ps.eventSequence - 1) & 3]);
    EXPECT_EQ(3000, ps.grenadeTimeLeft);
    EXPECT_EQ(WEAP_HOLD_FIRE, Anim());
    // The hold runs in weaponDelay while weaponTime stays 0. Two released steps take it from 100
    // to 50 to 0, the grenade leaves, and only then does weaponTime receive the 400 ms fire time.
    EXPECT_EQ(100, ps.weaponDelay);
    EXPECT_EQ(0, ps.weaponTime);
    Step(50);
    EXPECT_EQ(1, Count(Step(50), EV_FIRE_WEAPON));
    EXPECT_EQ(400, ps.weaponTime);
}

// Mines ask the movement trace for the ground under the player.
class BgWeaponMine : public pmtest::PmoveWorldTest
{
};

TEST_F(BgWeaponMine, MineNeedsSoftGroundBelow)
{
    const struct
    {
        int surface;
        bool fires;
    } cases[] = {
        {SURF_TYPE_DIRT, true}, {SURF_TYPE_FOLIAGE, true}, {SURF_TYPE_GRASS, true},     {SURF_TYPE_MUD, true},
        {SURF_TYPE_SAND, true}, {SURF_TYPE_SNOW, true},    {SURF_TYPE_CONCRETE, false}, {SURF_TYPE_METAL, false},
    };
    WeaponDef &mine = weapontest::testWeaponDefs[1];
    mine.weaponType = WEAPTYPE_MINE;
    mine.clipIndex = 2;
    mine.ammoIndex = 2;
    mine.clipSize = 5;
    for (const auto &c : cases)
    {
        pmtest::mw::WorldLayout layout = pmtest::EmptyLayout();
        // The surface type is stored in the material's flags from bit 20 up, which is where the
        // trace result must supply it for the mine check.
        layout.materials.push_back({"ground", (uint32_t)c.surface << 20, 0x1u});
        // The slab's top lies at height 0, exactly under the player's origin.
        layout.brushes.push_back(pmtest::Box(-1024, -1024, -16, 1024, 1024, 0, 7));
        LoadLayout(layout);
        pmsupport::ReadyPlayer(&ps, {0, 0, 0});
        ps.groundEntityNum = 1022;
        ps.weapon = 1;
        // A filled clip rules out missing ammunition as the reason for a refusal.
        ps.ammoclip[2] = 3;
        PmoveContext *c2 = Context();
        c2->cmd.buttons = BUTTON_ATTACK;
        c2->cmd.weapon = 1;
        // Called directly instead of through a weapon step, so the weapon state alone tells
        // whether the shot was accepted.
        BG_FireWeapon(c2, false);
        EXPECT_EQ(c.fires, ps.weaponstate == WEAPON_FIRING) << c.surface;
        ps.origin[2] = 100.0f;   // too high above the ground
        // An accepted mine left the state at WEAPON_FIRING; it is reset so that the second call's
        // refusal can be seen, even over soft ground.
        ps.weaponstate = WEAPON_READY;
        BG_FireWeapon(c2, false);
        EXPECT_EQ(WEAPON_READY, ps.weaponstate) << c.surface;
    }
}
}   // namespace

namespace
{
// The whole movement command: its steps each end with the weapon step.
class BgWeaponPmove : public pmtest::PmoveWorldTest
{
};

TEST_F(BgWeaponPmove, HeldAttackFiresInEveryStepOfACommandThatAllowsIt)
{
    LoadFloor();
    WeaponDef &rifle = weapontest::testWeaponDefs[1];
    rifle.clipIndex = 2;
    rifle.ammoIndex = 2;
    rifle.clipSize = 30;
    rifle.fireTime = 100;
    // Ownership is one bit per weapon index, here bit 1 for weapon 1. The command below names the
    // same weapon, so no switch gets in the way.
    ps.weapons[0] |= 1u << 1;
    ps.weapon = 1;
    ps.ammoclip[2] = 30;
    ps.ammo[2] = 10;
    PmoveContext *c = Context();
    c->cmd.serverTime = ps.commandTime + 300;   // steps of 66, 66, 66, 66 and 36 ms
    c->cmd.buttons = BUTTON_ATTACK;
    c->cmd.weapon = 1;
    const int before = ps.eventSequence;
    Pmove(c);
    // With a fire time of 100, the first step fires, the second leaves 34 ms, the third fires, the
    // fourth leaves 34 again and the last 36 ms are just enough for a third shot: 30 - 3 = 27.
    EXPECT_EQ(27, ps.ammoclip[2]);
    int fired = 0;
    // The sequence number wraps at 256 while the ring has four slots, hence the two masks. The
    // walk is valid as long as the command raises no more than four events, since a fifth would
    // overwrite the first.
    for (int seq = before; seq != ps.eventSequence; seq = (seq + 1) & 0xff)
        fired += ps.events[seq & 3] == EV_FIRE_WEAPON;
    EXPECT_EQ(3, fired);
    EXPECT_EQ(WEAPON_FIRING, ps.weaponstate);
}
}   // namespace
