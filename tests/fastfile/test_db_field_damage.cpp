// Zones of every layout, written by the zone writer and damaged in one field
// (two where one check needs both): each must be refused with the corrupt-zone
// message at the check that guards that field, and none may crash. The
// undamaged zone loads, so the refusal comes from the damage.
#include <gtest/gtest.h>

#include <ctype.h>
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "tests/fastfile/layout_zones.h"
#include "tests/support/ff_render_device.h"
#include "tests/support/ff_zone.h"
#include "tests/support/ff_zone_test.h"

using namespace layoutzones;

namespace
{
const char CORRUPT[] = "Fastfile for zone 'damage' is corrupt or unreadable.";

class FieldDamageTest : public ffzone::ZoneTest
{
protected:
    // The render map's vertex data goes into buffers of a fake device.
    void SetUp() override
    {
        ffzone::ZoneTest::SetUp();
        ffdevice::StartDevice(false);
    }

    void TearDown() override
    {
        ffdevice::ReleaseMapBuffers(&harness);
        ffzone::FreeZone(&harness);
        ffdevice::StopDevice();
    }

    ffzone::LoadResult LoadStream(const std::string &stream) { return LoadFileBytes(ffzone::ZoneFile(stream)); }

    // Each load first hands back the buffers of the maps the last one added.
    ffzone::LoadResult LoadFileBytes(const std::string &file)
    {
        ffdevice::ReleaseMapBuffers(&harness);
        return ffzone::LoadBytes(&harness, file, "damage");
    }
};

std::string Poke(std::string stream, uint32_t at, uint32_t value, int width)
{
    if (at != ZW_NOT_IN_STREAM && at + width <= stream.size())
        memcpy(&stream[at], &value, width);
    return stream;
}

// ---------------------------------------------------------------------------
// Every reference the writer wrote, pointed where nothing may be named

struct RefDamage
{
    const char *what;
    uint32_t value;
};

class EveryReferenceTest : public FieldDamageTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(EveryReferenceTest, PointedOutsideItsBlockIsRefused)
{
    LayoutZone layout((LayoutZoneIndex)GetParam());
    ASSERT_FALSE(layout.fields.empty());
    ffzone::LoadResult good = LoadStream(layout.stream);
    ASSERT_TRUE(good.loaded) << good.error;

