// The renderer's device start and its device lock beside the plainest code
// that does the same visible work.
//
// Start: R_Init up to its first present (window, interface, caps, modes,
// device, render targets, buffers and queries; then one Present), torn down
// again with R_Shutdown(true), against a plain Direct3D 9 program that makes
// the same 640 x 480 window (class of its own, same styles), the interface
// and the same device (adapter 0, HAL, hardware vertex processing,
// multithreaded, A8R8G8B8 back buffer, discard, vsync off) and presents
// once, then releases both. Both run on this machine's device (Wine on Mesa
// inside the test display).
//
// Lock: an uncontended R_AcquireDeviceLock and R_ReleaseDeviceLock, against
// a bare EnterCriticalSection and LeaveCriticalSection pair.
#include <benchmark/benchmark.h>

#include <windows.h>
#include <d3d9.h>

#include "core/core.h"
#include "renderer/r_local.h"
#include "tests/support/bare_materials.h"
#include "tests/support/dev_font_source.h"
#include "tests/support/real_device_window.h"

namespace
{
const int kWidth = 640;
const int kHeight = 480;

void EnsureEngine()
{
    static bool ready = false;
    if (ready)
        return;
    Sys_InitCriticalSections();
    Sys_InitMainThread();
    RealDevice_PrepareWindow640();
    // The start registers the code materials; no material files are read here.
    barematerials::Install();
    // Start-up registers the developer font; no font files are read here either.
    devfont::Install();
    // Start-up registers the built-in images, whose records live on the hunk.
    Com_InitHunkMemoryOfSize(8 << 20);
    ready = true;
}

void BM_RInitToFirstPresent(benchmark::State &state)
{
    EnsureEngine();
    const int hunkMark = Hunk_GetLowMark();
    for (auto _ : state)
    {
        R_Init();
        if (!r_dx.device || FAILED(r_dx.device->Present(nullptr, nullptr, nullptr, nullptr)))
            state.SkipWithError("no device or its first present failed");
        state.PauseTiming();
        R_Shutdown(true);
        Hunk_ResetLowToMark(hunkMark);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RInitToFirstPresent)->Unit(benchmark::kMillisecond)->UseRealTime();

LRESULT CALLBACK PlainWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

void BM_PlainD3D9WindowDeviceAndPresent(benchmark::State &state)
{
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA wc = {};
    wc.lpfnWndProc = PlainWindowProc;
    wc.hInstance = instance;
    wc.lpszClassName = "BenchPlainD3D9";
    RegisterClassA(&wc);
    for (auto _ : state)
    {
        DWORD style = WS_CAPTION | WS_SYSMENU;
        RECT rect = {0, 0, kWidth, kHeight};
        AdjustWindowRectEx(&rect, style, FALSE, 0);
        HWND hwnd = CreateWindowExA(0, wc.lpszClassName, "plain", style, 3, 22, rect.right - rect.left,
                                    rect.bottom - rect.top, nullptr, nullptr, instance, nullptr);
        IDirect3D9 *d3d9 = Direct3DCreate9(D3D_SDK_VERSION);
        D3DPRESENT_PARAMETERS pp = {};
        pp.BackBufferWidth = kWidth;
        pp.BackBufferHeight = kHeight;
        pp.BackBufferFormat = D3DFMT_A8R8G8B8;
        pp.BackBufferCount = 1;
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        pp.Windowed = TRUE;
        pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
        IDirect3DDevice9 *device = nullptr;
        if (!hwnd || !d3d9 ||
            FAILED(d3d9->CreateDevice(0, D3DDEVTYPE_HAL, hwnd,
                                      D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED, &pp, &device)))
            state.SkipWithError("the plain device could not be made");
        ShowWindow(hwnd, SW_SHOW);
        if (device && FAILED(device->Present(nullptr, nullptr, nullptr, nullptr)))
            state.SkipWithError("the plain present failed");
        state.PauseTiming();
        if (device)
            device->Release();
        if (d3d9)
            d3d9->Release();
        if (hwnd)
            DestroyWindow(hwnd);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PlainD3D9WindowDeviceAndPresent)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DeviceLockAcquireRelease(benchmark::State &state)
{
    EnsureEngine();
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(R_AcquireDeviceLock());
        benchmark::DoNotOptimize(R_ReleaseDeviceLock());
    }
}
BENCHMARK(BM_DeviceLockAcquireRelease);

void BM_CriticalSectionEnterLeave(benchmark::State &state)
{
    static CRITICAL_SECTION section;
    static bool made = false;
    if (!made)
    {
        InitializeCriticalSection(&section);
        made = true;
    }
    for (auto _ : state)
    {
        EnterCriticalSection(&section);
        benchmark::ClobberMemory();
        LeaveCriticalSection(&section);
    }
}
BENCHMARK(BM_CriticalSectionEnterLeave);
} // namespace
