// What material files and layered materials share while a material is built:
// the water definition, the state-bits table under construction and the
// checks every built material passes before it goes on the hunk.
#pragma once

#include <stdint.h>

#include "renderer/image/r_water_image.h"
#include "renderer/material/r_material_local.h"

// The water of a texture of semantic 11: zones store it in this layout.
struct MaterialWaterDef
{
    float writableTime;   // seconds, set each frame by the world
    GfxComplex *h0;       // initial spectrum, M x N
    float *omega;         // angular frequency of each cell
    int M;                // grid rows
    int N;                // grid columns
    float horizontalLength;
    float verticalLength;
    float gravity;   // 800.0 for every material file
    float windSpeed;
    float windDirection[2];
    float amplitude;
    float codeConstant[4];
    GfxImage *image;
};
static_assert(sizeof(MaterialWaterDef) == 68, "MaterialWaterDef layout");
static_assert(offsetof(MaterialWaterDef, M) == 12 && offsetof(MaterialWaterDef, horizontalLength) == 20 &&
                  offsetof(MaterialWaterDef, image) == 64,
              "MaterialWaterDef layout");

// Fills the water's spectrum and makes its image (semantic 11) of N x M
// texels; false when it cannot.
bool R_CreateWaterImage(MaterialWaterDef *water, int imageTrack);

enum
{
    MATERIAL_FILE_HEADER_SIZE = 64,
    MATERIAL_FILE_TEXTURE_SIZE = 12,
    MATERIAL_FILE_CONSTANT_SIZE = 20,
    MATERIAL_FILE_WATER_SIZE = 2 + 6 * 4,
    MATERIAL_MAX_STATE_BITS = 255,      // 255 marks a technique type without one
    MATERIAL_MAX_TABLE_ENTRIES = 255,   // the counts are bytes
};

// The state-bits table while a material is built.
struct MaterialStateBitsTable
{
    uint8_t entry[TECHNIQUE_COUNT];
    GfxStateBits bits[MATERIAL_MAX_STATE_BITS];
    int count;
};

// Places one technique's pairs in the table, reusing a run already there
// (also one that the table's end cuts short); false when it does not fit.
bool Material_PlaceStateBits(MaterialStateBitsTable *table, const GfxStateBits *sequence, int count, uint8_t *entry);
// Evaluates the state map of every pass of every technique of the set.
bool Material_EvaluateStateBits(const char *materialName, const TechniqueSet *techSet, uint32_t materialFlags,
                                const GfxStateBits *inputBits, MaterialStateBitsTable *table);
// stateFlags of the table, and flag 0x80 on every technique that uses depth.
uint8_t Material_SummarizeStateBits(const TechniqueSet *techSet, const MaterialStateBitsTable *table);
uint8_t Material_CameraRegion(const TechniqueSet *techSet, uint8_t sortKey);
// Every material argument of every pass finds its constant or texture; false
// with the message naming the first that does not.
bool Material_CheckArguments(const char *materialName, const TechniqueSet *techSet, const MaterialTextureDef *textures,
                             int textureCount, const MaterialConstantDef *constants, int constantCount);
void Material_SortTexturesByHash(MaterialTextureDef *textures, int count);
void Material_SortConstantsByHash(MaterialConstantDef *constants, int count);
// isMatureContent of a texture from its semantic and its image's name.
uint8_t Material_IsMatureTexture(const MaterialTextureDef *texture);
// The sampler state of a world material's colour or normal map of sort key
// 4: mip mode 1 becomes mip mode 2.
uint8_t Material_WorldSamplerState(uint8_t samplerState, uint8_t semantic, uint8_t sortKey);
// The built material on the permanent hunk, its name behind it and its
// tables copied.
Material *Material_Publish(const Material *built, const char *namePrefix, const char *name,
                           const MaterialStateBitsTable *table);

// The world's material list the layered names index: tests fill it.
void R_SetWorldMaterialsForTest(Material *const *materials, int count, int version);
// The world R_GetCurrentWorld reports: tests load one.
void R_SetCurrentWorldForTest(GfxWorld *world);
