// Damaged material files and layered names for the mutation tests and the
// fuzz program: a good file from the material writer with some of its bytes
// changed, its offsets and counts pointed at the edges, or cut short; layered
// names from the characters their grammar reads.
#pragma once

#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "tests/support/test_random.h"
#include "tools/materialwriter/materialwriter.h"

namespace materialdamage
{
// A colour map (and a water texture), two constants, under the given set.
inline MwMaterial SampleMaterial(const std::string &techniqueSet, bool withWater)
{
    MwMaterial material;
    material.name = "damaged";
    material.techniqueSet = techniqueSet;
    material.sortKey = 4;
    material.gameFlags = 0x6;
    material.surfaceFlags = (3u << 20) | 0x100;
    material.stateBits[0] = 0x18004800;
    material.stateBits[1] = 0xD;
    MwTexture color;
    color.sampler = "colorMap";
    color.semantic = 2;
    color.samplerState = 0x0A;
    color.image = "$white";
    material.textures.push_back(color);
    MwTexture water;
    water.sampler = "waterMap";
    water.semantic = 11;
    water.water.sizeCode = 8;
    if (withWater)
        material.textures.push_back(water);
    MwConstant tint;
    tint.name = "tint";
    tint.value[0] = 1.0f;
    material.constants.push_back(tint);
    MwConstant scale;
    scale.name = "a_rather_long_constant_name";
    material.constants.push_back(scale);
    return material;
}

inline void Put32(std::vector<uint8_t> *file, size_t at, uint32_t value)
{
    if (at + 4 <= file->size())
        memcpy(file->data() + at, &value, 4);
}

// A value for a word that holds an offset or a count.
inline uint32_t EdgeValue(testrandom::Random &rng, uint32_t size)
{
    const uint32_t values[] = {0,           1,           size - 1,    size, size + 1, size - 4,
                               0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu, 64,   63,       0xFFFF};
    return rng.Below(2) ? values[rng.Below(sizeof(values) / sizeof(values[0]))] : rng.Next();
}

// One to four damages of the good file; never longer than the good file
// plus 16 bytes.
inline std::vector<uint8_t> Damage(testrandom::Random &rng, const std::vector<uint8_t> &good)
{
    std::vector<uint8_t> file = good;
    const int damages = 1 + (int)rng.Below(4);
    for (int d = 0; d < damages && !file.empty(); ++d)
    {
        const uint32_t size = (uint32_t)file.size();
        switch (rng.Below(6))
        {
        case 0:   // a header word holding an offset or the counts
        {
            const uint32_t words[] = {0, 48, 52, 56, 60};
            Put32(&file, words[rng.Below(5)], EdgeValue(rng, size));
            break;
        }
        case 1:   // a word of a texture or constant entry
            Put32(&file, 64 + 4 * rng.Below((size - 64) / 4 + 1), EdgeValue(rng, size));
            break;
        case 2:   // random bytes
            for (int n = 1 + (int)rng.Below(8); n > 0; --n)
                file[rng.Below(size)] = (uint8_t)rng.Next();
            break;
        case 3:   // cut short
            file.resize(rng.Below(size));
            break;
        case 4:   // a terminator removed
            for (uint32_t at = rng.Below(size); at < size; ++at)
            {
                if (!file[at])
                {
                    file[at] = 'x';
                    break;
                }
            }
            break;
        default:   // bytes added
            for (int n = 1 + (int)rng.Below(16); n > 0; --n)
                file.push_back((uint8_t)rng.Next());
            break;
        }
    }
    return file;
}

// A layered name of up to eight layer entries from the characters
// the grammar reads (and a few it does not).
inline std::string LayeredName(testrandom::Random &rng)
{
    static const char kChars[] = "0123456789nnx__ \xff";
    std::string name = "*";
    const int length = (int)rng.Below(24);
    for (int i = 0; i < length; ++i)
        name += rng.Below(3) ? (char)('0' + rng.Below(8)) : kChars[rng.Below(sizeof(kChars) - 1)];
    return name;
}
}   // namespace materialdamage
