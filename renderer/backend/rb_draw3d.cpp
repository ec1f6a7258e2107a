// A 3-D view drawn as a fixed order of passes: depth into the float-Z
// target, the scene clear and depth prepass, the lit, decal, light and
// emissive lists, the resolves, the end-of-view fences and the post
// effects; the fullbright and debug-shader methods draw three lists only.
#include <math.h>
#include <string.h>
#include <wchar.h>

#include "renderer/backend/rb_draw3d_local.h"
#include "renderer/backend/rb_frame.h"
#include "renderer/backend/rb_state_local.h"

// Takes one view from its frame data to a finished picture, then runs the 2-D command lists.
// RB_Draw3DView copies the wind, reads the draw method and passes the view to the standard or the
// debug path. List passes build a local source block from the view's input and run a callback on a
// copy of gfxCmdBufState, which is then copied back; work between lists uses the global pair,
// which PrepareGlobalContext has to set up first. The flags floatZPass, floatZOnlyMaterials and
// prepassTaggedOnly live in the view and steer the passes, so they must be set before a pass and
// put back after it.
FoliageWind r_foliageWind;
// The back end's copy of r_foliageWind, taken when RB_Draw3DView starts. The wind constants are
// built from this copy, so passes of one view agree even if the other is written meanwhile.
FoliageWind rb_foliageWind;

