// One game frame of the test level under a level's load, timed against the
// 50 ms server frame it has to fit in. This is a budget, not a race: the
// figure that matters is "budget_fraction", the frame's share of 50 ms,
// aimed at 0.05 or less; there is no peer.
//
// The level is the proving ground as the server's map spawn starts it: its
// compiled map from the built game folder, its entity string (spawn point,
// door, the five triggers, the weapon, the light, the crates, the tour
// origin) and its own level scripts from data/, compiled at the level start.
// The load goes into the same level: 400 script models that stand for AI,
// 100 movers and 100 physics objects added to the entity string, and a level
// script of the benchmark's own whose main runs the proving ground's main
// and then starts 2,000 threads on them:
//   - each AI stand-in: a think thread that waits half a second between
//     wakes (staggered so that a tenth wake in each frame) and notifies the
//     stand-in "seen", a thread waiting for that notify, one waiting for
//     damage and one for death (1,600 threads, 80 wakes a frame);
//   - each mover: a thread that moves it up or down 16 units in 0.45 s and
//     waits for "movedone", one waiting for its death (200 threads, 10
//     wakes a frame);
//   - each physics object: a thread that launches it upwards every half
//     second; it flies under gravity with a trace each frame and lands on
//     the floor (100 threads, 10 wakes a frame);
//   - 100 level threads that wait a frame at a time (100 wakes a frame).
// So 200 of the 2,000 wake in each frame and 1,800 stay asleep. The local
// player, a peer in the server's first slot, stands in the combat lane's
// walkway trigger (its "trigger" wakes the level script's watch once a
// second); his standing command runs before each frame, as the server runs
// it from his packet, outside the timed frame.
//
// BM_GameFrameLevel times G_RunFrame whole. BM_GameFrameScriptThreads runs
// the same frames and times the script side alone: the frame's calls that
// resume waiting threads (the wake-up and the run of the 200 to their next
// wait, where the 1,800 asleep would cost if they cost anything) and its
// notifies into the script machine (the movers' "movedone" among them);
// its target is 0.02 of the frame. Beside the means over the timed frames,
// each case gives the medians of the frames' own times (frame_median_us,
// script_median_us, and median_fraction of the budget), which a frame that
// lost the processor on a busy machine does not move.
//
// The set-up checks itself before any frame is timed and fails the case
// when it is wrong: every entity of the load spawned, 2,000 threads
// started, and in each frame exactly 200 wakes; every timed frame checks
// the wakes again, and that the movers and physics objects moved.
#include <benchmark/benchmark.h>

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "animation/xmodel_local.h"
#include "bench/bench_stats.h"
#include "bench/bench_bullet_pen_table.h"
#include "bench/bench_engine_start.h"
#include "bench/bench_level_weapons.h"
#include "bench/bench_script_counts.h"
#include "bench/fuzz/fuzz_file_system.h"
#include "bench/fuzz/fuzz_test_level.h"
#include "collision/collision.h"
#include "core/core.h"
#include "game/client/g_client.h"
#include "game/g_frame.h"
#include "game/g_local.h"
#include "script/scr_local.h"
#include "script/scr_vm_local.h"
#include "script/script.h"
#include "server/server.h"
#include "server/sv_client.h"
#include "server/sv_local.h"
#include "tests/support/scr_xanim_void.h"
#include "tests/support/test_files.h"
#include "tests/support/test_level_scripts.h"

