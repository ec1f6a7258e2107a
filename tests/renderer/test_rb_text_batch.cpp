// Text through the real 2-D batch on the recording device: a shadowed
// glowing text is two draws, one of the sheet and one of its glow.
#include <gtest/gtest.h>

#include <string.h>

#include <vector>

#include "renderer/font/r_font_local.h"
#include "tests/renderer/rb_draw_test.h"
#include "tools/fontwriter/fontwriter.h"

namespace
{
// Builds a real font in memory and pushes one string through the 2-D text path, then counts the
// draws recorded by the device. The fixture converts a bitmap font to file form and copies the
// glyph records back out, so the text code gets the same glyph layout that the font writer
// produces. The sheet and the glow use two different materials.
class TextBatchTest : public rbdrawtest::DrawTest
{
protected:
    void SetUp() override
    {
        rbdrawtest::DrawTest::SetUp();
        UseOnePassAndEmptyTess();
        std::vector<uint8_t> sheet;
        int width = 0;
        int height = 0;
        const fw::FontSource written = fw::BitmapFont("fonts/smalldevfont", "sheet", 1, &sheet, &width, &height);
        const std::vector<uint8_t> file = fw::WriteFontFile(written);
        glyphs.resize(written.glyphs.size());
        memcpy(glyphs.data(), file.data() + fw::kHeaderSize, glyphs.size() * sizeof(Glyph));
        font.fontName = "fonts/smalldevfont";
        font.pixelHeight = written.pixelHeight;
        font.glyphCount = (int)glyphs.size();
        // The font borrows this pointer from the vector, so glyphs must not be resized once it is
        // set.
        font.glyphs = glyphs.data();
        font.material = &mtl.material;
        font.glowMaterial = &other.material;
    }

    void TearDown() override
    {
        // Emptied before the base teardown so no leftover geometry is carried on in tess.
        tess.vertexCount = 0;
        tess.indexCount = 0;
        rbdrawtest::DrawTest::TearDown();
    }

    std::vector<Glyph> glyphs;
    Font font = {};
};

TEST_F(TextBatchTest, AShadowedGlowingTextIsTwoDraws)
{
    TextDrawParams p = {};
    p.xScale = 1.0f;
    p.yScale = 1.0f;
    p.cosine = 1.0f;
    p.color = 0xFFFFFFFF;
    p.maxChars = R_TEXT_ALL_CHARS;
    p.renderFlags = R_TEXT_FLAG_SHADOW | R_TEXT_FLAG_GLOW;
    p.cursorPos = -1;
    const char text[] = "Varnhold 0123 ^1red^7";
    RB_DrawText(text, 32.0f, 32.0f, &font, &p);
    // Geometry still batched in tess would be missing from the count, so the surface is ended
    // first.
    RB_EndTessSurfaceIfPending();
    EXPECT_EQ(2, Count("DrawIndexedPrimitive"));
}
} // namespace
