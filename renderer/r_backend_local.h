// What the front end hands the back end: the render command lists, the two
// frame-data buffers filled and executed in turn, the hand-off slot and the
// Backend thread's state, and the back end's frame entry points that the
// hand-off and the inline frame call.
#pragma once

#include <atomic>

#include <stddef.h>
#include <stdint.h>

#include "core/sys_thread.h"
#include "renderer/r_local.h"

// ---------------------------------------------------------------------------
// Render commands

enum RenderCommandId
{
    RC_END_OF_LIST = 0,
    RC_SET_MATERIAL_COLOR = 1,
    RC_CAPTURE_FRAME = 2,
    RC_CAPTURE_FRAME_TIME = 3,
    RC_CLEAR_SCREEN = 4,
    RC_SET_VIEWPORT = 5,
    RC_STRETCH_PIC = 6,
    RC_STRETCH_PIC_FLIP_ST = 7,
    RC_STRETCH_PIC_ROTATE_XY = 8,
    RC_STRETCH_PIC_ROTATE_ST = 9,
    RC_DRAW_RAW_IMAGE = 10,
    RC_DRAW_QUAD_PIC = 11,
    RC_DRAW_FULL_TARGET_QUAD = 12,
    RC_DRAW_TEXT_2D = 13,
    RC_DRAW_TEXT_3D = 14,
    RC_CAPTURED_FRAME_FADE = 15,
    RC_FLASH_OVERLAY = 16,
    RC_DRAW_POINTS = 17,
    RC_DRAW_LINES = 18,
    RC_DRAW_TRIANGLES = 19,
    RC_DRAW_QUAD_LIST = 20,
    RC_PROJECTION = 21,
    RC_COUNT = 22,
};

// The first four bytes of every command; byteCount covers the whole command
// and is a multiple of 4.
struct RenderCmdHeader
{
    uint16_t id;
    uint16_t byteCount;
};
static_assert(sizeof(RenderCmdHeader) == 4, "RenderCmdHeader layout");

struct RenderCmdList
{
    uint8_t *cmds;
    int used;
    int reservedUsed;           // bytes of the commands that may use the reserve
    RenderCmdHeader *lastCmd;   // null when the latest request failed
};
static_assert(sizeof(RenderCmdList) == 16, "RenderCmdList layout");

enum
{
    R_RENDER_CMD_LIST_UNIT = 0x18000,   // bytes per unit of the client's start configuration
    R_RENDER_CMD_RESERVE = 8192,        // kept for the end of list and commands 2 and 4
};

// Id 4. whichToClear: bit 0 colour, bit 1 depth (D3DCLEAR_* of the device
// are derived from it by the executor).
struct GfxCmdClearScreen
{
    RenderCmdHeader header;
    uint8_t whichToClear;
    uint8_t stencil;
    uint8_t pad[2];
    float depth;
    float color[4];
};
static_assert(sizeof(GfxCmdClearScreen) == 28, "GfxCmdClearScreen layout");

// Id 2.
struct GfxCmdCaptureFrame
{
    RenderCmdHeader header;
    int slot;
};
static_assert(sizeof(GfxCmdCaptureFrame) == 8, "GfxCmdCaptureFrame layout");

enum
{
    R_PROJECTION_2D = 0,
    R_PROJECTION_3D = 1,
};

// Id 21.
struct GfxCmdProjection
{
    RenderCmdHeader header;
    int mode;   // R_PROJECTION_2D or R_PROJECTION_3D
};
static_assert(sizeof(GfxCmdProjection) == 8, "GfxCmdProjection layout");

// Id 12: the material over the whole current target.
struct GfxCmdDrawFullTargetQuad
{
    RenderCmdHeader header;
    Material *material;
    float s0;
    float t0;
    float s1;
    float t1;
    uint32_t color;     // bytes blue, green, red, alpha
};
static_assert(sizeof(GfxCmdDrawFullTargetQuad) == 28, "GfxCmdDrawFullTargetQuad layout");

// The 2-D commands. A colour is packed by R_PackColorBgra; a material is the
// registry's record.

// Id 1: the "materialColor" code constant.
struct GfxCmdSetMaterialColor
{
    RenderCmdHeader header;
    float color[4];
};
static_assert(sizeof(GfxCmdSetMaterialColor) == 20, "GfxCmdSetMaterialColor layout");

