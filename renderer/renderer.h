// Renderer (device, back end, materials, images; world and scene): what the
// core services, the asset database and the job queues use of it.
#pragma once

#include <stdint.h>

struct Material;
struct TechniqueSet;
struct GfxImage;
struct XModel;
struct GfxWorld;
struct MaterialPass;
struct MaterialVertexShader;
struct MaterialPixelShader;
struct MaterialVertexDeclaration;
struct IDirect3DVertexBuffer9;

// Byte-to-float conversion constants computed once at start-up: 127 (half of
// 255, truncated) and its reciprocal.
extern uint8_t r_byteHalfRange;
extern float r_invByteHalfRange;

// Loading-screen updates drawn by the Backend thread while the main thread
// does long work; they nest.
void R_BeginRemoteScreenUpdate();
void R_EndRemoteScreenUpdate();
int R_EndAllRemoteScreenUpdates();      // returns how many were open

// What the client hands the renderer before it starts: the local client
// count, five settings of the scene code, and the zones to load (each may be
// null; the fifth slot is left empty by the client, "mod" only with a mod).
struct RendererParams
{
    int localClientCount;
    int sceneSettings[5];
    const char *codePostGfxZone;    // "code_post_gfx"
    const char *patchZone;          // "patch"
    const char *uiZone;             // "ui"
    const char *commonZone;         // "common"
    const char *extraZone;          // loaded right after "code_post_gfx"
    const char *localizedCommonZone;// "localized_common"
    const char *modZone;            // "mod"
};
static_assert(sizeof(RendererParams) == 52, "RendererParams layout");

// The display settings in use, published once the device exists.
struct DisplayConfig
{
    int sceneWidth;
    int sceneHeight;
    int displayWidth;
    int displayHeight;
    int displayFrequency;
    int isFullscreen;
    float aspectRatioWindow;        // 4/3, 16/10 or 16/9
    float aspectRatioScenePixel;
    float aspectRatioDisplayPixel;
    int maxTextureSize;
    int maxTextureMaps;
    bool deviceSupportsGamma;
};
static_assert(sizeof(DisplayConfig) == 48, "DisplayConfig layout");
const DisplayConfig *R_GetDisplayConfig();

void R_SetRendererParams(const RendererParams *params);
void R_Init();
void R_ComErrorCleanup();
// Once per frame at its end: issues the main event query, so that a wait on
// it follows the GPU, and forgets the frame's stereo labels.
void R_EndFrameQueries();
bool R_IsStereoActive();
void R_AddStereoLabel(const char *text, int font, const float placement[5], const float color[4], int maxChars);

void R_WaitForBackEnd();

// A frame of the front end, in the frame drivers' order: R_BeginFrame;
// R_ClearNextViewCommands when no game view is drawn; R_SetFrameExecStart;
// the screen's 2-D commands; R_FinishFrameCommands; R_EndFrame(R_FRAME_ALL).
enum
{
    R_FRAME_BEGIN_SCENE = 1,    // begin the scene and do the frame's uploads
    R_FRAME_EXECUTE = 2,        // execute the commands, end the scene and present
    R_FRAME_ALL = R_FRAME_BEGIN_SCENE | R_FRAME_EXECUTE,
};
void R_InitRenderCommands();            // once the client has stored its start configuration
void R_SetRendererRegistered(bool registered);
void R_BeginFrame();
void R_ClearNextViewCommands();
void R_SetFrameExecStart();             // the back end executes from the list's current end
void R_FinishFrameCommands();
void R_EndFrame(int frameFlags);
void R_AddCmdClearScreen();             // colour (0, 0, 0, 1)
void R_AddCmdClearScreenColor(const float color[4]);
void R_AddCmdSetScreenProjection();
// Stand-in: the screen's full-screen video, until the client plays videos (the
// material over the whole target, its planes a checker).
void R_AddCmdDrawFullTargetQuad(Material *material, float s0, float t0, float s1, float t1, const float color[4]);
// The 2-D writers. A null colour is opaque white, a null material "$default";
// a request that finds the command list full writes nothing.
void R_AddCmdDrawStretchPic(float x, float y, float w, float h, float s0, float t0, float s1, float t1,
                            const float *color, Material *material);
void R_AddCmdDrawStretchPicFlipST(float x, float y, float w, float h, float s0, float t0, float s1, float t1,
                                  const float *color, Material *material);
void R_AddCmdDrawStretchPicRotate(float x, float y, float w, float h, float angle, const float *color,
                                  Material *material);
void R_AddCmdDrawStretchPicRotateST(float x, float y, float w, float h, float centerS, float centerT, float radius,
                                    float scaleS, float scaleT, float angle, const float *color, Material *material);
void R_AddCmdDrawQuad(const float corners[4][2], const float *color, Material *material);
void R_AddCmdCaptureFrame(int slot);
// Nothing is written for a duration below 1 ms.
void R_AddCmdCapturedFrameFade(int duration, float x, float y, float w, float h, int slot);
void R_AddCmdFlashOverlay(float brightness, float alpha, float x, float y, float w, float h);
// The frame buffer's clear colour by "r_clear"; false (and 0, 0, 0, 0) when
// the frame is not cleared.
bool R_GetClearColor(float color[4]);
int R_AcquireDeviceLock();              // 1 when it changed the lock
int R_ReleaseDeviceLock();              // 1 when it changed the lock
void R_Shutdown(bool destroyWindow);
// Requests the zones a RendererParams record names, in start-up order (fast
// files only); zones already loaded are kept. The renderer's start does this
// for the record it was handed; a dedicated server, which never starts the
// renderer, for its own.
void R_LoadZonesOfParams(const RendererParams *params);
void R_ServiceMainThreadStep();
bool R_IsRendererRunning();             // the device exists
// A saved game's thumbnail, its name ("save/<save name>") given as data: the
// frame about to be presented becomes "screenshots/<name>.jpg". False, with
// nothing taken, when no device runs or the name leaves the save folder.
bool R_QueueSaveGameThumbnail(const char *name);
void R_UnbindAllImages();               // also the current shaders and vertex declaration

