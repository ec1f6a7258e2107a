// A level start and its frames as the game module sees them: the map
// commands, the spawn's game start and settling frames, the frames at the
// rate of "sv_fps", and the shutdown.
#include <gtest/gtest.h>

#include <windows.h>

#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tools/mapwriter/mapwriter.h"

#include "client/client.h"
#include "collision/collision.h"
#include "renderer/renderer.h"
#include "script/scr_object_services.h"
#include "server/sv_client_local.h"
#include "server/sv_local.h"
#include "server/sv_operator_local.h"
#include "server/sv_save_local.h"
#include "tests/script/scr_test_support.h"
#include "tests/server/sv_sample_level.h"
#include "tests/server/sv_test_env.h"
#include "tests/support/save_header_damage.h"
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
    // The starting values are ones a plain level start doesn't report: no server state is -1 in
    // the tests, and a plain start passes false for both flags below. A check on them therefore
    // fails if the init call never came.
    int stateAtInit = -1;
    bool restart = true;
    bool loadingSave = true;
    std::string saveName;
    // RecordFrame fills the two vectors in step, one entry each per frame. Several tests clear
    // only the times, and after that the indexes no longer match.
    std::vector<int> frameTimes;
    std::vector<int> frameStates;
    int shutdowns = 0;
    // Holds the argument of the last shutdown only; the count above tells how many there were.
    bool freeScripts = false;
    bool dropAtInit = false;   // the level start drops, as bad content makes it
};
// Shared by the recorder functions below and the tests. SetUp resets it, and tests that loop over
// cases reset it again so that each case counts from zero.
GameCalls g_calls;

void RecordInit(int, bool restart, const char *saveName, bool, bool loadingSave, SaveGame **saveGameOut)
{
    // Counted before anything can raise, so a start that drops still shows up as one init.
    ++g_calls.inits;
    // A null name is stored as empty text, because building a std::string from a null pointer is
    // undefined.
    g_calls.saveName = saveName ? saveName : "";
    g_calls.stateAtInit = SV_GetState();
    g_calls.restart = restart;
    g_calls.loadingSave = loadingSave;
    if (saveGameOut)
        *saveGameOut = nullptr;
    // This comes last because the error leaves the function: the record above is complete and the
    // out pointer is set by the time the drop unwinds the spawn.
    if (g_calls.dropAtInit)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "the level start dropped");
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

// The level start, frame and shutdown calls are recorded; the fourth call is an empty function, so
// it leaves no trace in g_calls.
const SvGameModuleCalls kRecorder = {RecordInit, RecordFrame, RecordShutdown, [] {}};

// The spawn's steps and the engine calls between them, as one trace.
std::vector<std::string> g_trace;
// Set while the spawn is running, since the spawn fills in config strings again later and a check
// after it returns would come too late.
bool g_everyConfigstringEmptyAtStep14;
void TraceStep(int number)
{
    // Steps are stored as text so that they share one vector with the names of the engine calls,
    // which lets a single comparison check both kinds and how they interleave.
    g_trace.push_back(std::to_string(number));
    if (number != 14)
        return;
    const uint16_t empty = Scr_FindString("", SCRIPTINSTANCE_SERVER);
    // A lookup that finds nothing gives 0. Starting from false in that case keeps slots that hold
    // 0 from passing as equal to a string that was not found.
    g_everyConfigstringEmptyAtStep14 = empty != 0;
    for (int i = 0; i < SV_MAX_CONFIGSTRINGS; ++i)
        g_everyConfigstringEmptyAtStep14 = g_everyConfigstringEmptyAtStep14 && SV_GetConfigstringConst(i) == empty;
}
// The engine call table takes plain function pointers, which cannot carry a name. Making the name
// a template argument gives a separate function per call, each with the signature the table needs.
template <const char *Name> void Trace()
{
    g_trace.push_back(Name);
}
// The same for the calls that take one string; the argument is dropped, so the trace shows that
// the call was made but not for which map.
template <const char *Name> void TraceMap(const char *)
{
    g_trace.push_back(Name);
}
// These are named arrays because a string literal cannot be a template argument, while an array at
// namespace scope can.
const char kWait[] = "wait", kBegin[] = "beginUpdate", kEnd[] = "endUpdate", kMapZone[] = "mapLoadZone",
           kLoading[] = "loadingScreen", kUnload[] = "unloadLevelZones", kParty[] = "stopParty",
           kClientLoad[] = "clientMapLoad", kClientGame[] = "shutdownClientGameAndUi",
           kRenderer[] = "shutdownRenderer", kAbandon[] = "abandonSaveCommit", kReset[] = "resetLevel",
           kClientRenderer[] = "startClientRenderer", kZones[] = "loadMapZones", kMenus[] = "addInGameMenus",
           kMenu[] = "activateInGameMenu", kAliases[] = "loadSoundAliases", kBuffers[] = "initSaveGameBuffers";
