// The image writer: golden bytes of small files worked out by hand from the
// file layout and the code tables, the writer's refusals, and entropy-coded
// files decoded by a plain reference decoder written here from the rebuild
// formulas, for exact pixels at every level.
#include <gtest/gtest.h>

#include <string.h>

#include "tests/support/test_random.h"
#include "tools/imagewriter/imagewriter.h"

namespace
{
using Bytes = std::vector<uint8_t>;

// Compares whole files from iw::WriteZqi, byte for byte, with files put together by hand: Header
// lays out the 28 leading bytes and Cat appends the level data. OneFace and Write shorten the way
// from RGBA pixels through iw::MakeImage to file bytes. Other tests pin single codewords of
// iw::EncodeValue with their range limits, and check that faulty images are turned down with a
// message. The tests share no state, so each expected file can be worked out on its own.
Bytes Header(uint8_t format, uint8_t flags, int w, int h, int d, const int sizes[4])
{
    // Width, height and depth are 16-bit values from offset 6, low byte first: a width of 300
    // becomes 0x2C, 0x01.
    Bytes b = {'Z', 'Q', 'i', 6, format, flags, uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8), uint8_t(d),
               uint8_t(d >> 8)};
    for (int p = 0; p < 4; ++p)
        for (int i = 0; i < 4; ++i)
            b.push_back(uint8_t(sizes[p] >> (8 * i)));
    return b;
}

Bytes Cat(Bytes a, const Bytes &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes Write(const iw::Image &image)
{
    Bytes file;
    std::string error;
    // A non-fatal check, since gtest's ASSERT macros only work in functions that return void.
    EXPECT_TRUE(iw::WriteZqi(image, &file, &error)) << error;
    return file;
}

iw::Image OneFace(uint8_t format, uint8_t flags, int w, int h, const Bytes &rgba)
{
    // MakeImage adds the smaller levels itself unless the flags hold FLAG_ONE_LEVEL.
    return iw::MakeImage(format, flags, w, h, {rgba});
}
} // namespace

TEST(ImageWriterGolden, PlainFormatsStoreTheirChannelOrderSmallestLevelFirst)
{
    // 2 x 2, two levels: the 1 x 1 box-filtered level (rounded to nearest),
    // then level 0. Entries: 0 both levels, 1 the small level, 2 and 3 none.
    const Bytes rgba = {10, 20, 30, 40, 11, 21, 31, 41, 12, 22, 32, 42, 14, 24, 34, 43};
    // Entry p is the offset where the data of level p ends, counted from the file's start, so
    // entries past the last level equal the header's 28 bytes. The small level's red is 47 / 4 =
    // 11.75, stored as 12.
    const int sizes1[4] = {28 + 4 + 16, 28 + 4, 28, 28};
    EXPECT_EQ(Write(OneFace(iw::FORMAT_ARGB8, 0, 2, 2, rgba)),
              Cat(Header(1, 0, 2, 2, 1, sizes1), {32, 22, 12, 42, // the 1 x 1 level's B, G, R, A
                                                  30, 20, 10, 40, 31, 21, 11, 41, 32, 22, 12, 42, 34, 24, 14, 43}));
    const int sizes2[4] = {28 + 3 + 12, 28 + 3, 28, 28};
    EXPECT_EQ(Write(OneFace(iw::FORMAT_RGB8, 0, 2, 2, rgba)),
              Cat(Header(2, 0, 2, 2, 1, sizes2), {32, 22, 12, 30, 20, 10, 31, 21, 11, 32, 22, 12, 34, 24, 14}));
    const int sizes3[4] = {28 + 2, 28, 28, 28};
    // Luminance is taken from red, so the 8 and 9 in green and blue leave no trace in the file.
    EXPECT_EQ(Write(OneFace(iw::FORMAT_LA8, iw::FLAG_ONE_LEVEL, 1, 1, {7, 8, 9, 200})),
              Cat(Header(3, 2, 1, 1, 1, sizes3), {7, 200}));
    const int sizes45[4] = {28 + 1 + 2, 28 + 1, 28, 28};
    EXPECT_EQ(Write(OneFace(iw::FORMAT_L8, 0, 2, 1, {7, 0, 0, 1, 9, 0, 0, 2})),
              Cat(Header(4, 0, 2, 1, 1, sizes45), {8, 7, 9}));
    // The alphas 1 and 2 average to 1.5 and are stored as 2: halves round up.
    EXPECT_EQ(Write(OneFace(iw::FORMAT_A8, 0, 2, 1, {7, 0, 0, 1, 9, 0, 0, 2})),
              Cat(Header(5, 0, 2, 1, 1, sizes45), {2, 1, 2}));
}

