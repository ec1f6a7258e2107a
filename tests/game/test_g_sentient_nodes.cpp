// The path nodes of sentients: the cached nearest node and its "zombiemode"
// rules, the tracked node, claims, the blocking of nodes facing a claimed
// one, repaths of unclaimed nodes, the eye, head and velocity of owners, and
// what an actor owner's enemy state hears of its sentient's enemy.
#include "tests/collision/cm_world_support.h"

#include <string.h>

#include "ai/ai.h"
#include "ai/ai_actor_seams.h"
#include "core/core.h"
#include "game/client/g_client_think_standins.h"
#include "game/g_free_seams.h"
#include "game/g_local.h"
#include "tests/ai/path_graph_fixture.h"
#include "tests/support/actor_test_support.h"

namespace
{
// Each case places entities, sentients and path nodes by hand in the game's global tables, calls a
// few sentient functions and reads back the fields they leave. The fixture loads a generated
// collision world, clears those tables, starts an empty path graph and sets the clock, so a case
// starts from zeroed state. Owner joins entity, client or actor, and sentient into one body; Node
// adds to the graph and finishes it again, after which searches can run. Results depend on
// level.time and on caches inside the sentient, so a case moves the clock or clears a cache flag
// before it asks again.
enum
{
    PLAYER = 0,
    ACTOR = 5,
};

// On an open generated world, away from its floor and ramp near the
// origin: every position below is taken from kBase.
const Vec3 kBase = {1000, 0, 0};

// SetUp runs from the outside in: the collision world first, then the dvar, the zeroed tables, the
// server's view of the entities, and last the path graph, actors and clock. TearDown clears the
// same globals again, because they outlive the fixture object and would reach the next case.
class SentientNodeTest : public cmtest::WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        Load(cmtest::SizedWorld(-2048, -512, 2048, 512));
        if (!Dvar_IsInitialized())
            Dvar_Init();
        // The dvar outlives a case, so it is registered only once. The value is then set
        // separately, since a registration that is skipped would leave the value from an earlier
        // case.
        if (!Dvar_FindVar("zombiemode"))
            Dvar_RegisterBool("zombiemode", false, 0, "Zombie mode");
        Dvar_SetBoolByName("zombiemode", false);
        memset(g_entities, 0, sizeof(g_entities));
        // Only the first two clients are zeroed. That covers PLAYER; a case that used a higher
        // client slot would have to clear it itself.
        memset(g_clients, 0, sizeof(GameClient) * 2);
        memset(g_sentients, 0, sizeof(g_sentients));
        // The memset above also wiped the entity numbers, and each number must equal its index
        // again: the enemy case reads ACTOR back as the number of the entity that sent an event.
        for (int i = 0; i < MAX_GENTITIES; ++i)
            g_entities[i].s.number = i;
        SV_SetGameEntityPools(g_entities, MAX_GENTITIES, (int)sizeof(GameEntity), nullptr, 0, nullptr, 0, nullptr, 0);
        SV_ClearWorld();
        CM_SetTraceThreadSlot(0);
        path_test::Begin();
        actortest::ClearActors();
        Actor_SeamLogClear();
        // A clock other than zero tells a fresh stamp from a zeroed field: trackedNodeTime starts
        // at 0 and has to read 1000 after the first update.
        level.time = 1000;
    }
    void TearDown() override
    {
        path_test::Begin();
        actortest::ClearActors();
        CM_SetTraceThreadSlot(-1);
        SV_ClearWorld();
        memset(g_entities, 0, sizeof(g_entities));
        memset(g_clients, 0, sizeof(GameClient) * 2);
        memset(g_sentients, 0, sizeof(g_sentients));
        level.time = 0;
        Dvar_SetBoolByName("zombiemode", false);
        WorldTest::TearDown();
    }
    // Gives a world position from an offset, so At(10, 0, 0) is (1010, 0, 0). Owner, Node and Wall
    // add kBase themselves and must be given the bare offset, or it would be added twice.
    static Vec3 At(float x, float y, float z) { return Vec3Add(kBase, Vec3{x, y, z}); }
    // The sentient of a player (entity 0) or an actor (entity 5, actor slot
    // 5): pool sentients 0 and 1.
    Sentient *Owner(int n, const Vec3 &origin, int team = SENTIENT_TEAM_ALLIES)
    {
        GameEntity &ent = g_entities[n];
        ent.inUse = 1;
        if (n != ACTOR)
            ent.client = &g_clients[n];
        ent.currentOrigin = Vec3Add(kBase, origin);
        // ACTOR takes sentient 1 and any other number takes sentient 0, so two owners other than
        // ACTOR would share one sentient. A second call for the same owner moves it but clears
        // nothing, which is why cases reset nearestNodeValid by hand.
        Sentient *s = &g_sentients[n == ACTOR ? 1 : 0];
        s->ent = &ent;
        s->team = team;
        s->inUse = 1;
        ent.sentient = s;
        // This comes last because MakeActor is handed both the entity and the sentient, which are
        // joined by now.
        if (n == ACTOR)
            actortest::MakeActor(n, &ent, s);
        return s;
    }
    // A node (linked to a far anchor, node 0, unless unlinked is asked);
    // the graph is finished again after each.
    static PathNode *Node(const Vec3 &origin, bool linked = true, int flags = 0, float yaw = 0, int type = 2)
    {
        // The first node of an empty graph brings the anchor with it at index 0, so a case's own
        // nodes count from 1 in the order they are added. The anchor lies more than 1900 units
        // from kBase, beyond both the 192 and the 512 unit searches made near it.
        if (!g_path.nodeCount)
            path_test::AddNode(NODE_PATHNODE, At(-1900, 400, 0));
        const int index = path_test::AddNode(type, Vec3Add(kBase, origin), (uint16_t)flags, yaw);
        if (linked)
            path_test::LinkBoth(index, 0);
        path_test::Finish();
        // Cases keep this pointer while they add further nodes, so they rely on the nodes staying
        // where they are in memory as the graph grows.
        return Path_NodeAt(index);
    }
    // A solid box about the point: every trace toward it is blocked.
    void Wall(int n, const Vec3 &origin)
    {
        GameEntity &e = g_entities[n];
        e.inUse = 1;
        e.mins = {-8, -8, -8};
        e.maxs = {8, 8, 100};
        e.contents = 1;
        e.currentOrigin = Vec3Add(kBase, origin);
        // Linking comes after the bounds and origin are set, since it files the box in the world
        // by them. Unlinking the entity later takes the box out of the traces again.
        SV_LinkEntity(&e);
    }
};

