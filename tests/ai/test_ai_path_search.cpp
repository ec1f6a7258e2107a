// Path searches over hand-built graphs: the routes each variant finds, ties
// going newest first, negotiations (their users, the overlap cost, claims
// on their ends), bad places, half-planes, the away and closest fallbacks,
// the search's record of its goal, and the nearest node of a point.
#include <gtest/gtest.h>

#include <string.h>

#include <vector>

#include "ai/ai_actor.h"
#include "ai/ai_path_local.h"
#include "game/game.h"
#include "tests/ai/path_graph_fixture.h"
#include "tests/collision/cm_world_support.h"

namespace
{
const char *const kOverlapCost = "ai_pathNegotiationOverlapCost";
const float H = 10.0f;   // positions this far above a node lie in its box: no trace picks the node

Vec3 Above(int node)
{
    Vec3 p = g_path.nodes[node].origin;
    p.z += H;
    return p;
}

// The route as node indices, start first; -1 stands for the goal position.
std::vector<int> Route(const ActorPath &path)
{
    std::vector<int> nodes;
    for (int i = path.pointCount - 1; i >= 0; --i)
        nodes.push_back(path.points[i].node);
    return nodes;
}

// The visibility bits of the node pairs given (both lookups set).
void SetVisible(std::vector<uint8_t> &bits, const std::vector<std::pair<int, int>> &pairs)
{
    uint32_t n = g_path.nodeCount;
    bits.assign((n * (n - 1) + 7) / 8 + 1, 0);
    for (auto p : pairs)
    {
        int i = p.first < p.second ? p.first : p.second;
        int j = p.first < p.second ? p.second : p.first;
        uint32_t b = i * n + j;
        bits[b >> 3] |= (uint8_t)(1 << (b & 7));
        b = (j - 1) * n + i;
        bits[b >> 3] |= (uint8_t)(1 << (b & 7));
    }
    g_path.vis = bits.data();
    g_path.visBytes = (n * (n - 1) + 7) / 8;
}

class PathSearchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!Dvar_IsInitialized())
            Dvar_Init();
        if (!Dvar_FindVar(kOverlapCost))
            Dvar_RegisterFloat(kOverlapCost, 300.0f, 0.0f, 1000.0f, 0, "negotiation overlap cost");
        Dvar_SetFloatByName(kOverlapCost, 300.0f);
        path_test::Begin();
        memset(&path, 0, sizeof(path));
    }
    void TearDown() override { Dvar_SetFloatByName(kOverlapCost, 300.0f); }

    // A w x h grid, 100 units apart, index y * w + x; each node links right,
    // up, left, down, in that order.
    void Grid(int w, int h)
    {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                path_test::AddNode(NODE_PATHNODE, Vec3{x * 100.0f, y * 100.0f, 0});
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                int i = y * w + x;
                if (x + 1 < w)
                    path_test::Link(i, i + 1);
                if (y + 1 < h)
                    path_test::Link(i, i + w);
                if (x > 0)
                    path_test::Link(i, i - 1);
                if (y > 0)
                    path_test::Link(i, i - w);
            }
    }
    // A line of n nodes along x, 100 apart, linked both ways.
    void Line(int n)
    {
        for (int i = 0; i < n; ++i)
            path_test::AddNode(NODE_PATHNODE, Vec3{i * 100.0f, 0, 0});
        for (int i = 0; i + 1 < n; ++i)
            path_test::LinkBoth(i, i + 1);
    }
    PathLink *LinkOf(int from, int to)
    {
        PathNode *n = &g_path.nodes[from];
        for (int i = 0; i < n->totalLinkCount; ++i)
            if (n->links[i].target == to)
                return &n->links[i];
        return nullptr;
    }
    bool ToNode(int start, int goal, int team = 1, bool allowNegotiation = true, bool ignoreBadPlaces = false)
    {
        Vec3 to = Above(goal);
        return Path_FindPathBetweenNodes(Above(start), Path_NodeAt(goal), &path, team, Path_NodeAt(start), &to,
                                         allowNegotiation, ignoreBadPlaces);
    }
    ActorPath path;
};

