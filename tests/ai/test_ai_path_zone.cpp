// The path graph a level zone brings ("game_map_sp"): checked before it is
// installed (node count, visibility size, links, node and chain indices,
// the node tree's records), installed whole when sound, and an empty graph
// when missing or damaged; zones written by our writer from the record
// layouts go through the real zone reader, whole and damaged.
#include <gtest/gtest.h>

#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "ai/ai_path_local.h"
#include "core/core.h"
#include "core/universal/com_memory.h"
#include "database/database.h"
#include "database/db_local.h"
#include "tests/ai/path_graph_fixture.h"
#include "tests/support/ff_zone.h"
#include "tests/support/ff_zone_test.h"
#include "tests/support/path_graph_damage.h"
#include "tests/support/test_random.h"
#include "tests/support/test_zones.h"

namespace
{
// A graph record as a zone gives it, in memory of its own: five nodes, two
// rows of links, chains, visibility and a tree of an inner record and two
// leaves.
struct ZoneGraph
{
    // The raw pointers in data, links and tree lead into these vectors, so resizing a vector needs
    // another Bind, and a copied ZoneGraph would still point at the arrays of the one it was
    // copied from.
    std::vector<PathNode> nodes;
    std::vector<PathBaseNode> base;
    std::vector<std::vector<PathLink>> links;
    std::vector<uint16_t> slot, order;
    std::vector<uint8_t> vis;
    std::vector<PathNodeTree> tree;
    std::vector<uint16_t> leafNodes;
    PathData data;

    ZoneGraph()
    {
        // Nodes 0 to 4 stand at x = 0, 100, 200, 300 and 400, each linked to its neighbours, so 5
        // is the first index that names no node.
        const uint32_t n = 5;
        nodes.resize(n);
        base.resize(n);
        links.resize(n);
        for (uint32_t i = 0; i < n; ++i)
        {
            PathNode &node = nodes[i];
            memset(&node, 0, sizeof(node));
            node.type = NODE_PATHNODE;
            node.origin = Vec3{i * 100.0f, 0, 0};
            // After the memset a zero here would name node 0; -1 names none.
            node.overlapNode[0] = node.overlapNode[1] = -1;
            node.chainParent = -1;
            // Nonzero on purpose, so that the test can see the install clear it.
            node.animscriptFunc = (int32_t)0xDEADBEEF;   // a handle of another script load
            if (i + 1 < n)
                links[i].push_back(PathLink{100.0f, (uint16_t)(i + 1), 0, 0, {0, 0, 0, 0}});
            if (i > 0)
                links[i].push_back(PathLink{100.0f, (uint16_t)(i - 1), 0, 0, {0, 0, 0, 0}});
        }
        order = {4, 3, 2, 1, 0};
        // Reversing five entries is its own inverse, so both arrays hold the same numbers: node 4
        // is at slot 0 and slot 0 holds node 4.
        slot = {4, 3, 2, 1, 0};   // the order's inverse
        // One bit for each ordered pair of different nodes, rounded up to bytes: 5 * 4 = 20 bits,
        // (20 + 7) / 8 = 3 bytes. The install takes exactly this size; one byte more is refused.
        vis.assign((n * (n - 1) + 7) / 8, 0x11);
        leafNodes = {0, 1, 2, 3, 4};
        tree.resize(3);
        memset(tree.data(), 0, sizeof(PathNodeTree) * 3);
        Bind();
    }
    // Points the record and the records' pointers at the arrays.
    void Bind()
    {
        // Counts are taken from the vectors here, and the tree and the record are written anew.
        // Damage to those must therefore come after Bind, or it would be overwritten.
        for (size_t i = 0; i < nodes.size(); ++i)
        {
            nodes[i].totalLinkCount = (uint16_t)links[i].size();
            nodes[i].links = links[i].empty() ? nullptr : links[i].data();
        }
        // The split at x = 250 falls between node 2 at 200 and node 3 at 300, so the first leaf
        // takes nodes 0 to 2 and the second takes 3 and 4.
        tree[0].axis = 0;
        tree[0].value = 250.0f;
        tree[0].child[0] = &tree[1];
        tree[0].child[1] = &tree[2];
        tree[1].axis = -1;
        tree[1].count = 3;
        tree[1].nodes = leafNodes.data();
        tree[2].axis = -1;
        tree[2].count = 2;
        // Both leaves share one index array; the second starts at entry 3, so leafNodes[4] is its
        // last index.
        tree[2].nodes = leafNodes.data() + 3;
        memset(&data, 0, sizeof(data));
        data.mapName = "maps/pathzone.d3dbsp";
        data.nodeCount = (uint32_t)nodes.size();
        data.nodes = nodes.data();
        data.baseNodes = base.data();
        // Two chain nodes, yet order and slot cover all five. The damage to order[3] below lies
        // past these two and must still be refused.
        data.chainNodeCount = 2;
        data.chainSlotByNode = slot.data();
        data.chainOrder = order.data();
        data.visBytes = (uint32_t)vis.size();
        data.vis = vis.data();
        data.nodeTreeCount = (uint32_t)tree.size();
        data.nodeTree = tree.data();
    }
};

class PathZoneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        path_test::Begin();
        g_path.nodeCount = 99;   // marks the graph a refused install leaves alone
    }
    void TearDown() override
    {
        // An installed graph points straight at the arrays of a test's ZoneGraph, which are gone
        // once the test body ends, so the global graph is reset here.
        path_test::Begin();
    }
};

