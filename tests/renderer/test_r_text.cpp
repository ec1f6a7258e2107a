// Text layout and drawing over a font of the tests' own: widths, line
// breaks (forward and backward), colour codes, image escapes, shadow, glow,
// the cursor and the letter effects, as glyph quads.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <array>
#include <string>
#include <vector>

#include "renderer/backend/rb_frame.h"
#include "renderer/material/r_material_registry_local.h"
#include "tests/renderer/r_font_test.h"
#include "tests/support/test_random.h"

namespace
{
using rfonttest::Advance;
using rfonttest::BatchCount;
using rfonttest::FontTest;
using rfonttest::Quads;

// Adds up the test font's advances byte by byte. Colour codes are not skipped here, so callers
// pass just the letters they expect to count. The cast to uint8_t keeps bytes above 0x7F from
// becoming negative arguments.
int Width(const std::string &letters)
{
    int width = 0;
    for (char c : letters)
        width += Advance((uint8_t)c);
    return width;
}

// The drawn glyphs as "letter:colour" words (the test font's s0 is its letter).
std::string Described()
{
    std::string out;
    char word[32];
    for (const rfonttest::Quad &quad : Quads())
    {
        // The test font keeps a glyph's letter code in s0, so the float goes back through int to
        // char. A word takes at most 11 characters (space, letter, colon, eight hex digits), well
        // within the buffer.
        snprintf(word, sizeof(word), "%s%c:%08x", out.empty() ? "" : " ", (char)(int)quad.s0, quad.color);
        out += word;
    }
    return out;
}

using TextLayoutTest = FontTest;

// A maxChars of 0 sets no limit, while 2 stops "abcd" after "ab". A caret with no colour digit
// behind it counts as a letter: in "^^1a" the first caret is measured and "^1" is skipped, and the
// last caret of "ab^" is measured too.
TEST_F(TextLayoutTest, WidthsSkipCodesAndTakeTheWiderLine)
{
    const struct
    {
        const char *text;
        int maxChars;
        int width;
    } cases[] = {
        {"abc", 0, Width("abc")},
        {"^1ab^7c", 0, Width("abc")},
        {"ab\nabcd", 0, Width("abcd")},         // the wider line, not the sum
        {"abcd\rab", 0, Width("abcd")},
        {"abcd", 2, Width("ab")},
        {"^^1a", 0, Width("^a")},               // one caret drawn, then a code
        {"ab^", 0, Width("ab^")},
        {"", 0, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.width, R_MeasureTextWidth(c.text, c.maxChars, font)) << c.text;
}

// The returned position is where the next line begins, so the white space that caused the break
// stays on the line before. In "ab ^1cd ef" the width has room up to the 'e'. The 'f' overflows,
// and the break falls back to just after the second space, offset 8, counting the two bytes of the
// colour code.
TEST_F(TextLayoutTest, LineBreaksFollowWhiteSpaceAndNeverPrecedeTheFirstCharacter)
{
    const struct
    {
        const char *text;
        int maxWidth;
        int end;   // offset of the returned position
    } cases[] = {
        {"abcdefghijkl", 10, 12},                   // a single long word stays on its line
        {" abcdefghijkl", 10, 13},                  // no break after a leading space
        {"ab cdefgh", Width("ab cd"), 3},           // breaks after the space
        {"ab cd", 100, 5},                          // fits
        {"ab\ncd", 100, 3},                         // after the newline
        {"ab ^1cd ef", Width("ab cd e"), 8},        // codes take no width
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.end, R_TextLineWrapPosition(c.text, R_TEXT_ALL_CHARS, c.maxWidth, font, 1.0f) - c.text)
            << c.text;
}

// Lays each paragraph out forwards, then asks for the start of each line from its end and expects
// the position the forward pass began at. The two functions have to agree on spaces, newlines,
// carets and scale, so a change to the break rule in one must be made in the other.
TEST_F(TextLayoutTest, BackwardLineStartsMatchTheForwardLayoutOn200Paragraphs)
{
    const char alphabet[] = "abcdefghij klmnop qrstuvw xyz ^1^7 \n";
    for (uint32_t i = 0; i < 200; ++i)
    {
        // The case index selects the random stream, so the number printed on a failure is enough
        // to find the paragraph again.
        testrandom::Random rng = testrandom::Stream(77, "paragraph", i);
        std::string text;
        const uint32_t length = 1 + rng.Below(300);
        // Characters are drawn singly, so carets also land before letters, spaces or other carets
        // and not just in whole colour codes. The -1 keeps the array's terminator out of the draw,
        // which would otherwise cut the text short.
        for (uint32_t k = 0; k < length; ++k)
            text += alphabet[rng.Below(sizeof(alphabet) - 1)];
        const int maxWidth = 20 + (int)rng.Below(120);
        const float scale = rng.Below(2) ? 1.0f : 1.5f;
        const char *start = text.c_str();
        const char *end = start + text.size();
        for (const char *line = start; line < end;)
        {
            const char *next = R_TextLineWrapPosition(line, R_TEXT_ALL_CHARS, maxWidth, font, scale);
            // The forward step must move on by at least one character; without this check a
            // position that stood still would loop for ever.
            ASSERT_GT(next, line) << "case " << i;
            ASSERT_EQ(line - start, R_TextLineStartBackward(start, next, maxWidth, font, scale) - start)
                << "case " << i << " text \"" << text << "\" line end " << next - start;
            line = next;
        }
    }
}

// Start and end are running positions with the end left out, taken modulo the ring size. Positions
// 6 to 11 of the 8-byte ring read a, b, c, d, '^', '1', so the width is that of "abcd". Positions
// 4 and 5 give "xy" and leave out the 'a' at 6. A ring size of 6 measures as 0.
TEST_F(TextLayoutTest, RingWidthWrapsAndSkipsCodes)
{
    const char ring[8] = {'c', 'd', '^', '1', 'x', 'y', 'a', 'b'};
    EXPECT_EQ(Width("abcd"), R_MeasureRingTextWidth(6, 12, ring, 8, font));
    EXPECT_EQ(Width("xy"), R_MeasureRingTextWidth(4, 6, ring, 8, font));
    EXPECT_EQ(0, R_MeasureRingTextWidth(0, 4, ring, 6, font));   // not a power of two
}

using TextDrawTest = FontTest;

// Letters ahead of any code take the command's own colour, ff808080 here. A code holds until the
// next one, and its two characters produce no quad. With the highlight flag "^2" gives a different
// colour from plain "^2": alpha 220 is the dc in dce6ffe6.
TEST_F(TextDrawTest, ColourCodesAsTheTableSays)
{
    const struct
    {
        const char *text;
        int flags;
        const char *drawn;
    } cases[] = {
        {"a^1b^7c", 0, "a:ff808080 b:ffff3333 c:ff808080"},    // ^7 returns to the command's colour
        {"^^1x", 0, "^:ff808080 x:ffff3333"},                  // one caret, then red
        {"ab^1", 0, "a:ff808080 b:ff808080"},                  // a trailing code draws nothing
        {"^0a^3b^6c", 0, "a:ff000000 b:ffffff00 c:ffeec062"},
        {"^8a", 0, "a:ffffffff"},                              // no team dvar: white
        {"^2a", R_TEXT_FLAG_HIGHLIGHT, "a:dce6ffe6"},          // highlight, alpha x 220/255
        {"^2a", 0, "a:ff00ff00"},
    };
    for (const auto &c : cases)
    {
        Draw(c.text, Params(c.flags));
        EXPECT_EQ(c.drawn, Described()) << c.text;
    }
}

// The byte 5 is drawn as an icon, so the red of "^1" does not reach it: its colour bytes are
// ffffff. Only the alpha of the command's colour, 0x80, is kept.
TEST_F(TextDrawTest, IconsDrawWhiteWithTheTextsAlpha)
{
    Draw("^1\x05", Params(0, 0x80808080));
    EXPECT_EQ(std::string("\x2e:80ffffff"), Described());   // letter 5 is not in the font: the '.' glyph
}

TEST_F(TextDrawTest, ShadowThenGlyphAndGlowInABatchOfItsOwn)
{
    Draw("ab", Params(R_TEXT_FLAG_SHADOW | R_TEXT_FLAG_SHADOW_MORE | R_TEXT_FLAG_GLOW));
    // Two letters give a shadow and a glyph each, 4 quads, and then four glow quads each, 8 more.
    // Shadows and glyphs share the first batch and alternate in it, so quad 0 is the shadow of the
    // glyph in quad 1.
    ASSERT_EQ(4u + 8u, Quads().size());
    EXPECT_EQ(2, BatchCount());
    const rfonttest::Quad &shadow = Quads()[0];
    const rfonttest::Quad &glyph = Quads()[1];
    EXPECT_EQ(0xFF000000u, shadow.color);
    EXPECT_FLOAT_EQ(glyph.x + 2.0f, shadow.x);
    EXPECT_FLOAT_EQ(glyph.y + 2.0f, shadow.y);
    // The pen starts at the command's point, whole pixels on the screen.
    EXPECT_FLOAT_EQ(0.0f, glyph.x);
    EXPECT_FLOAT_EQ(-8.0f, glyph.y);
    for (size_t i = 4; i < 12; ++i)
        EXPECT_EQ(font->glowMaterial, Quads()[i].material);
    // The glow colour from the text's: 0.06 of each byte rounded down,
    // four quads around the glyph, each 1.75 times as wide.
    const rfonttest::Quad &glow = Quads()[4];
    // The text's colour byte is 0x80, and 128 x 0.06 = 7.68 rounds down to 7. The alpha stays FF.
    EXPECT_EQ(0xFF070707u, glow.color);
    EXPECT_FLOAT_EQ(1.75f * glyph.w, glow.w);
    // A quad 1.75 times as wide sticks out by 0.375 of the glyph's width on either side when
    // centred. The first of the four is then moved 2 further left.
    EXPECT_FLOAT_EQ(glyph.x - 0.375f * glyph.w - 2.0f, glow.x);
}

TEST_F(TextDrawTest, HighlightGlowsOnlyHighlightedCharacters)
{
    Draw("a^2b^7c", Params(R_TEXT_FLAG_GLOW | R_TEXT_FLAG_HIGHLIGHT));
    // Three glyph quads, plus four glow quads for the 'b' alone. The 'a' and the 'c' are in the
    // command's colour and get none, although the glow flag covers the whole text.
    EXPECT_EQ(3u + 4u, Quads().size());
}

TEST_F(TextDrawTest, MonospaceAndPaddingAdvance)
{
    TextDrawParams p = Params(R_TEXT_FLAG_MONOSPACE | R_TEXT_FLAG_PADDED);
    p.padding = 1.5f;
    p.xScale = 2.0f;
    Draw("il", p);
    ASSERT_EQ(2u, Quads().size());
    // Both letters take the advance of 'o' instead of their own. The padding is scaled with the
    // text: 1.5 x 2.0 = 3.0 is added to the doubled advance.
    EXPECT_FLOAT_EQ((float)Advance('o') * 2.0f + 3.0f, Quads()[1].x - Quads()[0].x);
}

TEST_F(TextDrawTest, TheCursorIsHiddenWhileBit8OfTheClockIsSet)
{
    const struct
    {
        int clock;
        int cursorPos;
        size_t quads;
    } cases[] = {{0xFF, 1, 3}, {0x100, 1, 2}, {0x1FF, 1, 2}, {0x200, 2, 3}, {0x200, 5, 2}};
    for (const auto &c : cases)
    {
        RB_SetTextClocks(0, c.clock);
        TextDrawParams p = Params(R_TEXT_FLAG_CURSOR);
        p.cursorPos = c.cursorPos;
        p.cursorLetter = '_';
        Draw("ab", p);
        EXPECT_EQ(c.quads, Quads().size()) << c.clock << " at " << c.cursorPos;
    }
}

TEST_F(TextDrawTest, TypewriterShowsThreeCharactersAt350Ms)
{
    TextDrawParams p = Params(R_TEXT_FLAG_TYPEWRITER);
    p.fxBirthTime = 1000;
    p.fxLetterTime = 100;
    p.fxDecayStartTime = 5000;
    p.fxDecayDuration = 500;
    const struct
    {
        int time;
        size_t quads;
    } cases[] = {{1000, 0}, {1350, 3}, {1399, 3}, {1400, 4}, {1000 + 5500, 6}, {1000 + 5501, 0}};
    for (const auto &c : cases)
    {
        RB_SetTextClocks(c.time, 0);
        Draw("ab^1cdef", p);
        EXPECT_EQ(c.quads, Quads().size()) << c.time;
    }
}

// The pulse fades in over the decay duration, stays, fades out from the
// decay start and is gone after it.
TEST_F(TextDrawTest, PulseFadeAlphaOverTime)
{
    TextDrawParams p = Params(R_TEXT_FLAG_PULSE, 0xFFFFFFFF);
    p.fxBirthTime = 5000;
    p.fxDecayStartTime = 1000;
    p.fxDecayDuration = 200;
    const struct
    {
        int elapsed;
        int alpha;   // -1: nothing drawn
    } cases[] = {{-1, -1}, {0, 0},      {100, 128},  {200, 255}, {600, 255},
                 {1000, 255}, {1100, 128}, {1200, 0}, {1201, -1}};
    for (const auto &c : cases)
    {
        RB_SetTextClocks(5000 + c.elapsed, 0);
        Draw("a", p);
        if (c.alpha < 0)
        {
            EXPECT_TRUE(Quads().empty()) << c.elapsed;
            continue;
        }
        ASSERT_EQ(1u, Quads().size()) << c.elapsed;
        EXPECT_EQ(c.alpha, (int)(Quads()[0].color >> 24)) << c.elapsed;
    }
}

// The letter the decoding effect draws for a seed, as the effect picks it.
char DecodeLetter(uint32_t seed, bool *cell)
{
    // One generator step yields both results: bit 16 decides between cell and letter, and the 15
    // bits from bit 16 up, modulo 62, pick the letter. The seed is unsigned so that the
    // multiplication wraps.
    seed = seed * 1103515245u + 12345u;
    *cell = ((seed >> 16) & 1) != 0;
    return "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz1234567890"[((seed >> 16) & 0x7FFF) % 62];
}

TEST_F(TextDrawTest, DecodingBelowFourMsPerLetterTakesTheWholeRemainderAsPhase)
{
    Material fxMaterial = {};
    fxMaterial.name = "fx";
    TextDrawParams p = Params(R_TEXT_FLAG_DECODE);
    p.fxBirthTime = 40;
    p.fxLetterTime = 3;
    p.fxDecayStartTime = 1000;
    p.fxDecayDuration = 100;
    p.fxMaterial = &fxMaterial;
    p.fxMaterialGlow = &fxMaterial;
    // Both times are in the letter of index 2, since 7 / 3 and 8 / 3 round down to 2. Their
    // remainders are 1 and 2, so the seeds differ, and a phase that rounded the remainder would
    // miss one of them.
    for (int elapsed : {7, 8})
    {
        RB_SetTextClocks(40 + elapsed, 0);
        Draw("abcdef", p);
        const int k = elapsed / 3;
        const int phase = elapsed - k * 3;
        bool cell = false;
        // The sum in the brackets is 49 for elapsed 7 and 50 for elapsed 8. All the arithmetic is
        // unsigned and wraps at 32 bits.
        const char letter = DecodeLetter((uint32_t)-740551042 - 1029531031u * (uint32_t)(phase + 6 + k + 40), &cell);
        // The k letters already decoded come first, and the random one follows as the last quad,
        // at index k.
        ASSERT_EQ((size_t)k + 1, Quads().size()) << elapsed;
        const rfonttest::Quad &random = Quads()[(size_t)k];
        if (cell)
            EXPECT_EQ(&fxMaterial, random.material) << elapsed;
        else
            EXPECT_EQ(letter, (char)(int)random.s0) << elapsed;
    }
}

TEST_F(TextDrawTest, ImageEscapesDrawTheirRegisteredMaterialOnly)
{
    Material *icon = Material_Register("icon", 0);
    char text[32] = "a";
    // The escape takes the eight bytes from 1 to 8, so the next letter goes to 9 and the
    // terminator to 10.
    R_WriteTextImageEscape(text + 1, 2, 48, 32, icon);
    text[9] = 'b';
    text[10] = 0;
    Draw(text, Params());
    ASSERT_EQ(3u, Quads().size());
    EXPECT_EQ(icon, Quads()[1].material);
    // In whole numbers (10 x 32 + 16) / 32 = 336 / 32 = 10. The added 16 is half the divisor and
    // rounds to nearest.
    EXPECT_FLOAT_EQ(10.0f, Quads()[1].w);   // (10 x (48 - 16) + 16) / 32
    EXPECT_FLOAT_EQ(1.0f, Quads()[1].s0);   // mirrored
    EXPECT_FLOAT_EQ(Quads()[0].x + (float)Advance('a') + 10.0f, Quads()[2].x);

    // An index that is no registered material draws nothing but keeps its place.
    char unknown[32] = "a";
    R_WriteTextImageEscape(unknown + 1, 1, 48, 32, icon);
    // Byte 6 lies inside the escape, where it changes the stored material index. The size bytes
    // are untouched, so the 'b' still begins 10 units after the end of the 'a'.
    unknown[6] = (char)0xFF;
    unknown[9] = 'b';
    unknown[10] = 0;
    Draw(unknown, Params());
    ASSERT_EQ(2u, Quads().size());
    EXPECT_FLOAT_EQ(Quads()[0].x + (float)Advance('a') + 10.0f, Quads()[1].x);
}

TEST_F(TextDrawTest, ANameFromOutsideLosesItsImageEscapes)
{
    Material *icon = Material_Register("icon", 0);
    char name[32] = "Zed";
    R_WriteTextImageEscape(name + 3, 1, 48, 32, icon);
    name[11] = 0;
    R_DropTextImageEscapes(name);
    Draw(name, Params());
    // What is left of the escape's bytes is not pinned down. They may draw as ordinary glyphs, but
    // with the font's material and not the icon's, and with no caret left to start another escape.
    for (const rfonttest::Quad &quad : Quads())
        EXPECT_EQ(font->material, quad.material);
    EXPECT_EQ(std::string("Zed"), std::string(name, 3));
    EXPECT_EQ(nullptr, strchr(name, '^'));
}

// The quad sink is a plain function without a context argument, so the corners go to a global that
// the test clears first. Each quad adds four entries: the second letter begins at index 4.
std::vector<std::array<float, 3>> g_corners;

void RecordQuad3D(Material *, const float corners[4][3], float, float, float, float, uint32_t)
{
    for (int i = 0; i < 4; ++i)
        g_corners.push_back({corners[i][0], corners[i][1], corners[i][2]});
}

// Builds the command by hand in a raw buffer and runs its handler from the command table. The
// handler gets the address of the read cursor and must move it on by byteCount, here 52.
TEST_F(TextDrawTest, Text3DFromId14)
{
    alignas(4) uint8_t buffer[64] = {};
    GfxCmdDrawText3D *cmd = (GfxCmdDrawText3D *)buffer;
    cmd->header.id = RC_DRAW_TEXT_3D;
    cmd->header.byteCount = 52;
    const float origin[3] = {10, 20, 30};
    const float xDir[3] = {0, -1, 0};
    const float yDir[3] = {0, 0, -1};
    memcpy(cmd->origin, origin, sizeof(origin));
    memcpy(cmd->xDir, xDir, sizeof(xDir));
    memcpy(cmd->yDir, yDir, sizeof(yDir));
    cmd->font = font;
    cmd->color = 0xFFFFFFFF;
    memcpy(cmd->text, "ab", 3);
    g_corners.clear();
    RB_SetTextQuad3DSink(RecordQuad3D);
    const void *cursor = buffer;
    rb_renderCmdTable[RC_DRAW_TEXT_3D](&cursor);
    // The sink is taken out before the first check, so a failing ASSERT cannot leave it set for
    // later tests.
    RB_SetTextQuad3DSink(nullptr);
    EXPECT_EQ(buffer + 52, cursor);
    ASSERT_EQ(8u, g_corners.size());
    // The pen starts half a step back on both directions; y0 is -8.
    EXPECT_FLOAT_EQ(20.5f, g_corners[0][1]);
    EXPECT_FLOAT_EQ(30.5f + 8.0f, g_corners[0][2]);
    EXPECT_FLOAT_EQ(20.5f - (float)Advance('a'), g_corners[4][1]);
    EXPECT_FLOAT_EQ(g_corners[0][2] - 10.0f, g_corners[2][2]);
}
} // namespace
