// What a level script repeats at will with its actors may leave nothing
// behind: spawning a soldier from a spawner, giving it goals, a threat-bias
// group and a bad place to avoid, letting it think, then deleting or killing
// it. Besides the heap and the script instance, the actor, sentient and
// entity pools, the threat-bias groups and the bad places come back to where
// they were.
#include "tests/game/g_frame_fixture.h"   // first: it brings the system headers

#include "tests/collision/cm_world_support.h"

#include <string.h>

#include <string>

#include "ai/ai.h"
#include "ai/ai_actor_local.h"
#include "ai/ai_badplace.h"
#include "animation/xanim_local.h"
#include "game/g_local.h"
#include "game/g_sentient.h"
#include "tests/animation/dobj_test_support.h"
#include "tests/support/scr_xanim_void.h"
#include "tests/support/test_cycle_counts.h"
#include "tests/support/test_script_memory.h"

namespace
{
const int kInst = SCRIPTINSTANCE_SERVER;

const std::string kEntities =
    gloadtest::EntityString(gloadtest::Block("\"classname\" \"actor_test_soldier\"\n\"targetname\" \"endless\"\n"
                                             "\"origin\" \"0 0 10\"\n\"spawnflags\" \"1\"\n\"count\" \"-1\"\n"));

const char kTypeScript[] = "main()\n{\n\tself.team = \"axis\";\n}\n"
                           "precache()\n{\n}\nspawner()\n{\n}\n";
const char kInitScript[] = "#using_animtree(\"generic_human\");\nmain()\n{\n}\nidle()\n{\n\ta = %stand_idle;\n}\n";
// The species' "scripted" script: its init starts the animation the method
// handed over, its main holds the state until the animation ends.
const char kScriptedScript[] = "init(note, origin, angles, scene, mode, root)\n{\n"
                               "\tself startscriptedanim(note, origin, angles, scene);\n}\n"
                               "main()\n{\n\tself endon(\"killanimscript\");\n\tfor (;;)\n\t\twait 0.05;\n}\n";
// On the level notify "step" the driver runs one request of the cycle; the
// soldier it spawned is level.guy.
const char kLevelScript[] =
    "#using_animtree(\"generic_human\");\n"
    "main()\n{\n"
    "\tcreatethreatbiasgroup(\"cyclers\");\n"
    "\tlevel thread driver();\n}\n"
    "driver()\n{\n\tfor (;;)\n\t{\n\t\tlevel waittill(\"step\", name);\n"
    "\t\tif (name == \"spawn\")\n\t\t\tlevel.guy = getent(\"endless\", \"targetname\") dospawn();\n"
    "\t\telse if (name == \"goals\")\n\t\t{\n"
    "\t\t\tlevel.guy.goalradius = 64;\n"
    "\t\t\tlevel.guy setgoalpos((200, 0, 0));\n"
    "\t\t\tlevel.guy setthreatbiasgroup(\"cyclers\");\n"
    "\t\t\tlevel.guy.script_noteworthy = \"n\" + gettime();\n"
    "\t\t\tlevel.guy thread watch();\n"
    "\t\t}\n"
    "\t\telse if (name == \"badplace\")\n\t\t{\n"
    "\t\t\tbadplace_cylinder(\"bp\", 0, (100, 0, 0), 64, 64, \"axis\");\n"
    "\t\t}\n"
    "\t\telse if (name == \"unbadplace\")\n\t\t\tbadplace_delete(\"bp\");\n"
    "\t\telse if (name == \"scene\")\n\t\t{\n"
    "\t\t\tsetdvar(\"notes\", \"\");\n"
    "\t\t\tlevel.guy thread notes();\n"
    "\t\t\tlevel.guy animscripted(\"scene\", (0, 0, 10), (0, 90, 0), %cycle_scene);\n"
    "\t\t}\n"
    "\t\telse if (name == \"stopscene\")\n\t\t\tlevel.guy stopanimscripted();\n"
    "\t\telse if (name == \"delete\")\n\t\t\tlevel.guy delete();\n"
    "\t\telse if (name == \"kill\")\n\t\t\tlevel.guy dodamage(level.guy.health + 100, (0, 0, 0));\n"
    "\t}\n}\n"
    "watch()\n{\n\tself endon(\"death\");\n\tfor (;;)\n\t\tself waittill(\"goal\");\n}\n"
    "notes()\n{\n\tself endon(\"death\");\n\tfor (;;)\n\t{\n\t\tself waittill(\"scene\", note);\n"
    "\t\tsetdvar(\"notes\", getdvar(\"notes\") + note + \" \");\n\t}\n}\n";

// The scene the soldier plays: a second long, a note a third of the way in.
int ReadScene(const char *path, void **buffer)
{
    if (strcmp(path, "xanim/cycle_scene") != 0)
        return scrxanim::ReadVoidOnly(path, buffer);
    aw::AnimFile file;
    file.frameCount = 31;
    file.frameRate = 30;
    file.notetracks = {{"hit", 10}};
    const std::string bytes = aw::WriteAnim(file);
    char *copy = new char[bytes.size()];
    memcpy(copy, bytes.data(), bytes.size());
    *buffer = copy;
    return (int)bytes.size();
}

class ActorCycleTest : public gframetest::GameFrameTest
{
protected:
    void BeforeInit() override
    {
        XAnim_SetFileHooks(ReadScene, scrxanim::FreeVoidOnly);
        levelFiles.Write({{"aitype/test_soldier.gsc", kTypeScript},
                          {"animscripts/init.gsc", kInitScript},
                          {"animscripts/scripted.gsc", kScriptedScript},
                          {"animtrees/generic_human.atr", "stand_idle\ncycle_scene\n"},
                          {"maps/testmap.gsc", kLevelScript}});
        G_SetEntityTokenPosition(kEntities.c_str());
        mapwriter::WorldLayout layout;
        layout.materials = {{"floor", 5 << 20, 0x1}};
        const float floorMins[3] = {-1024, -1024, -16}, floorMaxs[3] = {1024, 1024, 0};
        layout.brushes.push_back(mapwriter::BoxBrush(floorMins, floorMaxs, 0));
        const testerrors::Raised raised = cmtest::LoadLevelWorld(mapwriter::BuildWorld(layout), &map);
        ASSERT_EQ(-1, raised.code) << raised.message;
    }
    void SetUp() override
    {
        GameFrameTest::SetUp();
        G_ResetFrameHooks();   // the scripts' own threads and notifies
        model = store.Make("soldier", {{"tag_origin", -1, {}, 0}});
    }
    void TearDown() override
    {
        CM_SetTraceThreadSlot(-1);
        GameFrameTest::TearDown();
        Com_FreeBsp();
        memset(&cm_clipMap, 0, sizeof(cm_clipMap));
        memset(&gdvar, 0, sizeof(gdvar));
    }
    static void Step(const char *name)
    {
        Scr_AddString(kInst, name);
        const ScrStringId step = Scr_InternString("step", kInst, 0);
        Scr_NotifyLevel(kInst, step, 1);
        Scr_ReleaseString(step, kInst);
        Scr_RunWaitingThreads(kInst);
    }
    static void Frames(int n)
    {
        for (int i = 0; i < n; ++i)
            G_RunFrame(level.time + GAME_FRAME_MSEC);
    }
    // The soldier the last "spawn" made, with a display object so it thinks
    // (animated by the soldier's tree when asked, as a scripted scene needs).
    GameEntity *Spawned(bool animated = false)
    {
        for (Actor &a : g_actors)
        {
            if (a.inUse && a.ent && !Com_GetServerDObj(a.ent->s.number))
            {
                Com_ServerDObjCreate(a.ent->s.number, &model, 1, animated ? G_GetEntAnimTree(a.ent) : nullptr);
                return a.ent;
            }
        }
        return nullptr;
    }
    // What the pools hold: actors, sentients, entities, groups, bad places.
    // A killed soldier's body is freed once it has died; then the frame settles.
    static std::string EndRound(GameEntity *guy, bool corpse)
    {
        if (corpse)
        {
            Frames(20);
            if (guy->inUse && guy->actor)
                return "the soldier did not die";
            if (guy->inUse)
                G_FreeEntity(guy);
        }
        Frames(2);
        return "";
    }

