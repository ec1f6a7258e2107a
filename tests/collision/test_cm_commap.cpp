// The world record from the compiled map file: primary lights in both record
// forms, the world grid, the burn map, and points against a light's volume.
#include "tests/collision/cm_test_support.h"

#include <math.h>
#include <stdint.h>
#include <string.h>

#include "database/database.h"

using namespace cmtest;
namespace mw = mapwriter;

namespace
{
class ComMapTest : public CollisionTest
{
protected:
    void TearDown() override
    {
        memset(CM_GetWorldRecord(), 0, sizeof(ComWorldRecord));
        CollisionTest::TearDown();
    }
    Raised LoadWorld(uint32_t version, const std::vector<mw::Lump> &lumps)
    {
        std::vector<uint8_t> bytes = version >= 19 ? mw::BuildDirectory(version, lumps) : mw::BuildFixed(version, lumps);
        Raised adopted = Adopt(bytes);
        if (adopted.code != -1)
            return adopted;
        return RaiseOf([] { Com_LoadComMapFromBsp("maps/test.d3dbsp"); });
    }
    const ComWorldRecord &World() { return *CM_GetWorldRecord(); }
};

mw::PrimaryLight Light(uint8_t type, float outer, float inner, float rotationLimit, const char *name)
{
    mw::PrimaryLight l{};
    l.type = type;
    l.flagA = 7;
    l.flagB = 9;
    l.flagD = 11;
    l.valueC = 321;
    l.vectorV[0] = 0.5f;
    l.dir[2] = -1;
    l.origin[0] = 10;
    l.origin[1] = 20;
    l.origin[2] = 30;
    l.radius = 256;
    l.cosOuter = outer;
    l.cosInner = inner;
    l.rotationLimit = rotationLimit;
    l.floatE = 2.5f;
    l.defName = name;
    return l;
}

// The two lights every map starts with, then the lights under test.
std::vector<mw::PrimaryLight> WithBaseLights(const std::vector<mw::PrimaryLight> &lights)
{
    std::vector<mw::PrimaryLight> all = {Light(0, 0, 0, 1, ""), Light(1, 0, 0, 1, "")};
    all.insert(all.end(), lights.begin(), lights.end());
    return all;
}

TEST_F(ComMapTest, PrimaryLightRecordPinnedByteForByte)
{
    mw::Lump lump = mw::PrimaryLightLump({Light(2, 0.9f, 0.8f, 1.0f, "spot")}, true);
    ASSERT_EQ(lump.bytes.size(), 132u);
    const uint8_t head[] = {2, 7, 0x41, 0x01, 11, 0, 0, 0, 0, 0, 0, 0x3f};   // type, A, C = 321, D, V.x = 0.5
    EXPECT_EQ(0, memcmp(lump.bytes.data(), head, sizeof(head)));
    const uint8_t tail[] = {9, 0, 0, 0, 0, 0, 0x80, 0x3f, 0, 0, 0x20, 0x40, 's', 'p', 'o', 't', 0};
    EXPECT_EQ(0, memcmp(lump.bytes.data() + 56, tail, sizeof(tail)));   // B, rotation limit 1, E 2.5, name
    mw::Lump shortLump = mw::PrimaryLightLump({Light(2, 0.9f, 0.8f, 1.0f, "spot")}, false);
    ASSERT_EQ(shortLump.bytes.size(), 96u);
    EXPECT_EQ(shortLump.bytes[3], 2);
    EXPECT_EQ(shortLump.bytes[52], 9);
    EXPECT_EQ(0, memcmp(shortLump.bytes.data() + 56, "spot", 5));
}

TEST_F(ComMapTest, PrimaryLightsInBothRecordForms)
{
    std::vector<mw::PrimaryLight> lights =
        WithBaseLights({Light(2, 0.9f, 0.8f, 1.0f, "spot"), Light(3, 0.5f, 0.7f, 1.0f, "omni"),
                        Light(2, 0.6f, 0.7f, 1.0f, "spot"), Light(2, 0.6f, 0.7f, 0.9f, "turn"),
                        Light(2, 0.6f, 0.7f, -0.7f, "wide")});
    // Long form: an inner cosine not above the outer becomes outer * 0.75 + 0.25;
    // the expanded cone widens by the rotation limit.
    ASSERT_EQ(LoadWorld(28, {mw::PrimaryLightLump(lights, true)}).code, -1);
    ASSERT_EQ(World().primaryLightCount, 7u);
    const ComPrimaryLight *l = World().primaryLights;
    EXPECT_EQ(l[0].defName, nullptr);
    EXPECT_EQ(l[1].type, 1);
    EXPECT_EQ(l[1].defName, nullptr);
    EXPECT_FLOAT_EQ(l[2].cosHalfFovOuter, 0.9f);
    EXPECT_FLOAT_EQ(l[2].cosHalfFovInner, 0.925f);
    EXPECT_FLOAT_EQ(l[2].cosHalfFovExpanded, 0.9f);
    EXPECT_EQ(l[2].flagA, 7);
    EXPECT_EQ(l[2].flagB, 9);
    EXPECT_EQ(l[2].flagD, 11);
    EXPECT_EQ(l[2].valueC, 321);
    EXPECT_FLOAT_EQ(l[2].floatE, 2.5f);
    EXPECT_FLOAT_EQ(l[2].vectorV[0], 0.5f);
    EXPECT_FLOAT_EQ(l[2].origin[2], 30.0f);
    EXPECT_STREQ(l[2].defName, "spot");
    EXPECT_EQ(l[4].defName, l[2].defName);   // one shared copy per name
    EXPECT_NE(l[3].defName, l[2].defName);
    EXPECT_FLOAT_EQ(l[3].cosHalfFovInner, 0.7f);
    EXPECT_NEAR(l[5].cosHalfFovExpanded, cosf(acosf(0.6f) + acosf(0.9f)), 1e-6f);
    EXPECT_FLOAT_EQ(l[6].cosHalfFovExpanded, -1.0f);

    // Short form: the inner cosine stays as read and the missing fields take
    // their defaults.
    ASSERT_EQ(LoadWorld(16, {mw::PrimaryLightLump(lights, false)}).code, -1);
    ASSERT_EQ(World().primaryLightCount, 7u);
    l = World().primaryLights;
    EXPECT_FLOAT_EQ(l[2].cosHalfFovOuter, 0.9f);
    EXPECT_FLOAT_EQ(l[2].cosHalfFovInner, 0.8f);
    EXPECT_FLOAT_EQ(l[6].cosHalfFovExpanded, 0.6f);
    EXPECT_EQ(l[2].flagA, 0);
    EXPECT_EQ(l[2].flagD, 0);
    EXPECT_EQ(l[2].valueC, 1000);
    EXPECT_FLOAT_EQ(l[2].rotationLimit, 1.0f);
    EXPECT_FLOAT_EQ(l[2].floatE, 0.0f);
    EXPECT_EQ(l[2].flagB, 9);
    EXPECT_STREQ(l[2].defName, "spot");
    EXPECT_STREQ(World().name, "maps/test.d3dbsp");
    EXPECT_TRUE(CM_IsWorldInUse());
}

TEST_F(ComMapTest, OldAndLightlessFiles)
{
    // Up to version 14 no lump is read: two zeroed lights, the second of type 1.
    ASSERT_EQ(LoadWorld(14, {}).code, -1);
    ASSERT_EQ(World().primaryLightCount, 2u);
    EXPECT_EQ(World().primaryLights[0].type, 0);
    EXPECT_EQ(World().primaryLights[1].type, 1);

    struct Case
    {
        uint32_t version;
        std::vector<mw::Lump> lumps;
    } cases[] = {{31, {}},
                 {31, {mw::PrimaryLightLump({Light(0, 0, 0, 1, "")}, true)}},
                 {15, {mw::PrimaryLightLump({Light(0, 0, 0, 1, "")}, false)}}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.version);
        Raised raised = LoadWorld(c.version, c.lumps);
        EXPECT_EQ(raised.code, ERR_DROP);
        EXPECT_EQ(raised.message, "\x15no primary lights in bsp\n");
    }
    // A short record in a long-form file is not a whole number of records.
    Raised funny = LoadWorld(17, {mw::PrimaryLightLump(WithBaseLights({}), false)});
    EXPECT_EQ(funny.message, "\x15LoadMap: lump 43 has funny size");
}