// The wait and the level reset below are recorded and then really carried out. The other entries
// of the table only record, so their work is left undone while the recorder is installed.
void TraceWait()
{
    g_trace.push_back(kWait);
    R_WaitForBackEnd();
}
void TraceReset()
{
    g_trace.push_back(kReset);
    Com_ResetLevel();
}
void TraceLoadingNewMap(const char *, const char *)
{
    g_trace.push_back("loadingnewmap");
}
void TraceFileSystem(int)
{
    g_trace.push_back("restartFileSystem");
}
// The flag is written into the trace as two different names, so a spawn that asks for pure
// archives cannot match a list that expects "archives".
void TraceArchives(bool pure)
{
    g_trace.push_back(pure ? "pureArchives" : "archives");
}
// Filled by position: the entries must stand in the order of the fields of SvEngineCalls. Many
// share a signature, so two swapped entries would still compile and only give a wrong trace.
const SvEngineCalls kEngineRecorder = {
    TraceStep,       TraceWait,         Trace<kBegin>,        Trace<kEnd>,        TraceMap<kMapZone>,
    TraceMap<kLoading>, Trace<kUnload>, Trace<kParty>,        TraceLoadingNewMap, TraceMap<kClientLoad>,
    Trace<kClientGame>, Trace<kRenderer>, Trace<kAbandon>,    TraceReset,         TraceFileSystem,
    Trace<kClientRenderer>, TraceMap<kZones>, Trace<kMenus>,  Trace<kMenu>,       TraceMap<kAliases>,
    Trace<kBuffers>,    TraceArchives,
};

// The game's entities as the baselines see them.
GameEntity g_pool[400];

// The returned text is the reason for refusing the client, and null lets it in. Only slot 2 is
// refused, so a client in another slot shows that the spawn carries on after a refusal.
const char *RefuseSlotTwo(int clientNum, unsigned)
{
    return clientNum == 2 ? "EXE_REFUSED" : nullptr;
}
void NoClientCall(int) {}
void NoCommandTime(int, int) {}
void NoSpawn(GameEntity *, const float *, const float *) {}
// Reports that there is no spawn point and leaves both output vectors unwritten.
bool NoSpawnPoint(Vec3 *, Vec3 *)
{
    return false;
}
const SvClientGameCalls kRefuseSlotTwo = {RefuseSlotTwo, NoClientCall,  NoClientCall, NoClientCall,
                                          NoClientCall,  NoCommandTime, NoSpawn,      NoSpawnPoint};

// The script object each connect handed the game, by slot.
unsigned g_connectObject[SV_MAX_CLIENTS];
// Accepts every client and notes the object handed over. The array isn't reset between tests, so
// an entry means something only after a connect in the same test.
const char *RecordConnectObject(int clientNum, unsigned persObject)
{
    g_connectObject[clientNum] = persObject;
    return nullptr;
}
const SvClientGameCalls kRecordConnectObject = {RecordConnectObject, NoClientCall,  NoClientCall, NoClientCall,
                                                NoClientCall,        NoCommandTime, NoSpawn,      NoSpawnPoint};

TEST(MapNameTest, ArgumentsNameTheirMap)
{
    struct Case
    {
        const char *argument;
        const char *map;
    };
    // Together the rows show lower-casing, the folder and extension being cut, and "%" turning
    // into "_". In the last row "maps/mp/" stands in the middle of the name and stays, since it is
    // cut only at the start.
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
        EXPECT_TRUE(SV_MapNameFromArgument(c.argument, map)) << c.argument;
        EXPECT_STREQ(c.map, map) << c.argument;
    }
    const std::string longName(100, 'L');
    char map[SV_MAP_NAME_SIZE];
    // The buffer is filled even when the call fails: of the 100 letters, 63 arrive in lower case,
    // followed by the terminator. The text alone looks like a valid name, so a caller has to check
    // the return value.
    EXPECT_FALSE(SV_MapNameFromArgument(longName.c_str(), map));
    EXPECT_EQ(std::string(63, 'l'), map);
}

// Runs each test against a sample level on disk, with the recorder in the game module's place and
// the console output captured. The server and its dvars are global and outlive a test, so whatever
// a test changes must be put back by the test or by TearDown.
class ServerSpawnTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { svtest::StartServerDvarsOnce(); }
    void SetUp() override
    {
        sampleLevel.Start("svspawn");
        root = sampleLevel.root;
        g_calls = GameCalls();
        // Installed before any command runs, so that the first level start already reaches the
        // recorder.
        SV_SetGameModuleCalls(&kRecorder);
        testsvring::Clear();
        fstest::g_console.clear();
        Sys_SetConsoleCapture(fstest::CaptureConsole);
        Dvar_SetIntByName("sv_fps", 20);
        Dvar_SetIntByName("developer", 0);
    }
    void TearDown() override
    {
        // The engine and client recorders come out first, so the shutdown below runs without them
        // even if a test stopped half way. The game module recorder stays until after the
        // shutdown, so a level ends through the table that was installed while it ran.
        SV_SetEngineCalls(nullptr);
        SV_SetClientGameCalls(nullptr);
        SV_Shutdown("EXE_SERVERQUIT");
        Sys_SetConsoleCapture(nullptr);
        SV_SetGameModuleCalls(nullptr);
        // A test may end on a "devmap", and the cheats it turned on would otherwise still be on in
        // the next test.
        Dvar_SetBool(Dvar_FindVar("sv_cheats"), false);
        Dvar_SetIntByName("sv_fps", 20);
        sampleLevel.Stop();
    }
    // For commands that must not raise an error. A failed assertion here returns only from this
    // function, so the calling test goes on; tests that expect a drop call RaiseOf themselves.
    static void Command(const char *text)
    {
        testerrors::Raised raised = RaiseOf([text] { Cmd_ExecuteServerString(text); });
        // RaiseOf gives the code -1 when nothing was raised.
        ASSERT_EQ(-1, raised.code) << text << ": " << raised.message;
    }
    svlevel::SampleLevel sampleLevel;
    std::string root;
};

