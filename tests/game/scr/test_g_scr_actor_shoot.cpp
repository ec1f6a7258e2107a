// The actor methods of shooting and sight, through level scripts on a
// soldier in a generated room (no model but where a test gives it a gun with
// "tag_flash"; its eye 64 up):
// the shot's modifier and position, blank shots by weapon type, the firing
// flag, the player-sight update, the missing flash tag, and how old a
// recorded sighting cansee takes.
#include <gtest/gtest.h>

#include <limits.h>
#include <string.h>

#include <functional>
#include <string>

#include "ai/ai.h"
#include "game/g_local.h"
#include "game/scr/g_scr_tables.h"
#include "tests/ai/path_graph_fixture.h"
#include "tests/collision/cm_trace_worlds.h"
#include "tests/collision/cm_world_support.h"
#include "tests/game/scr/g_scr_actor_method_fixture.h"
#include "tests/game/scr/g_scr_builtin_test_support.h"
#include "client/client.h"
#include "core/com_dobj.h"
#include "tests/support/actor_test_support.h"
#include "tests/support/test_console.h"
#include "tests/support/weapon_table.h"

namespace
{
const int kInst = SCRIPTINSTANCE_SERVER;
enum
{
    SOLDIER = 20,   // the actor, in slot 0, sentient 0
    TARGET = 21,    // an allied sentient (slot 1), no actor
    CRATE = 22,     // neither
    RIFLE = 1,
    FRAG = 2,
    INERT = 3,      // fires nothing
};

float kFlat[2][2] = {{0.0f, 0.5f}, {1.0f, 0.5f}};

class ActorShootMethodsTest : public actormethodtest::ActorMethodTest
{
protected:

    void SetUp() override
    {
        StartRoom(5000);
        path_test::Finish();

        savedTable = bg_weaponTable;
        weapontest::ResetTestWeaponTable();
        Weapon(RIFLE, "rifle", WEAPTYPE_BULLET);
        Weapon(FRAG, "frag", WEAPTYPE_GRENADE);
        Weapon(INERT, "inert", WEAPTYPE_BOMB);

        actortest::ClearActors();
        memset(g_sentients, 0, sizeof(g_sentients[0]) * 2);
        GameEntity &ent = g_entities[SOLDIER];
        ent.inUse = 1;
        ent.currentOrigin = {0, -200, 0};
        ent.sentient = &g_sentients[0];
        g_sentients[0].inUse = 1;
        g_sentients[0].team = SENTIENT_TEAM_AXIS;
        actor = actortest::MakeActor(0, &ent, &g_sentients[0]);
        actor->lookforward = Vec3{1, 0, 0};
        actor->lookright = Vec3{0, -1, 0};
        actor->lookup = Vec3{0, 0, 1};
        actor->accuracy = 1.0f;
        actor->playerSightAccuracy = 1.0f;
        actor->fovcosine = 0.5f;
        actor->maxsightdistsqrd = 100.0f * 100.0f;
        Actor_InitAim(actor);
        GameEntity &target = g_entities[TARGET];
        target.inUse = 1;
        target.currentOrigin = {400, -200, 0};
        target.sentient = &g_sentients[1];
        g_sentients[1] = Sentient{};
        g_sentients[1].inUse = 1;
        g_sentients[1].ent = &target;
        g_sentients[1].team = SENTIENT_TEAM_ALLIES;
        g_sentients[1].attackeraccuracy = 1.0f;
        g_sentients[1].maxvisibledist = 8192.0f;
        g_entities[CRATE].inUse = 1;
        testconsole::g_console.clear();
        Sys_SetConsoleCapture(testconsole::CaptureConsole);
    }
    void TearDown() override
    {
        Sys_SetConsoleCapture(nullptr);
        EndScripts();
        bg_weaponTable = savedTable;
        actortest::ClearActors();
        memset(g_sentients, 0, sizeof(g_sentients[0]) * 2);
        EndRoom();
    }
    static void Weapon(int index, const char *name, int type)
    {
        WeaponDef &def = weapontest::testWeaponDefs[index];
        def.internalName = name;
        def.weaponType = type;
        for (int graph = 0; graph < 2; ++graph)
        {
            def.accuracyGraphKnots[graph] = kFlat;
            def.accuracyGraphKnotCount[graph] = 2;
        }
    }

