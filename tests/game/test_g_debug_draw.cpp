// Debug shapes: the lines each shape adds to the server-side pool, in their
// order, the pool's limit and the gate on the client's debug pools.
#include <gtest/gtest.h>

#include <math.h>

#include <functional>
#include <vector>

#include "client/client.h"
#include "game/game.h"

namespace
{
// Passed to each shape except the plane, which takes no colour argument and is checked against an
// orange of its own.
const float kRed[4] = {1.0f, 0.0f, 0.0f, 1.0f};

// The fixture resets the client's debug line state and the server-side pool around each test, so
// the counts and line indices that the tests check start from zero.
class DebugDrawTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // With true as the first argument the shapes may add lines; the last test passes false
        // here and then expects none.
        CL_ResetDebugLineStandIn(true, false, CL_DEBUG_LINE_POOL_CAPACITY);
        CL_ResetServerDebugLineStandIn(CL_DEBUG_LINE_POOL_CAPACITY);
    }
    // The same resets again, because a test may leave the pool full or the client's pools switched
    // off, and tests run later in this process would inherit that.
    void TearDown() override
    {
        CL_ResetDebugLineStandIn(true, false, CL_DEBUG_LINE_POOL_CAPACITY);
        CL_ResetServerDebugLineStandIn(CL_DEBUG_LINE_POOL_CAPACITY);
    }

    // Asks for the pool on every use instead of keeping a pointer, so a reset in the middle of a
    // test needs no further care.
    static const ClDebugLinePool &Pool() { return *CL_GetServerDebugLinePool(); }
};

void ExpectNear(const Vec3 &expected, const Vec3 &actual, const char *what, int index)
{
    // The trace names the end and the line; without it, every failure from a caller's loop would
    // point at the same three checks below.
    SCOPED_TRACE(testing::Message() << what << " of line " << index);
    EXPECT_NEAR(expected.x, actual.x, 1e-3f);
    EXPECT_NEAR(expected.y, actual.y, 1e-3f);
    EXPECT_NEAR(expected.z, actual.z, 1e-3f);
}

void ExpectStyle(const ClDebugLine &line, const float *colour, int depthTest, int duration)
{
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(colour[i], line.colour[i]);
    EXPECT_EQ(depthTest, line.depthTest);
    EXPECT_EQ(duration, line.duration);
}

TEST_F(DebugDrawTest, LinesKeepTheirEndsColourDepthTestAndLifetime)
{
    // Twelve different coordinates and two different depth tests make swapped ends, axes or
    // arguments show. The call without a duration must store 0.
    G_DebugLine({1, 2, 3}, {4, 5, 6}, kRed, 1);
    G_DebugLineWithDuration({7, 8, 9}, {10, 11, 12}, kRed, 0, 40);
    ASSERT_EQ(2, Pool().count);
    ExpectNear({1, 2, 3}, Pool().lines[0].start, "start", 0);
    ExpectNear({4, 5, 6}, Pool().lines[0].end, "end", 0);
    ExpectStyle(Pool().lines[0], kRed, 1, 0);
    ExpectNear({7, 8, 9}, Pool().lines[1].start, "start", 1);
    ExpectNear({10, 11, 12}, Pool().lines[1].end, "end", 1);
    ExpectStyle(Pool().lines[1], kRed, 0, 40);
    EXPECT_EQ(0, CL_GetClientDebugLinePool()->count) << "the game draws into the server-side pool";
}

// The twelve edges join the corners whose numbers differ in one bit, in the
// order (0,1) (0,2) (0,4) (1,3) (1,5) (2,3) (2,6) (3,7) (4,5) (4,6) (5,7) (6,7).
TEST_F(DebugDrawTest, ABoxIsTwelveEdgesBetweenItsCornersInOrder)
{
    const int edges[12][2] = {{0, 1}, {0, 2}, {0, 4}, {1, 3}, {1, 5}, {2, 3},
                              {2, 6}, {3, 7}, {4, 5}, {4, 6}, {5, 7}, {6, 7}};
    const Vec3 origin = {100, 200, 300};
    const Vec3 mins = {-1, -2, -3};
    const Vec3 maxs = {4, 5, 6};
    G_DebugBox(origin, mins, maxs, 0.0f, kRed, 1, 7);
    ASSERT_EQ(12, Pool().count);
    for (int i = 0; i < 12; ++i)
    {
        Vec3 corner[2];
        for (int end = 0; end < 2; ++end)
        {
            // Bit 0 of the corner number picks x, bit 1 y and bit 2 z, a set bit taking maxs.
            // Corner 5 (binary 101) is (100 + 4, 200 - 2, 300 + 6) = (104, 198, 306).
            const int k = edges[i][end];
            corner[end] = {origin.x + ((k & 1) ? maxs.x : mins.x), origin.y + ((k & 2) ? maxs.y : mins.y),
                           origin.z + ((k & 4) ? maxs.z : mins.z)};
        }
        ExpectNear(corner[0], Pool().lines[i].start, "start", i);
        ExpectNear(corner[1], Pool().lines[i].end, "end", i);
        ExpectStyle(Pool().lines[i], kRed, 1, 7);
    }
}

