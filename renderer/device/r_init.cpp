// Renderer start-up: the Direct3D 9 interface, the window and the device,
// and the order in which the renderer's parts come up around them.
#include "renderer/r_local.h"

#include "core/core.h"

RDxGlobals r_dx;

namespace
{
RDirect3DCreate9Fn r_direct3DCreate9 = Direct3DCreate9;

const char *const R_D3D_INIT_FAILED = "Direct3D 9 failed to initialize\n";
const int R_D3D_CREATE_TRIES = 20;

// Undoes a window, and a device made in it, that start-up could not finish with.
void R_AbandonAttempt(WindowParams *params)
{
    if (r_dx.device)
    {
        int locked = R_AcquireDeviceLock();
        R_ReleaseDeviceResources();
        r_dx.device->Release();
        r_dx.device = nullptr;
        if (locked)
            R_ReleaseDeviceLock();
    }
    if (params->hwnd)
    {
        DestroyWindow(params->hwnd);
        params->hwnd = nullptr;
    }
}
} // namespace

void R_SetDirect3DCreate9(RDirect3DCreate9Fn create)
{
    r_direct3DCreate9 = create ? create : Direct3DCreate9;
}

bool R_InitD3DInterface()
{
    if (!r_dx.d3d9)
    {
        Com_Printf(CON_CHANNEL_GFX, "Getting Direct3D 9 interface...\n");
        // Tried again as the caps and the device are: under load the system
        // may refuse the first request for a moment.
        for (int tries = 0; !r_dx.d3d9 && tries < R_D3D_CREATE_TRIES; ++tries)
        {
            if (tries)
                R_StartupSleep(100);
            r_dx.d3d9 = r_direct3DCreate9(D3D_SDK_VERSION);
        }
        if (!r_dx.d3d9)
        {
            Com_Printf(CON_CHANNEL_GFX, "%s", R_D3D_INIT_FAILED);
            return false;
        }
    }
    R_ChooseAdapter();
    R_InitNvidia();
    R_StoreDeviceCaps(r_dx.adapterIndex);
    R_EnumDisplayModes(r_dx.adapterIndex);
    return true;
}

void R_InitGlobalState()
{
    R_InitCodeConstants();
    R_SetSourceViewport(0, 0, vidConfig.displayWidth, vidConfig.displayHeight);
}

void R_InitGraphicsApi()
{
    if (r_dx.device)
    {
        int locked = R_AcquireDeviceLock();
        R_InitRenderSystems();
        if (locked)
            R_ReleaseDeviceLock();
        return;
    }
    // Without the interface nothing below can run.
    if (!R_InitD3DInterface())
        R_FatalInitError(R_D3D_INIT_FAILED);

    for (;;)
    {
        R_SetWindowParams(&r_windowParams);
        if (R_CreateGameWindow(&r_windowParams) && R_CreateDevice(&r_windowParams) &&
            R_CreateDeviceAndResources(&r_windowParams))
            break;
        R_AbandonAttempt(&r_windowParams);
        if (!R_ReduceWindowSettings())
            R_FatalInitError("Couldn't initialize renderer");
    }

    r_dx.currentWindow = 0;
    ShowWindow(r_windowParams.hwnd, SW_SHOW);
    Sys_HideSplash();
}

void R_Init()
{
    Com_Printf(CON_CHANNEL_GFX, "----- R_Init -----\n");
    Swap_InitForHost();
    R_RegisterDvars();
    R_RegisterCmds();
    R_InitGlobalState();
    R_InitLitTechniqueTable();
    R_InitGraphicsApi();
    R_RegisterDevFont();
    R_InitWaterTables();

    int locked = R_AcquireDeviceLock();
    if (!R_CalibrateSunQuery())
    {
        Com_Printf(CON_CHANNEL_GFX,
                   "Sun sprite occlusion query calibration failed; reverting to low-quality sun visibility test\n");
        R_ReleaseSunQueries();
    }
    if (locked)
        R_ReleaseDeviceLock();
}
