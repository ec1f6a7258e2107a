// The render command lists and the two frame-data buffers: requests for room
// in the current list, the commands that must never be dropped, the frame's
// start and the swap that begins the next buffer while the back end executes
// the other.
#include "renderer/r_backend_local.h"

#include <windows.h>

#include <string.h>

#include "client/client.h"
#include "core/core.h"
#include "renderer/backend/r_debug_local.h"
#include "renderer/device/r_dvars.h"
#include "renderer/material/r_material_local.h"
#include "renderer/r_scene_local.h"

RHandoffState r_handoff;

namespace
{
BackEndFrameData s_frameData[2];
GfxFrameDrawData s_frameDraw[2];
RenderCmdList s_cmdLists[2];

// Each frame buffer owns its draw records from the start: the back end may
// read them before the first frame is built.
struct FrameDrawLink
{
    FrameDrawLink()
    {
        for (int i = 0; i < 2; ++i)
            s_frameData[i].draw = &s_frameDraw[i];
    }
} s_frameDrawLink;
int s_cmdListCapacity;


void R_EmptyCurrentCmdList()
{
    RenderCmdList *list = r_handoff.currentCmdList;
    list->used = 0;
    list->reservedUsed = 0;
    list->lastCmd = nullptr;
}

void R_ResetMeshCounters(DynamicMesh *mesh)
{
    mesh->indexCount = 0;
    mesh->vertexBytesUsed = 0;
}

// True when any of the dvars changed; every one's flag is cleared.
template <size_t N> bool TakeModified(const Dvar *const (&dvars)[N])
{
    bool changed = false;
    for (const Dvar *dvar : dvars)
    {
        changed |= dvar->modified;
        Dvar_ClearModified(dvar);
    }
    return changed;
}

// The debug-shader selector of each "r_debugShader" setting: none, normal,
// basisTangent, basisBinormal, basisNormal.
const float k_debugShaderRows[5][4] = {
    {0, 0, 0, 0}, {0, 0, 0, 1}, {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0},
};

// Each frame, on the main thread: what the renderer dvars that changed set.
void R_ApplyModifiedDvars()
{
    const Dvar *const lightTweaks[] = {
        r_lightTweakAmbient,  r_lightTweakDiffuseFraction, r_lightTweakSunLight,    r_lightTweakAmbientColor,
        r_lightTweakSunColor, r_lightTweakSunDiffuseColor, r_lightTweakSunDirection};
    if (R_GetCurrentWorld() && TakeModified(lightTweaks))
    {
        // Stand-in: the sun recomputed from the light-tweak dvars, until the scene code does it.
    }
    // The GPU synchronisation mode the back end reads: off with several GPUs.
    if (TakeModified({r_gpuSync, r_multiGpu}))
        r_dx.gpuSyncMode = r_multiGpu->current.enabled ? 0 : r_gpuSync->current.integer;
    // The model lighting shows the missing light grid from its next reset;
    // the back end reads that lighting, so it must be idle first.
    if (TakeModified({r_showMissingLightGrid}))
    {
        R_WaitForBackEnd();
        R_ResetModelLighting();
    }
    // The draw method and the lit techniques follow the lighting debug dvars;
    // the back end reads them, so it must be idle first.
    if (TakeModified({r_fullbright, r_debugShader, r_lightConflicts}))
    {
        R_WaitForBackEnd();
        R_InitLitTechniqueTable();
    }
    if (TakeModified({r_outdoorFeather}))
    {
        const float feather = r_outdoorFeather->current.value;
        R_SetFrontEndCodeConstant(CONST_SRC_CODE_OUTDOOR_FEATHER_PARMS, feather, feather, feather, feather);
    }
    int debugShader = r_debugShader->current.integer;
    if (debugShader < 0 || debugShader >= 5)
        debugShader = 0;
    const float *row = k_debugShaderRows[debugShader];
    R_SetFrontEndCodeConstant(CONST_SRC_CODE_DEBUG_BUMPMAP, row[0], row[1], row[2], row[3]);
    // The setting a frame draws with changes only while the back end is idle.
    if (r_distortion->current.enabled != r_dx.distortion)
    {
        R_WaitForBackEnd();
        r_dx.distortion = r_distortion->current.enabled;
        // Stand-in: the code's distortion image binding, until the post effects bind one.
    }
}

// The skinned vertices of a frame go to pages committed in its scratch range
// as they are needed; the swap hands those pages back, keeping the range.
void R_DecommitFrameScratch(BackEndFrameData *data)
{
    if (data->skinScratch && data->skinScratchCommitted > 0)
        VirtualFree(data->skinScratch, (SIZE_T)data->skinScratchCommitted, MEM_DECOMMIT);
    data->skinScratchCommitted = 0;
}

void *R_PlaceCommand(RenderCmdList *list, int byteCount)
{
    RenderCmdHeader *cmd = (RenderCmdHeader *)(list->cmds + list->used);
    list->lastCmd = cmd;
    list->used += byteCount;
    return cmd;
}
} // namespace

