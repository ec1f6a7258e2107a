// The curve engine on its own: padding, tangents, evaluation over
// zero-length segments, sorting and the debug drawing.
#include <gtest/gtest.h>

#include <math.h>

#include "client/client.h"
#include "clientgame/clientgame.h"
#include "core/core.h"
#include "game/game.h"

namespace
{
// Drives the curve functions directly, with no script involved. The pool is global, so it is
// emptied on both sides of every test, and curve indexes start from 0 each time.
class CurveEngineTest : public ::testing::Test
{
protected:
    void SetUp() override { Curve_InitAll(); }
    void TearDown() override { Curve_InitAll(); }

    // Returns a curve that has nodes and a type but is not built. Tests call Curve_Build
    // themselves where they need its tangents, lengths or padding.
    static int Make(std::initializer_list<Vec3> points, int type = CURVE_TYPE_ROUNDED)
    {
        const int curve = Curve_Alloc();
        EXPECT_GE(curve, 0);
        for (const Vec3 &p : points)
            Curve_AddNode(curve, p);
        // The type is written straight into the curve, so one helper can make any kind without
        // going through the separate setters.
        g_scriptCurves[curve].curveType = type;
        return curve;
    }
};

// The tolerance applies to each component by itself, not to the distance between the points.
void ExpectNear(const Vec3 &expected, const Vec3 &actual, float tolerance = 1e-3f)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

TEST_F(CurveEngineTest, BSplineIsPaddedToThreeKPlusOneWithCopiesOfTheLastNode)
{
    // Groups of four nodes share their end nodes, so k groups need 3k + 1 nodes. Five nodes are
    // one too many for a single group and are padded to 7, while 99 goes to 100, which is both 3 *
    // 33 + 1 and the most a curve can hold.
    const struct
    {
        int nodes;
        int padded;
    } cases[] = {{1, 4}, {2, 4}, {3, 4}, {4, 4}, {5, 7}, {6, 7}, {7, 7}, {8, 10}, {99, 100}, {100, 100}};
    for (const auto &t : cases)
    {
        SCOPED_TRACE(t.nodes);
        Curve_InitAll();
        const int curve = Curve_Alloc();
        for (int i = 0; i < t.nodes; ++i)
            Curve_AddNode(curve, Vec3{(float)i * 10.0f, (float)(i % 2) * 5.0f, 0.0f});
        Curve_SetBSpline(curve);
        Curve_Build(curve);
        const ScriptCurve &c = g_scriptCurves[curve];
        ASSERT_EQ(t.padded, c.nodeCount);
        for (int i = t.nodes; i < t.padded; ++i)
        {
            EXPECT_EQ(c.nodes[t.nodes - 1].pos[0], c.nodes[i].pos[0]);
            EXPECT_EQ(c.nodes[t.nodes - 1].pos[1], c.nodes[i].pos[1]);
            // The copies lie on top of the last node, so padding must not add to the distance
            // along the curve.
            EXPECT_EQ(c.nodes[i - 1].distance, c.nodes[i].distance);
        }
        // The padded ends are reached and nothing along the way is undefined.
        const Vec3 last = {c.nodes[t.nodes - 1].pos[0], c.nodes[t.nodes - 1].pos[1], 0.0f};
        ExpectNear(last, Curve_EvaluateAtFraction(curve, 1.0f));
        ExpectNear(Vec3{0, 0, 0}, Curve_EvaluateAtFraction(curve, 0.0f));
        // With one node all four padded nodes coincide and the curve has no length, so this also
        // covers a fraction of a zero length.
        for (int k = 0; k <= 20; ++k)
        {
            const Vec3 p = Curve_EvaluateAtFraction(curve, (float)k / 20.0f);
            EXPECT_TRUE(isfinite(p.x) && isfinite(p.y) && isfinite(p.z)) << k;
        }
    }
}

TEST_F(CurveEngineTest, TangentsWithAZeroComponentStayUnnormalised)
{
    const int line = Make({{0, 5, 5}, {10, 5, 5}, {30, 5, 5}});
    Curve_Build(line);
    const CurveNode &inner = g_scriptCurves[line].nodes[1];
    // The inner tangent is the difference between the two neighbours, 30 - 0 along x. Since y and
    // z are zero it is left at that length instead of being scaled to 1.
    EXPECT_FLOAT_EQ(30.0f, inner.tangent[0]);
    EXPECT_EQ(0.0f, inner.tangent[1]);
    EXPECT_EQ(0.0f, inner.tangent[2]);
    // The ends: (3 chord / length - inner) / 2.
    EXPECT_FLOAT_EQ(-13.5f, g_scriptCurves[line].nodes[0].tangent[0]);
    // With an inner tangent of 30, both ends give (3 * 10 / 10 - 30) / 2 and (3 * 20 / 20 - 30) /
    // 2, which is -13.5 each.
    EXPECT_FLOAT_EQ(-13.5f, g_scriptCurves[line].nodes[2].tangent[0]);
    // Fractions are shares of the length: the middle node lies at 10 of 30 units.
    ExpectNear(Vec3{10, 5, 5}, Curve_EvaluateAtFraction(line, 1.0f / 3.0f));

    // Off the axes the inner tangent is a unit vector.
    const int bent = Make({{0, 0, 0}, {10, 10, 10}, {30, 5, 20}});
    // The neighbours of the middle node differ by (30, 5, 20), with no zero component, so this
    // tangent is normalised.
    Curve_Build(bent);
    const float *t = g_scriptCurves[bent].nodes[1].tangent;
    EXPECT_NEAR(1.0f, sqrtf(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]), 1e-4f);
}