TEST_F(ServerSpawnTest, ASpawnStartsTheGameOnceAndSettlesItInThreeFramesBeforeItRuns)
{
    // Server time isn't assumed to begin at zero, so the expected frame times are all taken
    // relative to this reading.
    const int start = SV_GetServerTime();
    Command("spmap Sample");
    EXPECT_EQ(1, g_calls.inits);
    EXPECT_EQ(SS_LOADING, g_calls.stateAtInit);
    EXPECT_FALSE(g_calls.restart);
    EXPECT_FALSE(g_calls.loadingSave);
    // Each settling frame advances the time by 100 ms whatever "sv_fps" is, so the level is 300 ms
    // old when the spawn returns.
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
    // The later searches start from this position, which also proves that the map line and the
    // closing rule come after the heading.
    const size_t init = log.find("------ Server Initialization ------\n");
    ASSERT_NE(std::string::npos, init) << log;
    EXPECT_NE(std::string::npos, log.find("Server: sample\n", init)) << log;
    EXPECT_NE(std::string::npos, log.find("-----------------------------------\n", init)) << log;
    // Every config string starts out as the empty string; the server's info
    // strings are the first ones set.
    const uint16_t empty = Scr_FindString("", SCRIPTINSTANCE_SERVER);
    // One string near the start and the very last one stand for the range; the spawn sets some of
    // the others itself.
    EXPECT_EQ(empty, SV_GetConfigstringConst(2));
    EXPECT_EQ(empty, SV_GetConfigstringConst(SV_MAX_CONFIGSTRINGS - 1));
    char info[1024];
    SV_GetConfigstring(0, info, sizeof(info));
    EXPECT_NE(nullptr, strstr(info, "\\mapname\\sample")) << info;
    // Read before the second spawn, because the check at the end compares against the value this
    // level ran with.
    const int snapBit = svs.snapFlagServerBit;
    // The first game frame runs 350 ms after the spawn began.
    SV_Frame(1);
    // The 300 ms of settling plus one 50 ms frame. A single millisecond is enough, because the
    // spawn leaves 49 ms of residual time and 49 + 1 reaches the frame length.
    EXPECT_EQ(start + 350, g_calls.frameTimes.back());

    // The next spawn ends this game first and gets a new server id.
    const uint8_t firstId = SV_GetServerId();
    Command("map sample");
    EXPECT_EQ(1, g_calls.shutdowns);
    EXPECT_TRUE(g_calls.freeScripts);
    EXPECT_EQ(2, g_calls.inits);
    // The id is one byte and a spawn adds 16, which leaves the low four bits alone. If that makes
    // the upper four bits zero, 16 is added once more. The cast drops the carry out of the byte.
    EXPECT_EQ((uint8_t)(firstId + 16 + (((firstId + 16) & 0xF0) ? 0 : 16)), SV_GetServerId());
    EXPECT_NE(0, SV_GetServerId() & 0xF0);
    EXPECT_EQ(SV_GetServerId(), Dvar_GetInt("sv_serverid"));
    EXPECT_EQ(snapBit ^ 4, svs.snapFlagServerBit) << "toggled by 4 at every spawn";
}

