// Map writers: the text lines of map entities and light definitions, and the
// size checks that keep a description from disagreeing with its counts.
#include <gtest/gtest.h>

#include <string.h>

#include <functional>

#include "tests/support/ff_zone_maps.h"
#include "tests/support/test_files.h"
#include "tests/support/test_zones.h"

using testzones::BuildError;
using testzones::Stream;
using testzones::Zone;

namespace
{
// Both kinds of line go through the reader and the laid-out stream is compared byte for byte, so a
// change to either record's size, field order or text placement fails here.
TEST(ZoneWriterMaps, LightDefAndMapEntsLinesWriteTheirRecords)
{
    std::string folder = testfiles::WorkingFolder() + "\\mapsrc";
    testfiles::MakeFolders(folder);
    testfiles::WriteWholeFile(folder + "\\ents.txt", "{}");
    Zone zone;
    std::string error;
    // The description comes from memory and no maps.zone is written; its path tells the reader
    // which folder holds ents.txt.
    ASSERT_TRUE(ZW_ReadSourceText(zone, (folder + "\\maps.zone").c_str(),
                                  "lightdef light_dynamic\nmap_ents maps/a.d3dbsp ents.txt\n", nullptr, &error))
        << error;
    std::vector<uint8_t> stream = Stream(zone);

    // After the size record and list header: the asset array, then the light
    // definition (name follows, image 0), then the map entities (name
    // follows, text follows, 3 bytes: the text and its NUL).
    testzones::Bytes b;
    b.u32(18).u32(ZW_MARKER_FOLLOWS).u32(16).u32(ZW_MARKER_FOLLOWS);
    // The light definition is 4 + 12 = 16 bytes, and its name comes straight after it, before the
    // map entities' record begins.
    b.u32(ZW_MARKER_FOLLOWS).zeros(12).text("light_dynamic");
    b.u32(ZW_MARKER_FOLLOWS).u32(ZW_MARKER_FOLLOWS).u32(3).text("maps/a.d3dbsp").text("{}");
    // 52 is the 36-byte size record plus the 16-byte list header. The expected part is 75 bytes,
    // so the stream must be 127; asserting this first keeps memcmp inside the stream.
    ASSERT_EQ(stream.size(), 52 + b.data.size());
    EXPECT_EQ(memcmp(stream.data() + 52, b.data.data(), b.data.size()), 0);
}

TEST(ZoneWriterMaps, BadLinesAreRefusedWithTheirLine)
{
    std::string folder = testfiles::WorkingFolder() + "\\mapsrc";
    testfiles::MakeFolders(folder);
    // The length is given because a string built from the bare literal would end at the NUL and
    // hold just "a".
    testfiles::WriteWholeFile(folder + "\\zeros.txt", std::string("a\0b", 3));
    // Messages are matched as substrings, so the text around them is free to change. The duplicate
    // case needs two lines: the first is accepted and the second is refused.
    static const struct
    {
        const char *text;
        const char *message;
    } cases[] = {
        {"lightdef\n", "'lightdef' takes 1 argument (name), found 0"},
        {"lightdef a b\n", "'lightdef' takes 1 argument (name), found 2"},
        {"lightdef a\nlightdef a\n", "a lightdef named 'a' is already in this zone"},
        {"map_ents m zeros.txt\n", "entity text 'zeros.txt' holds a NUL byte"},
        {"gfx_map m\n", "asset kind 'gfx_map' cannot be written from a description"},
    };
    for (const auto &c : cases)
    {
        // A new zone for each case keeps names added by one case, such as 'a', from colliding in
        // the next.
        Zone zone;
        std::string error;
        EXPECT_FALSE(ZW_ReadSourceText(zone, (folder + "\\bad.zone").c_str(), c.text, nullptr, &error));
        EXPECT_NE(error.find(c.message), std::string::npos) << c.text << " gave: " << error;
    }
}

// The map writers are called without looking at a result; a refusal is kept in the zone and
// BuildError reads it back.
TEST(ZoneWriterMaps, DescriptionsThatDisagreeWithTheirCountsAreRefused)
{
    using ffzone::Put16;
    using ffzone::Put32;
    // Here the label is also the text expected in the error, so rewording a label changes what is
    // tested.
    static const struct
    {
        const char *what;
        std::function<void(ZwZone *)> build;
    } cases[] = {
        {"col_map: the field at 12",
         [](ZwZone *z) {
             // The count at 8 says 2 but the pointer at 12 gets 20 bytes. The error names the
             // pointer's offset, not the count's.
             ZwColMap m{};
             Put32(m.record, 8, 2);
             m.tables.Set(12, std::vector<uint8_t>(20));
             ZW_AddColMap(z, ZW_TYPE_COL_MAP_MP, m);
         }},
        {"col_map: the field at 120",
         [](ZwZone *z) {
             ZwColMap m{};
             Put32(m.record, 112, 11);
             m.tables.Set(120, std::vector<uint8_t>(4));
             ZW_AddColMap(z, ZW_TYPE_COL_MAP_MP, m);
         }},
        {"col_map: the field at 272",
         [](ZwZone *z) {
             // This count is 16 bits wide: 2 entries promised, 1 supplied.
             ZwColMap m{};
             Put16(m.record, 262, 2);
             m.dynEnts[0].resize(1);
             ZW_AddColMap(z, ZW_TYPE_COL_MAP_MP, m);
         }},
        {"the shared shape names no shape",
         [](ZwZone *z) {
             // The reference names index 0 while the description holds no shapes at all, so even
             // the lowest index is out of range.
             ZwColMap m{};
             m.shape = {ZW_CHILD_REF, 0};
             ZW_AddColMap(z, ZW_TYPE_COL_MAP_MP, m);
         }},
        {"game_map: the field at 8",
         [](ZwZone *z) {
             // Too much data is refused as well as too little: the count is 1 and two path nodes
             // are given.
             ZwGameMap m{};
             Put32(m.record, 4, 1);
             m.pathNodes.resize(2);
             ZW_AddGameMap(z, ZW_TYPE_GAME_MAP_SP, m);
         }},
        {"a node follows a parent that does not exist or twice",
         [](ZwZone *z) {
             // The count at 36 matches the two tree nodes, so the count check passes and the
             // refusal comes from both nodes claiming index 0 as the child that follows them.
             ZwGameMap m{};
             Put32(m.record, 36, 2);
             m.tree.resize(2);
             m.tree[0].children[0] = {ZW_CHILD_FOLLOWS, 0};
             m.tree[1].children[0] = {ZW_CHILD_FOLLOWS, 0};
             m.subnodes.resize(1);
             Put32(m.subnodes[0].raw, 0, 0xFFFFFFFFu);
             ZW_AddGameMap(z, ZW_TYPE_GAME_MAP_MP, m);
         }},
        {"a game map is of type",
         [](ZwZone *z) { ZW_AddGameMap(z, ZW_TYPE_COM_MAP, ZwGameMap{}); }},
        {"gfx_map: the field at 284",
         [](ZwZone *z) {
             // The count stays 0 from the zeroed record, so a single cell is already one too many.
             ZwGfxMap m{};
             m.cells.resize(1);
             ZW_AddGfxMap(z, m);
         }},
        {"gfx_map: the block-1 table at 580 has no valid size",
         [](ZwZone *z) {
             // A reserved table brings no bytes to measure, so its size has to come from the
             // record. With 3 at 232 and 2 at 236 no valid size results.
             ZwGfxMap m{};
             Put32(m.record, 232, 3);
             Put32(m.record, 236, 2);
             m.tables.Reserve(580);
             ZW_AddGfxMap(z, m);
         }},
        {"a link refers to a cell not written before",
         [](ZwZone *z) {
             // Cell and link counts both agree with their lists, which lets the check reach the
             // link itself. It refers to cell 1, but cell 0 is the only one.
             ZwGfxMap m{};
             Put32(m.record, 264, 1);
             m.cells.resize(1);
             Put32(m.cells[0].raw, 32, 1);
             m.cells[0].links.resize(1);
             m.cells[0].links[0].cell = {ZW_CHILD_REF, 1};
             ZW_AddGfxMap(z, m);
         }},
    };
    for (const auto &c : cases)
    {
        Zone zone;
        c.build(zone);
        std::string error = BuildError(zone);
        EXPECT_NE(error.find(c.what), std::string::npos) << c.what << " gave: " << error;
    }
}
} // namespace