TEST_F(PathZoneTest, ASoundGraphIsInstalledWholeWithoutItsAnimationScriptPointers)
{
    // The install keeps pointers and copies no nodes, as the comparisons below show, so z has to
    // live as long as the graph is queried.
    ZoneGraph z;
    const char *reason = nullptr;
    ASSERT_TRUE(Path_InstallZoneGraph(&z.data, &reason)) << reason;
    EXPECT_EQ(5u, g_path.nodeCount);
    EXPECT_EQ(z.nodes.data(), g_path.nodes);
    EXPECT_EQ(z.tree.data(), g_path.nodeTree);
    EXPECT_TRUE(g_pathLevel.fromFastFile);
    // The two end nodes have one link each and the three middle ones two: 2 * 1 + 3 * 2 = 8.
    EXPECT_EQ(8u, g_pathLevel.totalLinkCount);
    for (const PathNode &node : z.nodes)
        EXPECT_EQ(0, node.animscriptFunc);
    PathNodeCandidate list[8];
    // Nodes 3 and 4, at 300 and 400, are 50 from the query and within 60; node 2 is 150 away.
    EXPECT_EQ(2, Path_NodesInRadius(Vec3{350, 0, 0}, list, 8, PATH_ALL_NODE_TYPES, 60.0f, 10.0f));

    // A zone without a tree gets one built over its nodes.
    ZoneGraph bare;
    bare.data.nodeTree = nullptr;
    bare.data.nodeTreeCount = 0;
    ASSERT_TRUE(Path_InstallZoneGraph(&bare.data, &reason)) << reason;
    ASSERT_NE(nullptr, g_path.nodeTree);
    // The same query as above must give the same answer from the built tree as from the zone's
    // own.
    EXPECT_EQ(2, Path_NodesInRadius(Vec3{350, 0, 0}, list, 8, PATH_ALL_NODE_TYPES, 60.0f, 10.0f));
}

