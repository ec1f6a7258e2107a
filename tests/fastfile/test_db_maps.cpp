// Map zones written by our zone writer load through the real reader: the
// collision map, the common and game maps, map entities, light definitions and
// the graphics world. Writer and loader were written apart from the same
// layouts, so each checks the other; a few streams are pinned byte by byte.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "tests/support/ff_render_device.h"
#include "tests/support/ff_zone.h"
#include "tests/support/ff_zone_maps.h"
#include "tests/support/ff_zone_test.h"
#include "tests/support/test_random.h"
#include "tests/support/test_zones.h"

using namespace ffzone;

namespace
{
// The copy through memcpy lets a test read a word at whatever byte offset the layout gives,
// without a typed pointer into the raw record. The caller must keep offset + 4 inside the record,
// since nothing here knows its size.
uint32_t U32At(const void *record, uint32_t offset)
{
    uint32_t v;
    memcpy(&v, (const char *)record + offset, 4);
    return v;
}

// Four bytes are copied straight into the pointer, so this holds only where a pointer is 4 bytes
// wide, as in the zone's record layouts. The result still has to be checked for null before a
// nested read such as PtrAt(PtrAt(m, 276), 44).
const char *PtrAt(const void *record, uint32_t offset)
{
    const char *p;
    memcpy(&p, (const char *)record + offset, 4);
    return p;
}

// With n of 0 the loop doesn't run and the answer is true, which lets ExpectData accept a block-1
// table that has an address but no bytes.
bool AllZero(const char *p, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (p[i])
            return false;
    return true;
}

// The tests share one harness: a load fills harness.zone and harness.added, and the checks read
// the records from there. A later load starts a new list (the loop over both game map types
// expects one asset each time), so finish reading a map before loading the next.
class MapZoneTest : public ZoneTest
{
protected:
    // The order matters. The map records carry the vertex buffers, so these are handed back while
    // the zone's memory still exists, and the device they were made on stops last.
    void TearDown() override
    {
        ffdevice::ReleaseMapBuffers(&harness);
        FreeZone(&harness);
        ffdevice::StopDevice();
    }

    // Each load first hands back the buffers of the maps the last one added.
    LoadResult Load(ZwZone *zone)
    {
        ffdevice::ReleaseMapBuffers(&harness);
        return LoadZone(zone, "mapzone");
    }

    // For streams that were put together by hand or kept from the writer: ZoneFile makes the
    // loadable file around them. The name "mapzone" turns up in the loader's message, which
    // CraftedMapRecordsAreRefused compares in full.
    LoadResult LoadStream(const std::string &stream)
    {
        ffdevice::ReleaseMapBuffers(&harness);
        return LoadBytes(&harness, ZoneFile(stream), "mapzone");
    }

    // The block holding p, -1 when none of the zone's blocks does.
    int BlockOf(const void *p)
    {
        for (int b = 0; b < MAX_XFILE_COUNT; ++b)
        {
            const char *base = harness.zone.blocks[b].data;
            // The upper bound is inclusive because an empty table at the end of a block points one
            // past its last byte. In EmptyViewGroupsLeaveTheirBlockOneTablesEmpty three fields
            // hold offset 44 of a block of 44 bytes, and they must still count as block 1.
            if (base && (const char *)p >= base && (const char *)p <= base + harness.zone.blocks[b].size)
                return b;
        }
        return -1;
    }

    // Needs a pointer that lies in one of the zone's blocks: for others BlockOf gives -1, which is
    // no index into the blocks.
    uint32_t OffsetIn(const void *p)
    {
        return (uint32_t)((const char *)p - harness.zone.blocks[BlockOf(p)].data);
    }

