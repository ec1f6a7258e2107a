// One server frame of a full co-operative level: four players, each sending
// one user command (the server's slot takes it, the game is given its time
// and runs it), then the game frame, over the test level with 1,000 script
// models spawned from the entity string and linked across its room, and
// 2,000 level-script threads on those models, each of which waits half a
// second (10 frames) between wakes, staggered so that a tenth of them wake
// in every frame. The figure that matters is the share of the 50 ms server
// frame ("budget_fraction"), aimed at 0.05 or less.
//
// The set-up checks itself before any frame is timed and fails the case
// when it is wrong: four clients connected and playing, 1,000 script models
// in use and linked, 2,000 threads waiting, and over ten frames 200 wakes
// in each and so every thread woken once (a thread that waits 10 frames
// between wakes cannot wake twice in ten). Every timed frame checks again
// that 200 threads woke, that 2,000 still wait and that each player's
// command ran.
#include <benchmark/benchmark.h>

#include <stdio.h>
#include <string.h>

#include <chrono>
#include <string>

#include "animation/xmodel_local.h"
#include "bench/bench_bullet_pen_table.h"
#include "bench/bench_level_weapons.h"
#include "bench/bench_engine_start.h"
#include "bench/bench_script_counts.h"
#include "bench/fuzz/fuzz_test_level.h"
#include "collision/collision.h"
#include "core/core.h"
#include "game/client/g_client.h"
#include "game/g_frame.h"
#include "game/g_init_seams.h"
#include "script/scr_local.h"
#include "script/scr_vm_local.h"
#include "script/script.h"
#include "server/server.h"
#include "server/sv_client.h"
#include "tests/support/scr_xanim_void.h"

