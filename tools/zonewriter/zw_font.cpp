// Zone writer: fonts from font files. A zone's font is refused for what the
// renderer refuses in a font file, so a zone never carries a font that the
// loose path would not draw.
#include "tools/zonewriter/zw_local.h"

#include <string.h>

namespace
{
// Checks the bytes of a font file and turns them into a ZwFontFile. ZW_ReadFontFile goes from the
// header to the names and then the glyphs, each step relying on the bounds proved before it; the
// first failure sets an error text and returns false. The font folder is separate state, kept for
// the whole process.
constexpr uint32_t kFontHeaderSize = 16;
constexpr uint32_t kGlyphSize = 24;
constexpr uint32_t kFixedGlyphs = 96;   // the characters 32 to 127

std::string zw_fontFolder;

// Builds the value from little-endian bytes on any host, without a bounds check: the caller must
// have four bytes at the offset.
int32_t ReadI32(const std::string &bytes, size_t at)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= (uint32_t)(uint8_t)bytes[at + i] << (8 * i);
    return (int32_t)v;
}

bool ReadName(const std::string &bytes, int32_t offset, std::string *name, std::string *error)
{
    // The first test also refuses negative offsets, which the cast to size_t would turn into huge
    // ones.
    if (offset < (int32_t)kFontHeaderSize || (size_t)offset >= bytes.size())
    {
        *error = "a name offset lies outside the file";
        return false;
    }
    const size_t end = bytes.find('\0', (size_t)offset);
    if (end == std::string::npos)
    {
        *error = "a name has no terminator";
        return false;
    }
    *name = bytes.substr((size_t)offset, end - (size_t)offset);
    return true;
}
} // namespace

void ZW_SetFontFolder(const std::string &folder)
{
    zw_fontFolder = folder;
}

const std::string &ZW_FontFolder()
{
    return zw_fontFolder;
}

bool ZW_ReadFontFile(const std::string &bytes, ZwFontFile *out, std::string *error)
{
    if (bytes.size() < kFontHeaderSize)
    {
        *error = "too small";
        return false;
    }
    const int32_t count = ReadI32(bytes, 8);
    if (count < (int32_t)kFixedGlyphs)
    {
        *error = "fewer than 96 glyphs";
        return false;
    }
    // Dividing avoids an overflowing product: 96 glyphs need 16 + 96 * 24 = 2320 bytes, and (2320
    // - 16) / 24 is exactly 96.
    if ((uint64_t)count > (bytes.size() - kFontHeaderSize) / kGlyphSize)
    {
        *error = "its glyphs do not fit the file";
        return false;
    }
    // Filled locally so that the caller's font stays untouched when a later check fails.
    ZwFontFile font;
    if (!ReadName(bytes, ReadI32(bytes, 0), &font.name, error) ||
        !ReadName(bytes, ReadI32(bytes, 12), &font.materialName, error))
        return false;
    int previous = -1;
    for (uint32_t i = 0; i < (uint32_t)count; ++i)
    {
        const size_t at = kFontHeaderSize + (size_t)i * kGlyphSize;
        const int letter = (uint8_t)bytes[at] | ((uint8_t)bytes[at + 1] << 8);
        if (i < kFixedGlyphs && letter != (int)(32 + i))
        {
            *error = "the first 96 glyphs are not the characters 32 to 127";
            return false;
        }
        // Glyph 96 starts the sorted run and is compared with nothing; from 97 on, an equal letter
        // is refused too.
        if (i > kFixedGlyphs && letter <= previous)
        {
            *error = "glyphs from 96 on are not sorted";
            return false;
        }
        previous = letter;
    }
    font.pixelHeight = ReadI32(bytes, 4);
    font.glyphCount = (uint32_t)count;
    font.glyphs.assign(bytes.begin() + kFontHeaderSize, bytes.begin() + kFontHeaderSize + (size_t)count * kGlyphSize);
    *out = font;
    return true;
}
