// The renderer's own records of the graphics device, shared by its topics
// (device, buffers, render targets, vendor queries, and later the back end).
// Code outside the renderer goes through renderer/renderer.h.
#pragma once

#include <d3d9.h>
#include <stddef.h>
#include <stdint.h>

#include "renderer/renderer.h"

struct Dvar;

// ---------------------------------------------------------------------------
// Device globals

// The window and device settings filled before the window and the device are
// created.
struct WindowParams
{
    HWND hwnd;
    int displayFrequency;   // Hz; 60 in a window
    bool fullscreen;
    int x;
    int y;
    int sceneWidth;
    int sceneHeight;
    int displayWidth;
    int displayHeight;
    int aaSamples;
};
static_assert(sizeof(WindowParams) == 40, "WindowParams layout");

// Four-character formats the drivers answer for: a colour target that takes
// no memory (depth-only passes) and transparency supersampling.
constexpr D3DFORMAT R_FORMAT_NULL = (D3DFORMAT)MAKEFOURCC('N', 'U', 'L', 'L');
constexpr D3DFORMAT R_FORMAT_SSAA = (D3DFORMAT)MAKEFOURCC('S', 'S', 'A', 'A');

// What the adapter can do, beyond DisplayConfig.
struct RDeviceCaps
{
    bool supportsAnisotropicMin;
    bool supportsAnisotropicMag;
    int maxAnisotropy;
    int userClipPlanes;             // at most 6
    bool supportsSlopeScaleDepthBias;
    bool supportsMipCubemap;
    bool supportsTransparencySupersampling;
};

// How shadow maps are made on this adapter.
enum RShadowTechnique
{
    R_SHADOW_TECH_HARDWARE = 2,     // depth comparison in the sampler
    R_SHADOW_TECH_FLOAT_Z = 3,      // floating-point depth in a colour target
};

struct RShadowMapChoice
{
    D3DFORMAT shadowMapFormat;
    D3DFORMAT companionFormat;
    int technique;                  // RShadowTechnique
    bool hardwareShadowMaps;
    uint8_t samplerState;           // 0x62 hardware, 0x61 floating point
};

enum
{
    R_MAX_DISPLAY_MODES = 256,
    R_FENCE_RING_SIZE = 8,
    R_MAX_FRAMES_IN_FLIGHT = 4,
};

struct RDisplayModes
{
    D3DDISPLAYMODE modes[R_MAX_DISPLAY_MODES];  // sorted by width, height, refresh rate
    int modeCount;
    const char *resolutionNames[R_MAX_DISPLAY_MODES + 1];   // "%ix%i", null-terminated
    const char *refreshNames[R_MAX_DISPLAY_MODES + 1];      // "%i Hz", null-terminated
    char stringPool[R_MAX_DISPLAY_MODES * 2 * 16];
};

struct RWindow
{
    HWND hwnd;
    IDirect3DSwapChain9 *swapChain;
    int width;
    int height;
};

struct RDxGlobals
{
    IDirect3D9 *d3d9;
    IDirect3DDevice9 *device;
    unsigned adapterIndex;
    bool monitorSizeKnown;
    int monitorWidth;
    int monitorHeight;
    int desktopWidth;
    int desktopHeight;
    D3DFORMAT depthStencilFormat;   // D24FS8 when usable, else D24S8
    D3DMULTISAMPLE_TYPE multiSampleType;
    DWORD multiSampleQuality;
    unsigned framesInFlight;        // 1 to 4
    int gpuSyncMode;                // 0 off, 1 adaptive, 2 aggressive
    bool distortion;                // "r_distortion" as the frames drawn now use it
    bool rendererInitialized;
    bool inScene;                   // between the back end's BeginScene and EndScene
    bool connectPathsMode;          // "g_connectpaths" 2: no world or effect resources
    float mipBias;                  // "r_texFilterMipBias", sent with every full sampler state
    RDeviceCaps caps;
    RShadowMapChoice shadowMap;
    RDisplayModes displayModes;
    RWindow windows[1];
    int windowCount;
    int currentWindow;
    IDirect3DQuery9 *eventQuery;                            // waited on for the GPU
    IDirect3DQuery9 *fenceQueries[R_FENCE_RING_SIZE];       // the back end's fence ring
    unsigned fenceCounter;
    IDirect3DQuery9 *frameOcclusionQueries[R_MAX_FRAMES_IN_FLIGHT];
    IDirect3DQuery9 *frameFences[R_MAX_FRAMES_IN_FLIGHT];   // filled by the back end
};

extern RDxGlobals r_dx;
extern WindowParams r_windowParams;
extern DisplayConfig vidConfig;
extern RendererParams r_rendererParams;

// Where the Direct3D 9 interface comes from: the system's Direct3DCreate9
// unless a test hands in its own.
typedef IDirect3D9 *(WINAPI *RDirect3DCreate9Fn)(UINT sdkVersion);
void R_SetDirect3DCreate9(RDirect3DCreate9Fn create);   // null: the system's

// ---------------------------------------------------------------------------
// Start-up and shutdown (device)