// Reported as the memory subsystem's own line, as every other list and scene
// buffer allocation is.
void R_FrameMemoryOutOfMemory()
{
    Sys_OutOfMemErrorInternal("universal/com_memory", 1004);
}

BackEndFrameData *R_GetFrameData(int index)
{
    return &s_frameData[index];
}

void R_InitRenderCommands()
{
    s_cmdListCapacity = R_RENDER_CMD_LIST_UNIT;
    for (RenderCmdList &list : s_cmdLists)
    {
        if (!list.cmds)
        {
            list.cmds = (uint8_t *)Z_VirtualAlloc(s_cmdListCapacity);
            if (!list.cmds)
                R_FrameMemoryOutOfMemory();
        }
    }
    for (int i = 0; i < 2; ++i)
    {
        s_frameData[i].cmds = &s_cmdLists[i];
        R_ResetDebugGlobals(&s_frameData[i].debugGlobals);
    }
    // Stand-in: the scene's per-frame buffers, until they exist.
    if (r_handoff.backEndData)
    {
        R_EmptyCurrentCmdList();
        return;
    }
    R_SwapFrameData();
}

void R_ShutdownRenderCommands()
{
    for (RenderCmdList &list : s_cmdLists)
    {
        if (list.cmds)
            Z_VirtualFree(list.cmds);
        list = RenderCmdList{};
    }
    R_ShutdownFrameDebugLists();
    // The next start begins with the first buffer again.
    r_handoff.backEndData = nullptr;
    r_handoff.currentCmdList = nullptr;
}

void R_SwapFrameData()
{
    r_handoff.smpFrame ^= 1;
    ++r_handoff.frameCount;
    // Stand-in: the frame-time graphs, lighting ring and view records, until the scene keeps them.
    BackEndFrameData *data = &s_frameData[r_handoff.smpFrame];
    r_handoff.backEndData = data;
    R_DecommitFrameScratch(data);
    data->frameCount = r_handoff.frameCount;
    data->viewInfoCount = r_handoff.viewCount;
    data->cmds = &s_cmdLists[r_handoff.smpFrame];
    r_handoff.currentCmdList = data->cmds;
    // The per-frame index buffers are a ring of two that turns with the frame
    // buffers: the front end fills one while the back end draws the other.
    r_buffers.frameIbIndex ^= 1;
    r_buffers.currentFrameIb = &r_buffers.frameIb[r_buffers.frameIbIndex];
    data->pretessIndexBuffer = (IDirect3DIndexBuffer9 *)r_buffers.currentFrameIb->buffer;
    // The skinned-vertex cache buffers turn with the frame buffers too: the
    // front end skins into one while the back end draws from the other.
    r_buffers.skinnedCacheIndex ^= 1;
    DynamicBufferState *skinned = &r_buffers.skinnedCacheVb[r_buffers.skinnedCacheIndex];
    skinned->used = 0;
    data->skinnedCacheBuffer = skinned;
    // Stand-in: the frame's entry of the skinned-vertex cache's table, until the scene keeps the cache.

    R_ResetMeshCounters(&data->dynamicMesh);
    R_ResetMeshCounters(&data->fxMesh);
    R_RestartFrameDebugCounts(&data->debugGlobals);
    data->smcUploadCount = 0;
    data->smcUploadVertexCount = 0;
    data->lightingPatchCount = 0;
    memset(data->viewCounters, 0, sizeof(data->viewCounters));
    data->execStart = nullptr;
    R_ClearFrameDrawData(data->draw);
    data->viewInfo = data->draw->views;
    data->draw->skinCacheVb = (IDirect3DVertexBuffer9 *)skinned->buffer;
}

void R_ReserveFrameScratch()
{
    for (BackEndFrameData &data : s_frameData)
    {
        if (data.skinScratch)
            continue;
        data.skinScratch = VirtualAlloc(nullptr, R_FRAME_SCRATCH_BYTES, MEM_RESERVE, PAGE_READWRITE);
        if (!data.skinScratch)
            R_FrameMemoryOutOfMemory();
        data.skinScratchCommitted = 0;
    }
}

