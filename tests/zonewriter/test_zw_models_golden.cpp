// Golden bytes of animations, images and sounds, derived by hand from their
// record layouts (each field commented), and the description lines that
// write the default assets of these types.
#include <gtest/gtest.h>

#include "tests/support/test_zones.h"

using testzones::Bytes;
using testzones::Stream;
using testzones::Zone;

namespace
{
constexpr uint32_t FOLLOWS = 0xFFFFFFFFu;

// XFileSizes (36) + XAssetListHeader (16) of a zone of one asset and no
// script strings.
Bytes Head(uint32_t block0, uint32_t block4, uint32_t block5 = 0)
{
    Bytes b;
    b.u32(block0 + block4 + block5).u32(0); // size, externalSize
    b.u32(block0).u32(0).u32(0).u32(0).u32(block4).u32(block5).u32(0);
    b.u32(0).u32(0).u32(1).u32(FOLLOWS);     // no strings; one asset follows
    return b;
}
} // namespace

TEST(ZoneWriterModelsGolden, LoadedSoundDataFollowsItsNameUnaligned)
{
    Zone zone;
    const uint8_t data[] = {0xAA, 0xBB};
    ZW_AddLoadedSound(zone, "s", data, 2);
    // Block 4: array 0..8, name 8..10, data 10..12.
    Bytes expected = Head(12, 12);
    expected.u32(10).u32(FOLLOWS)            // XAssetRecord: loaded_sound, follows
        .u32(FOLLOWS).u32(FOLLOWS).u32(2)    // LoadedSound: name, data, size 2
        .text("s")
        .u8(0xAA).u8(0xBB);
    EXPECT_EQ(Stream(zone), expected.data);
}

TEST(ZoneWriterModelsGolden, AnimationWithStillTracks)
{
    Zone zone;
    ZwXAnimDesc anim;
    anim.name = "a";
    anim.hasDeltas = true;
    anim.trans.present = true;
    anim.rot.present = true;
    ZW_AddXAnim(zone, anim);
    // Block 4: array 0..8, name 8..10, deltas 12..20 (aligned), translation
    // 20..36 (head 4 + still body 12), rotation 36..44 (head 4 + body 4).
    Bytes expected = Head(88, 44);
    expected.u32(4).u32(FOLLOWS);            // XAssetRecord: xanim, follows
    expected.u32(FOLLOWS)                    // XAnim+0 name
        .zeros(80)                           // 4..83: counts 0, frame count 0, null arrays
        .u32(FOLLOWS);                       // XAnim+84 deltas
    expected.text("a")
        .u32(FOLLOWS).u32(FOLLOWS)           // XAnimDeltas: translation, rotation
        .zeros(16)                           // translation: 0 frames, still body
        .zeros(8);                           // rotation: 0 frames, still body
    EXPECT_EQ(Stream(zone), expected.data);
}

TEST(ZoneWriterModelsGolden, ImageLoadDefinitionWithAliasSlotPassesThroughBlockZero)
{
    Zone zone;
    ZwImageDesc image;
    image.name = "i";
    image.hasLoadDef = true;
    image.loadDefAliasSlot = true;
    image.data = {1, 2, 3};
    ZW_AddImage(zone, image);
    // Block 0: the image 0..36, the load definition 36..52 and its data
    // 52..55. Block 4: array 0..8, name 8..10, the alias slot 12..16 (no
    // stream bytes).
    Bytes expected = Head(55, 16);
    expected.u32(8).u32(FOLLOWS);            // XAssetRecord: image, follows
    expected.zeros(4)                        // Image+0
        .u32(0xFFFFFFFEu)                    // Image+4 load definition, with an alias slot
        .zeros(24)                           // Image+8..31
        .u32(FOLLOWS);                       // Image+32 name
    expected.text("i")
        .zeros(12).u32(3)                    // ImageLoadDef: plain, data size 3
        .u8(1).u8(2).u8(3);
    EXPECT_EQ(Stream(zone), expected.data);
}

TEST(ZoneWriterModelsGolden, StreamedSoundDataGoesToTheLargeBlock)
{
    Zone zone;
    ZwSoundAliasListDesc list;
    list.name = "m";
    list.aliases.resize(1);
    list.aliases[0].hasFile = true;
    list.aliases[0].file.hasStreamed = true;
    list.aliases[0].file.streamedData = {9};
    ZW_AddSoundAliasList(zone, list);
    // Block 4: array 0..8, name 8..10, alias 12..196, file 196..216,
    // streamed record 216..228. Block 5: the data at 0.
    Bytes expected = Head(12, 228, 1);
    expected.u32(9).u32(FOLLOWS);            // XAssetRecord: sound, follows
    expected.u32(FOLLOWS).u32(FOLLOWS).u32(1); // SoundAliasList: name, aliases, count 1
    expected.text("m");
    expected.zeros(20).u32(FOLLOWS).zeros(160); // SoundAlias: null texts, file follows
    expected.u8(0).zeros(15).u32(FOLLOWS);   // SoundFile: streamed, null texts, data follows
    expected.u32(0).u32(FOLLOWS).u32(1);     // StreamedSoundData: no name, data follows, size 1
    expected.u8(9);
    EXPECT_EQ(Stream(zone), expected.data);
}

TEST(ZoneWriterModelsGolden, DescriptionLinesWriteTheDefaultAssets)
{
    Zone zone;
    std::string error;
    const std::string text = "xanim void\nxmodel void\nmaterial $default\ntechset default\n"
                             "image $white\nsound null\nloaded_sound null.wav\n";
    ASSERT_TRUE(ZW_ReadSourceText(zone, "defaults.zone", text, nullptr, &error)) << error;
    EXPECT_EQ(ZW_AssetCount(zone), 7u);
    EXPECT_FALSE(Stream(zone).empty());
    // Records of the seven types in order, each holding only its name: block
    // 0 holds the largest (the technique set, 248 bytes).
    EXPECT_EQ(ZW_BlockSize(zone, 0), 248u);

    Zone bad;
    EXPECT_FALSE(ZW_ReadSourceText(bad, "bad.zone", "material\n", nullptr, &error));
    EXPECT_EQ(error, "bad.zone:1: 'material' takes 1 argument (name), found 0");
    EXPECT_FALSE(ZW_ReadSourceText(bad, "bad.zone", "image a\nimage a\n", nullptr, &error));
    EXPECT_EQ(error, "bad.zone:2: a image named 'a' is already in this zone");
}
