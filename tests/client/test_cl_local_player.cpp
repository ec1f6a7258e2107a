// Local client 0 on an in-process server: a real map spawn, the game module
// replaced by recorders, the packets pumped between the two sides as the
// frame does. The client connects over the loopback queues, reaches the
// game and sends the command file's moves one a frame.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "tools/mapwriter/mapwriter.h"

#include "client/client.h"
#include "collision/collision.h"
#include "server/sv_client_local.h"
#include "server/sv_local.h"
#include "server/sv_local_client.h"
#include "tests/client/cl_net_test_env.h"
#include "tests/support/sv_client_recorder.h"
#include "tests/support/test_errors.h"
#include "tests/support/test_fs.h"
#include "tests/support/test_scr_strings.h"

namespace
{
using testerrors::RaiseOf;

using namespace svrecorder;

class LocalPlayerTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        _putenv("VARNHOLD_UNATTENDED=1");
        if (!Dvar_IsInitialized())
            Dvar_Init();
        if (!useFastFile || Dvar_FindVar("useFastFile") != useFastFile)
            Com_InitDvars();
        if (!Dvar_FindVar("sv_fps"))
            SV_Init();
    }
    void SetUp() override
    {
        nettest::Reset();
        com_errorEntered = 0;
        Dvar_SetBool(useFastFile, false);
        Com_InitHunkMemoryOfSize(32 << 20);
        if (!Scr_IsStringTableOpen(SCRIPTINSTANCE_SERVER))
            testscr::InitStrings(SCRIPTINSTANCE_SERVER);
        root = fstest::MakeRoot("cllocal");
        fileSystem.Start(root);
        mapwriter::World world = mapwriter::SampleWorld();
        world.entities = "{\n\"classname\" \"worldspawn\"\n}\n";
        map = mapwriter::BuildDirectory(31, mapwriter::WorldLumps(world, 31));
        fstest::WriteEveryByte(root + "\\base\\main_shared\\maps\\sample.d3dbsp", std::string(map.begin(), map.end()));
        SV_SetGameModuleCalls(&kNoGame);
        SV_SetClientGameCalls(&kClientRecorder);
        SV_SetGameEntityPools(entities, 1, (int)sizeof(GameEntity), nullptr, 0, nullptr, 0, nullptr, 0);
        memset(entities, 0, sizeof(entities));
        g_gameLog.clear();
        g_thinkWeapons.clear();
        g_refusal = nullptr;
        g_dropAgainOnDisconnect = false;
        g_spawnPointReady = false;
        fstest::g_console.clear();
        Sys_SetConsoleCapture(fstest::CaptureConsole);
        Dvar_SetIntByName("sv_fps", 20);
        Dvar_SetIntByName("developer", 1);
    }
    void TearDown() override
    {
        SV_Shutdown("EXE_SERVERQUIT");
        CL_LocalPlayerFrame();   // the client lets go of the stopped server
        // The entity pool is this fixture's: the server must not keep it.
        SV_SetGameEntityPools(nullptr, 0, (int)sizeof(GameEntity), nullptr, 0, nullptr, 0, nullptr, 0);
        Sys_SetConsoleCapture(nullptr);
        SV_SetGameModuleCalls(nullptr);
        SV_SetClientGameCalls(nullptr);
        Dvar_SetStringByName("sv_localCommandFile", "");
        Dvar_SetIntByName("developer", 0);
        Com_FreeBsp();
        Hunk_ShutdownMemory();
        Com_ReleaseHunkMemory();
        fileSystem.Stop();
        fstest::RemoveTree(root);
        NET_ClearLoopback();
    }
    void Spawn(const std::string &commandFile)
    {
        fstest::WriteEveryByte(root + "\\base\\main_shared\\walk.cmds", commandFile);
        Dvar_SetStringByName("sv_localCommandFile", "walk.cmds");
        testerrors::Raised raised = RaiseOf([] { Cmd_ExecuteServerString("map sample"); });
        ASSERT_EQ(-1, raised.code) << raised.message;
    }
    // One common frame: packets, the server frame and its sends, packets
    // again, the client frame.
    static void Frame()
    {
        Com_DispatchClientPackets();
        Com_DispatchServerPackets();
        svs.time += 50;
        SV_RunGameFrame();
        SV_SendClientMessages();
        SV_SendClientMessages();
        Com_DispatchClientPackets();
        Com_DispatchServerPackets();
        CL_LocalPlayerFrame();
    }
    // Frames until slot 0 is in the game (at most 40).
    static int FramesToActive()
    {
        for (int frame = 1; frame <= 40; ++frame)
        {
            Frame();
            if (SV_GetClientState(0) == SV_CS_ACTIVE && CL_GetLocalConnection()->state == CA_ACTIVE)
                return frame;
        }
        return -1;
    }
    std::string root;
    fstest::OwnFileSystem fileSystem;
    std::vector<uint8_t> map;
    GameEntity entities[1];
};

