// Creating the device: multisampling, the presentation parameters, the
// retried CreateDevice, and what is built on the device right after it.
#include "renderer/r_local.h"

#include "core/core.h"

namespace
{
const int R_CREATE_DEVICE_TRIES = 20;
// The multithreaded flag makes Direct3D guard its own calls; the renderer's device lock
// additionally keeps sequences of calls together.
const DWORD R_DEVICE_BEHAVIOUR = D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED;

// The startup retry loops wait through this pointer, so replacing it changes their pauses without
// touching them.
void(WINAPI *r_startupSleep)(DWORD milliseconds) = Sleep;
} // namespace

// Null puts the system Sleep back.
void R_SetStartupSleep(void(WINAPI *sleep)(DWORD milliseconds))
{
    r_startupSleep = sleep ? sleep : Sleep;
}

void R_StartupSleep(DWORD milliseconds)
{
    r_startupSleep(milliseconds);
}

// Counts down from the requested samples to the first supported number: a request of 4 tries 4, 3,
// then 2. Requests below 2 skip the loop and leave multisampling off.
void R_ChooseMultiSample(const WindowParams *params)
{
    r_dx.multiSampleType = D3DMULTISAMPLE_NONE;
    r_dx.multiSampleQuality = 0;
    // Returns after the reset above, so generating reflection probes runs without multisampling
    // whatever was asked for.
    if (Dvar_GetBool("r_reflectionProbeGenerate"))
        return;
    for (int samples = params->aaSamples; samples >= 2; --samples)
    {
        if (SUCCEEDED(r_dx.d3d9->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_A8R8G8B8, !params->fullscreen,
                                                            (D3DMULTISAMPLE_TYPE)samples, nullptr)))
        {
            r_dx.multiSampleType = (D3DMULTISAMPLE_TYPE)samples;
            Com_Printf(CON_CHANNEL_GFX, "Using %ix anti-aliasing\n", samples);
            return;
        }
    }
}

// Copies the multisample type and depth format from r_dx, so both must be chosen before this runs.
void R_SetD3DPresentParameters(D3DPRESENT_PARAMETERS *d3dpp, const WindowParams *params)
{
    memset(d3dpp, 0, sizeof(*d3dpp));
    d3dpp->BackBufferWidth = (UINT)params->displayWidth;
    d3dpp->BackBufferHeight = (UINT)params->displayHeight;
    d3dpp->BackBufferFormat = D3DFMT_A8R8G8B8;
    d3dpp->BackBufferCount = 1;
    d3dpp->MultiSampleType = r_dx.multiSampleType;
    d3dpp->MultiSampleQuality = r_dx.multiSampleQuality;
    // Direct3D 9 allows a multisampled back buffer only with the discard swap effect.
    d3dpp->SwapEffect = D3DSWAPEFFECT_DISCARD;
    d3dpp->hDeviceWindow = params->hwnd;
    // No depth buffer comes with the device; Direct3D ignores the format on the next line while
    // this is off.
    d3dpp->EnableAutoDepthStencil = FALSE;
    d3dpp->AutoDepthStencilFormat = r_dx.depthStencilFormat;
    d3dpp->Flags = 0;
    d3dpp->Windowed = !params->fullscreen;
    // Direct3D requires a refresh rate of 0 for a windowed device.
    d3dpp->FullScreen_RefreshRateInHz = params->fullscreen ? (UINT)params->displayFrequency : 0;
    d3dpp->PresentationInterval =
        r_vsync->current.enabled ? D3DPRESENT_INTERVAL_ONE : D3DPRESENT_INTERVAL_IMMEDIATE;
}

// The inner loop retries one adapter, the outer loop moves to adapter 0 once. If adapter 1 fails
// 20 times, adapter 0 gets its own 20 tries, and only then is the last error returned.
HRESULT R_CreateDeviceInternal(HWND hwnd, DWORD behaviour, D3DPRESENT_PARAMETERS *d3dpp)
{
    HRESULT hr;
    for (;;)
    {
        Com_Printf(CON_CHANNEL_GFX, "Creating Direct3D device...\n");
        // Repeated on each pass because the adapter, and with it the monitor, may have changed.
        R_GetMonitorDimensions(r_dx.adapterIndex);
        int failures = 0;
        for (;;)
        {
            hr = r_dx.d3d9->CreateDevice(r_dx.adapterIndex, D3DDEVTYPE_HAL, hwnd, behaviour, d3dpp, &r_dx.device);
            if (SUCCEEDED(hr))
                break;
            // Cleared so that R_IsRendererRunning stays false while creation fails.
            r_dx.device = nullptr;
            // A lost device is waited out: it comes back when the user returns.
            if (hr != D3DERR_DEVICELOST && ++failures == R_CREATE_DEVICE_TRIES)
                break;
            R_StartupSleep(100);
        }
        if (SUCCEEDED(hr) || r_dx.adapterIndex == 0)
            break;
        r_dx.adapterIndex = 0;
    }
    if (FAILED(hr))
        return hr;

    R_CreateStereoHandle();
    D3DDISPLAYMODE mode;
    if (SUCCEEDED(r_dx.d3d9->GetAdapterDisplayMode(r_dx.adapterIndex, &mode)))
    {
        r_dx.desktopWidth = (int)mode.Width;
        r_dx.desktopHeight = (int)mode.Height;
    }
    else
    {
        // Without a display mode, the back buffer size stands in for the desktop size.
        r_dx.desktopWidth = (int)d3dpp->BackBufferWidth;
        r_dx.desktopHeight = (int)d3dpp->BackBufferHeight;
    }
    return hr;
}