TEST_F(ServerSpawnTest, ServerIdsCountSpawnsInTheirUpperBitsAndSkipZero)
{
    Command("map sample");
    int previous = SV_GetServerId();
    bool wrapped = false;
    // The upper four bits take 15 values, 1 to 15, so 16 spawns in a row must pass the wrap from
    // 15 to 1 whatever id the test began with.
    for (int spawn = 0; spawn < 16; ++spawn)
    {
        Command("map sample");
        const int id = SV_GetServerId();
        ASSERT_NE(0, id & 0xF0) << spawn;
        EXPECT_EQ(previous & 0x0F, id & 0x0F);
        // For example 0x35 is followed by 0x45, and 0xF5 by 0x15: the upper half goes from 15 to 1
        // and never shows 0.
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
    // The frame length is 1000 divided by the rate in whole milliseconds, so 30 frames a second
    // give 33 ms and not 33.3.
    for (const Case &c : {Case{20, 50}, Case{30, 33}, Case{1000, 1}})
    {
        SCOPED_TRACE(c.fps);
        Dvar_SetIntByName("sv_fps", c.fps);
        Command("map sample");
        // Taken after the spawn, so the settling frames are already part of it and only frames run
        // by SV_Frame are compared.
        const int settled = SV_GetServerTime();
        g_calls.frameTimes.clear();
        // The residual of 49 gives the first frame at the first millisecond
        // at the default rate; after that, one frame per frame length.
        std::vector<int> expected;
        // The loop models the server's timekeeping on its own. At 30 fps the first call makes 49 +
        // 1 = 50, runs a frame and leaves 17; the second makes 17 + 16 = 33, runs a frame and
        // leaves 0.
        int residual = SV_DEFAULT_RESIDUAL_TIME;
        int time = settled;
        for (int frame = 0; frame < 20; ++frame)
        {
            const int msec = frame == 0 ? 1 : 16;
            residual += msec;
            // An "if" and not a loop: one call runs at most one game frame. At 1000 fps the
            // residual therefore keeps growing, and the 20 calls give 20 frames 1 ms apart.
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
    // The first call used up the residual exactly, so 200 ms are now on hand: one frame runs and
    // 150 ms stay behind.
    SV_Frame(200);
    EXPECT_EQ((std::vector<int>{settled + 50, settled + 100}), g_calls.frameTimes);
    // Calls of zero length work off the rest: three of them run a frame each, 150 to 100 to 50 to
    // 0, and the fourth finds nothing left and runs none.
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
    // A "devmap" comes before each of the other commands, so cheats are on when it starts. The
    // false value afterwards is then the command's own doing and not a leftover.
    for (const Case &c : {Case{"devmap sample", true}, Case{"spdevmap sample", false}, Case{"devmap sample", true},
                          Case{"map sample", false}, Case{"devmap sample", true}, Case{"spmap sample", false}})
    {
        Command(c.command);
        EXPECT_EQ(c.cheats, Dvar_GetBool("sv_cheats")) << c.command;
        EXPECT_EQ(SS_GAME, SV_GetState()) << c.command;
    }
    // No hidden number unlocks them.
    if (!Dvar_FindVar("thereisacow"))
        Dvar_RegisterInt("thereisacow", 0, 0, 9999, 0, "External Dvar");
    // Developer mode is switched on as well, to show that it doesn't unlock cheats together with
    // the number either.
    Dvar_SetIntByName("developer", 2);
    for (int number : {4711, 1, 9999})
    {
        Dvar_SetIntByName("thereisacow", number);
        Command("map sample");
        EXPECT_FALSE(Dvar_GetBool("sv_cheats")) << number;
    }
    Dvar_SetIntByName("developer", 0);
    Dvar_SetIntByName("thereisacow", 0);
}

TEST_F(ServerSpawnTest, ADedicatedServerStartsAMapWithoutAPlayerProfile)
{
    // The test means something only without a profile, so it stops here if one is set.
    ASSERT_STREQ("", Dvar_GetString("com_playerProfile"));
    ASSERT_NE(nullptr, dedicated);
    const int before = dedicated->current.integer;
    Dvar_SetIntByName("dedicated", 1);
    ASSERT_EQ(1, dedicated->current.integer);
    fstest::g_console.clear();
    Command("map sample");
    // Put back before the checks, so later tests don't run as a dedicated server whatever the
    // checks find.
    Dvar_SetIntByName("dedicated", before);
    EXPECT_EQ(std::string::npos, fstest::g_console.find("player profile")) << fstest::g_console;
    EXPECT_EQ(1, g_calls.inits);
    EXPECT_EQ(SS_GAME, SV_GetState());
}

TEST_F(ServerSpawnTest, AMissingMapIsRefusedAndTheRunningLevelGoesOn)
{
    Command("map sample");
    fstest::g_console.clear();
    // "devmap" is used because it would turn cheats on. The check below that they are still off
    // shows that a refused map changes nothing, not even that.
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
    // Called through RaiseOf directly, since Command would report the expected drop as a failure.
    testerrors::Raised raised = RaiseOf([] { Cmd_ExecuteServerString("map save/one.svg"); });
    EXPECT_EQ(ERR_DROP, raised.code);
    // The marker is a literal joined to the text at compile time, so it is part of the message
    // that must match.
    EXPECT_EQ(ERR_LITERAL_MARKER "Unable to extract map string name from save game.", raised.message);
}

// A map or saved-game name cut to fit a buffer would start another level or
// load another save: the longest names that fit start their own, one more
// character is refused whole.
TEST_F(ServerSpawnTest, AMapOrSaveNameTooLongForItsBufferStartsNothingElse)
{
    const std::string shared = root + "\\base\\main_shared\\";
    const std::string longestMap(SV_MAP_NAME_SIZE - 1, 'm');
    // The long name gets the bytes of the sample map, so it can really start. If the name with one
    // more "m" were cut to fit, it would turn into this existing map and start it, which the init
    // count would show.
    fstest::WriteEveryByte(shared + "maps\\" + longestMap + ".d3dbsp",
                           std::string(sampleLevel.map.begin(), sampleLevel.map.end()));
    // "save/" and ".svg" around the stem: the longest fits the loading save's
    // name with its terminator.
    const std::string longestSave = "save/" + std::string(SV_SAVE_PATH_SIZE - 1 - 9, 's') + ".svg";
    const std::string longerSave = "save/" + std::string(SV_SAVE_PATH_SIZE - 9, 's') + ".svg";
    // Both files are written, so the longer name is refused for its length and not because there
    // is no such save.
    for (const std::string &save : {longestSave, longerSave})
    {
        std::string file = shared + save;
        // The command takes forward slashes, while the file is written under a Windows path with
        // backslashes.
        std::replace(file.begin(), file.end(), '/', '\\');
        // The header names "sample" as the save's map, which is how a "map" command given a save
        // finds the level to start.
        fstest::WriteEveryByte(file, savedamage::Header(296, "sample", "american"));
    }
    struct Case
    {
        std::string argument;
        bool starts;
        std::string saveName;   // what the game is asked to load
        const char *refusal;
    };
    const Case cases[] = {
        {longestMap, true, "", nullptr},
        {longestMap + "m", false, "", "Refused map name \""},
        {longestSave, true, longestSave, nullptr},
        {longerSave, false, "", "Refused saved game name \""},
    };
    for (const Case &c : cases)
    {
        // Without the reset, the starts of earlier cases would count towards this one.
        g_calls = GameCalls();
        fstest::g_console.clear();
        Command(("map " + c.argument).c_str());
        EXPECT_EQ(c.starts ? 1 : 0, g_calls.inits) << c.argument << "\n" << fstest::g_console;
        if (c.starts)
        {
            EXPECT_EQ(c.saveName, g_calls.saveName) << c.argument;
        }
        if (c.refusal)
        {
            // The whole name is expected in the message, so it must not be cut there either.
            EXPECT_NE(std::string::npos, fstest::g_console.find(c.refusal + c.argument + "\": too long\n"))
                << c.argument << "\n" << fstest::g_console;
        }
    }
}

TEST_F(ServerSpawnTest, ShutdownEndsTheGameAndReleasesTheLevel)
{
    Command("map sample");
    // Text that nothing else uses, so the script string lookup after the shutdown can tell whether
    // the config string held the last reference to it.
    SV_SetConfigstring(100, "released at shutdown");
    fstest::g_console.clear();
    SV_Shutdown("EXE_SERVERQUIT");
    EXPECT_EQ(1, g_calls.shutdowns);
    EXPECT_TRUE(g_calls.freeScripts);
    EXPECT_FALSE(Dvar_GetBool("sv_running"));
    EXPECT_EQ(SS_DEAD, SV_GetState());
    // After a shutdown a slot holds 0, unlike after a spawn, where it holds the handle of the
    // empty string.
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
// A level start the game drops part way has made what it made so far (script
// objects, entities, the level's scripts): the recovery's shutdown, or the
// next spawn, ends that level once, as it ends a level that started.
TEST_F(ServerSpawnTest, AGameStartThatDroppedIsShutDownOnceByWhatComesNext)
{
    const struct
    {
        const char *name;
        bool nextMap;
    } cases[] = {
        {"the error's server shutdown", false},
        {"the next map", true},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.name);
        // Both cases begin with no level running: the fixture starts that way and the first case
        // ends in a shutdown. The counts therefore belong to this case alone.
        g_calls = GameCalls();
        g_calls.dropAtInit = true;
        const testerrors::Raised raised = RaiseOf([] { Cmd_ExecuteServerString("map sample"); });
        ASSERT_EQ(ERR_DROP, raised.code);
        EXPECT_EQ(1, g_calls.inits);
        // The drop itself ends nothing. RaiseOf only catches the error, so the half-made level is
        // still there for the next step to end.
        EXPECT_EQ(0, g_calls.shutdowns);
        // Cleared before the next command, or the second start would drop too.
        g_calls.dropAtInit = false;
        if (c.nextMap)
        {
            Command("map sample");
            EXPECT_EQ(2, g_calls.inits);
            EXPECT_EQ(SS_GAME, SV_GetState());
            // Two starts and one end: the level that dropped has been shut down, and the one now
            // running hasn't.
            EXPECT_EQ(1, g_calls.shutdowns) << "the dropped level ends before the next starts";
            SV_Shutdown("EXE_SERVERQUIT");
            EXPECT_EQ(2, g_calls.shutdowns);
        }
        else
        {
            SV_Shutdown("EXE_SERVERQUIT");
            EXPECT_EQ(1, g_calls.shutdowns);
            EXPECT_TRUE(g_calls.freeScripts);
            // The second call finds no game left to end, so the count must not move.
            SV_Shutdown("EXE_SERVERQUIT");
            EXPECT_EQ(1, g_calls.shutdowns) << "once";
        }
    }
}

TEST_F(ServerSpawnTest, TheSpawnRunsItsStepsInOrder)
{
    // A first level is started before the recorder goes in, so the traced spawn has a running game
    // to end and not an idle server.
    Command("map sample");
    SV_SetEngineCalls(&kEngineRecorder);
    // Numbers are reported by the spawn itself, and a name between two numbers is an engine call
    // made between those steps. A step moved, added or left out in the spawn has to be changed
    // here too.
    const std::vector<std::string> steps = {
        "1",  "wait", "2", "3", "4", "loadingScreen", "stopParty", "5", "beginUpdate", "endUpdate", "6",
        "clientMapLoad", "wait", "shutdownClientGameAndUi", "shutdownRenderer", "7", "wait", "abandonSaveCommit", "8",
        "9", "resetLevel", "10", "restartFileSystem", "11", "startClientRenderer", "12", "beginUpdate",
        "activateInGameMenu", "endUpdate", "13", "14", "15", "16", "17", "loadSoundAliases", "initSaveGameBuffers",
        "18", "19", "20", "21", "22", "archives", "23"};
    g_trace.clear();
    fstest::g_console.clear();
    // Gives step 14 something to have cleared; if no string had been set by hand, the check there
    // would prove less.
    SV_SetConfigstring(200, "gone at the next spawn");
    g_everyConfigstringEmptyAtStep14 = false;
    Command("map sample");
    EXPECT_EQ(steps, g_trace);
    EXPECT_TRUE(g_everyConfigstringEmptyAtStep14);
    // The traced spawn ended the level started at the top of the test; its own level still runs.
    EXPECT_EQ(1, g_calls.shutdowns) << "the game ended inside the spawn";
    // Menus the interface loads once; keeping them skips the activation.
    g_trace.clear();
    // The last argument asks to keep the menus. The recorder is still installed, so the two menu
    // calls would appear in the trace if they were made.
    SV_SpawnServer("sample", false, true);
    EXPECT_EQ(std::find(g_trace.begin(), g_trace.end(), "activateInGameMenu"), g_trace.end());
    EXPECT_EQ(std::find(g_trace.begin(), g_trace.end(), "addInGameMenus"), g_trace.end());
    // "sv_pure" asks for the archive lists; without archives it warns.
    g_trace.clear();
    Dvar_SetBoolByName("sv_pure", true);
    // The recorder only notes the archive call and prints nothing, so it has to come out before
    // the warning can appear on the console.
    SV_SetEngineCalls(nullptr);
    fstest::g_console.clear();
    Command("map sample");
    Dvar_SetBoolByName("sv_pure", false);
    EXPECT_NE(std::string::npos, fstest::g_console.find("WARNING: sv_pure set but no ZQD files loaded\n"));
}

TEST_F(ServerSpawnTest, AnEmptyMapNameIsADropError)
{
    Command("map sample");
    // SV_SpawnServer is called directly, so the empty name reaches it without passing through the
    // map command's own checks.
    testerrors::Raised raised = RaiseOf([] { SV_SpawnServer("", false, false); });
    EXPECT_EQ(ERR_DROP, raised.code);
    EXPECT_EQ(ERR_LITERAL_MARKER "CM_LoadMap: NULL name", raised.message);
    // This is a global, and a value left over from the drop would carry over into the following
    // tests.
    com_errorEntered = 0;
}

TEST_F(ServerSpawnTest, TheIdAfter0xF5Is0x15)
{
    // Sets the id just below the wrap, so one spawn is enough: 0xF5 + 0x10 is 0x105, whose upper
    // four bits within the byte are 0, and another 0x10 gives 0x115, stored as 0x15.
    sv_serverId = 0xF5;
    Command("map sample");
    EXPECT_EQ(0x15, SV_GetServerId());
    EXPECT_EQ(0x15, Dvar_GetInt("sv_serverid"));
}

TEST_F(ServerSpawnTest, BaselinesAreMadeForEntityTypes3To11AndSpawnersFillTheirPrecache)
{
    const int previousCount = SV_GetGameEntityCount();
    // The pool in use before the test is remembered and put back at the end. Entity 0 is asked for
    // only if there is one.
    GameEntity *previous = previousCount ? SV_GentityNum(0) : nullptr;
    memset(g_pool, 0, sizeof(g_pool));
    // Entity n gets type n, so the entity number and the type can be read as the same thing in the
    // checks below.
    for (int num = 0; num < 20; ++num)
    {
        g_pool[num].inUse = 1;
        g_pool[num].s.eType = num;
        g_pool[num].s.clientNum = 7;
    }
    // The three copies start out as an entity that does get a baseline, and each changes one
    // field, so that field alone must be the reason it gets none.
    g_pool[21] = g_pool[4];   // hidden from clients
    g_pool[21].svFlags = 1;
    g_pool[22] = g_pool[4];   // kept from one client
    g_pool[22].clientMask[0] = 2;
    g_pool[23] = g_pool[4];   // not in use
    g_pool[23].inUse = 0;
    g_pool[3].s.eType = ET_ITEM;   // entity 0 never gets one
    g_pool[0].s.eType = ET_ITEM;
    // This flag differs from the one that hides entity 21: entity 5 still gets its baseline, and
    // the flag is copied along with the bounds.
    g_pool[5].svFlags = 0x40;   // what a baseline keeps of its entity
    g_pool[5].absmax = Vec3{16, 16, 64};
    // These 360 spawners are more than the 350 slots. They are not marked in use, which shows that
    // spawners are counted without it.
    for (int num = 30; num < 390; ++num)
        g_pool[num].s.eType = ET_ACTOR_SPAWNER;
    SV_SetGameEntityPools(g_pool, 400, (int)sizeof(GameEntity), nullptr, 0, nullptr, 0, nullptr, 0);
    // Cleared by hand because SV_CreateBaselines is called directly here, so flags from earlier
    // levels could otherwise pass as its work.
    for (int num = 0; num < 400; ++num)
        SV_SvEntityForNum(num)->baselinePresent = 0;
    fstest::g_console.clear();
    SV_CreateBaselines();
    for (int num = 0; num < 24; ++num)
    {
        const bool expected = num >= 3 && num <= 11;
        EXPECT_EQ(expected ? 1 : 0, SV_SvEntityForNum(num)->baselinePresent) << num;
        if (expected)
        {
            EXPECT_EQ(num, SV_SvEntityForNum(num)->baseline.number);
            EXPECT_EQ(4, SV_SvEntityForNum(num)->baseline.clientNum) << "a client number above 4 becomes 4";
        }
    }
    const SvBaselineShared &kept = SV_SvEntityForNum(5)->baselineShared;
    EXPECT_EQ(0x40, kept.svFlags);
    EXPECT_EQ(64.0f, kept.absmax.z);
    // The count stops at the number of slots and doesn't go on to the number of spawners.
    EXPECT_EQ(350, SV_GetSpawnerBaselineCount());
    // Counts how often the warning was printed: once in all, and not once for each spawner that
    // found no slot. Each search starts one character after the last hit, so it cannot find the
    // same one again.
    EXPECT_EQ(1u, [] {
        size_t count = 0;
        for (size_t at = fstest::g_console.find("WARNING: Out of spawner precache slots.\n"); at != std::string::npos;
             at = fstest::g_console.find("WARNING: Out of spawner precache slots.\n", at + 1))
            ++count;
        return count;
    }());
    // A saved game brings its own state: no baselines, and no level-start save.
    for (int num = 0; num < 400; ++num)
        SV_SvEntityForNum(num)->baselinePresent = 0;
    // The second argument marks a spawn from a saved game. The pool still holds entities that
    // would get baselines, so their absence comes from this argument alone.
    SV_SpawnServer("sample", true, false);
    EXPECT_EQ(0, SV_SvEntityForNum(4)->baselinePresent);
    EXPECT_EQ(SV_LEVEL_SAVE_DONE, svs.levelStartSave);
    EXPECT_TRUE(g_calls.loadingSave);
    // The same spawn without the saved game makes the baselines again and leaves the level-start
    // save waiting.
    SV_SpawnServer("sample", false, false);
    EXPECT_EQ(1, SV_SvEntityForNum(4)->baselinePresent);
    EXPECT_EQ(SV_LEVEL_SAVE_WAITING, svs.levelStartSave);
    // The server would otherwise go on using the test's own pool in later tests.
    SV_SetGameEntityPools(previous, previousCount, (int)sizeof(GameEntity), nullptr, 0, nullptr, 0, nullptr, 0);
}

// The baselines and the spawners' precache entries are the level's: a spawn
// from a saved game, which makes none, sends none of the last level's.
TEST_F(ServerSpawnTest, ASpawnFromASavedGameKeepsNoBaselineOfTheLastLevel)
{
    const int previousCount = SV_GetGameEntityCount();
    GameEntity *previous = previousCount ? SV_GentityNum(0) : nullptr;
    memset(g_pool, 0, sizeof(g_pool));
    g_pool[6].inUse = 1;
    g_pool[6].s.eType = ET_ITEM;
    g_pool[7].s.eType = ET_ACTOR_SPAWNER;
    // Only the first 8 entities are handed over, enough for the item at 6 and the spawner at 7.
    SV_SetGameEntityPools(g_pool, 8, (int)sizeof(GameEntity), nullptr, 0, nullptr, 0, nullptr, 0);
    SV_SpawnServer("sample", false, false);
    // These two must hold first: if the normal spawn had made nothing, finding nothing after the
    // second one would prove nothing.
    ASSERT_EQ(1, SV_SvEntityForNum(6)->baselinePresent);
    ASSERT_EQ(1, SV_GetSpawnerBaselineCount());
    SV_SpawnServer("sample", true, false);
    EXPECT_EQ(0, SV_SvEntityForNum(6)->baselinePresent);
    // The contents are checked as well as the flag, so stale entity data doesn't stay behind an
    // entry marked absent.
    EXPECT_EQ(0, SV_SvEntityForNum(6)->baseline.eType);
    EXPECT_EQ(0, SV_GetSpawnerBaselineCount());
    SV_SetGameEntityPools(previous, previousCount, (int)sizeof(GameEntity), nullptr, 0, nullptr, 0, nullptr, 0);
}

// A map's first spawn takes the menus' game type, checked, and the modes it
// brings: a zombie level starts in zombie mode, without a level-start save.
TEST_F(ServerSpawnTest, TheFirstSpawnTakesTheGameTypeAndItsModes)
{
    for (const char *name : {"ui_gametype", "ui_mapname", "onlinegame"})
    {
        // Registered only where missing, so a dvar that another part has already set up keeps its
        // own registration.
        if (!Dvar_FindVar(name))
            Dvar_RegisterString(name, "", 0, "test");
    }
    Dvar_SetStringByName("onlinegame", "0");
    Dvar_SetStringByName("ui_mapname", "");
    const struct
    {
        const char *uiGametype, *gametype;
        bool zombie;
        int levelStartSave;
    } cases[] = {
        {"zom", "zom", true, SV_LEVEL_SAVE_DONE},
        {"DM", "cmp", false, SV_LEVEL_SAVE_WAITING},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.uiGametype);
        // The menus' game type is taken by a map's first spawn, so each case has to begin from a
        // stopped server.
        SV_Shutdown("EXE_SERVERQUIT");
        Dvar_SetStringByName("g_gametype", "cmp");
        // Set to the opposite of the expected result, so a match shows that the spawn itself wrote
        // it.
        Dvar_SetStringByName("zombiemode", c.zombie ? "0" : "1");
        Dvar_SetStringByName("ui_gametype", c.uiGametype);
        Command("map sample");
        EXPECT_STREQ(c.gametype, Dvar_GetString("g_gametype"));
        EXPECT_STREQ(c.gametype, sv.gametype);
        EXPECT_EQ(c.zombie, Dvar_GetBool("zombiemode"));
        EXPECT_EQ(c.levelStartSave, svs.levelStartSave);
    }
    Dvar_SetStringByName("ui_gametype", "");
    Dvar_SetStringByName("zombiemode", "0");
    Dvar_SetStringByName("g_gametype", "cmp");
}

// A load or restart asked for before a map change belongs to the level that
// ended: the new level runs on.
TEST_F(ServerSpawnTest, ASpawnDropsTheLoadAndRestartAskedForTheLevelBefore)
{
    Command("map sample");
    SV_RequestMapRestart(SV_RESTART_FULL);
    SV_SetPendingLoad("older");
    // Makes sure both requests were really pending; otherwise the checks after the spawn would
    // pass without testing anything.
    ASSERT_TRUE(SV_IsMapRestartRequested() && SV_HasPendingLoad());
    Command("map sample");
    EXPECT_FALSE(SV_IsMapRestartRequested());
    EXPECT_FALSE(SV_HasPendingLoad());
    // Read after the second spawn, so any start counted later can only come from a request that
    // survived it.
    const int inits = g_calls.inits;
    g_calls.frameTimes.clear();
    // 49 ms of residual plus 50 make 99, enough for one frame with 49 left over.
    SV_Frame(50);
    EXPECT_EQ(inits, g_calls.inits);
    EXPECT_EQ(1u, g_calls.frameTimes.size()) << "the new level runs its frame";
}

TEST_F(ServerSpawnTest, HunkUsageComesFromTheMapsPairInHunkusageDat)
{
    struct Case
    {
        const char *file;   // null: no file
        int expected;
    };
    // The rows show that the name matches in any letter case, that blank lines may stand between a
    // name and its value, and that an expected 0 means the file has no usable entry.
    const Case cases[] = {
        {"maps/other.d3dbsp 5\nMAPS/SAMPLE.D3DBSP 1234\n", 1234},
        {"maps/sample.d3dbsp\n\n 77\n", 77},
        {"maps/other.d3dbsp 5\n", 0},
        {"maps/other.d3dbsp 5 maps/sample.d3dbsp", 0},   // a name without its value
        {nullptr, 0},
    };
    const std::string path = root + "\\base\\main_shared\\hunkusage.dat";
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.file ? c.file : "no file");
        if (c.file)
            fstest::WriteEveryByte(path, c.file);
        else
            DeleteFileA(path.c_str());
        Command("map sample");
        EXPECT_EQ(c.expected, sv.expectedHunkUsage);
        // Without an entry the value stays what it was.
        sv.expectedHunkUsage = 42;
        SV_LoadHunkUsage("maps/sample.d3dbsp");
        EXPECT_EQ(c.expected ? c.expected : 42, sv.expectedHunkUsage);
        if (c.expected)
        {
            // Checked only with an entry, as the loading progress then takes the same number as
            // its total.
            EXPECT_EQ(c.expected, CL_GetLoadProgressTotal());
        }
    }
}

