// The writers of the text commands (ids 13 and 14): the command's fields from
// the style and the effect arguments, the text copied behind the record.
#include "renderer/font/r_font_local.h"

#include <string.h>

#include "renderer/r_backend_local.h"

namespace
{
enum
{
    // The largest multiple of four that fits the 16-bit count. Because of that, rounding a record
    // up to four bytes can reach 0xFFFC but never 0x10000, which the header would store as 0.
    TEXT_CMD_MAX_BYTES = 0xFFFC,    // the header's byte count is 16 bits
};

uint32_t PackColor(const float *color)
{
    return R_PackColorBgra(color);
}

// A style not named here, the plain one included, sets no flags.
int FlagsOfStyle(int style)
{
    switch (style)
    {
    case R_TEXT_STYLE_SHADOWED:
        return R_TEXT_FLAG_SHADOW;
    case R_TEXT_STYLE_SHADOWED_MORE:
        // Both bits are needed: DrawPass draws a shadow only for R_TEXT_FLAG_SHADOW, and
        // R_TEXT_FLAG_SHADOW_MORE merely moves it from one pixel away to two.
        return R_TEXT_FLAG_SHADOW | R_TEXT_FLAG_SHADOW_MORE;
    case R_TEXT_STYLE_MONOSPACE:
        return R_TEXT_FLAG_MONOSPACE;
    default:
        return 0;
    }
}

// A text command holding the text (cut where the byte count would overflow),
// or null when the list is full. An empty text writes nothing unless allowed.
GfxCmdDrawText2D *NewTextCmd(const char *text, bool allowEmpty)
{
    // Null counts as an empty text, so a cursor can still be drawn for it.
    if (!text)
        text = "";
    if (!*text && !allowEmpty)
        return nullptr;
    size_t length = strlen(text);
    // What is left for the text after the fixed fields and the terminating NUL.
    const size_t room = TEXT_CMD_MAX_BYTES - offsetof(GfxCmdDrawText2D, text) - 1;
    if (length > room)
        length = room;
    // Fixed fields, text and NUL, rounded up to a multiple of four: 101 bytes become (101 + 3) &
    // ~3 = 104. The back end steps from command to command by this count.
    const int byteCount = (int)((offsetof(GfxCmdDrawText2D, text) + length + 1 + 3) & ~(size_t)3);
    GfxCmdDrawText2D *cmd = (GfxCmdDrawText2D *)R_GetCommandBuffer(byteCount);
    if (!cmd)
        return nullptr;
    // The writers set just the fields their effect uses, while RB_DrawTextCmd reads the cursor,
    // glow and effect fields of every 2-D command, so those must start at zero. The header lies in
    // the cleared range and is therefore filled in afterwards.
    memset((void *)cmd, 0, offsetof(GfxCmdDrawText2D, text));
    cmd->header.id = RC_DRAW_TEXT_2D;
    cmd->header.byteCount = (uint16_t)byteCount;
    memcpy(cmd->text, text, length);
    // Writes the NUL and the padding, one to four bytes in all, so that no stale buffer contents
    // stay in the record.
    memset(cmd->text + length, 0, (size_t)byteCount - offsetof(GfxCmdDrawText2D, text) - length);
    return cmd;
}

// The common part of the 2-D writers. The returned record lets the caller add its effect; null
// means there is nothing to add to, because the text was empty or the list was full. The rotation
// is in degrees, which RB_DrawTextCmd turns into radians.
GfxCmdDrawText2D *WriteText(const char *text, int maxChars, Font *font, float x, float y, float xScale,
                            float yScale, float rotation, const float *color, int style, bool allowEmpty)
{
    GfxCmdDrawText2D *cmd = NewTextCmd(text, allowEmpty);
    if (!cmd)
        return nullptr;
    cmd->x = x;
    cmd->y = y;
    cmd->rotation = rotation;
    cmd->font = font;
    cmd->xScale = xScale;
    cmd->yScale = yScale;
    cmd->color = PackColor(color);
    cmd->maxChars = maxChars;
    // This assigns the flags, so effects have to be or-ed in after WriteText returns.
    cmd->renderFlags = FlagsOfStyle(style);
    return cmd;
}

// Leaves the command without a glow when there is no glow colour or its alpha is zero, which
// spares the back end the second pass.
void ApplyGlowColor(GfxCmdDrawText2D *cmd, const float *color, const float *glowColor)
{
    if (!glowColor || glowColor[3] == 0.0f)
        return;
    // A text without a colour counts as opaque here.
    const float textAlpha = color ? color[3] : 1.0f;
    // The glow is dimmed to a tenth and its alpha follows the text's: a glow of red 1.0 and alpha
    // 0.5 on a text of alpha 0.5 becomes red 0.1 and alpha 0.25.
    const float glow[4] = {0.1f * glowColor[0], 0.1f * glowColor[1], 0.1f * glowColor[2], glowColor[3] * textAlpha};
    // The first flag asks for the glow pass; the second makes that pass use this colour instead of
    // one derived from the text colour.
    cmd->renderFlags |= R_TEXT_FLAG_GLOW | R_TEXT_FLAG_GLOW_COLOR;
    cmd->glowColor = R_PackColorBgra(glow);
}

// The birth time is a point on the clock of RB_TextEffectTime. The decay start is counted from the
// birth, not from that clock's zero, and the other two are lengths of time.
void SetTimes(GfxCmdDrawText2D *cmd, int fxBirthTime, int fxLetterTime, int fxDecayStartTime, int fxDecayDuration)
{
    cmd->fxBirthTime = fxBirthTime;
    cmd->fxLetterTime = fxLetterTime;
    cmd->fxDecayStartTime = fxDecayStartTime;
    cmd->fxDecayDuration = fxDecayDuration;
}

// charCount characters of a ring from firstChar, terminated; null when
// there are none.
struct RingCopy
{
    // Owned by this object; it stays null when there is nothing to copy, which callers test before
    // writing a command.
    char *text = nullptr;
    RingCopy(const char *ring, int ringSize, int firstChar, int charCount)
    {
        if (!ring || ringSize <= 0 || charCount <= 0)
            return;
        // No command can hold more than this, so a larger count would just allocate memory that
        // NewTextCmd cuts off again.
        if (charCount > TEXT_CMD_MAX_BYTES)
            charCount = TEXT_CMD_MAX_BYTES;
        text = new char[charCount + 1];
        // The remainder of a negative number is negative in C++, hence the second step: firstChar
        // -3 in a ring of 16 gives -3, then 13.
        int from = ((firstChar % ringSize) + ringSize) % ringSize;
        // A count above the ring's size goes round again and repeats characters. A NUL inside the
        // ring is copied too and ends the text there, since NewTextCmd measures with strlen.
        for (int i = 0; i < charCount; ++i)
        {
            text[i] = ring[from];
            if (++from == ringSize)
                from = 0;
        }
        text[charCount] = 0;
    }
    // Freeing at the end of the caller's scope is early enough, because NewTextCmd has copied the
    // text into the command by then.
    ~RingCopy() { delete[] text; }
    // A copied object would delete the same array a second time.
    RingCopy(const RingCopy &) = delete;
    RingCopy &operator=(const RingCopy &) = delete;
};
} // namespace

