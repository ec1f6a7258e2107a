// The actor methods of grenades and the solved magic grenade, through level
// scripts on a soldier standing on a generated room's floor: the throw and
// launch checks and their errors, the release with and without ammunition,
// and a solved throw that flies through the real missile code and lands
// where it was solved, whatever "g_gravity" says.
#include <gtest/gtest.h>

#include <float.h>
#include <math.h>
#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "ai/ai.h"
#include "game/scr/g_scr_tables.h"
#include "game/weapon/g_missile.h"
#include "tests/ai/path_graph_fixture.h"
#include "tests/collision/cm_trace_worlds.h"
#include "tests/collision/cm_world_support.h"
#include "tests/game/scr/g_scr_actor_method_fixture.h"
#include "tests/game/scr/g_scr_builtin_test_support.h"
#include "tests/support/actor_test_support.h"
#include "tests/support/test_console.h"
#include "tests/support/weapon_table.h"

namespace
{
// Short script snippets run against one soldier entity, and the results are read from the script
// log, the actor's throw record and the missiles in g_entities. A check call fills that record
// (throwValid, throwMethod, throwFromHand, start, velocity, target) and a later release call uses
// it up. The record lives in the actor, not in the script, so it carries over from one Run to the
// next although each Run starts a new script level. Cases that count missiles therefore free the
// earlier ones first, and values needed after a release are copied before it.
const int kInst = SCRIPTINSTANCE_SERVER;
// SOLDIER and ENEMY are entity numbers that the script text in Run and the expected error messages
// spell out as 20 and 21, so they must change together. FRAG and LAUNCHER index the test weapon
// table.
enum
{
    SOLDIER = 20,   // the actor, in slot 0
    ENEMY = 21,     // a sentient of the allies
    FRAG = 6,
    LAUNCHER = 8,
};

// Looks the setting up first, so that one already registered is used as it is, and registers it
// with 800 when it does not exist yet.
const Dvar *Gravity()
{
    const Dvar *dvar = Dvar_FindVar("g_gravity");
    return dvar ? dvar : Dvar_RegisterFloat("g_gravity", 800, 1, FLT_MAX, 0, "Gravity in inches per second per second");
}

// The soldier stands at (0, -200, 0) facing +x; the enemy 400 units away
// along -x, where the floor is open.
class ActorGrenadeMethodsTest : public actormethodtest::ActorMethodTest
{
protected:

    void SetUp() override
    {
        StartRoom(5000);
        // Larger than both entity numbers used here, so 20 and 21 lie within the count.
        level.num_entities = 64;
        path_test::Finish();
        weapontest::ResetTestWeaponTable();
        // No projectileSpeed is given to this weapon. The launch check test relies on that to get
        // its error about the launcher speed.
        WeaponDef &frag = weapontest::testWeaponDefs[FRAG];
        frag.internalName = "frag";
        frag.weaponType = WEAPTYPE_GRENADE;
        frag.weaponClass = WEAPCLASS_GRENADE;
        frag.explosionRadius = 256;
        frag.fuseTime = 3500;
        WeaponDef &launcher = weapontest::testWeaponDefs[LAUNCHER];
        launcher.internalName = "rifle_grenade";
        launcher.weaponType = WEAPTYPE_PROJECTILE;
        launcher.projectileSpeed = 1000;
        launcher.fuseTime = 2000;

        actortest::ClearActors();
        // Must come before the soldier and the enemy are filled in, as it wipes both of their
        // sentient slots.
        memset(g_sentients, 0, sizeof(g_sentients));
        GameEntity &ent = g_entities[SOLDIER];
        ent.inUse = 1;
        ent.health = 100;
        ent.currentOrigin = {0, -200, 0};
        ent.sentient = &g_sentients[0];
        g_sentients[0].inUse = 1;
        g_sentients[0].team = SENTIENT_TEAM_AXIS;
        actor = actortest::MakeActor(0, &ent, &g_sentients[0]);
        actor->grenadeweapon = FRAG;
        actor->grenadeammo = 1;

        GameEntity &enemy = g_entities[ENEMY];
        enemy.inUse = 1;
        enemy.health = 100;
        enemy.currentOrigin = {-400, -200, 0};
        enemy.sentient = &g_sentients[1];
        g_sentients[1].inUse = 1;
        g_sentients[1].ent = &enemy;
        g_sentients[1].team = SENTIENT_TEAM_ALLIES;
        Dvar_SetFloat(Gravity(), 800, DVAR_SOURCE_INTERNAL);
        Actor_ClearGrenadeHints();
        // A fixed seed makes whatever draws on the game's random numbers repeat from run to run.
        G_SetRandomSeed(99);
        testconsole::g_console.clear();
        Sys_SetConsoleCapture(testconsole::CaptureConsole);
    }
    void TearDown() override
    {
        // Capture ends before the scripts and the room are taken down, so their output does not
        // reach the captured text.
        Sys_SetConsoleCapture(nullptr);
        Dvar_SetFloat(Gravity(), 800, DVAR_SOURCE_INTERNAL);
        EndScripts();
        actortest::ClearActors();
        memset(g_sentients, 0, sizeof(g_sentients));
        EndRoom();
    }

