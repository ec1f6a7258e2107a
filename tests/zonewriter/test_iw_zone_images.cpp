// Image assets from text image descriptions: the record's fields, the load
// definition's head and the texture bytes it carries, worked out by hand.
#include <gtest/gtest.h>

#include "tests/support/test_files.h"
#include "tests/support/test_zones.h"
#include "tools/imagewriter/imagewriter.h"

namespace
{
using Bytes = std::vector<uint8_t>;

ZwImageDesc Describe(const std::string &text)
{
    ZwImageDesc desc;
    std::string error;
    EXPECT_TRUE(ZW_DescribeImage(text, &desc, &error)) << error;
    return desc;
}

uint32_t U32(const uint8_t *at)
{
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}
} // namespace

TEST(ZoneWriterImages, DescriptionsCarryTexelsInTheTexturesOwnBytes)
{
    // One texel of A8R8G8B8: blue in the low byte.
    ZwImageDesc white = Describe("format 1\nflags 3\nsize 1 1\nfill 255 10 20 128\n"
                                 "zone semantic 1\nzone category 3\nzone source 1\n");
    EXPECT_TRUE(white.hasLoadDef);
    EXPECT_EQ(Bytes(white.loadDefHead, white.loadDefHead + 12), (Bytes{1, 3, 1, 0, 1, 0, 1, 0, 21, 0, 0, 0}));
    EXPECT_EQ(white.data, (Bytes{20, 10, 255, 128}));
    EXPECT_EQ(U32(white.plain), 3u);                  // a 2-D texture
    EXPECT_EQ(white.plain[10], 1);                    // no picmip
    EXPECT_EQ(white.plain[11], 1);                    // semantic
    EXPECT_EQ(white.plain[12], 3);                    // category
    EXPECT_EQ(U32(white.plain + 16), 4u);             // memory, both columns
    EXPECT_EQ(U32(white.plain + 20), 4u);
    EXPECT_EQ(Bytes(white.plain + 24, white.plain + 30), (Bytes{1, 0, 1, 0, 1, 0}));
    EXPECT_EQ(white.plain[30], 1);                    // source
    EXPECT_EQ(white.plain[31], 0);                    // not delay-loaded

    // An L8 cube of 2 x 2 faces: per face, level 0 then level 1.
    ZwImageDesc cube = Describe("format 4\nflags 4\nsize 2 2\nchecker 1 10 0 0 255 30 0 0 255\n");
    EXPECT_EQ(Bytes(cube.loadDefHead, cube.loadDefHead + 12), (Bytes{2, 4, 2, 0, 2, 0, 1, 0, 50, 0, 0, 0}));
    Bytes faces;
    for (int f = 0; f < 6; ++f)
        faces.insert(faces.end(), {10, 30, 30, 10, 20});
    EXPECT_EQ(cube.data, faces);
    EXPECT_EQ(U32(cube.plain), 5u);                   // a cube texture
    EXPECT_EQ(cube.plain[30], 3);                     // an image file's source by default

    // 24-bit pixels become X8R8G8B8 texels (4 bytes); "file" keeps the cost
    // but carries no pixels, "delayed" also marks the record.
    ZwImageDesc file = Describe("format 7\nsize 4 2\nfill 1 2 3 255\nzone pixels file\n");
    EXPECT_EQ(Bytes(file.loadDefHead, file.loadDefHead + 12), (Bytes{3, 0, 4, 0, 2, 0, 1, 0, 22, 0, 0, 0}));
    EXPECT_TRUE(file.hasLoadDef);
    EXPECT_TRUE(file.data.empty());
    EXPECT_EQ(U32(file.plain + 16), (8u + 2u + 1u) * 4u);
    EXPECT_EQ(file.plain[31], 0);
    EXPECT_EQ(Describe("format 2\nsize 4 2\nzone pixels delayed\n").plain[31], 1);
}

TEST(ZoneWriterImages, BadZoneLinesAndDescriptionsAreRefusedWithTheirLine)
{
    const char *cases[] = {
        "size 1 1\nzone pixels nowhere\n",
        "size 1 1\nzone semantic 256\n",
        "size 1 1\nzone colour 1\n",
        "size 1 1\nzone source 1 2\n",
        "format 11\nsize 4 4\n",
        "fill 1 2 3 4\n",
    };
    for (const char *text : cases)
    {
        ZwImageDesc desc;
        std::string error;
        EXPECT_FALSE(ZW_DescribeImage(text, &desc, &error)) << text;
        EXPECT_NE(error.find(":"), std::string::npos) << text << error;
    }
}

TEST(ZoneWriterImages, TheTestLevelsImageFilesComeFromTheirDescriptions)
{
    // The game folder's image files (packed into main/zq_images.zqd from
    // the build's staging folder) are those the writer makes of the
    // descriptions under data/images/.
    for (const char *name : {"proving_ground_concrete", "proving_ground_wood"})
    {
        std::string text, error;
        ASSERT_TRUE(testfiles::ReadWholeFile(std::string(VRN_SOURCE_DIR "/data/images/") + name + ".image", &text));
        iw::Image image;
        ASSERT_TRUE(iw::ParseImageSource(text, &image, &error)) << error;
        Bytes expected;
        ASSERT_TRUE(iw::WriteZqi(image, &expected, &error)) << error;
        std::string built;
        ASSERT_TRUE(
            testfiles::ReadWholeFile(std::string(VRN_GAME_DIR "/../zqd/images/images/") + name + ".zqi", &built));
        EXPECT_EQ(Bytes(built.begin(), built.end()), expected) << name;
    }
}