    // Where a loaded field points: its block, its alignment from the block's
    // base, and its bytes.
    void ExpectData(const void *record, uint32_t field, int block, uint32_t align, const std::vector<uint8_t> &bytes)
    {
        // A failed ASSERT leaves only this helper, so the calling test goes on with its next
        // field. The field number in each message tells which one failed.
        const char *p = PtrAt(record, field);
        ASSERT_NE(p, nullptr) << "field " << field;
        EXPECT_EQ(BlockOf(p), block) << "field " << field;
        EXPECT_EQ(OffsetIn(p) % align, 0u) << "field " << field;
        // Block 1 takes nothing from the stream, so there is no content to compare. For such a
        // table only the length of bytes counts, and the memory must be zero over that length.
        if (block == XFILE_BLOCK_RUNTIME)
            EXPECT_TRUE(AllZero(p, bytes.size())) << "field " << field;
        else
            EXPECT_EQ(memcmp(p, bytes.data(), bytes.size()), 0) << "field " << field;
    }
};

// ---------------------------------------------------------------------------
// Round trips

TEST_F(MapZoneTest, ComMapMapEntsAndLightDefRebuildTheirRecords)
{
    testzones::Zone zone;
    ZwComMap com = SampleComMap("maps/sample.d3dbsp");
    ZW_AddComMap(zone, com);
    static const char ents[] = "{\n\"classname\" \"worldspawn\"\n}\n";
    // sizeof counts the closing null too. The length at offset 8 of the loaded record must
    // therefore be the text's length plus one, and the null is what lets the text be compared as a
    // string below.
    ZW_AddMapEnts(zone, "maps/sample.d3dbsp", ents, sizeof(ents));
    // An empty record stands for no nested asset here, and the loaded light's pointer at 4 must
    // then be null.
    ZW_AddLightDef(zone, "light_dynamic", ZwRec{nullptr, 0});
    LoadResult result = Load(zone);
    ASSERT_TRUE(result.loaded) << result.error;
    ASSERT_EQ(harness.added.size(), 3u);

    const AddedAsset *comMap = Find(ASSET_TYPE_COM_MAP, "maps/sample.d3dbsp");
    ASSERT_NE(comMap, nullptr);
    const char *entries = PtrAt(comMap->header, 12);
    ASSERT_NE(entries, nullptr);
    EXPECT_EQ(OffsetIn(entries) % 4, 0u);
    EXPECT_STREQ(PtrAt(entries, 68), "fog_main");
    // Entries are 72 bytes apart with the name pointer in their last four bytes, so the second
    // entry's name is read at 72 + 68 = 140 from the start of the array.
    EXPECT_STREQ(PtrAt(entries + 72, 68), "sun_main");
    // The second argument picks the pattern, and each table of a map has its own. Two tables
    // swapped or shifted by writer or loader then differ in their bytes even where their sizes
    // agree.
    ExpectData(comMap->header, 36, XFILE_BLOCK_VIRTUAL, 4, MapPattern(24, 50));
    const char *groups = PtrAt(comMap->header, 60);
    ASSERT_NE(groups, nullptr);
    ExpectData(groups, 8, XFILE_BLOCK_VIRTUAL, 1, MapPattern(32, 51));

    const AddedAsset *mapEnts = Find(ASSET_TYPE_MAP_ENTS, "maps/sample.d3dbsp");
    ASSERT_NE(mapEnts, nullptr);
    EXPECT_EQ(U32At(mapEnts->header, 8), sizeof(ents));
    EXPECT_STREQ(PtrAt(mapEnts->header, 4), ents);

    const AddedAsset *light = Find(ASSET_TYPE_LIGHTDEF, "light_dynamic");
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(PtrAt(light->header, 4), nullptr);
}

TEST_F(MapZoneTest, GameMapsRebuildPathNodesTablesAndTree)
{
    // The script strings stay alive past the load (another user holds them),
    // so the ids in the records can be read back.
    ScrStringId cover = Scr_InternString("cover_left", SCRIPTINSTANCE_SERVER, 1);
    ScrStringId target = Scr_InternString("node_target", SCRIPTINSTANCE_SERVER, 1);
    // Both game map types keep their own type when added. The collision map is different: there
    // the single-player type is added as the multiplayer one.
    static const struct
    {
        int writerType;
        XAssetType addedAs;
    } cases[] = {{ZW_TYPE_GAME_MAP_SP, ASSET_TYPE_GAME_MAP_SP}, {ZW_TYPE_GAME_MAP_MP, ASSET_TYPE_GAME_MAP_MP}};
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.writerType);
        testzones::Zone zone;
        ZW_AddGameMap(zone, c.writerType, SampleGameMap("maps/sample.d3dbsp"));
        LoadResult result = Load(zone);
        ASSERT_TRUE(result.loaded) << result.error;
        ASSERT_EQ(harness.added.size(), 1u);
        EXPECT_EQ(harness.added[0].type, c.addedAs);
        const char *map = (const char *)harness.added[0].header;

        const char *nodes = PtrAt(map, 8);
        ASSERT_NE(nodes, nullptr);
        EXPECT_EQ(OffsetIn(nodes) % 4, 0u);
        uint16_t id;
        // Script strings are 16-bit ids in the record. The loader has to replace the file's own
        // numbering by the ids of the running string table, which is why they are compared with
        // the interned ids and not with fixed numbers.
        memcpy(&id, nodes + 6, 2);
        EXPECT_EQ(id, cover);
        memcpy(&id, nodes + 14, 2);
        EXPECT_EQ(id, target);
        // Nodes are 128 bytes apart, so this is the field at 8 of the second node. It names the
        // same text as the first node's field at 6 and must come out as the same id.
        memcpy(&id, nodes + 128 + 8, 2);
        EXPECT_EQ(id, cover);
        ExpectData(nodes, 64, XFILE_BLOCK_VIRTUAL, 4, MapPattern(24, 20));
        EXPECT_EQ(PtrAt(nodes + 128, 64), nullptr);

        // The vector gives only the size, 32 bytes. Its zeros are also what ExpectData demands of
        // this block.
        ExpectData(map, 12, XFILE_BLOCK_RUNTIME, 16, std::vector<uint8_t>(32));
        ExpectData(map, 20, XFILE_BLOCK_VIRTUAL, 2, MapPattern(4, 21));
        ExpectData(map, 24, XFILE_BLOCK_VIRTUAL, 2, MapPattern(4, 22));
        ExpectData(map, 32, XFILE_BLOCK_VIRTUAL, 1, MapPattern(5, 23));

        // Node 0 is inner (0): a leaf follows as its first child, the second
        // child names node 1 (a leaf, -1) of the array itself.
        const char *tree = PtrAt(map, 40);
        ASSERT_NE(tree, nullptr);
        // The first child was written inline, so it lies outside the two-node array and is reached
        // only through this pointer.
        const char *leaf = PtrAt(tree, 8);
        ASSERT_NE(leaf, nullptr);
        EXPECT_EQ((int32_t)U32At(leaf, 0), -1);
        // The first word decides how a node's words at 8 and 12 are read: in an inner node (0)
        // they are the two child pointers, in a leaf (-1) a count and a pointer to that many
        // 16-bit indices. Here the count is 3.
        EXPECT_EQ(U32At(leaf, 8), 3u);
        const uint16_t indices[] = {7, 8, 9};
        const char *leafIndices = PtrAt(leaf, 12);
        ASSERT_NE(leafIndices, nullptr);
        EXPECT_EQ(memcmp(leafIndices, indices, sizeof(indices)), 0);
        EXPECT_EQ(OffsetIn(leafIndices) % 2, 0u);
        // Nodes take 16 bytes, so tree + 16 is node 1 itself. A reference has to resolve to the
        // existing node, not to a copy of it.
        EXPECT_EQ(PtrAt(tree, 12), tree + 16);
    }
    // Drops the hold taken under user 1 at the top, so the two strings don't stay interned for the
    // tests that follow.
    Scr_ReleaseStringsOfUser(SCRIPTINSTANCE_SERVER, 1);
}

