// The back end's frame pieces beside the plainest code that does the same
// visible work.
//
// State words: 10,000 random changes of the two render-state words applied
// through the state cache, against setting every render state of both words
// each time (R_ForceStateBits); the counter "deviceCalls" is the number of
// device calls per 10,000 changes, kept as a regression figure. And the cost
// of one R_SetStateBits0 call with a random word, in microseconds.
//
// Both run on the recording fake of Direct3D 9 with its call log off, so the
// figures are those of the cache, not of a driver.
//
// Empty frames: a frame of the frame drivers' order (begin, execution start,
// the screen projection, a clear, finish, end) handed to the Backend thread,
// which begins the scene, clears, ends the scene, waits for the previous
// frame's fence and presents; against a plain Direct3D 9 loop of BeginScene,
// Clear, EndScene and Present on the same kind of device (640 x 480 in a
// window, vsync off). Both run on this machine's device (Wine on Mesa inside
// the test display). The plain loop keeps the scene bracket: without it the
// loop is no faster on this device. It presents as fast as the device takes
// frames, while the engine keeps the CPU at most one frame ahead of the GPU.
#include <benchmark/benchmark.h>

#include <windows.h>
#include <d3d9.h>

#include <random>
#include <vector>

#include "core/core.h"
#include "renderer/device/r_dvars.h"
#include "renderer/r_backend_local.h"
#include "renderer/r_local.h"
#include "tests/support/bare_materials.h"
#include "tests/support/dev_font_source.h"
#include "tests/support/fake_d3d9.h"
#include "tests/support/real_device_window.h"

