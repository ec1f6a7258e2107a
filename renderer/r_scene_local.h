// What the scene front end hands the back end for a 3-D view, and what the
// back end's passes, list drawing and tessellators share: the draw-surface
// key, the list and view records, the frame's per-surface records and the
// loaded world's fields the back end reads.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "renderer/r_backend_local.h"
#include "renderer/r_local.h"
#include "renderer/r_view_effects.h"

struct Material;
struct XSurface;
struct XModel;
struct GfxImage;

// ---------------------------------------------------------------------------
// The draw-surface key: lists are sorted ascending by it, so surfaces of one
// material, technique class and surface type lie next to each other.
//
//   low  0-15   surface: the record of its type (see R_DrawSurfRecord*)
//   low  16-19  alpha-fade level (0-15)
//   low  20     shadow-cookie receiver (mark meshes: 20-24 lightmap index)
//   low  21     charred
//   low  22-24  more batch identity of model surfaces (compared only)
//   low  25-31  reflection probe bits 0-6
//   high 0      reflection probe bit 7
//   high 1-11   sorted material index
//   high 12-13  primary sort class
//   high 14-21  primary light
//   high 22-25  surface type
//   high 26-31  the material's sort key
typedef uint64_t GfxDrawSurf;

inline uint32_t R_DrawSurfLow(GfxDrawSurf key)
{
    return (uint32_t)key;
}
inline uint32_t R_DrawSurfHigh(GfxDrawSurf key)
{
    return (uint32_t)(key >> 32);
}
inline int R_DrawSurfIndex(GfxDrawSurf key)
{
    return (int)(R_DrawSurfLow(key) & 0xFFFF);
}
inline int R_DrawSurfFade(GfxDrawSurf key)
{
    return (int)((R_DrawSurfLow(key) >> 16) & 0xF);
}
inline bool R_DrawSurfCookieReceiver(GfxDrawSurf key)
{
    return (R_DrawSurfLow(key) >> 20) & 1;
}
inline int R_DrawSurfMarkLightmap(GfxDrawSurf key)
{
    return (int)((R_DrawSurfLow(key) >> 20) & 0x1F);
}
inline bool R_DrawSurfCharred(GfxDrawSurf key)
{
    return (R_DrawSurfLow(key) >> 21) & 1;
}
inline int R_DrawSurfReflectionProbe(GfxDrawSurf key)
{
    return (int)((R_DrawSurfLow(key) >> 25) | ((R_DrawSurfHigh(key) & 1) << 7));
}
inline int R_DrawSurfMaterialIndex(GfxDrawSurf key)
{
    return (int)((R_DrawSurfHigh(key) >> 1) & 0x7FF);
}
inline int R_DrawSurfPrimarySortClass(GfxDrawSurf key)
{
    return (int)((R_DrawSurfHigh(key) >> 12) & 3);
}
inline int R_DrawSurfPrimaryLight(GfxDrawSurf key)
{
    return (int)((R_DrawSurfHigh(key) >> 14) & 0xFF);
}
inline int R_DrawSurfType(GfxDrawSurf key)
{
    return (int)((R_DrawSurfHigh(key) >> 22) & 0xF);
}
inline int R_DrawSurfSortKey(GfxDrawSurf key)
{
    return (int)(R_DrawSurfHigh(key) >> 26);
}

// A batch goes on with the next key while these agree with its first key's:
// the high word without the probe's bit 7, and low bits 16-19 (the fade
// level; lit model surfaces compare 16-24).
constexpr uint32_t R_DRAWSURF_HIGH_BATCH_MASK = 0xFFFFFFFEu;
constexpr uint32_t R_DRAWSURF_LOW_FADE_MASK = 0x000F0000u;
constexpr uint32_t R_DRAWSURF_LOW_LIT_MODEL_MASK = 0x01FF0000u;
constexpr uint32_t R_DRAWSURF_LOW_RUN_MASK = 0xFFFF0000u;   // bits 16-31

