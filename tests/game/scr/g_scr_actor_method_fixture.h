// The actor methods' test fixture: level scripts run with the game's method
// table and constant strings over a generated room, with the game's entity
// pools, handles and sentient lists started afresh.
#pragma once

#include <string.h>

#include <functional>
#include <string>

#include "animation/animation.h"
#include "core/com_dobj.h"
#include "core/universal/com_memory.h"
#include "game/g_configstrings.h"
#include "game/scr/g_scr_tables.h"
#include "tests/ai/path_graph_fixture.h"
#include "tests/animation/model_builders.h"
#include "tests/collision/cm_trace_worlds.h"
#include "tests/collision/cm_world_support.h"
#include "tests/game/scr/g_scr_builtin_test_support.h"
#include "tests/support/actor_test_support.h"
#include "tests/support/test_console.h"

namespace actormethodtest
{
struct RoomWorld : cmtest::WorldTest
{
    void Begin()
    {
        SetUp();
        Load(mapwriter::BuildWorld(cmtest::RoomLayout()));
    }
    void End() { TearDown(); }
    void TestBody() override {}
};

// The model files of a model with a root "tag_origin" and one tag at an
// offset above it, for the scripts' tag lookups.
inline void AddTaggedModel(const char *name, const char *tag, mw::Vec3f offset)
{
    mw::PartsFile parts;
    parts.rootCount = 1;
    parts.bones = {modeltest::Root("tag_origin"), modeltest::Child(tag, 0, offset)};
    mw::SurfsFile surfs;
    surfs.surfs = {modeltest::Square()};
    modeltest::AddModelFiles(&cmtest::g_modelFiles, name, modeltest::SimpleModel(name, parts), parts, surfs);
}

// Models given to entities last one script run: each run is a level whose
// strings the models' bone names hold, so they are loaded on the low hunk
// above this mark and dropped with the run (DropModels), bone names and all.
inline int &ModelMark()
{
    static int mark = -1;
    return mark;
}

// Gives entity entnum a display object of the model, registered as a level
// start registers it; each script run starts a level, so a run's hook before
// it calls this, and the run's end calls DropModels.
inline void GiveModel(int entnum, const char *model)
{
    if (ModelMark() < 0)
        ModelMark() = Hunk_GetLowMark();
    XModelLoad(model, Hunk_AllocLow, Hunk_AllocLow);
    Com_InitDObjs();
    G_ClearModelTable();
    GameEntity &ent = g_entities[entnum];
    level.initializing = 1;
    ent.model = (uint16_t)G_ModelIndex(model);
    level.initializing = 0;
    G_DObjUpdate(&ent);
    // The server's config strings outlast the run too: the model's goes now,
    // its display object stays.
    SV_SetConfigstring(CS_MODELS + ent.model, "");
}

// Before a run's level ends: the display objects and the models of the run go.
inline void DropModels()
{
    if (ModelMark() < 0)
        return;
    Com_InitDObjs();
    G_ClearModelTable();
    Hunk_ResetLowToMark(ModelMark());
    ModelMark() = -1;
}

inline ScrBuiltinFunc Methods(const char **name, int *developer)
{
    return reinterpret_cast<ScrBuiltinFunc>(Scr_GetMethod(name, developer));
}

class ActorMethodTest : public gscrtest::GScrTest
{
protected:
    RoomWorld world;

    // The room, the script machine and the pools at the given level time,
    // with no path nodes yet: the caller adds its own and finishes the graph.
    void StartRoom(int time)
    {
        world.Begin();
        GScrTest::SetUp();
        SV_SetGameEntityPools(g_entities, MAX_GENTITIES, (int)sizeof(GameEntity), nullptr, 0, nullptr, 0, nullptr, 0);
        SV_ClearWorld();
        CM_SetTraceThreadSlot(0);
        EntHandle_Init();
        EntHandle_ClearSentientLists();
        methodLookup = Methods;
        // The methods compare their names as the game's constants.
        beforeCompile = [] { Scr_CreateConstStrings(); };
        level.time = time;
        level.initializing = 0;
        path_test::Begin();
    }

    // One script run: f of the script, compiled as a new level with the
    // builtins of lookup, the class arrays and the script fields ready;
    // prepare (when given) runs just before f. The log with each error cut
    // to "ERR <message>".
    std::string RunLevel(const std::string &script, ScrBuiltinLookup lookup, const std::function<void()> &prepare,
                         bool developerScript = false)
    {
        scrvm::g_log.clear();
        functionLookup = lookup;
        if (!Load(script, {"f"}, true, developerScript))
            return "compile failed";
        for (int c = 0; c < SCR_CLASS_COUNT; ++c)
            Scr_AllocClassArrays(SCRIPTINSTANCE_SERVER, c);
        G_RegisterScriptFields();
        if (prepare)
            prepare();
        scrvm::VmTest::Run("f");
        return scrvm::Summarize(scrvm::g_log);
    }
    // A run's level ends: the models given in it go first.
    void EndRunLevel()
    {
        if (!levelUp)
            return;
        DropModels();
        ReleaseClassArrays();
        EndLevel();
    }

