// What the material topics share: render-state words and state maps,
// shaders and their cache, techniques with their passes, arguments and vertex
// declarations, and technique sets. Zones store the shader, pass, technique
// and technique-set records in these layouts.
#pragma once

#include <d3d9.h>
#include <d3dx9.h>
#include <stddef.h>
#include <stdint.h>

#include "renderer/r_local.h"
#include "renderer/renderer.h"

// Render-state words of a pass (and of a material's own wishes):
// GfxStateBits and its fields are in renderer/r_local.h.
enum : uint32_t
{
    GFXS1_POLYGON_OFFSET_1 = 0x10,
    GFXS1_STENCIL_MODE_MASK = 0xC0,
};

// ---------------------------------------------------------------------------
// State maps ("statemaps/%s.sm"): ten rule sets that turn a material's state
// words into a pass's.

enum
{
    STATEMAP_SECTION_COUNT = 10,    // alphaTest ... wireframe, in file order
    STATEMAP_MAX_RULES = 256,
    STATEMAP_SLOTS = 32,
};

struct StateMapRule
{
    uint32_t conditionMask[2];
    uint32_t conditionValue[2];
    uint32_t setBits[2];
    uint32_t keepBits[2];
};
static_assert(sizeof(StateMapRule) == 32, "StateMapRule layout");

struct StateMapRuleSet
{
    int32_t ruleCount;
    StateMapRule rules[1];          // ruleCount of them
};

struct StateMap
{
    const char *name;
    StateMapRuleSet *ruleSet[STATEMAP_SECTION_COUNT];
};
static_assert(sizeof(StateMap) == 44, "StateMap layout");

StateMap *Material_RegisterStateMap(const char *name);
StateMap *Material_LoadStateMap(const char *name);
// Evaluates the ten rule sets on the material's words; a rule set that no
// rule matches is printed, naming the state map, the set and the material,
// and gives false with the output equal to the input.
bool Material_ApplyStateMap(const StateMap *stateMap, const char *materialName, uint32_t materialFlags,
                            const GfxStateBits *inputBits, GfxStateBits *outputBits);
// The "stateMap" statement of a technique pass, "stateMap" already read.
bool Material_ParseStateMapReference(const char **text, StateMap **outStateMap);
void Material_ClearStateMaps();

// ---------------------------------------------------------------------------
// Shaders: zone and loose records share the 16-byte layout; compiled loose
// shaders keep their byte code and name behind the record.

struct GfxShaderLoadDef
{
    uint32_t *program;
    uint16_t programSize;           // in 32-bit words
    uint16_t loadForRenderer;       // the renderer index the code was built for
};
static_assert(sizeof(GfxShaderLoadDef) == 8, "GfxShaderLoadDef layout");

struct MaterialVertexShader
{
    const char *name;
    IDirect3DVertexShader9 *prog;
    GfxShaderLoadDef loadDef;
};
static_assert(sizeof(MaterialVertexShader) == 16, "MaterialVertexShader layout");

struct MaterialPixelShader
{
    const char *name;
    IDirect3DPixelShader9 *prog;
    GfxShaderLoadDef loadDef;
};
static_assert(sizeof(MaterialPixelShader) == 16, "MaterialPixelShader layout");

enum
{
    MAX_VERTEX_SHADERS = 2048,
    MAX_PIXEL_SHADERS = 8192,
    R_RENDERER_COUNT = 2,           // "r_rendererInUse": 0 shader model 2.0, 1 shader model 3.0
    R_SHADER_TEXT_SIZE_LIMIT = 0x80000,
    R_SHADER_MAX_INCLUDE_FILES = 128,
};

// The compiler the shaders go through: D3DXCompileShader unless a test hands
// in its own (null restores it).
using MaterialShaderCompileFn = HRESULT(WINAPI *)(LPCSTR text, UINT length, const D3DXMACRO *defines,
                                                  LPD3DXINCLUDE include, LPCSTR entryPoint, LPCSTR target,
                                                  DWORD flags, LPD3DXBUFFER *code, LPD3DXBUFFER *messages,
                                                  LPD3DXCONSTANTTABLE *constants);
void Material_SetShaderCompiler(MaterialShaderCompileFn compile);

