// Spawners in a level started through G_InitGame over a generated world: a
// floor with its top at z 0 and a solid block, soldier spawners of the kinds
// maps place, and level scripts that spawn from them at the level start and
// later on request.
#include "tests/game/g_frame_fixture.h"   // first: it brings the system headers

#include "tests/collision/cm_world_support.h"

#include <string.h>

#include <string>

#include "ai/ai.h"
#include "ai/ai_actor_local.h"
#include "game/g_local.h"
#include "game/g_sentient.h"
#include "game/scr/g_scr_core.h"

namespace
{
const int kInst = SCRIPTINSTANCE_SERVER;

std::string Spawner(const char *name, const char *origin, const char *extra)
{
    return gloadtest::Block(std::string("\"classname\" \"actor_test_soldier\"\n\"targetname\" \"") + name +
                            "\"\n\"origin\" \"" + origin + "\"\n" + extra);
}

// "squad" as the proving ground has it; "buried" inside the block; "single"
// without a count; "none" with "count" "0"; "endless" and "knowing" (0x8)
// never run out.
const std::string kEntities = gloadtest::EntityString(
    Spawner("squad", "0 0 40", "\"spawnflags\" \"1\"\n\"count\" \"2\"") +
    Spawner("buried", "350 0 50", "\"spawnflags\" \"1\"") + Spawner("single", "-300 0 10", "\"spawnflags\" \"1\"") +
    Spawner("none", "-300 300 10", "\"spawnflags\" \"1\"\n\"COUNT\" \"0\"") +
    Spawner("endless", "300 300 10", "\"spawnflags\" \"1\"\n\"count\" \"-1\"") +
    Spawner("knowing", "-300 -300 10", "\"spawnflags\" \"9\"\n\"count\" \"-1\""));

// The soldier type makes its actors axis; the animation scripts' "init" runs
// with the first think. Each writes into "spawnlog".
// Both start a thread that waits for the watched spawner's "spawned": it
// sees the notify only when the notify comes after it.
const char kTypeScript[] = "main()\n{\n\tself.team = \"axis\";\n"
                           "\tsetdvar(\"spawnlog\", getdvar(\"spawnlog\") + \"type;\");\n"
                           "\tlevel thread maps\\testmap::late(\"type\");\n}\n"
                           "precache()\n{\n}\nspawner()\n{\n}\n";
const char kInitScript[] = "#using_animtree(\"generic_human\");\n"
                           "main()\n{\n\tsetdvar(\"spawnlog\", getdvar(\"spawnlog\") + \"init;\");\n"
                           "\tlevel thread maps\\testmap::late(\"init\");\n}\n"
                           "idle()\n{\n\ta = %stand_idle;\n\tb = %move;\n}\n";
// The level spawns one soldier from "squad" as it starts, watches every
// spawner's "spawned", and on the level notify "step" runs one request.
const char kLevelScript[] =
    "main()\n{\n"
    "\tspawners = getspawnerarray();\n"
    "\tfor (i = 0; i < spawners.size; i++)\n\t\tspawners[i] thread watch();\n"
    "\tlevel.watched = getent(\"squad\", \"targetname\");\n"
    "\tguy = level.watched dospawn();\n"
    "\tlevel.watched = undefined;\n"
    "\tlog(\"start \" + guy getentitynumber() + \";\");\n"
    "\tlevel thread driver();\n}\n"
    "late(what)\n{\n\tif (!isdefined(level.watched))\n\t\treturn;\n"
    "\tlevel.watched waittill(\"spawned\");\n\tlog(what + \" saw spawned;\");\n}\n"
    "log(text)\n{\n\tsetdvar(\"spawnlog\", getdvar(\"spawnlog\") + text);\n}\n"
    "watch()\n{\n\tfor (;;)\n\t{\n\t\tself waittill(\"spawned\", guy);\n"
    "\t\tlog(\"spawned \" + self.targetname + \" \" + guy getentitynumber() + \";\");\n\t}\n}\n"
    "result(guy)\n{\n\tif (isdefined(guy))\n\t\tlog(guy getentitynumber() + \";\");\n"
    "\telse\n\t\tlog(\"none;\");\n}\n"
    "driver()\n{\n\tfor (;;)\n\t{\n\t\tlevel waittill(\"step\", name);\n"
    "\t\tif (name == \"twice\")\n\t\t{\n\t\t\ts = getent(\"endless\", \"targetname\");\n"
    "\t\t\tresult(s forcespawn());\n\t\t\tresult(s forcespawn());\n\t\t}\n"
    "\t\telse if (name == \"named\")\n\t\t\tresult(getent(\"endless\", \"targetname\") forcespawn(1, "
    "\"reinforcement\"));\n"
    "\t\telse if (name == \"shared\")\n\t\t\tresult(getent(\"single\", \"targetname\") dospawn());\n"
    "\t\telse if (name == \"none\")\n\t\t\tresult(getent(\"none\", \"targetname\") dospawn());\n"
    "\t}\n}\n";

class SpawnerLevelTest : public gframetest::GameFrameTest
{
protected:
    void BeforeInit() override
    {
        testconsole::g_console.clear();
        Sys_SetConsoleCapture(testconsole::CaptureConsole);
        Dvar_RegisterString("spawnlog", "", DVAR_EXTERNAL, "What the spawners' scripts did");
        levelFiles.Write({{"aitype/test_soldier.gsc", kTypeScript},
                          {"animscripts/init.gsc", kInitScript},
                          {"maps/testmap.gsc", kLevelScript}});
        G_SetEntityTokenPosition(kEntities.c_str());

        mapwriter::WorldLayout layout;
        layout.materials = {{"floor", 5 << 20, 0x1}};
        const float floorMins[3] = {-1024, -1024, -16}, floorMaxs[3] = {1024, 1024, 0};
        const float blockMins[3] = {300, -50, 0}, blockMaxs[3] = {400, 50, 200};
        layout.brushes.push_back(mapwriter::BoxBrush(floorMins, floorMaxs, 0));
        layout.brushes.push_back(mapwriter::BoxBrush(blockMins, blockMaxs, 0));
        const testerrors::Raised raised = cmtest::LoadLevelWorld(mapwriter::BuildWorld(layout), &map);
        ASSERT_EQ(-1, raised.code) << raised.message;
    }
    void SetUp() override
    {
        GameFrameTest::SetUp();
        startConsole = testconsole::g_console;
        testconsole::g_console.clear();
        G_ResetFrameHooks();   // the scripts' own threads and notifies
    }
    void TearDown() override
    {
        Dvar_SetIntByName("developer", 0);
        Sys_SetConsoleCapture(nullptr);
        CM_SetTraceThreadSlot(-1);
        GameFrameTest::TearDown();
        Com_FreeBsp();
        memset(&cm_clipMap, 0, sizeof(cm_clipMap));
        // The game's dvar pointers outlive the level; a later suite that
        // shuts the dvars down would leave them pointing at freed records.
        memset(&gdvar, 0, sizeof(gdvar));
    }