TEST_F(ComMapTest, WorldGridMapsPointsToCells)
{
    const int32_t bounds[4] = {-2, 1, 2, 4};   // 4 columns, 3 rows of 16 units from (-32, 16)
    std::vector<mw::GridCell> cells;
    for (uint32_t i = 0; i < 12; ++i)
        cells.push_back({(uint16_t)(100 + i), (uint8_t)i, (uint8_t)(2 * i), 0x01020300u + i});
    std::vector<mw::Lump> lumps = mw::WorldGridLumps(bounds, cells);
    lumps.push_back(mw::PrimaryLightLump(WithBaseLights({}), true));
    ASSERT_EQ(LoadWorld(27, lumps).code, -1);
    EXPECT_EQ(World().gridMins[0], -2);
    EXPECT_EQ(World().gridMaxs[1], 4);
    ASSERT_EQ(World().gridCellCount, 12u);
    EXPECT_EQ(World().gridCells[5].value, 105);
    EXPECT_EQ(World().gridCells[5].b, 10);
    EXPECT_EQ(World().gridCells[5].word, 0x01020305u);
    const struct
    {
        float x, y;
        int cell;   // -1: outside
    } points[] = {{-32, 16, 0}, {-17, 16, 0}, {-16, 16, 1}, {31, 16, 3}, {32, 16, -1},
                  {-32, 32, 4}, {31, 63, 11}, {0, 64, -1},  {-33, 20, -1}, {0, 15, -1}};
    for (const auto &p : points)
    {
        const ComWorldGridCell *cell = Com_WorldGridCellAt(p.x, p.y);
        EXPECT_EQ(cell ? (int)(cell - World().gridCells) : -1, p.cell) << p.x << "," << p.y;
    }

    // Fewer cells than the bounds cover: points past the cells find none.
    cells.resize(6);
    lumps = mw::WorldGridLumps(bounds, cells);
    lumps.push_back(mw::PrimaryLightLump(WithBaseLights({}), true));
    ASSERT_EQ(LoadWorld(31, lumps).code, -1);
    EXPECT_EQ(Com_WorldGridCellAt(31, 16), &World().gridCells[3]);
    EXPECT_EQ(Com_WorldGridCellAt(0, 32), nullptr);   // cell 6
    EXPECT_EQ(Com_WorldGridCellAt(31, 63), nullptr);

    // Version 26 and an empty bounds lump leave no grid.
    lumps = mw::WorldGridLumps(bounds, cells);
    lumps.push_back(mw::PrimaryLightLump(WithBaseLights({}), true));
    ASSERT_EQ(LoadWorld(26, lumps).code, -1);
    EXPECT_EQ(World().gridCellCount, 0u);
    EXPECT_EQ(Com_WorldGridCellAt(0, 32), nullptr);
    lumps[0].bytes.clear();
    ASSERT_EQ(LoadWorld(31, lumps).code, -1);
    EXPECT_EQ(World().gridCellCount, 0u);
    EXPECT_EQ(World().gridMaxs[0], 0);
}