namespace
{
const int kInst = SCRIPTINSTANCE_SERVER;

enum
{
    kAi = 400,
    kMovers = 100,
    kProps = 100,
    kTickers = 100,
    kThreads = kAi * 4 + kMovers * 2 + kProps + kTickers,
    kWakesPerFrame = kAi / 10 * 2 + kMovers / 10 + kProps / 10 + kTickers,
    kSettleFrames = 40,   // frames run before any is timed
};

static_assert(kThreads == 2000, "the load is 2,000 threads");
static_assert(kWakesPerFrame == 200, "of which 200 wake in each frame");

// The benchmark's level: the proving ground's main, then the load's threads.
const char kLevelScript[] = R"(#include maps\_utility;

main()
{
	level thread maps\proving_ground::main();
	level.bench_wakes = 0;
	level.bench_started = 0;
	level.bench_lookout = (0, 200, 64);
	ai = getentarray("bench_ai", "targetname");
	for (i = 0; i < ai.size; i++)
	{
		ai[i] thread ai_think((i % 10 + 1) * 0.05);
		ai[i] thread ai_react();
		ai[i] thread ai_pain();
		ai[i] thread death_watch();
	}
	movers = getentarray("bench_mover", "targetname");
	for (i = 0; i < movers.size; i++)
	{
		movers[i] thread mover_move((i % 10 + 1) * 0.05);
		movers[i] thread death_watch();
	}
	props = getentarray("bench_prop", "targetname");
	for (i = 0; i < props.size; i++)
		props[i] thread prop_toss((i % 10 + 1) * 0.05);
	for (i = 0; i < 100; i++)
		level thread ticker();
}

ai_think(first)
{
	self endon("death");
	level.bench_started++;
	wait first;
	for (;;)
	{
		level.bench_wakes++;
		d = distancesquared(self.origin, level.bench_lookout);
		self notify("seen", d);
		wait 0.5;
	}
}

ai_react()
{
	self endon("death");
	level.bench_started++;
	for (;;)
	{
		self waittill("seen", d);
		level.bench_wakes++;
		self.bench_seen = d;
	}
}

ai_pain()
{
	self endon("death");
	level.bench_started++;
	for (;;)
	{
		self waittill("damage", amount, attacker);
		self.bench_hurt = amount;
	}
}

death_watch()
{
	level.bench_started++;
	self waittill("death");
	level.bench_dead = 1;
}

mover_move(first)
{
	self endon("death");
	level.bench_started++;
	wait first;
	step = (0, 0, 16);
	for (;;)
	{
		level.bench_wakes++;
		self moveto(self.origin + step, 0.45);
		self waittill("movedone");
		step = (0, 0, 0) - step;
	}
}

prop_toss(first)
{
	self endon("death");
	level.bench_started++;
	wait first;
	for (;;)
	{
		level.bench_wakes++;
		self launch((0, 0, 150));
		wait 0.5;
	}
}

ticker()
{
	level.bench_started++;
	for (;;)
	{
		wait 0.05;
		level.bench_wakes++;
	}
}
)";

struct World
{
    bool started = false;
    std::string error;   // why the set-up is wrong, empty when right
    std::string bsp;     // the map's bytes, which the collision map keeps using
    unsigned wakesField = 0;
    unsigned startedField = 0;
    int entities = 0;           // in use after the start
    int levelEntities = 0;      // of them, the map's own
    int timeWaiters = 0;        // threads on the time lists after a frame
    void (*resume)() = nullptr;   // the frame's own calls into the script machine
    void (*notify)(GameEntity *, const char *, GameEntity *, const char *) = nullptr;
    double scriptSeconds = 0;   // of the frame being run: inside those calls
    int movedOrigins = 0;       // movers and physics objects whose origin changed in the last frame
    bool player = false;        // the local player is connected, playing and in the walkway trigger
    bool slotStubbed = false;   // the server's client slots took nobody
};

World g_world;

void Fail(const std::string &why)
{
    if (g_world.error.empty())
        g_world.error = why;
}

using Clock = std::chrono::steady_clock;

void TimedResume()
{
    const auto start = Clock::now();
    g_world.resume();
    g_world.scriptSeconds += std::chrono::duration<double>(Clock::now() - start).count();
}

