// Renderer shutdown, the teardown of the Direct3D device and its window, and
// the renderer's part of the error clean-up.
#include "renderer/r_local.h"

#include <windows.h>

#include "core/core.h"
#include "database/database.h"
#include "renderer/image/r_image_local.h"

// Takes the renderer down in stages. R_Shutdown waits for the back end, releases world, models and
// caches, and calls R_ShutdownDirect3D only when the window is to go too. That function releases
// device resources before the windows, the device and the Direct3D object, in that order.
// R_ComErrorCleanup destroys no device or window: it aborts render commands and closes a scene
// left open.
void R_ShutdownDirect3D()
{
    if (Dvar_GetBool("useFastFile"))
        DB_UnloadAllZones();
    R_Cinematic_Shutdown();
    if (r_dx.device)
        R_ReleaseDeviceResources();
    R_ReleaseWaterDeviceData();
    for (int i = r_dx.windowCount - 1; i >= 0; --i)
    {
        RWindow &window = r_dx.windows[i];
        if (window.hwnd && IsWindow(window.hwnd))
        {
            // The main window is cleared before DestroyWindow, so it does not go on naming a
            // destroyed window.
            if (Sys_GetMainWindow() == window.hwnd)
                Sys_SetMainWindow(nullptr);
            DestroyWindow(window.hwnd);
        }
        window = RWindow{};
    }
    r_dx.windowCount = 0;
    r_dx.currentWindow = 0;
    r_windowParams.hwnd = nullptr;
    R_ReleaseAndClear(&r_dx.device);
    R_ReleaseAndClear(&r_dx.d3d9);
}

void R_Shutdown(bool destroyWindow)
{
    if (!r_dx.rendererInitialized)
        return;
    R_WaitForBackEnd();
    int locked = R_AcquireDeviceLock();
    r_dx.rendererInitialized = false;
    R_SetRendererRegistered(false);
    if (r_dx.device)
    {
        // Unbinding every stream drops the device's references to the vertex buffers before the
        // code below tears down their owners.
        const GfxCmdBufStream none[R_VERTEX_STREAMS] = {};
        R_SetVertexStreams(&gfxCmdBufState.prim, none);
    }
    R_ShutdownFrameDebugLists();
    R_ResetModelLightingCache();
    R_ReleaseWorld();
    R_ReleaseAllModels();
    // With fast files these registries are left alone; the zones are unloaded in
    // R_ShutdownDirect3D, so a shutdown that keeps the window does not unload them here.
    if (!Dvar_GetBool("useFastFile"))
    {
        R_ClearRegisteredFonts();
        R_ClearWaterImageCount();
        Material_Shutdown();
        R_ShutdownImageTable();
    }
    R_ResetVertexStream2();
    R_ResetModelLighting();
    R_UnlockFrameVertexBuffer();
    R_ShutdownStaticModelCache();
    if (destroyWindow)
    {
        R_ShutdownDirect3D();
        R_ShutdownRenderCommands();
    }
    if (locked)
        R_ReleaseDeviceLock();
    R_UnregisterCmds();
}

void R_ComErrorCleanup()
{
    R_AbortRenderCommands();
    R_WaitForBackEnd();
    R_ReturnUnmadeZoneImages();
    if (!r_dx.inScene)
        return;
    int locked = R_AcquireDeviceLock();
    if (r_logFile && r_logFile->current.integer)
        RB_LogPrint("dx.device->EndScene()\n");
    if (r_dx.device)
        r_dx.device->EndScene();
    r_dx.inScene = false;
    if (locked)
        R_ReleaseDeviceLock();
}