    // Runs the body as f() with s the soldier and e the enemy, beforeRun
    // (when given) just before it; gives the log with each error cut to
    // "ERR <message>".
    std::string Run(const std::string &body, const std::function<void()> &beforeRun = nullptr)
    {
        // The previous level is ended here and in TearDown, not when a run returns. That keeps the
        // string ids of the last run readable after it, which MethodName needs for throwMethod.
        EndScripts();
        return RunLevel("f()\n{\ns = getent(20); e = getent(21);\n" + body + "\n}\n", gscrtest::Lookup, [&beforeRun] {
            // The old id came from the string table of the level just ended, so it is zeroed
            // before the new text is set and is not treated as a string of the new table. The name
            // shows up in errors as "Actor [actor_axis]".
            g_entities[SOLDIER].classname = 0;   // of the script table just started
            Scr_SetStringFromText("actor_axis", &g_entities[SOLDIER].classname);
            if (beforeRun)
                beforeRun();
        });
    }
    void EndScripts() { EndRunLevel(); }
    void SetEnemy() { EntHandle_SetEnt(&g_sentients[0].enemy, &g_entities[ENEMY]); }

    // Collects missiles in entity number order. The inUse test matters because a freed slot must
    // not count as a thrown grenade.
    static std::vector<GameEntity *> Missiles()
    {
        std::vector<GameEntity *> found;
        for (int i = 0; i < MAX_GENTITIES; ++i)
            if (g_entities[i].inUse && g_entities[i].s.eType == ET_MISSILE)
                found.push_back(&g_entities[i]);
        return found;
    }
    // Runs the grenade frame by frame until it first meets the floor (at
    // most 3 s): where it is then.
    static Vec3 FlyToFloor(GameEntity *grenade)
    {
        // 60 frames of 50 ms make the 3 s limit, which is below the frag's fuse of 3500 ms, so a
        // fresh grenade is still unexploded when the loop gives up.
        for (int frame = 0; frame < 60 && grenade->inUse; ++frame)
        {
            // Time moves first, as the missile code places the grenade on its trajectory for the
            // current level.time.
            level.time += 50;
            G_RunMissile(grenade);
            if (grenade->currentOrigin.z < 2.0f || grenade->s.lerp.pos.trType == TR_STATIONARY)
                break;
        }
        return grenade->currentOrigin;
    }
    std::string MethodName() const
    {
        // A throwMethod of 0 means that no method is stored, as after a release, and gives an
        // empty string without a lookup.
        return actor->throwMethod ? Scr_StringFromId(actor->throwMethod, kInst) : "";
    }

