// The spawner-only check of actor spawning, the magic grenades' argument
// checks, bullet spread and tracers and magic bullets through level scripts;
// the grenades and rockets are real. Solved magic grenades are thrown in
// test_g_scr_actor_grenade.cpp, over a floor.
#include "tests/game/scr/g_scr_sound_fx_test_support.h"

#include <math.h>

#include <string>
#include <vector>

#include "ai/ai.h"
#include "game/weapon/g_missile.h"
#include "gameshared/bg_bullet_pen.h"
#include "tests/support/weapon_table.h"

namespace
{
// Each test runs a line of level script through Script and then reads what it left behind: the
// returned log text, the missiles in g_entities and the event entities found by Carrier. The
// weapon slots filled in SetUp give the script functions one weapon for each kind they accept or
// refuse. Missiles are real entities in the global array, so FreeMissiles runs before a launch or
// refusal whose missiles are counted again, or an earlier one would be counted too.
class ActorSpawnTest : public gsoundfxtest::SoundFxScriptTest
{
protected:
    void SetUp() override
    {
        SoundFxScriptTest::SetUp();
        // The table is reset before the slots below are filled; the other way round the
        // registrations would be lost.
        weapontest::ResetTestWeaponTable();
        // The slot numbers matter to the expectations: a launched missile carries its slot in
        // s.weapon, so "frag" has to be 6 and "bazooka" 7.
        Weapon(5, "kar98", WEAPTYPE_BULLET, WEAPCLASS_RIFLE);
        Weapon(6, "frag", WEAPTYPE_GRENADE, WEAPCLASS_GRENADE);
        Weapon(7, "bazooka", WEAPTYPE_PROJECTILE, WEAPCLASS_ROCKETLAUNCHER);
        Weapon(8, "rifle_grenade", WEAPTYPE_PROJECTILE, WEAPCLASS_GRENADE);
        Weapon(9, "binocs", WEAPTYPE_BINOCULARS, WEAPCLASS_ITEM);
        // A projectile whose class is neither rocket launcher nor grenade, which magicbullet has
        // to refuse by class rather than by type.
        Weapon(10, "flare", WEAPTYPE_PROJECTILE, WEAPCLASS_PISTOL);
        Weapon(11, "tripwire", WEAPTYPE_MINE, WEAPCLASS_ITEM);
    }
    void TearDown() override
    {
        // The actor record is global and outlives the fixture, so the grenade weapon a test gave
        // it is taken back here.
        g_actors[0].grenadeweapon = 0;
        SoundFxScriptTest::TearDown();
    }
    static void Weapon(int index, const char *name, int type, int weaponClass)
    {
        WeaponDef &def = weapontest::testWeaponDefs[index];
        def.internalName = name;
        def.weaponType = type;
        def.weaponClass = weaponClass;
    }
    static void Soldier()
    {
        // Entity 9 shares the record g_actors[0], which is where the tests set the grenade weapon.
        Thing(9).actor = &g_actors[0];
        // The classname turns up in an expected message, "Actor [script_model] doesn't have a
        // grenade weapon set."
        g_entities[9].classname = scr_const.script_model;
    }
    // The missiles in flight, in slot order.
    static std::vector<GameEntity *> Missiles()
    {
        std::vector<GameEntity *> found;
        for (int i = 0; i < MAX_GENTITIES; ++i)
            if (g_entities[i].inUse && g_entities[i].s.eType == ET_MISSILE)
                found.push_back(&g_entities[i]);
        return found;
    }
    static void FreeMissiles()
    {
        // The loop walks a finished list of pointers, so freeing an entity doesn't disturb the
        // search through the slots.
        for (GameEntity *missile : Missiles())
            G_FreeEntity(missile);
    }
    // Milliseconds until the grenade's next think. This equals the whole fuse only while
    // level.time still stands where it was at the throw.
    static int FuseLeft(const GameEntity *grenade) { return grenade->nextthink - level.time; }
};

TEST_F(ActorSpawnTest, DoSpawnOnAnotherEntityNamesIt)
{
    const std::string log = Script("getent(7) dospawn();",
                                   []
                                   {
                                       Thing(7).classname = scr_const.trigger_damage;
                                       // The fraction shows that the report prints whole units:
                                       // 12.4 comes out as 12.
                                       g_entities[7].currentOrigin = {12.4f, -3, 700};
                                   });
    EXPECT_EQ("ERR dospawn can only be called on actor spawners", log);
    // Script returned the ERR line alone, so the fuller report with name, type and position is
    // looked up in the raw log.
    EXPECT_NE(std::string::npos, scrvm::g_log.find("attempted to call dospawn on entity with name '<unnamed>' of type "
                                                   "'trigger_damage' at (12 -3 700)"))
        << scrvm::g_log;
}

TEST_F(ActorSpawnTest, MagicGrenadeErrors)
{
    // A row with actor false takes the actor off entity 9, and grenadeWeapon 0 means that none is
    // set. The row with the huge fuse asks for 1e11 seconds, which is 1e14 milliseconds and far
    // beyond a 32-bit int.
    struct Case
    {
        const char *call;
        const char *error;
        bool actor;
        int grenadeWeapon;
    } cases[] = {
        {"magicgrenade((0, 0, 0), (1, 0, 0));", "ERR MagicGrenade only supports actors.", false, 6},
        {"magicgrenade((0, 0, 0));", "ERR <actor> MagicGrenade <origin> <target position> [time to blow (seconds)].",
         true, 6},
        {"magicgrenademanual((0, 0, 0), (1, 0, 0));", "ERR MagicGrenadeManual only supports actors.", false, 6},
        {"magicgrenademanual((0, 0, 0), (1, 0, 0), 1, 2);",
         "ERR <actor> MagicGrenadeManual <origin> <velocity> [time To Blow (seconds)].", true, 6},
        {"magicgrenademanual((0, 0, 0), (1, 0, 0));", "ERR Actor [script_model] doesn't have a grenade weapon set.",
         true, 0},
        {"magicgrenadetype(\"kar98\", (0, 0, 0), (1, 0, 0));", "ERR MagicGrenadeManual invalid weapon type specified.",
         false, 0},
        {"magicgrenadetype(\"nothing\", (0, 0, 0), (1, 0, 0));",
         "ERR MagicGrenadeManual invalid weapon type specified.", false, 0},
        {"magicgrenademanual((0, 0, 0), (1, 0, 0), 100000000000.0);", "ERR fuse 1e+11 is out of range", true, 6},
        {"magicgrenadetype(\"frag\", (0, 0, 0));",
         "ERR <ent> MagicGrenadeManual <weaponname> <origin> <velocity> [time To Blow (seconds)].", false, 0},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.call);
        FreeMissiles();
        const std::string log = Script(std::string("getent(9) ") + c.call,
                                       [&]
                                       {
                                           Soldier();
                                           if (!c.actor)
                                               g_entities[9].actor = nullptr;
                                           // Written for every row, so the value of the row before
                                           // can't carry over.
                                           g_actors[0].grenadeweapon = c.grenadeWeapon;
                                       });
        // The log has to begin with the message; text after it is accepted, while an empty log
        // fails.
        EXPECT_EQ(0u, log.find(c.error)) << log;
        EXPECT_EQ(0u, Missiles().size());
    }

