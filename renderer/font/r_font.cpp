// The font registry and the font file reader. Font files are outside input:
// every count, offset and order the drawing relies on is checked before the
// font is kept, and a refused file is reported with the reason.
#include "renderer/font/r_font_local.h"

#include <stdio.h>
#include <string.h>

#include "core/core.h"
#include "database/database.h"

namespace
{
Font *s_fonts[R_MAX_FONTS];
int s_fontCount;
Font *s_devFont;            // the developer font, kept from start-up

// A font that may not be read as a loose file (-2: it is neither in an
// archive nor in a localized folder) is told apart from one that is not
// there at all (-1), so that the message can name the rule.
int ReadFontFile(const char *name, void **buffer)
{
    FileHandle f = 0;
    const int opened = FS_FOpenFileRead(name, &f);
    if (opened < 0 || !f)
    {
        *buffer = nullptr;
        return opened == -2 ? -2 : -1;
    }
    FS_FCloseFile(f);
    return FS_ReadFile(name, buffer);
}

FontFileReadFn s_readFontFile = ReadFontFile;
FontFileFreeFn s_freeFontFile = FS_FreeFile;

int ReadInt(const uint8_t *bytes)
{
    return (int)((uint32_t)bytes[0] | ((uint32_t)bytes[1] << 8) | ((uint32_t)bytes[2] << 16) |
                 ((uint32_t)bytes[3] << 24));
}

// A name at a file offset must lie in the data behind the header and end
// before the file does.
FontRefusal CheckName(const uint8_t *file, int size, int offset)
{
    if (offset < R_FONT_FILE_HEADER_SIZE || offset >= size)
        return R_FONT_NAME_OUTSIDE;
    if (!memchr(file + offset, 0, (size_t)(size - offset)))
        return R_FONT_NAME_UNTERMINATED;
    return R_FONT_OK;
}

// Glyph letters read from bytes: a file's glyphs need not be aligned.
FontRefusal CheckGlyphLetters(const uint8_t *glyphs, int glyphCount)
{
    int previous = -1;
    for (int i = 0; i < glyphCount; ++i)
    {
        const uint8_t *at = glyphs + (size_t)i * R_FONT_GLYPH_SIZE;
        const int letter = at[0] | (at[1] << 8);
        if (i < R_FONT_FIXED_GLYPHS && letter != 32 + i)
            return R_FONT_FIXED_GLYPHS_OUT_OF_ORDER;
        if (i > R_FONT_FIXED_GLYPHS && letter <= previous)
            return R_FONT_GLYPHS_UNSORTED;
        previous = letter;
    }
    return R_FONT_OK;
}

Font *FindRegistered(const char *name)
{
    for (int i = 0; i < s_fontCount; ++i)
    {
        if (!I_stricmp(name, s_fonts[i]->fontName))
            return s_fonts[i];
    }
    return nullptr;
}
} // namespace

const char *R_FontRefusalText(FontRefusal refusal)
{
    switch (refusal)
    {
    case R_FONT_OK:
        return "sound";
    case R_FONT_TOO_FEW_GLYPHS:
        return "fewer than 96 glyphs";
    case R_FONT_GLYPHS_PAST_END:
        return "its glyphs do not fit the file";
    case R_FONT_NAME_OUTSIDE:
        return "a name offset lies outside the file";
    case R_FONT_NAME_UNTERMINATED:
        return "a name has no terminator";
    case R_FONT_FIXED_GLYPHS_OUT_OF_ORDER:
        return "the first 96 glyphs are not the characters 32 to 127";
    case R_FONT_GLYPHS_UNSORTED:
        return "glyphs from 96 on are not sorted";
    }
    return "unknown";
}

// The characters 32 to 127 index the first records directly and '.' stands
// in for unknown ones, so those records must be there in order; the binary
// search needs the rest strictly ascending.
FontRefusal R_CheckFontGlyphs(const Glyph *glyphs, int glyphCount)
{
    if (glyphCount < R_FONT_FIXED_GLYPHS || !glyphs)
        return R_FONT_TOO_FEW_GLYPHS;
    return CheckGlyphLetters((const uint8_t *)glyphs, glyphCount);
}

const char *R_FontGlyphsRefusal(const Glyph *glyphs, int glyphCount)
{
    const FontRefusal refusal = R_CheckFontGlyphs(glyphs, glyphCount);
    return refusal == R_FONT_OK ? nullptr : R_FontRefusalText(refusal);
}

