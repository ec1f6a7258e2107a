// The list passes of a 3-D view: the lit and decal lists with their pass
// constants, the depth lists of the float-Z and prepass targets, and the sun
// and spot shadow maps.
#include <initializer_list>

#include "core/dvar.h"
#include "renderer/backend/rb_draw3d_local.h"
#include "renderer/device/r_dvars.h"

namespace
{
// Draws a view's surface lists in pairs of functions: an entry function fills a local source block
// with the constants of its pass, then RB_DrawWithStateCopy runs a callback that selects the
// target and draws. Constants must be in the block before the callback starts. DrawLitPart1 and
// DrawDepthLists each serve two passes and choose between them by the view's floatZPass, so the
// caller has to set that flag first. The camera passes scissor to the view and turn the scissor
// off at the end, while spot shadows use the view parameters and viewport of their own record.
void SetTreeCanopy(GfxCmdBufSourceState *source)
{
    const GfxWorld *world = R_GetCurrentWorld();
    R_SetCodeConstant(source, CONST_SRC_CODE_TREE_CANOPY_PARMS, world ? world->treeCanopyParms[0] : 0.0f,
                      world ? world->treeCanopyParms[1] : 0.0f, 0.0f, 0.0f);
}

// One of the view's lists on the scene target, in the view's scissor.
void DrawListOnScene(const GfxViewInfo *view, int list, GfxCmdBufSourceState *source, GfxCmdBufState *state)
{
    // Leaves the scissor on; the callback that called it turns it off.
    RB_SelectTarget(source, state, R_RENDERTARGET_SCENE);
    RB_ScissorToView(view, state);
    R_DrawSurfList(&view->lists[list], source, state);
}

void DrawLitPart0(const void *userData, GfxCmdBufSourceState *source, GfxCmdBufState *state)
{
    const GfxViewInfo *view = (const GfxViewInfo *)userData;
    DrawListOnScene(view, R_VIEW_LIST_LIT, source, state);
    RB_DisableScissor(state->prim.device);
}

void DrawLitPart1(const void *userData, GfxCmdBufSourceState *source, GfxCmdBufState *state)
{
    const GfxViewInfo *view = (const GfxViewInfo *)userData;
    if (view->floatZPass)
    {
        RB_SelectTarget(source, state, R_RENDERTARGET_FLOAT_Z);
        // A copy, because the same list is also drawn with its own technique in the lit pass;
        // changing the view's entry would alter that pass too.
        GfxDrawSurfListInfo info = view->lists[R_VIEW_LIST_LIT_LATE];
        info.baseTechType = TECHNIQUE_BUILD_FLOAT_Z;
        R_SetCodeConstant(source, CONST_SRC_CODE_DEPTH_FROM_CLIP, 0.0f, 0.0f, 0.0f, 1.0f);
        RB_ScissorToView(view, state);
        R_DrawSurfList(&info, source, state);
    }
    else
    {
        DrawListOnScene(view, R_VIEW_LIST_LIT_LATE, source, state);
    }
    RB_DisableScissor(state->prim.device);
}

void DrawDecalList(const void *userData, GfxCmdBufSourceState *source, GfxCmdBufState *state)
{
    const GfxViewInfo *view = (const GfxViewInfo *)userData;
    DrawListOnScene(view, R_VIEW_LIST_DECAL, source, state);
    RB_DisableScissor(state->prim.device);
}

void DrawDepthLists(const void *userData, GfxCmdBufSourceState *source, GfxCmdBufState *state)
{
    const GfxViewInfo *view = (const GfxViewInfo *)userData;
    RB_ScissorToView(view, state);
    int techType;
    // The flag picks the target here, not the argument of RB_DrawDepthLists, which only sets the
    // size; the two must agree, float-Z with a nonzero flag and the prepass target with 0.
    if (view->floatZPass)
    {
        RB_SelectTarget(source, state, R_RENDERTARGET_FLOAT_Z);
        // Drawn before the lists, since a later clear quad would cover their depth.
        R_DrawQuadMesh(R_CodeMaterial("shadowclear"), &view->floatZClearMesh, source, state);
        R_SetCodeConstant(source, CONST_SRC_CODE_DEPTH_FROM_CLIP, 0.0f, 0.0f, 0.0f, 1.0f);
        techType = TECHNIQUE_BUILD_FLOAT_Z;
    }
    else
    {
        // The same choice RB_StandardDrawCommands makes for the prepass, so size and target match.
        RB_SelectTarget(source, state,
                        r_nvidia.nullColorTargetAvailable ? R_RENDERTARGET_SCENE_NV_NULLCOLOR : R_RENDERTARGET_SCENE);
        techType = TECHNIQUE_DEPTH_PREPASS;
    }
    R_SetFoliageWindConstants(source);
    const int lists[3] = {R_VIEW_LIST_LIT, R_VIEW_LIST_DECAL, R_VIEW_LIST_LIT_LATE};
    for (int list : lists)
    {
        // The technique is replaced in a copy, so the view's lists keep theirs for the lit and
        // decal passes.
        GfxDrawSurfListInfo info = view->lists[list];
        info.baseTechType = techType;
        R_DrawSurfList(&info, source, state);
    }
    RB_DisableScissor(state->prim.device);
}

// Carries the view and one shadow record to the callback; both pointers are borrowed and need to
// last only for that call.
struct SpotShadowDraw
{
    const GfxViewInfo *view;
    const GfxSpotShadowDraw *shadow;
};

void DrawSpotShadow(const void *userData, GfxCmdBufSourceState *source, GfxCmdBufState *state)
{
    const SpotShadowDraw *draw = (const SpotShadowDraw *)userData;
    const GfxSpotShadowDraw *shadow = draw->shadow;
    RB_SelectTarget(source, state, (GfxRenderTargetId)shadow->renderTargetId);
    // A record without the flag draws on top of what the target already holds.
    if (shadow->clearScreen)
    {
        const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        R_ClearScreenInternal(state, rb_pixelCost.mode > 2 ? D3DCLEAR_ZBUFFER : D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, white,
                              1.0f, 0);
    }
    // Comes after the clear and before the casters, which it would otherwise overwrite.
    if (!r_dx.shadowMap.hardwareShadowMaps)
        R_DrawQuadMesh(R_CodeMaterial("shadowclear"), &shadow->clearMesh, source, state);
    R_DrawSurfList(&shadow->info, source, state);
}
}   // namespace