inline GfxDrawSurf R_MakeDrawSurf(int surfType, int materialIndex, int primarySortClass, int primaryLight,
                                  int sortKey, int fade, int reflectionProbe, int surfIndex)
{
    const uint32_t high = ((uint32_t)(reflectionProbe >> 7) & 1) | ((uint32_t)materialIndex & 0x7FF) << 1 |
                          ((uint32_t)primarySortClass & 3) << 12 | ((uint32_t)primaryLight & 0xFF) << 14 |
                          ((uint32_t)surfType & 0xF) << 22 | ((uint32_t)sortKey & 0x3F) << 26;
    const uint32_t low = ((uint32_t)surfIndex & 0xFFFF) | ((uint32_t)fade & 0xF) << 16 |
                         ((uint32_t)reflectionProbe & 0x7F) << 25;
    return (GfxDrawSurf)high << 32 | low;
}

// Surface types: each has one tessellation function.
enum GfxDrawSurfType
{
    R_SURFTYPE_WORLD_TRIANGLES = 0,
    R_SURFTYPE_WORLD_PRETESS = 1,
    R_SURFTYPE_SMODEL_RIGID = 2,
    R_SURFTYPE_SMODEL_CACHED = 3,
    R_SURFTYPE_SMODEL_CACHED_BATCHED = 4,
    R_SURFTYPE_SMODEL_SKINNED = 5,
    R_SURFTYPE_BMODEL = 6,
    R_SURFTYPE_XMODEL_RIGID = 7,
    R_SURFTYPE_XMODEL_RIGID_SKINNED = 8,
    R_SURFTYPE_XMODEL_SKINNED = 9,
    R_SURFTYPE_XMODEL_WATER = 10,
    R_SURFTYPE_CODE_MESH = 11,
    R_SURFTYPE_MARK_MESH = 12,
    R_SURFTYPE_PARTICLE_CLOUD = 13,
    R_SURFTYPE_CODE_MESH_LIT = 14,
    R_SURFTYPE_COUNT = 15,
};

// ---------------------------------------------------------------------------
// Lists and views

struct GfxViewInfo;
struct GfxLight;

// One of the five lists of a view.
struct GfxDrawSurfListInfo
{
    const GfxDrawSurf *drawSurfs;
    int drawSurfCount;
    int baseTechType;               // TECHNIQUE_*: what the list is drawn with
    GfxViewInfo *viewInfo;
    int unused;                     // 0
    float viewOrigin[4];
    const GfxLight *light;          // lights the whole list, or null
    int cameraView;                 // 0: models without entity parameters, depth range -1
};
static_assert(sizeof(GfxDrawSurfListInfo) == 44, "GfxDrawSurfListInfo layout");

// A point light's scissored list: its sphere, its list and the quad that
// clears the destination alpha under its rectangle.
struct GfxPointLightDraw
{
    float origin[3];
    float radius;
    GfxDrawSurfListInfo info;
    GfxQuadMeshData clearMesh;
};
static_assert(sizeof(GfxPointLightDraw) == 108, "GfxPointLightDraw layout");

// A spot light's shadow map pass.
struct GfxSpotShadowDraw
{
    GfxViewParms shadowViewParms;
    GfxDrawSurfListInfo info;
    GfxViewport viewport;
    int renderTargetId;             // GfxRenderTargetId
    int clearScreen;
    GfxQuadMeshData clearMesh;
    uint8_t frontEnd[60];           // the scene code's own
};
static_assert(sizeof(GfxSpotShadowDraw) == 496, "GfxSpotShadowDraw layout");

enum
{
    R_SHADOW_TYPE_NONE = 0,
    R_SHADOW_TYPE_COOKIE = 1,
    R_SHADOW_TYPE_MAP = 2,
    R_MAX_POINT_LIGHT_DRAWS = 4,
    R_MAX_SPOT_SHADOW_DRAWS = 4,
};

enum GfxViewListIndex
{
    R_VIEW_LIST_LIT = 0,
    R_VIEW_LIST_LIT_LATE = 1,
    R_VIEW_LIST_DECAL = 2,
    R_VIEW_LIST_EMISSIVE = 3,
    R_VIEW_LIST_EMISSIVE_REFLECTED = 4,
    R_VIEW_LIST_COUNT = 5,
};

