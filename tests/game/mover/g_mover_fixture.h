// Script movers on a generated world: a level script calls the mover methods
// on entities the test builds, and the test runs the mover step frame by
// frame, recording the notifies. The world's inline models 1 and 3 are slabs
// (x -8..8, y 60..64, z 0..96 about their origin); model 2 has no brushes.
#pragma once

#include <gtest/gtest.h>

#include "tests/collision/cm_world_support.h"
#include "tests/game/scr/g_scr_builtin_test_support.h"

#include <functional>
#include <string>
#include <vector>

#include "ai/ai.h"
#include "game/g_frame.h"
#include "game/g_init_seams.h"
#include "game/weapon/g_combat.h"
#include "game/mover/g_mover_local.h"
#include "game/mover/g_movers.h"
#include "game/scr/g_scr_tables.h"
#include "gameshared/pmove/bg_pmove.h"
#include "tests/support/test_console.h"
#include "tests/support/actor_test_support.h"

namespace gmovertest
{
inline std::vector<std::string> g_notifies;   // "<time> <entity> <name>"

inline void RecordNotify(GameEntity *ent, const char *name, GameEntity *, const char *)
{
    g_notifies.push_back(std::to_string(level.time) + " " + std::to_string(ent->s.number) + " " + name);
}

inline ScrBuiltinFunc Methods(const char **name, int *developer)
{
    return reinterpret_cast<ScrBuiltinFunc>(Scr_GetMethod(name, developer));
}

// Far from the sample world's brushes, inside its bounds.
inline const Vec3 kBase = {-1500, 300, 100};

struct MoverWorld : cmtest::WorldTest
{
    void Begin()
    {
        SetUp();
        mapwriter::World w = cmtest::SizedWorld(-2048, -512, 2048, 512);
        w.models.push_back(w.models[1]);   // model 3: a second slab, for walls
        Load(w);
    }
    void End() { TearDown(); }
    void TestBody() override {}
};

class MoverTest : public gscrtest::GScrTest
{
protected:
    MoverWorld world;

    void SetUp() override
    {
        world.Begin();
        GScrTest::SetUp();
        SV_SetGameEntityPools(g_entities, MAX_GENTITIES, (int)sizeof(GameEntity), g_clients, (int)sizeof(GameClient),
                              nullptr, 0, nullptr, 0);
        SV_ClearWorld();
        CM_SetTraceThreadSlot(0);
        G_ResetFrameHooks();
        g_frameHooks.notify = RecordNotify;
        g_notifies.clear();
        memset(&g_frameSeamCalls, 0, sizeof(g_frameSeamCalls));
        actortest::ClearActors();
        level.time = 10000;
        level.frameTime = GAME_FRAME_MSEC;
        testconsole::g_console.clear();
        Sys_SetConsoleCapture(testconsole::CaptureConsole);
    }
    void TearDown() override
    {
        Sys_SetConsoleCapture(nullptr);
        G_ResetFrameHooks();
        CM_SetTraceThreadSlot(-1);
        SV_ClearWorld();
        GScrTest::TearDown();
        memset(g_entities, 0, sizeof(g_entities));
        memset(g_clients, 0, sizeof(g_clients));
        world.End();
    }

    // Compiles the functions, builds the entities (their class names come
    // from the new script instance) and runs the first function: its log,
    // each error cut to "ERR <message>".
    std::string Level(const std::string &script, std::vector<const char *> functions,
                      const std::function<void()> &build)
    {
        if (levelUp)
            EndLevel();
        scrvm::g_log.clear();
        functionLookup = gscrtest::Lookup;
        methodLookup = Methods;
        if (!Load(script, functions, true))
            return "compile failed";
        Scr_CreateConstStrings();   // the mover class names in this instance
        ScrClassRecord &rec = scr_varPub[scrvm::g_inst].classes[SCR_CLASS_ENTITY];
        if (!rec.entArrayId)
            rec.entArrayId = (uint16_t)Scr_AllocArray(scrvm::g_inst);
        build();
        return Call(functions[0]);
    }
    // A body run as f() on the entities build makes.
    std::string Body(const std::string &body, const std::function<void()> &build)
    {
        return Level("f()\n{\n" + body + "\n}\n", {"f"}, build);
    }
    std::string Call(const char *function)
    {
        scrvm::g_log.clear();
        Run(function);
        return scrvm::Summarize(scrvm::g_log);
    }

    // The next 50 ms frame: every mover takes its step.
    void Frame()
    {
        level.time += GAME_FRAME_MSEC;
        for (GameEntity &ent : g_entities)
        {
            if (ent.inUse && (ent.s.eType == ET_SCRIPTMOVER || ent.s.eType == ET_PRIMARY_LIGHT))
                G_RunScriptMoverEntity(&ent);
        }
    }
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i)
            Frame();
    }

    static GameEntity &Mover(int n, uint16_t classname, const Vec3 &origin, void (*spawn)(GameEntity *))
    {
        GameEntity &ent = g_entities[n];
        ent.inUse = 1;
        ent.classname = classname;
        ent.currentOrigin = origin;
        spawn(&ent);
        return ent;
    }
    static GameEntity &Origin(int n, const Vec3 &origin = kBase)
    {
        return Mover(n, scr_const.script_origin, origin, SP_script_origin);
    }
    static GameEntity &Door(int n, const Vec3 &origin, int model = 1)
    {
        g_entities[n].s.index = model;
        return Mover(n, scr_const.script_brushmodel, origin, SP_script_brushmodel);
    }
    // A player standing in the open: box 30 x 30 x 70 about its feet.
    GameEntity &Walker(int n, const Vec3 &origin)
    {
        GameEntity &ent = Player(n, "P");
        ent.s.eType = ET_PLAYER;
        ent.contents = 0x2000000;
        ent.mins = {-15, -15, 0};
        ent.maxs = {15, 15, 70};
        ent.s.groundEntityNum = ENTITYNUM_NONE;
        Place(&ent, origin);
        return ent;
    }
    // A solid slab of model 3 whose face towards -y is at y, centred on x
    // and standing on z.
    static GameEntity &Wall(int n, float x, float y, float z)
    {
        GameEntity &ent = g_entities[n];
        ent.inUse = 1;
        ent.s.index = 3;
        ent.currentOrigin = {x, y - 60.0f, z};
        SV_SetBrushModel(&ent);
        return ent;
    }
    static void Place(GameEntity *ent, const Vec3 &origin)
    {
        G_SetOrigin(ent, &origin.x);
        if (ent->client)
        {
            for (int i = 0; i < 3; ++i)
                ent->client->ps.origin[i] = origin[i];
        }
        SV_LinkEntity(ent);
    }
    static int NotifyCount(const std::string &suffix)
    {
        int count = 0;
        for (const std::string &line : g_notifies)
            count +=
                line.size() >= suffix.size() && line.compare(line.size() - suffix.size(), suffix.size(), suffix) == 0;
        return count;
    }
};
}   // namespace gmovertest
