// The path graph's node view: the lines and labels a small hand-built graph
// puts into the server's debug pools for each "ai_showNodes" mode.
#include <gtest/gtest.h>

#include <string.h>

#include <map>
#include <string>

#include "ai/ai.h"
#include "client/client.h"
#include "clientgame/clientgame.h"
#include "game/g_local.h"
#include "tests/ai/path_graph_fixture.h"

namespace
{
std::string ColourName(const float *c)
{
    struct Named
    {
        float rgb[3];
        const char *name;
    };
    static const Named names[] = {{{1, 0, 0}, "red"},    {{0, 1, 0}, "green"},   {{0, 0, 1}, "blue"},
                                  {{1, 1, 0}, "yellow"}, {{1, 0, 1}, "magenta"}, {{0, 1, 1}, "cyan"},
                                  {{1, 1, 1}, "white"}};
    for (const Named &n : names)
    {
        if (c[0] == n.rgb[0] && c[1] == n.rgb[1] && c[2] == n.rgb[2] && c[3] == 1.0f)
            return n.name;
    }
    return "other";
}

class PathDebugTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Dvar_Shutdown();
        Dvar_Init();
        showNodes = Dvar_RegisterInt("ai_showNodes", 0, 0, 4, 0x80, "Show AI navigation node debug information");
        showNodesDist = Dvar_RegisterFloat("ai_showNodesDist", 384.0f, 0.0f, 1e30f, 0x80,
                                           "Maximum distance from the camera at which AI nodes are shown");
        CL_ResetDebugLineStandIn(true, false, CL_DEBUG_LINE_POOL_CAPACITY);
        CL_ResetServerDebugLineStandIn(CL_DEBUG_LINE_POOL_CAPACITY);
        CL_ResetServerDebugStringStandIn(true, CL_DEBUG_STRING_POOL_CAPACITY);
        CG_SetStandInLocalView({50, 50, 0}, {1, 0, 0}, 1.0f);
        memset(&g_entities[0], 0, sizeof(g_entities[0]));
        g_entities[0].inUse = 1;
        g_entities[0].client = &g_clients[0];
        path_test::Begin();
    }
    void TearDown() override
    {
        g_entities[0].inUse = 0;
        g_entities[0].client = nullptr;
        path_test::Begin();
        CL_ResetServerDebugLineStandIn(CL_DEBUG_LINE_POOL_CAPACITY);
        CL_ResetServerDebugStringStandIn(true, CL_DEBUG_STRING_POOL_CAPACITY);
        CG_ResetStandInLocalView();
        Dvar_Shutdown();
    }

    // Lines of the frame by colour.
    std::map<std::string, int> Draw(int mode)
    {
        CL_ResetServerDebugLineStandIn(CL_DEBUG_LINE_POOL_CAPACITY);
        CL_ResetServerDebugStringStandIn(true, CL_DEBUG_STRING_POOL_CAPACITY);
        Dvar_SetInt(showNodes, mode, DVAR_SOURCE_INTERNAL);
        Path_DrawDebug();
        std::map<std::string, int> byColour;
        const ClDebugLinePool &pool = *CL_GetServerDebugLinePool();
        for (int i = 0; i < pool.count; ++i)
            ++byColour[ColourName(pool.lines[i].colour)];
        return byColour;
    }
    static PathLink *LinkTo(int from, int to)
    {
        PathNode *node = Path_NodeAt(from);
        for (int i = 0; i < node->totalLinkCount; ++i)
            if (node->links[i].target == to)
                return &node->links[i];
        return nullptr;
    }

    const Dvar *showNodes = nullptr;
    const Dvar *showNodesDist = nullptr;
};

using Counts = std::map<std::string, int>;

// A two-way pair is one cyan line; a one-way link a red line and a red
// arrowhead; a pair blocked one way by a bad place a blue line and a blue
// arrowhead; a node without links a red cross; a node beyond the distance
// nothing; mode 0 draws nothing.
TEST_F(PathDebugTest, LinkColoursAndCrosses)
{
    path_test::AddNode(NODE_PATHNODE, {0, 0, 0});
    path_test::AddNode(NODE_PATHNODE, {100, 0, 0});
    path_test::AddNode(NODE_PATHNODE, {100, 100, 0});
    path_test::AddNode(NODE_PATHNODE, {0, 100, 0});
    path_test::AddNode(NODE_PATHNODE, {2000, 0, 0});   // beyond 384 units of the view
    path_test::LinkBoth(0, 1);
    path_test::Link(1, 2);
    path_test::LinkBoth(0, 2);
    path_test::Finish();
    LinkTo(2, 0)->badPlaceCount[1] = 1;

    EXPECT_EQ(Counts(), Draw(0));
    EXPECT_EQ((Counts{{"cyan", 1}, {"red", 5}, {"blue", 3}}), Draw(1));
    const ClDebugLinePool &pool = *CL_GetServerDebugLinePool();
    for (int i = 0; i < pool.count; ++i)
    {
        if (ColourName(pool.lines[i].colour) == "cyan")
        {
            // Drawn 16 units up, from the node stored later.
            EXPECT_FLOAT_EQ(100.0f, pool.lines[i].start.x);
            EXPECT_FLOAT_EQ(16.0f, pool.lines[i].start.z);
            EXPECT_FLOAT_EQ(0.0f, pool.lines[i].end.x);
        }
    }
    EXPECT_EQ(0, CL_GetServerDebugStringPool()->count);

    // Both directions in bad places: one yellow line.
    LinkTo(0, 2)->badPlaceCount[0] = 2;
    EXPECT_EQ((Counts{{"cyan", 1}, {"red", 5}, {"yellow", 1}}), Draw(1));

    // Distance 0 shows every node: the far one adds its cross.
    Dvar_SetFloat(showNodesDist, 0.0f, DVAR_SOURCE_INTERNAL);
    EXPECT_EQ((Counts{{"cyan", 1}, {"red", 7}, {"yellow", 1}}), Draw(1));

    // Nothing is drawn while entity 0 is no client.
    g_entities[0].client = nullptr;
    EXPECT_EQ(Counts(), Draw(1));
}

