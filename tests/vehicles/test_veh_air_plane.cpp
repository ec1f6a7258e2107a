// Planes on curves: the curve of a plane goal, flying it to its end and on,
// barrel rolls, and the refusals at the call of what only a flying plane
// can do.
#include <gtest/gtest.h>
#include <math.h>

#include "tests/vehicles/veh_air_fixture.h"
#include "vehicles/veh_air_local.h"

namespace
{
using vehair::AirTest;
using vehair::CountOf;

int CurvesInUse()
{
    int used = 0;
    for (const ScriptCurve &c : g_scriptCurves)
        used += c.inUse ? 1 : 0;
    return used;
}

Vec3 NodePos(int curve, int node)
{
    const float *p = g_scriptCurves[curve].nodes[node].pos;
    return Vec3{p[0], p[1], p[2]};
}

class PlaneTest : public AirTest
{
protected:
    void SetUp() override
    {
        AirTest::SetUp();
        SetType(VEH_PLANE, 0.0f);
        veh->airState = VEH_AIR_NONE;
        veh->flags = 0;
        veh->maxRoll = 30.0f;
    }
};

TEST_F(PlaneTest, ACurveOfPointsBehindThePlaneStillLeavesAlongItsHeading)
{
    veh->origin = Vec3{100, 0, 500};
    veh->angles = Vec3{0, 90, 0};   // facing +y
    const Vec3 points[] = {{100, -1000, 500}, {-400, -2000, 600}};
    ASSERT_EQ(nullptr, VEH_SetPlaneGoalPos(ent, points, 2, true, 100.0f));
    ASSERT_GE(veh->curveIndex, 0);
    const ScriptCurve &c = g_scriptCurves[veh->curveIndex];
    ASSERT_EQ(5, c.nodeCount);
    EXPECT_TRUE(Vec3Compare(veh->origin, NodePos(veh->curveIndex, 0)));
    EXPECT_NEAR(100.0f, NodePos(veh->curveIndex, 1).x, 1e-3f);
    EXPECT_NEAR(50.0f, NodePos(veh->curveIndex, 1).y, 1e-3f);   // 0.05 of the 1000 to the first point
    EXPECT_NEAR(100.0f, NodePos(veh->curveIndex, 2).y, 1e-3f);
    EXPECT_FLOAT_EQ(0.1f, c.nodes[0].segmentLength);
    EXPECT_FLOAT_EQ(0.1f, c.nodes[1].segmentLength);
    EXPECT_FLOAT_EQ(1100.0f / 1760.0f * 0.9f, c.nodes[2].segmentLength);
    EXPECT_TRUE(Vec3Compare(points[1], veh->goalPos));
    EXPECT_FLOAT_EQ(1760.0f, veh->goalSpeed);
    EXPECT_FLOAT_EQ(1.5f + 0.2f, veh->curveTime);
    EXPECT_GT(veh->curveLength, 2000.0f);
    EXPECT_FLOAT_EQ(40.0f / veh->curveLength, veh->curveLead);
    EXPECT_FLOAT_EQ(1760.0f * 880.0f / veh->curveLength, veh->accelRate);   // from rest to 100 mph over the curve
    EXPECT_EQ(VEH_AIR_CURVE, veh->airState);
    EXPECT_EQ(VEH_FLAG_SCRIPTED_AIR, veh->flags & VEH_FLAG_SCRIPTED_AIR);
    // A new plane goal lets the old curve go; slowing down is a positive deceleration.
    veh->speed = 1760.0f;
    ASSERT_EQ(nullptr, VEH_SetPlaneGoalPos(ent, points, 1, true, 50.0f));
    EXPECT_EQ(1, CurvesInUse());
    EXPECT_FLOAT_EQ(880.0f * 1320.0f / veh->curveLength, veh->decelRate);
}

TEST_F(PlaneTest, WhatOnlyAFlyingPlaneCanDoIsRefusedAtTheCallWithNothingChanged)
{
    const Vec3 points[] = {{1000, 0, 0}};
    SetType(VEH_HELICOPTER, 0.0f);
    const char *error = VEH_SetPlaneGoalPos(ent, points, 1, true, 100.0f);
    ASSERT_NE(nullptr, error);
    EXPECT_NE(nullptr, strstr(error, "not a plane"));
    EXPECT_STREQ("Vehicle type has to be plane to set Roll. \n", VEH_SetPlaneBarrelRoll(ent, 1, 2.0f));
    SetType(VEH_PLANE, 0.0f);
    EXPECT_STREQ("Can not set roll on non moving plane. \n", VEH_SetPlaneBarrelRoll(ent, 1, 2.0f));
    struct Case
    {
        Vec3 first;
        int count;
        bool hasSpeed;
        float mph;
        const char *says;
    } cases[] = {
        {{1000, 0, 0}, 1, false, 0.0f, "at rest"},        // no speed given and none to keep
        {{1000, 0, 0}, 1, true, 0.0f, "at rest"},
        {{0, 0, 0}, 1, true, 100.0f, "no length"},        // the goal is the plane itself
        {{1000, 0, 0}, 0, true, 100.0f, "1 to 10 points"},
        {{1000, 0, 0}, 11, true, 100.0f, "1 to 10 points"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.says);
        Vec3 many[11];
        for (Vec3 &p : many)
            p = c.first;
        error = VEH_SetPlaneGoalPos(ent, many, c.count, c.hasSpeed, c.mph);
        ASSERT_NE(nullptr, error);
        EXPECT_NE(nullptr, strstr(error, c.says)) << error;
    }
    EXPECT_EQ(0, CurvesInUse());
    EXPECT_EQ(VEH_AIR_NONE, veh->airState);
    EXPECT_EQ(0, veh->flags);
    EXPECT_EQ(-1, veh->curveIndex);
    EXPECT_EQ(0.0f, veh->goalSpeed);
    EXPECT_EQ(0, veh->barrelRoll.active);
    // A roll of no time would divide by it.
    veh->flags = VEH_FLAG_SCRIPTED_AIR;
    veh->airState = VEH_AIR_STRAIGHT;
    EXPECT_NE(nullptr, VEH_SetPlaneBarrelRoll(ent, 1, 0.0f));
    EXPECT_EQ(0, veh->barrelRoll.active);
    // The drop errors of a roll that got past the call stay.
    veh->barrelRoll = VehicleBarrelRoll{1, 90.0f, 2.0f, 0.0f};
    SetType(VEH_HELICOPTER, 0.0f);
    const testerrors::Raised raised = testerrors::RaiseOf([&] { VEH_BarrelRoll(ent); });
    EXPECT_EQ(ERR_DROP, raised.code);
    EXPECT_EQ(std::string(ERR_LITERAL_MARKER) + "Vehicle type has to be plane to set Roll. \n", raised.message);
}

TEST_F(PlaneTest, ABarrelRollOfNinetyOverTwoSecondsReachesNinetyOnTheLastStepAndEnds)
{
    veh->flags = VEH_FLAG_SCRIPTED_AIR;
    veh->airState = VEH_AIR_STRAIGHT;
    veh->speed = 100.0f;
    veh->velocity = Vec3{100, 0, 0};
    veh->barrelRoll = VehicleBarrelRoll{1, 90.0f, 2.0f, 0.0f};
    for (int step = 1; step <= 40; ++step)
    {
        Step();
        const float expected = 90.0f * sinf(step * 0.05f * 45.0f * COM_DEG2RAD);
        ASSERT_NEAR(expected, veh->angles.z, 0.01f) << "step " << step;
        ASSERT_EQ(step < 40 ? 1 : 0, veh->barrelRoll.active) << "step " << step;
    }
    EXPECT_FLOAT_EQ(90.0f, veh->angles.z);
    EXPECT_NEAR(40 * 5.0f, veh->origin.x, 1e-3f);   // flying straight on meanwhile
    Step();
    EXPECT_FLOAT_EQ(90.0f, veh->angles.z);

    // From the call: whole turns against the last step's turn.
    veh->prevAngles.y = 0.0f;
    veh->angles.y = 2.0f;
    ASSERT_EQ(nullptr, VEH_SetPlaneBarrelRoll(ent, 2, 3.0f));
    EXPECT_EQ((VehicleBarrelRoll{1, -720.0f, 3.0f, 0.0f}.amount), veh->barrelRoll.amount);
    EXPECT_EQ(3.0f, veh->barrelRoll.duration);
    veh->angles.y = -2.0f;
    ASSERT_EQ(nullptr, VEH_SetPlaneBarrelRoll(ent, 1, 2.0f));
    EXPECT_EQ(360.0f, veh->barrelRoll.amount);
}

TEST_F(PlaneTest, APlaneFliesItsCurveToTheEndThenStraightOnAndTheCurveIsFreed)
{
    veh->origin = Vec3{0, 0, 1000};
    veh->speed = 880.0f;   // 50 mph
    veh->velocity = Vec3{880, 0, 0};
    const Vec3 points[] = {{2000, 0, 1000}, {3000, 1500, 1200}};
    ASSERT_EQ(nullptr, VEH_SetPlaneGoalPos(ent, points, 2, false, 0.0f));
    const int curve = veh->curveIndex;
    const float startSpeed = veh->speed;
    int steps = 0;
    float lastPos = 0.0f;
    bool banked = false;
    while (veh->airState == VEH_AIR_CURVE && steps < 400)
    {
        Step();
        ++steps;
        if (veh->airState == VEH_AIR_CURVE)
        {
            ASSERT_GE(veh->curvePos, lastPos);
            ASSERT_LE(veh->curvePos + veh->curveLead, 1.0f + 1e-5f);
            lastPos = veh->curvePos;
            // The step covered about speed x 0.05 along the curve (the last
            // one only what was left of it).
            ASSERT_NEAR(veh->speed * 0.05f, Vec3Distance(veh->origin, veh->prevOrigin), veh->speed * 0.05f * 0.1f);
        }
        ASSERT_LE(fabsf(veh->angles.z), veh->maxRoll + 1.0f);
        banked = banked || veh->angles.z != 0.0f;
    }
    ASSERT_EQ(VEH_AIR_STRAIGHT, veh->airState);
    EXPECT_EQ(startSpeed, veh->speed);   // its own speed kept: no change to spread
    EXPECT_TRUE(banked);                 // the turn to the second point
    EXPECT_EQ(1, CountOf("curve_end"));
    EXPECT_EQ(-1, veh->curveIndex);
    EXPECT_EQ(0.0f, veh->curvePos);
    EXPECT_FALSE(g_scriptCurves[curve].inUse);
    EXPECT_LT(Vec3Distance(veh->origin, points[1]), 60.0f);
    // Straight on along its velocity.
    const Vec3 at = veh->origin;
    Vec3 dir;
    Vec3NormalizeTo(veh->velocity, dir);
    Step();
    EXPECT_NEAR(0.0f, Vec3Distance(Vec3Mad(at, veh->speed * 0.05f, dir), veh->origin), 1e-3f);
    EXPECT_EQ(1, CountOf("curve_end"));
}

// The walk along the curve keeps moving whatever the record holds: a curve
// far longer than any map (points a script puts at 1e8), one of no finite
// length, or a position read back from a saved game far before its start.
TEST_F(PlaneTest, TheWalkAlongAHugeOrBrokenCurveStillMovesTheLeadOn)
{
    struct Case
    {
        const char *what;
        float far;      // where the script's point lies
        float length;   // 0: the built curve's own
        float pos;
    } cases[] = {
        {"points at 1e8, half way along", 1e8f, 0.0f, 0.5f},
        {"an infinite length", 5000.0f, INFINITY, 0.0f},
        {"a position long before the start", 5000.0f, 0.0f, -1e30f},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        veh->origin = Vec3{0, 0, 1000};
        veh->angles = Vec3{0, 0, 0};
        veh->speed = 880.0f;
        veh->velocity = Vec3{880, 0, 0};
        const Vec3 points[] = {{c.far, c.far, 1000}};
        ASSERT_EQ(nullptr, VEH_SetPlaneGoalPos(ent, points, 1, false, 0.0f));
        if (c.length != 0.0f)
            veh->curveLength = c.length;
        veh->curvePos = c.pos;
        for (int step = 0; step < 5 && veh->airState == VEH_AIR_CURVE; ++step)
            Step();
        // Either still on the curve further on (the next goal lets it go),
        // or done with it.
        if (veh->airState == VEH_AIR_CURVE)
            EXPECT_GT(veh->curvePos, c.pos);
        else
            EXPECT_EQ(VEH_AIR_STRAIGHT, veh->airState);
    }
    EXPECT_LE(CurvesInUse(), 1);
}

TEST_F(PlaneTest, ACurveWithAGoalYawRunsOnPastTheGoalWhichItsLengthLeavesOut)
{
    veh->speed = 880.0f;
    veh->goalSpeed = 880.0f;
    veh->goalYawSet = 1;
    veh->goalYaw = 90.0f;
    veh->goalPos = Vec3{1000, 0, 0};
    const Vec3 points[] = {{1000, 0, 0}};
    ASSERT_TRUE(VEH_BuildPlaneCurve(veh, points, 1));
    const ScriptCurve &c = g_scriptCurves[veh->curveIndex];
    ASSERT_EQ(5, c.nodeCount);
    EXPECT_NEAR(1000.0f, NodePos(veh->curveIndex, 4).x, 1e-3f);
    EXPECT_NEAR(880.0f, NodePos(veh->curveIndex, 4).y, 1e-3f);
    EXPECT_FLOAT_EQ(1.0f, c.nodes[3].segmentLength);
    EXPECT_FLOAT_EQ(1.5f + 1.2f, veh->curveTime);
    EXPECT_NEAR(Curve_GetArcLength(veh->curveIndex) - 880.0f, veh->curveLength, 1e-2f);
    // A full pool: no curve.
    for (int i = 0; i < SCRIPT_CURVE_COUNT; ++i)
        Curve_Alloc();
    EXPECT_FALSE(VEH_BuildPlaneCurve(veh, points, 1));
}
}   // namespace

