// A player's eye on foot, on a turret and in a vehicle, and keeping players
// and friendly actors apart: the push, the 20-second rule, the actor's push
// handle and the node an actor gives up to a player standing still.
#include "tests/support/weapon_table.h"
#include "tests/animation/dobj_test_support.h"
#include "tests/collision/cm_test_support.h"

#include <math.h>
#include <string.h>

#include "ai/ai.h"
#include "core/com_dobj.h"
#include "game/g_local.h"
#include "game/g_taglink.h"
#include "tests/ai/path_graph_fixture.h"
#include "tests/script/scr_test_support.h"
#include "tests/support/actor_test_support.h"
#include "tests/support/test_errors.h"

namespace
{
// Indexes into the game's global arrays. PLAYER serves for both g_entities and g_clients, while
// the actor has two numbers: its entity is g_entities[20] and its record g_actors[3].
enum
{
    PLAYER = 0,
    ACTOR_ENT = 20,
    ACTOR_SLOT = 3,
    VEHICLE = 40,
    VEHICLE_WEAPON = 7,
};

// Stands in for the model loader's file read and reports that there is no file, so a test sees
// only the models it builds in its ModelStore.
int NoModelFile(const char *, void **buffer)
{
    *buffer = nullptr;
    return -1;
}
void NoFileToFree(void *) {}

// Works on a PlayerState of its own that belongs to no client, so each test sets just the fields
// the eye depends on; the rest stay zero from SetUp.
class PlayerViewOriginTest : public cmtest::CollisionTest
{
protected:
    void SetUp() override
    {
        CollisionTest::SetUp();
        ScrTest_ResetInstance(SCRIPTINSTANCE_SERVER);
        // The bone lookups below go through scr_const.tag_player, so the constant strings are made
        // again after the script instance is reset.
        Scr_CreateConstStrings();
        MT_InitArena(SCRIPTINSTANCE_SERVER);
        Com_InitDObjs();
        XModel_SetFileHooks(NoModelFile, NoFileToFree);
        weapontest::ResetTestWeaponTable();
        memset(g_entities, 0, sizeof(g_entities));
        // The memset leaves 0 as the number of every entity, so each one gets its index back.
        for (int i = 0; i < MAX_GENTITIES; ++i)
            g_entities[i].s.number = i;
        memset(&ps, 0, sizeof(ps));
    }
    void TearDown() override
    {
        Com_InitDObjs();
        DObjShutdown();
        XModel_SetFileHooks(nullptr, nullptr);
        weapontest::ResetTestWeaponTable();
        memset(g_entities, 0, sizeof(g_entities));
        CollisionTest::TearDown();
    }
    Vec3 ViewOrigin()
    {
        // The eye starts at -1 on each axis, so a call that writes nothing cannot pass for an eye
        // at zero.
        Vec3 out = {-1, -1, -1};
        G_GetPlayerViewOrigin(&ps, &out.x);
        return out;
    }
    PlayerState ps;
    modeltest::ModelStore store;
};

TEST_F(PlayerViewOriginTest, OnFootTheEyeIsTheViewHeightUpAndLeansSideways)
{
    ps.origin[0] = 10;
    ps.origin[1] = 20;
    ps.origin[2] = 30;
    ps.viewHeightCurrent = 60;
    // At yaw 90 the player looks along +y and his right is +x, so the lean below shows in x and
    // leaves y at 20.
    ps.viewangles[1] = 90;
    Vec3 eye = ViewOrigin();
    EXPECT_FLOAT_EQ(10.0f, eye.x);
    EXPECT_FLOAT_EQ(20.0f, eye.y);
    EXPECT_FLOAT_EQ(90.0f, eye.z);

    // Half a lean: 20 * 0.75 units to the right, rolled 12 degrees.
    ps.leanf = 0.5f;
    eye = ViewOrigin();
    const float roll = 12.0f * COM_DEG2RAD;
    // The roll tips the 15 units sideways: 15 * cos 12 is about 14.67 along x and 15 * sin 12
    // about 3.12 down, an eye near (24.67, 20, 86.88).
    EXPECT_NEAR(10.0f + 15.0f * cosf(roll), eye.x, 1e-3f);
    EXPECT_NEAR(20.0f, eye.y, 1e-3f);
    EXPECT_NEAR(90.0f - 15.0f * sinf(roll), eye.z, 1e-3f);

    // A passenger seat is not the driver's view.
    ps.eFlags = 0x4000;
    // With vehiclePos 0 the same flag takes the vehicle's tag, as in the vehicle test below.
    // Position 1 falls back to the height on foot, 30 + 60 = 90, though no vehicle exists here.
    ps.vehiclePos = 1;
    ps.leanf = 0;
    EXPECT_FLOAT_EQ(90.0f, ViewOrigin().z);
}

// Entity 40 has no model object here, so the tag cannot be found; the call then drops the level
// with an error instead of returning some eye position.
TEST_F(PlayerViewOriginTest, ATurretWithoutItsTagIsTheMissingTagError)
{
    ps.eFlags = 0x100;
    ps.viewlocked_entNum = VEHICLE;
    const testerrors::Raised raised = testerrors::RaiseOf([&] { ViewOrigin(); });
    EXPECT_EQ(ERR_DROP, raised.code);
    EXPECT_EQ("Missing tag [tag_player] on entity [40]\n", raised.message);
}

// Goes through three stages: a vehicle with no model object, one whose model lacks the bone, and
// one that has it. The first two must end in the same error.
TEST_F(PlayerViewOriginTest, AVehicleGivesItsPlayerTagAndTheWeaponsViewOffset)
{
    ps.eFlags = 0x4000;
    ps.viewlocked_entNum = VEHICLE;
    ps.viewHeightCurrent = 8;
    testerrors::Raised raised = testerrors::RaiseOf([&] { ViewOrigin(); });
    EXPECT_EQ(ERR_DROP, raised.code);
    EXPECT_EQ("G_GetPlayerViewOrigin: Couldn't find [tag_player] on vehicle\n", raised.message);

    XModel *model = store.Make("jeep", {{"tag_origin", -1, {}, 0}, {"tag_body", 0, {0, 0, 10}, 0}});
    ASSERT_NE(nullptr, Com_ServerDObjCreate(VEHICLE, &model, 1, nullptr));
    raised = testerrors::RaiseOf([&] { ViewOrigin(); });
    EXPECT_EQ("G_GetPlayerViewOrigin: Couldn't find [tag_player] on vehicle\n", raised.message) << "no such bone";

    // Starts the server's model objects over, so that the same entity number can take the second
    // model.
    Com_InitDObjs();
    model = store.Make("jeep2", {{"tag_origin", -1, {}, 0}, {"tag_player", 0, {0, 0, 10}, 0}});
    ASSERT_NE(nullptr, Com_ServerDObjCreate(VEHICLE, &model, 1, nullptr));
    GameEntity *vehicle = &g_entities[VEHICLE];
    vehicle->s.weapon = VEHICLE_WEAPON;
    WeaponDef &weapon = weapontest::testWeaponDefs[VEHICLE_WEAPON];
    // The offset is a blend of the prone and ducked sets. Halfway, that is (1 + 5) / 2 = 3
    // forward, (2 + 6) / 2 = 4 sideways and (3 + 7) / 2 = 5 up; at 0.5 the result is the same
    // whichever set the blend starts from.
    weapon.proneOfsF = 1;
    weapon.proneOfsR = 2;
    weapon.proneOfsU = 3;
    weapon.duckedOfsF = 5;
    weapon.duckedOfsR = 6;
    weapon.duckedOfsU = 7;
    ps.fWeaponPosFrac = 0.5f;   // offset (3, 4, 5)
    ps.viewangles[1] = 90;      // looking along +y
    Vec3 eye;
    raised = testerrors::RaiseOf([&] { eye = ViewOrigin(); });
    ASSERT_EQ(-1, raised.code) << raised.message;

    uint8_t bone = DOBJ_BONE_UNKNOWN;
    ASSERT_TRUE(DObjGetBoneIndex(Com_GetServerDObj(VEHICLE), scr_const.tag_player, &bone));
    Matrix43 tag;
    G_DObjGetWorldBoneMatrix(vehicle, bone, &tag);
    // Height and side offset follow the tag's own axes, 8 + 5 = 13 along tag[2] and 4 along
    // tag[1], but the 3 forward follows the player's view, which is +y in the world. For an
    // unturned vehicle at the world origin with its bone at (0, 0, 10) that is (0, 7, 23).
    const Vec3 expected = {tag[3].x + tag[2].x * (8 + 5) + tag[1].x * 4,
                           tag[3].y + tag[2].y * (8 + 5) + tag[1].y * 4 + 3,
                           tag[3].z + tag[2].z * (8 + 5) + tag[1].z * 4};
    EXPECT_NEAR(expected.x, eye.x, 1e-3f);
    EXPECT_NEAR(expected.y, eye.y, 1e-3f);
    EXPECT_NEAR(expected.z, eye.z, 1e-3f);
}

// One player and one actor on the same team, with no collision world. Distances come straight from
// the currentOrigin values a test sets, and the player stands at zero unless moved.
class PushAwayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        memset(g_entities, 0, sizeof(g_entities));
        memset(g_clients, 0, sizeof(GameClient) * 2);
        for (int i = 0; i < MAX_GENTITIES; ++i)
            g_entities[i].s.number = i;
        EntHandle_Init();
        actortest::ClearActors();
        path_test::Begin();
        // Must be over 500 ms past the zeroed lastBumpTime, so that the first touch counts as the
        // start of a new run.
        level.time = 1000;
        player = &g_entities[PLAYER];
        player->inUse = 1;
        player->client = &g_clients[PLAYER];
        player->sentient = &playerSentient;
        playerSentient = Sentient{};
        playerSentient.ent = player;
        playerSentient.team = SENTIENT_TEAM_ALLIES;
        actor = &g_entities[ACTOR_ENT];
        actor->inUse = 1;
        actor->contents = 0x4000;
        actor->sentient = &actorSentient;
        actorSentient = Sentient{};
        actortest::MakeActor(ACTOR_SLOT, actor, &actorSentient);
        actorSentient.team = SENTIENT_TEAM_ALLIES;
        Record().moveFlags = ACTOR_FLAG_AVOID_PLAYER;
    }
    void TearDown() override
    {
        actortest::ClearActors();
        path_test::Begin();
        memset(g_entities, 0, sizeof(g_entities));
        memset(g_clients, 0, sizeof(GameClient) * 2);
        level.time = 0;
    }
    static Actor &Record() { return g_actors[ACTOR_SLOT]; }
    static GameEntity *PushEnt() { return Actor_GetPushEntity(&Record()); }
    float *Velocity() { return player->client->ps.velocity; }
    // A touch after the velocity was cleared: whether it pushed.
    bool Touch()
    {
        // Only the horizontal speed is cleared and looked at, because the push leaves the vertical
        // speed alone.
        Velocity()[0] = Velocity()[1] = 0;
        G_PlayerTouch(player, actor, 1);
        return Velocity()[0] != 0 || Velocity()[1] != 0;
    }
    GameEntity *player = nullptr;
    GameEntity *actor = nullptr;
    // Pool sentients: only these own path nodes.
    Sentient &playerSentient = g_sentients[0];
    Sentient &actorSentient = g_sentients[1];
};

