// finishplayerdamage over a started level whose damage callback is the
// default game's own: knockback, god modes, hit events, the damage feedback,
// flinch, the health shield, last stand and death.
#include "tests/game/client/g_client_fixture.h"
#include "tests/vehicles/veh_seats_fixture.h"

#include <climits>
#include <math.h>

#include <fstream>
#include <sstream>

#include "game/weapon/g_turret.h"
#include "game/weapon/g_combat.h"
#include "game/weapon/g_combat_standins.h"
#include "game/scr/g_scr_load.h"
#include "gameshared/pmove/bg_pmove.h"
#include "gameshared/weapon/bg_weapons.h"

namespace
{
const int kTorso = 4;                  // "torso_upper"
const int kLivingPlayerHandler = 19;   // a spawned player's: its die routine is the player's death

// The default game's callbacks, with the last-stand one recording what it was
// given and, when "keepalive" is set, giving the player 1 health as a
// co-operative script does.
std::string LevelCallbacks()
{
    std::ifstream in(VRN_SOURCE_DIR "/data/zones/common/scripts/maps/_callbacksetup.gsc", std::ios::binary);
    EXPECT_TRUE(in);
    std::stringstream text;
    text << in.rdbuf();
    std::string setup = text.str();
    const std::string notify = "\tself notify(\"last_stand\");\n";
    const size_t at = setup.find(notify);
    EXPECT_NE(std::string::npos, at);
    if (at != std::string::npos)
        setup.replace(at, notify.size(),
                      "\tsetdvar(\"laststands\", getdvarint(\"laststands\") + 1);\n"
                      "\tsetdvar(\"laststand\", sMeansOfDeath + \" \" + sWeapon + \" \" + sHitLoc + \" \" + iDamage + "
                      "\" \" + iTimeOffset);\n"
                      "\tif (getdvarint(\"keepalive\"))\n\t\tself.health = 1;\n");
    // The connecting player listens for "damage".
    const std::string connected = "\tprintln(\"player connected\");\n";
    const size_t connectAt = setup.find(connected);
    EXPECT_NE(std::string::npos, connectAt);
    if (connectAt != std::string::npos)
        setup.insert(connectAt, "\tself thread heardamage();\n");
    setup += "heardamage()\n{\n\tfor (;;)\n\t{\n"
             "\t\tself waittill(\"damage\", amount, attacker, dir, point, mod, model, tag, part);\n"
             "\t\tsetdvar(\"hurt\", getdvar(\"hurt\") + amount + \" \" + mod + \" \" + part + \" \" + dir + \";\");\n"
             "\t}\n}\n";
    return setup;
}

class FinishPlayerDamageTest : public gclienttest::ClientTest
{
protected:
    void BeforeInit() override
    {
        ClientTest::BeforeInit();
        levelFiles.Write({{"maps/_callbacksetup.gsc", LevelCallbacks()}});
    }
    void SetUp() override
    {
        ClientTest::SetUp();
        G_ResetCombatStandins();
        Dvar_RegisterString("laststands", "0", DVAR_EXTERNAL, "test");
        Dvar_RegisterString("laststand", "", DVAR_EXTERNAL, "test");
        Dvar_RegisterString("keepalive", "0", DVAR_EXTERNAL, "test");
        Dvar_RegisterString("hurt", "", DVAR_EXTERNAL, "test");
        Dvar_SetFloat(gdvar.player_damageMultiplier, 1.0f, DVAR_SOURCE_INTERNAL);
        Spawn(player);
        Up(player);
        ps = &client->ps;
    }
    // Playing: a spawned player is hurt only once it plays.
    static void Up(GameEntity *ent, int health = 100)
    {
        ent->client->sessionState = SESSION_PLAYING;
        ent->client->ps.pm_type = PM_NORMAL;
        ent->takedamage = 1;
        ent->handler = kLivingPlayerHandler;
        ent->health = health;
    }
    // The damage the game code hands to the level script, straight.
    void Hit(int damage, int mod, const float *dir = kAhead, int dflags = 0, int weapon = 0, int hitLoc = kTorso,
             GameEntity *who = nullptr)
    {
        GameEntity *world = &g_entities[ENTITYNUM_WORLD];
        GScr_PlayerDamageCallback(who ? who : player, world, world, damage, dflags, mod, weapon, kPoint, dir, hitLoc,
                                  0);
    }
    // A partner in slot 1, spawned.
    GameEntity *Partner()
    {
        EXPECT_EQ("", ConnectRemote(1));
        GameEntity *other = &g_entities[1];
        Spawn(other, 100.0f);
        Up(other);
        return other;
    }
    static int LastStands() { return Dvar_GetInt("laststands"); }
    // Level time runs on without frames.
    void Later(int msec) { level.time += msec; }