    Actor *actor = nullptr;
};

TEST_F(ActorGrenadeMethodsTest, TheThrowChecksFillTheThrowRecord)
{
    struct Case
    {
        const char *what;
        const char *call;
        bool enemy;
        int ammo;
        bool valid;
    } cases[] = {
        {"at the enemy", "log(s checkgrenadethrow((0, 0, 40), \"min energy\", 0));", true, 1, true},
        {"no enemy", "log(s checkgrenadethrow((0, 0, 40), \"min energy\", 0));", false, 1, false},
        {"no grenades", "log(s checkgrenadethrow((0, 0, 40), \"min energy\", 0));", true, 0, false},
        {"at a point", "log(s checkgrenadethrowpos((0, 0, 40), \"min time\", (-300, -200, 0)));", false, 1, true},
        {"out of reach", "log(s checkgrenadethrowpos((0, 0, 40), \"max time\", (-3000, -200, 0)));", false, 1, false},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        // Cleared for each row, so that a valid throw left by the row before cannot pass for this
        // row's result.
        actor->throwValid = 0;
        actor->grenadeammo = c.ammo;
        // The rows that aim at a point run without an enemy, which shows that checkgrenadethrowpos
        // does not need one.
        EntHandle_SetEnt(&g_sentients[0].enemy, c.enemy ? &g_entities[ENEMY] : nullptr);
        const std::string log = Run(c.call);
        EXPECT_EQ(c.valid, actor->throwValid != 0);
        if (c.valid)
        {
            EXPECT_EQ('(', log[0]) << "the velocity: " << log;
            EXPECT_NEAR(40, actor->throwStart.z, 0.001f) << "from the origin and the hand offset";
            // The search for "pos" tells the two valid rows apart. The "max time" row also
            // contains it but is expected to fail, so it does not get here.
            EXPECT_EQ(strstr(c.call, "pos") ? "min time" : "min energy", MethodName());
        }
        else
        {
            EXPECT_EQ("undefined\n", log);
        }
    }
    // Depends on the order of the table: the row with the target at -3000 must stay last.
    EXPECT_EQ(-3000.0f, actor->throwTarget.x) << "the last point asked, even out of reach";
    SetEnemy();
    Run("s checkgrenadethrow((0, 0, 40), \"min energy\", 0);");
    EXPECT_EQ(1, actor->throwFromHand);
    EXPECT_EQ(-400.0f, actor->throwTarget.x) << "the enemy's origin and a second of its motion";

    EXPECT_EQ("ERR checkGrenadeThrow: method must be 'min energy', 'min time', or 'max time' - value passed in was "
              "fast\nundefined\n",
              Run("log(s checkgrenadethrowpos((0, 0, 40), \"fast\", (-300, -200, 0)));"));
    // The call before repeated the first row, which gives a valid throw, so the unknown method
    // name has to clear it.
    EXPECT_EQ(0, actor->throwValid);
}

TEST_F(ActorGrenadeMethodsTest, ThrowGrenadeReleasesTheCheckedThrow)
{
    // The release works with 1 grenade and with 0. The count ends at 0 both times, so it must not
    // drop to -1.
    for (int ammo : {1, 0})
    {
        SCOPED_TRACE(ammo);
        for (GameEntity *m : Missiles())
            G_FreeEntity(m);
        // The check itself fails without ammunition, so one grenade is given for it and the count
        // under test is set just before the release.
        actor->grenadeammo = 1;
        Run("s checkgrenadethrowpos((0, 0, 40), \"min energy\", (-300, -200, 0));");
        ASSERT_EQ(1, actor->throwValid);
        const Vec3 velocity = actor->throwVelocity;
        actor->grenadeammo = ammo;
        EXPECT_EQ("", Run("s throwgrenade(); s throwgrenade();"));
        const std::vector<GameEntity *> thrown = Missiles();
        ASSERT_EQ(1u, thrown.size()) << "once: the release uses the throw up";
        EXPECT_EQ(0, actor->grenadeammo);
        EXPECT_EQ(0, actor->throwValid);
        EXPECT_EQ(0, actor->throwMethod);
        EXPECT_EQ(FRAG, thrown[0]->s.weapon);
        // The trajectory keeps its velocity in whole units, cut toward zero, so the solved value
        // is cut the same way before comparing.
        EXPECT_EQ(truncf(velocity.x), thrown[0]->s.lerp.pos.trDelta[0]);
        EXPECT_EQ(3500, thrown[0]->nextthink - level.time) << "the weapon's fuse";
        EXPECT_EQ(&g_entities[SOLDIER], EntHandle_GetEnt(&thrown[0]->ownerNum));
    }

    actor->grenadeammo = 1;
    Run("s checkgrenadethrowpos((0, 0, 40), \"min energy\", (-300, -200, 0));");
    // Taken away after the check, so a valid throw is up and the missing weapon is what stops the
    // release.
    actor->grenadeweapon = 0;
    EXPECT_EQ("ERR Actor [actor_axis] doesn't have a grenade weapon set.\n", Run("s throwgrenade();"));
    actor->grenadeweapon = FRAG;

    SetEnemy();
    Run("s checkgrenadethrow((0, 0, 40), \"min energy\", 0);");
    ASSERT_EQ(1, actor->throwFromHand);
    // The empty brackets at the end stand where a model name would be, since this soldier has been
    // given no model.
    EXPECT_EQ("ERR Missing tag [tag_inhand] on entity [20] ()\n", Run("s throwgrenade();"))
        << "a throw from the hand needs the hand";

    g_entities[SOLDIER].health = 0;
    // Set by hand so that the release has a throw to refuse. The flag staying 1 shows that a dead
    // actor's call leaves the record alone.
    actor->throwValid = 1;
    EXPECT_EQ("", Run("s throwgrenade(); s pickupgrenade();"));
    EXPECT_EQ(1, actor->throwValid) << "the dead throw nothing";
}

TEST_F(ActorGrenadeMethodsTest, AGrenadeThrownBackAtAPlayerHasItsFuseMovedByASecond)
{
    // The throw back leaves from (0, -200, 40) at 400 units/s across: the
    // player is reached after his distance / 400 s, the fuse has 2 s left;
    // r = 2 - that time. 0 < r < 1 adds a second, -0.7 < r < 0 takes one.
    struct Case
    {
        float playerX;
        int fuseChange;   // ms
    } cases[] = {
        {400, 0},        // r = 1
        {600, 1000},     // r = 0.5
        {1000, -1000},   // r = -0.5
        {1200, 0},       // r = -1
        {200, 0},        // r = 1.5
    };
    // Slot 1 with a client set makes this entity the player who owns the grenade.
    GameEntity &player = g_entities[1];
    player.inUse = 1;
    player.client = &g_clients[1];
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.playerX);
        player.currentOrigin = {c.playerX, -200, 0};
        GameEntity *grenade = G_Spawn();
        grenade->s.eType = ET_MISSILE;
        EntHandle_SetEnt(&grenade->ownerNum, &player);
        grenade->nextthink = level.time + 2000;
        // The actor's handle and the grenade state are set up before the call, and the release
        // then sends off this entity and spawns no other.
        EntHandle_SetEnt(&actor->grenade, grenade);
        actor->stateStack[0] = AI_STATE_GRENADE;
        actor->throwValid = 1;
        // With a throw from the hand the release would look for "tag_inhand", which this soldier
        // without a model does not have.
        actor->throwFromHand = 0;
        actor->throwStart = {0, -200, 40};
        // The flight time uses the 400 across, not the full speed of 500. For the player at 1000
        // that gives 2.5 s and r = -0.5, where the full speed would give 2 s and r = 0, with no
        // change to the fuse.
        actor->throwVelocity = {400, 0, 300};
        actor->grenadeammo = 1;
        EXPECT_EQ("", Run("s throwgrenade();"));
        EXPECT_EQ(level.time + 2000 + c.fuseChange, grenade->nextthink);
        EXPECT_EQ(400.0f, grenade->s.lerp.pos.trDelta[0]) << "the grenade itself flies again";
        EXPECT_EQ(40.0f, grenade->s.lerp.pos.trBase[2]);
        EXPECT_EQ(TR_GRAVITY, grenade->s.lerp.pos.trType);
        EXPECT_EQ(1, actor->grenadeammo) << "no grenade of its own used";
        EXPECT_EQ(0, actor->throwValid);
        EXPECT_EQ(1u, Missiles().size()) << "no new grenade";
        // The handle is cleared while the grenade still exists, so the actor does not keep a
        // reference to a freed entity.
        EntHandle_SetEnt(&actor->grenade, nullptr);
        G_FreeEntity(grenade);
    }
}

