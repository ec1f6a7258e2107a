// The path nodes of sentients: the cached nearest node and its "zombiemode"
// rules, the tracked node, claims, the blocking of nodes facing a claimed
// one, repaths of unclaimed nodes, the eye, head and velocity of owners, and
// what an actor owner's enemy state hears of its sentient's enemy.
#include <gtest/gtest.h>

#include <string.h>

#include "ai/ai.h"
#include "ai/ai_actor_seams.h"
#include "core/core.h"
#include "game/g_free_seams.h"
#include "game/g_local.h"
#include "tests/support/actor_test_support.h"

namespace
{
enum
{
    PLAYER = 0,
    ACTOR = 5,
};

class SentientNodeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!Dvar_IsInitialized())
            Dvar_Init();
        if (!Dvar_FindVar("zombiemode"))
            Dvar_RegisterBool("zombiemode", false, 0, "Zombie mode");
        Dvar_SetBoolByName("zombiemode", false);
        memset(g_entities, 0, sizeof(g_entities));
        memset(g_clients, 0, sizeof(GameClient) * 2);
        memset(sentients, 0, sizeof(sentients));
        for (int i = 0; i < MAX_GENTITIES; ++i)
            g_entities[i].s.number = i;
        Path_ClearStandinNodes();
        actortest::ClearActors();
        Actor_SeamLogClear();
        level.time = 1000;
    }
    void TearDown() override
    {
        Path_ClearStandinNodes();
        actortest::ClearActors();
        memset(g_entities, 0, sizeof(g_entities));
        memset(g_clients, 0, sizeof(GameClient) * 2);
        level.time = 0;
        Dvar_SetBoolByName("zombiemode", false);
    }
    // The sentient of a player (entity 0) or an actor (entity 5, actor slot 5).
    Sentient *Owner(int n, const Vec3 &origin, int team = SENTIENT_TEAM_ALLIES)
    {
        GameEntity &ent = g_entities[n];
        ent.inUse = 1;
        if (n != ACTOR)
            ent.client = &g_clients[n];
        ent.currentOrigin = origin;
        Sentient *s = &sentients[n == ACTOR ? 1 : 0];
        s->ent = &ent;
        s->team = team;
        s->inUse = 1;
        ent.sentient = s;
        if (n == ACTOR)
            actortest::MakeActor(n, &ent, s);
        return s;
    }
    static PathNode *Node(const Vec3 &origin, bool reachable = true, int flags = 0, float yaw = 0, int type = 2)
    {
        PathNodeStandin n = {};
        n.origin = origin;
        n.reachable = reachable;
        n.flags = flags;
        n.yaw = yaw;
        n.type = type;
        return Path_AddStandinNode(n);
    }
    Sentient sentients[2];
};

TEST_F(SentientNodeTest, TheNearestNodeIsSearchedOnceAndCached)
{
    Sentient *s = Owner(PLAYER, {0, 0, 0});
    EXPECT_EQ(nullptr, Sentient_NearestNode(s)) << "no nodes placed: nothing found";
    EXPECT_EQ(1, s->nearestNodeFallback);
    EXPECT_EQ(1, s->nearestNodeValid);
    EXPECT_EQ(PATH_ANY_NODE_TYPE, g_pathStandinCalls.nearestTypeFilter);
    EXPECT_FLOAT_EQ(64.0f, g_pathStandinCalls.nearestHeight);
    EXPECT_FLOAT_EQ(192.0f, g_pathStandinCalls.nearestRadius);

    PathNode *node = Node({100, 0, 0});
    s->nearestNodeValid = 0;
    s->ent->currentOrigin = {10, 0, 0};
    EXPECT_EQ(node, Sentient_NearestNode(s));
    EXPECT_EQ(0, s->nearestNodeFallback);
    EXPECT_FLOAT_EQ(10.0f, s->nearestNodePos.x);
    const int searches = g_pathStandinCalls.nearestSearches;
    s->ent->currentOrigin = {-500, 0, 0};
    EXPECT_EQ(node, Sentient_NearestNode(s)) << "a valid cache holds wherever the owner went";
    EXPECT_EQ(searches, g_pathStandinCalls.nearestSearches);
}

