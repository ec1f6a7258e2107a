// Map restarts on a spawned sample map: the quick restart and its guard in
// the spawn's frame, the server id's restart bits, the clients' restart
// command and their return, the restart count, the full reload and the
// cancelled restart.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/g_local.h"
#include "server/sv_local.h"
#include "server/sv_operator_local.h"
#include "server/sv_save_local.h"
#include "tests/server/sv_sample_level.h"
#include "tests/server/sv_test_env.h"
#include "tests/support/test_errors.h"
#include "tests/support/test_sv_ring.h"

namespace
{
using testerrors::RaiseOf;

const uint8_t kAddress[4] = {10, 0, 0, 9};

// Counts the calls into the game module and keeps the flags of the latest one. A restart on the
// loaded map passes restart as true, a spawn of the map passes false, so inits and restart
// together tell a quick restart from a full reload.
struct GameCalls
{
    int inits = 0;
    bool restart = false;
    int shutdowns = 0;
    bool persist = false;
    int frames = 0;
};
GameCalls g_calls;
std::vector<std::string> g_clientLog;
// Null lets client 2 in. A string is the refusal that RecordConnect returns for that slot, and the
// restart then drops the client with it as the reason.
const char *g_refuseSlot2;

// Hands back a null save game when the caller asks for one, so the spawn goes on without save
// data.
void RecordInit(int, bool restart, const char *, bool, bool, SaveGame **saveGameOut)
{
    ++g_calls.inits;
    g_calls.restart = restart;
    if (saveGameOut)
        *saveGameOut = nullptr;
}
void RecordFrame(int)
{
    ++g_calls.frames;
}
void RecordShutdown(bool persist)
{
    ++g_calls.shutdowns;
    g_calls.persist = persist;
}
const SvGameModuleCalls kGame = {RecordInit, RecordFrame, RecordShutdown, [] {}};

// Logs the client's number with its script object, as "connect 1 321", so a test can see that the
// object survives the restart. Null means the client is accepted.
const char *RecordConnect(int clientNum, unsigned persObject)
{
    g_clientLog.push_back("connect " + std::to_string(clientNum) + " " + std::to_string(persObject));
    return clientNum == 2 ? g_refuseSlot2 : nullptr;
}
void RecordBegin(int clientNum)
{
    g_clientLog.push_back("begin " + std::to_string(clientNum));
}
void RecordDisconnect(int clientNum)
{
    g_clientLog.push_back("disconnect " + std::to_string(clientNum));
}
void NoClientCall(int) {}
void NoCommandTime(int, int) {}
void NoSpawn(GameEntity *, const float *, const float *) {}
bool NoSpawnPoint(Vec3 *, Vec3 *)
{
    return false;
}
const SvClientGameCalls kClients = {RecordConnect, RecordBegin,   NoClientCall, RecordDisconnect,
                                    NoClientCall,  NoCommandTime, NoSpawn,              NoSpawnPoint};

class MapRestartTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { svtest::StartServerDvarsOnce(); }
    // The recorders go in before the map command, so the spawn calls them and not a real game
    // module. The map is running when a test body starts.
    void SetUp() override
    {
        sampleLevel.Start("svrestart");
        g_calls = GameCalls();
        g_clientLog.clear();
        g_refuseSlot2 = nullptr;
        level.keepPersistent = 0;
        SV_SetGameModuleCalls(&kGame);
        SV_SetClientGameCalls(&kClients);
        testsvring::Clear();
        fstest::g_console.clear();
        Sys_SetConsoleCapture(fstest::CaptureConsole);
        Dvar_SetIntByName("sv_fps", 20);
        Command("map sample");
        // Drops the counts of the spawn itself, so the first restart in a test shows as one init.
        g_calls = GameCalls();
    }
    // The shutdown runs while both call tables are still installed, because it can call into them.
    // They are taken out afterwards.
    void TearDown() override
    {
        SV_ClearMapRestartRequest();
        SV_Shutdown("EXE_SERVERQUIT");
        SV_SetClientGameCalls(nullptr);
        SV_SetGameModuleCalls(nullptr);
        Sys_SetConsoleCapture(nullptr);
        level.keepPersistent = 0;
        sampleLevel.Stop();
    }
    // Runs a console line and fails if it raises an error; a code of -1 means nothing was raised.
    // A failed ASSERT leaves just this helper, so the calling test goes on.
    static void Command(const char *text)
    {
        testerrors::Raised raised = RaiseOf([text] { Cmd_ExecuteServerString(text); });
        ASSERT_EQ(-1, raised.code) << text << ": " << raised.message;
    }
    // Slot 1 active with a script object, slot 2 connected, slot 0's host
    // past its first acknowledged snapshot.
    static void Clients()
    {
        SV_OccupySlot(&svs.clients[1], false, kAddress, "\\name\\one");
        svs.clients[1].state = SV_CS_ACTIVE;
        svs.clients[1].scriptObject = 321;
        SV_OccupySlot(&svs.clients[2], false, kAddress, "\\name\\two");
        svs.clients[2].scriptObject = 654;
        // With -1 here "fast_restart" is ignored, so the host needs an acknowledged snapshot
        // before the restart tests can ask for one.
        svs.clients[0].deltaMessage = 7;
        g_clientLog.clear();
    }
    // The commands after the last acknowledged one, up to and including the newest: acknowledge 3
    // and sequence 5 give numbers 4 and 5. Equal numbers give an empty list.
    static std::vector<std::string> Queued(int slot)
    {
        const ServerClient *cl = &svs.clients[slot];
        std::vector<std::string> texts;
        for (int n = cl->reliable.acknowledge + 1; n <= cl->reliable.sequence; ++n)
            texts.push_back(SV_ReliableCommand(cl, n)->text);
        return texts;
    }
    svlevel::SampleLevel sampleLevel;
};

