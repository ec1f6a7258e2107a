// Actor paths on routes found by the real search over hand-built graphs
// (a straight line, a 90 degree corner, a hairpin, a 40-node line), on a
// floor world so that the lookahead's step test traces real geometry.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include "ai/ai.h"
#include "ai/ai_actor_local.h"
#include "ai/ai_path.h"
#include "game/client/g_cmds.h"
#include "game/g_local.h"
#include "tests/ai/path_graph_fixture.h"
#include "tests/collision/cm_world_support.h"
#include "tests/game/g_world_entities_support.h"
#include "tools/mapwriter/mapwriter.h"

namespace
{
namespace mw = mapwriter;

mw::Brush Box(float x0, float y0, float z0, float x1, float y1, float z1)
{
    const float mins[3] = {x0, y0, z0};
    const float maxs[3] = {x1, y1, z1};
    return mw::BoxBrush(mins, maxs, 0);
}

const float STAND_HEIGHT = 1.0f;

class ActorPathTest : public cmtest::WorldTest
{
protected:
    void SetUp() override
    {
        cmtest::WorldTest::SetUp();
        memset(g_entities, 0, sizeof(g_entities));
        gworldtest::InstallEntityPools();
        level.time = 5000;
        path_test::Begin();
        Path_Init(&path);
        LoadWorld({});
    }
    void TearDown() override
    {
        path_test::Begin();
        memset(g_entities, 0, sizeof(g_entities));
        level.time = 0;
        CM_SetTraceThreadSlot(-1);
        cmtest::WorldTest::TearDown();
    }
    // A floor from -4096 to 4096 and the walls given.
    void LoadWorld(const std::vector<mw::Brush> &walls)
    {
        mw::WorldLayout layout;
        layout.materials = {{"floor", 0, 0x1}};
        layout.brushes.push_back(Box(-4096, -4096, -16, 4096, 4096, 0));
        for (const mw::Brush &b : walls)
            layout.brushes.push_back(b);
        Load(mw::BuildWorld(layout));
    }
    // Nodes at the corners given, linked in order both ways.
    void Chain(const std::vector<Vec3> &corners)
    {
        for (const Vec3 &c : corners)
            path_test::AddNode(NODE_PATHNODE, c);
        for (int i = 0; i + 1 < (int)corners.size(); ++i)
            path_test::LinkBoth(i, i + 1);
        path_test::Finish();
    }
    // A line of n nodes along x, spacing apart.
    void Line(int n, float spacing = 100.0f)
    {
        std::vector<Vec3> corners;
        for (int i = 0; i < n; ++i)
            corners.push_back(Vec3{i * spacing, 0, 0});
        Chain(corners);
    }
    // Where an actor stands: on the floor, as the AI physics leaves it, a
    // little above the plane that a hull resting on it would touch.
    static Vec3 At(float x, float y = 0.0f) { return Vec3{x, y, STAND_HEIGHT}; }
    // The search from node start (the actor on it) to node goal, ending at
    // goalPos when given.
    bool Build(int start, int goal, const Vec3 *goalPos = nullptr, bool allowNegotiation = true, int team = 1)
    {
        const Vec3 &node = g_path.nodes[start].origin;
        return Path_FindPathBetweenNodes(At(node.x, node.y), Path_NodeAt(goal), &path, team,
                                         Path_NodeAt(start), goalPos, allowNegotiation, false);
    }
    ActorPath path;
};

TEST_F(ActorPathTest, ARecordStartsWithTheFullBudgetAndNoDodge)
{
    memset(&path, 0x5a, sizeof(path));
    Path_Init(&path);
    EXPECT_EQ(0, path.pointCount);
    EXPECT_EQ(32768.0f, path.lookaheadArea);
    EXPECT_EQ(ACTOR_NONE_ENTNUM, path.dodgeEntity);
    EXPECT_EQ(0, path.flags);
    EXPECT_EQ(0.0f, path.lookaheaddist);
}

// The goal end first: a goal position beside the last node is a point of
// its own; the start node is the last point; directions run toward the goal.
TEST_F(ActorPathTest, AStraightRouteBecomesGoalFirstPointsWithTheLookaheadAtItsEnd)
{
    Line(5);
    const Vec3 goal = {450, 0, 0};
    ASSERT_TRUE(Build(0, 4, &goal));
    ASSERT_EQ(6, path.pointCount);
    EXPECT_EQ(6, path.builtPointCount);
    EXPECT_EQ(-1, path.points[0].node);
    EXPECT_EQ(450.0f, path.points[0].position.x);
    EXPECT_EQ(50.0f, path.points[0].length);
    for (int i = 1; i < 6; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(5 - i, path.points[i].node);
        EXPECT_EQ(1.0f, path.points[i - 1].direction[0]);
    }
    EXPECT_EQ(0.0f, path.points[5].length) << "the start point ends no segment";
    EXPECT_EQ(0.0f, path.points[5].direction[0]);
    EXPECT_EQ(450.0f, path.pathgoalpos.x);
    EXPECT_EQ(0.0f, path.currentPoint.x);
    EXPECT_EQ(100.0f, path.currentSegmentLength);
    EXPECT_EQ(1, path.team);
    EXPECT_EQ(level.time, path.buildTime);
    EXPECT_EQ(0, path.endIndex);

    // The actor on the line: nothing is spent, the lookahead is the end.
    const int endFlags = PATH_FLAG_LOOKAHEAD_END | PATH_FLAG_FINAL_APPROACH;
    EXPECT_EQ(endFlags | PATH_FLAG_NEGOTIATION_OK | PATH_FLAG_LOOKAHEAD_CLEAR, path.flags);
    EXPECT_EQ(0, path.lookaheadIndex);
    EXPECT_FLOAT_EQ(450.0f, path.lookaheaddist);
    EXPECT_FLOAT_EQ(1.0f, path.lookaheaddir.x);
    EXPECT_LE(path.lookaheadArea, 32768.0f) << "at the end the budget keeps to what the path needs";

    // A goal position on the goal node's spot ends at the node.
    Path_Init(&path);
    const Vec3 onNode = {400, 0, 30};
    ASSERT_TRUE(Build(0, 4, &onNode, false));
    EXPECT_EQ(5, path.pointCount);
    EXPECT_EQ(4, path.points[0].node);
    EXPECT_EQ(0, path.flags & PATH_FLAG_NEGOTIATION_OK);
}

// While the step test passes the budget grows by 1.1764705 and 6.4 a frame,
// never past 65536; a blocked test shrinks it by 0.5625, by 0.75 after a
// clear one, never below 0.001.
TEST_F(ActorPathTest, TheBudgetGrowsWhileClearAndShrinksWhenBlocked)
{
    Line(11, 300.0f);
    ASSERT_TRUE(Build(0, 10));
    const Vec3 beside = At(0, 40);   // 40 off a 3000-unit line: the budget is never spent to the end
    path.lookaheadArea = 1000.0f;
    path.flags &= ~(PATH_FLAG_LOOKAHEAD_CLEAR | PATH_FLAG_LOOKAHEAD_CLEAR_TWICE);
    ASSERT_TRUE(Path_Update(&path, beside, false, false, false));
    EXPECT_FLOAT_EQ(1000.0f * 1.1764705f + 6.4f, path.lookaheadArea);
    EXPECT_TRUE(path.flags & PATH_FLAG_LOOKAHEAD_CLEAR);
    EXPECT_FALSE(path.flags & PATH_FLAG_LOOKAHEAD_CLEAR_TWICE);
    EXPECT_FALSE(path.flags & PATH_FLAG_LOOKAHEAD_END);
    Path_Update(&path, beside, false, false, false);
    EXPECT_TRUE(path.flags & PATH_FLAG_LOOKAHEAD_CLEAR_TWICE);
    for (int i = 0; i < 100; ++i)
        Path_Update(&path, beside, false, false, false);
    EXPECT_EQ(65536.0f, path.lookaheadArea);

    // A wall across the line just ahead of the actor's hull: every step test fails.
    LoadWorld({Box(16, -500, 0, 30, 500, 300)});
    path.flags &= ~(PATH_FLAG_LOOKAHEAD_CLEAR | PATH_FLAG_LOOKAHEAD_CLEAR_TWICE);
    path.lookaheadArea = 1000.0f;
    Path_Update(&path, beside, false, false, false);
    EXPECT_FLOAT_EQ(562.5f, path.lookaheadArea);
    EXPECT_EQ(0, path.flags & (PATH_FLAG_LOOKAHEAD_CLEAR | PATH_FLAG_LOOKAHEAD_CLEAR_TWICE));
    path.flags |= PATH_FLAG_LOOKAHEAD_CLEAR;
    const int keptIndex = path.lookaheadIndex;
    const float keptFraction = path.lookaheadFraction;
    Path_Update(&path, beside, false, false, false);
    EXPECT_FLOAT_EQ(421.875f, path.lookaheadArea) << "0.75 after a clear test";
    EXPECT_EQ(keptIndex, path.lookaheadIndex) << "the old lookahead is kept";
    EXPECT_EQ(keptFraction, path.lookaheadFraction);
    // Without the trace the budget shrinks every frame, down to its floor.
    LoadWorld({});
    path.lookaheadArea = 1000.0f;
    path.flags &= ~PATH_FLAG_LOOKAHEAD_CLEAR;
    Path_Update(&path, beside, true, false, false);
    EXPECT_FLOAT_EQ(562.5f, path.lookaheadArea);
    for (int i = 0; i < 200; ++i)
        Path_Update(&path, beside, true, false, false);
    EXPECT_EQ(0.001f, path.lookaheadArea);
    EXPECT_EQ(11, path.pointCount) << "the update never empties the path";
    EXPECT_FALSE(Path_IsFollowingNodes(&path)) << "no budget left";
}

// Around a corner the lookahead stops soon after it: the area beside the
// actor grows with each segment past the corner.
TEST_F(ActorPathTest, TheLookaheadStopsSoonAfterACornerAndOnAHairpinsOtherLeg)
{
    Chain({{0, 0, 0}, {100, 0, 0}, {200, 0, 0}, {200, 100, 0}, {200, 200, 0}});
    ASSERT_TRUE(Build(0, 4));
    // 200 x 100 for the first leg after the corner, then 7232 more of the next.
    EXPECT_EQ(0, path.lookaheadIndex);
    EXPECT_NEAR((40000.0f - 32768.0f) / 200.0f, path.lookaheadFraction, 0.01f);
    EXPECT_FALSE(path.flags & PATH_FLAG_LOOKAHEAD_END);
    const Vec3 at = {200, 200 - path.lookaheadFraction, 0};
    EXPECT_NEAR(sqrtf(at.x * at.x + at.y * at.y), path.lookaheaddist, 0.01f);
    float predicted[2];
    ASSERT_TRUE(Path_PredictLookaheadPos(&path, At(0), predicted));
    EXPECT_NEAR(60.0f * at.x / path.lookaheaddist, predicted[0], 0.01f);
    EXPECT_EQ(path.lookaheaddir.x, path.forwardDir[0]) << "one clear test: the forward direction is the lookahead's";

    // Clear twice in a row: the forward direction comes from a second walk
    // from 60 units along the lookahead, which sees more of the turn.
    Path_Update(&path, At(0), false, false, true);
    ASSERT_TRUE(path.flags & PATH_FLAG_LOOKAHEAD_CLEAR_TWICE);
    const float fx = path.forwardDir[0], fy = path.forwardDir[1];
    EXPECT_NEAR(1.0f, fx * fx + fy * fy, 1e-4f);
    EXPECT_GT(fy / fx, path.lookaheaddir.y / path.lookaheaddir.x) << "turned further toward the second leg";

    // A hairpin whose legs a wall parts: the way to the other leg is blocked.
    path_test::Begin();
    Path_Init(&path);
    LoadWorld({Box(-100, 15, 0, 150, 25, 300)});
    Chain({{0, 0, 0}, {200, 0, 0}, {200, 40, 0}, {0, 40, 0}});
    ASSERT_TRUE(Build(0, 3));
    EXPECT_TRUE(path.flags & PATH_FLAG_LOOKAHEAD_END) << "the budget is not spent: 8000 and 8000";
    EXPECT_FLOAT_EQ(32768.0f * 0.5625f, path.lookaheadArea) << "the step test through the wall failed";
    // The length estimate runs straight to the lookahead: 40, not the 440 walked.
    EXPECT_TRUE(Path_IsLongerThan(&path, 30.0f));
    EXPECT_FALSE(Path_IsLongerThan(&path, 50.0f));
    EXPECT_TRUE(Path_WithinApproxDist(&path, 50.0f));
    EXPECT_FALSE(Path_WithinApproxDist(&path, 30.0f));
    EXPECT_TRUE(Path_PassesNear(Vec3{8, 30, 0}, Vec3{0, 0, 0}, 100.0f, &path));
    EXPECT_FALSE(Path_PassesNear(Vec3{100, 45, 0}, Vec3{0, 0, 0}, 100.0f, &path)) << "the legs lie behind the lookahead";
}

// A 40-node result keeps the 32 corners nearest the start and is searched
// again when 8 or fewer are left.
TEST_F(ActorPathTest, ALongRouteIsCutAndSearchedAgainNearItsCutEnd)
{
    Line(40);
    const Vec3 goal = {3950, 0, 0};
    ASSERT_TRUE(Build(0, 39, &goal));
    ASSERT_EQ(ACTOR_PATH_POINTS, path.pointCount);
    EXPECT_TRUE(path.flags & PATH_FLAG_CUT);
    EXPECT_EQ(0, path.points[ACTOR_PATH_POINTS - 1].node);
    EXPECT_EQ(31, path.points[0].node) << "the goal end is missing";
    EXPECT_EQ(3950.0f, path.pathgoalpos.x) << "the real goal is remembered";

    int lowest = ACTOR_PATH_POINTS;
    bool searchedAgain = false;
    for (float x = 50; x <= 3100 && !searchedAgain; x += 50)
    {
        const int before = path.pointCount;
        ASSERT_TRUE(Path_Update(&path, At(x), false, false, true));
        if (path.pointCount > before)
        {
            searchedAgain = true;
            EXPECT_LE(before, 8);
            EXPECT_FALSE(path.flags & PATH_FLAG_CUT) << "the new route reaches the goal";
            EXPECT_EQ(-1, path.points[0].node);
            EXPECT_EQ(3950.0f, path.points[0].position.x);
        }
        else
            lowest = path.pointCount;
    }
    EXPECT_TRUE(searchedAgain);
    EXPECT_EQ(8, lowest) << "the last frame before the new search";

    // A goal that no node reaches any more: the failed search empties the
    // path instead of leaving the actor on its old lookahead.
    ASSERT_TRUE(Build(0, 39, &goal));
    path.pathgoalpos = Vec3{3950, 3000, 0};
    bool failed = false;
    for (float x = 50; x <= 3100 && !failed; x += 50)
    {
        const int before = path.pointCount;
        failed = !Path_Update(&path, At(x), false, false, true);
        if (failed)
        {
            EXPECT_LE(before, 8);
            EXPECT_EQ(0, path.pointCount);
            EXPECT_EQ(0, path.builtPointCount);
        }
    }
    EXPECT_TRUE(failed);
}

// Pushed back behind its current point, the actor regains travelled points
// within 256 units; a farther one sets 0x020 and regains nothing.
TEST_F(ActorPathTest, APushBackRegainsTravelledPointsOnlyWithin256Units)
{
    Line(8);
    ASSERT_TRUE(Build(0, 7));
    path.lookaheadArea = 100.0f;   // a short lookahead: the current point follows the actor
    for (float x = 50; x <= 450; x += 50)
        Path_Update(&path, At(x), false, false, true);
    const int walked = path.pointCount;
    ASSERT_EQ(4, walked) << "points 700, 600, 500 ahead, 400 starts the current segment";
    EXPECT_TRUE(Path_IsFollowingNodes(&path));

    Path_Update(&path, At(250), false, false, true);
    EXPECT_EQ(walked + 2, path.pointCount) << "400 and 300 are regained";
    EXPECT_NEAR(250.0f, path.currentPoint.x, 0.05f);
    EXPECT_FALSE(path.flags & PATH_FLAG_BACKTRACK_FAR);

    for (float x = 300; x <= 450; x += 50)
        Path_Update(&path, At(x), false, false, true);
    ASSERT_EQ(walked, path.pointCount);
    Path_Update(&path, At(100), false, false, true);
    EXPECT_TRUE(path.flags & PATH_FLAG_BACKTRACK_FAR) << "point 400 lies 300 away";
    EXPECT_EQ(walked, path.pointCount);
    EXPECT_FALSE(Path_IsFollowingNodes(&path));
    Path_Update(&path, At(100), false, false, false);
    EXPECT_FALSE(path.flags & PATH_FLAG_BACKTRACK_FAR) << "cleared by every update";
}

TEST_F(ActorPathTest, TrimmingAllButOnePointCollapsesThePathToItsCurrentPoint)
{
    Line(6);
    ASSERT_TRUE(Build(0, 5));
    Path_Update(&path, At(150), false, false, true);
    const int count = path.pointCount;
    ASSERT_GE(count, 3);

    ActorPath trimmed = path;
    Path_TrimFromGoal(&trimmed, 2, true);
    EXPECT_EQ(count - 2, trimmed.pointCount);
    EXPECT_EQ(path.builtPointCount - 2, trimmed.builtPointCount);
    EXPECT_EQ(path.points[2].node, trimmed.points[0].node);
    EXPECT_EQ(path.pathgoalpos.x, trimmed.pathgoalpos.x) << "kept";
    Path_TrimFromGoal(&trimmed, 0, false);
    EXPECT_EQ(count - 2, trimmed.pointCount) << "n = 0 does nothing";

    path.flags |= PATH_FLAG_CUT;
    path.endApproachTime = 1234;
    const Vec3 current = path.currentPoint;
    Path_TrimFromGoal(&path, count - 1, false);
    EXPECT_EQ(1, path.pointCount);
    EXPECT_EQ(1, path.builtPointCount);
    EXPECT_EQ(-1, path.points[0].node);
    EXPECT_EQ(current.x, path.points[0].position.x);
    EXPECT_EQ(0.0f, path.points[0].length);
    EXPECT_EQ(0.0f, path.currentSegmentLength);
    EXPECT_EQ(current.x, path.pathgoalpos.x);
    EXPECT_EQ(0, path.flags & PATH_FLAG_CUT);
    EXPECT_EQ(0, path.endApproachTime);
    EXPECT_EQ(0, path.lookaheadIndex);

    // Collapsed: the lookahead is the current point itself.
    ASSERT_TRUE(Path_Update(&path, At(140), false, false, true));
    EXPECT_TRUE(path.flags & PATH_FLAG_LOOKAHEAD_END);
    EXPECT_NEAR(current.x - 140.0f, path.lookaheaddist, 0.01f);
    EXPECT_FALSE(Path_PredictLookaheadPos(&path, At(140), nullptr));
}

// A path through a negotiation (Begin to the End its target names) holds
// one usage of it: a copy adds one, a clear or a trim past it removes one.
TEST_F(ActorPathTest, NegotiationUsageFollowsCopiesClearsAndTrims)
{
    const ScrStringId NAME = 77;
    path_test::AddNode(NODE_PATHNODE, Vec3{0, 0, 0});
    const int begin = path_test::AddNode(NODE_NEGOTIATION_BEGIN, Vec3{100, 0, 0});
    const int end = path_test::AddNode(NODE_NEGOTIATION_END, Vec3{200, 0, 0});
    path_test::AddNode(NODE_PATHNODE, Vec3{300, 0, 0});
    g_path.nodes[begin].target = NAME;
    g_path.nodes[end].targetname = NAME;
    path_test::LinkBoth(0, begin);
    path_test::Link(begin, end, 15.0f, true);
    path_test::LinkBoth(end, 3);
    path_test::Finish();
    PathNode *beginNode = Path_NodeAt(begin);

    EXPECT_FALSE(Build(0, 3, nullptr, false)) << "negotiations not allowed";
    EXPECT_EQ(0, path.pointCount);
    EXPECT_EQ(0, beginNode->usageCount);

    ASSERT_TRUE(Build(0, 3));
    EXPECT_EQ(2, path.endIndex) << "following stops at the Begin node";
    EXPECT_EQ(1, beginNode->usageCount);
    ActorPath copy;
    Path_Copy(&path, &copy);
    EXPECT_EQ(2, beginNode->usageCount);
    Path_Clear(&copy);
    EXPECT_EQ(1, beginNode->usageCount);
    EXPECT_EQ(0, copy.pointCount);
    EXPECT_EQ(0, copy.endIndex);
    Path_Clear(&copy);
    EXPECT_EQ(1, beginNode->usageCount) << "a cleared path holds nothing";

    ActorPath trimmed;
    Path_Copy(&path, &trimmed);
    Path_TrimFromGoal(&trimmed, 1, false);
    EXPECT_EQ(1, trimmed.endIndex);
    EXPECT_EQ(2, beginNode->usageCount);
    Path_TrimFromGoal(&trimmed, 1, false);
    EXPECT_EQ(0, trimmed.endIndex) << "trimmed past the negotiation";
    EXPECT_EQ(1, beginNode->usageCount);

    // A new build replaces the path and its usage.
    ASSERT_TRUE(Build(0, 3));
    EXPECT_EQ(1, beginNode->usageCount);
    Path_Clear(&path);
    EXPECT_EQ(0, beginNode->usageCount);
}

// The stances of the first cover node from the start; bad-place links
// trim the path before them.
TEST_F(ActorPathTest, StancesComeFromTheFirstOccupiedNodeAndBadPlacesTrimBeforeTheirLink)
{
    path_test::AddNode(NODE_PATHNODE, Vec3{0, 0, 0});
    path_test::AddNode(NODE_COVER_CROUCH, Vec3{100, 0, 0}, PNF_DONTSTAND);
    path_test::AddNode(NODE_PATHNODE, Vec3{200, 0, 0});
    path_test::AddNode(NODE_COVER_STAND, Vec3{300, 0, 0}, PNF_DONTPRONE);
    for (int i = 0; i < 3; ++i)
        path_test::LinkBoth(i, i + 1);
    path_test::Finish();
    ASSERT_TRUE(Build(0, 3));
    int index = -2;
    EXPECT_EQ(PATH_STANCE_CROUCH | PATH_STANCE_PRONE, Path_AllowedStances(&path, &index));
    EXPECT_EQ(2, index);

    Path_TrimForBlockedLinks(&path, 0);
    EXPECT_EQ(4, path.pointCount) << "team 0 trims nothing";
    g_path.nodes[2].links[1].badPlaceCount[1] = 1;   // 2 -> 3
    ASSERT_EQ(3, g_path.nodes[2].links[1].target);
    Path_TrimForBlockedLinks(&path, 1);
    EXPECT_EQ(3, path.pointCount);
    EXPECT_EQ(2, path.points[0].node) << "the node before the blocked link ends the path";
    EXPECT_EQ(300.0f, path.pathgoalpos.x) << "the goal position is kept";
}
} // namespace