TEST_F(MapZoneTest, ColMapRebuildsItsTablesAndIsAddedAsTheMpType)
{
    testzones::Zone zone;
    ZwColMap map = SampleColMap("maps/sample.d3dbsp");
    static const char ents[] = "{\n}\n";
    // The entity record is built apart and hung into the map rather than added to the zone's list.
    // The loader still adds it as an asset of its own, which is looked up further down.
    map.mapEnts = ZW_BuildMapEnts(zone, "maps/sample.d3dbsp", ents, sizeof(ents));
    // A run without indexes keeps whatever its pointer held.
    Put32(map.runs[1].raw, 8, 0xDEADBEEF);
    ZW_AddColMap(zone, ZW_TYPE_COL_MAP_SP, map);
    LoadResult result = Load(zone);
    ASSERT_TRUE(result.loaded) << result.error;

    // Only under "col_map_mp": the collision code looks it up there.
    EXPECT_EQ(Find(ASSET_TYPE_COL_MAP_SP, "maps/sample.d3dbsp"), nullptr);
    const AddedAsset *colMap = Find(ASSET_TYPE_COL_MAP_MP, "maps/sample.d3dbsp");
    ASSERT_NE(colMap, nullptr);
    const char *m = (const char *)colMap->header;

    ExpectData(m, 12, XFILE_BLOCK_VIRTUAL, 4, MapPattern(40, 1));
    ExpectData(m, 28, XFILE_BLOCK_VIRTUAL, 4, MapPattern(72, 2));
    ExpectData(m, 44, XFILE_BLOCK_VIRTUAL, 1, MapPattern(3, 4));
    ExpectData(m, 60, XFILE_BLOCK_VIRTUAL, 4, MapPattern(44, 6));
    ExpectData(m, 76, XFILE_BLOCK_VIRTUAL, 2, MapPattern(6, 7));
    // The sizes belong together: 66 bytes are 11 edges of 6 bytes, and 11 edges need 33 bits,
    // which fill two whole words, the 8 bytes expected at 120.
    ExpectData(m, 116, XFILE_BLOCK_VIRTUAL, 2, MapPattern(66, 9));
    ExpectData(m, 120, XFILE_BLOCK_VIRTUAL, 1, MapPattern(8, 10));
    // The bit array follows the edges with no alignment of its own.
    EXPECT_EQ(PtrAt(m, 120), PtrAt(m, 116) + 66);
    ExpectData(m, 144, XFILE_BLOCK_VIRTUAL, 16, MapPattern(32, 12));
    ExpectData(m, 172, XFILE_BLOCK_VIRTUAL, 1, MapPattern(6, 15));

    const char *faces = PtrAt(m, 36);
    ASSERT_NE(faces, nullptr);
    ExpectData(faces, 0, XFILE_BLOCK_VIRTUAL, 4, MapPattern(20, 3));
    // Faces are 12 bytes apart. The second was given no data, so its pointer must be null rather
    // than the address where data would have followed.
    EXPECT_EQ(PtrAt(faces + 12, 0), nullptr);
    ExpectData(PtrAt(m, 52), 0, XFILE_BLOCK_VIRTUAL, 4, MapPattern(20, 5));
    const char *runs = PtrAt(m, 68);
    ASSERT_NE(runs, nullptr);
    const uint16_t runIndices[] = {5, 6};
    EXPECT_EQ(memcmp(PtrAt(runs, 8), runIndices, 4), 0);
    // Runs are 20 bytes apart, so this is the second run's index pointer. It comes back as written
    // because nothing follows for a run without indexes.
    EXPECT_EQ(U32At(runs + 20, 8), 0xDEADBEEFu);
    ExpectData(PtrAt(m, 136), 16, XFILE_BLOCK_VIRTUAL, 4, MapPattern(28, 11));

    const char *shapes = PtrAt(m, 160);
    ASSERT_NE(shapes, nullptr);
    EXPECT_EQ(OffsetIn(shapes) % 16, 0u);
    ExpectData(PtrAt(shapes, 32), 0, XFILE_BLOCK_VIRTUAL, 4, MapPattern(20, 13));
    // A single byte hangs on the first shape at 48, so the check is on the value itself and not on
    // a pattern.
    EXPECT_EQ(*PtrAt(shapes, 48), 0x42);
    ExpectData(shapes + 80, 76, XFILE_BLOCK_VIRTUAL, 4, MapPattern(12, 14));
    // The shared shape names the second shape of the array.
    EXPECT_EQ(PtrAt(m, 184), shapes + 80);

    const AddedAsset *mapEnts = Find(ASSET_TYPE_MAP_ENTS, "maps/sample.d3dbsp");
    ASSERT_NE(mapEnts, nullptr);
    // The field has to hold the header under which the entities were added, so that map and asset
    // list share one record.
    EXPECT_EQ(PtrAt(m, 180), mapEnts->header);

    const char *dynEnts = PtrAt(m, 272);
    ASSERT_NE(dynEnts, nullptr);
    const char *pieces = PtrAt(dynEnts, 44);
    ASSERT_NE(pieces, nullptr);
    EXPECT_STREQ(PtrAt(pieces, 0), "pieces_crate");
    // The table at 276 is the second of two such tables. Its first entry has no pieces, unlike the
    // first entry of the table at 272.
    EXPECT_EQ(PtrAt(PtrAt(m, 276), 44), nullptr);

    // Block-1 tables: field, element size, count.
    static const uint32_t runtime[][3] = {{280, 32, 1}, {284, 32, 1}, {288, 16, 1}, {292, 16, 1}, {296, 8, 2},
                                          {300, 8, 0},  {304, 32, 1}, {308, 32, 1}, {312, 32, 2}, {316, 32, 0}};
    // Two of the tables have no elements but still need an address in block 1: ExpectData refuses
    // null before it compares zero bytes.
    for (const auto &t : runtime)
        ExpectData(m, t[0], XFILE_BLOCK_RUNTIME, 4, std::vector<uint8_t>(t[1] * t[2]));
    // The ten tables are packed without gaps: 32 + 32 + 16 + 16 + 16 + 0 + 32 + 32 + 64 + 0 = 240.
    // The empty last table therefore points to the very end of the block.
    EXPECT_EQ(harness.zone.blocks[XFILE_BLOCK_RUNTIME].size, 240u);

    const char *constraint = PtrAt(m, 324);
    ASSERT_NE(constraint, nullptr);
    EXPECT_STREQ(PtrAt(constraint, 20), "door");
    EXPECT_EQ(PtrAt(constraint, 36), nullptr);
}