TEST_F(ActorGrenadeMethodsTest, TheLaunchCheckUsesTheEntitysWeaponAndSpeed)
{
    SetEnemy();
    GameEntity &ent = g_entities[SOLDIER];
    // The actor's grenadeweapon is still FRAG, so this error shows that the launch check reads the
    // weapon from the entity.
    ent.s.weapon = 0;
    EXPECT_EQ("ERR checkgrenadelaunch: invalid weapon for entity 20\nundefined\n",
              Run("log(s checkgrenadelaunch((0, 0, 40)));"));
    ent.s.weapon = FRAG;
    EXPECT_EQ("ERR checkgrenadelaunch: grenade launcher speed must be > 0\nundefined\n",
              Run("log(s checkgrenadelaunchpos((0, 0, 40), (-300, -200, 0)));"));
    ent.s.weapon = LAUNCHER;
    const std::string log = Run("log(s checkgrenadelaunch((0, 0, 40)));");
    ASSERT_EQ(1, actor->throwValid) << log;
    const Vec3 &v = actor->throwVelocity;
    EXPECT_NEAR(1000, sqrtf(v.x * v.x + v.y * v.y + v.z * v.z), 0.5f);
    // From 40 units up to a target 400 away at speed 1000 and gravity 800, the two solutions have
    // slopes of about 0.06 and 6.2. That puts v.z near 60 or near 990, and 500 separates them.
    EXPECT_LT(v.z, 500.0f) << "the flatter of the two elevations";
    EXPECT_EQ(-400.0f, actor->throwTarget.x);

    EXPECT_EQ("ERR Missing tag [tag_flash] on entity [20]\n", Run("s firegrenadelauncher(\"tag_flash\");"));
    // The failed launch still uses up the check. That is why the second call below is silent and
    // does not report the missing tag again.
    EXPECT_EQ(0, actor->throwValid);
    EXPECT_TRUE(Missiles().empty());
    EXPECT_EQ("", Run("s firegrenadelauncher(\"tag_flash\");")) << "nothing checked: nothing fired";
}

