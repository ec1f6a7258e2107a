// Layouts of materials ("material"), technique sets ("techset") and images
// ("image"): techniques, passes, shaders, shader arguments, texture tables and
// image load definitions. Three things are handed to the renderer while the
// zone loads: each image's load definition, each pass's vertex declaration
// and each shader's program.
#include "database/db_layout.h"

#include <stddef.h>
#include <string.h>

#include "renderer/renderer.h"

namespace
{
// ---- Images ----

struct ImageLoadDef
{
    uint8_t plain[12];
    int32_t dataSize;               // 12: the bytes that follow the record
};
static_assert(sizeof(ImageLoadDef) == 16, "ImageLoadDef layout");

struct Image
{
    uint8_t plain0[4];
    ImageLoadDef *loadDef;          // 4: the texture once the renderer made it
    uint8_t plain8[24];
    const char *name;               // 32
};
static_assert(sizeof(Image) == 36, "Image layout");

// The load definition is walked like an asset through block 0 but never
// added: the renderer turns it into a texture and block 0 is released, so the
// definition and its data do not stay in the zone.
void Load_ImageLoadDefPtr(Image *image)
{
    uint32_t value;
    memcpy(&value, &image->loadDef, 4);
    if (value == DB_STREAM_NULL)
        return;
    if (value != DB_STREAM_FOLLOWS && value != DB_STREAM_FOLLOWS_ALIAS)
    {
        // The slot holds what the renderer made of the first image's
        // definition: its texture, which this image now shares.
        image->loadDef = (ImageLoadDef *)DB_ResolveAliasRef(value, DB_ALIAS_KIND_IMAGE_LOAD_DEF);
        R_ShareZoneImageTexture((GfxImage *)image);
        return;
    }
    DB_PushStreamPos(XFILE_BLOCK_TEMP);
    ImageLoadDef *def = (ImageLoadDef *)DB_AlignStreamPos(4);
    uint32_t *slot = value == DB_STREAM_FOLLOWS_ALIAS ? DB_AllocAliasSlot(DB_ALIAS_KIND_IMAGE_LOAD_DEF) : nullptr;
    image->loadDef = def;
    Load_Stream(true, def, DB_StreamBytes(1, sizeof(ImageLoadDef)));
    Load_Stream(true, DB_GetStreamPos(), DB_StreamBytes(def->dataSize, 1));
    R_LoadImageFromZone((GfxImage *)image);
    if (slot)
        DB_FillAliasSlot(slot, image->loadDef);
    DB_PopStreamPos();
}

void Load_Image(void *record)
{
    Image *image = (Image *)record;
    DB_LoadXString(&image->name);
    Load_ImageLoadDefPtr(image);
}

const DbAssetLayout db_layoutImage = {ASSET_TYPE_IMAGE, sizeof(Image), Load_Image, nullptr, false, nullptr};

// ---- Technique sets ----

// Vertex and pixel shaders share one record.
struct ShaderRecord
{
    const char *name;
    void *shader;                   // 4: the device shader, filled by the renderer
    uint32_t *program;              // 8
    uint16_t programWords;          // 12: 4-byte words of the program
    uint16_t shaderModel;           // 14
};
static_assert(sizeof(ShaderRecord) == 16, "ShaderRecord layout");

struct VertexDecl
{
    uint8_t bytes[104];
};
constexpr int VERTEX_DECL_LOADED = 2;           // 1 once the renderer made its device declarations
constexpr int VERTEX_DECL_DEVICE_SLOTS = 36;    // 17 device declarations, one per vertex type

struct PassArgument
{
    uint16_t kind;
    uint8_t plain[2];
    void *literal;                  // 4: 16 bytes for kinds 1 and 7, otherwise not a pointer
};
static_assert(sizeof(PassArgument) == 8, "PassArgument layout");

struct TechniquePass
{
    VertexDecl *vertexDecl;
    ShaderRecord *vertexShader;     // 4
    ShaderRecord *pixelShader;      // 8
    uint8_t argCounts[3];           // 12, 13, 14
    uint8_t plain15;
    PassArgument *args;             // 16
};
static_assert(sizeof(TechniquePass) == 20, "TechniquePass layout");

// The head of a technique; its passes follow it directly.
struct Technique
{
    const char *name;
    uint16_t flags;
    uint16_t passCount;             // 6
};
static_assert(sizeof(Technique) == 8, "Technique layout");

enum
{
    TECHNIQUE_COUNT = 59,
    PASS_ARG_LITERAL_VERTEX = 1,
    PASS_ARG_LITERAL_PIXEL = 7,
};

struct TechniqueSet
{
    const char *name;
    uint8_t plain4[4];
    TechniqueSet *self;             // 8: the pool record itself once added
    Technique *techniques[TECHNIQUE_COUNT];
};
static_assert(sizeof(TechniqueSet) == 248, "TechniqueSet layout");

struct VertexShaderRecord : ShaderRecord
{
};
struct PixelShaderRecord : ShaderRecord
{
};

DB_DEFINE_RECORD_KIND(VertexDecl);
DB_DEFINE_RECORD_KIND(VertexShaderRecord);
DB_DEFINE_RECORD_KIND(PixelShaderRecord);
DB_DEFINE_RECORD_KIND(Technique);

void Load_ShaderProgram(ShaderRecord *shader)
{
    DB_LoadXString(&shader->name);
    DB_LoadInline(&shader->program, shader->programWords, 4, 4, nullptr);
}

void Load_TechniquePass(TechniquePass *pass)
{
    if (VertexDecl *decl = (VertexDecl *)DB_LoadShared(&pass->vertexDecl, 1, sizeof(VertexDecl), 4,
                                                       &db_kindVertexDecl))
    {
        R_TellZoneLoad(R_ZONE_LOAD_VERTEX_DECL, pass);
        // The zone's bytes for the device declarations are not the renderer's.
        memset(decl->bytes + VERTEX_DECL_LOADED, 0, 1);
        memset(decl->bytes + VERTEX_DECL_DEVICE_SLOTS, 0, sizeof(decl->bytes) - VERTEX_DECL_DEVICE_SLOTS);
        Material_LoadVertexDeclaration((MaterialVertexDeclaration *)decl);
    }
    if (ShaderRecord *vs = (ShaderRecord *)DB_LoadShared(&pass->vertexShader, 1, sizeof(ShaderRecord), 4,
                                                         &db_kindVertexShaderRecord))
    {
        Load_ShaderProgram(vs);
        R_TellZoneLoad(R_ZONE_LOAD_VERTEX_SHADER, vs);
        Material_CreateVertexShader((MaterialVertexShader *)vs);
    }
    if (ShaderRecord *ps = (ShaderRecord *)DB_LoadShared(&pass->pixelShader, 1, sizeof(ShaderRecord), 4,
                                                         &db_kindPixelShaderRecord))
    {
        Load_ShaderProgram(ps);
        R_TellZoneLoad(R_ZONE_LOAD_PIXEL_SHADER, ps);
        Material_CreatePixelShader((MaterialPixelShader *)ps);
    }
    int64_t argCount = (int64_t)pass->argCounts[0] + pass->argCounts[1] + pass->argCounts[2];
    // The renderer reads as many arguments as the counts say: a pass that
    // counts arguments it does not bring is damaged.
    if (argCount && !pass->args)
        DB_ZoneCorrupt();
    if (PassArgument *args = (PassArgument *)DB_LoadInline(&pass->args, argCount, sizeof(PassArgument), 4, nullptr))
        for (int64_t i = 0; i < argCount; ++i)
            if (args[i].kind == PASS_ARG_LITERAL_VERTEX || args[i].kind == PASS_ARG_LITERAL_PIXEL)
                DB_LoadShared(&args[i].literal, 1, 16, 4, nullptr);
}

void Load_TechniquePtr(Technique **field)
{
    Technique *technique = (Technique *)DB_LoadShared(field, 1, sizeof(Technique), 4, &db_kindTechnique);
    if (!technique)
        return;
    TechniquePass *passes = (TechniquePass *)DB_GetStreamPos();
    Load_Stream(true, passes, DB_StreamBytes(technique->passCount, sizeof(TechniquePass)));
    for (int i = 0; i < technique->passCount; ++i)
        Load_TechniquePass(&passes[i]);
    DB_LoadXString(&technique->name);
}

void Load_TechniqueSet(void *record)
{
    TechniqueSet *set = (TechniqueSet *)record;
    DB_LoadXString(&set->name);
    for (Technique *&technique : set->techniques)
        Load_TechniquePtr(&technique);
}

void *DB_AddTechniqueSet(XAssetType type, void *record)
{
    // The pointer to itself is the program's, never the zone's: a set that
    // overrides a visible one reaches the visible record only later, as a
    // copy of its pool record, and must not bring a value the zone stored.
    ((TechniqueSet *)record)->self = nullptr;
    TechniqueSet *header = (TechniqueSet *)DB_LoadAddAsset(type, record);
    header->self = header;
    return header;
}

const DbAssetLayout db_layoutTechniqueSet = {ASSET_TYPE_TECHSET, sizeof(TechniqueSet), Load_TechniqueSet,
                                             DB_AddTechniqueSet, false, nullptr};

// ---- Materials ----

struct MaterialSpecialTexture
{
    uint8_t plain0[4];
    void *entries8;                 // 4: 8-byte elements, rows x columns
    void *entries4;                 // 8: 4-byte elements, rows x columns
    int32_t rows;                   // 12
    int32_t columns;                // 16
    uint8_t plain20[44];
    Image *image;                   // 64
};
static_assert(sizeof(MaterialSpecialTexture) == 68 && sizeof(MaterialSpecialTexture) == sizeof(GfxWater) &&
                  offsetof(MaterialSpecialTexture, entries8) == offsetof(GfxWater, h0) &&
                  offsetof(MaterialSpecialTexture, entries4) == offsetof(GfxWater, omega) &&
                  offsetof(MaterialSpecialTexture, rows) == offsetof(GfxWater, M) &&
                  offsetof(MaterialSpecialTexture, columns) == offsetof(GfxWater, N) &&
                  offsetof(MaterialSpecialTexture, image) == offsetof(GfxWater, image),
              "MaterialSpecialTexture is the renderer's water record");

enum
{
    TEXTURE_SPECIAL = 11,
};

struct MaterialTextureEntry
{
    uint8_t plain0[7];
    uint8_t semantic;               // 7: TEXTURE_SPECIAL, or the image's use
    uint8_t plain8[4];
    void *texture;                  // 12: a MaterialSpecialTexture or an Image
};
static_assert(sizeof(MaterialTextureEntry) == 16, "MaterialTextureEntry layout");

struct MaterialRecord
{
    const char *name;
    uint8_t plain4[87];
    uint8_t textureCount;           // 91
    uint8_t constantCount;          // 92
    uint8_t stateBitsCount;         // 93
    uint8_t plain94[2];
    TechniqueSet *techniqueSet;     // 96
    MaterialTextureEntry *textures; // 100
    void *constants;                // 104: 32-byte elements
    void *stateBits;                // 108: 8-byte elements
};
static_assert(sizeof(MaterialRecord) == 112, "Material layout");

DB_DEFINE_RECORD_KIND(MaterialTextureEntry);
DB_DEFINE_RECORD_KIND(MaterialSpecialTexture);

void Load_MaterialSpecialTexture(MaterialSpecialTexture *special)
{
    // Negative dimensions are refused even when their product is not.
    if (special->rows < 0 || special->columns < 0)
        DB_ZoneCorrupt();
    int64_t count = (int64_t)special->columns * special->rows;
    DB_LoadInline(&special->entries8, count, 8, 4, nullptr);
    DB_LoadInline(&special->entries4, count, 4, 4, nullptr);
    // The zone's water image is made at the size "r_picmip_water" leaves, so
    // the spectrum is reduced to match before anything animates it.
    R_ApplyWaterPicmip((GfxWater *)special);
    Load_ImagePtr((void **)&special->image);
}

void Load_Material(void *record)
{
    MaterialRecord *material = (MaterialRecord *)record;
    DB_LoadXString(&material->name);
    Load_TechniqueSetPtr((void **)&material->techniqueSet);
    if (MaterialTextureEntry *textures = (MaterialTextureEntry *)DB_LoadShared(
            &material->textures, material->textureCount, sizeof(MaterialTextureEntry), 4,
            &db_kindMaterialTextureEntry))
    {
        for (int i = 0; i < material->textureCount; ++i)
        {
            MaterialTextureEntry *entry = &textures[i];
            if (entry->semantic == TEXTURE_SPECIAL)
            {
                if (MaterialSpecialTexture *special = (MaterialSpecialTexture *)DB_LoadShared(
                        &entry->texture, 1, sizeof(MaterialSpecialTexture), 4, &db_kindMaterialSpecialTexture))
                    Load_MaterialSpecialTexture(special);
            }
            else
            {
                Load_ImagePtr(&entry->texture);
            }
        }
    }
    DB_LoadShared(&material->constants, material->constantCount, 32, 16, nullptr);
    DB_LoadShared(&material->stateBits, material->stateBitsCount, 8, 4, nullptr);
}

const DbAssetLayout db_layoutMaterial = {ASSET_TYPE_MATERIAL, sizeof(MaterialRecord), Load_Material, nullptr, false,
                                         nullptr};
} // namespace