TEST_F(SentientNodeTest, WithoutABestNodeTheNearestCandidateStandsIn)
{
    Node({150, 0, 0}, false);
    PathNode *near = Node({-50, 0, 30}, false);
    Node({60, 0, 100}, false);   // above the height of the search: not a candidate
    Sentient *s = Owner(ACTOR, {0, 0, 0});
    EXPECT_EQ(near, Sentient_NearestNode(s));
    EXPECT_EQ(1, s->nearestNodeFallback);

    // The caller's own filters, without the cache.
    s->nearestNodeValid = 0;
    EXPECT_EQ(nullptr, Sentient_NearestNodeFiltered(s, 1 << 3, 64, 192)) << "no node of type 3";
    PathNode *high = Sentient_NearestNodeFiltered(s, PATH_ANY_NODE_TYPE, 128, 192);
    EXPECT_EQ(near, high) << "-50 is nearer than the one 100 up";
    EXPECT_FLOAT_EQ(128.0f, g_pathStandinCalls.nearestHeight);
    EXPECT_EQ(0, s->nearestNodeValid);
}

// "zombiemode": a player's cache lasts while it stays within 50 units, and
// an actor with nothing near looks again 512 units round.
TEST_F(SentientNodeTest, ZombieModeRules)
{
    const struct
    {
        const char *name;
        bool zombie;
        int owner;
        float moved;
        bool searchedAgain;
    } cases[] = {
        {"player moved 60, zombie mode", true, PLAYER, 60, true},
        {"player moved 49, zombie mode", true, PLAYER, 49, false},
        {"player moved 60, normal mode", false, PLAYER, 60, false},
        {"actor moved 60, zombie mode", true, ACTOR, 60, false},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.name);
        Path_ClearStandinNodes();
        Node({0, 100, 0});
        Dvar_SetBoolByName("zombiemode", c.zombie);
        Sentient *s = Owner(c.owner, {0, 0, 0});
        s->nearestNodeValid = 0;
        ASSERT_NE(nullptr, Sentient_NearestNode(s));
        s->ent->currentOrigin = {c.moved, 0, 0};
        Sentient_NearestNode(s);
        EXPECT_EQ(c.searchedAgain ? 2 : 1, g_pathStandinCalls.nearestSearches);
        EXPECT_FLOAT_EQ(c.searchedAgain ? c.moved : 0.0f, s->nearestNodePos.x);
    }

    Path_ClearStandinNodes();
    PathNode *far = Node({400, 0, 0});
    Dvar_SetBoolByName("zombiemode", true);
    Sentient *actor = Owner(ACTOR, {0, 0, 0});
    actor->nearestNodeValid = 0;
    EXPECT_EQ(far, Sentient_NearestNode(actor));
    EXPECT_FLOAT_EQ(512.0f, g_pathStandinCalls.nearestRadius);
    EXPECT_EQ(0, actor->nearestNodeFallback);
    Sentient *player = Owner(PLAYER, {0, 0, 0});
    player->nearestNodeValid = 0;
    EXPECT_EQ(nullptr, Sentient_NearestNode(player)) << "players get no second search";
    EXPECT_FLOAT_EQ(192.0f, g_pathStandinCalls.nearestRadius);
    Dvar_SetBoolByName("zombiemode", false);
    actor->nearestNodeValid = 0;
    EXPECT_EQ(nullptr, Sentient_NearestNode(actor));
}

