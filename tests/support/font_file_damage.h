// Seeded damage of font files for the mutation test and the fuzz program:
// header words set to edge values, glyph letters swapped or changed, names
// unterminated, cuts and junk.
#pragma once

#include <stdint.h>

#include <vector>

#include "tests/support/test_random.h"

namespace fontdamage
{
inline void Put32(std::vector<uint8_t> *file, size_t at, uint32_t value)
{
    for (size_t i = 0; i < 4 && at + i < file->size(); ++i)
        (*file)[at + i] = (uint8_t)(value >> (8 * i));
}

inline std::vector<uint8_t> Damage(testrandom::Random &rng, const std::vector<uint8_t> &good)
{
    std::vector<uint8_t> file = good;
    const uint32_t length = (uint32_t)file.size();
    const uint32_t words[] = {0, 1, 15, 16, 95, 96, 97, length - 1, length, length + 1, 0x7fffffff, 0x80000000u,
                              0xffffffffu, (length - 16) / 24, (length - 16) / 24 + 1};
    const uint32_t glyphCount = length > 16 ? (length - 16) / 24 : 0;
    switch (rng.Below(8))
    {
    case 0:   // a header word
        Put32(&file, 4 * rng.Below(4), words[rng.Below(sizeof(words) / sizeof(words[0]))]);
        break;
    case 1:   // a cut
        file.resize(rng.Below(length + 1));
        break;
    case 2:   // a glyph's letter
        if (glyphCount)
        {
            const size_t at = 16 + 24 * (size_t)rng.Below(glyphCount);
            file[at] = (uint8_t)rng.Next();
            file[at + 1] = (uint8_t)(rng.Below(2) ? 0 : rng.Next());
        }
        break;
    case 3:   // two glyphs swapped
        if (glyphCount > 1)
        {
            const size_t a = 16 + 24 * (size_t)rng.Below(glyphCount);
            const size_t b = 16 + 24 * (size_t)rng.Below(glyphCount);
            for (int i = 0; i < 24; ++i)
                std::swap(file[a + i], file[b + i]);
        }
        break;
    case 4:   // the terminators of the names gone
        for (size_t i = 16 + 24 * (size_t)glyphCount; i < file.size(); ++i)
            if (!file[i])
                file[i] = 'x';
        break;
    case 5:   // junk at the end
        for (uint32_t i = 1 + rng.Below(64); i > 0; --i)
            file.push_back((uint8_t)rng.Next());
        break;
    case 6:   // glyph metrics and coordinates
        for (uint32_t i = 1 + rng.Below(16); i > 0 && length > 16; --i)
            file[16 + rng.Below(length - 16)] = (uint8_t)rng.Next();
        break;
    default:  // random bytes anywhere
        for (uint32_t i = 1 + rng.Below(8); i > 0 && length; --i)
            file[rng.Below(length)] = (uint8_t)rng.Next();
        break;
    }
    return file;
}
} // namespace fontdamage