    static GameEntity *Named(const char *name)
    {
        const ScrStringId id = Scr_FindString(name, kInst);
        for (int i = 0; id && i < level.num_entities; ++i)
        {
            if (g_entities[i].inUse && g_entities[i].targetname == id)
                return &g_entities[i];
        }
        return nullptr;
    }
    static int ActorsInUse()
    {
        int n = 0;
        for (const Actor &a : g_actors)
            n += a.inUse ? 1 : 0;
        return n;
    }
    // The level's "step" notify with the request's name; what the scripts
    // logged meanwhile.
    static std::string Step(const char *name)
    {
        Scr_RunWaitingThreads(kInst);   // what an earlier notify woke
        Dvar_SetStringByName("spawnlog", "");
        Scr_AddString(kInst, name);
        const ScrStringId step = Scr_InternString("step", kInst, 0);
        Scr_NotifyLevel(kInst, step, 1);
        Scr_ReleaseString(step, kInst);
        Scr_RunWaitingThreads(kInst);   // the woken threads
        return Dvar_GetString("spawnlog");
    }
    // A player in slot 0 at the point, a sentient of the allies, linked as a
    // body of movement type pmType.
    static GameEntity *Player(const Vec3 &at, int pmType = 0)
    {
        GameEntity *ent = &g_entities[0];
        ent->inUse = 1;
        ent->client = &g_clients[0];
        PlayerState &ps = ent->client->ps;
        ps.origin[0] = at.x;
        ps.origin[1] = at.y;
        ps.origin[2] = at.z;
        ps.viewHeightCurrent = 60.0f;
        ps.pm_type = pmType;
        ent->currentOrigin = at;
        G_SetOrigin(ent, &at.x);
        ent->mins = Vec3{-15, -15, 0};
        ent->maxs = Vec3{15, 15, 70};
        ent->contents = 0x2000000;
        if (!ent->sentient)
        {
            ent->sentient = Sentient_Alloc();
            ent->sentient->ent = ent;
        }
        ent->sentient->team = SENTIENT_TEAM_ALLIES;
        SV_LinkEntity(ent);
        return ent;
    }

