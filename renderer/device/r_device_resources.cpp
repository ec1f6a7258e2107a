// The device-dependent resources the renderer keeps outside assets: render
// targets, shared buffers and queries, created after the device and around
// every reset, and released before a reset and at shutdown.
#include "renderer/r_local.h"

#include "core/core.h"

bool R_CreateDeviceResources()
{
    Com_Printf(CON_CHANNEL_GFX, "Initializing render targets...\n");
    R_InitRenderTargets();

    if (!r_dx.connectPathsMode)
    {
        R_InitDynamicMeshes();
        R_CreateModelLightingImage();
        Com_Printf(CON_CHANNEL_GFX, "Initializing static model cache...\n");
        if (r_loadForRenderer->current.enabled)
        {
            R_CreateDynamicVertexBuffer(R_SMODEL_CACHE_VB_SIZE, &r_buffers.smodelCacheVb);
            R_InitStaticModelCache();
        }
    }

    Com_Printf(CON_CHANNEL_GFX, "Initializing dynamic buffers...\n");
    R_InitDynamicBuffers();

    if (!r_dx.connectPathsMode)
    {
        Com_Printf(CON_CHANNEL_GFX, "Initializing particle cloud buffer...\n");
        R_CreateParticleCloudBuffer();
    }

    Com_Printf(CON_CHANNEL_GFX, "Creating Direct3D queries...\n");
    r_dx.fenceCounter = 0;
    r_dx.eventQuery = nullptr;
    HRESULT hr = r_dx.device->CreateQuery(D3DQUERYTYPE_EVENT, &r_dx.eventQuery);
    if (FAILED(hr))
    {
        r_dx.eventQuery = nullptr;
        Com_Printf(CON_CHANNEL_GFX, "Event query creation failed: %s (0x%08x)\n", R_ErrorDescription(hr), (unsigned)hr);
        // What was made for this device goes back now: the caller gives the
        // device up and tries another, and nothing else would release them.
        R_ReleaseDeviceResources();
        return false;
    }
    for (IDirect3DQuery9 *&fence : r_dx.fenceQueries)
    {
        fence = nullptr;
        if (FAILED(r_dx.device->CreateQuery(D3DQUERYTYPE_EVENT, &fence)))
            fence = nullptr;
    }

    if (!r_dx.connectPathsMode)
    {
        R_CreateSunQueries();
        R_CreateCoronaQueries();
        for (unsigned i = 0; i < r_dx.framesInFlight && i < R_MAX_FRAMES_IN_FLIGHT; ++i)
            R_CreateOcclusionQuery(&r_dx.frameOcclusionQueries[i]);
    }
    return true;
}

void R_ReleaseDeviceResources()
{
    for (RWindow &window : r_dx.windows)
        R_ReleaseAndClear(&window.swapChain);
    R_ShutdownRenderTargets();
    R_ReleaseModelLightingImage();
    R_ShutdownStaticModelCache();
    R_ReleaseAndClear(&r_buffers.smodelCacheVb);
    R_ShutdownDynamicBuffers();
    R_ReleaseParticleCloudBuffer();
    if (!r_dx.connectPathsMode)
        R_ShutdownDynamicMeshes();
    R_ReleaseAndClear(&r_dx.eventQuery);
    for (IDirect3DQuery9 *&fence : r_dx.fenceQueries)
        R_ReleaseAndClear(&fence);
    for (IDirect3DQuery9 *&fence : r_dx.frameFences)
        fence = nullptr;
    R_ReleaseSunQueries();
    R_ReleaseCoronaQueries();
    for (IDirect3DQuery9 *&query : r_dx.frameOcclusionQueries)
        R_ReleaseAndClear(&query);
}
