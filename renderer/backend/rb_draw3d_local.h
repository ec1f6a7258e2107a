// The 3-D view's passes and the drawing of draw-surface lists: what the
// passes, the list drawing, their neighbours' stand-ins and their tests share.
#pragma once

#include "renderer/backend/rb_draw_local.h"
#include "renderer/r_scene_local.h"

// ---------------------------------------------------------------------------
// Lists

void R_DrawSurfList(const GfxDrawSurfListInfo *info, GfxCmdBufSourceState *source, GfxCmdBufState *state);
// Binds the material and technique of the batch at context->firstSurf and
// draws it; returns the surfaces consumed (at least 1).
int R_DrawSurfBatch(const GfxTessContext *context);
// The run a batch that cannot be drawn skips: keys from the first on, at most
// remaining, whose fade level and high word without bit 0 equal the first's.
int R_SkipSurfBatch(const GfxDrawSurf *drawSurfs, int remaining);
void R_FinishSurfList(GfxCmdBufSourceState *source, GfxCmdBufState *state);
// Material and technique of a key for the list's base technique; false when
// the batch is not drawn.
bool R_SetMaterial(const GfxDrawSurfListInfo *info, GfxCmdBufSourceState *source, GfxCmdBufState *state,
                   GfxDrawSurf key);
bool R_SetPrepassMaterial(int techType, GfxCmdBufState *state, GfxDrawSurf key, bool floatZOnlyMaterials,
                          bool prepassTaggedOnly);
bool R_SetMaterialTechnique(int techType, GfxCmdBufSourceState *source, GfxCmdBufState *state, GfxDrawSurf key);

// The batch's base pair (before the pixel-cost display replaces it); null and
// TECHNIQUE_NONE outside a batch.
struct RBBatchBase
{
    Material *material;
    int techType;
};
extern RBBatchBase rb_batchBase;

// Technique types of the lit passes beyond the table of r_material_local.h.
enum
{
    TECHNIQUE_EMISSIVE_SHADOW = 6,
    TECHNIQUE_EMISSIVE_REFLECTED = 7,
    TECHNIQUE_LIGHT_SPOT = 43,
    TECHNIQUE_LIGHT_OMNI = 44,
    TECHNIQUE_LIGHT_SPOT_SHADOW = 45,
    TECHNIQUE_LIGHT_SPOT_CHARRED = 46,
    TECHNIQUE_DEBUG_BUMPMAP_INSTANCED = 58,
};

// Tests: the table the batches call (null: rb_tessTable).
void RB_SetTessTableForTest(const RB_TessFunc *table);

// ---------------------------------------------------------------------------
// List passes

void R_DrawLit(GfxViewInfo *view, int part);
void R_DrawDecal(GfxViewInfo *view);
void RB_DrawDepthLists(GfxViewInfo *view, GfxRenderTargetId target);
void RB_DrawLightScissorLists(GfxViewInfo *view);
void RB_DrawSunShadowMaps(GfxViewInfo *view);
void RB_DrawSpotShadowMaps(GfxViewInfo *view);
// The late lit list into the float-Z target (on a source without pass constants).
void RB_DrawLateLitFloatZ(GfxViewInfo *view);
// "r_reflectionProbeGenerate" is on: probes are captured, no depth lists or coronas.
bool RB_ReflectionProbeGenerating();

// A point light's rectangle in normalised device coordinates (x, y from -1
// to 1) and in scene-viewport pixels.
struct RBLightScissor
{
    float xmin, xmax, ymin, ymax;
    GfxViewport pixels;
};
RBLightScissor RB_LightScissor(const GfxViewInfo *view, const float centre[3], float radius);

// ---------------------------------------------------------------------------
// Passes

// A camera-view source state of the view: its input block, the scene
// target's size, the scene viewport (changed).
void RB_InitCameraViewSource(const GfxViewInfo *view, GfxCmdBufSourceState *source);
typedef void (*RBViewCallback)(const void *userData, GfxCmdBufSourceState *source, GfxCmdBufState *state);
// The state wrapper: the view parameters on the source, the callback on a
// private copy of the global command-buffer state with cleared constant
// caches, the copy kept afterwards.
void RB_DrawWithStateCopy(const GfxViewParms *viewParms, const GfxSceneDef *sceneDef, GfxCmdBufSourceState *source,
                          RBViewCallback callback, const void *userData);