    static std::string Pools()
    {
        int actors = 0, sentients = 0, ents = 0;
        for (const Actor &a : g_actors)
            actors += a.inUse ? 1 : 0;
        for (int i = 0; i < SENTIENT_POOL_SIZE; ++i)
            sentients += g_sentients[i].inUse ? 1 : 0;
        for (int i = 0; i < level.num_entities; ++i)
            ents += g_entities[i].inUse ? 1 : 0;
        return "actors " + std::to_string(actors) + " sentients " + std::to_string(sentients) + " entities " +
               std::to_string(ents) + " groups " + std::to_string(Actor_GetThreatBiasGroupCount()) + " bad places " +
               std::to_string(Badplace_LiveCount());
    }

    std::vector<uint8_t> map;
    modeltest::ModelStore store;
    XModel *model = nullptr;
};

// Each cycle spawns, runs its requests with frames between and ends with
// "delete" or "kill"; a killed soldier's body is deleted after it falls.
TEST_F(ActorCycleTest, SpawnedSoldiersLeaveNothingBehind)
{
    const struct
    {
        const char *name;
        std::vector<const char *> steps;
        bool corpse;
    } cycles[] = {
        {"spawn and delete", {"delete"}, false},
        {"goals, a group and a watcher, then delete", {"goals", "delete"}, false},
        {"a bad place around a walk, then delete", {"goals", "badplace", "unbadplace", "delete"}, false},
        {"goals, then killed", {"goals", "kill"}, true},
    };
    for (const auto &c : cycles)
    {
        SCOPED_TRACE(c.name);
        const std::string before = Pools();
        const std::string growth = testcycle::GrowthOver(
            [&]() -> std::string
            {
                level.time += 1000;   // one spawn a level time
                Step("spawn");
                GameEntity *guy = Spawned();
                if (!guy)
                    return "no soldier spawned";
                Frames(2);
                for (const char *step : c.steps)
                {
                    Step(step);
                    // What the requests set, so that a refused one cannot pass for a clean cycle.
                    if (!strcmp(step, "goals") &&
                        (!guy->actor || guy->actor->scriptGoal.pos.x != 200.0f || !guy->sentient->threatbiasgroup))
                        return "the goal or the group was not set";
                    if (!strcmp(step, "badplace") && Badplace_LiveCount() != 1)
                        return "no bad place";
                    Frames(3);
                }
                return EndRound(guy, c.corpse);
            });
        EXPECT_EQ("", growth);
        EXPECT_EQ(before, Pools());
    }
}

// A soldier handed a scripted scene (its notes watched) and then deleted or
// killed while it plays, stopped first, or left to play it to its end. The
// playback's record lies in the script's memory tree and the scene's nodes
// in the animation trees' pool, which the counts do not see: their use after
// the warm-up is compared as well.
TEST_F(ActorCycleTest, SoldiersInScriptedScenesLeaveNothingBehind)
{
    const struct
    {
        const char *name;
        std::vector<const char *> steps;
        int sceneFrames;   // frames of the scene before the steps
        bool corpse;
        const char *notes;   // what the watcher saw
    } cycles[] = {
        {"deleted mid-scene", {"delete"}, 4, false, ""},
        {"killed mid-scene", {"kill"}, 4, true, ""},
        {"stopped mid-scene, then deleted", {"stopscene", "delete"}, 4, false, ""},
        {"played to the end, then deleted", {"delete"}, 30, false, "hit end "},
    };
    for (const auto &c : cycles)
    {
        SCOPED_TRACE(c.name);
        const std::string before = Pools();
        int round = 0, memoryAfterWarmUp = 0, freeInfosAfterWarmUp = 0;
        const std::string growth = testcycle::GrowthOver(
            [&]() -> std::string
            {
                if (round++ == 3)
                {
                    memoryAfterWarmUp = testcycle::ScriptMemoryUsed(kInst);
                    freeInfosAfterWarmUp = XAnim_FreeInfoCount();
                }
                level.time += 1000;   // one spawn a level time
                Step("spawn");
                GameEntity *guy = Spawned(true);
                if (!guy)
                    return "no soldier spawned";
                Frames(2);
                Step("scene");
                Frames(1);   // the think takes the state the method queued
                if (!guy->scriptedAnim || !guy->actor || Actor_GetCurrentState(guy->actor) != AIS_ANIMSCRIPTED)
                    return "the scene did not start";
                Frames(c.sceneFrames);
                const std::string notes = Dvar_GetString("notes");
                if (notes.find(c.notes) == std::string::npos || (!*c.notes && !notes.empty()))
                    return "the notes were '" + notes + "'";
                for (const char *step : c.steps)
                {
                    Step(step);
                    Frames(3);
                }
                return EndRound(guy, c.corpse);
            });
        EXPECT_EQ("", growth);
        EXPECT_EQ(before, Pools());
        EXPECT_EQ(memoryAfterWarmUp, testcycle::ScriptMemoryUsed(kInst)) << "script memory blocks";
        EXPECT_EQ(freeInfosAfterWarmUp, XAnim_FreeInfoCount()) << "animation tree nodes";
    }
}
}   // namespace
