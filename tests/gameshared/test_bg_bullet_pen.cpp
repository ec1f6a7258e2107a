// Bullet penetration: the depth table read once from its definition file, its
// refusals, and the step that moves a bullet's next trace past a surface.
#include <gtest/gtest.h>

#include <math.h>

#include <string>

#include "tests/support/test_fs.h"

#include "gameshared/bg_bullet_pen_local.h"
#include "gameshared/gameshared.h"
#include "tests/support/bullet_pen_file_damage.h"
#include "tests/support/test_random.h"
#include "tools/defwriter/defwriter.h"

namespace
{
float Depth(int penetrateType, int surfaceType)
{
    WeaponDef weapon = {};
    weapon.penetrateType = penetrateType;
    return BG_GetSurfacePenetrationDepth(&weapon, surfaceType);
}

// A file system over a tree of the test's own; the table starts unloaded.
class BulletPenTest : public fstest::TreeTest
{
protected:
    void SetUp() override
    {
        fstest::TreeTest::SetUp();
        fstest::StartFileSystem(root);
        BG_ForgetBulletPenetrationTable();
    }

    void TearDown() override
    {
        BG_ForgetBulletPenetrationTable();
        fstest::TreeTest::TearDown();
    }

    // The table is read as a loose file of main_shared.
    void WriteTable(const std::string &text)
    {
        fstest::WriteEveryByte(base + "\\main_shared\\info\\bullet_penetration_sp", text);
    }