TEST_F(SentientNodeTest, TheNearestNodeIsSearchedOnceAndCached)
{
    Sentient *s = Owner(PLAYER, {0, 0, 0});
    EXPECT_EQ(nullptr, Sentient_NearestNode(s)) << "no nodes placed: nothing found";
    EXPECT_EQ(1, s->nearestNodeFallback);
    // A search that finds nothing still marks the cache valid. Without the reset below, the node
    // added next would not be seen.
    EXPECT_EQ(1, s->nearestNodeValid);

    PathNode *node = Node({100, 0, 0});
    s->nearestNodeValid = 0;
    s->ent->currentOrigin = At(10, 0, 0);
    EXPECT_EQ(node, Sentient_NearestNode(s));
    EXPECT_EQ(0, s->nearestNodeFallback);
    // The cached position is where the owner stood at the search, 1010, and not the node's own
    // 1100. The zombie mode distance is measured from it.
    EXPECT_FLOAT_EQ(kBase.x + 10.0f, s->nearestNodePos.x);
    // With the graph emptied and the owner 600 units from where the node was, a new search could
    // not return it, so the answer can only come from the cache.
    path_test::Begin();
    s->ent->currentOrigin = At(-500, 0, 0);
    EXPECT_EQ(node, Sentient_NearestNode(s)) << "a valid cache holds wherever the owner went";

    // The search reaches 192 units horizontally.
    const struct
    {
        // The owner stands at x = 10, so 201 is 191 units away and inside the reach, while 203 is
        // 193 away and outside.
        float x;
        bool found;
    } reach[] = {{201, true}, {203, false}};
    for (const auto &c : reach)
    {
        path_test::Begin();
        PathNode *n = Node({c.x, 0, 0});
        s->ent->currentOrigin = At(10, 0, 0);
        s->nearestNodeValid = 0;
        EXPECT_EQ(c.found ? n : nullptr, Sentient_NearestNode(s)) << c.x;
    }
}