TEST_F(MapZoneTest, ColMapBitArrayIsThreeBitsPerEdgeInWholeWords)
{
    // The cases sit on both sides of a word's limit: 10 edges need 30 bits and fit 4 bytes, 11
    // need 33 and take 8. Likewise 21 edges need 63 bits and fit 8 bytes, while 22 need 66 and
    // take 12.
    static const struct
    {
        uint32_t edges;
        uint32_t bytes;
    } cases[] = {{1, 4}, {10, 4}, {11, 8}, {21, 8}, {22, 12}};
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.edges);
        testzones::Zone zone;
        ZwColMap map{};
        map.name = "maps/bits.d3dbsp";
        Put32(map.record, 112, c.edges);
        map.tables.Set(116, MapPattern(6 * c.edges, 1));
        map.tables.Set(120, MapPattern(c.bytes, 2));
        // One more record goes in behind the bit array. If writer and loader disagreed on the
        // array's length, the stream would be read out of step from there and this table would
        // show wrong bytes.
        Put32(map.record, 124, 1);
        map.tables.Set(128, MapPattern(28, 3));
        ZW_AddColMap(zone, ZW_TYPE_COL_MAP_MP, map);
        LoadResult result = Load(zone);
        ASSERT_TRUE(result.loaded) << result.error;
        const char *m = (const char *)harness.added[0].header;
        ExpectData(m, 120, XFILE_BLOCK_VIRTUAL, 1, MapPattern(c.bytes, 2));
        ExpectData(m, 128, XFILE_BLOCK_VIRTUAL, 4, MapPattern(28, 3));
        EXPECT_EQ(PtrAt(m, 120), PtrAt(m, 116) + 6 * c.edges);
    }
}

TEST_F(MapZoneTest, GfxMapRebuildsCellsTablesLightAndBlockOneTables)
{
    testzones::Zone zone;
    ZwGfxMap map = SampleGfxMap("maps/sample.d3dbsp");
    // Must run before the map is added: it changes the map, giving it a light whose definition is
    // then loaded as a separate asset.
    SampleGfxMapLight(zone, &map, "light_sun");
    ZW_AddGfxMap(zone, map);
    LoadResult result = Load(zone);
    ASSERT_TRUE(result.loaded) << result.error;
    const AddedAsset *gfx = Find(ASSET_TYPE_GFX_MAP, "maps/sample.d3dbsp");
    ASSERT_NE(gfx, nullptr);
    const char *m = (const char *)gfx->header;

    EXPECT_STREQ(PtrAt(m, 4), "maps/sample_base");
    EXPECT_STREQ(PtrAt(m, 48), "sky_sample");
    const AddedAsset *lightDef = Find(ASSET_TYPE_LIGHTDEF, "light_sun");
    ASSERT_NE(lightDef, nullptr);
    const char *light = PtrAt(m, 216);
    ASSERT_NE(light, nullptr);
    // The light is a record inside the map, and its definition is an asset reached through the
    // light's pointer at 60. It must be the header that was added under "light_sun".
    EXPECT_EQ(PtrAt(light, 60), lightDef->header);

    static const struct
    {
        uint32_t field;
        uint32_t align;
        std::vector<uint8_t> bytes;
    } tables[] = {{20, 2, MapPattern(6, 30)},   {36, 4, MapPattern(8, 31)},   {260, 4, MapPattern(32, 32)},
                  {268, 4, MapPattern(20, 33)}, {272, 2, MapPattern(6, 34)},  {324, 2, MapPattern(10, 39)},
                  {332, 1, MapPattern(3, 40)},  {364, 4, MapPattern(56, 41)}, {56, 4, MapPattern(88, 42)},
                  {68, 1, MapPattern(5, 43)},   {672, 2, MapPattern(4, 45)},  {676, 4, MapPattern(28, 46)},
                  {684, 4, MapPattern(32, 47)}, {756, 4, MapPattern(24, 48)}, {784, 4, MapPattern(32, 49)}};
    for (const auto &t : tables)
        ExpectData(m, t.field, XFILE_BLOCK_VIRTUAL, t.align, t.bytes);

    // Block-1 tables: field, bytes, alignment.
    static const uint32_t runtime[][3] = {
        {252, 4, 4},   {276, 4096, 4}, {352, 4, 4},  {356, 4, 4},  {568, 8, 4},   {572, 18, 4},
        {576, 8, 4},   {580, 32768, 4}, {584, 12, 4}, {588, 8, 4},  {592, 3, 1},   {644, 1, 1},
        {656, 2, 1},   {668, 8, 128},  {692, 16, 4}, {696, 12, 128}, {720, 8, 4},  {724, 16, 4},
        {728, 32, 16}, {740, 64, 16},  {736, 32, 16}, {748, 64, 16}};
    // The third column is the alignment here, while in the collision map's table it is a count.
    // The second column is already the whole size in bytes.
    for (const auto &t : runtime)
        ExpectData(m, t[0], XFILE_BLOCK_RUNTIME, t[2], std::vector<uint8_t>(t[1]));

    // Cell 0: a group, a link whose cell follows and a link that names cell
    // 1; cell 1 links back to cell 0. Referenced cells are not walked again.
    const char *cells = PtrAt(m, 284);
    ASSERT_NE(cells, nullptr);
    const char *group = PtrAt(cells, 28);
    ASSERT_NE(group, nullptr);
    const uint16_t groupIndices[] = {1, 2};
    EXPECT_EQ(memcmp(PtrAt(group, 32), groupIndices, 4), 0);
    const char *links = PtrAt(cells, 36);
    ASSERT_NE(links, nullptr);
    // The first link's cell was written inline. It must be neither of the two cells of the array,
    // which are 56 bytes apart, and its own table at 52 shows that it was read in full.
    const char *sub = PtrAt(links, 32);
    ASSERT_NE(sub, nullptr);
    EXPECT_NE(sub, cells);
    EXPECT_NE(sub, cells + 56);
    ExpectData(sub, 52, XFILE_BLOCK_VIRTUAL, 1, MapPattern(2, 38));
    ExpectData(links, 36, XFILE_BLOCK_VIRTUAL, 4, MapPattern(12, 35));
    // Links are 68 bytes apart, so this is the second one. Its reference must give the address of
    // cell 1 in the array.
    EXPECT_EQ(PtrAt(links + 68, 32), cells + 56);
    // Cells 0 and 1 name each other. The loader can finish with such a cycle only because it
    // resolves a reference to an address and doesn't go down into it.
    EXPECT_EQ(PtrAt(PtrAt(cells + 56, 36), 32), cells);
    ExpectData(cells + 56, 44, XFILE_BLOCK_VIRTUAL, 4, MapPattern(4, 36));
    ExpectData(cells + 56, 52, XFILE_BLOCK_VIRTUAL, 1, MapPattern(3, 37));

    const char *pairs = PtrAt(m, 596);
    ASSERT_NE(pairs, nullptr);
    EXPECT_EQ(*(const uint16_t *)PtrAt(pairs, 4), 3);
    // The first pair has one list, the second pair, 12 bytes on, has the other. A missing list
    // must leave its pointer null and take nothing from the stream.
    EXPECT_EQ(PtrAt(pairs, 8), nullptr);
    const uint16_t second[] = {4, 5};
    EXPECT_EQ(memcmp(PtrAt(pairs + 12, 8), second, 4), 0);
    const char *surfaceGroups = PtrAt(m, 600);
    ASSERT_NE(surfaceGroups, nullptr);
    EXPECT_EQ(PtrAt(surfaceGroups, 4), nullptr);
    ExpectData(PtrAt(surfaceGroups + 8, 4), 76, XFILE_BLOCK_VIRTUAL, 4, MapPattern(20, 44));
}

