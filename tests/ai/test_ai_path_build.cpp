// Building the path graph over small worlds of brushes: which node pairs the
// simulated walker links, the builder's messages, progress and entity
// handling, node visibility, and the overlap and duplicate check.
#include "tests/collision/cm_trace_worlds.h"
#include "tests/game/g_world_entities_support.h"
#include "tests/collision/cm_world_support.h"
#include "tests/support/test_console.h"

#include <string.h>

#include <string>
#include <vector>

#include "ai/ai_path.h"
#include "game/g_local.h"
#include "tests/ai/path_graph_fixture.h"
#include "tools/mapwriter/mapwriter.h"

namespace
{
namespace mw = mapwriter;
using cmtest::Box;

enum
{
    CRATE = 60,
    NEGOTIATION_NAME = 77,   // any non-zero script string id pairs the two nodes
    OTHER_NAME = 78,
};

// Nodes stand where the drop to the floor leaves them: a little above the
// surface, since a box that touches a brush starts in solid.
const float kFloorGap = 0.25f;
Vec3 On(float x, float y, float z)
{
    return Vec3{x, y, z + kFloorGap};
}

// The slope of the ramp: 0.7 units up per unit along +x.
const float RAMP_NORMAL_Z = 0.81923192f;   // 1 / sqrt(1 + 0.7^2)
const float RAMP_RISE = 0.7f;

// A walker box resting on the ramp has its uphill bottom edge on the slope.
float RampX(float z)
{
    return z / RAMP_RISE - 15.5f;
}

// One floor at z 0 over x, y in [-2048, 2048] and features in lanes along y:
//   y 0      flat floor
//   y 400    a ledge 32 high for x below 0
//   y 800    a ledge 33 high for x below 0
//   y 1200   a ramp rising 0.7 a unit from x 0
//   y -400   a wall 200 high at x -8..8
//   y -800   open floor (a crate entity stands there in the tests that need it)
//   y -1200  a wall between a negotiation pair
// and, at x 1000, walls for the visibility tests: a short one at y -30..10
// and a wide one at y -1800..-1500.
mw::WorldLayout BuildLayout()
{
    mw::WorldLayout layout;
    layout.materials = {{"floor", 0x100, 0x1}};
    layout.brushes.push_back(Box(-2048, -2048, -16, 2048, 2048, 0, 0));
    layout.brushes.push_back(Box(-400, 300, 0, 0, 500, 32, 0));
    layout.brushes.push_back(Box(-400, 700, 0, 0, 900, 33, 0));
    layout.brushes.push_back(cmtest::SlopedBox(layout, 0, 1100, 0, 400, 1300, 300, RAMP_NORMAL_Z, 0));
    layout.brushes.push_back(Box(-8, -500, 0, 8, -300, 200, 0));
    layout.brushes.push_back(Box(-8, -1300, 0, 8, -1100, 200, 0));
    layout.brushes.push_back(Box(992, -30, 0, 1008, 10, 200, 0));
    layout.brushes.push_back(Box(992, -1800, 0, 1008, -1500, 200, 0));
    return layout;
}

class PathBuildTest : public cmtest::WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        Load(mw::BuildWorld(BuildLayout()));
        memset(&level, 0, sizeof(level));
        G_ResetEntityPool();
        gworldtest::InstallEntityPools();
        level.time = 1000;
        path_test::Begin();
        testconsole::g_console.clear();
        Sys_SetConsoleCapture(testconsole::CaptureConsole);
    }
    void TearDown() override
    {
        Sys_SetConsoleCapture(nullptr);
        CM_SetTraceThreadSlot(-1);
        SV_ClearWorld();
        memset(g_entities, 0, sizeof(g_entities));
        path_test::Begin();
        WorldTest::TearDown();
    }
    // A solid box entity linked at the origin.
    GameEntity *Crate(const Vec3 &origin, int flags)
    {
        GameEntity *ent = &g_entities[CRATE];
        ent->inUse = 1;
        ent->mins = Vec3{-8, -50, 0};
        ent->maxs = Vec3{8, 50, 100};
        ent->contents = 1;
        ent->flags = flags;
        ent->currentOrigin = origin;
        SV_LinkEntity(ent);
        level.num_entities = CRATE + 1;
        return ent;
    }
    static bool Linked(int from, int to, float *distance = nullptr, uint8_t *negotiation = nullptr)
    {
        float d = -1.0f;
        uint8_t n = 0xFF;
        bool linked = Path_TestLink(&g_path.nodes[from], &g_path.nodes[to], &d, &n);
        if (distance)
            *distance = d;
        if (negotiation)
            *negotiation = n;
        return linked;
    }
    static std::vector<int> LinkTargets(int node)
    {
        std::vector<int> targets;
        const PathNode &n = g_path.nodes[node];
        for (int i = 0; i < n.totalLinkCount; ++i)
            targets.push_back(n.links[i].target);
        return targets;
    }
};