// Ties: from the corner of a 3 x 3 grid every monotone route costs 400; the
// node inserted last among equal totals is expanded first, which takes the
// route up before right at the first corner and right after.
TEST_F(PathSearchTest, GoalNodeRoutesOnAGridTieNewestFirstAndAvoidBadPlacesOfTheTeam)
{
    Grid(3, 3);
    path_test::Finish();
    struct Case
    {
        const char *name;
        int start, goal, team;
        int badFrom, badTo, badTeam;
        bool ignoreBadPlaces;
        std::vector<int> route;   // -1 the goal position
    };
    const Case cases[] = {
        {"corner to corner", 0, 8, 1, -1, -1, 0, false, {0, 3, 4, 7, 8, -1}},
        {"straight", 0, 2, 1, -1, -1, 0, false, {0, 1, 2, -1}},
        {"bad place of the team", 0, 8, 1, 3, 4, 1, false, {0, 1, 4, 7, 8, -1}},
        {"bad place of another team", 0, 8, 2, 3, 4, 1, false, {0, 3, 4, 7, 8, -1}},
        {"bad place ignored", 0, 8, 1, 3, 4, 1, true, {0, 3, 4, 7, 8, -1}},
        {"start is goal", 4, 4, 1, -1, -1, 0, false, {4, -1}},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.badFrom >= 0)
            LinkOf(c.badFrom, c.badTo)->badPlaceCount[c.badTeam] = 1;
        memset(&path, 0, sizeof(path));
        ASSERT_TRUE(ToNode(c.start, c.goal, c.team, true, c.ignoreBadPlaces));
        EXPECT_EQ(c.route, Route(path));
        Vec3 goal = Above(c.goal);
        EXPECT_EQ(goal.z, path.points[0].position.z);
        EXPECT_EQ(goal.x, path.pathgoalpos.x);
        if (c.badFrom >= 0)
            LinkOf(c.badFrom, c.badTo)->badPlaceCount[c.badTeam] = 0;
    }

    // Bad places that wall the goal off fail the search; a disabled link is no link.
    LinkOf(5, 8)->badPlaceCount[1] = 1;
    LinkOf(7, 8)->badPlaceCount[1] = 1;
    EXPECT_FALSE(ToNode(0, 8, 1));
    EXPECT_TRUE(ToNode(0, 8, 2));
    g_path.nodes[5].enabledLinkCount = 0;   // 5's links are all disconnected
    g_path.nodes[7].enabledLinkCount = 0;
    EXPECT_FALSE(ToNode(0, 8, 2));
}

// Two ways from S to G: over a negotiation B -> E (cost 15) or around A.
class NegotiationTest : public PathSearchTest
{
protected:
    enum
    {
        S,
        B,
        E,
        G,
        A,
        X
    };
    void SetUp() override
    {
        PathSearchTest::SetUp();
        path_test::AddNode(NODE_PATHNODE, Vec3{0, 0, 0});
        path_test::AddNode(NODE_NEGOTIATION_BEGIN, Vec3{100, 0, 0});
        path_test::AddNode(NODE_NEGOTIATION_END, Vec3{600, 0, 0});
        path_test::AddNode(NODE_PATHNODE, Vec3{700, 0, 0});
        path_test::AddNode(NODE_PATHNODE, Vec3{350, 300, 0});   // around: 2 x 461
        path_test::AddNode(NODE_PATHNODE, Vec3{650, 20, 0});    // off E only
        path_test::LinkBoth(S, B);
        path_test::Link(B, E, 15.0f, true);
        path_test::LinkBoth(E, G);
        path_test::LinkBoth(S, A);
        path_test::LinkBoth(A, G);
        path_test::LinkBoth(E, X);
        path_test::Finish();
    }
};