    static constexpr float kAhead[3] = {0.0f, 2.0f, 0.0f};
    static constexpr float kPoint[3] = {1.0f, 2.0f, 40.0f};
    PlayerState *ps = nullptr;
};

TEST_F(FinishPlayerDamageTest, DamageBelowOneChangesNothing)
{
    ASSERT_EQ(100, player->health);
    for (int damage : {0, -5})
        Hit(damage, MOD_RIFLE_BULLET);
    EXPECT_EQ(100, player->health);
    EXPECT_EQ(0, client->damageBlood);
    EXPECT_EQ(0.0f, ps->velocity[1]);
    EXPECT_EQ(0, ps->damageTimer);
}

TEST_F(FinishPlayerDamageTest, KnockbackByStanceAndWhatStopsIt)
{
    struct Case
    {
        const char *what;
        int pmFlags, eFlags, entFlags, dflags, damage;
        float knockback;
        int pmTime;
        bool undirected;
    };
    const Case cases[] = {
        {"prone 100: 2", PMF_PRONE, 0, 0, 0, 100, 2.0f, 50, false},
        {"crouched 100: 15", PMF_DUCKED, 0, 0, 0, 100, 15.0f, 50, false},
        {"standing 100: 30", 0, 0, 0, 0, 100, 30.0f, 60, false},
        {"standing 300: at most 60", 0, 0, 0, 0, 300, 60.0f, 120, false},
        {"no knockback entity", 0, 0, 0x20, 0, 300, 0.0f, 0, false},
        {"no knockback damage", 0, 0, 0, DAMAGE_NO_KNOCKBACK, 300, 0.0f, 0, false},
        {"on a turret", 0, EF_TURRET_ACTIVE, 0, 0, 300, 0.0f, 0, false},
        // No direction, no push: and no knockback time that would take the
        // ground friction without one.
        {"no direction", 0, 0, 0, 0, 300, 0.0f, 0, true},
    };
    const float scale = gdvar.g_knockback->current.value * 0.004f;
    for (const Case &c : cases)
    {
        ps->velocity[0] = ps->velocity[1] = ps->velocity[2] = 0.0f;
        ps->pm_time = 0;
        ps->pm_flags = c.pmFlags;
        ps->eFlags = c.eFlags;
        // God mode: the push comes before it, the health stays.
        player->flags = 0x1 | c.entFlags;
        Hit(c.damage, MOD_RIFLE_BULLET, c.undirected ? nullptr : kAhead, c.dflags);
        EXPECT_FLOAT_EQ(c.knockback * scale, ps->velocity[1]) << c.what;
        EXPECT_EQ(0.0f, ps->velocity[0]) << c.what;
        EXPECT_EQ(c.pmTime, ps->pm_time) << c.what;
        EXPECT_EQ(c.pmTime != 0, (ps->pm_flags & PMF_TIME_KNOCKBACK) != 0) << c.what;
        EXPECT_EQ(100, player->health) << c.what;
        EXPECT_EQ(0, client->damageBlood) << c.what;
    }
}

// Both the damage code and finishplayerdamage push the player; the project
// keeps both: the push of the damage code alone is what a script gets that
// never finishes the damage.
TEST_F(FinishPlayerDamageTest, ADamagedPlayerIsPushedByTheDamageCodeAndAgainByTheScriptsFinish)
{
    player->health = 1000;
    const float dir[3] = {0.0f, 1.0f, 0.0f};
    G_Damage(player, nullptr, nullptr, dir, kPoint, 100, 0, MOD_RIFLE_BULLET, 0, kTorso, 0, 0);
    const float scale = gdvar.g_knockback->current.value * 0.004f;
    // 100 x 0.05 = 5 from the damage code, 100 x 0.3 = 30 from the finish.
    EXPECT_FLOAT_EQ((5.0f + 30.0f) * scale, ps->velocity[1]);
    // The first push set the knockback time; the second found it taken.
    EXPECT_EQ(50, ps->pm_time);
    EXPECT_EQ(900, player->health);
}

TEST_F(FinishPlayerDamageTest, GodModeTakesNothingAndADemigodKeepsOneHealth)
{
    player->flags = 0x1;
    Hit(50, MOD_RIFLE_BULLET);
    EXPECT_EQ(100, player->health);
    EXPECT_EQ(0, client->damageBlood);

    player->flags = 0x2;
    player->health = 10;
    Hit(50, MOD_RIFLE_BULLET);
    EXPECT_EQ(1, player->health);
    EXPECT_EQ(1, ps->stats[PS_STAT_HEALTH]);
    EXPECT_EQ(50, client->damageBlood);   // the feedback counts the hit before the demigod's rule
    EXPECT_EQ(PM_NORMAL, ps->pm_type);
}

TEST_F(FinishPlayerDamageTest, TheFeedbackRemembersWhereTheHitCameFrom)
{
    Hit(10, MOD_RIFLE_BULLET);
    EXPECT_EQ(0, client->damageFromWorld);
    EXPECT_EQ(1.0f, client->damageFrom.y);   // normalised
    player->currentOrigin = {5.0f, 6.0f, 7.0f};
    Hit(10, MOD_EXPLOSIVE, nullptr);
    EXPECT_EQ(1, client->damageFromWorld);
    EXPECT_EQ(6.0f, client->damageFrom.y);
    EXPECT_EQ(20, client->damageBlood);
    EXPECT_EQ(80, player->health);
    EXPECT_EQ(80, ps->stats[PS_STAT_HEALTH]);
}

TEST_F(FinishPlayerDamageTest, TheScriptHearsTheDamageDone)
{
    ps->eFlags = EF_VEHICLE_ACTIVE;
    ps->vehiclePos = 1;
    Hit(55, MOD_GRENADE_SPLASH, kAhead, 0, 0, 2);
    Scr_RunWaitingThreads(SCRIPTINSTANCE_SERVER);
    EXPECT_STREQ("5 MOD_GRENADE_SPLASH head (0, 1, 0);", Dvar_GetString("hurt"));
}

TEST_F(FinishPlayerDamageTest, FlinchFollowsTheSideTheHitCameFrom)
{
    struct Case
    {
        float viewYaw, hitYaw;
        int flinch;
    };
    const Case cases[] = {
        {0, 0, 0},   {0, 44, 0},  {0, 46, 2},  {0, 90, 2},  {0, 134, 2}, {0, 136, 1}, {0, 180, 1},   {0, 224, 1},
        {0, 226, 3}, {0, 270, 3}, {0, 314, 3}, {0, 316, 0}, {90, 90, 0}, {-90, 0, 2}, {90.7f, 0, 3}, {450, 180, 2},
    };
    player->health = 100000;
    for (const Case &c : cases)
    {
        ps->viewangles[1] = c.viewYaw;
        ps->flinchYawAnim = -1;
        const float rad = c.hitYaw * 3.14159265f / 180.0f;
        const float dir[3] = {cosf(rad), sinf(rad), 0.0f};
        Hit(1, MOD_RIFLE_BULLET, dir);
        EXPECT_EQ(c.flinch, ps->flinchYawAnim) << c.viewYaw << " " << c.hitYaw;
    }
    Hit(1, MOD_RIFLE_BULLET, nullptr);
    EXPECT_EQ(0, ps->flinchYawAnim);
}

TEST_F(FinishPlayerDamageTest, TheSlowdownGrowsPerPointUpToItsCap)
{
    Hit(5, MOD_RIFLE_BULLET);
    EXPECT_EQ(500, ps->damageTimer);   // 100 ms a point
    EXPECT_EQ(500, ps->damageDuration);
    Hit(5, MOD_RIFLE_BULLET);
    EXPECT_EQ(750, ps->damageTimer);   // "player_dmgtimer_maxTime"
    EXPECT_EQ(750, ps->damageDuration);
}

// The slowdown is capped whatever the hit and the dvars: a time past the int
// range, from a large hit or a large time a point, still ends at the cap, and
// a cap past the int range holds the timer at the range's end.
TEST_F(FinishPlayerDamageTest, TheSlowdownCapHoldsForTimesPastTheIntRange)
{
    const struct
    {
        int health, damage;
        float timePerPoint, maxTime;
        int timer;
    } cases[] = {
        {1000000000, 30000000, 100.0f, 750.0f, 750},   // 3e9 ms
        {100, 10, 1.0e10f, 750.0f, 750},
        {100, 5, 100.0f, 1.0e10f, 500},
        {100, 5, 1.0e10f, 1.0e10f, INT_MAX},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(std::to_string(c.damage) + " " + std::to_string(c.timePerPoint) + " " + std::to_string(c.maxTime));
        Dvar_SetFloat(bgdvar.player_dmgtimer_timePerPoint, c.timePerPoint, DVAR_SOURCE_INTERNAL);
        Dvar_SetFloat(bgdvar.player_dmgtimer_maxTime, c.maxTime, DVAR_SOURCE_INTERNAL);
        player->health = c.health;
        ps->damageTimer = 0;
        Hit(c.damage, MOD_RIFLE_BULLET);
        EXPECT_EQ(c.timer, ps->damageTimer);
        EXPECT_EQ(c.timer, ps->damageDuration);
    }
    Dvar_SetFloat(bgdvar.player_dmgtimer_timePerPoint, 100.0f, DVAR_SOURCE_INTERNAL);
    Dvar_SetFloat(bgdvar.player_dmgtimer_maxTime, 750.0f, DVAR_SOURCE_INTERNAL);
}

TEST_F(FinishPlayerDamageTest, AVehicleGunnerTakesATenthOfSplash)
{
    struct Case
    {
        int eFlags, vehiclePos, mod, damage, taken;
    };
    const Case cases[] = {
        {EF_VEHICLE_ACTIVE, 2, MOD_GRENADE_SPLASH, 55, 5},
        {EF_VEHICLE_ACTIVE, 4, MOD_PROJECTILE_SPLASH, 50, 5},
        {EF_VEHICLE_ACTIVE, 1, MOD_RIFLE_BULLET, 50, 50},
        {EF_VEHICLE_ACTIVE, 0, MOD_GRENADE_SPLASH, 50, 50},   // the driver
        {EF_VEHICLE_ACTIVE, 5, MOD_GRENADE_SPLASH, 50, 50},
        {0, 2, MOD_GRENADE_SPLASH, 50, 50},
    };
    for (const Case &c : cases)
    {
        player->health = 100;
        ps->eFlags = c.eFlags;
        ps->vehiclePos = c.vehiclePos;
        Hit(c.damage, c.mod);
        EXPECT_EQ(100 - c.taken, player->health) << c.vehiclePos << " " << c.mod;
    }
}

TEST_F(FinishPlayerDamageTest, BulletHitsShowTheImpactToOthersAndTheHitToThePlayer)
{
    const int weapon = BG_FindWeaponIndexForName("defaultweapon");
    ASSERT_NE(0, weapon);
    ASSERT_EQ(WEAPTYPE_BULLET, BG_GetWeaponDef(weapon)->weaponType);
    struct Found
    {
        GameEntity *seen = nullptr, *felt = nullptr;
    };
    auto find = [](int feltEvent)
    {
        Found f;
        for (int i = MAX_GAME_CLIENTS; i < level.num_entities; ++i)
        {
            GameEntity &e = g_entities[i];
            if (!e.inUse)
                continue;
            if (e.s.eType == ET_EVENTS + EV_BULLET_HIT)
                f.seen = &e;
            if (e.s.eType == ET_EVENTS + feltEvent)
                f.felt = &e;
        }
        return f;
    };
    auto clear = []()
    {
        for (int i = MAX_GAME_CLIENTS; i < level.num_entities; ++i)
        {
            GameEntity &e = g_entities[i];
            if (e.inUse && e.s.eType >= ET_EVENTS)
                G_FreeEntity(&e);
        }
    };

    Hit(10, MOD_HEAD_SHOT, kAhead, 0, weapon, 2);
    Found f = find(EV_BULLET_HIT_CLIENT_SMALL);
    ASSERT_TRUE(f.seen && f.felt);
    const Vec3 unit = {0.0f, 1.0f, 0.0f};
    EXPECT_EQ(DirToByte(unit), f.seen->s.eventParm);
    EXPECT_EQ(weapon, f.seen->s.weapon);
    EXPECT_EQ(7, f.seen->s.surfType);
    EXPECT_EQ(254, f.seen->s.index);
    EXPECT_EQ(ENTITYNUM_WORLD, f.seen->s.otherEntityNum);
    EXPECT_EQ(1, f.seen->s.un1);   // the head
    EXPECT_EQ(1.0f, f.seen->s.lerp.pos.trBase[0]);
    EXPECT_EQ(40.0f, f.seen->s.lerp.pos.trBase[2]);
    // Everyone but the player sees the impact; only the player feels the hit.
    EXPECT_EQ(1u, f.seen->clientMask[0]);
    EXPECT_EQ(0u, f.seen->clientMask[1]);
    EXPECT_EQ(weapon, f.felt->s.weapon);
    EXPECT_EQ(7, f.felt->s.surfType);
    EXPECT_EQ(254, f.felt->s.index);
    EXPECT_EQ(ENTITYNUM_WORLD, f.felt->s.otherEntityNum);
    EXPECT_EQ(0, f.felt->s.clientNum);
    EXPECT_EQ(0xfffffffeu, f.felt->clientMask[0]);
    EXPECT_EQ(0xffffffffu, f.felt->clientMask[1]);
    clear();

    // A rifle bullet is felt large; a killing hit marks the impact.
    WeaponDef *def = const_cast<WeaponDef *>(BG_GetWeaponDef(weapon));
    def->rifleBullet = 1;
    Hit(500, MOD_RIFLE_BULLET, kAhead, 0, weapon, kTorso);
    def->rifleBullet = 0;
    f = find(EV_BULLET_HIT_CLIENT_LARGE);
    ASSERT_TRUE(f.seen && f.felt);
    EXPECT_EQ(0x2, f.seen->s.un1);
    clear();

    // Neither for a means that is no bullet, nor without a weapon.
    Up(player);
    Hit(10, MOD_MELEE, kAhead, 0, weapon);
    Hit(10, MOD_RIFLE_BULLET, kAhead, 0, 0);
    f = find(EV_BULLET_HIT_CLIENT_SMALL);
    EXPECT_FALSE(f.seen || f.felt);
}

TEST_F(FinishPlayerDamageTest, APlayerAloneDiesOfAKillingHit)
{
    player->health = 20;
    Hit(30, MOD_RIFLE_BULLET);
    EXPECT_EQ(0, client->lastStand);
    EXPECT_EQ(0, LastStands());
    EXPECT_EQ(PM_DEAD, ps->pm_type);
    EXPECT_EQ(-10, player->health);
    EXPECT_EQ(-10, ps->stats[PS_STAT_HEALTH]);   // after the death, the health as it is
    // The dead take nothing more.
    Hit(30, MOD_RIFLE_BULLET);
    EXPECT_EQ(-10, player->health);
}

TEST_F(FinishPlayerDamageTest, AKillingHitLeavesMinus999UnlessTheHealthIsAlreadyNegative)
{
    struct Case
    {
        int health, damage, after;
    };
    const Case cases[] = {{10, 10, -999}, {10, 5000, -999}, {10, 1009, -999}, {10, 1008, -998}, {10, 11, -1}};
    for (const Case &c : cases)
    {
        Up(player, c.health);
        Hit(c.damage, MOD_RIFLE_BULLET);
        EXPECT_EQ(c.after, player->health) << c.damage;
        EXPECT_EQ(PM_DEAD, ps->pm_type) << c.damage;
    }
}

TEST_F(FinishPlayerDamageTest, WithTwoStandingPlayersAKillingHitBeginsLastStand)
{
    GameEntity *other = Partner();
    ASSERT_EQ(SV_CS_ACTIVE, SV_GetClientState(1));
    Dvar_SetStringByName("keepalive", "1");
    player->health = 20;
    Hit(30, MOD_RIFLE_BULLET, kAhead, 0, 0, kTorso);
    EXPECT_EQ(1, client->lastStand);
    EXPECT_EQ(level.time + 500, client->clientState.lastStandStartTime);
    EXPECT_EQ(1, LastStands());
    EXPECT_STREQ("MOD_RIFLE_BULLET none torso_upper 30 0", Dvar_GetString("laststand"));
    // The code gave nothing back; the script's 1 is what keeps the player up.
    EXPECT_EQ(1, player->health);
    EXPECT_EQ(1, ps->stats[PS_STAT_HEALTH]);
    EXPECT_NE(PM_DEAD, ps->pm_type);

    // In last stand the health is the script's: hits only run the callback.
    Hit(30, MOD_RIFLE_BULLET);
    Hit(30, MOD_EXPLOSIVE);
    EXPECT_EQ(1, player->health);
    EXPECT_EQ(3, LastStands());
    EXPECT_EQ(0, other->client->lastStand);

    // The partner is now the only one standing: it dies.
    other->health = 5;
    Hit(30, MOD_RIFLE_BULLET, kAhead, 0, 0, kTorso, other);
    EXPECT_EQ(0, other->client->lastStand);
    EXPECT_EQ(PM_DEAD, other->client->ps.pm_type);
}

TEST_F(FinishPlayerDamageTest, LastStandLeavesTheHealthAloneAndDropsTheTurretAndVehicle)
{
    Partner();
    player->health = 20;
    // A mounted gun the player is using.
    GameEntity *gun = G_Spawn();
    gun->s.eType = ET_MG42;
    static TurretInfo record;
    record = TurretInfo{};
    record.userStance = -1;
    gun->turret = &record;
    gun->active = 1;
    EntHandle_SetEnt(&gun->ownerNum, player);
    ps->eFlags = EF_TURRET_ACTIVE;
    ps->viewlocked_entNum = gun->s.number;
    Hit(30, MOD_RIFLE_BULLET);
    EXPECT_EQ(1, client->lastStand);
    EXPECT_EQ(0, gun->active) << "the player left the gun";
    EXPECT_EQ(nullptr, EntHandle_GetEnt(&gun->ownerNum));
    EXPECT_EQ(ENTITYNUM_NONE, ps->viewlocked_entNum);
    gun->turret = nullptr;
    // Without a script that gives health back, the down player has none.
    EXPECT_LE(player->health, 0);
}

TEST_F(FinishPlayerDamageTest, OnlySomeMeansOfDeathPutAPlayerIntoLastStand)
{
    GameEntity *other = Partner();
    for (int mod = 0; mod < MOD_COUNT; ++mod)
    {
        const bool downs =
            (mod >= MOD_PISTOL_BULLET && mod <= MOD_HEAD_SHOT) || mod == MOD_EXPLOSIVE || mod == MOD_BURNED;
        EXPECT_EQ(downs, G_LastStandAllowed(mod)) << mod;
    }
    // In a vehicle and not on a turret: taken out of it.
    VEH_ClearVehicles();
    veh_infoTable.count = 0;
    GameEntity *vehicle = G_Spawn();
    vehseats::MakeVehicleByHand(vehicle, vehseats::AddInfo("last_stand_jeep", VEH_WHEELS4, 1, 1, 0));
    ps->eFlags = 0;
    vehseats::SeatByHand(vehicle, player, 0);
    Dvar_SetStringByName("keepalive", "1");
    player->health = 5;
    Hit(30, MOD_BURNED);
    EXPECT_EQ(1, client->lastStand);
    EXPECT_EQ(0, ps->eFlags & EF_VEHICLE_ACTIVE);
    EXPECT_EQ(VEH_ENTNUM_NONE, vehicle->vehicle->occupant[0]);
    EXPECT_EQ(nullptr, EntHandle_GetEnt(&player->ownerNum));
    G_FreeEntity(vehicle);
    VEH_ClearVehicles();
    veh_infoTable.count = 0;
    // Once one of two is down, nobody else may go down.
    EXPECT_FALSE(G_LastStandAllowed(MOD_RIFLE_BULLET));
    other->client->lastStand = 0;
    client->lastStand = 0;
    SV_FreeClientSlot(1);
    EXPECT_FALSE(G_LastStandAllowed(MOD_RIFLE_BULLET));
}

TEST_F(FinishPlayerDamageTest, AProtectedPlayerInLastStandStaysAtOneExceptWhenCrushed)
{
    client->lastStand = 1;
    client->lastStandProtectedUntil = level.time + 100;
    player->health = 40;
    Hit(30, MOD_RIFLE_BULLET);
    EXPECT_EQ(1, player->health);
    EXPECT_EQ(0, LastStands());
    EXPECT_EQ(0, client->damageBlood);
    player->health = 40;
    Hit(30, MOD_CRUSH);
    EXPECT_EQ(1, LastStands());
    EXPECT_EQ(30, client->damageBlood);
    EXPECT_EQ(40, player->health);
}

TEST_F(FinishPlayerDamageTest, TheHealthShieldHoldsABulletKilledPlayerFromFullHealthForASecond)
{
    client->deathInvulnerabilityEnabled = 1;
    Hit(150, MOD_RIFLE_BULLET);
    EXPECT_EQ(1, player->health);
    EXPECT_EQ(1, client->debugHealth);
    const int until = level.time + 1000;
    EXPECT_EQ(until, client->debugHealthUntil);
    Later(999);
    Hit(150, MOD_RIFLE_BULLET);
    EXPECT_EQ(1, player->health);
    Later(1);
    Hit(150, MOD_RIFLE_BULLET);
    EXPECT_EQ(PM_DEAD, ps->pm_type);

    // Not a bullet: no shield. Without the shield: no hold.
    struct Case
    {
        int enabled, mod;
    };
    for (const Case c : {Case{1, MOD_EXPLOSIVE}, Case{0, MOD_RIFLE_BULLET}})
    {
        Up(player);
        client->deathInvulnerabilityEnabled = (uint8_t)c.enabled;
        Hit(150, c.mod);
        EXPECT_EQ(PM_DEAD, ps->pm_type) << c.enabled << " " << c.mod;
    }
}

// The level's main script calls the method itself.
class FinishPlayerDamageScriptTest : public FinishPlayerDamageTest
{
protected:
    void BeforeInit() override
    {
        FinishPlayerDamageTest::BeforeInit();
        levelFiles.Write({{"maps/testmap.gsc", "main()\n{\n"
                                               "\tthread unknown();\n"
                                               "\tp = getplayers()[0];\n"
                                               "\tp finishplayerdamage(undefined, 5, 10, 0, \"MOD_RIFLE_BULLET\", "
                                               "\"none\", undefined, undefined, \"elbow\", 0, 0);\n"
                                               "\tsetdvar(\"fpd\", p.health);\n"
                                               "}\n"
                                               "unknown()\n{\n"
                                               "\tgetplayers()[0] finishplayerdamage(undefined, undefined, 10, 0, "
                                               "\"MOD_NOTHING\", \"none\", undefined, undefined, \"none\", 0, 0);\n"
                                               "\tsetdvar(\"fpd\", \"not reached\");\n"
                                               "}\n"}});
    }
};

// Undefined inflictor and attacker (or a number) stand for the world, an
// unknown hit location is "none", an unknown means of death ends the call.
TEST_F(FinishPlayerDamageScriptTest, ArgumentsThatAreNotEntitiesOrNotKnown)
{
    Dvar_RegisterString("fpd", "", DVAR_EXTERNAL, "test");
    G_LevelScriptsStart();
    EXPECT_STREQ("90", Dvar_GetString("fpd"));
    EXPECT_EQ(90, player->health);
    EXPECT_EQ(1, client->damageFromWorld);
}
}   // namespace