TEST_F(SentientNodeTest, TheTrackedNodeMovesOncePerLevelTime)
{
    PathNode *a = Node({0, 0, 0});
    PathNode *b = Node({300, 0, 0});
    Sentient *s = Owner(PLAYER, {10, 0, 0});
    Sentient_UpdateTrackedNode(s);
    EXPECT_EQ(a, s->trackedNode);
    EXPECT_EQ(1000, s->trackedNodeTime);
    s->ent->currentOrigin = {290, 0, 0};
    Sentient_UpdateTrackedNode(s);
    EXPECT_EQ(a, s->trackedNode) << "once a level time";
    EXPECT_EQ(1, g_pathStandinCalls.positionSearches);
    level.time += 50;
    Sentient_UpdateTrackedNode(s);
    EXPECT_EQ(b, s->trackedNode);
    EXPECT_EQ(a, g_pathStandinCalls.positionStart) << "searched from the last node";
    level.time += 50;
    s->ent->currentOrigin = {2000, 0, 0};
    Sentient_UpdateTrackedNode(s);
    EXPECT_EQ(b, s->trackedNode) << "nothing found keeps the last node";
    EXPECT_EQ(1100, s->trackedNodeTime);
}

TEST_F(SentientNodeTest, ClaimsRelinquishTheOldNodeAndHonourHolds)
{
    PathNode *first = Node({0, 0, 0});
    PathNode *held = Node({50, 0, 0}, true, 0x40);
    Sentient *s = Owner(ACTOR, {0, 0, 0});

    Sentient_ClaimNode(first, s);
    EXPECT_EQ(first, s->node);
    EXPECT_EQ(1, g_pathStandinCalls.requestedClaims);
    EXPECT_EQ(0, g_pathStandinCalls.relinquishes);
    Sentient_ClaimNode(first, s);
    EXPECT_EQ(1, g_pathStandinCalls.requestedClaims) << "already its node: nothing";

    Path_GetStandinNode(held)->holdTime = level.time + 1;
    Sentient_ClaimNode(held, s);
    EXPECT_EQ(held, s->node);
    EXPECT_EQ(first, s->prevnode);
    EXPECT_EQ(1, g_pathStandinCalls.directClaims) << "a held node while its hold lasts";
    EXPECT_EQ(1, g_pathStandinCalls.relinquishes);
    EXPECT_EQ(0, g_pathStandinCalls.relinquishMilliseconds);
    EXPECT_EQ(0, Path_NodeClaimWord(first));

    Sentient_ClaimNode(first, s);
    Path_GetStandinNode(held)->holdTime = level.time;
    Sentient_ClaimNode(held, s);
    EXPECT_EQ(1, g_pathStandinCalls.directClaims) << "the hold has passed: the regular claim";
    EXPECT_EQ(3, g_pathStandinCalls.requestedClaims);

    Sentient_ClaimNode(nullptr, s);
    EXPECT_EQ(nullptr, s->node);
    EXPECT_EQ(held, s->prevnode);
    EXPECT_EQ(0, Path_NodeClaimWord(held));
}