struct LinkCase
{
    const char *what;
    Vec3 from, to;   // on the surface
    bool linked;
    float distance;   // checked when linked
};

TEST_F(PathBuildTest, TheWalkerLinksWhatItCanWalkWithinReach)
{
    const float rampY = 1200.0f;
    const LinkCase cases[] = {
        {"flat", {0, 0, 0}, {200, 0, 0}, true, 200.0f},
        {"256 horizontally", {0, 0, 0}, {256, 0, 0}, true, 256.0f},
        {"257 horizontally", {0, 0, 0}, {257, 0, 0}, false, 0},
        {"diagonal: the distance is horizontal", {0, 0, 0}, {120, 160, 0}, true, 200.0f},
        {"drop of 32", {-50, 400, 32}, {100, 400, 0}, true, 150.0f},
        {"drop of 33", {-50, 800, 33}, {100, 800, 0}, false, 0},
        {"up the ramp by 128", {RampX(28), rampY, 28}, {RampX(156), rampY, 156}, true, RampX(156) - RampX(28)},
        {"down the ramp by 128", {RampX(156), rampY, 156}, {RampX(28), rampY, 28}, true, RampX(156) - RampX(28)},
        {"up the ramp by 129", {RampX(28), rampY, 28}, {RampX(157), rampY, 157}, false, 0},
        {"through a wall", {-100, -400, 0}, {100, -400, 0}, false, 0},
        {"beside the wall", {-100, -560, 0}, {100, -560, 0}, true, 200.0f},
        {"target hanging in the air", {0, 0, 0}, {100, 0, 40}, false, 0},
    };
    for (const LinkCase &c : cases)
    {
        path_test::Begin();
        path_test::AddNode(NODE_PATHNODE, On(c.from.x, c.from.y, c.from.z));
        path_test::AddNode(NODE_PATHNODE, On(c.to.x, c.to.y, c.to.z));
        float distance = -1.0f;
        uint8_t negotiation = 0xFF;
        EXPECT_EQ(c.linked, Linked(0, 1, &distance, &negotiation)) << c.what;
        if (c.linked)
        {
            EXPECT_NEAR(c.distance, distance, 0.01f) << c.what;
            EXPECT_EQ(0, negotiation) << c.what;
        }
    }
}

// The walker steps up 50 units: a ledge of 32 or 33 is climbed.
TEST_F(PathBuildTest, TheWalkerClimbsLedgesOfTheStepHeight)
{
    path_test::AddNode(NODE_PATHNODE, On(100, 400, 0));
    path_test::AddNode(NODE_PATHNODE, On(-50, 400, 32));
    path_test::AddNode(NODE_PATHNODE, On(100, 800, 0));
    path_test::AddNode(NODE_PATHNODE, On(-50, 800, 33));
    float distance = 0.0f;
    ASSERT_TRUE(Linked(0, 1, &distance));
    EXPECT_FLOAT_EQ(150.0f, distance);
    EXPECT_TRUE(Linked(2, 3));
}