void R_InitGlobalState();
void R_InitGraphicsApi();
bool R_InitD3DInterface();
void R_ChooseAdapter();
void R_StoreDeviceCaps(unsigned adapter);
void R_EnumDisplayModes(unsigned adapter);
void R_SetWindowParams(WindowParams *params);
int R_ClosestRefreshRate(int width, int height, int hz);
bool R_CreateGameWindow(WindowParams *params);
bool R_CreateDevice(WindowParams *params);
bool R_CreateDeviceAndResources(WindowParams *params);
bool R_ReduceWindowSettings();
void R_StoreWindowSettings(const WindowParams *params);
void R_SetD3DPresentParameters(D3DPRESENT_PARAMETERS *d3dpp, const WindowParams *params);
bool R_CreateDeviceResources();
void R_ReleaseDeviceResources();
bool R_ResetDevice();
void R_ShutdownDirect3D();
void R_InitRenderSystems();
void R_LoadRegisteredZones();
[[noreturn]] void R_FatalInitError(const char *text);
[[noreturn]] void R_FatalLockError(HRESULT hr);
const char *R_ErrorDescription(HRESULT hr);     // the DirectX error string
void R_AddWindow(HWND hwnd, int width, int height);
bool R_IsFullscreen();                          // "r_fullscreen" by name
HMONITOR R_ChooseMonitor();
void R_GetMonitorDimensions(unsigned adapter);  // fills r_dx's monitor size
void R_GetDeviceCaps(unsigned adapter, D3DCAPS9 *caps);
void R_ChooseCodePath(const D3DCAPS9 *caps);
void R_ChooseShadowMapFormat(unsigned adapter);
void R_ChooseMultiSample(const WindowParams *params);
HRESULT R_CreateDeviceInternal(HWND hwnd, DWORD behaviour, D3DPRESENT_PARAMETERS *d3dpp);
// The 4:3, 16:10 or 16:9 rule of "r_aspectRatio": the window's aspect and
// whether it counts as wide.
float R_AspectRatioOf(int aspectSetting, bool useMonitor, int monitorWidth, int monitorHeight, int displayWidth,
                      int displayHeight, bool *wide);
// How start-up waits between device tries (Sleep unless a test hands in its
// own, so that twenty retries do not take two seconds there).
void R_SetStartupSleep(void(WINAPI *sleep)(DWORD milliseconds));   // null: Sleep
void R_StartupSleep(DWORD milliseconds);

// What start-up calls of the parts of the renderer that come later (lit
// techniques, fonts, water, sun queries, images, shaders, materials, scene,
// debug drawing, cinematics, the back end's state).
void R_InitLitTechniqueTable();
void R_RegisterDevFont();               // "fonts/smalldevfont"
void R_InitWaterTables();
int R_CalibrateSunQuery();              // pixels seen; 0 when the query cannot be used
void R_InitCodeConstants();             // the front end's code-constant input and the code samplers
void R_Cinematic_Init();
void R_InitCmdBufState();
void R_InitSceneBuffers();
void R_InitImages();
void R_LoadShaderLibrary();
void R_RegisterCodeMaterials();
void R_ClearSceneSettings();
void R_WaterInit();
void R_InitDebugDraw();

// ---------------------------------------------------------------------------
// Dvars: one handle per renderer dvar, read directly on the hot paths.

void R_RegisterDvars();
bool R_AreDvarsRegistered();
// The sun's sprite, flare, blind and glare dvars, registered first, in the
// order a sun file lists them.
enum
{
    R_SUN_DVAR_COUNT = 21,
};
extern const char *const r_sunDvarNames[R_SUN_DVAR_COUNT];
void R_RegisterSunDvars();
extern const Dvar *r_fullscreen;
extern const Dvar *r_gamma;
extern const Dvar *r_aaSamples;
extern const Dvar *r_vsync;
extern const Dvar *r_loadForRenderer;
extern const Dvar *r_floatz;
extern const Dvar *r_multiGpu;
extern const Dvar *r_gpuSync;
extern const Dvar *r_logFile;
extern const Dvar *r_monitor;
extern const Dvar *r_rendererPreference;
extern const Dvar *r_rendererInUse;
extern const Dvar *r_aspectRatio;
extern const Dvar *r_customMode;
extern const Dvar *r_mode;              // registered once the display modes are known
extern const Dvar *r_displayRefresh;    // likewise
extern const Dvar *r_smp_worker_threads;
extern const Dvar *r_smp_worker_thread[8];

// ---------------------------------------------------------------------------
// Renderer commands and the video-card check

void R_RegisterCmds();
void R_UnregisterCmds();
enum
{
    R_CODE_PATH_SM2 = 1,
    R_CODE_PATH_SM3 = 2,
};
unsigned R_CheckVideoCard(const D3DCAPS9 *caps);   // mask of usable code paths
void R_ApplyPicmip_f();
// The commands' bodies, owned by the topics they act on.
enum
{
    R_SCREENSHOT_JPEG = 0,
    R_SCREENSHOT_TGA = 1,
};
void R_ScreenShot(int format);
void R_ImageList_f();
void R_ReloadMaterialTextures_f();
void R_LoadSun_f();
void R_SaveSun_f();
void R_StaticModelCacheStats_f();
void R_StaticModelCacheFlush_f();
void R_ChoosePicmip();
void Material_ReloadChangedPicmip(Material *material);

// ---------------------------------------------------------------------------
// Vertex and index buffers

struct DynamicBufferState
{
    int used;       // bytes for vertex buffers, 16-bit indices for index buffers
    int total;
    void *buffer;   // IDirect3DVertexBuffer9 or IDirect3DIndexBuffer9; null without "r_loadForRenderer"
    int unused;
};
static_assert(sizeof(DynamicBufferState) == 16, "DynamicBufferState layout");