    // Back to the level as it started: the soldier of the level start alone,
    // no player, the counts of the map, spawning allowed.
    static void Reset()
    {
        for (Actor &a : g_actors)
        {
            if (a.inUse && &a != &g_actors[0])
                G_FreeEntity(a.ent);
        }
        GameEntity *player = &g_entities[0];
        if (player->sentient)
        {
            Sentient_Free(player->sentient);
            player->sentient = nullptr;
        }
        SV_UnlinkEntity(player);
        player->contents = 0;
        Named("single")->count = 1;
        Named("none")->count = 0;
        Dvar_SetBoolByName("ai_disableSpawn", false);
    }

    std::vector<uint8_t> map;
    std::string startConsole;
};

// The console keeps the messages' text without their colour codes.
TEST_F(SpawnerLevelTest, TheLevelStartSetsUpSpawnersDropsThemAndReportsTheOneInSolidOnce)
{
    const std::string report = "Spawner at (350 0 50) is in solid\n";
    EXPECT_EQ(0, Dvar_GetInt("developer")) << "the report prints without developer";
    const size_t at = startConsole.find(report);
    ASSERT_NE(std::string::npos, at) << startConsole;
    EXPECT_EQ(std::string::npos, startConsole.find(report, at + 1)) << "once";
    EXPECT_EQ(std::string::npos, startConsole.find("is in solid", at + report.size())) << startConsole;

    GameEntity *buried = Named("buried");
    ASSERT_NE(nullptr, buried);
    EXPECT_FLOAT_EQ(51.0f, buried->currentOrigin.z) << "left 1 unit above its map position";
    EXPECT_EQ(0, buried->kindFlags & ENTITY_KIND_SPAWNER);

    const struct
    {
        const char *name;
        int count;   // after the level start
    } cases[] = {{"squad", 1}, {"single", 1}, {"none", 0}, {"endless", -1}, {"knowing", -1}};
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.name);
        GameEntity *s = Named(c.name);
        ASSERT_NE(nullptr, s);
        EXPECT_EQ(ET_ACTOR_SPAWNER, s->s.eType);
        EXPECT_EQ(nullptr, s->actor);
        EXPECT_EQ(0, s->contents);
        EXPECT_EQ(0, s->clipmask);
        EXPECT_EQ(ENTITY_KIND_SPAWNER, s->kindFlags);
        EXPECT_EQ(c.count, s->count);
        EXPECT_NEAR(0.0f, s->currentOrigin.z, 0.25f) << "dropped onto the floor";
    }
}

// An entity that may leave the paths (flag 0x100) does not count as solid for
// the check, and keeps its contents.
TEST_F(SpawnerLevelTest, TheInSolidCheckLooksPastEntitiesThatDisconnectPaths)
{
    for (int flags : {0, (int)FL_DISCONNECTED_PATHS})
    {
        SCOPED_TRACE(flags);
        GameEntity *block = G_Spawn();
        const Vec3 at = {-300, 0, 0};
        G_SetOrigin(block, &at.x);
        block->mins = Vec3{-20, -20, 0};
        block->maxs = Vec3{20, 20, 60};
        block->contents = 0x1;
        block->flags = flags;
        SV_LinkEntity(block);
        GameEntity *single = Named("single");
        single->currentOrigin = Vec3{-300, 0, 10};
        testconsole::g_console.clear();
        Actor_CheckSpawnersInSolid();
        EXPECT_EQ(flags == 0, testconsole::g_console.find("Spawner at (-300 0 10) is in solid\n") != std::string::npos)
            << testconsole::g_console;
        EXPECT_EQ(0x1, block->contents);
        G_FreeEntity(block);
    }
}