void R_AddCmdDrawText(const char *text, int maxChars, Font *font, float x, float y, float xScale, float yScale,
                      float rotation, const float *color, int style)
{
    WriteText(text, maxChars, font, x, y, xScale, yScale, rotation, color, style, false);
}

// A negative cursorPos means no cursor, and the text is written as a plain one.
void R_AddCmdDrawTextWithCursor(const char *text, int maxChars, Font *font, float x, float y, float xScale,
                                float yScale, float rotation, const float *color, int style, int cursorPos,
                                char cursorChar)
{
    GfxCmdDrawText2D *cmd =
        WriteText(text, maxChars, font, x, y, xScale, yScale, rotation, color, style, cursorPos >= 0);
    if (cmd && cursorPos >= 0)
    {
        cmd->renderFlags |= R_TEXT_FLAG_CURSOR;
        cmd->cursorPos = cursorPos;
        cmd->cursorChar = (uint8_t)cursorChar;
    }
}

void R_AddCmdDrawTextWithEffects(const char *text, int maxChars, Font *font, float x, float y, float xScale,
                                 float yScale, const float *color, int style, Material *fxMaterial,
                                 Material *fxMaterialGlow, int fxBirthTime, int fxLetterTime, int fxDecayStartTime,
                                 int fxDecayDuration)
{
    GfxCmdDrawText2D *cmd = WriteText(text, maxChars, font, x, y, xScale, yScale, 0.0f, color, style, false);
    // The effect is applied whole or not at all: without both materials, or with a birth time of
    // 0, the text is drawn steadily.
    if (cmd && fxMaterial && fxMaterialGlow && fxBirthTime)
    {
        cmd->renderFlags |= R_TEXT_FLAG_PULSE | R_TEXT_FLAG_PADDED;
        cmd->letterSpacing = 0.0f;
        SetTimes(cmd, fxBirthTime, fxLetterTime, fxDecayStartTime, fxDecayDuration);
        cmd->fxMaterial = fxMaterial;
        cmd->fxMaterialGlow = fxMaterialGlow;
    }
}