namespace
{
// A restored record may hold any counts and indices: every operation stays
// inside the stored points and the graph, whatever the record says.
TEST_F(ActorPathTest, DamagedRecordsNeverReachPastTheirPoints)
{
    Line(6);
    uint32_t seed = 0x5eed106u;
    const auto next = [&seed] {
        seed = seed * 214013u + 2531011u;
        return (int)(seed >> 16);
    };
    for (int round = 0; round < 400; ++round)
    {
        Path_Init(&path);
        ASSERT_TRUE(Build(0, 5));
        uint8_t *bytes = reinterpret_cast<uint8_t *>(&path);
        for (int i = 0; i < 6; ++i)
            bytes[(unsigned)next() % sizeof(path)] = (uint8_t)next();
        // The counts and indices are what matter most: damage one of them wildly.
        int16_t *fields[] = {&path.pointCount, &path.builtPointCount, &path.dodgePointCount, &path.endIndex,
                             &path.lookaheadIndex, &path.dodgeEntity};
        *fields[next() % 6] = (int16_t)(next() % 3 ? next() % 70 - 20 : next() - 16384);
        ActorPath copy;
        Path_Copy(&path, &copy);
        Path_Clear(&copy);
        Path_CreditTravelled(&path, At(120));
        Path_Update(&path, At(120), next() % 2, next() % 2, next() % 2);
        Path_Reproject(&path, At(160, 30));
        float out[2];
        Path_PredictLookaheadPos(&path, At(160), out);
        Path_IsLongerThan(&path, 300.0f);
        Path_WithinApproxDist(&path, 300.0f);
        int index = 0;
        Path_AllowedStances(&path, &index);
        Path_PassesNear(At(200, 10), At(160), 400.0f, &path);
        Path_IsFollowingNodes(&path);
        Path_TrimForBlockedLinks(&path, 1);
        Path_CutToIndex(&path, next() % 40 - 4);
        Path_TrimFromGoal(&path, next() % 40 - 4, next() % 2);
        Path_DebugDraw(At(160), &path, true);
        Path_Clear(&path);
    }
    for (uint32_t n = 0; n < g_path.nodeCount; ++n)
        EXPECT_GE(g_path.nodes[n].usageCount, 0);
}
} // namespace

