// Block and offset bookkeeping of the zone writer: alignment, push and pop
// with block 0 rewinding, alias slots, zero-filled and deferred blocks, the
// large block, references, loader limits and misuse.
#include <gtest/gtest.h>

#include <ctype.h>
#include <string.h>

#include "tests/support/test_zones.h"

using testzones::Bytes;
using testzones::BuildError;
using testzones::ReadU32;
using testzones::Ref;
using testzones::Stream;
using testzones::Zone;

namespace
{
const size_t kHead = 36 + 16; // size record and list header

struct AlignCase
{
    uint32_t textLength; // a text before the aligned data moves the position
    uint32_t align;
    uint32_t expectedOffset;
};

class ZoneWriterAlign : public ::testing::TestWithParam<AlignCase>
{
};
} // namespace

// One asset: the array (block 4, 0..8), a text of n characters (8..9+n), then
// one byte of inline data at the aligned position. The stream never pads.
TEST_P(ZoneWriterAlign, InlineDataLandsAlignedAndTakesNoPadding)
{
    const AlignCase &c = GetParam();
    Zone zone;
    ZwRec rec = ZW_Asset(zone, 8);
    std::string text(c.textLength, 'x');
    ZW_String(rec, 0, text.c_str());
    uint8_t byte = 0x5A;
    ZwRec data = ZW_Data(zone, &byte, 1);
    ZW_Inline(rec, 4, data, c.align);
    ZW_AddAsset(zone, ZW_TYPE_RAWFILE, rec);
    std::vector<uint8_t> stream = Stream(zone);

    EXPECT_EQ(ZW_BlockOf(data), ZW_BLOCK_VIRTUAL);
    EXPECT_EQ(ZW_OffsetOf(data), c.expectedOffset);
    EXPECT_EQ(ZW_BlockSize(zone, ZW_BLOCK_VIRTUAL), c.expectedOffset + 1);
    size_t dataAt = kHead + 8 + 8 + c.textLength + 1;
    ASSERT_EQ(stream.size(), dataAt + 1);
    EXPECT_EQ(stream[dataAt], 0x5A);
    EXPECT_EQ(ZW_StreamOffsetOf(data), dataAt);
}

INSTANTIATE_TEST_SUITE_P(Cases, ZoneWriterAlign,
                         ::testing::Values(AlignCase{0, 1, 9}, AlignCase{0, 2, 10}, AlignCase{0, 4, 12},
                                           AlignCase{3, 4, 12}, AlignCase{6, 16, 16},
                                           AlignCase{7, 16, 16}, AlignCase{8, 16, 32},
                                           AlignCase{0, 2048, 2048}),
                         [](const ::testing::TestParamInfo<AlignCase> &info) {
                             return "text" + std::to_string(info.param.textLength) + "_align" +
                                    std::to_string(info.param.align);
                         });

// A nested asset goes to block 0 after its parent's record and is released
// when it ends; the next top-level asset starts block 0 again at 0. An alias
// slot is taken in block 4 before the asset's own block-4 data, and a later
// reference to it is the slot's stream reference.
TEST(ZoneWriterLayout, Block0RewindsAndAliasSlotsPrecedeAssetData)
{
    Zone zone;
    ZwRec parent = ZW_Asset(zone, 12);
    ZwRec nested = ZW_Asset(zone, 8);
    ZW_String(nested, 0, "inner");
    ZW_AssetRef(parent, 0, nested, true);
    ZW_String(parent, 4, "n");
    ZW_AliasRef(parent, 8, nested);
    ZW_AddAsset(zone, ZW_TYPE_MATERIAL, parent);
    ZwRec second = ZW_Asset(zone, 16);
    ZW_AddAsset(zone, ZW_TYPE_IMAGE, second, true);
    std::vector<uint8_t> stream = Stream(zone);

    // Block 4: array 0..16, nested's slot 16..20, "inner" 20..26, "n" 26..28,
    // second's slot aligned to 28..32.
    EXPECT_EQ(ZW_BlockOf(parent), ZW_BLOCK_TEMP);
    EXPECT_EQ(ZW_OffsetOf(parent), 0u);
    EXPECT_EQ(ZW_BlockOf(nested), ZW_BLOCK_TEMP);
    EXPECT_EQ(ZW_OffsetOf(nested), 12u);
    EXPECT_EQ(ZW_AliasSlotRef(nested), Ref(4, 16));
    EXPECT_EQ(ZW_OffsetOf(second), 0u);
    EXPECT_EQ(ZW_AliasSlotRef(second), Ref(4, 28));
    EXPECT_EQ(ZW_BlockSize(zone, ZW_BLOCK_TEMP), 20u); // the deepest point, not the end
    EXPECT_EQ(ZW_BlockSize(zone, ZW_BLOCK_VIRTUAL), 32u);

    Bytes expected;
    expected.u32(6).u32(0xFFFFFFFFu)      // entry 0: material, follows
        .u32(8).u32(0xFFFFFFFEu)          // entry 1: image, follows with an alias slot
        .u32(0xFFFFFFFEu)                 // parent+0: nested asset with an alias slot
        .u32(0xFFFFFFFFu)                 // parent+4: text
        .u32(Ref(4, 16))                  // parent+8: the nested asset's slot
        .u32(0xFFFFFFFFu).u32(0)          // nested record: name follows
        .text("inner")                    // nested name (its data is in block 4)
        .text("n")                        // parent's text
        .zeros(16);                       // second record
    EXPECT_EQ(std::vector<uint8_t>(stream.begin() + kHead, stream.end()), expected.data);
}

