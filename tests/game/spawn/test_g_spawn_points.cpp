// Player spawn points over a world of brushes: their spawn functions, the
// drop to the floor under a ceiling, the warning for a point in a wall, the
// entity a point stands on, and whether a living body stands at a point.
#include "tests/collision/cm_world_support.h"
#include "tests/support/test_console.h"

#include <string.h>

#include "ai/ai.h"
#include "game/g_frame.h"
#include "game/g_local.h"
#include "tools/mapwriter/mapwriter.h"

namespace
{
namespace mw = mapwriter;

enum
{
    POINT = 60,
    CRATE = 61,
    BODY = 62,
};

mw::Brush Box(float x0, float y0, float z0, float x1, float y1, float z1)
{
    const float mins[3] = {x0, y0, z0};
    const float maxs[3] = {x1, y1, z1};
    return mw::BoxBrush(mins, maxs, 0);
}

// A floor at z 0 and a ceiling 100 units up over x from -512 to 512, and a
// wall from floor to ceiling at x 200 to 264.
class SpawnPointTest : public cmtest::WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        mw::WorldLayout layout;
        layout.materials = {{"floor", 0x100, 0x1}};
        layout.brushes = {Box(-512, -512, -16, 512, 512, 0), Box(-512, -512, 100, 512, 512, 116),
                          Box(200, -512, 0, 264, 512, 100)};
        Load(mw::BuildWorld(layout));
        // Made again each time: the table may have started afresh since the last
        // test made them (a string that is constant already keeps its one reference).
        Scr_CreateConstStrings();
        memset(&level, 0, sizeof(level));
        memset(g_clients, 0, sizeof(GameClient) * 2);
        G_ResetEntityPool();
        for (int i = 0; i < MAX_GENTITIES; ++i)
            g_entities[i].s.number = i;
        SV_SetGameEntityPools(g_entities, MAX_GENTITIES, (int)sizeof(GameEntity), nullptr, 0, nullptr, 0, nullptr, 0);
        SV_ClearWorld();
        CM_SetTraceThreadSlot(0);
        level.time = 2000;
        testconsole::g_console.clear();
        Sys_SetConsoleCapture(testconsole::CaptureConsole);
    }
    void TearDown() override
    {
        Sys_SetConsoleCapture(nullptr);
        CM_SetTraceThreadSlot(-1);
        SV_ClearWorld();
        for (GameEntity &ent : g_entities)
            if (ent.classname)
                Scr_ReleaseString(ent.classname, SCRIPTINSTANCE_SERVER);
        memset(g_entities, 0, sizeof(g_entities));
        memset(g_clients, 0, sizeof(GameClient) * 2);
        WorldTest::TearDown();
    }
    GameEntity *Point(const Vec3 &origin)
    {
        GameEntity *ent = &g_entities[POINT];
        ent->inUse = 1;
        ent->currentOrigin = origin;
        return ent;
    }
    // A solid box entity linked at the origin with the given bounds and contents.
    GameEntity *Body(int n, const Vec3 &origin, const Vec3 &mins, const Vec3 &maxs, int contents)
    {
        GameEntity *ent = &g_entities[n];
        ent->inUse = 1;
        ent->mins = mins;
        ent->maxs = maxs;
        ent->contents = contents;
        ent->currentOrigin = origin;
        SV_LinkEntity(ent);
        return ent;
    }
};

TEST_F(SpawnPointTest, BothClassesWaitAMomentToDropAndOnlyTheStartIsRenamed)
{
    GameEntity *start = Point({0, 0, 10});
    start->classname = Scr_InternString("info_player_start", SCRIPTINSTANCE_SERVER, 0);
    SP_info_player_start(start);
    EXPECT_STREQ("info_player_deathmatch", Scr_StringFromId(start->classname, SCRIPTINSTANCE_SERVER));
    EXPECT_EQ(2100, start->nextthink);
    EXPECT_EQ(17, start->handler);
    EXPECT_EQ(G_DropSpawnPointToFloor, entityHandlers[17].think);

    GameEntity *respawn = &g_entities[POINT + 5];
    respawn->classname = Scr_InternString("info_player_respawn", SCRIPTINSTANCE_SERVER, 0);
    SP_info_player_respawn(respawn);
    EXPECT_STREQ("info_player_respawn", Scr_StringFromId(respawn->classname, SCRIPTINSTANCE_SERVER));
    EXPECT_EQ(2100, respawn->nextthink);
    EXPECT_EQ(17, respawn->handler);
}

