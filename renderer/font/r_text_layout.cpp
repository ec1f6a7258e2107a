// Text measurement and line breaking for layout, and the inline image
// escape: its size, its material (an index into the material registry,
// checked on use) and the filter that keeps it out of text from outside.
#include "renderer/font/r_font_local.h"

#include <ctype.h>
#include <string.h>

#include "renderer/material/r_material_local.h"

namespace
{
enum
{
    // Bounds the search for a paragraph's start, so a long text without newlines is not walked
    // back to its beginning on every call.
    PARAGRAPH_LOOK_BACK = 1024,
    ESCAPE_INDEX_BITS = 7,          // per byte; bit 7 is always set, so no byte is NUL
};

bool IsBreakSpace(int letter)
{
    // isspace is defined just for values of an unsigned char and EOF, so larger character codes
    // are kept away from it.
    return letter < 256 && isspace(letter);
}

int EscapeSize(int code, const Font *font)
{
    // A code counts 32nds of the font height above 16, and the added 16 rounds to the nearest
    // pixel. For a font 24 high, code 48 gives (24 * 32 + 16) / 32 = 24 and code 32 gives 12; code
    // 16 gives 0.
    return (font->pixelHeight * (code - 16) + 16) / 32;
}

// The first line of a text from lineStart: where it ends, by the rules of
// R_TextLineWrapPosition. maxChars counts bytes.
const char *WrapLine(const char *text, int maxChars, int maxWidth, const Font *font, float scale)
{
    int width = 0;
    const char *breakAt = nullptr;
    const char *pos = text;
    while (*pos)
    {
        const char *at = pos;
        if (*pos == '\r')
        {
            // A carriage return starts the width again without ending the line.
            width = 0;
            ++pos;
        }
        else if (*pos == '\n')
        {
            // The newline belongs to the line it ends, so the next line starts behind it.
            return pos + 1;
        }
        else if (R_IsColorCode(pos))
        {
            // A colour code takes no width, but its two bytes count against maxChars.
            pos += 2;
        }
        else if (R_IsTextImageEscape(pos))
        {
            width += R_TextImageEscapeWidth(pos, font);
            // An image may move to the next line as a whole. One at the very start is no break
            // place, since breaking there would return the start itself and the caller would not
            // get on.
            if (at != text)
                breakAt = at;
            pos += R_TEXT_ESCAPE_SIZE;
        }
        else
        {
            const int letter = R_ReadTextCharacter(&pos);
            width += R_GetGlyph(letter, font)->dx;
            // The break lies behind the space, which therefore stays at the end of the upper line.
            if (IsBreakSpace(letter) && at != text)
                breakAt = pos;
        }
        // With glyphs 10 wide, scale 1 and maxWidth 100, "hello world" reaches 110 at the 'd' and
        // breaks before "world". Without a break place the width is ignored, so an overlong word
        // runs on whole up to the next one.
        if (breakAt && (float)width * scale > (float)maxWidth)
            return breakAt;
        if (pos - text > maxChars)
            return breakAt ? breakAt : pos;
    }
    if (pos - text < maxChars)
        return pos;
    return breakAt ? breakAt : pos;
}
} // namespace

bool R_IsTextImageEscape(const char *text)
{
    if (text[0] != '^' || (text[1] != 1 && text[1] != 2))
        return false;
    // Stops at the first NUL, so no byte behind the end of the text is read.
    for (int i = 2; i < R_TEXT_ESCAPE_SIZE; ++i)
    {
        if (!text[i])
            return false;
    }
    return true;
}

int R_TextImageEscapeWidth(const char *escape, const Font *font)
{
    // Read as unsigned, because codes from 128 on would come out negative where char is signed.
    return EscapeSize((uint8_t)escape[2], font);
}

int R_TextImageEscapeHeight(const char *escape, const Font *font)
{
    return EscapeSize((uint8_t)escape[3], font);
}

Material *R_TextImageEscapeMaterial(const char *escape)
{
    int index = 0;
    for (int i = 0; i < 4; ++i)
    {
        const uint8_t part = (uint8_t)escape[4 + i];
        if (!(part & 0x80))
            return nullptr;
        // The lowest seven bits come first, and four parts give 28 bits, so the index cannot turn
        // negative.
        index |= (part & 0x7F) << (ESCAPE_INDEX_BITS * i);
    }
    return Material_RegisteredAt(index);
}