// There is no character limit here, so the whole text that fits the command is drawn.
void R_AddCmdDrawTextWithGlow(const char *text, Font *font, float x, float y, float xScale, float yScale,
                              const float *color, int style, const float *glowColor, bool extra)
{
    GfxCmdDrawText2D *cmd =
        WriteText(text, R_TEXT_ALL_CHARS, font, x, y, xScale, yScale, 0.0f, color, style, false);
    if (!cmd)
        return;
    // Highlighting is set even without a glow colour: it changes the tint of ^2 text and, when a
    // glow pass runs, restricts the glow to that text.
    cmd->renderFlags |= R_TEXT_FLAG_HIGHLIGHT | (extra ? R_TEXT_FLAG_EXTRA : 0);
    ApplyGlowColor(cmd, color, glowColor);
}

void R_AddCmdDrawRingText(const char *ring, int ringSize, int firstChar, int charCount, Font *font, float x, float y,
                          float xScale, float yScale, const float *color, int style)
{
    // The ring may wrap in the middle of the text, while the command needs one terminated string,
    // so it is unrolled first.
    RingCopy copy(ring, ringSize, firstChar, charCount);
    if (copy.text)
        WriteText(copy.text, R_TEXT_ALL_CHARS, font, x, y, xScale, yScale, 0.0f, color, style, false);
}

void R_AddCmdDrawRingTextTypewriter(const char *ring, int ringSize, int firstChar, int charCount, Font *font, float x,
                                    float y, float xScale, float yScale, const float *color, int style,
                                    int fxBirthTime, int fxLetterTime, int fxDecayStartTime, int fxDecayDuration)
{
    RingCopy copy(ring, ringSize, firstChar, charCount);
    if (!copy.text)
        return;
    GfxCmdDrawText2D *cmd =
        WriteText(copy.text, R_TEXT_ALL_CHARS, font, x, y, xScale, yScale, 0.0f, color, style, false);
    if (!cmd)
        return;
    cmd->renderFlags |= R_TEXT_FLAG_PULSE | R_TEXT_FLAG_PADDED;
    // Together with R_TEXT_FLAG_PADDED this adds one pixel, times xScale, after a drawn character.
    cmd->letterSpacing = 1.0f;
    SetTimes(cmd, fxBirthTime, fxLetterTime, fxDecayStartTime, fxDecayDuration);
}

