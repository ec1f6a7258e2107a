// A level start and its frames as the game module sees them: the map
// commands, the spawn's game start and settling frames, the frames at the
// rate of "sv_fps", and the shutdown.
#include <gtest/gtest.h>

#include <windows.h>

#include <string.h>

#include <string>
#include <vector>

#include "tools/mapwriter/mapwriter.h"

#include "collision/collision.h"
#include "server/sv_local.h"
#include "tests/support/test_errors.h"
#include "tests/support/test_fs.h"
#include "tests/support/test_scr_strings.h"
#include "tests/support/test_sv_ring.h"

namespace
{
using testerrors::RaiseOf;

// What the game module was asked, with the server's state at each call.
struct GameCalls
{
    int inits = 0;
    int stateAtInit = -1;
    bool restart = true;
    bool loadingSave = true;
    std::vector<int> frameTimes;
    std::vector<int> frameStates;
    int shutdowns = 0;
    bool freeScripts = false;
};
GameCalls g_calls;

void RecordInit(int, bool restart, const char *, bool, bool loadingSave, SaveGame **saveGameOut)
{
    ++g_calls.inits;
    g_calls.stateAtInit = SV_GetState();
    g_calls.restart = restart;
    g_calls.loadingSave = loadingSave;
    if (saveGameOut)
        *saveGameOut = nullptr;
}

void RecordFrame(int levelTime)
{
    g_calls.frameTimes.push_back(levelTime);
    g_calls.frameStates.push_back(SV_GetState());
}

void RecordShutdown(bool freeScripts)
{
    ++g_calls.shutdowns;
    g_calls.freeScripts = freeScripts;
}

const SvGameModuleCalls kRecorder = {RecordInit, RecordFrame, RecordShutdown};

TEST(MapNameTest, ArgumentsNameTheirMap)
{
    struct Case
    {
        const char *argument;
        const char *map;
    };
    const Case cases[] = {
        {"maps/mp/foo.d3dbsp", "foo"},
        {"MAPS/MP/Foo.D3DBSP", "foo"},
        {"Proving_Ground", "proving_ground"},
        {"maps/mp/foo", "foo"},
        {"foo.d3dbsp", "foo"},
        {"maps/foo", "maps/foo"},   // only the "maps/mp/" folder is taken off
        {"foo.bsp", "foo.bsp"},     // only the whole ".d3dbsp"
        {"a%b%c", "a_b_c"},
        {"x/maps/mp/y", "x/maps/mp/y"},
    };
    for (const Case &c : cases)
    {
        char map[SV_MAP_NAME_SIZE];
        SV_MapNameFromArgument(c.argument, map);
        EXPECT_STREQ(c.map, map) << c.argument;
    }
    const std::string longName(100, 'L');
    char map[SV_MAP_NAME_SIZE];
    SV_MapNameFromArgument(longName.c_str(), map);
    EXPECT_EQ(std::string(63, 'l'), map);
}

class ServerSpawnTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        _putenv("VARNHOLD_UNATTENDED=1");
        if (!Dvar_IsInitialized())
            Dvar_Init();
        if (!useFastFile || Dvar_FindVar("useFastFile") != useFastFile)
            Com_InitDvars();
        static bool registered;
        if (!registered)
            SV_Init();
        registered = true;
    }
    void SetUp() override
    {
        com_errorEntered = 0;
        Dvar_SetBool(useFastFile, false);
        Com_InitHunkMemoryOfSize(32 << 20);
        if (!Scr_IsStringTableOpen(SCRIPTINSTANCE_SERVER))
            testscr::InitStrings(SCRIPTINSTANCE_SERVER);
        root = fstest::MakeRoot("svspawn");
        fileSystem.Start(root);
        mapwriter::World world = mapwriter::SampleWorld();
        world.entities = "{\n\"classname\" \"worldspawn\"\n}\n";   // no static model to look for
        map = mapwriter::BuildDirectory(31, mapwriter::WorldLumps(world, 31));
        fstest::WriteEveryByte(root + "\\base\\main_shared\\maps\\sample.d3dbsp", std::string(map.begin(), map.end()));
        g_calls = GameCalls();
        SV_SetGameModuleCalls(&kRecorder);
        testsvring::Clear();
        fstest::g_console.clear();
        Sys_SetConsoleCapture(fstest::CaptureConsole);
        Dvar_SetIntByName("sv_fps", 20);
        Dvar_SetIntByName("developer", 0);
    }
    void TearDown() override
    {
        SV_Shutdown("EXE_SERVERQUIT");
        Sys_SetConsoleCapture(nullptr);
        SV_SetGameModuleCalls(nullptr);
        Dvar_SetBool(Dvar_FindVar("sv_cheats"), false);
        Dvar_SetIntByName("sv_fps", 20);
        Com_FreeBsp();
        Hunk_ShutdownMemory();
        Com_ReleaseHunkMemory();
        fileSystem.Stop();
        fstest::RemoveTree(root);
    }
    static void Command(const char *text)
    {
        testerrors::Raised raised = RaiseOf([text] { Cmd_ExecuteServerString(text); });
        ASSERT_EQ(-1, raised.code) << text << ": " << raised.message;
    }
    std::string root;
    fstest::OwnFileSystem fileSystem;
    std::vector<uint8_t> map;
};