// Id 3: the slot's time is stored without a copy of the target.
struct GfxCmdCaptureFrameTime
{
    RenderCmdHeader header;
    uint8_t unused[16];
    int slot;
};
static_assert(sizeof(GfxCmdCaptureFrameTime) == 24 && offsetof(GfxCmdCaptureFrameTime, slot) == 20,
              "GfxCmdCaptureFrameTime layout");

// Id 5.
struct GfxCmdSetViewport
{
    RenderCmdHeader header;
    GfxViewport viewport;
};
static_assert(sizeof(GfxCmdSetViewport) == 20, "GfxCmdSetViewport layout");

// Ids 6 and 7.
struct GfxCmdStretchPic
{
    RenderCmdHeader header;
    Material *material;
    float x;
    float y;
    float w;
    float h;
    float s0;
    float t0;
    float s1;
    float t1;
    uint32_t color;
};
static_assert(sizeof(GfxCmdStretchPic) == 44 && offsetof(GfxCmdStretchPic, color) == 40, "GfxCmdStretchPic layout");

// Id 8: the rectangle turned about its centre.
struct GfxCmdStretchPicRotateXY
{
    RenderCmdHeader header;
    Material *material;
    float x;
    float y;
    float w;
    float h;
    float s0;
    float t0;
    float s1;
    float t1;
    uint32_t color;
    float rotation;     // degrees, 0 <= rotation < 360
};
static_assert(sizeof(GfxCmdStretchPicRotateXY) == 48, "GfxCmdStretchPicRotateXY layout");

// Id 9: an upright quad whose texture rectangle is turned.
struct GfxCmdStretchPicRotateST
{
    RenderCmdHeader header;
    Material *material;
    float x;
    float y;
    float w;
    float h;
    float centerS;
    float centerT;
    float radius;
    float scaleS;
    float scaleT;
    uint32_t color;
    float rotation;     // degrees, 0 <= rotation < 360
};
static_assert(sizeof(GfxCmdStretchPicRotateST) == 52 && offsetof(GfxCmdStretchPicRotateST, color) == 44,
              "GfxCmdStretchPicRotateST layout");

// Id 10: rows x columns pixels of bytes red, green, blue, alpha.
struct GfxCmdDrawRawImage
{
    RenderCmdHeader header;
    int x;
    int y;
    int width;
    int height;
    int columns;
    int rows;
    const uint8_t *pixels;
};
static_assert(sizeof(GfxCmdDrawRawImage) == 32, "GfxCmdDrawRawImage layout");

// Id 11: corners in drawing order, texture coordinates (0, 0), (1, 0), (1, 1), (0, 1).
struct GfxCmdDrawQuadPic
{
    RenderCmdHeader header;
    Material *material;
    float verts[4][2];
    uint32_t color;
};
static_assert(sizeof(GfxCmdDrawQuadPic) == 44, "GfxCmdDrawQuadPic layout");

struct Font;

// Id 13: the record's byteCount covers the text and its terminator, rounded
// up to a multiple of 4.
struct GfxCmdDrawText2D
{
    RenderCmdHeader header;
    float x;
    float y;
    float rotation;     // degrees
    Font *font;
    float xScale;
    float yScale;
    uint32_t color;
    int maxChars;       // 0x7FFFFFFF for all
    int renderFlags;
    int cursorPos;
    uint8_t cursorChar;
    uint8_t pad[3];
    uint32_t glowColor;
    int fxBirthTime;
    int fxLetterTime;
    int fxDecayStartTime;
    int fxDecayDuration;
    Material *fxMaterial;
    Material *fxMaterialGlow;
    float letterSpacing;
    char text[4];       // NUL-terminated; continues past the record
};
static_assert(sizeof(GfxCmdDrawText2D) == 84 && offsetof(GfxCmdDrawText2D, glowColor) == 48 &&
                  offsetof(GfxCmdDrawText2D, fxMaterial) == 68 && offsetof(GfxCmdDrawText2D, text) == 80,
              "GfxCmdDrawText2D layout");

// Id 14: text on a plane in the world.
struct GfxCmdDrawText3D
{
    RenderCmdHeader header;
    float origin[3];
    Font *font;
    float xDir[3];
    float yDir[3];
    uint32_t color;
    char text[4];       // NUL-terminated; continues past the record
};
static_assert(sizeof(GfxCmdDrawText3D) == 52 && offsetof(GfxCmdDrawText3D, color) == 44 &&
                  offsetof(GfxCmdDrawText3D, text) == 48,
              "GfxCmdDrawText3D layout");

