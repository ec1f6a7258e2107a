// Links that entities cut, in a small open world: which links a box cuts
// (the swept node box, the reach of 266 around the entity, negotiation
// nodes, the contents), two entities on one link, the link order, the
// record pool's limit and the refused 256th disconnect.
#include "tests/collision/cm_world_support.h"
#include "tests/game/g_world_entities_support.h"

#include <string.h>

#include <string>

#include "ai/ai.h"
#include "ai/ai_path.h"
#include "game/g_free_seams.h"
#include "game/g_local.h"
#include "tests/ai/path_graph_fixture.h"

namespace
{
class PathDisconnectTest : public cmtest::WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        Load(cmtest::SizedWorld(-2048, -512, 2048, 512));
        memset(g_entities, 0, sizeof(g_entities));
        gworldtest::InstallEntityPools();
        path_test::Begin();
        Path_InitDisconnectRecords();
        level.time = 5000;
        level.num_entities = MAX_GENTITIES;
    }
    void TearDown() override
    {
        path_test::Begin();
        CM_SetTraceThreadSlot(-1);
        SV_ClearWorld();
        memset(g_entities, 0, sizeof(g_entities));
        level.time = 0;
        WorldTest::TearDown();
    }
    // A solid box entity with dynamic paths (linked into the world).
    static GameEntity *Box(int n, const Vec3 &origin, const Vec3 &mins, const Vec3 &maxs, int contents = 1)
    {
        GameEntity &e = g_entities[n];
        e.inUse = 1;
        e.mins = mins;
        e.maxs = maxs;
        e.contents = contents;
        e.currentOrigin = origin;
        e.flags = FL_DISCONNECTED_PATHS;
        SV_LinkEntity(&e);
        return &e;
    }
    // A door across the line y = 0 at x 1100, from the floor up to 80.
    static GameEntity *Door(int n) { return Box(n, {1100, 0, 0}, {-4, -40, 0}, {4, 40, 80}); }
    // The free records left in the pool.
    static int FreeRecords()
    {
        int count = 0;
        const PathDisconnectRecord *r = g_pathLevel.disconnects;
        for (uint16_t i = r[0].next; i != 0 && count <= PATH_MAX_DISCONNECT_RECORDS; i = r[i].next)
            ++count;
        return count;
    }
    static int RecordsOf(const GameEntity *ent)
    {
        if (!ent->pathLinks)
            return 0;
        int count = 0;
        const PathDisconnectRecord *r = g_pathLevel.disconnects;
        uint16_t i = ent->pathLinks;
        do
        {
            ++count;
            i = r[i].next;
        } while (i != ent->pathLinks && count <= PATH_MAX_DISCONNECT_RECORDS);
        return count;
    }
    // The link of node from to node to, null when there is none.
    static const PathLink *LinkOf(int from, int to, int *position = nullptr)
    {
        const PathNode *node = Path_NodeAt(from);
        for (int i = 0; i < node->totalLinkCount; ++i)
            if (node->links[i].target == to)
            {
                if (position)
                    *position = i;
                return &node->links[i];
            }
        return nullptr;
    }
    static bool Enabled(int from, int to)
    {
        int position = -1;
        return LinkOf(from, to, &position) && position < Path_NodeAt(from)->enabledLinkCount;
    }
};