MaterialVertexShader *Material_RegisterVertexShader(int renderer, const char *name, uint8_t version);
MaterialPixelShader *Material_RegisterPixelShader(int renderer, const char *name, uint8_t version);
ID3DXBuffer *Material_CompileShader(const char *name, bool isPixelShader, const char *entryPoint,
                                    const char *target);
void Material_ClearShaderRegistries();
// Material_CreateVertexShader / Material_CreatePixelShader: renderer.h.

// ---------------------------------------------------------------------------
// Techniques: one to four passes of shaders, arguments and a vertex routing.

enum
{
    MATERIAL_MAX_PASSES = 4,
    MATERIAL_MAX_PASS_ARGS = 64,
    VERTEX_TYPE_COUNT = 17,
    MAX_VERTEX_ROUTING_PAIRS = 16,
    MAX_VERTEX_DECLS = 63,          // of 64 slots
    MAX_SHADER_LITERALS = 32,
    MAX_SHADER_STRINGS = 1023,      // of 1024 slots
    CODE_CONSTANT_COUNT = 141,
    CODE_CONSTANT_FIRST_MATRIX = 105,
    CODE_TEXTURE_COUNT = 36,
};

enum
{
    TECHNIQUE_FLAG_RESOLVED_POST_SUN = 0x1,
    TECHNIQUE_FLAG_RESOLVED_SCENE = 0x2,
    TECHNIQUE_FLAG_ZPREPASS = 0x4,
    TECHNIQUE_FLAG_OPTIONAL_SOURCE = 0x8,
    TECHNIQUE_FLAG_SPOT_FACTORS = 0x10,
    TECHNIQUE_FLAG_VERTEX_GRASS_OR_MODEL = 0x20,
    TECHNIQUE_FLAG_FLOAT_Z = 0x40,
    TECHNIQUE_FLAG_DEPTH_USED = 0x80,
    TECHNIQUE_FLAG_MARKS_HIT_NORMAL = 0x100,
    TECHNIQUE_FLAG_TREE_CANOPY = 0x200,
};

enum MaterialShaderArgumentType : uint16_t
{
    MTL_ARG_MATERIAL_VERTEX_CONST = 0,
    MTL_ARG_LITERAL_VERTEX_CONST = 1,
    MTL_ARG_MATERIAL_PIXEL_SAMPLER = 2,
    MTL_ARG_CODE_VERTEX_CONST = 3,
    MTL_ARG_CODE_PIXEL_SAMPLER = 4,
    MTL_ARG_CODE_PIXEL_CONST = 5,
    MTL_ARG_MATERIAL_PIXEL_CONST = 6,
    MTL_ARG_LITERAL_PIXEL_CONST = 7,
};

struct MaterialArgumentCodeConst
{
    uint16_t index;
    uint8_t firstRow;
    uint8_t rowCount;
};
static_assert(sizeof(MaterialArgumentCodeConst) == 4, "MaterialArgumentCodeConst layout");

union MaterialArgumentDef
{
    const float *literalConst;      // 4 floats, shared through the literal table
    MaterialArgumentCodeConst codeConst;
    uint32_t codeSampler;
    uint32_t nameHash;              // R_HashString of a material constant or texture name
};
static_assert(sizeof(MaterialArgumentDef) == 4, "MaterialArgumentDef layout");

struct MaterialShaderArgument
{
    uint16_t type;                  // MaterialShaderArgumentType
    uint16_t dest;                  // constant register or sampler index
    MaterialArgumentDef u;
};
static_assert(sizeof(MaterialShaderArgument) == 8, "MaterialShaderArgument layout");

struct MaterialStreamRouting
{
    uint8_t source;
    uint8_t dest;
};

struct MaterialVertexDeclaration
{
    uint8_t streamCount;            // routing pairs in use
    uint8_t hasOptionalSource;      // a pair's source is above 4
    uint8_t isLoaded;               // the device declarations exist
    uint8_t pad;
    MaterialStreamRouting routing[MAX_VERTEX_ROUTING_PAIRS];
    IDirect3DVertexDeclaration9 *decls[VERTEX_TYPE_COUNT];
};
static_assert(sizeof(MaterialVertexDeclaration) == 104, "MaterialVertexDeclaration layout");
static_assert(offsetof(MaterialVertexDeclaration, decls) == 36, "MaterialVertexDeclaration layout");