TEST_F(SentientNodeTest, WithoutABestNodeTheNearestCandidateStandsIn)
{
    Node({150, 0, 0});
    PathNode *near = Node({-50, 0, 30});
    Node({40, 0, 60});    // nearer across, but further in 3-D
    Node({0, 0, 100});    // above the search's height (64 over the point): not a candidate
    Sentient *s = Owner(ACTOR, {0, 0, 0});
    Wall(40, {0, 0, 0});   // the owner stands in solid: no node reaches it
    EXPECT_EQ(near, Sentient_NearestNode(s));
    EXPECT_EQ(1, s->nearestNodeFallback);

    // The caller's own type mask, without the cache.
    s->nearestNodeValid = 0;
    // The mask has one bit for each node type. Node places type 2 by default, so 1 << 2 accepts
    // these nodes and 1 << 3 accepts none of them.
    EXPECT_EQ(nullptr, Sentient_NearestNodeFiltered(s, 1 << 3, 192)) << "no node of type 3";
    EXPECT_EQ(near, Sentient_NearestNodeFiltered(s, 1 << 2, 192));
    // The filtered search must leave the cache flag alone, or a later plain lookup would return a
    // node chosen under another mask.
    EXPECT_EQ(0, s->nearestNodeValid);
    SV_UnlinkEntity(&g_entities[40]);
    // Index 3 is the node at (40, 0, 60): the anchor is 0 and the case's nodes follow in order.
    // With the wall gone, 40 units across beats 50, although this node is further in 3-D.
    EXPECT_EQ(Path_NodeAt(3), Sentient_NearestNodeFiltered(s, 1 << 2, 192)) << "reached: the nearest across";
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
        path_test::Begin();
        // The node stays within reach from each position used: after a move of 60 it is about 117
        // units away. A repeated search therefore succeeds, and only nearestNodePos shows whether
        // there was one.
        Node({0, 100, 0});
        Dvar_SetBoolByName("zombiemode", c.zombie);
        Sentient *s = Owner(c.owner, {0, 0, 0});
        s->nearestNodeValid = 0;
        ASSERT_NE(nullptr, Sentient_NearestNode(s));
        s->ent->currentOrigin = At(c.moved, 0, 0);
        Sentient_NearestNode(s);
        // A new search stores the new position, 1060 after a move of 60. A cache that held keeps
        // 1000.
        EXPECT_FLOAT_EQ(kBase.x + (c.searchedAgain ? c.moved : 0.0f), s->nearestNodePos.x);
    }

    path_test::Begin();
    // At 400 units the node is outside the first search of 192 and inside the second of 512, so
    // only the second can find it.
    PathNode *far = Node({400, 0, 0});
    Dvar_SetBoolByName("zombiemode", true);
    Sentient *actor = Owner(ACTOR, {0, 0, 0});
    actor->nearestNodeValid = 0;
    EXPECT_EQ(far, Sentient_NearestNode(actor)) << "the second search reaches 512";
    EXPECT_EQ(0, actor->nearestNodeFallback);
    Sentient *player = Owner(PLAYER, {0, 0, 0});
    player->nearestNodeValid = 0;
    EXPECT_EQ(nullptr, Sentient_NearestNode(player)) << "players get no second search";
    Dvar_SetBoolByName("zombiemode", false);
    actor->nearestNodeValid = 0;
    EXPECT_EQ(nullptr, Sentient_NearestNode(actor));
}

// The update is limited by level.time and not by the nearest-node cache: the case never clears
// nearestNodeValid, yet the move to b has to be noticed.
TEST_F(SentientNodeTest, TheTrackedNodeMovesOncePerLevelTime)
{
    PathNode *a = Node({0, 0, 0});
    PathNode *b = Node({300, 0, 0});
    Sentient *s = Owner(PLAYER, {10, 0, 0});
    Sentient_UpdateTrackedNode(s);
    EXPECT_EQ(a, s->trackedNode);
    EXPECT_EQ(1000, s->trackedNodeTime);
    // The owner is now 10 units from b and 290 from a, so only the unchanged level time can keep a
    // as the tracked node.
    s->ent->currentOrigin = At(290, 0, 0);
    Sentient_UpdateTrackedNode(s);
    EXPECT_EQ(a, s->trackedNode) << "once a level time";
    level.time += 50;
    Sentient_UpdateTrackedNode(s);
    EXPECT_EQ(b, s->trackedNode);
    level.time += 50;
    s->ent->currentOrigin = At(2000, 0, 0);
    Sentient_UpdateTrackedNode(s);
    EXPECT_EQ(b, s->trackedNode) << "nothing found keeps the last node";
    // The time is stamped even when the search finds nothing, so a failed search also uses up that
    // level time.
    EXPECT_EQ(1100, s->trackedNodeTime);
}

