// A door slab closing on a player: the player is pushed ahead of it, a player
// pinned against a wall stops the door until the player steps away, a
// vibrating door crushes instead (its push passing over what the crushed
// player's damage callback freed), and items in the way are passed through.
#include "tests/game/mover/g_mover_fixture.h"

#include <limits>

#include "game/g_dvars.h"
#include "game/scr/g_scr_load_local.h"

using gmovertest::MoverTest;

namespace
{
// The slab's front face starts at y 264; the player's box reaches back to
// y 275 and forward to 305; the wall stands from y 305.5.
const Vec3 kDoorAt = {-1500, 200, 100};
const Vec3 kPlayerAt = {-1500, 290, 100};
const char kClose[] = "getent(12) movey(100, 1);";

class MoverPushTest : public MoverTest
{
protected:
    GameEntity *door = nullptr;
    GameEntity *player = nullptr;

    // A small item in entity record 30, in the door's way at origin.
    static GameEntity *Item(const Vec3 &origin)
    {
        GameEntity *item = &g_entities[30];
        item->inUse = 1;
        item->s.eType = ET_ITEM;
        item->contents = 0x100;
        item->mins = {-10, -10, 0};
        item->maxs = {10, 10, 20};
        item->s.groundEntityNum = ENTITYNUM_NONE;
        Place(item, origin);
        return item;
    }