TEST_F(LocalPlayerTest, AMapSpawnConnectsSlotZeroOverTheLoopbackThenEachFrameSendsOneDueCommand)
{
    scr_const.info_player_deathmatch = 0;
    Spawn("angles 0 270 0\n50 0 10 0 0 0 0\n100 0x400 20 0 0 0 0\n250 0 30 0 0 0 0\n");
    EXPECT_EQ(SV_CS_FREE, SV_GetClientState(0)) << "the client connects once the level runs";
    ASSERT_GT(FramesToActive(), 0) << fstest::g_console;
    const ClNetConnection *conn = CL_GetLocalConnection();
    EXPECT_TRUE(SV_IsClientLocal(0));
    EXPECT_EQ(0, conn->clientNum);
    EXPECT_GT(conn->gameStateSize, 0);
    ASSERT_EQ(2u, g_gameLog.size());
    EXPECT_EQ(0u, g_gameLog[0].find("connect 0 \\name\\Player\\protocol\\62\\challenge\\")) << g_gameLog[0];
    EXPECT_EQ("begin 0", g_gameLog[1]);
    EXPECT_NE(std::string::npos, fstest::g_console.find("walk.cmds:1: angles ignored")) << fstest::g_console;

    // No command runs before the spawn point is on the floor.
    g_gameLog.clear();
    Frame();
    Frame();
    EXPECT_TRUE(g_gameLog.empty()) << g_gameLog[0];
    g_spawnPointReady = true;
    Frame();
    const int spawnTime = SV_GetServerTime();
    ASSERT_EQ((std::vector<std::string>{"spawn 16 yaw 90 at " + std::to_string(spawnTime)}), g_gameLog);
    EXPECT_EQ(spawnTime, SV_GetLocalPlayerSpawnTime());
    std::vector<std::string> expected = g_gameLog;
    for (int frame = 1; frame <= 7; ++frame)
        Frame();
    // Offsets 50 and 100 go in the two frames after the spawn, stamped with
    // their frame's time, and run before the next server frame; 250 waits.
    const std::string t1 = std::to_string(spawnTime + 50), t2 = std::to_string(spawnTime + 100),
                      t3 = std::to_string(spawnTime + 250);
    expected.insert(expected.end(), {"time 0 " + t1, "think 0 " + t1 + " 10 0", "time 0 " + t2,
                                     "think 0 " + t2 + " 20 1024", "time 0 " + t3, "think 0 " + t3 + " 30 0"});
    EXPECT_EQ(expected, g_gameLog);
}

TEST_F(LocalPlayerTest, AFileWithABadLineIsRefusedOnceAndNoneOfItRuns)
{
    Spawn("50 0 0 0 0 0 0\n100 0 200 0 0 0 0\n");
    g_spawnPointReady = true;
    ASSERT_GT(FramesToActive(), 0) << fstest::g_console;
    const std::string message = "sv_localCommandFile: walk.cmds:2: the forward and right moves are whole numbers "
                                "from -127 to 127; no command of it runs\n";
    const size_t at = fstest::g_console.find(message);
    ASSERT_NE(std::string::npos, at) << fstest::g_console;
    for (int frame = 0; frame < 5; ++frame)
        Frame();
    for (const std::string &entry : g_gameLog)
        EXPECT_EQ(std::string::npos, entry.find("think")) << entry;
    EXPECT_EQ(std::string::npos, fstest::g_console.find(message, at + 1));

    // A file that is not there is said so at the next spawn.
    Dvar_SetStringByName("sv_localCommandFile", "missing.cmds");
    testerrors::Raised raised = RaiseOf([] { Cmd_ExecuteServerString("map sample"); });
    ASSERT_EQ(-1, raised.code) << raised.message;
    ASSERT_GT(FramesToActive(), 0) << fstest::g_console;
    EXPECT_NE(std::string::npos, fstest::g_console.find("sv_localCommandFile: cannot read missing.cmds"));
}