    uint32_t block4 = layout.BlockSize(ZW_BLOCK_VIRTUAL);
    int damaged = 0;
    for (const ZwFieldOffset &f : layout.fields)
    {
        // A field of rule 1 takes any value but 0 for "follows": only the
        // fields that hold or may hold a stream reference are damaged here.
        if (f.fill != ZW_FILL_TEXT && f.fill != ZW_FILL_REF && f.fill != ZW_FILL_ASSET &&
            f.fill != ZW_FILL_ALIAS_REF)
            continue;
        std::vector<RefDamage> damages = {
            {"block 7", testzones::Ref(7, 0)},
            {"past the end of block 4", testzones::Ref(ZW_BLOCK_VIRTUAL, block4 + 16)},
        };
        if (f.fill == ZW_FILL_TEXT)
            damages.push_back({"a text at the end of block 4", testzones::Ref(ZW_BLOCK_VIRTUAL, block4)});
        if (f.fill == ZW_FILL_ASSET || f.fill == ZW_FILL_ALIAS_REF)
            damages.push_back({"block 4 where no alias slot is", testzones::Ref(ZW_BLOCK_VIRTUAL, 0)});
        for (const RefDamage &d : damages)
        {
            ffzone::LoadResult result = LoadStream(Poke(layout.stream, f.streamOffset, d.value, 4));
            EXPECT_EQ(result.error, CORRUPT) << LAYOUT_ZONES[GetParam()].name << ": the field at stream offset "
                                             << f.streamOffset << " (block " << f.block << " +" << f.blockOffset
                                             << ", fill " << f.fill << ") naming " << d.what;
            ++damaged;
        }
    }
    EXPECT_GT(damaged, 0);
}

INSTANTIATE_TEST_SUITE_P(Layouts, EveryReferenceTest, ::testing::Range(0, (int)ZONE_KIND_COUNT),
                         [](const ::testing::TestParamInfo<int> &param) {
                             return std::string(LAYOUT_ZONES[param.param].name);
                         });

// ---------------------------------------------------------------------------
// Counts, sizes, indexes and kinds, one field (or one pair) at a time

struct Poke1
{
    uint32_t at;
    uint32_t value;
    int width;
};

struct FieldCase
{
    const char *what;
    LayoutZoneIndex zone;
    // The damage, from the writer's places: up to two writes.
    std::vector<Poke1> (*damage)(const LayoutZone &z);
};

uint32_t SlotOffset(ZwRec asset)
{
    return (ZW_AliasSlotRef(asset) - 1) & 0x1FFFFFFF;
}

// The size record's word of block b.
uint32_t BlockSizeAt(int b)
{
    return 8 + 4 * (uint32_t)b;
}

const FieldCase FIELD_CASES[] = {
    // Raw files, string tables, pack indexes, the stream head.
    {"raw file length past its block", ZONE_FILES,
     [](const LayoutZone &z) { return std::vector<Poke1>{{z.At(z.Named("cfg/a.cfg"), 4), 0x7FFFFFFF, 4}}; }},
    {"raw file length below zero", ZONE_FILES,
     [](const LayoutZone &z) { return std::vector<Poke1>{{z.At(z.Named("cfg/a.cfg"), 4), 0xFFFFFFFE, 4}}; }},
    {"string table rows past its block", ZONE_FILES,
     [](const LayoutZone &z) { return std::vector<Poke1>{{z.At(z.Named("mp/t.csv"), 8), 0x7FFFFFFF, 4}}; }},
    {"string table cells past 32 bits", ZONE_FILES,
     [](const LayoutZone &z) {
         ZwRec t = z.Named("mp/t.csv");
         return std::vector<Poke1>{{z.At(t, 4), 0x10000, 4}, {z.At(t, 8), 0x10000, 4}};
     }},
    // Both negated: their product is the table's own 4 cells.
    {"string table columns and rows both below zero", ZONE_FILES,
     [](const LayoutZone &z) {
         ZwRec t = z.Named("mp/t.csv");
         return std::vector<Poke1>{{z.At(t, 4), (uint32_t)-2, 4}, {z.At(t, 8), (uint32_t)-2, 4}};
     }},
    {"pack index entry count past its block", ZONE_FILES,
     [](const LayoutZone &z) { return std::vector<Poke1>{{z.At(z.Named("sound.pak"), 12), 0x7FFFFFFF, 4}}; }},
    {"pack index entry count below zero", ZONE_FILES,
     [](const LayoutZone &z) { return std::vector<Poke1>{{z.At(z.Named("sound.pak"), 12), 0xFFFFFFFF, 4}}; }},
    {"asset type below zero", ZONE_FILES,
     [](const LayoutZone &z) { return std::vector<Poke1>{{z.AssetArray(), 0xFFFFFFFF, 4}}; }},
    {"asset type one past the last", ZONE_FILES,
     [](const LayoutZone &z) { return std::vector<Poke1>{{z.AssetArray(), ASSET_TYPE_COUNT, 4}}; }},
    {"asset count past block 4", ZONE_FILES,
     [](const LayoutZone &) { return std::vector<Poke1>{{44, 0x10000000, 4}}; }},
    {"block 4 ending where the first alias slot starts", ZONE_FILES,
     [](const LayoutZone &z) {
         return std::vector<Poke1>{{BlockSizeAt(ZW_BLOCK_VIRTUAL), SlotOffset(z.Named("cfg/a.cfg")), 4}};
     }},
    {"block 4 three bytes short of its last text", ZONE_FILES,
     [](const LayoutZone &z) {
         return std::vector<Poke1>{{BlockSizeAt(ZW_BLOCK_VIRTUAL), z.BlockSize(ZW_BLOCK_VIRTUAL) - 3, 4}};
     }},
    {"block 0 too small for the largest record", ZONE_FILES,
     [](const LayoutZone &z) { return std::vector<Poke1>{{BlockSizeAt(ZW_BLOCK_TEMP), z.BlockSize(0) - 4, 4}}; }},
    // The asset array's reference to the string table added before it.
    {"string table reference before any record", ZONE_FILES,
     [](const LayoutZone &z) { return std::vector<Poke1>{{z.AssetArray() + 8 * 2 + 4, testzones::Ref(4, 0), 4}}; }},
    {"string table reference into its record", ZONE_FILES,
     [](const LayoutZone &z) {
         return std::vector<Poke1>{{z.AssetArray() + 8 * 2 + 4, ZW_StreamRef(z.Named("mp/t.csv")) + 4, 4}};
     }},
    {"string table reference one record past it", ZONE_FILES,
     [](const LayoutZone &z) {
         return std::vector<Poke1>{{z.AssetArray() + 8 * 2 + 4, ZW_StreamRef(z.Named("mp/t.csv")) + 16, 4}};
     }},
    {"string table reference two records past it", ZONE_FILES,
     [](const LayoutZone &z) {
         return std::vector<Poke1>{{z.AssetArray() + 8 * 2 + 4, ZW_StreamRef(z.Named("mp/t.csv")) + 32, 4}};
     }},
    // Block 6 given room: a text there would have no terminating zero. The
    // second script-string entry refers to the first one's text.
    {"script-string reference into a block without a terminator", ZONE_FILES,
     [](const LayoutZone &) {
         return std::vector<Poke1>{{BlockSizeAt(ZW_BLOCK_PHYSICAL), 16, 4},
                                   {36 + 16 + 4, testzones::Ref(ZW_BLOCK_PHYSICAL, 0), 4}};
     }},

    // Animations, models, materials, technique sets, images and sounds.
    {"script-string count past block 4", ZONE_MODELS_SOUNDS,
     [](const LayoutZone &) { return std::vector<Poke1>{{36, 0x7FFFFFFF, 4}}; }},
    {"animation bone name past the script-string list", ZONE_MODELS_SOUNDS,
     [](const LayoutZone &z) {
         return std::vector<Poke1>{{z.At(z.Child(z.Named("walk"), 48), 2), ZW_ScriptStringCount(z.zone), 2}};
     }},
    {"animation index count past its block", ZONE_MODELS_SOUNDS,
     [](const LayoutZone &z) { return std::vector<Poke1>{{z.At(z.Named("walk"), 36), 0x7FFFFFFF, 4}}; }},
    {"model bone whose parent is itself", ZONE_MODELS_SOUNDS,
     [](const LayoutZone &z) { return std::vector<Poke1>{{z.At(z.Child(z.Named("test_model"), 12), 0), 0, 1}}; }},
    {"model with more root bones than bones", ZONE_MODELS_SOUNDS,
     [](const LayoutZone &z) { return std::vector<Poke1>{{z.At(z.Named("test_model"), 5), 4, 1}}; }},
    {"model surface count past its block", ZONE_MODELS_SOUNDS,
     [](const LayoutZone &z) { return std::vector<Poke1>{{z.At(z.Named("test_model"), 6), 255, 1}}; }},
    {"model collision volume count past its block", ZONE_MODELS_SOUNDS,
     [](const LayoutZone &z) { return std::vector<Poke1>{{z.At(z.Named("test_model"), 156), 0x7FFFFFFF, 4}}; }},
    {"model material alias reference to an image's slot", ZONE_MODELS_SOUNDS,
     [](const LayoutZone &z) {
         ZwRec materials = z.Child(z.Named("test_model"), 36);
         return std::vector<Poke1>{{z.At(materials, 4), ZW_AliasSlotRef(z.Named("$white", 32)), 4}};
     }},
    {"material texture count past its block", ZONE_MODELS_SOUNDS,
     [](const LayoutZone &z) { return std::vector<Poke1>{{z.At(z.Named("mc/mtl_test"), 91), 255, 1}}; }},
    // Both negated: their product is the texture's own 2 cells.
    {"special texture rows and columns both below zero", ZONE_MODELS_SOUNDS,
     [](const LayoutZone &z) {
         ZwRec table = z.Child(z.Named("mc/mtl_test"), 100);
         ZwRec special = z.Child(ZW_Elem(table, 1, 16), 12);
         return std::vector<Poke1>{{z.At(special, 12), (uint32_t)-1, 4}, {z.At(special, 16), (uint32_t)-2, 4}};
     }},
    // Slot 5 shares technique 0 by reference.
    {"technique reference to a vertex declaration", ZONE_MODELS_SOUNDS,
     [](const LayoutZone &z) {
         ZwRec technique = z.Child(z.Named("mc_lit"), 12);
         ZwRec decl = z.Child(ZW_Sub(technique, 8), 0);
         return std::vector<Poke1>{{z.At(z.Named("mc_lit"), 12 + 4 * 5), ZW_StreamRef(decl), 4}};
     }},
    {"technique reference into a technique", ZONE_MODELS_SOUNDS,
     [](const LayoutZone &z) {
         ZwRec technique = z.Child(z.Named("mc_lit"), 12);
         return std::vector<Poke1>{{z.At(z.Named("mc_lit"), 12 + 4 * 5), ZW_StreamRef(technique) + 4, 4}};
     }},
    {"loaded sound size past block 5", ZONE_MODELS_SOUNDS,
     [](const LayoutZone &z) { return std::vector<Poke1>{{z.At(z.Named("null.wav"), 8), 0x7FFFFFFF, 4}}; }},
    {"sound alias count past its block", ZONE_MODELS_SOUNDS,
     [](const LayoutZone &z) { return std::vector<Poke1>{{z.At(z.Named("null"), 8), 0x7FFFFFFF, 4}}; }},

    // Maps.
    {"collision map model count past its block", ZONE_COL_MAP,
     [](const LayoutZone &z) { return std::vector<Poke1>{{z.At(z.Named("maps/sample.d3dbsp"), 16), 0x7FFFFFFF, 4}}; }},
    // Shared by reference, 20-byte records: 0x0CCCCCCD of them are 4 bytes
    // past 4 GB.
    // Both negated: their product is the table's own 6 bytes.
    {"collision map table dimensions both below zero", ZONE_COL_MAP,
     [](const LayoutZone &z) {
         ZwRec map = z.Named("maps/sample.d3dbsp");
         return std::vector<Poke1>{{z.At(map, 164), (uint32_t)-2, 4}, {z.At(map, 168), (uint32_t)-3, 4}};
     }},
    // No columns and rows below zero: a product of 0 would take none of the
    // table's bytes.
    {"collision map table of no columns and rows below zero", ZONE_COL_MAP,
     [](const LayoutZone &z) {
         ZwRec map = z.Named("maps/sample.d3dbsp");
         return std::vector<Poke1>{{z.At(map, 168), 0, 4}, {z.At(map, 164), (uint32_t)-1, 4}};
     }},
    // The null table made a reference to the map's name: 0x0CCCCCCD records
    // of 20 bytes are 4 bytes past 4 GB.
    {"collision map table shared by reference past 32 bits", ZONE_COL_MAP_UNSHARED,
     [](const LayoutZone &z) {
         ZwRec map = z.Named("maps/shared.d3dbsp");
         uint32_t name = ZW_StreamRef(z.Child(map, 0));
         return std::vector<Poke1>{{z.At(map, 8), 0x0CCCCCCD, 4}, {z.At(map, 12), name, 4}};
     }},
};

class FieldCaseTest : public FieldDamageTest, public ::testing::WithParamInterface<FieldCase>
{
};

TEST_P(FieldCaseTest, DamagedFieldIsRefused)
{
    const FieldCase &c = GetParam();
    LayoutZone layout(c.zone);
    ffzone::LoadResult good = LoadStream(layout.stream);
    ASSERT_TRUE(good.loaded) << good.error;
    std::string stream = layout.stream;
    for (const Poke1 &p : c.damage(layout))
    {
        ASSERT_NE(p.at, ZW_NOT_IN_STREAM) << c.what << ": the writer did not place the field";
        ASSERT_LE(p.at + p.width, stream.size()) << c.what;
        stream = Poke(stream, p.at, p.value, p.width);
    }
    ASSERT_NE(stream, layout.stream) << c.what << ": the damage changed nothing";
    EXPECT_EQ(LoadStream(stream).error, CORRUPT) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Fields, FieldCaseTest, ::testing::ValuesIn(FIELD_CASES),
                         [](const ::testing::TestParamInfo<FieldCase> &param) {
                             std::string name;
                             for (const char *c = param.param.what; *c; ++c)
                                 name += isalnum((unsigned char)*c) ? *c : '_';
                             return name;
                         });
} // namespace

