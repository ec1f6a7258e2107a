// What the front end hands the back end: the render command lists, the two
// frame-data buffers filled and executed in turn, the hand-off slot and the
// Backend thread's state, and the back end's frame entry points that the
// hand-off and the inline frame call.
#pragma once

#include <atomic>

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
    void *skinnedCacheBuffer;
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
