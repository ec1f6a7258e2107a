// The server frame on a test clock: the cadence of game frames, the restarts
// before a counter overflows, pings, pauses, the co-operative player check,
// the level-start save and the time-outs.
#include <gtest/gtest.h>

#include <limits.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "game/save/g_save_local.h"
#include "server/sv_local.h"
#include "tests/server/sv_fake_renderer.h"
#include "tests/server/sv_test_env.h"
#include "tests/support/test_sv_ring.h"
#include "tests/support/test_errors.h"
#include "tests/support/test_fs.h"
#include "tests/support/test_scr_strings.h"

namespace
{
using testerrors::RaiseOf;

// Drives whole server frames against a running server that has no level behind it, and checks what
// each frame did. The server's calls into the game go to small recording functions, and its clock
// is a plain number that moves only when a recorded game frame says it took time. The fixture
// builds this setup before a test and takes it down afterwards; a test then sets server or client
// state by hand, calls the frame or one of its steps, and reads back recorded level times, client
// states, console text or written saves. Server state, dvars and these globals outlive a single
// case, so table tests reset what the case before has touched.
std::vector<int> g_frameTimes;
// Indexed by game frame since the last clear. Frames past the end of the list take no time, so a
// test that leaves it empty has a clock that stands still.
std::vector<int> g_frameDurations;   // what each game frame takes on the test clock
int g_clock;

int TestClock()
{
    return g_clock;
}

// The out pointer may be null, so it is checked first; where it is given, null tells the caller
// that no save game came with the start.
void RecordInit(int, bool, const char *, bool, bool, SaveGame **saveGameOut)
{
    if (saveGameOut)
        *saveGameOut = nullptr;
}

void RecordFrame(int levelTime)
{
    // The index is taken before the push, so the first game frame uses duration 0. The clock moves
    // inside the game call, so readings taken before and after the call differ by exactly that
    // duration.
    const size_t index = g_frameTimes.size();
    g_frameTimes.push_back(levelTime);
    if (index < g_frameDurations.size())
        g_clock += g_frameDurations[index];
}

void RecordShutdown(bool) {}

const SvGameModuleCalls kRecorder = {RecordInit, RecordFrame, RecordShutdown, [] {}};

// Entities for clients to point at, since no real game fills any in. Tests write their health,
// which is why SetUp clears them.
GameEntity g_players[SV_MAX_CLIENTS];

class ServerFrameTest : public ::testing::Test
{
protected:
    // Once for the whole suite: the dvars have to exist before SetUp sets any of them by name.
    static void SetUpTestSuite()
    {
        svtest::StartServerDvarsOnce();
        // Restarts start the renderer again.
        svtest::StartRendererOnTheFakeDevice();
    }
    void SetUp() override
    {
        com_errorEntered = 0;
        Dvar_SetBool(useFastFile, false);
        Com_InitHunkMemoryOfSize(8 << 20);
        // TearDown leaves the script string table open, so only the first test that finds it
        // closed opens it.
        if (!Scr_IsStringTableOpen(SCRIPTINSTANCE_SERVER))
            testscr::InitStrings(SCRIPTINSTANCE_SERVER);
        root = fstest::MakeRoot("svframe");
        fileSystem.Start(root);
        // Both hooks go in before Start, so the server already starts with the recorder and the
        // test clock.
        SV_SetGameModuleCalls(&kRecorder);
        SV_SetFrameClock(TestClock);
        g_frameTimes.clear();
        g_frameDurations.clear();
        g_clock = 0;
        memset(g_players, 0, sizeof(g_players));
        fstest::g_console.clear();
        Sys_SetConsoleCapture(fstest::CaptureConsole);
        // Game frames are 50 ms long unless a test changes this; many tests count on SV_Frame(50)
        // being exactly one game frame.
        Dvar_SetIntByName("sv_fps", 20);
        Dvar_SetIntByName("developer", 0);
        Start();
    }
    void TearDown() override
    {
        // The server goes down while the recorder is still in place, so a shutdown call into the
        // game reaches RecordShutdown and not the real game module.
        SV_Shutdown("EXE_SERVERQUIT");
        Sys_SetConsoleCapture(nullptr);
        SV_SetFrameClock(nullptr);
        SV_SetGameModuleCalls(nullptr);
        // Dvars keep their values from one test to the next, so those that tests change here go
        // back to the values the others expect.
        Dvar_SetIntByName("sv_fps", 20);
        Dvar_SetInt(cl_paused, 0, DVAR_SOURCE_INTERNAL);
        Dvar_SetIntByName("developer", 0);
        svtest::StopRendererOnTheFakeDevice();
        Hunk_ShutdownMemory();
        Com_ReleaseHunkMemory();
        fileSystem.Stop();
        fstest::RemoveTree(root);
    }
    // A running server on the map "nowhere" without a level behind it.
    static void Start()
    {
        // The fields below are set after the startup and stand for what loading a map would have
        // left. The order matters: the startup must not come after them.
        SV_Startup();
        sv.state = SS_GAME;
        // No time is carried over, so the first game frame needs a full frame length of common
        // time.
        sv.timeResidual = 0;
        svs.time = 1000;
        // Marked as done so that ordinary frames write no level-start save; the test for that save
        // sets its own state.
        svs.levelStartSave = SV_LEVEL_SAVE_DONE;
        // The file system under the test root holds no such map, so a map command for it ends in
        // "Can't find map nowhere", which the restart tests look for.
        Dvar_SetString(svDvars.mapname, "nowhere");
    }
    // Sets only the fields below and leaves the rest of the slot as it was, so tests that reuse
    // slots in a loop clear the client array first.
    static ServerClient *Client(int slot, int state, bool local = false)
    {
        ServerClient *cl = &svs.clients[slot];
        cl->state = state;
        cl->netchan.remoteAddress.type = local ? NA_LOOPBACK : NA_IP;
        I_strncpyz(cl->userinfo, va("\\name\\Player%d", slot), sizeof(cl->userinfo));
        // Counts as heard from right now. A test that wants another server time must set svs.time
        // before calling this, or the client looks silent or ahead of the clock.
        cl->lastPacketTime = svs.time;
        return cl;
    }
    std::string root;
    fstest::OwnFileSystem fileSystem;
};

TEST_F(ServerFrameTest, CommonFramesBecomeGameFramesOfOneFrameLengthAtMostOnePerCall)
{
    struct Case
    {
        int fps;
        std::vector<int> msecs;
        // Running totals, not frames per call. With 16 ms calls and 50 ms frames the sum is 64 at
        // the 4th call: one frame runs and 14 stay, which gives 62 at the 7th and 60 at the 10th.
        std::vector<int> framesAfter;   // game frames run after each call
        int frameMsec;
    };
    const std::vector<int> sixteens(12, 16);
    // The 200 ms call holds four frames but runs one, and the calls of 0 ms work off the other
    // three. At 30 frames a second the length is cut to 33 ms, so a last call of 32 falls one
    // short.
    const Case cases[] = {
        {20, sixteens, {0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3}, 50},   // the 4th, 7th and 10th
        {20, {200, 0, 0, 0, 0}, {1, 2, 3, 4, 4}, 50},               // the rest is worked off
        {30, {33, 33, 33, 32}, {1, 2, 3, 3}, 33},
        {1000, {1, 1, 3}, {1, 2, 3}, 1},
        {10, {99, 1}, {0, 1}, 100},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.fps);
        Dvar_SetIntByName("sv_fps", c.fps);
        // A case can end with time left over, as the 1000 fps one does with 2 ms, and that must
        // not count for the next.
        sv.timeResidual = 0;
        g_frameTimes.clear();
        const int start = svs.time;
        for (size_t i = 0; i < c.msecs.size(); ++i)
        {
            SV_Frame(c.msecs[i]);
            EXPECT_EQ((size_t)c.framesAfter[i], g_frameTimes.size()) << "after call " << i + 1;
            // Common frames shorter than a game frame never pile up.
            if (c.msecs == sixteens)
            {
                // Holds only for short calls: a 200 ms call rightly leaves 150 behind.
                EXPECT_LT(sv.timeResidual, c.frameMsec);
            }
        }
        for (size_t i = 0; i < g_frameTimes.size(); ++i)
        {
            // The game gets the time at the end of its frame, so the first one is already a frame
            // length past the start. The steps stay even however uneven the calls were.
            EXPECT_EQ(start + (int)(i + 1) * c.frameMsec, g_frameTimes[i]);
        }
    }
}