TEST_F(PushAwayTest, APlayerCloseToAnActorIsPushedStraightAway)
{
    // The 50 units of height do not count: in the plane the actor is 10 away on the -x side, so
    // the push goes along +x.
    actor->currentOrigin = {-10, 0, 50};
    player->client->ps.velocity[2] = -7;
    EXPECT_EQ(1, G_PushAwayFromActor(player, actor));
    EXPECT_FLOAT_EQ(400.0f, Velocity()[0]) << "(30 - 10) * 20";
    EXPECT_FLOAT_EQ(0.0f, Velocity()[1]);
    EXPECT_FLOAT_EQ(-7.0f, Velocity()[2]) << "the fall goes on";

    // 18 and 24 make exactly 30 in the plane, so the limit itself no longer pushes.
    actor->currentOrigin = {18, 24, 0};   // 30 away
    Velocity()[0] = 0;
    EXPECT_EQ(0, G_PushAwayFromActor(player, actor));
    EXPECT_FLOAT_EQ(0.0f, Velocity()[0]);

    // At 10 units this place would give a speed of 400, so a zero below can only come from the
    // refusal under test.
    actor->currentOrigin = {-10, 0, 0};
    const struct
    {
        const char *name;
        int contents;
        int eFlags;
        bool linked;
    } refused[] = {
        {"a body of other contents", 0x1, 0, false},
        {"a player on a turret", 0x4000, 0x100, false},
        {"a linked player", 0x8000, 0, true},
    };
    TagLinkInfo link = {};
    for (const auto &c : refused)
    {
        SCOPED_TRACE(c.name);
        actor->contents = c.contents;
        player->client->ps.eFlags = c.eFlags;
        player->tagInfo = c.linked ? &link : nullptr;
        Velocity()[0] = 0;
        EXPECT_EQ(0, G_PushAwayFromActor(player, actor));
        EXPECT_FLOAT_EQ(0.0f, Velocity()[0]);
    }
    // The link is a local of this test, so the player must not keep pointing at it.
    player->tagInfo = nullptr;
}

