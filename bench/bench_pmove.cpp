// Player movement on the test level through the server's row of callbacks,
// against the same traces replayed alone: the share of a command's time that
// is not tracing. A fixed run of 200 commands of 50 ms (running forward in a
// circle, a jump every 40 commands) starts from the level's player start,
// with 0, 50 or 200 small boxes linked around it. Every trace of the row
// during one run (its start, box, end, pass entity, mask and the collision
// gathered for it) is recorded once, from a run that a second recorded run
// repeats call for call, so the list is the one each timed run makes; the
// replay case runs that list through G_TraceCapsule with the same gathered
// geometry and checks that each result is the one the movement saw. Both
// cases count commands, so their items_per_second compare directly; the
// replay case also gives the ratio of the movement's wall time to its
// traces' ("pmove/traces", the median over movement runs and replays paired
// back to back; "pmove/traces_apart", against the movement case run before
// it, under another moment's load). The paired case runs both in each
// iteration under the same load, the gather case the collision gathering
// alone.
#include <benchmark/benchmark.h>

#include <math.h>
#include <string.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "tests/support/weapon_table.h"
#include "collision/collision.h"
#include "core/core.h"
#include "animation/xmodel_local.h"
#include "game/g_local.h"
#include "gameshared/animscript/bg_animscript_standins.h"
#include "gameshared/gameshared.h"
#include "script/script.h"
#include "server/server.h"
#include "bench/bench_engine_start.h"
#include "bench/fuzz/fuzz_test_level.h"
#include "tests/support/pm_player.h"
#include "bench/bench_pmove_level.h"