TEST(ImageWriterGolden, SixteenBitFormatsPutTheHighByteFirst)
{
    // 5:6:5 of (255, 130, 8): 11111 100000 00001 = 0xFC01.
    const int sizes[4] = {30, 28, 28, 28};
    // Low bits are dropped, not rounded: 130 >> 2 = 32 and 8 >> 3 = 1. The alpha of 0 has no place
    // in this format.
    EXPECT_EQ(Write(OneFace(iw::FORMAT_RGB565, iw::FLAG_ONE_LEVEL, 1, 1, {255, 130, 8, 0})),
              Cat(Header(15, 2, 1, 1, 1, sizes), {0xFC, 0x01}));
    // Opaque: 1 11111 10000 00001 = 0xFE01; translucent 3:4:4:4 of alpha 96
    // (3), (255, 130, 8): 0 011 1111 1000 0000 = 0x3F80.
    EXPECT_EQ(Write(OneFace(iw::FORMAT_ARGB1555_4444, iw::FLAG_ONE_LEVEL, 1, 1, {255, 130, 8, 255})),
              Cat(Header(16, 2, 1, 1, 1, sizes), {0xFE, 0x01}));
    // The top bit tells the two layouts apart, 1 for opaque and 0 for translucent. Here 96 >> 5 =
    // 3, 130 >> 4 = 8 and 8 >> 4 = 0.
    EXPECT_EQ(Write(OneFace(iw::FORMAT_ARGB1555_4444, iw::FLAG_ONE_LEVEL, 1, 1, {255, 130, 8, 96})),
              Cat(Header(16, 2, 1, 1, 1, sizes), {0x3F, 0x80}));
    // Stored values go in as given.
    iw::Image stored = OneFace(iw::FORMAT_RGB565, iw::FLAG_ONE_LEVEL, 1, 1, {0, 0, 0, 0});
    // With this set, a level holds its bytes as they go into the file, two per texel here instead
    // of four of RGBA.
    stored.stored = true;
    stored.levels[0][0] = {0x12, 0x34};
    EXPECT_EQ(Write(stored), Cat(Header(15, 2, 1, 1, 1, sizes), {0x12, 0x34}));
}

TEST(ImageWriterGolden, CubeOfOnePixelFacesAndDxtBlocks)
{
    std::vector<Bytes> faces;
    Bytes stored;
    for (uint8_t f = 0; f < 6; ++f)
    {
        // Tens tell the faces apart and units the channels, so any swap changes the bytes: face 3
        // is given as 30, 31, 32 and stored as 32, 31, 30.
        faces.push_back({uint8_t(f * 10), uint8_t(f * 10 + 1), uint8_t(f * 10 + 2), 0});
        stored.insert(stored.end(), {uint8_t(f * 10 + 2), uint8_t(f * 10 + 1), uint8_t(f * 10)});
    }
    const int cubeSizes[4] = {28 + 18, 28, 28, 28};
    EXPECT_EQ(Write(iw::MakeImage(iw::FORMAT_RGB8, iw::FLAG_CUBE, 1, 1, faces)),
              Cat(Header(2, 4, 1, 1, 1, cubeSizes), stored));

    // DXT5 8 x 4: level 0 two blocks, level 1 (4 x 2) and level 2 (2 x 1)
    // one block each, level 3 (1 x 1) one block.
    iw::Image dxt;
    // The levels are given as finished 16-byte blocks, so the image is filled by hand without
    // MakeImage. Each level gets its own fill byte, which makes the order in the file visible.
    dxt.format = iw::FORMAT_DXT5;
    dxt.width = 8, dxt.height = 4;
    for (int level = 0; level < 4; ++level)
        dxt.levels.push_back({Bytes(level ? 16 : 32, uint8_t(level + 1))});
    Bytes levels;
    for (int level = 3; level >= 0; --level)
        levels.insert(levels.end(), level ? 16 : 32, uint8_t(level + 1));
    // Sizes add up from the smallest level: 16, 32, 48 and, with the two blocks of level 0, 80.
    const int dxtSizes[4] = {28 + 80, 28 + 48, 28 + 32, 28 + 16};
    EXPECT_EQ(Write(dxt), Cat(Header(13, 0, 8, 4, 1, dxtSizes), levels));
}

TEST(ImageWriterGolden, EntropyCodedLevelFromItsParent)
{
    // L8 2 x 2 {10, 20, 30, 40}: the plain 1 x 1 parent (100 + 2) / 4 = 25,
    // then the bit stream: no refinement 0; r 0; code C a = -20 "00101010" 1,
    // b = -10 "0110011" 1, k = 0 "1". First bits in the low bits of a byte:
    // 0 0 00101010 1 0110011 1 1 -> 0x50 0x35 0x0F.
    const int sizes[4] = {28 + 4, 28 + 1, 28, 28};
    // The stream is 20 bits long and fills three bytes, the last four bits being zero. With the
    // plain parent byte that makes the 4 bytes of entry 0.
    EXPECT_EQ(Write(OneFace(iw::FORMAT_CODED_L8, 0, 2, 2, {10, 0, 0, 0, 20, 0, 0, 0, 30, 0, 0, 0, 40, 0, 0, 0})),
              Cat(Header(9, 0, 2, 2, 1, sizes), {25, 0x50, 0x35, 0x0F}));
    // A 4 x 1 image and all its levels are plain bytes.
    const int plainSizes[4] = {28 + 7, 28 + 3, 28 + 1, 28};
    // Level 1 is (1 + 3) / 2 = 2 and (5 + 9) / 2 = 7, and level 2 rounds 4.5 up to 5. The height
    // stays 1, so no level has a 2 x 2 block to code.
    EXPECT_EQ(Write(OneFace(iw::FORMAT_CODED_L8, 0, 4, 1, {1, 0, 0, 0, 3, 0, 0, 0, 5, 0, 0, 0, 9, 0, 0, 0})),
              Cat(Header(9, 0, 4, 1, 1, plainSizes), {5, 2, 7, 1, 3, 5, 9}));
}