void TimedNotify(GameEntity *ent, const char *name, GameEntity *param, const char *stringParam)
{
    const auto start = Clock::now();
    g_world.notify(ent, name, param, stringParam);
    g_world.scriptSeconds += std::chrono::duration<double>(Clock::now() - start).count();
}

// The map's entities, then the load's, each a script model on a grid: the
// AI stand-ins over the room's middle, the movers in two rows before the
// door wall, the physics objects over clear floor in the west, where they
// land on the floor itself.
std::string EntityString()
{
    // The map's text may end at its last brace.
    std::string text = std::string(CM_GetMapEntityString()) + "\n";
    char block[200];
    auto add = [&](const char *name, float x, float y) {
        snprintf(block, sizeof(block),
                 "{\n\"classname\" \"script_model\"\n\"targetname\" \"%s\"\n\"origin\" \"%g %g 0\"\n}\n", name, x, y);
        text += block;
    };
    for (int i = 0; i < kAi; ++i)
        add("bench_ai", -380.0f + 40.0f * (float)(i % 20), -250.0f + 25.0f * (float)(i / 20));
    for (int i = 0; i < kMovers; ++i)
        add("bench_mover", -450.0f + 18.0f * (float)(i % 50), 250.0f + 20.0f * (float)(i / 50));
    for (int i = 0; i < kProps; ++i)
        add("bench_prop", -400.0f + 20.0f * (float)(i % 10), -50.0f + 25.0f * (float)(i / 10));
    return text;
}

int CountNamed(const char *targetname)
{
    const ScrStringId name = Scr_FindString(targetname, kInst);
    int count = 0;
    for (int i = 0; i < level.num_entities; ++i)
    {
        if (g_entities[i].inUse && name && g_entities[i].targetname == name)
            ++count;
    }
    return count;
}

// The local player stands in the combat lane's walkway trigger, which
// notifies the level script's watch once a second while he stays.
const float kPlayerStart[3] = {-200, -200, 1};

// The player as a peer in the server's first slot, connected and begun by
// the server, put in play and spawned in the trigger.
void ConnectPlayer()
{
    const uint8_t address[4] = {10, 0, 0, 1};
    const char *refusal = SV_ConnectRemoteClient(0, address, "\\name\\player\\rate\\25000\\snaps\\20");
    if (refusal)
    {
        Fail(std::string("the player was refused: ") + refusal);
        return;
    }
    if (SV_GetClientState(0) == SV_CS_FREE)
    {
        g_world.slotStubbed = true;
        return;
    }
    g_clients[0].sessionState = SESSION_PLAYING;
    const float angles[3] = {0, 90, 0};
    ClientSpawn(&g_entities[0], kPlayerStart, angles);
    g_world.player = g_entities[0].inUse && g_clients[0].connected == CLIENT_CONNECTED &&
                     g_clients[0].sessionState == SESSION_PLAYING;
    if (!g_world.player)
        Fail("the player did not connect and play");
}

// The player's command for the coming frame, standing still, as the server
// runs it from his packet before the game frame.
void PlayerCommand(int serverTime)
{
    if (!g_world.player)
        return;
    UserCmd cmd = {};
    cmd.serverTime = serverTime;
    cmd.angles[1] = 90 * 65536 / 360;
    SV_SetUsercmd(0, &cmd);
    G_SetClientCommandTime(0, serverTime);
    ClientThink(0);
}

struct Origins
{
    Vec3 at[MAX_GENTITIES];
};
Origins g_before;

// The movers' and physics objects' origins before a frame, and after it the
// number of them that moved.
void KeepOrigins()
{
    for (int i = 0; i < level.num_entities; ++i)
        g_before.at[i] = g_entities[i].currentOrigin;
}

int MovedLoad()
{
    const ScrStringId mover = Scr_FindString("bench_mover", kInst);
    const ScrStringId prop = Scr_FindString("bench_prop", kInst);
    int moved = 0;
    for (int i = 0; i < level.num_entities; ++i)
    {
        const GameEntity &ent = g_entities[i];
        if (!ent.inUse || (ent.targetname != mover && ent.targetname != prop))
            continue;
        const Vec3 &a = g_before.at[i], &b = ent.currentOrigin;
        if (a.x != b.x || a.y != b.y || a.z != b.z)
            ++moved;
    }
    return moved;
}

