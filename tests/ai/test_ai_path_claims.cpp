// Node claims: who may take a node (held, released with a hold, kept from a
// team, PRIORITY nodes going to a clearly nearer teammate, overlap counts),
// the kicks of the full claim, overlap nodes, invalid marks, and the
// "node_relinquished" notify.
#include "tests/game/scr/g_scr_builtin_test_support.h"   // first: it brings the system headers

#include <string>

#include "ai/ai.h"
#include "ai/ai_path.h"
#include "tests/ai/path_graph_fixture.h"
#include "tests/support/actor_test_support.h"

namespace
{
const int kNow = 10000;

enum Who
{
    NOBODY,
    ACTOR,    // an idle actor
    MOVING,   // an actor walking
    PLAYER,   // a sentient that is no actor
    DEAD,     // an actor in the death state
};

class PathClaimTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        memset(g_entities, 0, sizeof(g_entities));
        memset(g_sentients, 0, sizeof(g_sentients));
        for (int i = 0; i < MAX_GENTITIES; ++i)
            g_entities[i].s.number = i;
        actortest::ClearActors();
        path_test::Begin();
        level.time = kNow;
    }
    void TearDown() override
    {
        path_test::Begin();
        actortest::ClearActors();
        memset(g_entities, 0, sizeof(g_entities));
        memset(g_sentients, 0, sizeof(g_sentients));
        level.time = 0;
    }
    // Pool sentient n on entity 10 + n, standing at the point.
    static Sentient *Make(int n, Who who, int team, const Vec3 &at)
    {
        GameEntity &ent = g_entities[10 + n];
        ent.inUse = 1;
        ent.currentOrigin = at;
        Sentient *s = &g_sentients[n];
        s->ent = &ent;
        s->team = team;
        s->inUse = 1;
        ent.sentient = s;
        if (who != PLAYER && who != NOBODY)
        {
            Actor *actor = actortest::MakeActor(n, &ent, s);
            actor->animMode = AI_ANIM_CODE;
            actor->movemode = who == MOVING ? 2 : 0;
            if (who == DEAD)
                actor->stateStack[0] = AIS_DEATH;
        }
        return s;
    }
    static PathNode *Node(const Vec3 &origin, uint16_t flags = 0)
    {
        const int index = path_test::AddNode(NODE_COVER_STAND, origin, flags);
        path_test::Finish();
        return Path_NodeAt(index);
    }
};