// The old node is let go with no hold; a PRIORITY node still held goes
// through the full claim (which turns a held node down), any other node is
// simply taken.
TEST_F(SentientNodeTest, ClaimsRelinquishTheOldNodeAndHonourHolds)
{
    PathNode *first = Node({0, 0, 0});
    PathNode *held = Node({50, 0, 0}, true, PNF_PRIORITY);
    Sentient *s = Owner(ACTOR, {0, 0, 0});

    Sentient_ClaimNode(first, s);
    EXPECT_EQ(first, s->node);
    // A claimed node shows it in two places, the held mark in freeTime and its owner. Cases below
    // set the mark alone to make a node that is held by nobody.
    EXPECT_EQ(PATH_FREE_TIME_HELD, first->freeTime);
    EXPECT_EQ(s, Path_GetNodeOwner(first));
    Sentient_ClaimNode(first, s);
    EXPECT_EQ(first, s->node) << "already its node: nothing";

    // The bound is inclusive: a freeTime equal to level.time no longer holds the node, so the
    // claim goes through.
    held->freeTime = level.time;   // reserved until now
    Sentient_ClaimNode(held, s);
    EXPECT_EQ(held, s->node);
    EXPECT_EQ(first, s->prevnode);
    EXPECT_EQ(0, first->freeTime) << "given up with no hold";
    EXPECT_EQ(nullptr, Path_GetNodeOwner(first));

    Sentient_ClaimNode(first, s);
    held->freeTime = PATH_FREE_TIME_HELD;   // held with no owner: the full claim turns it down
    Sentient_ClaimNode(held, s);
    // The old node is let go before the new one is asked for. When the full claim is turned down
    // the sentient is left with no node at all, and first is remembered as prevnode.
    EXPECT_EQ(nullptr, s->node);
    EXPECT_EQ(first, s->prevnode);
    first->freeTime = PATH_FREE_TIME_HELD;   // any other node is taken however it is held
    Sentient_ClaimNode(first, s);
    EXPECT_EQ(first, s->node);
    // Claiming null is the way to give up a node: the node becomes free at once and is kept in
    // prevnode.
    Sentient_ClaimNode(nullptr, s);
    EXPECT_EQ(nullptr, s->node);
    EXPECT_EQ(first, s->prevnode);
    EXPECT_EQ(0, first->freeTime);
}

// Each node that must stay unblocked fails one condition, while facing meets them all: it lies 40
// units in front of the claimed node, looks back at it, has a valid angle and is not held. The
// limit on distance lies somewhere between 40 and 90 units.
TEST_F(SentientNodeTest, NodesFacingTheClaimedOneFromBehindAreBlockedForTheTeam)
{
    Sentient *s = Owner(ACTOR, {0, 0, 0}, SENTIENT_TEAM_AXIS);
    PathNode *claimed = Node({0, 0, 0}, true, PNF_ANGLE_VALID, 0);
    PathNode *facing = Node({40, 0, 0}, true, PNF_ANGLE_VALID, 180);
    PathNode *held = Node({40, -10, 0}, true, PNF_ANGLE_VALID, 180);
    PathNode *notAngled = Node({40, 5, 0}, true, 0, 180);
    PathNode *turnedAway = Node({40, 10, 0}, true, PNF_ANGLE_VALID, 0);
    PathNode *beside = Node({0, 40, 0}, true, PNF_ANGLE_VALID, 270);   // faces it, but not from behind
    PathNode *far = Node({90, 0, 0}, true, PNF_ANGLE_VALID, 180);
    PathNode *pathNode = Node({40, -5, 0}, true, PNF_ANGLE_VALID, 180, NODE_PATHNODE);   // not a cover type
    held->freeTime = PATH_FREE_TIME_HELD;
    // The next check is put just after the present time, so the block seen below can only come
    // from the claim bringing the check forward.
    s->nextNodeCheckTime = level.time + 1;
    Sentient_ClaimNode(claimed, s);   // the claim asks for the check at once
    // invalidTime has no entry for team 0, so a team's entry is its number less one.
    const int axis = SENTIENT_TEAM_AXIS - 1;
    EXPECT_EQ(level.time + 5000, facing->invalidTime[axis]);
    // Claimed at 1000, the block lasts until 6000 and the next check is due at 5950. Renewal 50 ms
    // before the end keeps the block unbroken while the node stays claimed.
    EXPECT_EQ(level.time + 4950, s->nextNodeCheckTime);
    for (PathNode *n : {claimed, held, notAngled, turnedAway, beside, far, pathNode})
        EXPECT_EQ(0, n->invalidTime[axis]) << Path_NodeIndex(n);
    EXPECT_EQ(0, facing->invalidTime[SENTIENT_TEAM_ALLIES - 1]);

    // The block is wiped by hand so that a renewal can be seen. At 1000 the update must do
    // nothing, and at 5950 it must write 10950.
    facing->invalidTime[axis] = 0;
    Sentient_UpdateNodeBlocking(s);
    EXPECT_EQ(0, facing->invalidTime[axis]) << "not its time yet";
    level.time += 4950;
    Sentient_UpdateNodeBlocking(s);
    EXPECT_EQ(level.time + 5000, facing->invalidTime[axis]);

    // A claimed node without the bit blocks nothing.
    facing->invalidTime[axis] = 0;
    claimed->spawnflags = 0;
    level.time += 4950;
    Sentient_UpdateNodeBlocking(s);
    EXPECT_EQ(0, facing->invalidTime[axis]);
    // The next check is set even when nothing was blocked, so a claimed node without an angle is
    // not examined on each update.
    EXPECT_EQ(level.time + 4950, s->nextNodeCheckTime);
}