namespace
{
enum
{
    RUN_COMMANDS = 200,
    COMMAND_MSEC = 50,
    JUMP_EVERY = 40,
    FIRST_BOX = 64,
    MAX_BOXES = 200,
};

using pmovelevel::Context;
using pmovelevel::kPlayerStart;
using pmovelevel::PLAYER_MASK;
using pmovelevel::StartLevel;

struct RecordedTrace
{
    Vec3 start, mins, maxs, end;
    int passEntityNum;
    int contentMask;
    size_t geometryFirst;
    int geometryCount;
    TraceResult result;
};

// Wall time of one run of commands by box count, from the movement case for
// the replay case's ratio.
std::map<int, double> g_pmoveRunSeconds;

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::vector<RecordedTrace> g_traces;
std::vector<TraceGeometryEntry> g_geometry;
std::vector<Vec3> g_waterPoints;   // the water-height queries, two rays each
int g_linkedBoxes = -1;

void RecordingTrace(TraceResult *results, const Vec3 &start, const Vec3 &mins, const Vec3 &maxs, const Vec3 &end,
                    int passEntityNum, int contentMask, const TraceGeometryEntry *list, int count)
{
    G_TraceCapsule(results, start, mins, maxs, end, passEntityNum, contentMask, list, count);
    RecordedTrace t = {start, mins, maxs, end, passEntityNum, contentMask, g_geometry.size(), count, *results};
    g_geometry.insert(g_geometry.end(), list, list + count);
    g_traces.push_back(t);
}

float RecordingWaterHeight(const Vec3 &point)
{
    g_waterPoints.push_back(point);
    return BG_GetWaterHeight(point);
}

// Answers the movement's traces with the recorded results, in order, without
// tracing: what the movement costs around its traces.
size_t g_cannedNext;
void CannedTrace(TraceResult *results, const Vec3 &, const Vec3 &, const Vec3 &, const Vec3 &, int, int,
                 const TraceGeometryEntry *, int)
{
    *results = g_traces[g_cannedNext++ % g_traces.size()].result;
}

// The water-height queries replayed: the two surface rays of each.
float ReplayWater()
{
    float sum = 0;
    for (const Vec3 &p : g_waterPoints)
        sum += BG_GetWaterHeight(p);
    return sum;
}


// Boxes of 16 units on the floor and floating at head height, spread over
// the circle the player runs; the same boxes for every count.
void LinkBoxes(int count)
{
    if (count == g_linkedBoxes)
        return;
    for (int i = 0; i < MAX_BOXES; ++i)
    {
        GameEntity &e = g_entities[FIRST_BOX + i];
        if (e.linked)
            SV_UnlinkEntity(&e);
        e.inUse = 0;
    }
    for (int i = 0; i < count; ++i)
    {
        GameEntity &e = g_entities[FIRST_BOX + i];
        float angle = (float)i * 2.39996323f;
        float radius = 40.0f + (float)((i * 37) % 280);
        e.inUse = 1;
        e.mins = {-8, -8, 0};
        e.maxs = {8, 8, 16};
        e.contents = 1;
        e.currentOrigin = {kPlayerStart.x + radius * cosf(angle), kPlayerStart.y + 150 + radius * sinf(angle),
                           (i % 3) ? 0.0f : 80.0f};
        SV_LinkEntity(&e);
    }
    g_linkedBoxes = count;
    g_traces.clear();
    g_geometry.clear();
    g_waterPoints.clear();
}

void ResetPlayer(PlayerState *ps)
{
    pmsupport::ReadyPlayer(ps, kPlayerStart);
}

// The run: one context for all commands, with the fields a caller fills set
// for each. The view yaw is also written into the state, so the player turns
// the same way whether or not the view update is in the build.
void RunCommands(PmoveContext *pm, PlayerState *ps)
{
    ResetPlayer(ps);
    UserCmd old = {};
    for (int k = 0; k < RUN_COMMANDS; ++k)
    {
        pm->ps = ps;
        pm->tracemask = PLAYER_MASK;
        pm->side = PMOVE_SIDE_SERVER;
        pm->localClientNum = 0;
        pm->mantleBlockerRequested = 0;
        pm->oldcmd = old;
        pm->cmd = UserCmd{};
        pm->cmd.serverTime = ps->commandTime + COMMAND_MSEC;
        pm->cmd.forwardmove = 127;
        pm->cmd.buttons = (k % JUMP_EVERY) == JUMP_EVERY - 1 ? BUTTON_JUMP : 0;
        pm->cmd.angles[1] = (k * 3 * 65536 / 360) & 0xffff;
        ps->viewangles[1] = (float)pm->cmd.angles[1] * (360.0f / 65536.0f);
        Pmove(pm);
        old = pm->cmd;
    }
}

bool SameResult(const TraceResult &a, const TraceResult &b)
{
    return a.fraction == b.fraction && a.normal.x == b.normal.x && a.normal.y == b.normal.y &&
           a.normal.z == b.normal.z && a.surfaceFlags == b.surfaceFlags && a.contents == b.contents &&
           a.material == b.material && a.hitType == b.hitType && a.hitId == b.hitId && a.allsolid == b.allsolid &&
           a.startsolid == b.startsolid && a.walkable == b.walkable && a.partGroup == b.partGroup;
}

// One run with every trace and water query of the row recorded.
void RecordRun()
{
    g_traces.clear();
    g_geometry.clear();
    g_waterPoints.clear();
    PlayerState ps;
    PmoveCallbacks row = pmoveCallbacks[PMOVE_SIDE_SERVER];
    pmoveCallbacks[PMOVE_SIDE_SERVER].trace = RecordingTrace;
    pmoveCallbacks[PMOVE_SIDE_SERVER].waterHeight = RecordingWaterHeight;
    RunCommands(Context(), &ps);
    pmoveCallbacks[PMOVE_SIDE_SERVER] = row;
}

bool SameVec(const Vec3 &a, const Vec3 &b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// Whether two recordings hold the same calls: the same segments, boxes,
// pass entities, masks, gathered collision and results, in the same order.
bool SameRecording(const std::vector<RecordedTrace> &traces, const std::vector<TraceGeometryEntry> &geometry)
{
    if (traces.size() != g_traces.size() || geometry.size() != g_geometry.size())
        return false;
    for (size_t i = 0; i < traces.size(); ++i)
    {
        const RecordedTrace &a = traces[i], &b = g_traces[i];
        if (!SameVec(a.start, b.start) || !SameVec(a.mins, b.mins) || !SameVec(a.maxs, b.maxs) ||
            !SameVec(a.end, b.end) || a.passEntityNum != b.passEntityNum || a.contentMask != b.contentMask ||
            a.geometryFirst != b.geometryFirst || a.geometryCount != b.geometryCount || !SameResult(a.result, b.result))
            return false;
    }
    for (size_t i = 0; i < geometry.size(); ++i)
    {
        if (geometry[i].isBrush != g_geometry[i].isBrush || geometry[i].brush != g_geometry[i].brush)
            return false;
    }
    return true;
}

// Records the traces of a run as every timed run makes them: after a first
// run that settles whatever the level keeps between runs, two recorded runs
// must make the very same calls, or the replay would not be the movement's.
bool Record(int boxes)
{
    LinkBoxes(boxes);
    if (!g_traces.empty())
        return true;
    PlayerState ps;
    RunCommands(Context(), &ps);
    RecordRun();
    const std::vector<RecordedTrace> traces = g_traces;
    const std::vector<TraceGeometryEntry> geometry = g_geometry;
    RecordRun();
    if (SameRecording(traces, geometry))
        return true;
    g_traces.clear();
    return false;
}

// Loads the level and records the run over the case's box count; false,
// with the case skipped, when the level does not load or the movement's
// traces change from run to run.
bool Prepare(benchmark::State &state)
{
    if (!StartLevel())
    {
        state.SkipWithError("the test level did not load");
        return false;
    }
    if (!Record((int)state.range(0)))
    {
        state.SkipWithError("the movement's traces change from run to run");
        return false;
    }
    return true;
}

// The recorded traces replayed alone, with the gathered collision each had.
float ReplayTraces()
{
    float sum = 0;
    for (const RecordedTrace &t : g_traces)
    {
        TraceResult tr;
        G_TraceCapsule(&tr, t.start, t.mins, t.maxs, t.end, t.passEntityNum, t.contentMask,
                       g_geometry.data() + t.geometryFirst, t.geometryCount);
        sum += tr.fraction;
    }
    return sum;
}

void BM_Pmove(benchmark::State &state)
{
    if (!Prepare(state))
        return;
    PmoveContext *pm = Context();
    PlayerState ps;
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        RunCommands(pm, &ps);
        benchmark::DoNotOptimize(ps.commandTime);
    }
    g_pmoveRunSeconds[(int)state.range(0)] = SecondsSince(start) / (double)state.iterations();
    state.SetItemsProcessed(state.iterations() * RUN_COMMANDS);
    state.counters["traces/command"] = (double)g_traces.size() / RUN_COMMANDS;
    state.counters["end_x"] = ps.origin[0];
    state.counters["end_y"] = ps.origin[1];
}

// The median of the ratios of a movement run to the replay of its traces,
// each pair run back to back.
double PairedRatio()
{
    const int PAIRS = 11;
    PmoveContext *pm = Context();
    PlayerState ps;
    std::vector<double> ratios;
    float sum = 0;
    for (int i = 0; i < PAIRS; ++i)
    {
        auto start = std::chrono::steady_clock::now();
        RunCommands(pm, &ps);
        const double pmoveSeconds = SecondsSince(start);
        start = std::chrono::steady_clock::now();
        sum += ReplayTraces();
        const double traceSeconds = SecondsSince(start);
        if (traceSeconds > 0)
            ratios.push_back(pmoveSeconds / traceSeconds);
    }
    benchmark::DoNotOptimize(sum);
    if (ratios.empty())
        return 0.0;
    std::sort(ratios.begin(), ratios.end());
    return ratios[ratios.size() / 2];
}

void BM_PmoveTracesAlone(benchmark::State &state)
{
    if (!Prepare(state))
        return;
    for (const RecordedTrace &t : g_traces)
    {
        TraceResult tr;
        G_TraceCapsule(&tr, t.start, t.mins, t.maxs, t.end, t.passEntityNum, t.contentMask,
                       g_geometry.data() + t.geometryFirst, t.geometryCount);
        if (!SameResult(tr, t.result))
        {
            state.SkipWithError("a replayed trace differs from the one the movement saw");
            return;
        }
    }
    float sum = 0;
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        sum += ReplayTraces();
        benchmark::DoNotOptimize(sum);
    }
    double replaySeconds = SecondsSince(start) / (double)state.iterations();
    state.SetItemsProcessed(state.iterations() * RUN_COMMANDS);
    state.counters["traces/command"] = (double)g_traces.size() / RUN_COMMANDS;
    // Against the movement case of the same count, which ran first in this
    // program, at another moment of the machine's load.
    auto pmove = g_pmoveRunSeconds.find((int)state.range(0));
    if (pmove != g_pmoveRunSeconds.end() && replaySeconds > 0)
        state.counters["pmove/traces_apart"] = pmove->second / replaySeconds;
    // Against the movement timed beside each replay: the median over pairs
    // of a movement run and the replay of its traces, back to back under the
    // same load, so a change of load between the cases does not enter it.
    state.counters["pmove/traces"] = PairedRatio();
}
// The collision gathering the movement does before each trace, over the
// same boxes: what the movement spends around its traces.
void BM_PmoveGatherAlone(benchmark::State &state)
{
    if (!Prepare(state))
        return;
    PmoveContext *pm = Context();
    long entries = 0;
    for (auto _ : state)
    {
        for (const RecordedTrace &t : g_traces)
        {
            PM_GatherEntityCollision(t.start, t.end, t.mins, t.maxs, &pm->collision);
            entries += pm->collision.count;
        }
        benchmark::DoNotOptimize(entries);
    }
    state.SetItemsProcessed(state.iterations() * RUN_COMMANDS);
    state.counters["entries/trace"] =
        g_traces.empty() ? 0.0 : (double)entries / (double)state.iterations() / (double)g_traces.size();
}