// Id 15: the captured frame faded out over duration ms from its capture.
struct GfxCmdCapturedFrameFade
{
    RenderCmdHeader header;
    int duration;       // ms
    float x;            // fractions of the target
    float y;
    float w;
    float h;
    int slot;
};
static_assert(sizeof(GfxCmdCapturedFrameFade) == 28, "GfxCmdCapturedFrameFade layout");

// Id 16.
struct GfxCmdFlashOverlay
{
    RenderCmdHeader header;
    float brightness;
    float alpha;
    float x;            // fractions of the target
    float y;
    float w;
    float h;
};
static_assert(sizeof(GfxCmdFlashOverlay) == 28, "GfxCmdFlashOverlay layout");

struct GfxPointVertex
{
    float xyz[3];
    uint32_t color;
};
static_assert(sizeof(GfxPointVertex) == 16, "GfxPointVertex layout");

// Ids 17 and 18: count points, or count segments of two points, follow the
// record.
struct GfxCmdDrawPoints
{
    RenderCmdHeader header;
    int16_t count;
    uint8_t size;       // id 17: the point's side; id 18: the line's width (pixels)
    uint8_t dimensions; // 2, or 3 for points and lines in the world
};
static_assert(sizeof(GfxCmdDrawPoints) == 8, "GfxCmdDrawPoints layout");
typedef GfxCmdDrawPoints GfxCmdDrawLines;

// Id 19: vertexCount positions (4 floats), normals (3 floats), colours and
// texture coordinates (2 floats), then indexCount indices follow the record.
struct GfxCmdDrawTriangles
{
    RenderCmdHeader header;
    Material *material;
    int techType;
    uint16_t indexCount;
    uint16_t vertexCount;
};
static_assert(sizeof(GfxCmdDrawTriangles) == 16, "GfxCmdDrawTriangles layout");

struct GfxQuadVertex
{
    float xy[2];
    float st[2];
    uint32_t color;
};
static_assert(sizeof(GfxQuadVertex) == 20, "GfxQuadVertex layout");

// Id 20: count quads of four vertices follow the record.
struct GfxCmdDrawQuadList
{
    RenderCmdHeader header;
    Material *material;
    int count;
};
static_assert(sizeof(GfxCmdDrawQuadList) == 12, "GfxCmdDrawQuadList layout");

enum
{
    R_CAPTURE_SLOT_COUNT = 4,           // the capture slots of ids 2, 3 and 15
    R_TEXT_FLAG_CURSOR = 0x2,           // a few of the text command's renderFlags
    R_PACKED_NORMAL_2D = 0x3FFE7F7F,    // the packed normal of every 2-D vertex
};

// A float colour (red, green, blue, alpha; nominally 0 to 1) as bytes blue,
// green, red, alpha, each component rounded and clamped; null is opaque white.
uint32_t R_PackColorBgra(const float *color);
// Writers 8 and 9 store angles in [0, 360).
float R_NormalizeAngle360(float angle);

// The back end's 2-D drawing (rb_2d_commands.cpp). Quads go to the 2-D batch
// (the shared tessellation buffers) with technique type 4; consecutive quads
// of one material are one draw.
void RB_AddQuadToBatch(Material *material, const float xy[4][2], const float st[4][2], const uint32_t colors[4]);
void RB_DrawStretchPic(Material *material, float x, float y, float w, float h, float s0, float t0, float s1, float t1,
                       uint32_t color);
void RB_DrawStretchPicFlipST(Material *material, float x, float y, float w, float h, float s0, float t0, float s1,
                             float t1, uint32_t color);
// First corner (x, y); sides w x (cosine, sine) and h x (-sine, cosine).
void RB_DrawStretchPicRotated(Material *material, float x, float y, float w, float h, float s0, float t0, float s1,
                              float t1, float cosine, float sine, uint32_t color);