namespace
{
// The walk for a point to attack from: two points at a time toward the
// goal, then one back; out of reach everywhere, the path is dropped.
TEST_F(ActorPathTest, TheAttackStepWalksTowardTheGoalAndTrimsAtTheFirstGoodPoint)
{
    Line(6);
    static Actor actor;
    actor = Actor{};
    // Dropping the path credits it from where the actor's entity stands.
    GameEntity *ent = &g_entities[10];
    ent->currentOrigin = At(0);
    actor.ent = ent;
    ASSERT_TRUE(Path_FindPathBetweenNodes(At(0), Path_NodeAt(5), &actor.path, 1, Path_NodeAt(0), nullptr, true, false));
    ASSERT_EQ(6, actor.path.pointCount);
    const Vec3 eye = {900, 0, 60};
    ActorPath saved = actor.path;

    PathAttackStep step = {5, -2};
    EXPECT_TRUE(Path_TrimToAttackStep(&actor.path, eye, 0.0f, &step, &actor, nullptr));
    EXPECT_EQ(3, step.index);
    EXPECT_EQ(1, step.step) << "seen from point 3: one back next";
    EXPECT_FALSE(Path_TrimToAttackStep(&actor.path, eye, 0.0f, &step, &actor, nullptr));
    EXPECT_EQ(3, actor.path.pointCount) << "trimmed by the index: point 3 ends the path";
    EXPECT_GT(actor.sightTraceCount, 0);

    actor.path = saved;
    step = PathAttackStep{5, -2};
    const float tooFar = 1.0f;
    EXPECT_TRUE(Path_TrimToAttackStep(&actor.path, eye, tooFar, &step, &actor, nullptr));
    EXPECT_EQ(3, step.index);
    EXPECT_EQ(-2, step.step);
    EXPECT_TRUE(Path_TrimToAttackStep(&actor.path, eye, tooFar, &step, &actor, nullptr));
    EXPECT_EQ(1, step.index);
    EXPECT_EQ(-1, step.step);
    EXPECT_FALSE(Path_TrimToAttackStep(&actor.path, eye, tooFar, &step, &actor, nullptr));
    EXPECT_EQ(0, actor.path.pointCount) << "no point reaches: the path is dropped";

    // A limit brings the fog's with it; no limit sees through the fog.
    g_fogSightLimitSquared = 1.0f;
    actor.path = saved;
    step = PathAttackStep{5, -2};
    EXPECT_TRUE(Path_TrimToAttackStep(&actor.path, eye, 1e9f, &step, &actor, nullptr));
    EXPECT_EQ(-2, step.step) << "beyond the fog";
    actor.path = saved;
    step = PathAttackStep{5, -2};
    EXPECT_TRUE(Path_TrimToAttackStep(&actor.path, eye, 0.0f, &step, &actor, nullptr));
    EXPECT_EQ(1, step.step) << "without a limit the fog does not count";
    g_fogSightLimitSquared = 3.4028235e38f;
    actor = Actor{};
}
} // namespace

