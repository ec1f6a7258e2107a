// The material file's bytes. Layout (little-endian, offsets from the start):
// a 64-byte header, the 12-byte texture entries, the 20-byte constant
// entries, the water definitions (kWaterSize below), then the names as
// NUL-terminated strings: the material's, the technique set's, then each
// texture's sampler and image name, then each constant's name.
#include "tools/materialwriter/materialwriter.h"

#include <string.h>

namespace
{
// A water definition is a u16 size code directly followed by six 32-bit
// values (26 bytes); each is padded to 28 so the next stays 4-aligned.
const uint32_t kWaterSize = 28;

void PutU8(std::vector<uint8_t> &b, size_t at, uint8_t v)
{
    b[at] = v;
}

void PutU16(std::vector<uint8_t> &b, size_t at, uint16_t v)
{
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}

void PutU32(std::vector<uint8_t> &b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

void PutF32(std::vector<uint8_t> &b, size_t at, float v)
{
    uint32_t bits;
    memcpy(&bits, &v, 4);
    PutU32(b, at, bits);
}

// Appends the string with its terminator; its offset.
uint32_t AddString(std::vector<uint8_t> &b, const std::string &s)
{
    const uint32_t at = uint32_t(b.size());
    b.insert(b.end(), s.begin(), s.end());
    b.push_back(0);
    return at;
}
} // namespace

std::vector<uint8_t> Mw_WriteMaterial(const MwMaterial &m)
{
    const uint32_t textureCount = uint32_t(m.textures.size());
    const uint32_t constantCount = uint32_t(m.constants.size());
    uint32_t waterCount = 0;
    for (const MwTexture &t : m.textures)
        waterCount += t.semantic == 11;

    const uint32_t textureAt = 64;
    const uint32_t constantAt = textureAt + 12 * textureCount;
    const uint32_t waterAt = constantAt + 20 * constantCount;
    std::vector<uint8_t> b(waterAt + kWaterSize * waterCount, 0);

    PutU8(b, 8, m.gameFlags);
    PutU8(b, 9, m.sortKey);
    PutU8(b, 10, m.atlasRows);
    PutU8(b, 11, m.atlasColumns);
    PutU16(b, 18, m.materialFlags);
    PutU32(b, 32, m.surfaceFlags);
    PutU32(b, 40, m.stateBits[0]);
    PutU32(b, 44, m.stateBits[1]);
    PutU16(b, 48, uint16_t(textureCount));
    PutU16(b, 50, uint16_t(constantCount));
    PutU32(b, 56, textureAt);
    PutU32(b, 60, constantAt);

    // The water definitions first, so each texture entry can point at its own.
    uint32_t water = waterAt;
    for (uint32_t i = 0; i < textureCount; ++i)
    {
        const MwTexture &t = m.textures[i];
        const size_t e = textureAt + 12 * i;
        PutU8(b, e + 4, t.samplerState);
        PutU8(b, e + 5, t.semantic);
        if (t.semantic != 11)
            continue;
        PutU16(b, water, t.water.sizeCode);
        for (int k = 0; k < 6; ++k)
            PutU32(b, water + 2 + 4 * size_t(k), t.water.values[k]);
        PutU32(b, e + 8, water);
        water += kWaterSize;
    }

    PutU32(b, 0, AddString(b, m.name));
    PutU32(b, 52, AddString(b, m.techniqueSet));
    for (uint32_t i = 0; i < textureCount; ++i)
    {
        const MwTexture &t = m.textures[i];
        const size_t e = textureAt + 12 * i;
        const uint32_t sampler = AddString(b, t.sampler);
        PutU32(b, e, sampler);
        if (t.semantic != 11)
        {
            const uint32_t image = AddString(b, t.image);
            PutU32(b, e + 8, image);
        }
    }
    for (uint32_t i = 0; i < constantCount; ++i)
    {
        const MwConstant &c = m.constants[i];
        const size_t e = constantAt + 20 * i;
        const uint32_t name = AddString(b, c.name);
        PutU32(b, e, name);
        for (int k = 0; k < 4; ++k)
            PutF32(b, e + 4 + 4 * size_t(k), c.value[k]);
    }
    return b;
}