// count segments of two ends in the world, projected on the CPU and drawn
// lineWidth pixels wide with "$line", or "$line_nodepth" without depth
// testing; they join the 2-D batch like any quad.
void RB_DrawLines3D(int count, int lineWidth, const GfxPointVertex *ends, bool depthTest);
// While set (null clears it), the caller knows that the passes of this
// material it draws write alpha 1 at every pixel (with their colour): their
// source-over blends are left off, which writes the same pixels without
// reading the target's. Other materials draw as they are.
void RB_SetOpaqueSource(const Material *material);
void RB_DrawFullTargetQuad(Material *material, float s0, float t0, float s1, float t1, uint32_t color);
void RB_DrawFullTargetQuadUnit(Material *material);
void RB_DrawViewportQuad(const GfxViewport *viewport, Material *material, uint32_t color);
void RB_CopyTargetToImage(GfxImage *image);
// Positions already in clip space pass through the identity view.
void RB_Set3DDebugView();
// The capture slots' times (ms); tests read and set them.
int RB_GetCaptureSlotTime(int slot);
void RB_SetCaptureSlotTime(int slot, int time);

// The handlers of the text commands (ids 13 and 14): they move the cursor
// past their command and draw its text.
void RB_DrawTextCmd(const void **cursor);
void RB_DrawText3DCmd(const void **cursor);

enum
{
    R_CLEAR_COLOR_BIT = 1,
    R_CLEAR_DEPTH_BIT = 2,
};

// ---------------------------------------------------------------------------
// Frame data

// A 16-bit index list in system memory with a dynamic vertex buffer.
struct DynamicMesh
{
    int indexCount;
    int indexLimit;
    uint16_t *indices;
    int vertexBytesUsed;
    int vertexBytesLimit;
    IDirect3DVertexBuffer9 *vertexBuffer;   // null without "r_loadForRenderer"
    void *lockedVertices;                   // while locked
    int vertexStride;
};
static_assert(sizeof(DynamicMesh) == 32, "DynamicMesh layout");

enum
{
    R_SMC_UPLOAD_VERTICES = 8192,
    R_SMC_UPLOAD_ENTRIES = 256,
    R_VIEW_INFOS_PER_FRAME = 4,
    R_FRAME_SCRATCH_BYTES = 6 * 1024 * 1024,
};

struct GfxViewInfo;             // the scene code's view record
struct GfxFrameDrawData;        // the scene code's records for the 3-D views

struct BackEndFrameData
{
    DynamicMesh dynamicMesh;
    uint8_t smcUploadVertices[R_SMC_UPLOAD_VERTICES][32];
    uint16_t smcUploadEntries[R_SMC_UPLOAD_ENTRIES];
    int smcUploadCount;
    int smcUploadVertexCount;
    const void *lightingPatches;            // the scene's model-lighting texture patches
    int lightingPatchCount;
    unsigned frameCount;
    DynamicMesh fxMesh;
    void *skinnedCacheSlot;
    DynamicBufferState *skinnedCacheBuffer;   // this frame's skinned-vertex cache buffer
    IDirect3DQuery9 *fence;                 // issued at the end of each 3-D view
    void *skinScratch;
    int skinScratchCommitted;
    IDirect3DIndexBuffer9 *pretessIndexBuffer;
    RenderCmdList *cmds;
    int viewInfoIndex;
    int viewInfoCount;
    GfxViewInfo *viewInfo;
    uint8_t *execStart;                     // null: nothing to execute
    DebugGlobals debugGlobals;
    int frameFlags;                         // R_FRAME_*
    int viewCounters[3];
    GfxFrameDrawData *draw;         // renderer/r_scene_local.h
};

BackEndFrameData *R_GetFrameData(int index);   // one of the two frame buffers
// Lists, meshes and scratch regions that cannot be had: the fatal out-of-memory error.
[[noreturn]] void R_FrameMemoryOutOfMemory();

// A quad of the scene code: its pixel rectangle and the one-quad mesh that
// draws it.
struct GfxQuadMeshData
{
    float x;
    float y;
    float width;
    float height;
    DynamicMesh mesh;
};
static_assert(sizeof(GfxQuadMeshData) == 48, "GfxQuadMeshData layout");

// Scratch memory of the scene and tessellation code, committed at once.
struct GfxScratchRegion
{
    uint8_t *base;
    int used;
    int halfSize;
};

enum
{
    R_DYNAMIC_MESH_VERTICES = 16384,
    R_DYNAMIC_MESH_INDICES = 61440,
    R_FX_MESH_VERTICES = 6144,
    R_FX_MESH_INDICES = 9216,
    R_FX_MESH_STRIDE = 44,
    R_MESH_STRIDE = 32,
    R_VIEWPORT_QUADS = 4,
    R_TILE_QUADS = 6,
    R_SCRATCH_REGION_BYTES = 2 * 1024 * 1024,
};

