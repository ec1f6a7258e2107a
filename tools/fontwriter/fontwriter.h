// Font writer: builds font files byte for byte from a glyph table, for tests
// and content tools, and rasterises the tool's own small bitmap font (8 × 12
// cells) into a glyph sheet.
//
// A font file is little-endian: a 16-byte header (file offset of the font's
// name, the line height in pixels, the glyph count, file offset of the sheet
// material's name), then the glyphs, 24 bytes each (u16 letter, s8 x0, s8 y0,
// u8 advance, u8 width, u8 height, 1 unused byte, floats s0, t0, s1, t1),
// then the two names, NUL-terminated. The first 96 glyphs are the characters
// 32 to 127 in order; the rest are sorted by letter.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

namespace fw
{
constexpr int kHeaderSize = 16;
constexpr int kGlyphSize = 24;
constexpr int kFixedGlyphs = 96;
constexpr int kCellWidth = 8;
constexpr int kCellHeight = 12;

struct GlyphRecord
{
    uint16_t letter = 0;
    int8_t x0 = 0;
    int8_t y0 = 0;
    uint8_t dx = 0;
    uint8_t width = 0;
    uint8_t height = 0;
    float s0 = 0, t0 = 0, s1 = 0, t1 = 0;
};

struct FontSource
{
    std::string name;               // "fonts/smalldevfont"
    int pixelHeight = 0;
    std::string materialName;       // the glyph sheet's material
    std::vector<GlyphRecord> glyphs;
};

// The file's bytes: the glyphs as given (callers keep the order rule), the
// font's name and then the material's name behind them.
std::vector<uint8_t> WriteFontFile(const FontSource &font);
// Puts the glyphs in the file order: 32 to 127 first, the rest sorted.
void SortGlyphs(std::vector<GlyphRecord> *glyphs);

// The bitmap font drawn in the writer's source: 96 glyphs (32 to 127; 127 is
// a solid box) in 8 × 12 cells, 16 cells a row on a 128 × 64 sheet, scaled by
// a whole factor. sheetRgba receives the sheet (white glyphs on transparent
// black, RGBA bytes), its sides in sheetWidth and sheetHeight.
FontSource BitmapFont(const std::string &name, const std::string &materialName, int scale,
                      std::vector<uint8_t> *sheetRgba, int *sheetWidth, int *sheetHeight);
// True when the bitmap font's cell for the letter has the pixel (x, y) set
// (x 0..7, y 0..11 of the unscaled cell).
bool BitmapFontPixel(int letter, int x, int y);
} // namespace fw
