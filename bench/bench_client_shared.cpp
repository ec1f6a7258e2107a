// The client side's shared per-frame work. Aim assist: one frame of a local
// client with 64 targets and a rifle's assist range (the aim-target pass with
// its sight traces through the sample world, the screen targets and one
// gamepad command that finds a target to slow down on or lock on to), beside the
// same sight traces replayed alone; the aim is at most 1.3 times the traces.
// The frame's own work (its traces answered from a record) is timed apart.
// The client trace is answered by the server's trace (a point against the
// world and the server's entities, as the client game's row does until it has
// traces of its own), so both sides trace the sample world through it. The
// fire manager's frame update is in bench_fire_manager.h.
#include <benchmark/benchmark.h>

#include <string.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <utility>
#include <vector>

#include "collision/cm_local.h"
#include "core/core.h"
#include "gameshared/bg_aim_assist_local.h"
#include "game/g_trace.h"
#include "gameshared/gameshared.h"
#include "script/script.h"

#include "bench/bench_engine_start.h"
#include "bench/bench_fire_manager.h"
#include "bench/bench_game_level.h"
#include "bench/bench_main.h"
#include "bench/bench_sampler.h"
#include "bench/bench_sample_world.h"
#include "bench/bench_stats.h"

namespace
{
std::vector<uint8_t> mapFile;
const float HALF_WORLD = 4096;
const int TARGETS = 64;

AimEntity g_ents[TARGETS + 1];   // the last one is the local player
PlayerState g_ps;
struct TracedSegment
{
    Vec3 start, end;
    int passEntIndex;
};
std::vector<TracedSegment> g_traced;    // the sight traces of a frame
std::vector<float> g_tracedFractions;   // and what each of them gave
std::vector<int> g_tracedHits;          // and the entity each hit
bool g_recording;
// Set, the client trace answers each call with the recorded frame's result
// in turn instead of tracing, so that a frame costs only its own work.
bool g_answerFromRecord;
size_t g_nextRecorded;

// The client trace as the client game's row answers it.
void ServerTrace(const Vec3 &start, const Vec3 &end, int passEntIndex, TraceResult *tr)
{
    const Vec3 point = {0, 0, 0};
    G_TraceCapsule(tr, start, point, point, end, passEntIndex, G_LOCATIONAL_CHILDREN_MASK);
}

// The entity a trace hit, as the client game's row answers it.
int HitEntity(const TraceResult &tr)
{
    return tr.hitType == CM_TRACE_HIT_ENTITY ? (int)tr.hitId : (int)AIM_ENTITY_NONE;
}

// The segments of a frame traced alone, each result read as the frame's
// trace reads it (its fraction and the entity hit).
void ReplayTraces()
{
    for (const TracedSegment &seg : g_traced)
    {
        TraceResult tr;
        ServerTrace(seg.start, seg.end, seg.passEntIndex, &tr);
        benchmark::DoNotOptimize(tr.fraction);
        benchmark::DoNotOptimize(HitEntity(tr));
    }
}

// The entity with its aim tag, as a client game that has the tag at hand
// gives it as it reads the entity.
const AimEntity *GetEntity(int, int entIndex)
{
    if (entIndex < 0 || entIndex > TARGETS)
        return nullptr;
    AimEntity &e = g_ents[entIndex];
    e.aimTag = Vec3Add(e.origin, Vec3{0, 0, 60});
    e.aimTagKnown = entIndex != TARGETS;
    return &e;
}
bool GetTagPos(int, int entIndex, const char *, Vec3 *out)
{
    *out = Vec3Add(g_ents[entIndex].origin, Vec3{0, 0, 60});
    return true;
}
// The sight trace, and what it gave: its fraction and the entity it hit.
void SightTrace(const Vec3 &start, const Vec3 &end, int passEntIndex, float *fraction, int *hitEntIndex)
{
    if (g_answerFromRecord)
    {
        // Round the record without a division, which would be the bench's own work.
        if (g_nextRecorded >= g_tracedFractions.size())
            g_nextRecorded = 0;
        const size_t i = g_nextRecorded++;
        *fraction = g_tracedFractions[i];
        *hitEntIndex = g_tracedHits[i];
        return;
    }
    TraceResult tr;
    ServerTrace(start, end, passEntIndex, &tr);
    *fraction = tr.fraction;
    *hitEntIndex = HitEntity(tr);
    if (g_recording)
    {
        g_traced.push_back({start, end, passEntIndex});
        g_tracedFractions.push_back(tr.fraction);
        g_tracedHits.push_back(*hitEntIndex);
    }
}
// As the client game's row answers it: the entities' brush models are not
// met by a blocked ray, and no smoke.
void Sight(int, const Vec3 &start, int passEntIndex, const AimSightQuery *queries, int count, float *fractions)
{
    for (int i = 0; i < count; ++i)
    {
        float fraction;
        int hit;
        SightTrace(start, queries[i].end, passEntIndex, &fraction, &hit);
        fractions[i] = AimSight_TraceReaches(fraction, hit, queries[i].entIndex) ? 1.0f : 0.0f;
    }
}
const PlayerState *GetPlayerState(int)
{
    return &g_ps;
}
void Placement(int, float *scaleX, float *scaleY, float *realWidth, float *realHeight)
{
    *scaleX = 2.0f;
    *scaleY = 2.0f;
    *realWidth = 1280.0f;
    *realHeight = 960.0f;
}
bool GamepadInUse(int)
{
    return true;
}
const AimAssistClient kRow = {GetEntity, GetTagPos, Sight, GetPlayerState, Placement, GamepadInUse, "j_spine4"};

const Vec3 kView = {0, 0, 60};
const float kTanY = 0.4777f;

void Setup()
{
    static bool built;
    if (built)
        return;
    built = true;
    benchgame::StartCoreWithScriptStrings();
    benchworld::LoadSampleWorld(HALF_WORLD, &mapFile);
    benchgame::ResetEntityPool();
    CM_SetTraceThreadSlot(0);

    AimAssist_SetClient(&kRow);
    AimAssist_RegisterDvars();
    AimTarget_Init(0);
    AimAssist_Reset(0);
    for (int i = 0; i < AIM_INPUT_GRAPH_COUNT; ++i)
    {
        GraphFloat *graph = AimAssist_GetInputGraph(i);
        graph->knotCount = 2;
        graph->knots[1][0] = 1.0f;
        graph->knots[1][1] = 1.0f;
        graph->scale = 1.0f;
    }
    // Targets spread in the cone ahead, within and beyond 300 units.
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> dist(150.0f, 2500.0f), side(-0.08f, 0.08f);
    for (int i = 0; i < TARGETS; ++i)
    {
        AimEntity &e = g_ents[i];
        float d = dist(rng);
        e.entIndex = i;
        e.kind = AIM_ENT_ACTOR;
        e.hostile = true;
        e.origin = {d, d * side(rng), 0};
        e.prevOrigin = Vec3Add(e.origin, Vec3{0, 2, 0});
        e.prevSnapTime = 0;
        e.snapTime = 50;
        AnglesToAxis(Vec3{0, 0, 0}, e.axis);
    }
    g_ents[TARGETS].entIndex = TARGETS;
    g_ps.clientNum = TARGETS;
    // The local player holds a rifle whose assist reaches 3,000 units, past
    // the farthest target: the "none" weapon's range of 0 would leave the
    // frame without a target to slow down on or lock on to.
    static WeaponDef none, rifle;
    none.internalName = "none";
    rifle.internalName = "rifle";
    rifle.aimAssistRange = 3000.0f;
    rifle.aimAssistRangeAds = 3000.0f;
    bg_weaponTable.defs[0] = &none;
    bg_weaponTable.defs[1] = &rifle;
    bg_weaponTable.count = 1;
    g_ps.weapon = 1;
    g_ps.eFlags = 0x300;   // on a turret: slowdown applies without ammunition
}

// Traces answered from the record, from its first, or traced.
void AnswerFromRecord(bool on)
{
    g_answerFromRecord = on;
    g_nextRecorded = 0;
}

// The aim-target pass of a frame: every entity, then the list published.
void TargetPass()
{
    for (int i = 0; i < TARGETS; ++i)
        AimTarget_ProcessEntity(0, i, kView, Vec3{1, 0, 0});
    AimTarget_UpdateClientList(0);
}

void AimFrame()
{
    TargetPass();
    AimAssist_UpdateScreenTargets(0, kView, Vec3{0, 0, 0}, kTanY * 4.0f / 3.0f, kTanY);
    AimInput in = {};
    in.deltaTime = 0.016f;
    in.yawAxis = 0.6f;
    in.pitchAxis = 0.1f;
    in.ps = &g_ps;
    AimOutput out = {};
    AimAssist_UpdateGamepadInput(&in, &out);
    benchmark::DoNotOptimize(out);
}

// Records the sight traces one frame makes, and checks that every frame
// makes those same traces and that they are not all trivially clear.
bool RecordFrameTraces(benchmark::State &state)
{
    Setup();
    g_recording = true;
    g_traced.clear();
    g_tracedFractions.clear();
    g_tracedHits.clear();
    AimFrame();
    std::vector<TracedSegment> first = g_traced;
    g_traced.clear();
    g_tracedFractions.clear();
    g_tracedHits.clear();
    AimFrame();
    g_recording = false;
    if (g_traced.size() != first.size() || memcmp(g_traced.data(), first.data(), first.size() * sizeof(first[0])) != 0)
    {
        state.SkipWithError("the frame's traces change from frame to frame");
        return false;
    }
    if (g_traced.size() < (size_t)TARGETS / 2)
    {
        state.SkipWithError("the frame makes fewer traces than it has targets");
        return false;
    }
    const AimAssistState *aim = AimAssist_GetState(0);
    if (!aim->slowdownFound && aim->lockOnEnt == AIM_ENTITY_NONE)
    {
        state.SkipWithError("the frame finds no target to slow down on or lock on to");
        return false;
    }
    return true;
}

void BM_AimAssistFrame(benchmark::State &state)
{
    if (!RecordFrameTraces(state))
        return;
    state.counters["traces"] = (double)g_traced.size();
    state.counters["targets"] = (double)AimAssist_GetState(0)->screenTargetCount;
    state.counters["slowdown_ent"] = (double)AimAssist_GetState(0)->slowdownEnt;
    state.counters["lockon_ent"] = (double)AimAssist_GetState(0)->lockOnEnt;
    for (auto _ : state)
        AimFrame();
}
BENCHMARK(BM_AimAssistFrame);

// The frame's own work: the same frame with each trace answered by the
// recorded result, so what it costs beyond its traces. It must pick the same
// targets as the traced frame.
void BM_AimAssistFrameOwnWork(benchmark::State &state)
{
    if (!RecordFrameTraces(state))
        return;
    const AimAssistState traced = *AimAssist_GetState(0);
    AnswerFromRecord(true);
    for (auto _ : state)
        AimFrame();
    AnswerFromRecord(false);
    const AimAssistState *own = AimAssist_GetState(0);
    if (own->screenTargetCount != traced.screenTargetCount || own->slowdownEnt != traced.slowdownEnt ||
        own->lockOnEnt != traced.lockOnEnt)
        state.SkipWithError("answered from the record, the frame picks other targets");
    state.counters["targets"] = (double)own->screenTargetCount;
}
BENCHMARK(BM_AimAssistFrameOwnWork);

// Whether one replay of the frame's segments gives the frame's results.
bool ReplayGivesTheFramesResults(benchmark::State &state)
{
    for (size_t i = 0; i < g_traced.size(); ++i)
    {
        TraceResult tr;
        ServerTrace(g_traced[i].start, g_traced[i].end, g_traced[i].passEntIndex, &tr);
        if (tr.fraction != g_tracedFractions[i] || HitEntity(tr) != g_tracedHits[i])
        {
            state.SkipWithError("a replayed trace differs from the frame's");
            return false;
        }
    }
    return true;
}

// The same segments through the same world, each result read as the frame's
// trace reads it. Before timing, one replay must give the frame's results.
void BM_AimAssistTracesAlone(benchmark::State &state)
{
    if (!RecordFrameTraces(state) || !ReplayGivesTheFramesResults(state))
        return;
    for (auto _ : state)
        ReplayTraces();
    state.counters["traces"] = (double)g_traced.size();
}
BENCHMARK(BM_AimAssistTracesAlone);

// The ratios as medians over rounds that run 20 frames and 20 replays of
// their traces back to back, which of the two first alternating with the
// round (bench_stats.h), and then 20 frames answered from the record, so that
// a change of the machine's load between the cases above does not move them.
// The replay must give the frame's results here too.
void BM_AimAssistFramePaired(benchmark::State &state)
{
    if (!RecordFrameTraces(state) || !ReplayGivesTheFramesResults(state))
        return;
    const int rounds = 20;
    std::vector<double> frameRatios, ownRatios, frameTimes, traceTimes, ownTimes;
    int round = 0;
    for (auto _ : state)
    {
        double frames = 0.0, traces = 0.0;
        BenchTimePairedRound(
            round++,
            []
            {
                for (int k = 0; k < rounds; ++k)
                    AimFrame();
            },
            []
            {
                for (int k = 0; k < rounds; ++k)
                    ReplayTraces();
            },
            &frames, &traces);
        const auto start = std::chrono::steady_clock::now();
        AnswerFromRecord(true);
        for (int k = 0; k < rounds; ++k)
            AimFrame();
        AnswerFromRecord(false);
        const double own = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        frameRatios.push_back(frames / traces);
        ownRatios.push_back(own / traces);
        frameTimes.push_back(frames * 1e9 / rounds);
        traceTimes.push_back(traces * 1e9 / rounds);
        ownTimes.push_back(own * 1e9 / rounds);
    }
    state.counters["frame/traces"] = BenchMedian(frameRatios);
    state.counters["own_work/traces"] = BenchMedian(ownRatios);
    // Each side's median time of one frame, in nanoseconds.
    state.counters["frame_ns"] = BenchMedian(frameTimes);
    state.counters["traces_ns"] = BenchMedian(traceTimes);
    state.counters["own_work_ns"] = BenchMedian(ownTimes);
    BenchLabelAim(state, "frame/traces", BenchMedian(frameRatios), 1.3, true);
}
BENCHMARK(BM_AimAssistFramePaired);
}   // namespace
namespace
{
void BM_AimPartTargets(benchmark::State &state)
{
    Setup();
    for (auto _ : state)
    {
        TargetPass();
    }
}
BENCHMARK(BM_AimPartTargets);
void BM_AimPartTargetsOwn(benchmark::State &state)
{
    if (!RecordFrameTraces(state))
        return;
    AnswerFromRecord(true);
    for (auto _ : state)
    {
        TargetPass();
    }
    AnswerFromRecord(false);
}
BENCHMARK(BM_AimPartTargetsOwn);
void BM_AimPartInput(benchmark::State &state)
{
    Setup();
    for (auto _ : state)
    {
        AimInput in = {};
        in.deltaTime = 0.016f;
        in.yawAxis = 0.6f;
        in.pitchAxis = 0.1f;
        in.ps = &g_ps;
        AimOutput out = {};
        AimAssist_UpdateGamepadInput(&in, &out);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_AimPartInput);
// The screen pass over the list a recorded frame published.
void BM_AimPartScreen(benchmark::State &state)
{
    if (!RecordFrameTraces(state))
        return;
    for (auto _ : state)
        AimAssist_UpdateScreenTargets(0, kView, Vec3{0, 0, 0}, kTanY * 4.0f / 3.0f, kTanY);
}
BENCHMARK(BM_AimPartScreen);
// The same in the four-lane form, which every processor has (the one above
// takes eight targets at a time where the processor has the wide registers).
void BM_AimPartScreenNarrow(benchmark::State &state)
{
    if (!RecordFrameTraces(state))
        return;
    AimAssist_SetWideScreenPass(false);
    for (auto _ : state)
        AimAssist_UpdateScreenTargets(0, kView, Vec3{0, 0, 0}, kTanY * 4.0f / 3.0f, kTanY);
    AimAssist_SetWideScreenPass(true);
}
BENCHMARK(BM_AimPartScreenNarrow);

// The frames above repeat, so both lists keep the last frame's order. Here
// the order changes every frame, and each list is counted afresh: the view
// turns one way and back (the screen list), and two targets change places
// (the aim-target list, its traces answered from the record).
void BM_AimPartScreenTurning(benchmark::State &state)
{
    if (!RecordFrameTraces(state))
        return;
    int frame = 0;
    for (auto _ : state)
        AimAssist_UpdateScreenTargets(0, kView, Vec3{0, (frame++ & 1) ? 1.5f : -1.5f, 0}, kTanY * 4.0f / 3.0f, kTanY);
}
BENCHMARK(BM_AimPartScreenTurning);
void SwapFirstTargets()
{
    std::swap(g_ents[0].origin, g_ents[1].origin);
    std::swap(g_ents[0].prevOrigin, g_ents[1].prevOrigin);
}
void BM_AimPartTargetsOwnReordered(benchmark::State &state)
{
    if (!RecordFrameTraces(state))
        return;
    AnswerFromRecord(true);
    for (auto _ : state)
    {
        SwapFirstTargets();
        TargetPass();
    }
    AnswerFromRecord(false);
    if (((int)state.iterations() & 1) != 0)
        SwapFirstTargets();
}
BENCHMARK(BM_AimPartTargetsOwnReordered);
}

// The engine, the sample world and aim assist start before any case runs: the
// fire manager's case expects the core services started by its host program.
int main(int argc, char **argv)
{
    Setup();
    return BenchRunAll(argc, argv);
}
