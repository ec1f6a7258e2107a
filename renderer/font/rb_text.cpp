// The back end's text drawing: colour codes, inline images, shadow, glow,
// the cursor and the letter effects (pulse fade, typewriter, decoding
// letters), each glyph a turned quad of the 2-D batch.
#include "renderer/font/r_font_local.h"

#include <math.h>
#include <string.h>

#include "core/core.h"
#include "renderer/backend/rb_draw_local.h"
#include "renderer/r_backend_local.h"

namespace
{
TextQuadSink s_quadSink;
TextQuad3DSink s_quad3DSink;
// Must start negative, since 0 is a valid fixed time that would stop the clock.
int s_fixedEffectTime = -1;
int s_fixedCursorClock = -1;

const char kDecodeLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz1234567890";

enum
{
    // 26 capitals, 26 small letters and 10 digits, without the NUL. It must be changed along with
    // the string, which it indexes.
    DECODE_LETTER_COUNT = 62,
    // Bit 8 of a millisecond clock, so the cursor shows for 256 ms and hides for 256 ms: visible
    // at 200, hidden at 300, visible again at 520.
    CURSOR_HIDDEN_BIT = 0x100,
};

// A 3-D text quad in the 2-D batch (under the 3-D projection the text set up).
void AddQuad3D(Material *material, const float corners[4][3], float s0, float t0, float s1, float t1,
               uint32_t color)
{
    if (!material)
        return;
    // A batch has one material and technique, so a change of either closes what is pending before
    // a new surface begins.
    if (gfxCmdBufState.material != material || gfxCmdBufState.techType != TECHNIQUE_UNLIT)
    {
        RB_EndTessSurfaceIfPending();
        RB_BeginSurface(material, TECHNIQUE_UNLIT);
    }
    // The quad must fit whole. When the batch is full it is closed and goes on with the same
    // material.
    if (tess.vertexCount + 4 > R_TESS_VERTEX_LIMIT || tess.indexCount + 6 > R_TESS_INDEX_LIMIT)
    {
        RB_EndTessSurface();
        RB_BeginSurface(material, TECHNIQUE_UNLIT);
    }
    const float st[4][2] = {{s0, t0}, {s1, t0}, {s1, t1}, {s0, t1}};
    // Taken after the surface changes above, because the indices must point to where the four
    // vertices really land.
    const int v = tess.vertexCount;
    for (int i = 0; i < 4; ++i)
    {
        GfxVertex &vertex = tess.verts[tess.vertexCount++];
        vertex.xyzw[0] = corners[i][0];
        vertex.xyzw[1] = corners[i][1];
        vertex.xyzw[2] = corners[i][2];
        vertex.xyzw[3] = 1.0f;
        vertex.color = color;
        vertex.texCoord[0] = st[i][0];
        vertex.texCoord[1] = st[i][1];
        vertex.normal = R_PACKED_NORMAL_2D;
    }
    // Two triangles, 3-0-2 and 2-0-1, sharing the diagonal from corner 0 to corner 2. This relies
    // on the corners running around the quad in the order RB_DrawText3D builds them.
    static const int order[6] = {3, 0, 2, 2, 0, 1};
    for (int k : order)
        tess.indices[tess.indexCount++] = (uint16_t)(v + k);
}

// Packed colours are bytes blue, green, red, alpha.
uint32_t MakeColor(int r, int g, int b, int a)
{
    return (uint32_t)b | ((uint32_t)g << 8) | ((uint32_t)r << 16) | ((uint32_t)a << 24);
}

int AlphaOf(uint32_t color)
{
    return (int)(color >> 24);
}

uint32_t WithAlpha(uint32_t color, int alpha)
{
    return (color & 0x00FFFFFF) | ((uint32_t)alpha << 24);
}

// Characters drawn in white with the text's alpha, so neither the text colour nor a colour code
// tints them. The line breaks 10 and 13 lie outside these ranges.
bool IsIconLetter(int letter)
{
    return (letter >= 1 && letter <= 6) || (letter >= 14 && letter <= 23) || (letter >= 28 && letter <= 31) ||
           letter == 188 || letter == 189;
}

// The colour of a team dvar's bytes; white when the dvar does not exist.
uint32_t TeamColor(const char *dvarName, int alpha)
{
    const Dvar *dvar = Dvar_FindVar(dvarName);
    // A dvar of another type gives white too, as its value holds no colour bytes.
    if (!dvar || dvar->type != DVAR_TYPE_COLOR)
        return MakeColor(255, 255, 255, alpha);
    const uint8_t *rgb = dvar->current.color;
    return MakeColor(rgb[0], rgb[1], rgb[2], alpha);
}

// The new colour keeps the alpha of the text colour passed in. Any code clears the highlight
// first, so highlighted text runs from a ^2 to the next colour code.
uint32_t CodeColor(int digit, uint32_t textColor, bool highlightMode, bool *highlighted)
{
    const int alpha = AlphaOf(textColor);
    *highlighted = false;
    switch (digit)
    {
    case 0:
        return MakeColor(0, 0, 0, alpha);
    case 1:
        return MakeColor(255, 51, 51, alpha);
    case 2:
        if (highlightMode)
        {
            *highlighted = true;
            // Highlighted text is slightly more transparent: alpha 255 becomes 220.
            return MakeColor(230, 255, 230, alpha * 220 / 255);
        }
        return MakeColor(0, 255, 0, alpha);
    case 3:
        return MakeColor(255, 255, 0, alpha);
    case 4:
        return MakeColor(0, 0, 255, alpha);
    case 5:
        return MakeColor(0, 255, 255, alpha);
    case 6:
        return MakeColor(238, 192, 98, alpha);
    case 8:
        return TeamColor("g_TeamColor_Allies", alpha);
    case 9:
        return TeamColor("g_TeamColor_Axis", alpha);
    // This is digit 7, which returns to the text's own colour.
    default:
        return textColor;
    }
}

// Counts without colour codes and line breaks, so that these take no time of their own when
// letters are revealed one by one.
int PrintableLength(const char *text)
{
    int count = 0;
    while (*text)
    {
        if (R_IsColorCode(text))
        {
            text += 2;
            continue;
        }
        const int letter = R_ReadTextCharacter(&text);
        if (letter != '\n' && letter != '\r')
            ++count;
    }
    return count;
}

// A linear congruential step whose overflow wraps, as unsigned arithmetic does. The low bits of
// such a generator repeat quickly, so DrawPass takes its numbers from bit 16 up.
uint32_t NextSeed(uint32_t seed)
{
    return seed * 1103515245u + 12345u;
}

// What the letter effects decide for this frame.
struct LetterEffect
{
    bool hidden = false;
    // How many characters may show so far; DrawPass uses the smaller of this and maxChars.
    int shownChars = R_TEXT_ALL_CHARS;
    int decodeIndex = -1;           // the character drawn as a random one
    uint32_t seed = 0;
    bool fading = false;
    // How far the text is towards invisible, in milliseconds: 0 is full alpha and the decay
    // duration is fully transparent.
    int fade = 0;
};

// The same value always gives the same seed, so a decoded letter holds still between frames until
// the value changes.
uint32_t DecodeSeed(int value)
{
    return (uint32_t)-740551042 - 1029531031u * (uint32_t)value;
}

// Turns the effect times into one decision per frame, which both passes of RB_DrawText share.
// Without an effect flag the defaults show the whole text steadily.
LetterEffect SetUpLetterEffect(const char *text, const TextDrawParams *p)
{
    LetterEffect effect;
    const int flags = p->renderFlags;
    if (!(flags & (R_TEXT_FLAG_PULSE | R_TEXT_FLAG_TYPEWRITER | R_TEXT_FLAG_DECODE)))
        return effect;
    const int elapsed = RB_TextEffectTime() - p->fxBirthTime;
    const int decayStart = p->fxDecayStartTime;
    const int decayDuration = p->fxDecayDuration;
    // The decay start counts from the birth. With a start of 5000 and a duration of 400, the text
    // is gone once 5400 ms have passed.
    if (elapsed > decayStart + decayDuration)
    {
        effect.hidden = true;
        return effect;
    }
    if (flags & R_TEXT_FLAG_PULSE)
    {
        // Before its birth the text has not appeared yet. It fades in over
        // the decay duration, stays, and fades out from the decay start.
        if (elapsed < 0)
        {
            effect.hidden = true;
            return effect;
        }
        if (elapsed < decayDuration)
        {
            effect.fading = true;
            // Runs from the decay duration down to 0: with a duration of 400, 100 ms after the
            // birth gives 300, a quarter of the full alpha.
            effect.fade = decayDuration - elapsed;
        }
        // When fading in and fading out overlap, the stronger fade wins. With a start of 200 and a
        // duration of 400, 350 ms gives 50 for the way in and 150 for the way out, so 150 is used.
        if (elapsed > decayStart && (!effect.fading || elapsed - decayStart > effect.fade))
        {
            effect.fading = true;
            effect.fade = elapsed - decayStart;
        }
        // The pulse fades the whole text at once, so the letter-by-letter part below is never
        // reached with that flag.
        return effect;
    }
    int n = PrintableLength(text);
    if (p->maxChars < n)
        n = p->maxChars;
    const int letterTime = p->fxLetterTime;
    const bool decoding = (flags & R_TEXT_FLAG_DECODE) && !(flags & R_TEXT_FLAG_TYPEWRITER);
    // All letters are out, so just the final fade is left. A letter time of zero or less ends here
    // as well, which keeps it out of the division below.
    if (letterTime <= 0 || elapsed >= n * letterTime)
    {
        if (elapsed > decayStart)
        {
            effect.fading = true;
            effect.fade = elapsed - decayStart;
        }
        if (decoding)
            effect.seed = DecodeSeed(n + p->fxBirthTime);
        return effect;
    }
    // Before the birth no letter is finished. With a letter time of 100, 250 ms gives k = 2: two
    // letters are out and the third is being decoded.
    const int k = elapsed > 0 ? elapsed / letterTime : 0;
    effect.shownChars = k;
    if (decoding)
    {
        const int remainder = elapsed - k * letterTime;
        const int quarter = letterTime / 4;
        // Splits the letter's time into quarters: 50 ms into 100 is phase 2. Letter times below 4
        // have no whole quarter, so the milliseconds themselves are the phase.
        const int phase = quarter ? remainder / quarter : remainder;
        // The phase is part of the seed, so the random letter changes about four times before the
        // real one appears, and not with every frame.
        effect.seed = DecodeSeed(phase + n + k + p->fxBirthTime);
        effect.decodeIndex = k;
        // The letter being decoded shows as well, behind the k finished ones.
        effect.shownChars = k + 1;
    }
    return effect;
}

int FadedAlpha(int alpha, const LetterEffect &effect, int decayDuration)
{
    // The second test avoids dividing by a zero duration.
    if (!effect.fading || decayDuration <= 0)
        return alpha;
    if (effect.fade > decayDuration)
        return 255;
    // Alpha 200 with a fade of 100 out of 400 gives 0.75 * 200 = 150.
    return (int)lrintf((1.0f - (float)effect.fade / (float)decayDuration) * (float)alpha);
}

// A turned quad at (u, v) from the pen origin.
struct TextFrame
{
    float originX;
    float originY;
    float cosine;
    float sine;