TEST_F(ActorGrenadeMethodsTest, AMagicGrenadeFliesWhereItWasSolvedWhateverTheGravitySetting)
{
    // Keeps the launch velocity from both gravity settings for the exact comparison after the
    // loop.
    float solved[2][3];
    int run = 0;
    for (float gravity : {800.0f, 200.0f})
    {
        SCOPED_TRACE(gravity);
        Dvar_SetFloat(Gravity(), gravity, DVAR_SOURCE_INTERNAL);
        for (GameEntity *m : Missiles())
            G_FreeEntity(m);
        EXPECT_EQ("", Run("s magicgrenade((0, -200, 40), (-400, -200, 0));"));
        const std::vector<GameEntity *> thrown = Missiles();
        ASSERT_EQ(1u, thrown.size());
        GameEntity *grenade = thrown[0];
        EXPECT_EQ(nullptr, EntHandle_GetEnt(&grenade->ownerNum)) << "a magic grenade belongs to nobody";
        // The "min energy" throw comes first: speed² = 800 x (|d| + dz).
        const float *delta = grenade->s.lerp.pos.trDelta;
        memcpy(solved[run++], delta, sizeof(solved[0]));
        const float d = sqrtf(400.0f * 400.0f + 40.0f * 40.0f);
        // Here d is about 402 and the target lies 40 below the start, so speed² is 800 x 362,
        // about 289600. Cutting both parts to whole units can change the square by about 1500,
        // which the tolerance of 2000 covers.
        EXPECT_NEAR(800 * (d - 40), delta[0] * delta[0] + delta[2] * delta[2], 2000);
        const Vec3 landing = FlyToFloor(grenade);
        EXPECT_NEAR(-400, landing.x, 3.0f) << "meets the floor where it was solved";
        EXPECT_NEAR(-200, landing.y, 0.5f);
        EXPECT_LT(landing.z, 2.0f);
    }
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(solved[0][i], solved[1][i]) << "the same throw under any \"g_gravity\"";

    for (GameEntity *m : Missiles())
        G_FreeEntity(m);
    // By the same formula this throw, 800 across and 198 up, needs at least 904 units/s, against
    // about 538 for the one above. A target out of reach gives no error and no missile.
    EXPECT_EQ("", Run("s magicgrenade((-400, -200, 2), (400, -200, 200));"));
    EXPECT_TRUE(Missiles().empty()) << "no method reaches it: nothing thrown";

    actor->grenadeweapon = 0;
    EXPECT_EQ("ERR Actor [actor_axis] doesn't have a grenade weapon set.\n",
              Run("s magicgrenade((0, -200, 40), (-400, -200, 0));"));
}
// A throw checked at the enemy leaves from the hand: throwgrenade takes
// "tag_inhand" and solves the throw again from there with the method
// checked; when that fails the checked start and velocity go. A model
// without the tag is named in the error.
TEST_F(ActorGrenadeMethodsTest, ThrowGrenadeFromTheHandSolvesTheThrowAgain)
{
    // Tag offsets are relative to the soldier at (0, -200, 0), so this hand is at (10, -200, 60),
    // clearly apart from the checked start at (0, -200, 40).
    actormethodtest::AddTaggedModel("soldier_hand", "tag_inhand", {10, 0, 60});
    actormethodtest::AddTaggedModel("soldier_reach", "tag_inhand", {1500, 0, 40});   // too far for "min energy"
    actormethodtest::AddTaggedModel("soldier_gun", "tag_flash", {0, 0, 40});
    SetEnemy();
    const struct
    {
        const char *model;
        bool fromHand;   // else from the checked start
        const char *log;
    } cases[] = {
        {"soldier_hand", true, ""},
        {"soldier_reach", false, ""},
        {"soldier_gun", false, "ERR Missing tag [tag_inhand] on entity [20] (soldier_gun)\n"},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.model);
        for (GameEntity *m : Missiles())
            G_FreeEntity(m);
        actor->grenadeammo = 1;
        // Passed to both runs, since the model has to be given again after each new script level
        // starts.
        const auto give = [&c] { actormethodtest::GiveModel(SOLDIER, c.model); };
        Run("s checkgrenadethrow((0, 0, 40), \"min energy\", 0);", give);
        ASSERT_EQ(1, actor->throwValid);
        ASSERT_EQ(1, actor->throwFromHand);
        const Vec3 checkedStart = actor->throwStart, checkedVelocity = actor->throwVelocity;
        EXPECT_EQ(c.log, Run("s throwgrenade();", give));
        const std::vector<GameEntity *> thrown = Missiles();
        if (c.log[0])
        {
            EXPECT_TRUE(thrown.empty());
            continue;
        }
        ASSERT_EQ(1u, thrown.size());
        const Trajectory &pos = thrown[0]->s.lerp.pos;
        // When solving from the hand fails, the throw still happens, but from the start the check
        // stored.
        const Vec3 from = c.fromHand ? Vec3{10, -200, 60} : checkedStart;
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(from[k], pos.trBase[k], 1e-3f) << k;
        if (!c.fromHand)
        {
            EXPECT_EQ(truncf(checkedVelocity.x), pos.trDelta[0]);
            EXPECT_EQ(truncf(checkedVelocity.z), pos.trDelta[2]);
            continue;
        }
        // Starting 10 units farther away and 20 higher lowers the upward speed of the "min energy"
        // throw from about 361 to about 348, so an unchanged value would mean the checked velocity
        // was reused.
        EXPECT_NE(truncf(checkedVelocity.z), pos.trDelta[2]) << "solved again";
        const Vec3 landing = FlyToFloor(thrown[0]);
        EXPECT_NEAR(-400, landing.x, 3.0f) << "lands on the enemy from the hand";
        EXPECT_NEAR(-200, landing.y, 0.5f);
    }
}

