// A level for the entity pool tests: a small loaded world (linking needs
// one), the script strings with the game's constant strings, an empty pool
// handed to the server, and the freeing stand-ins' log emptied.
#pragma once

#include "tests/collision/cm_world_support.h"
#include "tests/support/test_console.h"

#include <string>
#include <vector>

#include "game/g_local.h"
#include "sound/sound.h"

namespace gpooltest
{
using testerrors::Raised;
using testerrors::RaiseOf;

class PoolTest : public cmtest::WorldTest
{
protected:
    void SetUp() override
    {
        cmtest::WorldTest::SetUp();
        Load(cmtest::SizedWorld(-1024, -1024, 1024, 1024));
        // Made again each time: the table may have started afresh since the last
        // test made them (a string that is constant already keeps its one reference).
        Scr_CreateConstStrings();
        SV_ResetConfigstrings();   // the config strings of a spawned map
        memset(&level, 0, sizeof(level));
        memset(g_clients, 0, sizeof(g_clients));
        G_ResetEntityPool();
        G_ClearFreeSeamLog();
        G_SetFreeSeamObserver(nullptr);
        SV_SetRemoteClientCount(0);
        for (ScriptCamera &camera : g_scriptCameras)
            camera.entityNum = ENTITYNUM_NONE;
        testconsole::g_console.clear();
        Sys_SetConsoleCapture(testconsole::CaptureConsole);
    }
    void TearDown() override
    {
        Sys_SetConsoleCapture(nullptr);
        G_SetFreeSeamObserver(nullptr);
        SV_SetRemoteClientCount(0);
        SV_ClearServer();
        cmtest::WorldTest::TearDown();
    }
    static std::vector<std::string> SeamSteps()
    {
        std::vector<std::string> steps;
        for (int i = 0; i < G_GetFreeSeamCallCount(); ++i)
            steps.push_back(G_GetFreeSeamCall(i)->step);
        return steps;
    }
    static ScrStringId Str(const char *text) { return Scr_InternString(text, SCRIPTINSTANCE_SERVER, 0); }
    static unsigned Refs(ScrStringId id) { return Scr_GetStringRefCount(id, SCRIPTINSTANCE_SERVER); }
};
}   // namespace gpooltest
