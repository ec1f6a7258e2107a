// The material writer: loose material files ("materials/<name>") from text
// descriptions, laid out as the renderer's loader reads them. The zone
// writer's material records come from the same descriptions.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

struct MwWater
{
    uint16_t sizeCode;
    uint32_t values[6];             // the six 32-bit values after the size code
};

struct MwTexture
{
    std::string sampler;            // the shader's sampler name
    uint8_t samplerState = 0;
    uint8_t semantic = 0;           // 11: water
    std::string image;              // image name (not for water)
    MwWater water = {};
};

struct MwConstant
{
    std::string name;
    float value[4] = {};
};

struct MwMaterial
{
    std::string name;               // the stored name (after any prefix)
    uint8_t gameFlags = 0;
    uint8_t sortKey = 0;
    uint8_t atlasRows = 0;
    uint8_t atlasColumns = 0;
    uint16_t materialFlags = 0;     // given to the state-map evaluation
    uint32_t surfaceFlags = 0;      // surface type in bits 20 to 24
    uint32_t stateBits[2] = {};     // the material's input state words
    std::string techniqueSet;       // without the kind's prefix
    std::vector<MwTexture> textures;
    std::vector<MwConstant> constants;
};

// The file's bytes.
std::vector<uint8_t> Mw_WriteMaterial(const MwMaterial &material);
// One or more descriptions from a text source; false with a message naming
// the line for a text it cannot read.
bool Mw_ParseMaterials(const std::string &text, std::vector<MwMaterial> *out, std::string *error);