namespace
{
// A script string as long as a string block holds loads; one byte more is
// refused before the string table sees it.
TEST_F(FieldDamageTest, ScriptStringLongerThanAStringBlockIsRefused)
{
    for (uint32_t length : {65530u, 65531u})
    {
        testzones::Zone zone;
        ZW_ScriptStringTextEntry(zone, std::string(length, 'a').c_str());
        AddFileAssets(zone);
        std::vector<uint8_t> stream = testzones::Stream(zone);
        ffzone::LoadResult result = LoadStream(std::string(stream.begin(), stream.end()));
        if (length == 65530)
            EXPECT_TRUE(result.loaded) << result.error;
        else
            EXPECT_EQ(result.error, CORRUPT);
    }
}
} // namespace

namespace
{
// A file cut inside its head, read right after a good zone: the input buffer
// still holds that zone's bytes past the cut, which must not stand in for
// the missing ones.
TEST_F(FieldDamageTest, FileCutInsideItsHeadAfterAGoodZoneIsRefused)
{
    LayoutZone layout(ZONE_FILES);
    std::string file = ffzone::ZoneFile(layout.stream);
    for (size_t cut : {1u, 6u, 11u})
    {
        ASSERT_TRUE(LoadStream(layout.stream).loaded);
        EXPECT_EQ(LoadFileBytes(file.substr(0, cut)).error, CORRUPT) << cut << " bytes";
    }
}
} // namespace

#include "database/db_load_map_fields.h"

namespace
{
// Table sizes that are products of record fields (a graphics map's cell
// tables multiply three): a product past 64 bits saturates instead of
// wrapping to a small count that would load a short table, and a negative
// factor gives -1 for the stream checks to refuse.
TEST(CountProductTest, SaturatesAndRefusesNegativeFactors)
{
    struct Case
    {
        int64_t a, b, expected;
    } cases[] = {
        {3, 4, 12},
        {0, INT64_MAX, 0},
        {2147483648LL, 2147483648LL, 4611686018427387904LL},
        {4 * 2147483647LL, 2147483647LL, INT64_MAX},
        {4 * 2147483648LL, 2147483648LL, INT64_MAX},
        {INT64_MAX / 2 + 1, 2, INT64_MAX},
        {-1, 5, -1},
        {5, -1, -1},
        {-2, -3, -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.expected, DB_CountProduct(c.a, c.b)) << c.a << " x " << c.b;
}
} // namespace