void R_ReleaseFrameScratch()
{
    for (BackEndFrameData &data : s_frameData)
    {
        if (data.skinScratch)
            VirtualFree(data.skinScratch, 0, MEM_RELEASE);
        data.skinScratch = nullptr;
        data.skinScratchCommitted = 0;
    }
}

void *R_GetCommandBuffer(int byteCount)
{
    RenderCmdList *list = r_handoff.currentCmdList;
    if (!list)
        return nullptr;
    int room = s_cmdListCapacity + list->reservedUsed - list->used - R_RENDER_CMD_RESERVE;
    if (room < byteCount)
    {
        list->lastCmd = nullptr;
        return nullptr;
    }
    return R_PlaceCommand(list, byteCount);
}

void *R_GetReservedCommandBuffer(int byteCount)
{
    RenderCmdList *list = r_handoff.currentCmdList;
    if (!list)
        return nullptr;
    if (s_cmdListCapacity - list->used < byteCount)
    {
        list->lastCmd = nullptr;
        return nullptr;
    }
    list->reservedUsed += byteCount;
    return R_PlaceCommand(list, byteCount);
}

namespace
{
// A command of its record's size with its header filled, or null when the
// request fails.
template <typename Cmd> Cmd *R_NewCommand(RenderCommandId id, bool reserved)
{
    RenderCmdHeader *header = (RenderCmdHeader *)(reserved ? R_GetReservedCommandBuffer(sizeof(Cmd))
                                                           : R_GetCommandBuffer(sizeof(Cmd)));
    if (!header)
        return nullptr;
    header->id = (uint16_t)id;
    header->byteCount = sizeof(Cmd);
    return (Cmd *)header;
}
} // namespace

void R_AddCmdEndOfList()
{
    R_NewCommand<RenderCmdHeader>(RC_END_OF_LIST, true);
}

void R_AddCmdClear(int whichToClear, const float color[4], float depth, int stencil)
{
    GfxCmdClearScreen *cmd = R_NewCommand<GfxCmdClearScreen>(RC_CLEAR_SCREEN, true);
    if (!cmd)
        return;
    cmd->whichToClear = (uint8_t)whichToClear;
    cmd->stencil = (uint8_t)stencil;
    cmd->pad[0] = cmd->pad[1] = 0;
    cmd->depth = depth;
    memcpy(cmd->color, color, sizeof(cmd->color));
}

void R_AddCmdClearScreenColor(const float color[4])
{
    R_AddCmdClear(R_CLEAR_COLOR_BIT, color, 1.0f, 0);
}

void R_AddCmdClearScreen()
{
    static const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    R_AddCmdClearScreenColor(black);
}

void R_AddCmdCaptureFrame(int slot)
{
    if (GfxCmdCaptureFrame *cmd = R_NewCommand<GfxCmdCaptureFrame>(RC_CAPTURE_FRAME, true))
        cmd->slot = slot;
}

void R_AddCmdSetScreenProjection()
{
    if (GfxCmdProjection *cmd = R_NewCommand<GfxCmdProjection>(RC_PROJECTION, false))
        cmd->mode = R_PROJECTION_2D;
}

void R_BeginFrame()
{
    if (!r_dx.rendererInitialized || !r_handoff.backEndData)
        return;
    if (Sys_IsMainThread())
        R_ApplyModifiedDvars();
    Material_RemapTechniqueSets();
    R_SortChangedMaterials();
    CL_ExpireDebugStrings();
    CL_ExpireDebugLines();
    // Stand-in: the skinned-vertex cache, until it exists.
}

void R_ClearNextViewCommands()
{
    // Stand-in: the view records' 2-D segments, until the scene keeps view records.
}

void R_SetFrameExecStart()
{
    if (!r_handoff.backEndData)
        return;
    RenderCmdList *list = r_handoff.currentCmdList;
    r_handoff.backEndData->execStart = list->cmds + list->used;
}

void R_FinishFrameCommands()
{
    if (!r_dx.rendererInitialized || !r_handoff.backEndData)
        return;
    CL_SubmitDebugPrimitives();
    R_CopyDebugPlumes(&r_handoff.backEndData->debugGlobals);
    R_AddCmdEndOfList();
    R_EmptyCurrentCmdList();
    r_handoff.viewCount = 0;
}

void R_AbortRenderCommands()
{
    if (!r_dx.rendererInitialized || !r_handoff.backEndData)
        return;
    R_EmptyCurrentCmdList();
    // Stand-in: the skinned-vertex cache buffer, until the scene locks it.
    r_handoff.viewCount = 0;
    Sys_ServiceBackendOnMainThread();
    R_SwapFrameData();
}