TEST_F(MapRestartTest, AQuickRestartInTheSpawnsFrameDoesNothingAndLaterRestartsTheGameOnTheMap)
{
    Clients();
    const uint8_t id = SV_GetServerId();
    const int snapBit = svs.snapFlagServerBit;
    // com_frameNumber has not moved since SetUp spawned the map, so this request is taken up by
    // SV_Frame and dropped without a restart.
    Command("fast_restart");
    EXPECT_TRUE(SV_IsMapRestartRequested());
    SV_Frame(1);
    EXPECT_FALSE(SV_IsMapRestartRequested());
    EXPECT_EQ(0, g_calls.inits);
    EXPECT_EQ(0, g_calls.frames) << "the pending change takes the frame";
    EXPECT_EQ(id, SV_GetServerId());

    // The tests step the frame number by hand. Without this the guard would swallow the second
    // request as well.
    ++com_frameNumber;
    Command("fast_restart");
    SV_Frame(1);
    EXPECT_EQ(1, g_calls.inits);
    EXPECT_TRUE(g_calls.restart);
    EXPECT_EQ(1, g_calls.shutdowns);
    EXPECT_FALSE(g_calls.persist);
    EXPECT_EQ(0, g_calls.frames);
    // The low four bits count restarts and the high four belong to the spawn. The sum is masked so
    // that no carry reaches the high bits: 0x1F becomes 0x10, not 0x20.
    EXPECT_EQ((id & 0xF0) | ((id + 1) & 0x0F), SV_GetServerId());
    EXPECT_EQ(SV_GetServerId(), Dvar_GetInt("sv_serverid"));
    // The restart flips this bit and does not set it, so two restarts in a row both show as a
    // change.
    EXPECT_EQ(snapBit ^ 4, svs.snapFlagServerBit);
    EXPECT_EQ(SS_GAME, SV_GetState());
    EXPECT_EQ(SV_DEFAULT_RESIDUAL_TIME, sv.timeResidual);
    EXPECT_EQ(0, SV_GetLevelRestartCount()) << "a requested restart starts the count again";
    EXPECT_EQ(std::vector<std::string>{"B"}, Queued(1));
    EXPECT_EQ(std::vector<std::string>{"B"}, Queued(2));
    // Slot 1 was active, so it connects again and begins at once. Slot 2 was still connecting and
    // gets no begin; it stays connected.
    EXPECT_EQ((std::vector<std::string>{"connect 1 321", "begin 1", "connect 2 654"}), g_clientLog);
    EXPECT_EQ(SV_CS_ACTIVE, svs.clients[1].state);
    EXPECT_EQ(SV_CS_CONNECTED, svs.clients[2].state);

    // Sixteen more restarts wrap the restart bits and leave the spawn's.
    for (int i = 0; i < 16; ++i)
    {
        ++com_frameNumber;
        // Called directly, with no request pending, so the level restart count goes up by one a
        // time instead of returning to 0.
        SV_MapRestart_f(false, true);
        EXPECT_EQ(id & 0xF0, SV_GetServerId() & 0xF0);
    }
    // Sixteen steps in four bits come back to the same value, so the id equals the one after the
    // first restart.
    EXPECT_EQ((id & 0xF0) | ((id + 1) & 0x0F), SV_GetServerId());
    EXPECT_EQ(16, SV_GetLevelRestartCount()) << "restarts nobody asked for count";

    // Kept persistent data says 'n'; a client the game refuses now goes.
    level.keepPersistent = 1;
    g_refuseSlot2 = "EXE_NOPE";
    ++com_frameNumber;
    fstest::g_console.clear();
    testsvring::Clear();
    SV_MapRestart_f(false, true);
    EXPECT_TRUE(g_calls.persist);
    EXPECT_EQ("n", Queued(1).front());
    // RecordConnect refuses slot 2 this time, and its text becomes the drop reason.
    EXPECT_EQ(SV_CS_ZOMBIE, svs.clients[2].state);
    EXPECT_STREQ("EXE_NOPE", SV_GetDropReason(2));
    EXPECT_NE(std::string::npos, fstest::g_console.find("SV_MapRestart_f: dropped client 2 - denied!\n"));
}