struct MaterialPass
{
    MaterialVertexDeclaration *vertexDecl;
    MaterialVertexShader *vertexShader;
    MaterialPixelShader *pixelShader;
    uint8_t perPrimArgCount;
    uint8_t perObjArgCount;
    uint8_t stableArgCount;
    uint8_t customSamplerFlags;     // 1 reflection probe, 2 primary lightmap, 4 secondary lightmap
    MaterialShaderArgument *args;
};
static_assert(sizeof(MaterialPass) == 20, "MaterialPass layout");

struct MaterialTechnique
{
    const char *name;
    uint16_t flags;
    uint16_t passCount;             // 1 to 4
    MaterialPass passArray[1];      // passCount of them; the name's characters follow
};
static_assert(offsetof(MaterialTechnique, passArray) == 8, "MaterialTechnique layout");

MaterialTechnique *Material_LoadTechnique(const char *name, int renderer);
// One "{ ... }" pass of a technique file, the opening brace already read.
bool Material_ParsePass(const char **text, int renderer, MaterialPass *pass, uint16_t *techniqueFlags);
MaterialVertexDeclaration *Material_RegisterVertexDeclaration(const MaterialStreamRouting *routing, int count);
// Material_LoadVertexDeclaration: renderer.h.
const float *Material_RegisterLiteral(const float literal[4]);
const char *Material_RegisterString(const char *text);
const char *Material_StringForHash(uint32_t hash);      // null when not registered
// Literals, string identifiers and vertex declarations (their device objects
// are released first).
void Material_ClearTechniqueRegistries();
void Material_ReleaseVertexDeclaration(MaterialVertexDeclaration *decl);

// ---------------------------------------------------------------------------
// Technique sets: one technique per technique type ("techsets/%s.techset").

enum
{
    TECHNIQUE_DEPTH_PREPASS = 0,
    TECHNIQUE_BUILD_FLOAT_Z = 1,
    TECHNIQUE_BUILD_SHADOWMAP_DEPTH = 2,
    TECHNIQUE_BUILD_SHADOWMAP_COLOR = 3,
    TECHNIQUE_UNLIT = 4,
    TECHNIQUE_EMISSIVE = 5,
    TECHNIQUE_LIT = 8,
    TECHNIQUE_DEBUG_BUMPMAP = 57,
    TECHNIQUE_COUNT = 59,
    TECHNIQUE_NONE = 61,            // any index of 59 or more means none
    MAX_TECHNIQUE_SETS = 4096,
    MAX_TECHNIQUES = 16383,         // of 16384 slots per renderer
};

struct TechniqueSet
{
    const char *name;
    uint8_t worldVertFormat;
    uint8_t unused[3];
    TechniqueSet *remappedTechniqueSet;
    MaterialTechnique *techniques[TECHNIQUE_COUNT];
};
static_assert(sizeof(TechniqueSet) == 248, "TechniqueSet layout");

TechniqueSet *Material_RegisterTechniqueSet(const char *name);
TechniqueSet *Material_FindTechniqueSetLoose(const char *name, bool useDefault);
TechniqueSet *Material_FindTechniqueSetFast(const char *name, bool useDefault);
TechniqueSet *Material_LoadTechniqueSet(const char *name, int renderer);
MaterialTechnique *Material_RegisterTechnique(int renderer, const char *name);
int Material_TechniqueTypeForLabel(const char *label);  // TECHNIQUE_COUNT when unknown
const char *Material_TechniqueTypeLogName(int techType); // "TECHNIQUE_COUNT" for 59 and above
void Material_RemapTechniqueSets();
bool Material_RemapTechniqueSetName(const char *name, char *out, uint32_t featureFlags, uint32_t shadowVariant);
void Material_PreloadTechniqueSetVariants(const char *name);
void Material_ReleaseAllTechniqueSets();
void Material_ReloadAllTechniqueSets();
void Material_ClearTechniqueSets();
int Material_FindLayeredTechniqueSetEntry(const char *name);   // -1 when not layerable
TechniqueSet *Material_BuildLayeredTechniqueSet(Material *const *materials, int count);