TEST_F(SpawnPointTest, APointUnderTheCeilingEndsOnTheFloor)
{
    GameEntity *ent = Point({-100, 40, 10});
    G_DropSpawnPointToFloor(ent);
    EXPECT_NEAR(0.0f, ent->currentOrigin.z, 0.25f);
    EXPECT_FLOAT_EQ(-100.0f, ent->currentOrigin.x);
    EXPECT_EQ(TR_STATIONARY, ent->s.lerp.pos.trType);
    EXPECT_FLOAT_EQ(ent->currentOrigin.z, ent->s.lerp.pos.trBase[2]);
    EXPECT_EQ(ENTITYNUM_WORLD, ent->s.groundEntityNum);
    EXPECT_EQ("", testconsole::g_console);
}

// Past the floor's edge nothing stops either trace: the point rises its full
// 128 units and drops its full 256, ending 128 below where it was, on no entity.
TEST_F(SpawnPointTest, APointOverNothingEndsAFullDropBelowItsRise)
{
    GameEntity *ent = Point({800, 0, 10});
    G_DropSpawnPointToFloor(ent);
    EXPECT_FLOAT_EQ(-118.0f, ent->currentOrigin.z);
    EXPECT_FLOAT_EQ(800.0f, ent->currentOrigin.x);
    EXPECT_EQ(ENTITYNUM_NONE, ent->s.groundEntityNum);
    EXPECT_EQ("", testconsole::g_console);
}

TEST_F(SpawnPointTest, APointInAWallIsReportedWhereItWasAndStillDrops)
{
    GameEntity *ent = Point({190.75f, -20.5f, 10.5f});   // the box reaches 5 units into the wall
    G_DropSpawnPointToFloor(ent);
    EXPECT_EQ("WARNING: Spawn point entity 60 is in solid at (190, -20, 10)\n", testconsole::g_console);
    EXPECT_NEAR(0.0f, ent->currentOrigin.z, 0.25f);
    EXPECT_FLOAT_EQ(ent->currentOrigin.z, ent->s.lerp.pos.trBase[2]);
}

TEST_F(SpawnPointTest, TheEntityUnderAPointIsMarked)
{
    Body(CRATE, {-300, 0, 0}, {-32, -32, 0}, {32, 32, 20}, 1);
    GameEntity *ent = Point({-300, 0, 25});
    G_DropSpawnPointToFloor(ent);
    EXPECT_EQ(CRATE, ent->s.groundEntityNum);
    EXPECT_NEAR(20.0f, ent->currentOrigin.z, 0.25f);
    EXPECT_EQ(0x100000, g_entities[CRATE].flags & 0x100000);
    EXPECT_EQ(0, g_entities[ENTITYNUM_WORLD].flags & 0x100000);
}

TEST_F(SpawnPointTest, AnOccupiedPointHasALivingPlayerOrActorInItsBox)
{
    GameEntity *point = Point({0, 0, 0});
    Sentient sentient = {};
    const struct
    {
        const char *name;
        bool player;
        int pmType;
        int health;
        Vec3 origin;
        int contents;
        int occupied;
    } cases[] = {
        {"living player", true, 0, 100, {20, 0, 0}, 0x2000000, 1},
        {"dead player", true, 8, 100, {20, 0, 0}, 0x2000000, 0},
        {"player beside the box", true, 0, 100, {60, 0, 0}, 0x2000000, 0},
        {"living actor", false, 0, 1, {0, 20, 30}, 0x4000, 1},
        {"dead actor", false, 0, 0, {0, 20, 30}, 0x4000, 0},
        {"actor above the box", false, 0, 1, {0, 0, 90}, 0x4000, 0},
        {"actor of other contents", false, 0, 1, {0, 20, 30}, 0x1, 0},
    };
    EXPECT_EQ(0, G_SpawnPointOccupied(point)) << "nobody near";
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.name);
        GameEntity *body = &g_entities[BODY];
        body->sentient = &sentient;   // bodies of sentients keep their boxes
        Body(BODY, c.origin, {-15, -15, 0}, {15, 15, 70}, c.contents);
        body->client = c.player ? &g_clients[1] : nullptr;
        body->actor = c.player ? nullptr : &g_actors[0];
        body->health = c.health;
        g_clients[1].ps.pm_type = c.pmType;
        EXPECT_EQ(c.occupied, G_SpawnPointOccupied(point));
        SV_UnlinkEntity(body);
    }
    g_entities[BODY].sentient = nullptr;
}
}   // namespace