TEST_F(CurveEngineTest, SmoothAndTimedCurvesPassThroughTheirNodes)
{
    for (int type : {CURVE_TYPE_ROUNDED, CURVE_TYPE_SMOOTH})
    {
        SCOPED_TRACE(type);
        const int curve = Make({{0, 0, 0}, {40, 0, 30}, {40, 60, 30}, {100, 60, 0}}, type);
        Curve_Build(curve);
        const ScriptCurve &c = g_scriptCurves[curve];
        // Dividing a node's distance by the total length gives the fraction at which the curve has
        // to pass through it.
        for (int i = 0; i < c.nodeCount; ++i)
            ExpectNear(Vec3{c.nodes[i].pos[0], c.nodes[i].pos[1], c.nodes[i].pos[2]},
                       Curve_EvaluateAtFraction(curve, c.nodes[i].distance / c.totalLength), 1e-2f);
    }
    const int timed = Curve_Alloc();
    Curve_AddTimedNode(timed, Vec3{0, 0, 0}, 0.0f);
    Curve_AddTimedNode(timed, Vec3{100, 0, 10}, 1.0f);
    Curve_AddTimedNode(timed, Vec3{100, 300, 20}, 3.0f);
    Curve_Build(timed);
    // On a timed curve the fraction is a share of the time. The second node is reached after 1 of
    // 0 + 1 + 3 seconds, hence 0.25, although it lies at about a quarter of the path as well.
    ExpectNear(Vec3{100, 0, 10}, Curve_EvaluateAtFraction(timed, 0.25f), 1e-2f);
    ExpectNear(Vec3{100, 300, 20}, Curve_EvaluateAtFraction(timed, 1.0f), 1e-2f);
}

TEST_F(CurveEngineTest, ZeroLengthSegmentsAreSkippedWithoutUndefinedPoints)
{
    for (int type : {CURVE_TYPE_ROUNDED, CURVE_TYPE_SMOOTH})
    {
        SCOPED_TRACE(type);
        // The first and third segments join equal points and have length 0, so dividing by a
        // segment length there would give NaN or infinity. One lies at the start and one in the
        // middle, because the search for the segment meets them differently.
        const int curve = Make({{0, 0, 0}, {0, 0, 0}, {10, 20, 30}, {10, 20, 30}, {40, 20, 10}}, type);
        Curve_Build(curve);
        for (int i = 0; i < 5; ++i)
        {
            const float *t = g_scriptCurves[curve].nodes[i].tangent;
            EXPECT_TRUE(isfinite(t[0]) && isfinite(t[1]) && isfinite(t[2])) << i;
        }
        for (int k = 0; k <= 50; ++k)
        {
            const Vec3 p = Curve_EvaluateAtFraction(curve, (float)k / 50.0f);
            ASSERT_TRUE(isfinite(p.x) && isfinite(p.y) && isfinite(p.z)) << k;
        }
        ExpectNear(Vec3{0, 0, 0}, Curve_EvaluateAtFraction(curve, 0.0f));
        ExpectNear(Vec3{40, 20, 10}, Curve_EvaluateAtFraction(curve, 1.0f));
    }
    // A B-spline group of copies of one point.
    const int spline = Make({{5, 5, 5}, {5, 5, 5}, {5, 5, 5}, {5, 5, 5}}, CURVE_TYPE_BSPLINE);
    // Evaluated without Curve_Build, since four nodes already form a whole group and need no
    // padding.
    const Vec3 p = Curve_EvaluateAtFraction(spline, 0.5f);
    ExpectNear(Vec3{5, 5, 5}, p);
}