    // The accepted call: a fuse of 0.25 seconds has to become 250 milliseconds.
    EXPECT_EQ("", Script("getent(9) magicgrenademanual((0, 0, 5), (1, 0, 0), 0.25);",
                         []
                         {
                             Soldier();
                             g_actors[0].grenadeweapon = 6;
                         }));
    ASSERT_EQ(1u, Missiles().size());
    EXPECT_EQ(250, FuseLeft(Missiles()[0]));
    EXPECT_EQ(5, Missiles()[0]->s.lerp.pos.trBase[2]);

    FreeMissiles();
    // The upper-case name has to find "frag", and entity 12 has no actor, unlike the thrower
    // above. With no time given, the fuse is 5000 milliseconds.
    EXPECT_EQ("", Script("getent(12) magicgrenadetype(\"FRAG\", (0, 0, 5), (1, 0, 0));", [] { Thing(12); }));
    ASSERT_EQ(1u, Missiles().size());
    const GameEntity *typed = Missiles()[0];
    EXPECT_EQ(6, typed->s.weapon);
    EXPECT_EQ(&g_entities[12], EntHandle_GetEnt(&typed->ownerNum)) << "any entity may throw a typed grenade";
    EXPECT_EQ(5000, FuseLeft(typed));
}

TEST_F(ActorSpawnTest, BulletSpreadLandsAtTheRangeAroundTheLine)
{
    // The direction is normalized first, so the 40 units between the points don't count: 10 + 8192
    // = 8202.
    EXPECT_EQ("(8202, 20, 30)", Script("log(bulletspread((10, 20, 30), (50, 20, 30), 0));"))
        << "no spread: exactly the start plus 8192 along the line";

    // The level time seeds the spread. The same number seeds the reference draw below, so both get
    // the same pair a and b.
    levelTime = 1234;
    const std::string log = Script("v = bulletspread((0, 0, 0), (0, 0, -10), 2); log(v[0], v[1], v[2]);");
    uint32_t seed = 1234;
    float a, b;
    Bullet_RandomSpread(&seed, &a, &b);
    // Straight down: x is the smallest axis (x and y tie), v = +x, u = d x v = -y.
    const float r = 8192.0f * tanf(2.0f * 3.14159265f / 180.0f);
    char expected[96];
    snprintf(expected, sizeof(expected), "%g %g -8192", (double)(r * b), (double)(-r * a));
    float x, y, z;
    // The result comes back as printed text, hence the tolerance in the comparisons. At 2 degrees
    // the radius r is about 286 units.
    ASSERT_EQ(3, sscanf(log.c_str(), "%f %f %f", &x, &y, &z)) << log;
    EXPECT_NEAR(r * b, x, 0.01f);
    EXPECT_NEAR(-r * a, y, 0.01f);
    EXPECT_NEAR(-8192, z, 0.01f);
    // Without this check a draw of zero on both axes would pass as spread.
    EXPECT_GT(fabsf(x) + fabsf(y), 0.0f) << expected;
}