    // Runs the body as f() with s the soldier, t the target and c the crate,
    // the soldier holding the named weapon; the log with errors as "ERR <message>".
    std::string Run(const std::string &body, const char *weapon = "inert",
                    const std::function<void()> &beforeRun = nullptr)
    {
        EndScripts();
        return RunLevel("f()\n{\ns = getent(20); t = getent(21); c = getent(22);\n" + body + "\n}\n",
                        gscrtest::Lookup, [this, weapon, &beforeRun] {
                            Scr_SetStringFromText(weapon, &actor->weapon);
                            if (beforeRun)
                                beforeRun();
                        });
    }
    void EndScripts()
    {
        if (!levelUp)
            return;
        actor->weapon = 0;   // the string goes with the level's strings
        EndRunLevel();
    }
    void SetEnemy(int entnum) { EntHandle_SetEnt(&actor->sentient->enemy, &g_entities[entnum]); }

    Actor *actor = nullptr;
    WeaponTable savedTable{};
};

// shoot: one argument is the modifier (negative refused); with two the
// first is not read and the shot goes at the position given.
TEST_F(ActorShootMethodsTest, ShootTakesTheModifierOrThePosition)
{
    SetEnemy(TARGET);
    EXPECT_EQ("ERR accuracy mod must be nonnegative\n", Run("s shoot(-1);"));
    EXPECT_EQ(INT_MIN, actor->lastShotTime) << "no shot";

    EXPECT_EQ("", Run("s shoot(0.5);"));
    EXPECT_FLOAT_EQ(0.25f, actor->finalaccuracy) << "the graph's 0.5 times the modifier";
    EXPECT_EQ(5000, actor->lastShotTime);
    EXPECT_EQ(INERT, g_entities[SOLDIER].s.weapon);

    level.time += 50;
    actor->finalaccuracy = -1.0f;
    EXPECT_EQ("", Run("s shoot(\"not read\", (10, 20, 30));"));
    EXPECT_EQ(5050, actor->lastShotTime);
    EXPECT_EQ(-1.0f, actor->finalaccuracy) << "a shot at a position is not judged";

    level.time += 50;
    EXPECT_EQ("", Run("s shoot();"));
    EXPECT_FLOAT_EQ(0.5f, actor->finalaccuracy) << "no argument: modifier 1";
    EXPECT_EQ("ERR not an actor\n", Run("c shoot();"));
}

// shootblank only with bullet weapons; the blank shot tells the clients
// without a bullet.
TEST_F(ActorShootMethodsTest, ShootBlankOnlyWithBulletWeapons)
{
    EXPECT_EQ("ERR ShootBlank() only works with bullet weapons.  Using weapon [frag]\n", Run("s shootblank();", "frag"));
    EXPECT_EQ(INT_MIN, actor->lastShotTime);
    const int before = g_entities[SOLDIER].s.eventSequence;
    EXPECT_EQ("", Run("s shootblank();", "rifle"));
    EXPECT_EQ(5000, actor->lastShotTime);
    EXPECT_EQ(RIFLE, g_entities[SOLDIER].s.weapon);
    EXPECT_EQ(before + 1, g_entities[SOLDIER].s.eventSequence);
}

// stopshoot clears the firing flag only; updateplayersightaccuracy gives 1
// for an enemy that is no player.
TEST_F(ActorShootMethodsTest, StopShootAndThePlayerSightUpdate)
{
    g_entities[SOLDIER].s.lerp.eFlags = 0x41;
    SetEnemy(TARGET);
    actor->playerSightAccuracy = 0.3f;
    EXPECT_EQ("", Run("s stopshoot(); s updateplayersightaccuracy();"));
    EXPECT_EQ(0x1, g_entities[SOLDIER].s.lerp.eFlags);
    EXPECT_EQ(1.0f, actor->playerSightAccuracy);
}

// canshoot needs the weapon's flash tag.
TEST_F(ActorShootMethodsTest, CanShootWithoutAFlashTagIsAnError)
{
    EXPECT_EQ("ERR Couldn't find tag_flash in entity 20\nundefined\n", Run("log(s canshoot((400, -200, 40)));"));
}

// cansee of a sentient takes the recorded sighting while it is at most
// 250 ms old (or the age given in seconds); older, it looks again (here the
// target is beyond the actor's sight distance, so again means no).
TEST_F(ActorShootMethodsTest, CanSeeTakesARecentSightingOfASentient)
{
    const auto recorded = [this] {
        ActorSentientInfo &info = actor->sentientInfo[1];
        info.visible = 1;
        info.lastCheckTime = 5000;
    };
    const struct
    {
        int time;
        const char *call;
        const char *log;
    } rows[] = {
        {5250, "log(s cansee(t));", "1\n"},
        {5300, "log(s cansee(t, 0.5));", "1\n"},
        {5501, "log(s cansee(t, 0.5));", "0\n"},
        {5300, "log(s cansee(t));", "0\n"},
        {5000, "log(s cansee(t, 2147483));", "1\n"},   // an age near the int range's end in ms
        {5000, "log(s cansee(c));", "0\n"},            // no sentient: a sight test now, beyond the distance
        {5000, "log(s cansee(t, 10000000.0));", "ERR max age 1e+07 is out of range\nundefined\n"},
    };
    for (const auto &row : rows)
    {
        level.time = row.time;
        EXPECT_EQ(row.log, Run(row.call, "inert", recorded)) << row.time << " " << row.call;
    }
}

// With a gun that has "tag_flash" 40 up: canshoot traces from the flash, the
// second argument moving the muzzle; the crate (100..164 x -32..32 x 0..64)
// blocks a shot along y = 0.
TEST_F(ActorShootMethodsTest, CanShootTracesFromTheFlashTag)
{
    actormethodtest::AddTaggedModel("soldier_gun", "tag_flash", {0, 0, 40});
    // Each run starts a level: the gun's display object is made in it.
    const auto giveGun = [] { actormethodtest::GiveModel(SOLDIER, "soldier_gun"); };
    EXPECT_EQ("1\n", Run("log(s canshoot((400, 0, 40)));", "inert", giveGun)) << "past the crate's corner";
    EXPECT_EQ("0\n", Run("log(s canshoot((400, 0, 40), (0, 200, 0)));", "inert", giveGun)) << "through the crate";
    EXPECT_EQ("1\n", Run("log(s canshoot((400, 200, 40), (0, 200, 0)));", "inert", giveGun)) << "beside it again";
}

// With "ai_ShowCanshootChecks" on, each check leaves a line from the point to
// the muzzle for 30 frames, drawn through walls: green when clear, red when
// blocked. Off, or without the client's debug pools, nothing is drawn.
TEST_F(ActorShootMethodsTest, CanShootDrawsItsCheckWhenAsked)
{
    actormethodtest::AddTaggedModel("soldier_gun", "tag_flash", {0, 0, 40});
    const auto giveGun = [] { actormethodtest::GiveModel(SOLDIER, "soldier_gun"); };
    const Dvar *show = Dvar_FindVar("ai_ShowCanshootChecks");
    if (!show)
        show = Dvar_RegisterBool("ai_ShowCanshootChecks", false, 0, "Show 'canshoot' checks");
    const ClDebugLinePool &pool = *CL_GetServerDebugLinePool();
    const struct
    {
        bool on, pools;
        const char *call;
        const char *result;
        int lines;
        float colour[4];
        Vec3 point, muzzle;
    } cases[] = {
        {true, true, "log(s canshoot((400, 0, 40)));", "1\n", 1, {0, 1, 0, 1}, {400, 0, 40}, {0, -200, 40}},
        {true, true, "log(s canshoot((400, 0, 40), (0, 200, 0)));", "0\n", 1, {1, 0, 0, 1}, {400, 0, 40}, {0, 0, 40}},
        {false, true, "log(s canshoot((400, 0, 40)));", "1\n", 0, {}, {}, {}},
        {true, false, "log(s canshoot((400, 0, 40)));", "1\n", 0, {}, {}, {}},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.call << " on " << c.on << " pools " << c.pools);
        Dvar_SetBool(show, c.on);
        CL_ResetDebugLineStandIn(c.pools, false, CL_DEBUG_LINE_POOL_CAPACITY);
        CL_ResetServerDebugLineStandIn(CL_DEBUG_LINE_POOL_CAPACITY);
        EXPECT_EQ(c.result, Run(c.call, "inert", giveGun));
        ASSERT_EQ(c.lines, pool.count);
        if (!c.lines)
            continue;
        const ClDebugLine &line = pool.lines[0];
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_NEAR(c.point[k], line.start[k], 1e-3f);
            EXPECT_NEAR(c.muzzle[k], line.end[k], 1e-3f);
        }
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(c.colour[k], line.colour[k]);
        EXPECT_EQ(0, line.depthTest);
        EXPECT_EQ(30, line.duration);
    }
    Dvar_SetBool(show, false);
    CL_ResetDebugLineStandIn(true, false, CL_DEBUG_LINE_POOL_CAPACITY);
    CL_ResetServerDebugLineStandIn(CL_DEBUG_LINE_POOL_CAPACITY);
}
}   // namespace