    static std::string Load()
    {
        return fstest::DropErrorOf([] { BG_LoadBulletPenetrationTable(); });
    }
};

// Each key the writer writes lands in its own cell: every key at a depth of
// its own, a few left out (0), "default" set but never given.
TEST_F(BulletPenTest, EachKeyOfTheWriterFillsItsOwnCellAndMissingKeysStayZero)
{
    const std::vector<std::string> keys = bpw::KeyNames();
    ASSERT_EQ(3u * 31u, keys.size());
    EXPECT_EQ("small_default", keys.front());
    EXPECT_EQ("medium_bark", keys[32]);
    EXPECT_EQ("large_tallgrass", keys.back());

    bpw::Table table;
    for (int size = 0; size < bpw::SIZE_COUNT; ++size)
    {
        for (int surface = 0; surface < bpw::SURFACE_COUNT; ++surface)
            table.depth[size][surface] = (float)(size * 100 + surface) + 0.5f;
    }
    table.depth[0][9].reset();    // small_glass
    table.depth[1][13].reset();   // medium_metal
    table.depth[2][30].reset();   // large_tallgrass
    table.extra = {{"huge_glass", "99"}};
    WriteTable(bpw::WriteTableFile(table));
    ASSERT_EQ("<no error>", Load());

    for (int size = 0; size < bpw::SIZE_COUNT; ++size)
    {
        for (int surface = 0; surface < bpw::SURFACE_COUNT; ++surface)
        {
            SCOPED_TRACE(keys[(size_t)(size * bpw::SURFACE_COUNT + surface)]);
            float expected = surface == 0 || !table.depth[size][surface] ? 0.0f : *table.depth[size][surface];
            EXPECT_EQ(expected, Depth(PENETRATE_TYPE_SMALL + size, surface));
        }
    }
    for (int surface = 0; surface < BULLET_PEN_SURFACE_COUNT; ++surface)
        EXPECT_EQ(0.0f, Depth(PENETRATE_TYPE_NONE, surface)) << surface;
    // Outside the table: no depth rather than a read past it.
    EXPECT_EQ(0.0f, Depth(PENETRATE_TYPE_LARGE, 31));
    EXPECT_EQ(0.0f, Depth(PENETRATE_TYPE_LARGE, -1));
    EXPECT_EQ(0.0f, Depth(4, 5));
    EXPECT_EQ(0.0f, Depth(-1, 5));
    EXPECT_EQ(0.0f, BG_GetSurfacePenetrationDepth(nullptr, 5));
}

TEST_F(BulletPenTest, ASecondLoadKeepsTheFirstTableAndReadsNothing)
{
    WriteTable("BULLET_PEN_TABLE\\small_wood\\7\\large_default\\5");
    ASSERT_EQ("<no error>", Load());
    WriteTable("BULLET_PEN_TABLE\\small_wood\\9");
    EXPECT_EQ("<no error>", Load());
    EXPECT_EQ(7.0f, Depth(PENETRATE_TYPE_SMALL, 21));
    DeleteFileA((base + "\\main_shared\\info\\bullet_penetration_sp").c_str());
    EXPECT_EQ("<no error>", Load());
    EXPECT_EQ(7.0f, Depth(PENETRATE_TYPE_SMALL, 21));
    EXPECT_EQ(0.0f, Depth(PENETRATE_TYPE_LARGE, 0));
}

// A refused file is a drop error with the loader's or the table's message and
// leaves the table unloaded and empty, so the next level start tries again.
TEST_F(BulletPenTest, ABadFileIsRefusedAndLeavesNoTable)
{
    const std::string file = "\x15" "File [info/bullet_penetration_sp] ";
    struct Case
    {
        const char *name;
        std::string text;   // empty: no file
        std::string message;
    };
    const Case cases[] = {
        {"missing", "", "\x15" "Could not load bullet penetration table [info/bullet_penetration_sp]\n"},
        {"other header", "WEAPONFILE\\small_wood\\7", file + "is not a bullet penetration table\n"},
        {"header cut", "BULLET_PEN", file + "is not a bullet penetration table\n"},
        {"too long", "BULLET_PEN_TABLE\\small_wood\\7" + std::string(8192, '1'),
         file + "is too long of a bullet penetration table to parse\n"},
        {"quote", "BULLET_PEN_TABLE\\small_wood\\\"7\"", file + "is not a valid bullet penetration table\n"},
        {"semicolon", "BULLET_PEN_TABLE\\small_wood\\7;quit", file + "is not a valid bullet penetration table\n"},
        {"infinite small", "BULLET_PEN_TABLE\\small_wood\\7\\small_glass\\1e39",
         "\x15" "Error parsing bullet penetration table [small].\n"},
        {"infinite large", "BULLET_PEN_TABLE\\small_wood\\7\\large_glass\\-1e999",
         "\x15" "Error parsing bullet penetration table [large].\n"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        DeleteFileA((base + "\\main_shared\\info\\bullet_penetration_sp").c_str());
        if (!c.text.empty())
            WriteTable(c.text);
        EXPECT_EQ(c.message, Load());
        EXPECT_FALSE(BG_BulletPenetrationTableLoaded());
        EXPECT_EQ(0.0f, Depth(PENETRATE_TYPE_SMALL, 21));
    }
    // The longest body that fits still loads.
    std::string body = "\\small_wood\\7\\pad\\";
    WriteTable("BULLET_PEN_TABLE" + body + std::string(8191 - body.size(), 'x'));
    EXPECT_EQ("<no error>", Load());
    EXPECT_EQ(7.0f, Depth(PENETRATE_TYPE_SMALL, 21));
}

// Key names are built in 256-byte buffers: the longest surface name,
// "paintedmetal", is the first that no longer fits.
TEST(BulletPenRowTest, AKeyNameThatDoesNotFitIsADropError)
{
    float row[BULLET_PEN_SURFACE_COUNT] = {};
    const std::string fits(242, 's');   // 242 + "_paintedmetal" = 255 characters
    const std::string info = "\\" + fits + "_paintedmetal\\4\\" + fits + "_bark\\2";
    EXPECT_EQ("<no error>", fstest::DropErrorOf([&] { BG_ParseBulletPenetrationRow(info.c_str(), fits.c_str(), row); }));
    EXPECT_EQ(2.0f, row[1]);
    EXPECT_EQ(4.0f, row[28]);

    const std::string longer(243, 's');
    EXPECT_EQ("\x15" "Bullet penetration table param name [" + longer + "_paintedmetal] is to long.\n",
              fstest::DropErrorOf([&] { BG_ParseBulletPenetrationRow("", longer.c_str(), row); }));
    const std::string longest(300, 'm');
    EXPECT_EQ("\x15" "Bullet penetration table param name [" + longest + "_default] is to long.\n",
              fstest::DropErrorOf([&] { BG_ParseBulletPenetrationRow("", longest.c_str(), row); }));
}

TEST(BulletAdvanceTest, TheNextTraceStartsPastTheSurfaceOrAtTheHit)
{
    const float justBelow = nextafterf(0.125f, 0.0f);
    struct Case
    {
        const char *name;
        int hitType;
        int hitId;
        Vec3 normal;
        float dist;
        int ignore;
        float advance;   // along the direction from the hit position
        bool result;
    };
    const Case cases[] = {
        {"square to the world", CM_TRACE_HIT_ENTITY, 1022, {-1, 0, 0}, 3.0f, 1022, 3.0f, true},
        {"dynamic model at c = 0.125", CM_TRACE_HIT_DYNENT_MODEL, 77, {-0.125f, sqrtf(1 - 0.015625f), 0}, 2.0f,
         1022, 16.0f, true},
        {"dynamic brush just below", CM_TRACE_HIT_DYNENT_BRUSH, 77,
         {-justBelow, sqrtf(1 - justBelow * justBelow), 0}, 2.0f, 1022, 16.0f, false},
        {"world hit, no depth", CM_TRACE_HIT_ENTITY, 1022, {-1, 0, 0}, 0.0f, 1022, 0.0f, true},
        {"world hit from behind", CM_TRACE_HIT_ENTITY, 1022, {1, 0, 0}, 1.0f, 1022, 8.0f, false},
        {"broken normal", CM_TRACE_HIT_DYNENT_BRUSH, 0, {NAN, 0, 0}, 1.0f, 1022, 8.0f, false},
        {"an entity", CM_TRACE_HIT_ENTITY, 37, {-1, 0, 0}, 3.0f, 37, 0.0f, true},
        {"nothing", CM_TRACE_HIT_NONE, 37, {0, 0, 0}, 3.0f, 1023, 0.0f, true},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        BulletFireParams bp = {};
        bp.ignoreEntIndex = 5;
        bp.dir = {1, 0, 0};
        bp.start = {-50, -50, -50};
        BulletTraceResult br = {};
        br.trace.hitType = c.hitType;
        br.trace.hitId = (uint16_t)c.hitId;
        br.trace.normal = c.normal;
        br.hitPos = {10, 20, 30};
        EXPECT_EQ(c.result, BG_AdvanceTrace(&bp, &br, c.dist));
        EXPECT_EQ(c.ignore, bp.ignoreEntIndex);
        EXPECT_EQ(10.0f + c.advance, bp.start.x);
        EXPECT_EQ(20.0f, bp.start.y);
        EXPECT_EQ(30.0f, bp.start.z);
    }
}

// The default game folder ships the writer's default table, and its depths
// make sense: rising with the size, deep in thin and soft surfaces, shallow
// in metal and stone.
TEST_F(BulletPenTest, TheDefaultGameShipsTheWritersTable)
{
    const std::string shipped =
        testfiles::ReadWholeFile(std::string(VRN_GAME_DIR) + "/main_shared/info/bullet_penetration_sp");
    ASSERT_EQ(bpw::WriteTableFile(bpw::DefaultTable()), shipped);
    WriteTable(shipped);
    ASSERT_EQ("<no error>", Load());
    const int deep[] = {4, 8, 9, 15};          // cloth, foliage, glass, paper
    const int shallow[] = {5, 13, 17, 28};     // concrete, metal, rock, paintedmetal
    for (int surface = 1; surface < BULLET_PEN_SURFACE_COUNT; ++surface)
    {
        SCOPED_TRACE(surface);
        EXPECT_GT(Depth(PENETRATE_TYPE_SMALL, surface), 0.0f);
        EXPECT_GT(Depth(PENETRATE_TYPE_MEDIUM, surface), Depth(PENETRATE_TYPE_SMALL, surface));
        EXPECT_GT(Depth(PENETRATE_TYPE_LARGE, surface), Depth(PENETRATE_TYPE_MEDIUM, surface));
    }
    for (int size = PENETRATE_TYPE_SMALL; size <= PENETRATE_TYPE_LARGE; ++size)
    {
        for (int d : deep)
        {
            for (int s : shallow)
                EXPECT_GE(Depth(size, d), 8.0f * Depth(size, s)) << size << " " << d << " " << s;
        }
    }
}

// Damaged files never crash or hang the loader: each is refused with one of
// its messages or loads a table of finite depths.
TEST_F(BulletPenTest, SeededDamagedFilesAreRefusedOrLoadSoundly)
{
    const std::string good = bulletpendamage::SampleFile();
    int refused = 0;
    for (int i = 0; i < 300; ++i)
    {
        testrandom::Random rng = testrandom::Stream(20261228, "bullet penetration table", i);
        WriteTable(bulletpendamage::Damage(rng, good));
        const std::string message = bulletpendamage::Load();
        refused += message.empty() ? 0 : 1;
        ASSERT_EQ("", bulletpendamage::Check(message)) << "case " << i;
    }
    EXPECT_GT(refused, 0);
    EXPECT_LT(refused, 300);
}
}   // namespace