int R_WriteTextImageEscape(char out[8], int kind, int widthCode, int heightCode, const Material *material)
{
    // A linear search through the registry. A material that is not found leaves the index at the
    // count, one past the last entry.
    int index = 0;
    const int count = Material_RegisteredCount();
    while (index < count && Material_RegisteredAt(index) != material)
        ++index;
    out[0] = '^';
    // Any kind other than 2 is written as 1.
    out[1] = (char)(kind == 2 ? 2 : 1);
    // Codes of 0 would end the text inside the escape.
    out[2] = (char)(widthCode > 0 && widthCode < 256 ? widthCode : 1);
    out[3] = (char)(heightCode > 0 && heightCode < 256 ? heightCode : 1);
    // Index 300 is 2 * 128 + 44, so its bytes are 0xAC, 0x82, 0x80, 0x80. No NUL is added after
    // the eight bytes; the caller has to end the text.
    for (int i = 0; i < 4; ++i)
        out[4 + i] = (char)(0x80 | ((index >> (ESCAPE_INDEX_BITS * i)) & 0x7F));
    return R_TEXT_ESCAPE_SIZE;
}

char *R_DropTextImageEscapes(char *text)
{
    if (!text)
        return text;
    char *out = text;
    for (const char *in = text; *in; ++in)
    {
        if (in[0] == '^' && (in[1] == 1 || in[1] == 2))
            continue;
        *out++ = *in;
    }
    *out = 0;
    return text;
}

// Gives the width of the widest line in unscaled font pixels.
int R_MeasureTextWidth(const char *text, int maxChars, const Font *font)
{
    if (!text || !font)
        return 0;
    // Zero or less means no limit.
    if (maxChars <= 0)
        maxChars = R_TEXT_ALL_CHARS;
    int widest = 0;
    int width = 0;
    int counted = 0;
    const char *pos = text;
    while (*pos && counted < maxChars)
    {
        if (R_IsColorCode(pos))
        {
            pos += 2;
            continue;
        }
        const int letter = R_ReadTextCharacter(&pos);
        // Line breaks count against maxChars, while colour codes, skipped above, do not.
        ++counted;
        if (letter == '\n' || letter == '\r')
        {
            width = 0;
            continue;
        }
        width += R_GetGlyph(letter, font)->dx;
        // Checked at every glyph, so the last line needs no line break to be counted.
        if (width > widest)
            widest = width;
    }
    return widest;
}

int R_TextWidth(const char *text, int maxChars, const Font *font)
{
    return R_MeasureTextWidth(text, maxChars, font);
}

const char *R_TextLineWrapPosition(const char *text, int maxChars, int maxWidth, const Font *font, float scale)
{
    if (!text || !font)
        return text;
    return WrapLine(text, maxChars, maxWidth, font, scale);
}

// The paragraph is laid out forward with the same line breaks, so that
// scrolling back lands on the starts the forward layout made.
const char *R_TextLineStartBackward(const char *textStart, const char *position, int maxWidth, const Font *font,
                                    float scale)
{
    if (!textStart || !position || !font || position <= textStart)
        return position;
    const char *start = position;
    // Steps over the newlines right before the position to reach the text above them; the forward
    // layout below still stops at blank lines. In "a\n\nb", going back from the 'b' gives the
    // blank line at offset 2.
    while (start > textStart && start[-1] == '\n')
        --start;
    for (int i = 0; i < PARAGRAPH_LOOK_BACK && start > textStart && start[-1] != '\n'; ++i)
        --start;
    if (start == position)
        return position;
    const char *lineStart = start;
    for (;;)
    {
        const char *lineEnd = WrapLine(lineStart, R_TEXT_ALL_CHARS, maxWidth, font, scale);
        // The line that reaches the position is the one before it: with lines starting at 0, 20
        // and 40, position 40 gives 20. The second test ends the loop if a line makes no progress.
        if (lineEnd >= position || lineEnd <= lineStart)
            return lineStart;
        lineStart = lineEnd;
    }
}

int R_MeasureRingTextWidth(int start, int end, const char *ringText, int ringSize, const Font *font)
{
    // The size must be a power of two because the mask below replaces a division; other sizes
    // measure as 0.
    if (!ringText || !font || ringSize <= 0 || (ringSize & (ringSize - 1)))
        return 0;
    const int mask = ringSize - 1;
    int width = 0;
    // Start and end are running counters and need not lie inside the ring: 250 to 260 in a ring of
    // 256 reads places 250 to 255, then 0 to 3.
    int index = start;
    while (index < end)
    {
        const char c = ringText[index & mask];
        if (!c)
            break;
        char escape[R_TEXT_ESCAPE_SIZE];
        // A code may lie across the ring's wrap, so its bytes are lined up here for the two tests.
        // Places from the end on read as NUL, which keeps an escape cut off by the end from
        // counting as whole.
        for (int i = 0; i < R_TEXT_ESCAPE_SIZE; ++i)
            escape[i] = index + i < end ? ringText[(index + i) & mask] : 0;
        if (R_IsColorCode(escape))
        {
            index += 2;
            continue;
        }
        if (R_IsTextImageEscape(escape))
        {
            width += R_TextImageEscapeWidth(escape, font);
            index += R_TEXT_ESCAPE_SIZE;
            continue;
        }
        width += R_GetGlyph((uint8_t)c, font)->dx;
        ++index;
    }
    return width;
}