// Bounds at the ends of the int range make a row times the width pass the
// largest 64-bit number at an ordinary point; the wrapped index must not
// pick a cell past the few the map has.
TEST_F(ComMapTest, WorldGridOfHugeBoundsFindsNoCellPastItsCells)
{
    const int32_t bounds[4] = {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
    std::vector<mw::GridCell> cells(6, mw::GridCell{7, 0, 0, 0});
    std::vector<mw::Lump> lumps = mw::WorldGridLumps(bounds, cells);
    lumps.push_back(mw::PrimaryLightLump(WithBaseLights({}), true));
    ASSERT_EQ(LoadWorld(27, lumps).code, -1);
    ASSERT_EQ(World().gridCellCount, 6u);
    // Row 2^31 + 1 of 2^32 - 1 columns: the product is past 2^63.
    EXPECT_EQ(Com_WorldGridCellAt(16016, 16), nullptr);
    // Row 2^31 - 1 times the width still fits: past the cells, as before.
    EXPECT_EQ(Com_WorldGridCellAt(0, -16), nullptr);
}

TEST_F(ComMapTest, BurnMapCellsAreSortedAndOwnTheirBitmaps)
{
    const int32_t bounds[4] = {-3, -1, 5, 6};
    std::vector<std::vector<uint8_t>> bitmaps = {std::vector<uint8_t>(32, 0x11), std::vector<uint8_t>(32, 0x22),
                                                 std::vector<uint8_t>(32, 0x33)};
    bitmaps[2][0] = 0x80;   // the first bit of the first row
    std::vector<mw::BurnCell> cells = {{4, 2, 0}, {1, 2, 2}, {3, -1, 1}, {0, 5, 0}};
    std::vector<mw::Lump> lumps = mw::BurnMapLumps(bounds, cells, bitmaps);
    lumps.push_back(mw::PrimaryLightLump(WithBaseLights({}), true));
    ASSERT_EQ(LoadWorld(24, lumps).code, -1);
    EXPECT_EQ(World().burnMins[0], -3);
    EXPECT_EQ(World().burnMaxs[1], 6);
    ASSERT_EQ(World().burnCellCount, 4u);
    const int expected[4][3] = {{3, -1, 0x22}, {1, 2, 0x80}, {4, 2, 0x11}, {0, 5, 0x11}};   // column, row, byte 0
    for (int i = 0; i < 4; ++i)
    {
        const ComBurnCell &cell = World().burnCells[i];
        EXPECT_EQ(cell.column, expected[i][0]) << i;
        EXPECT_EQ(cell.row, expected[i][1]) << i;
        EXPECT_EQ(cell.bitmap[0], expected[i][2]) << i;
    }
    EXPECT_EQ(World().burnCells[1].bitmap[1], 0x33);
    EXPECT_NE(World().burnCells[2].bitmap, World().burnCells[3].bitmap);   // a copy per cell
    EXPECT_NE((const void *)World().burnCells[0].bitmap, (const void *)file.data());

    // Version 23 has no burn map; an empty bounds lump clears it.
    ASSERT_EQ(LoadWorld(23, lumps).code, -1);
    EXPECT_EQ(World().burnCellCount, 0u);
    lumps[0].bytes.clear();
    ASSERT_EQ(LoadWorld(31, lumps).code, -1);
    EXPECT_EQ(World().burnCellCount, 0u);
    EXPECT_EQ(World().burnCells, nullptr);
}

TEST_F(ComMapTest, BurnCellPastTheBitmapsIsRefused)
{
    const int32_t bounds[4] = {0, 0, 2, 2};
    std::vector<std::vector<uint8_t>> two = {std::vector<uint8_t>(32, 1), std::vector<uint8_t>(32, 2)};
    const struct
    {
        uint32_t index;
        size_t bitmapCount;
        bool refused;
    } cases[] = {{1, 2, false}, {2, 2, true}, {0, 0, true}, {0xffffffffu, 2, true}, {0x80000000u, 2, true}};
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.index);
        std::vector<std::vector<uint8_t>> bitmaps(two.begin(), two.begin() + (long)c.bitmapCount);
        std::vector<mw::Lump> lumps = mw::BurnMapLumps(bounds, {{0, 0, c.index}, {1, 1, c.index}}, bitmaps);
        lumps.push_back(mw::PrimaryLightLump(WithBaseLights({}), true));
        Raised raised = LoadWorld(31, lumps);
        if (!c.refused)
        {
            EXPECT_EQ(raised.code, -1);
            continue;
        }
        EXPECT_EQ(raised.code, ERR_DROP);
        EXPECT_NE(raised.message.find("burn cell 0 uses bitmap " + std::to_string(c.index)), std::string::npos)
            << raised.message;
        EXPECT_NE(raised.message.find("maps/test.d3dbsp"), std::string::npos) << raised.message;
    }
}