// The map's "squad" spawned its soldier while the level started: the type
// script and the first think had run when "spawned" came, with the new entity.
TEST_F(SpawnerLevelTest, AMapSpawnerSpawnsThroughTheLevelStartAndNotifiesAfterTheFirstThink)
{
    ASSERT_EQ(1, ActorsInUse());
    const Actor *actor = &g_actors[0];
    const int num = actor->ent->s.number;
    EXPECT_EQ(ET_ACTOR, actor->ent->s.eType);
    EXPECT_EQ(0, actor->ent->spawnflags & ACTOR_SPAWNFLAG_SPAWNER);
    EXPECT_EQ(0, actor->ent->targetname) << "dospawn without a name";
    EXPECT_EQ(SENTIENT_TEAM_AXIS, actor->sentient->team);
    EXPECT_EQ(ACTOR_HANDLER_THINK, actor->ent->handler);
    EXPECT_GT(actor->ent->nextthink, 0);
    EXPECT_NEAR(0.0f, actor->ent->currentOrigin.z, 0.25f);
    EXPECT_EQ(0, Named("squad")->kind.spawner.lastSpawnTime);

    Scr_RunWaitingThreads(kInst);   // the threads that "spawned" woke
    const std::string log = Dvar_GetString("spawnlog");
    EXPECT_EQ(0u, log.find("type;init;start " + std::to_string(num) + ";")) << log;
    for (const std::string &woken : {"spawned squad " + std::to_string(num) + ";", std::string("type saw spawned;"),
                                     std::string("init saw spawned;")})
        EXPECT_NE(std::string::npos, log.find(woken)) << log;
}

TEST_F(SpawnerLevelTest, DoSpawnAndForceSpawnFromScripts)
{
    level.time = 500;
    GameEntity *endless = Named("endless");
    endless->kind.spawner.spawnerNum = 42;
    GScr_FrameSpawnCount = 0;
    const std::string twice = Step("twice");
    const int first = ActorsInUse() - 1;
    const int num = g_actors[first].ent->s.number;
    EXPECT_EQ("type;init;" + std::to_string(num) + ";none;spawned endless " + std::to_string(num) + ";", twice)
        << "the second request of the level time does not reach the spawner";
    EXPECT_EQ(500, endless->kind.spawner.lastSpawnTime);
    EXPECT_EQ(42, SV_SvEntityForGentity(g_actors[first].ent)->scriptSpawnerNum);
    EXPECT_EQ(1, GScr_FrameSpawnCount);

    level.time = 550;
    const std::string named = Step("named");
    GameEntity *reinforcement = Named("reinforcement");
    ASSERT_NE(nullptr, reinforcement) << named;
    ASSERT_NE(nullptr, reinforcement->actor);
    EXPECT_EQ("type;init;" + std::to_string(reinforcement->s.number) + ";spawned endless " +
                  std::to_string(reinforcement->s.number) + ";",
              named)
        << "a later level time spawns again; the name is the second argument";
    EXPECT_EQ(-1, endless->count);

    EXPECT_EQ("none;", Step("none"));
    EXPECT_EQ(0, Named("none")->kind.spawner.spawned) << "a refused spawn leaves the spawner free";
}