TEST_F(PathBuildTest, ANegotiationBeginLinksToTheEndItTargetsAtFifteenHoweverFar)
{
    int begin = path_test::AddNode(NODE_NEGOTIATION_BEGIN, On(-250, -1200, 0));
    int end = path_test::AddNode(NODE_NEGOTIATION_END, On(250, -1200, 0));
    int beside = path_test::AddNode(NODE_PATHNODE, On(-100, -1200, 0));
    int otherEnd = path_test::AddNode(NODE_NEGOTIATION_END, On(-250, -1050, 0));
    g_path.nodes[begin].target = NEGOTIATION_NAME;
    g_path.nodes[end].targetname = NEGOTIATION_NAME;
    g_path.nodes[otherEnd].targetname = OTHER_NAME;

    float distance = 0.0f;
    uint8_t negotiation = 0;
    ASSERT_TRUE(Linked(begin, end, &distance, &negotiation));   // 500 apart, a wall between
    EXPECT_FLOAT_EQ(15.0f, distance);
    EXPECT_EQ(1, negotiation);
    EXPECT_FALSE(Linked(end, begin));   // the way back is walked: too far and walled

    // Anything else from a begin node is walked like any link.
    ASSERT_TRUE(Linked(begin, beside, &distance, &negotiation));
    EXPECT_FLOAT_EQ(150.0f, distance);
    EXPECT_EQ(0, negotiation);
    ASSERT_TRUE(Linked(begin, otherEnd, &distance, &negotiation));   // an end it does not target
    EXPECT_FLOAT_EQ(150.0f, distance);
    EXPECT_EQ(0, negotiation);
}

TEST_F(PathBuildTest, TouchingAnEntityFailsALink)
{
    path_test::AddNode(NODE_PATHNODE, On(-100, -800, 0));
    path_test::AddNode(NODE_PATHNODE, On(100, -800, 0));
    EXPECT_TRUE(Linked(0, 1));
    Crate({0, -800, 0}, 0);
    EXPECT_FALSE(Linked(0, 1));
}

TEST_F(PathBuildTest, ConnectingPathsLinksEveryLinkablePairAndReportsProgress)
{
    path_test::AddNode(NODE_PATHNODE, On(0, 0, 0));
    path_test::AddNode(NODE_PATHNODE, On(200, 0, 0));
    path_test::AddNode(NODE_PATHNODE, On(100, 60, 0), PNF_DONTLINK);
    path_test::AddNode(NODE_BADNODE, On(100, -60, 0));
    path_test::AddNode(NODE_COVER_STAND, On(-1500, 0, 0));   // nothing within reach
    Path_ConnectPaths();

    EXPECT_EQ((std::vector<int>{1}), LinkTargets(0));
    EXPECT_EQ((std::vector<int>{0}), LinkTargets(1));
    EXPECT_EQ(0, g_path.nodes[2].totalLinkCount);
    EXPECT_EQ(0, g_path.nodes[3].totalLinkCount);
    EXPECT_EQ(0, g_path.nodes[4].totalLinkCount);
    ASSERT_EQ(2u, g_pathLevel.totalLinkCount);
    EXPECT_FLOAT_EQ(200.0f, g_path.nodes[0].links[0].cost);
    EXPECT_EQ(0, g_path.nodes[0].links[0].disconnectCount);

    // Three linkable nodes: the counter reaches 20, 40 and 60 of 3.
    std::vector<std::string> lines = testconsole::Lines(testconsole::g_console);
    std::vector<std::string> expected = {
        "Connecting paths...",
        "30%",
        "65%",
        "ERROR: Pathnode (Cover Stand) at (-1500 0 0.25) has no connections leaving it",
        "100%",
        "Connecting paths done.",
        "Building node vis...",
    };
    ASSERT_LE(expected.size(), lines.size()) << testconsole::g_console;
    EXPECT_EQ(expected, std::vector<std::string>(lines.begin(), lines.begin() + expected.size()));
    EXPECT_NE(std::string::npos, testconsole::g_console.find("\nBuilding node vis done.\n"));

    // A restart keeps the graph and refuses to build it again.
    cmtest::Raised raised = cmtest::RaiseOf([] { Path_ConnectPaths(); });
    EXPECT_EQ(1, raised.code);
    EXPECT_EQ("\x15"
              "Cannot calculate paths on a map_restart if paths already exist",
              raised.message);
}

