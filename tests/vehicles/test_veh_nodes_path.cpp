// Path positions on vehicle nodes: look points, the projection back onto the
// path, the rotate blend, whole steps along a path to its end, a path switch
// that only its vehicle sees, and the debug drawing of a named path.
#include "tests/vehicles/veh_nodes_fixture.h"

#include <math.h>

#include "client/client.h"
#include "core/sys_console.h"
#include "tests/support/test_console.h"

namespace
{
using namespace vehnodes;

// Compares each axis on its own, so that a failure tells which one is off.
void ExpectNear(const Vec3 &expected, const Vec3 &actual, float tolerance = 1e-3f)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

// "a" (0 0 0) -> "b" (100 0 0) -> "c" (100 100 0), a right-angle corner.
std::vector<NodeKeys> CornerPath()
{
    // Only a has a speed and a look-ahead, so b and c take both from it: 20 x 17.6 = 352 units per
    // second and 0.1 s. Both segments are 100 units long, so a distance in units is also a
    // percentage of the segment.
    return {
        {{{"targetname", "a"}, {"target", "b"}, {"origin", "0 0 0"}, {"speed", "20"}, {"lookahead", "0.1"}}},
        {{{"targetname", "b"}, {"target", "c"}, {"origin", "100 0 0"}}},
        {{{"targetname", "c"}, {"origin", "100 100 0"}}},
    };
}

// Builds a position on the segment that starts at node, with frac as the share of its length. The
// reset comes before the init, and only frac is changed afterwards: position, speed and angles are
// not worked out again for it, so tests that need others set them by hand.
VehiclePathPos At(int node, float frac)
{
    VehiclePathPos pos;
    VEH_ResetPathPos(&pos);
    VEH_InitPathPos(&pos, node);
    pos.frac = frac;
    return pos;
}

// The look point lies speed x look-ahead = 352 x 0.1 = 35.2 units further along the path. From
// frac 0.9 of the first segment that is 90 + 35.2 = 125.2, so 25.2 units of it fall on the segment
// after the corner.
TEST_F(NodeTest, LookPoints)
{
    ASSERT_TRUE(SpawnPath(CornerPath()));
    struct Case
    {
        int node;
        float frac;
        Vec3 point;
    } cases[] = {
        {0, 0.0f, {35.2f, 0, 0}},      // 0.1 s at 352 units/s
        {0, 0.5f, {85.2f, 0, 0}},      // on the same segment
        {0, 0.9f, {100, 25.2f, 0}},    // round the corner
        {1, 0.9f, {100, 100, 0}},      // past the end: the end node
        {2, 0.0f, {100, 100, 0}},      // at the end
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.node << " " << c.frac);
        VehiclePathPos pos = At(c.node, c.frac);
        // Set by hand so that the look-ahead distance is 35.2 units in each row, whatever the node
        // gave.
        pos.speed = 352.0f;
        pos.lookahead = 0.1f;
        ExpectNear(c.point, VEH_GetLookPoint(&pos));
    }
}

// The walk starts at the case's node and moves on while the position lies beyond the segment. For
// (100 20 0) it leaves node 0 and ends on node 1 at 20 / 100 = 0.2. For (30 50 0) the 50 units
// sideways do not count and frac is 30 / 100 = 0.3.
TEST_F(NodeTest, ProjectionOntoThePath)
{
    ASSERT_TRUE(SpawnPath(CornerPath()));
    struct Case
    {
        const char *what;
        int node;
        Vec3 position;
        Vec3 dir;
        // The node whose reaching makes the call return true, with -1 for none. The node the walk
        // starts on counts too, as the second row shows.
        int waitNode;
        int expectNode;
        float expectFrac;
        int atEnd;
        bool met;
    } cases[] = {
        {"half way along", 0, {50, 0, 0}, {1, 0, 0}, 2, 0, 0.5f, 0, false},
        {"at the start node", 0, {0, 0, 0}, {1, 0, 0}, 0, 0, 0.0f, 0, true},
        {"round the corner", 0, {100, 20, 0}, {0, 1, 0}, 1, 1, 0.2f, 0, true},
        {"past the end", 1, {100, 120, 0}, {0, 1, 0}, 2, 2, 0.0f, 1, true},
        {"beside the segment", 0, {30, 50, 0}, {1, 0, 0}, -1, 0, 0.3f, 0, false},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        VehiclePathPos pos = At(c.node, 0.0f);
        // Must follow At, whose init would otherwise leave the position at the start node.
        pos.position = c.position;
        EXPECT_EQ(c.met, VEH_ProjectOntoPath(&pos, c.dir, c.waitNode));
        EXPECT_EQ(c.expectNode, pos.node);
        EXPECT_NEAR(c.expectFrac, pos.frac, 1e-5f);
        EXPECT_EQ(c.atEnd, pos.atEnd);
    }
}