TEST_F(ServerSpawnTest, ConnectedClientsComeBackThroughTheGameAndKeepTheirSlots)
{
    Command("map sample");
    const uint8_t address[4] = {10, 0, 0, 9};
    // A null result means the client was accepted; otherwise it would be the text of the refusal.
    ASSERT_EQ(nullptr, SV_ConnectRemoteClient(2, address, "\\name\\Two"));
    ASSERT_EQ(nullptr, SV_ConnectRemoteClient(3, address, "\\name\\Three"));
    // Four slots latched down to two: slot 3 keeps them.
    Dvar_SetInt(Dvar_FindVar("sv_maxclients"), 2, DVAR_SOURCE_CONSOLE);
    Command("map sample");
    EXPECT_EQ(4, Dvar_GetInt("sv_maxclients"));
    EXPECT_EQ(SV_CS_CONNECTED, SV_GetClientState(2));
    EXPECT_EQ(SV_CS_CONNECTED, SV_GetClientState(3));
    EXPECT_EQ(SV_CS_FREE, SV_GetClientState(0)) << "the loopback player connects over the queues once the level runs";
    // A client the game refuses at the spawn is dropped with the game's text.
    SV_SetClientGameCalls(&kRefuseSlotTwo);
    Command("map sample");
    // Taken out again before the next spawn, which would refuse slot 2 as well.
    SV_SetClientGameCalls(nullptr);
    EXPECT_EQ(SV_CS_ZOMBIE, SV_GetClientState(2));
    EXPECT_STREQ("EXE_REFUSED", SV_GetDropReason(2));
    SV_FreeClientSlot(2);
    // The refusal of one client doesn't touch the one in the next slot.
    EXPECT_EQ(SV_CS_CONNECTED, SV_GetClientState(3));
    // Once slot 3 is free the latched count applies.
    SV_FreeClientSlot(3);
    Dvar_SetInt(Dvar_FindVar("sv_maxclients"), 2, DVAR_SOURCE_CONSOLE);
    Command("map sample");
    EXPECT_EQ(2, Dvar_GetInt("sv_maxclients"));
    // The count changes only at a spawn, so it takes another one to leave the four slots as the
    // test found them.
    Dvar_SetInt(Dvar_FindVar("sv_maxclients"), 4, DVAR_SOURCE_CONSOLE);
    Command("map sample");
    EXPECT_EQ(4, Dvar_GetInt("sv_maxclients"));
}