TEST_F(PathBuildTest, EntitiesThatDisconnectPathsDoNotBlockTheBuilderAndGetTheirContentsBack)
{
    path_test::AddNode(NODE_PATHNODE, On(-100, -800, 0));
    path_test::AddNode(NODE_PATHNODE, On(100, -800, 0));
    GameEntity *crate = Crate({0, -800, 0}, 0x100);
    Path_ConnectPaths();
    EXPECT_EQ((std::vector<int>{1}), LinkTargets(0));
    EXPECT_EQ((std::vector<int>{0}), LinkTargets(1));
    EXPECT_EQ(1, crate->contents);
    EXPECT_FALSE(Linked(0, 1));   // solid again once the build is over
}

TEST_F(PathBuildTest, AnotherEntityBlocksTheBuilder)
{
    path_test::AddNode(NODE_PATHNODE, On(-100, -800, 0));
    path_test::AddNode(NODE_PATHNODE, On(100, -800, 0));
    GameEntity *crate = Crate({0, -800, 0}, 0x200);
    Path_ConnectPaths();
    EXPECT_EQ(0, g_path.nodes[0].totalLinkCount);
    EXPECT_EQ(0, g_path.nodes[1].totalLinkCount);
    EXPECT_EQ(1, crate->contents);
}

TEST_F(PathBuildTest, AFullNodeArrayCannotBeBuilt)
{
    for (int i = 0; i < PATH_MAX_NODES; ++i)
        path_test::AddNode(NODE_PATHNODE, {(float)(i % 64) * 40.0f - 1280.0f, (float)(i / 64) * 30.0f - 1900.0f, 0});
    cmtest::Raised raised = cmtest::RaiseOf([] { Path_ConnectPaths(); });
    EXPECT_EQ(1, raised.code);
    EXPECT_EQ("\x15PATH_MAX_NODES (8192) exceeded.  Check log for nodecount\n", raised.message);
    EXPECT_EQ(nullptr, g_pathLevel.links);
}

// With "g_connectpaths" 2 a graph the overlap check refuses ends the
// process before anything is written.
TEST_F(PathBuildTest, ABuildRunWithDuplicateNodesEndsFatallyBeforeWriting)
{
    Dvar_RegisterInt("g_connectpaths", 0, 0, 2, 0, "Connect paths");
    Dvar_SetIntByName("g_connectpaths", 2);
    g_path.mapName = "pathbuild";
    path_test::AddNode(NODE_PATHNODE, On(0, 0, 0));
    path_test::AddNode(NODE_PATHNODE, On(0.5f, 0, 0));
    path_test::AddNode(NODE_PATHNODE, On(200, 0, 0));
    cmtest::Raised raised = cmtest::RaiseOf([] { Path_InitPaths(); });
    Dvar_SetIntByName("g_connectpaths", 0);
    EXPECT_EQ(ERR_FATAL, raised.code);
    EXPECT_EQ("\x15Overlapping path nodes. Check console log.", raised.message);
    EXPECT_NE(std::string::npos, testconsole::g_console.find("Connecting paths done.\n"));
    EXPECT_EQ(std::string::npos, testconsole::g_console.find("Saving paths"));
    EXPECT_EQ(0, g_path.nodes[2].totalLinkCount);   // the links were built, then cleared
}

// ---- Visibility ----

bool Bit(const std::vector<uint8_t> &bits, uint32_t index)
{
    return (bits[index >> 3] >> (index & 7)) & 1;
}

std::vector<uint8_t> BuildVis()
{
    uint32_t n = g_path.nodeCount;
    std::vector<uint8_t> bits((n * (n - 1) + 7) / 8, 0xFF);
    Path_BuildNodeVis(bits.data(), (uint32_t)bits.size());
    return bits;
}

struct EyeCase
{
    const char *what;
    int type;
    uint16_t spawnflags;
    float yaw;
    bool sees;
};