TEST_F(MapZoneTest, EmptyViewGroupsLeaveTheirBlockOneTablesEmpty)
{
    // With W236 - W232 equal to 1 the three tables per view group hold
    // nothing, yet their fields still receive block-1 addresses.
    testzones::Zone zone;
    // The braces clear the whole record, so counts that aren't set below are zero and their tables
    // stay out of the sums.
    ZwGfxMap map{};
    map.name = "maps/empty.d3dbsp";
    Put32(map.record, 232, 4);
    Put32(map.record, 236, 5);
    Put32(map.record, 712, 7);
    Put32(map.record, 716, 9);
    // Reserve asks for room in block 1 without giving bytes, since such a table has none in the
    // stream. Its size comes from the counts in the record.
    for (uint32_t field : {572u, 580u, 584u, 588u})
        map.tables.Reserve(field);
    ZW_AddGfxMap(zone, map);
    LoadResult result = Load(zone);
    ASSERT_TRUE(result.loaded) << result.error;
    const char *m = (const char *)harness.added[0].header;
    for (uint32_t field : {580u, 584u, 588u})
    {
        EXPECT_EQ(BlockOf(PtrAt(m, field)), XFILE_BLOCK_RUNTIME) << field;
        // The table at 572 takes bytes 0 to 41, and the next one moves up from 42 to 44 for its
        // alignment. As it is empty, the two after it start at 44 as well.
        EXPECT_EQ(OffsetIn(PtrAt(m, field)), 44u) << field;
    }
    // Only the 6-byte table of the 7 surfaces takes room (42 bytes, then
    // the next table's alignment).
    EXPECT_EQ(harness.zone.blocks[XFILE_BLOCK_RUNTIME].size, 44u);
}

TEST_F(MapZoneTest, BlockOneTablesTakeNoStreamBytesWhateverTheirCounts)
{
    // Builds one collision map and one game map and gives back the stream together with the size
    // of block 1. With reserve off the fields stay null, which makes the plain stream the others
    // are measured against.
    auto streamOf = [](bool reserve, uint16_t count) {
        testzones::Zone zone;
        ZwColMap map{};
        map.name = "maps/runtime.d3dbsp";
        // These four counts are 16 bits wide and govern the ten tables at 280 to 316. Changing
        // them alters values in the record but not its size, so the streams can be compared by
        // length.
        for (uint32_t field : {262u, 264u, 266u, 268u})
            Put16(map.record, field, count);
        if (reserve)
            for (uint32_t field = 280; field <= 316; field += 4)
                map.tables.Reserve(field);
        ZW_AddColMap(zone, ZW_TYPE_COL_MAP_MP, map);
        ZwGameMap game{};
        game.name = "maps/runtime.d3dbsp";
        Put32(game.record, 4, count);
        if (reserve)
            game.tables.Reserve(12);
        ZW_AddGameMap(zone, ZW_TYPE_GAME_MAP_SP, game);
        std::vector<uint8_t> stream = testzones::Stream(zone);
        return std::make_pair(stream, ZW_BlockSize(zone, ZW_BLOCK_RUNTIME));
    };
    auto none = streamOf(false, 0);
    for (uint16_t count : {1, 1000, 65535})
    {
        auto reserved = streamOf(true, count);
        // Block 1 grows; the stream does not.
        EXPECT_EQ(reserved.first.size(), none.first.size()) << count;
        EXPECT_GT(reserved.second, 0u);
    }
    // And they load: the fields lie in block 1, zero-filled.
    testzones::Zone zone;
    ZwColMap map{};
    map.name = "maps/runtime.d3dbsp";
    // The largest value of the field. Read as a signed number it would be -1, so the check below
    // also shows that the count is unsigned: 65535 elements of 32 bytes are 2097120 bytes.
    Put16(map.record, 262, 65535);
    map.tables.Reserve(280);
    ZW_AddColMap(zone, ZW_TYPE_COL_MAP_MP, map);
    LoadResult result = Load(zone);
    ASSERT_TRUE(result.loaded) << result.error;
    ExpectData(harness.added[0].header, 280, XFILE_BLOCK_RUNTIME, 4, std::vector<uint8_t>(32u * 65535));
}

// ---------------------------------------------------------------------------
// Vertex buffers