// Repaths come on the sentient's turn; a nearest node that nobody holds
// asks for one.
TEST_F(SentientNodeTest, AnUnclaimedNearestNodeAsksForARepathOnItsTurn)
{
    Sentient *s = Owner(ACTOR, {0, 0, 0});
    PathNode *node = Node({0, 0, 0});
    s->nearestNode = node;
    level.time = 750;   // 5 * 50 + 750 = 1000
    EXPECT_TRUE(Sentient_ShouldRepath(s, false)) << "nobody claims it";
    // Sentient 2 is outside the two slots Owner hands out. It needs no entity here, because it
    // only has to hold the node.
    Sentient *other = &g_sentients[2];
    Path_ClaimNode(other, node);
    EXPECT_FALSE(Sentient_ShouldRepath(s, false));
    level.time = 760;
    // The node is free again, so only the time can refuse the repath: 5 * 50 + 760 = 1010 misses
    // the turn that 1000 hit.
    Path_RelinquishNode(other, 0);
    EXPECT_FALSE(Sentient_ShouldRepath(s, false)) << "not its turn";
}

TEST_F(SentientNodeTest, ADissociatedSentientGivesUpItsNodeAtOnce)
{
    // Sentient_Alloc needs the pool set up first. The case takes the pool away again at its end,
    // since the other cases use the table directly.
    Sentient_InitPool();
    Sentient *s = Sentient_Alloc();
    ASSERT_NE(nullptr, s);
    PathNode *node = Node({0, 0, 0});
    Path_ClaimNode(s, node);
    ASSERT_EQ(s, Path_GetNodeOwner(node));
    Sentient_Dissociate(s);
    EXPECT_EQ(nullptr, s->node);
    EXPECT_EQ(nullptr, Path_GetNodeOwner(node)) << "no hold";
    EXPECT_EQ(0, node->freeTime);
    s->inUse = 0;
    G_SetSentientPool(nullptr, 0);
}