TEST_F(ServerSpawnTest, AClientKeptAcrossAMapChangeComesBackWithAFreshScriptObject)
{
    // Starts from a freshly set up script instance, because the test compares exact counts of free
    // objects.
    ScrTest_ResetInstance(SCRIPTINSTANCE_SERVER);
    Scr_InitInstance(SCRIPTINSTANCE_SERVER);
    Command("map sample");
    const uint8_t address[4] = {10, 0, 0, 9};
    ASSERT_EQ(nullptr, SV_ConnectRemoteClient(2, address, "\\name\\Two"));
    ServerClient *cl = SV_ClientSlot(2);
    // Gives the slot an object to carry over, standing in for what the game would have stored for
    // this client.
    cl->scriptObject = (uint16_t)Scr_AllocObject(SCRIPTINSTANCE_SERVER);
    // The game's level end renews the objects of a level that does not keep
    // its clients' persistent data.
    static const SvGameModuleCalls kRenewAtShutdown = {RecordInit, RecordFrame,
                                                       [](bool) { SV_RenewClientScriptObjects(); }, [] {}};
    SV_SetGameModuleCalls(&kRenewAtShutdown);
    SV_SetClientGameCalls(&kRecordConnectObject);
    Command("map sample");
    EXPECT_NE(0u, g_connectObject[2]) << "the game stores the client's persistent data in it";
    EXPECT_EQ(cl->scriptObject, g_connectObject[2]);
    // Holding on to the level's object shows that the next level's is another.
    const unsigned held = cl->scriptObject;
    Scr_AddRefToObject(SCRIPTINSTANCE_SERVER, held);
    // Taken after the reference was added and before the spawn. The spawn then uses one more
    // object while the old one is held, which gives one less free.
    const int freeObjects = Scr_FreeObjectCount(SCRIPTINSTANCE_SERVER);
    Command("map sample");
    EXPECT_EQ(cl->scriptObject, g_connectObject[2]);
    EXPECT_NE(held, cl->scriptObject);
    EXPECT_EQ(freeObjects - 1, Scr_FreeObjectCount(SCRIPTINSTANCE_SERVER)) << "only the held reference keeps the old one";
    Scr_ReleaseObjectRef(SCRIPTINSTANCE_SERVER, held);
    // Letting go of the last reference frees the old object and brings the count back. If the
    // server still held it, the count would stay one short.
    EXPECT_EQ(freeObjects, Scr_FreeObjectCount(SCRIPTINSTANCE_SERVER)) << "the server let go of the old object";
    SV_SetClientGameCalls(nullptr);
    // Client slots outlive a level, so the client is removed by hand and doesn't show up in the
    // next test.
    SV_FreeClientSlot(2);
}
}   // namespace
