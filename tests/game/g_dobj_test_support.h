// Entities with display objects: models with bones served from memory
// (written by the model writer), the game's model table, the server's
// entity pool handed to the world, and the stand-ins of vehicles and actors
// reset.
#pragma once

#include "tests/animation/model_builders.h"
#include "tests/collision/cm_world_support.h"

#include <math.h>
#include <string.h>

#include "ai/ai.h"
#include "animation/animation.h"
#include "core/com_dobj.h"
#include "game/g_configstrings.h"
#include "game/g_frame.h"
#include "game/g_local.h"
#include "game/g_taglink.h"
#include "physics/physics.h"
#include "script/script.h"
#include "server/server.h"
#include "tests/script/scr_test_support.h"
#include "tests/support/test_console.h"
#include "tests/support/test_errors.h"
#include "vehicles/vehicles.h"

namespace gdobjtest
{
constexpr int kInst = SCRIPTINSTANCE_SERVER;
constexpr int16_t kQuarterTurnZ = 23170;   // a stored quaternion z of 90 degrees about z

inline void AddModel(const std::string &name, const std::vector<mw::Bone> &bones)
{
    mw::PartsFile parts;
    parts.rootCount = 1;
    parts.bones = bones;
    mw::SurfsFile surfs;
    surfs.surfs = {modeltest::Square()};
    modeltest::AddModelFiles(&cmtest::g_modelFiles, name, modeltest::SimpleModel(name, parts), parts, surfs);
}

inline bool Near(const Vec3 &a, const Vec3 &b, float eps = 1e-3f)
{
    return fabsf(a.x - b.x) < eps && fabsf(a.y - b.y) < eps && fabsf(a.z - b.z) < eps;
}

// "turret": tag_pivot 20 up, turned a quarter about z, and tag_barrel 10
// along the pivot's forward axis. "gun": tag_flash 5 ahead. "crate":
// tag_lid 10 up.
class DObjEntityTest : public cmtest::WorldTest
{
protected:
    void SetUp() override
    {
        cmtest::WorldTest::SetUp();
        SV_ClearServer();   // gives back the last case's ids before their instance goes
        ScrTest_ResetInstance(kInst);
        MT_InitArena(kInst);
        Com_InitDObjs();
        SV_ResetConfigstrings();
        G_ClearModelTable();
        memset(&level, 0, sizeof(level));
        level.initializing = true;
        level.num_entities = MAX_GENTITIES;
        memset(g_entities, 0, sizeof(g_entities));
        memset(g_clients, 0, sizeof(g_clients));
        for (int i = 0; i < MAX_GENTITIES; ++i)
            g_entities[i].s.number = i;
        SV_SetGameEntityPools(g_entities, MAX_GENTITIES, (int)sizeof(GameEntity), g_clients, (int)sizeof(GameClient),
                              nullptr, 0, nullptr, 0);
        SV_ClearWorld();
        G_ResetFrameHooks();
        VEH_ResetDObjRefreshes();
        testconsole::g_console.clear();
        Sys_SetConsoleCapture(testconsole::CaptureConsole);
        AddModel("turret",
                 {modeltest::Root("tag_origin"), modeltest::Child("tag_pivot", 0, {0, 0, 20}, 0, 0, kQuarterTurnZ),
                  modeltest::Child("tag_barrel", 1, {10, 0, 0})});
        AddModel("gun", {modeltest::Root("tag_origin"), modeltest::Child("tag_flash", 0, {5, 0, 0})});
        AddModel("crate", {modeltest::Root("tag_origin"), modeltest::Child("tag_lid", 0, {0, 0, 10})});
    }
    void TearDown() override
    {
        for (GameEntity &ent : g_entities)
            G_EntUnlink(&ent);
        Com_InitDObjs();
        DObjShutdown();
        Sys_SetConsoleCapture(nullptr);
        G_ResetFrameHooks();
        memset(g_entities, 0, sizeof(g_entities));
        memset(g_clients, 0, sizeof(g_clients));
        SV_ClearServer();
        cmtest::WorldTest::TearDown();
    }
    // The physics world started for the case, poses read as the body stands
    // (no step interpolation).
    static void StartPhysics()
    {
        if (!Dvar_IsInitialized())
            Dvar_Init();
        Phys_Init();
        Dvar_SetInt(phys_msecstep, 0, DVAR_SOURCE_INTERNAL);
    }
    static ScrStringId Tag(const char *name) { return Scr_InternString(name, kInst, 0); }
    static GameEntity &Ent(int n) { return g_entities[n]; }
    // An entity in use at a place with the model's display object.
    static GameEntity &Modelled(int n, const char *model, const Vec3 &origin = {0, 0, 0},
                                const Vec3 &angles = {0, 0, 0})
    {
        GameEntity &ent = g_entities[n];
        // A slot an earlier case step freed has its record cleared, number
        // and all, as the game's spawn finds it; the spawn numbers it again,
        // and so does this: freeing it later goes by that number.
        ent.s.number = n;
        ent.inUse = 1;
        ent.currentOrigin = origin;
        ent.currentAngles = angles;
        ent.model = (uint16_t)G_ModelIndex(model);
        G_DObjUpdate(&ent);
        return ent;
    }
};
}   // namespace gdobjtest