namespace
{
const int kInst = SCRIPTINSTANCE_SERVER;

enum
{
    kClients = 4,
    kModels = 1000,
    kThreads = 2000,
    kWakeFrames = 10,   // a thread's wait between wakes, in frames
    kWakesPerFrame = kThreads / kWakeFrames,
    kModelColumns = 40,   // the models' grid over the room
    kModelRows = kModels / kModelColumns,
    kTurnPerCommand = 3 * 65536 / 360,   // 3 degrees: each player runs a circle
    kLeastRun = 50,                      // units a player covers in the set-up's frames, at least
};

// The level's script: every model carries two threads; the first wait of
// each is 1 to 10 frames, so that each frame wakes the same number. A
// player is put in play as a level's connect callback would, before it is
// spawned.
const char kScript[] = "playing()\n"
                       "{\n"
                       "    self.sessionstate = \"playing\";\n"
                       "}\n"
                       "start(count)\n"
                       "{\n"
                       "    level.wakes = 0;\n"
                       "    models = getentarray(\"bench_model\", \"targetname\");\n"
                       "    for (i = 0; i < count; i++)\n"
                       "        models[i % models.size] thread sleeper((i % 10 + 1) * 0.05);\n"
                       "}\n"
                       "sleeper(first)\n"
                       "{\n"
                       "    self endon(\"death\");\n"
                       "    wait first;\n"
                       "    for (;;)\n"
                       "    {\n"
                       "        level.wakes++;\n"
                       "        wait 0.5;\n"
                       "    }\n"
                       "}\n";

// Where the players start: open floor of the room, clear of its stairs,
// ramp and slope, far enough apart that their circles rarely meet.
const float kPlayerStarts[kClients][3] = {{-300, 100, 1}, {-300, -150, 1}, {300, -150, 1}, {0, 150, 1}};

struct World
{
    bool started = false;
    std::string error;           // why the set-up is wrong, empty when right
    std::string bsp;             // the map's bytes, which the collision map keeps using
    int clients = 0;             // connected and playing
    bool slotsStubbed = false;   // the server's client slots took nobody at all
    int yaw[kClients] = {};      // each player's view yaw, 16-bit
    unsigned wakesField = 0;
    unsigned playingHandle = 0;   // the script function that puts a player in play
    double commandSeconds = 0;    // of the timed frames: the players' commands
};

World g_world;

// The world entity and the models on a grid over the room, south of the
// door wall, at the floor.
std::string EntityString()
{
    std::string text = "{\n\"classname\" \"worldspawn\"\n}\n";
    char block[160];
    for (int i = 0; i < kModels; ++i)
    {
        const int column = i % kModelColumns, row = i / kModelColumns;
        const float x = -480.0f + 960.0f * (float)column / (kModelColumns - 1);
        const float y = -480.0f + 760.0f * (float)row / (kModelRows - 1);
        snprintf(block, sizeof(block),
                 "{\n\"classname\" \"script_model\"\n\"targetname\" \"bench_model\"\n\"origin\" \"%g %g 0\"\n}\n", x,
                 y);
        text += block;
    }
    return text;
}

int LinkedModels()
{
    const ScrStringId scriptModel = Scr_FindString("script_model", kInst);
    int count = 0;
    for (int i = 0; i < level.num_entities; ++i)
    {
        const GameEntity &ent = g_entities[i];
        if (ent.inUse && ent.linked && scriptModel && ent.classname == scriptModel)
            ++count;
    }
    return count;
}

void Fail(const std::string &why)
{
    if (g_world.error.empty())
        g_world.error = why;
}

// The engine, the test level's collision and a level started on the
// benchmark's entity string in the path-connecting mode, which compiles no
// level scripts: the benchmark's own script is compiled into the level
// afterwards and its threads started as the level's main would start them.
bool StartLevel()
{
    benchstart::StartCore();
    Dvar_SetBool(useFastFile, false);
    Com_InitHunkMemoryOfSize(32 << 20);
    Scr_InitStrings(kInst);
    Scr_InitVariableFreeList(SCR_VARIABLE_OBJECT_FIRST, SCR_VARIABLE_OBJECT_END, kInst);
    Scr_InitVariableFreeList(SCR_VARIABLE_CHILD_FIRST, SCR_VARIABLE_CHILD_END, kInst);
    Scr_InitInstance(kInst);
    XModel_SetFileHooks(fuzzlevel::ReadGameFile, servedfiles::Free);
    XModel_SetMaterialHook(fuzzlevel::AnyMaterial);
    scrxanim::UseVoidOnly();
    if (!fuzzlevel::LoadTestLevelMap(&g_world.bsp))
    {
        Fail("the test level did not load");
        return false;
    }
    CM_LinkWorld();
    CM_LinkAllStaticModels();
    SV_ClearWorld();
    CM_SetTraceThreadSlot(0);
    Dvar_RegisterInt("g_connectpaths", 0, 0, 2, 0, "Connect paths");
    Dvar_SetIntByName("g_connectpaths", 2);
    const std::string entities = EntityString();
    G_SetEntityTokenPosition(entities.c_str());
    SaveGame *save = nullptr;
    benchpen::LoadDefaultTableWithoutGameFolder("bench_game_clients");
    benchweapons::LoadLevelWeaponsWithoutGameFolder("bench_game_clients");
    benchpen::KeepLevelStartFolder("bench_game_clients");
    G_InitGame(1, false, "", false, false, &save);
    G_SetEntityTokenPosition(nullptr);
    // The frames run as in a level with scripts.
    Dvar_SetIntByName("g_connectpaths", 0);

    Scr_BeginCompile(kInst);
    Scr_CompileScriptText(kInst, "maps/bench_clients", kScript, (int)strlen(kScript));
    const uint8_t *start = Scr_GetFunctionCodePos(kInst, "maps/bench_clients", "start");
    const uint8_t *playing = Scr_GetFunctionCodePos(kInst, "maps/bench_clients", "playing");
    const unsigned handle = start ? (unsigned)(start - Scr_GetProgramStart(kInst)) : 0;
    g_world.playingHandle = playing ? (unsigned)(playing - Scr_GetProgramStart(kInst)) : 0;
    Scr_EndCompile(kInst);
    if (!handle || !g_world.playingHandle)
    {
        Fail("the benchmark's script did not compile");
        return false;
    }
    GScr_CreateLevelObjects();
    g_world.wakesField = Scr_GetCanonicalId("wakes", kInst);
    Scr_AddInt(kInst, kThreads);
    Scr_FreeThread(Scr_ExecLevelThread(kInst, handle, 1), kInst);
    return true;
}

// Four remote peers in the server's slots, each connected and begun by the
// server, put in play and spawned at its start.
void ConnectClients()
{
    for (int i = 0; i < kClients; ++i)
    {
        char userinfo[96];
        snprintf(userinfo, sizeof(userinfo), "\\name\\player%d\\rate\\25000\\snaps\\20", i + 1);
        const uint8_t address[4] = {10, 0, 0, (uint8_t)(i + 1)};
        const char *refusal = SV_ConnectRemoteClient(i, address, userinfo);
        if (refusal)
        {
            Fail(std::string("client ") + std::to_string(i) + " was refused: " + refusal);
            return;
        }
        Scr_FreeThread(Scr_ExecEntityThread(kInst, i, g_world.playingHandle, 0, 0), kInst);
        g_world.yaw[i] = (i * 65536 / kClients) & 0xffff;
        const float angles[3] = {0, (float)g_world.yaw[i] * (360.0f / 65536.0f), 0};
        ClientSpawn(&g_entities[i], kPlayerStarts[i], angles);
    }
    g_world.slotsStubbed = true;
    for (int i = 0; i < kClients; ++i)
    {
        const GameClient &client = g_clients[i];
        const bool inSlot = SV_GetClientState(i) != SV_CS_FREE;
        g_world.slotsStubbed = g_world.slotsStubbed && !inSlot;
        if (inSlot && g_entities[i].inUse && client.connected == CLIENT_CONNECTED &&
            client.sessionState == SESSION_PLAYING)
            ++g_world.clients;
    }
}

// The players' commands of the coming frame: forward at full speed, turning.
void SendCommands(int serverTime)
{
    for (int i = 0; i < kClients; ++i)
    {
        UserCmd cmd = {};
        cmd.serverTime = serverTime;
        cmd.forwardmove = 127;
        g_world.yaw[i] = (g_world.yaw[i] + kTurnPerCommand) & 0xffff;
        cmd.angles[1] = g_world.yaw[i];
        SV_SetUsercmd(i, &cmd);
        G_SetClientCommandTime(i, serverTime);
        ClientThink(i);
    }
}

// One frame's work, its time in seconds; what it should have done is checked
// after the clock stops.
double RunFrame()
{
    const int wakesBefore = BenchLevelInt(kInst, g_world.wakesField);
    const int frameTime = level.time + GAME_FRAME_MSEC;
    const auto start = std::chrono::steady_clock::now();
    SendCommands(frameTime);
    const auto commandsEnd = std::chrono::steady_clock::now();
    G_RunFrame(frameTime);
    const auto end = std::chrono::steady_clock::now();
    const double seconds = std::chrono::duration<double>(end - start).count();
    g_world.commandSeconds += std::chrono::duration<double>(commandsEnd - start).count();
    const int woken = BenchLevelInt(kInst, g_world.wakesField) - wakesBefore;
    if (woken != kWakesPerFrame)
        Fail(std::to_string(woken) + " threads woke in a frame, not " + std::to_string(kWakesPerFrame));
    const int waiting = BenchTimeWaiters(kInst);
    if (waiting != kThreads)
        Fail(std::to_string(waiting) + " threads wait after a frame, not " + std::to_string(kThreads));
    for (int i = 0; i < kClients && g_world.clients; ++i)
    {
        if (g_clients[i].ps.commandTime != frameTime)
            Fail("client " + std::to_string(i) + "'s command did not run");
    }
    return seconds;
}

// The same frame, with an error it raises failing the case.
double GuardedFrame()
{
    ComRestartPoint point;
    if (Com_SetRestartPoint(point) != 0)
    {
        com_errorEntered = 0;
        Fail(std::string("a frame raised an error: ") + Com_GetErrorMessage());
        return 0;
    }
    return RunFrame();
}

// The set-up and its checks: ten frames after the first (in which no
// thread's first wait has yet run out) wake every thread once.
void SetUp()
{
    if (!StartLevel())
        return;
    ConnectClients();
    if (!g_world.error.empty())
        return;
    // Server slots of stubs take nobody: the frame is then timed without
    // players, and the case says so. Any slot taken asks for all four.
    if (!g_world.slotsStubbed && g_world.clients != kClients)
        Fail(std::to_string(g_world.clients) + " of " + std::to_string(kClients) + " clients connected and playing");
    const int models = LinkedModels();
    if (models != kModels)
        Fail(std::to_string(models) + " script models in use and linked, not " + std::to_string(kModels));
    const int waiting = BenchTimeWaiters(kInst);
    if (waiting != kThreads)
        Fail(std::to_string(waiting) + " threads wait after the start, not " + std::to_string(kThreads));
    if (!g_world.error.empty())
        return;
    const int frameTime = level.time + GAME_FRAME_MSEC;
    SendCommands(frameTime);
    G_RunFrame(frameTime);
    const int first = BenchLevelInt(kInst, g_world.wakesField);
    if (first != 0)
        Fail(std::to_string(first) + " threads woke in the first frame, before any wait ran out");
    for (int frame = 0; frame < kWakeFrames && g_world.error.empty(); ++frame)
        RunFrame();
    const int woken = BenchLevelInt(kInst, g_world.wakesField);
    if (g_world.error.empty() && woken != kThreads)
        Fail(std::to_string(woken) + " wakes in ten frames, not one for each of " + std::to_string(kThreads));
    // Eleven commands at full speed carry a player about 100 units.
    for (int i = 0; i < kClients && g_world.clients; ++i)
    {
        const float *at = g_clients[i].ps.origin;
        const float dx = at[0] - kPlayerStarts[i][0], dy = at[1] - kPlayerStarts[i][1];
        if (dx * dx + dy * dy < kLeastRun * kLeastRun)
            Fail("client " + std::to_string(i) + " did not run from its start");
    }
}

World &Prepare()
{
    if (g_world.started)
        return g_world;
    g_world.started = true;
    ComRestartPoint point;
    if (Com_SetRestartPoint(point) != 0)
    {
        com_errorEntered = 0;
        Fail(std::string("the set-up raised an error: ") + Com_GetErrorMessage());
        return g_world;
    }
    SetUp();
    return g_world;
}

void BM_GameFrameClients(benchmark::State &state)
{
    World &world = Prepare();
    if (!world.error.empty())
    {
        state.SkipWithError(world.error.c_str());
        return;
    }
    double seconds = 0;
    world.commandSeconds = 0;
    for (auto _ : state)
    {
        const double frame = GuardedFrame();
        state.SetIterationTime(frame);
        seconds += frame;
        if (!world.error.empty())
            break;
    }
    if (!world.error.empty())
    {
        state.SkipWithError(world.error.c_str());
        return;
    }
    const double frames = (double)state.iterations();
    if (world.slotsStubbed)
        state.SetLabel("server client slots stubbed: no client connected");
    state.counters["clients"] = world.clients;
    state.counters["entities"] = kModels;
    state.counters["threads"] = kThreads;
    state.counters["frame_us"] = frames ? seconds / frames * 1e6 : 0.0;
    // The four commands apart from the game frame.
    state.counters["commands_us"] = frames ? world.commandSeconds / frames * 1e6 : 0.0;
    state.counters["budget_fraction"] = frames ? seconds / frames / (GAME_FRAME_MSEC * 0.001) : 0.0;
}
BENCHMARK(BM_GameFrameClients)->UseManualTime()->Unit(benchmark::kMicrosecond);
}   // namespace