// A node whose links are all disconnected shows a red cross in modes 1 and
// 2 and its links in modes 3 and 4; 2 and 4 label every node with its number.
TEST_F(PathDebugTest, DisconnectedLinksShowOnlyInModesThreeAndFour)
{
    path_test::AddNode(NODE_PATHNODE, {0, 0, 0});
    path_test::AddNode(NODE_PATHNODE, {100, 0, 0});
    path_test::LinkBoth(0, 1);
    path_test::Finish();
    for (int n = 0; n < 2; ++n)
    {
        Path_NodeAt(n)->enabledLinkCount = 0;
        Path_NodeAt(n)->links[0].disconnectCount = 1;
    }
    struct Case
    {
        int mode;
        Counts lines;
        int labels;
    } cases[] = {
        {1, {{"red", 4}}, 0},
        {2, {{"red", 4}}, 2},
        {3, {{"cyan", 1}}, 0},
        {4, {{"cyan", 1}}, 2},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(c.lines, Draw(c.mode));
        const ClDebugStringPool &strings = *CL_GetServerDebugStringPool();
        ASSERT_EQ(c.labels, strings.count);
        for (int i = 0; i < strings.count; ++i)
            EXPECT_EQ(std::to_string(i), strings.strings[i].text);
    }
    // The red cross: two 16-unit lines 1 unit above the node.
    Draw(1);
    const ClDebugLine &line = CL_GetServerDebugLinePool()->lines[0];
    EXPECT_FLOAT_EQ(1.0f, line.start.z);
    EXPECT_FLOAT_EQ(16.0f, line.end.x - line.start.x + line.end.y - line.start.y);
}

// A negotiation pair is hidden while either end has an overlap claim.
TEST_F(PathDebugTest, ClaimedNegotiationIsHidden)
{
    path_test::AddNode(NODE_NEGOTIATION_BEGIN, {0, 0, 0});
    path_test::AddNode(NODE_NEGOTIATION_END, {100, 0, 0});
    path_test::Link(0, 1, 15.0f, true);
    path_test::Finish();
    EXPECT_EQ((Counts{{"red", 5}}), Draw(1));   // link, arrowhead, the end node's cross
    Path_NodeAt(1)->overlapClaimCount = 1;
    EXPECT_EQ((Counts{{"red", 2}}), Draw(1));
}
}   // namespace

// The find-path tool searches in every frame except in mode 4, which keeps
// the path it found and moves along it as the view walks from the start.
TEST_F(PathDebugTest, FindPathToolKeepsItsPathInModeFour)
{
    path_test::AddNode(NODE_PATHNODE, {0, 0, 0});
    path_test::AddNode(NODE_PATHNODE, {100, 0, 0});
    path_test::AddNode(NODE_PATHNODE, {200, 0, 0});
    path_test::LinkBoth(0, 1);
    path_test::LinkBoth(1, 2);
    path_test::Finish();
    const Dvar *tool =
        Dvar_RegisterInt("ai_debugFindPath", 0, 0, 5, 0x80, "Display AI 'find path' debugging information");
    const auto frame = [&](int mode, const Vec3 &view)
    {
        CG_SetStandInLocalView(view, {1, 0, 0}, 1.0f);
        Dvar_SetInt(tool, mode, DVAR_SOURCE_INTERNAL);
        Draw(0);
        return g_pathLevel.searchCounter;
    };
    frame(0, {0, 0, 0});
    frame(2, {200, 0, 0});   // the goal
    const uint32_t first = frame(1, {0, 0, 0});
    ASSERT_NE(0u, first);
    const uint32_t moved = frame(5, {10, 0, 0});
    EXPECT_GT(moved, first);   // mode 5 searches again from the new start
    const uint32_t kept = frame(4, {20, 0, 0});
    EXPECT_EQ(kept, frame(4, {30, 0, 0}));
    EXPECT_EQ(kept, frame(4, {40, 0, 0}));
    frame(0, {40, 0, 0});
    frame(2, {200, 0, 0});
    EXPECT_GT(frame(4, {40, 0, 0}), kept);   // a forgotten tool searches afresh
}
