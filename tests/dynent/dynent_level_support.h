// Tests on the game folder's test level: its compiled map and crate model as
// the build wrote them with our writers, loaded through the collision map,
// with the client's props reset and physics running.
#pragma once

#include "tests/dynent/dynent_test_support.h"
#include "tests/support/test_console.h"

namespace dynenttest
{
// The level's crates name no preset; the tests give them this one so that
// they can be simulated.
inline PhysPreset g_cratePreset = {"crate_test", 0, 0.01f, 0.2f, 0.5f, 1, 1, "", 0, 0, 0, 1};

class LevelTest : public DynEntTest
{
protected:
    void SetUp() override
    {
        DynEntTest::SetUp();
        Phys_Init();
        testconsole::g_console.clear();
        Sys_SetConsoleCapture(testconsole::CaptureConsole);
    }
    void TearDown() override
    {
        Sys_SetConsoleCapture(nullptr);
        DynEntCl_Shutdown(0);
        DynEntTest::TearDown();
    }
    // The test level with its props at their map state.
    void LoadLevel()
    {
        cmtest::Raised raised = LoadTestLevel();
        ASSERT_EQ(raised.code, -1) << raised.message;
        ASSERT_GE(MapModels(), 4);
        for (int i = 0; i < MapModels(); ++i)
            Lists().defs[DYNENT_LIST_MODEL][i].physPreset = &g_cratePreset;
        raised = cmtest::RaiseOf([] { DynEntCl_InitEntities(); });
        ASSERT_EQ(raised.code, -1) << raised.message;
    }
    static int MapModels() { return Lists().counts[DYNENT_COUNT_MAP_MODELS]; }
    static DynEntClient &Client(int list, int i) { return Lists().clients[list][i]; }
    static DynEntPose &Pose(int list, int i) { return Lists().poses[list][i]; }
    static const DynEntDef &Def(int list, int i) { return Lists().defs[list][i]; }
    static PhysObj *Wake(int list, int i)
    {
        return DynEntCl_CreatePhysObj(&Lists().defs[list][i], &Client(list, i), &Pose(list, i));
    }
};
}   // namespace dynenttest