TEST_F(ComMapTest, AssetGivesTheSameRecordAsTheFile)
{
    const int32_t grid[4] = {0, 0, 1, 1};
    const int32_t burn[4] = {0, 0, 1, 1};
    std::vector<mw::Lump> lumps = {mw::PrimaryLightLump(WithBaseLights({Light(2, 0.9f, 0.8f, 1.0f, "spot")}), true)};
    for (const mw::Lump &l : mw::WorldGridLumps(grid, {{5, 6, 7, 8}}))
        lumps.push_back(l);
    for (const mw::Lump &l : mw::BurnMapLumps(burn, {{0, 0, 0}}, {std::vector<uint8_t>(32, 0x42)}))
        lumps.push_back(l);
    ASSERT_EQ(LoadWorld(31, lumps).code, -1);
    // The record as a zone would hold it, registered under the map's name.
    static ComWorldRecord asAsset;
    asAsset = World();
    asAsset.isInUse = 0;
    XAssetHeader header;
    header.data = &asAsset;
    DB_AddAsset(ASSET_TYPE_COM_MAP, header);
    memset(CM_GetWorldRecord(), 0, sizeof(ComWorldRecord));

    ASSERT_EQ(RaiseOf([] { Com_LoadComMapFromAsset("maps/test.d3dbsp"); }).code, -1);
    EXPECT_TRUE(CM_IsWorldInUse());
    EXPECT_STREQ(World().name, "maps/test.d3dbsp");
    ASSERT_EQ(World().primaryLightCount, 3u);
    EXPECT_FLOAT_EQ(World().primaryLights[2].cosHalfFovInner, 0.925f);
    EXPECT_STREQ(World().primaryLights[2].defName, "spot");
    ASSERT_EQ(World().gridCellCount, 1u);
    EXPECT_EQ(Com_WorldGridCellAt(3, 3), &World().gridCells[0]);
    ASSERT_EQ(World().burnCellCount, 1u);
    EXPECT_EQ(World().burnCells[0].bitmap[31], 0x42);
    memset(CM_GetWorldRecord(), 0, sizeof(ComWorldRecord));
    DB_UnloadAllZones();
}

