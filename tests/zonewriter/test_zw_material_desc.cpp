// Zone materials from material descriptions: the 112-byte record, its
// texture entries and constants pinned byte for byte (worked out from the
// record layout: flags 4..7, surface-type bits 16, layer types 20, state
// entries 32..90, counts 91..93, state flags 94, camera region 95), and the
// descriptions a zone cannot hold.
#include <gtest/gtest.h>

#include <string.h>

#include "tests/support/test_zones.h"
#include "tools/zonewriter/zonewriter.h"

namespace
{
// A parse failure is reported without ending the test, and an empty material is returned so that
// out[0] is never read from an empty list. Only the first material of the text is used.
MwMaterial Parse(const char *text)
{
    std::vector<MwMaterial> out;
    std::string error;
    EXPECT_TRUE(Mw_ParseMaterials(text, &out, &error)) << error;
    return out.empty() ? MwMaterial() : out[0];
}
} // namespace

TEST(ZoneMaterialDescTest, NameHashesLikeTheRenderer)
{
    EXPECT_EQ(ZW_HashString("colorMap"), 0xa0ab1041u);
    EXPECT_EQ(ZW_HashString("COLORMAP"), ZW_HashString("colormap"));
    EXPECT_EQ(ZW_HashString(""), 0u);
    // As a signed char 0xe9 is 233 - 256 = -23, which widens to 0xffffffe9. Reading the byte as
    // unsigned would give 0xe9 and a hash that no longer matches.
    EXPECT_EQ(ZW_HashString("\xe9"), 0xffffffe9u); // a byte above 127 is negative
}

// The description is turned into a ZwMaterialDesc, whose record, textures, constants and state
// bits are checked one after another before it is added to the zone.
TEST(ZoneMaterialDescTest, GoldenWorldMaterialRecord)
{
    const MwMaterial m = Parse("material floor\n gameFlags 0x03\n sortKey 4\n atlas 1 2\n surfaceType 5\n"
                               " surfaceFlags 0x00500100\n techniqueSet default\n"
                               " texture specularMap 0x0a 8 gloss\n texture normalMap 0x0a 5 bump\n"
                               " texture colorMap 0x09 2 floor_mature\n"
                               " constant colorTint 1 0.5 0 1\n"
                               " constant aVeryLongConstantName 0 0 0 2\nend\n");
    ZwZone *zone = ZW_CreateZone();
    // Four-byte records are enough as images here, because the checks below compare just the node
    // each link points to. links[i] belongs to the i-th texture line of the description.
    ZwRec images[3] = {ZW_Record(zone, 4), ZW_Record(zone, 4), ZW_Record(zone, 4)};
    std::vector<ZwAssetLink> links(3);
    for (int i = 0; i < 3; ++i)
        links[size_t(i)].asset = images[i];
    ZwMaterialState state;
    // Techniques 4 and 5 select state-bits pairs 0 and 1. Entries not set here are expected to
    // stay 255, meaning no pair.
    state.stateBitsEntry[4] = 0;
    state.stateBitsEntry[5] = 1;
    state.stateBits = {0x19128912u, 0xd, 0x19124912u, 0x2};
    state.stateFlags = 0x19;
    state.cameraRegion = 0;
    const std::string name = "w/floor";
    ZwMaterialDesc desc;
    std::string error;
    ASSERT_TRUE(ZW_DescribeMaterial(m, name, ZwAssetLink(), links, state, &desc, &error)) << error;

    // Every byte not set below must be 0. That includes the counts at 91..93: they are not filled
    // in at this stage, although the description has three textures, two constants and two pairs.
    uint8_t record[112] = {};
    record[4] = 0x83;           // gameFlags: 0x2 kept (world), 0x80 from surface flag 0x100
    record[5] = 4;              // sortKey
    record[6] = 1;              // atlas rows
    record[7] = 2;              // atlas columns
    // The bit is 1 << (type - 1), so type 5 gives 1 << 4 = 0x10.
    record[16] = 0x10;          // surfaceTypeBits: bit 4 for type 5
    record[20] = 5;             // layerSurfaceTypes: type 5 ...
    record[23] = 0x20;          // ... one layer
    // There are 59 technique entries, 32..90, so the fill stops just short of the counts at 91.
    memset(record + 32, 255, 59);
    record[32 + 4] = 0;         // unlit: pair 0
    record[32 + 5] = 1;         // pair 1
    record[94] = 0x19;          // stateFlags
    record[95] = 0;             // cameraRegion
    EXPECT_EQ(std::vector<uint8_t>(desc.plain, desc.plain + 112), std::vector<uint8_t>(record, record + 112));
    EXPECT_EQ(desc.name, name.c_str());

    // Textures by hash: specularMap 0x34ecccb3, normalMap 0x59d30d0f,
    // colorMap 0xa0ab1041; the normal and colour maps' mip mode 1 (0x08)
    // becomes 2, the specular map's stays.
    ASSERT_EQ(desc.textures.size(), 3u);
    // Columns are the hash with its low byte first, the first and last letter of the name, the
    // sampler byte, the semantic and byte 8, which is 1 just for the image floor_mature. Mip mode
    // 1 to 2 turns 0x0a into 0x12 and 0x09 into 0x11.
    const uint8_t entries[3][9] = {
        {0xb3, 0xcc, 0xec, 0x34, 's', 'p', 0x0a, 8, 0},
        {0x0f, 0x0d, 0xd3, 0x59, 'n', 'p', 0x12, 5, 0},
        {0x41, 0x10, 0xab, 0xa0, 'c', 'p', 0x11, 2, 1},
    };
    const ZwRec expectedImage[3] = {images[0], images[1], images[2]};
    for (int i = 0; i < 3; ++i)
    {
        const ZwTextureDesc &t = desc.textures[size_t(i)];
        EXPECT_EQ(std::vector<uint8_t>(t.plain, t.plain + 7), std::vector<uint8_t>(entries[i], entries[i] + 7)) << i;
        EXPECT_EQ(t.semantic, entries[i][7]) << i;
        EXPECT_EQ(t.plain[8], entries[i][8]) << i;
        EXPECT_EQ(t.image.asset.node, expectedImage[i].node) << i;
    }

    // Constants by hash, 32 bytes each: hash, 12 characters, four floats.
    ASSERT_EQ(desc.constants.size(), 64u);
    const uint32_t tint = ZW_HashString("colorTint"), longName = ZW_HashString("aVeryLongConstantName");
    // Constants are stored in hash order, so the test works out which of the two comes first; c0
    // is the tint in either case.
    const bool tintFirst = tint < longName;
    const uint8_t *c0 = desc.constants.data() + (tintFirst ? 0 : 32);
    const uint8_t *c1 = desc.constants.data() + (tintFirst ? 32 : 0);
    // The nine letters of colorTint are padded with zeros to 12. The floats are little-endian: 1.0
    // is 0x3f800000 and 0.5 is 0x3f000000.
    uint8_t tintBytes[32] = {uint8_t(tint), uint8_t(tint >> 8), uint8_t(tint >> 16), uint8_t(tint >> 24),
                             'c', 'o', 'l', 'o', 'r', 'T', 'i', 'n', 't', 0, 0, 0,
                             0x00, 0x00, 0x80, 0x3f, 0x00, 0x00, 0x00, 0x3f, 0, 0, 0, 0, 0x00, 0x00, 0x80, 0x3f};
    EXPECT_EQ(std::vector<uint8_t>(c0, c0 + 32), std::vector<uint8_t>(tintBytes, tintBytes + 32));
    // A name longer than 12 characters is cut and has no terminator, so the string must be built
    // with an explicit length.
    EXPECT_EQ(std::string((const char *)c1 + 4, 12), "aVeryLongCon");
    // Four 32-bit words become 16 bytes, low byte first: 0x19128912 is stored as 12 89 12 19. Each
    // pair takes 8 bytes.
    EXPECT_EQ(desc.stateBits, (std::vector<uint8_t>{0x12, 0x89, 0x12, 0x19, 0x0d, 0, 0, 0,
                                                    0x12, 0x49, 0x12, 0x19, 0x02, 0, 0, 0}));

    // Problems found while adding are recorded in the zone, so an empty error text shows that the
    // description was accepted.
    ZW_AddMaterial(zone, desc);
    EXPECT_EQ(ZW_Error(zone), "");
    ZW_DestroyZone(zone);
}