// The blend is the share that rotate nodes have in the heading. At a third of the way, c alone has
// 1 - 1/3 = 2/3, n alone 1/3, both together 1 and neither 0; the position's own heading of 90
// fills the rest. With c alone the yaw is 10 + 80 / 3 = 36.67.
TEST_F(NodeTest, RotateBlendAndAngles)
{
    // c and n: each plain or rotate; c's angles (0 10 0), n's (0 350 0);
    // the position's own heading (0 90 0), at a third of the way.
    struct Case
    {
        bool cRotates;
        bool nRotates;
        // When false, c has no link to n and is an end node; n itself is spawned all the same.
        bool nExists;
        float blend;
        float yaw;
    } cases[] = {
        {false, false, true, 0.0f, 90.0f},
        {true, false, true, 2.0f / 3.0f, 10.0f + (90.0f - 10.0f) / 3.0f},
        {false, true, true, 1.0f / 3.0f, 90.0f + (350.0f - 360.0f - 90.0f) / 3.0f},
        {true, true, true, 1.0f, 10.0f - 20.0f / 3.0f},
        {true, false, false, 1.0f, 10.0f},   // an end node: its own angles
        {false, false, false, 0.0f, 90.0f},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.cRotates << c.nRotates << c.nExists);
        // Each row needs c at index 0, which At below relies on.
        VEH_FreePathNodes();
        ASSERT_TRUE(SpawnPath({
            {{{"targetname", "c"}, {"target", c.nExists ? "n" : ""}, {"angles", "0 10 0"}, {"speed", "10"},
              {"lookahead", "1"}},
             c.cRotates},
            {{{"targetname", "n"}, {"origin", "100 0 0"}, {"angles", "0 350 0"}}, c.nRotates},
        }));
        VehiclePathPos pos = At(0, 1.0f / 3.0f);
        pos.angles = Vec3{0, 90, 0};
        EXPECT_NEAR(c.blend, VEH_GetRotateBlend(&pos), 1e-5f);
        // Overwrites pos.angles with the blended heading, so the 90 set above is gone after this
        // call.
        VEH_BlendRotateAngles(&pos);
        EXPECT_NEAR(c.yaw, pos.angles.y, 1e-3f);
    }
}

// Each step moves 352 x 0.05 = 17.6 units, so step 6 is at 105.6, which is 0.056 of the second
// segment. Step 12 passes the end at 200: node and frac settle on the end node, but the position
// keeps its full step at 211.2.
TEST_F(NodeTest, StepsAlongAPathToItsEnd)
{
    ASSERT_TRUE(SpawnPath(StraightPath()));
    VehiclePathPos pos;
    VEH_ResetPathPos(&pos);
    VEH_InitPathPos(&pos, 0);
    EXPECT_FLOAT_EQ(352.0f, pos.speed);
    struct Row
    {
        int step;
        int node;
        float frac;
        float x;
        int atEnd;
    } rows[] = {
        {1, 0, 0.176f, 17.6f, 0},   // 352 units/s for 0.05 s
        {6, 1, 0.056f, 105.6f, 0},
        {11, 1, 0.936f, 193.6f, 0},
        {12, 2, 0.0f, 211.2f, 1},   // the step that passes the end
        {13, 2, 0.0f, 211.2f, 1},   // and no further
    };
    // The count runs on from row to row, so the rows must be in rising order of step.
    int step = 0;
    for (const Row &row : rows)
    {
        for (; step < row.step; ++step)
            VEH_StepPathPos(&pos, -1);
        SCOPED_TRACE(row.step);
        EXPECT_EQ(row.node, pos.node);
        EXPECT_NEAR(row.frac, pos.frac, 1e-4f);
        ExpectNear(Vec3{row.x, 0, 0}, pos.position, 1e-3f);
        EXPECT_EQ(row.atEnd, pos.atEnd);
        EXPECT_NEAR(0.0f, pos.angles.y, 1e-4f);
    }
}