// A short wall at x 992..1008, y -30..10 stands between a node at x 900 and
// one at x 1100; an eye moved 44 units towards +y looks past its end.
TEST_F(PathBuildTest, CornerNodesSeeFromBesideTheCornerTheyFace)
{
    const EyeCase cases[] = {
        {"path node", NODE_PATHNODE, PNF_ANGLE_VALID, 0.0f, false},
        {"cover left facing +x looks out at +y", NODE_COVER_LEFT, PNF_ANGLE_VALID, 0.0f, true},
        {"cover wide left", NODE_COVER_WIDE_LEFT, PNF_ANGLE_VALID, 0.0f, true},
        {"cover right facing +x looks out at -y", NODE_COVER_RIGHT, PNF_ANGLE_VALID, 0.0f, false},
        {"cover right facing -x looks out at +y", NODE_COVER_RIGHT, PNF_ANGLE_VALID, 180.0f, true},
        {"cover wide right facing -x", NODE_COVER_WIDE_RIGHT, PNF_ANGLE_VALID, 180.0f, true},
        {"cover left without angles", NODE_COVER_LEFT, 0, 0.0f, false},
        {"cover stand has no offset", NODE_COVER_STAND, PNF_ANGLE_VALID, 90.0f, false},
    };
    for (const EyeCase &c : cases)
    {
        path_test::Begin();
        path_test::AddNode(c.type, {900, 0, 0}, c.spawnflags, c.yaw);
        path_test::AddNode(NODE_PATHNODE, {1100, 0, 0});
        path_test::Finish();
        std::vector<uint8_t> bits = BuildVis();
        EXPECT_EQ(c.sees, Bit(bits, 0 * 2 + 1)) << c.what;   // sight
        EXPECT_EQ(c.sees, Bit(bits, 0 * 2 + 0)) << c.what;   // near sight
    }
}

TEST_F(PathBuildTest, TheVisibilityPassesPrintTheirProgress)
{
    path_test::AddNode(NODE_PATHNODE, {900, 100, 0});
    path_test::AddNode(NODE_PATHNODE, {1100, 100, 0});
    path_test::Finish();
    std::vector<uint8_t> bits = BuildVis();
    EXPECT_EQ(1u, bits.size());
    EXPECT_EQ(0x3, bits[0]);   // the only bits: sight (0, 1) and near sight (0, 1)
    EXPECT_EQ("Building node vis...\n25%\n50%\n75%\n100%\nBuilding node vis done.\n", testconsole::g_console);
}

// Behind a wide wall at x 992..1008, y -1800..-1500: node 0 (900, -1600) and
// node 1 (1100, -1600) do not see each other; node 2 (900, -1300) sees node 1
// past the wall's end; nodes 3 and 4 stand behind the wall beside node 0.
struct NearCase
{
    const char *what;
    std::vector<path_test::PendingLink> links;
    bool nearlySees;
};

TEST_F(PathBuildTest, NearSightFollowsLinksWithin256UnitsTakingEachNodeOnce)
{
    const NearCase cases[] = {
        {"no links", {}, false},
        {"node 0 links to node 2 at 200", {{0, 2, 200, false}}, true},
        {"at 256", {{0, 2, 256, false}}, true},
        {"at 257", {{0, 2, 257, false}}, false},
        {"node 1's side reaches back", {{1, 3, 10, false}, {3, 2, 246, false}}, true},
        {"through node 4 with budget to spare", {{0, 4, 10, false}, {0, 3, 200, false}, {3, 4, 10, false},
                                                 {4, 2, 100, false}},
         true},
        {"node 4 first reached by the long way is not entered again",
         {{0, 3, 200, false}, {0, 4, 10, false}, {3, 4, 10, false}, {4, 2, 100, false}},
         false},
    };
    for (const NearCase &c : cases)
    {
        path_test::Begin();
        path_test::AddNode(NODE_PATHNODE, {900, -1600, 0});
        path_test::AddNode(NODE_PATHNODE, {1100, -1600, 0});
        path_test::AddNode(NODE_PATHNODE, {900, -1300, 0});
        path_test::AddNode(NODE_PATHNODE, {900, -1650, 0});
        path_test::AddNode(NODE_PATHNODE, {900, -1700, 0});
        for (const path_test::PendingLink &l : c.links)
            path_test::Link(l.from, l.to, l.cost);
        path_test::Finish();
        std::vector<uint8_t> bits = BuildVis();
        const uint32_t n = 5;
        EXPECT_FALSE(Bit(bits, 0 * n + 1)) << c.what;              // sight (0, 1)
        EXPECT_TRUE(Bit(bits, 1 * n + 2)) << c.what;               // sight (1, 2)
        EXPECT_EQ(c.nearlySees, Bit(bits, 0 * n + 0)) << c.what;   // near sight (0, 1)
    }
}