namespace
{
// The requester's resets: 0x080 gives the next path the full 32768, 0x100 a
// short 4096 that must pass two segments (three past a gentle corner).
TEST_F(ActorPathTest, ResetRequestsSetTheNextPathsBudget)
{
    Chain({{0, 0, 0}, {100, 0, 0}, {200, 0, 0}, {200, 100, 0}, {200, 200, 0}});
    path.flags |= PATH_FLAG_RESET_AREA;
    path.lookaheadArea = 500.0f;
    ASSERT_TRUE(Build(0, 4));
    EXPECT_EQ(0, path.flags & (PATH_FLAG_RESET_AREA | PATH_FLAG_RESET_AREA_SHORT)) << "consumed by the build";
    EXPECT_NEAR(32768.0f * 1.1764705f + 6.4f, path.lookaheadArea, 0.5f) << "reset, then grown by the clear test";

    // 30 beside the first leg: 3000 an edge, so 4096 is spent on the second
    // edge, which the rule forbids; the corner after it is gentle, so a third
    // must pass too, and the walk ends on the last leg.
    path.flags |= PATH_FLAG_RESET_AREA_SHORT;
    ASSERT_TRUE(Path_FindPathBetweenNodes(At(0, 30), Path_NodeAt(4), &path, 1, Path_NodeAt(0), nullptr, true, false));
    EXPECT_EQ(0, path.lookaheadIndex);
    EXPECT_EQ(0, path.minLookaheadPoints) << "back to normal after the build";
    EXPECT_NEAR(4096.0f * 1.1764705f + 6.4f, path.lookaheadArea, 0.01f);
}
} // namespace