TEST_F(PathZoneTest, DamagedGraphsAreRefusedWithTheirReason)
{
    struct Case
    {
        const char *what;
        // Makes a single change to a sound graph, so a refusal can be traced to that change.
        std::function<void(ZoneGraph &)> damage;
        // A part of the expected message, looked up with strstr, so the full wording may vary
        // around it.
        const char *reason;
    };
    // The order of the checks matters too. With 8193 nodes claimed, the arrays still hold five and
    // the visibility size no longer fits, so the count has to be refused before either is looked
    // at. In the looping tree the root is its own child, and a walk that did not notice would
    // never end.
    const Case cases[] = {
        {"8193 nodes", [](ZoneGraph &z) { z.data.nodeCount = PATH_MAX_NODES + 1; }, "more than 8192"},
        {"no nodes", [](ZoneGraph &z) { z.data.nodes = nullptr; }, "no nodes"},
        {"a visibility size off by one", [](ZoneGraph &z) { ++z.data.visBytes; }, "visibility"},
        {"no visibility bytes", [](ZoneGraph &z) { z.data.vis = nullptr; }, "visibility"},
        {"type 20", [](ZoneGraph &z) { z.nodes[2].type = 20; }, "no known type"},
        {"type -1", [](ZoneGraph &z) { z.nodes[2].type = -1; }, "no known type"},
        {"an overlap node past the nodes", [](ZoneGraph &z) { z.nodes[1].overlapNode[1] = 5; }, "does not exist"},
        {"a chain parent past the nodes", [](ZoneGraph &z) { z.nodes[1].chainParent = 5; }, "does not exist"},
        {"links without records", [](ZoneGraph &z) { z.nodes[1].links = nullptr; }, "without their records"},
        {"a link to no node", [](ZoneGraph &z) { z.links[1][0].target = 5; }, "leads nowhere"},
        {"more chain nodes than nodes", [](ZoneGraph &z) { z.data.chainNodeCount = 6; }, "do not fit"},
        {"no chain order", [](ZoneGraph &z) { z.data.chainOrder = nullptr; }, "do not fit"},
        {"a chain order past the nodes", [](ZoneGraph &z) { z.order[3] = 5; }, "chains name"},
        {"a leaf index past the nodes", [](ZoneGraph &z) { z.leafNodes[4] = 5; }, "names a node"},
        {"a leaf count past the nodes", [](ZoneGraph &z) { z.tree[2].count = 6; }, "does not fit"},
        {"a negative leaf count", [](ZoneGraph &z) { z.tree[2].count = -2; }, "does not fit"},
        {"a tree that loops", [](ZoneGraph &z) { z.tree[0].child[1] = &z.tree[0]; }, "loops"},
        {"an axis of 2", [](ZoneGraph &z) { z.tree[0].axis = 2; }, "inner record"},
        {"an inner record without a child", [](ZoneGraph &z) { z.tree[0].child[0] = nullptr; }, "inner record"},
    };
    for (const Case &c : cases)
    {
        ZoneGraph z;   // bound once; the damage stays
        c.damage(z);
        // Null before each call, so a refusal that gives no reason is caught instead of showing
        // the previous case's text.
        const char *reason = nullptr;
        EXPECT_FALSE(Path_InstallZoneGraph(&z.data, &reason)) << c.what;
        ASSERT_NE(nullptr, reason) << c.what;
        EXPECT_NE(nullptr, strstr(reason, c.reason)) << c.what << ": " << reason;
        // SetUp ran once for the whole table, so the marker also shows that no earlier case wrote
        // to the graph before it was refused.
        EXPECT_EQ(99u, g_path.nodeCount) << c.what;
    }
}

// Zones of our writer, read by the real zone reader.
class PathZoneLoadTest : public ffzone::ZoneTest
{
protected:
    void SetUp() override
    {
        path_test::Begin();
    }
    void TearDown() override
    {
        // The entries and the graph were made from the harness's zone, so both are let go before
        // the base class tears down.
        DB_FreeAllEntries();
        path_test::Begin();
        ffzone::ZoneTest::TearDown();
    }

    // Loads the zone and links what it added, as a zone of the level would.
    bool LoadAndLink(const std::vector<uint8_t> &stream)
    {
        // Callers damage the unpacked stream and it is packed afterwards, so the damage reaches
        // the reading of the records and does not spoil the packed form around them.
        std::vector<uint8_t> packed;
        std::string error;
        if (!ZW_Pack(stream, ZW_DefaultOptions(), &packed, &error))
            return false;
        // Entries linked by an earlier call refer to the zone that FreeZone releases next, so they
        // go first.
        DB_FreeAllEntries();
        ffzone::FreeZone(&harness);
        // Built from a pair of iterators because packed bytes may contain zeros, which would cut
        // short a string made from a plain char pointer.
        ffzone::LoadResult result = ffzone::LoadBytes(&harness, std::string(packed.begin(), packed.end()), "pathzone");
        if (!result.loaded)
            return false;
        // Damage can change the asset's name or type and still load. Such a zone counts as a
        // failed load, since the map could not be found under its name.
        bool named = false;
        for (const ffzone::AddedAsset &asset : harness.added)
            named |= asset.type == ASSET_TYPE_GAME_MAP_SP && asset.name == "maps/pathzone.d3dbsp";
        if (!named)
            return false;
        for (const ffzone::AddedAsset &asset : harness.added)
        {
            XAssetHeader header;
            header.data = asset.header;
            DB_AddAsset(asset.type, header);
        }
        // Linked outside a zone load, the entry would read as a default copy.
        if (XAssetEntry *entry = DB_FindAssetEntry(ASSET_TYPE_GAME_MAP_SP, "maps/pathzone.d3dbsp"))
            entry->zoneIndex = 1;
        return true;
    }

    std::vector<uint8_t> Stream(uint32_t n)
    {
        testzones::Zone zone;
        ZW_AddGameMap(zone, ZW_TYPE_GAME_MAP_SP, pathdamage::ZoneMap("maps/pathzone.d3dbsp", n));
        std::vector<uint8_t> stream;
        std::string error;
        // EXPECT and not ASSERT: the ASSERT macros return without a value and do not compile in a
        // function that returns one.
        EXPECT_TRUE(ZW_BuildStream(zone, &stream, &error)) << error;
        return stream;
    }
};