// The view record the front end hands the back end, one per view; all views
// of a frame lie in the frame's array (BackEndFrameData::viewInfo).
struct alignas(16) GfxViewInfo
{
    GfxCmdBufInput input;           // every source state of the view starts from it
    GfxViewParms viewParms;         // at the view's start
    GfxSceneDef sceneDef;
    GfxViewport sceneViewport;
    GfxViewport displayViewport;
    GfxViewport scissorViewport;
    int shadowType;                 // R_SHADOW_TYPE_*
    int localClientNum;             // 0 to 3
    float sunScale;                 // 0 to 1
    float frustumPlanes[4][4];      // the side planes 0 to 3: normal, distance
    GfxDrawSurfListInfo lists[R_VIEW_LIST_COUNT];
    const void *cmds;               // the view's 2-D command list, or null
    int pointLightCount;
    GfxPointLightDraw pointLights[R_MAX_POINT_LIGHT_DRAWS];
    int spotShadowCount;
    GfxSpotShadowDraw spotShadows[R_MAX_SPOT_SHADOW_DRAWS];
    GfxQuadMeshData floatZClearMesh;
    // Written by the back end's passes and read by the list drawing.
    uint8_t floatZPass;
    uint8_t floatZOnlyMaterials;
    uint8_t prepassTaggedOnly;
    const BackEndFrameData *frameData;  // recorded by the back end
    GfxViewEffects effects;         // the full-screen effects after the 3-D passes
};

// ---------------------------------------------------------------------------
// The frame's per-surface records (written by the front end, read-only in
// the back end). Model surfaces, water and brush-model surfaces lie in the
// frame's surface buffer and a key's low 16 bits are their offset in 4-byte
// units; draw streams (types 0 to 5) lie in the stream buffer, the key
// naming an entry of the stream offset table; code meshes, marks and clouds
// are indexed in their arrays.

struct GfxSkinnedModelSurf
{
    int skinnedCacheOffset;         // bytes in the skin cache; negative: not cached
    XSurface *surface;
    uint16_t entityIndex;           // 0: none
    uint16_t lightingHandle;
    const GfxVertex *skinnedVerts;  // skinned on the CPU, when not cached
};
static_assert(sizeof(GfxSkinnedModelSurf) == 16, "GfxSkinnedModelSurf layout");

struct GfxRigidModelSurf
{
    XSurface *surface;
    uint16_t entityIndex;
    uint16_t lightingHandle;
    GfxScaledPlacement placement;
};
static_assert(sizeof(GfxRigidModelSurf) == 40, "GfxRigidModelSurf layout");

struct GfxWaterModelSurf
{
    IDirect3DIndexBuffer9 *indexBuffer;
    IDirect3DVertexBuffer9 *vertexBuffer0;
    IDirect3DVertexBuffer9 *vertexBuffer1;
    int firstVertex0;               // 16-byte units
    int firstVertex1;
    float waterTime;
    int vertexCount;
    int triCount;
    float origin[3];
};
static_assert(sizeof(GfxWaterModelSurf) == 44, "GfxWaterModelSurf layout");

struct GfxSurface;

struct GfxBrushModelSurf
{
    const GfxScaledPlacement *placement;
    const GfxSurface *surface;
    float destructibleX;
    float destructibleZ;
};
static_assert(sizeof(GfxBrushModelSurf) == 16, "GfxBrushModelSurf layout");

enum
{
    R_GFX_ENT_VIEWMODEL = 0x2,      // the view-model depth hack
};

struct GfxEntityParams
{
    int flags;
    float materialTime;
    float charAmount;
    float destructibleParam;
    float unused;
    float wetness;                  // its sign is a flag of its own
};
static_assert(sizeof(GfxEntityParams) == 24, "GfxEntityParams layout");

struct GfxCodeMesh
{
    int triCount;
    int firstIndexByte;
    uint16_t argIndex;              // lit form: the entry's first 16 bits are the lighting handle
    uint16_t argCount;
    int unused;
};
static_assert(sizeof(GfxCodeMesh) == 16, "GfxCodeMesh layout");

struct GfxMarkMesh
{
    int triCount;
    int firstIndexByte;
    float hitNormal[3];
    uint16_t modelIndex;
    uint8_t markKind;               // 64-127 static model, 192-255 entity, else world
    uint8_t unused;
};
static_assert(sizeof(GfxMarkMesh) == 24, "GfxMarkMesh layout");

struct GfxParticleCloud
{
    GfxScaledPlacement placement;
    float endpos[3];                // with the origin: the stretch direction
    uint8_t color[4];               // blue, green, red, alpha
    float radius[2];
    uint8_t unused[8];
};
static_assert(sizeof(GfxParticleCloud) == 64, "GfxParticleCloud layout");