namespace
{
// A new path keeps the old motion: when the budget runs out at a point that
// agrees less with the old lookahead direction than an earlier one, and the
// step test then fails, the budget drops to what reaches that earlier point
// (at least 64); with a clear test it stays.
TEST_F(ActorPathTest, TheFirstLookaheadOfANewPathFollowsTheOldDirection)
{
    Chain({{0, 0, 0}, {100, 0, 0}, {300, 0, 0}, {300, 300, 0}});
    for (int blocked = 0; blocked < 2; ++blocked)
    {
        SCOPED_TRACE(blocked ? "blocked" : "clear");
        LoadWorld(blocked ? std::vector<mw::Brush>{Box(200, 60, 0, 210, 400, 300)} : std::vector<mw::Brush>{});
        Path_Init(&path);
        ASSERT_TRUE(Build(0, 2));
        ASSERT_FLOAT_EQ(1.0f, path.lookaheaddir.x);
        ASSERT_TRUE(Path_FindPathBetweenNodes(At(150), Path_NodeAt(3), &path, 1, Path_NodeAt(1), nullptr, true,
                                              false));
        if (blocked)
            EXPECT_EQ(64.0f, path.lookaheadArea);
        else
            EXPECT_GT(path.lookaheadArea, 32768.0f);
        EXPECT_EQ(0, path.lookaheadIndex) << "the lookahead lies on the last leg";
    }
}
} // namespace
