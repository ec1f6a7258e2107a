// Vehicle damage through the game's damage code: which means of death a
// vehicle takes by its definition's damage keys, what gets through to its
// pain and die routines, the driver told of its death, and the crushing of
// what a moving vehicle runs into.
#include "tests/vehicles/veh_damage_fixture.h"

#include <math.h>

#include <string>
#include <vector>

namespace
{
using vehdamage::VehicleDamageTest;

// The fixture's weapons, and the armour-piercing damage flag.
const int kRifle = 1;
const int kGrenade = 2;
const int kHeavyGrenade = 3;
const int kRocket = 4;
const int kMine = 5;
const int kPiercing = 0x2;

struct DamageKeys
{
    int bullet, piercing, grenade, projectile, splash, heavy;
};

TEST_F(VehicleDamageTest, TheDamageKeysDecideWhichMeansOfDeathCount)
{
    // A vehicle with all six keys 0 takes explosives only, whatever the flags and weapon.
    for (int mod = 0; mod < MOD_COUNT; ++mod)
        for (int flags : {0, kPiercing})
            for (int weapon : {0, kGrenade, kHeavyGrenade})
                EXPECT_EQ(mod != MOD_EXPLOSIVE, VEH_IgnoresDamage(vehicle, flags, mod, weapon))
                    << "mod " << mod << " flags " << flags << " weapon " << weapon;

    struct Case
    {
        const char *what;
        DamageKeys keys;
        int flags, mod, weapon;
        bool takes;
    };
    // clang-format off
    const Case cases[] = {
        {"bullets", {1, 0, 0, 0, 0, 0}, 0, MOD_RIFLE_BULLET, kRifle, true},
        {"pistol bullets", {1, 0, 0, 0, 0, 0}, 0, MOD_PISTOL_BULLET, kRifle, true},
        {"armour piercing bullets", {0, 1, 0, 0, 0, 0}, kPiercing, MOD_RIFLE_BULLET, kRifle, true},
        {"plain bullets on armour", {0, 1, 0, 0, 0, 0}, 0, MOD_RIFLE_BULLET, kRifle, false},
        {"piercing bullets, no piercing key", {0, 0, 1, 1, 1, 1}, kPiercing, MOD_PISTOL_BULLET, kRifle, false},
        {"grenade", {0, 0, 1, 0, 0, 0}, 0, MOD_GRENADE, kGrenade, true},
        {"grenade splash", {0, 0, 1, 0, 0, 0}, 0, MOD_GRENADE_SPLASH, kGrenade, true},
        {"piercing grenade", {0, 1, 0, 0, 0, 0}, kPiercing, MOD_GRENADE, kGrenade, true},
        {"heavy explosive ignores the grenade and piercing keys", {1, 1, 1, 1, 1, 0}, kPiercing, MOD_GRENADE,
         kHeavyGrenade, false},
        {"heavy explosive splash too", {1, 1, 1, 1, 1, 0}, kPiercing, MOD_GRENADE_SPLASH, kHeavyGrenade, false},
        {"heavy explosive key alone", {0, 0, 0, 0, 0, 1}, 0, MOD_GRENADE, kHeavyGrenade, true},
        {"heavy explosive key, plain grenade", {0, 0, 0, 0, 0, 1}, 0, MOD_GRENADE, kGrenade, false},
        {"projectile", {0, 0, 0, 1, 0, 0}, 0, MOD_PROJECTILE, kRocket, true},
        {"piercing projectile", {0, 1, 0, 0, 0, 0}, kPiercing, MOD_PROJECTILE, kRocket, true},
        {"projectile splash", {0, 0, 0, 0, 1, 0}, 0, MOD_PROJECTILE_SPLASH, kRocket, true},
        {"piercing projectile splash", {0, 1, 0, 1, 0, 0}, kPiercing, MOD_PROJECTILE_SPLASH, kRocket, false},
        {"melee never", {1, 1, 1, 1, 1, 1}, kPiercing, MOD_MELEE, 0, false},
        {"crushing never", {1, 1, 1, 1, 1, 1}, 0, MOD_CRUSH, 0, false},
        {"a weapon index past the table", {0, 0, 1, 0, 0, 0}, 0, MOD_GRENADE, 999, true},
    };
    // clang-format on
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        info->bulletDamage = c.keys.bullet;
        info->armorPiercingDamage = c.keys.piercing;
        info->grenadeDamage = c.keys.grenade;
        info->projectileDamage = c.keys.projectile;
        info->projectileSplashDamage = c.keys.splash;
        info->heavyExplosiveDamage = c.keys.heavy;
        EXPECT_EQ(!c.takes, VEH_IgnoresDamage(vehicle, c.flags, c.mod, c.weapon));
    }
    // A record whose definition index is not in the table has no keys.
    veh->infoIndex = 31;
    info->bulletDamage = 1;
    EXPECT_TRUE(VEH_IgnoresDamage(vehicle, 0, MOD_RIFLE_BULLET, kRifle));
    EXPECT_FALSE(VEH_IgnoresDamage(vehicle, 0, MOD_EXPLOSIVE, 0));
}

