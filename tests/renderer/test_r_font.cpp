// Font files: the reader's refusals with their reasons, the registry's
// limit and messages through the file system, glyph lookup, seeded damage,
// and the font writer's bytes pinned.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "renderer/material/r_material_registry_local.h"
#include "tests/renderer/r_font_test.h"
#include "tests/support/font_file_damage.h"
#include "tests/support/test_errors.h"
#include "tests/support/test_fs.h"
#include "tests/support/test_guard.h"

namespace
{
using rfonttest::FontTest;

// Writes the value least significant byte first, so Put32(&f, 8, 95) leaves 5F 00 00 00 at offsets
// 8 to 11. It overwrites in place and never grows the file: at + 3 must lie inside it.
void Put32(std::vector<uint8_t> *file, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        (*file)[at + i] = (uint8_t)(value >> (8 * i));
}

using FontFileTest = FontTest;

TEST_F(FontFileTest, ASoundFileResolvesNamesGlyphsAndMaterials)
{
    EXPECT_STREQ("fonts/testfont", font->fontName);
    EXPECT_EQ(10, font->pixelHeight);
    EXPECT_EQ(98, font->glyphCount);
    ASSERT_NE(nullptr, font->material);
    EXPECT_STREQ("test_glyphs", Material_GetName(font->material));
    EXPECT_STREQ("test_glyphs_glow", Material_GetName(font->glowMaterial));
    // The four lookups cover both parts of the glyph table: 'A' is one of the fixed characters 32
    // to 127, while 200 and 300 are the two extra records that bring the count to 98. 300 also
    // shows that a letter does not have to fit in one byte.
    EXPECT_EQ('A', R_GetGlyph('A', font)->letter);
    EXPECT_EQ(200, R_GetGlyph(200, font)->letter);
    EXPECT_EQ(300, R_GetGlyph(300, font)->letter);
    EXPECT_EQ('.', R_GetGlyph(250, font)->letter);   // not in the font
    // Code 0 lies below the first fixed character, 32, and must also end at '.'.
    EXPECT_EQ('.', R_GetGlyph(0, font)->letter);
}

TEST_F(FontFileTest, BadFilesAreRefusedWithTheirReason)
{
    const uint32_t size = (uint32_t)file.size();
    const uint32_t nameAt = 16 + 98 * 24;
    // Each row spoils one thing in a copy of the sound file, so the expected reason is the only
    // one that applies. The header is 16 bytes, with the glyph count at 8 and name offsets at 0
    // and 12; 24-byte glyph records follow, then the names. Record 14 is character 32 + 14 = 46,
    // the '.' that failed lookups return. Record 97 is changed from 300 to 100, which puts it
    // below the 200 in record 96. Overwriting the last byte removes the final name's terminator.
    const struct
    {
        const char *what;
        std::vector<uint8_t> bytes;
        const char *message;
    } cases[] = {
        {"15 bytes", std::vector<uint8_t>(file.begin(), file.begin() + 15), "ERROR: Font file 'bad' too small\n"},
        {"95 glyphs", [&] { auto f = file; Put32(&f, 8, 95); return f; }(), "fewer than 96 glyphs"},
        {"negative count", [&] { auto f = file; Put32(&f, 8, 0x80000000u); return f; }(), "fewer than 96 glyphs"},
        {"count past the end", [&] { auto f = file; Put32(&f, 8, 0x7fffffff); return f; }(), "do not fit the file"},
        {"cut in the glyphs", std::vector<uint8_t>(file.begin(), file.begin() + 16 + 97 * 24),
         "do not fit the file"},
        {"name past the end", [&] { auto f = file; Put32(&f, 0, size); return f; }(), "outside the file"},
        {"name in the header", [&] { auto f = file; Put32(&f, 12, 4); return f; }(), "outside the file"},
        {"unterminated name", [&] { auto f = file; f.back() = 'x'; return f; }(), "no terminator"},
        {"fixed glyph moved", [&] { auto f = file; f[16 + 14 * 24] = 'x'; return f; }(), "characters 32 to 127"},
        {"unsorted extra glyphs", [&] { auto f = file; f[16 + 97 * 24] = 100; f[16 + 97 * 24 + 1] = 0; return f; }(),
         "glyphs from 96 on are not sorted"},
    };
    (void)nameAt;
    for (const auto &c : cases)
    {
        // Without this, a message left by an earlier row could satisfy the search below.
        testconsole::g_console.clear();
        testguard::GuardedBuffer buffer(c.bytes);
        EXPECT_EQ(nullptr, R_LoadFontFromBuffer(buffer.data, buffer.size, "bad", 0)) << c.what;
        EXPECT_NE(std::string::npos, testconsole::g_console.find(c.message)) << c.what << ": " << testconsole::g_console;
    }
}

TEST_F(FontFileTest, ZoneFontsGetTheSameGlyphChecks)
{
    // A copy, because the swap below must not disturb the fixture's own font.
    std::vector<Glyph> glyphs(font->glyphs, font->glyphs + font->glyphCount);
    EXPECT_EQ(R_FONT_OK, R_CheckFontGlyphs(glyphs.data(), (int)glyphs.size()));
    EXPECT_EQ(R_FONT_TOO_FEW_GLYPHS, R_CheckFontGlyphs(glyphs.data(), 95));
    // Puts 300 before 200 and leaves the 96 fixed glyphs alone, so only the sort check can object.
    std::swap(glyphs[96], glyphs[97]);
    EXPECT_EQ(R_FONT_GLYPHS_UNSORTED, R_CheckFontGlyphs(glyphs.data(), (int)glyphs.size()));
}

TEST_F(FontFileTest, SeededDamagedFilesAreRefusedOrSound)
{
    int loaded = 0;
    const int cases = 3000;
    for (int i = 0; i < cases; ++i)
    {
        // The generator depends only on constants and the case number, so a case named in a
        // failure can be run again by itself.
        testrandom::Random rng = testrandom::Stream(77, "damaged font file", (uint32_t)i);
        const std::vector<uint8_t> bytes = fontdamage::Damage(rng, file);
        testguard::GuardedBuffer buffer(bytes);
        // Only a file damaged down to nothing may come without a usable buffer.
        ASSERT_TRUE(buffer.ok || bytes.empty());
        ASSERT_TRUE(!buffer.ok || buffer.MakeReadOnly());
        Font *damaged = nullptr;
        testerrors::Raised raised = testerrors::RaiseOf(
            [&] { damaged = R_LoadFontFromBuffer(buffer.data, buffer.size, "damaged", 0); });
        // A code of -1 means that no error was raised: the loader refuses a bad file by returning
        // null, and leaves raising to its caller.
        ASSERT_EQ(-1, raised.code) << "case " << i << ": " << raised.message;
        if (!damaged)
            continue;
        ++loaded;
        ASSERT_EQ(R_FONT_OK, R_CheckFontGlyphs(damaged->glyphs, damaged->glyphCount)) << "case " << i;
        // The font's block is the Font structure followed by the file without its 16-byte header.
        // The name has to end inside it.
        const char *blockEnd = (const char *)damaged + sizeof(Font) + bytes.size() - 16;
        ASSERT_LT(damaged->fontName + strlen(damaged->fontName), blockEnd) << "case " << i;
        // Drawing and measuring with what was accepted stays in the glyphs.
        R_MeasureTextWidth("Any text \xC8", 0, damaged);
        rfonttest::Quads().clear();
        TextDrawParams p = Params(R_TEXT_FLAG_SHADOW | R_TEXT_FLAG_GLOW);
        RB_DrawText("Any text", 0, 0, damaged, &p);
        testconsole::g_console.clear();
    }
    // Both bounds are needed: with nothing loaded the checks on accepted fonts would never have
    // run, and with everything loaded no refusal would have been tried.
    EXPECT_GT(loaded, 0);
    EXPECT_LT(loaded, cases);
}

TEST(FontWriterGolden, TheDevFontsHeaderAndFirstGlyphs)
{
    std::vector<uint8_t> sheet;
    int width = 0;
    int height = 0;
    fw::FontSource source = fw::BitmapFont("fonts/smalldevfont", "fonts/smalldevfont_sheet", 1, &sheet, &width,
                                           &height);
    const std::vector<uint8_t> bytes = fw::WriteFontFile(source);
    // Header, 96 records of 24 bytes, then the two names with their terminators: 18 + 1 and 24 + 1
    // bytes, 2364 in all.
    ASSERT_EQ(16u + 96u * 24u + 19u + 25u, bytes.size());
    const uint8_t header[16] = {0x10, 0x09, 0, 0, 12, 0, 0, 0, 96, 0, 0, 0, 0x23, 0x09, 0, 0};
    EXPECT_EQ(0, memcmp(header, bytes.data(), 16));
    // 'A' (record 33): cell 1 of the third row of 16 cells on a 128 x 128 sheet.
    const uint8_t glyphA[24] = {0x41, 0, 0, 0xF7, 8, 8, 12, 0,   0, 0, 0x80, 0x3D, 0, 0, 0x40, 0x3E,
                                0, 0, 0x00, 0x3E, 0, 0, 0x90, 0x3E};
    // Records start at character 32, so 'A' (65) is record 65 - 32 = 33.
    EXPECT_EQ(0, memcmp(glyphA, bytes.data() + 16 + 33 * 24, 24));
    EXPECT_EQ(0, memcmp("fonts/smalldevfont\0fonts/smalldevfont_sheet\0", bytes.data() + 16 + 96 * 24, 44));
    EXPECT_EQ(128, width);
    EXPECT_EQ(128, height);
    // The 'A' cell's apex: line 2, columns 2 to 4 of the cell at (8, 24).
    EXPECT_EQ(0, sheet[((24 + 2) * 128 + 8 + 1) * 4 + 3]);
    EXPECT_EQ(255, sheet[((24 + 2) * 128 + 8 + 2) * 4 + 3]);
}

// The registry through the file system: fonts are loose files.
class FontRegistryTest : public fstest::TreeTest
{
protected:
    void SetUp() override
    {
        fstest::TreeTest::SetUp();
        if (!Dvar_IsInitialized())
            Dvar_Init();
        useFastFile = Dvar_RegisterBool("useFastFile", false, 0, "Load assets from fast files");
        // Set explicitly as well, so that the test does not depend on a value the dvar already
        // had.
        Dvar_SetBool(useFastFile, false);
        Com_InitHunkMemoryOfSize(8 << 20);
        Material_ClearRegistry();
        barematerials::Install();
        R_ClearRegisteredFonts();
    }