// One table: the node, its holder and how it was let go, the claimant, and
// how long after the claim or release the claimant asks.
TEST_F(PathClaimTest, WhoMayClaimANode)
{
    const int HELD = -1;
    const struct Case
    {
        const char *name;
        uint16_t flags;
        int overlapCount;
        Who holder;
        int holderTeam;
        float holderAway;   // horizontal distance of the holder from the node
        int hold;           // HELD, or the hold it was released with (ms)
        Who claimant;       // NOBODY: the holder asks again
        int claimantTeam;
        float claimantAway;
        bool claimantHolds;   // the claimant already holds another node
        int later;            // ms after the claim or the release
        bool mayClaim;
        bool holderKeeps;   // the holder still holds the node afterwards
    } cases[] = {
        {"a free node", 0, 0, PLAYER, 2, 0, 0, ACTOR, 2, 0, false, 0, true, false},
        {"held by a player", 0, 0, PLAYER, 2, 100, HELD, ACTOR, 2, 0, false, 0, false, true},
        {"its holder asks again", 0, 2, ACTOR, 2, 100, HELD, NOBODY, 2, 0, false, 0, true, true},
        {"the holder stands on it", 0, 0, ACTOR, 2, 0, HELD, ACTOR, 2, 0, false, 0, false, true},
        {"an idle claimant on it displaces a holder away", 0, 0, ACTOR, 2, 100, HELD, ACTOR, 1, 0, false, 0, true,
         false},
        {"a moving claimant does not", 0, 0, ACTOR, 2, 100, HELD, MOVING, 2, 0, false, 0, false, true},
        {"nor one that holds a node", 0, 0, ACTOR, 2, 100, HELD, ACTOR, 2, 0, true, 0, false, true},
        {"nor one off the node", 0, 0, ACTOR, 2, 100, HELD, ACTOR, 2, 16, false, 0, false, true},
        {"nor with 2 overlap claims", 0, 2, ACTOR, 2, 100, HELD, ACTOR, 2, 0, false, 0, false, true},
        {"priority: held 14 away is kept", PNF_PRIORITY, 0, MOVING, 2, 14, HELD, MOVING, 2, 0, false, 0, false, true},
        {"priority: 15 away, nobody is 225 nearer", PNF_PRIORITY, 0, MOVING, 2, 15, HELD, MOVING, 2, 0, false, 0,
         false, true},
        {"priority: 16 away, 5 away is 225 nearer", PNF_PRIORITY, 0, MOVING, 2, 16, HELD, MOVING, 2, 5, false, 0, true,
         true},
        {"priority: 16 away, 6 away is not", PNF_PRIORITY, 0, MOVING, 2, 16, HELD, MOVING, 2, 6, false, 0, false,
         true},
        {"priority: another team", PNF_PRIORITY, 0, MOVING, 1, 100, HELD, MOVING, 2, 0, false, 0, false, true},
        {"priority: a dead holder", PNF_PRIORITY, 0, DEAD, 2, 0, HELD, MOVING, 2, 50, false, 0, true, true},
        {"priority: held by a player", PNF_PRIORITY, 0, PLAYER, 2, 100, HELD, MOVING, 2, 0, false, 0, false, true},
        {"priority: 2 overlap claims", PNF_PRIORITY, 2, MOVING, 2, 100, HELD, MOVING, 2, 0, false, 0, false, true},
        {"released with no hold: free at once", 0, 0, ACTOR, 2, 0, 0, ACTOR, 1, 0, false, 0, true, false},
        {"5000 ms hold: the former holder at once", 0, 0, ACTOR, 2, 0, 5000, NOBODY, 2, 0, false, 0, true, false},
        {"5000 ms hold: team 0 waits", 0, 0, ACTOR, 2, 0, 5000, ACTOR, 0, 0, false, 4999, false, false},
        {"5000 ms hold: team 0 at its end", 0, 0, ACTOR, 2, 0, 5000, ACTOR, 0, 0, false, 5000, false, false},
        {"5000 ms hold: team 0 after it", 0, 0, ACTOR, 2, 0, 5000, ACTOR, 0, 0, false, 5001, true, false},
        {"5000 ms hold: another team waits", 0, 0, ACTOR, 2, 0, 5000, ACTOR, 1, 0, false, 4999, false, false},
        {"5000 ms hold: a priority node to a nearer one", PNF_PRIORITY, 0, ACTOR, 2, 100, 5000, ACTOR, 2, 0, false,
         10, true, false},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        SetUp();
        PathNode *node = Node({0, 0, 0}, c.flags);
        PathNode *elsewhere = Node({500, 0, 0});
        Sentient *holder = Make(0, c.holder, c.holderTeam, {c.holderAway, 0, 0});
        Path_RecordClaim(node, holder);
        if (c.hold != HELD)
            Path_RelinquishNode(holder, c.hold);
        node->overlapClaimCount = (int16_t)c.overlapCount;
        Sentient *claimant = holder;
        if (c.claimant != NOBODY)
        {
            claimant = Make(1, c.claimant, c.claimantTeam, {0, c.claimantAway, 0});
            if (c.claimantHolds)
                Path_RecordClaim(elsewhere, claimant);
        }
        level.time += c.later;
        EXPECT_EQ(c.mayClaim, Path_CanClaimNode(node, claimant));
        EXPECT_EQ(c.holderKeeps, holder->node == node);
        if (c.hold == HELD && !c.holderKeeps)
        {
            EXPECT_EQ(nullptr, Path_GetNodeOwner(node)) << "displaced with no hold";
        }
    }
}