TEST_F(ActorSpawnTest, BulletTracerCarriesItsEndPoint)
{
    EXPECT_EQ("", Script("bullettracer((1, 2, 3), (40, 50, 60), 7);"));
    GameEntity *event = Carrier(EV_BULLET_TRACER);
    ASSERT_NE(nullptr, event);
    // The end point travels as raw floats in the event's data, x first, while the start is the
    // base of its position.
    const float *words = reinterpret_cast<const float *>(event->s.lerp.u.anonymous.data);
    EXPECT_EQ(40, words[0]);
    EXPECT_EQ(60, words[2]);
    // The third argument is carried as a flag: 7 arrives as 1, and leaving it out gives 0.
    EXPECT_EQ(1, event->s.eventParm);
    EXPECT_EQ(1, event->s.lerp.pos.trBase[0]);

    EXPECT_EQ("", Script("bullettracer((1, 2, 3), (40, 50, 60));"));
    ASSERT_NE(nullptr, Carrier(EV_BULLET_TRACER));
    EXPECT_EQ(0, Carrier(EV_BULLET_TRACER)->s.eventParm);
}

TEST_F(ActorSpawnTest, MagicBulletLaunchesProjectilesAndShowsTheMuzzle)
{
    FreeMissiles();
    // The line runs along +y, which is a yaw of 90 for both the rocket and the muzzle event.
    EXPECT_EQ("", Script("magicbullet(\"bazooka\", (0, 0, 10), (0, 100, 10));"));
    ASSERT_EQ(1u, Missiles().size());
    const GameEntity *rocket = Missiles()[0];
    EXPECT_EQ(16, rocket->handler);
    EXPECT_EQ(&g_entities[ENTITYNUM_WORLD], EntHandle_GetEnt(&rocket->ownerNum))
        << "owned by the world without an owner";
    EXPECT_EQ(7, rocket->s.weapon);
    EXPECT_EQ(90, rocket->currentAngles.y) << "along the line";
    GameEntity *event = Carrier(EV_FIRE_WEAPON);
    ASSERT_NE(nullptr, event);
    EXPECT_EQ(7, event->s.eventParm);
    EXPECT_EQ(90, event->s.lerp.apos.trBase[1]);

    FreeMissiles();
    // The fourth argument names the owner. The weapon type is the same as the bazooka's; the
    // grenade class alone selects the other handler.
    EXPECT_EQ("", Script("magicbullet(\"rifle_grenade\", (0, 0, 10), (0, 100, 10), getent(12));", [] { Thing(12); }));
    ASSERT_EQ(1u, Missiles().size());
    EXPECT_EQ(14, Missiles()[0]->handler) << "a launcher grenade";
    EXPECT_EQ(&g_entities[12], EntHandle_GetEnt(&Missiles()[0]->ownerNum));

    struct Case
    {
        const char *args;
        const char *error;
    } cases[] = {
        {"\"nothing\", (0, 0, 0), (1, 0, 0)", "ERR MagicBullet called with unknown weapon name nothing"},
        {"\"kar98\", (0, 0, 0)", "ERR MagicBullet weaponName sourceLoc destLoc."},
        {"\"frag\", (0, 0, 0), (1, 0, 0)", "ERR MagicBullet() does not work with grenade-type weapons."},
        {"\"tripwire\", (0, 0, 0), (1, 0, 0)", "ERR MagicBullet() does not work with grenade-type weapons."},
        {"\"flare\", (0, 0, 0), (1, 0, 0)", "ERR MagicBullet(): Unhandled projectile weapClass."},
        {"\"binocs\", (0, 0, 0), (1, 0, 0)", "ERR MagicBullet(): Unhandled weapType \"binoculars\"."},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.args);
        FreeMissiles();
        const std::string log = Script(std::string("magicbullet(") + c.args + ");");
        EXPECT_EQ(0u, log.find(c.error)) << log;
        // A refused call has to leave neither a muzzle event nor a missile.
        EXPECT_EQ(nullptr, Carrier(EV_FIRE_WEAPON));
        EXPECT_EQ(0u, Missiles().size());
    }
}
}   // namespace