// ---- Overlaps ----

const char *const kGraphCleared = "WARNING: the level has no path links: duplicate or overcrowded path nodes";

// Two linked nodes far apart, so the graph has something to lose.
void AddLinkedPair()
{
    int a = path_test::AddNode(NODE_PATHNODE, {-1000, -1000, 0});
    int b = path_test::AddNode(NODE_PATHNODE, {-800, -1000, 0});
    path_test::LinkBoth(a, b);
}

TEST_F(PathBuildTest, DuplicateNodesClearTheGraphUnlessOneIsDontlink)
{
    AddLinkedPair();
    path_test::AddNode(NODE_PATHNODE, {10, 20, 0});
    path_test::AddNode(NODE_COVER_STAND, {10.5f, 20, 0});
    path_test::Finish();
    EXPECT_TRUE(Path_CheckOverlaps());
    EXPECT_NE(std::string::npos,
              testconsole::g_console.find("ERROR:  Duplicate linking nodes at 10.500000 20.000000 0.000000.  "
                                          "Removed dupe node or set DONTLINK.\n"))
        << testconsole::g_console;
    EXPECT_NE(std::string::npos, testconsole::g_console.find(std::string(kGraphCleared) + "\n"));
    for (uint32_t i = 0; i < g_path.nodeCount; ++i)
    {
        EXPECT_EQ(0, g_path.nodes[i].totalLinkCount) << i;
        EXPECT_EQ(0, g_path.nodes[i].enabledLinkCount) << i;
        EXPECT_EQ(-1, g_path.nodes[i].overlapNode[0]) << i;
    }

    path_test::Begin();
    testconsole::g_console.clear();
    AddLinkedPair();
    path_test::AddNode(NODE_PATHNODE, {10, 20, 0});
    path_test::AddNode(NODE_COVER_STAND, {10.5f, 20, 0}, PNF_DONTLINK);
    path_test::Finish();
    EXPECT_FALSE(Path_CheckOverlaps());
    EXPECT_EQ("", testconsole::g_console);
    EXPECT_EQ(1, g_path.nodes[0].totalLinkCount);
    EXPECT_EQ(3, g_path.nodes[2].overlapNode[0]);
    EXPECT_EQ(-1, g_path.nodes[2].overlapNode[1]);
    EXPECT_EQ(2, g_path.nodes[3].overlapNode[0]);
}

struct OverlapCase
{
    const char *what;
    Vec3 offset;
    bool overlaps;
};

TEST_F(PathBuildTest, NodesOverlapWithin31HorizontallyAnd73Vertically)
{
    const OverlapCase cases[] = {
        {"31 across", {31, 0, 0}, true},
        {"31.1 across", {31.1f, 0, 0}, false},
        {"22 by 21.8 (inside 31)", {22, 21.8f, 0}, true},
        {"22 by 21.9 (beyond 31)", {22, 21.9f, 0}, false},
        {"73 up", {10, 0, 73}, true},
        {"73.5 up", {10, 0, 73.5f}, false},
        {"73 down", {10, 0, -73}, true},
    };
    for (const OverlapCase &c : cases)
    {
        path_test::Begin();
        path_test::AddNode(NODE_PATHNODE, {0, 0, 0});
        path_test::AddNode(NODE_PATHNODE, c.offset);
        EXPECT_FALSE(Path_CheckOverlaps()) << c.what;
        EXPECT_EQ(c.overlaps ? 0 : -1, g_path.nodes[1].overlapNode[0]) << c.what;
        EXPECT_EQ(c.overlaps ? 1 : -1, g_path.nodes[0].overlapNode[0]) << c.what;
    }
}