// The depth format and multisample type come first because R_SetD3DPresentParameters reads them.
bool R_CreateDevice(WindowParams *params)
{
    r_dx.depthStencilFormat = R_IsFloatDepthStencilUsable() ? D3DFMT_D24FS8 : D3DFMT_D24S8;
    R_ChooseMultiSample(params);
    D3DPRESENT_PARAMETERS d3dpp;
    R_SetD3DPresentParameters(&d3dpp, params);
    // With no device window, Direct3D presents to the focus window, the hwnd passed to the create
    // call.
    d3dpp.hDeviceWindow = nullptr;
    HRESULT hr = R_CreateDeviceInternal(params->hwnd, R_DEVICE_BEHAVIOUR, &d3dpp);
    if (FAILED(hr))
    {
        Com_Printf(CON_CHANNEL_GFX, "Couldn't create a Direct3D device: %s\n", R_ErrorDescription(hr));
        return false;
    }
    return true;
}

void R_AddWindow(HWND hwnd, int width, int height)
{
    // One game window: a second one takes the place of the first.
    int index = r_dx.windowCount < (int)(sizeof(r_dx.windows) / sizeof(r_dx.windows[0])) ? r_dx.windowCount++ : 0;
    RWindow *window = &r_dx.windows[index];
    window->hwnd = hwnd;
    window->width = width;
    window->height = height;
}

bool R_CreateDeviceAndResources(WindowParams *params)
{
    if (Dvar_GetBool("useFastFile"))
        R_LoadRegisteredZones();

    bool multiGpu = r_multiGpu->current.enabled;
    // Multi-GPU rendering turns the r_gpuSync mode off.
    r_dx.gpuSyncMode = multiGpu ? 0 : r_gpuSync->current.integer;
    // One frame without multi-GPU; with it, the driver's answer on Nvidia cards and 2 elsewhere.
    // The result is then clamped, since it bounds the loop over the per-frame occlusion queries.
    unsigned frames = !multiGpu ? 1u : r_nvidia.isNvidia ? R_QueryFramesInFlight() : 2u;
    r_dx.framesInFlight = frames > R_MAX_FRAMES_IN_FLIGHT ? (unsigned)R_MAX_FRAMES_IN_FLIGHT : frames;

    R_StoreWindowSettings(params);
    R_SetSourceViewport(0, 0, params->displayWidth, params->displayHeight);

    int locked = R_AcquireDeviceLock();
    bool created = R_CreateDeviceResources();
    if (locked)
        R_ReleaseDeviceLock();
    // R_CreateDeviceResources has already released what it made when it fails, so only the device
    // itself is left to the caller.
    if (!created)
        return false;
    // The zones handed over before the renderer started loaded their
    // shaders and vertex declarations without a device: they are made now.
    Material_ReloadAll();

    R_Cinematic_Init();

    Com_Printf(CON_CHANNEL_GFX, "Setting initial state...\n");
    // The lock is taken afresh for each stretch of device work, not held across the whole
    // start-up, so other threads can get in between.
    locked = R_AcquireDeviceLock();
    R_InitCmdBufState();
    if (locked)
        R_ReleaseDeviceLock();

    // The ramp goes to the device with the next frame.
    const_cast<Dvar *>(r_gamma)->modified = 1;
    R_InitSceneBuffers();

    locked = R_AcquireDeviceLock();
    R_InitRenderSystems();
    if (locked)
        R_ReleaseDeviceLock();

    R_AddWindow(params->hwnd, params->displayWidth, params->displayHeight);

    // The workers were created suspended; each one whose dvar is on starts now.
    Jobs_ApplyWorkerEnables();
    return true;
}