// A save the level asks for during the game frame is written in the same
// server frame, once the game frame is over.
int g_writesDuringGameFrame = -1;
// Notes the number of writes right after queueing, while the game frame still runs. The note
// starts at -1, so the 0 the test expects also proves that this function was called.
void QueueSaveInFrame(int)
{
    SV_QueueSave(1, "checkpoint", "", "", 2, 0);
    g_writesDuringGameFrame = SaveGame_GetWriteCountForTest();
}

TEST_F(ServerFrameTest, SavesQueuedInTheGameFrameAreWrittenAfterIt)
{
    const SvGameModuleCalls saving = {RecordInit, QueueSaveInFrame, RecordShutdown, [] {}};
    SV_SetGameModuleCalls(&saving);
    // Saves and requests left by other tests would spoil the counts below.
    SaveGame_ResetForTest();
    SV_ClearSaveQueue();
    SV_Frame(50);
    EXPECT_EQ(0, g_writesDuringGameFrame);
    ASSERT_EQ(1, SaveGame_GetWriteCountForTest());
    EXPECT_STREQ("checkpoint", SaveGame_GetWrittenForTest(0)->name);
    EXPECT_EQ(0, SV_GetQueuedSaveCount());
    // Back to the recorder before the local table goes out of scope, since TearDown still shuts
    // the server down through the game calls.
    SV_SetGameModuleCalls(&kRecorder);
    SaveGame_ResetForTest();
}