TEST_F(NegotiationTest, UsersClaimsAndTheOverlapCostSteerAroundANegotiation)
{
    const std::vector<int> over = {S, B, E, G, -1};
    const std::vector<int> around = {S, A, G, -1};
    struct Case
    {
        const char *name;
        int usage;            // actors using the negotiation at B
        float overlapCost;    // "ai_pathNegotiationOverlapCost"
        int claimB, claimE;   // overlap claim counts
        float minUseDistSq;   // B's "minusedistsq"
        std::vector<int> route;
    };
    const Case cases[] = {
        {"free", 0, 300, 0, 0, 0, over},
        {"one user at 300", 1, 300, 0, 0, 0, around},
        {"one user at 0", 1, 0, 0, 0, 0, over},
        {"one user at 200", 1, 200, 0, 0, 0, over},   // 100 + 600 + 200 = 900 < 922
        {"claimed begin", 0, 300, 1, 0, 0, around},
        {"claimed end", 0, 300, 0, 2, 0, around},
        {"start within min use distance", 0, 300, 0, 0, 1e6f, around},
        {"min use distance of 1 is none", 0, 300, 0, 0, 1.0f, over},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        g_path.nodes[B].usageCount = (int16_t)c.usage;
        g_path.nodes[B].overlapClaimCount = (int16_t)c.claimB;
        g_path.nodes[E].overlapClaimCount = (int16_t)c.claimE;
        g_path.nodes[B].minusedistsq = c.minUseDistSq;
        Dvar_SetFloatByName(kOverlapCost, c.overlapCost);
        memset(&path, 0, sizeof(path));
        ASSERT_TRUE(ToNode(S, G));
        EXPECT_EQ(c.route, Route(path));
    }
}

TEST_F(NegotiationTest, ARouteOverAFreeNegotiationFailsToBuildWhenNegotiationsAreNotAllowed)
{
    EXPECT_FALSE(ToNode(S, G, 1, false));
    EXPECT_TRUE(ToNode(S, G, 1, true));
    // Without a path record the question is only whether a route exists.
    Vec3 to = Above(G);
    EXPECT_TRUE(Path_FindPathBetweenNodes(Above(S), Path_NodeAt(G), nullptr, 1, Path_NodeAt(S), &to, false, false));
    // The route around needs no negotiation.
    g_path.nodes[B].overlapClaimCount = 1;
    EXPECT_TRUE(ToNode(S, G, 1, false));
    EXPECT_EQ((std::vector<int>{S, A, G, -1}), Route(path));
}

TEST_F(NegotiationTest, ClaimedNegotiationIsNeverCrossedByAnyVariant)
{
    // Free: the flood toward (650, 0) crosses to E and on to X; the search to E goes over.
    PathFloodResult flood = {Vec3{650, 0, 0}, 650.0f * 650.0f, Path_NodeAt(S)};
    Path_FloodClosestToPoint(Path_NodeAt(S), 1, &flood);
    EXPECT_EQ(Path_NodeAt(X), flood.bestNode);
    ASSERT_TRUE(Path_FindPathToClosestNode(Path_NodeAt(S), Above(S), Path_NodeAt(E), &path, 1, Above(E)));
    EXPECT_EQ((std::vector<int>{S, B, E, -1}), Route(path));

    g_path.nodes[E].overlapClaimCount = 1;
    // Away from S beyond 650: G around, not over the negotiation (X lies beyond it).
    memset(&path, 0, sizeof(path));
    ASSERT_TRUE(Path_FindPathAway(Above(S), &path, 1, g_path.nodes[S].origin, 650.0f));
    EXPECT_EQ((std::vector<int>{S, A, G}), Route(path));
    // The flood takes E as its best before it tests the negotiation, and goes no further.
    flood = {Vec3{650, 0, 0}, 650.0f * 650.0f, Path_NodeAt(S)};
    Path_FloodClosestToPoint(Path_NodeAt(S), 1, &flood);
    EXPECT_EQ(Path_NodeAt(E), flood.bestNode);
    // E is still reached, the long way round through G.
    memset(&path, 0, sizeof(path));
    ASSERT_TRUE(Path_FindPathToClosestNode(Path_NodeAt(S), Above(S), Path_NodeAt(E), &path, 1, Above(E)));
    EXPECT_EQ((std::vector<int>{S, A, G, E, -1}), Route(path));
    ASSERT_TRUE(ToNode(S, E));
    EXPECT_EQ((std::vector<int>{S, A, G, E, -1}), Route(path));
}