TEST_F(ServerSpawnTest, ASpawnStartsTheGameOnceAndSettlesItInThreeFramesBeforeItRuns)
{
    const int start = SV_GetServerTime();
    Command("spmap Sample");
    EXPECT_EQ(1, g_calls.inits);
    EXPECT_EQ(SS_LOADING, g_calls.stateAtInit);
    EXPECT_FALSE(g_calls.restart);
    EXPECT_FALSE(g_calls.loadingSave);
    EXPECT_EQ((std::vector<int>{start + 100, start + 200, start + 300}), g_calls.frameTimes);
    EXPECT_EQ((std::vector<int>{SS_LOADING, SS_LOADING, SS_LOADING}), g_calls.frameStates);
    EXPECT_EQ(SS_GAME, SV_GetState());
    EXPECT_TRUE(Dvar_GetBool("sv_running"));
    EXPECT_STREQ("sample", Dvar_GetString("mapname"));
    EXPECT_STREQ("map_restart", Dvar_GetString("nextmap"));
    EXPECT_NE(nullptr, Dvar_FindVar("g_connectpaths"));
    ASSERT_NE(nullptr, CM_GetMapEntityString()) << "the collision map is loaded";
    EXPECT_NE(nullptr, strstr(CM_GetMapEntityString(), "worldspawn"));
    const std::string &log = fstest::g_console;
    const size_t init = log.find("------ Server Initialization ------\n");
    ASSERT_NE(std::string::npos, init) << log;
    EXPECT_NE(std::string::npos, log.find("Server: sample\n", init)) << log;
    EXPECT_NE(std::string::npos, log.find("-----------------------------------\n", init)) << log;
    // Every config string starts out as the empty string.
    const uint16_t empty = Scr_FindString("", SCRIPTINSTANCE_SERVER);
    EXPECT_EQ(empty, SV_GetConfigstringConst(0));
    EXPECT_EQ(empty, SV_GetConfigstringConst(SV_MAX_CONFIGSTRINGS - 1));

    // The next spawn ends this game first and gets a new server id.
    const uint8_t firstId = SV_GetServerId();
    Command("map sample");
    EXPECT_EQ(1, g_calls.shutdowns);
    EXPECT_TRUE(g_calls.freeScripts);
    EXPECT_EQ(2, g_calls.inits);
    EXPECT_EQ((uint8_t)(firstId + 16 + (((firstId + 16) & 0xF0) ? 0 : 16)), SV_GetServerId());
    EXPECT_NE(0, SV_GetServerId() & 0xF0);
    EXPECT_EQ(SV_GetServerId(), Dvar_GetInt("sv_serverid"));
}

TEST_F(ServerSpawnTest, ServerIdsCountSpawnsInTheirUpperBitsAndSkipZero)
{
    Command("map sample");
    int previous = SV_GetServerId();
    bool wrapped = false;
    for (int spawn = 0; spawn < 16; ++spawn)
    {
        Command("map sample");
        const int id = SV_GetServerId();
        ASSERT_NE(0, id & 0xF0) << spawn;
        EXPECT_EQ(previous & 0x0F, id & 0x0F);
        EXPECT_EQ((previous >> 4) == 15 ? 1 : (previous >> 4) + 1, id >> 4) << "after " << previous;
        wrapped = wrapped || (previous >> 4) == 15;
        previous = id;
    }
    EXPECT_TRUE(wrapped);
}