// Touching without a break of 500 ms for 20 s: the player may stay.
TEST_F(PushAwayTest, AfterTwentySecondsOfTouchingThePlayerIsNoLongerPushed)
{
    // At 40 units the touch is too far to push, yet it still starts the run of touches at 1000.
    actor->currentOrigin = {40, 0, 0};
    EXPECT_FALSE(Touch());
    EXPECT_EQ(1000, player->client->bumpStartTime);
    actor->currentOrigin = {10, 0, 0};
    int lastPush = 0;
    // Steps of 50 ms never make a break. The run began at 1000, so 20950 is the last time under
    // 20000 ms and the touch at 21000 no longer pushes.
    for (level.time = 1050; level.time <= 23000; level.time += 50)
        if (Touch())
            lastPush = level.time;
    EXPECT_EQ(20950, lastPush);
    EXPECT_EQ(1000, player->client->bumpStartTime);
    EXPECT_EQ(23000, player->client->lastBumpTime);

    actor->currentOrigin = {40, 0, 0};
    level.time += 50;
    EXPECT_FALSE(Touch());
    EXPECT_EQ(1000, player->client->bumpStartTime) << "still let stay, wherever the actor is";
    // The loop left the time at 23050, the touch above came at 23100 and this one comes at 23600:
    // a gap of exactly 500 ms already counts as a break.
    level.time += 500;   // a break
    EXPECT_FALSE(Touch());
    EXPECT_EQ(level.time, player->client->bumpStartTime) << "apart after a break: a new run starts";
    actor->currentOrigin = {10, 0, 0};
    level.time += 50;
    EXPECT_TRUE(Touch());
}

