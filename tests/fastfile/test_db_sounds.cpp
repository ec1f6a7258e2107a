// Sound-alias list and loaded-sound layouts: rebuilt aliases and files, a
// loaded-sound file that walks nothing but its sound, and streamed data in
// the large block at 2048-byte boundaries.
#include <gtest/gtest.h>

#include "tests/support/ff_layout_test.h"
#include "tests/support/ff_model_zones.h"
#include "tests/support/test_zones.h"

using namespace ffzone;

namespace
{
using SoundLayoutTest = LayoutTest;

TEST_F(SoundLayoutTest, AliasListAndLoadedSoundRebuild)
{
    LoadResult result = LoadModelSoundZone();
    ASSERT_TRUE(result.loaded) << result.error;
    const AddedAsset *list = Find(ASSET_TYPE_SOUND, "null");
    const AddedAsset *loaded = Find(ASSET_TYPE_LOADED_SOUND, "null.wav");
    ASSERT_TRUE(list && loaded);
    // The sound data follows its name without alignment.
    const char *name = (const char *)Ptr(loaded->header, 0);
    EXPECT_EQ(Ptr(loaded->header, 4), (const uint8_t *)name + 9);
    EXPECT_EQ(Field<int32_t>(loaded->header, 8), 40);
    EXPECT_TRUE(Same(Ptr(loaded->header, 4), Pattern(40, 23)));

    EXPECT_EQ(Field<int32_t>(list->header, 8), 2);
    const uint8_t *aliases = Ptr(list->header, 4);
    ASSERT_EQ(At(4, aliases) % 4, 0);
    EXPECT_STREQ((const char *)Ptr(aliases, 0), "null");
    EXPECT_STREQ((const char *)Ptr(aliases, 8), "subtitle");
    EXPECT_EQ(Ptr(aliases, 12), nullptr);
    // Kind 1: the loaded sound's pool record; the texts are not walked.
    const uint8_t *file = Ptr(aliases, 20);
    EXPECT_EQ(file[0], 1);
    EXPECT_EQ(Ptr(file, 4), loaded->header);
    EXPECT_EQ(Field<uint32_t>(file, 8), 0u);
    // A streamed file: its texts, and its data in block 5.
    const uint8_t *streamedFile = Ptr(aliases + 184, 20);
    EXPECT_STREQ((const char *)Ptr(streamedFile, 8), "music");
    EXPECT_STREQ((const char *)Ptr(streamedFile, 12), "theme.wav");
    const uint8_t *streamed = Ptr(streamedFile, 16);
    EXPECT_STREQ((const char *)Ptr(streamed, 0), "theme");
    EXPECT_GE(At(4, streamed), 0);
    EXPECT_EQ(At(5, Ptr(streamed, 4)), 0);
    EXPECT_TRUE(Same(Ptr(streamed, 4), Pattern(100, 24)));
}

// Each streamed file's data starts a 2048-byte boundary of block 5, while the
// rest of its alias stays in block 4.
TEST_F(SoundLayoutTest, StreamedDataStartsOnItsOwnBoundaryOfTheLargeBlock)
{
    testzones::Zone zone;
    ZwSoundAliasListDesc list;
    list.name = "music";
    list.aliases.resize(2);
    for (ZwSoundAliasDesc &alias : list.aliases)
    {
        alias.aliasName = "music";
        alias.hasFile = true;
        alias.file.kind = 0;
        alias.file.hasStreamed = true;
        alias.file.streamedData = Pattern(2049, 3);
    }
    ZW_AddSoundAliasList(zone, list);
    LoadResult result = Load(zone);
    ASSERT_TRUE(result.loaded) << result.error;
    const uint8_t *aliases = Ptr(harness.added.at(0).header, 4);
    EXPECT_EQ(At(5, Ptr(Ptr(Ptr(aliases, 20), 16), 4)), 0);
    EXPECT_EQ(At(5, Ptr(Ptr(Ptr(aliases + 184, 20), 16), 4)), 4096);
    EXPECT_EQ(harness.zone.blocks[5].size, 4096u + 2049);
    EXPECT_GE(At(4, Ptr(Ptr(aliases + 184, 20), 16)), 0);
}

// Two aliases may share one file record; a reference must name a file.
TEST_F(SoundLayoutTest, SharedSoundFileMustNameAFile)
{
    testzones::Zone zone;
    ZwRec list = ZW_Asset(zone, 12);
    ZW_SetU32(list, 8, 2);
    ZW_String(list, 0, "shared");
    ZwRec aliases = ZW_Array(zone, 184, 2);
    ZwRec file = ZW_Record(zone, 20);
    ZW_SetU8(file, 0, 2);
    ZW_String(file, 8, "a.wav");
    ZW_Shared(ZW_Elem(aliases, 0, 184), 20, file, 4);
    ZW_Ref(ZW_Elem(aliases, 1, 184), 20, file);
    ZW_Shared(list, 4, aliases, 4);
    ZW_AddAsset(zone, ZW_TYPE_SOUND, list);
    LoadResult result = Load(zone);
    ASSERT_TRUE(result.loaded) << result.error;
    const uint8_t *loadedAliases = Ptr(harness.added.at(0).header, 4);
    EXPECT_EQ(Ptr(loadedAliases + 184, 20), Ptr(loadedAliases, 20));
    uint32_t aliasesAt = ZW_OffsetOf(aliases);

    // The same reference pointed at the alias array instead.
    std::string stream = Stream(zone);
    uint32_t field = ZW_StreamOffsetOf(ZW_Elem(aliases, 1, 184)) + 20;
    uint32_t wrong = Ref(4, aliasesAt);
    memcpy(&stream[field], &wrong, 4);
    EXPECT_TRUE(Corrupt(LoadBytes(&harness, ZoneFile(stream), "layout")));
}
} // namespace