// The Backend thread's routine (engine thread slot 1).
void RB_BackendThread(unsigned threadIndex);

// Materials, models and the renderer's asset tables.
Material *Material_Register(const char *name, int imageTrack);
const char *Material_GetName(const Material *material);
XModel *R_FindOrLoadModel(const char *name);
// Model memory (models loaded from their files): 32-byte aligned blocks of the
// high permanent hunk, so a model file read into low temporary memory stays
// readable while the model is built.
void *R_ModelAlloc(int size);
void R_EnumMaterials(void (*func)(Material *material, void *data), void *data);
void R_EnumTechniqueSets(void (*func)(TechniqueSet *techSet, void *data), void *data);
void R_EnumImages(void (*func)(GfxImage *image, void *data), void *data);
void R_SetMaterialListChanged();
void R_SetAssetsChanged();              // rebuild the material remapping tables once

// Zone-load hooks.
void R_LoadImageFromZone(GfxImage *image);
// An image whose load definition was reused through an alias slot shares the
// texture made from it and holds a reference of its own.
void R_ShareZoneImageTexture(GfxImage *image);
// A shader's or a vertex declaration's device objects, from its load
// definition (zones, and the recovery of a lost device); nothing is made
// without "r_loadForRenderer" or for another renderer than the one in use.
void Material_CreateVertexShader(MaterialVertexShader *shader);
void Material_CreatePixelShader(MaterialPixelShader *shader);
void Material_LoadVertexDeclaration(MaterialVertexDeclaration *decl);
// What the zone loader handed to the image hook and the three hooks above
// (a vertex declaration through its pass), for tests (null: no one is told).
// The observer sees each record as the zone loader hands it over, before the
// hook changes it; the loader tells it first.
enum RZoneLoadCall
{
    R_ZONE_LOAD_IMAGE,
    R_ZONE_LOAD_VERTEX_SHADER,
    R_ZONE_LOAD_PIXEL_SHADER,
    R_ZONE_LOAD_VERTEX_DECL,
};
void R_SetZoneLoadObserver(void (*observer)(RZoneLoadCall call, const void *record));
void R_TellZoneLoad(RZoneLoadCall call, const void *record);
// A static vertex buffer of byteSize bytes, locked whole for filling; a
// failure is fatal. The buffer is unlocked once filled.
void *R_CreateLockedVertexBuffer(int byteSize, IDirect3DVertexBuffer9 **buffer);
void R_UnlockVertexBuffer(IDirect3DVertexBuffer9 *buffer);
// The static buffers of a model's surfaces (every level of detail): the
// index buffer and, for surfaces that are not skinned, the vertex buffer;
// main thread, under the device lock. Release clears the pointers.
void R_CreateModelSurfaceBuffers(XModel *model);
void R_ReleaseModelSurfaceBuffers(XModel *model);
void R_UnloadTechniqueSet(TechniqueSet *techSet);
void R_UnloadImage(GfxImage *image);
void R_LoadPendingImage(GfxImage *image);
// An image whose pixel data a zone deferred: loads it through openFile and
// returns its byte count; 0 when nothing was pending.
int R_DelayLoadImage(GfxImage *image, int (*openFile)(const char *name, int *file));

// Job handlers.
bool R_IsFrameFenceDone(int jobType);
void R_WaterImageJob(void *data);       // type 0
void R_WaterSimJob(void *data);         // type 1
void R_FxRemainingJob(void *data);      // type 4
void R_CellStaticJob(void *data);       // type 5
void R_CellSceneEntJob(void *data);     // type 6
void R_CellDynModelJob(void *data);     // type 7
void R_CellDynBrushJob(void *data);     // type 8
void R_DpvsEntJob(void *data);          // type 9
void R_AddSceneEntJob(int data);        // type 10: the record's first word
void R_SpotShadowEntJob(void *data);    // type 11
void R_CookieJob(int word1, int word2); // type 12: the record's second and third words
void R_BoundEntJob(int data);           // type 13: the record's first word
void R_SkinEntJob(void *data);          // type 14
void R_SModelCacheJob(void *data);      // type 17
void R_SkinModelJob(void *data);        // type 18

// World and scene.
void R_SleepUntilFrameTime(int frameEndTime);
void R_ReflectionProbeRegisterDvars();
bool R_IsReflectionProbeGenerateExit(); // "r_reflectionProbeGenerate" and "...GenerateExit" both set
GfxWorld *R_GetCurrentWorld();          // non-null while a world is loaded
// The level's world from its "gfx_map" named `name` ("maps/<map>.d3dbsp"),
// made current; a bad world ends the level. Unload before the zone goes.
void R_LoadWorld(const char *name);
void R_UnloadWorld();
// The view the client game hands the renderer each frame.
struct RefDef
{
    float origin[3];
    float axis[3][3];               // forward, left, up
    float tanHalfFovX;
    float tanHalfFovY;
    int time;                       // ms
};
// Adds the frame's view of the current world; false (no view) without one.
bool R_RenderScene(const RefDef *refdef);
void R_ReleaseStaticModelLighting();

#include "renderer/r_phys_water.h"
#include "renderer/image/r_water_image.h"
#include "renderer/r_dynent.h"
#include "renderer/r_xdoll_material.h"
#include "renderer/r_rope.h"
#include "renderer/r_spawn_lights.h"
#include "renderer/r_debug_lists.h"
#include "renderer/r_font.h"