// Share copies what team-mates know; dospawn shares, forcespawn(1) does not.
TEST_F(SpawnerLevelTest, ASharedSpawnTakesOverTheTeamMatesKnowledge)
{
    level.time = 1000;
    const int slot = 30;   // a sentient the team-mate heard of, no longer in the pool
    Actor *mate = &g_actors[0];
    mate->sentientInfo[slot].lastKnownTime = 900;
    mate->sentientInfo[slot].lastKnownPos = Vec3{5, 6, 7};

    EXPECT_NE(std::string::npos, Step("shared").find("spawned single"));
    Actor *shared = g_actors[1].inUse ? &g_actors[1] : nullptr;
    ASSERT_NE(nullptr, shared);
    EXPECT_EQ(900, shared->sentientInfo[slot].lastKnownTime);
    EXPECT_EQ(7.0f, shared->sentientInfo[slot].lastKnownPos.z);

    Step("named");
    Actor *alone = Named("reinforcement")->actor;
    ASSERT_NE(nullptr, alone);
    EXPECT_EQ(0, alone->sentientInfo[slot].lastKnownTime);
}

// Spawnflag 0x8: the new actor knows where every sentient is.
TEST_F(SpawnerLevelTest, AKnowingSpawnerGivesTheNewActorEverySentientsPosition)
{
    level.time = 2000;
    GameEntity *player = Player({-600, -600, 0});
    GameEntity *knowing = SpawnActor(Named("knowing"), 0, true, false);
    GameEntity *plain = SpawnActor(Named("endless"), 0, true, false);
    ASSERT_NE(nullptr, knowing);
    ASSERT_NE(nullptr, plain);
    for (GameEntity *other : {player, g_actors[0].ent})
    {
        const int slot = (int)(other->sentient - g_sentients);
        SCOPED_TRACE(slot);
        EXPECT_EQ(2000, knowing->actor->sentientInfo[slot].lastKnownTime);
        EXPECT_EQ(other->currentOrigin.x, knowing->actor->sentientInfo[slot].lastKnownPos.x);
    }
    const int mate = (int)(g_actors[0].sentient - g_sentients);
    EXPECT_EQ(0, plain->actor->sentientInfo[mate].lastKnownTime);
}

// Without a "count" one actor, with "count" "0" none, a negative count never
// runs out; forcing does not pass the count.
TEST_F(SpawnerLevelTest, TheCountLimitsTheSpawnsAndANegativeOneNeverEnds)
{
    level.loadType = 0;
    const struct
    {
        const char *name;
        int tries;
        int made;
        int countAfter;
    } cases[] = {{"single", 3, 1, 0}, {"none", 2, 0, 0}, {"endless", 6, 6, -1}};
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.name);
        GameEntity *spawner = Named(c.name);
        int made = 0;
        for (int i = 0; i < c.tries; ++i)
            made += SpawnActor(spawner, 0, true, false) ? 1 : 0;
        EXPECT_EQ(c.made, made);
        EXPECT_EQ(c.countAfter, spawner->count);
    }
}

// An AI limit of N allows N actors: with N in use the spawn is refused, and
// silently.
TEST_F(SpawnerLevelTest, TheAILimitAllowsAsManyActorsAsItSays)
{
    Dvar_SetIntByName("developer", 1);
    level.aiLimit = 5;
    GameEntity *endless = Named("endless");
    while (ActorsInUse() < 4)
        ASSERT_NE(nullptr, SpawnActor(endless, 0, true, false));
    EXPECT_NE(nullptr, SpawnActor(endless, 0, true, false)) << "4 in use";
    ASSERT_EQ(5, ActorsInUse());
    testconsole::g_console.clear();
    EXPECT_EQ(nullptr, SpawnActor(endless, 0, true, false)) << "5 in use";
    EXPECT_EQ(nullptr, SpawnActor(Named("single"), 0, false, false));
    EXPECT_EQ("", testconsole::g_console);
    EXPECT_EQ(5, ActorsInUse());

    level.aiLimit = 0;
    EXPECT_NE(nullptr, SpawnActor(endless, 0, true, false)) << "0 is no limit";
}