    std::string Close(bool wall, const char *also = "")
    {
        return Body(std::string(kClose) + also, [&] {
            door = &Door(12, kDoorAt);
            player = &Walker(0, kPlayerAt);
            if (wall)
                Wall(20, -1500, 305.5f, 100);
        });
    }
};

TEST_F(MoverPushTest, APlayerInTheWayIsPushedAhead)
{
    EXPECT_EQ("", Close(false));
    Frames(20);
    EXPECT_EQ(std::vector<std::string>{"11000 12 movedone"}, gmovertest::g_notifies) << "never held up";
    EXPECT_NEAR(300.0f, door->currentOrigin.y, 0.01f);
    EXPECT_GE(player->currentOrigin.y - 15.0f, 364.0f - 0.01f) << "in front of the slab";
    EXPECT_LT(player->currentOrigin.y - 15.0f, 364.0f + 6.0f) << "no further than one frame's step";
    EXPECT_EQ(player->currentOrigin.y, player->client->ps.origin[1]);
    EXPECT_EQ(player->currentOrigin.y, player->s.lerp.pos.trBase[1]);
    EXPECT_EQ(nullptr, G_TestEntityPosition(player, player->currentOrigin, player->currentOrigin));
}

TEST_F(MoverPushTest, APinnedPlayerStopsTheDoorUntilThePlayerMovesAway)
{
    EXPECT_EQ("", Close(true));
    Frames(20);
    EXPECT_TRUE(gmovertest::g_notifies.empty());
    const float stoppedAt = door->currentOrigin.y;
    EXPECT_NEAR(210.0f, stoppedAt, 0.01f) << "the last step before the slab met the player";
    EXPECT_EQ(kPlayerAt.y, player->currentOrigin.y) << "the undone push put the player back";
    EXPECT_EQ(kPlayerAt.y, player->client->ps.origin[1]);
    EXPECT_EQ(0, g_frameSeamCalls.damageCount);

    Place(player, {-1200, 290, 100});   // out of the slab's way
    Frames(17);
    EXPECT_TRUE(gmovertest::g_notifies.empty()) << "the plan was paused, not shortened";
    Frames(1);
    EXPECT_NEAR(300.0f, door->currentOrigin.y, 0.01f);
    EXPECT_EQ(std::vector<std::string>{std::to_string(level.time) + " 12 movedone"}, gmovertest::g_notifies);
}

TEST_F(MoverPushTest, AVibratingDoorCrushesWhatItCannotPush)
{
    EXPECT_EQ("", Close(true, "getent(12) vibrate((0, 1, 0), 0.01, 0.5, 5);"));
    EXPECT_NEAR(-0.01f, door->s.lerp.apos.trDelta[2], 1e-6f) << "along left: against the roll";
    EXPECT_NEAR(0.0f, door->s.lerp.apos.trDelta[0], 1e-6f);
    Frames(20);
    EXPECT_EQ(std::vector<std::string>{"11000 12 movedone"}, gmovertest::g_notifies) << "never held up";
    EXPECT_GT(g_frameSeamCalls.damageCount, 0);
    EXPECT_EQ(0, g_frameSeamCalls.lastDamageTarget);
    EXPECT_EQ(99999, g_frameSeamCalls.lastDamage);
    EXPECT_EQ(MOD_CRUSH, g_frameSeamCalls.lastDamageMeansOfDeath);
}

TEST_F(MoverPushTest, AnItemThatCannotMoveIsLeftBehind)
{
    GameEntity *item = nullptr;
    EXPECT_EQ("", Body(kClose, [&] {
        door = &Door(12, kDoorAt);
        Wall(20, -1500, 305.5f, 100);
        item = Item({-1500, 295, 100});
    }));
    Frames(20);
    EXPECT_EQ(std::vector<std::string>{"11000 12 movedone"}, gmovertest::g_notifies);
    EXPECT_EQ(295.0f, item->currentOrigin.y) << "never moved: the slab passes it";
    EXPECT_EQ(1, item->linked);
}

// A brush model's bounds come from the map, unchecked, and a level script may
// launch the entity; a launched entity riding a door is pushed with it. When
// a wall blocks it, the places around are tried out to half its x size and a
// wide box goes to the first free one. A size that is no number, infinite or
// wider than the world takes no search, as one of 8 or less does: the entity
// stays where it was and holds the door up.
struct WideBox
{
    const char *what;
    float maxsX;
    Vec3 expected;   // where the entity is after the second the door takes to close
    float doorY;
};

void PrintTo(const WideBox &box, std::ostream *out)
{
    *out << box.what;
}

class MoverPushWideBoxTest : public MoverPushTest, public ::testing::WithParamInterface<WideBox>
{
};

TEST_P(MoverPushWideBoxTest, ABlockedRiderIsSearchedAroundOnlyWithinTheWorld)
{
    const WideBox &c = GetParam();
    GameEntity *box = nullptr;
    EXPECT_EQ("", Body(kClose,
                       [&]
                       {
                           door = &Door(12, kDoorAt);
                           Wall(20, -1500, 305.5f, 100);
                           box = &g_entities[30];
                           box->inUse = 1;
                           box->physicsObject = 1;
                           box->svFlags = SVF_NOCLIENT;
                           box->contents = 0x100;
                           box->mins = {-c.maxsX, -15, 0};
                           box->maxs = {c.maxsX, 15, 70};
                           box->s.groundEntityNum = 12;
                           Place(box, kPlayerAt);
                       }));
    Frames(20);
    EXPECT_EQ(c.expected.x, box->currentOrigin.x);
    EXPECT_EQ(c.expected.y, box->currentOrigin.y);
    EXPECT_EQ(c.expected.z, box->currentOrigin.z);
    EXPECT_NEAR(c.doorY, door->currentOrigin.y, 0.01f);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, MoverPushWideBoxTest,
    ::testing::Values(WideBox{"wide", 2000.0f, {-1544, 314, 100}, 300},
                      WideBox{"wider_than_the_world", 2e5f, {-1500, 290, 100}, 200},
                      WideBox{"infinite", std::numeric_limits<float>::infinity(), {-1500, 290, 100}, 200},
                      WideBox{"no_number", std::numeric_limits<float>::quiet_NaN(), {-1500, 290, 100}, 200}),
    [](const ::testing::TestParamInfo<WideBox> &param) { return std::string(param.param.what); });

TEST_F(MoverPushTest, AnEntityStandingOnATurningMoverIsCarriedRound)
{
    GameEntity *rider = nullptr;
    EXPECT_EQ("", Body("getent(12) rotateyaw(90, 1);", [&] {
        door = &Door(12, kDoorAt);
        rider = &Walker(0, {-1500, 262, 196});
        rider->s.groundEntityNum = 12;
    }));
    Frames(20);
    EXPECT_EQ(std::vector<std::string>{"11000 12 rotatedone"}, gmovertest::g_notifies);
    // A quarter turn about the door's origin: 62 along +y becomes 62 along -x.
    EXPECT_NEAR(kDoorAt.x - 62.0f, rider->currentOrigin.x, 0.5f);
    EXPECT_NEAR(kDoorAt.y, rider->currentOrigin.y, 0.5f);
    EXPECT_NEAR(90.0f, rider->client->ps.delta_angles[1], 0.01f) << "the view turns with it";
    EXPECT_EQ(12, rider->s.groundEntityNum);
}

TEST_F(MoverPushTest, ACarriedActorTurnsWithTheMoverAndIsRefreshed)
{
    GameEntity *actor = nullptr;
    EXPECT_EQ("", Body("getent(12) rotateyaw(90, 1);", [&] {
        door = &Door(12, kDoorAt);
        actor = &g_entities[40];
        actor->inUse = 1;
        actor->s.eType = ET_ACTOR;
        actortest::MakeActor(3, actor, nullptr);
        actor->contents = 0x2000000;
        actor->mins = {-15, -15, 0};
        actor->maxs = {15, 15, 72};
        actor->s.groundEntityNum = 12;
        Place(actor, {-1500, 262, 196});
    }));
    Frames(20);
    EXPECT_NEAR(90.0f, g_actors[3].codeOrient.desiredYaw, 0.01f) << "the wanted yaw turns with the door";
    EXPECT_NEAR(kDoorAt.x - 62.0f, actor->currentOrigin.x, 0.5f);
    EXPECT_EQ(actor->currentOrigin.x, g_actors[3].physics.origin.x) << "refreshed after the push stood";
}

TEST_F(MoverPushTest, ASweepOutOfTheDoorNamesTheDoor)
{
    EXPECT_EQ("", Close(false, "getent(12) notsolid(); getent(12) solid();"));
    // From inside the slab (y 260..264) out to open space: the sweep starts
    // in the door and leaves it.
    EXPECT_EQ(door, G_TestEntityPosition(player, {-1500, 270, 100}, {-1500, 330, 100}));
    EXPECT_EQ(door, G_TestEntityPosition(player, {-1500, 270, 100}, {-1500, 270, 100}));
    EXPECT_EQ(nullptr, G_TestEntityPosition(player, {-1500, 290, 100}, {-1500, 330, 100}));
    player->client->ps.pm_type = PM_DEAD;
    EXPECT_EQ(nullptr, G_TestEntityPosition(player, {-1500, 270, 100}, {-1500, 270, 100})) << "the dead pass";
}

TEST_F(MoverPushTest, AMissileOnATurningMoverTurnsItsFlight)
{
    GameEntity *missile = nullptr;
    EXPECT_EQ("", Body("getent(12) rotateyaw(90, 1);", [&] {
        door = &Door(12, kDoorAt);
        missile = &g_entities[41];
        missile->inUse = 1;
        missile->s.eType = ET_MISSILE;
        missile->contents = 0x80;
        missile->mins = {-2, -2, 0};
        missile->maxs = {2, 2, 4};
        missile->s.groundEntityNum = 12;
        Place(missile, {-1500, 262, 196});
        missile->s.lerp.pos.trDelta[0] = 100;
    }));
    Frames(20);
    EXPECT_NEAR(0.0f, missile->s.lerp.pos.trDelta[0], 0.01f);
    EXPECT_NEAR(100.0f, missile->s.lerp.pos.trDelta[1], 0.01f);
    EXPECT_NEAR(90.0f, missile->currentAngles.y, 0.01f);
    EXPECT_NEAR(90.0f, missile->s.lerp.apos.trBase[1], 0.01f);
}
}   // namespace