// S to G directly over M (y 100) or over L far below; the half-plane y <= 50
// shuts M out.
TEST_F(PathSearchTest, HalfPlanesRefuseNodesAndFailAtOnceForAnEndOutside)
{
    enum
    {
        S,
        M,
        G,
        L
    };
    path_test::AddNode(NODE_PATHNODE, Vec3{0, 0, 0});
    path_test::AddNode(NODE_PATHNODE, Vec3{100, 100, 0});
    path_test::AddNode(NODE_PATHNODE, Vec3{200, 0, 0});
    path_test::AddNode(NODE_PATHNODE, Vec3{100, -300, 0});
    path_test::LinkBoth(S, M);
    path_test::LinkBoth(M, G);
    path_test::LinkBoth(S, L);
    path_test::LinkBoth(L, G);
    path_test::Finish();
    const PathHalfPlane below = {{0, 1}, 50};     // y <= 50
    const PathHalfPlane right = {{-1, 0}, -10};   // x >= 10: S outside
    const PathHalfPlane left = {{1, 0}, 150};     // x <= 150: G outside
    Vec3 to = Above(G);
    struct Case
    {
        const char *name;
        std::vector<PathHalfPlane> planes;
        bool found;
        std::vector<int> route;
    };
    const Case cases[] = {
        {"no planes", {}, true, {S, M, G, -1}},
        {"M outside", {below}, true, {S, L, G, -1}},
        {"start outside", {below, right}, false, {}},
        {"goal outside", {left}, false, {}},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        memset(&path, 0, sizeof(path));
        uint32_t before = g_pathLevel.searchCounter;
        bool found = Path_FindPathInsidePlanes((int)c.planes.size(), c.planes.data(), Above(S), &path, 1,
                                               Path_NodeAt(S), Path_NodeAt(G), &to, true, false);
        EXPECT_EQ(c.found, found);
        if (c.found)
            EXPECT_EQ(c.route, Route(path));
        else
            EXPECT_EQ(before, g_pathLevel.searchCounter);   // no search was run
        // The same through the goal position, whose node is found inside the planes.
        memset(&path, 0, sizeof(path));
        EXPECT_EQ(c.found, Path_FindPathInsidePlanesToPos((int)c.planes.size(), c.planes.data(), Above(S), &path,
                                                          1, Path_NodeAt(S), to, true, false));
    }
}

// Along a line 0..4 from node 0, away from node 0's origin.
TEST_F(PathSearchTest, AwayStopsAtTheRadiusOrSettlesForTheFarthestReachableNode)
{
    Line(5);
    path_test::Finish();
    const Vec3 from = Above(0);
    const Vec3 point = g_path.nodes[0].origin;
    const PathHalfPlane upTo250 = {{1, 0}, 250};
    struct Case
    {
        const char *name;
        float radius;
        std::vector<PathHalfPlane> planes;
        bool found;
        std::vector<int> route;
    };
    const Case cases[] = {
        {"first node at the radius", 300, {}, true, {0, 1, 2, 3}},
        {"between nodes", 250, {}, true, {0, 1, 2, 3}},
        {"everything inside: the farthest", 1000, {}, true, {0, 1, 2, 3, 4}},
        {"planes cut the line", 1000, {upTo250}, true, {0, 1, 2}},
        {"planes and radius", 150, {upTo250}, true, {0, 1, 2}},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        memset(&path, 0, sizeof(path));
        bool found = c.planes.empty()
                         ? Path_FindPathAway(from, &path, 1, point, c.radius)
                         : Path_FindPathAwayInsidePlanes((int)c.planes.size(), c.planes.data(), &path, 1, from,
                                                         point, c.radius);
        ASSERT_EQ(c.found, found);
        EXPECT_EQ(c.route, Route(path));
        // No goal position is added and none is recorded.
        EXPECT_EQ(0.0f, g_pathLevel.lastSearchGoal.x);
    }

    // The only way on is a bad place: the farthest node is the start, so no path.
    LinkOf(0, 1)->badPlaceCount[1] = 1;
    memset(&path, 0, sizeof(path));
    EXPECT_FALSE(Path_FindPathAway(from, &path, 1, point, 1000));
    EXPECT_EQ(0, path.pointCount);
    EXPECT_TRUE(Path_FindPathAway(from, &path, 2, point, 1000));   // another team passes
    // A start node beyond a half-plane fails at once.
    const PathHalfPlane beyond = {{1, 0}, -50};
    EXPECT_FALSE(Path_FindPathAwayInsidePlanes(1, &beyond, &path, 2, from, point, 1000));
}