enum
{
    R_FRAME_SURFS_BYTES = 0x40000,  // every 4-byte offset a key can name
    R_FRAME_STREAM_BYTES = 0x40000,
    R_MAX_DRAW_STREAMS = 8192,
    R_MAX_GFX_ENTITIES = 1024,
    R_MAX_CODE_MESHES = 2048,
    R_MAX_CODE_MESH_ARGS = 256,
    R_MAX_MARK_MESHES = 1536,
    R_MAX_PARTICLE_CLOUDS = 256,
    R_SKIN_CACHE_HALF_BYTES = 1572864,
    R_LIT_TECH_TABLE_BYTES = 16 * 2 * 2 * 256,
};

// The frame's draw records (BackEndFrameData::draw).
struct GfxFrameDrawData
{
    alignas(16) uint8_t surfs[R_FRAME_SURFS_BYTES];
    int surfsUsed;
    alignas(16) uint8_t streams[R_FRAME_STREAM_BYTES];
    int streamsUsed;
    uint32_t streamOffsets[R_MAX_DRAW_STREAMS];     // byte offsets in streams
    int streamCount;
    GfxEntityParams entities[R_MAX_GFX_ENTITIES];
    GfxCodeMesh codeMeshes[R_MAX_CODE_MESHES];
    int codeMeshCount;
    alignas(16) float codeMeshArgs[R_MAX_CODE_MESH_ARGS][4];
    int codeMeshArgCount;
    GfxMarkMesh markMeshes[R_MAX_MARK_MESHES];
    int markMeshCount;
    GfxParticleCloud clouds[R_MAX_PARTICLE_CLOUDS];
    int cloudCount;
    uint32_t primaryLightVisibleBits[8];            // 256 primary lights
    uint8_t litTechTable[R_LIT_TECH_TABLE_BYTES];   // R_LitFrameTableIndex
    IDirect3DVertexBuffer9 *skinCacheVb;
    IDirect3DIndexBuffer9 *smcIndexBuffer;          // the static-model cache's indices
    bool primaryLightmapIsDefault;                  // the primary lightmap swapped for the default image
    bool noStaticModelCrossFade;
    GfxViewInfo views[R_VIEW_INFOS_PER_FRAME];      // BackEndFrameData::viewInfo points here
    IDirect3DIndexBuffer9 *codeMeshIndexBuffer;     // code meshes' indices (firstIndexByte), or null
};

// Empties the records for a new frame (the frame swap).
void R_ClearFrameDrawData(GfxFrameDrawData *draw);

// The frame's draw records.
inline GfxFrameDrawData *R_GetFrameDrawData(const BackEndFrameData *data)
{
    return data->draw;
}

template <typename Record>
inline const Record *R_DrawSurfRecord(const GfxFrameDrawData *draw, GfxDrawSurf key)
{
    return (const Record *)(draw->surfs + 4 * (size_t)R_DrawSurfIndex(key));
}
// The draw stream a key of types 0 to 5 names (null past the table).
inline const uint8_t *R_DrawSurfStream(const GfxFrameDrawData *draw, GfxDrawSurf key)
{
    const int index = R_DrawSurfIndex(key);
    if (index >= draw->streamCount || draw->streamOffsets[index] >= (uint32_t)R_FRAME_STREAM_BYTES)
        return nullptr;
    return draw->streams + draw->streamOffsets[index];
}

// ---------------------------------------------------------------------------
// The loaded world: what the back end reads of it. The world loader fills it
// from the level's "gfx_map".

// A world surface. Its layout is the one the level's zones store.
//   0 layerDataOffset  4 firstVertex  8 vertexCount (u16)  10 triCount (u16)
//   12 baseIndex  16 stream2Index (negative: none)  20 material
//   24 lightmapIndex (u8, 31 none)  25 reflectionProbeIndex (u8, 255 none)
//   26 primaryLightIndex (u8)  27 flags (u8)  28 bounds (2 x 3 floats)
struct GfxSurface
{
    int layerDataOffset;
    int firstVertex;
    uint16_t vertexCount;
    uint16_t triCount;
    int baseIndex;
    int stream2Index;
    Material *material;
    uint8_t lightmapIndex;
    uint8_t reflectionProbeIndex;
    uint8_t primaryLightIndex;
    uint8_t flags;
    float bounds[2][3];
};
static_assert(sizeof(GfxSurface) == 52, "GfxSurface layout");
static_assert(offsetof(GfxSurface, material) == 20 && offsetof(GfxSurface, lightmapIndex) == 24,
              "GfxSurface layout");