TEST_F(DebugDrawTest, ABoxTurnsAboutTheVerticalAxisAndAFlatOneStillHasTwelveLines)
{
    G_DebugBox({10, 0, 0}, {0, 0, 0}, {2, 1, 1}, 90.0f, kRed, 0, 0);
    ASSERT_EQ(12, Pool().count);
    // Corner 1 (2, 0, 0) turns to (0, 2, 0); corner 2 (0, 1, 0) to (-1, 0, 0).
    ExpectNear({10, 2, 0}, Pool().lines[0].end, "end", 0);
    ExpectNear({9, 0, 0}, Pool().lines[1].end, "end", 1);

    // Without this reset the second box would bring the count to 24.
    CL_ResetServerDebugLineStandIn(CL_DEBUG_LINE_POOL_CAPACITY);
    // Equal mins and maxs put all eight corners on one point; the edges of no length are still
    // added.
    G_DebugBox({5, 5, 5}, {1, 1, 1}, {1, 1, 1}, 30.0f, kRed, 0, 0);
    EXPECT_EQ(12, Pool().count);
}

TEST_F(DebugDrawTest, ACircleAboutTheVerticalStartsOnXAndIsClosedBySixteenLines)
{
    const Vec3 centre = {10, 20, 30};
    G_DebugCircle(centre, {0, 0, 5}, 8.0f, kRed, 1, 3);
    ASSERT_EQ(16, Pool().count);
    ExpectNear({18, 20, 30}, Pool().lines[0].start, "start", 0);
    ExpectNear({10, 28, 30}, Pool().lines[4].start, "start", 4);
    for (int i = 0; i < 16; ++i)
    {
        ExpectNear(Pool().lines[(i + 1) % 16].start, Pool().lines[i].end, "end", i);
        ExpectStyle(Pool().lines[i], kRed, 1, 3);
    }
}

// Whatever the normal, every point lies at the radius from the centre in
// the plane at right angles to it; a zero normal still gives 16 lines.
TEST_F(DebugDrawTest, ACirclesPointsLieAtTheRadiusAtRightAnglesToTheNormal)
{
    const Vec3 normals[] = {{1, 0, 0}, {0, 1, 0}, {1, 2, 3}, {-3, 0.5f, 0.2f}, {0, 0, 0}};
    for (const Vec3 &normal : normals)
    {
        SCOPED_TRACE(testing::Message() << "normal " << normal.x << " " << normal.y << " " << normal.z);
        CL_ResetServerDebugLineStandIn(CL_DEBUG_LINE_POOL_CAPACITY);
        G_DebugCircle({1, 2, 3}, normal, 5.0f, kRed, 0, 0);
        ASSERT_EQ(16, Pool().count);
        const float length = sqrtf(normal.x * normal.x + normal.y * normal.y + normal.z * normal.z);
        // A zero normal has no plane to measure against and would divide by zero below, so only
        // its line count is checked.
        if (length == 0.0f)
            continue;
        for (int i = 0; i < 16; ++i)
        {
            const Vec3 p = Pool().lines[i].start;
            const Vec3 d = {p.x - 1, p.y - 2, p.z - 3};
            EXPECT_NEAR(5.0f, sqrtf(d.x * d.x + d.y * d.y + d.z * d.z), 1e-3f);
            // Dividing the dot product by the normal's length gives the distance from the plane in
            // world units, so one tolerance suits normals of any length.
            EXPECT_NEAR(0.0f, (d.x * normal.x + d.y * normal.y + d.z * normal.z) / length, 1e-3f);
        }
    }
}

float YawOf(const Vec3 &p, const Vec3 &centre)
{
    // atan2f answers between -180 and 180 degrees, so a point at yaw 350 reads as -10.
    return atan2f(p.y - centre.y, p.x - centre.x) * 57.29578f;
}

TEST_F(DebugDrawTest, AnArcRunsCounterClockwiseThroughZeroFromThreeFiftyToTen)
{
    const Vec3 centre = {0, 0, 40};
    // From 350 to 10 is a turn of 20 degrees, split into 15 lines of 4/3 degrees each.
    G_DebugArc(centre, 100.0f, 350.0f, 10.0f, kRed);
    ASSERT_EQ(15, Pool().count);
    EXPECT_NEAR(-10.0f, YawOf(Pool().lines[0].start, centre), 1e-2f);
    EXPECT_NEAR(10.0f, YawOf(Pool().lines[14].end, centre), 1e-2f);
    for (int i = 0; i < 15; ++i)
    {
        SCOPED_TRACE(i);
        // On the short way x is at least 100 * cos(10), about 98.5; the long way round would take
        // it below zero.
        EXPECT_GT(Pool().lines[i].start.x, 90.0f) << "not backwards through 180";
        EXPECT_FLOAT_EQ(40.0f, Pool().lines[i].start.z);
        EXPECT_NEAR(-10.0f + 20.0f * (float)(i + 1) / 15.0f, YawOf(Pool().lines[i].end, centre), 1e-2f);
        // The arc takes no depth test or duration; its lines carry 1 and 0.
        ExpectStyle(Pool().lines[i], kRed, 1, 0);
        if (i)
            ExpectNear(Pool().lines[i - 1].end, Pool().lines[i].start, "start", i);
    }
}

