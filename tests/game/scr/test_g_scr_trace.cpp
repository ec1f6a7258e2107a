// The trace builtins on a generated world with one box entity on the line
// y = 0, z = 50: what they hit, what they pass and what they answer for open
// space.
#include <gtest/gtest.h>

#include "game/g_use_standins.h"
#include "tests/collision/cm_world_support.h"
#include "tests/game/scr/g_scr_builtin_test_support.h"

using gscrtest::GScrTest;

namespace
{
// The collision model's set-up, borrowed from the world tests.
struct TraceWorld : cmtest::WorldTest
{
    void Begin()
    {
        SetUp();
        Load(cmtest::SizedWorld(-2048, -512, 2048, 512));
    }
    void End() { TearDown(); }
    void TestBody() override {}
};

class GScrTraceTest : public GScrTest
{
protected:
    TraceWorld world;

    void SetUp() override
    {
        world.Begin();
        GScrTest::SetUp();
        SV_SetGameEntityPools(g_entities, MAX_GENTITIES, (int)sizeof(GameEntity), nullptr, 0, nullptr, 0, nullptr, 0);
        SV_ClearWorld();
        CM_SetTraceThreadSlot(0);
        GameEntity &box = g_entities[10];
        box.inUse = 1;
        box.mins = {-16, -16, -16};
        box.maxs = {16, 16, 16};
        box.contents = 1;
        box.currentOrigin = {500, 0, 50};
        SV_LinkEntity(&box);
    }
    void TearDown() override
    {
        SV_UnlinkEntity(&g_entities[10]);
        CM_SetTraceThreadSlot(-1);
        GScrTest::TearDown();
        world.End();
    }
};

TEST_F(GScrTraceTest, BulletTraceHitsAndPasses)
{
    EXPECT_EQ("1 1 1 default\n",
              RunBody("t = bullettrace((0, 0, 50), (1000, 0, 50), 0, undefined);\n"
                      "log(t[\"entity\"] == getent(10), abs(t[\"fraction\"] - 0.484) < 0.001, "
                      "distance(t[\"normal\"], (-1, 0, 0)) < 0.001, t[\"surfacetype\"]);"));
    // Passing the entity, the line meets nothing: the direction stands in
    // for the normal and there is no surface.
    EXPECT_EQ("1 0 1 none 1\n",
              RunBody("t = bullettrace((0, 0, 50), (1000, 0, 50), 1, getent(10), 1);\n"
                      "log(t[\"fraction\"], isdefined(t[\"entity\"]), distance(t[\"normal\"], (1, 0, 0)) < 0.001, "
                      "t[\"surfacetype\"], t[\"position\"] == (1000, 0, 50));"));
    EXPECT_EQ("ERR parameter 4 does not exist\n", RunBody("bullettrace((0, 0, 50), (1000, 0, 50), 0);"));
}

TEST_F(GScrTraceTest, SightAndPhysicsTraces)
{
    EXPECT_EQ("0 1 0 1 1\n",
              RunBody("a = (0, 0, 50); b = (1000, 0, 50);\n"
                      "log(bullettracepassed(a, b, 0, undefined), bullettracepassed(a, b, 0, getent(10)), "
                      "sighttracepassed(a, b, 0, undefined), sighttracepassed(a, b, 0, getent(10)), "
                      "bullettracepassed(a, (400, 0, 50), 0, undefined));"));
    // The point trace stops a little short of the box's face; the player
    // box meets it earlier.
    EXPECT_EQ("1 1 1\n", RunBody("p = physicstrace((0, 0, 50), (1000, 0, 50));\n"
                                 "q = playerphysicstrace((300, 0, 60), (1000, 0, 60));\n"
                                 "log(distance(p, (484, 0, 50)) < 0.2, q[0] < p[0] - 1, q[0] > 400);"));
    EXPECT_EQ("0 1\n", RunBody("log(playerpositionvalid((490, 0, 30)), playerpositionvalid((100, 0, 30)));"));
}

// A line clear of geometry is still hidden by smoke that leaves less than a
// fifth of the view; bullets go through smoke.
TEST_F(GScrTraceTest, SightTraceBlockedBySmoke)
{
    const char *body = "a = (0, 0, 50); b = (1000, 0, 50);\n"
                       "log(sighttracepassed(a, b, 0, getent(10)), bullettracepassed(a, b, 0, getent(10)));";
    const struct
    {
        float visibility;
        const char *expected;
    } cases[] = {{0.1f, "0 1\n"}, {0.2f, "1 1\n"}, {1.0f, "1 1\n"}};
    for (const auto &c : cases)
    {
        g_useStandins.smokeSet = 1;
        g_useStandins.smokeVisibility = c.visibility;
        EXPECT_EQ(c.expected, RunBody(body)) << c.visibility;
    }
    G_ResetUseStandins();
}

TEST(GScrSurfaceTypeTest, NamesBySurfaceBits)
{
    EXPECT_STREQ("default", GScr_SurfaceTypeName(0));
    EXPECT_STREQ("bark", GScr_SurfaceTypeName(1 << 20));
    EXPECT_STREQ("tallgrass", GScr_SurfaceTypeName(30 << 20));
    EXPECT_STREQ("default", GScr_SurfaceTypeName(31 << 20 | 0x2000));
    EXPECT_STREQ("water", GScr_SurfaceTypeName(20 << 20 | 0x8000000));
}
} // namespace