// A checked launch fires the entity's own weapon from the named tag, solved
// again from there, and marks the grenade; the check is used up.
TEST_F(ActorGrenadeMethodsTest, FireGrenadeLauncherFiresFromTheTag)
{
    // The tag height of 50 differs from the checked offset of 40 on purpose, so that the missile's
    // start shows which of the two was used.
    actormethodtest::AddTaggedModel("soldier_launcher", "tag_flash", {0, 0, 50});
    const auto give = [] { actormethodtest::GiveModel(SOLDIER, "soldier_launcher"); };
    SetEnemy();
    g_entities[SOLDIER].s.weapon = LAUNCHER;
    Run("s checkgrenadelaunch((0, 0, 40));", give);
    ASSERT_EQ(1, actor->throwValid);
    const float checkedStartZ = actor->throwStart.z;
    EXPECT_EQ("", Run("s firegrenadelauncher(\"tag_flash\");", give));
    EXPECT_EQ(0, actor->throwValid);
    const std::vector<GameEntity *> fired = Missiles();
    ASSERT_EQ(1u, fired.size());
    GameEntity *grenade = fired[0];
    EXPECT_EQ(LAUNCHER, grenade->s.weapon);
    EXPECT_EQ(&g_entities[SOLDIER], EntHandle_GetEnt(&grenade->ownerNum));
    EXPECT_EQ(MISSILE_FL_NO_DESTABILIZE, grenade->flags & MISSILE_FL_NO_DESTABILIZE);
    EXPECT_NEAR(40.0f, checkedStartZ, 1e-3f);
    EXPECT_NEAR(50.0f, grenade->s.lerp.pos.trBase[2], 1e-3f) << "from the tag, not the checked offset";
    EXPECT_NEAR(0.0f, grenade->s.lerp.pos.trBase[0], 1e-3f);
    const Trajectory &pos = grenade->s.lerp.pos;
    // Start and target share the same y, so x and z give the whole speed. Cutting them to whole
    // units takes off less than 1.5, within the tolerance of 2.
    EXPECT_NEAR(1000, sqrtf(pos.trDelta[0] * pos.trDelta[0] + pos.trDelta[2] * pos.trDelta[2]), 2.0f)
        << "at the launcher's speed";
    EXPECT_EQ("", Run("s firegrenadelauncher(\"tag_flash\");", give));
    // The first grenade is not freed in between, so a count still at 1 means the second call fired
    // nothing.
    EXPECT_EQ(1u, Missiles().size()) << "once";
}
}   // namespace