namespace
{
// Called with the name when an event begins and with null when it ends; null means no hook.
RBPerfEventHook s_perfHook;

bool PixelCostShowing()
{
    return rb_pixelCost.mode > 2;
}

// While the pixel-cost display shows its colours, the colour buffer holds
// them: only depth and stencil are cleared.
DWORD ClearFlags(DWORD flags)
{
    // k_clearAll, for example, shrinks to depth and stencil while the colours show, and passes
    // through whole otherwise.
    return PixelCostShowing() ? (flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) : flags;
}

const DWORD k_clearAll = D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL;

// Starts the global pair from the view's input block for drawing outside a
// list pass.
void PrepareGlobalContext(GfxViewInfo *view, GfxRenderTargetId target)
{
    // The source is initialised first and then given its frame data, target, view and viewport, as
    // these belong to the view being drawn and not to the input block.
    GfxCmdBufSourceState *source = &gfxCmdBufSourceState;
    R_InitSourceState(source, &view->input, false);
    source->data = view->frameData;
    RB_ResetCmdBufState(&gfxCmdBufState);
    RB_SelectTarget(source, &gfxCmdBufState, target);
    R_SetViewParms(source, &view->sceneDef, &view->viewParms);
    source->viewViewport = view->sceneViewport;
    // Marks the viewport just stored as not yet applied; code that changes viewViewport sets this
    // with it.
    source->viewportDirty = true;
}

// The three lists of the debug methods, each scissored or not.
struct SceneListDraw
{
    GfxViewInfo *view;
    // Index into view->lists, one of the R_VIEW_LIST_ values.
    int list;
    bool scissor;
};

void DrawSceneList(const void *userData, GfxCmdBufSourceState *source, GfxCmdBufState *state)
{
    // The user data must be a SceneListDraw; the callback runs before the caller returns, so one
    // on the caller's stack will do.
    const SceneListDraw *draw = (const SceneListDraw *)userData;
    const GfxViewInfo *view = draw->view;
    RB_SelectTarget(source, state, R_RENDERTARGET_SCENE);
    if (draw->scissor)
        RB_ScissorToView(view, state);
    R_DrawSurfList(&view->lists[draw->list], source, state);
    // Turned off even when this draw did not turn it on, so the next pass starts unscissored.
    RB_DisableScissor(state->prim.device);
}

// The callback on a copy of the state, with the view's camera source and
// its wind, destructible and cloud constants.
void DrawWithViewSource(GfxViewInfo *view, RBViewCallback callback, const void *userData)
{
    // A local source block keeps the pass's constants out of gfxCmdBufSourceState; only the
    // command-buffer state is carried back.
    GfxCmdBufSourceState source;
    RB_InitCameraViewSource(view, &source);
    R_SetFoliageWindConstants(&source);
    R_SetCodeConstant(&source, CONST_SRC_CODE_DESTRUCTIBLE_PARMS, 0.0f, 0.0f, 0.0f, 0.0f);
    RB_SetCloudWorldArea(&source, view);
    RB_DrawWithStateCopy(&view->viewParms, &view->sceneDef, &source, callback, userData);
}

void DrawViewSourceList(GfxViewInfo *view, const SceneListDraw *draw)
{
    DrawWithViewSource(view, DrawSceneList, draw);
}

// Clears the scene once and draws lit, decal and emissive in that order, with no float-Z, prepass,
// resolve or post effects. Fullbright asks for scissored decals and the sun query, the
// debug-shader method for neither.
void DrawDebugMethodView(GfxViewInfo *view, bool scissorDecals, bool sunQuery)
{
    RB_BeginSceneTarget();
    RB_ClearSceneTarget(r_dx.device);
    const SceneListDraw lit = {view, R_VIEW_LIST_LIT, true};
    const SceneListDraw decal = {view, R_VIEW_LIST_DECAL, scissorDecals};
    const SceneListDraw emissive = {view, R_VIEW_LIST_EMISSIVE, true};
    DrawViewSourceList(view, &lit);
    DrawViewSourceList(view, &decal);
    DrawViewSourceList(view, &emissive);
    // The lists ran on their own source blocks, so the global pair has to be prepared before the
    // sun query and RB_EndView3D use it.
    PrepareGlobalContext(view, R_RENDERTARGET_SCENE);
    if (sunQuery)
        RB_SunVisibilityQuery(view->localClientNum);
    RB_EndView3D(&view->input, view, &gfxCmdBufSourceState, &gfxCmdBufState);
}

void DrawReflectedEmissiveList(const void *userData, GfxCmdBufSourceState *source, GfxCmdBufState *state)
{
    const GfxViewInfo *view = (const GfxViewInfo *)userData;
    RB_SelectTarget(source, state, R_RENDERTARGET_POST_EFFECT_SRC);
    R_Set3D(source);
    // This clear touches colour alone, so it is left out altogether while the pixel-cost colours
    // are in the buffer.
    if (!PixelCostShowing())
    {
        const float black[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        R_ClearScreenInternal(state, D3DCLEAR_TARGET, black, 1.0f, 0);
    }
    R_DrawSurfList(&view->lists[R_VIEW_LIST_EMISSIVE_REFLECTED], source, state);
    RB_DisableScissor(state->prim.device);
}

// Selects no target itself, unlike the other list callbacks here: it draws into the one bound in
// the copied state. In the standard order RB_ResolveScene has just selected the scene target, so a
// pass put between the two must select it again.
void DrawEmissiveList(const void *userData, GfxCmdBufSourceState *source, GfxCmdBufState *state)
{
    const GfxViewInfo *view = (const GfxViewInfo *)userData;
    const float *read = source->input.consts[CONST_SRC_CODE_FRAMEBUFFER_READ];
    // Written only when it differs from 0, 0, 1, 1, so a block that already holds these values is
    // left alone.
    if (read[0] != 0.0f || read[1] != 0.0f || read[2] != 1.0f || read[3] != 1.0f)
        R_SetCodeConstant(source, CONST_SRC_CODE_FRAMEBUFFER_READ, 0.0f, 0.0f, 1.0f, 1.0f);
    RB_BeginPerfEvent("emissive");
    R_DrawSurfList(&view->lists[R_VIEW_LIST_EMISSIVE], source, state);
    RB_EndPerfEvent();
    RB_DisableScissor(state->prim.device);
}

// The view's 2-D step on a target: the view's parameters and display
// viewport, then its 2-D command list.
void DrawView2DOn(GfxViewInfo *view, const BackEndFrameData *data, GfxRenderTargetId target, bool blurBoxes)
{
    GfxCmdBufSourceState *source = &gfxCmdBufSourceState;
    // Starts from the default input block and not the view's own, so no constants of the 3-D
    // passes come in with it.
    R_InitSourceState(source, &gfxDefaultCmdBufInput, false);
    source->data = data;
    view->frameData = data;
    RB_ResetCmdBufState(&gfxCmdBufState);
    RB_SelectTarget(source, &gfxCmdBufState, target);
    R_SetViewParms(source, &view->sceneDef, &view->viewParms);
    source->viewViewport = view->displayViewport;
    source->viewportDirty = true;
    if (blurBoxes)
        R_SetCinematicBlurBoxConstants(source);
    // A view without a command list still gets its target and parameters set; it just draws
    // nothing.
    if (view->cmds)
        RB_ExecuteRenderCommands(view->cmds);
    RB_EndTessSurfaceIfPending();
}

GfxViewInfo *ViewOf(const BackEndFrameData *data, int viewIndex)
{
    // Checks the index against the size of the table, not against the number of views in use;
    // callers that walk the views limit the count themselves.
    if (!data || !data->viewInfo || viewIndex < 0 || viewIndex >= R_VIEW_INFOS_PER_FRAME)
        return nullptr;
    return &data->viewInfo[viewIndex];
}

void DrawViews2D(const BackEndFrameData *data, GfxRenderTargetId target, bool standard)
{
    if (!data || !data->viewInfo)
        return;
    // The views in use start at viewInfoIndex, so the count is cut to what is left of the table:
    // with a table of 4, index 3 and count 2 leave 1.
    int count = data->viewInfoCount;
    if (count > R_VIEW_INFOS_PER_FRAME - data->viewInfoIndex)
        count = R_VIEW_INFOS_PER_FRAME - data->viewInfoIndex;
    for (int i = 0; i < count; ++i)
        DrawView2DOn(ViewOf(data, data->viewInfoIndex + i), data, target, standard);
    // What follows belongs to the frame-buffer step and needs a first view to take its parameters
    // from.
    if (!standard || count <= 0)
        return;
    GfxViewInfo *first = ViewOf(data, data->viewInfoIndex);
    GfxCmdBufSourceState *source = &gfxCmdBufSourceState;
    R_InitSourceState(source, &first->input, false);
    source->data = data;
    RB_SelectTarget(source, &gfxCmdBufState, R_RENDERTARGET_FRAME_BUFFER);
    // A copy, so moving the origin to zero leaves the view's own parameters as they were.
    GfxViewParms atOrigin = first->viewParms;
    atOrigin.origin[0] = atOrigin.origin[1] = atOrigin.origin[2] = 0.0f;
    R_SetViewParms(source, &first->sceneDef, &atOrigin);
    source->viewViewport = first->displayViewport;
    source->viewportDirty = true;
    R_Set2D(source);
    R_Set2DProjection(source, &first->displayViewport);
    // Only the first view's shadow type counts, whatever the other views use.
    if (first->shadowType == R_SHADOW_TYPE_COOKIE && sc_showOverlay && sc_showOverlay->current.enabled)
        RB_DrawShadowCookieOverlay();
    // The source was given the local atOrigin, which ends with this block; clearing the pointer
    // keeps the global state from referring to it afterwards.
    source->viewParms = nullptr;
}
}   // namespace

void RB_ScissorToView(const GfxViewInfo *view, GfxCmdBufState *state)
{
    const GfxViewport &s = view->scissorViewport;
    RB_EnableScissor(state->prim.device, s.x, s.y, s.width, s.height);
}

void RB_SetCloudWorldArea(GfxCmdBufSourceState *source, const GfxViewInfo *view)
{
    float area[4];
    CG_CloudWorldArea(area);
    // The first two values are made relative to the camera and the last two go through unchanged:
    // an area x of 1000 with the origin at 200 is sent as 800.
    R_SetCodeConstant(source, CONST_SRC_CODE_CLOUD_WORLD_AREA, area[0] - view->viewParms.origin[0],
                      area[1] - view->viewParms.origin[1], area[2], area[3]);
}

// ---------------------------------------------------------------------------

void RB_SetPerfEventHookForTest(RBPerfEventHook hook)
{
    s_perfHook = hook;
}

void RB_BeginPerfEvent(const char *name)
{
    wchar_t wide[64];
    size_t i = 0;
    // Leaves room for the terminator, so a name is cut after 63 characters; the hook still gets
    // the full name. The cast through unsigned char keeps bytes above 127 from turning into
    // negative values.
    for (; name[i] && i + 1 < sizeof(wide) / sizeof(wide[0]); ++i)
        wide[i] = (wchar_t)(unsigned char)name[i];
    wide[i] = 0;
    D3DPERF_BeginEvent(0xffffffff, wide);
    if (s_perfHook)
        s_perfHook(name);
}

// Closes the innermost open event, so each begin needs exactly one end, on early returns as well.
void RB_EndPerfEvent()
{
    D3DPERF_EndEvent();
    if (s_perfHook)
        s_perfHook(nullptr);
}

void RB_EnableScissor(IDirect3DDevice9 *device, int x, int y, int width, int height)
{
    // RECT takes edges, not sizes, with right and bottom exclusive: x = 100 and width = 200 give
    // right = 300.
    const RECT scissor = {x, y, x + width, y + height};
    RB_LogCall("device->SetScissorRect( &scissor )\n");
    device->SetScissorRect(&scissor);
    RB_LogCall("device->SetRenderState( D3DRS_SCISSORTESTENABLE, 1 )\n");
    device->SetRenderState(D3DRS_SCISSORTESTENABLE, TRUE);
}

void RB_DisableScissor(IDirect3DDevice9 *device)
{
    RB_LogCall("device->SetRenderState( D3DRS_SCISSORTESTENABLE, 0 )\n");
    device->SetRenderState(D3DRS_SCISSORTESTENABLE, FALSE);
}

void R_SetFoliageWindConstants(GfxCmdBufSourceState *source)
{
    const float *w = rb_foliageWind.wind;
    // Sends a unit direction in xyz and the strength in w: wind (3, 4, 0) becomes (0.6, 0.8, 0,
    // 5). No wind gives scale 0, which avoids a division by zero and sends all zeros.
    const float length = sqrtf(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
    const float scale = length > 0.0f ? 1.0f / length : 0.0f;
    R_SetCodeConstant(source, CONST_SRC_CODE_WIND_DIRECTION, w[0] * scale, w[1] * scale, w[2] * scale, length);
    const bool dynamic = r_gfxopt_dynamic_foliage && r_gfxopt_dynamic_foliage->current.enabled;
    for (int i = 0; i < 16; ++i)
    {
        // With dynamic foliage off, all 16 springs are written as zero, so none keeps an earlier
        // value.
        if (dynamic)
        {
            const float *v = rb_foliageWind.oscillatorVectors[i];
            R_SetCodeConstant(source, CONST_SRC_CODE_VARIANT_WIND_SPRING_0 + i, rb_foliageWind.oscillatorScalars[i], v[0],
                              v[1], v[2]);
        }
        else
        {
            R_SetCodeConstant(source, CONST_SRC_CODE_VARIANT_WIND_SPRING_0 + i, 0.0f, 0.0f, 0.0f, 0.0f);
        }
    }
}

void RB_SelectTarget(GfxCmdBufSourceState *source, GfxCmdBufState *state, GfxRenderTargetId id)
{
    // Size and binding are set together so that the source block's idea of the target matches what
    // the state has bound.
    R_SetRenderTargetSize(source, id);
    R_SetRenderTarget(source, state, id);
}

void RB_InitCameraViewSource(const GfxViewInfo *view, GfxCmdBufSourceState *source)
{
    R_InitSourceState(source, &view->input, true);
    source->data = view->frameData;
    // The scene's size is the default; a pass on another target has to set the size again after
    // this call.
    R_SetRenderTargetSize(source, R_RENDERTARGET_SCENE);
    source->renderTargetFull = false;
    source->viewViewport = view->sceneViewport;
    source->viewportDirty = true;
}

void RB_DrawWithStateCopy(const GfxViewParms *viewParms, const GfxSceneDef *sceneDef, GfxCmdBufSourceState *source,
                          RBViewCallback callback, const void *userData)
{
    R_SetViewParms(source, sceneDef, viewParms);
    // The callback works on this copy, and the whole copy replaces the global state afterwards. A
    // callback must therefore use the state it is handed: changes made straight to gfxCmdBufState
    // would be overwritten.
    GfxCmdBufState *copy = new GfxCmdBufState(gfxCmdBufState);
    // The cached constants may stem from another source block, so they are dropped before this one
    // draws.
    R_ClearShaderConstantCaches(copy);
    callback(userData, source, copy);
    gfxCmdBufState = *copy;
    delete copy;
}

void RB_DrawWithViewSource(GfxViewInfo *view, RBViewCallback callback)
{
    DrawWithViewSource(view, callback, view);
}

void RB_ResetCmdBufState(GfxCmdBufState *state)
{
    // Only the shader constant caches are cleared; the bound target and other recorded state stay.
    R_ClearShaderConstantCaches(state);
}

void RB_SetSceneTarget(GfxCmdBufSourceState *source, GfxCmdBufState *state)
{
    RB_SelectTarget(source, state, R_RENDERTARGET_SCENE);
}

void RB_BeginSceneTarget()
{
    RB_ResetCmdBufState(&gfxCmdBufState);
    RB_SetSceneTarget(&gfxCmdBufSourceState, &gfxCmdBufState);
}

void RB_ClearSceneTarget(IDirect3DDevice9 *)
{
    float color[4];
    // The return value is not used here: the debug methods clear whether or not a clear colour was
    // asked for.
    R_GetClearColor(color);
    R_ClearScreenInternal(&gfxCmdBufState, ClearFlags(k_clearAll), color, 1.0f, 0);
}

void RB_ResolveScene()
{
    // The copy is given only a destination and reads the current target, so the scene has to be
    // selected first.
    RB_SelectTarget(&gfxCmdBufSourceState, &gfxCmdBufState, R_RENDERTARGET_SCENE);
    RB_CopyTargetToImage(gfxRenderTargets[R_RENDERTARGET_RESOLVED_POST_SUN].image);
}

void RB_DrawReflectedEmissive(GfxViewInfo *view)
{
    GfxCmdBufSourceState source;
    RB_InitCameraViewSource(view, &source);
    RB_DrawWithStateCopy(&view->viewParms, &view->sceneDef, &source, DrawReflectedEmissiveList, view);
}

void RB_DrawEmissive(GfxViewInfo *view)
{
    GfxCmdBufSourceState source;
    RB_InitCameraViewSource(view, &source);
    RB_DrawWithStateCopy(&view->viewParms, &view->sceneDef, &source, DrawEmissiveList, view);
}

void RB_EndView3D(const GfxCmdBufInput *input, GfxViewInfo *view, GfxCmdBufSourceState *source,
                  GfxCmdBufState *state)
{
    // The frame data belongs to the back end while it draws.
    BackEndFrameData *data = const_cast<BackEndFrameData *>(view->frameData);
    // Fences go in once the view's lists are drawn; a view without frame data issues none.
    if (data)
    {
        RB_IssueFence(&data->fence);
        // The frame's entry of the skinned-vertex cache starts with its fence.
        if (data->skinnedCacheSlot)
            RB_IssueFence((IDirect3DQuery9 **)data->skinnedCacheSlot);
    }
    // The pair is started anew for the scene target, and left that way for whatever follows.
    R_InitSourceState(source, input, false);
    source->data = data;
    RB_ResetCmdBufState(state);
    RB_SelectTarget(source, state, R_RENDERTARGET_SCENE);
    R_SetViewParms(source, &view->sceneDef, &view->viewParms);
    source->viewViewport = view->sceneViewport;
    source->viewportDirty = true;
    if (Dvar_GetInt("developer"))
    {
        R_Set3D(source);
        RB_DrawFrameDebugGeometry(data);
    }
}

void RB_PostDraw3DView(GfxViewInfo *view)
{
    PrepareGlobalContext(view, R_RENDERTARGET_SCENE);
    RB_DrawPostEffects(view);
    // Post effects may leave another target selected, and the overlays take their size from the
    // current one.
    RB_SelectTarget(&gfxCmdBufSourceState, &gfxCmdBufState, R_RENDERTARGET_SCENE);
    RB_DrawDebugOverlays(view);
    // The mixer overlays end on the frame buffer, so the scene is selected again for the flare.
    RB_SelectTarget(&gfxCmdBufSourceState, &gfxCmdBufState, R_RENDERTARGET_SCENE);
    RB_DrawSunFlare(view->localClientNum, view->sunScale);
}

void RB_StandardDrawCommands(GfxViewInfo *view)
{
    const GfxFrameDrawData *draw = view->frameData ? view->frameData->draw : nullptr;
    const GfxWorld *world = R_GetCurrentWorld();
    // 1. Shadow maps.
    if (view->shadowType == R_SHADOW_TYPE_MAP)
    {
        const int sun = world ? world->sunPrimaryLightIndex : -1;
        // Shadow maps are drawn only for a sun whose bit is set among the visible lights, 32 to a
        // word: light 37 is bit 5 of word 1. Without a world the index is -1 and the test fails
        // early.
        if (draw && sun >= 0 && sun < R_MAX_PRIMARY_LIGHTS && (draw->primaryLightVisibleBits[sun >> 5] >> (sun & 31) & 1))
            RB_DrawSunShadowMaps(view);
        if (rb_pixelCost.mode == 0)
            RB_DrawSpotShadowMaps(view);
    }

    // 2-4. Depth into the float-Z target.
    RB_BeginPerfEvent("Float Z");
    bool depthPrepass = r_depthPrepass && r_depthPrepass->current.enabled;
    DWORD whichToClear = k_clearAll;
    RB_ResetCmdBufState(&gfxCmdBufState);
    RB_SelectTarget(&gfxCmdBufSourceState, &gfxCmdBufState, R_RENDERTARGET_FLOAT_Z);
    {
        const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        R_ClearScreenInternal(&gfxCmdBufState, ClearFlags(k_clearAll), white, 1.0f, 0);
    }
    // Sends the callback of RB_DrawDepthLists down its float-Z branch; it must be 0 again before
    // the prepass uses the same callback.
    view->floatZPass = 1;
    view->floatZOnlyMaterials = 0;
    RB_DrawDepthLists(view, R_RENDERTARGET_FLOAT_Z);
    RB_EndPerfEvent();

    // 5-7. The scene target, cleared when asked; without multisampling the
    // float-Z pass's depth serves the scene.
    if (r_dx.multiSampleType == D3DMULTISAMPLE_NONE)
    {
        whichToClear = D3DCLEAR_TARGET;
        depthPrepass = false;
    }
    RB_ResetCmdBufState(&gfxCmdBufState);
    RB_SelectTarget(&gfxCmdBufSourceState, &gfxCmdBufState, R_RENDERTARGET_SCENE);
    {
        float color[4];
        const bool colorClear = R_GetClearColor(color);
        const bool multiGpu = r_multiGpu && r_multiGpu->current.enabled;
        // With multisampling the mask still holds depth and stencil, so the clear always runs;
        // without it, only multi-GPU or a requested clear colour brings it about.
        if (multiGpu || colorClear || (whichToClear & ~(DWORD)D3DCLEAR_TARGET))
            R_ClearScreenInternal(&gfxCmdBufState, ClearFlags(k_clearAll), color, 1.0f, 0);
    }

    // 8. The depth prepass; without it only the tagged techniques draw.
    view->floatZPass = 0;
    view->floatZOnlyMaterials = 0;
    RB_BeginPerfEvent("R_DepthPrepass");
    const bool nullColor = r_nvidia.nullColorTargetAvailable;
    // The prepass needs depth only, so the null-colour target is used where the device has one.
    const GfxRenderTargetId prepassTarget = nullColor ? R_RENDERTARGET_SCENE_NV_NULLCOLOR : R_RENDERTARGET_SCENE;
    RB_SelectTarget(&gfxCmdBufSourceState, &gfxCmdBufState, prepassTarget);
    view->prepassTaggedOnly = !depthPrepass;
    RB_DrawDepthLists(view, prepassTarget);
    RB_EndPerfEvent();
    view->prepassTaggedOnly = 0;
    // The prepass leaves the null-colour target bound, so the scene target is put back for the lit
    // passes.
    if (nullColor)
        RB_SelectTarget(&gfxCmdBufSourceState, &gfxCmdBufState, R_RENDERTARGET_SCENE);

    // 9-14. Lit, reflected emissive, late lit (and its float-Z), decals.
    R_DrawLit(view, 0);
    // This copy holds the early lit surfaces only; the one before the emissive list also has the
    // late lit surfaces, decals, coronas and light lists.
    RB_ResolveScene();
    RB_DrawReflectedEmissive(view);
    R_DrawLit(view, 1);
    RB_SelectTarget(&gfxCmdBufSourceState, &gfxCmdBufState, R_RENDERTARGET_FLOAT_Z);
    // RB_DrawLateLitFloatZ shares its callback with R_DrawLit(view, 1), and this flag alone tells
    // them apart. Setting it before that lit pass would send the late surfaces to float-Z instead
    // of the scene.
    view->floatZPass = 1;
    view->floatZOnlyMaterials = 1;
    RB_DrawLateLitFloatZ(view);
    RB_SelectTarget(&gfxCmdBufSourceState, &gfxCmdBufState, R_RENDERTARGET_SCENE);
    view->floatZPass = 0;
    view->floatZOnlyMaterials = 0;
    R_DrawDecal(view);

    // 15-22.
    PrepareGlobalContext(view, R_RENDERTARGET_SCENE);
    RB_SunVisibilityQuery(view->localClientNum);
    if (!RB_ReflectionProbeGenerating())
        RB_DrawCoronas(view->localClientNum);
    RB_DrawLightScissorLists(view);
    RB_ResolveScene();
    RB_DrawEmissive(view);
    RB_EndView3D(&view->input, view, &gfxCmdBufSourceState, &gfxCmdBufState);
    RB_PostDraw3DView(view);
}

void RB_DrawFullbrightView(GfxViewInfo *view)
{
    DrawDebugMethodView(view, true, true);
}

void RB_DrawDebugShaderView(GfxViewInfo *view)
{
    DrawDebugMethodView(view, false, false);
}

// ---------------------------------------------------------------------------
// What the back-end frame calls

void RB_Draw3DView(const BackEndFrameData *data, int viewIndex)
{
    memcpy(&rb_foliageWind, &r_foliageWind, sizeof(rb_foliageWind));
    GfxViewInfo *view = ViewOf(data, viewIndex);
    const int method = R_GetDrawMethod();
    // With no view or no draw method nothing is drawn, but the frame buffer is still selected for
    // what comes next.
    if (!view || method == R_DRAW_METHOD_NONE)
    {
        RB_ResetCmdBufState(&gfxCmdBufState);
        RB_SelectTarget(&gfxCmdBufSourceState, &gfxCmdBufState, R_RENDERTARGET_FRAME_BUFFER);
        return;
    }
    // Set before any pass, as the source blocks take their frame data from the view.
    view->frameData = data;
    if (method == R_DRAW_METHOD_FULLBRIGHT)
    {
        RB_DrawFullbrightView(view);
    }
    else if (method == R_DRAW_METHOD_DEBUG_SHADER)
    {
        RB_DrawDebugShaderView(view);
    }
    else
    {
        RB_BeginPerfEvent("RB_StandardDrawCommands");
        RB_StandardDrawCommands(view);
        RB_EndPerfEvent();
    }
}

void RB_DrawViewOverlays2D()
{
    // The last argument adds the blur-box constants and the shadow-cookie overlay, which
    // RB_DrawView2D leaves out.
    DrawViews2D(rb_frame.backEndCurrentData, R_RENDERTARGET_FRAME_BUFFER, true);
}

void RB_DrawView2D(const BackEndFrameData *data, int)
{
    DrawViews2D(data, R_RENDERTARGET_SCENE, false);
}

int R_GetDrawMethod()
{
    return gfxDrawMethod.drawScene;
}