// b has no speed and gets 176 + 176 x 100 / 400 = 220 from its neighbours. The speed then rises by
// 44 over the first segment and by 132 over the second.
TEST_F(NodeTest, SpeedsInterpolateAndTheWaitNodeIsMet)
{
    ASSERT_TRUE(SpawnPath({
        {{{"targetname", "a"}, {"target", "b"}, {"origin", "0 0 0"}, {"speed", "10"}, {"lookahead", "0.1"}}},
        {{{"targetname", "b"}, {"target", "c"}, {"origin", "100 0 0"}}},
        {{{"targetname", "c"}, {"origin", "400 0 0"}, {"speed", "20"}}},
    }));
    VehiclePathPos pos;
    VEH_ResetPathPos(&pos);
    VEH_InitPathPos(&pos, 0);
    bool met = false;
    int steps = 0;
    // The limit of 100 steps turns a wait node that is never met into a failed test and not an
    // endless loop.
    while (!met && steps < 100)
    {
        met = VEH_StepPathPos(&pos, 1);
        ++steps;
        // The step that meets b already puts the position on node 1, where the first segment's
        // formula no longer holds.
        if (pos.node == 0)
        {
            EXPECT_NEAR(176.0f + 44.0f * pos.frac, pos.speed, 0.01f);
        }
    }
    EXPECT_TRUE(met);
    EXPECT_EQ(1, pos.node);
    EXPECT_NEAR(220.0f + 132.0f * pos.frac, pos.speed, 0.01f);
    // At 8.8 to 11 units a step, 100 units take about ten steps; the loose bound only rules out a
    // node met far too early.
    EXPECT_GT(steps, 5);
}

TEST_F(NodeTest, ASwitchIsSeenByItsVehicleAlone)
{
    std::vector<NodeKeys> path = StraightPath();
    // Added after the three nodes of the straight path, so d has index 3, and no node links to it.
    path.push_back({{{"targetname", "d"}, {"origin", "100 100 0"}, {"speed", "20"}, {"lookahead", "0.1"}}});
    ASSERT_TRUE(SpawnPath(path));
    const VehicleNode before = g_vehicleNodes[0];
    // Taken before the switch, as the base for the reference counts below.
    const unsigned refs = Scr_GetStringRefCount(before.targetname, SCRIPTINSTANCE_SERVER);

    VehiclePathPos switched, plain;
    VEH_ResetPathPos(&switched);
    VEH_ResetPathPos(&plain);
    VEH_InitPathPos(&switched, 0);
    VEH_InitPathPos(&plain, 0);
    VEH_SetSwitchNode(&switched, 0, 3);
    // switchNode is the copy with the new link, and its length is worked out again: from (0 0 0)
    // to (100 100 0) is 141.421. savedNode keeps the table's own link to node 1.
    EXPECT_EQ(3, switched.switchNode.next);
    EXPECT_NEAR(141.421f, switched.switchNode.length, 1e-3f);
    EXPECT_EQ(1, switched.savedNode.next);
    // The two positions take turns, so a switched record left in the table after one step would
    // pull the plain one off the x axis in the next. Four steps make 70.4 units, still short of d.
    for (int i = 0; i < 4; ++i)
    {
        VEH_StepPathPos(&switched, -1);
        VEH_StepPathPos(&plain, -1);
    }
    EXPECT_NEAR(switched.position.x, switched.position.y, 1e-3f) << "towards d";
    EXPECT_NEAR(70.4f / sqrtf(2.0f), switched.position.y, 1e-2f) << "4 steps of 17.6";
    EXPECT_NEAR(0.0f, plain.position.y, 1e-5f) << "along the table's link";
    EXPECT_EQ(0, memcmp(&before, &g_vehicleNodes[0], sizeof(before))) << "the table is as it was";
    EXPECT_EQ(refs + 2, Scr_GetStringRefCount(before.targetname, SCRIPTINSTANCE_SERVER)) << "the two copies";

    // A pair of -1 ends the switch. It empties the copy and gives back both string references, so
    // the count returns to its first value.
    VEH_SetSwitchNode(&switched, -1, -1);
    EXPECT_EQ(0, switched.switchNode.targetname);
    EXPECT_EQ(-1, switched.switchNode.index);
    EXPECT_EQ(refs, Scr_GetStringRefCount(before.targetname, SCRIPTINSTANCE_SERVER));
}