TEST_F(CurveEngineTest, SortComparesTheSquaredDistancesThemselves)
{
    // Squared distances 0.49, 0.25 and 4: all within one of each other but the last.
    const int curve = Make({{0.7f, 0, 0}, {0, 2, 0}, {0.5f, 0, 0}});
    // The squares 0.49 and 0.25 differ by 0.24, which would be cut to 0 and count as equal if the
    // difference were turned into an integer. The nodes at 0.5 and 0.7 would then not be put in
    // order.
    Curve_SortNodesByDistance(curve, Vec3{0, 0, 0});
    const ScriptCurve &c = g_scriptCurves[curve];
    EXPECT_FLOAT_EQ(0.5f, c.nodes[0].pos[0]);
    EXPECT_FLOAT_EQ(0.7f, c.nodes[1].pos[0]);
    EXPECT_FLOAT_EQ(2.0f, c.nodes[2].pos[1]);
    // Sorting also refreshes the lengths, as no build follows it. A segment length belongs to the
    // node the segment starts from: 0.7 - 0.5 = 0.2 for the first node, and 0 for the last.
    EXPECT_FLOAT_EQ(0.2f, c.nodes[0].segmentLength);
    EXPECT_FLOAT_EQ(0.2f, c.nodes[1].distance);
    EXPECT_FLOAT_EQ(0.0f, c.nodes[2].segmentLength);
    EXPECT_FLOAT_EQ(0.2f + sqrtf(0.49f + 4.0f), c.totalLength);
    // Without times the total length is itself a distance, so both values agree.
    EXPECT_FLOAT_EQ(c.totalLength, Curve_GetArcLength(curve));
}

TEST_F(CurveEngineTest, AllocationTakesTheFirstFreeCurve)
{
    for (int i = 0; i < SCRIPT_CURVE_COUNT; ++i)
        EXPECT_EQ(i, Curve_Alloc());
    EXPECT_EQ(-1, Curve_Alloc());
    // Slot 7 is now the only free one in a full pool, so the next allocation must return it and
    // the one after must fail again.
    Curve_Free(7);
    EXPECT_EQ(7, Curve_Alloc());
    EXPECT_EQ(-1, Curve_Alloc());
}

TEST_F(CurveEngineTest, ClientFrameMovesTheCurvesOnByTheClientTimeSinceTheLastFrame)
{
    const int curve = Make({{0, 0, 0}, {100, 0, 0}});
    Curve_Build(curve);
    g_scriptCurves[curve].stopped = false;
    // The first frame only gives the clock a known last time. Whatever it moved the curve by is
    // wiped out by zeroing the position before the measured frame.
    CG_GetImpactView()->time = 1000;
    CG_DrawFrame(0);
    g_scriptCurves[curve].clientPosition = 0.0f;
    CG_GetImpactView()->time = 1050;
    CG_DrawFrame(0);
    // 50 ms at the default speed of 12 is 0.6 units. The server position does not follow the
    // client clock.
    EXPECT_FLOAT_EQ(0.6f, g_scriptCurves[curve].clientPosition);
    EXPECT_EQ(0.0f, g_scriptCurves[curve].serverPosition);
    // The clock goes back from 1050 to 500, and a negative step must not pull the curve backwards.
    CG_GetImpactView()->time = 500;   // a new level's clock
    CG_DrawFrame(0);
    EXPECT_FLOAT_EQ(0.6f, g_scriptCurves[curve].clientPosition);
    CG_ResetImpactSeam();
}