enum
{
    R_DYNAMIC_VB_SIZE = 1048576,
    R_SKINNED_CACHE_VB_SIZE = 6291456,
    R_DYNAMIC_IB_INDICES = 1048576,
    R_FRAME_IB_INDICES = 1048576,
    R_SMODEL_CACHE_VB_SIZE = 8388608,
    R_PARTICLE_CLOUD_VB_SIZE = 0x14000,
    R_PARTICLE_CLOUD_IB_SIZE = 0x3000,
};

struct RBufferGlobals
{
    DynamicBufferState dynamicVb;
    DynamicBufferState skinnedCacheVb[2];
    DynamicBufferState dynamicIb;
    DynamicBufferState frameIb[2];
    DynamicBufferState *currentVb;
    DynamicBufferState *currentIb;
    DynamicBufferState *currentFrameIb;
    int frameIbIndex;
    int skinnedCacheIndex;   // the skinned-vertex cache entry of the frame the front end fills
    IDirect3DVertexBuffer9 *smodelCacheVb;
    IDirect3DVertexBuffer9 *particleCloudVb;
    IDirect3DIndexBuffer9 *particleCloudIb;
};
extern RBufferGlobals r_buffers;

void R_CreateDynamicVertexBuffer(int byteSize, IDirect3DVertexBuffer9 **buffer);
void *R_CreateLockedIndexBuffer(int byteSize, IDirect3DIndexBuffer9 **buffer);
void R_UnlockIndexBuffer(IDirect3DIndexBuffer9 *buffer);
void R_InitDynamicBuffers();
void R_ShutdownDynamicBuffers();
void R_CreateParticleCloudBuffer();
void R_ReleaseParticleCloudBuffer();
// Appends data to a shared dynamic index buffer by the wrap-or-append rule;
// returns the first index written.
int R_AppendToIndexBuffer(DynamicBufferState *state, const uint16_t *indices, int count);
// What the buffers need of their neighbours: the per-frame skinned-vertex
// scratch of the render-command lists, the water's buffers, made and released
// with the shared ones, and the Direct3D call log's line writer.
void R_ReserveFrameScratch();
void R_ReleaseFrameScratch();
void R_CreateWaterBuffers();
void R_ReleaseWaterBuffers();
void RB_LogPrint(const char *text);

// ---------------------------------------------------------------------------
// Render targets

enum GfxRenderTargetId
{
    R_RENDERTARGET_SAVED_SCREEN = 0,
    R_RENDERTARGET_FRAME_BUFFER = 1,
    R_RENDERTARGET_SCENE = 2,
    R_RENDERTARGET_SCENE_NV_NULLCOLOR = 3,
    R_RENDERTARGET_RESOLVED_POST_SUN = 4,
    R_RENDERTARGET_RESOLVED_SCENE = 5,
    R_RENDERTARGET_FLOAT_Z = 6,
    R_RENDERTARGET_DYNAMICSHADOWS = 7,
    R_RENDERTARGET_PINGPONG_0 = 8,
    R_RENDERTARGET_PINGPONG_1 = 9,
    R_RENDERTARGET_SHADOWCOOKIE = 10,
    R_RENDERTARGET_SHADOWCOOKIE_BLUR = 11,
    R_RENDERTARGET_POST_EFFECT_SRC = 12,
    R_RENDERTARGET_POST_EFFECT_GODRAYS = 13,
    R_RENDERTARGET_POST_EFFECT_0 = 14,
    R_RENDERTARGET_POST_EFFECT_1 = 15,
    R_RENDERTARGET_SHADOWMAP_SUN = 16,
    R_RENDERTARGET_SHADOWMAP_SPOT = 17,
    R_RENDERTARGET_COUNT = 18,
    R_RENDERTARGET_NONE = 19,
};

struct GfxRenderTargetSurface
{
    IDirect3DSurface9 *color;
    IDirect3DSurface9 *depthStencil;
};

struct GfxRenderTarget
{
    GfxImage *image;                // null for the frame buffer
    GfxRenderTargetSurface surface;
    int width;
    int height;
};
static_assert(sizeof(GfxRenderTarget) == 20, "GfxRenderTarget layout");

extern GfxRenderTarget gfxRenderTargets[R_RENDERTARGET_COUNT];
extern uint8_t r_renderTargetNeedsClear[R_RENDERTARGET_COUNT];
extern const uint8_t r_renderTargetIsFull[R_RENDERTARGET_COUNT];
extern const char *const r_renderTargetNames[R_RENDERTARGET_COUNT];

void R_InitRenderTargets();
void R_ShutdownRenderTargets();
void R_CopyRenderTarget(GfxRenderTargetId to, GfxRenderTargetId from);
bool R_IsFloatDepthStencilUsable();
const char *R_FormatDescription(D3DFORMAT format);

// ---------------------------------------------------------------------------
// GPU vendor, stereo and queries

struct StereoLabel
{
    char text[32];
    int font;
    float placement[5];
    float color[4];
};
static_assert(sizeof(StereoLabel) == 72, "StereoLabel layout");

struct NvidiaState
{
    bool isNvidia;
    bool nullColorTargetAvailable;
    bool stereoAvailable;
    void *stereoHandle;
    StereoLabel labels[32];
    int labelCount;
};
extern NvidiaState r_nvidia;

void R_InitNvidia();
unsigned R_QueryFramesInFlight();
void R_CreateStereoHandle();
void R_CreateNullColorTarget();
void R_WaitForEventQuery();
// Creates an occlusion query; a failure is printed and leaves the slot null.
void R_CreateOcclusionQuery(IDirect3DQuery9 **query);
void R_CreateCoronaQueries();
void R_ReleaseCoronaQueries();
void R_ResetCoronaState();

