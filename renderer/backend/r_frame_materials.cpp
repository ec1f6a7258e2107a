// The frame start's share of the materials: materials registered or remapped
// since the last sort get their places and draw-surface keys again before the
// world's surfaces are drawn with them.
#include "renderer/r_backend_local.h"

#include <string.h>

#include "core/core.h"
#include "renderer/device/r_dvars.h"
#include "renderer/material/r_material_local.h"

namespace
{
// Set while the frame after a re-sort is the warm-up frame: shader warming
// draws it without depth testing, so it lasts that one frame only.
bool s_warmUpFrame;

// Shader warming draws every world surface once on NVIDIA hardware, whose
// driver builds shaders on first use.
void R_WarmWorldOnNvidia()
{
    if (!r_dx.d3d9 || !r_warm_dpvs)
        return;
    D3DADAPTER_IDENTIFIER9 identifier;
    if (FAILED(r_dx.d3d9->GetAdapterIdentifier(r_dx.adapterIndex, 0, &identifier)))
        return;
    identifier.Description[sizeof(identifier.Description) - 1] = 0;
    if (!strstr(identifier.Description, "NVIDIA"))
        return;
    if (r_warm_dpvs->type == DVAR_TYPE_BOOL)
        Dvar_SetBool(r_warm_dpvs, true);
    else
        Dvar_SetFromString(r_warm_dpvs, "1", DVAR_SOURCE_INTERNAL);
    s_warmUpFrame = true;
}

// Once the warm-up frame has been drawn, later frames test depth again.
void R_EndWarmUpFrame()
{
    if (!s_warmUpFrame)
        return;
    s_warmUpFrame = false;
    if (!r_warm_dpvs)
        return;
    R_WaitForBackEnd();
    if (r_warm_dpvs->type == DVAR_TYPE_BOOL)
        Dvar_SetBool(r_warm_dpvs, false);
    else
        Dvar_SetFromString(r_warm_dpvs, "0", DVAR_SOURCE_INTERNAL);
}
}   // namespace

void R_SortChangedMaterials()
{
    // The flag stays raised until a world is there to use the new order.
    // Materials register on the main thread, so the sort waits for a frame
    // of the main thread too: the loading screen's frames on the Backend
    // thread would sort the list while zones add to it.
    if (!Sys_IsMainThread())
        return;
    R_EndWarmUpFrame();
    if (!R_GetCurrentWorld() || !Material_ConsumeMaterialsChanged())
        return;
    R_WaitForBackEnd();
    // The back end's pending device work may need the lock this thread holds.
    const int released = R_ReleaseDeviceLock();
    Sys_ServiceBackendOnMainThread();
    const int taken = R_AcquireDeviceLock();
    Material_SortAll();
    R_RefreshWorldSortKeys();
    R_WarmWorldOnNvidia();
    if (taken && !released)
        R_ReleaseDeviceLock();
}
