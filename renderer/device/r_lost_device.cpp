// A lost device: what is released before the device can be reset, and the
// reset that rebuilds it, in two halves run by the thread that checks the
// device.
#include "renderer/r_local.h"

#include <windows.h>

#include "core/core.h"
#include "database/database.h"

// Returns false when Direct3D refuses the reset, so that it can be tried again later. Reset fails
// while a D3DPOOL_DEFAULT resource is still alive, so those must be released beforehand.
bool R_ResetDevice()
{
    const RWindow &window = r_dx.windows[r_dx.currentWindow];
    WindowParams &params = r_windowParams;
    params.hwnd = window.hwnd;
    params.x = 0;
    params.y = 0;
    params.fullscreen = vidConfig.isFullscreen != 0;
    params.displayFrequency = vidConfig.displayFrequency;
    params.sceneWidth = vidConfig.sceneWidth;
    params.sceneHeight = vidConfig.sceneHeight;
    // The back buffer takes the current window's size, while the scene size comes from
    // `vidConfig`.
    params.displayWidth = window.width;
    params.displayHeight = window.height;
    params.aaSamples = r_aaSamples->current.integer;

    D3DPRESENT_PARAMETERS d3dpp;
    R_SetD3DPresentParameters(&d3dpp, &params);
    if (FAILED(r_dx.device->Reset(&d3dpp)))
        return false;

    if (!R_CreateDeviceResources())
        R_FatalInitError("Couldn't reinitialize after a lost Direct3D device");

    // Reset puts the device's states back to their defaults, so the cached state is set up anew
    // before the viewport and the target are set.
    R_InitSourceState();
    R_InitStateCache();
    R_SetSourceViewport(0, 0, params.displayWidth, params.displayHeight);
    R_SetRenderTargetSize(&gfxCmdBufSourceState, R_RENDERTARGET_FRAME_BUFFER);
    R_SetRenderTarget(&gfxCmdBufSourceState, &gfxCmdBufState, R_RENDERTARGET_FRAME_BUFFER);
    return true;
}

void R_ReleaseLostDevice()
{
    // The Backend thread may be waiting for the lock to notice the loss.
    int released = R_ReleaseDeviceLock();
    // Both conditions must hold before anything is released: the usable event is clear, and the
    // frame jobs, which might still use the resources, are done.
    while (Sys_IsEventSet(EVENT_DEVICE_USABLE) || !Jobs_AreFrameJobsDone())
        Sleep(1);
    if (released)
        R_AcquireDeviceLock();

    Com_Printf(CON_CHANNEL_GFX, " - R_Cinematic_BeginLostDevice()...\n");
    R_Cinematic_BeginLostDevice();
    Com_Printf(CON_CHANNEL_GFX, "DB_BeginRecoverLostDevice()...\n");
    DB_BeginRecoverLostDevice();
    Com_Printf(CON_CHANNEL_GFX, "R_ResetModelLighting()...\n");
    R_ResetModelLighting();
    Com_Printf(CON_CHANNEL_GFX, "R_ReleaseAllModels()...\n");
    R_ReleaseAllModels();
    Com_Printf(CON_CHANNEL_GFX, "R_ReleaseLostImages()...\n");
    R_ReleaseLostImages();
    Com_Printf(CON_CHANNEL_GFX, "Material_ReleaseAll()...\n");
    Material_ReleaseAll();
    Com_Printf(CON_CHANNEL_GFX, "R_ReleaseWorld()...\n");
    R_ReleaseWorld();
}

// The reloads run in the reverse order of the releases: models, images, materials and world went,
// and world, materials, images and models come back. The database and cinematic End calls follow
// the reloads and close the Begin calls made in R_ReleaseLostDevice.
bool R_RecoverLostDevice()
{
    Com_Printf(CON_CHANNEL_GFX, "Recovering lost device...\n");
    Com_Printf(CON_CHANNEL_GFX, "R_ResetDevice()...\n");
    // Nothing has been reloaded at this point, so after a failure the Begin calls stay open and
    // the whole function can be run again.
    if (!R_ResetDevice())
        return false;

    Com_Printf(CON_CHANNEL_GFX, "R_ReloadWorld()...\n");
    R_ReloadWorld();
    Com_Printf(CON_CHANNEL_GFX, "Material_ReloadAll()...\n");
    Material_ReloadAll();
    Com_Printf(CON_CHANNEL_GFX, "R_ReloadLostImages()...\n");
    R_ReloadLostImages();
    Com_Printf(CON_CHANNEL_GFX, "R_OptimizeAllModels()...\n");
    if (r_loadForRenderer->current.enabled)
        R_OptimizeAllModels();
    Com_Printf(CON_CHANNEL_GFX, "DB_EndRecoverLostDevice()...\n");
    DB_EndRecoverLostDevice();
    Com_Printf(CON_CHANNEL_GFX, "R_Cinematic_EndLostDevice()...\n");
    R_Cinematic_EndLostDevice();
    Com_Printf(CON_CHANNEL_GFX, "R_AbortRenderCommands()...\n");
    R_AbortRenderCommands();
    Com_Printf(CON_CHANNEL_GFX, "R_PushRemoteScreenUpdate()...\n");
    Com_Printf(CON_CHANNEL_GFX, "Finished recovering lost device.\n");
    return true;
}
