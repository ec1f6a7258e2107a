// Fonts of the tests' own, written by the font writer and read through the
// real reader, with bare materials; the text drawing's glyph quads recorded
// instead of batched.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/core.h"
#include "renderer/font/r_font_local.h"
#include "renderer/material/r_material_registry_local.h"
#include "tests/support/bare_materials.h"
#include "tests/support/test_console.h"
#include "tools/fontwriter/fontwriter.h"

namespace rfonttest
{
// Advances that differ per letter, so that widths tell letters apart: 4 to
// 8 pixels; boxes 10 high, 8 of them above the pen line. Letters 200 and
// 300 follow the 96.
inline fw::FontSource TestFontSource(const std::string &name = "fonts/testfont")
{
    fw::FontSource font;
    font.name = name;
    font.materialName = "test_glyphs";
    font.pixelHeight = 10;
    for (int letter = 32; letter < 128; ++letter)
    {
        fw::GlyphRecord glyph;
        glyph.letter = (uint16_t)letter;
        glyph.dx = (uint8_t)(4 + letter % 5);
        glyph.width = glyph.dx;
        glyph.height = 10;
        glyph.x0 = 0;
        glyph.y0 = -8;
        glyph.s0 = (float)letter;
        glyph.s1 = (float)letter + 0.5f;
        font.glyphs.push_back(glyph);
    }
    for (int letter : {200, 300})
    {
        fw::GlyphRecord glyph;
        glyph.letter = (uint16_t)letter;
        glyph.dx = 9;
        glyph.width = 9;
        glyph.height = 10;
        glyph.s0 = (float)letter;
        font.glyphs.push_back(glyph);
    }
    return font;
}

inline int Advance(int letter)
{
    return 4 + letter % 5;
}

// One recorded glyph quad.
struct Quad
{
    Material *material;
    float x, y, w, h;
    float s0, t0, s1, t1;
    uint32_t color;
};

inline std::vector<Quad> &Quads()
{
    static std::vector<Quad> quads;
    return quads;
}

inline void RecordQuad(Material *material, float x, float y, float w, float h, float s0, float t0, float s1,
                       float t1, float, float, uint32_t color)
{
    Quads().push_back({material, x, y, w, h, s0, t0, s1, t1, color});
}

// Batches as the 2-D batch would make them: a new one at every change of material.
inline int BatchCount()
{
    int batches = 0;
    const Material *last = nullptr;
    for (const Quad &quad : Quads())
    {
        if (quad.material != last)
            ++batches;
        last = quad.material;
    }
    return batches;
}

class FontTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!Dvar_IsInitialized())
            Dvar_Init();
        if (const Dvar *filter = Dvar_FindVar("com_filter_output"))
            Dvar_SetBool(filter, false);
        useFastFile = Dvar_RegisterBool("useFastFile", false, 0, "Load assets from fast files");
        Dvar_SetBool(useFastFile, false);
        Com_InitHunkMemoryOfSize(8 << 20);
        Material_ClearRegistry();
        barematerials::Install();
        R_ClearRegisteredFonts();
        testconsole::g_console.clear();
        Sys_SetConsoleCapture(testconsole::CaptureConsole);
        Quads().clear();
        RB_SetTextQuadSink(RecordQuad);
        RB_SetTextClocks(0, 0);
        file = fw::WriteFontFile(TestFontSource());
        font = R_LoadFontFromBuffer(file.data(), (int)file.size(), "fonts/testfont", 0);
        ASSERT_NE(font, nullptr) << testconsole::g_console;
    }

    void TearDown() override
    {
        RB_SetTextQuadSink(nullptr);
        RB_SetTextClocks(-1, -1);
        Sys_SetConsoleCapture(nullptr);
        R_ClearRegisteredFonts();
        Material_ClearRegistry();
        barematerials::Uninstall();
    }

    // Draws with plain parameters at (0, 0), scale 1 (the pen origin is
    // then (-0.5, -0.5)).
    TextDrawParams Params(int flags = 0, uint32_t color = 0xFF808080)
    {
        TextDrawParams p = {};
        p.xScale = 1.0f;
        p.yScale = 1.0f;
        p.cosine = 1.0f;
        p.color = color;
        p.maxChars = R_TEXT_ALL_CHARS;
        p.renderFlags = flags;
        p.cursorPos = -1;
        return p;
    }

    void Draw(const char *text, const TextDrawParams &p)
    {
        Quads().clear();
        RB_DrawText(text, 0.0f, 0.0f, font, &p);
    }

    std::vector<uint8_t> file;
    Font *font = nullptr;
};
} // namespace rfonttest
