// Long runs of damaged font files through the file system and the font
// registry: fuzz_fonts [seed [count]]. Each case damages a font of the font
// writer once (tests/support/font_file_damage.h), writes it as a loose file
// and registers it by name, as the renderer's start does; a font that is
// taken is checked for glyphs inside their bounds and a name inside the
// file, then measured and drawn through the text drawing's glyph quads. An
// error other than the registry's drop error, a font taken with glyphs the
// checks refuse, a quad from outside the font's glyphs, a crash or a hang
// ends the run.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <thread>

#include "bench/fuzz/fuzz_file_system.h"
#include "bench/fuzz/fuzz_watch.h"
#include "renderer/font/r_font_local.h"
#include "renderer/material/r_material_registry_local.h"
#include "tests/support/bare_materials.h"
#include "tests/support/font_file_damage.h"
#include "tests/support/test_errors.h"
#include "tests/support/test_files.h"
#include "tests/support/test_random.h"
#include "tools/fontwriter/fontwriter.h"

namespace
{

long g_quads;
bool g_quadOutside;
void CountQuad(Material *, float x, float y, float w, float h, float, float, float, float, float, float, uint32_t)
{
    ++g_quads;
    // A glyph's box (its glow and shadow with it) is a few hundred pixels a
    // side at most, its place finite.
    if (!(w >= 0 && w <= 1024 && h >= 0 && h <= 1024) || x != x || y != y || x - x != 0 || y - y != 0)
        g_quadOutside = true;
}

// The font of the writer that the cases damage: every printable letter and
// two beyond them, of differing widths.
fw::FontSource SampleFont()
{
    fw::FontSource font;
    font.name = "fonts/damaged";
    font.materialName = "fuzz_glyphs";
    font.pixelHeight = 12;
    for (int letter = 32; letter < 128; ++letter)
    {
        fw::GlyphRecord glyph;
        glyph.letter = (uint16_t)letter;
        glyph.dx = (uint8_t)(3 + letter % 7);
        glyph.width = glyph.dx;
        glyph.height = 12;
        glyph.y0 = -9;
        glyph.s0 = (float)letter / 128;
        glyph.s1 = (float)(letter + 1) / 128;
        font.glyphs.push_back(glyph);
    }
    for (int letter : {200, 1000})
    {
        fw::GlyphRecord glyph;
        glyph.letter = (uint16_t)letter;
        glyph.dx = 10;
        glyph.width = 10;
        glyph.height = 12;
        font.glyphs.push_back(glyph);
    }
    return font;
}
}   // namespace

int main(int argc, char **argv)
{
    unsigned seed = argc > 1 ? (unsigned)strtoul(argv[1], nullptr, 0) : 1;
    long count = argc > 2 ? strtol(argv[2], nullptr, 0) : 100000;
    fuzzfs::StartQuietFileReader("fuzz_fonts", {"fonts"});
    Sys_SetConsoleCapture(fuzzfs::KeepConsole);
    useFastFile = Dvar_RegisterBool("useFastFile", false, 0, "Load assets from fast files");
    Dvar_SetBool(useFastFile, false);
    Com_InitHunkMemoryOfSize(8 << 20);
    Material_ClearRegistry();
    barematerials::Install();
    RB_SetTextQuadSink(CountQuad);
    RB_SetTextClocks(0, 0);
    const std::vector<uint8_t> good = fw::WriteFontFile(SampleFont());
    const std::string path = fuzzfs::Root() + "\\base\\main_shared\\fonts\\damaged";

    std::thread(fuzzwatch::Watch, seed, 30L).detach();
    long taken = 0;
    for (long i = 0; i < count; ++i)
    {
        const unsigned caseSeed = seed + (unsigned)i;
        fuzzwatch::g_currentSeed = caseSeed;
        testrandom::Random rng = testrandom::Stream(caseSeed, "damaged font file");
        const std::vector<uint8_t> bytes = fontdamage::Damage(rng, good);
        if (!testfiles::WriteWholeFile(path, std::string(bytes.begin(), bytes.end())))
        {
            printf("seed %u: cannot write %s\n", caseSeed, path.c_str());
            return 1;
        }
        fuzzfs::Console().clear();
        // The registry forgets its fonts with the hunk they live in (at its
        // high end), as the level reset that precedes a renderer start does;
        // the renderer's shutdown before that start empties the material
        // registry with them (each damaged font may name a material of its
        // own, which a real start never keeps from one file to the next).
        R_ClearRegisteredFonts();
        Material_ClearRegistry();
        barematerials::Records().clear();
        Hunk_ShutdownMemory();
        Font *font = nullptr;
        testerrors::Raised raised = testerrors::RaiseOf([&] { font = R_RegisterFont("fonts/damaged", 0); });
        if (raised.code != -1 && raised.code != ERR_DROP)
        {
            printf("%s\nseed %u: error %d: %s\n", fuzzfs::Console().c_str(), caseSeed, raised.code, raised.message.c_str());
            return 1;
        }
        if (raised.code == ERR_DROP && raised.message.find("R_RegisterFont") == std::string::npos)
        {
            printf("%s\nseed %u: refused with another message: %s\n", fuzzfs::Console().c_str(), caseSeed,
                   raised.message.c_str());
            return 1;
        }
        if (font)
        {
            ++taken;
            if (R_CheckFontGlyphs(font->glyphs, font->glyphCount) != R_FONT_OK)
            {
                printf("seed %u: a font was taken with glyphs its checks refuse\n", caseSeed);
                return 1;
            }
            const char *blockEnd = (const char *)font + sizeof(Font) + bytes.size() - 16;
            if (font->fontName + strlen(font->fontName) >= blockEnd)
            {
                printf("seed %u: the font's name runs past its file\n", caseSeed);
                return 1;
            }
            g_quadOutside = false;
            R_MeasureTextWidth("Any text \xC8 and more", 0, font);
            TextDrawParams params = {};
            params.xScale = params.yScale = 1;
            params.cosine = 1;
            params.color = 0xffffffff;
            params.maxChars = R_TEXT_ALL_CHARS;
            params.renderFlags = R_TEXT_FLAG_SHADOW | R_TEXT_FLAG_GLOW;
            params.cursorPos = -1;
            RB_DrawText("Any text \xC8 and more", 0, 0, font, &params);
            if (g_quadOutside)
            {
                printf("seed %u: a glyph quad came out of the font's bounds\n", caseSeed);
                return 1;
            }
        }
        ++fuzzwatch::g_progress;
    }
    printf("seed %u: %ld cases, %ld fonts taken and drawn soundly, the rest refused with the registry's messages "
           "(%ld glyph quads)\n",
           seed, count, taken, g_quads);
    return 0;
}
