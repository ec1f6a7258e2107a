// A back-end frame: the scene bracket around the frame's uploads, its 3-D
// view and its command list; then the front end is released, the GPU is
// waited for and the frame is presented.
#include "renderer/backend/rb_frame.h"

#include <string.h>

#include "core/core.h"
#include "renderer/backend/rb_draw_local.h"
#include "renderer/device/r_dvars.h"
#include "renderer/material/r_material_local.h"

RBackEndFrameGlobals rb_frame = {};

void RB_ExecuteRenderCommands(const void *start)
{
    const void *cursor = start;
    for (;;)
    {
        unsigned id = ((const RenderCmdHeader *)cursor)->id;
        if (id == RC_END_OF_LIST)
            break;
        rb_renderCmdTable[id](&cursor);
    }
    RB_EndTessSurfaceIfPending();
}

void RB_ApplySamplerDvars()
{
    // One rebuild a frame: a second changed dvar is seen at a later frame.
    const Dvar *const filterDvars[] = {r_texFilterAnisoMax, r_texFilterDisable, r_texFilterAnisoMin,
                                       r_texFilterMipMode, r_texFilterMipBias};
    for (const Dvar *dvar : filterDvars)
    {
        if (dvar->modified)
        {
            Dvar_ClearModified(dvar);
            R_SetTextureFilterTable();
            R_RefreshSamplerStates(&gfxCmdBufState);
            break;
        }
    }
    if (r_showPixelCost->modified)
    {
        Dvar_ClearModified(r_showPixelCost);
        if (r_showPixelCost->current.integer == 0)
            R_PrintPixelCostKey();
    }
    if (r_aaAlpha->modified)
    {
        Dvar_ClearModified(r_aaAlpha);
        R_ApplyTransparencyAntiAliasing(&gfxCmdBufState);
    }
}

void RB_UploadStaticModelCache()
{
    BackEndFrameData *data = rb_frame.backEndCurrentData;
    IDirect3DVertexBuffer9 *vb = r_buffers.smodelCacheVb;
    int at = 0;
    for (int i = 0; i < data->smcUploadCount; ++i)
    {
        int firstVertex;
        int vertexCount;
        if (!R_GetStaticModelCacheEntry(data->smcUploadEntries[i], &firstVertex, &vertexCount))
            continue;
        if (!vb || at + vertexCount > R_SMC_UPLOAD_VERTICES)
            break;
        void *dest = nullptr;
        HRESULT hr = vb->Lock((UINT)firstVertex * 32, (UINT)vertexCount * 32, &dest, D3DLOCK_NOOVERWRITE);
        if (FAILED(hr))
            R_FatalLockError(hr);
        memcpy(dest, data->smcUploadVertices[at], (size_t)vertexCount * 32);
        vb->Unlock();
        at += vertexCount;
    }
}

void RB_BeginFrame(BackEndFrameData *data)
{
    // What the post effects of the last frame asked to clear and no pass
    // selected since is not carried into this frame.
    memset(r_renderTargetNeedsClear, 0, sizeof(r_renderTargetNeedsClear));
    rb_frame.backEndCurrentData = data;
    if (!(data->frameFlags & R_FRAME_BEGIN_SCENE))
        return;
    ++rb_frame.backEndFrameCount;
    RB_ApplySamplerDvars();
    RB_BeginPixelCostFrame();
    RB_UploadStaticModelCache();
    R_ApplyLightingPatches(data->lightingPatches, data->lightingPatchCount);
    r_dx.inScene = true;
    RB_LogPrint("dx.device->BeginScene()\n");
    r_dx.device->BeginScene();
    R_Cinematic_Service();
    RB_ClearTessCounters();
}

void RB_Draw3DViews()
{
    const BackEndFrameData *data = rb_frame.backEndCurrentData;
    if (data && data->viewInfoCount)
        RB_Draw3DView(data, data->viewInfoIndex);
}

void RB_EndFrame()
{
    BackEndFrameData *data = rb_frame.backEndCurrentData;
    if (!data || !(data->frameFlags & R_FRAME_EXECUTE))
    {
        rb_frame.backEndCurrentData = nullptr;
        return;
    }
    if (data->viewInfoCount)
    {
        int method = R_GetDrawMethod();
        if (method == R_DRAW_METHOD_FULLBRIGHT || method == R_DRAW_METHOD_DEBUG_SHADER)
            RB_DrawView2D(data, data->viewInfoIndex);
        else if (method == R_DRAW_METHOD_STANDARD)
            RB_DrawViewOverlays2D();
    }

    // Constants bound by an earlier frame are not known to be bound now.
    gfxCmdBufSourceState.data = data;
    memset(gfxCmdBufState.vertexShaderConstState, 0, sizeof(gfxCmdBufState.vertexShaderConstState));
    memset(gfxCmdBufState.pixelShaderConstState, 0, sizeof(gfxCmdBufState.pixelShaderConstState));

    R_SetRenderTarget(&gfxCmdBufSourceState, &gfxCmdBufState, R_RENDERTARGET_FRAME_BUFFER);
    R_SetSourceViewport(0, 0, vidConfig.displayWidth, vidConfig.displayHeight);
    // The views' 2-D step leaves the projection of a view's part of the
    // display; the list's projection command makes the whole display's.
    gfxCmdBufSourceState.viewMode = R_VIEW_MODE_NONE;
    R_SetCinematicBlurBoxConstants(&gfxCmdBufSourceState);
    if (data->execStart)
    {
        D3DPERF_BeginEvent(0xffffffff, L"backEndData->cmds");
        RB_ExecuteRenderCommands(data->execStart);
        D3DPERF_EndEvent();
    }
    RB_EndTessSurfaceIfPending();
    if (gfxCmdBufState.prim.indexBuffer)
        R_SetIndices(&gfxCmdBufState.prim, nullptr);
    const GfxCmdBufStream noStreams[R_VERTEX_STREAMS] = {};
    R_SetVertexStreams(&gfxCmdBufState.prim, noStreams);

    RB_LogPrint("dx.device->EndScene()\n");
    r_dx.device->EndScene();
    r_dx.inScene = false;

    if (!r_handoff.remoteActive.load(std::memory_order_acquire) && r_dx.gpuSyncMode != 0)
        R_WaitForEventQuery();
    rb_frame.backEndCurrentData = nullptr;
}

void RB_ExecuteFrame()
{
    int start = Sys_Milliseconds();
    RB_BeginFrame(r_handoff.backEndFrame.load(std::memory_order_acquire));
    RB_Draw3DViews();
    int frameFlags = rb_frame.backEndCurrentData->frameFlags;
    RB_EndFrame();
    rb_frame.backEndCurrentData = nullptr;
    rb_frame.executeMs = Sys_Milliseconds() - start;

    Sys_SignalBackEndDone();
    RB_WaitForPreviousFrameFence();
    if (frameFlags & R_FRAME_EXECUTE)
        RB_SwapBuffers();
    rb_frame.remainderMs = Sys_Milliseconds() - start - rb_frame.executeMs;
}