// The engine, a game folder of loose files holding the default game's
// level scripts, animation trees and player animations with the benchmark's
// level script, the test level's collision, and the level started on the
// map's entities and the load's.
bool StartLevel()
{
    std::string shared, message;
    if (!levelscripts::StartFolder("bench_game_frame", &shared, &message))
    {
        Fail(message);
        return false;
    }
    if (!testfiles::WriteWholeFile(shared + "\\maps\\bench_frame.gsc", kLevelScript))
    {
        Fail("the level's script could not be written");
        return false;
    }
    if (!levelscripts::LoadWorld(&g_world.bsp, &message, "bench_frame"))
    {
        Fail(message);
        return false;
    }
    CM_LinkAllStaticModels();
    CM_SetTraceThreadSlot(0);
    g_world.levelEntities = 0;
    for (const char *p = CM_GetMapEntityString(); (p = strchr(p, '{')) != nullptr; ++p)
        ++g_world.levelEntities;
    SV_ResetConfigstrings();
    const std::string entities = EntityString();
    G_SetEntityTokenPosition(entities.c_str());
    // The names of the level fields read here outlive the load's strings,
    // so that the field names the compile gave them still find them.
    Scr_InternString("bench_wakes", kInst, 0);
    Scr_InternString("bench_started", kInst, 0);
    SV_GameInit(1, false, nullptr, false, false, nullptr);
    G_SetEntityTokenPosition(nullptr);
    g_world.wakesField = Scr_GetCanonicalId("bench_wakes", kInst);
    g_world.startedField = Scr_GetCanonicalId("bench_started", kInst);
    return true;
}

// One frame; what it should have done is checked after the clock stops.
// The frame's time in seconds, the script side's in *script.
double RunFrame(double *script)
{
    const int wakesBefore = BenchLevelInt(kInst, g_world.wakesField);
    KeepOrigins();
    g_world.scriptSeconds = 0;
    const int frameTime = level.time + GAME_FRAME_MSEC;
    PlayerCommand(frameTime);
    const auto start = Clock::now();
    G_RunFrame(frameTime);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    *script = g_world.scriptSeconds;
    const int woken = BenchLevelInt(kInst, g_world.wakesField) - wakesBefore;
    if (woken != kWakesPerFrame)
        Fail(std::to_string(woken) + " threads woke in a frame, not " + std::to_string(kWakesPerFrame));
    // A physics object is in the air about three quarters of the time and a
    // mover always moves: most of the 200 move in every frame.
    g_world.movedOrigins = MovedLoad();
    if (g_world.movedOrigins < kMovers + kProps / 2)
        Fail(std::to_string(g_world.movedOrigins) + " movers and physics objects moved in a frame");
    return seconds;
}

// The same frame, with an error it raises failing the case.
double GuardedFrame(double *script)
{
    ComRestartPoint point;
    if (Com_SetRestartPoint(point) != 0)
    {
        com_errorEntered = 0;
        Fail(std::string("a frame raised an error: ") + Com_GetErrorMessage());
        *script = 0;
        return 0;
    }
    return RunFrame(script);
}

