// Level scripts that call the entity methods on entities with display
// objects: models with bones served from memory, the game's model table and
// the server's entity pool. Every run loads its script first and then builds
// its entities, so that the models' bone names and the config strings belong
// to the script instance the run uses.
#pragma once

#include "tests/game/g_dobj_test_support.h"   // first: it brings the system headers

#include <functional>
#include <string>
#include <vector>

#include "game/scr/g_scr_handlers.h"
#include "game/scr/g_scr_tables.h"
#include "game/g_sentient.h"
#include "tests/game/scr/g_scr_builtin_test_support.h"

namespace gscrenttest
{
inline ScrBuiltinFunc Methods(const char **name, int *developer)
{
    return reinterpret_cast<ScrBuiltinFunc>(Scr_GetMethod(name, developer));
}

// Test builtins beside the level's: nextframe() advances the level time by a
// frame, moveent(n, origin) moves entity n, setview(n, pitch, yaw) turns
// client n's view.
inline void Bi_NextFrame()
{
    level.time += 50;
}

inline void Bi_MoveEnt()
{
    float origin[3];
    Scr_GetVector(scrvm::g_inst, 1, origin);
    g_entities[Scr_GetInt(scrvm::g_inst, 0)].currentOrigin = {origin[0], origin[1], origin[2]};
}

inline void Bi_SetView()
{
    PlayerState &ps = g_clients[Scr_GetInt(scrvm::g_inst, 0)].ps;
    ps.viewangles[0] = Scr_GetFloat(scrvm::g_inst, 1);
    ps.viewangles[1] = Scr_GetFloat(scrvm::g_inst, 2);
}

inline ScrBuiltinFunc Functions(const char **name, int *developer)
{
    if (!strcmp(*name, "nextframe"))
        return Bi_NextFrame;
    if (!strcmp(*name, "moveent"))
        return Bi_MoveEnt;
    if (!strcmp(*name, "setview"))
        return Bi_SetView;
    return gscrtest::Lookup(name, developer);
}

// "turret": tag_origin, tag_pivot 20 up and turned a quarter about z,
// tag_barrel 10 along the pivot's forward axis. "gun": tag_origin,
// tag_flash. "crate": tag_origin, tag_lid. "head": tag_origin, tag_eye 8 up
// and 4 ahead. "rig": 40 bones "b0" .. "b39" in a chain.
class EntityMethodTest : public gscrtest::GScrTest
{
protected:
    void SetUp() override
    {
        SV_ClearServer();   // the last case's config strings go back to their own instance
        GScrTest::SetUp();
        if (!useFastFile || Dvar_FindVar("useFastFile") != useFastFile)
            Com_InitDvars();
        Dvar_SetBool(useFastFile, false);
        com_errorEntered = 0;
        Com_InitHunkMemoryOfSize(32 << 20);
        cmtest::g_modelFiles.clear();
        XModel_SetFileHooks(cmtest::ReadModelFile, cmtest::FreeModelFile);
        XModel_SetMaterialHook(cmtest::RegisterModelMaterial);
        methodLookup = Methods;
        SV_SetGameEntityPools(g_entities, MAX_GENTITIES, (int)sizeof(GameEntity), g_clients, (int)sizeof(GameClient),
                              nullptr, 0, nullptr, 0);
        testconsole::g_console.clear();
        Sys_SetConsoleCapture(testconsole::CaptureConsole);
        using modeltest::Child;
        using modeltest::Root;
        gdobjtest::AddModel("turret",
                            {Root("tag_origin"), Child("tag_pivot", 0, {0, 0, 20}, 0, 0, gdobjtest::kQuarterTurnZ),
                             Child("tag_barrel", 1, {10, 0, 0})});
        gdobjtest::AddModel("gun", {Root("tag_origin"), Child("tag_flash", 0, {5, 0, 0})});
        gdobjtest::AddModel("crate", {Root("tag_origin"), Child("tag_lid", 0, {0, 0, 10})});
        gdobjtest::AddModel("head", {Root("tag_origin"), Child("tag_eye", 0, {4, 0, 8})});
        static std::vector<std::string> rigNames;
        rigNames.clear();
        for (int i = 0; i < 40; ++i)
            rigNames.push_back("b" + std::to_string(i));
        std::vector<mw::Bone> rig = {Root(rigNames[0].c_str())};
        for (int i = 1; i < 40; ++i)
            rig.push_back(Child(rigNames[i].c_str(), (uint8_t)(i - 1), {1, 0, 0}));
        gdobjtest::AddModel("rig", rig);
    }
    void TearDown() override
    {
        ForgetLevel();
        GScrTest::TearDown();
        XModel_SetFileHooks(nullptr, nullptr);
        XModel_SetMaterialHook(nullptr);
        Sys_SetConsoleCapture(nullptr);
        memset(g_entities, 0, sizeof(g_entities));
        memset(g_clients, 0, sizeof(g_clients));
        Com_ReleaseHunkMemory();
    }

    // Gives back what the last run's instance handed out, before it goes:
    // the tag caches, the config strings, the display objects' shared string
    // and the loaded models' bone names.
    void ForgetLevel()
    {
        GScr_FreeEntityTagCaches();
        for (GameEntity &ent : g_entities)
            G_EntUnlink(&ent);
        Com_InitDObjs();
        DObjShutdown();
        SV_ClearServer();
        Hunk_ShutdownMemory();
    }

    // Compiles the body as f(), builds the entities (models may be
    // registered while it runs) and runs f: the log, each error cut to
    // "ERR <message>".
    std::string Level(const std::string &body, const std::function<void()> &build)
    {
        ForgetLevel();
        if (levelUp)
            EndLevel();
        scrvm::g_log.clear();
        functionLookup = Functions;
        if (!Load("f()\n{\n" + body + "\n}\n", {"f"}, true))
            return "compile failed";
        ScrClassRecord &rec = scr_varPub[scrvm::g_inst].classes[SCR_CLASS_ENTITY];
        if (!rec.entArrayId)
            rec.entArrayId = (uint16_t)Scr_AllocArray(scrvm::g_inst);
        memset(g_entities, 0, sizeof(g_entities));
        memset(g_clients, 0, sizeof(g_clients));
        for (int i = 0; i < MAX_GENTITIES; ++i)
            g_entities[i].s.number = i;
        SV_ClearWorld();
        SV_ResetConfigstrings();
        G_ClearModelTable();
        level.time = 0;
        level.initializing = true;
        build();
        level.initializing = false;
        Run("f");
        return scrvm::Summarize(scrvm::g_log);
    }

    // An entity in use with the model and its display object.
    static GameEntity &Modelled(int n, const char *model, const Vec3 &origin = {0, 0, 0})
    {
        GameEntity &ent = g_entities[n];
        ent.inUse = 1;
        ent.currentOrigin = origin;
        ent.model = (uint16_t)G_ModelIndex(model);
        G_DObjUpdate(&ent);
        return ent;
    }
    static GameEntity &Plain(int n, const Vec3 &origin = {0, 0, 0})
    {
        GameEntity &ent = g_entities[n];
        ent.inUse = 1;
        ent.currentOrigin = origin;
        return ent;
    }
    // A player entity with its sentient.
    GameEntity &SentientPlayer(int n)
    {
        GameEntity &ent = Player(n, "P");
        sentients[n].ent = &ent;
        ent.sentient = &sentients[n];
        return ent;
    }

    Sentient sentients[8] = {};
};
}   // namespace gscrenttest
