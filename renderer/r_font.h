// Fonts and text: the font registry, text measurement and line breaking for
// layout, and the writers of the text commands. Included by renderer.h.
#pragma once

#include <stdint.h>

struct Material;

// One character of a font: the box's offset from the pen, the advance, the
// box's size and its place on the glyph sheet.
struct Glyph
{
    uint16_t letter;
    int8_t x0;
    int8_t y0;
    uint8_t dx;
    uint8_t pixelWidth;
    uint8_t pixelHeight;
    uint8_t pad;
    float s0;
    float t0;
    float s1;
    float t1;
};
static_assert(sizeof(Glyph) == 24, "Glyph layout");

// A font: the glyph sheet's material, its "%s_glow" material and the glyphs
// (the first 96 are the characters 32 to 127 in order, the rest sorted by
// letter). A font read from a file keeps its glyphs and names in the same
// block, behind the record.
struct Font
{
    const char *fontName;
    int pixelHeight;
    int glyphCount;
    Material *material;
    Material *glowMaterial;
    Glyph *glyphs;
};
static_assert(sizeof(Font) == 24, "Font layout");

enum
{
    R_MAX_FONTS = 16,
    R_FONT_FIXED_GLYPHS = 96,       // the characters 32 to 127
};

// Registry: a registered font of that name (any case), else the font file
// (a drop error when it cannot be read or 16 fonts are registered).
Font *R_RegisterFont(const char *name, int imageTrack);
// With fast files: the font asset of the zones, null when its glyphs are unsound.
Font *R_RegisterFontFast(const char *name);
const Glyph *R_GetGlyph(int letter, const Font *font);
// Why glyphs would be refused as a font file's are (fewer than 96, the first
// 96 not the characters 32 to 127, the rest unsorted); null when sound. The
// zone loader checks a zone's font with it.
const char *R_FontGlyphsRefusal(const Glyph *glyphs, int glyphCount);
int R_RegisteredFontCount();
Font *R_RegisteredFont(int index);          // null outside the registry
// The developer font "fonts/smalldevfont", registered at renderer start-up
// (null before, or when fast files are on and no zone holds it).
#define R_DEV_FONT_NAME "fonts/smalldevfont"
Font *R_GetDevFont();

// Text styles of the writers.
enum
{
    R_TEXT_STYLE_SHADOWED = 3,
    R_TEXT_STYLE_SHADOWED_MORE = 6,
    R_TEXT_STYLE_MONOSPACE = 128,
};

// Measurement and line breaking (main thread).
int R_MeasureTextWidth(const char *text, int maxChars, const Font *font);
int R_TextWidth(const char *text, int maxChars, const Font *font);
const char *R_TextLineWrapPosition(const char *text, int maxChars, int maxWidth, const Font *font, float scale);
const char *R_TextLineStartBackward(const char *textStart, const char *position, int maxWidth, const Font *font,
                                    float scale);
int R_MeasureRingTextWidth(int start, int end, const char *ringText, int ringSize, const Font *font);

// The inline image escape: '^', the kind (1 plain, 2 mirrored), the width
// and height codes and the registration index of the material (4 bytes, low
// byte first); 8 bytes in all. Writes them to out and returns 8.
int R_WriteTextImageEscape(char out[8], int kind, int widthCode, int heightCode, const Material *material);
// Text from outside (chat, player names, server prints, config strings)
// must not carry image escapes: drops every '^' that is followed by the byte
// 1 or 2, in place. Returns the text.
char *R_DropTextImageEscapes(char *text);

// Writers of the text command.
void R_AddCmdDrawText(const char *text, int maxChars, Font *font, float x, float y, float xScale, float yScale,
                      float rotation, const float *color, int style);
void R_AddCmdDrawTextWithCursor(const char *text, int maxChars, Font *font, float x, float y, float xScale,
                                float yScale, float rotation, const float *color, int style, int cursorPos,
                                char cursorChar);
void R_AddCmdDrawTextWithEffects(const char *text, int maxChars, Font *font, float x, float y, float xScale,
                                 float yScale, const float *color, int style, Material *fxMaterial,
                                 Material *fxMaterialGlow, int fxBirthTime, int fxLetterTime, int fxDecayStartTime,
                                 int fxDecayDuration);
void R_AddCmdDrawTextWithGlow(const char *text, Font *font, float x, float y, float xScale, float yScale,
                              const float *color, int style, const float *glowColor, bool extra);
void R_AddCmdDrawRingText(const char *ring, int ringSize, int firstChar, int charCount, Font *font, float x, float y,
                          float xScale, float yScale, const float *color, int style);
void R_AddCmdDrawRingTextTypewriter(const char *ring, int ringSize, int firstChar, int charCount, Font *font, float x,
                                    float y, float xScale, float yScale, const float *color, int style,
                                    int fxBirthTime, int fxLetterTime, int fxDecayStartTime, int fxDecayDuration);
void R_AddCmdDrawRingTextGlow(const char *ring, int ringSize, int firstChar, int charCount, Font *font, float x,
                              float y, float xScale, float yScale, const float *color, int style,
                              const float *glowColor);
void R_AddCmdDrawRingTextDecode(const char *ring, int ringSize, int firstChar, int charCount, Font *font, float x,
                                float y, float xScale, float yScale, const float *color, int style,
                                const float *glowColor, int fxBirthTime, int fxLetterTime, int fxDecayStartTime,
                                int fxDecayDuration, Material *fxMaterial, Material *fxMaterialGlow);
// Text in 3-D (id 14): the pen moves along xDirection, lines along yDirection.
void R_AddCmdDrawText3D(const char *text, Font *font, const float origin[3], const float xDirection[3],
                        const float yDirection[3], const float *color);