// A record walked like an asset without being one (an image's load
// definition) stays in block 0 with its data; a by-name field points at a
// 4-byte stub that holds the name.
TEST(ZoneWriterLayout, AssetLikeRecordAndByNameStub)
{
    Zone zone;
    ZwRec rec = ZW_Asset(zone, 8);
    ZwRec loadDef = ZW_Record(zone, 20); // 16-byte head and 4 bytes of data
    ZW_SetU32(loadDef, 12, 4);
    ZW_SetBytes(loadDef, 16, "PIXL", 4);
    ZW_AssetRef(rec, 0, loadDef, true);
    ZW_ByNameStub(rec, 4, "snd");
    ZW_AddAsset(zone, ZW_TYPE_IMAGE, rec);
    std::vector<uint8_t> stream = Stream(zone);

    // Block 0: record 0..8, load definition 8..28. Block 4: array 0..8, the
    // slot 8..12, stub 12..16, "snd" 16..20.
    EXPECT_EQ(ZW_BlockOf(loadDef), ZW_BLOCK_TEMP);
    EXPECT_EQ(ZW_OffsetOf(loadDef), 8u);
    EXPECT_EQ(ZW_AliasSlotRef(loadDef), Ref(4, 8));
    EXPECT_EQ(ZW_BlockSize(zone, ZW_BLOCK_TEMP), 28u);
    EXPECT_EQ(ZW_BlockSize(zone, ZW_BLOCK_VIRTUAL), 20u);
    Bytes expected;
    expected.u32(8).u32(0xFFFFFFFFu)               // array entry
        .u32(0xFFFFFFFEu)                          // +0: follows with an alias slot
        .u32(0xFFFFFFFFu)                          // +4: the stub follows
        .zeros(12).u32(4).raw("PIXL", 4)           // load definition and its data
        .u32(0xFFFFFFFFu)                          // stub+0: the name follows
        .text("snd");                              // name
    EXPECT_EQ(std::vector<uint8_t>(stream.begin() + kHead, stream.end()), expected.data);
}

