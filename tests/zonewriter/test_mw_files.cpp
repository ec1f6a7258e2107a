// The material writer: files pinned byte for byte (worked out from the file
// layout: 64-byte header, 12-byte texture entries, 20-byte constant entries,
// water definitions, then the names), descriptions it refuses with the line
// named, and a description read back field by field from its bytes.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "tools/materialwriter/materialwriter.h"

namespace
{
// Checks with EXPECT because ASSERT needs a void function. After a failed parse the test goes on
// with a default material instead of indexing an empty list.
MwMaterial ParseOne(const std::string &text)
{
    std::vector<MwMaterial> out;
    std::string error;
    EXPECT_TRUE(Mw_ParseMaterials(text, &out, &error)) << error;
    EXPECT_EQ(out.size(), 1u);
    return out.empty() ? MwMaterial() : out[0];
}

// Builds the value from little-endian bytes, whatever the host's byte order or the offset's
// alignment. The casts come before the shifts: a byte of 0x80 or more, promoted to int, would
// overflow it at << 24. The index is not checked, so callers assert the size first.
uint32_t U32(const std::vector<uint8_t> &b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

uint16_t U16(const std::vector<uint8_t> &b, size_t at)
{
    return uint16_t(b[at] | b[at + 1] << 8);
}

// Reads up to the terminating zero but stops at the end of the vector, so an unterminated name
// ends as a failed expectation and not as a read past the bytes.
std::string Str(const std::vector<uint8_t> &b, size_t at)
{
    std::string s;
    while (at < b.size() && b[at])
        s += char(b[at++]);
    EXPECT_LT(at, b.size()) << "a name runs off the end of the file";
    return s;
}

float F32(const std::vector<uint8_t> &b, size_t at)
{
    const uint32_t bits = U32(b, at);
    float f;
    memcpy(&f, &bits, 4);
    return f;
}
} // namespace

// One texture and one constant put the names at 64 + 12 + 20 = 96. They follow in the order
// material, technique set, sampler, image, constant: 'golden' and its zero take 7 bytes, so 'ts'
// is at 103, 'colorMap' at 106, 'img' at 115 and 'c' at 119.
TEST(MaterialWriterTest, GoldenImageMaterial)
{
    // surfaceFlags and surfaceType share one word, the type from bit 20 up: 0x100 | 5 << 20 gives
    // 0x00500100. The constant's values are stored as float bits, 1 as 0x3f800000 and -2 as
    // 0xc0000000.
    const MwMaterial m = ParseOne("material golden\n"
                                  "  gameFlags 0x02\n  sortKey 4\n  atlas 2 3\n  materialFlags 0x200\n"
                                  "  surfaceFlags 0x100\n  surfaceType 5\n  stateBits 0x11223344 0x55667788\n"
                                  "  techniqueSet ts\n"
                                  "  texture colorMap 0x0a 2 img\n"
                                  "  constant c 1 0 0 -2\n"
                                  "end\n");
    const std::vector<uint8_t> expected = {
        // header
        96, 0, 0, 0, /* name */ 0, 0, 0, 0, 0x02, 4, 2, 3, 0, 0, 0, 0, 0, 0, 0x00, 0x02, /* flags 0x200 */
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x01, 0x50, 0x00, /* surface 0x00500100 */
        0, 0, 0, 0, 0x44, 0x33, 0x22, 0x11, 0x88, 0x77, 0x66, 0x55, 1, 0, 1, 0, /* counts */
        103, 0, 0, 0, /* set */ 64, 0, 0, 0, /* textures */ 76, 0, 0, 0, /* constants */
        // texture entry at 64
        106, 0, 0, 0, 0x0a, 2, 0, 0, 115, 0, 0, 0,
        // constant entry at 76
        119, 0, 0, 0, 0x00, 0x00, 0x80, 0x3f, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0x00, 0xc0,
        // names from 96
        'g', 'o', 'l', 'd', 'e', 'n', 0, 't', 's', 0, 'c', 'o', 'l', 'o', 'r', 'M', 'a', 'p', 0, 'i', 'm', 'g', 0,
        'c', 0};
    EXPECT_EQ(Mw_WriteMaterial(m), expected);
}

// A water surface takes a texture entry whose last word is the offset of its definition, where an
// image has the offset of its name. With no constants, their offset and the water definition are
// both 76. The definition's 2 + 6 * 4 = 26 bytes are padded to 28, which puts the names at 104.
TEST(MaterialWriterTest, GoldenWaterMaterial)
{
    // 1 to 5 are written as plain integers while 1.0, with its decimal point, is written as the
    // float bits 0x3f800000; 256 becomes the byte pair 0x00, 0x01.
    const MwMaterial m = ParseOne("material sea\n  techniqueSet w\n  water s 0 256 1 2 3 4 5 1.0\nend\n");
    const std::vector<uint8_t> expected = {
        104, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 108, 0, 0, 0, 64, 0, 0, 0, 76, 0, 0, 0,
        // texture entry: sampler at 110, semantic 11, the water definition at 76
        110, 0, 0, 0, 0, 11, 0, 0, 76, 0, 0, 0,
        // water definition at 76: size code, six words, two bytes of padding
        0x00, 0x01, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 5, 0, 0, 0, 0x00, 0x00, 0x80, 0x3f, 0, 0,
        // names from 104
        's', 'e', 'a', 0, 'w', 0, 's', 0};
    EXPECT_EQ(Mw_WriteMaterial(m), expected);
}

// A repeated name or sampler is reported at its second use, while a block left open at the end of
// the text is reported at the line that opened it. A source without any block has no line to give.
TEST(MaterialWriterTest, RefusesBadDescriptionsNamingTheLine)
{
    struct Case
    {
        const char *text;
        const char *message;
    } cases[] = {
        {"", "the source describes no material"},
        {"# only a comment\n", "the source describes no material"},
        {"material a\n constant c 1 2 3 inf\n", "line 2: 'inf' is not a number for a constant"},
        {"techniqueSet x\n", "line 1: 'techniqueSet' outside a material block"},
        {"material a\n  techniqueSet x\n", "line 1: material 'a' has no 'end'"},
        {"material a\nend\n", "line 2: material 'a' has no techniqueSet"},
        {"material a\nmaterial b\n", "line 2: 'material' inside the block of 'a' (line 1), which has no 'end'"},
        {"material a\n techniqueSet x\nend\nmaterial a\n", "line 4: material 'a' is described twice"},
        {"material w/a\n", "line 1: material 'w/a': give the stored name, without its kind's prefix"},
        {"material ../a\n", "line 1: material name '../a' is not a plain file name"},
        {"material a\\b\n", "line 1: material name 'a\\b' is not a plain file name"},
        {"material /a\n", "line 1: material name '/a' is not a plain file name"},
        {"material\n", "line 1: 'material' takes 1 value(s), not 0"},
        {"material a\n sortKey 64\n", "line 2: sortKey 64 is above 63"},
        {"material a\n gameFlags 256\n", "line 2: gameFlags 256 is above 255"},
        {"material a\n gameFlags -1\n", "line 2: '-1' is not a number for gameFlags"},
        {"material a\n materialFlags 0x10000\n", "line 2: materialFlags 0x10000 is above 65535"},
        {"material a\n surfaceType 32\n", "line 2: surfaceType 32 is above 31"},
        {"material a\n stateBits 1\n", "line 2: 'stateBits' takes 2 value(s), not 1"},
        {"material a\n stateBits 1 0x100000000\n", "line 2: stateBits 0x100000000 is above 4294967295"},
        {"material a\n atlas 1 x\n", "line 2: 'x' is not a number for atlas columns"},
        {"material a\n techniqueSet x\n techniqueSet y\n", "line 3: material 'a' has a second techniqueSet"},
        {"material a\n texture s 0 11 img\n", "line 2: semantic 11 is a water surface: describe it with 'water'"},
        {"material a\n texture s 0 2\n", "line 2: 'texture' takes 4 value(s), not 3"},
        {"material a\n texture s 0 2 i\n texture s 0 2 j\n", "line 3: material 'a' names sampler 's' twice"},
        {"material a\n water s 0 65536 1 2 3 4 5 6\n", "line 2: the water size code 65536 is above 65535"},
        {"material a\n water s 0 4 1 2 3 4 5 z\n", "line 2: 'z' is not a number for a water value"},
        {"material a\n constant c 1 2 3\n", "line 2: 'constant' takes 5 value(s), not 4"},
        {"material a\n constant c 1 2 3 nan\n", "line 2: 'nan' is not a number for a constant"},
        {"material a\n constant c 1 2 3 4\n constant c 0 0 0 0\n", "line 3: material 'a' names constant 'c' twice"},
        {"material a\n colour 1\n", "line 2: unknown keyword 'colour'"},
        {"material a\n techniqueSet x\nend 1\n", "line 3: 'end' takes 0 value(s), not 1"},
    };
    // EXPECT lets the remaining cases run after one fails, and the text is printed to tell which.
    // A refusal must also leave the output list empty, even when an earlier block was complete, as
    // in the case that describes 'a' twice.
    for (const Case &c : cases)
    {
        std::vector<MwMaterial> out;
        std::string error;
        EXPECT_FALSE(Mw_ParseMaterials(c.text, &out, &error)) << c.text;
        EXPECT_EQ(error, c.message) << c.text;
        EXPECT_TRUE(out.empty()) << c.text;
    }
}

TEST(MaterialWriterTest, TooManyTexturesAreRefused)
{
    std::string text = "material a\n techniqueSet x\n";
    for (int i = 0; i < 256; ++i)
        text += " texture s" + std::to_string(i) + " 0 2 img\n";
    std::vector<MwMaterial> out;
    std::string error;
    EXPECT_FALSE(Mw_ParseMaterials(text, &out, &error));
    EXPECT_EQ(error, "line 258: material 'a' has more than 255 textures");
}

// Every field of a description comes back from the file's bytes at the
// offsets the header gives, names terminated inside the file.
TEST(MaterialWriterTest, DescriptionsReadBackFromTheirBytes)
{
    std::vector<MwMaterial> list;
    std::string error;
    // The second block uses the limits 63 and 31, hexadecimal beside decimal numbers, a name with
    // a folder and a trailing comment.
    ASSERT_TRUE(Mw_ParseMaterials("# two blocks in one source\n"
                                  "material first\n techniqueSet unlit\n texture colorMap 0x62 2 $white\nend\n"
                                  "material sub/second   # a comment\n"
                                  " gameFlags 0x41\n sortKey 63\n atlas 4 8\n materialFlags 3\n"
                                  " surfaceFlags 0x80000\n surfaceType 31\n stateBits 0xffffffff 7\n"
                                  " techniqueSet wc_water\n"
                                  " texture normalMap 1 5 ~bump_n\n"
                                  " water waterSampler 0x13 128 0x3f800000 2 3 4 5 0.5\n"
                                  " constant colorTint 0.25 0.5 0.75 1\n"
                                  " constant aVeryLongConstantName 1e3 -1 0 0\n"
                                  "end\n",
                                  &list, &error))
        << error;
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].name, "first");
    const MwMaterial &m = list[1];
    const std::vector<uint8_t> b = Mw_WriteMaterial(m);
    ASSERT_GE(b.size(), 64u);
    EXPECT_EQ(Str(b, U32(b, 0)), "sub/second");
    EXPECT_EQ(b[8], 0x41);
    EXPECT_EQ(b[9], 63);
    EXPECT_EQ(b[10], 4);
    EXPECT_EQ(b[11], 8);
    EXPECT_EQ(U16(b, 18), 3);
    // 0x80000 | 31 << 20 is 0x01f80000: the flag sits just below the type's lowest bit, so an
    // overlap of the two would show.
    EXPECT_EQ(U32(b, 32), 0x80000u | (31u << 20));
    EXPECT_EQ(U32(b, 40), 0xffffffffu);
    EXPECT_EQ(U32(b, 44), 7u);
    ASSERT_EQ(U16(b, 48), 2);
    ASSERT_EQ(U16(b, 50), 2);
    EXPECT_EQ(Str(b, U32(b, 52)), "wc_water");

    const uint32_t tex = U32(b, 56);
    ASSERT_LE(tex + 24, b.size());
    EXPECT_EQ(Str(b, U32(b, tex)), "normalMap");
    EXPECT_EQ(b[tex + 4], 1);
    EXPECT_EQ(b[tex + 5], 5);
    EXPECT_EQ(Str(b, U32(b, tex + 8)), "~bump_n");
    EXPECT_EQ(Str(b, U32(b, tex + 12)), "waterSampler");
    EXPECT_EQ(b[tex + 16], 0x13);
    // The 'water' line gives no semantic; it comes out as 11, the value that a 'texture' line is
    // refused for.
    EXPECT_EQ(b[tex + 17], 11);
    const uint32_t water = U32(b, tex + 20);
    ASSERT_LE(water + 26, b.size());
    EXPECT_EQ(U16(b, water), 128);
    // Whole numbers come back as given, even 0x3f800000, and 0.5 as its float bits. The words
    // start two bytes in, off a four-byte boundary, which U32 can read because it goes byte by
    // byte.
    const uint32_t values[6] = {0x3f800000u, 2, 3, 4, 5, 0x3f000000u};
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(U32(b, water + 2 + 4 * size_t(k)), values[k]) << k;

    // An entry is a name offset and four floats, 20 bytes, so the second starts at con + 20 and
    // its values at con + 24.
    const uint32_t con = U32(b, 60);
    ASSERT_LE(con + 40, b.size());
    EXPECT_EQ(Str(b, U32(b, con)), "colorTint");
    EXPECT_EQ(F32(b, con + 4), 0.25f);
    EXPECT_EQ(F32(b, con + 16), 1.0f);
    EXPECT_EQ(Str(b, U32(b, con + 20)), "aVeryLongConstantName");
    EXPECT_EQ(F32(b, con + 24), 1000.0f);
    EXPECT_EQ(F32(b, con + 28), -1.0f);
}