// Two nodes of one name: the switch of the second is laid over the first,
// which gets its own record back after the step.
TEST_F(NodeTest, ASwitchedDuplicateNameLeavesTheFirstNodeWhole)
{
    ASSERT_TRUE(SpawnPath({
        {{{"targetname", "twin"}, {"target", "b"}, {"origin", "0 0 0"}, {"speed", "10"}, {"lookahead", "1"}}},
        {{{"targetname", "twin"}, {"target", "b"}, {"origin", "0 50 0"}, {"speed", "10"}, {"lookahead", "1"}}},
        {{{"targetname", "b"}, {"origin", "100 0 0"}}},
    }));
    // The whole record is kept, since the check after the step compares it byte for byte.
    const VehicleNode first = g_vehicleNodes[0];
    VehiclePathPos pos;
    VEH_ResetPathPos(&pos);
    VEH_InitPathPos(&pos, 1);
    // Node 1 is switched to the node it already leads to, so the path stays the same and only the
    // handling of the shared name is tested.
    VEH_SetSwitchNode(&pos, 1, 2);
    VEH_StepPathPos(&pos, -1);
    EXPECT_EQ(0, memcmp(&first, &g_vehicleNodes[0], sizeof(first)));
    VEH_SetSwitchNode(&pos, -1, -1);
}

// Adds to the node fixture what the drawing needs: an empty pool of debug lines, the dvar that
// names the path, and a captured console in which warnings can be read.
class PathDrawTest : public NodeTest
{
protected:
    void SetUp() override
    {
        NodeTest::SetUp();
        CL_ResetDebugLineStandIn(true, false, CL_DEBUG_LINE_POOL_CAPACITY);
        CL_ResetServerDebugLineStandIn(CL_DEBUG_LINE_POOL_CAPACITY);
        // Dvars outlive a single test, so the system is started and the dvar registered only if an
        // earlier test has not done it.
        if (!Dvar_IsInitialized())
            Dvar_Init();
        if (!Dvar_FindVar("g_vehicleDrawPath"))
            Dvar_RegisterString("g_vehicleDrawPath", "", 0, "Turn on debug information for vehicle paths");
        // Cleared before the capture starts, so that the text holds only what this test prints.
        testconsole::g_console.clear();
        Sys_SetConsoleCapture(testconsole::CaptureConsole);
    }
    void TearDown() override
    {
        Sys_SetConsoleCapture(nullptr);
        // The name is emptied so that a later test does not start with path drawing switched on.
        Dvar_SetStringByName("g_vehicleDrawPath", "");
        CL_ResetServerDebugLineStandIn(CL_DEBUG_LINE_POOL_CAPACITY);
        NodeTest::TearDown();
    }

    // The pool's lines of one colour.
    static std::vector<ClDebugLine> Lines(float r, float g, float b)
    {
        std::vector<ClDebugLine> lines;
        const ClDebugLinePool &pool = *CL_GetServerDebugLinePool();
        for (int i = 0; i < pool.count; ++i)
        {
            const ClDebugLine &line = pool.lines[i];
            // An exact comparison is enough, because the colours asked for are plain zeros and
            // ones.
            if (line.colour[0] == r && line.colour[1] == g && line.colour[2] == b)
                lines.push_back(line);
        }
        return lines;
    }

    // The pool is emptied first, so the counts after a call belong to that one drawing.
    void Draw(const char *name)
    {
        CL_ResetServerDebugLineStandIn(CL_DEBUG_LINE_POOL_CAPACITY);
        Dvar_SetStringByName("g_vehicleDrawPath", name);
        VEH_DrawPathDebug();
    }
};