void Load_MaterialPtr(void **field)
{
    DB_LoadAssetRef(field, &db_layoutMaterial);
}

void Load_MaterialPtrArray(void **materials, int64_t count)
{
    for (int64_t i = 0; i < count; ++i)
        Load_MaterialPtr(&materials[i]);
}

void Load_TechniqueSetPtr(void **field)
{
    DB_LoadAssetRef(field, &db_layoutTechniqueSet);
}

void Load_ImagePtr(void **field)
{
    DB_LoadAssetRef(field, &db_layoutImage);
}

void Mark_Material(void *header)
{
    const MaterialRecord *material = (const MaterialRecord *)header;
    DB_MarkAssetRef(ASSET_TYPE_TECHSET, material->techniqueSet);
    if (!material->textures)
        return;
    for (int i = 0; i < material->textureCount; ++i)
    {
        const MaterialTextureEntry *entry = &material->textures[i];
        if (entry->semantic == TEXTURE_SPECIAL)
        {
            if (entry->texture)
                DB_MarkAssetRef(ASSET_TYPE_IMAGE, ((const MaterialSpecialTexture *)entry->texture)->image);
        }
        else
        {
            DB_MarkAssetRef(ASSET_TYPE_IMAGE, entry->texture);
        }
    }
}

void Mark_MaterialPtrArray(void *const *materials, int64_t count)
{
    for (int64_t i = 0; i < count; ++i)
        DB_MarkAssetRef(ASSET_TYPE_MATERIAL, materials[i]);
}