// Which links one box cuts: a node box from 18 to 72 up and 15 across swept
// along the link, tested from nodes within 266 of the entity's bounds (any
// distance for negotiation nodes), against the contents 0x2820011.
TEST_F(PathDisconnectTest, WhatABoxCuts)
{
    const float NEAR = 0;   // the first node at x 1000, beside the box
    const struct
    {
        const char *name;
        float reach;   // NEAR, or the first node's distance below the grown bounds (negative: inside them)
        int type;
        Vec3 mins, maxs;
        int contents;
        bool cut;
    } cases[] = {
        {"a door across", NEAR, NODE_PATHNODE, {-4, -40, 0}, {4, 40, 80}, 1, true},
        {"below the box", NEAR, NODE_PATHNODE, {-4, -40, 0}, {4, 40, 14}, 1, false},
        {"reaching into the box", NEAR, NODE_PATHNODE, {-4, -40, 0}, {4, 40, 22}, 1, true},
        {"above the box", NEAR, NODE_PATHNODE, {-4, -40, 76}, {4, 40, 120}, 1, false},
        {"beside the box", NEAR, NODE_PATHNODE, {-4, 18, 0}, {4, 40, 80}, 1, false},
        {"across half the line", NEAR, NODE_PATHNODE, {-4, -2, 0}, {4, 40, 80}, 1, true},
        {"other contents", NEAR, NODE_PATHNODE, {-4, -40, 0}, {4, 40, 80}, 0x4, false},
        {"player clip", NEAR, NODE_PATHNODE, {-4, -40, 0}, {4, 40, 80}, 0x20000, true},
        {"a node just within 266", -2, NODE_PATHNODE, {-4, -40, 0}, {4, 40, 80}, 1, true},
        {"both nodes beyond 266", 2, NODE_PATHNODE, {-4, -40, 0}, {4, 40, 80}, 1, false},
        {"a negotiation node beyond", 2, NODE_NEGOTIATION_BEGIN, {-4, -40, 0}, {4, 40, 80}, 1, true},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.name);
        path_test::Begin();
        Path_InitDisconnectRecords();
        GameEntity *ent = Box(40, {1100, 0, 0}, c.mins, c.maxs, c.contents);
        // The link runs from the first node across the box to a node beyond
        // the box's bounds grown by 266.
        const float x = c.reach == NEAR ? 1000.0f : ent->absmin.x - 266.0f - c.reach;
        const int a = path_test::AddNode(c.type, {x, 0, 0});
        const int b = path_test::AddNode(NODE_PATHNODE, {ent->absmax.x + 266.0f + 30.0f, 0, 0});
        path_test::Link(a, b);
        path_test::Finish();
        Path_DisconnectPathsForEntity(ent);
        EXPECT_EQ(c.cut, !Enabled(a, b));
        EXPECT_EQ(c.cut ? 1 : 0, LinkOf(a, b)->disconnectCount);
        EXPECT_EQ(c.cut ? 1 : 0, RecordsOf(ent));
        EXPECT_EQ(level.time, ent->pathDisconnectTime);
        EXPECT_EQ(0, ent->flags & FL_PATHS_CONNECTED);
        Path_ConnectPathsForEntity(ent);
        EXPECT_TRUE(Enabled(a, b));
        EXPECT_EQ(PATH_MAX_DISCONNECT_RECORDS - 1, FreeRecords());
        SV_UnlinkEntity(ent);
    }
}

// Two doors on one link cut it twice; the link stays cut until both are
// gone, while the node's other links stay enabled ahead of it.
TEST_F(PathDisconnectTest, ALinkCutTwiceStaysCutUntilBothEntitiesGo)
{
    const int a = path_test::AddNode(NODE_PATHNODE, {1000, 0, 0});
    const int b = path_test::AddNode(NODE_PATHNODE, {1200, 0, 0});
    const int side = path_test::AddNode(NODE_PATHNODE, {1000, 300, 0});
    path_test::LinkBoth(a, b);
    path_test::LinkBoth(a, side);
    path_test::Finish();
    ASSERT_EQ(0, LinkOf(a, b) - Path_NodeAt(a)->links) << "a's link to b comes first";
    GameEntity *first = Door(40);
    GameEntity *second = Door(41);

    Path_DisconnectPathsForEntity(first);
    EXPECT_EQ(1, Path_NodeAt(a)->enabledLinkCount);
    EXPECT_TRUE(Enabled(a, side)) << "moved ahead of the cut link";
    EXPECT_FALSE(Enabled(a, b));
    EXPECT_FALSE(Enabled(b, a));
    EXPECT_EQ(2, RecordsOf(first));
    Path_DisconnectPathsForEntity(second);
    EXPECT_EQ(2, LinkOf(a, b)->disconnectCount);
    EXPECT_EQ(2, LinkOf(b, a)->disconnectCount);
    EXPECT_EQ(PATH_MAX_DISCONNECT_RECORDS - 1 - 4, FreeRecords());

    // Disconnecting again first gives back what the entity had cut.
    Path_DisconnectPathsForEntity(first);
    EXPECT_EQ(2, LinkOf(a, b)->disconnectCount);
    EXPECT_EQ(2, RecordsOf(first));

    Path_ConnectPathsForEntity(first);
    EXPECT_EQ(FL_PATHS_CONNECTED, first->flags & FL_PATHS_CONNECTED);
    EXPECT_EQ(0, first->pathLinks);
    EXPECT_EQ(1, LinkOf(a, b)->disconnectCount);
    EXPECT_FALSE(Enabled(a, b)) << "the second door still cuts it";
    EXPECT_FALSE(Enabled(b, a));
    Path_ConnectPathsForEntity(first);   // nothing left to give back
    EXPECT_EQ(1, LinkOf(a, b)->disconnectCount);

    // Freeing the second door gives its links back.
    G_EntRestorePathLinks(second);
    EXPECT_TRUE(Enabled(a, b));
    EXPECT_TRUE(Enabled(b, a));
    EXPECT_TRUE(Enabled(a, side));
    EXPECT_EQ(2, Path_NodeAt(a)->enabledLinkCount);
    EXPECT_EQ(0, LinkOf(a, b)->disconnectCount);
    EXPECT_EQ(PATH_MAX_DISCONNECT_RECORDS - 1, FreeRecords());
}