enum
{
    R_CORONA_SLOTS = 16,
    R_CORONA_QUERY_SLOTS = 2 * R_MAX_FRAMES_IN_FLIGHT,
    R_MAX_LOCAL_CLIENTS = 4,
};

struct CoronaLight;

// One corona on screen or under test, with its pairs of occlusion queries
// (the first 2 x framesInFlight of each array are used).
struct CoronaSlot
{
    bool inUse;
    const CoronaLight *light;
    int ageMs;
    float current;                  // drawn intensity, 0 to 1
    float target;                   // measured visible fraction
    bool everVisible;
    uint8_t issued[R_CORONA_QUERY_SLOTS];
    IDirect3DQuery9 *depthQueries[R_CORONA_QUERY_SLOTS];
    IDirect3DQuery9 *totalQueries[R_CORONA_QUERY_SLOTS];
    int reserved;
};
static_assert(sizeof(CoronaSlot) == 100, "CoronaSlot layout");

struct CoronaState
{
    int activeCount;
    int candidateCount;
    CoronaSlot active[R_CORONA_SLOTS];
    CoronaSlot candidates[R_CORONA_SLOTS];
};
static_assert(sizeof(CoronaState) == 3208, "CoronaState layout");
extern CoronaState r_coronaState[R_MAX_LOCAL_CLIENTS];

// Releases a counted Direct3D object, if any, and forgets it.
template <typename T> inline void R_ReleaseAndClear(T **object)
{
    if (*object)
        (*object)->Release();
    *object = nullptr;
}

// ---------------------------------------------------------------------------
// Back-end state cache: what the back end last gave the device, so that every
// change sends only what differs.

// The two render-state words of a pass; the field masks below.
struct GfxStateBits
{
    uint32_t loadBits[2];
};
static_assert(sizeof(GfxStateBits) == 8, "GfxStateBits layout");

enum : uint32_t
{
    GFXS0_SRCBLEND_RGB_SHIFT = 0,
    GFXS0_DSTBLEND_RGB_SHIFT = 4,
    GFXS0_BLENDOP_RGB_SHIFT = 8,
    GFXS0_BLENDOP_RGB_MASK = 0x700,
    GFXS0_ATEST_DISABLE = 0x800,
    GFXS0_ATEST_MASK = 0x3000,
    GFXS0_CULL_SHIFT = 14,
    GFXS0_CULL_MASK = 0xC000,
    GFXS0_SRCBLEND_ALPHA_SHIFT = 16,
    GFXS0_DSTBLEND_ALPHA_SHIFT = 20,
    GFXS0_BLENDOP_ALPHA_SHIFT = 24,
    GFXS0_BLENDOP_ALPHA_MASK = 0x7000000,
    GFXS0_COLORWRITE_RGB = 0x8000000,
    GFXS0_COLORWRITE_ALPHA = 0x10000000,
    GFXS0_POLYMODE_LINE = 0x80000000,
    GFXS_BLEND_MASK = 0xF,
    GFXS_BLENDOP_MASK = 7,

    GFXS1_DEPTHWRITE = 0x1,
    GFXS1_DEPTHTEST_DISABLE = 0x2,
    GFXS1_DEPTHTEST_SHIFT = 2,
    GFXS1_DEPTHTEST_MASK = 0xC,
    GFXS1_POLYGON_OFFSET_MASK = 0x30,
    GFXS1_POLYGON_OFFSET_SHADOWMAP = 0x30,
    GFXS1_STENCIL_FRONT_ENABLE = 0x40,
    GFXS1_STENCIL_BACK_ENABLE = 0x80,
    GFXS1_STENCIL_FRONT_PASS_SHIFT = 8,
    GFXS1_STENCIL_FRONT_FAIL_SHIFT = 11,
    GFXS1_STENCIL_FRONT_ZFAIL_SHIFT = 14,
    GFXS1_STENCIL_FRONT_FUNC_SHIFT = 17,
    GFXS1_STENCIL_BACK_PASS_SHIFT = 20,
    GFXS1_STENCIL_BACK_FAIL_SHIFT = 23,
    GFXS1_STENCIL_BACK_ZFAIL_SHIFT = 26,
    GFXS1_STENCIL_BACK_FUNC_SHIFT = 29,
    GFXS_STENCILOP_MASK = 7,
    GFXS_STENCILFUNC_MASK = 7,
};

enum
{
    R_MAX_SAMPLERS = 16,
    R_VERTEX_STREAMS = 3,
    R_SAMPLER_FILTER_TABLE_SIZE = 24,
    R_SHADER_CONST_CACHE_SIZE = 256,
};

// Sampler-state word: anisotropy, filters, mip filter and addresses.
enum : uint32_t
{
    SAMPLER_ANISO_MASK = 0xFF,
    SAMPLER_MIN_SHIFT = 8,
    SAMPLER_MAG_SHIFT = 12,
    SAMPLER_MIP_SHIFT = 16,
    SAMPLER_ADDRESS_U_SHIFT = 20,
    SAMPLER_ADDRESS_V_SHIFT = 22,
    SAMPLER_ADDRESS_W_SHIFT = 24,
    SAMPLER_FILTER_MASK = 0xF,
    SAMPLER_ADDRESS_MASK = 3,
};