// The lit technique table: the draw method and the techniques of lit lists.
enum
{
    R_DRAW_METHOD_NONE = 0,
    R_DRAW_METHOD_FULLBRIGHT = 1,
    R_DRAW_METHOD_DEBUG_SHADER = 2,
    R_DRAW_METHOD_STANDARD = 3,
};
struct GfxDrawMethod
{
    int drawScene;                  // R_DRAW_METHOD_*
    int litTechType;
    int emissiveTechType;
    uint8_t techniqueTable[15 * 7 * 4];
};
extern GfxDrawMethod gfxDrawMethod;
void R_BuildLitTechniqueTable();
enum
{
    R_LIT_SURFACE_TYPES = 15,       // the frame table has a 16th row, never written
    R_MAX_PRIMARY_LIGHTS = 256,
    R_LIT_FRAME_TABLE_SIZE = 16 * 2 * 2 * R_MAX_PRIMARY_LIGHTS,
};
// Byte of a frame's lit-technique table for (surface type, fade, charred, light).
int R_LitFrameTableIndex(int surfaceType, int fade, int charred, int primaryLight);
// Fills the frame's table for a scene's primary lights: their type bytes (1
// sun, 2 spot, 3 omni), their count and the bit set of those casting shadows.
// Stand-in: no scene build calls this yet; it passes these from its scene record.
void R_SetupLitTechniques(const uint8_t *lightTypes, int primaryLightCount, const uint32_t *shadowedLightBits,
                          uint8_t *frameTable);
// R_InitLitTechniqueTable: r_local.h.

// R_HashString: h = (c | 0x20) ^ (h * 33) over signed characters.
uint32_t R_HashString(const char *text);
// The slot hash of the state-map and shader registries: h = c ^ (h * 33)
// over the name's bytes, case kept.
uint32_t Material_HashRegistryName(const char *name);

// ---------------------------------------------------------------------------
// Materials: zones store the 112-byte record in this layout; a material made
// at run time keeps its name's characters behind it.

enum
{
    R_MAX_MATERIALS = 2048,
    MATERIAL_HASH_SLOTS = 2047,
    R_CODE_MATERIAL_COUNT = 72,
    R_TERRAIN_SCORCH_COUNT = 31,
    MATERIAL_LAYER_COUNT_SHIFT = 29,
    MATERIAL_MAX_LAYERS = 5,
};

enum : uint8_t
{
    MTL_GAMEFLAG_CASTS_SHADOW = 0x1,
    MTL_GAMEFLAG_WORLD = 0x2,
    MTL_GAMEFLAG_NO_SHADOWMAP = 0x40,   // also bit 20 of the draw-surface key's low word
    MTL_GAMEFLAG_SURFACE_0x100 = 0x80,
};

enum : uint8_t
{
    MTL_STATE_CULL_BACK = 0x1,
    MTL_STATE_CULL_FRONT = 0x2,
    MTL_STATE_POLYGON_OFFSET = 0x4,
    MTL_STATE_DEPTH_WRITE = 0x8,
    MTL_STATE_USES_DEPTH = 0x10,
    MTL_STATE_USES_STENCIL = 0x20,
    MTL_STATE_SHADOWMAP_CULL_BACK = 0x40,
    MTL_STATE_SHADOWMAP_CULL_FRONT = 0x80,
};

enum
{
    MTL_STATE_BITS_ENTRY_NONE = 255,
};

// The water of a texture of semantic 11 (zones store it in this layout).
struct MaterialWaterDef;

struct MaterialTextureDef
{
    uint32_t nameHash;              // R_HashString of the sampler name
    char nameStart;
    char nameEnd;
    uint8_t samplerState;
    uint8_t semantic;               // R_IMAGE_SEMANTIC_*; 11 water
    uint8_t isMatureContent;
    uint8_t pad[3];
    union
    {
        GfxImage *image;
        MaterialWaterDef *water;    // semantic 11
    } u;
};
static_assert(sizeof(MaterialTextureDef) == 16, "MaterialTextureDef layout");

struct MaterialConstantDef
{
    uint32_t nameHash;              // R_HashString of the name
    char name[12];                  // not always terminated
    float literal[4];
};
static_assert(sizeof(MaterialConstantDef) == 32, "MaterialConstantDef layout");