// Letting go: the free time and owner a hold leaves, and a node kept from a
// team for 5000 ms.
TEST_F(PathClaimTest, HoldsAndInvalidTimes)
{
    PathNode *node = Node({0, 0, 0});
    Sentient *a = Make(0, ACTOR, 2, {0, 0, 0});
    Path_RecordClaim(node, a);
    EXPECT_EQ(a, Path_GetNodeOwner(node));
    EXPECT_EQ(PATH_FREE_TIME_HELD, node->freeTime);
    Path_RelinquishNode(a, 0);
    EXPECT_EQ(nullptr, a->node);
    EXPECT_EQ(nullptr, Path_GetNodeOwner(node));
    EXPECT_EQ(0, node->freeTime);
    Path_RelinquishNode(a, 5000);   // holds nothing: nothing happens
    EXPECT_EQ(0, node->freeTime);

    Path_RecordClaim(node, a);
    Path_RelinquishNode(a, 5000);
    EXPECT_EQ(a, Path_GetNodeOwner(node));
    EXPECT_EQ(kNow + 5000, node->freeTime);
    level.time += 6000;
    EXPECT_EQ(a, Path_GetNodeOwner(node)) << "the owner stays once the hold is over";

    // Kept from a team: its member is pushed off with a 5000 ms hold.
    level.time = kNow;
    Path_RecordClaim(node, a);
    Path_MarkNodeInvalid(node, 1);
    EXPECT_EQ(node, a->node) << "another team's mark leaves the holder";
    Path_MarkNodeInvalid(node, 2);
    EXPECT_EQ(nullptr, a->node);
    EXPECT_EQ(nullptr, Path_GetNodeOwner(node));
    EXPECT_EQ(kNow + 5000, node->invalidTime[1]);
    EXPECT_EQ(kNow + 5000, node->invalidTime[0]);
    EXPECT_EQ(0, node->freeTime);
    Sentient *b = Make(1, ACTOR, 2, {0, 0, 0});
    EXPECT_FALSE(Path_CanClaimNode(node, b));
    level.time += 5000;
    EXPECT_FALSE(Path_CanClaimNode(node, b)) << "until the time is past";
    level.time += 1;
    EXPECT_TRUE(Path_CanClaimNode(node, b));
}

// Overlap nodes count their neighbours' claims and are held while any
// lasts; the last release hands them the releaser's hold.
TEST_F(PathClaimTest, OverlapNodesFollowTheirNeighboursClaims)
{
    // b stands between a and c, overlapping both.
    PathNode *a = Node({0, 0, 0});
    PathNode *b = Node({0, 0.5f, 0});
    PathNode *c = Node({0, 1.0f, 0});
    a->overlapNode[0] = 1;
    b->overlapNode[0] = 0;
    b->overlapNode[1] = 2;
    c->overlapNode[0] = 1;
    Sentient *first = Make(0, ACTOR, 2, {0, 0, 0});
    Sentient *second = Make(1, ACTOR, 2, {0, 1, 0});
    Path_RecordClaim(a, first);
    Path_RecordClaim(c, second);
    EXPECT_EQ(2, b->overlapClaimCount);
    EXPECT_EQ(PATH_FREE_TIME_HELD, b->freeTime);
    EXPECT_EQ(first, Path_GetNodeOwner(b)) << "the owner of its first overlap node";
    Sentient *third = Make(2, ACTOR, 2, {0, 0.5f, 0});
    EXPECT_FALSE(Path_CanClaimNode(b, third)) << "two overlap claims";

    Path_RelinquishNode(first, 3000);
    EXPECT_EQ(1, b->overlapClaimCount);
    EXPECT_EQ(PATH_FREE_TIME_HELD, b->freeTime) << "still held for the other claim";
    EXPECT_EQ(kNow + 3000, a->freeTime);
    EXPECT_EQ(first, Path_GetNodeOwner(b)) << "a's owner, kept by its hold";
    Path_RelinquishNode(second, 0);
    EXPECT_EQ(0, b->overlapClaimCount);
    EXPECT_EQ(0, b->freeTime);

    Path_RecordClaim(a, first);
    Path_RelinquishNode(first, 3000);
    EXPECT_EQ(0, b->overlapClaimCount);
    EXPECT_EQ(kNow + 3000, b->freeTime) << "the last release hands its hold on";
    EXPECT_EQ(first, Path_GetNodeOwner(b));
    EXPECT_FALSE(Path_CanClaimNode(b, third));
    EXPECT_TRUE(Path_CanClaimNode(b, first)) << "the former holder at once";
}