enum
{
    R_LIGHTMAP_NONE = 31,
    R_REFLECTION_PROBE_NONE = 255,
    R_WORLD_VERTEX_STRIDE = 44,
    R_STATIC_MODEL_VIEW_SLOTS = 4,
};

// A world vertex (44 bytes): position, binormal sign, colour, texture and
// lightmap coordinates, normal and tangent.
struct GfxWorldVertex
{
    float xyz[3];
    float binormalSign;
    uint32_t color;                 // bytes blue, green, red, alpha
    float texCoord[2];
    float lmapCoord[2];
    uint32_t normal;
    uint32_t tangent;
};
static_assert(sizeof(GfxWorldVertex) == R_WORLD_VERTEX_STRIDE, "GfxWorldVertex layout");

// A static-model instance.
struct GfxStaticModelDrawInst
{
    int unused;
    float origin[3];
    float axis[3][3];
    float scale;
    XModel *model;
    uint8_t frontEnd0[8];
    uint16_t lightingHandle;
    uint8_t reflectionProbeIndex;
    uint8_t frontEnd1[5];
    struct
    {
        uint8_t fade;               // cross-fade amount, 0 to 255
        uint8_t lod;                // the level of detail it fades from
        uint8_t unused[2];
    } viewSlots[R_STATIC_MODEL_VIEW_SLOTS];
};
static_assert(sizeof(GfxStaticModelDrawInst) == 92, "GfxStaticModelDrawInst layout");
static_assert(offsetof(GfxStaticModelDrawInst, model) == 56 && offsetof(GfxStaticModelDrawInst, lightingHandle) == 68,
              "GfxStaticModelDrawInst layout");

struct GfxLightmapImages
{
    GfxImage *primary;
    GfxImage *secondary;
};

// The world's sun: its direction and the sprite, flare, blind and glare
// settings (sizes are half-sizes in pixels of a 640 x 480 screen, angles are
// cosines, fade times milliseconds).
struct GfxSunSettings
{
    uint8_t hasSun;
    Material *spriteMaterial;
    Material *flareMaterial;
    float spriteSize;
    float flareMinHalfSize;
    float flareMaxHalfSize;
    float flareMinCos;
    float flareMaxCos;
    float flareMaxAlpha;
    int flareFadeInMs;
    int flareFadeOutMs;
    float blindMinCos;
    float blindMaxCos;
    float blindMaxDarken;
    int blindFadeInMs;
    int blindFadeOutMs;
    float glareMinCos;
    float glareMaxCos;
    float glareMaxLighten;
    int glareFadeInMs;
    int glareFadeOutMs;
    float sunDirection[3];          // unit vector towards the sun
};

// A point that glows with a corona sprite while visible.
struct CoronaLight
{
    float origin[3];
    float radius;
    float color[3];
    float intensity;
};
static_assert(sizeof(CoronaLight) == 32, "CoronaLight layout");

struct GfxWorld
{
    const char *name;
    int version;
    const uint16_t *indices;        // the world's index data
    int indexCount;
    const GfxWorldVertex *vertices;
    int vertexCount;
    IDirect3DVertexBuffer9 *vertexBuffer;       // 44-byte vertices
    const uint8_t *layerData;
    int layerDataBytes;
    IDirect3DVertexBuffer9 *layerVertexBuffer;
    IDirect3DVertexBuffer9 *stream2Buffer;      // the second vertex stream, or null
    GfxSurface *surfaces;
    int surfaceCount;
    GfxStaticModelDrawInst *smodelInsts;
    int smodelCount;
    GfxLightmapImages *lightmaps;
    int lightmapCount;
    GfxImage **reflectionProbes;
    int reflectionProbeCount;
    int sunPrimaryLightIndex;
    float treeCanopyParms[2];
    float invModelLightingHeight;
    GfxSunSettings sun;
    int coronaCount;
    const CoronaLight *coronas;
};