// Sampler-state byte of a material texture.
enum : uint8_t
{
    SAMPLER_BYTE_FILTER_MASK = 0x07,
    SAMPLER_BYTE_MIP_MASK = 0x18,
    SAMPLER_BYTE_CLAMP_U = 0x20,
    SAMPLER_BYTE_CLAMP_V = 0x40,
    SAMPLER_BYTE_CLAMP_W = 0x80,
};

struct GfxViewport
{
    int x;
    int y;
    int width;
    int height;
};
static_assert(sizeof(GfxViewport) == 16, "GfxViewport layout");

struct GfxCmdBufStream
{
    IDirect3DVertexBuffer9 *buffer;
    unsigned offset;
    unsigned stride;
};
static_assert(sizeof(GfxCmdBufStream) == 12, "GfxCmdBufStream layout");

struct GfxCmdBufPrimState
{
    IDirect3DDevice9 *device;
    IDirect3DIndexBuffer9 *indexBuffer;
    IDirect3DVertexDeclaration9 *vertexDecl;
    GfxCmdBufStream streams[R_VERTEX_STREAMS];
};
static_assert(sizeof(GfxCmdBufPrimState) == 48, "GfxCmdBufPrimState layout");

enum
{
    R_DEPTH_RANGE_SCENE = 0,
    R_DEPTH_RANGE_NEAR = 1,
    R_DEPTH_RANGE_UNSET = -1,
};

struct MaterialTechnique;
struct MaterialShaderArgument;

// The command-buffer state. The material, technique, pass, shader and
// constant-cache fields belong to technique drawing and its shader arguments.
struct GfxCmdBufState
{
    uint8_t samplerState[R_MAX_SAMPLERS];
    uint32_t samplerStateWord[R_MAX_SAMPLERS];
    IDirect3DBaseTexture9 *texture[R_MAX_SAMPLERS];
    GfxCmdBufPrimState prim;
    Material *material;
    int techType;
    MaterialTechnique *technique;
    MaterialPass *pass;
    unsigned passIndex;
    int vertexType;
    int depthRangeType;
    float depthRangeNear;
    float depthRangeFar;
    uint64_t vertexShaderConstState[R_SHADER_CONST_CACHE_SIZE];
    uint64_t pixelShaderConstState[R_SHADER_CONST_CACHE_SIZE];
    uint8_t alphaRef;
    uint32_t requestedStateBits0;
    uint32_t stateBits0;
    uint32_t stateBits1;
    MaterialVertexShader *vertexShader;
    MaterialPixelShader *pixelShader;
    GfxViewport viewport;
    int renderTargetId;             // GfxRenderTargetId; R_RENDERTARGET_NONE before the first bind
    int lastVertexDeclIndex;        // -1: none yet
    int lastShaderIndex;            // -1: none yet
};
static_assert(sizeof(GfxCmdBufState) == 4384, "GfxCmdBufState layout");
static_assert(offsetof(GfxCmdBufState, prim) == 144 && offsetof(GfxCmdBufState, vertexShaderConstState) == 232 &&
                  offsetof(GfxCmdBufState, alphaRef) == 4328 && offsetof(GfxCmdBufState, viewport) == 4352,
              "GfxCmdBufState layout");

// ---------------------------------------------------------------------------
// The back end's source state: code constants, the nine base matrices and
// their derived forms, code textures and the current view.

struct GfxMatrix
{
    float m[4][4];                  // row vectors: the translation is row 3
};
static_assert(sizeof(GfxMatrix) == 64, "GfxMatrix layout");

enum
{
    R_CODE_CONSTANT_INPUT_COUNT = 105,  // code constants 0 to 104; 105 to 140 are matrix forms
    R_CODE_CONSTANT_COUNT = 141,
    R_CODE_TEXTURE_COUNT = 36,
    R_CODE_TEXTURE_FEEDBACK = 9,   // the "feedback" code texture
    R_BASE_MATRIX_COUNT = 9,
    R_MATRIX_FORM_COUNT = 4,        // the matrix, its inverse, transpose, inverse transpose
};

enum GfxBaseMatrix
{
    R_MATRIX_WORLD = 0,
    R_MATRIX_VIEW = 1,
    R_MATRIX_PROJECTION = 2,
    R_MATRIX_WORLD_VIEW = 3,
    R_MATRIX_VIEW_PROJECTION = 4,
    R_MATRIX_WORLD_VIEW_PROJECTION = 5,
    R_MATRIX_SHADOW_LOOKUP = 6,
    R_MATRIX_WORLD_OUTDOOR_LOOKUP = 7,
    R_MATRIX_MODEL_WORLD_TO_OBJECT = 8,
};

// Code constants the back end writes by name.
enum
{
    CONST_SRC_CODE_NEARPLANE_ORG = 5,
    CONST_SRC_CODE_NEARPLANE_DX = 6,
    CONST_SRC_CODE_NEARPLANE_DY = 7,
    CONST_SRC_CODE_RENDER_TARGET_SIZE = 10,
    CONST_SRC_CODE_GAMETIME = 18,
    CONST_SRC_CODE_PIXEL_COST_FRACS = 20,
    CONST_SRC_CODE_DEBUG_BUMPMAP = 40,   // the debug-shader selector
    CONST_SRC_CODE_OUTDOOR_FEATHER_PARMS = 49,
    CONST_SRC_CODE_CLIP_SPACE_LOOKUP_SCALE = 53,
    CONST_SRC_CODE_CLIP_SPACE_LOOKUP_OFFSET = 54,
    CONST_SRC_CODE_VIEWPORT_DIMENSIONS = 76,
    CONST_SRC_CODE_CINEMATIC_BLUR_BOX = 103,
    CONST_SRC_CODE_CINEMATIC_BLUR_BOX2 = 104,
    CONST_SRC_FIRST_CODE_MATRIX = 105,
};