// The name prefix decides the kind. Under "m/" the 0x02 in gameFlags is cleared and the colour map
// keeps sampler byte 0x09, which "w/" would turn into 0x11.
TEST(ZoneMaterialDescTest, OtherKindsDropTheWorldMarkAndKeepTheirMipMode)
{
    const MwMaterial m = Parse("material crate\n gameFlags 0x02\n sortKey 4\n techniqueSet default\n"
                               " texture colorMap 0x09 2 crate\nend\n");
    std::vector<ZwAssetLink> links(1);
    ZwMaterialDesc desc;
    std::string error;
    ASSERT_TRUE(ZW_DescribeMaterial(m, "m/crate", ZwAssetLink(), links, ZwMaterialState(), &desc, &error)) << error;
    EXPECT_EQ(desc.plain[4], 0);
    EXPECT_EQ(desc.plain[16], 0);               // surface type 0: no bit
    EXPECT_EQ(desc.plain[23], 0x20);
    // A default ZwMaterialState gives camera region 3 and leaves the technique entries at 255,
    // checked below on the last one, 32 + 58 = 90.
    EXPECT_EQ(desc.plain[95], 3);
    EXPECT_EQ(desc.plain[32 + 58], 255);
    ASSERT_EQ(desc.textures.size(), 1u);
    EXPECT_EQ(desc.textures[0].plain[6], 0x09);
}

// desc and error are reused and the messages are compared whole, so each call has to replace the
// earlier text instead of adding to it.
TEST(ZoneMaterialDescTest, RefusesWhatAZoneCannotHold)
{
    ZwMaterialDesc desc;
    std::string error;
    const MwMaterial water = Parse("material pool\n techniqueSet w\n water s 0 64 1 2 3 4 5 6\nend\n");
    // One link is passed for the one texture, so the counts agree and the water surface is what
    // gets refused.
    EXPECT_FALSE(ZW_DescribeMaterial(water, "w/pool", ZwAssetLink(), std::vector<ZwAssetLink>(1),
                                     ZwMaterialState(), &desc, &error));
    EXPECT_EQ(error, "material 'w/pool': texture 's' is a water surface, which a zone holds as a special texture");

    const MwMaterial two = Parse("material a\n techniqueSet x\n texture s 0 2 i\n texture t 0 2 j\nend\n");
    EXPECT_FALSE(ZW_DescribeMaterial(two, "a", ZwAssetLink(), std::vector<ZwAssetLink>(1), ZwMaterialState(), &desc,
                                     &error));
    EXPECT_EQ(error, "material 'a' has 2 textures but 1 images were given");

    ZwMaterialState odd;
    // Three words make one and a half pairs. Two links are passed this time, so the texture check
    // succeeds and the state-bits check is reached.
    odd.stateBits = {1, 2, 3};
    EXPECT_FALSE(ZW_DescribeMaterial(two, "a", ZwAssetLink(), std::vector<ZwAssetLink>(2), odd, &desc, &error));
    EXPECT_EQ(error, "material 'a': the state-bits table holds whole pairs, at most 255");
}
