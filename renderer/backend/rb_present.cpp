// The end of a back-end frame: the wait that keeps the CPU at most one frame
// ahead of the GPU, the present with its lost-device wait, the frame's fence,
// and the gamma ramp applied at present time.
#include "renderer/backend/r_screenshot.h"
#include "renderer/backend/rb_frame.h"

#include <stdint.h>
#include <windows.h>

#include "core/core.h"
#include "core/sys_benchmark.h"
#include "renderer/device/r_dvars.h"

namespace
{
bool RB_IsDeviceUsable()
{
    // Without the Backend thread's events the device test's own result says it.
    if (!Sys_GetEventHandle(R_EVENT_DEVICE_USABLE))
        return rb_frame.lastDeviceResult == D3D_OK;
    return Sys_IsEventSet(R_EVENT_DEVICE_USABLE);
}

// The Backend thread sleeps until the main thread's device test has brought
// the device back; the main thread, with no one else to do it, tests the
// device itself until it is usable.
void RB_WaitForUsableDevice()
{
    int released = R_ReleaseDeviceLock();
    Sys_ResetEvent(R_EVENT_DEVICE_USABLE);
    // A program that is quitting drops the frame instead of waiting.
    if (!Sys_WasMainWindowClosed())
    {
        if (!Sys_IsMainThread())
            Sys_WaitForEvent(R_EVENT_DEVICE_USABLE, INFINITE);
        else
        {
            do
                RB_CheckDevice();
            while (!RB_IsDeviceUsable());
        }
    }
    if (released)
        R_AcquireDeviceLock();
}

// What the previous frame's wait for its fence took, in performance-counter
// ticks; only the thread that executes frames reads and writes it.
int64_t s_lastFenceWait;

int64_t RB_Ticks()
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

// Two milliseconds: the longest a 1 ms sleep is taken to run over.
int64_t RB_SleepOvershootTicks()
{
    static const int64_t ticks = [] {
        LARGE_INTEGER frequency;
        QueryPerformanceFrequency(&frequency);
        return frequency.QuadPart / 500;
    }();
    return ticks;
}

void RB_ApplyGammaIfChanged()
{
    if (!r_gamma->modified && !r_ignorehwgamma->modified)
        return;
    Dvar_ClearModified(r_gamma);
    Dvar_ClearModified(r_ignorehwgamma);
    if (r_ignorehwgamma->current.enabled || !vidConfig.deviceSupportsGamma)
        return;
    uint16_t ramp[256];
    R_BuildGammaRamp(ramp);
    R_SetGammaRamp(ramp);
}
} // namespace

unsigned RB_FenceSlotCount()
{
    unsigned count = r_dx.framesInFlight;
    if (count < 1)
        return 1;
    return count > (unsigned)R_MAX_FRAMES_IN_FLIGHT ? (unsigned)R_MAX_FRAMES_IN_FLIGHT : count;
}

void RB_IssueFence(IDirect3DQuery9 **slot)
{
    int locked = R_AcquireDeviceLock();
    IDirect3DQuery9 *fence = r_dx.fenceQueries[r_dx.fenceCounter++ % R_FENCE_RING_SIZE];
    *slot = fence;
    if (fence)
    {
        RB_LogPrint("(*fence)->Issue( (1 << 0) )\n");
        fence->Issue(D3DISSUE_END);
    }
    if (locked)
        R_ReleaseDeviceLock();
}

void RB_WaitForPreviousFrameFence()
{
    unsigned count = RB_FenceSlotCount();
    unsigned slot = (count + rb_frame.backEndFrameCount - 1) % count;
    int64_t start = RB_Ticks();
    for (;;)
    {
        int locked = R_AcquireDeviceLock();
        IDirect3DQuery9 *fence = r_dx.frameFences[slot];
        BOOL data = FALSE;
        HRESULT hr = fence ? fence->GetData(&data, sizeof(data), D3DGETDATA_FLUSH) : S_OK;
        if (locked)
            R_ReleaseDeviceLock();
        if (hr != S_FALSE)
        {
            s_lastFenceWait = RB_Ticks() - start;
            return;   // passed, no fence in the slot, or a lost device
        }
        // A 1 ms sleep ends late (a tenth late under Wine, more elsewhere),
        // and while the back end oversleeps the GPU has only this frame's
        // commands to do. So the stretch in which the fence should pass,
        // going by the previous frame's wait, is polled between yields; the
        // lock and the processor are given up at every poll all the same.
        int released = R_ReleaseDeviceLock();
        if (RB_Ticks() - start + RB_SleepOvershootTicks() < s_lastFenceWait)
            Sleep(1);
        else
            SwitchToThread();
        if (released)
            R_AcquireDeviceLock();
    }
}

void R_SetGammaRamp(const uint16_t ramp[256])
{
    D3DGAMMARAMP gamma;
    for (int i = 0; i < 256; ++i)
        gamma.red[i] = gamma.green[i] = gamma.blue[i] = ramp[i];
    RB_LogPrint("dx.device->SetGammaRamp( 0, D3DSGR_NO_CALIBRATION, &gammaRamp )\n");
    r_dx.device->SetGammaRamp((UINT)r_dx.currentWindow, D3DSGR_NO_CALIBRATION, &gamma);
}

void RB_PresentFrame()
{
    RB_LogPrint("dx.windows[dx.targetWindowIndex].swapChain->Present( 0, 0, 0, 0, 0 )\n");
    IDirect3DSwapChain9 *swapChain = r_dx.windows[r_dx.currentWindow].swapChain;
    HRESULT hr = swapChain ? swapChain->Present(nullptr, nullptr, nullptr, nullptr, 0) : D3DERR_DEVICELOST;
    if (hr == D3DERR_DEVICELOST || hr == D3DERR_DEVICENOTRESET)
        RB_WaitForUsableDevice();
    else if (FAILED(hr))
        Com_Error(ERR_FATAL, "Direct3DDevice9::Present failed: %s\n", R_ErrorDescription(hr));

    RB_IssueFence(&r_dx.frameFences[rb_frame.backEndFrameCount % RB_FenceSlotCount()]);
    // The next frame's first index write then discards the buffer.
    if (r_buffers.currentIb)
        r_buffers.currentIb->used = 0;
}

void RB_SwapBuffers()
{
    RB_LogPrint("***************** RB_SwapBuffers *****************\n\n\n");
    // The back buffer still holds this frame: Present may discard it.
    RB_TakePendingScreenshots();
    RB_PresentFrame();
    OpenAutomate_ReportFrame();
    RB_UpdateLogging();
    RB_ApplyGammaIfChanged();
}