// Adds recorders for lines, boxes and crosses, so that drawing can be checked by counting. The
// counts add up until NewFrame empties them.
class CurveDrawTest : public CurveEngineTest
{
protected:
    void SetUp() override
    {
        CurveEngineTest::SetUp();
        CL_ResetDebugLineStandIn(true, false, CL_DEBUG_LINE_POOL_CAPACITY);
        CL_ResetServerDebugLineStandIn(CL_DEBUG_LINE_POOL_CAPACITY);
        CG_ResetDebugBoxRecord();
        CG_ResetImpactSeam();
        debugCurves = Dvar_RegisterBool("debugCurves", false, 0, "Draw active curves.");
        // Set explicitly after registering, so a value left over from elsewhere cannot decide what
        // is drawn.
        Dvar_SetBool(debugCurves, false);
    }
    void TearDown() override
    {
        Dvar_SetBool(debugCurves, false);
        CL_ResetServerDebugLineStandIn(CL_DEBUG_LINE_POOL_CAPACITY);
        CG_ResetDebugBoxRecord();
        CG_ResetImpactSeam();
        CurveEngineTest::TearDown();
    }
    static int Lines() { return CL_GetServerDebugLinePool()->count; }
    static int Boxes() { return CG_GetDebugBoxRecord()->count; }
    static int Crosses() { return CG_GetImpactRecord()->crossCount; }
    // Empties the three recorders only. Curves, their draw settings and the dvar keep their state.
    static void NewFrame()
    {
        CL_ResetServerDebugLineStandIn(CL_DEBUG_LINE_POOL_CAPACITY);
        CG_ResetDebugBoxRecord();
        CG_ResetImpactSeam();
    }
    const Dvar *debugCurves = nullptr;
};

TEST_F(CurveDrawTest, DebugCurvesDrawsEveryCurveInUse)
{
    const int drawn = Make({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}});
    const int plain = Make({{0, 0, 50}, {10, 0, 50}});
    Curve_Build(drawn);
    Curve_Build(plain);
    // Without a colour the curve is drawn in the default one, which the colour checks below
    // compare against.
    Curve_SetDebugDraw(drawn, nullptr);
    Make({{0, 0, 0}, {1, 0, 0}});
    Curve_Free(2);   // not in use: never drawn

    Curve_AdvanceClient(0.05f);
    // Each segment is drawn as 32 lines, and three nodes make two segments. Each node gets a box,
    // and the second curve adds nothing because its own draw flag is off.
    EXPECT_EQ(2 * 32, Lines());
    EXPECT_EQ(3, Boxes());
    EXPECT_EQ(1, Crosses()) << "the white cross at the client position";
    const float *colour = CL_GetServerDebugLinePool()->lines[0].colour;
    EXPECT_FLOAT_EQ(198.0f / 255.0f, colour[0]);
    EXPECT_FLOAT_EQ(226.0f / 255.0f, colour[1]);

    NewFrame();
    Dvar_SetBool(debugCurves, true);
    Curve_AdvanceClient(0.05f);
    // The dvar brings in the second curve without touching its flag: 2 + 1 segments, 3 + 2 boxes
    // and a cross for each curve.
    EXPECT_EQ(3 * 32, Lines());
    EXPECT_EQ(5, Boxes());
    EXPECT_EQ(2, Crosses());
}

TEST_F(CurveDrawTest, BSplineMarksEveryThirdNodeWithABoxAndUsesTheCurveColour)
{
    const int curve = Make({{0, 0, 0}, {10, 10, 0}, {20, 0, 0}, {30, 10, 0}, {40, 0, 0}}, CURVE_TYPE_BSPLINE);
    Curve_Build(curve);   // 7 nodes: two groups
    const float colour[3] = {0.25f, 0.5f, 0.75f};
    Curve_SetDebugDraw(curve, colour);
    Curve_DebugDrawAll();
    EXPECT_EQ(2 * 32, Lines());
    EXPECT_EQ(3, Boxes()) << "nodes 0, 3 and 6";
    // Nodes 1, 2, 4 and 5 are marked with crosses instead of boxes, and the client position adds
    // one more.
    EXPECT_EQ(4 + 1, Crosses());
    EXPECT_FLOAT_EQ(0.5f, CL_GetServerDebugLinePool()->lines[5].colour[1]);
    EXPECT_FLOAT_EQ(1.0f, CL_GetServerDebugLinePool()->lines[5].colour[3]);

    // Nothing is drawn without the pools.
    NewFrame();
    // The curve still has its draw flag set, so only the first argument, false, accounts for the
    // empty counts.
    CL_ResetDebugLineStandIn(false, false, CL_DEBUG_LINE_POOL_CAPACITY);
    Curve_DebugDrawAll();
    EXPECT_EQ(0, Lines() + Boxes() + Crosses());
}
}   // namespace