TEST_F(PathZoneLoadTest, TheLevelZonesGraphIsTheLevelsGraph)
{
    ASSERT_TRUE(LoadAndLink(Stream(6)));
    ASSERT_TRUE(Path_LoadFromZone("pathzone")) << g_pathLevel.clearMessage;
    EXPECT_EQ(6u, g_path.nodeCount);
    EXPECT_EQ(NODE_COVER_STAND, g_path.nodes[2].type);
    EXPECT_EQ(0, g_path.nodes[2].animscriptFunc);
    EXPECT_FLOAT_EQ(300.0f, g_path.nodes[3].origin.x);
    ASSERT_EQ(2, g_path.nodes[3].totalLinkCount);
    // Here the link to the lower node comes first, the reverse of ZoneGraph's order.
    EXPECT_EQ(2, g_path.nodes[3].links[0].target);
    EXPECT_EQ(4, g_path.nodes[3].links[1].target);
    EXPECT_EQ(0x22, g_path.vis[g_path.visBytes - 1]);
    // The zone's tree answers the radius query: its leaves at offsets 8 and 12.
    PathNodeCandidate list[8];
    EXPECT_EQ(3, Path_NodesInRadius(Vec3{400, 0, 0}, list, 8, PATH_ALL_NODE_TYPES, 110.0f, 10.0f));

    // Another map's name finds no graph: an empty one with room for nodes.
    EXPECT_FALSE(Path_LoadFromZone("othermap"));
    // Unlike a refused Path_InstallZoneGraph, which leaves the old graph alone, a failed
    // Path_LoadFromZone replaces it: the six nodes loaded above are gone.
    EXPECT_EQ(0u, g_path.nodeCount);
    EXPECT_NE(nullptr, g_path.nodes);
    EXPECT_FALSE(g_pathLevel.fromFastFile);
}

TEST_F(PathZoneLoadTest, SeededDamagedZonesGiveASoundGraphOrNone)
{
    const std::vector<uint8_t> good = Stream(6);
    int installed = 0;
    for (uint32_t i = 0; i < 300; ++i)
    {
        // The case number is part of the seed, so a failing case can be repeated without running
        // those before it.
        testrandom::Random rng = testrandom::Stream(81, "path zone", i);
        std::vector<uint8_t> stream = good;
        // One to four changes for each case; they may fall on the same bytes.
        for (int k = 1 + (int)rng.Below(4); k > 0; --k)
        {
            size_t at = rng.Below((uint32_t)stream.size());
            // Rounding down to a word boundary only moves the write towards the start, so testing
            // at + 4 is enough. With 10 bytes, at = 6 writes bytes 4 to 7, while at = 7 falls
            // through to the single byte change.
            if (rng.Below(2) && at + 4 <= stream.size())
            {
                // Either -1 to -8 when read as signed, or 0 to 15: values that pass for markers,
                // small counts and indices and so get further than random words would.
                uint32_t forged = rng.Below(2) ? 0xFFFFFFFFu - rng.Below(8) : rng.Below(16);
                memcpy(&stream[at & ~(size_t)3], &forged, 4);
            }
            else
                stream[at] = (uint8_t)rng.Next();
        }
        // The previous case's graph may point into the zone that LoadAndLink is about to free, so
        // it is dropped first.
        path_test::Begin();
        if (!LoadAndLink(stream))
            continue;
        if (!Path_LoadFromZone("pathzone"))
        {
            EXPECT_EQ(0u, g_path.nodeCount) << "case " << i;
            continue;
        }
        ++installed;
        // What was installed holds: every link and leaf names a node.
        for (uint32_t n = 0; n < g_path.nodeCount; ++n)
            for (uint32_t l = 0; l < g_path.nodes[n].totalLinkCount; ++l)
                ASSERT_LT(g_path.nodes[n].links[l].target, g_path.nodeCount) << "case " << i;
        PathNodeCandidate list[PATH_MAX_NODES];
        // The count is not compared, since damaged origins may rightly change it. The point is the
        // walk itself, which follows the installed tree's children and leaf indices; the list has
        // room for the largest graph.
        Path_NodesInRadius(Vec3{0, 0, 0}, list, PATH_MAX_NODES, PATH_ALL_NODE_TYPES, 1e9f, 1e9f);
    }
    // Without this the test would pass even if all 300 cases were refused and no installed graph
    // was ever checked.
    EXPECT_GT(installed, 0);
}
} // namespace