TEST_F(ServerFrameTest, TheLastTenFrameDurationsGiveTheFrameStatistics)
{
    // The first ten take 0 to 18 ms, 90 in all, so the average is 9. Two frames later the last ten
    // take 4 to 22 ms, 130 in all, so the average is 13.
    g_frameDurations = {0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22};
    for (int i = 0; i < 9; ++i)
        SV_Frame(50);
    // No figure is given until ten frames are in, even though nine have been measured.
    EXPECT_EQ(0, SV_GetFrameTimeMeasure()) << "fewer than ten frames";
    SV_Frame(50);
    EXPECT_EQ(9, svs.frameTimeAverage);
    EXPECT_EQ(1, svs.frameTimeMin) << "a frame of 0 ms counts as 1";
    EXPECT_EQ(18, svs.frameTimeMax);
    SV_Frame(50);
    SV_Frame(50);
    EXPECT_EQ(13, svs.frameTimeAverage);
    EXPECT_EQ(4, svs.frameTimeMin);
    EXPECT_EQ(22, SV_GetFrameTimeMeasure());
    // The count goes on past ten: it tells how many frames were measured, not how many the
    // statistics cover.
    EXPECT_EQ(12, svs.frameTimeCount);
}

TEST_F(ServerFrameTest, ACounterAboutToOverflowRestartsTheMapBeforeAnyGameFrame)
{
    const int limit = 0x7FFFFFFE;
    struct Case
    {
        const char *reason;   // null: no restart
        // The lambdas capture nothing, so they convert to plain function pointers; the limit has
        // to come in as an argument.
        void (*set)(int limit);
    };
    // Each counter is set to the highest value that still leaves its whole ring below the limit,
    // which is already enough for a restart; one less, as in the last anim case, is not. Different
    // entries of the "written" arrays are used, so one entry at its limit suffices.
    const Case cases[] = {
        {"EXE_SERVERRESTARTTIMEWRAP", [](int) { svs.time = 0x70000001; }},
        {nullptr, [](int) { svs.time = 0x70000000 - 50; }},
        {"EXE_SERVERRESTARTMISC\x15numSnapshotEntities",
         [](int l) { svs.snapshotEntities.written[2] = l - SV_SNAPSHOT_ENTITIES; }},
        {"EXE_SERVERRESTARTMISC\x15nextCachedSnapshotEntities",
         [](int l) { svs.nextCachedSnapshotEntities = l - 4096; }},
        {"EXE_SERVERRESTARTMISC\x15nextCachedSnapshotClients", [](int l) { svs.nextCachedSnapshotClients = l - 16; }},
        {"EXE_SERVERRESTARTMISC\x15nextCachedSnapshotFrames", [](int l) { svs.nextCachedSnapshotFrames = l - 512; }},
        {"EXE_SERVERRESTARTMISC\x15numSnapshotClients",
         [](int l) { svs.snapshotClients.written[0] = l - SV_SNAPSHOT_CLIENTS; }},
        {"EXE_SERVERRESTARTMISC\x15numSnapshotActors",
         [](int l) { svs.snapshotActors.written[3] = l - SV_SNAPSHOT_ACTORS; }},
        {"EXE_SERVERRESTARTMISC\x15numSnapshotAnims",
         [](int l) { svs.snapshotAnimCommands.written[1] = l - SV_SNAPSHOT_ANIM_COMMANDS; }},
        {nullptr, [](int l) { svs.snapshotAnimCommands.written[1] = l - SV_SNAPSHOT_ANIM_COMMANDS - 1; }},
        // The first condition that holds names the restart.
        {"EXE_SERVERRESTARTTIMEWRAP",
         [](int l) {
             svs.time = 0x70000001;
             svs.nextCachedSnapshotFrames = l;
         }},
    };
    Cbuf_Init();
    for (const Case &c : cases)
    {
        // Skips the 21 characters of "EXE_SERVERRESTARTMISC" to show the counter's name. The
        // time-wrap key is 25 long, so the offset stays inside it and shows "WRAP".
        SCOPED_TRACE(c.reason ? c.reason + 21 : "none");
        Start();
        c.set(limit);
        g_frameTimes.clear();
        fstest::g_console.clear();
        // With this much time in hand a call of 1 ms is enough for a game frame. The case without
        // a restart proves that by running one, so an empty list in the others means the restart
        // came first.
        sv.timeResidual = SV_DEFAULT_RESIDUAL_TIME;
        SV_Frame(1);
        if (!c.reason)
        {
            EXPECT_EQ(1u, g_frameTimes.size());
            EXPECT_TRUE(Dvar_GetBool("sv_running"));
            // Only here is the server still up; a restart has already shut it down by the time the
            // next case calls Start.
            SV_Shutdown("EXE_SERVERQUIT");
            continue;
        }
        EXPECT_TRUE(g_frameTimes.empty());
        EXPECT_FALSE(Dvar_GetBool("sv_running"));
        EXPECT_STREQ(c.reason, SV_GetShutdownReason());
        // The map command waits in the command buffer.
        EXPECT_EQ(std::string::npos, fstest::g_console.find("Can't find map nowhere"));
        // The server is down and the map is not yet loading: the restart only queues its command,
        // and running the buffer is what makes the message appear.
        Cbuf_Execute(0, 0);
        EXPECT_NE(std::string::npos, fstest::g_console.find("Can't find map nowhere\n")) << fstest::g_console;
    }
}