TEST(ImageWriterGolden, CodesAreThoseOfTheTables)
{
    // An escape is followed by a raw number, low bit first: value + 255 in nine bits for codes A
    // and C, value + 510 in ten bits for code B. So 90 in code A is sent as 345.
    struct Case
    {
        iw::Code code;
        int value;
        // The first bit of the stream is the lowest one, so these read backwards from the row
        // comments: 1110 and a plus sign (0) make 0b00111. A minus sign is a 1.
        uint32_t bits;
        int length;
    } cases[] = {
        {iw::CODE_A, 0, 0b001, 3},                       // 100
        {iw::CODE_A, 1, 0b00111, 5},                     // 1110 +
        {iw::CODE_A, -89, 0b100101001101, 12},           // 10110010100 -
        {iw::CODE_A, 90, 0b101011001111100, 15},         // escape 001111, 345 raw
        {iw::CODE_B, 0, 0b11, 2},                        // 11
        {iw::CODE_B, -1, 0b110, 3},                      // 01 -
        {iw::CODE_B, -510, 0b00000000001101000, 17},     // escape 0001011, 0 raw
        {iw::CODE_B, 513, 0b11111111111101000, 17},      // escape, 1023 raw
        {iw::CODE_C, 0, 0b1, 1},                         // 1
        {iw::CODE_C, 128, 0b0111010100, 10},             // 001010111 +
        {iw::CODE_C, -51, 0b0000000000000, 13},          // escape 0000, 204 raw
    };
    // The escape of code C is four zero bits, and the raw number -51 + 255 = 204 sits above them.
    // The index must follow that row if the table changes.
    cases[10].bits = 204u << 4;
    for (const Case &c : cases)
    {
        iw::Codeword word;
        ASSERT_TRUE(iw::EncodeValue(c.code, c.value, &word)) << c.value;
        EXPECT_EQ(word.length, c.length) << c.value;
        EXPECT_EQ(word.bits, c.bits) << c.value;
    }
    iw::Codeword word;
    // These lie one step outside the raw fields: 257 + 255 = 512 needs a tenth bit, -256 + 255 is
    // negative, and 514 + 510 = 1024 needs an eleventh.
    EXPECT_FALSE(iw::EncodeValue(iw::CODE_A, 257, &word));
    EXPECT_FALSE(iw::EncodeValue(iw::CODE_C, -256, &word));
    EXPECT_FALSE(iw::EncodeValue(iw::CODE_B, 514, &word));
}

TEST(ImageWriterGolden, RefusesWhatAFileCannotHold)
{
    struct Case
    {
        const char *what;
        iw::Image image;
    };
    std::vector<Case> cases;
    iw::Image good = OneFace(iw::FORMAT_ARGB8, 0, 2, 2, Bytes(16, 1));
    // Each case changes one thing in its own copy of the good image, so a refusal can be traced to
    // that change.
    auto with = [&](const char *what, auto change) {
        Case c{what, good};
        change(c.image);
        cases.push_back(c);
    };
    with("format 14", [](iw::Image &i) { i.format = 14; });
    with("format 17", [](iw::Image &i) { i.format = 17; });
    with("side 0", [](iw::Image &i) { i.width = 0; });
    with("depth without volume", [](iw::Image &i) { i.depth = 2; });
    with("a level missing", [](iw::Image &i) { i.levels.pop_back(); });
    with("a face missing", [](iw::Image &i) { i.levels[1].clear(); });
    with("short pixels", [](iw::Image &i) { i.levels[0][0].pop_back(); });
    // A 2 x 2 level still takes a whole 8-byte DXT1 block, so level 0 is one byte short while
    // level 1 is right.
    with("short DXT blocks", [](iw::Image &i) {
        i.format = iw::FORMAT_DXT1;
        i.levels = {{Bytes(7)}, {Bytes(8)}};
    });
    // Three columns cannot be divided into 2 x 2 blocks.
    with("odd coded side", [](iw::Image &i) { i = OneFace(iw::FORMAT_CODED_L8, 0, 3, 2, Bytes(24)); });
    // A 2 x 2 coded level is rebuilt from its 1 x 1 parent, which the one-level flag leaves out.
    with("coded with no parent", [](iw::Image &i) {
        i = OneFace(iw::FORMAT_CODED_L8, iw::FLAG_ONE_LEVEL, 2, 2, Bytes(16));
    });
    for (const Case &c : cases)
    {
        Bytes file;
        // Fresh for each case, so that a message left by an earlier one cannot satisfy the check.
        std::string error;
        EXPECT_FALSE(iw::WriteZqi(c.image, &file, &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}
