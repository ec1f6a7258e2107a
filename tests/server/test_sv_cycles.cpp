// What a remote peer can repeat as often as it likes against a running
// server, a visit (challenge, connect, statistics, game state, moves and
// disconnect), may leave nothing behind: the server runs for days.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "game/g_local.h"
#include "server/sv_operator_local.h"
#include "tests/server/sv_packet_server.h"
#include "tests/server/sv_sample_level.h"
#include "tests/server/sv_test_env.h"
#include "tests/support/test_console.h"
#include "tests/support/test_cycle_counts.h"
#include "tests/support/test_errors.h"

namespace
{
class ServerCycleTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { svtest::StartServerDvarsOnce(); }
    void SetUp() override
    {
        char cwd[MAX_PATH];
        GetCurrentDirectoryA(sizeof(cwd), cwd);
        root = std::string(cwd) + "\\svcycles";
        Sys_SetConsoleCapture(testconsole::CaptureConsole);
        ASSERT_EQ("", svpackets::StartServer(root));
        svpackets::ClearPeers();
    }
    void TearDown() override
    {
        svpackets::ClearPeers();
        svpackets::StopServer();
        Sys_SetConsoleCapture(nullptr);
        testfiles::RemoveTree(root);
    }
    std::string root;
};

TEST_F(ServerCycleTest, APeersVisitsLeaveNothingBehind)
{
    svpeers::Peer peer;
    const std::string growth = testcycle::GrowthOver(
        [&peer]() -> std::string
        {
            testconsole::g_console.clear();
            svpeers::ResetPeer(&peer, 1);   // a new connection's channel starts again
            if (!svpeers::Connect(&peer))
                return "not admitted: " + testconsole::g_console;
            if (!svpeers::Enter(&peer))
                return "did not enter: " + testconsole::g_console;
            svpeers::SendMoves(&peer, 4);
            SV_Frame(50);
            svpeers::SendMoves(&peer, 1, "disconnect");
            // Past the zombie time and the reconnect limit (a few seconds).
            for (int i = 0; i < 100; ++i)
                SV_Frame(50);
            if (svpeers::SlotOf(peer))
                return "the slot was not freed";
            return "";
        });
    EXPECT_EQ("", growth);
}

// The server's own share of a level's restarts and reloads, over the sample
// map with a game module that does nothing.
void NoInit(int, bool, const char *, bool, bool, SaveGame **out)
{
    if (out)
        *out = nullptr;
}
void NoFrame(int) {}
void NoShutdown(bool) {}
const SvGameModuleCalls kNoGame = {NoInit, NoFrame, NoShutdown, [] {}};

class ServerLevelCycleTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { svtest::StartServerDvarsOnce(); }
    void SetUp() override
    {
        sampleLevel.Start("svcycle");
        level.keepPersistent = 0;
        SV_SetGameModuleCalls(&kNoGame);
        testconsole::g_console.clear();
        Sys_SetConsoleCapture(testconsole::CaptureConsole);
        Dvar_SetIntByName("sv_fps", 20);
        ASSERT_EQ("", Command("map sample"));
    }
    void TearDown() override
    {
        SV_ClearMapRestartRequest();
        SV_Shutdown("EXE_SERVERQUIT");
        SV_SetGameModuleCalls(nullptr);
        Sys_SetConsoleCapture(nullptr);
        sampleLevel.Stop();
    }
    // "" when the command ran without an error, else the error.
    static std::string Command(const char *text)
    {
        const testerrors::Raised raised = testerrors::RaiseOf([text] { Cmd_ExecuteServerString(text); });
        return raised.code == -1 ? "" : std::string(text) + ": " + raised.message;
    }
    svlevel::SampleLevel sampleLevel;
};

TEST_F(ServerLevelCycleTest, RestartsAndReloadsOfTheLevelLeaveNothingBehind)
{
    const struct
    {
        const char *name;
        const char *command;
    } cycles[] = {
        {"quick restart", "fast_restart"},
        {"full restart", "map_restart"},
        {"the map again", "map sample"},
    };
    for (const auto &c : cycles)
    {
        SCOPED_TRACE(c.name);
        const std::string growth = testcycle::GrowthOver(
            [&c]() -> std::string
            {
                ++com_frameNumber;                 // a restart in the spawn's own frame waits
                svs.clients[0].deltaMessage = 7;   // and one before the host's first snapshot
                const uint8_t id = SV_GetServerId();
                std::string failed = Command(c.command);
                if (failed.empty())
                {
                    SV_Frame(1);
                    SV_Frame(50);
                }
                if (failed.empty() && SV_GetState() != SS_GAME)
                    failed = "the server does not run";
                if (failed.empty() && SV_GetServerId() == id)
                    failed = "nothing restarted";
                return failed;
            });
        EXPECT_EQ("", growth);
    }
}

// A map whose compiled file is cut short drops its spawn at the collision
// map's load; the good map spawned after it runs, and the pair leaves nothing.
TEST_F(ServerLevelCycleTest, ASpawnDroppedAtTheCollisionMapLeavesTheNextLevelNothing)
{
    const std::string path = sampleLevel.root + "\\base\\main_shared\\maps\\sample.d3dbsp";
    const std::string good(sampleLevel.map.begin(), sampleLevel.map.end());
    const std::string growth = testcycle::GrowthOver(
        [&]() -> std::string
        {
            fstest::WriteEveryByte(path, good.substr(0, good.size() / 2));
            if (Command("map sample").empty())
                return "the cut map spawned";
            Cmd_ResetArgStacks();   // the error's clean-up: the command the drop left is not running
            fstest::WriteEveryByte(path, good);
            const std::string failed = Command("map sample");
            if (!failed.empty())
                return failed;
            SV_Frame(1);
            SV_Frame(50);
            return SV_GetState() == SS_GAME ? "" : "the good map does not run";
        });
    EXPECT_EQ("", growth);
}
}   // namespace