// What a vehicle takes goes on to its health, its pain (a jolt from
// explosive weapons) and its death (the driver told and taken out).
TEST_F(VehicleDamageTest, HitsThatCountReachPainAndDeath)
{
    GameEntity &driver = Driver();
    StartLevel("f()\n{\n    thread watch(getent(3), \"driver\");\n    thread watch(getent(100), \"vehicle\");\n}\n"
               "watch(e, who)\n{\n    e waittill(\"vehicle_death\", n);\n    log(who, \"vehicle_death\", n);\n}\n");
    const float dir[3] = {0.0f, 3.0f, 0.0f};
    const float point[3] = {1.0f, 2.0f, 3.0f};
    GameEntity *world = &g_entities[ENTITYNUM_WORLD];

    G_Damage(vehicle, world, world, dir, point, 50, 0, MOD_RIFLE_BULLET, kRifle, 0, 0, 0);
    EXPECT_EQ(1000, vehicle->health) << "a vehicle without bulletDamage is not hurt by bullets";
    info->bulletDamage = 1;
    G_Damage(vehicle, world, world, dir, point, 50, 0, MOD_RIFLE_BULLET, kRifle, 0, 0, 0);
    EXPECT_EQ(950, vehicle->health);
    EXPECT_EQ(0.0f, veh->jolt.timeLeft) << "bullets do not shake the body";

    for (int weapon : {kGrenade, kRocket, kMine})
    {
        veh->jolt = VehicleJolt{};
        G_Damage(vehicle, world, world, dir, point, 10, 0, MOD_EXPLOSIVE, weapon, 0, 0, 0);
        EXPECT_FLOAT_EQ(VEH_JOLT_TIME, veh->jolt.timeLeft) << weapon;
    }
    // A hit without a direction has nothing to shake the body along.
    veh->jolt = VehicleJolt{};
    G_Damage(vehicle, world, world, nullptr, point, 10, 0, MOD_EXPLOSIVE, kGrenade, 0, 0, 0);
    EXPECT_EQ(0.0f, veh->jolt.timeLeft);
    EXPECT_EQ("", Scripts());

    // Killed by a rocket: the driver hears of it and leaves; the die routine's
    // weapon is the inflictor's.
    GameEntity &rocket = Entity(102, ET_MISSILE, {0, 0, 0});
    rocket.s.weapon = kRocket;
    G_Damage(vehicle, &rocket, world, dir, point, 5000, 0, MOD_EXPLOSIVE, kRocket, 0, 0, 0);
    EXPECT_EQ("driver vehicle_death 1\n", Scripts());
    EXPECT_EQ(VEH_ENTNUM_NONE, veh->occupant[0]) << "the driver is out";
    EXPECT_FALSE(G_IsPlayerInVehicle(&driver));
    EXPECT_FLOAT_EQ(VEH_JOLT_TIME, veh->jolt.timeLeft);

    // A driver on the vehicle's turret stays; a vehicle without a driver tells no one.
    vehseats::SeatByHand(vehicle, &driver, 0);
    driver.client->ps.eFlags |= EF_TURRET_ACTIVE;
    VEH_Die(vehicle, world, world, 10, MOD_EXPLOSIVE, 0, nullptr, 0);
    EXPECT_EQ(driver.s.number, veh->occupant[0]);
    Scripts();
    EntHandle_SetEnt(&vehicle->ownerNum, nullptr);
    VEH_Die(vehicle, world, nullptr, 10, MOD_EXPLOSIVE, kRocket, dir, 0);
    EXPECT_EQ("", Scripts());
}