    void EndRoom()
    {
        path_test::Begin();
        CM_SetTraceThreadSlot(-1);
        GScrTest::TearDown();
        world.End();
    }
};
// node(i): path node i; isfloat(v): 1 for a float value.
inline void Bi_Node()
{
    Scr_AddPathnode(Path_NodeAt(Scr_GetInt(SCRIPTINSTANCE_SERVER, 0)));
}
inline void Bi_IsFloat()
{
    Scr_AddInt(SCRIPTINSTANCE_SERVER, Scr_GetType(SCRIPTINSTANCE_SERVER, 0) == SCR_TYPE_FLOAT);
}

inline ScrBuiltinFunc Functions(const char **name, int *developer)
{
    if (!strcmp(*name, "node"))
        return Bi_Node;
    if (!strcmp(*name, "isfloat"))
        return Bi_IsFloat;
    return gscrtest::Lookup(name, developer);
}

// A soldier in the room, with a crate and a goal volume, and three path
// nodes: 0 a path node at (0, -200, 0) linked with 1, a cover stand at
// (100, -200, 0) facing 90 degrees; 2 a path node without links. Scripts
// run as f() with s the soldier, c the crate and v the volume, and may call
// node(i) and isfloat(v).
class SoldierRoomTest : public ActorMethodTest
{
protected:
    enum
    {
        SOLDIER = 20,   // the actor, in slot 0
        CRATE = 21,     // no actor
        VOLUME = 22,    // a cylinder of radius 50 round (0, -200), 100 high
    };
    // Nodes a suite adds after the room's, before the graph is finished.
    virtual void AddMoreNodes() {}

    void SetUp() override
    {
        StartRoom(5000);
        path_test::AddNode(NODE_PATHNODE, {0, -200, 0});
        path_test::AddNode(NODE_COVER_STAND, {100, -200, 0}, PNF_ANGLE_VALID, 90.0f);
        path_test::AddNode(NODE_PATHNODE, {300, 300, 0});
        path_test::LinkBoth(0, 1);
        AddMoreNodes();
        path_test::Finish();

        actortest::ClearActors();
        memset(&g_sentients[0], 0, sizeof(g_sentients[0]));
        GameEntity &ent = g_entities[SOLDIER];
        ent.inUse = 1;
        ent.currentOrigin = {0, -200, 1};   // a unit over the floor, as spawning leaves it
        ent.sentient = &g_sentients[0];
        g_sentients[0].inUse = 1;
        actor = actortest::MakeActor(0, &ent, &g_sentients[0]);
        actor->physics.clipMask = ACTOR_CLIP_MASK;
        actor->allowedStances = 7;
        for (ActorGoal *goal : {&actor->codeGoal, &actor->scriptGoal})
        {
            goal->pos = ent.currentOrigin;
            goal->radius = 4;
            goal->height = 80;
        }
        g_entities[CRATE].inUse = 1;
        GameEntity &volume = g_entities[VOLUME];
        volume.inUse = 1;
        volume.svFlags = 0x20;
        volume.currentOrigin = {0, -200, 0};
        volume.mins = {-50, -50, 0};
        volume.maxs = {50, 50, 100};
        testconsole::g_console.clear();
        Sys_SetConsoleCapture(testconsole::CaptureConsole);
    }
    void TearDown() override
    {
        Sys_SetConsoleCapture(nullptr);
        EndScripts();
        actortest::ClearActors();
        EndRoom();
    }

    // Runs the body as f() with s the soldier, c the crate and v the volume;
    // gives the log with each error cut to "ERR <message>".
    std::string Run(const std::string &body, bool developerScript = false,
                    const std::function<void()> &beforeRun = nullptr)
    {
        EndScripts();
        return RunLevel("f()\n{\ns = getent(20); c = getent(21); v = getent(22);\n" + body + "\n}\n", Functions,
                        [&beforeRun] {
                            Path_AddScriptFields();
                            if (beforeRun)
                                beforeRun();
                        },
                        developerScript);
    }
    void EndScripts() { EndRunLevel(); }
    GameEntity &Soldier() { return g_entities[SOLDIER]; }

    Actor *actor = nullptr;
};
}   // namespace actormethodtest