TEST_F(ServerFrameTest, ATimeWrapRestartQueuesNoMapCommandForAMapNameThatCouldCarryAnother)
{
    Cbuf_Init();
    Start();
    // A semicolon separates commands in the command buffer, so this name put into a map command
    // would become two commands. The server still goes down, but nothing is queued.
    Dvar_SetString(svDvars.mapname, "nowhere;quit");
    svs.time = 0x70000001;
    sv.timeResidual = SV_DEFAULT_RESIDUAL_TIME;
    SV_Frame(1);
    EXPECT_FALSE(Dvar_GetBool("sv_running"));
    fstest::g_console.clear();
    Cbuf_Execute(0, 0);
    EXPECT_EQ(std::string::npos, fstest::g_console.find("Can't find map")) << fstest::g_console;
}

TEST_F(ServerFrameTest, PingsAverageTheAcknowledgedFramesAndCapAt999)
{
    struct Case
    {
        int state;
        bool gentity;
        // Entries that a case does not list must read as not acknowledged, or they would pull the
        // average down.
        std::vector<std::pair<int, int>> frames;   // sent, acknowledged (-1 not yet)
        int ping;
        const char *spam;   // the developer line with "sv_showPingSpam"
    };
    // Slot 1 averages 40 and 60 to 50 and leaves out the stamps -1 and 0. Slot 0 averages 1200 and
    // is capped, while its console line still shows the uncapped figure.
    const Case cases[] = {
        {SV_CS_ACTIVE, true, {{100, 1300}, {200, 1400}}, 999, "Giving Player0 a 999 ping - >999 calculated ping: 1200\n"},
        {SV_CS_ACTIVE, true, {{100, 140}, {200, 260}, {300, -1}, {400, 0}}, 50, nullptr},
        {SV_CS_ACTIVE, true, {}, 999, "Giving Player2 a 999 ping - !count:\n"},
        {SV_CS_CONNECTED, true, {{100, 140}}, 999, "Giving Player3 a 999 ping - not a gentity\n"},
    };
    Dvar_SetIntByName("developer", 1);
    Dvar_SetIntByName("sv_showPingSpam", 1);
    for (int slot = 0; slot < 4; ++slot)
    {
        ServerClient *cl = Client(slot, cases[slot].state);
        cl->gentity = cases[slot].gentity ? &g_players[slot] : nullptr;
        for (size_t f = 0; f < cases[slot].frames.size(); ++f)
        {
            cl->frames[f].messageSent = cases[slot].frames[f].first;
            cl->frames[f].messageAcked = cases[slot].frames[f].second;
        }
    }
    SV_CalcPings();
    for (int slot = 0; slot < 4; ++slot)
    {
        EXPECT_EQ(cases[slot].ping, svs.clients[slot].ping) << slot;
        if (cases[slot].spam)
        {
            EXPECT_NE(std::string::npos, fstest::g_console.find(cases[slot].spam)) << fstest::g_console;
        }
    }
    // Only pings of 999 are explained on the console, so the client with a measured ping of 50
    // must not appear there.
    EXPECT_EQ(std::string::npos, fstest::g_console.find("Player1")) << fstest::g_console;
    // An active client without a game entity has no ping either.
    svs.clients[1].gentity = nullptr;
    SV_CalcPings();
    EXPECT_EQ(999, svs.clients[1].ping);
    Dvar_SetIntByName("sv_showPingSpam", 0);
}