// The level start disconnects the entities with dynamic paths whose paths
// are marked connected.
TEST_F(PathDisconnectTest, TheLevelStartCutsForMarkedEntities)
{
    const int a = path_test::AddNode(NODE_PATHNODE, {1000, 0, 0});
    const int b = path_test::AddNode(NODE_PATHNODE, {1200, 0, 0});
    path_test::LinkBoth(a, b);
    path_test::Finish();
    GameEntity *marked = Door(40);
    marked->flags |= FL_PATHS_CONNECTED;
    GameEntity *unmarked = Door(41);
    GameEntity *plain = Door(42);
    plain->flags = FL_PATHS_CONNECTED;
    Path_DisconnectPathsForAllEntities();
    EXPECT_EQ(2, RecordsOf(marked));
    EXPECT_EQ(0, RecordsOf(unmarked));
    EXPECT_EQ(0, RecordsOf(plain));
    EXPECT_EQ(1, LinkOf(a, b)->disconnectCount);
}

// 2048 records less the free list's head: the 2048th cut link ends the
// level.
TEST_F(PathDisconnectTest, TheRecordPoolHolds2047Links)
{
    const int a = path_test::AddNode(NODE_PATHNODE, {1000, 0, 0});
    const int b = path_test::AddNode(NODE_PATHNODE, {1200, 0, 0});
    for (int i = 0; i < PATH_MAX_DISCONNECT_RECORDS - 1; ++i)
        path_test::Link(a, b);
    path_test::Finish();
    GameEntity *door = Door(40);
    testerrors::Raised raised = testerrors::RaiseOf([&] { Path_DisconnectPathsForEntity(door); });
    EXPECT_EQ(-1, raised.code) << raised.message;
    EXPECT_EQ(0, FreeRecords());
    EXPECT_EQ(PATH_MAX_DISCONNECT_RECORDS - 1, RecordsOf(door));
    EXPECT_EQ(0, Path_NodeAt(a)->enabledLinkCount);

    path_test::Link(b, a);
    path_test::Finish();   // the links anew, all enabled, counts cleared
    Path_InitDisconnectRecords();
    door->pathLinks = 0;
    raised = testerrors::RaiseOf([&] { Path_DisconnectPathsForEntity(door); });
    EXPECT_EQ(ERR_DROP, raised.code);
    EXPECT_NE(std::string::npos, raised.message.find("Max number of disconnected paths exceeded")) << raised.message;
}

// A link's count is 8 bits: the 256th entity on it is refused with a script
// error before anything changes, so that the link is not reconnected while
// 255 entities still cut it.
TEST_F(PathDisconnectTest, The256thDisconnectOfALinkIsRefused)
{
    const int a = path_test::AddNode(NODE_PATHNODE, {1000, 0, 0});
    const int b = path_test::AddNode(NODE_PATHNODE, {1200, 0, 0});
    path_test::Link(a, b);
    path_test::Finish();
    for (int i = 0; i < 255; ++i)
        Path_DisconnectPathsForEntity(Door(100 + i));
    ASSERT_EQ(255, LinkOf(a, b)->disconnectCount);
    const int freeBefore = FreeRecords();

    GameEntity *last = Door(400);
    const testerrors::Raised raised = testerrors::RaiseOf([&] { Path_DisconnectPathsForEntity(last); });
    EXPECT_EQ(ERR_DROP, raised.code);
    EXPECT_NE(std::string::npos,
              raised.message.find("too many disconnects on a single path link (overflow on disconnect count)"))
        << raised.message;
    EXPECT_EQ(255, LinkOf(a, b)->disconnectCount) << "unchanged";
    EXPECT_FALSE(Enabled(a, b));
    EXPECT_EQ(0, RecordsOf(last));
    EXPECT_EQ(freeBefore, FreeRecords());

    // Every door that cut it gives it back.
    for (int i = 0; i < 255; ++i)
        Path_ConnectPathsForEntity(&g_entities[100 + i]);
    EXPECT_TRUE(Enabled(a, b));
    EXPECT_EQ(0, LinkOf(a, b)->disconnectCount);
    EXPECT_EQ(PATH_MAX_DISCONNECT_RECORDS - 1, FreeRecords());
}
}   // namespace
