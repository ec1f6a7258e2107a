// Zone fonts from font files: the reader refuses what the renderer refuses
// in a file, the "font" line links the sheet's material and its glow, and the
// build's code zone carries the developer font and the HUD font.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "tests/support/ff_layout_test.h"
#include "tools/fontwriter/fontwriter.h"

namespace
{
using namespace ffzone;
using ZoneFontTest = LayoutTest;

// Draws the developer font at scale 1 and serialises it. The sheet and its size are outputs
// BitmapFont needs somewhere to put; these tests drop them. The bytes come back as a string
// because ZW_ReadFontFile takes one.
std::string DevFontFile()
{
    std::vector<uint8_t> sheet;
    int width = 0, height = 0;
    const std::vector<uint8_t> file =
        fw::WriteFontFile(fw::BitmapFont("fonts/smalldevfont", "font_smalldevfont", 1, &sheet, &width, &height));
    return std::string(file.begin(), file.end());
}

// Overwrites four bytes in place, low byte first: 200 becomes C8 00 00 00. The string does not
// grow, so at + 4 must lie within it.
void Put32(std::string *bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        (*bytes)[at + i] = (char)(value >> (8 * i));
}

TEST(ZoneFontFileTest, TheFontWritersFileReadsAndDamagedOnesAreRefusedWithTheReason)
{
    ZwFontFile font;
    std::string error;
    const std::string good = DevFontFile();
    ASSERT_TRUE(ZW_ReadFontFile(good, &font, &error)) << error;
    EXPECT_EQ(font.name, "fonts/smalldevfont");
    EXPECT_EQ(font.materialName, "font_smalldevfont");
    EXPECT_EQ(font.pixelHeight, 12);
    EXPECT_EQ(font.glyphCount, 96u);
    EXPECT_EQ(font.glyphs.size(), 96u * 24);
    // The glyph records are kept exactly as in the file, where they start after the 16-byte
    // header: 96 records of 24 bytes, 2304 in all.
    EXPECT_EQ(memcmp(font.glyphs.data(), good.data() + 16, 96 * 24), 0);

    // Each case spoils one thing in a good file. The header has name offsets at 0 and 12 and the
    // glyph count at 8. The count is judged as signed, so 0x80000000 is refused like 95, while 200
    // glyphs would need 16 + 200 * 24 = 4816 bytes. '@' is glyph 64 - 32 = 32, whose character
    // code starts at 16 + 24 * 32 = 784.
    struct Case
    {
        const char *what;
        void (*damage)(std::string *bytes);
        const char *reason;
    } cases[] = {
        {"15 bytes", [](std::string *b) { b->resize(15); }, "too small"},
        {"95 glyphs", [](std::string *b) { Put32(b, 8, 95); }, "fewer than 96 glyphs"},
        {"a negative count", [](std::string *b) { Put32(b, 8, 0x80000000u); }, "fewer than 96 glyphs"},
        {"more glyphs than the file", [](std::string *b) { Put32(b, 8, 200); }, "its glyphs do not fit the file"},
        {"a name inside the header", [](std::string *b) { Put32(b, 0, 4); }, "a name offset lies outside the file"},
        {"a name past the end", [](std::string *b) { Put32(b, 12, (uint32_t)b->size()); },
         "a name offset lies outside the file"},
        {"no terminator", [](std::string *b) { b->pop_back(); }, "a name has no terminator"},
        {"'A' where '@' is", [](std::string *b) { (*b)[16 + 24 * ('@' - 32)] = 'A'; },
         "the first 96 glyphs are not the characters 32 to 127"},
    };
    for (const Case &c : cases)
    {
        // A fresh copy for every case, so that damage does not add up.
        std::string bytes = good;
        c.damage(&bytes);
        EXPECT_FALSE(ZW_ReadFontFile(bytes, &font, &error)) << c.what;
        // The whole message is compared, which also pins which check answers first when a file
        // breaks several.
        EXPECT_EQ(error, c.reason) << c.what;
    }
}

// The line finds its materials before it, or says which one is missing.
TEST(ZoneFontFileTest, TheFontLineNeedsTheSheetsMaterialAndItsGlowBeforeIt)
{
    const std::string folder = testing::TempDir();
    const std::string path = folder + "smalldevfont.font";
    // Binary mode, since text mode on Windows would turn each 0x0A byte into two and shift the
    // glyphs.
    FILE *f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    const std::string bytes = DevFontFile();
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    testzones::Zone zone;
    std::string error;
    // The source text is handed over directly and z.zone is never created; its path gives the
    // folder in which smalldevfont.font is found.
    EXPECT_FALSE(ZW_ReadSourceText(zone, (folder + "z.zone").c_str(), "font fonts/smalldevfont smalldevfont.font\n",
                                   nullptr, &error));
    EXPECT_NE(error.find(":1: font 'fonts/smalldevfont': the zone has no material 'font_smalldevfont' before it"),
              std::string::npos)
        << error;
    // A '$' path is looked for in the folder of written fonts, which this test does not set.
    EXPECT_FALSE(ZW_ReadSourceText(zone, (folder + "z.zone").c_str(), "font fonts/x $fonts/x\n", nullptr, &error));
    EXPECT_NE(error.find("needs the folder of the written fonts (--fonts)"), std::string::npos) << error;
}

// The build's code zone: both fonts with the writer's glyphs and line
// heights, linked to their sheet and glow materials.
TEST_F(ZoneFontTest, TheCodeZoneCarriesTheDeveloperAndHudFonts)
{
    LoadResult result =
        LoadFile(&harness, std::string(VRN_GAME_DIR) + "/zone/english/code_post_gfx.ff", "code_post_gfx");
    ASSERT_TRUE(result.loaded) << result.error;
    // The scales must match those the zone was built with, or the height and glyph comparisons
    // below fail.
    const struct
    {
        const char *name;
        const char *material;
        int scale;
    } fonts[] = {{"fonts/smalldevfont", "font_smalldevfont", 1}, {"fonts/normalfont", "font_normalfont", 2}};
    for (const auto &want : fonts)
    {
        SCOPED_TRACE(want.name);
        const AddedAsset *font = Find(ASSET_TYPE_FONT, want.name);
        ASSERT_NE(font, nullptr);
        std::vector<uint8_t> sheet;
        int width = 0, height = 0;
        // The expected values are made by the font writer again, so a change there needs a rebuilt
        // zone before this passes.
        const fw::FontSource source = fw::BitmapFont(want.name, want.material, want.scale, &sheet, &width, &height);
        EXPECT_EQ(Field<int32_t>(font->header, 4), source.pixelHeight);
        // Stops here on another count, because the memcmp below reads 96 records.
        ASSERT_EQ(Field<int32_t>(font->header, 8), 96);
        const std::vector<uint8_t> file = fw::WriteFontFile(source);
        EXPECT_EQ(memcmp(Ptr(font->header, 20), file.data() + 16, 96 * 24), 0);
        const AddedAsset *material = Find(ASSET_TYPE_MATERIAL, want.material);
        const AddedAsset *glow = Find(ASSET_TYPE_MATERIAL, (std::string(want.material) + "_glow").c_str());
        ASSERT_NE(material, nullptr);
        ASSERT_NE(glow, nullptr);
        // Same address, not just same name: the font points at the very material assets the zone
        // loaded.
        EXPECT_EQ(Ptr(font->header, 12), material->header);
        EXPECT_EQ(Ptr(font->header, 16), glow->header);
    }
}
} // namespace
