// Golden bytes: whole inflated streams of small zones, derived by hand from
// the record layouts (each field commented), so that a change in what the
// writer emits shows up here first.
#include <gtest/gtest.h>

#include "tests/support/test_zones.h"

using testzones::Bytes;
using testzones::Ref;
using testzones::Stream;
using testzones::Zone;

namespace
{
// XFileSizes (36) + XAssetListHeader (16).
Bytes Head(uint32_t block0, uint32_t block4, uint32_t stringCount, bool strings,
           uint32_t assetCount, bool assets, uint32_t externalSize = 0)
{
    Bytes b;
    b.u32(block0 + block4) // size: what the blocks need together
        .u32(externalSize) // externalSize
        .u32(block0)       // blockSize[0] temp
        .u32(0)            // blockSize[1] runtime
        .u32(0)            // blockSize[2] large_runtime
        .u32(0)            // blockSize[3] physical_runtime
        .u32(block4)       // blockSize[4] virtual
        .u32(0)            // blockSize[5] large
        .u32(0);           // blockSize[6] physical
    b.u32(stringCount)                  // stringCount
        .u32(strings ? 0xFFFFFFFFu : 0) // strings: the list follows
        .u32(assetCount)                // assetCount
        .u32(assets ? 0xFFFFFFFFu : 0); // assets: the array follows
    return b;
}
} // namespace

TEST(ZoneWriterGolden, RawFile)
{
    Zone zone;
    ZW_AddRawFile(zone, "a.cfg", "x=1", 3);
    // Block 4: asset array 0..8, name 8..14, text 14..18. Block 0: the record.
    Bytes expected = Head(12, 18, 0, false, 1, true);
    expected.u32(32).u32(0xFFFFFFFFu) // XAssetRecord: type rawfile, header -1 (follows)
        .u32(0xFFFFFFFFu)             // RawFile+0 name: follows
        .u32(3)                       // RawFile+4 length
        .u32(0xFFFFFFFFu)             // RawFile+8 buffer: follows
        .text("a.cfg")                // the name, unaligned
        .text("x=1");                 // length + 1 bytes, unaligned
    EXPECT_EQ(Stream(zone), expected.data);
}

TEST(ZoneWriterGolden, EmptyRawFileStillCarriesItsTerminator)
{
    Zone zone;
    ZW_AddRawFile(zone, "e", "", 0);
    Bytes expected = Head(12, 8 + 2 + 1, 0, false, 1, true);
    expected.u32(32).u32(0xFFFFFFFFu) // XAssetRecord
        .u32(0xFFFFFFFFu)             // name
        .u32(0)                       // length 0
        .u32(0xFFFFFFFFu)             // buffer still follows: one byte
        .text("e")                    // name
        .u8(0);                       // the terminator
    EXPECT_EQ(Stream(zone), expected.data);
}

TEST(ZoneWriterGolden, LocalizeEntryTextBeforeName)
{
    Zone zone;
    ZW_SetExternalSize(zone, 5);
    ZW_AddLocalize(zone, "MENU_OK", "OK");
    Bytes expected = Head(8, 8 + 3 + 8, 0, false, 1, true, 5);
    expected.u32(23).u32(0xFFFFFFFFu) // XAssetRecord: type localize
        .u32(0xFFFFFFFFu)             // LocalizeEntry+0 value: follows
        .u32(0xFFFFFFFFu)             // LocalizeEntry+4 name: follows
        .text("OK")                   // value first
        .text("MENU_OK");             // then the reference name
    EXPECT_EQ(Stream(zone), expected.data);
}

TEST(ZoneWriterGolden, StringTableInBlock4AndItsStreamReference)
{
    Zone zone;
    const char *cells[] = {"a", nullptr};
    ZwRec table = ZW_BuildStringTable(zone, "t.csv", 2, 1, cells);
    ZW_AddAsset(zone, ZW_TYPE_STRINGTABLE, table);
    ZW_AddAssetRef(zone, ZW_TYPE_STRINGTABLE, table);
    // Block 4: array 0..16, record 16..32, name 32..38, cells aligned to
    // 40..48, "a" 48..50. Nothing in block 0.
    Bytes expected = Head(0, 50, 0, false, 2, true);
    expected.u32(33).u32(0xFFFFFFFFu) // entry 0: stringtable, follows (rule 2)
        .u32(33).u32(Ref(4, 16))      // entry 1: stream reference of the record
        .u32(0xFFFFFFFFu)             // StringTable+0 name
        .u32(2)                       // +4 columns
        .u32(1)                       // +8 rows
        .u32(0xFFFFFFFFu)             // +12 cells: follows
        .text("t.csv")                // name
        .u32(0xFFFFFFFFu)             // cell 0: follows
        .u32(0)                       // cell 1: null
        .text("a");                   // cell 0's text
    EXPECT_EQ(Stream(zone), expected.data);
    EXPECT_EQ(ZW_StreamRef(table), Ref(4, 16));
}

TEST(ZoneWriterGolden, ScriptStringListWithNullTextAndReference)
{
    Zone zone;
    EXPECT_EQ(ZW_ScriptString(zone, "alpha"), 1); // entry 0 is the null entry
    EXPECT_EQ(ZW_ScriptString(zone, "alpha"), 1);
    EXPECT_EQ(ZW_ScriptStringRefEntry(zone, 1), 2);
    // Block 4: list 0..12, "alpha" 12..18.
    Bytes expected = Head(0, 18, 3, true, 0, false);
    expected.u32(0)        // entry 0: null
        .u32(0xFFFFFFFFu)  // entry 1: text follows
        .u32(Ref(4, 12))   // entry 2: stream reference of entry 1's text
        .text("alpha");    // entry 1's text
    EXPECT_EQ(Stream(zone), expected.data);
}

TEST(ZoneWriterGolden, PackIndexEntriesAlignedWithoutPadding)
{
    Zone zone;
    uint8_t header[20];
    for (int i = 0; i < 20; ++i)
        header[i] = static_cast<uint8_t>(0xA0 + i);
    uint8_t entry[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    ZW_AddPackIndex(zone, "p", header, entry, 1);
    // Block 4: array 0..8, "p" 8..10, entries aligned to 12..24.
    Bytes expected = Head(28, 24, 0, false, 1, true);
    expected.u32(34).u32(0xFFFFFFFFu) // XAssetRecord: packindex
        .u32(0xFFFFFFFFu)             // PackIndex+0 name
        .raw(header, 8)               // +4..11 header words 0 and 4
        .u32(1)                       // +12 entry count (header word 8)
        .raw(header + 12, 8)          // +16..23 header words 12 and 16
        .u32(0xFFFFFFFFu)             // +24 entries: follow
        .text("p")                    // name
        .raw(entry, 12);              // the entry, no padding in the stream
    EXPECT_EQ(Stream(zone), expected.data);
}

TEST(ZoneWriterGolden, SndDriverGlobalsRecordInBlock0)
{
    Zone zone;
    uint8_t body[8] = {9, 8, 7, 6, 5, 4, 3, 2};
    ZW_AddSndDriverGlobals(zone, "singleton", body, sizeof(body));
    std::vector<uint8_t> stream = Stream(zone);
    Bytes expected = Head(23556, 8 + 10, 0, false, 1, true);
    expected.u32(25).u32(0xFFFFFFFFu) // XAssetRecord: snddriverglobals
        .u32(0xFFFFFFFFu)             // +0 name
        .raw(body, 8)                 // +4.. the plain body
        .zeros(23556 - 12)            // the rest of the record
        .text("singleton");           // name
    EXPECT_EQ(stream, expected.data);
}