TEST_F(PushAwayTest, AFriendlyActorThatAvoidsPlayersTakesThePlayerAsItsPush)
{
    // At 100 units the player is out of reach of the velocity push, so only the actor's push
    // handle can change.
    actor->currentOrigin = {100, 0, 0};
    const struct
    {
        const char *name;
        int dontAvoid;
        uint32_t flags;
        int aiState;
        bool pushSet;
        int playerTeam;
        int actorTeam;
        bool expected;
    } cases[] = {
        {"friendly", 0, ACTOR_FLAG_AVOID_PLAYER, 0, false, SENTIENT_TEAM_ALLIES, SENTIENT_TEAM_ALLIES, true},
        {"dontavoidplayer", 1, ACTOR_FLAG_AVOID_PLAYER, 0, false, SENTIENT_TEAM_ALLIES, SENTIENT_TEAM_ALLIES, false},
        {"not avoiding", 0, 0, 0, false, SENTIENT_TEAM_ALLIES, SENTIENT_TEAM_ALLIES, false},
        {"on a turret", 0, ACTOR_FLAG_AVOID_PLAYER, 2, false, SENTIENT_TEAM_ALLIES, SENTIENT_TEAM_ALLIES, false},
        {"already pushed", 0, ACTOR_FLAG_AVOID_PLAYER, 0, true, SENTIENT_TEAM_ALLIES, SENTIENT_TEAM_ALLIES, false},
        {"an enemy", 0, ACTOR_FLAG_AVOID_PLAYER, 0, false, SENTIENT_TEAM_ALLIES, SENTIENT_TEAM_AXIS, false},
        {"axis with axis", 0, ACTOR_FLAG_AVOID_PLAYER, 0, false, SENTIENT_TEAM_AXIS, SENTIENT_TEAM_AXIS, true},
        {"neutral player, free actor", 0, ACTOR_FLAG_AVOID_PLAYER, 0, false, SENTIENT_TEAM_NEUTRAL, SENTIENT_TEAM_FREE,
         false},
        {"neutral player, axis actor", 0, ACTOR_FLAG_AVOID_PLAYER, 0, false, SENTIENT_TEAM_NEUTRAL, SENTIENT_TEAM_AXIS,
         true},
    };
    // Stands for whoever pushed the actor earlier; the touch must leave that handle as it is, not
    // replace it with the player.
    GameEntity *other = &g_entities[ACTOR_ENT + 1];
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.name);
        Record().dontavoidplayer = c.dontAvoid;
        Record().moveFlags = c.flags;
        Record().stateStack[0] = c.aiState;
        // Set anew each round, since a handle left from the round before would make the next case
        // one of an actor already pushed.
        Actor_SetPushEntity(&Record(), c.pushSet ? other : nullptr);
        playerSentient.team = c.playerTeam;
        actorSentient.team = c.actorTeam;
        Touch();
        EXPECT_EQ(c.expected ? player : (c.pushSet ? other : nullptr), PushEnt());
    }
}

