// The sun's and the coronas' query bookkeeping of one view on the recording
// fake of Direct3D 9 (call log off, no materials, so nothing is drawn): the
// sun's query slot read and issued, and 32 corona slots (16 active and 16
// candidates, all fully visible) read, faded and issued. Budget: 0.05 ms a
// frame for our own work. The fake's query calls are no cheap stand-in for a
// driver's (each one takes a lock and formats its log line, logged or not),
// so each iteration also makes the same query calls the frame made, counted
// from the call log of one frame, on the same queries without our
// bookkeeping: "device_us" is their time, "ours_us" the frame's less theirs,
// held against the budget ("budget" is their ratio; "aim met" / "NOT MET"
// in the label). Its peer is
// the same frame with a world that has no corona lights, the passes' fixed
// cost. With VRN_BENCH_SAMPLES set the run leaves a sampling profile
// (bench/bench_sampler.h).
#include <benchmark/benchmark.h>

#include <windows.h>

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bench/bench_sampler.h"
#include "core/core.h"
#include "renderer/backend/rb_frame.h"
#include "renderer/backend/rb_sun_local.h"
#include "renderer/device/r_dvars.h"
#include "renderer/material/r_material_build_local.h"
#include "tests/support/fake_d3d9.h"

namespace
{
const int kLights = 32;

struct QueryBench
{
    IDirect3DDevice9 *device = nullptr;
    GfxWorld world = {};
    std::vector<CoronaLight> lights;
    GfxViewParms view = {};
};

QueryBench &Bench()
{
    static QueryBench bench;
    if (bench.device)
        return bench;
    if (!Dvar_IsInitialized())
        Dvar_Init();
    R_RegisterDvars();
    faked3d::Reset();
    faked3d::SetCallLog(false);
    faked3d::GetScript().occlusionPixels = 100;
    bench.device = faked3d::NewDevice();
    r_dx.device = bench.device;
    gfxCmdBufState.prim.device = bench.device;
    r_dx.framesInFlight = 2;
    r_rendererParams.localClientCount = 1;
    R_CreateSunQueries();
    R_CreateCoronaQueries();
    r_sunCalibratedPixels = 256;

    bench.lights.assign(kLights, CoronaLight{{100.0f, 0.0f, 0.0f}, 5.0f, {1.0f, 1.0f, 1.0f}, 1.0f});
    bench.world.sun.hasSun = 1;
    bench.world.sun.sunDirection[0] = 1.0f;
    GfxMatrix &m = bench.view.viewProjectionMatrix;
    m.m[1][0] = 1.0f;
    m.m[2][1] = 1.0f;
    m.m[0][2] = 0.5f;
    m.m[0][3] = 1.0f;
    bench.view.axis[0][0] = 1.0f;
    R_SetCurrentWorldForTest(&bench.world);
    return bench;
}

void Frame(QueryBench &bench)
{
    gfxCmdBufSourceState.sceneDef.time += 10;
    gfxCmdBufSourceState.viewParms = &bench.view;
    RB_QuerySunVisibility(0);
    gfxCmdBufSourceState.viewParms = &bench.view;
    RB_DrawCoronas(0);
    ++rb_frame.backEndFrameCount;
}

double Seconds()
{
    static LARGE_INTEGER frequency;
    if (!frequency.QuadPart)
        QueryPerformanceFrequency(&frequency);
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return (double)now.QuadPart / (double)frequency.QuadPart;
}

// The query calls of one frame, by kind, from the fake's call log; any other
// call is listed in `others`.
struct FrameCalls
{
    int issues = 0;
    int reads = 0;
    std::string others;
};

FrameCalls CountFrameCalls(QueryBench &bench)
{
    faked3d::ClearCalls();
    faked3d::SetCallLog(true);
    Frame(bench);
    faked3d::SetCallLog(false);
    FrameCalls calls;
    for (const std::string &line : faked3d::Calls())
    {
        if (line.compare(0, 6, "Issue ") == 0)
            ++calls.issues;
        else if (line.compare(0, 8, "GetData ") == 0)
            ++calls.reads;
        else
            calls.others += (calls.others.empty() ? "" : ", ") + line;
    }
    faked3d::ClearCalls();
    return calls;
}

// The same calls on the device alone: reads of one query, then begin and end
// issues of another, as many as the frame made.
void ReplayCalls(const FrameCalls &calls, IDirect3DQuery9 *readQuery, IDirect3DQuery9 *issueQuery)
{
    for (int i = 0; i < calls.reads; ++i)
    {
        DWORD pixels = 0;
        readQuery->GetData(&pixels, sizeof(pixels), D3DGETDATA_FLUSH);
        benchmark::DoNotOptimize(pixels);
    }
    for (int i = 0; i < calls.issues; ++i)
        issueQuery->Issue(i & 1 ? D3DISSUE_END : D3DISSUE_BEGIN);
}

const double kBudgetUs = 50.0;

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

void BM_SunAndCoronaQueries(benchmark::State &state)
{
    QueryBench &bench = Bench();
    const bool withLights = state.range(0) != 0;
    bench.world.coronas = withLights ? bench.lights.data() : nullptr;
    bench.world.coronaCount = withLights ? kLights : 0;
    R_ResetCoronaState();
    R_ResetCoronaPassForTest();
    gfxCmdBufSourceState.renderTargetWidth = 640;
    gfxCmdBufSourceState.renderTargetHeight = 480;
    // Fill the 16 active slots (promoted after 200 ms) and 16 candidates.
    for (int i = 0; i < 60; ++i)
        Frame(bench);
    const CoronaState &coronas = r_coronaState[0];
    const int slots = coronas.activeCount + coronas.candidateCount;
    if (withLights && slots != 2 * R_CORONA_SLOTS)
        state.SkipWithError("the corona slots are not all in use");
    const FrameCalls calls = CountFrameCalls(bench);
    static int reported = -1;
    if (reported != (int)state.range(0))
    {
        reported = (int)state.range(0);
        fprintf(stderr, "lights %d: %d query reads and %d issues a frame%s%s\n", reported, calls.reads, calls.issues,
                calls.others.empty() ? "" : "; other calls: ", calls.others.c_str());
    }
    IDirect3DQuery9 *readQuery = r_coronaState[0].active[0].depthQueries[0];
    IDirect3DQuery9 *issueQuery = r_coronaState[0].active[0].totalQueries[0];
    if (!readQuery || !issueQuery)
    {
        state.SkipWithError("the corona queries were not made");
        return;
    }
    // Each side's figure is the median of its iterations, which a busy
    // machine's spikes do not move.
    std::vector<double> frameTimes, deviceTimes;
    for (auto _ : state)
    {
        const double t0 = Seconds();
        Frame(bench);
        const double t1 = Seconds();
        ReplayCalls(calls, readQuery, issueQuery);
        const double t2 = Seconds();
        state.SetIterationTime(t1 - t0);
        frameTimes.push_back(t1 - t0);
        deviceTimes.push_back(t2 - t1);
    }
    const double frame = Median(frameTimes) * 1e6, device = Median(deviceTimes) * 1e6, ours = frame - device;
    const int deviceCalls = calls.reads + calls.issues;
    state.counters["slots"] = slots;
    state.counters["calls"] = deviceCalls;
    state.counters["device_us"] = device;
    state.counters["perCall_us"] = deviceCalls ? device / deviceCalls : 0.0;
    state.counters["frame_us"] = frame;
    state.counters["ours_us"] = ours;
    state.counters["budget"] = ours / kBudgetUs;
    char label[64];
    snprintf(label, sizeof(label), "ours vs 0.05 ms: %s", ours <= kBudgetUs ? "aim met" : "NOT MET");
    state.SetLabel(label);
}
BENCHMARK(BM_SunAndCoronaQueries)->Arg(0)->Arg(1)->ArgNames({"lights"})->Unit(benchmark::kMicrosecond)->UseManualTime();
}   // namespace