// The world's sun from the sun dvars (materials, sizes, angles, fade times,
// "r_sun_fx_position"); the world then has a sun.
void R_SetSunFromDvars(GfxWorld *world);

// ---------------------------------------------------------------------------
// Code constants the view's passes and tessellators write by name.
enum
{
    CONST_SRC_CODE_LIGHT_POSITION = 0,
    CONST_SRC_CODE_LIGHT_DIFFUSE = 1,
    CONST_SRC_CODE_LIGHT_SPECULAR = 2,
    CONST_SRC_CODE_LIGHT_SPOTDIR = 3,
    CONST_SRC_CODE_LIGHT_SPOTFACTORS = 4,
    CONST_SRC_CODE_SHADOWMAP_POLYGON_OFFSET = 9,
    CONST_SRC_CODE_PARTICLE_CLOUD_COLOR = 17,
    CONST_SRC_CODE_ALPHA_FADE = 19,
    CONST_SRC_CODE_SUN_POSITION = 36,
    CONST_SRC_CODE_SUN_DIFFUSE = 37,
    CONST_SRC_CODE_SUN_SPECULAR = 38,
    CONST_SRC_CODE_FOG = 42,
    CONST_SRC_CODE_FOG_COLOR = 43,
    CONST_SRC_CODE_SKY_TRANSITION = 50,
    CONST_SRC_CODE_PARTICLE_CLOUD_MATRIX = 55,
    CONST_SRC_CODE_DEPTH_FROM_CLIP = 56,
    CONST_SRC_CODE_CODE_MESH_ARG_0 = 57,
    CONST_SRC_CODE_CODE_MESH_ARG_COUNT = 2,
    CONST_SRC_CODE_BASE_LIGHTING_COORDS = 59,
    CONST_SRC_CODE_WIND_DIRECTION = 60,
    CONST_SRC_CODE_WATER_PARMS = 61,
    CONST_SRC_CODE_GRASS_PARMS = 62,
    CONST_SRC_CODE_GRASS_FORCE_0 = 63,
    CONST_SRC_CODE_GRASS_FORCE_1 = 64,
    CONST_SRC_CODE_GRASS_FORCE_0_EX = 65,
    CONST_SRC_CODE_GRASS_FORCE_1_EX = 66,
    CONST_SRC_CODE_GRASS_WIND_FORCE_0 = 67,
    CONST_SRC_CODE_FRAMEBUFFER_READ = 77,
    CONST_SRC_CODE_VARIANT_WIND_SPRING_0 = 78,  // 16 of them
    CONST_SRC_CODE_DESTRUCTIBLE_PARMS = 94,
    CONST_SRC_CODE_CLOUD_WORLD_AREA = 95,
    CONST_SRC_CODE_WATER_SCROLL = 96,
    CONST_SRC_CODE_CROSS_FADE_ALPHA = 97,
    CONST_SRC_CODE_CHARACTER_CHARRED_AMOUNT = 98,
    CONST_SRC_CODE_TREE_CANOPY_PARMS = 99,
    CONST_SRC_CODE_MARKS_HIT_NORMAL = 100,
};

// Code texture slots and samplers the tessellators bind.
enum
{
    R_CODE_TEXTURE_SHADOW_COOKIE = 18,
    R_CODE_TEXTURE_FIRST_SCORCH = 31,
    R_SAMPLER_REFLECTION_PROBE = 1,
    R_SAMPLER_LIGHTMAP_PRIMARY = 2,
    R_SAMPLER_LIGHTMAP_SECONDARY = 3,
    R_SAMPLER_STATE_REFLECTION_PROBE = 0x72,
    R_SAMPLER_STATE_LIGHTMAP = 0x62,
};

// ---------------------------------------------------------------------------
// Tessellation: every surface type's function takes the batch and returns
// how many surfaces it drew (at least 1).

struct GfxTessContext
{
    GfxCmdBufSourceState *source;
    GfxCmdBufState *state;
    int firstSurf;                  // the batch's first surface in the list
    const GfxDrawSurfListInfo *info;
};

typedef int (*RB_TessFunc)(const GfxTessContext *context);
extern const RB_TessFunc rb_tessTable[R_SURFTYPE_COUNT];