// The engine clock counts from the process's start: after 24.8 days its
// readings are negative, after 49.7 they wrap, and a ping stays the time
// between the two stamps.
TEST_F(ServerFrameTest, PingsHoldWhenTheEngineClockIsNegativeOrWrapsBetweenSendAndAcknowledge)
{
    struct Case
    {
        const char *what;
        std::vector<std::pair<int, int>> frames;   // sent, acknowledged
        int ping;
    };
    // From INT_MAX - 19 to INT_MIN + 20 is 40 steps once the counter turns over, so the difference
    // has to be taken with wrap-around. A reading of -1 would look like "not acknowledged" and is
    // stamped 1 instead, which makes 31 from -30.
    const Case cases[] = {
        {"negative stamps", {{-2000000000, -1999999960}, {-1999999950, -1999999890}}, 50},
        {"sent before, acknowledged after the turn to negative", {{INT_MAX - 19, INT_MIN + 20}}, 40},
        {"the acknowledge stamped 1 for a reading of -1", {{-30, 1}}, 31},
        {"not acknowledged yet, or cleared", {{-100, -1}, {-200, 0}, {-300, -260}}, 40},
    };
    for (const Case &c : cases)
    {
        ServerClient *cl = Client(0, SV_CS_ACTIVE);
        cl->gentity = &g_players[0];
        // Slot 0 serves every case, so frames filled by a longer case before must not enter this
        // average.
        for (ClientSnapshotFrame &frame : cl->frames)
            frame.messageAcked = -1;
        for (size_t f = 0; f < c.frames.size(); ++f)
        {
            cl->frames[f].messageSent = c.frames[f].first;
            cl->frames[f].messageAcked = c.frames[f].second;
        }
        SV_CalcPings();
        EXPECT_EQ(c.ping, cl->ping) << c.what;
    }
}