struct RDynamicMeshes
{
    GfxQuadMeshData viewportQuads[R_VIEWPORT_QUADS];   // one per local client
    GfxQuadMeshData tileQuads[R_TILE_QUADS];           // the shadow maps' tiles
    GfxScratchRegion scratch;
};
extern RDynamicMeshes r_meshes;

void R_InitDynamicMesh(DynamicMesh *mesh, int vertexCount, int indexLimit, int stride);
void R_ShutdownDynamicMesh(DynamicMesh *mesh);
void R_InitTileQuads();
void R_ShutdownTileQuads();
// Fills a one-quad mesh with the rectangle (the scene code's helper).
void R_SetQuadMeshRect(DynamicMesh *mesh, float x, float y, float width, float height);

// ---------------------------------------------------------------------------
// The hand-off between the main thread and the Backend thread

// The events the core creates with the Backend thread.
constexpr ThreadEvent R_EVENT_BACKEND_WORK = EVENT_BACKEND_WORK;            // auto reset: wakes the thread
constexpr ThreadEvent R_EVENT_FRAME_DONE = EVENT_BACKEND_DONE;              // clear while a frame is in flight
constexpr ThreadEvent R_EVENT_BACKEND_IDLE = EVENT_BACKEND_FRAME_FINISHED;  // set while the thread has nothing to do
constexpr ThreadEvent R_EVENT_DEVICE_USABLE = EVENT_DEVICE_USABLE;

struct RHandoffState
{
    BackEndFrameData *backEndData;          // the buffer the front end fills
    RenderCmdList *currentCmdList;          // its list
    int smpFrame;
    unsigned frameCount;
    int viewCount;
    std::atomic<BackEndFrameData *> handoffFrame;   // written by the main thread, taken by the Backend thread
    std::atomic<BackEndFrameData *> backEndFrame;   // what the Backend thread executes; null when idle
    bool rendererRegistered;
    std::atomic<int> remoteNesting;         // changed only on the main thread
    std::atomic<int> remoteAck;
    std::atomic<bool> remoteActive;         // the Backend thread is in its loading-screen loop
    std::atomic<int> remoteWaitDepth;
};
extern RHandoffState r_handoff;

void R_ShutdownRenderCommands();
void R_SwapFrameData();
// The frame start's new sort of materials that changed, while a world is loaded.
void R_SortChangedMaterials();

// Requests: a pointer to byteCount bytes in the current list, or null.
void *R_GetCommandBuffer(int byteCount);
void *R_GetReservedCommandBuffer(int byteCount);
void R_AddCmdEndOfList();
// Id 4 with the given buffers, colour, depth and stencil, by a reserved request.
void R_AddCmdClear(int whichToClear, const float color[4], float depth, int stencil);
void R_AddCmdCaptureFrame(int slot);   // id 2, by a reserved request

// Opens count remote screen updates (restores what R_EndAllRemoteScreenUpdates ended).
void R_BeginRemoteScreenUpdates(int count);

// A plane of the scene code's culling volumes: points p with
// normal . p + dist >= 0 are in front of it.
struct CullPlane
{
    float normal[3];
    float dist;
    int sceneWord;      // the scene code's own word; culling leaves it alone
};
static_assert(sizeof(CullPlane) == 20, "CullPlane layout");

// True when the sphere lies wholly behind one of the planes (a sphere that
// only touches a plane is kept); false without planes.
bool R_CullSphereByPlanes(const float centre[3], float radius, const CullPlane *planes, int count);

// ---------------------------------------------------------------------------
// The back end's frame (rb_frame.cpp and its neighbours)

void RB_ExecuteFrame();                         // executes r_handoff.backEndFrame; sets the frame-done events
void RB_BeginFrame(BackEndFrameData *data);
void RB_Draw3DViews();
void RB_EndFrame();
void RB_ExecuteRenderCommands(const void *start);
void RB_SwapBuffers();
void RB_PresentFrame();
void RB_CheckDevice();

// What the hand-off calls of the back end's frame; tests hand in recording
// ones, null restores the back end's own.
struct RBackEndFrameFns
{
    void (*executeFrame)();                     // a handed-off frame on the Backend thread
    void (*beginFrame)(BackEndFrameData *data); // the inline frame's steps
    void (*draw3DViews)();
    void (*endFrame)();
    void (*swapBuffers)();
};
void R_SetBackEndFrameFns(const RBackEndFrameFns *fns);