TEST_F(SentientNodeTest, NodesFacingTheClaimedOneFromBehindAreBlockedForTheTeam)
{
    Sentient *s = Owner(ACTOR, {0, 0, 0}, SENTIENT_TEAM_AXIS);
    PathNode *claimed = Node({0, 0, 0}, true, 0x8000, 0);
    PathNode *facing = Node({40, 0, 0}, true, 0x8000, 180);
    Node({40, -10, 0}, true, 0x8000, 180);   // no team time
    PathNode *notCover = Node({40, 5, 0}, true, 0, 180);
    PathNode *turnedAway = Node({40, 10, 0}, true, 0x8000, 0);
    PathNode *beside = Node({0, 40, 0}, true, 0x8000, 270);   // faces it, but not from behind
    PathNode *far = Node({90, 0, 0}, true, 0x8000, 180);
    for (PathNode *n : {claimed, facing, notCover, turnedAway, beside, far})
        Path_GetStandinNode(n)->teamTime = 1;
    Sentient_ClaimNode(claimed, s);

    s->nextNodeCheckTime = level.time + 1;
    Sentient_UpdateNodeBlocking(s);
    EXPECT_EQ(0, g_pathStandinCalls.radiusSearches) << "not its time yet";
    level.time += 1;
    Sentient_UpdateNodeBlocking(s);
    EXPECT_EQ(level.time + 4950, s->nextNodeCheckTime);
    EXPECT_FLOAT_EQ(80.0f, g_pathStandinCalls.radiusRadius);
    EXPECT_FLOAT_EQ(80.0f, g_pathStandinCalls.radiusHeight);
    EXPECT_EQ(0x41FFC, g_pathStandinCalls.radiusTypeMask);
    EXPECT_EQ(64, g_pathStandinCalls.radiusCapacity);
    ASSERT_EQ(1, g_pathStandinCalls.blockCount);
    EXPECT_EQ(facing, g_pathStandinCalls.blocks[0].node);
    EXPECT_EQ(SENTIENT_TEAM_AXIS, g_pathStandinCalls.blocks[0].team);
    EXPECT_EQ(5000, g_pathStandinCalls.blocks[0].milliseconds);

    // A claimed node without the bit blocks nothing.
    Path_GetStandinNode(claimed)->flags = 0;
    level.time += 4950;
    Sentient_UpdateNodeBlocking(s);
    EXPECT_EQ(1, g_pathStandinCalls.radiusSearches);
    EXPECT_EQ(level.time + 4950, s->nextNodeCheckTime);
}

// Repaths come on the sentient's turn; a nearest node that nobody claims
// asks for one.
TEST_F(SentientNodeTest, AnUnclaimedNearestNodeAsksForARepathOnItsTurn)
{
    Sentient *s = Owner(ACTOR, {0, 0, 0});
    PathNode *node = Node({0, 0, 0});
    s->nearestNode = node;
    level.time = 750;   // 5 * 50 + 750 = 1000
    EXPECT_TRUE(Sentient_ShouldRepath(s, false)) << "nobody claims it";
    Sentient other = {};
    Path_ClaimNode(node, &other);
    EXPECT_FALSE(Sentient_ShouldRepath(s, false));
    level.time = 760;
    Path_RelinquishNode(&other, 0);
    EXPECT_FALSE(Sentient_ShouldRepath(s, false)) << "not its turn";
}

TEST_F(SentientNodeTest, ADissociatedSentientGivesUpItsNodeAtOnce)
{
    Sentient_InitPool();
    Sentient *s = Sentient_Alloc();
    ASSERT_NE(nullptr, s);
    PathNode *node = Node({0, 0, 0});
    Path_ClaimNode(node, s);
    Sentient_Dissociate(s);
    EXPECT_EQ(nullptr, s->node);
    EXPECT_EQ(0, Path_NodeClaimWord(node));
    EXPECT_EQ(1, g_pathStandinCalls.relinquishes);
    EXPECT_EQ(0, g_pathStandinCalls.relinquishMilliseconds);
    s->inUse = 0;
    G_SetSentientPool(nullptr, 0);
}

