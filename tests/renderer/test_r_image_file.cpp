// Image files: DXT blocks against hand-computed texels, the header checks
// that come before any size is trusted, and the bit stream of the
// entropy-coded levels on tiny hand-made streams.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "core/core.h"
#include "renderer/image/r_image_file.h"
#include "tests/support/test_console.h"

namespace
{
// The channels are ints because a uint8_t sent to the failure message would print as a character
// instead of a number.
struct Rgba
{
    int r, g, b, a;
};

// Returns the sixteen texels row by row, so texel i lies in column i & 3 of row i >> 2. The block
// has to hold the format's full size, 8 bytes for DXT1 and 16 for DXT3 and DXT5, since only its
// pointer is passed on.
std::vector<Rgba> DecodeBlock(int format, const std::vector<uint8_t> &block)
{
    uint8_t texels[64];
    Image_DecodeDxtBlock(format, block.data(), texels);
    std::vector<Rgba> out;
    for (int i = 0; i < 16; ++i)
        out.push_back({texels[i * 4], texels[i * 4 + 1], texels[i * 4 + 2], texels[i * 4 + 3]});
    return out;
}

// Compares the four channels in one non-fatal check, so a wrong texel gives one message with its
// index and its neighbours are still compared.
void ExpectTexel(const Rgba &want, const Rgba &got, int index)
{
    EXPECT_TRUE(want.r == got.r && want.g == got.g && want.b == got.b && want.a == got.a)
        << "texel " << index << ": " << got.r << " " << got.g << " " << got.b << " " << got.a;
}

// Colour 0 white (31, 63, 31), colour 1 black; row bytes 0xE4 give the
// indices 0, 1, 2, 3 from the left.
const std::vector<uint8_t> kWhiteBlack = {0xFF, 0xFF, 0x00, 0x00, 0xE4, 0xE4, 0xE4, 0xE4};
// The same two colours swapped. Colour 0 is now the smaller 16-bit value, 0x0000 against 0xFFFF,
// and in DXT1 that order selects the three-colour mode.
const std::vector<uint8_t> kBlackWhite = {0x00, 0x00, 0xFF, 0xFF, 0xE4, 0xE4, 0xE4, 0xE4};
// In index order: colour 0, colour 1, then the mixes one third and two thirds of the way to colour
// 1. 31 * 255 / 32 gives 247 and 63 * 255 / 64 gives 251. Two thirds of 247 is 164.67, kept as
// 165, and one third of 251 is 83.67, kept as 84.
const Rgba kFourColours[4] = {{247, 251, 247, 255}, {0, 0, 0, 255}, {165, 167, 165, 255}, {82, 84, 82, 255}};

TEST(ImageDxtTest, FourColourBlocksWidenFiveAndSixBitsBelowFullAndRoundThirds)
{
    std::vector<Rgba> texels = DecodeBlock(IMAGE_FILE_DXT1, kWhiteBlack);
    for (int i = 0; i < 16; ++i)
        ExpectTexel(kFourColours[i & 3], texels[i], i);
}

TEST(ImageDxtTest, AThreeColourBlockHasAnOpaqueMiddleAndTransparentBlackAtIndexThree)
{
    // Index 2 is the half-way colour with its half rounded up: 247 / 2 = 123.5 becomes 124 and 251
    // / 2 = 125.5 becomes 126. Index 3 differs from black at index 0 only in its alpha of 0.
    const Rgba want[4] = {{0, 0, 0, 255}, {247, 251, 247, 255}, {124, 126, 124, 255}, {0, 0, 0, 0}};
    std::vector<Rgba> texels = DecodeBlock(IMAGE_FILE_DXT1, kBlackWhite);
    for (int i = 0; i < 16; ++i)
        ExpectTexel(want[i & 3], texels[i], i);
    // Equal colours are a three-colour block too.
    std::vector<uint8_t> equal = {0x1F, 0x00, 0x1F, 0x00, 0xFF, 0xFF, 0xFF, 0xFF};
    // Both colours are 0x001F, full blue, and every index is 3. Four-colour decoding would give
    // opaque blue here, so transparent black shows which mode was taken. Any texel would do, as
    // all sixteen are alike.
    ExpectTexel({0, 0, 0, 0}, DecodeBlock(IMAGE_FILE_DXT1, equal)[5], 5);
}

TEST(ImageDxtTest, DxtThreeAndFiveAlwaysUseFourColoursUnderTheirAlpha)
{
    // Sixteen 4-bit alphas, low nibble first: 0x10 gives texel 0 alpha 0 and texel 1 alpha 1, and
    // so on up to 15 for texel 15.
    std::vector<uint8_t> dxt3 = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE};
    dxt3.insert(dxt3.end(), kBlackWhite.begin(), kBlackWhite.end());
    std::vector<Rgba> texels = DecodeBlock(IMAGE_FILE_DXT3, dxt3);
    // In DXT1 this colour block would be a three-colour one. Here index 2 is a third of white, 82,
    // and index 3 two thirds, 165. The alphas of 0 are placeholders that the loop replaces.
    const Rgba fourColours[4] = {{0, 0, 0, 0}, {247, 251, 247, 0}, {82, 84, 82, 0}, {165, 167, 165, 0}};
    for (int i = 0; i < 16; ++i)
    {
        Rgba want = fourColours[i & 3];
        // Multiplying by 17 widens four bits to the full byte range: 0 stays 0, 1 becomes 17 and
        // 15 becomes 255.
        want.a = i * 17;
        ExpectTexel(want, texels[i], i);
    }

