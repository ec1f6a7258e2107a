// The client side's shared per-frame work. Aim assist: one frame of a local
// client with 64 targets (the aim-target pass with its sight traces through
// the sample world, the screen targets and one gamepad command), beside the
// same sight traces replayed alone; the aim is at most 1.3 times the traces.
#include <benchmark/benchmark.h>

#include <string.h>

#include <random>
#include <vector>

#include "collision/cm_local.h"
#include "core/core.h"
#include "gameshared/bg_aim_assist_local.h"
#include "gameshared/gameshared.h"
#include "script/script.h"

#include "bench/bench_engine_start.h"
#include "bench/bench_sample_world.h"

namespace
{
std::vector<uint8_t> mapFile;
const float HALF_WORLD = 4096;
const int TARGETS = 64;

AimEntity g_ents[TARGETS + 1];   // the last one is the local player
PlayerState g_ps;
std::vector<std::pair<Vec3, Vec3>> g_traced;   // the sight traces of a frame
bool g_recording;

bool GetEntity(int, int entIndex, AimEntity *out)
{
    if (entIndex < 0 || entIndex > TARGETS)
        return false;
    *out = g_ents[entIndex];
    return true;
}
bool GetTagPos(int, int entIndex, const char *, Vec3 *out)
{
    *out = Vec3Add(g_ents[entIndex].origin, Vec3{0, 0, 60});
    return true;
}
void Trace(int, const Vec3 &start, const Vec3 &end, int, AimTraceResult *out)
{
    if (g_recording)
        g_traced.push_back({start, end});
    TraceResult tr;
    CM_ClearTraceResult(&tr);
    CM_BoxTrace(&tr, start, end, Vec3{0, 0, 0}, Vec3{0, 0, 0}, 0, 1);
    out->fraction = tr.fraction;
    out->hitEntIndex = 1022;
}
bool TraceEntityModel(int, int, const Vec3 &, const Vec3 &)
{
    return false;
}
float Visibility(int, const Vec3 &, const Vec3 &)
{
    return 1.0f;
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
const AimAssistClient kRow = {GetEntity, GetTagPos, Trace, TraceEntityModel, Visibility,
                              GetPlayerState, Placement, GamepadInUse, "j_spine4"};

const Vec3 kView = {0, 0, 60};
const float kTanY = 0.4777f;

void Setup()
{
    static bool built;
    if (built)
        return;
    built = true;
    benchstart::StartCore();
    Dvar_SetBool(useFastFile, false);
    Com_InitHunkMemoryOfSize(8 << 20);
    Scr_InitStrings(0);
    benchworld::LoadSampleWorld(HALF_WORLD, &mapFile);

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
    g_ps.weapon = 0;
    g_ps.eFlags = 0x300;   // on a turret: slowdown applies without ammunition
}

void AimFrame()
{
    for (int i = 0; i < TARGETS; ++i)
        AimTarget_ProcessEntity(0, i, kView, Vec3{1, 0, 0});
    AimTarget_UpdateClientList(0);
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

void BM_AimAssistFrame(benchmark::State &state)
{
    Setup();
    g_recording = true;
    g_traced.clear();
    AimFrame();
    g_recording = false;
    state.counters["traces"] = (double)g_traced.size();
    state.counters["targets"] = (double)AimAssist_GetState(0)->screenTargetCount;
    for (auto _ : state)
        AimFrame();
}
BENCHMARK(BM_AimAssistFrame);

void BM_AimAssistTracesAlone(benchmark::State &state)
{
    Setup();
    g_recording = true;
    g_traced.clear();
    AimFrame();
    g_recording = false;
    for (auto _ : state)
    {
        for (const auto &seg : g_traced)
        {
            TraceResult tr;
            CM_ClearTraceResult(&tr);
            CM_BoxTrace(&tr, seg.first, seg.second, Vec3{0, 0, 0}, Vec3{0, 0, 0}, 0, 1);
            benchmark::DoNotOptimize(tr.fraction);
        }
    }
    state.counters["traces"] = (double)g_traced.size();
}
BENCHMARK(BM_AimAssistTracesAlone);
}   // namespace
namespace
{
void BM_AimPartTargets(benchmark::State &state)
{
    Setup();
    for (auto _ : state)
    {
        for (int i = 0; i < TARGETS; ++i)
            AimTarget_ProcessEntity(0, i, kView, Vec3{1, 0, 0});
        AimTarget_UpdateClientList(0);
    }
}
BENCHMARK(BM_AimPartTargets);
void BM_AimPartScreen(benchmark::State &state)
{
    Setup();
    for (auto _ : state)
        AimAssist_UpdateScreenTargets(0, kView, Vec3{0, 0, 0}, kTanY * 4.0f / 3.0f, kTanY);
}
BENCHMARK(BM_AimPartScreen);
}