// Selects a target on a source and state, the source taking its size.
void RB_SelectTarget(GfxCmdBufSourceState *source, GfxCmdBufState *state, GfxRenderTargetId id);

void RB_StandardDrawCommands(GfxViewInfo *view);
void RB_DrawFullbrightView(GfxViewInfo *view);
void RB_DrawDebugShaderView(GfxViewInfo *view);
void RB_DrawWithViewSource(GfxViewInfo *view, RBViewCallback callback);
void RB_BeginSceneTarget();
void RB_ClearSceneTarget(IDirect3DDevice9 *device);
void RB_SetSceneTarget(GfxCmdBufSourceState *source, GfxCmdBufState *state);
void RB_ResetCmdBufState(GfxCmdBufState *state);
void RB_ResolveScene();
void RB_DrawReflectedEmissive(GfxViewInfo *view);
void RB_DrawEmissive(GfxViewInfo *view);
void RB_EndView3D(const GfxCmdBufInput *input, GfxViewInfo *view, GfxCmdBufSourceState *source,
                  GfxCmdBufState *state);
void RB_PostDraw3DView(GfxViewInfo *view);
void RB_EnableScissor(IDirect3DDevice9 *device, int x, int y, int width, int height);
void RB_DisableScissor(IDirect3DDevice9 *device);
// The scissor rectangle of the view's scissor viewport.
void RB_ScissorToView(const GfxViewInfo *view, GfxCmdBufState *state);
// cloudWorldArea: the cloud area of the world, its origin relative to the view.
void RB_SetCloudWorldArea(GfxCmdBufSourceState *source, const GfxViewInfo *view);
void R_SetFoliageWindConstants(GfxCmdBufSourceState *source);

// The foliage wind record the front end rewrites every frame, and the back
// end's copy taken at the start of each view.
struct FoliageWind
{
    float wind[3];
    float oscillatorScalars[16];
    float oscillatorVectors[16][3];
};
static_assert(sizeof(FoliageWind) == 268, "FoliageWind layout");
extern FoliageWind r_foliageWind;
extern FoliageWind rb_foliageWind;

// Performance events: D3DPERF markers; tests may watch them (null name: the
// end of the innermost event).
void RB_BeginPerfEvent(const char *name);
void RB_EndPerfEvent();
typedef void (*RBPerfEventHook)(const char *name);
void RB_SetPerfEventHookForTest(RBPerfEventHook hook);

// ---------------------------------------------------------------------------
// What the passes call of the scene code, the client game and later parts of
// the renderer (each a stand-in until its part lands).

void R_SetSunLightConstants(GfxCmdBufSourceState *source, float sunScale);
void R_SetFogConstants(const GfxViewInfo *view, GfxCmdBufSourceState *source);
void R_SetWaterConstants(GfxCmdBufSourceState *source, float waterTime);
void R_SetGrassConstants(GfxCmdBufSourceState *source);
void R_SetListLightConstants(GfxCmdBufSourceState *source, const GfxDrawSurfListInfo *info);
void R_SetPrimaryLightConstants(GfxCmdBufSourceState *source, int primaryLight, const GfxViewInfo *view);
void R_DrawSunShadowPartition(GfxViewInfo *view, int partition);
bool R_DrawQuadMesh(Material *material, const GfxQuadMeshData *quad, GfxCmdBufSourceState *source,
                    GfxCmdBufState *state);
void CG_CloudWorldArea(float area[4]);
void RB_SunVisibilityQuery(int localClientNum);
void RB_DrawCoronas(int localClientNum);
void RB_DrawSunFlare(int localClientNum, float sunScale);
void RB_DrawPostEffects(GfxViewInfo *view);
void RB_DrawDebugOverlays(GfxViewInfo *view);
void RB_DrawFrameDebugGeometry(BackEndFrameData *data);
void RB_DrawShadowCookieOverlay();