TEST_F(MapZoneTest, VertexDataGoesIntoBuffersOnlyWhenTheRendererRuns)
{
    // Data of no bytes makes no buffer: the device would refuse it, and that
    // refusal ends the program.
    static const struct
    {
        bool running;
        bool data;
        bool empty;
        int buffers;
    } cases[] = {{true, true, false, 2}, {false, true, false, 0}, {true, false, false, 0}, {true, true, true, 0}};
    for (const auto &c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.running << c.data << c.empty);
        // Buffers of the case before go back while their device still runs, and only then is it
        // stopped. The exact call counts below also need the fresh start: the first case makes two
        // buffers, the third none.
        ffdevice::ReleaseMapBuffers(&harness);
        ffdevice::StopDevice();
        if (c.running)
            ffdevice::StartDevice();
        testzones::Zone zone;
        ZwGfxMap map{};
        map.name = "maps/vb.d3dbsp";
        // Two vertices of 44 bytes make the 88 bytes of the first table. The second table's count
        // is in bytes, 7 of them.
        Put32(map.record, 52, c.empty ? 0 : 2);
        Put32(map.record, 64, c.empty ? 0 : 7);
        // Whatever the file holds where the buffers go is not kept.
        Put32(map.record, 60, 0x12345678);
        Put32(map.record, 72, 0x12345678);
        if (c.data)
        {
            map.tables.Set(56, MapPattern(c.empty ? 0 : 88, 1));
            map.tables.Set(68, MapPattern(c.empty ? 0 : 7, 2));
        }
        ZW_AddGfxMap(zone, map);
        // Taken after the device has started and before the load, so the difference afterwards is
        // what the load itself created.
        int before = c.running ? faked3d::LiveObjects() : 0;
        LoadResult result = Load(zone);
        ASSERT_TRUE(result.loaded) << result.error;
        const char *m = (const char *)harness.added[0].header;
        if (c.running)
        {
            // Counted before the buffers are read back below, because that adds Lock calls and
            // Unlock calls of its own.
            ASSERT_EQ(faked3d::CountCalls("CreateVertexBuffer"), c.buffers);
            EXPECT_EQ(faked3d::LiveObjects(), before + c.buffers);
            // Each buffer is unlocked once filled.
            EXPECT_EQ(faked3d::CountCalls("Lock "), c.buffers);
            EXPECT_EQ(faked3d::CountCalls("Unlock"), c.buffers);
        }
        if (c.empty)
        {
            EXPECT_NE(PtrAt(m, 56), nullptr);   // the data is there, of no bytes
        }
        if (c.data && !c.empty)
        {
            // The data stays in the zone as well.
            ExpectData(m, 56, XFILE_BLOCK_VIRTUAL, 4, MapPattern(88, 1));
            ExpectData(m, 68, XFILE_BLOCK_VIRTUAL, 1, MapPattern(7, 2));
        }
        if (!c.buffers)
        {
            // Without buffers the loader has to clear both fields. Otherwise the number from the
            // file, 0x12345678, would later pass for a buffer's address.
            EXPECT_EQ(U32At(m, 60), 0u);
            EXPECT_EQ(U32At(m, 72), 0u);
            continue;
        }
        static const struct
        {
            UINT bytes;
            uint8_t pattern;
        } expected[] = {{88, 1}, {7, 2}};
        for (int i = 0; i < 2; ++i)
        {
            // Buffer 0 belongs to the data at 56 and buffer 1 to the data at 68, in the order of
            // the expected sizes and patterns.
            IDirect3DVertexBuffer9 *buffer = ffdevice::MapVertexBuffer(m, i);
            ASSERT_NE(buffer, nullptr);
            D3DVERTEXBUFFER_DESC desc{};
            ASSERT_EQ(buffer->GetDesc(&desc), D3D_OK);
            EXPECT_EQ(desc.Size, expected[i].bytes);
            EXPECT_EQ(desc.Usage, (DWORD)D3DUSAGE_WRITEONLY);
            EXPECT_EQ(desc.Pool, D3DPOOL_DEFAULT);
            void *data = nullptr;
            ASSERT_EQ(buffer->Lock(0, 0, &data, D3DLOCK_READONLY), D3D_OK);
            EXPECT_EQ(memcmp(data, MapPattern(expected[i].bytes, expected[i].pattern).data(), expected[i].bytes), 0);
            buffer->Unlock();
        }
    }
}

// ---------------------------------------------------------------------------
// Golden bytes and crafted zones

// A game map of no path nodes and a tree of two nodes: an inner node whose
// first child names the second node, a leaf. Block 4: 0 the asset array, 8
// the name, 12 the tree.
std::string GameMapStream(uint32_t childRef, int32_t leafKind = -1)
{
    Bytes b;
    // The sizes of the seven blocks. Block 0 holds the 44-byte map record. Block 4 holds 8 bytes
    // of asset array and 3 of name, one byte of padding and two nodes of 16, which is 44 again.
    // The padding isn't in the stream.
    b.sizes(0, {44, 0, 0, 0, 44, 0, 0});
    // No script strings, then one asset whose array follows. The next line is that array: a type
    // and a pointer marked as following.
    b.i32(0).u32(0).i32(1).u32(FOLLOWS);
    b.i32(ASSET_TYPE_GAME_MAP_SP).u32(FOLLOWS);
    // The map record: the name's marker at 0, zeros up to 36, the node count 2 at 36 and the
    // tree's marker at 40, together 44 bytes.
    b.u32(FOLLOWS).zeros(32).i32(2).u32(FOLLOWS);
    b.text("gm");
    // The inner node, at offset 12 of block 4. Its first child is the caller's reference and its
    // second is null. The node after it, at 28, is a leaf with no indices.
    b.i32(0).u32(0).u32(childRef).u32(0);
    b.i32(leafKind).u32(0).i32(0).u32(0);
    // The size record's first word: the blocks' total.
    uint32_t total = 44 + 44;
    // The total was left 0 when the sizes were written and is put in here, at the front of the
    // stream.
    memcpy(&b.data[0], &total, 4);
    return b.data;
}

