// The post effects' full-screen passes on this machine's device (Wine on Mesa
// inside the test display) at 640 x 480, with the code zone's own materials
// and shaders, against one plain full-screen textured quad ("feedbackreplace"
// over the resolved scene). Each case is one view's RB_ApplyPostEffects with
// one effect asked for, up to the device having drawn it (an event query is
// waited for after each iteration, in the baseline too). The counter "draws"
// is the quads the effect draws; "perDraw" its time per quad, to set beside
// the plain quad's time (aim: at most 1.2 times). The scene copy before the
// effects is in the effect's time, as it is in a frame.
#include <benchmark/benchmark.h>

#include <windows.h>

#include <string.h>

#include <memory>
#include <string>

#include "bench/bench_database.h"
#include "bench/bench_input.h"
#include "core/core.h"
#include "renderer/backend/rb_post_local.h"
#include "renderer/device/r_dvars.h"
#include "renderer/material/r_material_local.h"
#include "renderer/r_image.h"

namespace
{
IDirect3DQuery9 *g_event;
int g_draws;

void CountDraw(const char *line)
{
    g_draws += strncmp(line, "draw ", 5) == 0;
}

bool StartEngine()
{
    static int started = -1;
    if (started >= 0)
        return started != 0;
    started = 0;
    BenchInitDatabaseServices(64 * 1024 * 1024);
    Com_InitDvars();  // "useFastFile": the materials come from the code zone
    // The code zone's font sheets are read from the game folder's archives.
    const std::string game = BenchGameFolder();
    Dvar_SetFromStringByName("fs_basepath", game.c_str(), DVAR_SOURCE_INTERNAL);
    Dvar_SetFromStringByName("fs_homepath", game.c_str(), DVAR_SOURCE_INTERNAL);
    FS_InitFilesystem();
    WNDCLASSA existing;
    if (!GetClassInfoA((HINSTANCE)Sys_GetInstanceHandle(), "Vrn-Ash", &existing))
        Sys_RegisterWindowClass();
    R_RegisterDvars();
    Dvar_SetFromStringByName("r_fullscreen", "0", DVAR_SOURCE_INTERNAL);
    Dvar_SetFromStringByName("r_customMode", "640x480", DVAR_SOURCE_INTERNAL);
    Dvar_SetFromStringByName("r_vsync", "0", DVAR_SOURCE_INTERNAL);
    BenchSpawnDatabase(BenchGameFolder().c_str());
    BenchLoadCommonZones();
    DB_WaitForLoader();
    Com_InitHunkMemoryOfSize(8 << 20);
    R_Init();
    if (!r_dx.device || FAILED(r_dx.device->CreateQuery(D3DQUERYTYPE_EVENT, &g_event)))
        return false;
    const Material *film = R_CodeMaterial("postfx_color");
    if (!film || !film->techniqueSet)
        return false;
    r_dx.device->BeginScene();
    started = 1;
    return true;
}

void WaitForDevice()
{
    g_event->Issue(D3DISSUE_END);
    while (g_event->GetData(nullptr, 0, D3DGETDATA_FLUSH) == S_FALSE)
    {
    }
}

// A full-display view at 640 x 480 on the scene target, nothing asked.
std::unique_ptr<GfxViewInfo> PlainView()
{
    std::unique_ptr<GfxViewInfo> view(new GfxViewInfo());
    view->sceneViewport = GfxViewport{0, 0, 640, 480};
    GfxViewEffects &fx = view->effects;
    fx.fullDisplay = 1;
    fx.zNear = 4.0f;
    for (int i = 0; i < 3; ++i)
        fx.film.darkTint[i] = fx.film.lightTint[i] = 1.0f;
    fx.film.contrast = 1.0f;
    return view;
}

void BeginView(GfxViewInfo *view)
{
    R_InitSourceState(&gfxCmdBufSourceState, &view->input, false);
    RB_ResetCmdBufState(&gfxCmdBufState);
    RB_SelectTarget(&gfxCmdBufSourceState, &gfxCmdBufState, R_RENDERTARGET_SCENE);
    gfxCmdBufSourceState.viewViewport = view->sceneViewport;
    gfxCmdBufSourceState.viewportDirty = true;
    // The view's depth pass leaves its float-Z image, which depth of field reads.
    R_SetCodeImageTexture(&gfxCmdBufSourceState, 20, gfxRenderTargets[R_RENDERTARGET_FLOAT_Z].image);
}

void BM_PlainFullScreenTexturedQuad(benchmark::State &state)
{
    if (!StartEngine())
    {
        state.SkipWithError("no device or no code materials");
        return;
    }
    std::unique_ptr<GfxViewInfo> view = PlainView();
    Material *material = R_CodeMaterial("feedbackreplace");
    for (auto _ : state)
    {
        BeginView(view.get());
        R_SetCodeImageTexture(&gfxCmdBufSourceState, TEXTURE_SRC_CODE_FEEDBACK,
                              gfxRenderTargets[R_RENDERTARGET_RESOLVED_SCENE].image);
        RB_DrawFullTargetQuadUnit(material);
        WaitForDevice();
    }
    state.counters["draws"] = 1;
    state.counters["perDraw"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate |
                                                          benchmark::Counter::kInvert);
}
BENCHMARK(BM_PlainFullScreenTexturedQuad)->Unit(benchmark::kMicrosecond)->UseRealTime();

typedef void (*AskEffect)(GfxViewEffects &fx);

void RunEffect(benchmark::State &state, AskEffect ask, const char *dvar, const char *value)
{
    if (!StartEngine())
    {
        state.SkipWithError("no device or no code materials");
        return;
    }
    std::unique_ptr<GfxViewInfo> view = PlainView();
    ask(view->effects);
    // The view's own film constants, as the scene code computes them.
    R_FilmConstants(&view->effects.film, true, view->input.consts[CONST_SRC_CODE_COLOR_BIAS],
                    view->input.consts[CONST_SRC_CODE_COLOR_TINT_BASE],
                    view->input.consts[CONST_SRC_CODE_COLOR_TINT_DELTA]);
    if (dvar)
        Dvar_SetFromStringByName(dvar, value, DVAR_SOURCE_INTERNAL);
    // The quads the effect draws, counted once without the device.
    g_draws = 0;
    BeginView(view.get());
    RB_SetPostTraceHookForTest(CountDraw);
    RB_ApplyPostEffects(view.get());
    RB_SetPostTraceHookForTest(nullptr);
    const int draws = g_draws;
    for (auto _ : state)
    {
        BeginView(view.get());
        RB_ApplyPostEffects(view.get());
        WaitForDevice();
    }
    if (dvar)
        Dvar_Reset(Dvar_FindVar(dvar), DVAR_SOURCE_INTERNAL);
    if (!draws)
        state.SkipWithError("the effect drew nothing");
    state.counters["draws"] = draws;
    state.counters["perDraw"] = benchmark::Counter(draws, benchmark::Counter::kIsIterationInvariantRate |
                                                              benchmark::Counter::kInvert);
}

void Overlay(GfxOverlayEffect &overlay)
{
    overlay.active = 1;
    overlay.distortion0 = 0.02f;
    overlay.distortion1 = 1.0f;
    overlay.distortion2 = 0.5f;
    overlay.film = GfxFilmSet{{1.1f, 1.0f, 1.0f}, {1.3f, 1.3f, 1.1f}, 0.07f, 1.25f, 0.23f, 0, 0, {}};
}

void BM_FlameOverlay(benchmark::State &state)
{
    RunEffect(state, [](GfxViewEffects &fx) { Overlay(fx.flame); }, nullptr, nullptr);
}
BENCHMARK(BM_FlameOverlay)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_ElectricShockOverlay(benchmark::State &state)
{
    RunEffect(state, [](GfxViewEffects &fx) { Overlay(fx.electricShock); }, nullptr, nullptr);
}
BENCHMARK(BM_ElectricShockOverlay)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_TransporterOverlay(benchmark::State &state)
{
    RunEffect(state, [](GfxViewEffects &fx) { Overlay(fx.transporter); }, nullptr, nullptr);
}
BENCHMARK(BM_TransporterOverlay)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_Revive(benchmark::State &state)
{
    RunEffect(state,
              [](GfxViewEffects &fx) {
                  fx.revive.active = 1;
                  fx.revive.blurRadius = 6.4f;
                  fx.revive.edge = GfxReviveFilm{{0.93f, 0.95f, 0.94f}, {1, 1.03f, 1.02f}, 0.26f, 2.84f, 1.0f};
                  fx.revive.center = GfxReviveFilm{{0.98f, 1.01f, 0.97f}, {1.02f, 1, 0.99f}, 0.23f, 1.9f, 0.85f};
              },
              nullptr, nullptr);
}
BENCHMARK(BM_Revive)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_WaterSheeting(benchmark::State &state)
{
    RunEffect(state,
              [](GfxViewEffects &fx) { fx.water = GfxWaterSheeting{0.0014f, 4.44f, 0.065f, 0.0f, 0, 500, 2000, 1, {}}; },
              nullptr, nullptr);
}
BENCHMARK(BM_WaterSheeting)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_DepthOfField(benchmark::State &state)
{
    RunEffect(state, [](GfxViewEffects &fx) { fx.dof = GfxDepthOfField{2, 8, 10, 60, 1000, 7000, 6, 1.8f}; },
              nullptr, nullptr);
}
BENCHMARK(BM_DepthOfField)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_MotionBlurFilter(benchmark::State &state)
{
    RunEffect(state,
              [](GfxViewEffects &fx) {
                  fx.velocityBlur = 1.0f;
                  fx.motionBlur.direction[0] = 0.01f;
                  fx.motionBlur.magnitude = 0.5f;
              },
              "r_motionblur_enable", "1");
}
BENCHMARK(BM_MotionBlurFilter)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_MotionBlurRadial(benchmark::State &state)
{
    RunEffect(state,
              [](GfxViewEffects &fx) {
                  fx.motionBlur.radial = 1;
                  fx.motionBlur.radialSamples = 8.0f;
                  fx.motionBlur.radialHold = 1000;
              },
              "r_motionblur_enable", "1");
}
BENCHMARK(BM_MotionBlurRadial)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_Poison(benchmark::State &state)
{
    RunEffect(state, [](GfxViewEffects &fx) { fx.poisonAmount = 1.0f, fx.time = 1.5f; }, nullptr, nullptr);
}
BENCHMARK(BM_Poison)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_FilmGrade(benchmark::State &state)
{
    RunEffect(state, [](GfxViewEffects &fx) { fx.film.enable = 1, fx.film.invert = 1; }, nullptr, nullptr);
}
BENCHMARK(BM_FilmGrade)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_ScreenBlur(benchmark::State &state)
{
    RunEffect(state, [](GfxViewEffects &) {}, "r_blur", "8");
}
BENCHMARK(BM_ScreenBlur)->Unit(benchmark::kMicrosecond)->UseRealTime();
} // namespace