// An actor at its node gives it up to a player who stands still against it.
TEST_F(PushAwayTest, APlayerStandingStillTakesTheNodeOfTheActorAtIt)
{
    actor->currentOrigin = {100, 0, 0};
    // The node is 10 units from the actor in the plane and 79 above it, which still counts as
    // being at it.
    PathNode *node = Path_NodeAt(path_test::AddNode(NODE_PATHNODE, {110, 0, 79}));
    path_test::Finish();
    Path_RecordClaim(node, &actorSentient);
    player->currentOrigin = {70, 0, 0};
    // The player has moved 0.05 units since his last position, which counts as standing still; the
    // 0.2 used further down counts as moving.
    playerSentient.lastPosition = {70.05f, 0, 0};

    Touch();
    EXPECT_EQ(node, playerSentient.node);
    EXPECT_EQ(&playerSentient, Path_GetNodeOwner(node));
    EXPECT_EQ(nullptr, actorSentient.node) << "the actor was kicked off it";
    // The node is barred to that team until 1000 + 5000 = 6000; the array is indexed by team
    // number less one.
    EXPECT_EQ(level.time + 5000, node->invalidTime[SENTIENT_TEAM_ALLIES - 1]) << "for the actor's team";
    EXPECT_EQ(player, PushEnt());

    // A player on the move neither takes the node nor moves the actor.
    path_test::Begin();
    node = Path_NodeAt(path_test::AddNode(NODE_PATHNODE, {110, 0, 79}));
    path_test::Finish();
    playerSentient.node = nullptr;
    // The node is set on the actor directly, with no claim recorded, so it has no owner before the
    // touch and must have none after it.
    actorSentient.node = node;
    // The first half left the player in this handle; unless cleared, it would hide whether the
    // moving player sets it.
    Actor_SetPushEntity(&Record(), nullptr);
    playerSentient.lastPosition = {70.2f, 0, 0};
    Touch();
    EXPECT_EQ(nullptr, playerSentient.node);
    EXPECT_EQ(nullptr, Path_GetNodeOwner(node));
    EXPECT_EQ(nullptr, PushEnt());

    // An actor away from its node just steps aside.
    node->origin = {116, 0, 0};
    // The node now lies 16 units from the actor, which is too far to count as at it. The player's
    // positions are not set anew, so he still counts as moving, and only the node's place makes
    // the actor take the push.
    Touch();
    EXPECT_EQ(nullptr, playerSentient.node);
    EXPECT_EQ(player, PushEnt());
}
}   // namespace
