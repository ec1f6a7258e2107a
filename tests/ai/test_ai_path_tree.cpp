// The node tree and the radius query over it.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/ai/path_graph_fixture.h"

namespace
{
TEST(PathNodeTree, LeavesHoldFewNodesOrASmallExtentAndSplitAtTheMidpoint)
{
    path_test::Begin();
    for (int i = 0; i < 3; ++i)
        path_test::AddNode(NODE_PATHNODE, Vec3{i * 1000.0f, 0, 0});
    path_test::Finish();
    ASSERT_EQ(1u, g_path.nodeTreeCount);
    EXPECT_EQ(-1, g_path.nodeTree->axis);
    EXPECT_EQ(3, g_path.nodeTree->count);

    path_test::Begin();
    for (int i = 0; i < 8; ++i)   // 8 nodes within 192 units: one leaf
        path_test::AddNode(NODE_PATHNODE, Vec3{i * 24.0f, 0, 0});
    path_test::Finish();
    EXPECT_EQ(1u, g_path.nodeTreeCount);

    path_test::Begin();
    for (int i = 0; i < 4; ++i)   // y is the longer axis: split at its midpoint
        path_test::AddNode(NODE_PATHNODE, Vec3{i * 10.0f, i * 100.0f, 0});
    path_test::Finish();
    ASSERT_EQ(3u, g_path.nodeTreeCount);
    EXPECT_EQ(1, g_path.nodeTree->axis);
    EXPECT_FLOAT_EQ(150.0f, g_path.nodeTree->value);
    EXPECT_EQ(2, g_path.nodeTree->child[0]->count);
    EXPECT_EQ(2, g_path.nodeTree->child[1]->count);
}

TEST(PathNodeTree, RadiusQueryTakesNodesByDistanceHeightTypeAndDontlink)
{
    path_test::Begin();
    for (int i = 0; i < 40; ++i)   // a line of nodes 50 apart, every fifth a cover node
        path_test::AddNode(i % 5 ? NODE_PATHNODE : NODE_COVER_STAND, Vec3{i * 50.0f, 0, (i == 3) ? 300.0f : 0.0f},
                           (i == 4) ? PNF_DONTLINK : 0);
    path_test::Finish();
    PathNodeCandidate list[64];
    int count = Path_NodesInRadius(Vec3{200, 0, 0}, list, 64, PATH_ALL_NODE_TYPES & ~1, 100.0f, 100.0f);
    // Nodes 2..6 lie within 100; node 3 is too high and node 4 DONTLINK.
    std::vector<int> found;
    for (int i = 0; i < count; ++i)
        found.push_back(Path_NodeIndex(list[i].node));
    std::sort(found.begin(), found.end());
    EXPECT_EQ((std::vector<int>{2, 5, 6}), found);
    for (int i = 0; i < count; ++i)
    {
        float dx = list[i].node->origin.x - 200.0f;
        EXPECT_FLOAT_EQ(dx * dx, list[i].distSq);
    }
    // Bit 0 admits DONTLINK nodes.
    EXPECT_EQ(4, Path_NodesInRadius(Vec3{200, 0, 0}, list, 64, PATH_ALL_NODE_TYPES, 100.0f, 100.0f));
    // Only cover nodes; a full list stops taking.
    EXPECT_EQ(1, Path_NodesInRadius(Vec3{200, 0, 0}, list, 64, 1 << NODE_COVER_STAND, 100.0f, 100.0f));
    EXPECT_EQ(2, Path_NodesInRadius(Vec3{200, 0, 0}, list, 2, PATH_ALL_NODE_TYPES, 100.0f, 100.0f));
    // Across the whole line.
    EXPECT_EQ(39, Path_NodesInRadius(Vec3{1000, 0, 0}, list, 64, PATH_ALL_NODE_TYPES, 5000.0f, 100.0f));
    // No tree, no nodes.
    g_path.nodeTree = nullptr;
    EXPECT_EQ(0, Path_NodesInRadius(Vec3{200, 0, 0}, list, 64, PATH_ALL_NODE_TYPES, 100.0f, 100.0f));
}
} // namespace

namespace
{
// The split halves the longer extent, but node origins are the map's: an
// extent that overflows to infinity, or a midpoint that rounds onto the far
// end, puts every node on one side of the split. The tree keeps such nodes
// in one leaf instead of splitting them again without end, and the query
// still finds them.
TEST(PathNodeTree, ASplitThatSeparatesNoNodesEndsInALeaf)
{
    const float big = 1099511627776.0f;   // 2^40: floats 131072 apart
    struct Case
    {
        const char *name;
        std::vector<float> xs;
        float queryX;
        int expected;   // nodes within a radius of 1e6 of the query
    } cases[] = {
        {"an infinite coordinate", {0.0f, 0.0f, 0.0f, INFINITY}, 0.0f, 3},
        {"an extent past the largest float", {-3e38f, -3e38f, 3e38f, 3e38f}, 3e38f, 2},
        {"a midpoint rounded onto the far end", {big + 131072.0f, big + 131072.0f, big + 262144.0f, big + 262144.0f},
         big + 131072.0f, 4},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        path_test::Begin();
        for (float x : c.xs)
            path_test::AddNode(NODE_PATHNODE, Vec3{x, 0, 0});
        path_test::Finish();
        ASSERT_NE(nullptr, g_path.nodeTree);
        EXPECT_LT(g_path.nodeTreeCount, 2u * (unsigned)c.xs.size());
        PathNodeCandidate list[8];
        EXPECT_EQ(c.expected, Path_NodesInRadius(Vec3{c.queryX, 0, 0}, list, 8, PATH_ALL_NODE_TYPES, 1e6f, 100.0f));
    }
}
} // namespace