// A view's code-constant input (and the back end's default one): constants
// 0 to 104, then the code textures and their sampler-state bytes.
struct alignas(16) GfxCmdBufInput
{
    float consts[R_CODE_CONSTANT_INPUT_COUNT][4];
    const GfxImage *codeImages[R_CODE_TEXTURE_COUNT];
    uint8_t codeImageSamplerStates[R_CODE_TEXTURE_COUNT];
};
static_assert(sizeof(GfxCmdBufInput) == 1872, "GfxCmdBufInput layout");

struct GfxViewParms
{
    GfxMatrix viewMatrix;
    GfxMatrix projectionMatrix;
    GfxMatrix viewProjectionMatrix;
    GfxMatrix inverseViewProjectionMatrix;
    float origin[4];                // w 0: the view draws in absolute world coordinates
    float axis[3][3];
    float depthHackNearClip;        // the projection's [3][2] while a view-model surface draws
    float zNear;
    int pad;
};
static_assert(sizeof(GfxViewParms) == 320, "GfxViewParms layout");

struct GfxSceneDef
{
    int time;                       // ms
    float floatTime;                // seconds
    float viewOffset[3];
};
static_assert(sizeof(GfxSceneDef) == 20, "GfxSceneDef layout");

// A model's placement: a unit quaternion, an origin and a uniform scale.
struct GfxScaledPlacement
{
    float quat[4];
    float origin[3];
    float scale;
};
static_assert(sizeof(GfxScaledPlacement) == 32, "GfxScaledPlacement layout");

enum
{
    R_VIEW_MODE_NONE = 0,
    R_VIEW_MODE_3D = 1,
    R_VIEW_MODE_2D = 2,
    R_DEPTH_HACK_VIEWMODEL = 2,     // depthHackFlag while a view-model surface draws
};

struct BackEndFrameData;

struct GfxCmdBufSourceState
{
    GfxMatrix matrices[R_BASE_MATRIX_COUNT * R_MATRIX_FORM_COUNT];  // base m form f at 4m + f
    GfxCmdBufInput input;
    GfxViewParms viewParmsCopy;
    GfxMatrix shadowLookupMatrix;
    unsigned shadowLookupKey;
    uint16_t constVersions[R_CODE_CONSTANT_COUNT];  // 105 to 140: the base version a form was derived from
    uint16_t matrixVersions[R_BASE_MATRIX_COUNT];
    float eyeOffset[4];
    const GfxScaledPlacement *placement;    // of the current world matrix, or null
    const GfxViewParms *viewParms;          // the current 3-D view's
    int depthHackFlag;                      // R_DEPTH_HACK_VIEWMODEL or 0
    float sceneViewOffset[3];
    bool cameraView;
    int viewMode;                           // R_VIEW_MODE_*
    GfxSceneDef sceneDef;
    GfxViewport viewViewport;
    float materialTime;
    float destructibleParam;                // the three per-entity constants
    float charredAmount;
    float wetness;
    bool viewportDirty;
    bool forceNearest;                      // point sampling while reflection probes are captured
    bool renderTargetFull;
    int renderTargetWidth;
    int renderTargetHeight;
    const BackEndFrameData *data;           // the frame the back end executes
    float waterTime;                        // the frame's time for water textures, seconds
};

struct GfxCmdBufContext
{
    GfxCmdBufSourceState *source;
    GfxCmdBufState *state;
};

extern GfxCmdBufSourceState gfxCmdBufSourceState;
extern GfxCmdBufState gfxCmdBufState;
extern GfxCmdBufContext gfxCmdBufContext;     // the global pair above
// The sampler-state words of the 24 filter and mip kinds, and the mip bias
// beside them (r_dx.mipBias).
extern uint32_t r_samplerFilterTable[R_SAMPLER_FILTER_TABLE_SIZE];

// State words.
void R_SetStateBits0(GfxCmdBufState *state, uint32_t bits0);
void R_SetStateBits1(GfxCmdBufState *state, uint32_t bits1);
void R_ForceStateBits(GfxCmdBufState *state, uint32_t bits0, uint32_t bits1);
// The first state word for a source whose alpha is 1 at every pixel: a
// source-over blend (add, source alpha and 1 - source alpha, for the colour
// and for the alpha) writes such a source as it is, so the word leaves
// blending off; any other word comes back as it is.
uint32_t R_OpaqueSourceStateBits0(uint32_t bits0);
void R_SetPolygonOffset(GfxCmdBufState *state, uint32_t bits1);
void R_SetDepthBias(GfxCmdBufState *state, float scale, float bias);
void R_SetAlphaTestFunction(GfxCmdBufState *state, uint32_t bits0);
void R_SetAlphaRefZero(GfxCmdBufState *state);
// Transparency anti-aliasing again from the words in force, after "r_aaAlpha" changed.
void R_ApplyTransparencyAntiAliasing(GfxCmdBufState *state);

// Samplers and textures.
void R_SetTextureFilterTable();
uint32_t R_SamplerStateWord(uint8_t samplerStateByte);
void R_SetSampler(const GfxCmdBufSourceState *source, GfxCmdBufState *state, int samplerIndex, const GfxImage *image,
                  uint8_t samplerStateByte);