    void Quad(Material *material, float u, float v, float w, float h, float s0, float t0, float s1, float t1,
              uint32_t color) const
    {
        // Turns the offset around the pen origin. At 90 degrees (cosine 0, sine 1), the offset
        // (10, 0) lands at (originX, originY + 10).
        const float x = originX + u * cosine - v * sine;
        const float y = originY + u * sine + v * cosine;
        if (s_quadSink)
            s_quadSink(material, x, y, w, h, s0, t0, s1, t1, cosine, sine, color);
        else
            RB_DrawStretchPicRotated(material, x, y, w, h, s0, t0, s1, t1, cosine, sine, color);
    }
};

// u and v are the pen's place; the glyph's own offset is scaled and added to it.
void DrawGlyph(const TextFrame &frame, Material *material, const Glyph *glyph, float u, float v, float xScale,
               float yScale, uint32_t color)
{
    frame.Quad(material, u + (float)glyph->x0 * xScale, v + (float)glyph->y0 * yScale,
               (float)glyph->pixelWidth * xScale, (float)glyph->pixelHeight * yScale, glyph->s0, glyph->t0,
               glyph->s1, glyph->t1, color);
}

void DrawCursor(const TextFrame &frame, const Font *font, const TextDrawParams *p, float u, float v,
                uint32_t color)
{
    if (RB_TextCursorClock() & CURSOR_HIDDEN_BIT)
        return;
    // The cast keeps characters above 127 from becoming negative glyph codes.
    const int letter = (uint8_t)p->cursorLetter;
    const Glyph *glyph = R_GetGlyph(letter, font);
    if (IsIconLetter(letter))
        color = WithAlpha(0x00FFFFFF, AlphaOf(color));
    // Unlike DrawGlyph, this leaves out the glyph's x0, so the cursor's quad starts exactly at the
    // pen.
    frame.Quad(font->material, u, v + (float)glyph->y0 * p->yScale, (float)glyph->pixelWidth * p->xScale,
               (float)glyph->pixelHeight * p->yScale, glyph->s0, glyph->t0, glyph->s1, glyph->t1, color);
}

// Walks the text once and draws either the letters or their glow. Both passes must advance the
// pen, the counters and the seed alike, or the glow would drift away from its letters.
void DrawPass(const char *text, const Font *font, const TextDrawParams *p, const TextFrame &frame,
              const LetterEffect &effect, bool glowPass)
{
    const int flags = p->renderFlags;
    const float xScale = p->xScale;
    const float yScale = p->yScale;
    const bool highlightMode = (flags & R_TEXT_FLAG_HIGHLIGHT) != 0;
    uint32_t color = p->color;
    bool highlighted = false;
    uint32_t seed = effect.seed;
    int charsLeft = p->maxChars < effect.shownChars ? p->maxChars : effect.shownChars;
    int charIndex = 0;
    float u = 0.0f;
    float v = 0.0f;
    const char *pos = text;
    while (*pos && charsLeft > 0)
    {
        if (R_IsColorCode(pos))
        {
            // Starts from the text's own colour and not from the current one, so the alpha loss of
            // a highlight does not carry over to later codes.
            color = CodeColor(pos[1] - '0', p->color, highlightMode, &highlighted);
            pos += 2;
            continue;
        }
        // Worked out anew for each character, as a colour code may have changed the alpha.
        const int charAlpha = FadedAlpha(AlphaOf(color), effect, p->fxDecayDuration);
        if (R_IsTextImageEscape(pos))
        {
            const int w = R_TextImageEscapeWidth(pos, font);
            const int h = R_TextImageEscapeHeight(pos, font);
            Material *material = R_TextImageEscapeMaterial(pos);
            const float width = (float)w * xScale;
            // The glow pass and an unknown material draw nothing, but the pen still moves by the
            // image's width below.
            if (!glowPass && material)
            {
                const float height = (float)h * yScale;
                // Centres the image in the line's height: an image 12 high in a font 24 high, at
                // scale 1, starts 6 below v.
                const float top = v + ((float)font->pixelHeight * yScale - height) * 0.5f;
                // Kind 2 is drawn mirrored by swapping the left and right texture coordinates.
                const bool mirrored = pos[1] == 2;
                frame.Quad(material, u, top, width, height, mirrored ? 1.0f : 0.0f, 0.0f, mirrored ? 0.0f : 1.0f,
                           1.0f, WithAlpha(0x00FFFFFF, charAlpha));
            }
            u += width;
            pos += R_TEXT_ESCAPE_SIZE;
            ++charIndex;
            --charsLeft;
            continue;
        }
        int letter = R_ReadTextCharacter(&pos);
        --charsLeft;
        if (letter == '\n')
        {
            u = 0.0f;
            // The next line lies one font height lower along the turned v axis, so turned text
            // keeps its line spacing.
            v += (float)font->pixelHeight * yScale;
            ++charIndex;
            continue;
        }
        if (letter == '\r')
        {
            u = 0.0f;
            ++charIndex;
            continue;
        }
        uint32_t drawColor = IsIconLetter(letter) ? 0x00FFFFFF : color;
        int alpha = charAlpha;
        const Glyph *glyph = nullptr;
        Material *material = glowPass ? font->glowMaterial : font->material;
        // The index is -1 when nothing is being decoded and then matches no character.
        if (charIndex == effect.decodeIndex)
        {
            seed = NextSeed(seed);
            letter = (uint8_t)kDecodeLetters[((seed >> 16) & 0x7FFF) % DECODE_LETTER_COUNT];
            // The letter still being decoded is dimmed to about three quarters: alpha 255 becomes
            // 192.
            alpha = alpha * 192 / 255;
            if ((seed >> 16) & 1)
            {
                // A fresh number is needed. The bit just tested is also the lowest bit of the
                // cell, so the old seed would give odd cells only.
                seed = NextSeed(seed);
                const int cell = (int)(((seed >> 16) & 0x7FFF) & 15);
                // The cell takes the size, offset and advance of the font's 'O'.
                const Glyph *metrics = R_GetGlyph('O', font);
                Material *cellMaterial = glowPass ? p->fxMaterialGlow : p->fxMaterial;
                if (cellMaterial)
                {
                    // A copy, because just the texture coordinates change and the font's own glyph
                    // must stay as it is.
                    Glyph cellGlyph = *metrics;
                    // The material is a row of 16 cells: cell 5 covers 0.3125 to 0.375.
                    cellGlyph.s0 = (float)cell / 16.0f;
                    cellGlyph.t0 = 0.0f;
                    cellGlyph.s1 = cellGlyph.s0 + 0.0625f;
                    cellGlyph.t1 = 1.0f;
                    DrawGlyph(frame, cellMaterial, &cellGlyph, u, v, xScale, yScale, WithAlpha(drawColor, alpha));
                }
                // The advance below reads the glyph, so it has to be set even when the cell had no
                // material. The letter of -1 then skips the ordinary drawing.
                glyph = metrics;
                letter = -1;
            }
        }
        if (letter >= 0)
        {
            glyph = R_GetGlyph(letter, font);
            if (!glowPass)
            {
                // Drawn before the letter, so that the letter covers it. The offset is not scaled,
                // so small and large text have equally distant shadows.
                if (flags & R_TEXT_FLAG_SHADOW)
                {
                    const float offset = (flags & R_TEXT_FLAG_SHADOW_MORE) ? 2.0f : 1.0f;
                    DrawGlyph(frame, material, glyph, u + offset, v + offset, xScale, yScale,
                              WithAlpha(0, alpha));
                }
                DrawGlyph(frame, material, glyph, u, v, xScale, yScale, WithAlpha(drawColor, alpha));
            }
            else if (!highlightMode || highlighted)
            {
                // Without a glow colour of its own, the glow is 6% of the current text colour: 255
                // becomes 15.
                const uint32_t glowColor =
                    (flags & R_TEXT_FLAG_GLOW_COLOR)
                        ? p->glowColor
                        : MakeColor((int)(((color >> 16) & 0xFF) * 0.06f), (int)(((color >> 8) & 0xFF) * 0.06f),
                                    (int)((color & 0xFF) * 0.06f), alpha);
                const float w = (float)glyph->pixelWidth * xScale;
                const float h = (float)glyph->pixelHeight * yScale;
                // The glow quad is 1.75 times as wide and 1.125 times as high as the glyph; half
                // of the excess on either side keeps it centred. A glyph 16 wide gets a quad 28
                // wide that starts 6 to its left.
                const float baseU = u + (float)glyph->x0 * xScale - 0.375f * w;
                const float baseV = v + (float)glyph->y0 * yScale - 0.0625f * h;
                const float signs[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
                // Four copies, moved diagonally by two scaled pixels, overlap into a soft edge.
                for (const float *sign : signs)
                    frame.Quad(material, baseU + sign[0] * 2.0f * xScale, baseV + sign[1] * 2.0f * yScale,
                               1.75f * w, 1.125f * h, glyph->s0, glyph->t0, glyph->s1, glyph->t1, glowColor);
            }
        }
        // Drawn before the pen advances, so the cursor stands at the left edge of the character at
        // its position.
        if (!glowPass && (flags & R_TEXT_FLAG_CURSOR) && charIndex == p->cursorPos)
            DrawCursor(frame, font, p, u, v, color);
        // Monospaced text advances by the width of 'o' whatever the glyph, though the glyph keeps
        // its own shape.
        const Glyph *advanceGlyph = (flags & R_TEXT_FLAG_MONOSPACE) ? R_GetGlyph('o', font) : glyph;
        u += (float)advanceGlyph->dx * xScale;
        if (flags & R_TEXT_FLAG_PADDED)
            u += p->padding * xScale;
        ++charIndex;
    }
    // A cursor behind the last character is not met inside the loop. This also serves the empty
    // text.
    if (!glowPass && (flags & R_TEXT_FLAG_CURSOR) && charIndex == p->cursorPos)
        DrawCursor(frame, font, p, u, v, color);
}
} // namespace

int RB_TextEffectTime()
{
    return s_fixedEffectTime >= 0 ? s_fixedEffectTime : gfxCmdBufSourceState.sceneDef.time;
}

// Stand-in: the client's millisecond clock, until the client hands its real time to the renderer (the system clock).
int RB_TextCursorClock()
{
    return s_fixedCursorClock >= 0 ? s_fixedCursorClock : Sys_Milliseconds();
}

void RB_SetTextClocks(int effectTime, int cursorClock)
{
    s_fixedEffectTime = effectTime;
    s_fixedCursorClock = cursorClock;
}

void RB_SetTextQuadSink(TextQuadSink sink)
{
    s_quadSink = sink;
}

void RB_SetTextQuad3DSink(TextQuad3DSink sink)
{
    s_quad3DSink = sink;
}

void RB_DrawText(const char *text, float x, float y, const Font *font, const TextDrawParams *params)
{
    if (!text || !font || !font->glyphs || !params)
        return;
    // Worked out once for both passes, so a clock that moves on between them cannot make them
    // differ.
    const LetterEffect effect = SetUpLetterEffect(text, params);
    if (effect.hidden)
        return;
    // The pen starts at (x, y) itself: the 2-D projection already puts pixel
    // centres on texel centres, and a further half step back would sample
    // every glyph texel between its neighbours, blurring the text and
    // blending coloured text with the transparent sheet around it.
    const TextFrame frame = {x, y, params->cosine, params->sine};
    DrawPass(text, font, params, frame, effect, false);
    // The glow comes second and lies over the letters.
    if (params->renderFlags & R_TEXT_FLAG_GLOW)
        DrawPass(text, font, params, frame, effect, true);
}

void RB_DrawTextCmd(const void **cursor)
{
    const GfxCmdDrawText2D *cmd = (const GfxCmdDrawText2D *)*cursor;
    *cursor = (const uint8_t *)*cursor + cmd->header.byteCount;
    // Degrees to radians: the factor is pi / 180.
    const float radians = cmd->rotation * 0.017453292f;
    TextDrawParams params;
    params.xScale = cmd->xScale;
    params.yScale = cmd->yScale;
    params.sine = sinf(radians);
    params.cosine = cosf(radians);
    params.color = cmd->color;
    params.maxChars = cmd->maxChars;
    params.renderFlags = cmd->renderFlags;
    params.cursorPos = cmd->cursorPos;
    params.cursorLetter = (char)cmd->cursorChar;
    // Has an effect only when R_TEXT_FLAG_PADDED is set.
    params.padding = cmd->letterSpacing;
    params.glowColor = cmd->glowColor;
    params.fxBirthTime = cmd->fxBirthTime;
    params.fxLetterTime = cmd->fxLetterTime;
    params.fxDecayStartTime = cmd->fxDecayStartTime;
    params.fxDecayDuration = cmd->fxDecayDuration;
    params.fxMaterial = cmd->fxMaterial;
    params.fxMaterialGlow = cmd->fxMaterialGlow;
    RB_DrawText(cmd->text, cmd->x, cmd->y, cmd->font, &params);
}

void RB_DrawText3D(const float origin[3], const Font *font, const float xDirection[3], const float yDirection[3],
                   uint32_t color, const char *text)
{
    if (!text || !font || !font->glyphs)
        return;
    // With a test's sink in place, neither the batch nor the projection is touched.
    if (!s_quad3DSink)
    {
        // Quads still pending belong to the old projection, so they must be drawn before it
        // changes.
        RB_EndTessSurfaceIfPending();
        R_Set3D(&gfxCmdBufSourceState);
    }
    float pen[3];
    // Starts half a font pixel back along both directions.
    for (int i = 0; i < 3; ++i)
        pen[i] = origin[i] - 0.5f * xDirection[i] - 0.5f * yDirection[i];
    // Every character is drawn as a glyph on a single line; colour codes, image escapes and line
    // breaks have no special meaning here.
    for (const char *pos = text; *pos;)
    {
        const int letter = R_ReadTextCharacter(&pos);
        const Glyph *glyph = R_GetGlyph(letter, font);
        float corners[4][3];
        for (int i = 0; i < 3; ++i)
        {
            // Glyph measures in font pixels, multiplied by the direction vectors, give world
            // positions. The corners run around the quad: start, along the line, down, and back.
            corners[0][i] = pen[i] + (float)glyph->x0 * xDirection[i] + (float)glyph->y0 * yDirection[i];
            corners[1][i] = corners[0][i] + (float)glyph->pixelWidth * xDirection[i];
            corners[2][i] = corners[1][i] + (float)glyph->pixelHeight * yDirection[i];
            corners[3][i] = corners[0][i] + (float)glyph->pixelHeight * yDirection[i];
        }
        const uint32_t drawColor = IsIconLetter(letter) ? WithAlpha(0x00FFFFFF, AlphaOf(color)) : color;
        if (s_quad3DSink)
            s_quad3DSink(font->material, corners, glyph->s0, glyph->t0, glyph->s1, glyph->t1, drawColor);
        else
            AddQuad3D(font->material, corners, glyph->s0, glyph->t0, glyph->s1, glyph->t1, drawColor);
        for (int i = 0; i < 3; ++i)
            pen[i] += (float)glyph->dx * xDirection[i];
    }
    // Closes the text's last surface, so that what is drawn next does not join it.
    if (!s_quad3DSink)
        RB_EndTessSurfaceIfPending();
}

void RB_DrawText3DCmd(const void **cursor)
{
    const GfxCmdDrawText3D *cmd = (const GfxCmdDrawText3D *)*cursor;
    *cursor = (const uint8_t *)*cursor + cmd->header.byteCount;
    RB_DrawText3D(cmd->origin, cmd->font, cmd->xDir, cmd->yDir, cmd->color, cmd->text);
}