TEST_F(MapRestartTest, FastRestartWaitsForTheHostsFirstSnapshotAndMapRestartReloadsTheMap)
{
    svs.clients[0].deltaMessage = -1;
    ++com_frameNumber;
    Command("fast_restart");
    // The command is refused when it is typed, so no request is left for a later frame.
    EXPECT_FALSE(SV_IsMapRestartRequested());

    const uint8_t id = SV_GetServerId();
    Command("map_restart");
    SV_Frame(1);
    EXPECT_EQ(1, g_calls.inits);
    EXPECT_FALSE(g_calls.restart) << "a full reload spawns the map";
    EXPECT_EQ(1, g_calls.shutdowns);
    // A reload is a new spawn, so the high bits change, where a quick restart keeps them.
    EXPECT_NE(id & 0xF0, SV_GetServerId() & 0xF0);
    EXPECT_STREQ("sample", Dvar_GetString("mapname"));
    EXPECT_EQ(SS_GAME, SV_GetState());

    // A cancelled restart leaves the frame to the game.
    ++com_frameNumber;
    Command("map_restart");
    Command("checkpoint_restart");
    g_calls.frames = 0;
    SV_Frame(1);
    // Still the one init of the reload above: the cancelled request added none, and the frame
    // reached the game.
    EXPECT_EQ(1, g_calls.inits);
    EXPECT_EQ(1, g_calls.frames);
}

// A saved game's header naming its map, where the loads look for it.
void WriteSave(const std::string &root, const char *name, const char *map)
{
    SvSaveHeader header = {};
    header.version = SV_SAVE_VERSION;
    I_strncpyz(header.mapName, map, sizeof(header.mapName));
    I_strncpyz(header.campaign, "american", sizeof(header.campaign));
    fstest::WriteEveryByte(root + "\\base\\main_shared\\" + name,
                           std::string((const char *)&header, sizeof(header)));
}

TEST_F(MapRestartTest, APendingLoadOfTheRunningMapRestartsFromTheSaveAndAnotherMapStartsThere)
{
    Clients();
    WriteSave(sampleLevel.root, "save\\here.svg", "sample");
    WriteSave(sampleLevel.root, "save\\there.svg", "elsewhere");

    // A level change on its way keeps the load waiting.
    level.exitTime = 1;
    SV_SetPendingLoad("save/here.svg");
    ++com_frameNumber;
    SV_Frame(1);
    EXPECT_TRUE(SV_HasPendingLoad());
    EXPECT_EQ(1, g_calls.frames);
    level.exitTime = 0;

    testsvring::Clear();
    ++com_frameNumber;
    SV_Frame(1);
    EXPECT_FALSE(SV_HasPendingLoad());
    EXPECT_EQ(1, g_calls.inits);
    EXPECT_TRUE(g_calls.restart);
    // Unchanged from the frame before: the restart takes the whole frame.
    EXPECT_EQ(1, g_calls.frames);
    EXPECT_EQ(std::vector<std::string>{"B 1"}, Queued(1));
    // Nobody typed a restart command, so this one counts, unlike a "fast_restart".
    EXPECT_EQ(1, SV_GetLevelRestartCount());

    // Another map goes through the command buffer, as a map command of the save.
    Cbuf_Init();
    SV_SetPendingLoad("save/there.svg");
    SV_Frame(1);
    EXPECT_FALSE(SV_HasPendingLoad());
    // The frame only queues the map command. Nothing spawns until the buffer runs.
    EXPECT_EQ(1, g_calls.inits);
    fstest::g_console.clear();
    Cbuf_Execute(0, 0);
    // The sample tree has no such map, so the error proves that the name from the save's header
    // reached the map command.
    EXPECT_NE(std::string::npos, fstest::g_console.find("Can't find map elsewhere\n")) << fstest::g_console;
}

// SetUp cleared the counts after the spawn, so any init here would come from the refused restart.
TEST_F(MapRestartTest, AStoppedServerRestartsNothing)
{
    SV_Shutdown("EXE_SERVERQUIT");
    fstest::g_console.clear();
    SV_MapRestart_f(false, true);
    EXPECT_EQ("Server is not running.\n", fstest::g_console);
    EXPECT_EQ(0, g_calls.inits);
}
}   // namespace