    void TearDown() override
    {
        // Fonts go before the materials, since a registered font holds pointers to its materials.
        R_ClearRegisteredFonts();
        Material_ClearRegistry();
        barematerials::Uninstall();
        fstest::TreeTest::TearDown();
    }

    void WriteFont(const std::string &name, const std::vector<uint8_t> &bytes)
    {
        // The string is built from a range, not a C string, so the zero bytes in a font file are
        // kept.
        fstest::WriteText(base + "\\main_shared\\" + name, std::string(bytes.begin(), bytes.end()));
    }
};

TEST_F(FontRegistryTest, SixteenFontsThenTheDropErrorAndMissingOrShortFilesPrintTheirTexts)
{
    // One file more than the registry holds, so that the last registration fails on the limit and
    // not on a missing file.
    for (int i = 0; i < 17; ++i)
        WriteFont("fonts\\f" + std::to_string(i), fw::WriteFontFile(rfonttest::TestFontSource("fonts/f" + std::to_string(i))));
    WriteFont("fonts\\short", std::vector<uint8_t>(15, 1));
    fstest::StartFileSystem(root);

    // The raised error only names the font; the reason is on the console. Both failures come
    // before the sixteen good registrations, which shows that a failed one uses up no place.
    testerrors::Raised raised = testerrors::RaiseOf([] { R_RegisterFont("fonts/none", 0); });
    EXPECT_EQ(ERR_DROP, raised.code);
    EXPECT_EQ("R_RegisterFont: Error while reading font 'fonts/none'", raised.message);
    EXPECT_NE(std::string::npos, fstest::g_console.find("ERROR: Couldn't find font 'fonts/none'\n"))
        << fstest::g_console;
    raised = testerrors::RaiseOf([] { R_RegisterFont("fonts/short", 0); });
    EXPECT_EQ(ERR_DROP, raised.code);
    EXPECT_NE(std::string::npos, fstest::g_console.find("ERROR: Font file 'fonts/short' too small\n"));

    Font *first = nullptr;
    for (int i = 0; i < 16; ++i)
    {
        Font *registered = R_RegisterFont(("fonts/f" + std::to_string(i)).c_str(), 0);
        ASSERT_NE(nullptr, registered) << i;
        if (!first)
            first = registered;
    }
    // The registry is full here, yet a font it already holds is still returned, as the same
    // pointer.
    EXPECT_EQ(first, R_RegisterFont("FONTS/F0", 0));   // found again, any case
    raised = testerrors::RaiseOf([] { R_RegisterFont("fonts/f16", 0); });
    EXPECT_EQ(ERR_DROP, raised.code);
    EXPECT_EQ("R_RegisterFont: Too many fonts registered already.\n", raised.message);
    EXPECT_EQ(16, R_RegisteredFontCount());
}

// The archive message is for a loose copy that may not be read; a font that
// is nowhere gets the plain one, localized folders or not.
TEST_F(FontRegistryTest, OnlyAForbiddenLooseCopyGetsTheArchiveMessage)
{
    fstest::WriteText(base + "\\main\\english\\localized.txt", "loc");
    // This copy lies under main, whereas the fonts that load in the test above lie under
    // main_shared.
    fstest::WriteText(base + "\\main\\fonts\\loose", std::string(64, 'x'));
    fstest::StartFileSystem(root);

    const struct
    {
        const char *name;
        const char *message;
        const char *notMessage;
    } cases[] = {
        {"fonts/none", "ERROR: Couldn't find font 'fonts/none'\n", "zqd files"},
        {"fonts/loose", "ERROR: Couldn't find font in zqd files or localized directories 'fonts/loose'\n", nullptr},
    };
    for (const auto &c : cases)
    {
        fstest::g_console.clear();
        testerrors::Raised raised = testerrors::RaiseOf([&] { R_RegisterFont(c.name, 0); });
        EXPECT_EQ(ERR_DROP, raised.code) << c.name;
        EXPECT_NE(std::string::npos, fstest::g_console.find(c.message)) << fstest::g_console;
        // A null notMessage means that the row has no text to rule out; it must not reach find,
        // which needs a real string.
        if (c.notMessage)
        {
            EXPECT_EQ(std::string::npos, fstest::g_console.find(c.notMessage)) << fstest::g_console;
        }
    }
}
} // namespace