// The movement with every trace answered from the recording (the same
// results, so the same path): the movement's own cost, its gathering
// included; against the paired case this shows what the traces cost inside
// the movement, among its other work, against the same traces run alone.
void BM_PmoveCannedTraces(benchmark::State &state)
{
    if (!Prepare(state))
        return;
    PmoveContext *pm = Context();
    PlayerState ps;
    PmoveCallbacks row = pmoveCallbacks[PMOVE_SIDE_SERVER];
    pmoveCallbacks[PMOVE_SIDE_SERVER].trace = CannedTrace;
    for (auto _ : state)
    {
        g_cannedNext = 0;
        RunCommands(pm, &ps);
        benchmark::DoNotOptimize(ps.commandTime);
    }
    pmoveCallbacks[PMOVE_SIDE_SERVER] = row;
    state.SetItemsProcessed(state.iterations() * RUN_COMMANDS);
    state.counters["end_x"] = ps.origin[0];
}

// Movement and its traces replayed, one after the other in each iteration,
// so that both meet the same load of the machine: the ratio of their summed
// times.
void BM_PmoveOverTraces(benchmark::State &state)
{
    if (!Prepare(state))
        return;
    PmoveContext *pm = Context();
    PlayerState ps;
    double pmoveSeconds = 0, traceSeconds = 0, waterSeconds = 0;
    float sum = 0;
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        RunCommands(pm, &ps);
        pmoveSeconds += SecondsSince(start);
        start = std::chrono::steady_clock::now();
        sum += ReplayTraces();
        traceSeconds += SecondsSince(start);
        start = std::chrono::steady_clock::now();
        sum += ReplayWater();
        waterSeconds += SecondsSince(start);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * RUN_COMMANDS);
    double perCommand = 1e6 / ((double)state.iterations() * RUN_COMMANDS);
    state.counters["pmove_us/command"] = pmoveSeconds * perCommand;
    state.counters["traces_us/command"] = traceSeconds * perCommand;
    state.counters["water_us/command"] = waterSeconds * perCommand;
    state.counters["water/command"] = (double)g_waterPoints.size() / RUN_COMMANDS;
    state.counters["pmove/traces"] = traceSeconds > 0 ? pmoveSeconds / traceSeconds : 0.0;
    // The water height is asked of the world by rays as well: the ratio
    // against every world query of the run.
    state.counters["pmove/(traces+water)"] =
        traceSeconds + waterSeconds > 0 ? pmoveSeconds / (traceSeconds + waterSeconds) : 0.0;
}
}   // namespace

BENCHMARK(BM_Pmove)->Arg(0)->Arg(50)->Arg(200)->UseRealTime();
BENCHMARK(BM_PmoveTracesAlone)->Arg(0)->Arg(50)->Arg(200)->UseRealTime();
BENCHMARK(BM_PmoveOverTraces)->Arg(0)->Arg(50)->Arg(200)->UseRealTime();
BENCHMARK(BM_PmoveCannedTraces)->Arg(0)->Arg(50)->Arg(200)->UseRealTime();
BENCHMARK(BM_PmoveGatherAlone)->Arg(0)->Arg(50)->Arg(200)->UseRealTime();