bool RB_ReflectionProbeGenerating()
{
    // Looked up by name on each call; a missing dvar counts as off.
    const Dvar *generate = Dvar_FindVar("r_reflectionProbeGenerate");
    return generate && generate->current.enabled;
}

void R_DrawLit(GfxViewInfo *view, int part)
{
    GfxCmdBufSourceState source;
    RB_InitCameraViewSource(view, &source);
    R_SetFoliageWindConstants(&source);
    R_SetSunLightConstants(&source, view->sunScale);
    // Raising the versions marks the three sun constants as changed, so shaders get the values
    // just set and not cached ones.
    for (int c : {CONST_SRC_CODE_SUN_POSITION, CONST_SRC_CODE_SUN_DIFFUSE, CONST_SRC_CODE_SUN_SPECULAR})
        ++source.constVersions[c];
    R_SetFogConstants(view, &source);
    R_SetCodeConstant(&source, CONST_SRC_CODE_DESTRUCTIBLE_PARMS, 0.0f, 0.0f, 0.0f, 0.0f);
    R_SetCodeConstant(&source, CONST_SRC_CODE_CHARACTER_CHARRED_AMOUNT, 0.0f, 0.0f, 0.0f, 0.0f);
    RB_SetCloudWorldArea(&source, view);
    SetTreeCanopy(&source);
    R_SetCodeConstant(&source, CONST_SRC_CODE_SKY_TRANSITION, r_skyTransition ? r_skyTransition->current.value : 0.0f,
                      0.0f, 0.0f, 0.0f);
    RB_BeginPerfEvent("R_DrawLit");
    // Any other part sets up the constants and the event but draws nothing.
    if (part == 0)
        RB_DrawWithStateCopy(&view->viewParms, &view->sceneDef, &source, DrawLitPart0, view);
    else if (part == 1)
        RB_DrawWithStateCopy(&view->viewParms, &view->sceneDef, &source, DrawLitPart1, view);
    RB_EndPerfEvent();
}