// Along the line 0..4 toward a target above node 4: the route keeps inside
// the goal's cylinder and ends at the first node near the target that the
// target's node sees.
TEST_F(PathSearchTest, GoalAreaEndsAtANodeNearTheTargetSeenFromTheTargetsNode)
{
    Line(5);
    path_test::Finish();
    std::vector<uint8_t> bits;
    ActorGoal goal = {};
    goal.pos = g_path.nodes[4].origin;
    goal.radius = 250;
    goal.height = 100;
    const Vec3 target = Above(4);
    const PathHalfPlane upTo350 = {{1, 0}, 350};
    struct Case
    {
        const char *name;
        int start;
        std::vector<std::pair<int, int>> visible;
        std::vector<PathHalfPlane> planes;
        bool found;
        std::vector<int> route;
    };
    const Case cases[] = {
        {"3 seen by 4", 2, {{3, 4}}, {}, true, {2, 3}},
        {"3 unseen: 4 sees itself", 2, {}, {}, true, {2, 3, 4}},
        {"1 is outside the cylinder", 0, {}, {}, false, {}},
        {"planes shut 4 out", 2, {}, {upTo350}, false, {}},
        {"planes leave 3", 2, {{3, 4}}, {upTo350}, true, {2, 3}},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        SetVisible(bits, c.visible);
        memset(&path, 0, sizeof(path));
        bool found = c.planes.empty() ? Path_FindPathInGoalArea(Above(c.start), target, &path, 1, &goal, 150 * 150)
                                      : Path_FindPathInGoalAreaInsidePlanes(Above(c.start), (int)c.planes.size(),
                                                                            &path, 1, target, &goal, 150 * 150,
                                                                            c.planes.data());
        ASSERT_EQ(c.found, found);
        EXPECT_EQ(c.route, Route(path));
        EXPECT_EQ(target.z, g_pathLevel.lastSearchGoal.z);
    }
}

TEST_F(PathSearchTest, ClosestNodeRoutesToTheGoalOrToTheReachableNodeNearestIt)
{
    Line(3);
    int island = path_test::AddNode(NODE_PATHNODE, Vec3{250, 50, 0});
    int far = path_test::AddNode(NODE_PATHNODE, Vec3{-400, 0, 0});
    path_test::LinkBoth(far, 0);
    path_test::Finish();
    ASSERT_TRUE(Path_FindPathToClosestNode(Path_NodeAt(0), Above(0), Path_NodeAt(2), &path, 1, Above(2)));
    EXPECT_EQ((std::vector<int>{0, 1, 2, -1}), Route(path));
    EXPECT_EQ(H, path.points[0].position.z);

    memset(&path, 0, sizeof(path));
    ASSERT_TRUE(Path_FindPathToClosestNode(Path_NodeAt(0), Above(0), Path_NodeAt(island), &path, 1, Above(island)));
    EXPECT_EQ((std::vector<int>{0, 1, 2, -1}), Route(path));
    EXPECT_EQ(g_path.nodes[2].origin.x, path.points[0].position.x);   // that node's origin is the goal
    EXPECT_EQ(0.0f, path.points[0].position.z);
}