TEST_F(ServerSpawnTest, GameFramesRunAtTheRateOfSvFps)
{
    struct Case
    {
        int fps;
        int frameMsec;
    };
    for (const Case &c : {Case{20, 50}, Case{30, 33}, Case{1000, 1}})
    {
        SCOPED_TRACE(c.fps);
        Dvar_SetIntByName("sv_fps", c.fps);
        Command("map sample");
        const int settled = SV_GetServerTime();
        g_calls.frameTimes.clear();
        // The residual of 49 gives the first frame at the first millisecond
        // at the default rate; after that, one frame per frame length.
        std::vector<int> expected;
        int residual = SV_DEFAULT_RESIDUAL_TIME;
        int time = settled;
        for (int frame = 0; frame < 20; ++frame)
        {
            const int msec = frame == 0 ? 1 : 16;
            residual += msec;
            if (residual >= c.frameMsec)
            {
                residual -= c.frameMsec;
                time += c.frameMsec;
                expected.push_back(time);
            }
            SV_Frame(msec);
        }
        EXPECT_EQ(expected, g_calls.frameTimes);
    }
    // At the default rate: a long common frame runs one game frame only, and
    // what is left runs one frame per call.
    Dvar_SetIntByName("sv_fps", 20);
    Command("map sample");
    const int settled = SV_GetServerTime();
    g_calls.frameTimes.clear();
    SV_Frame(1);
    EXPECT_EQ((std::vector<int>{settled + 50}), g_calls.frameTimes);
    SV_Frame(200);
    EXPECT_EQ((std::vector<int>{settled + 50, settled + 100}), g_calls.frameTimes);
    SV_Frame(0);
    SV_Frame(0);
    SV_Frame(0);
    SV_Frame(0);
    EXPECT_EQ((std::vector<int>{settled + 50, settled + 100, settled + 150, settled + 200, settled + 250}),
              g_calls.frameTimes);
}

TEST_F(ServerSpawnTest, OnlyDevmapTurnsCheatsOn)
{
    struct Case
    {
        const char *command;
        bool cheats;
    };
    for (const Case &c : {Case{"devmap sample", true}, Case{"spdevmap sample", false}, Case{"devmap sample", true},
                          Case{"map sample", false}, Case{"devmap sample", true}, Case{"spmap sample", false}})
    {
        Command(c.command);
        EXPECT_EQ(c.cheats, Dvar_GetBool("sv_cheats")) << c.command;
        EXPECT_EQ(SS_GAME, SV_GetState()) << c.command;
    }
}

TEST_F(ServerSpawnTest, AMissingMapIsRefusedAndTheRunningLevelGoesOn)
{
    Command("map sample");
    fstest::g_console.clear();
    Command("devmap nowhere");
    EXPECT_NE(std::string::npos, fstest::g_console.find("Can't find map nowhere\n")) << fstest::g_console;
    EXPECT_EQ(1, g_calls.inits);
    EXPECT_EQ(0, g_calls.shutdowns);
    EXPECT_FALSE(Dvar_GetBool("sv_cheats"));
    EXPECT_STREQ("sample", Dvar_GetString("mapname"));
    EXPECT_EQ(SS_GAME, SV_GetState());
    // With fast files the map's zone must exist.
    Dvar_SetBool(useFastFile, true);
    Command("map nowhere");
    Dvar_SetBool(useFastFile, false);
    EXPECT_NE(std::string::npos,
              fstest::g_console.find("Can't find map \"nowhere\".\nA mod is required for custom maps\n"))
        << fstest::g_console;
    EXPECT_EQ(1, g_calls.inits);
    // No argument does nothing; a saved game cannot name its map yet.
    Command("map");
    EXPECT_EQ(1, g_calls.inits);
    testerrors::Raised raised = RaiseOf([] { Cmd_ExecuteServerString("map save/one.svg"); });
    EXPECT_EQ(ERR_DROP, raised.code);
    EXPECT_EQ(ERR_LITERAL_MARKER "Unable to extract map string name from save game.", raised.message);
}

TEST_F(ServerSpawnTest, ShutdownEndsTheGameAndReleasesTheLevel)
{
    Command("map sample");
    SV_SetConfigstring(100, "released at shutdown");
    fstest::g_console.clear();
    SV_Shutdown("EXE_SERVERQUIT");
    EXPECT_EQ(1, g_calls.shutdowns);
    EXPECT_TRUE(g_calls.freeScripts);
    EXPECT_FALSE(Dvar_GetBool("sv_running"));
    EXPECT_EQ(SS_DEAD, SV_GetState());
    EXPECT_EQ(0, SV_GetConfigstringConst(100));
    EXPECT_EQ(0, Scr_FindString("released at shutdown", SCRIPTINSTANCE_SERVER));
    const size_t begin = fstest::g_console.find("----- Server Shutdown -----\n");
    ASSERT_NE(std::string::npos, begin) << fstest::g_console;
    EXPECT_NE(std::string::npos, fstest::g_console.find("---------------------------\n", begin));
    // A stopped server runs no frames and shuts down once.
    g_calls.frameTimes.clear();
    SV_Frame(100);
    SV_Shutdown("EXE_SERVERQUIT");
    EXPECT_TRUE(g_calls.frameTimes.empty());
    EXPECT_EQ(1, g_calls.shutdowns);
}
}   // namespace
