// Geometry bindings, the viewport and depth range, render-target selection
// and screen clears through the state cache, and the cache's initial state
// after the device is created or reset.
#include "renderer/backend/rb_draw_local.h"
#include "renderer/backend/rb_state_local.h"

#include <math.h>
#include <string.h>

void R_SetIndices(GfxCmdBufPrimState *prim, IDirect3DIndexBuffer9 *indexBuffer)
{
    prim->indexBuffer = indexBuffer;
    RB_LogCall("device->SetIndices( indexBuffer )\n");
    prim->device->SetIndices(indexBuffer);
}

void R_SetStream(GfxCmdBufPrimState *prim, int stream, IDirect3DVertexBuffer9 *buffer, unsigned offset,
                 unsigned stride)
{
    prim->streams[stream] = {buffer, offset, stride};
    RB_LogCall("device->SetStreamSource( stream, vb, vertexOffset, vertexStride )\n");
    prim->device->SetStreamSource(stream, buffer, offset, stride);
}

void R_SetVertexStreams(GfxCmdBufPrimState *prim, const GfxCmdBufStream streams[R_VERTEX_STREAMS])
{
    for (int i = 0; i < R_VERTEX_STREAMS; ++i)
    {
        const GfxCmdBufStream &want = streams[i];
        const GfxCmdBufStream &bound = prim->streams[i];
        if (want.buffer != bound.buffer || want.offset != bound.offset || want.stride != bound.stride)
            R_SetStream(prim, i, want.buffer, want.offset, want.stride);
    }
}

void R_DrawIndexedPrimitive(GfxCmdBufPrimState *prim, const GfxDrawPrimArgs *args)
{
    RB_LogCall("device->DrawIndexedPrimitive( D3DPT_TRIANGLELIST, 0, 0, args->vertexCount, args->baseIndex, "
               "args->triCount )\n");
    prim->device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, args->vertexCount, args->baseIndex, args->triCount);
}

namespace
{
void SendViewport(GfxCmdBufState *state)
{
    D3DVIEWPORT9 viewport = {(DWORD)state->viewport.x,     (DWORD)state->viewport.y,
                             (DWORD)state->viewport.width, (DWORD)state->viewport.height,
                             state->depthRangeNear,        state->depthRangeFar};
    RB_LogCall("device->SetViewport( &d3dViewport )\n");
    state->prim.device->SetViewport(&viewport);
}
}   // namespace

void R_SetViewport(GfxCmdBufState *state, const GfxViewport *viewport)
{
    RB_LogCallf("Viewport at (%i, %i) with size %i x %i\n", viewport->x, viewport->y, viewport->width,
                viewport->height);
    if (memcmp(&state->viewport, viewport, sizeof(*viewport)) == 0)
        return;
    state->viewport = *viewport;
    SendViewport(state);
}

void R_SetDepthRangeType(GfxCmdBufState *state, int type)
{
    // The near range keeps models that must stay in front (the view model)
    // apart from the scene's depth.
    const float split = 1.0f / 64.0f;
    state->depthRangeType = type;
    state->depthRangeNear = type == R_DEPTH_RANGE_SCENE ? split : 0.0f;
    state->depthRangeFar = type == R_DEPTH_RANGE_SCENE ? 1.0f : split;
    SendViewport(state);
}

void R_SetRenderTargetSize(GfxCmdBufSourceState *source, GfxRenderTargetId id)
{
    source->renderTargetFull = r_renderTargetIsFull[id] != 0;
    source->renderTargetWidth = gfxRenderTargets[id].width;
    source->renderTargetHeight = gfxRenderTargets[id].height;
}

void R_SetRenderTarget(GfxCmdBufSourceState *source, GfxCmdBufState *state, GfxRenderTargetId id)
{
    if (id == state->renderTargetId)
        return;
    RB_LogCallf("\n========== R_SetRenderTarget( %s ) ==========\n\n", r_renderTargetNames[id]);
    const GfxRenderTarget &target = gfxRenderTargets[id];
    const GfxRenderTarget *current =
        state->renderTargetId >= 0 && state->renderTargetId < R_RENDERTARGET_COUNT ? &gfxRenderTargets[state->renderTargetId]
                                                                                  : nullptr;
    // A target is not sampled while it is drawn into.
    R_UnbindImage(state, target.image);

    IDirect3DDevice9 *device = state->prim.device;
    if (!current || current->surface.color != target.surface.color)
    {
        RB_LogCall("device->SetRenderTarget( 0, renderTarget->surface.color )\n");
        device->SetRenderTarget(0, target.surface.color);
        // Direct3D resets the viewport to the whole new target.
        state->viewport = {0, 0, target.width, target.height};
        state->depthRangeNear = 0.0f;
        state->depthRangeFar = 1.0f;
        state->depthRangeType = R_DEPTH_RANGE_UNSET;
    }
    if (!current || current->surface.depthStencil != target.surface.depthStencil)
    {
        RB_LogCall("device->SetDepthStencilSurface( renderTarget->surface.depthStencil )\n");
        device->SetDepthStencilSurface(target.surface.depthStencil);
    }
    state->renderTargetId = id;
    source->viewMode = 0;
    source->viewportDirty = true;

    if (r_renderTargetNeedsClear[id])
    {
        // Several GPUs each keep a copy of the target: what one of them drew
        // last frame must not show through.
        if (r_multiGpu && r_multiGpu->current.enabled)
        {
            const float black[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            R_ClearScreenInternal(state, D3DCLEAR_TARGET, black, 1.0f, 0);
        }
        r_renderTargetNeedsClear[id] = 0;
    }
}

void R_UnbindRenderTargets(GfxCmdBufState *state)
{
    // The cache may still name a device that is gone; then nothing is bound.
    IDirect3DDevice9 *device = state->prim.device;
    if (!device || device != r_dx.device || state->renderTargetId == R_RENDERTARGET_NONE)
        return;
    for (const GfxRenderTarget &target : gfxRenderTargets)
        R_UnbindImage(state, target.image);
    IDirect3DSurface9 *backBuffer = nullptr;
    if (SUCCEEDED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer)))
    {
        RB_LogCall("device->SetRenderTarget( 0, backBuffer )\n");
        device->SetRenderTarget(0, backBuffer);
        backBuffer->Release();
    }
    RB_LogCall("device->SetDepthStencilSurface( 0 )\n");
    device->SetDepthStencilSurface(nullptr);
    state->renderTargetId = R_RENDERTARGET_NONE;
}