// The server repairs a weapon the player does not hold (here none), so what
// the client asks for is read off the moves it sent.
TEST_F(LocalPlayerTest, TheGamesWeaponSelectionReachesTheClientAndGoesIntoItsLaterCommands)
{
    Spawn("50 0 0 0 0 0 0\n100 0 0 0 0 0 0\n150 0 0 0 0 0 0\n200 0 0 0 0 0 0\n250 0 0 0 0 0 0\n");
    g_spawnPointReady = true;
    ASSERT_GT(FramesToActive(), 0) << fstest::g_console;
    const ClNetConnection *conn = CL_GetLocalConnection();
    std::vector<int> asked;
    const auto frame = [&]
    {
        Frame();
        asked.push_back(conn->lastMove.weapon);
    };
    frame();   // the spawn
    SV_GameSendServerCommand(0, 1, "a 3");
    frame();
    frame();
    SV_GameSendServerCommand(1, 1, "a 5");     // another client's
    SV_GameSendServerCommand(0, 1, "a 128");   // no such weapon
    SV_GameSendServerCommand(0, 1, "a 4x");
    frame();
    SV_GameSendServerCommand(-1, 1, "a 0");   // every client
    frame();
    frame();
    // A command goes out in the frame it is due with what the client knows
    // then: the server's command arrives with the message of that frame.
    EXPECT_EQ((std::vector<int>{0, 3, 3, 3, 0, 0}), asked);
    EXPECT_EQ(5u, g_thinkWeapons.size());
    EXPECT_EQ(conn->serverCommandSequence, svs.clients[0].reliable.acknowledge + 0) << "acknowledged";
}

// The server rebuilds a fragmented client packet in at most 2048 bytes, so
// commands beyond a packet's budget wait for the next one instead of making
// a packet that would never arrive.
TEST_F(LocalPlayerTest, LongClientCommandsGoAFewAPacketAndAllArrive)
{
    Spawn("");
    ASSERT_GT(FramesToActive(), 0) << fstest::g_console;
    ClNetConnection *conn = const_cast<ClNetConnection *>(CL_GetLocalConnection());
    // Text the packet's code does not shrink much.
    std::string note;
    for (int i = 0; i < 700; ++i)
    {
        const char c = (char)('0' + (i * 37) % 75);
        note += c == '\\' || c == ';' || c == '"' ? 'q' : c;
    }
    const std::string command = "userinfo \"\\name\\Player\\note\\" + note + "\"";
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(CL_NetAddReliableCommand(conn, command.c_str()));
    g_gameLog.clear();
    for (int frame = 0; frame < 12; ++frame)
        Frame();
    EXPECT_EQ(5u, g_gameLog.size()) << fstest::g_console;
    for (const std::string &entry : g_gameLog)
        EXPECT_EQ(0u, entry.find("userinfo 0 ")) << entry;
    EXPECT_EQ(conn->reliableSequence, conn->reliableAcknowledge);
    EXPECT_EQ(SV_CS_ACTIVE, SV_GetClientState(0));
}

TEST_F(LocalPlayerTest, ARefusedLocalClientLeavesTheSlotFreeAndDoesNotAskAgainThisLevel)
{
    g_refusal = "EXE_REFUSED";
    Spawn("");
    for (int frame = 0; frame < 20; ++frame)
        Frame();
    EXPECT_EQ(SV_CS_FREE, SV_GetClientState(0));
    EXPECT_EQ(CA_DISCONNECTED, CL_GetLocalConnection()->state);
    EXPECT_STREQ("EXE_REFUSED", CL_GetLocalConnection()->reason);
    ASSERT_EQ(1u, g_gameLog.size());
    EXPECT_EQ(0u, g_gameLog[0].find("connect 0 ")) << g_gameLog[0];
}
}   // namespace