void R_AddCmdDrawRingTextGlow(const char *ring, int ringSize, int firstChar, int charCount, Font *font, float x,
                              float y, float xScale, float yScale, const float *color, int style,
                              const float *glowColor)
{
    RingCopy copy(ring, ringSize, firstChar, charCount);
    if (!copy.text)
        return;
    GfxCmdDrawText2D *cmd =
        WriteText(copy.text, R_TEXT_ALL_CHARS, font, x, y, xScale, yScale, 0.0f, color, style, false);
    if (!cmd)
        return;
    cmd->renderFlags |= R_TEXT_FLAG_HIGHLIGHT;
    // With a null glow colour the ^2 tint of the highlight stays, but no glow pass is asked for.
    ApplyGlowColor(cmd, color, glowColor);
}

void R_AddCmdDrawRingTextDecode(const char *ring, int ringSize, int firstChar, int charCount, Font *font, float x,
                                float y, float xScale, float yScale, const float *color, int style,
                                const float *glowColor, int fxBirthTime, int fxLetterTime, int fxDecayStartTime,
                                int fxDecayDuration, Material *fxMaterial, Material *fxMaterialGlow)
{
    RingCopy copy(ring, ringSize, firstChar, charCount);
    if (!copy.text)
        return;
    GfxCmdDrawText2D *cmd =
        WriteText(copy.text, R_TEXT_ALL_CHARS, font, x, y, xScale, yScale, 0.0f, color, style, false);
    if (!cmd)
        return;
    // The glow does not depend on the effect below and stays when that is left out. Highlighting
    // is not set, so the glow covers all the text and not just its ^2 parts.
    ApplyGlowColor(cmd, color, glowColor);
    if (fxMaterial && fxMaterialGlow && fxBirthTime)
    {
        // Decoding reveals the text letter by letter, with a changing random character in the
        // place of the next one. A letterSpacing of 0 makes the padding add nothing.
        cmd->renderFlags |= R_TEXT_FLAG_DECODE | R_TEXT_FLAG_PADDED;
        cmd->letterSpacing = 0.0f;
        SetTimes(cmd, fxBirthTime, fxLetterTime, fxDecayStartTime, fxDecayDuration);
        cmd->fxMaterial = fxMaterial;
        cmd->fxMaterialGlow = fxMaterialGlow;
    }
}

// The two directions are the world-space steps for one font pixel along the line and down the
// glyph, so their lengths set the text's size.
void R_AddCmdDrawText3D(const char *text, Font *font, const float origin[3], const float xDirection[3],
                        const float yDirection[3], const float *color)
{
    if (!text || !*text)
        return;
    size_t length = strlen(text);
    // The 3-D record has fixed fields of its own, so the room is worked out from its own text
    // offset.
    const size_t room = TEXT_CMD_MAX_BYTES - offsetof(GfxCmdDrawText3D, text) - 1;
    if (length > room)
        length = room;
    const int byteCount = (int)((offsetof(GfxCmdDrawText3D, text) + length + 1 + 3) & ~(size_t)3);
    GfxCmdDrawText3D *cmd = (GfxCmdDrawText3D *)R_GetCommandBuffer(byteCount);
    if (!cmd)
        return;
    cmd->header.id = RC_DRAW_TEXT_3D;
    cmd->header.byteCount = (uint16_t)byteCount;
    // The record is not cleared first; a field added to it must be set here as well.
    for (int i = 0; i < 3; ++i)
    {
        cmd->origin[i] = origin[i];
        cmd->xDir[i] = xDirection[i];
        cmd->yDir[i] = yDirection[i];
    }
    cmd->font = font;
    cmd->color = PackColor(color);
    memcpy(cmd->text, text, length);
    memset(cmd->text + length, 0, (size_t)byteCount - offsetof(GfxCmdDrawText3D, text) - length);
}