// Crushing, with the vehicle at the origin heading along +x: a table of
// touchers and speeds, and what the game's damage code was handed.
TEST_F(VehicleDamageTest, AMovingVehicleCrushesWhatItRunsSquarelyInto)
{
    info->collisionDamage = 43.0f;
    info->collisionSpeed = 264.0f;
    const float k = 0.5f;   // at 35.2 + 132 units/s
    struct Case
    {
        const char *what;
        int eType;
        bool prone;
        Vec3 at;
        float speed;
        Vec3 velocity;
        int damage;   // 0: none
    };
    const float side = sqrtf(1.0f - 0.95f * 0.95f);
    // clang-format off
    const Case cases[] = {
        {"a prone player beside a crawling vehicle", ET_PLAYER, true, {0, 40, 0}, 1.0f, {1, 0, 0}, VEH_CRUSH_DAMAGE},
        {"a soldier straight ahead at half the collision speed", ET_ACTOR, false, {50, 0, 9}, 167.2f, {167.2f, 0, 0},
         (int)(0.2f * k * 5.0f * 43.0f)},
        {"a soldier ahead, a little aside, fast", ET_ACTOR, false, {95, 95 * side / 0.95f, 0}, 900.0f,
         {900, 0, 0}, 32},
        {"reversing into a soldier behind", ET_ACTOR, false, {-50, 0, 0}, -167.2f, {-167.2f, 0, 0}, 21},
        {"a standing player ahead", ET_PLAYER, false, {50, 0, 0}, 167.2f, {167.2f, 0, 0}, 21},
        {"a soldier exactly beside", ET_ACTOR, false, {0, 50, 0}, 900.0f, {900, 0, 0}, 0},
        {"a soldier ahead at 35.2 units/s", ET_ACTOR, false, {50, 0, 0}, 35.2f, {35.2f, 0, 0}, 0},
        {"a soldier ahead below 2 mph", ET_ACTOR, false, {50, 0, 0}, 30.0f, {30, 0, 0}, 0},
        {"a soldier ahead of a vehicle standing still", ET_ACTOR, false, {50, 0, 0}, 167.2f, {0, 0, 0}, 0},
        {"a script mover ahead", ET_SCRIPTMOVER, false, {50, 0, 0}, 900.0f, {900, 0, 0}, 0},
        {"a prone player of no damage", ET_PLAYER, true, {50, 0, 0}, 900.0f, {900, 0, 0}, -1},
        {"a soldier riding something", ET_ACTOR, false, {50, 0, 0}, 900.0f, {900, 0, 0}, -2},
    };
    // clang-format on
    ASSERT_EQ(21, cases[1].damage);
    StartLevel("f()\n{\n}\n");
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        GameEntity &toucher = Entity(vehdamage::kSoldierEnt, c.eType, c.at);
        // Players in noclip: the damage code takes the hit and stops before
        // the player's own rules.
        toucher.client = c.eType == ET_PLAYER ? &g_clients[1] : nullptr;
        g_clients[1].noclip = 1;
        g_clients[1].ps.pm_flags = c.prone ? PMF_PRONE : 0;
        toucher.takedamage = c.damage != -1;
        static TagLinkInfo *const kLinked = reinterpret_cast<TagLinkInfo *>(&g_entities[0]);
        toucher.tagInfo = c.damage == -2 ? kLinked : nullptr;
        veh->speed = c.speed;
        veh->velocity = c.velocity;
        g_frameSeamCalls = FrameSeamCalls{};
        VEH_Touch(vehicle, &toucher, 1);
        toucher.tagInfo = nullptr;
        const int expected = c.damage > 0 ? c.damage : 0;
        EXPECT_EQ(expected ? 1 : 0, g_frameSeamCalls.damageCount);
        if (expected && g_frameSeamCalls.damageCount)
        {
            EXPECT_EQ(vehdamage::kSoldierEnt, g_frameSeamCalls.lastDamageTarget);
            EXPECT_EQ(expected, g_frameSeamCalls.lastDamage);
            EXPECT_EQ(MOD_CRUSH, g_frameSeamCalls.lastDamageMeansOfDeath);
        }
    }
    // No collision damage in the definition: nothing, even for a prone player.
    info->collisionDamage = 0.0f;
    g_frameSeamCalls = FrameSeamCalls{};
    VEH_Touch(vehicle, &Entity(vehdamage::kSoldierEnt, ET_PLAYER, {50, 0, 0}), 1);
    EXPECT_EQ(0, g_frameSeamCalls.damageCount);
}

// The crushing blow comes from the driver when there is one, else from the
// vehicle itself, along the vehicle's heading at the victim's origin.
TEST_F(VehicleDamageTest, TheDriverCrushesWithTheVehicle)
{
    StartLevel("f()\n{\n    thread hurt(getent(101));\n}\n"
               "hurt(e)\n{\n    for (;;)\n    {\n"
               "        e waittill(\"damage\", amount, attacker, dir, point, mod);\n"
               "        log(amount, num(attacker), dir, point, mod);\n    }\n}\n");
    veh->speed = 900.0f;
    veh->velocity = {0, 600, 0};
    GameEntity &soldier = Entity(vehdamage::kSoldierEnt, ET_ACTOR, {10, 100, 5});
    soldier.health = 1000;
    // Facing 100 / |(10, 100)| = 0.995 at full speed: (0.995 - 0.8) x 5 x 40.
    const std::string hit = " (0, 1, 0) (10, 100, 5) MOD_CRUSH\n";
    VEH_Touch(vehicle, &soldier, 1);
    EXPECT_EQ("39 100" + hit, Scripts());
    Driver();
    VEH_Touch(vehicle, &soldier, 1);
    EXPECT_EQ("39 3" + hit, Scripts());
}
}   // namespace
