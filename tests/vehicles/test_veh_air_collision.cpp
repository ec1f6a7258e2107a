// The sweep of a scripted vehicle's step: what it traces, and which hits
// tell the level script.
#include <gtest/gtest.h>

#include "tests/vehicles/veh_air_fixture.h"

namespace
{
using vehair::AirTest;
using vehair::g_notifies;

struct TraceCall
{
    Vec3 start, mins, maxs, end;
    int pass, mask;
};
std::vector<TraceCall> g_traces;
TraceResult g_result;

void RecordTrace(TraceResult *result, const Vec3 &start, const Vec3 &mins, const Vec3 &maxs, const Vec3 &end,
                 int passEntityNum, int contentMask)
{
    g_traces.push_back({start, mins, maxs, end, passEntityNum, contentMask});
    *result = g_result;
}

class ScriptedCollisionTest : public AirTest
{
protected:
    void SetUp() override
    {
        AirTest::SetUp();
        g_traces.clear();
        CM_ClearTraceResult(&g_result);
        veh_airHooks.trace = RecordTrace;
        veh->prevOrigin = Vec3{0, 0, 100};
        veh->origin = Vec3{10, 0, 100};
    }
};

TEST_F(ScriptedCollisionTest, AWorldHitOfTheStepsSweepNotifiesItsNormal)
{
    g_result.fraction = 0.5f;
    g_result.normal = Vec3{0, 0, 1};
    VEH_CheckScriptedCollision(ent);
    ASSERT_EQ(1u, g_traces.size());
    const TraceCall &t = g_traces[0];
    EXPECT_TRUE(Vec3Compare(veh->prevOrigin, t.start));
    EXPECT_TRUE(Vec3Compare(veh->origin, t.end));
    EXPECT_EQ(0x2081, t.mask);
    EXPECT_EQ(kEnt, t.pass);
    // A flat box of 20 x 20 x 10 sweeps 20 high from its bottom.
    EXPECT_TRUE(Vec3Compare(Vec3{-10, -10, -5}, t.mins));
    EXPECT_TRUE(Vec3Compare(Vec3{10, 10, 15}, t.maxs));
    ASSERT_EQ(1u, g_notifies.size());
    EXPECT_EQ("script_vehicle_collision", g_notifies[0].name);
    ASSERT_TRUE(g_notifies[0].hasParam);
    EXPECT_TRUE(Vec3Compare(Vec3{0, 0, 1}, g_notifies[0].param));

    // A tall box keeps its height; a hit entity other than the world is not told.
    ent->maxs.z = 40.0f;
    g_result.hitType = CM_TRACE_HIT_ENTITY;
    g_result.hitId = 7;
    VEH_CheckScriptedCollision(ent);
    ASSERT_EQ(2u, g_traces.size());
    EXPECT_EQ(40.0f, g_traces[1].maxs.z);
    EXPECT_EQ(1u, g_notifies.size());
    g_result.hitId = ENTITYNUM_WORLD;
    VEH_CheckScriptedCollision(ent);
    EXPECT_EQ(2u, g_notifies.size());
}

TEST_F(ScriptedCollisionTest, NothingIsTracedWithoutAMoveOrWithoutRunningScripts)
{
    g_result.fraction = 0.0f;
    vehair::g_scriptsActive = false;
    VEH_CheckScriptedCollision(ent);
    vehair::g_scriptsActive = true;
    veh->origin = veh->prevOrigin;
    VEH_CheckScriptedCollision(ent);
    EXPECT_TRUE(g_traces.empty());
    EXPECT_TRUE(g_notifies.empty());
    // No hit: no notify.
    veh->origin.x += 1.0f;
    g_result.fraction = 1.0f;
    VEH_CheckScriptedCollision(ent);
    EXPECT_EQ(1u, g_traces.size());
    EXPECT_TRUE(g_notifies.empty());
}
}   // namespace
