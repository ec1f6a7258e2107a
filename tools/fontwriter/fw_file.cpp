// Font files from a glyph table.
#include <string.h>

#include <algorithm>

#include "tools/fontwriter/fontwriter.h"

namespace fw
{
namespace
{
// Builds a font file in one buffer sized beforehand, storing each field at a computed offset; the
// put helpers do not grow it. WriteFontFile keeps the glyph order it is given, so an unordered
// table has to go through SortGlyphs first.
void PutU32(std::vector<uint8_t> *out, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        (*out)[at + i] = (uint8_t)(value >> (8 * i));
}

void PutFloat(std::vector<uint8_t> *out, size_t at, float value)
{
    uint32_t bits;
    memcpy(&bits, &value, 4);
    PutU32(out, at, bits);
}
} // namespace

std::vector<uint8_t> WriteFontFile(const FontSource &font)
{
    const size_t glyphBytes = font.glyphs.size() * kGlyphSize;
    // With 96 glyphs the name starts at 16 + 2304 = 2320; "fonts/smalldevfont" and its NUL take 19
    // bytes, so the material's name starts at 2339.
    const size_t nameAt = kHeaderSize + glyphBytes;
    const size_t materialAt = nameAt + font.name.size() + 1;
    // The zero fill supplies each glyph's unused byte 7 and the NUL behind both names, which no
    // line below writes.
    std::vector<uint8_t> out(materialAt + font.materialName.size() + 1, 0);
    PutU32(&out, 0, (uint32_t)nameAt);
    PutU32(&out, 4, (uint32_t)font.pixelHeight);
    PutU32(&out, 8, (uint32_t)font.glyphs.size());
    PutU32(&out, 12, (uint32_t)materialAt);
    for (size_t i = 0; i < font.glyphs.size(); ++i)
    {
        const GlyphRecord &g = font.glyphs[i];
        const size_t at = kHeaderSize + i * kGlyphSize;
        out[at] = (uint8_t)g.letter;
        out[at + 1] = (uint8_t)(g.letter >> 8);
        out[at + 2] = (uint8_t)g.x0;
        out[at + 3] = (uint8_t)g.y0;
        out[at + 4] = g.dx;
        out[at + 5] = g.width;
        out[at + 6] = g.height;
        PutFloat(&out, at + 8, g.s0);
        PutFloat(&out, at + 12, g.t0);
        PutFloat(&out, at + 16, g.s1);
        PutFloat(&out, at + 20, g.t1);
    }
    memcpy(out.data() + nameAt, font.name.c_str(), font.name.size());
    memcpy(out.data() + materialAt, font.materialName.c_str(), font.materialName.size());
    return out;
}

void SortGlyphs(std::vector<GlyphRecord> *glyphs)
{
    std::stable_sort(glyphs->begin(), glyphs->end(), [](const GlyphRecord &a, const GlyphRecord &b) {
        const bool fixedA = a.letter >= 32 && a.letter < 32 + kFixedGlyphs;
        const bool fixedB = b.letter >= 32 && b.letter < 32 + kFixedGlyphs;
        // Letters 200, 65, 10 come out as 65, 10, 200. Equal letters keep their given order.
        if (fixedA != fixedB)
            return fixedA;
        return a.letter < b.letter;
    });
}
} // namespace fw