D3DCOLOR R_PackColor(const float color[4])
{
    unsigned bytes[4];
    for (int i = 0; i < 4; ++i)
    {
        float scaled = color[i] * 255.0f;
        // NaN packs as 0, as below the range.
        bytes[i] = !(scaled > 0.0f) ? 0u : scaled >= 255.0f ? 255u : (unsigned)lrintf(scaled);
    }
    return D3DCOLOR_ARGB(bytes[3], bytes[0], bytes[1], bytes[2]);
}

void R_ClearScreenInternal(GfxCmdBufState *state, DWORD whichToClear, const float color[4], float depth,
                           DWORD stencil)
{
    if (RB_IsLogging())
    {
        RB_LogPrint("---------- R_ClearScreenInternal\n");
        if (whichToClear & D3DCLEAR_TARGET)
            RB_LogCallf("---------- (%c) color %g %g %g %g\n", '*', color[0], color[1], color[2], color[3]);
        if (whichToClear & D3DCLEAR_ZBUFFER)
            RB_LogCallf("---------- (%c) depth %g\n", '*', depth);
        if (whichToClear & D3DCLEAR_STENCIL)
            RB_LogCallf("---------- (%c) stencil %i\n", '*', (int)stencil);
    }
    RB_LogCall("device->Clear( 0, 0, whichToClear, nativeColor, depth, stencil )\n");
    state->prim.device->Clear(0, nullptr, whichToClear, R_PackColor(color), depth, stencil);
}

void R_InitDeviceState(IDirect3DDevice9 *device)
{
    RB_LogCall("device->SetRenderState( D3DRS_SEPARATEALPHABLENDENABLE, 1 )\n");
    device->SetRenderState(D3DRS_SEPARATEALPHABLENDENABLE, 1);
    RB_LogCall("device->SetRenderState( D3DRS_TWOSIDEDSTENCILMODE, 1 )\n");
    device->SetRenderState(D3DRS_TWOSIDEDSTENCILMODE, 1);
    RB_LogCall("device->SetRenderState( D3DRS_ZENABLE, D3DZB_FALSE )\n");
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
}

void R_InitStateCache()
{
    GfxCmdBufState *state = &gfxCmdBufState;
    IDirect3DDevice9 *device = state->prim.device;
    memset(state, 0, sizeof(*state));
    state->prim.device = device;
    // Zero is a valid constant-cache word (code constant 0 at version 0, the
    // version a reset restarts the source with): the device's constants are
    // unknown now, and must be marked so.
    R_ClearShaderConstantCaches(state);

    // A reset gives the device its default render states again, and the cache
    // counts on two-sided stencil and separate alpha blending being on.
    R_InitDeviceState(device);

    state->depthRangeNear = 0.0f;
    state->depthRangeFar = 1.0f;
    state->depthRangeType = R_DEPTH_RANGE_UNSET;
    // Colour and alpha writes, no alpha test, no culling, no blending, no
    // depth test or write.
    const uint32_t bits0 = 0x18004800;
    const uint32_t bits1 = 0x2;
    R_ForceStateBits(state, bits0, bits1);
    R_SetAlphaRefZero(state);
    state->renderTargetId = R_RENDERTARGET_NONE;

    const uint8_t pointWrapByte = 1;
    const uint32_t word = R_SamplerStateWord(pointWrapByte);
    for (int i = 0; i < R_MAX_SAMPLERS; ++i)
    {
        R_SetSamplerState(device, i, word);
        state->samplerState[i] = pointWrapByte;
        state->samplerStateWord[i] = word;
    }
    state->lastVertexDeclIndex = -1;
    state->lastShaderIndex = -1;
}