namespace
{
const int kChanges = 10000;

// The fake's own device, and the random words of every run.
struct StateBench
{
    IDirect3DDevice9 *device = nullptr;
    std::vector<uint32_t> words0;
    std::vector<uint32_t> words1;
};

StateBench &Bench()
{
    static StateBench bench;
    if (bench.device)
        return bench;
    if (!Dvar_IsInitialized())
        Dvar_Init();
    R_RegisterDvars();
    faked3d::Reset();
    bench.device = faked3d::NewDevice();
    gfxCmdBufState.prim.device = bench.device;
    R_SetTextureFilterTable();
    R_InitStateCache();
    // Words as passes give them: a few blend modes, alpha tests, culls,
    // depth modes and stencil uses, drawn at random.
    std::mt19937 rng(20261231);
    const uint32_t blends[] = {0, 0x122, 0x165, 0x1065 | 0x01650000, 0x222};
    const uint32_t alpha[] = {0x800, 0x1000, 0x3000};
    const uint32_t culls[] = {0x4000, 0x8000, 0xC000};
    const uint32_t depths[] = {0x2, 0x4 | 0x1, 0xC | 0x1, 0xC, 0x8};
    const uint32_t offsets[] = {0, 0, 0, 0x20, 0x30};
    const uint32_t stencils[] = {0, 0, 0, 0x40 | (2u << 8) | (7u << 17), 0xC0 | (2u << 8) | (6u << 20) | (1u << 29)};
    for (int i = 0; i < kChanges; ++i)
    {
        bench.words0.push_back(0x18000000 | blends[rng() % 5] | alpha[rng() % 3] | culls[rng() % 3]);
        bench.words1.push_back(depths[rng() % 5] | offsets[rng() % 5] | stencils[rng() % 5]);
    }
    return bench;
}

// One pass over the words: through the cache, or every state each time.
void ApplyAll(const StateBench &bench, bool cached)
{
    for (int i = 0; i < kChanges; ++i)
    {
        if (cached)
        {
            R_SetStateBits0(&gfxCmdBufState, bench.words0[i]);
            R_SetStateBits1(&gfxCmdBufState, bench.words1[i]);
        }
        else
        {
            R_ForceStateBits(&gfxCmdBufState, bench.words0[i], bench.words1[i]);
        }
    }
}

// Device calls of one pass over the words, counted from the fake's log.
int CountCalls(bool cached)
{
    StateBench &bench = Bench();
    R_InitStateCache();
    faked3d::SetCallLog(true);
    faked3d::ClearCalls();
    ApplyAll(bench, cached);
    int calls = (int)faked3d::Calls().size();
    faked3d::SetCallLog(false);
    faked3d::ClearCalls();
    return calls;
}

void RunStateChanges(benchmark::State &state, bool cached)
{
    StateBench &bench = Bench();
    int calls = CountCalls(cached);
    for (auto _ : state)
    {
        ApplyAll(bench, cached);
    }
    state.counters["deviceCalls"] = calls;
}

void BM_StateChangesThroughTheCache(benchmark::State &state)
{
    RunStateChanges(state, true);
}
BENCHMARK(BM_StateChangesThroughTheCache)->Unit(benchmark::kMicrosecond);

void BM_StateChangesSettingEveryState(benchmark::State &state)
{
    RunStateChanges(state, false);
}
BENCHMARK(BM_StateChangesSettingEveryState)->Unit(benchmark::kMicrosecond);

void BM_SetStateBits0(benchmark::State &state)
{
    StateBench &bench = Bench();
    R_InitStateCache();
    faked3d::SetCallLog(false);
    int i = 0;
    for (auto _ : state)
    {
        R_SetStateBits0(&gfxCmdBufState, bench.words0[i]);
        i = (i + 1) % kChanges;
    }
}
BENCHMARK(BM_SetStateBits0)->Unit(benchmark::kMicrosecond);
// The engine on the real device with its Backend thread, once per program.
bool StartFrameEngine()
{
    static bool started = false;
    if (started)
        return r_dx.device != nullptr;
    started = true;
    faked3d::Uninstall();
    Sys_InitCriticalSections();
    Sys_InitMainThread();
    if (!Dvar_IsInitialized())
        Dvar_Init();
    RealDevice_PrepareWindow640();
    // The start registers the code materials; no material files are read here.
    barematerials::Install();
    // Start-up registers the developer font; no font files are read here either.
    devfont::Install();
    Dvar_SetBool(Dvar_RegisterBool("sys_smp_allowed", true, DVAR_WRITE_PROTECTED, "Allow multi-threading"), true);
    if (!Sys_SpawnRenderThread(RB_BackendThread))
        return false;
    r_rendererParams = RendererParams{};
    r_rendererParams.localClientCount = 1;
    // Start-up registers the built-in images, whose records live on the hunk.
    Com_InitHunkMemoryOfSize(8 << 20);
    R_Init();
    if (!r_dx.device)
        return false;
    R_InitRenderCommands();
    R_SetRendererRegistered(true);
    Dvar_SetBool(r_smp_backend, true);
    return true;
}

void BM_EmptyFramesThroughTheHandOff(benchmark::State &state)
{
    if (!StartFrameEngine())
    {
        state.SkipWithError("no device or no Backend thread");
        return;
    }
    const float color[4] = {0.2f, 0.4f, 0.6f, 1.0f};
    for (auto _ : state)
    {
        R_BeginFrame();
        R_SetFrameExecStart();
        R_AddCmdSetScreenProjection();
        R_AddCmdClearScreenColor(color);
        R_FinishFrameCommands();
        R_EndFrame(R_FRAME_ALL);
    }
    R_WaitForBackEnd();
}
BENCHMARK(BM_EmptyFramesThroughTheHandOff)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The same device's swap chain driven by hand.
void BM_PlainD3D9ClearAndPresent(benchmark::State &state)
{
    if (!StartFrameEngine())
    {
        state.SkipWithError("no device or no Backend thread");
        return;
    }
    R_WaitForBackEnd();
    int locked = R_AcquireDeviceLock();
    IDirect3DDevice9 *device = r_dx.device;
    IDirect3DSwapChain9 *swapChain = r_dx.windows[0].swapChain;
    for (auto _ : state)
    {
        device->BeginScene();
        device->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_ARGB(255, 51, 102, 153), 1.0f, 0);
        device->EndScene();
        if (FAILED(swapChain->Present(nullptr, nullptr, nullptr, nullptr, 0)))
            state.SkipWithError("present failed");
    }
    if (locked)
        R_ReleaseDeviceLock();
}
BENCHMARK(BM_PlainD3D9ClearAndPresent)->Unit(benchmark::kMicrosecond)->UseRealTime();
}   // namespace
