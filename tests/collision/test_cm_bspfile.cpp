// The compiled map file: header generations, lump access and its errors,
// and the rewrite with one lump replaced.
#include "tests/collision/cm_test_support.h"

#include <string.h>

using namespace cmtest;
namespace mw = mapwriter;

namespace
{
// TEST_F takes the suite name from the fixture's name, so the alias gives these tests their own
// suite without a new class.
typedef CollisionTest BspFileTest;

// The count comes back in elements, so it is multiplied by elementSize to get bytes. A null lump
// gives an empty string, which makes absent and empty lumps look alike here; tests that care about
// the pointer or the count call Com_GetBspLump directly.
std::string LumpText(int id, uint32_t elementSize)
{
    int count;
    const char *data = (const char *)Com_GetBspLump(id, elementSize, &count);
    return data ? std::string(data, (size_t)count * elementSize) : std::string();
}

TEST_F(BspFileTest, DirectoryLumpsStartAtPaddedOffsetsAndEmptyOnesCostNothing)
{
    std::vector<uint8_t> bytes = mw::BuildDirectory(28, {{39, Bytes("abcde")}, {2, {}}, {7, Bytes("wxyz")}});
    // Golden header: magic, version, count, then { id, length } entries.
    const uint8_t header[] = {'I', 'B', 'S', 'P', 28, 0, 0, 0, 3, 0, 0, 0, 39, 0, 0, 0, 5, 0, 0, 0,
                              2,   0,   0,   0,   0,  0, 0, 0, 7, 0, 0, 0, 4,  0, 0, 0};
    ASSERT_GE(bytes.size(), sizeof(header));
    EXPECT_EQ(0, memcmp(bytes.data(), header, sizeof(header)));
    // "abcde" and three padding bytes, then "wxyz".
    EXPECT_EQ(0, memcmp(bytes.data() + 36, "abcde\0\0\0wxyz", 12));
    // The header takes 12 + 3 * 8 = 36 bytes, "abcde" is padded to 8 and "wxyz" needs no padding,
    // 48 in all. Lump 2 adds only its directory entry.
    ASSERT_EQ(bytes.size(), 36u + 8 + 4);
    ASSERT_EQ(Adopt(bytes).code, -1);
    EXPECT_EQ(LumpText(39, 1), "abcde");
    EXPECT_EQ(LumpText(7, 1), "wxyz");
    // Starts non-zero so that the zero below proves the call writes the count even when it returns
    // null.
    int count = 7;
    EXPECT_EQ(Com_GetBspLump(2, 4, &count), nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(Com_GetBspLump(12, 4, &count), nullptr);
    // The checksum runs over the whole file, header and padding included, from a seed of 0.
    EXPECT_EQ(Com_GetBspChecksum(), Com_Crc32(0, bytes.data(), (int)bytes.size()));
}

TEST_F(BspFileTest, FixedFormReadsOnlyTheVersionsTable)
{
    std::vector<uint8_t> bytes = mw::BuildFixed(18, {{46, Bytes("v18!")}, {3, Bytes("twentyfour bytes of grid")}});
    ASSERT_EQ(Adopt(bytes).code, -1);
    EXPECT_EQ(LumpText(46, 4), "v18!");
    EXPECT_EQ(LumpText(47, 1), "");
    EXPECT_EQ(LumpText(3, 24), "twentyfour bytes of grid");
}

TEST_F(BspFileTest, BadFilesAreRefusedWithTheSystemsMessages)
{
    std::vector<uint8_t> good = mw::BuildDirectory(31, {{7, Bytes("0123456789")}});
    std::vector<uint8_t> badMagic = good;
    badMagic[0] = 'X';
    std::vector<uint8_t> v5 = mw::BuildDirectory(5, {});
    std::vector<uint8_t> v32 = mw::BuildDirectory(32, {});
    std::vector<uint8_t> longDirectory = mw::BuildDirectory(31, {});
    // Byte 8 is the low byte of the entry count. The file ends at byte 12, while one entry would
    // reach to byte 20.
    longDirectory[8] = 1;   // one entry the file does not hold
    std::vector<uint8_t> shortFixed = mw::BuildFixed(12, {});
    shortFixed.resize(shortFixed.size() - 1);
    // The \x15 escape ends at the 'm', which is no hex digit, so the literal needs no split.
    const std::string wrong = "EXE_ERR_WRONG_MAP_VERSION_NUM\x15maps/test.d3dbsp";
    struct Case
    {
        const char *what;
        std::vector<uint8_t> bytes;
    } cases[] = {{"magic", badMagic},
                 {"version 5", v5},
                 {"version 32", v32},
                 {"directory past the end", longDirectory},
                 {"fixed table past the end", shortFixed},
                 {"four bytes", Bytes("IBSP")}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        Raised raised = Adopt(c.bytes);
        EXPECT_EQ(raised.code, ERR_DROP);
        EXPECT_EQ(raised.message, wrong);
        // A refused file must not stay behind as the loaded map.
        EXPECT_FALSE(Com_IsBspLoaded());
    }
}

TEST_F(BspFileTest, LumpBoundsAndSizesAreChecked)
{
    // Exactly at the end is accepted; one byte more is past the end.
    std::vector<uint8_t> bytes = mw::BuildDirectory(31, {{7, Bytes("0123456789")}, {8, Bytes("abcd")}});
    // The directory ends at 28 and lump 7 is padded from 10 to 12 bytes, so lump 8 covers bytes 40
    // to 44, the exact file size.
    ASSERT_EQ(Adopt(bytes).code, -1);
    EXPECT_EQ(LumpText(8, 4), "abcd");
    // Ten bytes are not a whole number of 4-byte elements.
    Raised funny = RaiseOf([] {
        int count;
        Com_GetBspLump(7, 4, &count);
    });
    EXPECT_EQ(funny.code, ERR_DROP);
    EXPECT_EQ(funny.message, "\x15LoadMap: lump 7 has funny size");

    bytes.resize(bytes.size() - 1);
    // Adopting still succeeds because the directory is whole; a lump's own range is checked only
    // when it is asked for.
    ASSERT_EQ(Adopt(bytes).code, -1);
    Raised past = RaiseOf([] {
        int count;
        Com_GetBspLump(8, 4, &count);
    });
    EXPECT_EQ(past.message, "\x15LoadMap: lump 8 extends past end of file");

    // A fixed-form offset near 4 GB must not wrap round into the file.
    std::vector<uint8_t> fixed = mw::BuildFixed(18, {{5, Bytes("12345678")}});
    // Length 0x20, then offset 0xfffffff0. Their 32-bit sum wraps to 0x10, which would pass a
    // plain end check. The length is a multiple of the element size 8, so the size check cannot
    // hide the bounds error.
    const uint8_t forged[] = {0x20, 0, 0, 0, 0xf0, 0xff, 0xff, 0xff};
    // Fixed-form entries are 8 bytes each and follow the 8 bytes of magic and version, so entry 5
    // starts at byte 48.
    memcpy(&fixed[8 + 8 * 5], forged, 8);
    ASSERT_EQ(Adopt(fixed).code, -1);
    Raised wrapped = RaiseOf([] {
        int count;
        Com_GetBspLump(5, 8, &count);
    });
    EXPECT_EQ(wrapped.message, "\x15LoadMap: lump 5 extends past end of file");
}

TEST_F(BspFileTest, RewriteReplacesOneLumpAndWritesVersion31)
{
    // The ids are out of order on purpose: the expected files below keep the directory order, with
    // a replaced lump in its old place and a new one at the end. Empty data removes the entry.
    std::vector<mw::Lump> lumps = {{0, Bytes("materials...")}, {40, Bytes("old paths")}, {39, Bytes("{}")}};
    ASSERT_EQ(Adopt(mw::BuildDirectory(28, lumps)).code, -1);
    struct Case
    {
        const char *what;
        int id;
        std::string data;
        std::vector<mw::Lump> expected;
    } cases[] = {
        {"replaced, 5 bytes", 40, "paths", {lumps[0], {40, Bytes("paths")}, lumps[2]}},
        {"removed", 40, "", {lumps[0], lumps[2]}},
        {"appended", 41, "probe", {lumps[0], lumps[1], lumps[2], {41, Bytes("probe")}}},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        uint8_t *out = nullptr;
        uint32_t size = 0;
        // Builds into a new buffer and leaves the adopted file alone, so each case starts from the
        // same three lumps.
        Com_BuildBspWithLump(c.id, c.data.data(), (uint32_t)c.data.size(), &out, &size);
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(std::vector<uint8_t>(out, out + size), mw::BuildDirectory(31, c.expected));
        // The buffer belongs to the caller and comes from the zone allocator.
        Z_Free(out);
    }

    // A fixed-form file can be loaded but not saved, since the rewrite works on a lump directory.
    ASSERT_EQ(Adopt(mw::BuildFixed(18, {{3, Bytes("x")}})).code, -1);
    Raised fixed = RaiseOf([] { Com_SaveBspLump(40, "p", 1, 0); });
    EXPECT_EQ(fixed.code, ERR_DROP);
    EXPECT_NE(fixed.message.find("lump-directory"), std::string::npos) << fixed.message;

    std::vector<mw::Lump> many;
    // 101 lumps still load; the limit of 100 applies when saving.
    for (int i = 0; i < 101; ++i)
        many.push_back({i, Bytes("z")});
    ASSERT_EQ(Adopt(mw::BuildDirectory(31, many)).code, -1);
    Raised tooMany = RaiseOf([] { Com_SaveBspLump(200, "p", 1, 0); });
    EXPECT_EQ(tooMany.code, ERR_DROP);
    EXPECT_NE(tooMany.message.find("more than 100 lumps"), std::string::npos) << tooMany.message;
}

TEST(ContentNameTest, NamesThatLeaveTheGameFoldersAreUnsafe)
{
    // The function needs only the string, so no map or fixture is set up. Unsafe are a parent step
    // anywhere in the path, a leading slash of either kind, a drive prefix even without a slash,
    // and the empty name.
    const struct
    {
        const char *name;
        bool unsafe;
    } cases[] = {{"mp_test", false}, {"sub/level_2", false}, {"../x", true}, {"a/../../b", true},
                 {"/abs", true},     {"\\abs", true},        {"c:evil", true}, {"C:\\x", true},
                 {"", true}};
    for (const auto &c : cases)
        EXPECT_EQ(Com_IsUnsafeContentName(c.name), c.unsafe) << c.name;
}
} // namespace