Font *R_LoadFontFromBuffer(const void *data, int size, const char *name, int imageTrack)
{
    const uint8_t *file = (const uint8_t *)data;
    if (!file || size < R_FONT_FILE_HEADER_SIZE)
    {
        Com_PrintError(CON_CHANNEL_GFX, "ERROR: Font file '%s' too small\n", name);
        return nullptr;
    }
    const int nameOffset = ReadInt(file);
    const int pixelHeight = ReadInt(file + 4);
    const int glyphCount = ReadInt(file + 8);
    const int materialOffset = ReadInt(file + 12);
    FontRefusal refusal = R_FONT_OK;
    if (glyphCount < R_FONT_FIXED_GLYPHS)
        refusal = R_FONT_TOO_FEW_GLYPHS;
    else if (glyphCount > (size - R_FONT_FILE_HEADER_SIZE) / R_FONT_GLYPH_SIZE)
        refusal = R_FONT_GLYPHS_PAST_END;
    if (refusal == R_FONT_OK)
        refusal = CheckName(file, size, nameOffset);
    if (refusal == R_FONT_OK)
        refusal = CheckName(file, size, materialOffset);
    if (refusal == R_FONT_OK)
        refusal = CheckGlyphLetters(file + R_FONT_FILE_HEADER_SIZE, glyphCount);
    if (refusal != R_FONT_OK)
    {
        Com_PrintError(CON_CHANNEL_GFX, "ERROR: Font file '%s' refused: %s\n", name, R_FontRefusalText(refusal));
        return nullptr;
    }
    // The record, then the data: the glyphs stay 4-byte aligned behind it.
    uint8_t *block = (uint8_t *)Hunk_Alloc((int)sizeof(Font) + size - R_FONT_FILE_HEADER_SIZE);
    memcpy(block + sizeof(Font), file + R_FONT_FILE_HEADER_SIZE, (size_t)(size - R_FONT_FILE_HEADER_SIZE));
    // A file offset o lands at o + 8 in the block.
    const int shift = (int)sizeof(Font) - R_FONT_FILE_HEADER_SIZE;
    Font *font = (Font *)block;
    font->fontName = (const char *)block + nameOffset + shift;
    font->pixelHeight = pixelHeight;
    font->glyphCount = glyphCount;
    font->glyphs = (Glyph *)(block + sizeof(Font));
    const char *materialName = (const char *)block + materialOffset + shift;
    font->material = Material_Register(materialName[0] ? materialName : "$default", imageTrack);
    char glowName[256];
    snprintf(glowName, sizeof(glowName), "%s_glow", materialName[0] ? materialName : "$default");
    font->glowMaterial = Material_Register(glowName, imageTrack);
    return font;
}

Font *R_LoadFont(const char *name, int imageTrack)
{
    void *data = nullptr;
    const int size = s_readFontFile(name, &data);
    if (size < 0)
    {
        if (size == -2)
            Com_PrintError(CON_CHANNEL_GFX, "ERROR: Couldn't find font in zqd files or localized directories '%s'\n",
                           name);
        else
            Com_PrintError(CON_CHANNEL_GFX, "ERROR: Couldn't find font '%s'\n", name);
        return nullptr;
    }
    Font *font = R_LoadFontFromBuffer(data, size, name, imageTrack);
    s_freeFontFile(data);
    return font;
}

void R_SetFontFileSource(FontFileReadFn read, FontFileFreeFn release)
{
    s_readFontFile = read && release ? read : ReadFontFile;
    s_freeFontFile = read && release ? release : FS_FreeFile;
}

Font *R_RegisterFont(const char *name, int imageTrack)
{
    if (Font *font = FindRegistered(name))
        return font;
    if (s_fontCount >= R_MAX_FONTS)
        Com_Error(ERR_DROP, "R_RegisterFont: Too many fonts registered already.\n");
    Font *font = R_LoadFont(name, imageTrack);
    if (!font)
        Com_Error(ERR_DROP, "R_RegisterFont: Error while reading font '%s'", name);
    s_fonts[s_fontCount++] = font;
    return font;
}

Font *R_RegisterFontFast(const char *name)
{
    Font *font = (Font *)DB_FindAssetHeader(ASSET_TYPE_FONT, name).data;
    if (!font)
        return nullptr;
    const FontRefusal refusal = R_CheckFontGlyphs(font->glyphs, font->glyphCount);
    if (refusal != R_FONT_OK)
    {
        Com_PrintError(CON_CHANNEL_GFX, "ERROR: Font '%s' refused: %s\n", name, R_FontRefusalText(refusal));
        return nullptr;
    }
    return font;
}

const Glyph *R_GetGlyph(int letter, const Font *font)
{
    if (letter >= 32 && letter < 32 + R_FONT_FIXED_GLYPHS)
        return &font->glyphs[letter - 32];
    int low = R_FONT_FIXED_GLYPHS;
    int high = font->glyphCount - 1;
    while (low <= high)
    {
        const int mid = low + (high - low) / 2;
        const int found = font->glyphs[mid].letter;
        if (found == letter)
            return &font->glyphs[mid];
        if (found < letter)
            low = mid + 1;
        else
            high = mid - 1;
    }
    return &font->glyphs[R_FONT_DOT_GLYPH];
}

int R_RegisteredFontCount()
{
    return s_fontCount;
}

Font *R_RegisteredFont(int index)
{
    return index >= 0 && index < s_fontCount ? s_fonts[index] : nullptr;
}

void R_ClearRegisteredFonts()
{
    memset(s_fonts, 0, sizeof(s_fonts));
    s_fontCount = 0;
    s_devFont = nullptr;
}

// With fast files the developer font is the zones' asset; a zone set that
// does not carry it is reported (the lookup would hand back the empty
// default font) and debug text has no font to draw with.
void R_RegisterDevFont()
{
    if (useFastFile && useFastFile->current.enabled)
    {
        if (DB_IsDefaultAsset(ASSET_TYPE_FONT, R_DEV_FONT_NAME))
        {
            Com_PrintWarning(CON_CHANNEL_GFX, "WARNING: no zone holds the developer font '%s'\n", R_DEV_FONT_NAME);
            s_devFont = nullptr;
            return;
        }
        s_devFont = R_RegisterFontFast(R_DEV_FONT_NAME);
        return;
    }
    s_devFont = R_RegisterFont(R_DEV_FONT_NAME, 0);
}

Font *R_GetDevFont()
{
    return s_devFont;
}