TEST_F(PathBuildTest, AFourthOverlappingNodeIsOneTooManyForEach)
{
    AddLinkedPair();
    for (int i = 0; i < 3; ++i)
        path_test::AddNode(NODE_PATHNODE, {i * 10.0f, 0, 0});
    path_test::Finish();
    EXPECT_FALSE(Path_CheckOverlaps());   // three: everyone keeps two
    EXPECT_EQ(3, g_path.nodes[2].overlapNode[0]);
    EXPECT_EQ(4, g_path.nodes[2].overlapNode[1]);
    EXPECT_EQ(2, g_path.nodes[4].overlapNode[0]);
    EXPECT_EQ(3, g_path.nodes[4].overlapNode[1]);
    EXPECT_EQ("", testconsole::g_console);

    path_test::AddNode(NODE_PATHNODE, {5, 8, 0});
    path_test::Finish();
    EXPECT_TRUE(Path_CheckOverlaps());
    // Node 5 overflows nodes 2 and 3, then itself on node 4 and node 4 on it.
    std::vector<std::string> lines = testconsole::Lines(testconsole::g_console);
    ASSERT_EQ(5u, lines.size()) << testconsole::g_console;
    EXPECT_EQ("WARNING: node at (0.000000 0.000000 0.000000) overlaps more than 2 other nodes "
              "(10.000000 0.000000 0.000000) (20.000000 0.000000 0.000000) (5.000000 8.000000 0.000000)",
              lines[0]);
    EXPECT_EQ("WARNING: node at (10.000000 0.000000 0.000000) overlaps more than 2 other nodes "
              "(0.000000 0.000000 0.000000) (20.000000 0.000000 0.000000) (5.000000 8.000000 0.000000)",
              lines[1]);
    EXPECT_EQ("WARNING: node at (5.000000 8.000000 0.000000) overlaps more than 2 other nodes "
              "(0.000000 0.000000 0.000000) (10.000000 0.000000 0.000000) (20.000000 0.000000 0.000000)",
              lines[2]);
    EXPECT_EQ("WARNING: node at (20.000000 0.000000 0.000000) overlaps more than 2 other nodes "
              "(0.000000 0.000000 0.000000) (10.000000 0.000000 0.000000) (5.000000 8.000000 0.000000)",
              lines[3]);
    EXPECT_EQ(kGraphCleared, lines[4]);
    EXPECT_EQ(0, g_path.nodes[0].totalLinkCount);   // the graph is gone
}

TEST_F(PathBuildTest, AnOverlappingNegotiationNodeIsWarnedOfButKept)
{
    AddLinkedPair();
    path_test::AddNode(NODE_PATHNODE, {0, 0, 0});
    path_test::AddNode(NODE_NEGOTIATION_BEGIN, {20, 0, 0});
    path_test::AddNode(NODE_NEGOTIATION_END, {0.5f, 0, 0});   // a duplicate of node 2 as well
    path_test::Finish();
    EXPECT_TRUE(Path_CheckOverlaps());
    std::vector<std::string> lines = testconsole::Lines(testconsole::g_console);
    // Node 4 is a duplicate of node 2 and overlaps nodes 2 and 3: warned of twice.
    ASSERT_EQ(5u, lines.size()) << testconsole::g_console;
    EXPECT_EQ("WARNING: NEGOTIATION node at (20.000000 0.000000 0.000000) overlaps other nodes", lines[0]);
    EXPECT_EQ("ERROR:  Duplicate linking nodes at 0.500000 0.000000 0.000000.  Removed dupe node or set DONTLINK.",
              lines[1]);
    EXPECT_EQ("WARNING: NEGOTIATION node at (0.500000 0.000000 0.000000) overlaps other nodes", lines[2]);
    EXPECT_EQ(lines[2], lines[3]);
    EXPECT_EQ(kGraphCleared, lines[4]);

    path_test::Begin();
    testconsole::g_console.clear();
    AddLinkedPair();
    path_test::AddNode(NODE_PATHNODE, {0, 0, 0});
    path_test::AddNode(NODE_NEGOTIATION_BEGIN, {20, 0, 0});
    path_test::Finish();
    EXPECT_FALSE(Path_CheckOverlaps());
    EXPECT_EQ("WARNING: NEGOTIATION node at (20.000000 0.000000 0.000000) overlaps other nodes\n",
              testconsole::g_console);
    EXPECT_EQ(1, g_path.nodes[0].totalLinkCount);
}
} // namespace