struct Material
{
    const char *name;
    uint8_t gameFlags;              // MTL_GAMEFLAG_*
    uint8_t sortKey;                // 0 to 63: larger keys draw later
    uint8_t textureAtlasRowCount;
    uint8_t textureAtlasColumnCount;
    uint64_t drawSurf;              // the material's part of a draw-surface key
    uint32_t surfaceTypeBits;
    uint32_t layerSurfaceTypes;     // 5 bits per layer, the layer count in bits 29 to 31
    uint16_t hashIndex;             // slot in the loose material hash
    uint8_t pad[6];
    uint8_t stateBitsEntry[TECHNIQUE_COUNT];    // first pass's pair in stateBitsTable; 255 none
    uint8_t textureCount;
    uint8_t constantCount;
    uint8_t stateBitsCount;
    uint8_t stateFlags;             // MTL_STATE_*
    uint8_t cameraRegion;
    TechniqueSet *techniqueSet;
    MaterialTextureDef *textureTable;   // sorted by nameHash
    MaterialConstantDef *constantTable; // sorted by nameHash
    GfxStateBits *stateBitsTable;
};
static_assert(sizeof(Material) == 112, "Material layout");
static_assert(offsetof(Material, drawSurf) == 8 && offsetof(Material, stateBitsEntry) == 32 &&
                  offsetof(Material, textureCount) == 91 && offsetof(Material, techniqueSet) == 96 &&
                  offsetof(Material, stateBitsTable) == 108,
              "Material layout");

// Material kinds by name prefix: 0 none, 1 "m/", 2 "mc/", 3 "w/", 4 "wc/"
// (3 and 4 are world materials).
enum
{
    MATERIAL_KIND_NONE = 0,
    MATERIAL_KIND_MODEL = 1,
    MATERIAL_KIND_MODEL_CODE = 2,
    MATERIAL_KIND_WORLD = 3,
    MATERIAL_KIND_WORLD_CODE = 4,
};

// The registry (loose materials keep their own hash; the sort list serves
// fast files too).
Material *Material_RegisterFast(const char *name);
Material *Material_RegisterLoose(const char *name, int imageTrack);
Material *Material_Duplicate(const Material *source, const char *name);
void Material_ForEach(void (*callback)(Material *material));
uint32_t Material_HashName(const char *name);     // the slot, 0 to 2046
// True when found; *slot is the material's or the insertion slot.
bool Material_FindSlot(const char *name, int *slot);
Material *Material_FindLoose(const char *name);   // null when not registered
void R_RegisterCodeMaterials();
void R_InitTerrainScorchImages();
void Material_ReloadTextures(Material *material);
void Material_ReloadChangedPicmip(Material *material);
void Material_SortAll();
bool Material_SortLess(const Material *a, const Material *b);
int Material_GetPrimarySortClass(const Material *material);
int Material_RegisteredCount();
Material *Material_RegisteredAt(int index);       // the registration (after a sort: sorted) order
bool Material_ConsumeMaterialsChanged();          // clears the flag
void Material_ClearRegistry();                    // the last step of Material_Shutdown

extern Material *rgp_defaultMaterial;
// The code materials in registration order ("$default" first).
extern Material *rgp_codeMaterials[R_CODE_MATERIAL_COUNT];
extern const char *const r_codeMaterialNames[R_CODE_MATERIAL_COUNT];
extern GfxImage *rgp_terrainScorchImages[R_TERRAIN_SCORCH_COUNT];
Material *R_CodeMaterial(const char *name);       // one of the 72 by name, null when absent

// Material files ("materials/%s") and layered names ("*...").
Material *Material_LoadRaw(const char *name, int imageTrack);
// Builds a material from a file's bytes; null, with a message, for a file
// that is damaged or whose parts cannot be had.
Material *Material_LoadFromFile(const uint8_t *data, int size, const char *fileName, int kind, int imageTrack);
Material *Material_LoadLayered(const char *name);
bool Material_BuildStateBits(Material *material, uint32_t materialFlags, const GfxStateBits *inputBits);

// The loaded world's materials that layered names index (0.15).
int R_GetWorldMaterialCount();
Material *R_GetWorldMaterial(int index);
int R_GetWorldVersion();
// Rebuilds the loaded world's surface keys from its materials after a sort.
void R_RefreshWorldSortKeys();
// Orders two passes by their stable pixel-shader arguments: negative, 0 or positive.
int R_ComparePassArguments(const MaterialPass *a, const MaterialPass *b);
