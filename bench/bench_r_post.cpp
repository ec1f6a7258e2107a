// The post effects' full-screen passes on this machine's device (Wine on Mesa
// inside the test display) at 640 x 480, with the code zone's own materials
// and shaders, raced against plain full-screen textured quads
// ("feedbackreplace" over the resolved scene) in the same run.
//
// What is counted: "draws" are the device's draw calls in one view's
// RB_ApplyPostEffects with one effect asked for; "copies" its StretchRect
// calls (the scene copy into "$resolved_scene" before the effects, the
// blur's own copy, the Gaussian blur's shrink and stretch). A copy is no
// draw call but it is work, and the plain quad reads the resolved scene too,
// which is only there after the same copy; so the peer replays the effect's
// copies, call for call, and then draws one plain quad per draw the effect
// makes, each quad a pass of its own as each of the effect's draws is: an
// effect's draw reads what the draw before it wrote, so it goes to another
// target, and this software device finishes a target's draws (a barrier of
// its rasteriser threads, about as long as a plain quad) before it starts
// the next target's. The peer's quads go in turns to two full-size targets,
// the last to the scene as the effect's last draw goes; plain quads drawn
// one over another into a single target share one such finish, so they
// would time less than one plain quad each, and are timed apart for the
// record. Each iteration times the effect and the peer (in turns), then the
// copies alone, each up to the device having finished (an event query is
// waited for); each figure is the median over the iterations.
//
// "ratio" is the effect's time over the peer's (aim: at most 1.2; the label
// says "aim met" or "NOT MET"); "copy_us" is the copies' share of both,
// "perDraw_us" the effect's time less its copies per draw, beside "quad_us",
// the plain quad's. An effect of several draws also shows "oneTarget_us"
// and "oneTarget_ratio": the same copies and quads with every quad in the
// one target. "submit_us" and "peerSubmit_us" are each side's host time up
// to the wait: our code and the device calls it makes. The device calls of
// one run of each side are listed on the error stream, a profile for
// finding redundant state.
#include <benchmark/benchmark.h>

#include <windows.h>

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_database.h"
#include "bench/bench_input.h"
#include "bench/bench_stats.h"
#include "core/core.h"
#include "renderer/backend/rb_post_local.h"
#include "renderer/device/r_dvars.h"
#include "renderer/material/r_material_local.h"
#include "renderer/r_image.h"
#include "tests/support/real_device_window.h"