TEST_F(SentientNodeTest, EyeHeadAndVelocityOfActorsAndPlayers)
{
    Sentient *actor = Owner(ACTOR, {0, 0, 0});
    g_entities[ACTOR].maxs = {15, 15, 60};
    Actor &a = g_actors[ACTOR];
    a.eye.position = {1, 2, 3};
    a.physics.velocity = {7, 8, 9};
    Vec3 out;
    Sentient_GetHeadPosition(actor, &out);
    EXPECT_FLOAT_EQ(3.0f, out.z) << "the head is the cached eye";
    Sentient_GetEyePosition(actor, &out);
    EXPECT_FLOAT_EQ(54.0f, out.z) << "the eye is refreshed first";
    Sentient_GetVelocity(actor, &out);
    EXPECT_FLOAT_EQ(8.0f, out.y);

    Sentient *player = Owner(PLAYER, {0, 0, 0});
    PlayerState &ps = g_clients[PLAYER].ps;
    ps.origin[0] = 10;
    ps.origin[2] = 20;
    ps.viewHeightCurrent = 60;
    ps.velocity[1] = -30;
    Sentient_GetEyePosition(player, &out);
    EXPECT_FLOAT_EQ(80.0f, out.z);
    Sentient_GetHeadPosition(player, &out);
    EXPECT_FLOAT_EQ(10.0f, out.x);
    EXPECT_FLOAT_EQ(80.0f, out.z);
    Sentient_GetVelocity(player, &out);
    EXPECT_FLOAT_EQ(-30.0f, out.y);
}
// An actor's enemy state starts over with each new enemy; one that tracks
// its enemy's eye aims at the new enemy's eye; the AI hears once that an
// enemy was held for a second.
TEST_F(SentientNodeTest, AnActorOwnerFollowsItsSentientsEnemy)
{
    EntHandle_Init();
    EntHandle_ClearSentientLists();
    Sentient *self = Owner(ACTOR, {0, 0, 0}, SENTIENT_TEAM_AXIS);
    Sentient *player = Owner(PLAYER, {0, 0, 0});
    g_clients[PLAYER].ps.origin[2] = 5;
    g_clients[PLAYER].ps.viewHeightCurrent = 60;
    GameEntity *crate = &g_entities[30];
    crate->inUse = 1;
    const ActorSeamCalls &a = g_actorSeamCalls;

    Sentient_SetEnemy(self, player->ent, false);
    EXPECT_EQ(1, a.enemyResets);
    level.time += 1000;
    Sentient_SetEnemy(self, player->ent, true);
    ASSERT_EQ(1, a.sentientEvents) << "held for a second";
    EXPECT_EQ(self, a.lastEventSentient);
    EXPECT_EQ(4, a.lastEventKind);
    EXPECT_EQ(1, a.enemyResets) << "the same enemy: nothing starts over";
    Sentient_SetEnemy(self, crate, true);
    EXPECT_EQ(1, a.sentientEvents) << "already told";
    EXPECT_EQ(2, a.enemyResets);

    Sentient_SetEnemy(self, player->ent, false);
    Sentient_SetEnemy(self, crate, true);
    EXPECT_EQ(2, a.sentientEvents) << "an enemy dropped before its second is told too";
    EntHandle_SetEnt(&self->enemy, nullptr);
}

TEST_F(SentientNodeTest, ADissociatedSentientLeavesTheActorsThatFacedIt)
{
    EntHandle_Init();
    EntHandle_ClearSentientLists();
    Sentient_InitPool();
    Sentient *self = Sentient_Alloc();
    Sentient *player = Sentient_Alloc();
    ASSERT_TRUE(self && player);
    GameEntity *actorEnt = &g_entities[ACTOR];
    actorEnt->inUse = 1;
    actorEnt->sentient = self;
    actortest::MakeActor(ACTOR, actorEnt, self);
    GameEntity *playerEnt = &g_entities[PLAYER];
    playerEnt->inUse = 1;
    playerEnt->client = &g_clients[PLAYER];
    playerEnt->sentient = player;
    player->ent = playerEnt;
    const ActorSeamCalls &a = g_actorSeamCalls;
    Sentient_SetEnemy(self, playerEnt, false);
    g_actors[ACTOR].sentientInfo[player - g_sentients].lastKnownTime = 500;

    Sentient_Dissociate(player);
    EXPECT_EQ(0, g_actors[ACTOR].sentientInfo[player - g_sentients].lastKnownTime) << "forgotten";
    EXPECT_EQ(nullptr, EntHandle_GetEnt(&self->enemy)) << "its enemy went away";
    const int resets = a.enemyResets;
    EntHandle_SetEnt(&self->enemy, playerEnt);
    Sentient_Dissociate(self);
    EXPECT_EQ(resets + 1, a.enemyResets);
    EXPECT_EQ(nullptr, EntHandle_GetEnt(&self->enemy));
    self->inUse = player->inUse = 0;
    G_SetSentientPool(nullptr, 0);
}
}   // namespace