// Each refusal with its message under "developer", nothing without it; a
// forced spawn passes the telefrag and sight refusals only.
TEST_F(SpawnerLevelTest, EachRefusalPrintsItsMessageUnderDeveloperAndForcingPassesOnlyTelefragAndSight)
{
    level.loadType = 0;
    struct Case
    {
        const char *name;
        const char *spawner;
        void (*arrange)();
        const char *message;
        bool forcePasses;
    };
    const Case cases[] = {
        {"ai_disableSpawn", "single", [] { Dvar_SetBoolByName("ai_disableSpawn", true); },
         "Attempted spawn prevented by ai_disableSpawn.\n", false},
        {"count 0", "none", [] {}, "Warning: SpawnActor( none ) failed due to 0 count.\n", false},
        {"a player on the spawn point", "single", [] { Player(Named("single")->currentOrigin); },
         "couldn't spawn from single because spawnpoint would telefrag\n", true},
        {"a living actor on it", "endless", [] { SpawnActor(Named("endless"), 0, true, false); },
         "couldn't spawn from endless because spawnpoint would telefrag\n", true},
        {"a player who sees it", "single",
         [] {
             Player({-300, -500, 0});
         },
         "couldn't spawn from single because player can see spawnpoint\n", true},
        {"a full pool", "single",
         []
         {
             while (ActorsInUse() < AI_MAX_ACTORS)
                 ASSERT_NE(nullptr, SpawnActor(Named("endless"), 0, true, false));
         },
         "couldn't spawn from single because there are no free actors\n", false},
    };
    for (int developer = 1; developer >= 0; --developer)
    {
        for (const Case &c : cases)
        {
            SCOPED_TRACE(std::string(c.name) + (developer ? " with developer" : " without developer"));
            Reset();
            Dvar_SetIntByName("developer", developer);
            c.arrange();
            GameEntity *spawner = Named(c.spawner);
            testconsole::g_console.clear();
            const int count = spawner->count;
            EXPECT_EQ(nullptr, SpawnActor(spawner, 0, false, false));
            EXPECT_EQ(count, spawner->count) << "a refusal uses up nothing";
            if (developer)
                EXPECT_NE(std::string::npos, testconsole::g_console.find(c.message)) << testconsole::g_console;
            else
                EXPECT_EQ("", testconsole::g_console);
            EXPECT_EQ(c.forcePasses, SpawnActor(spawner, 0, true, false) != nullptr);
        }
    }
}

// While the level loads, a player's sight does not refuse a spawn.
TEST_F(SpawnerLevelTest, WhileTheLevelLoadsAPlayerSeeingTheSpawnPointDoesNotRefuse)
{
    Player({-300, -500, 0});
    level.loadType = 1;
    EXPECT_NE(nullptr, SpawnActor(Named("endless"), 0, false, false));
    level.loadType = 0;
    EXPECT_EQ(nullptr, SpawnActor(Named("knowing"), 0, false, false));
}

// The telefrag box: 15 either way horizontally, 0 to 70 up; a player below
// movement type 8 or an actor with health.
TEST_F(SpawnerLevelTest, TheSpotWouldTelefragALivingPlayerOrActorInItsBox)
{
    GameEntity *spot = Named("single");
    const Vec3 o = spot->currentOrigin;
    const struct
    {
        const char *name;
        Vec3 at;
        int pmType;
        bool telefrag;
    } cases[] = {
        {"on it", o, 0, true},
        // The linked box reaches a unit past the body on every side.
        {"boxes 1 apart sideways", {o.x + 29, o.y, o.z}, 0, true},
        {"boxes 2 apart sideways", {o.x + 32, o.y, o.z}, 0, false},
        {"69 above", {o.x, o.y, o.z + 69}, 0, true},
        {"72 above", {o.x, o.y, o.z + 72}, 0, false},
        {"movement type 7", o, 7, true},
        {"movement type 8 (dead)", o, 8, false},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.name);
        Player(c.at, c.pmType);
        EXPECT_EQ(c.telefrag, G_SpotWouldTelefrag(spot));
    }
    SV_UnlinkEntity(&g_entities[0]);
    EXPECT_FALSE(G_SpotWouldTelefrag(spot));
    GameEntity *guy = SpawnActor(Named("endless"), 0, true, false);
    ASSERT_NE(nullptr, guy);
    spot = Named("endless");
    EXPECT_TRUE(G_SpotWouldTelefrag(spot));
    guy->health = 0;
    EXPECT_FALSE(G_SpotWouldTelefrag(spot)) << "a dead actor";
}
}   // namespace