namespace
{
const int kFirstSlot = 3;
const int kSlots = 119;
const int kStretchRectSlot = 34;
const int kDrawPrimitiveSlot = 81;
const int kDrawIndexedPrimitiveSlot = 82;

// The names of the device's entries, by slot, for the profile.
// clang-format off
const char *const kSlotNames[kSlots] = {
    "QueryInterface", "AddRef", "Release", "TestCooperativeLevel", "GetAvailableTextureMem",
    "EvictManagedResources", "GetDirect3D", "GetDeviceCaps", "GetDisplayMode", "GetCreationParameters",
    "SetCursorProperties", "SetCursorPosition", "ShowCursor", "CreateAdditionalSwapChain", "GetSwapChain",
    "GetNumberOfSwapChains", "Reset", "Present", "GetBackBuffer", "GetRasterStatus", "SetDialogBoxMode",
    "SetGammaRamp", "GetGammaRamp", "CreateTexture", "CreateVolumeTexture", "CreateCubeTexture",
    "CreateVertexBuffer", "CreateIndexBuffer", "CreateRenderTarget", "CreateDepthStencilSurface", "UpdateSurface",
    "UpdateTexture", "GetRenderTargetData", "GetFrontBufferData", "StretchRect", "ColorFill",
    "CreateOffscreenPlainSurface", "SetRenderTarget", "GetRenderTarget", "SetDepthStencilSurface",
    "GetDepthStencilSurface", "BeginScene", "EndScene", "Clear", "SetTransform", "GetTransform",
    "MultiplyTransform", "SetViewport", "GetViewport", "SetMaterial", "GetMaterial", "SetLight", "GetLight",
    "LightEnable", "GetLightEnable", "SetClipPlane", "GetClipPlane", "SetRenderState", "GetRenderState",
    "CreateStateBlock", "BeginStateBlock", "EndStateBlock", "SetClipStatus", "GetClipStatus", "GetTexture",
    "SetTexture", "GetTextureStageState", "SetTextureStageState", "GetSamplerState", "SetSamplerState",
    "ValidateDevice", "SetPaletteEntries", "GetPaletteEntries", "SetCurrentTexturePalette",
    "GetCurrentTexturePalette", "SetScissorRect", "GetScissorRect", "SetSoftwareVertexProcessing",
    "GetSoftwareVertexProcessing", "SetNPatchMode", "GetNPatchMode", "DrawPrimitive", "DrawIndexedPrimitive",
    "DrawPrimitiveUP", "DrawIndexedPrimitiveUP", "ProcessVertices", "CreateVertexDeclaration",
    "SetVertexDeclaration", "GetVertexDeclaration", "SetFVF", "GetFVF", "CreateVertexShader", "SetVertexShader",
    "GetVertexShader", "SetVertexShaderConstantF", "GetVertexShaderConstantF", "SetVertexShaderConstantI",
    "GetVertexShaderConstantI", "SetVertexShaderConstantB", "GetVertexShaderConstantB", "SetStreamSource",
    "GetStreamSource", "SetStreamSourceFreq", "GetStreamSourceFreq", "SetIndices", "GetIndices",
    "CreatePixelShader", "SetPixelShader", "GetPixelShader", "SetPixelShaderConstantF", "GetPixelShaderConstantF",
    "SetPixelShaderConstantI", "GetPixelShaderConstantI", "SetPixelShaderConstantB", "GetPixelShaderConstantB",
    "DrawRectPatch", "DrawTriPatch", "DeletePatch", "CreateQuery"};
// clang-format on

// While a profile is taken every device entry from slot 3 on is wrapped by a
// thunk made at run time: "inc dword [count]; jmp dword [real]". The
// arguments and the result pass untouched whatever the entry's signature.
unsigned g_slotCounts[kSlots];
void *g_slotReal[kSlots];
uint8_t *g_thunks;
const int kThunkBytes = 12;

bool MakeThunks()
{
    if (g_thunks)
        return true;
    g_thunks = (uint8_t *)VirtualAlloc(nullptr, kSlots * kThunkBytes, MEM_COMMIT | MEM_RESERVE, PAGE_EXECUTE_READWRITE);
    if (!g_thunks)
        return false;
    for (int i = 0; i < kSlots; ++i)
    {
        uint8_t *code = g_thunks + i * kThunkBytes;
        const uint32_t count = (uint32_t)(uintptr_t)&g_slotCounts[i];
        const uint32_t real = (uint32_t)(uintptr_t)&g_slotReal[i];
        code[0] = 0xFF;   // inc dword [count]
        code[1] = 0x05;
        memcpy(code + 2, &count, 4);
        code[6] = 0xFF;   // jmp dword [real]
        code[7] = 0x25;
        memcpy(code + 8, &real, 4);
    }
    FlushInstructionCache(GetCurrentProcess(), g_thunks, kSlots * kThunkBytes);
    return true;
}

// One StretchRect call as the effect made it, to be made again by the peer.
struct CopyCall
{
    IDirect3DSurface9 *source;
    IDirect3DSurface9 *destination;
    RECT sourceRect, destinationRect;
    bool hasSourceRect, hasDestinationRect;
    D3DTEXTUREFILTERTYPE filter;
};

typedef HRESULT(WINAPI *StretchRectFn)(IDirect3DDevice9 *, IDirect3DSurface9 *, const RECT *, IDirect3DSurface9 *,
                                       const RECT *, D3DTEXTUREFILTERTYPE);
std::vector<CopyCall> g_copies;

HRESULT WINAPI RecordStretchRect(IDirect3DDevice9 *device, IDirect3DSurface9 *source, const RECT *sourceRect,
                                 IDirect3DSurface9 *destination, const RECT *destinationRect,
                                 D3DTEXTUREFILTERTYPE filter)
{
    ++g_slotCounts[kStretchRectSlot];
    CopyCall call = {source, destination, {}, {}, sourceRect != nullptr, destinationRect != nullptr, filter};
    if (sourceRect)
        call.sourceRect = *sourceRect;
    if (destinationRect)
        call.destinationRect = *destinationRect;
    g_copies.push_back(call);
    return ((StretchRectFn)g_slotReal[kStretchRectSlot])(device, source, sourceRect, destination, destinationRect,
                                                         filter);
}

bool SwapTable(IDirect3DDevice9 *device, bool wrap)
{
    void **table = *(void ***)device;
    DWORD old = 0;
    if (!VirtualProtect(&table[kFirstSlot], (kSlots - kFirstSlot) * sizeof(void *), PAGE_READWRITE, &old))
        return false;
    for (int i = kFirstSlot; i < kSlots; ++i)
    {
        if (wrap)
        {
            g_slotReal[i] = table[i];
            table[i] = i == kStretchRectSlot ? (void *)&RecordStretchRect : (void *)(g_thunks + i * kThunkBytes);
        }
        else
            table[i] = g_slotReal[i];
    }
    VirtualProtect(&table[kFirstSlot], (kSlots - kFirstSlot) * sizeof(void *), old, &old);
    return true;
}

// The device calls of one run of `run`, by slot; the copies it made are in g_copies.
template <typename Run> bool Profile(Run run, unsigned counts[kSlots])
{
    memset(g_slotCounts, 0, sizeof(g_slotCounts));
    g_copies.clear();
    if (!MakeThunks() || !SwapTable(r_dx.device, true))
        return false;
    run();
    SwapTable(r_dx.device, false);
    memcpy(counts, g_slotCounts, sizeof(g_slotCounts));
    return true;
}

std::string CallList(const unsigned counts[kSlots])
{
    std::string list;
    char item[64];
    for (int i = kFirstSlot; i < kSlots; ++i)
    {
        if (!counts[i])
            continue;
        snprintf(item, sizeof(item), "%s%s %u", list.empty() ? "" : ", ", kSlotNames[i], counts[i]);
        list += item;
    }
    return list;
}

int Draws(const unsigned counts[kSlots])
{
    return (int)(counts[kDrawPrimitiveSlot] + counts[kDrawIndexedPrimitiveSlot]);
}

IDirect3DQuery9 *g_event;

bool StartEngine()
{
    static int started = -1;
    if (started >= 0)
        return started != 0;
    started = 0;
    BenchInitDatabaseServices(64 * 1024 * 1024);
    Com_InitDvars();   // "useFastFile": the materials come from the code zone
    // The code zone's font sheets are read from the game folder's archives.
    const std::string game = BenchGameFolder();
    Dvar_SetFromStringByName("fs_basepath", game.c_str(), DVAR_SOURCE_INTERNAL);
    Dvar_SetFromStringByName("fs_homepath", game.c_str(), DVAR_SOURCE_INTERNAL);
    FS_InitFilesystem();
    RealDevice_PrepareWindow640();
    BenchSpawnDatabase(BenchGameFolder().c_str());
    BenchLoadCommonZones();
    DB_WaitForLoader();
    Com_InitHunkMemoryOfSize(8 << 20);
    R_Init();
    if (!r_dx.device || FAILED(r_dx.device->CreateQuery(D3DQUERYTYPE_EVENT, &g_event)))
        return false;
    const Material *film = R_CodeMaterial("postfx_color");
    if (!film || !film->techniqueSet || !R_CodeMaterial("feedbackreplace"))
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

double Seconds()
{
    static LARGE_INTEGER frequency;
    if (!frequency.QuadPart)
        QueryPerformanceFrequency(&frequency);
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return (double)now.QuadPart / (double)frequency.QuadPart;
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

// The peer's draws: plain full-screen quads over the resolved scene, into
// the scene target; with `ownPasses` each quad goes to the other of two
// full-size targets than the one before it, the last to the scene.
void PlainQuads(GfxViewInfo *view, int count, bool ownPasses = false)
{
    BeginView(view);
    Material *material = R_CodeMaterial("feedbackreplace");
    for (int i = 0; i < count; ++i)
    {
        if (ownPasses)
            RB_SelectTarget(&gfxCmdBufSourceState, &gfxCmdBufState,
                            ((count - 1 - i) & 1) ? R_RENDERTARGET_SAVED_SCREEN : R_RENDERTARGET_SCENE);
        R_SetCodeImageTexture(&gfxCmdBufSourceState, TEXTURE_SRC_CODE_FEEDBACK,
                              gfxRenderTargets[R_RENDERTARGET_RESOLVED_SCENE].image);
        RB_DrawFullTargetQuadUnit(material);
    }
}

void ReplayCopies(const std::vector<CopyCall> &copies)
{
    for (const CopyCall &c : copies)
        r_dx.device->StretchRect(c.source, c.hasSourceRect ? &c.sourceRect : nullptr, c.destination,
                                 c.hasDestinationRect ? &c.destinationRect : nullptr, c.filter);
}

const double kAim = 1.2;

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

void BM_PlainFullScreenTexturedQuad(benchmark::State &state)
{
    if (!StartEngine())
    {
        state.SkipWithError("no device or no code materials");
        return;
    }
    std::unique_ptr<GfxViewInfo> view = PlainView();
    unsigned counts[kSlots];
    if (!Profile([&] { PlainQuads(view.get(), 1); }, counts) || Draws(counts) != 1)
    {
        state.SkipWithError("the plain quad is not one draw");
        return;
    }
    static bool reported;
    if (!reported)
        fprintf(stderr, "BM_PlainFullScreenTexturedQuad calls: %s\n", CallList(counts).c_str());
    reported = true;
    for (auto _ : state)
    {
        PlainQuads(view.get(), 1);
        WaitForDevice();
    }
    state.counters["draws"] = 1;
}
BENCHMARK(BM_PlainFullScreenTexturedQuad)->Unit(benchmark::kMicrosecond)->UseRealTime();

// What one texture read costs by its kind, on this device: a plain quad
// reading one image through one sampler state against the peer's own quad
// (the resolved scene, the code sampler's point filter and wrap), in turns
// in one process so that the machine's load moves both alike. "ratio" is
// the kind's quad over the peer's; a kind at 1.0 costs what the peer's read
// does. The sampler byte is the material texture's: filter 1 point, 2
// linear; 0x60 clamps u and v.
struct ReadKind
{
    const char *name;
    GfxRenderTargetId target;   // R_RENDERTARGET_NONE: the built-in 1 x 1 grey
    uint8_t samplerByte;
};
const ReadKind kReadKinds[] = {
    {"scene point wrap (the peer's own)", R_RENDERTARGET_RESOLVED_SCENE, 0x01},
    {"scene point clamp", R_RENDERTARGET_RESOLVED_SCENE, 0x61},
    {"scene linear clamp", R_RENDERTARGET_RESOLVED_SCENE, 0x62},
    {"scene linear wrap", R_RENDERTARGET_RESOLVED_SCENE, 0x02},
    {"1x1 point clamp", R_RENDERTARGET_NONE, 0x61},
    {"1x1 linear clamp", R_RENDERTARGET_NONE, 0x62},
    {"float z point wrap", R_RENDERTARGET_FLOAT_Z, 0x01},
    {"post effect 0 point wrap", R_RENDERTARGET_POST_EFFECT_0, 0x01},
};

void QuadOfKind(GfxViewInfo *view, const ReadKind &kind)
{
    BeginView(view);
    const GfxImage *image =
        kind.target == R_RENDERTARGET_NONE ? r_builtInImages.gray : gfxRenderTargets[kind.target].image;
    gfxCmdBufSourceState.input.codeImageSamplerStates[TEXTURE_SRC_CODE_FEEDBACK] = kind.samplerByte;
    R_SetCodeImageTexture(&gfxCmdBufSourceState, TEXTURE_SRC_CODE_FEEDBACK, image);
    RB_DrawFullTargetQuadUnit(R_CodeMaterial("feedbackreplace"));
    gfxCmdBufSourceState.input.codeImageSamplerStates[TEXTURE_SRC_CODE_FEEDBACK] = 0;
}

// One draw raced against the peer's plain quad in turns in one process, so
// that the machine's load moves both alike; "<name>_us" is the draw's median,
// "peer_us" the quad's and "ratio" the one over the other.
template <typename Draw>
void RaceAgainstPlainQuad(benchmark::State &state, GfxViewInfo *view, const char *counter, Draw draw)
{
    std::vector<double> drawTimes, peerTimes;
    int round = 0;
    for (auto _ : state)
    {
        double drawTime = 0.0, peerTime = 0.0;
        BenchTimePairedRound(
            round++,
            [&]
            {
                draw();
                WaitForDevice();
            },
            [&]
            {
                PlainQuads(view, 1);
                WaitForDevice();
            },
            &drawTime, &peerTime);
        state.SetIterationTime(drawTime);
        drawTimes.push_back(drawTime);
        peerTimes.push_back(peerTime);
    }
    const double drawUs = Median(drawTimes) * 1e6, peerUs = Median(peerTimes) * 1e6;
    state.counters[counter] = drawUs;
    state.counters["peer_us"] = peerUs;
    state.counters["ratio"] = peerUs > 0.0 ? drawUs / peerUs : 0.0;
}

void BM_ReadKind(benchmark::State &state)
{
    if (!StartEngine())
    {
        state.SkipWithError("no device or no code materials");
        return;
    }
    const ReadKind &kind = kReadKinds[state.range(0)];
    std::unique_ptr<GfxViewInfo> view = PlainView();
    RaceAgainstPlainQuad(state, view.get(), "kind_us", [&] { QuadOfKind(view.get(), kind); });
    state.SetLabel(kind.name);
}
BENCHMARK(BM_ReadKind)
    ->DenseRange(0, (int)(sizeof(kReadKinds) / sizeof(kReadKinds[0])) - 1)
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime();

// What the screen blur's blend costs on this device: the blur's draw at full
// alpha ("feedbackblend" in white over the blur's quarter-size image) with
// the blend by the source's alpha of 1, and with blending left off as the
// blur draws it (the same pixels, which the post shaders' test compares),
// against the peer's own quad.
void BM_BlurBlend(benchmark::State &state)
{
    if (!StartEngine())
    {
        state.SkipWithError("no device or no code materials");
        return;
    }
    const bool blending = state.range(0) == 0;
    std::unique_ptr<GfxViewInfo> view = PlainView();
    RaceAgainstPlainQuad(state, view.get(), "draw_us",
                         [&]
                         {
                             BeginView(view.get());
                             R_SetCodeImageTexture(&gfxCmdBufSourceState, TEXTURE_SRC_CODE_FEEDBACK,
                                                   gfxRenderTargets[R_RENDERTARGET_POST_EFFECT_0].image);
                             Material *blend = R_CodeMaterial("feedbackblend");
                             RB_SetOpaqueSource(blending ? nullptr : blend);
                             RB_DrawFullTargetQuadUnit(blend);
                             RB_SetOpaqueSource(nullptr);
                         });
    state.SetLabel(blending ? "blending" : "blending left off");
}
BENCHMARK(BM_BlurBlend)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond)->UseManualTime();

typedef void (*AskEffect)(GfxViewEffects &fx);

void RunEffect(benchmark::State &state, const char *name, AskEffect ask, const char *dvar, const char *value)
{
    if (!StartEngine())
    {
        state.SkipWithError("no device or no code materials");
        return;
    }
    std::unique_ptr<GfxViewInfo> view = PlainView();
    std::unique_ptr<GfxViewInfo> peerView = PlainView();
    ask(view->effects);
    // The view's own film constants, as the scene code computes them.
    R_FilmConstants(&view->effects.film, true, view->input.consts[CONST_SRC_CODE_COLOR_BIAS],
                    view->input.consts[CONST_SRC_CODE_COLOR_TINT_BASE],
                    view->input.consts[CONST_SRC_CODE_COLOR_TINT_DELTA]);
    if (dvar)
        Dvar_SetFromStringByName(dvar, value, DVAR_SOURCE_INTERNAL);
    // One run of each side through the profile: the effect's draws and copies.
    unsigned effectCalls[kSlots], peerCalls[kSlots];
    const bool profiled = Profile(
        [&]
        {
            BeginView(view.get());
            RB_ApplyPostEffects(view.get());
        },
        effectCalls);
    const std::vector<CopyCall> copies = g_copies;
    const int draws = profiled ? Draws(effectCalls) : 0;
    if (!profiled || !Profile(
                         [&]
                         {
                             ReplayCopies(copies);
                             PlainQuads(peerView.get(), draws, true);
                         },
                         peerCalls))
    {
        if (dvar)
            Dvar_Reset(Dvar_FindVar(dvar), DVAR_SOURCE_INTERNAL);
        state.SkipWithError("the device's entries could not be wrapped for the count");
        return;
    }
    WaitForDevice();
    static std::string reported;
    if (reported != name)
    {
        reported = name;
        fprintf(stderr, "%s calls: %s\n  peer calls: %s\n", name, CallList(effectCalls).c_str(),
                CallList(peerCalls).c_str());
    }

    // Per iteration: the effect, the peer and the copies alone, in turns
    // that swap the first two every other time; each side's figure is the
    // median of its iterations, which a busy machine's spikes do not move.
    std::vector<double> effectTimes, peerTimes, copyTimes, oneTargetTimes, effectSubmits, peerSubmits;
    bool effectFirst = true;
    for (auto _ : state)
    {
        double effect = 0.0, effectSubmit = 0.0, peer = 0.0, peerSubmit = 0.0;
        for (int side = 0; side < 2; ++side)
        {
            const double t0 = Seconds();
            if ((side == 0) == effectFirst)
            {
                BeginView(view.get());
                RB_ApplyPostEffects(view.get());
                effectSubmit = Seconds() - t0;
                WaitForDevice();
                effect = Seconds() - t0;
            }
            else
            {
                ReplayCopies(copies);
                PlainQuads(peerView.get(), draws, true);
                peerSubmit = Seconds() - t0;
                WaitForDevice();
                peer = Seconds() - t0;
            }
        }
        effectFirst = !effectFirst;
        const double t2 = Seconds();
        ReplayCopies(copies);
        WaitForDevice();
        copyTimes.push_back(Seconds() - t2);
        if (draws > 1)
        {
            const double t3 = Seconds();
            ReplayCopies(copies);
            PlainQuads(peerView.get(), draws);
            WaitForDevice();
            oneTargetTimes.push_back(Seconds() - t3);
        }
        state.SetIterationTime(effect);
        effectTimes.push_back(effect);
        effectSubmits.push_back(effectSubmit);
        peerTimes.push_back(peer);
        peerSubmits.push_back(peerSubmit);
    }
    if (dvar)
        Dvar_Reset(Dvar_FindVar(dvar), DVAR_SOURCE_INTERNAL);
    if (!draws)
    {
        state.SkipWithError("the effect drew nothing");
        return;
    }
    const double effect = Median(effectTimes) * 1e6, peer = Median(peerTimes) * 1e6;
    const double copy = Median(copyTimes) * 1e6;
    const double ratio = peer > 0.0 ? effect / peer : 0.0;
    state.counters["draws"] = draws;
    state.counters["copies"] = (double)copies.size();
    state.counters["effect_us"] = effect;
    state.counters["peer_us"] = peer;
    state.counters["copy_us"] = copy;
    state.counters["perDraw_us"] = (effect - copy) / draws;
    state.counters["quad_us"] = (peer - copy) / draws;
    if (draws > 1)
    {
        const double oneTarget = Median(oneTargetTimes) * 1e6;
        state.counters["oneTarget_us"] = oneTarget;
        state.counters["oneTarget_ratio"] = oneTarget > 0.0 ? effect / oneTarget : 0.0;
    }
    // The host's side of each: our code and the calls it makes, up to the wait.
    state.counters["submit_us"] = Median(effectSubmits) * 1e6;
    state.counters["peerSubmit_us"] = Median(peerSubmits) * 1e6;
    state.counters["ratio"] = ratio;
    char label[96];
    snprintf(label, sizeof(label), "%d draw%s + %d cop%s vs the same: %s", draws, draws == 1 ? "" : "s",
             (int)copies.size(), copies.size() == 1 ? "y" : "ies", ratio <= kAim ? "aim met" : "NOT MET");
    state.SetLabel(label);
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
    RunEffect(
        state, "BM_FlameOverlay", [](GfxViewEffects &fx) { Overlay(fx.flame); }, nullptr, nullptr);
}
BENCHMARK(BM_FlameOverlay)->Unit(benchmark::kMicrosecond)->UseManualTime();

void BM_ElectricShockOverlay(benchmark::State &state)
{
    RunEffect(
        state, "BM_ElectricShockOverlay", [](GfxViewEffects &fx) { Overlay(fx.electricShock); }, nullptr, nullptr);
}
BENCHMARK(BM_ElectricShockOverlay)->Unit(benchmark::kMicrosecond)->UseManualTime();

void BM_TransporterOverlay(benchmark::State &state)
{
    RunEffect(
        state, "BM_TransporterOverlay", [](GfxViewEffects &fx) { Overlay(fx.transporter); }, nullptr, nullptr);
}
BENCHMARK(BM_TransporterOverlay)->Unit(benchmark::kMicrosecond)->UseManualTime();

void BM_Revive(benchmark::State &state)
{
    RunEffect(
        state, "BM_Revive",
        [](GfxViewEffects &fx)
        {
            fx.revive.active = 1;
            fx.revive.blurRadius = 6.4f;
            fx.revive.edge = GfxReviveFilm{{0.93f, 0.95f, 0.94f}, {1, 1.03f, 1.02f}, 0.26f, 2.84f, 1.0f};
            fx.revive.center = GfxReviveFilm{{0.98f, 1.01f, 0.97f}, {1.02f, 1, 0.99f}, 0.23f, 1.9f, 0.85f};
        },
        nullptr, nullptr);
}
BENCHMARK(BM_Revive)->Unit(benchmark::kMicrosecond)->UseManualTime();

void BM_WaterSheeting(benchmark::State &state)
{
    RunEffect(
        state, "BM_WaterSheeting",
        [](GfxViewEffects &fx) { fx.water = GfxWaterSheeting{0.0014f, 4.44f, 0.065f, 0.0f, 0, 500, 2000, 1, {}}; },
        nullptr, nullptr);
}
BENCHMARK(BM_WaterSheeting)->Unit(benchmark::kMicrosecond)->UseManualTime();

void BM_DepthOfField(benchmark::State &state)
{
    RunEffect(
        state, "BM_DepthOfField",
        [](GfxViewEffects &fx) { fx.dof = GfxDepthOfField{2, 8, 10, 60, 1000, 7000, 6, 1.8f}; }, nullptr, nullptr);
}
BENCHMARK(BM_DepthOfField)->Unit(benchmark::kMicrosecond)->UseManualTime();

void BM_MotionBlurFilter(benchmark::State &state)
{
    RunEffect(
        state, "BM_MotionBlurFilter",
        [](GfxViewEffects &fx)
        {
            fx.velocityBlur = 1.0f;
            fx.motionBlur.direction[0] = 0.01f;
            fx.motionBlur.magnitude = 0.5f;
        },
        "r_motionblur_enable", "1");
}
BENCHMARK(BM_MotionBlurFilter)->Unit(benchmark::kMicrosecond)->UseManualTime();

void BM_MotionBlurRadial(benchmark::State &state)
{
    RunEffect(
        state, "BM_MotionBlurRadial",
        [](GfxViewEffects &fx)
        {
            fx.motionBlur.radial = 1;
            fx.motionBlur.radialSamples = 8.0f;
            fx.motionBlur.radialHold = 1000;
        },
        "r_motionblur_enable", "1");
}
BENCHMARK(BM_MotionBlurRadial)->Unit(benchmark::kMicrosecond)->UseManualTime();

void BM_Poison(benchmark::State &state)
{
    RunEffect(
        state, "BM_Poison", [](GfxViewEffects &fx) { fx.poisonAmount = 1.0f, fx.time = 1.5f; }, nullptr, nullptr);
}
BENCHMARK(BM_Poison)->Unit(benchmark::kMicrosecond)->UseManualTime();

void BM_FilmGrade(benchmark::State &state)
{
    RunEffect(
        state, "BM_FilmGrade", [](GfxViewEffects &fx) { fx.film.enable = 1, fx.film.invert = 1; }, nullptr, nullptr);
}
BENCHMARK(BM_FilmGrade)->Unit(benchmark::kMicrosecond)->UseManualTime();

void BM_ScreenBlur(benchmark::State &state)
{
    RunEffect(
        state, "BM_ScreenBlur", [](GfxViewEffects &) {}, "r_blur", "8");
}
BENCHMARK(BM_ScreenBlur)->Unit(benchmark::kMicrosecond)->UseManualTime();
}   // namespace