TEST_F(ServerFrameTest, APausedLocalGameRunsNoFramesUntilARemoteClientIsThere)
{
    // A loopback address makes this the local player, who alone does not keep a paused game
    // running.
    Client(0, SV_CS_ACTIVE, true);
    Dvar_SetInt(cl_paused, 1, DVAR_SOURCE_INTERNAL);
    SV_Frame(50);
    SV_Frame(50);
    EXPECT_TRUE(g_frameTimes.empty());
    EXPECT_EQ(1, Dvar_GetInt("sv_paused"));
    // A zombie does not count as there.
    Client(1, SV_CS_ZOMBIE);
    SV_Frame(50);
    EXPECT_TRUE(g_frameTimes.empty());
    Client(2, SV_CS_CONNECTED);
    SV_Frame(50);
    EXPECT_EQ(1u, g_frameTimes.size());
    EXPECT_EQ(0, Dvar_GetInt("sv_paused"));
    // Unpaused, the frames run whoever is there.
    svs.clients[2].state = SV_CS_FREE;
    // The remote client is gone again, so this time the frame runs because the pause is off and
    // not because somebody else is there.
    Dvar_SetInt(cl_paused, 0, DVAR_SOURCE_INTERNAL);
    SV_Frame(50);
    EXPECT_EQ(2u, g_frameTimes.size());
}

TEST_F(ServerFrameTest, ACooperativeGameLeftWithOnePlayerEnds)
{
    // The loop below sets these by name, so they are registered here first.
    Dvar_RegisterBool("onlinegame", false, 0, "External Dvar");
    Dvar_RegisterBool("systemlink", false, 0, "External Dvar");
    Dvar_RegisterBool("ui_ethernetLinkActive", false, 0, "External Dvar");
    Dvar_RegisterInt("all_players_are_connected", 0, 0, 1, 0, "External Dvar");
    struct Case
    {
        const char *gameDvar;
        bool link;
        int allConnected;
        int clients;
        bool ends;
    };
    // The game ends only when all of it holds: an online or system link game, a live link,
    // everybody connected and a single client left. Each case that goes on breaks one of these
    // conditions.
    const Case cases[] = {
        {"onlinegame", true, 1, 1, true},  {"systemlink", true, 1, 1, true}, {"onlinegame", true, 1, 2, false},
        {"onlinegame", false, 1, 1, false}, {"onlinegame", true, 0, 1, false}, {nullptr, true, 1, 1, false},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.gameDvar ? c.gameDvar : "single player");
        memset(svs.clients, 0, sizeof(svs.clients));
        for (int i = 0; i < c.clients; ++i)
            Client(i, SV_CS_ACTIVE, i == 0);
        if (c.gameDvar)
            Dvar_SetBoolByName(c.gameDvar, true);
        Dvar_SetBoolByName("ui_ethernetLinkActive", c.link);
        Dvar_SetIntByName("all_players_are_connected", c.allConnected);
        testerrors::Raised raised = RaiseOf([] { SV_Frame(50); });
        if (c.ends)
        {
            EXPECT_EQ(ERR_DROP, raised.code);
            EXPECT_EQ("EXE_TOOFEWPLAYERS", raised.message);
        }
        else
        {
            // A code of -1 means the frame came back without raising an error.
            EXPECT_EQ(-1, raised.code) << raised.message;
        }
        Dvar_SetBoolByName("onlinegame", false);
        Dvar_SetBoolByName("systemlink", false);
        // A raised error leaves this set, so it is cleared before the next case runs a frame.
        com_errorEntered = 0;
    }
    Dvar_SetIntByName("all_players_are_connected", 0);
}