// The enemy at 0 of the line 0..4, the actor at 4: the first node the
// search from the enemy takes that sees the actor's node.
TEST_F(PathSearchTest, LikelyEnemyNodeIsTheFirstNodeOnTheEnemysWayThatSeesTheActor)
{
    Line(5);
    path_test::Finish();
    std::vector<uint8_t> bits;
    Sentient actor = {}, enemy = {};
    actor.team = 2;
    enemy.team = 1;
    actor.nearestNodeValid = 1;
    actor.nearestNode = Path_NodeAt(4);
    enemy.nearestNodeValid = 1;
    enemy.nearestNode = Path_NodeAt(0);

    SetVisible(bits, {{2, 4}, {3, 4}});
    EXPECT_EQ(Path_NodeAt(2), Path_FindLikelyEnemyNode(nullptr, &actor, &enemy));
    EXPECT_EQ(Path_NodeAt(3), Path_FindLikelyEnemyNode(Path_NodeAt(3), &actor, &enemy));
    // The enemy's team closes its bad places.
    LinkOf(1, 2)->badPlaceCount[1] = 1;
    EXPECT_EQ(nullptr, Path_FindLikelyEnemyNode(nullptr, &actor, &enemy));
    enemy.team = 2;
    EXPECT_EQ(Path_NodeAt(2), Path_FindLikelyEnemyNode(nullptr, &actor, &enemy));
    SetVisible(bits, {{0, 4}});
    EXPECT_EQ(Path_NodeAt(0), Path_FindLikelyEnemyNode(nullptr, &actor, &enemy));
    // Nothing on the way sees the actor's node: the search ends on that node itself.
    SetVisible(bits, {});
    EXPECT_EQ(Path_NodeAt(4), Path_FindLikelyEnemyNode(nullptr, &actor, &enemy));
    actor.nearestNode = nullptr;
    EXPECT_EQ(nullptr, Path_FindLikelyEnemyNode(Path_NodeAt(3), &actor, &enemy));
}

// From S toward a point at x 400: the flood follows only links that come
// nearer than the best so far, within 80 units of the point's height.
TEST_F(PathSearchTest, FloodFindsTheReachableNodeNearestThePoint)
{
    enum
    {
        S,
        F,
        N,
        M,
        HIGH
    };
    path_test::AddNode(NODE_PATHNODE, Vec3{0, 0, 0});
    path_test::AddNode(NODE_PATHNODE, Vec3{-100, 0, 0});   // farther: never taken
    path_test::AddNode(NODE_PATHNODE, Vec3{390, 0, 0});    // nearest, but only through F
    path_test::AddNode(NODE_PATHNODE, Vec3{200, 0, 0});
    path_test::AddNode(NODE_PATHNODE, Vec3{380, 0, 81});   // too high
    path_test::LinkBoth(S, F);
    path_test::LinkBoth(F, N);
    path_test::LinkBoth(S, M);
    path_test::LinkBoth(M, HIGH);
    path_test::Finish();
    const Vec3 point = {400, 0, 0};
    PathFloodResult r = {point, 400.0f * 400.0f, Path_NodeAt(S)};
    Path_FloodClosestToPoint(Path_NodeAt(S), 1, &r);
    EXPECT_EQ(Path_NodeAt(M), r.bestNode);
    EXPECT_FLOAT_EQ(200.0f * 200.0f, r.bestDistSq);

    g_path.nodes[HIGH].origin.z = 80;
    r = {point, 400.0f * 400.0f, Path_NodeAt(S)};
    Path_FloodClosestToPoint(Path_NodeAt(S), 1, &r);
    EXPECT_EQ(Path_NodeAt(HIGH), r.bestNode);
    // A bad place of the team closes the way.
    LinkOf(S, M)->badPlaceCount[3] = 1;
    r = {point, 400.0f * 400.0f, Path_NodeAt(S)};
    Path_FloodClosestToPoint(Path_NodeAt(S), 3, &r);
    EXPECT_EQ(Path_NodeAt(S), r.bestNode);
}

// On the 3 x 3 grid with the reference line x = 200 the direct search goes
// to that column first, where the plain search goes up first.
TEST_F(PathSearchTest, DirectSearchKeepsNearItsLineAndSeesTeamZeroBadPlaces)
{
    Grid(3, 3);
    path_test::Finish();
    const float normal[2] = {1, 0};
    ASSERT_TRUE(Path_FindDirectPath(&path, Path_NodeAt(0), Above(8), normal, 0));
    EXPECT_EQ((std::vector<int>{0, 1, 2, 5, 8, -1}), Route(path));
    // Offset 200 moves the line to x = 0.
    memset(&path, 0, sizeof(path));
    ASSERT_TRUE(Path_FindDirectPath(&path, Path_NodeAt(0), Above(8), normal, -200));
    EXPECT_EQ((std::vector<int>{0, 3, 6, 7, 8, -1}), Route(path));
    LinkOf(1, 2)->badPlaceCount[0] = 1;
    memset(&path, 0, sizeof(path));
    ASSERT_TRUE(Path_FindDirectPath(&path, Path_NodeAt(0), Above(8), normal, 0));
    EXPECT_EQ((std::vector<int>{0, 1, 4, 5, 8, -1}), Route(path));
}