TEST_F(PathDrawTest, AStraightPathIsOneLineAndItsNodesAreBoxes)
{
    ASSERT_TRUE(SpawnPath(StraightPath()));
    // None of these is the name of a node on the path, and each must leave the pool empty.
    for (const char *off : {"", "0", "nobody"})
    {
        Draw(off);
        EXPECT_EQ(0, CL_GetServerDebugLinePool()->count) << off;
    }
    Draw("a");
    const std::vector<ClDebugLine> red = Lines(1, 0, 0);
    // The walk takes twelve steps, but steps in one direction are joined into a single line. It
    // ends at 211.2 and not at the last node's 200, as the last step passes the end.
    ASSERT_EQ(1u, red.size());
    ExpectNear(Vec3{0, 0, 0}, red[0].start);
    ExpectNear(Vec3{211.2f, 0, 0}, red[0].end);
    // A box has 12 edges, so three nodes give 12 green and 24 blue lines.
    EXPECT_EQ(12u, Lines(0, 1, 0).size()) << "one green box";
    EXPECT_EQ(24u, Lines(0, 0, 1).size()) << "two blue boxes";
    EXPECT_EQ("", testconsole::g_console);
}

TEST_F(PathDrawTest, ALoopIsDrawnOnceRound)
{
    ASSERT_TRUE(SpawnPath({
        {{{"targetname", "a"}, {"target", "b"}, {"origin", "0 0 0"}, {"speed", "10"}, {"lookahead", "0.1"}}},
        {{{"targetname", "b"}, {"target", "c"}, {"origin", "200 0 0"}}},
        {{{"targetname", "c"}, {"target", "d"}, {"origin", "200 200 0"}}},
        {{{"targetname", "d"}, {"target", "a"}, {"origin", "0 200 0"}}},
    }));
    // Starting at b and not at the first node shows that the round is closed at the named node.
    Draw("b");
    const std::vector<ClDebugLine> red = Lines(1, 0, 0);
    // Four sides, each corner cut by a few short lines; one round only.
    EXPECT_GE(red.size(), 4u);
    // A line for each step of 8.8 units would make about 90, so this also checks that straight
    // steps are joined.
    EXPECT_LT(red.size(), 40u);
    float drawn = 0.0f;
    for (const ClDebugLine &line : red)
        drawn += Vec3Distance(line.start, line.end);
    // The sides add up to 800 units and cut corners make the round a little shorter. A second
    // round would come to nearly twice that and break the upper bound.
    EXPECT_GT(drawn, 700.0f);
    EXPECT_LT(drawn, 820.0f);
    ExpectNear(Vec3{200, 0, 0}, red.front().start);
    // The walk stops within a step or so of its start, not exactly on it, hence the distance of
    // 20.
    EXPECT_LT(Vec3Distance(red.back().end, Vec3{200, 0, 0}), 20.0f) << "back at the start";
    EXPECT_EQ(12u, Lines(0, 1, 0).size());
    EXPECT_EQ(36u, Lines(0, 0, 1).size());
    EXPECT_EQ("", testconsole::g_console);
}

TEST_F(PathDrawTest, AWalkThatNeverEndsStopsWithAWarning)
{
    // a leads into a loop of b and c that never comes back to a.
    ASSERT_TRUE(SpawnPath({
        {{{"targetname", "a"}, {"target", "b"}, {"origin", "0 0 0"}, {"speed", "10"}, {"lookahead", "0.1"}}},
        {{{"targetname", "b"}, {"target", "c"}, {"origin", "100 0 0"}}},
        {{{"targetname", "c"}, {"target", "b"}, {"origin", "100 100 0"}}},
    }));
    // The start node is never reached again and no node ends the path, so only a limit on the walk
    // can stop it.
    Draw("a");
    EXPECT_EQ("WARNING: Invalid vehicle path.  Possible infinite loop\n", testconsole::g_console);
    // What was walked before the limit is still drawn, which lets the faulty path be seen.
    EXPECT_GT(Lines(1, 0, 0).size(), 0u);
}
}   // namespace
