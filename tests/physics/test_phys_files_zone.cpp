// The zone writer's physics assets and the physics writer's files come from
// the same descriptions: the zone's records and the files' records agree.
#include <string.h>

#include "tests/physics/phys_file_test_support.h"
#include "tests/support/ff_zone_test.h"
#include "tests/support/phys_file_damage.h"
#include "tests/support/test_zones.h"

using namespace physfiletest;

namespace
{
// Joins two sources of the same asset: zones loaded through the base fixture, and loose files in a
// tree with hunk memory for the records read from them.
class PhysZoneTest : public ffzone::ZoneTest
{
protected:
    void SetUp() override
    {
        tree.Start();
        Com_InitHunkMemoryOfSize(8 << 20);
    }

    void TearDown() override
    {
        // The base teardown runs while the hunk and the file tree are still up. The rest then
        // undoes SetUp in reverse, memory before files.
        ffzone::ZoneTest::TearDown();
        Hunk_ShutdownMemory();
        Com_ReleaseHunkMemory();
        tree.Stop();
    }

    PhysTree tree;
};

// Equal bytes outside the pointers, equal texts at them.
void ExpectSameRecord(const void *a, const void *b, size_t size, std::initializer_list<size_t> textOffsets)
{
    // Walks the text offsets in ascending order, comparing the bytes before each pointer and then
    // the strings behind it. For a preset with offsets 0 and 28 that is the text at 0, bytes 4 to
    // 28, the text at 28, then 32 to the end. Offsets out of order would make the unsigned length
    // wrap. Padding is compared too, and floats must match bit for bit.
    const char *x = (const char *)a;
    const char *y = (const char *)b;
    size_t from = 0;
    for (size_t text : textOffsets)
    {
        EXPECT_EQ(memcmp(x + from, y + from, text - from), 0) << "bytes " << from << " to " << text;
        const char *tx, *ty;
        memcpy(&tx, x + text, sizeof(tx));
        memcpy(&ty, y + text, sizeof(ty));
        ASSERT_NE(tx, nullptr) << "text at " << text;
        ASSERT_NE(ty, nullptr) << "text at " << text;
        EXPECT_STREQ(tx, ty) << "text at " << text;
        // Steps over a pointer of four bytes, the width that the offsets passed in are based on.
        from = text + 4;
    }
    EXPECT_EQ(memcmp(x + from, y + from, size - from), 0) << "bytes " << from << " to " << size;
}

// Sets every field, with some beyond what a record keeps: mass 5000 is stored as 2, gravityScale
// 50 as 10, and the infinity flag turns friction 0.5 into 1e10. The zone writer and the file
// loader have to convert alike to agree.
pw::Preset FullPreset()
{
    pw::Preset p;
    p.mass = 5000;
    p.bounce = 0.3f;
    p.friction = 0.5f;
    p.isFrictionInfinity = 1;
    p.bulletForceScale = 1.5f;
    p.explosiveForceScale = 2.5f;
    p.sndAliasPrefix = "metal";
    p.piecesSpreadFraction = 0.4f;
    p.piecesUpwardVelocity = 120;
    p.canFloat = 1;
    p.gravityScale = 50;
    return p;
}

// Two actuators among four groups give 4 + 2 = 6 slots in use. Mixed capitals, empty second bones
// in the odd groups and a yaw set beside the shake scale it shares bring in the other conversions.
// The angles widen with g, from 0 to -30 and 30, so a minimum never exceeds its maximum.
pw::Constraints FourGroups()
{
    pw::Constraints c;
    const char *types[] = {"actuator", "Launch", "hinge", "actuator"};
    for (int g = 0; g < 4; ++g)
    {
        pw::Constraint &k = c.groups[g];
        k.type = types[g];
        k.bone1Name = "j_" + std::to_string(g);
        k.bone2Name = g % 2 ? "" : "j_base";
        k.offset[0] = 1.0f + g;
        k.offset[2] = -2.5f * g;
        k.timeout = 3 + g;
        k.minHealth = 10 * g;
        k.maxHealth = 100 + g;
        k.damp = 0.25f * g;
        k.power = 50;
        k.minAngle = -10.0f * g;
        k.maxAngle = 10.0f * g;
    }
    c.groups[0].spinScale = 2;
    c.groups[0].shakeScale[0] = 1;
    c.groups[0].shakeScale[1] = 2;
    c.groups[0].shakeScale[2] = 3;
    c.groups[0].yaw = 7;
    return c;
}

TEST_F(PhysZoneTest, ZoneAssetsEqualTheRecordsReadFromFiles)
{
    const pw::Preset presets[] = {pw::Preset(), FullPreset()};
    // A launch in the first slot with a third shake scale of 9, which must come out as 0 on both
    // sides. The launch in FourGroups sets no shake scales and would not show this.
    pw::Constraints launchFirst;
    launchFirst.groups[0].type = "launch";
    launchFirst.groups[0].shakeScale[2] = 9;
    launchFirst.groups[0].bone1Name = "j_door";
    const pw::Constraints sets[] = {pw::Constraints(), FourGroups(), launchFirst};

    testzones::Zone zone;
    for (size_t i = 0; i < sizeof(presets) / sizeof(presets[0]); ++i)
    {
        const std::string name = "preset" + std::to_string(i);
        tree.Write("physic/" + name, pw::WritePresetFile(presets[i]));
        // The file and the zone asset are made from one description under one name, which is how
        // the loops below pair them.
        ZW_AddPhysPreset(zone, name.c_str(), presets[i]);
    }
    for (size_t i = 0; i < sizeof(sets) / sizeof(sets[0]); ++i)
    {
        const std::string name = "set" + std::to_string(i);
        tree.Write("physconstraints/" + name, pw::WriteConstraintsFile(sets[i]));
        ZW_AddPhysConstraints(zone, name.c_str(), sets[i]);
    }
    ffzone::LoadResult result = LoadZone(zone, "physzone");
    ASSERT_TRUE(result.loaded) << result.error;

    for (size_t i = 0; i < sizeof(presets) / sizeof(presets[0]); ++i)
    {
        const std::string name = "preset" + std::to_string(i);
        SCOPED_TRACE(name);
        const ffzone::AddedAsset *asset = Find(ASSET_TYPE_PHYSPRESET, name.c_str());
        ASSERT_NE(asset, nullptr);
        const PhysPreset *file = Phys_LoadPreset(name.c_str(), Hunk_Alloc);
        ASSERT_NE(file, nullptr) << TakeConsole();
        ExpectSameRecord(asset->header, file, sizeof(PhysPreset), {0, 28});
    }
    for (size_t i = 0; i < sizeof(sets) / sizeof(sets[0]); ++i)
    {
        const std::string name = "set" + std::to_string(i);
        SCOPED_TRACE(name);
        const ffzone::AddedAsset *asset = Find(ASSET_TYPE_PHYSCONSTRAINTS, name.c_str());
        ASSERT_NE(asset, nullptr);
        const PhysConstraints *file = Phys_LoadConstraints(name.c_str(), Hunk_Alloc);
        ASSERT_NE(file, nullptr) << TakeConsole();
        const PhysConstraints *zoned = (const PhysConstraints *)asset->header;
        // Compares the head of the set, its name and count; the slots follow one by one because
        // each holds two text pointers of its own.
        ExpectSameRecord(zoned, file, offsetof(PhysConstraints, data), {0});
        for (int s = 0; s < PHYS_MAX_CONSTRAINTS; ++s)
        {
            SCOPED_TRACE("slot " + std::to_string(s));
            ExpectSameRecord(&zoned->data[s], &file->data[s], sizeof(PhysConstraint), {20, 36});
        }
    }
    // The descriptions were not all the defaults: the files' records show it.
    EXPECT_FLOAT_EQ(Phys_LoadPreset("preset1", Hunk_Alloc)->mass, 2.0f);
    // Four groups and two actuator companions. Without these figures, two sides that both fell
    // back to defaults would still agree.
    EXPECT_EQ(Phys_LoadConstraints("set1", Hunk_Alloc)->count, 6);
}
}   // namespace