TEST_F(ServerFrameTest, TheLevelStartSaveWaitsForEveryClientAndADrawnFrameInSinglePlayer)
{
    struct Player
    {
        int state;
        int reported;
        int health;
    };
    struct Case
    {
        bool wanted;
        std::vector<Player> players;
        int before;
        int after;
        int savedFlags;   // 0: nothing written
    };
    // In the game, reported as 10, and alive. The waiting cases lower the report to 5 or the
    // health to 0, and either one holds the save back.
    const Player ready = {SV_CS_ACTIVE, 10, 100};
    // One player goes from waiting to "after drawn frame" and stays there however often this step
    // runs; only "now" writes, with flags 6. Two players skip that stage and are saved at once
    // with flags 2. No clients at all means waiting, not ready.
    const Case cases[] = {
        {false, {ready}, SV_LEVEL_SAVE_WAITING, SV_LEVEL_SAVE_DONE, 0},
        {true, {ready}, SV_LEVEL_SAVE_WAITING, SV_LEVEL_SAVE_AFTER_DRAWN_FRAME, 0},
        {true, {ready}, SV_LEVEL_SAVE_AFTER_DRAWN_FRAME, SV_LEVEL_SAVE_AFTER_DRAWN_FRAME, 0},
        {true, {ready}, SV_LEVEL_SAVE_NOW, SV_LEVEL_SAVE_DONE, 6},
        {true, {ready, ready}, SV_LEVEL_SAVE_WAITING, SV_LEVEL_SAVE_DONE, 2},
        {true, {ready, {SV_CS_ACTIVE, 5, 100}}, SV_LEVEL_SAVE_WAITING, SV_LEVEL_SAVE_WAITING, 0},
        {true, {{SV_CS_ACTIVE, 10, 0}}, SV_LEVEL_SAVE_WAITING, SV_LEVEL_SAVE_WAITING, 0},
        {true, {}, SV_LEVEL_SAVE_WAITING, SV_LEVEL_SAVE_WAITING, 0},
        {true, {ready}, SV_LEVEL_SAVE_DONE, SV_LEVEL_SAVE_DONE, 0},
    };
    int index = 0;
    for (const Case &c : cases)
    {
        SCOPED_TRACE(index++);
        memset(svs.clients, 0, sizeof(svs.clients));
        SV_ClearSaveQueue();
        Dvar_SetBoolByName("sv_saveOnStartMap", c.wanted);
        for (size_t i = 0; i < c.players.size(); ++i)
        {
            ServerClient *cl = Client((int)i, c.players[i].state);
            cl->reportedConnectionState = c.players[i].reported;
            cl->gentity = &g_players[i];
            g_players[i].health = c.players[i].health;
        }
        svs.levelStartSave = c.before;
        SaveGame_ResetForTest();
        // Called directly, so the state moves by one step per case and no game frame can queue a
        // save of its own.
        SV_PreGameFrame();
        EXPECT_EQ(c.after, svs.levelStartSave);
        // The level start's save is written at once, never left queued.
        EXPECT_EQ(0, SV_GetQueuedSaveCount());
        if (!c.savedFlags)
        {
            EXPECT_EQ(0, SaveGame_GetWriteCountForTest());
            continue;
        }
        ASSERT_EQ(1, SaveGame_GetWriteCountForTest());
        const SvSaveRequest *save = SaveGame_GetWrittenForTest(0);
        EXPECT_STREQ("nowhere", save->name);
        EXPECT_STREQ("Start Level Save", save->description);
        EXPECT_EQ(1, save->type);
        EXPECT_EQ(c.savedFlags, save->flags);
        EXPECT_EQ(1, save->suppressNotify);
    }
    SaveGame_ResetForTest();
    // Put back on, since the last case is not the only one that sets it and TearDown does not
    // restore it.
    Dvar_SetBoolByName("sv_saveOnStartMap", true);
    SV_ClearSaveQueue();
}

TEST_F(ServerFrameTest, ASilentClientIsDroppedOnTheSixthFramePastItsTimeOutPoint)
{
    struct Case
    {
        int state;
        int silentMsec;   // server time past its last packet when the frames start
        int droppedOnFrame;   // 0: not within the frames run
    };
    // Each case starts exactly at its limit and frames add 50 ms, so a drop on frame 6 comes after
    // 300 ms more. The clock starts at 300000 so that even a packet 240000 ms old has a positive
    // time.
    const Case cases[] = {
        {SV_CS_CONNECTED, 45000, 6},
        {SV_CS_LOADING, 45000, 6},
        {SV_CS_ACTIVE, 45000, 0},   // an active client has the long time-out only
        {SV_CS_ACTIVE, 240000, 6},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.state << " after " << c.silentMsec);
        memset(svs.clients, 0, sizeof(svs.clients));
        svs.time = 300000;
        Client(0, SV_CS_ACTIVE, true);
        ServerClient *cl = Client(1, c.state);
        cl->lastPacketTime = svs.time - c.silentMsec;
        sv.timeResidual = 0;
        int droppedOn = 0;
        for (int frame = 1; frame <= 10 && !droppedOn; ++frame)
        {
            // Heard from before every frame, so only the other client grows silent.
            svs.clients[0].lastPacketTime = svs.time;
            SV_Frame(50);
            if (cl->state == SV_CS_ZOMBIE)
                droppedOn = frame;
        }
        EXPECT_EQ(c.droppedOnFrame, droppedOn);
        if (c.droppedOnFrame)
        {
            EXPECT_STREQ("EXE_TIMEDOUT", SV_GetDropReason(1));
        }
        EXPECT_EQ(SV_CS_ACTIVE, svs.clients[0].state) << "a client heard from stays";
    }
}