namespace
{
// The crush of a player runs the level script's damage callback while the
// door's push goes on: it frees the item the door pushes too and spawns a
// script model far away, which takes the item's slot. The push never meets
// the newcomer.
TEST_F(MoverPushTest, TheCrushCallbackFreesTheNextPushedEntityAndItsNewcomerStaysPut)
{
    G_RegisterDvars();   // the player's damage reads its multipliers
    GameEntity *item = nullptr;
    const std::string script = std::string("f()\n{\n") + kClose +
                               "getent(12) vibrate((0, 1, 0), 0.01, 0.5, 5);\n}\n"
                               "cb(inflictor, attacker, damage, flags, mod, weapon, point, dir, hitloc, model, o)\n{\n"
                               "    if (isdefined(level.done))\n        return;\n"
                               "    level.done = 1;\n"
                               "    freeent(30);\n"
                               "    n = spawn(\"script_model\", (-1500, 0, 100));\n"
                               "    log(n getentitynumber());\n}\n";
    EXPECT_EQ("", Level(script, {"f", "cb"},
                        [&]
                        {
                            door = &Door(12, kDoorAt);
                            player = &Walker(0, kPlayerAt);
                            player->takedamage = 1;
                            player->health = 100;
                            Wall(20, -1500, 305.5f, 100);
                            item = Item({-1500, 285, 175});
                        }));
    g_scr_data.playerDamage = (int)scrvm::HandleOf("cb");
    Frames(3);
    g_scr_data.playerDamage = 0;
    EXPECT_EQ("30\n", scrvm::Summarize(scrvm::g_log)) << "the newcomer took the item's slot";
    EXPECT_TRUE(item->inUse);
    EXPECT_EQ(-1500.0f, item->currentOrigin.x);
    EXPECT_EQ(0.0f, item->currentOrigin.y) << "the door pushed the newcomer";
    EXPECT_EQ(100.0f, item->currentOrigin.z);
}
}   // namespace