void R_SetSamplerStateOnly(GfxCmdBufState *state, int samplerIndex, uint8_t samplerStateByte);
uint32_t R_ChangeSamplerState(IDirect3DDevice9 *device, int samplerIndex, uint32_t newWord, uint32_t oldWord);
void R_SetSamplerState(IDirect3DDevice9 *device, int samplerIndex, uint32_t word);
// Every sampler's state again from its cached byte and the current filter
// table and mip bias, after the table was rebuilt.
void R_RefreshSamplerStates(GfxCmdBufState *state);
void R_UnbindImage(GfxCmdBufState *state, const GfxImage *image);
void R_SetTexture(IDirect3DDevice9 *device, int samplerIndex, IDirect3DBaseTexture9 *texture);
void R_ClearTexture(IDirect3DDevice9 *device, int samplerIndex);

// Geometry.
struct GfxDrawPrimArgs
{
    int baseIndex;
    int triCount;
    int vertexCount;
};
void R_SetIndices(GfxCmdBufPrimState *prim, IDirect3DIndexBuffer9 *indexBuffer);
void R_SetStream(GfxCmdBufPrimState *prim, int stream, IDirect3DVertexBuffer9 *buffer, unsigned offset,
                 unsigned stride);
void R_SetVertexStreams(GfxCmdBufPrimState *prim, const GfxCmdBufStream streams[R_VERTEX_STREAMS]);
void R_DrawIndexedPrimitive(GfxCmdBufPrimState *prim, const GfxDrawPrimArgs *args);

// Viewport, depth range, targets, clears.
void R_SetViewport(GfxCmdBufState *state, const GfxViewport *viewport);
void R_SetDepthRangeType(GfxCmdBufState *state, int type);
void R_SetRenderTarget(GfxCmdBufSourceState *source, GfxCmdBufState *state, GfxRenderTargetId id);
void R_SetRenderTargetSize(GfxCmdBufSourceState *source, GfxRenderTargetId id);
// Gives back what the device holds of the render targets (the bound surfaces,
// target images on samplers) before they are released; the next selection
// binds again.
void R_UnbindRenderTargets(GfxCmdBufState *state);
void R_ClearScreenInternal(GfxCmdBufState *state, DWORD whichToClear, const float color[4], float depth,
                           DWORD stencil);
D3DCOLOR R_PackColor(const float color[4]);

// Set-up.
void R_InitDeviceState(IDirect3DDevice9 *device);

// The call log's accounts of new state words (changed: the bits that differ).
void RB_LogStateBits0(uint32_t changed, uint32_t bits);
void RB_LogStateBits1(uint32_t changed, uint32_t bits);

// ---------------------------------------------------------------------------
// Source-state views and code matrices

// Clears the source state and copies the input: from a view's own block
// (not the default input) the stable constants from 33 on keep their values
// with version 1, every other constant 0 to 104 is unwritten.
void R_InitSourceState(GfxCmdBufSourceState *source, const GfxCmdBufInput *input, bool cameraView);
// The back end's default input; the global source state starts from it when
// the device is created or reset.
extern GfxCmdBufInput gfxDefaultCmdBufInput;
// The code constants the front end keeps on the main thread (the renderer
// dvars that shaders read); each scene view's constant block starts as a
// copy of it. Cleared at renderer start.
extern GfxCmdBufInput gfxFrontEndCmdBufInput;
void R_SetFrontEndCodeConstant(int index, float x, float y, float z, float w);
void R_InitSourceState();
// The global source state's view viewport, applied before the next draw.
void R_SetSourceViewport(int x, int y, int width, int height);
void R_SetViewParms(GfxCmdBufSourceState *source, const GfxSceneDef *sceneDef, const GfxViewParms *viewParms);
void R_Set3D(GfxCmdBufSourceState *source);
void R_Set2D(GfxCmdBufSourceState *source);
void R_Set2DProjection(GfxCmdBufSourceState *source, const GfxViewport *viewport);
void R_ResetWorldMatrix(GfxCmdBufSourceState *source);
void R_SetModelPlacement(GfxCmdBufSourceState *source, const GfxScaledPlacement *placement);
void R_SetModelWorldToObjectMatrix(GfxCmdBufSourceState *source, const GfxMatrix *matrix);
void R_SetNearPlaneConstants(GfxCmdBufSourceState *source);
GfxViewport R_GetViewport(const GfxCmdBufSourceState *source);
void R_SetClipSpaceConstants(GfxCmdBufSourceState *source, const GfxViewport *viewport);
// Before a batch, list or quad mesh draws: a dirty viewport is applied to
// the device and turned into the clip-space constants.
void R_UpdateViewport(GfxCmdBufSourceState *source, GfxCmdBufState *state);
// Code constant 105 to 140, derived from its base matrix when stale.
const GfxMatrix *R_GetCodeMatrix(GfxCmdBufSourceState *source, int index);
// Writes code constant 0 to 104 and advances its version.
void R_SetCodeConstant(GfxCmdBufSourceState *source, int index, float x, float y, float z, float w);
void R_SetCodeConstantFromVec4(GfxCmdBufSourceState *source, int index, const float value[4]);
void R_SetCodeImageTexture(GfxCmdBufSourceState *source, int codeTexture, const GfxImage *image);
// gameTime = (sin 2 pi f, cos 2 pi f, f, t) with f the fraction of t (seconds).
void R_SetTimeShaderConstant(GfxCmdBufSourceState *source, float time);
// The loaded world's outdoor lookup matrix (identity without a world).
const GfxMatrix *R_GetWorldOutdoorLookupMatrix();