TEST(PrimaryLightVolumeTest, PointsAgainstTheLightsVolume)
{
    // A light at the origin whose direction is stored toward the light:
    // d = origin - point, so points below it (z < 0) are in front (dot > 0).
    auto light = [](uint8_t type, float outer, float rotationLimit) {
        ComPrimaryLight l{};
        l.type = type;
        l.dir[2] = 1;
        l.radius = 100;
        l.cosHalfFovOuter = outer;
        l.rotationLimit = rotationLimit;
        return l;
    };
    const float cos60 = 0.5f;
    const struct
    {
        const char *what;
        ComPrimaryLight light;
        float point[3];
        bool touches;
    } cases[] = {
        {"omni inside", light(3, cos60, 1), {0, 50, 0}, true},
        {"omni at the radius", light(3, cos60, 1), {0, 0, 100}, false},
        {"cone on its axis", light(2, cos60, 1), {0, 0, -50}, true},
        {"cone inside its angle", light(2, cos60, 1), {40, 0, -50}, true},
        {"cone outside its angle", light(2, cos60, 1), {60, 0, -30}, false},
        {"cone behind", light(2, cos60, 1), {0, 0, 50}, false},
        {"cone beside (dot 0)", light(2, -0.5f, 1), {50, 0, 0}, false},
        {"turning past all sides", light(2, cos60, -0.6f), {0, 0, 50}, true},
        // Turning by 60 degrees widens a 60-degree cone past a half space.
        {"turned cone, in front", light(2, cos60, cos60), {0, 0, -50}, true},
        {"turned cone, beside", light(2, cos60, cos60), {60, 0, -30}, true},
        {"turned cone, just inside 120 degrees", light(2, cos60, cos60), {-43, 0, 24}, true},
        {"turned cone, just outside 120 degrees", light(2, cos60, cos60), {-40, 0, 26}, false},
        {"turned cone, behind", light(2, cos60, cos60), {0, 0, 50}, false},
        // 90 degrees turned by 60: 150 degrees either side of the axis.
        {"150 degrees, at 140", light(2, 0.0f, cos60), {-32.14f, 0, 38.30f}, true},
        {"150 degrees, straight behind", light(2, 0.0f, cos60), {0, 0, 99}, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Com_PrimaryLightTouchesPoint(c.point, &c.light), c.touches) << c.what;
    EXPECT_NEAR(Com_CosOfAngleSum(cosf(0.3f), cosf(0.4f)), cosf(0.7f), 1e-6f);
}
} // namespace