TEST_F(MapZoneTest, GameMapStreamMatchesTheLayoutByteForByte)
{
    testzones::Zone zone;
    ZwGameMap map{};
    map.name = "gm";
    Put32(map.record, 36, 2);
    map.tree.resize(2);
    map.tree[0].children[0] = {ZW_CHILD_REF, 1};
    Put32(map.tree[1].raw, 0, 0xFFFFFFFFu);
    ZW_AddGameMap(zone, ZW_TYPE_GAME_MAP_SP, map);
    std::vector<uint8_t> stream = testzones::Stream(zone);
    // A reference names a block and an offset: the tree starts at 12 and its second node is 16
    // bytes on, so child index 1 of the writer becomes offset 28 of block 4.
    std::string expected = GameMapStream(Ref(4, 28));
    // The lengths have to agree before the bytes are compared, or memcmp could read past the
    // shorter one.
    ASSERT_EQ(stream.size(), expected.size());
    EXPECT_EQ(memcmp(stream.data(), expected.data(), expected.size()), 0);

    LoadResult result = LoadStream(expected);
    ASSERT_TRUE(result.loaded) << result.error;
    const char *tree = PtrAt(harness.added[0].header, 40);
    EXPECT_EQ(OffsetIn(tree), 12u);
    EXPECT_EQ(PtrAt(tree, 8), tree + 16);
}

TEST_F(MapZoneTest, ColMapWithMapEntsStreamMatchesTheLayout)
{
    // A collision map whose only fields are its name and its map entities:
    // the entity record follows through block 0 right after the map's.
    testzones::Zone zone;
    ZwColMap map{};
    map.name = "c";
    static const char ents[] = "{}";
    map.mapEnts = ZW_BuildMapEnts(zone, "e", ents, sizeof(ents));
    ZW_AddColMap(zone, ZW_TYPE_COL_MAP_SP, map);
    std::vector<uint8_t> stream = testzones::Stream(zone);

    Bytes b;
    // Block 0 holds the map's 332 bytes and the entity record's 12. Block 4 holds the asset array
    // (8), "c" and "e" with their nulls (2 each) and "{}" with its null (3). None of these needs
    // padding.
    b.sizes(0, {332 + 12, 0, 0, 0, 8 + 2 + 2 + 3, 0, 0});
    b.i32(0).u32(0).i32(1).u32(FOLLOWS);
    b.i32(ASSET_TYPE_COL_MAP_SP).u32(FOLLOWS);
    std::string record(332, '\0');
    uint32_t follows = FOLLOWS;
    // Of the whole map record only two fields are set: the name at 0 and the entities at 180, both
    // marked as following. Their data comes in that order, the map's name first.
    memcpy(&record[0], &follows, 4);
    memcpy(&record[180], &follows, 4);
    b.raw(record.data(), record.size());
    b.text("c");
    b.u32(FOLLOWS).u32(FOLLOWS).i32(3).text("e").text("{}");
    uint32_t total = 332 + 12 + 8 + 2 + 2 + 3;
    memcpy(&b.data[0], &total, 4);
    ASSERT_EQ(stream.size(), b.data.size());
    EXPECT_EQ(memcmp(stream.data(), b.data.data(), b.data.size()), 0);

    LoadResult result = LoadStream(b.data);
    ASSERT_TRUE(result.loaded) << result.error;
    // The nested entities are complete and added before the map that holds them, so their header
    // is known when the map's field at 180 gets its value.
    ASSERT_EQ(harness.added.size(), 2u);
    EXPECT_EQ(harness.added[0].type, ASSET_TYPE_MAP_ENTS);
    EXPECT_EQ(harness.added[1].type, ASSET_TYPE_COL_MAP_MP);
    EXPECT_EQ(PtrAt(harness.added[1].header, 180), harness.added[0].header);
}

TEST_F(MapZoneTest, CraftedMapRecordsAreRefused)
{
    // The whole message is compared, so a zone refused for another reason, or under another zone
    // name, doesn't count as the expected refusal.
    auto corrupt = [](const LoadResult &r) {
        return !r.loaded && r.error == "Fastfile for zone 'mapzone' is corrupt or unreadable.";
    };
    // Nodes start at 12 and 28 of block 4, and only these two offsets are accepted. Offset 20 is
    // inside the first node, 8 is the name in front of the tree, 44 is the block's end, and block
    // 7 lies beyond the blocks 0 to 6. A node that names itself loads, as references aren't
    // followed.
    static const struct
    {
        const char *what;
        uint32_t childRef;
        int32_t leafKind;
        bool loads;
    } cases[] = {
        {"child names the next node", Ref(4, 28), -1, true},
        {"child names its own parent", Ref(4, 12), -1, true},
        {"child names the middle of a node", Ref(4, 20), -1, false},
        {"child names the map's name", Ref(4, 8), -1, false},
        {"child names block 7", Ref(7, 0), -1, false},
        {"child past the block", Ref(4, 44), -1, false},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        LoadResult result = LoadStream(GameMapStream(c.childRef, c.leafKind));
        if (c.loads)
            EXPECT_TRUE(result.loaded) << result.error;
        else
            EXPECT_TRUE(corrupt(result)) << result.error;
    }

    // Two negative factors of a product count are refused, not multiplied.
    testzones::Zone zone;
    ZwColMap map{};
    map.name = "maps/neg.d3dbsp";
    // Both factors are -2. Multiplied they would give 4, a count that looks right, so the sign of
    // each has to be checked before the product is taken.
    Put32(map.record, 164, 0xFFFFFFFEu);
    Put32(map.record, 168, 0xFFFFFFFEu);
    // The marker is written by hand with no data set for the field, so the record claims a table
    // that the stream doesn't hold.
    Put32(map.record, 172, FOLLOWS);
    ZW_AddColMap(zone, ZW_TYPE_COL_MAP_MP, map);
    EXPECT_TRUE(corrupt(Load(zone)));
}