void SetUp()
{
    if (!StartLevel())
        return;
    const struct
    {
        const char *name;
        int count;
    } load[] = {{"bench_ai", kAi}, {"bench_mover", kMovers}, {"bench_prop", kProps}};
    for (const auto &kind : load)
    {
        const int count = CountNamed(kind.name);
        if (count != kind.count)
            Fail(std::to_string(count) + " entities named " + kind.name + " in use, not " + std::to_string(kind.count));
    }
    const int started = BenchLevelInt(kInst, g_world.startedField);
    if (started != kThreads)
        Fail(std::to_string(started) + " threads started, not " + std::to_string(kThreads));
    if (!g_world.error.empty())
        return;
    // The staggered first waits run out within ten frames; after them every
    // frame wakes the same 200.
    ConnectPlayer();
    for (int frame = 0; frame < 10 && g_world.error.empty(); ++frame)
    {
        PlayerCommand(level.time + GAME_FRAME_MSEC);
        G_RunFrame(level.time + GAME_FRAME_MSEC);
    }
    g_world.resume = g_frameHooks.runWaitingThreads;
    g_world.notify = g_frameHooks.notify;
    g_frameHooks.runWaitingThreads = TimedResume;
    g_frameHooks.notify = TimedNotify;
    double script;
    for (int frame = 0; frame < kSettleFrames && g_world.error.empty(); ++frame)
        RunFrame(&script);
    if (g_world.player && g_entities[0].health <= 0)
        Fail("the player died in the set-up");
    g_world.timeWaiters = BenchTimeWaiters(kInst);
    g_world.entities = 0;
    for (int i = 0; i < level.num_entities; ++i)
        g_world.entities += g_entities[i].inUse;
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

void RunFrames(benchmark::State &state, bool scriptOnly)
{
    World &world = Prepare();
    if (!world.error.empty())
    {
        state.SkipWithError(world.error.c_str());
        return;
    }
    double frameSeconds = 0, scriptSeconds = 0;
    // Each frame's times too: on a shared machine a frame now and then loses
    // the processor, which the medians do not count.
    std::vector<double> frameTimes, scriptTimes;
    for (auto _ : state)
    {
        double script;
        const double frame = GuardedFrame(&script);
        state.SetIterationTime(scriptOnly ? script : frame);
        frameSeconds += frame;
        scriptSeconds += script;
        frameTimes.push_back(frame);
        scriptTimes.push_back(script);
        if (!world.error.empty())
            break;
    }
    if (!world.error.empty())
    {
        state.SkipWithError(world.error.c_str());
        return;
    }
    const double frames = (double)state.iterations();
    const double budget = GAME_FRAME_MSEC * 0.001;
    const double timed = scriptOnly ? scriptSeconds : frameSeconds;
    std::string label = scriptOnly ? "budget: script side of the frame, target 0.02 of 50 ms"
                                   : "budget: whole game frame, target 0.05 of 50 ms";
    if (world.slotStubbed)
        label += "; server client slots stubbed: no player";
    state.SetLabel(label);
    state.counters["players"] = world.player ? 1 : 0;
    state.counters["entities"] = world.entities;
    state.counters["level_entities"] = world.levelEntities;
    state.counters["threads"] = kThreads;
    state.counters["woken"] = kWakesPerFrame;
    state.counters["on_time_lists"] = world.timeWaiters;
    state.counters["movers"] = kMovers;
    state.counters["phys_objects"] = kProps;
    state.counters["frame_us"] = frames ? frameSeconds / frames * 1e6 : 0.0;
    state.counters["script_us"] = frames ? scriptSeconds / frames * 1e6 : 0.0;
    state.counters["budget_fraction"] = frames ? timed / frames / budget : 0.0;
    state.counters["frame_median_us"] = BenchMedian(frameTimes) * 1e6;
    state.counters["script_median_us"] = BenchMedian(scriptTimes) * 1e6;
    state.counters["median_fraction"] = BenchMedian(scriptOnly ? scriptTimes : frameTimes) / budget;
}

void BM_GameFrameLevel(benchmark::State &state)
{
    RunFrames(state, false);
}

void BM_GameFrameScriptThreads(benchmark::State &state)
{
    RunFrames(state, true);
}
}   // namespace

BENCHMARK(BM_GameFrameLevel)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GameFrameScriptThreads)->UseManualTime()->Unit(benchmark::kMicrosecond);