TEST_F(SentientNodeTest, EyeHeadAndVelocityOfActorsAndPlayers)
{
    Sentient *actor = Owner(ACTOR, {0, 0, 0});
    g_entities[ACTOR].maxs = {15, 15, 60};
    g_entities[ACTOR].absmin = Vec3Add(kBase, {-15, -15, 0});
    g_entities[ACTOR].absmax = Vec3Add(kBase, {15, 15, 60});
    Actor &a = g_actors[ACTOR];
    a.eye.position = Vec3Add(kBase, {1, 2, 3});
    a.physics.velocity = {7, 8, 9};
    Vec3 out;
    // The head is read before the eye because it returns the cached position as it stands. After
    // Sentient_GetEyePosition has refreshed the cache, the 3 put in by hand would be gone.
    Sentient_GetHeadPosition(actor, &out);
    EXPECT_FLOAT_EQ(3.0f, out.z) << "the head is the cached eye";
    Sentient_GetEyePosition(actor, &out);
    EXPECT_FLOAT_EQ(64.0f, out.z) << "the eye is refreshed first (no model: 64 above the origin)";
    Sentient_GetVelocity(actor, &out);
    EXPECT_FLOAT_EQ(8.0f, out.y);

    Sentient *player = Owner(PLAYER, {0, 0, 0});
    PlayerState &ps = g_clients[PLAYER].ps;
    // A player's eye comes from its player state: 20 + 60 = 80 in height, and x = 10 where the
    // entity itself stands at x = 1000.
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
// An actor's enemy state starts over with each new enemy; one giving
// covering fire takes the new enemy's eye as its sight position; the AI
// hears once that an enemy was held for a second.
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
    G_ResetClientThinkStandins();
    const auto told = [] { return G_CountClientThinkStandinCalls("Actor_BroadcastPointEvent"); };
    Actor *actor = self->ent->actor;
    ASSERT_NE(nullptr, actor);
    // Fills three fields of the enemy state so that a reset shows. It has to run again before each
    // change of enemy that is checked, because startedOver also holds for fields that were never
    // filled.
    const auto holdEnemyState = [actor]
    {
        actor->closeToEnemy = 1;
        actor->coverCandidateCount = 3;
        actor->lastEnemySightPosValid = 1;
    };
    const auto startedOver = [actor]
    { return !actor->closeToEnemy && actor->coverCandidateCount == 0 && !actor->lastEnemySightPosValid; };

    holdEnemyState();
    Sentient_SetEnemy(self, player->ent, false);
    EXPECT_TRUE(startedOver());
    holdEnemyState();
    // The same enemy is set again exactly 1000 ms after the first time, which is enough to count
    // as held for a second.
    level.time += 1000;
    Sentient_SetEnemy(self, player->ent, true);
    ASSERT_EQ(1, told()) << "held for a second";
    const ClientThinkStandinCall *event = G_FindClientThinkStandinCall("Actor_BroadcastPointEvent");
    EXPECT_EQ(ACTOR, event->entnum);
    EXPECT_EQ(4, event->arg);
    // The teams that hear the event are passed as a bit mask, one bit for each team number.
    EXPECT_EQ(1 << SENTIENT_TEAM_AXIS, event->extra[0]) << "the sentient's own team";
    EXPECT_FALSE(startedOver()) << "the same enemy: nothing starts over";
    Sentient_SetEnemy(self, crate, true);
    EXPECT_EQ(1, told()) << "already told";
    EXPECT_TRUE(startedOver());

    actor->providecoveringfire = 1;
    Sentient_SetEnemy(self, player->ent, false);
    Vec3 eye;
    Sentient_GetEyePosition(player, &eye);
    EXPECT_EQ(1, actor->lastEnemySightPosValid) << "covering fire aims at the new enemy's eye";
    EXPECT_FLOAT_EQ(eye.z, actor->lastenemysightpos.z);
    EXPECT_FLOAT_EQ(65.0f, actor->lastenemysightpos.z);
    Sentient_SetEnemy(self, crate, true);
    EXPECT_TRUE(startedOver()) << "an enemy without a sentient has no eye to aim at";
    actor->providecoveringfire = 0;
    // Two changes of enemy lie between the count of 1 and this one, crate to player and player to
    // crate, with no time passing. Together they add one event.
    EXPECT_EQ(2, told()) << "an enemy dropped before its second is told too";
    // The enemy is let go through the handle's own function before TearDown zeroes the sentients
    // with memset.
    EntHandle_SetEnt(&self->enemy, nullptr);
}

// Dissociating is checked from both ends: first the sentient that is somebody's enemy, then the
// one that has an enemy and an actor of its own.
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
    Sentient_SetEnemy(self, playerEnt, false);
    // An actor keeps what it knows of other sentients by their slot in the pool. The 500 only has
    // to differ from the 0 that forgetting leaves.
    g_actors[ACTOR].sentientInfo[player - g_sentients].lastKnownTime = 500;

    Sentient_Dissociate(player);
    EXPECT_EQ(0, g_actors[ACTOR].sentientInfo[player - g_sentients].lastKnownTime) << "forgotten";
    EXPECT_EQ(nullptr, EntHandle_GetEnt(&self->enemy)) << "its enemy went away";
    // The first dissociation cleared this enemy, so it is set again to give the second one
    // something to drop.
    EntHandle_SetEnt(&self->enemy, playerEnt);
    g_actors[ACTOR].coverCandidateCount = 2;
    g_actors[ACTOR].lastEnemySightPosValid = 1;
    Sentient_Dissociate(self);
    EXPECT_EQ(0, g_actors[ACTOR].coverCandidateCount) << "the actor's enemy state starts over";
    EXPECT_EQ(0, g_actors[ACTOR].lastEnemySightPosValid);
    EXPECT_EQ(nullptr, EntHandle_GetEnt(&self->enemy));
    self->inUse = player->inUse = 0;
    G_SetSentientPool(nullptr, 0);
}
}   // namespace