TEST_F(MapZoneTest, RecursiveRecordsAreBoundedInDepth)
{
    // A chain of nodes (and of cells), each the only child of the one before.
    auto gameChain = [](int depth) {
        // The root holds the first subnode and each subnode the next, so depth 200 means 200 nodes
        // below the root. The depth must be at least 1, because the last subnode is turned into
        // the leaf that ends the chain.
        ZwGameMap map{};
        map.name = "maps/deep.d3dbsp";
        Put32(map.record, 36, 1);
        map.tree.resize(1);
        map.tree[0].children[0] = {ZW_CHILD_FOLLOWS, 0};
        map.subnodes.resize(depth);
        for (int i = 0; i + 1 < depth; ++i)
            map.subnodes[i].children[0] = {ZW_CHILD_FOLLOWS, (uint32_t)i + 1};
        Put32(map.subnodes[depth - 1].raw, 0, 0xFFFFFFFFu);
        return map;
    };
    auto cellChain = [](int depth) {
        ZwGfxMap map{};
        map.name = "maps/deep.d3dbsp";
        Put32(map.record, 264, 1);
        map.cells.resize(1);
        map.subcells.resize(depth);
        // Gives a cell one link whose cell follows inline. The count at 32 has to match the number
        // of links. The last subcell gets no link, and that ends the chain.
        auto link = [](ZwGfxMapCell &cell, uint32_t next) {
            Put32(cell.raw, 32, 1);
            cell.links.resize(1);
            cell.links[0].cell = {ZW_CHILD_FOLLOWS, next};
        };
        link(map.cells[0], 0);
        for (int i = 0; i + 1 < depth; ++i)
            link(map.subcells[i], (uint32_t)i + 1);
        return map;
    };
    // The limit lies somewhere between these depths, and the test doesn't pin it closer. Apart
    // from its depth the longer chain is built like the shorter one, so depth is what gets it
    // refused.
    static const struct
    {
        int depth;
        bool loads;
    } cases[] = {{200, true}, {300, false}};
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.depth);
        {
            testzones::Zone zone;
            ZW_AddGameMap(zone, ZW_TYPE_GAME_MAP_SP, gameChain(c.depth));
            EXPECT_EQ(Load(zone).loaded, c.loads);
        }
        {
            testzones::Zone zone;
            ZW_AddGfxMap(zone, cellChain(c.depth));
            EXPECT_EQ(Load(zone).loaded, c.loads);
        }
    }
}

// ---------------------------------------------------------------------------
// Mark pass

TEST_F(MapZoneTest, MarkKeepsTheScriptStringsOfMapsAlive)
{
    // The strings that the two sample maps refer to. They are held under user 1 from before the
    // load, so their ids stay valid after the load has given up its own hold.
    static const char *const names[] = {"cover_left", "node_target", "crate", "barrel", "hinge", "tag_hinge"};
    std::vector<ScrStringId> ids;
    for (const char *name : names)
        ids.push_back(Scr_InternString(name, SCRIPTINSTANCE_SERVER, 1));

    testzones::Zone zone;
    ZW_AddGameMap(zone, ZW_TYPE_GAME_MAP_SP, SampleGameMap("maps/sample.d3dbsp"));
    ZW_AddColMap(zone, ZW_TYPE_COL_MAP_MP, SampleColMap("maps/sample.d3dbsp"));
    LoadResult result = Load(zone);
    ASSERT_TRUE(result.loaded) << result.error;
    // The load's zone user is gone again.
    for (ScrStringId id : ids)
        ASSERT_EQ(Scr_GetStringUsers(id, SCRIPTINSTANCE_SERVER) & SCR_STRING_USER_ZONE, 0u);

    // The mark pass goes through the loaded records and takes the zone user on the strings it
    // finds there. The check before showed that the user was gone, so a set bit below can only
    // come from here.
    for (const AddedAsset &a : harness.added)
    {
        XAssetHeader header;
        header.data = a.header;
        Mark_XAsset(a.type, header);
    }
    for (size_t i = 0; i < ids.size(); ++i)
        EXPECT_NE(Scr_GetStringUsers(ids[i], SCRIPTINSTANCE_SERVER) & SCR_STRING_USER_ZONE, 0u) << names[i];
    // Both holds are dropped, the one the mark pass took and the test's own, so later tests find
    // the strings without these users.
    Scr_ReleaseStringsOfUser(SCRIPTINSTANCE_SERVER, SCR_STRING_USER_ZONE);
    Scr_ReleaseStringsOfUser(SCRIPTINSTANCE_SERVER, 1);
}

// ---------------------------------------------------------------------------
// Damaged map zones

TEST_F(MapZoneTest, DamagedMapZonesLoadOrAreRefused)
{
    std::vector<MapZoneSeed> seeds = MapZoneSeeds();
    ASSERT_EQ(seeds.size(), 4u);
    // With the device running, the graphics map's data also goes into vertex buffers, so damaged
    // counts reach that path too.
    ffdevice::StartDevice(false);
    int loaded = 0;
    const int cases = 2000;
    for (int i = 0; i < cases; ++i)
    {
        // The random stream depends only on fixed values and the case number, so a failing case
        // can be repeated from the number in its message. The seeds take turns, which gives each
        // of the four 500 cases.
        Random rng = testrandom::Stream(20240715, "map zone", i);
        const MapZoneSeed &seed = seeds[i % seeds.size()];
        ASSERT_FALSE(seed.stream.empty());
        // The first round loads each seed undamaged. Without this, a seed that was bad from the
        // start would look like damage being refused.
        if (i < (int)seeds.size())
        {
            LoadResult clean = LoadStream(seed.stream);
            ASSERT_TRUE(clean.loaded) << "seed " << i << ": " << clean.error;
        }
        std::string file = DamagedZone(seed.stream, rng, seed.assetTypes, seed.assetCount);
        // DamagedZone returns the finished file, so the load goes past LoadStream, which would
        // wrap it once more. The buffers of the previous case have to be handed back here for that
        // reason.
        ffdevice::ReleaseMapBuffers(&harness);
        LoadResult result = LoadBytes(&harness, file, "mapzone");
        ASSERT_TRUE(AcceptableOutcome(result)) << "case " << i << ": " << result.error;
        loaded += result.loaded;
    }
    // Both outcomes must occur among the 2000 cases. If none loaded, the damage would be stopping
    // at the first checks, and if none were refused it would be missing what the loader looks at.
    EXPECT_GT(loaded, 0);
    EXPECT_LT(loaded, cases);
}
} // namespace
