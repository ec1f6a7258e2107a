// The sun's and the coronas' query bookkeeping of one view on the recording
// fake of Direct3D 9 (call log off, no materials, so nothing is drawn): the
// sun's query slot read and issued, and 32 corona slots (16 active and 16
// candidates, all fully visible) read, faded and issued. Budget: 0.05 ms a
// frame; "budget" is the frame's share of it. Its peer is the same frame
// with a world that has no corona lights, the passes' fixed cost.
#include <benchmark/benchmark.h>

#include <vector>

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
    for (auto _ : state)
        Frame(bench);
    state.counters["slots"] = slots;
    state.counters["budget"] = benchmark::Counter((double)state.iterations() * 0.05e-3,
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SunAndCoronaQueries)->Arg(0)->Arg(1)->ArgNames({"lights"})->Unit(benchmark::kMicrosecond);
}   // namespace