TEST_F(PathSearchTest, PositionRequestsFindTheirNodesAndRecordTheGoal)
{
    Grid(3, 3);
    path_test::Finish();
    uint32_t before = g_pathLevel.searchCounter;
    ASSERT_TRUE(Path_FindPath(&path, 1, Above(0), Above(8), true));
    EXPECT_EQ((std::vector<int>{0, 3, 4, 7, 8, -1}), Route(path));
    EXPECT_EQ(before + 1, g_pathLevel.searchCounter);
    EXPECT_EQ(Above(8).x, g_pathLevel.lastSearchGoal.x);
    EXPECT_EQ(H, g_pathLevel.lastSearchGoal.z);
    memset(&path, 0, sizeof(path));
    ASSERT_TRUE(Path_FindPathFromNode(Above(0), Above(2), &path, 1, Path_NodeAt(0), true, false));
    EXPECT_EQ((std::vector<int>{0, 1, 2, -1}), Route(path));
    // A goal node given without a position: the estimate aims at the node, no goal is recorded.
    memset(&path, 0, sizeof(path));
    ASSERT_TRUE(Path_FindPathBetweenNodes(Above(0), Path_NodeAt(8), &path, 1, Path_NodeAt(0), nullptr, true, false));
    EXPECT_EQ((std::vector<int>{0, 3, 4, 7, 8}), Route(path));
    EXPECT_EQ(0.0f, g_pathLevel.lastSearchGoal.x);
    // No node for a position, or none given: no search.
    before = g_pathLevel.searchCounter;
    EXPECT_FALSE(Path_FindPath(&path, 1, Above(0), Vec3{5000, 5000, 0}, true));
    EXPECT_FALSE(Path_FindPathFromNode(Above(0), Above(8), &path, 1, nullptr, true, false));
    EXPECT_FALSE(Path_FindPathToClosestNode(nullptr, Above(0), Path_NodeAt(8), &path, 1, Above(8)));
    EXPECT_EQ(before, g_pathLevel.searchCounter);
}

TEST_F(PathSearchTest, SearchNumbersSkipZeroWhenTheCounterWraps)
{
    Grid(3, 3);
    path_test::Finish();   // every node's search number is 0
    g_pathLevel.searchCounter = 0xFFFFFFFFu;
    ASSERT_TRUE(ToNode(0, 8));
    EXPECT_EQ(1u, g_pathLevel.searchCounter);
    EXPECT_EQ((std::vector<int>{0, 3, 4, 7, 8, -1}), Route(path));
}

// A route longer than a path holds keeps the corners nearest the start.
TEST_F(PathSearchTest, LongRoutesKeepTheCornersNearestTheStart)
{
    Line(40);
    path_test::Finish();
    ASSERT_TRUE(ToNode(0, 39));
    ASSERT_EQ(ACTOR_PATH_POINTS, path.pointCount);
    EXPECT_EQ(0, path.points[ACTOR_PATH_POINTS - 1].node);
    EXPECT_EQ(31, path.points[0].node);
    EXPECT_FLOAT_EQ(100.0f, path.points[0].length);
    EXPECT_FLOAT_EQ(1.0f, path.points[0].direction[0]);
    EXPECT_EQ(0.0f, path.points[ACTOR_PATH_POINTS - 1].length);
}
} // namespace