    // Indices 0..7 in each half: three bits a pixel, lowest first.
    const uint8_t indices[6] = {0x88, 0xC6, 0xFA, 0x88, 0xC6, 0xFA};
    struct
    {
        int a0, a1;
        // The eight alphas by index. With a0 above a1 the last six are sevenths, as 255 * 6 / 7 =
        // 218.57 gives 219. Otherwise four are fifths, as 255 / 5 = 51, and the last two are fixed
        // at 0 and 255. Equal ends, 90 and 90, take the second form.
        int alphas[8];
    } cases[] = {
        {255, 0, {255, 0, 219, 182, 146, 109, 73, 36}},
        {0, 255, {0, 255, 51, 102, 153, 204, 0, 255}},
        {90, 90, {90, 90, 90, 90, 90, 90, 0, 255}},
    };
    for (const auto &c : cases)
    {
        std::vector<uint8_t> dxt5 = {(uint8_t)c.a0, (uint8_t)c.a1};
        dxt5.insert(dxt5.end(), indices, indices + 6);
        dxt5.insert(dxt5.end(), kWhiteBlack.begin(), kWhiteBlack.end());
        texels = DecodeBlock(IMAGE_FILE_DXT5, dxt5);
        for (int i = 0; i < 16; ++i)
        {
            Rgba want = kFourColours[i & 3];
            // The alpha index repeats every eight texels and the colour index every four, so the
            // two tables are stepped separately.
            want.a = c.alphas[i & 7];
            ExpectTexel(want, texels[i], i);
        }
    }
}

TEST(ImageDxtTest, ALevelOfPartialBlocksKeepsOnlyItsOwnPixels)
{
    // 5 x 2: two blocks across, the second contributing one column.
    std::vector<uint8_t> blocks = kWhiteBlack;
    blocks.insert(blocks.end(), kBlackWhite.begin(), kBlackWhite.end());
    // Ten pixels of four bytes and four guard bytes of 0xCD behind them, which show whether the
    // unused columns and rows of a block are written past the level.
    std::vector<uint8_t> rgba(5 * 2 * 4 + 4, 0xCD);
    Image_DecodeDxtLevel(IMAGE_FILE_DXT1, blocks.data(), 5, 2, rgba.data());
    EXPECT_EQ(247, rgba[0]);
    EXPECT_EQ(0, rgba[4 * 4 + 0]);   // column 4: index 0 of the black-white block
    EXPECT_EQ(255, rgba[4 * 4 + 3]);
    // Row 1, column 2 holds index 2 of the first block. It is found at pixel 5 + 2, so the rows
    // are packed to the level's width of 5 and not to the 8 pixels of two whole blocks.
    EXPECT_EQ(165, rgba[(5 + 2) * 4]);
    EXPECT_EQ(0xCD, rgba[40]);   // nothing past the level
}

// ---------------------------------------------------------------------------
// Headers

// A valid L8 file of 4 x 4 with its three levels (16, 4 and 1 bytes).
ImageFileHeader SmallHeader()
{
    ImageFileHeader header = {};
    memcpy(header.magic, "ZQi", 3);
    header.version = 6;
    header.format = IMAGE_FILE_PLAIN_LUMINANCE;
    header.dimensions[0] = 4;
    header.dimensions[1] = 4;
    header.dimensions[2] = 1;
    // Levels are stored smallest first, and entry p is the file length up to and including level
    // p: 28 + 1 for level 2, 4 bytes more for level 1, 16 more for level 0. A reader that skips
    // the largest levels can stop at a later entry.
    header.fileSizes[0] = 28 + 21;
    header.fileSizes[1] = 28 + 5;
    header.fileSizes[2] = 28 + 1;
    // There is no level 3. Its entry may be the bare header size, as here, or repeat the entry
    // before it, as in the layout test below; 27 and 30 are refused.
    header.fileSizes[3] = 28;
    return header;
}

class ImageHeaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The dvar system outlives a single test, so only the first test that needs it starts it.
        if (!Dvar_IsInitialized())
            Dvar_Init();
        testconsole::g_console.clear();
        Sys_SetConsoleCapture(testconsole::CaptureConsole);
    }
    void TearDown() override { Sys_SetConsoleCapture(nullptr); }

    // Runs the two checks in order, the second only if the first passes. The default length of 49
    // is the header's 28 bytes and the 21 of the three levels.
    bool Check(const ImageFileHeader &header, int fileLength = 49)
    {
        ImageFileLayout layout;
        return Image_ValidateHeader(&header, "h") && Image_CheckHeader(&header, fileLength, "h", &layout);
    }
};

TEST_F(ImageHeaderTest, AHeaderIsTrustedOnlyWhenItsSizesAndEntriesAgree)
{
    // The unchanged header has to pass first, or a refusal below would not show that the one
    // change caused it.
    ASSERT_TRUE(Check(SmallHeader()));
    struct Case
    {
        const char *what;
        void (*change)(ImageFileHeader *);
        const char *message;
        // The length handed to the check. 48 leaves entry 0, which is 49, one byte past the end.
        // 80 leaves room, so entry 1 at 50 is refused for exceeding entry 0 and not for passing
        // the end of the file.
        int fileLength;
    } cases[] = {
        {"magic", [](ImageFileHeader *h) { h->magic[2] = 'I'; }, "ERROR: image 'h' is not an ZQ image\n", 49},
        {"version", [](ImageFileHeader *h) { h->version = 5; }, "is version 5 but should be version 6\n", 49},
        {"format 0", [](ImageFileHeader *h) { h->format = 0; }, "bad format", 49},
        {"format 14", [](ImageFileHeader *h) { h->format = 14; }, "bad format", 49},
        {"format 17", [](ImageFileHeader *h) { h->format = 17; }, "bad format", 49},
        {"width 0", [](ImageFileHeader *h) { h->dimensions[0] = 0; }, "bad size", 49},
        {"height 8193", [](ImageFileHeader *h) { h->dimensions[1] = 8193; }, "bad size", 49},
        {"depth 0", [](ImageFileHeader *h) { h->dimensions[2] = 0; }, "bad size", 49},
        {"depth 2, flat", [](ImageFileHeader *h) { h->dimensions[2] = 2; }, "bad size", 49},
        {"cube 4 x 2", [](ImageFileHeader *h) { h->flags = 4, h->dimensions[1] = 2; }, "bad size", 49},
        {"entry past the file", [](ImageFileHeader *h) { (void)h; }, "bad file size entry", 48},
        {"entry below the header", [](ImageFileHeader *h) { h->fileSizes[3] = 27; }, "bad file size entry", 49},
        {"entries fall", [](ImageFileHeader *h) { h->fileSizes[1] = 28 + 22; }, "bad file size entry", 80},
        {"entry 0 not the chain", [](ImageFileHeader *h) { h->fileSizes[0] = 28 + 20; }, "bad file size entry", 49},
        {"entry 2 not level 2", [](ImageFileHeader *h) { h->fileSizes[2] = 28 + 2; }, "bad file size entry", 49},
        {"unused entry rises", [](ImageFileHeader *h) { h->fileSizes[3] = 30; }, "bad file size entry", 49},
        // Coded 4 x 4: 1 plain byte, then at least 5 and 17 bits.
        {"coded below its floor",
         [](ImageFileHeader *h) { h->format = IMAGE_FILE_CODED_LUMINANCE, h->fileSizes[0] = 30, h->fileSizes[1] = 29; },
         "bad file size entry", 49},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        // Emptied for each case, so that a message left by the case before cannot satisfy the
        // search.
        testconsole::g_console.clear();
        ImageFileHeader header = SmallHeader();
        c.change(&header);
        EXPECT_FALSE(Check(header, c.fileLength));
        EXPECT_NE(std::string::npos, testconsole::g_console.find(c.message)) << testconsole::g_console;
    }
}