// Block 1 takes positions and no stream bytes; blocks 2 and 3 take their bytes
// after all asset data, in the order deferred; block 5 aligns to 2048.
TEST(ZoneWriterLayout, ZeroFilledDeferredAndLargeBlocks)
{
    Zone zone;
    ZwRec rec = ZW_Asset(zone, 28);
    ZwRec runtime1 = ZW_Reserve(zone, 100);
    ZwRec deferred1 = ZW_Data(zone, "DEF1", 4);
    ZwRec large1 = ZW_Data(zone, "abc", 3);
    ZwRec large2 = ZW_Data(zone, "de", 2);
    ZwRec deferred2 = ZW_Data(zone, "DEF2", 4);
    ZwRec tail = ZW_Data(zone, "tail", 4);
    ZwRec runtime2 = ZW_Record(zone, 8);
    ZW_Inline(rec, 0, runtime1, 16, ZW_BLOCK_RUNTIME);
    ZW_Inline(rec, 4, deferred1, 4, ZW_BLOCK_LARGE_RUNTIME);
    ZW_Inline(rec, 8, large1, 2048, ZW_BLOCK_LARGE);
    ZW_Inline(rec, 12, large2, 2048, ZW_BLOCK_LARGE);
    ZW_Inline(rec, 16, deferred2, 4, ZW_BLOCK_PHYSICAL_RUNTIME);
    ZW_Inline(rec, 20, tail, 4);
    ZW_Inline(rec, 24, runtime2, 16, ZW_BLOCK_RUNTIME);
    ZW_AddAsset(zone, ZW_TYPE_GFX_MAP, rec);
    std::vector<uint8_t> stream = Stream(zone);

    Bytes expected;
    expected.u32(17).u32(0xFFFFFFFFu); // array entry
    for (int i = 0; i < 7; ++i)
        expected.u32(0xFFFFFFFFu); // every field: follows
    expected.raw("abc", 3).raw("de", 2).raw("tail", 4) // streamed blocks in walk order
        .raw("DEF1", 4).raw("DEF2", 4);                // deferred bytes last
    EXPECT_EQ(std::vector<uint8_t>(stream.begin() + kHead, stream.end()), expected.data);

    const uint32_t sizes[ZW_BLOCK_COUNT] = {28, 120, 4, 4, 12, 2050, 0};
    for (int b = 0; b < ZW_BLOCK_COUNT; ++b)
    {
        EXPECT_EQ(ZW_BlockSize(zone, b), sizes[b]) << "block " << b;
        EXPECT_EQ(ReadU32(stream, 8 + 4 * b), sizes[b]) << "size record, block " << b;
    }
    EXPECT_EQ(ZW_StreamRef(runtime1), Ref(1, 0));
    EXPECT_EQ(ZW_StreamRef(runtime2), Ref(1, 112));
    EXPECT_EQ(ZW_StreamOffsetOf(runtime1), ZW_NOT_IN_STREAM);
    EXPECT_EQ(ZW_StreamRef(large2), Ref(5, 2048));
    EXPECT_EQ(ZW_StreamRef(deferred2), Ref(3, 0));
    EXPECT_EQ(ZW_DeferredCount(zone), 2u);
}

// Elements of an array are consumed in one piece; their pointer fields are
// then walked element by element, each child's subtree before the next field.
TEST(ZoneWriterLayout, ArrayElementsWalkedInOrderAfterTheArray)
{
    Zone zone;
    ZwRec rec = ZW_Asset(zone, 4);
    ZwRec array = ZW_Array(zone, 8, 2);
    for (uint32_t i = 0; i < 2; ++i)
    {
        ZwRec elem = ZW_Elem(array, i, 8);
        ZW_SetU32(elem, 0, 0x100 + i);
        ZwRec child = ZW_Record(zone, 4);
        ZW_String(child, 0, i ? "second" : "first");
        ZW_Shared(elem, 4, child, 4);
    }
    ZW_Inline(rec, 0, array, 4);
    ZW_AddAsset(zone, ZW_TYPE_XMODEL, rec);
    std::vector<uint8_t> stream = Stream(zone);

    Bytes expected;
    expected.u32(5).u32(0xFFFFFFFFu)                   // array entry
        .u32(0xFFFFFFFFu)                              // record+0: the array follows
        .u32(0x100).u32(0xFFFFFFFFu)                   // element 0
        .u32(0x101).u32(0xFFFFFFFFu)                   // element 1
        .u32(0xFFFFFFFFu).text("first")                // element 0's child and its text
        .u32(0xFFFFFFFFu).text("second");              // element 1's child (aligned, no padding)
    EXPECT_EQ(std::vector<uint8_t>(stream.begin() + kHead, stream.end()), expected.data);
}

// Shared data and strings written earlier are referred to by block and
// offset; a reference may point inside a record.
TEST(ZoneWriterLayout, ReferencesToEarlierData)
{
    Zone zone;
    ZwRec rec = ZW_Asset(zone, 12);
    ZwRec shared = ZW_Record(zone, 8);
    ZW_Shared(rec, 0, shared, 4);
    ZW_Ref(rec, 4, ZW_Sub(shared, 4));
    ZwRec name = ZW_Text(zone, "shared name");
    ZwRec holder = ZW_Record(zone, 4);
    ZW_Inline(holder, 0, name, 1);
    ZW_Inline(rec, 8, holder, 4);
    ZW_AddAsset(zone, ZW_TYPE_FX, rec);
    ZwRec other = ZW_Asset(zone, 4);
    ZW_Ref(other, 0, name);
    ZW_AddAsset(zone, ZW_TYPE_FX, other);
    std::vector<uint8_t> stream = Stream(zone);

    // Block 4: array 0..16, shared 16..24, holder 24..28, name 28..40.
    EXPECT_EQ(ZW_StreamRef(shared), Ref(4, 16));
    EXPECT_EQ(ReadU32(stream, ZW_StreamOffsetOf(rec) + 4), Ref(4, 20));
    EXPECT_EQ(ReadU32(stream, ZW_StreamOffsetOf(other)), Ref(4, 28));
}