namespace
{
// The nearest node, over a world: a floor, a low ceiling over the square
// -100..100 (the trace box, 17 to 72 up, starts inside it) and a wall across
// x 200..264.
class NearestNodeTest : public cmtest::WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        mapwriter::WorldLayout layout;
        layout.materials = {{"floor", 0x100, 0x1}};
        layout.brushes = {Box(-512, -512, -16, 512, 512, 0), Box(-100, -100, 40, 100, 100, 56),
                          Box(200, -512, 0, 264, 512, 200)};
        Load(mapwriter::BuildWorld(layout));
        CM_SetTraceThreadSlot(0);
    }
    void TearDown() override
    {
        CM_SetTraceThreadSlot(-1);
        WorldTest::TearDown();
    }
    static mapwriter::Brush Box(float x0, float y0, float z0, float x1, float y1, float z1)
    {
        const float mins[3] = {x0, y0, z0};
        const float maxs[3] = {x1, y1, z1};
        return mapwriter::BoxBrush(mins, maxs, 0);
    }
};

TEST_F(NearestNodeTest, LinkedNodesFirstTheBoxRuleBeforeTracesThenTheNodesSetAside)
{
    struct NodeSpec
    {
        Vec3 origin;
        bool linked;
    };
    struct Case
    {
        const char *name;
        std::vector<NodeSpec> nodes;
        Vec3 point;
        std::vector<PathHalfPlane> planes;
        bool unlimitedHeight;
        int expected;   // index into nodes, -1 none
        int found;
    };
    const Case cases[] = {
        // Under the ceiling every trace is blocked: only the box rule answers.
        {"box holds the point", {{{0, 0, 0}, true}}, {5, 5, 10}, {}, false, 0, 1},
        {"box misses, trace blocked", {{{0, 0, 0}, true}}, {20, 0, 10}, {}, false, -1, 1},
        {"box top is open", {{{0, 0, 0}, true}}, {5, 5, 73}, {}, false, -1, 1},
        {"nearer unlinked node", {{{0, 0, 0}, false}, {{13, 0, 0}, true}}, {2, 0, 10}, {}, false, 1, 2},
        {"unlinked node holding the point", {{{0, 0, 0}, false}}, {2, 0, 10}, {}, false, -1, 1},
        // In the open a clear trace answers; the wall blocks.
        {"nearest clear", {{{-300, 60, 0}, true}, {{-300, -30, 0}, true}}, {-300, 0, 10}, {}, false, 1, 2},
        {"behind the wall: the set-aside node", {{{300, 0, 0}, true}, {{150, 100, 0}, false}}, {150, 0, 10}, {},
         false, 1, 2},
        {"behind the wall alone", {{{300, 0, 0}, true}}, {150, 0, 10}, {}, false, -1, 1},
        {"half-plane sets the nearer aside", {{{-300, 50, 0}, true}, {{-300, -100, 0}, true}}, {-300, 0, 10},
         {{{0, 1}, 0}}, false, 1, 2},
        {"all outside: set aside in order", {{{-300, 50, 0}, true}, {{-300, -100, 0}, true}}, {-300, 0, 10},
         {{{0, 1}, -200}}, false, 0, 2},
        {"64 above the point", {{{-300, 0, 74}, true}}, {-300, 0, 10}, {}, false, 0, 1},
        {"65 above the point", {{{-300, 0, 75}, true}}, {-300, 0, 10}, {}, false, -1, 0},
        {"65 above, unlimited height", {{{-300, 0, 75}, true}}, {-300, 0, 10}, {}, true, 0, 1},
        {"beyond the radius", {{{-300, 193, 0}, true}}, {-300, 0, 10}, {}, false, -1, 0},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        path_test::Begin();
        int far = path_test::AddNode(NODE_PATHNODE, Vec3{-480, 480, 0});   // what linked nodes link to
        for (const NodeSpec &n : c.nodes)
        {
            int i = path_test::AddNode(NODE_PATHNODE, n.origin);
            if (n.linked)
                path_test::Link(i, far);
        }
        path_test::Finish();
        PathNodeCandidate list[64];
        int found = -1;
        PathNode *node = Path_NearestNode(c.point, list, 64, ~1, 192.0f, c.planes.data(), (int)c.planes.size(),
                                          &found, c.unlimitedHeight);
        EXPECT_EQ(c.found, found);
        EXPECT_EQ(c.expected < 0 ? nullptr : Path_NodeAt(c.expected + 1), node);
    }
}
} // namespace
