// Built-in images: each row's size, format and texels read back from its
// texture, unknown names, and the default slots.
#include <gtest/gtest.h>

#include <string.h>

#include <vector>

#include "renderer/device/r_dvars.h"
#include "renderer/image/r_builtin_local.h"
#include "renderer/r_image.h"
#include "tests/renderer/r_image_test.h"

namespace
{
// These tests ask for built-in images by name and compare the GfxImage fields and the texels read
// back with what each name should give. SetUp calls Start on top of the shared image fixture, then
// each test goes through Make. ExpectTexture checks the record and the description of level 0, and
// ReadTexels copies that level out as packed rows so that whole vectors can be compared. The dvar
// r_loadForRenderer outlives a single test, so TearDown turns it on again before the base class
// tears down.
class BuiltInImageTest : public rimagetest::ImageTest
{
protected:
    void SetUp() override
    {
        ImageTest::SetUp();
        Start();
    }
    void TearDown() override
    {
        Dvar_SetBool(r_loadForRenderer, true);
        ImageTest::TearDown();
    }
    static GfxImage *Make(const char *name)
    {
        return R_CreateBuiltInImage(name, 1, 0);
    }
};

// Level 0 of a 2-D texture as the fake keeps it, row bytes without padding.
std::vector<uint8_t> ReadTexels(GfxImage *image, int bytesPerTexel)
{
    D3DSURFACE_DESC desc;
    // EXPECT is used here because gtest's ASSERT macros need a function that returns void.
    EXPECT_EQ(D3D_OK, image->texture.map->GetLevelDesc(0, &desc));
    D3DLOCKED_RECT rect;
    EXPECT_EQ(D3D_OK, image->texture.map->LockRect(0, &rect, nullptr, D3DLOCK_READONLY));
    std::vector<uint8_t> bytes;
    for (UINT row = 0; row < desc.Height; ++row)
    {
        // Pitch may be larger than the visible row, so each row starts at row * Pitch but only
        // Width * bytesPerTexel bytes are taken. A 512x512 L8 level gives 262144 bytes.
        const uint8_t *from = static_cast<const uint8_t *>(rect.pBits) + row * rect.Pitch;
        bytes.insert(bytes.end(), from, from + desc.Width * bytesPerTexel);
    }
    image->texture.map->UnlockRect(0);
    return bytes;
}

void ExpectTexture(GfxImage *image, int width, int height, D3DFORMAT format)
{
    EXPECT_EQ(R_IMAGE_MAPTYPE_2D, image->mapType);
    EXPECT_EQ(R_IMAGE_SOURCE_BUILTIN, image->source);
    EXPECT_EQ(width, image->width);
    EXPECT_EQ(height, image->height);
    EXPECT_EQ(1, image->depth);
    // Stops before the map is used below. It leaves only this helper; the calling test goes on.
    ASSERT_NE(nullptr, image->texture.map);
    EXPECT_EQ(1u, image->texture.map->GetLevelCount());
    D3DSURFACE_DESC desc;
    ASSERT_EQ(D3D_OK, image->texture.map->GetLevelDesc(0, &desc));
    EXPECT_EQ(format, desc.Format);
    EXPECT_EQ((UINT)width, desc.Width);
    EXPECT_EQ((UINT)height, desc.Height);
}

TEST_F(BuiltInImageTest, EachRowMakesItsTexels)
{
    struct Row
    {
        const char *name;
        uint8_t b, g, r, a;   // the word's bytes, low first
    };
    // Texels are little-endian words: $identitynormalmap is 0x808080FF, so its blue byte, 255,
    // comes first. $black differs from $blank only in its alpha.
    const Row rows[] = {
        {"$white", 255, 255, 255, 255}, {"$black", 0, 0, 0, 255},           {"$blank", 0, 0, 0, 0},
        {"$gray", 128, 128, 128, 128},  {"$identitynormalmap", 255, 128, 128, 128},
    };
    for (const Row &row : rows)
    {
        SCOPED_TRACE(row.name);
        GfxImage *image = Make(row.name);
        ASSERT_NE(nullptr, image);
        EXPECT_STREQ(row.name, image->name);
        ExpectTexture(image, 1, 1, D3DFMT_A8R8G8B8);
        EXPECT_EQ((std::vector<uint8_t>{row.b, row.g, row.r, row.a}), ReadTexels(image, 4));
    }

    GfxImage *ramp = Make("$pixelcostcolorcode");
    ASSERT_NE(nullptr, ramp);
    ExpectTexture(ramp, 256, 1, D3DFMT_X8R8G8B8);
    // The expected bytes come from the renderer's own builder, so this checks that they reach the
    // texture whole, not that the ramp's values are right. The sizes must agree too: 256 texels of
    // 4 bytes are 1024.
    std::vector<uint8_t> expected(R_PIXEL_COST_RAMP_BYTES);
    R_BuildPixelCostRamp(expected.data());
    EXPECT_EQ(expected, ReadTexels(ramp, 4));

    GfxImage *outdoor = Make("$outdoor");
    ASSERT_NE(nullptr, outdoor);
    ExpectTexture(outdoor, 512, 512, D3DFMT_L8);
    // assign also resizes the vector. The 0xCD fill makes a byte that the builder skips show up as
    // a difference, unless the texture holds the same value there.
    expected.assign(R_OUTDOOR_MASK_BYTES, 0xCD);
    R_BuildOutdoorMask(expected.data());
    EXPECT_EQ(expected, ReadTexels(outdoor, 1));
}

TEST_F(BuiltInImageTest, UnknownNamesMakeNothing)
{
    // The compare is exact and case-sensitive.
    for (const char *name : {"$nosuch", "$White", "$whitex", "$"})
    {
        // Cleared for each name, so a message left by the previous one cannot satisfy the search.
        testconsole::g_console.clear();
        EXPECT_EQ(nullptr, Make(name)) << name;
        EXPECT_NE(std::string::npos,
                  testconsole::g_console.find(std::string("ERROR: Unknown built-in image '") + name + "'"))
            << testconsole::g_console;
    }
}

TEST_F(BuiltInImageTest, WithoutATextureOnlyTheSizeIsKept)
{
    Dvar_SetBool(r_loadForRenderer, false);
    // Calls made during start-up are dropped, so the counts below cover this test alone.
    faked3d::ClearCalls();
    GfxImage *white = Make("$white");
    GfxImage *outdoor = Make("$outdoor");
    ASSERT_NE(nullptr, white);
    ASSERT_NE(nullptr, outdoor);
    EXPECT_EQ(nullptr, white->texture.map);
    EXPECT_EQ(nullptr, outdoor->texture.map);
    EXPECT_EQ(1, white->width);
    EXPECT_EQ(512, outdoor->height);
    EXPECT_EQ(0, faked3d::CountCalls("CreateTexture"));

    // A device that refuses the texture leaves the image without one.
    Dvar_SetBool(r_loadForRenderer, true);
    // Two failures, one for each name in the loop.
    faked3d::FailNext("CreateTexture", D3DERR_OUTOFVIDEOMEMORY, 2);
    for (const char *name : {"$gray", "$outdoor"})
    {
        GfxImage *image = Make(name);
        ASSERT_NE(nullptr, image) << name;
        EXPECT_EQ(nullptr, image->texture.map) << name;
    }
    // Counted since ClearCalls, so it covers both halves: with no texture, no texels are written.
    EXPECT_EQ(0, faked3d::CountCalls("LockRect"));
}

TEST_F(BuiltInImageTest, DefaultSlotsHoldSixOfThem)
{
    Dvar_SetBool(Dvar_RegisterBool("useFastFile", false, 0, "Enables loading data from fast files"), false);
    // Emptied first, so that a pointer set during start-up cannot pass for one set by the call
    // below.
    r_builtInImages = {};
    R_InitBuiltInImages();
    const std::pair<GfxImage *, const char *> slots[] = {
        {r_builtInImages.white, "$white"},
        {r_builtInImages.black, "$black"},
        {r_builtInImages.blank, "$blank"},
        {r_builtInImages.gray, "$gray"},
        {r_builtInImages.identityNormalMap, "$identitynormalmap"},
        {r_builtInImages.pixelCostColorCode, "$pixelcostcolorcode"},
    };
    for (const auto &slot : slots)
    {
        ASSERT_NE(nullptr, slot.first) << slot.second;
        EXPECT_STREQ(slot.second, slot.first->name);
        // The slot and the lookup by name must give the same record, not two images with equal
        // names.
        EXPECT_EQ(slot.first, Image_FindExisting(slot.second));
    }
    // "$outdoor" waits until a material names it.
    EXPECT_EQ(nullptr, Image_FindExisting("$outdoor"));
}
} // namespace
