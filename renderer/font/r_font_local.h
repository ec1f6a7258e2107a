// What the font and text topics share among themselves and with their tests:
// the font file reader, the character reader, colour codes and the text
// command record with its back-end drawing.
#pragma once

#include <stdint.h>

#include "renderer/r_font.h"
#include "renderer/r_backend_local.h"
#include "renderer/r_local.h"

// ---------------------------------------------------------------------------
// Font files

enum
{
    R_FONT_FILE_HEADER_SIZE = 16,
    R_FONT_GLYPH_SIZE = 24,
    R_FONT_DOT_GLYPH = '.' - 32,    // the glyph of unknown characters
};

// Why a font's glyphs or file are refused; R_FONT_OK when sound.
enum FontRefusal
{
    R_FONT_OK = 0,
    R_FONT_TOO_FEW_GLYPHS,
    R_FONT_GLYPHS_PAST_END,
    R_FONT_NAME_OUTSIDE,
    R_FONT_NAME_UNTERMINATED,
    R_FONT_FIXED_GLYPHS_OUT_OF_ORDER,
    R_FONT_GLYPHS_UNSORTED,
};
// The message that goes with a refusal ("glyphs from 96 on are not sorted").
const char *R_FontRefusalText(FontRefusal refusal);
// The glyph checks shared by font files and zone fonts.
FontRefusal R_CheckFontGlyphs(const Glyph *glyphs, int glyphCount);
// Reads a font file from memory into one block from the permanent hunk (the
// record, then the file's data) and registers its materials; null, with the
// error printed on the "gfx" channel, when the file is refused.
Font *R_LoadFontFromBuffer(const void *data, int size, const char *name, int imageTrack);
// Where font files are read from: the file system, unless a test without
// one hands in its own reader (both null: the file system again). The
// reader returns the length, -1 when the file does not exist, or -2 when
// only a loose copy that must be in an archive or a localized folder does.
typedef int (*FontFileReadFn)(const char *name, void **buffer);
typedef void (*FontFileFreeFn)(void *buffer);
void R_SetFontFileSource(FontFileReadFn read, FontFileFreeFn release);
Font *R_LoadFont(const char *name, int imageTrack);
// Forgets every font (renderer shutdown without fast files, and tests).
void R_ClearRegisteredFonts();

// ---------------------------------------------------------------------------
// Characters and colour codes

// Stand-in: the localization layer's character reader, one byte per character until it reads double-byte languages.
inline int R_ReadTextCharacter(const char **cursor)
{
    const unsigned char c = (unsigned char)**cursor;
    ++*cursor;
    return c;
}

inline bool R_IsColorCode(const char *text)
{
    return text[0] == '^' && text[1] >= '0' && text[1] <= '9';
}

// An inline image escape that is whole: '^', kind 1 or 2, and six further
// bytes before the text's end (none of them NUL).
bool R_IsTextImageEscape(const char *text);
// The unscaled width and height of an escape's image for the font.
int R_TextImageEscapeWidth(const char *escape, const Font *font);
int R_TextImageEscapeHeight(const char *escape, const Font *font);
// The escape's material from the registry; null when the index is not a
// registered material.
Material *R_TextImageEscapeMaterial(const char *escape);

enum
{
    R_TEXT_ESCAPE_SIZE = 8,
};

// ---------------------------------------------------------------------------
// The text commands

enum
{
    R_TEXT_FLAG_MONOSPACE = 0x1,        // R_TEXT_FLAG_CURSOR (0x2): renderer/r_backend_local.h
    R_TEXT_FLAG_SHADOW = 0x4,
    R_TEXT_FLAG_SHADOW_MORE = 0x8,
    R_TEXT_FLAG_GLOW = 0x10,
    R_TEXT_FLAG_GLOW_COLOR = 0x20,
    R_TEXT_FLAG_DECODE = 0x40,
    R_TEXT_FLAG_PADDED = 0x80,
    R_TEXT_FLAG_HIGHLIGHT = 0x100,
    R_TEXT_FLAG_EXTRA = 0x200,
    R_TEXT_FLAG_TYPEWRITER = 0x400,
    R_TEXT_FLAG_PULSE = 0x800,
    R_TEXT_ALL_CHARS = 0x7FFFFFFF,
};

// The drawing parameters of RB_DrawText beyond the text, the place and the font.
struct TextDrawParams
{
    float xScale;
    float yScale;
    float sine;
    float cosine;
    uint32_t color;
    int maxChars;
    int renderFlags;
    int cursorPos;
    char cursorLetter;
    float padding;
    uint32_t glowColor;
    int fxBirthTime;
    int fxLetterTime;
    int fxDecayStartTime;
    int fxDecayDuration;
    Material *fxMaterial;
    Material *fxMaterialGlow;
};

void RB_DrawText(const char *text, float x, float y, const Font *font, const TextDrawParams *params);
void RB_DrawText3D(const float origin[3], const Font *font, const float xDirection[3], const float yDirection[3],
                   uint32_t color, const char *text);
// RB_DrawTextCmd and RB_DrawText3DCmd: renderer/r_backend_local.h.

// The clocks the text effects read: the back end's current time (letter
// effects) and the client's millisecond clock (the cursor's blink).
int RB_TextEffectTime();
int RB_TextCursorClock();
// Tests: fixed clocks (a negative value returns to the real clock).
void RB_SetTextClocks(int effectTime, int cursorClock);

// Where the glyph quads go: a quad whose first corner is (x, y) with sides
// w × (cosine, sine) and h × (−sine, cosine); the 2-D batch
// (RB_DrawStretchPicRotated) unless a test records them.
using TextQuadSink = void (*)(Material *material, float x, float y, float w, float h, float s0, float t0, float s1,
                              float t1, float cosine, float sine, uint32_t color);
void RB_SetTextQuadSink(TextQuadSink sink);  // null: the 2-D batch
// The 3-D text's quads: four corners with their texture coordinates.
using TextQuad3DSink = void (*)(Material *material, const float corners[4][3], float s0, float t0, float s1, float t1,
                                uint32_t color);
void RB_SetTextQuad3DSink(TextQuad3DSink sink);