// A field can hold any value the caller stores: the writer walks only what
// was attached.
TEST(ZoneWriterLayout, OddValuesPassThroughForCraftedZones)
{
    Zone zone;
    ZwRec rec = ZW_Asset(zone, 8);
    ZW_SetU32(rec, 0, Ref(7, 0x1FFFFFFF)); // block 7 does not exist
    ZW_SetI32(rec, 4, -5);                 // a negative count
    ZW_AddAsset(zone, ZW_TYPE_RAWFILE, rec);
    ZW_AddAssetRaw(zone, 99, 0x12345678u); // a type the loader does not know
    ZW_AddAssetRaw(zone, ZW_TYPE_STRINGTABLE, 0);
    std::vector<uint8_t> stream = Stream(zone);

    Bytes expected;
    expected.u32(32).u32(0xFFFFFFFFu).u32(99).u32(0x12345678u).u32(33).u32(0)
        .u32(Ref(7, 0x1FFFFFFF)).u32(0xFFFFFFFBu);
    EXPECT_EQ(std::vector<uint8_t>(stream.begin() + kHead, stream.end()), expected.data);
}

// The same zone laid out twice gives the same stream.
TEST(ZoneWriterLayout, BuildIsRepeatable)
{
    Zone zone;
    ZwRec a = ZW_BuildLocalize(zone, "K", "v");
    ZW_AddAsset(zone, ZW_TYPE_LOCALIZE, a, true);
    ZW_AddAssetRef(zone, ZW_TYPE_LOCALIZE, a);
    ZW_ScriptString(zone, "s");
    std::vector<uint8_t> first = Stream(zone);
    EXPECT_EQ(Stream(zone), first);
}

TEST(ZoneWriterLayout, LoaderLimitsAreCheckedUnlessTurnedOff)
{
    for (bool check : {true, false})
    {
        Zone zone;
        ZwOptions options = ZW_DefaultOptions();
        options.checkLimits = check;
        ZW_SetOptions(zone, options);
        // Each level pushes block 5 once more: the array's push, the asset's
        // block 0 and block 4, then 62 more reach 65.
        ZwRec rec = ZW_Asset(zone, 4);
        ZW_AddAsset(zone, ZW_TYPE_RAWFILE, rec);
        for (int i = 0; i < 62; ++i)
        {
            ZwRec child = ZW_Record(zone, 4);
            ZW_Inline(rec, 0, child, 4, ZW_BLOCK_LARGE);
            rec = child;
        }
        std::vector<uint8_t> stream;
        std::string error;
        EXPECT_EQ(ZW_BuildStream(zone, &stream, &error), !check) << error;
        if (check)
            EXPECT_NE(error.find("position stack"), std::string::npos) << error;
        else
            EXPECT_EQ(ZW_MaxStreamDepth(zone), 65u);
    }
}