// The full claim: the old node is kept for its holder 5000 ms; a held
// node's actor holder is kicked (its path given up when it ends there) and
// its team kept off for 5000 ms; a player holder is not kicked.
TEST_F(PathClaimTest, TheFullClaimKicksActorHolders)
{
    PathNode *node = Node({0, 0, 0});
    PathNode *old = Node({300, 0, 0});
    Sentient *actor = Make(0, ACTOR, 2, {0, 0, 0});
    Sentient *player = Make(1, PLAYER, 2, {40, 0, 0});
    Actor *a = actor->ent->actor;
    Path_RecordClaim(node, actor);
    Path_RecordClaim(old, player);
    a->path.pointCount = 3;
    a->path.pathgoalpos = {1, 1, 70};

    Path_ClaimNode(player, node);
    EXPECT_EQ(node, player->node);
    EXPECT_EQ(player, Path_GetNodeOwner(node));
    EXPECT_EQ(player, Path_GetNodeOwner(old)) << "the old node is kept for it";
    EXPECT_EQ(kNow + 5000, old->freeTime);
    EXPECT_EQ(nullptr, actor->node);
    EXPECT_EQ(kNow + 5000, node->invalidTime[1]);
    EXPECT_EQ(0, a->path.pointCount) << "its path ended at the node";

    // A player holding the node is not kicked: the held node is not taken.
    Path_ClaimNode(actor, node);
    EXPECT_EQ(nullptr, actor->node);
    EXPECT_EQ(node, player->node);

    // An actor whose path ends 3 units off keeps its path when kicked.
    Path_RelinquishNode(player, 0);
    node->invalidTime[1] = 0;
    Path_RecordClaim(node, actor);
    a->path.pointCount = 3;
    a->path.pathgoalpos = {3, 0, 0};
    Path_ClaimNode(player, node);
    EXPECT_EQ(node, player->node);
    EXPECT_EQ(3, a->path.pointCount);

    // Claiming the node one already owns but does not hold records it.
    Path_RelinquishNode(player, 5000);
    Path_ClaimNode(player, node);
    EXPECT_EQ(node, player->node);
    EXPECT_EQ(PATH_FREE_TIME_HELD, node->freeTime);
}

// The sentient's entry: the old node goes with no hold; a held PRIORITY
// node goes through the full claim, any other node is taken outright.
TEST_F(PathClaimTest, SentientClaimNode)
{
    PathNode *cover = Node({0, 0, 0}, PNF_PRIORITY);
    PathNode *other = Node({200, 0, 0});
    Sentient *holder = Make(0, PLAYER, 2, {0, 0, 0});
    Sentient *s = Make(1, ACTOR, 2, {0, 0, 0});
    Sentient_ClaimNode(other, s);
    Path_RecordClaim(cover, holder);
    Sentient_ClaimNode(cover, s);
    EXPECT_EQ(nullptr, s->node) << "held by a player: the full claim is turned down";
    EXPECT_EQ(other, s->prevnode);
    EXPECT_EQ(0, other->freeTime) << "let go with no hold";
    Path_RelinquishNode(holder, 0);
    Sentient_ClaimNode(cover, s);
    EXPECT_EQ(cover, s->node);
    other->freeTime = PATH_FREE_TIME_HELD;
    Sentient_ClaimNode(other, s);
    EXPECT_EQ(other, s->node) << "not PRIORITY: taken however held";
}

// "node_relinquished" reaches the scripts of the sentient's entity.
class PathClaimScriptTest : public gscrtest::GScrTest
{
};

TEST_F(PathClaimScriptTest, RelinquishingNotifiesTheEntity)
{
    functionLookup = gscrtest::Lookup;
    ASSERT_TRUE(Load("f()\n{\n    getent(12) thread w();\n}\n"
                     "w()\n{\n    self waittill(\"node_relinquished\");\n    log(\"relinquished\");\n}\n",
                     {"f"}, true));
    Scr_CreateConstStrings();
    ScrClassRecord &rec = scr_varPub[scrvm::g_inst].classes[SCR_CLASS_ENTITY];
    if (!rec.entArrayId)
        rec.entArrayId = (uint16_t)Scr_AllocArray(scrvm::g_inst);
    memset(g_sentients, 0, sizeof(g_sentients));
    GameEntity &ent = g_entities[12];
    ent.inUse = 1;
    Sentient *s = &g_sentients[0];
    s->ent = &ent;
    ent.sentient = s;
    path_test::Begin();
    PathNode *node = Path_NodeAt(path_test::AddNode(NODE_PATHNODE, {0, 0, 0}));
    path_test::Finish();
    Run("f");
    scrvm::g_log.clear();
    Path_RecordClaim(node, s);
    s->nearestNodeValid = 1;
    Path_RelinquishNode(s, 0);
    Scr_RunWaitingThreads(scrvm::g_inst);
    EXPECT_EQ("relinquished\n", scrvm::g_log);
    EXPECT_EQ(0, s->nearestNodeValid) << "the nearest-node cache is stale";
    path_test::Begin();
    memset(g_sentients, 0, sizeof(g_sentients));
}
}   // namespace