TEST_F(ImageHeaderTest, LevelsAreCountedByDoublingsAndEntriesFollowEachFormatsLevelSizes)
{
    struct Case
    {
        int format, flags, width, height, depth;
        // Doubling 1 until it reaches the longest side gives the count: for 6 it goes 1, 2, 4, 8,
        // so there are four levels with sides 6, 3, 1 and 1. Flag 2 leaves a single level.
        int levels;
        int entry0;   // 28 + every level of every face
    } cases[] = {
        {IMAGE_FILE_PLAIN_RGBA, 0, 8, 2, 1, 4, 28 + (16 + 4 + 2 + 1) * 4},
        {IMAGE_FILE_PLAIN_RGB, 2, 5, 3, 1, 1, 28 + 15 * 3},
        {IMAGE_FILE_PLAIN_LUMINANCE, 0, 6, 6, 1, 4, 28 + 36 + 9 + 1 + 1},
        {IMAGE_FILE_PLAIN_ALPHA, 4, 2, 2, 1, 2, 28 + (4 + 1) * 6},
        {IMAGE_FILE_PLAIN_LUMINANCE, 8, 4, 4, 2, 3, 28 + 32 + 4 + 1},
        {IMAGE_FILE_DXT1, 0, 8, 8, 1, 4, 28 + 8 * 4 + 8 + 8 + 8},
        {IMAGE_FILE_DXT5, 0, 4, 4, 1, 3, 28 + 16 * 3},
        {IMAGE_FILE_PLAIN_565, 2, 3, 1, 1, 1, 28 + 6},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.format * 100 + c.width);
        ImageFileHeader header = SmallHeader();
        header.format = (uint8_t)c.format;
        header.flags = (uint8_t)c.flags;
        header.dimensions[0] = (uint16_t)c.width;
        header.dimensions[1] = (uint16_t)c.height;
        header.dimensions[2] = (uint16_t)c.depth;
        ImageFileLayout layout;
        Image_GetFileLayout(&header, &layout);
        EXPECT_EQ(c.levels, layout.levelCount);
        int sum = 28;
        // Adds the levels in file order, smallest first, so that the running sum at each level is
        // that level's entry. The header has room for four entries only.
        for (int level = layout.levelCount - 1; level >= 0; --level)
        {
            sum += layout.faceBytes[level] * layout.faceCount;
            if (level < 4)
                header.fileSizes[level] = sum;
        }
        // Entries without a level repeat the last real one. A one-level image so has four equal
        // entries.
        for (int p = layout.levelCount; p < 4; ++p)
            header.fileSizes[p] = header.fileSizes[p - 1];
        EXPECT_EQ(c.entry0, header.fileSizes[0]);
        EXPECT_TRUE(Check(header, sum)) << testconsole::g_console;
    }
}

// ---------------------------------------------------------------------------
// The bit stream, by hand

// A one-channel 2 x 2 image: level 1 is the plain byte 100, then the stream
// 0 (no refinement), r = 1 and three zero codes of code C ("1" each).
TEST(ImageCodecTest, AHandMadeStreamRebuildsItsBlockAndEndsExactlyAtItsData)
{
    // Bits are taken lowest first: 0x1E is 0, 1, 1, 1, 1 and then three unused zeros.
    const uint8_t file[] = {100, 0x1E};
    ImageFileHeader header = SmallHeader();
    header.format = IMAGE_FILE_CODED_LUMINANCE;
    header.dimensions[0] = 2;
    header.dimensions[1] = 2;
    ImageFileLayout layout;
    Image_GetFileLayout(&header, &layout);
    ASSERT_EQ(2, layout.levelCount);
    std::vector<uint8_t> chain((size_t)Image_CodedChainBytes(&layout, 0, 1));
    uint8_t *chains[1] = {chain.data()};
    ImageCodecState state;
    ImageCodec_Begin(&state, file, 2, 2, 2, 1, 1);
    ASSERT_TRUE(Image_DecodeCodedLevels(&state, &layout, 0, chains, nullptr, nullptr));
    // The four pixels add up to 401, one more than four times the parent byte 100; that one is the
    // r of the stream.
    EXPECT_EQ((std::vector<uint8_t>{101, 100, 100, 100}), std::vector<uint8_t>(chain.begin(), chain.begin() + 4));
    // In memory the chain runs from the largest level down, so the plain byte that comes first in
    // the file ends up behind the four pixels of level 0.
    EXPECT_EQ(100, chain[4]);

    // One byte fewer: the plain level is there, the stream is not.
    std::fill(chain.begin(), chain.end(), 0);
    ImageCodec_Begin(&state, file, 1, 2, 2, 1, 1);
    EXPECT_FALSE(Image_DecodeCodedLevels(&state, &layout, 0, chains, nullptr, nullptr));
    EXPECT_TRUE(state.truncated);
}
}   // namespace