TEST_F(DebugDrawTest, AnArcOfAFullTurnClosesOnItsFirstPoint)
{
    // 0 and 360 are the same direction, but the arc must come out as a whole turn, not as nothing.
    G_DebugArc({5, 5, 0}, 20.0f, 0.0f, 360.0f, kRed);
    ASSERT_EQ(15, Pool().count);
    ExpectNear({25, 5, 0}, Pool().lines[0].start, "start", 0);
    ExpectNear(Pool().lines[0].start, Pool().lines[14].end, "end", 14);
}

// Plane x = 10 seen from the origin: the foot is (10, 0); the patch spans
// y -50..50 and z 0..100.
TEST_F(DebugDrawTest, APlaneIsFiveOrangeLinesAroundTheFootOfThePoint)
{
    const float orange[4] = {1.0f, 0.7f, 0.0f, 1.0f};
    // The normal's z of 9 plays no part: 2 * x = 20 puts the foot at x 10 for every height.
    G_DebugPlane({2, 0, 9}, 20.0f, {0, 0, 0});
    ASSERT_EQ(5, Pool().count);
    // First the line from the foot to the point, both at z 50, then the patch's bottom and top
    // edges and its two uprights.
    const Vec3 expected[5][2] = {
        {{10, 0, 50}, {0, 0, 50}},    {{10, 50, 0}, {10, -50, 0}},    {{10, 50, 100}, {10, -50, 100}},
        {{10, 50, 100}, {10, 50, 0}}, {{10, -50, 100}, {10, -50, 0}},
    };
    for (int i = 0; i < 5; ++i)
    {
        ExpectNear(expected[i][0], Pool().lines[i].start, "start", i);
        ExpectNear(expected[i][1], Pool().lines[i].end, "end", i);
        ExpectStyle(Pool().lines[i], orange, 0, 100);
    }
}

TEST_F(DebugDrawTest, AFullPoolDropsFurtherLinesSilently)
{
    // Each box stands one unit further along x, so the x of a kept line tells which box it came
    // from.
    for (int i = 0; i < 200; ++i)
        G_DebugBox({(float)i, 0, 0}, {0, 0, 0}, {1, 1, 1}, 0.0f, kRed, 0, 0);
    // The limit cuts within a shape: 170 boxes fill 2040 lines, and box 170 keeps eight of its
    // twelve edges.
    EXPECT_EQ(2048, Pool().count);
    // 2400 lines asked for less 2048 kept leaves 352 counted as dropped.
    EXPECT_EQ(200 * 12 - 2048, Pool().dropped);
    // The last line kept is the eighth edge, (3, 7), of box 170: it starts at x 171.
    EXPECT_FLOAT_EQ(171.0f, Pool().lines[2047].start.x);
    EXPECT_FLOAT_EQ(171.0f, Pool().lines[2047].end.x);
}

TEST_F(DebugDrawTest, WithoutTheClientsDebugPoolsNoShapeAddsAnything)
{
    CL_ResetDebugLineStandIn(false, false, CL_DEBUG_LINE_POOL_CAPACITY);
    // clang-format off
    const std::function<void()> shapes[] = {
        [] { G_DebugLine({0, 0, 0}, {1, 1, 1}, kRed, 0); },
        [] { G_DebugLineWithDuration({0, 0, 0}, {1, 1, 1}, kRed, 0, 5); },
        [] { G_DebugBox({0, 0, 0}, {0, 0, 0}, {1, 1, 1}, 0.0f, kRed, 0, 0); },
        [] { G_DebugCircle({0, 0, 0}, {0, 0, 1}, 1.0f, kRed, 0, 0); },
        [] { G_DebugArc({0, 0, 0}, 1.0f, 0.0f, 90.0f, kRed); },
        [] { G_DebugPlane({1, 0, 0}, 0.0f, {0, 0, 0}); },
    };
    // clang-format on
    for (const auto &shape : shapes)
        shape();
    EXPECT_EQ(0, Pool().count);
    // A full pool counts what it turns away; with the client's pools off, not even that count
    // moves.
    EXPECT_EQ(0, Pool().dropped);
}
}   // namespace