void RB_DrawLateLitFloatZ(GfxViewInfo *view)
{
    GfxCmdBufSourceState source;
    RB_InitCameraViewSource(view, &source);
    // The shared setup gave the scene's size, so it is replaced here. The caller must have set
    // floatZPass, or DrawLitPart1 draws the late list on the scene with its lit technique.
    R_SetRenderTargetSize(&source, R_RENDERTARGET_FLOAT_Z);
    RB_DrawWithStateCopy(&view->viewParms, &view->sceneDef, &source, DrawLitPart1, view);
}

void R_DrawDecal(GfxViewInfo *view)
{
    GfxCmdBufSourceState source;
    RB_InitCameraViewSource(view, &source);
    // Decals get wind, cloud and canopy constants; the sun and fog constants of R_DrawLit are not
    // set for them.
    R_SetFoliageWindConstants(&source);
    RB_SetCloudWorldArea(&source, view);
    SetTreeCanopy(&source);
    RB_BeginPerfEvent("R_DrawDecal");
    RB_DrawWithStateCopy(&view->viewParms, &view->sceneDef, &source, DrawDecalList, view);
    RB_EndPerfEvent();
}

void RB_DrawDepthLists(GfxViewInfo *view, GfxRenderTargetId target)
{
    // While reflection probes are generated, neither depth pass draws, the float-Z clear quad
    // included.
    if (RB_ReflectionProbeGenerating())
        return;
    GfxCmdBufSourceState source;
    RB_InitCameraViewSource(view, &source);
    R_SetRenderTargetSize(&source, target);
    RB_DrawWithStateCopy(&view->viewParms, &view->sceneDef, &source, DrawDepthLists, view);
}

void RB_DrawSunShadowMaps(GfxViewInfo *view)
{
    // Any nonzero pixel-cost mode turns the sun maps off; for the spot maps the caller makes the
    // same test.
    if (rb_pixelCost.mode != 0)
        return;
    RB_BeginPerfEvent("Sun Shadow Maps");
    R_DrawSunShadowPartition(view, 0);
    R_DrawSunShadowPartition(view, 1);
    RB_EndPerfEvent();
}

void RB_DrawSpotShadowMaps(GfxViewInfo *view)
{
    RB_BeginPerfEvent("Spot Shadow Maps");
    // One block serves all the shadows in turn, so whatever differs between records has to be set
    // again in each round.
    GfxCmdBufSourceState source;
    R_InitSourceState(&source, &view->input, false);
    source.data = view->frameData;
    R_SetFoliageWindConstants(&source);
    int count = view->spotShadowCount;
    if (count > R_MAX_SPOT_SHADOW_DRAWS)
        count = R_MAX_SPOT_SHADOW_DRAWS;
    for (int i = 0; i < count; ++i)
    {
        const GfxSpotShadowDraw *shadow = &view->spotShadows[i];
        // A record naming no target of the table draws nothing.
        if (shadow->renderTargetId < 0 || shadow->renderTargetId >= R_RENDERTARGET_COUNT)
            continue;
        R_SetRenderTargetSize(&source, (GfxRenderTargetId)shadow->renderTargetId);
        // The bias dvar is scaled to a quarter, so 2.0 is sent as 0.5; the scale goes in as it is,
        // and a missing dvar gives 0.
        const float bias = sm_polygonOffsetBias ? sm_polygonOffsetBias->current.value * 0.25f : 0.0f;
        const float scale = sm_polygonOffsetScale ? sm_polygonOffsetScale->current.value : 0.0f;
        const float *offset = source.input.consts[CONST_SRC_CODE_SHADOWMAP_POLYGON_OFFSET];
        if (offset[0] != bias || offset[1] != scale || offset[2] != 0.0f || offset[3] != 0.0f)
            R_SetCodeConstant(&source, CONST_SRC_CODE_SHADOWMAP_POLYGON_OFFSET, bias, scale, 0.0f, 0.0f);
        source.viewViewport = shadow->viewport;
        source.viewportDirty = true;
        const SpotShadowDraw draw = {view, shadow};
        // The shadow's own view parameters replace the camera's, so the casters are drawn as seen
        // from the light.
        RB_DrawWithStateCopy(&shadow->shadowViewParms, &view->sceneDef, &source, DrawSpotShadow, &draw);
    }
    RB_EndPerfEvent();
}
