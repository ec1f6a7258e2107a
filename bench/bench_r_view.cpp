// The 3-D view's list drawing on the recording fake of Direct3D 9 (call log
// off), so the figures are the back end's own, not a driver's.
//
// Lit list batching: a lit list of 10,000 world surfaces over 50 materials,
// each surface on one of four lightmaps, in the order a level's surfaces are
// sorted (material, then lightmap). A draw goes on while the key continues
// and the lightmap stays, as the world tessellator merges; the counters
// "draws" (per frame) and "runs" (distinct consecutive (material, lightmap)
// runs) should be equal: the list walk neither splits nor merges a run.
// "batch" is the time of one R_DrawSurfList batch (material and technique
// choice, pass set-up and the tessellator call), the list's time divided by
// its batches.
#include <benchmark/benchmark.h>

#include <string.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "core/core.h"
#include "renderer/backend/rb_draw3d_local.h"
#include "renderer/device/r_dvars.h"
#include "renderer/material/r_material_registry_local.h"
#include "tests/support/fake_d3d9.h"

namespace
{
const int kSurfaces = 10000;
const int kMaterials = 50;
const int kLightmaps = 4;

struct ViewBench
{
    IDirect3DDevice9 *device = nullptr;
    std::vector<Material> materials;
    std::vector<TechniqueSet> sets;
    MaterialTechnique technique = {};
    std::vector<GfxDrawSurf> keys;
    std::vector<uint8_t> lightmaps;     // by surface index
    int runs = 0;
    std::unique_ptr<BackEndFrameData> frame;
    std::unique_ptr<GfxFrameDrawData> draw;
    GfxViewInfo *view = nullptr;
    int draws = 0;
    int batches = 0;
};

ViewBench *s_bench;

// One draw per run of continuing keys on one lightmap.
int CountingTess(const GfxTessContext *context)
{
    ViewBench &bench = *s_bench;
    const uint8_t lightmap = bench.lightmaps[R_DrawSurfIndex(context->info->drawSurfs[context->firstSurf])];
    int count = 1;
    while (RB_TessKeyContinues(context, context->firstSurf + count, R_DRAWSURF_LOW_FADE_MASK) &&
           bench.lightmaps[R_DrawSurfIndex(context->info->drawSurfs[context->firstSurf + count])] == lightmap)
        ++count;
    ++bench.draws;
    ++bench.batches;
    return count;
}

ViewBench &Bench()
{
    static ViewBench bench;
    if (bench.device)
        return bench;
    s_bench = &bench;
    if (!Dvar_IsInitialized())
        Dvar_Init();
    R_RegisterDvars();
    faked3d::Reset();
    faked3d::SetCallLog(false);
    bench.device = faked3d::NewDevice();
    gfxCmdBufState.prim.device = bench.device;
    R_SetTextureFilterTable();
    R_InitStateCache();

    bench.technique.name = "bench_lit";
    bench.technique.passCount = 1;
    bench.materials.resize(kMaterials);
    bench.sets.resize(kMaterials);
    std::vector<Material *> table;
    for (int i = 0; i < kMaterials; ++i)
    {
        Material &m = bench.materials[i];
        m.name = "bench_material";
        memset(m.stateBitsEntry, MTL_STATE_BITS_ENTRY_NONE, sizeof(m.stateBitsEntry));
        m.techniqueSet = &bench.sets[i];
        bench.sets[i].remappedTechniqueSet = &bench.sets[i];
        bench.sets[i].techniques[TECHNIQUE_LIT] = &bench.technique;
        table.push_back(&m);
    }
    Material_SetRegisteredList(table.data(), (int)table.size());

    // Surfaces sorted by material, then lightmap.
    std::mt19937 rng(78);
    std::vector<std::pair<int, int>> surfaces;
    for (int i = 0; i < kSurfaces; ++i)
        surfaces.push_back({(int)(rng() % kMaterials), (int)(rng() % kLightmaps)});
    std::sort(surfaces.begin(), surfaces.end());
    for (int i = 0; i < kSurfaces; ++i)
    {
        bench.keys.push_back(R_MakeDrawSurf(R_SURFTYPE_WORLD_TRIANGLES, surfaces[i].first, 0, 0, 0, 0, 0, i));
        bench.lightmaps.push_back((uint8_t)surfaces[i].second);
        if (i == 0 || surfaces[i] != surfaces[i - 1])
            ++bench.runs;
    }

    bench.frame.reset(new BackEndFrameData());
    bench.draw.reset(new GfxFrameDrawData());
    bench.frame->draw = bench.draw.get();
    for (uint8_t &t : bench.draw->litTechTable)
        t = TECHNIQUE_LIT;
    bench.view = &bench.draw->views[0];
    bench.view->sceneViewport = {0, 0, 640, 480};
    bench.view->frameData = bench.frame.get();
    bench.view->lists[R_VIEW_LIST_LIT] =
        GfxDrawSurfListInfo{bench.keys.data(), kSurfaces, TECHNIQUE_LIT, bench.view, 0, {}, nullptr, 1};
    static RB_TessFunc table15[R_SURFTYPE_COUNT];
    for (RB_TessFunc &f : table15)
        f = CountingTess;
    RB_SetTessTableForTest(table15);
    return bench;
}

void BM_LitListBatching(benchmark::State &state)
{
    ViewBench &bench = Bench();
    GfxCmdBufSourceState *source = new GfxCmdBufSourceState();
    bench.batches = 0;
    for (auto _ : state)
    {
        RB_InitCameraViewSource(bench.view, source);
        bench.draws = 0;
        R_DrawSurfList(&bench.view->lists[R_VIEW_LIST_LIT], source, &gfxCmdBufState);
    }
    if (bench.draws != bench.runs)
        state.SkipWithError("the lit list's draws differ from its (material, lightmap) runs");
    state.counters["draws"] = bench.draws;
    state.counters["runs"] = bench.runs;
    state.counters["batch"] =
        benchmark::Counter((double)bench.batches, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    delete source;
}
BENCHMARK(BM_LitListBatching)->Unit(benchmark::kMicrosecond);
}   // namespace
