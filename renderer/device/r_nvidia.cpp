// NVIDIA hardware: detection through the driver interface, the frames that
// several GPUs keep in flight, and the depth-only 'NULL' colour target.
#include "renderer/r_local.h"

#include <string.h>

#include "core/core.h"
#include "platform/platform.h"

NvidiaState r_nvidia;

namespace
{
constexpr DWORD R_VENDOR_NVIDIA = 0x10DE;
} // namespace

void R_InitNvidia()
{
    memset(&r_nvidia, 0, sizeof(r_nvidia));
    D3DADAPTER_IDENTIFIER9 identifier;
    if (FAILED(r_dx.d3d9->GetAdapterIdentifier(r_dx.adapterIndex, 0, &identifier)))
        return;
    if (identifier.VendorId != R_VENDOR_NVIDIA)
        return;
    r_nvidia.isNvidia = NvAPI_Initialize() == NVAPI_OK;
}

// A driver that reports no group at all still runs one frame at a time: the
// rings sized by this count must never be empty.
unsigned R_QueryFramesInFlight()
{
    NV_GET_CURRENT_SLI_STATE state = {};
    state.version = NV_GET_CURRENT_SLI_STATE_VER;
    if (NvAPI_D3D_GetCurrentSLIState(r_dx.device, &state) != NVAPI_OK)
        return 2;
    if (state.numAFRGroups >= R_MAX_FRAMES_IN_FLIGHT)
        return R_MAX_FRAMES_IN_FLIGHT;
    return state.numAFRGroups ? state.numAFRGroups : 1;
}

void R_CreateNullColorTarget()
{
    r_nvidia.nullColorTargetAvailable = false;
    if (!r_nvidia.isNvidia)
        return;
    if (r_dx.d3d9->CheckDeviceFormat(r_dx.adapterIndex, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_RENDERTARGET,
                                     D3DRTYPE_SURFACE, R_FORMAT_NULL) != D3D_OK)
        return;
    if (r_dx.d3d9->CheckDepthStencilMatch(r_dx.adapterIndex, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, R_FORMAT_NULL,
                                          r_dx.depthStencilFormat) != D3D_OK)
        return;
    const GfxRenderTarget &scene = gfxRenderTargets[R_RENDERTARGET_SCENE];
    IDirect3DSurface9 *surface = nullptr;
    if (FAILED(r_dx.device->CreateRenderTarget(scene.width, scene.height, R_FORMAT_NULL, r_dx.multiSampleType,
                                               r_dx.multiSampleQuality, FALSE, &surface, nullptr)))
        return;
    // Target 3 is target 2 with the new colour surface: the copy's reference on
    // target 2's colour goes back, and the creation reference becomes its own.
    R_CopyRenderTarget(R_RENDERTARGET_SCENE_NV_NULLCOLOR, R_RENDERTARGET_SCENE);
    GfxRenderTarget &target = gfxRenderTargets[R_RENDERTARGET_SCENE_NV_NULLCOLOR];
    if (target.surface.color)
        target.surface.color->Release();
    target.surface.color = surface;
    r_nvidia.nullColorTargetAvailable = true;
}
