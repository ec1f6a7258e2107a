// What the ragdoll simulation tests share: the writer's human definition in
// slot 1, a character model with the human's "j_*" bones lying on its back
// along x, a small level of a floor (or a pool), and frames of the ragdolls
// and the physics clock.
#pragma once

#include "tests/ragdoll/ragdoll_test_support.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "clientgame/clientgame.h"
#include "collision/cm_local.h"
#include "collision/collision.h"
#include "core/com_dobj.h"
#include "core/com_main.h"
#include "renderer/renderer.h"
#include "tests/animation/model_test_support.h"
#include "tests/ragdoll/ragdoll_human.h"
#include "tools/mapwriter/mapwriter.h"
#include "tools/ragdollwriter/ragdollwriter.h"

namespace ragdolltest
{
constexpr int kCharacter = 7;    // the dying character's client entity
constexpr int kFrameMsec = 50;

inline std::string HumanCommands()
{
    std::ifstream in(VRN_SOURCE_DIR "/data/ragdolls/human.ragdoll", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    rw::Definition def;
    std::string error, commands;
    EXPECT_TRUE(rw::ParseDescription(text.str(), &def, &error)) << error;
    EXPECT_TRUE(rw::WriteCommands(def, 1, &commands, &error)) << error;
    return commands;
}

class RagdollSimTest : public RagdollDefTest
{
protected:
    void SetUp() override
    {
        RagdollDefTest::SetUp();
        if (!useFastFile || Dvar_FindVar("useFastFile") != useFastFile)
            Com_InitDvars();
        Dvar_SetBool(useFastFile, false);
        com_errorEntered = 0;
        Com_InitHunkMemoryOfSize(32 << 20);
        memset(&cm_clipMap, 0, sizeof(cm_clipMap));
        modeltest::g_files.clear();
        XModel_SetFileHooks(modeltest::ReadFile, modeltest::FreeFile);
        XModel_SetMaterialHook(modeltest::RegisterMaterial);
        Phys_Init();
        Com_InitDObjs();
        CG_ResetPhysEntities();
        R_ResetStandInWater();
        Com_RandomSeed(1234);
        physTime = physPrevTime = 0;
        Ragdoll_ClearRecords();
        ASSERT_EQ("", RunAll(HumanCommands()));
        testconsole::g_console.clear();
    }

    void TearDown() override
    {
        for (int h = 1; h <= RAGDOLL_RECORD_COUNT; ++h)
        {
            while (Ragdoll_Get(h)->refCount > 0)
                Ragdoll_Release(h);
        }
        for (int e : entities)
            Com_ClientDObjFree(e);
        CG_ResetPhysEntities();
        R_ResetStandInWater();
        Dvar_Reset(ragdoll_max_simulating, DVAR_SOURCE_INTERNAL);
        Dvar_Reset(ragdoll_max_life, DVAR_SOURCE_INTERNAL);
        Dvar_SetInt(Dvar_FindVar("cl_paused"), 0, DVAR_SOURCE_INTERNAL);
        Com_FreeBsp();
        memset(&cm_clipMap, 0, sizeof(cm_clipMap));
        XModel_SetFileHooks(nullptr, nullptr);
        XModel_SetMaterialHook(nullptr);
        Hunk_ShutdownMemory();
        Com_ReleaseHunkMemory();
        RagdollDefTest::TearDown();
    }

    // A level of one floor brush whose top is at height 0 (water above it to
    // height 0 when pool is set, the floor then 256 below).
    void LoadLevel(bool pool = false)
    {
        mapwriter::WorldLayout layout;
        layout.materials = {{"floor", 5u << 20, 1}, {"water", 0, PHYS_CONTENTS_WATER}};
        float floorTop = pool ? -256.0f : 0.0f;
        float mins[3] = {-1024, -1024, floorTop - 64}, maxs[3] = {1024, 1024, floorTop};
        layout.brushes.push_back(mapwriter::BoxBrush(mins, maxs, 0));
        if (pool)
        {
            float wmins[3] = {-1024, -1024, -256}, wmaxs[3] = {1024, 1024, 0};
            layout.brushes.push_back(mapwriter::BoxBrush(wmins, wmaxs, 1));
            R_GetStandInWater()->height = 0.0f;
        }
        bsp = mapwriter::WorldMapFile(mapwriter::BuildWorld(layout));
        Com_AdoptBsp("maps/ragdoll_test.d3dbsp", bsp.data(), (uint32_t)bsp.size(), false);
        int checksum = 0;
        CM_LoadMap("ragdoll_test", &checksum);
    }

    // The character model given to an entity at origin.
    DObj *Spawn(const Vec3 &origin, int entity = kCharacter)
    {
        if (!human)
        {
            mw::PartsFile parts = HumanParts();
            mw::SurfsFile surfs;
            surfs.surfs = {modeltest::Square()};
            modeltest::AddModel("ragdoll_human", modeltest::SimpleModel("ragdoll_human", parts), parts, surfs);
            human = XModelLoad("ragdoll_human", modeltest::Alloc, modeltest::Alloc);
            EXPECT_FALSE(XModelBad(human));
        }
        XModel *models[1] = {human};
        DObj *obj = Com_ClientDObjCreate(entity, models, 1, nullptr, 0);
        entities.push_back(entity);
        centity *ent = CG_GetEntity(0, entity);
        ent->origin = origin;
        ent->angles = Vec3{};
        return obj;
    }

    // One client frame: the ragdolls, then the physics world up to the time.
    static void Frame(int msec = kFrameMsec)
    {
        Ragdoll_UpdateAll(msec);
        Phys_RunToTime(physTime + msec);
    }

    // Frames until the ragdoll leaves the state or the frames run out.
    static int FramesWhile(const RagdollBody *r, int state, int maxFrames)
    {
        int frames = 0;
        while (r->state == state && frames < maxFrames)
        {
            Frame();
            ++frames;
        }
        return frames;
    }

    static int JointCount(const RagdollBody *r)
    {
        int n = 0;
        for (const RagdollJointSlot &slot : r->joints)
            n += slot.joint != nullptr;
        return n;
    }

    // A ragdoll of the character at origin, built and simulating.
    RagdollBody *Simulating(const Vec3 &origin, int entity = kCharacter)
    {
        Spawn(origin, entity);
        int handle = Ragdoll_Create(entity);
        EXPECT_NE(0, handle) << testconsole::g_console;
        RagdollBody *r = Ragdoll_Get(handle);
        if (!r)
            return nullptr;
        Frame();
        Frame();
        EXPECT_EQ(RAGDOLL_STATE_SIMULATING, r->state) << testconsole::g_console;
        return r;
    }

    std::vector<uint8_t> bsp;
    XModel *human = nullptr;
    std::vector<int> entities;
};
}   // namespace ragdolltest