namespace
{
struct MisuseCase
{
    const char *what;
    void (*build)(ZwZone *zone);
    const char *message;
};

const MisuseCase kMisuse[] = {
    {"field outside the record", [](ZwZone *z) { ZW_SetU32(ZW_Record(z, 12), 10, 1); },
     "lies outside its 12-byte record"},
    {"node placed twice",
     [](ZwZone *z) {
         ZwRec rec = ZW_Asset(z, 8);
         ZwRec child = ZW_Record(z, 4);
         ZW_Inline(rec, 0, child, 4);
         ZW_Inline(rec, 4, child, 4);
     },
     "follows in two places"},
    {"reference before its data",
     [](ZwZone *z) {
         ZwRec rec = ZW_Asset(z, 8);
         ZwRec text = ZW_Text(z, "later");
         ZW_Ref(rec, 0, text);
         ZwRec holder = ZW_Record(z, 4);
         ZW_Inline(holder, 0, text, 1);
         ZW_Inline(rec, 4, holder, 4);
         ZW_AddAsset(z, ZW_TYPE_FX, rec);
     },
     "not written before it"},
    {"reference into block 0",
     [](ZwZone *z) {
         ZwRec first = ZW_Asset(z, 4);
         ZW_AddAsset(z, ZW_TYPE_FX, first);
         ZwRec second = ZW_Asset(z, 4);
         ZW_Ref(second, 0, first);
         ZW_AddAsset(z, ZW_TYPE_FX, second);
     },
     "block 0"},
    {"alias reference before its asset",
     [](ZwZone *z) {
         ZwRec later = ZW_Asset(z, 4);
         ZwRec rec = ZW_Asset(z, 4);
         ZW_AliasRef(rec, 0, later);
         ZW_AddAsset(z, ZW_TYPE_FX, rec);
         ZW_AddAsset(z, ZW_TYPE_MATERIAL, later);
     },
     "not written before it"},
    {"pointer fields in zero-filled data",
     [](ZwZone *z) {
         ZwRec rec = ZW_Asset(z, 4);
         ZwRec table = ZW_Record(z, 8);
         ZW_String(table, 0, "lost");
         ZW_Inline(rec, 0, table, 4, ZW_BLOCK_RUNTIME);
         ZW_AddAsset(z, ZW_TYPE_GFX_MAP, rec);
     },
     "cannot have pointer fields"},
    {"alignment not a power of two",
     [](ZwZone *z) { ZW_Inline(ZW_Asset(z, 4), 0, ZW_Record(z, 4), 3); }, "not a power of two"},
    {"too many deferred reads",
     [](ZwZone *z) {
         ZwRec rec = ZW_Asset(z, 4);
         ZW_AddAsset(z, ZW_TYPE_GFX_MAP, rec);
         ZwRec array = ZW_Array(z, 4, ZW_MAX_DEFERRED + 1);
         ZW_Inline(rec, 0, array, 4);
         for (uint32_t i = 0; i <= ZW_MAX_DEFERRED; ++i)
             ZW_Inline(ZW_Elem(array, i, 4), 0, ZW_Data(z, "x", 1), 1, ZW_BLOCK_PHYSICAL_RUNTIME);
     },
     "deferred reads"},
    {"text with a NUL", [](ZwZone *z) { ZW_TextN(z, "a\0b", 3); }, "NUL"},
    {"data for a type the loader skips",
     [](ZwZone *z) { ZW_AddAsset(z, ZW_TYPE_XMODELPIECES, ZW_Asset(z, 12)); }, "ZW_AddAssetRaw"},
};

class ZoneWriterMisuse : public ::testing::TestWithParam<MisuseCase>
{
};
} // namespace

TEST_P(ZoneWriterMisuse, IsRefusedWithAMessage)
{
    const MisuseCase &c = GetParam();
    Zone zone;
    c.build(zone);
    std::string error = BuildError(zone);
    EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
}

INSTANTIATE_TEST_SUITE_P(Cases, ZoneWriterMisuse, ::testing::ValuesIn(kMisuse),
                         [](const ::testing::TestParamInfo<MisuseCase> &info) {
                             std::string name;
                             for (const char *p = info.param.what; *p; ++p)
                                 name += isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

// The file: magic and version raw, then one zlib stream with a 32 KB window.
TEST(ZoneWriterPack, HeaderAndZlibStream)
{
    Zone zone;
    ZW_AddRawFile(zone, "r", "text", 4);
    std::vector<uint8_t> stream = Stream(zone);
    std::vector<uint8_t> file;
    std::string error;
    ASSERT_TRUE(ZW_WriteZone(zone, &file, &error)) << error;
    ASSERT_GT(file.size(), 14u);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 8), "ZQffu100");
    EXPECT_EQ(ReadU32(file, 8), 387u);
    EXPECT_EQ(file[12], 0x78); // deflate, window bits 15
    EXPECT_EQ((file[12] * 256 + file[13]) % 31, 0);
    std::vector<uint8_t> back;
    ASSERT_TRUE(ZW_Unpack(file, &back, &error)) << error;
    EXPECT_EQ(back, stream);

    // Overridden header, and a mutated stream packed again.
    ZwOptions options = ZW_DefaultOptions();
    memcpy(options.magic, "ZQff0100", 8);
    options.version = 0x80000000u;
    stream[36 + 8] = 7; // assetCount
    ASSERT_TRUE(ZW_Pack(stream, options, &file, &error)) << error;
    EXPECT_EQ(std::string(file.begin(), file.begin() + 8), "ZQff0100");
    EXPECT_EQ(ReadU32(file, 8), 0x80000000u);
    ASSERT_TRUE(ZW_Unpack(file, &back, &error)) << error;
    EXPECT_EQ(back, stream);
}