// The world's surfaces (types 0, 1, 6).
int R_TessWorldTrianglesDrawSurfList(const GfxTessContext *context);
int R_TessWorldPretessDrawSurfList(const GfxTessContext *context);
int R_TessBrushModelDrawSurfList(const GfxTessContext *context);
// Static models (types 2 to 5).
int R_TessStaticModelRigidDrawSurfList(const GfxTessContext *context);
int RB_TessStaticModelCached(const GfxTessContext *context);
int RB_TessStaticModelCachedBatched(const GfxTessContext *context);
int R_TessStaticModelSkinnedDrawSurfList(const GfxTessContext *context);
// Models, meshes and clouds (types 7 to 14).
int RB_TessXModelRigid(const GfxTessContext *context);
int R_TessXModelRigidSkinnedDrawSurfList(const GfxTessContext *context);
int R_TessXModelSkinnedDrawSurfList(const GfxTessContext *context);
int R_TessXModelWaterList(const GfxTessContext *context);
int R_TessCodeMeshList(const GfxTessContext *context);
int R_TessMarkMeshList(const GfxTessContext *context);
int RB_TessParticleCloud(const GfxTessContext *context);
int R_TessLitCodeMeshList(const GfxTessContext *context);

// What the tessellators share (renderer/backend/rb_tess_common.cpp).
// The frame's draw records of the source's frame.
const GfxFrameDrawData *RB_TessDrawData(const GfxTessContext *context);
// Whether the batch is drawn with the lit base technique.
bool RB_TessIsLit(const GfxTessContext *context);
// The next key continues the batch: surfaces remain, the high word without
// bit 0 and the masked low word agree with the first key's.
bool RB_TessKeyContinues(const GfxTessContext *context, int index, uint32_t lowMask);
// Undoes a pending depth-hack flip of depthFromClip.
void R_UndoDepthHack(GfxCmdBufSourceState *source);
// Flips depthFromClip's w when the view-model flag differs from the source's.
void R_SetDepthHack(GfxCmdBufSourceState *source, int depthHackFlag);
// (E) baseLightingCoords of a 1-based model-lighting handle.
void R_SetModelLightingCoordsConstant(GfxCmdBufSourceState *source, int lightingHandle);
// (F) binds the world's reflection probe when the pass samples it.
void R_BindReflectionProbe(GfxCmdBufSourceState *source, GfxCmdBufState *state, int probeIndex);
// (G) the shadow-cookie slot: the dynamic shadows' image while "sc_enable"
// is on and receive is set, else the default image.
void R_SetShadowCookieTexture(GfxCmdBufSourceState *source, bool receive);
// The source's default depth-range type: 0 for camera views, -1 otherwise.
int R_SourceDefaultDepthRange(const GfxCmdBufSourceState *source);
// The pass's stable arguments that a tessellator's own constants feed: the
// stable code constants it changed since the pass was set up (time,
// destructible and charred parameters, cross-fade, cloud colour) and the
// pixel side of the stable group, which the pass set-up leaves to the draw.
// Unchanged code constants are not sent again.
void RB_TessCommitStableArguments(GfxCmdBufSourceState *source, GfxCmdBufState *state);

// ---------------------------------------------------------------------------
// The world's draw streams (types 0 and 1), as the front end writes them in
// the frame's stream buffer. Every field is 4-byte aligned:
//   type 0: groups of { u32 count n; u16 surface[n]; padding to 4 bytes }
//   type 1: groups of { u32 count n; u32 first index in the pre-tessellation
//           index buffer; n x { u16 surface; u16 triangle count } }
// A count of 0 ends the stream. Each writer appends one group (or, with a
// count of 0, the end) at streamsUsed and returns false when it does not fit.
bool R_AddWorldTrianglesStreamGroup(GfxFrameDrawData *draw, const uint16_t *surfaces, int count);
bool R_AddWorldPretessStreamGroup(GfxFrameDrawData *draw, int firstIndex, const uint16_t *surfaces,
                                  const uint16_t *triCounts, int count);
// Binds the lightmap pair of a world lightmap index to samplers 2 and 3 as
// far as the pass samples them, honouring "r_lightMap"; nothing for 31.
void R_SetLightmapSamplers(GfxCmdBufSourceState *source, GfxCmdBufState *state, const MaterialPass *pass,
                           int lightmapIndex);