// A loaded level sets the clock back: every client timer the level before
// left past the new clock comes back to it, so the next message goes out
// and the next command is taken at once; a timer already due stays.
TEST_F(ServerFrameTest, SettingTheClockBackBringsTheClientTimersWithIt)
{
    // Slot 2 is left free on purpose: the timers of unused slots go through the same rule.
    memset(svs.clients, 0, sizeof(svs.clients));
    svs.time = 40000;
    ServerClient *cl = Client(1, SV_CS_CONNECTED);
    cl->nextSnapshotTime = 41000;
    cl->nextReliableTime = 40800;
    cl->lastPacketTime = 40000;
    cl->lastConnectTime = 39000;
    svs.clients[2].nextSnapshotTime = -1;
    SV_SetServerTime(22850);
    EXPECT_EQ(22850, svs.time);
    EXPECT_EQ(22850, cl->nextSnapshotTime);
    EXPECT_EQ(22850, cl->nextReliableTime);
    EXPECT_EQ(22850, cl->lastPacketTime);
    EXPECT_EQ(22850, cl->lastConnectTime);
    EXPECT_EQ(-1, svs.clients[2].nextSnapshotTime);
    // Only timers past the new clock are moved, so going forward to 30000 changes none of them.
    SV_SetServerTime(30000);
    EXPECT_EQ(22850, cl->nextSnapshotTime) << "a clock set forward leaves the timers";
}

TEST_F(ServerFrameTest, AZombieSlotIsFreedAfterTheZombieTimeAndEveryClientIsTold)
{
    // Both names stand for the value 1, so a test for a zombie also matches a connecting client.
    EXPECT_EQ(1, SV_CS_ZOMBIE);
    EXPECT_EQ(SV_CS_CONNECTING, SV_CS_ZOMBIE);
    Dvar_SetIntByName("developer", 1);
    svs.time = 10000;
    Client(0, SV_CS_ACTIVE, true);
    ServerClient *recent = Client(2, SV_CS_ZOMBIE);
    recent->lastPacketTime = svs.time - 1000;
    ServerClient *old = Client(3, SV_CS_ZOMBIE);
    // Silent for 2001 ms and freed, while the slot silent for 1000 ms stays a zombie.
    old->lastPacketTime = svs.time - 2001;
    // Empties the record of sent commands, so the texts read below come from this check alone.
    testsvring::Clear();
    SV_CheckTimeouts();
    EXPECT_EQ(SV_CS_ZOMBIE, recent->state);
    EXPECT_EQ(SV_CS_FREE, old->state);
    EXPECT_EQ(0, old->lastPacketTime);
    EXPECT_NE(std::string::npos, fstest::g_console.find("Going from CS_ZOMBIE to CS_FREE for client #3\n"))
        << fstest::g_console;
    EXPECT_EQ(std::string::npos, fstest::g_console.find("client #2"));
    // The active client hears that slot 3 went.
    EXPECT_EQ(std::vector<std::string>{"? 3"}, testsvring::Texts(0));
}

TEST_F(ServerFrameTest, AKillRequestShutsTheServerDownAtTheNextFrame)
{
    // An empty or null reason falls back to the general key.
    const char *const reasons[][2] = {{"EXE_HOSTLEFT", "EXE_HOSTLEFT"}, {"", "EXE_SERVERKILLED"},
                                      {nullptr, "EXE_SERVERKILLED"}};
    for (const auto &r : reasons)
    {
        Start();
        SV_KillServer(r[0]);
        SV_Frame(50);
        // 50 ms would be enough for a game frame, so an empty list shows that the request is
        // honoured before any frame runs. The list is not cleared between the reasons, so this
        // covers them all.
        EXPECT_TRUE(g_frameTimes.empty());
        EXPECT_FALSE(Dvar_GetBool("sv_running"));
        EXPECT_STREQ(r[1], SV_GetShutdownReason());
        // The request is used up by the shutdown; left set, it would end the next server on its
        // first frame.
        EXPECT_FALSE(svs.killServer);
    }
}
}   // namespace
