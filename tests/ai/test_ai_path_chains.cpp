// Friendly chains on hand-built graphs: the numbering and order of chains,
// the errors of badly linked chains, the player's chain node by name, the
// nearest chain node and the choice of an actor's node on the chain with its
// seeded ties.
#include "tests/script/scr_test_support.h"

#include <functional>
#include <string>
#include <vector>

#include "ai/ai_path_local.h"
#include "tests/ai/path_graph_fixture.h"
#include "tests/support/actor_test_support.h"
#include "tests/support/test_errors.h"

namespace
{
using testerrors::Raised;
using testerrors::RaiseOf;

ScrStringId Name(const char *text)
{
    return text && *text ? Scr_InternString(text, SCRIPTINSTANCE_SERVER, 1) : 0;
}

class PathChainTest : public ScrDataTest
{
protected:
    void SetUp() override
    {
        ScrDataTest::SetUp();
        path_test::Begin();
        actortest::ClearActors();
        level.time = 1000;   // free nodes' times lie before now
    }
    void TearDown() override
    {
        actortest::ClearActors();
        path_test::Begin();
        level.time = 0;
        ScrDataTest::TearDown();
    }

public:
    // A node named and targeting by text ("" none).
    int Node(const char *targetname, const char *target, uint16_t flags = 0, int type = NODE_PATHNODE, float x = 0.0f)
    {
        const int index = path_test::AddNode(type, Vec3{x == 0.0f ? (float)g_path.nodeCount * 64.0f : x, 0, 0}, flags);
        g_path.nodes[index].targetname = Name(targetname);
        g_path.nodes[index].target = Name(target);
        return index;
    }
    PathNode *At(int index) { return &g_path.nodes[index]; }
    std::vector<int> Order() const
    {
        std::vector<int> order;
        for (uint32_t i = 0; i < g_path.nodeCount; ++i)
            order.push_back(g_path.chainOrder[i]);
        return order;
    }
};

TEST_F(PathChainTest, ChainsAreNumberedFromTheirHeadsAndOrdered)
{
    // Chain A: 0 -> 1 -> {2, 3}; node 4 alone; chain B: 5 -> 6; a negotiation
    // pair 7 -> 8 takes no part.
    Node("", "a1");
    Node("a1", "a2");
    Node("a2", "");
    Node("a2", "", 0, NODE_COVER_STAND);
    Node("lonely", "");
    Node("b0", "b1");
    Node("b1", "");
    Node("", "n1", PNF_NOT_CHAIN, NODE_NEGOTIATION_BEGIN);
    Node("n1", "", PNF_NOT_CHAIN, NODE_NEGOTIATION_END);
    Path_BuildChains();
    struct Expect
    {
        int id, pos, parent;
    } expect[] = {{1, 1, -1}, {1, 2, 0}, {1, 3, 1},  {1, 3, 1}, {0, 0, -1},
                  {2, 1, -1}, {2, 2, 5}, {0, 0, -1}, {0, 0, -1}};
    for (int i = 0; i < 9; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(expect[i].id, At(i)->chainId);
        EXPECT_EQ(expect[i].pos, At(i)->chainPos);
        EXPECT_EQ(expect[i].parent, At(i)->chainParent);
    }
    // Higher chain ids first, then position, parent, type (higher first) and
    // index; the chain slots are the inverse.
    EXPECT_EQ((std::vector<int>{5, 6, 0, 1, 3, 2, 8, 7, 4}), Order());
    EXPECT_EQ(6u, g_path.chainNodeCount);
    for (int slot = 0; slot < 9; ++slot)
        EXPECT_EQ(slot, g_path.chainSlotByNode[g_path.chainOrder[slot]]);

    EXPECT_EQ(At(6), Path_NearestNodeInChain(At(5), Vec3{400, 0, 0}));
    EXPECT_EQ(At(3), Path_NearestNodeInChain(At(0), Vec3{160, 0, 50})) << "first in chain order of equal distances";
    EXPECT_EQ(nullptr, Path_NearestNodeInChain(nullptr, Vec3{0, 0, 0}));
}

TEST_F(PathChainTest, BadlyLinkedChainsEndTheLevel)
{
    struct Case
    {
        const char *what;
        std::function<void(PathChainTest &)> build;
        const char *message;
    } cases[] = {
        {"two targeters",
         [](PathChainTest &t)
         {
             t.Node("", "x");
             t.Node("", "x");
             t.Node("x", "");
         },
         "\x15multiple nodes target node with name 'x'\n"},
        {"targets itself", [](PathChainTest &t) { t.Node("x", "x"); }, "\x15node with name 'x' targets itself\n"},
        {"loop",
         [](PathChainTest &t)
         {
             t.Node("a", "b");
             t.Node("b", "a");
         },
         "\x15"
         "found chain loop including node with name 'a'\n"},
        {"a chain head that targets itself",
         [](PathChainTest &t)
         {
             t.Node("x", "x", PNF_NOT_CHAIN);
             t.Node("x", "");
         },
         "\x15node 'x' targets itself\n"},
        {"bad node",
         [](PathChainTest &t)
         {
             t.Node("", "x");
             t.Node("x", "", 0, NODE_BADNODE, 300.0f);
         },
         "\x15"
         "Error: bad node [1] in friendly chain at (300 0 0)\n"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        path_test::Begin();
        c.build(*this);
        Raised raised = RaiseOf([] { Path_BuildChains(); });
        EXPECT_EQ(ERR_DROP, raised.code);
        EXPECT_EQ(c.message, raised.message);
    }
}

TEST_F(PathChainTest, TheSentientsChainNodeIsFoundByName)
{
    Node("", "c1");
    Node("c1", "");
    Node("outside", "");
    Path_BuildChains();
    Sentient sentient = {};
    Sentient_SetFriendlyChain(&sentient, "c1");
    EXPECT_EQ(At(1), sentient.friendlyChainNode);
    Raised raised = RaiseOf([&] { Sentient_SetFriendlyChain(&sentient, "outside"); });
    EXPECT_EQ(ERR_DROP, raised.code);
    EXPECT_EQ("\x15Node 'outside' is not part of a friendly chain\n", raised.message);
    raised = RaiseOf([&] { Sentient_SetFriendlyChain(&sentient, "nowhere"); });
    EXPECT_EQ("\x15"
              "Friendly chain node 'nowhere' does not exist\n",
              raised.message);
    EXPECT_EQ(At(1), sentient.friendlyChainNode) << "kept on errors";
    Sentient_SetFriendlyChain(&sentient, "c1");   // already there: nothing to do
    EXPECT_EQ(At(1), sentient.friendlyChainNode);
}

// A chain of positions 1 to 6 (nodes 0 to 5) whose node 3 (position 4)
// branches to two nodes of position 5 (5 and 6); the player stands at
// position 2 and wants the actor 1 to 3 nodes ahead: window 3 .. 5.
class ChainChoiceTest : public PathChainTest
{
protected:
    Sentient sentients[6] = {};
    GameEntity ents[6] = {};
    Actor *actor = nullptr;

    void SetUp() override
    {
        PathChainTest::SetUp();
        Node("", "p2");
        Node("p2", "p3");
        Node("p3", "p4");
        Node("p4", "p5");
        Node("p5", "");
        Node("p5", "");
        Node("p6", "");
        At(4)->target = Name("p6");
        Path_BuildChains();
        ASSERT_EQ(6, At(6)->chainPos);
        for (Sentient &s : sentients)
            s.team = SENTIENT_TEAM_ALLIES;
        actor = actortest::MakeActor(0, &ents[0], &sentients[0]);
        G_SetRandomSeed(1);
    }
    PathNode *Choose(int minOffset = 1, int maxOffset = 3, bool back = false)
    {
        return Path_ChooseFriendlyChainNode(actor, At(1), minOffset, maxOffset, back);
    }
    // A friendly actor whose chain node is the node: no candidate for ours.
    Actor *Friendly(int slot, int node)
    {
        Actor *other = actortest::MakeActor(slot, &ents[slot], &sentients[slot]);
        other->chainnode = At(node);
        return other;
    }
};

TEST_F(ChainChoiceTest, TheActorGoesToTheFarthestFreeNodeOfTheWindow)
{
    PathNode *chosen = Choose();
    EXPECT_TRUE(chosen == At(4) || chosen == At(5));
    // With the far end taken the actor takes the next node back.
    Friendly(1, 4);
    Friendly(2, 5);
    EXPECT_EQ(At(3), Choose());
    // An actor already in the window stays; one short of it moves up.
    actor->chainnode = At(3);
    EXPECT_EQ(At(3), Choose());
    actor->chainnode = At(0);
    EXPECT_EQ(At(3), Choose());
    // Nothing free ahead: the node the actor has, unless it may go back;
    // back from the player's node when it has none.
    Friendly(3, 3);
    Friendly(4, 2);
    EXPECT_EQ(At(0), Choose(1, 3, false));
    actor->chainnode = nullptr;
    EXPECT_EQ(At(1), Choose(-1, 3, true));
    // Outside the window the nearest free node, the one beyond it on a tie.
    EXPECT_EQ(At(6), Choose(1, 3, true));
    Friendly(5, 6);
    EXPECT_EQ(At(1), Choose(1, 3, true));
}

TEST_F(ChainChoiceTest, OnlyFriendliesChainNodesAreTaken)
{
    Friendly(2, 5);
    Actor *other = Friendly(1, 4);
    EXPECT_EQ(At(3), Choose()) << "friendlies have the far end";
    sentients[1].team = SENTIENT_TEAM_AXIS;
    EXPECT_EQ(At(4), Choose()) << "an enemy's chain node does not count";
    other->chainnode = nullptr;
}

TEST_F(ChainChoiceTest, EqualPositionsAreDrawnFromTheGamesRandomSequence)
{
    // The second node of position 5 replaces the first when 2 * (r >> 17)
    // is at most 0x7FFF for the next seed r.
    for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u})
    {
        SCOPED_TRACE(seed);
        G_SetRandomSeed(seed);
        const uint32_t next = seed * 214013u + 2531011u;
        PathNode *expected = 2 * (int)(next >> 17 & 0x7FFF) <= 0x7FFF ? At(5) : At(4);
        EXPECT_EQ(expected, Choose());
        EXPECT_EQ(next, G_GetRandomSeed()) << "one draw for one tie";
    }
}
// A zone's chains come whole: the choice scans the chain order from a
// node's slot and goes on from each child's slot, so a slot that names a
// node whose slot is another would let it meet the same nodes again, twice
// as often at each step. Such chains are refused, and the level's graph
// stays what it was.
TEST_F(ChainChoiceTest, AZoneWhoseChainSlotsDoNotMatchTheirOrderIsRefused)
{
    // Nodes 0 and 1 each other's parents, listed alternately in four slots.
    PathNode nodes[4] = {};
    PathBaseNode base[4] = {};
    for (int i = 0; i < 4; ++i)
    {
        nodes[i].type = NODE_PATHNODE;
        nodes[i].origin = Vec3{i * 100.0f, 0, 0};
        nodes[i].overlapNode[0] = nodes[i].overlapNode[1] = -1;
        nodes[i].chainParent = (int16_t)(i < 2 ? 1 - i : -1);
        nodes[i].chainId = 1;
        nodes[i].chainPos = 1;
    }
    uint16_t order[4] = {0, 1, 0, 1}, slot[4] = {0, 0, 2, 3};
    uint8_t vis[2] = {};
    PathData data = {};
    data.mapName = "maps/chainzone.d3dbsp";
    data.nodeCount = 4;
    data.nodes = nodes;
    data.baseNodes = base;
    data.chainNodeCount = 4;
    data.chainOrder = order;
    data.chainSlotByNode = slot;
    data.visBytes = 2;
    data.vis = vis;
    PathNode *const levelNodes = g_path.nodes;
    const char *reason = nullptr;
    EXPECT_FALSE(Path_InstallZoneGraph(&data, &reason));
    EXPECT_STREQ("the zone's friendly chains do not give each node the slot that names it", reason ? reason : "");
    EXPECT_EQ(levelNodes, g_path.nodes);
    PathNode *chosen = Choose();
    EXPECT_TRUE(chosen == At(4) || chosen == At(5));
}

}   // namespace
