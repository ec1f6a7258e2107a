// A bullet's damage: player damage of bullet and turret weapons, falloff
// between the two ranges, none for an actor's shots, and the multiplier.
#include <gtest/gtest.h>

#include <string.h>

#include "game/weapon/g_bullet.h"
#include "game/g_local.h"
#include "gameshared/weapon/bg_weapons.h"

namespace
{
// One shot: player says whether the target has a client, actorShooter whether the shooter has an
// actor. The distance is measured from the bullet's original start.
struct DamageCase
{
    const char *what;
    int weaponType, weaponClass;
    bool player, actorShooter;
    float distance, multiplier;
    int expected;
};

// Between the ranges the damage drops in a straight line: at 200 units a quarter of the 400 is
// covered, so 100 - 80 / 4 = 80. The multiplier comes last: 60 at 300 units becomes 30 with 0.5.
TEST(BulletDamage, FalloffPlayerDamageAndTheMultiplier)
{
    // damage 100 .. 20 between 100 and 500 units; players 50, turret 40 .. 10.
    const DamageCase cases[] = {
        {"full inside the near range", WEAPTYPE_BULLET, WEAPCLASS_RIFLE, false, false, 99, 1, 100},
        {"the near range starts the falloff", WEAPTYPE_BULLET, WEAPCLASS_RIFLE, false, false, 100, 1, 100},
        {"a quarter of the way", WEAPTYPE_BULLET, WEAPCLASS_RIFLE, false, false, 200, 1, 80},
        {"half way, halved multiplier", WEAPTYPE_BULLET, WEAPCLASS_RIFLE, false, false, 300, 0.5f, 30},
        {"the far range gives the least", WEAPTYPE_BULLET, WEAPCLASS_RIFLE, false, false, 500, 1, 20},
        {"beyond it too", WEAPTYPE_BULLET, WEAPCLASS_RIFLE, false, false, 5000, 1, 20},
        {"an actor's bullet has no falloff", WEAPTYPE_BULLET, WEAPCLASS_RIFLE, false, true, 5000, 1, 100},
        {"a bullet weapon against a player: player damage near", WEAPTYPE_BULLET, WEAPCLASS_RIFLE, true, false, 10, 1,
         50},
        {"and far", WEAPTYPE_BULLET, WEAPCLASS_RIFLE, true, false, 5000, 0.5f, 25},
        {"a turret against a player falls off to its least", WEAPTYPE_BULLET, WEAPCLASS_TURRET, true, false, 500, 1,
         10},
        {"a turret's half way", WEAPTYPE_BULLET, WEAPCLASS_TURRET, true, false, 300, 1, 25},
        {"another type against a player keeps the plain damage", WEAPTYPE_PROJECTILE, WEAPCLASS_RIFLE, true, false, 200,
         1, 80},
        {"the multiplier truncates", WEAPTYPE_BULLET, WEAPCLASS_RIFLE, false, false, 10, 0.333f, 33},
    };
    static GameClient client;
    // Gives a non-null actor pointer without building an Actor; anything read through it would be
    // zero.
    alignas(8) static unsigned char actor[64];
    for (const DamageCase &c : cases)
    {
        SCOPED_TRACE(c.what);
        WeaponDef def = {};
        def.weaponType = c.weaponType;
        def.weaponClass = c.weaponClass;
        def.damage = 100;
        def.minDamage = 20;
        // The falloff for players shows only with the turret class: 40 to 10, so 25 half way. The
        // rifle's 50 holds at any distance.
        def.playerDamage = c.weaponClass == WEAPCLASS_TURRET ? 40 : 50;
        def.minPlayerDamage = 10;
        // The names refer to the damage, not the distance: maxDamageRange is the near limit, up to
        // which the damage is full, and minDamageRange the far one, from which it is least.
        def.maxDamageRange = 100;
        def.minDamageRange = 500;
        GameEntity target = {};
        target.client = c.player ? &client : nullptr;
        GameEntity shooter = {};
        shooter.actor = c.actorShooter ? reinterpret_cast<Actor *>(actor) : nullptr;
        BulletFireParams bp = {};
        // The start is off the world origin and bp.start stays zero, so a distance taken from
        // either would be wrong. For the 99 unit case it would be about 115, already inside the
        // falloff.
        bp.origStart = {10, 20, 30};
        bp.damageMultiplier = c.multiplier;
        BulletTraceResult br = {};
        br.hitEnt = &target;
        // Offset along x alone, so the distance from origStart is exactly the case's.
        br.hitPos = {10 + c.distance, 20, 30};
        EXPECT_EQ(c.expected, Bullet_GetDamage(&def, &br, &bp, &shooter));
    }
}

// The hit at 4000 units is past both ranges, where a falloff would give minDamage. No entity is
// hit and the shooter has no actor, so neither player damage nor the actor's exemption plays a
// part.
TEST(BulletDamage, EqualRangesOrDamagesMeanNoFalloff)
{
    WeaponDef def = {};
    def.damage = 70;
    def.minDamage = 10;
    def.maxDamageRange = 300;
    // Equal ranges leave a falloff of zero width, which must not be divided by; the full 70 is
    // expected, not the least 10.
    def.minDamageRange = 300;
    GameEntity shooter = {};
    BulletFireParams bp = {};
    bp.damageMultiplier = 1;
    BulletTraceResult br = {};
    br.hitPos = {4000, 0, 0};
    EXPECT_EQ(70, Bullet_GetDamage(&def, &br, &bp, &shooter));
    // Now the ranges differ and the damages are equal, so the second condition is tested by
    // itself.
    def.minDamageRange = 600;
    def.minDamage = 70;
    EXPECT_EQ(70, Bullet_GetDamage(&def, &br, &bp, &shooter));
}
}   // namespace