// ---------------------------------------------------------------------------
// Technique drawing

// A tessellated vertex (vertex type 0): position, colour, texture
// coordinates and the packed normal.
struct GfxVertex
{
    float xyzw[4];
    uint32_t color;                 // bytes blue, green, red, alpha
    float texCoord[2];
    uint32_t normal;
};
static_assert(sizeof(GfxVertex) == 32, "GfxVertex layout");

enum
{
    R_TESS_VERTEX_LIMIT = 5450,
    R_TESS_INDEX_LIMIT = 1048576,
};

// The shared tessellation buffers of the back end.
struct GfxTess
{
    GfxVertex verts[R_TESS_VERTEX_LIMIT];
    uint16_t indices[R_TESS_INDEX_LIMIT];
    int vertexCount;
    int indexCount;
    int firstVertex;
    int firstIndex;
};
extern GfxTess tess;

void RB_BeginSurface(Material *material, int techType);
void RB_EndTessSurface();
void R_DrawTechnique(const GfxDrawPrimArgs *prim, GfxCmdBufSourceState *source, GfxCmdBufState *state);
void R_SetupPass(GfxCmdBufSourceState *source, GfxCmdBufState *state, unsigned passIndex);
void R_SetupPassVertexDeclAndShader(GfxCmdBufState *state);
void R_SetStreamSource(GfxCmdBufPrimState *prim, IDirect3DVertexBuffer9 *vertexBuffer, unsigned byteOffset,
                       unsigned stride);
void R_SetVertexDecl(GfxCmdBufPrimState *prim, IDirect3DVertexDeclaration9 *decl);
void R_SetVertexShader(GfxCmdBufState *state, MaterialVertexShader *shader);
void R_SetPixelShader(GfxCmdBufState *state, MaterialPixelShader *shader);
void R_BindWhiteToAllSamplers();
// R_UnbindAllImages: renderer.h.
void R_InitCmdBufState();

// ---------------------------------------------------------------------------
// Shader arguments, code constants and dynamic geometry

void R_SetPassStableVertexArguments(GfxCmdBufSourceState *source, GfxCmdBufState *state, unsigned count,
                                    const MaterialShaderArgument *args);
void R_SetPassPixelArguments(GfxCmdBufSourceState *source, GfxCmdBufState *state, unsigned count,
                             const MaterialShaderArgument *args);
void R_SetPassPerObjectArguments(GfxCmdBufSourceState *source, GfxCmdBufState *state,
                                 const MaterialShaderArgument *args, unsigned count);
void R_SetPassPerPrimArguments(GfxCmdBufSourceState *source, GfxCmdBufState *state);
void R_SetVertexCodeConstant(GfxCmdBufContext context, const MaterialShaderArgument *arg);
void R_SetVertexLiteralConstant(GfxCmdBufState *state, const float *data, unsigned dest);
void R_SetPixelConstant(GfxCmdBufState *state, unsigned dest, const float *data);
// Returns the byte offset of the copied vertices in the dynamic vertex buffer.
int R_UploadVertices(int vertexCount, const GfxVertex *vertices);
// Returns the base index of the copied indices in the dynamic index buffer.
int R_UploadIndices(int triangleCount, const uint16_t *indices);
void R_PixelCostBegin(GfxCmdBufSourceState *source, GfxCmdBufState *state);
void R_PixelCostEnd(GfxCmdBufState *state);
// The cost of a record of samples (outliers dropped).
int R_PixelCostOfSamples(const uint16_t *samples, int count);
void R_UpdateCinematicBlurBoxes(const char *videoName, int videoTimeMs);
// R_SetCinematicBlurBoxConstants: backend/rb_frame.h.

// ---------------------------------------------------------------------------
// Lost device

void R_ReleaseLostDevice();
bool R_RecoverLostDevice();

// ---------------------------------------------------------------------------
// What device creation, teardown and recovery call of the parts of the
// renderer that are not built yet (each a stand-in until its part lands).

void R_InitDynamicMeshes();
void R_ShutdownDynamicMeshes();
void R_CreateModelLightingImage();
void R_ReleaseModelLightingImage();
void R_InitStaticModelCache();
void R_ShutdownStaticModelCache();
void R_CreateSunQueries();
void R_ReleaseSunQueries();
void R_InitStateCache();
void R_ResetModelLighting();
void R_ResetModelLightingCache();
void R_ReleaseAllModels();
void R_OptimizeAllModels();
void R_ReleaseLostImages();
void R_ReloadLostImages();
void Material_ReleaseAll();
void Material_ReloadAll();
void Material_Shutdown();
void R_ReleaseWorld();
void R_ReloadWorld();
void R_ShutdownImageTable();
void R_ShutdownFrameDebugLists();
void R_ResetVertexStream2();
void R_UnlockFrameVertexBuffer();
void R_ClearRegisteredFonts();
void R_ClearWaterImageCount();
void R_ReleaseWaterDeviceData();
void R_ShutdownRenderCommands();
void R_AbortRenderCommands();
void R_Cinematic_BeginLostDevice();
void R_Cinematic_EndLostDevice();
void R_Cinematic_Shutdown();

// ---------------------------------------------------------------------------
// Gamma

void R_BuildGammaRamp(uint16_t ramp[256]);
void R_GammaCorrectPixels(uint8_t *bytes, int count);
