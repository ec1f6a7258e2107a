// Zones written by our zone writer load through the real reader: the writer
// and the loader were written apart from the same layouts, so each checks the
// other's block bookkeeping, alignment, references and alias slots.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "tests/support/ff_zone.h"
#include "tests/support/ff_zone_test.h"
#include "tests/support/test_zones.h"

using namespace ffzone;

namespace
{
class ZoneRoundTripTest : public ZoneTest
{
protected:
    LoadResult Load(ZwZone *zone) { return LoadZone(zone, "roundtrip"); }
};

TEST_F(ZoneRoundTripTest, EverySmallLayoutRebuildsItsRecord)
{
    testzones::Zone zone;
    static const char text[] = "set sv_fps 20\n";
    ZW_AddRawFile(zone, "cfg/roundtrip.cfg", text, sizeof(text) - 1);
    const char *cells[] = {"a", nullptr, "c", "d"};
    ZW_AddStringTable(zone, "mp/roundtrip.csv", 2, 2, cells);
    ZW_AddLocalize(zone, "MENU_ROUNDTRIP", "Round trip");
    uint8_t header[20] = {1, 2, 3, 4};
    uint8_t entries[24];
    for (int i = 0; i < 24; ++i)
        entries[i] = (uint8_t)(i * 7);
    ZW_AddPackIndex(zone, "sound/roundtrip.pak", header, entries, 2);
    std::vector<uint8_t> globals(64, 0x5A);
    ZW_AddSndDriverGlobals(zone, "snd_globals", globals.data(), (uint32_t)globals.size());

    LoadResult result = Load(zone);
    ASSERT_TRUE(result.loaded) << result.error;
    ASSERT_EQ(harness.added.size(), 5u);

    const AddedAsset *raw = Find(ASSET_TYPE_RAWFILE, "cfg/roundtrip.cfg");
    ASSERT_NE(raw, nullptr);
    RawFile *rawfile = (RawFile *)raw->header;
    EXPECT_EQ(rawfile->len, (int)sizeof(text) - 1);
    EXPECT_STREQ(rawfile->buffer, text);

    const AddedAsset *table = Find(ASSET_TYPE_STRINGTABLE, "mp/roundtrip.csv");
    ASSERT_NE(table, nullptr);
    StringTable *st = (StringTable *)table->header;
    ASSERT_EQ(st->columnCount, 2);
    ASSERT_EQ(st->rowCount, 2);
    EXPECT_STREQ(st->values[0], "a");
    EXPECT_EQ(st->values[1], nullptr);
    EXPECT_STREQ(st->values[2], "c");
    EXPECT_STREQ(st->values[3], "d");

    const AddedAsset *loc = Find(ASSET_TYPE_LOCALIZE, "MENU_ROUNDTRIP");
    ASSERT_NE(loc, nullptr);
    EXPECT_STREQ(*(const char *const *)loc->header, "Round trip");

    const AddedAsset *pack = Find(ASSET_TYPE_PACKINDEX, "sound/roundtrip.pak");
    ASSERT_NE(pack, nullptr);
    const char *packRecord = (const char *)pack->header;
    EXPECT_EQ(memcmp(packRecord + 4, header, 4), 0);
    EXPECT_EQ(*(const int32_t *)(packRecord + 12), 2);
    const uint8_t *loadedEntries = *(const uint8_t *const *)(packRecord + 24);
    ASSERT_NE(loadedEntries, nullptr);
    EXPECT_EQ(memcmp(loadedEntries, entries, sizeof(entries)), 0);
    // Alignment counts from the block's base (the guard harness places blocks
    // at odd addresses so that the end of each touches its no-access page).
    EXPECT_EQ((loadedEntries - (const uint8_t *)harness.zone.blocks[XFILE_BLOCK_VIRTUAL].data) % 4, 0);

    const AddedAsset *snd = Find(ASSET_TYPE_SNDDRIVERGLOBALS, "snd_globals");
    ASSERT_NE(snd, nullptr);
    EXPECT_EQ(memcmp((const char *)snd->header + 4, globals.data(), globals.size()), 0);
}

TEST_F(ZoneRoundTripTest, ZoneSourceOfTheGameFolderLoads)
{
    // The build turns data/zones/ into the game folder's zones with the
    // command-line writer; they must load as any other zone.
    std::string path = std::string(VRN_GAME_DIR) + "/zone/english/patch.ff";
    LoadResult result = LoadFile(&harness, path, "patch");
    ASSERT_TRUE(result.loaded) << result.error;
    EXPECT_FALSE(harness.added.empty());
}
} // namespace