namespace
{
// A level script that sends planes off and deletes them again may leave no
// script curve behind, whatever the plane was doing when it went: the pool
// of curves is small and shared with the level's own.
TEST_F(PlaneTest, APlaneDeletedWhateverItFliesGivesItsCurveBack)
{
    const Vec3 points[] = {{2000, 0, 1000}, {3000, 1500, 1200}};
    const struct
    {
        const char *name;
        bool toGoal;      // then sent to a goal position, as "setvehgoalpos" does
        bool replanned;   // then given a new plane goal
    } cycles[] = {
        {"deleted on its curve", false, false},
        {"sent to a goal position, then deleted", true, false},
        {"sent to a goal position, given a new curve, then deleted", true, true},
    };
    for (const auto &c : cycles)
    {
        SCOPED_TRACE(c.name);
        for (int round = 0; round < SCRIPT_CURVE_COUNT + 2; ++round)
        {
            ent->vehicle = veh;
            veh->entNum = kEnt;
            ResetFlight();
            veh->airState = VEH_AIR_NONE;
            veh->flags = 0;
            veh->origin = Vec3{0, 0, 1000};
            veh->speed = 880.0f;
            ASSERT_EQ(nullptr, VEH_SetPlaneGoalPos(ent, points, 2, false, 0.0f)) << round;
            Step();
            if (c.toGoal)
                veh->airState = VEH_AIR_TO_GOAL;
            if (c.replanned)
            {
                ASSERT_EQ(nullptr, VEH_SetPlaneGoalPos(ent, points, 2, false, 0.0f)) << round;
            }
            VEH_FreeVehicle(ent);
            ASSERT_EQ(0, CurvesInUse()) << round;
            EXPECT_EQ(-1, veh->curveIndex);
        }
    }
}
}   // namespace
