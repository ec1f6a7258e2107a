// Items under gravity: falling, landing, sliding down steep ground, and the
// landings that free the item, with a scripted trace in place of the world.
#include <math.h>

#include "tests/game/g_frame_fixture.h"

using namespace gframetest;

namespace
{
struct TraceCall
{
    Vec3 start, end;
    int mask;
};
std::vector<TraceCall> g_traces;
std::vector<TraceResult> g_traceResults;   // given in order; none left: no hit
int g_contents;

void ScriptedTrace(TraceResult *result, const Vec3 &start, const Vec3 &, const Vec3 &, const Vec3 &end, int,
                   int contentMask)
{
    g_traces.push_back({start, end, contentMask});
    if (!g_traceResults.empty())
    {
        *result = g_traceResults.front();
        g_traceResults.erase(g_traceResults.begin());
    }
}

int ScriptedContents(const Vec3 &, int)
{
    return g_contents;
}

TraceResult Hit(float fraction, Vec3 normal, int entity = -1)
{
    TraceResult tr;
    CM_ClearTraceResult(&tr);
    tr.fraction = fraction;
    tr.normal = normal;
    if (entity >= 0)
    {
        tr.hitType = CM_TRACE_HIT_ENTITY;
        tr.hitId = (uint16_t)entity;
    }
    return tr;
}

class RunItemTest : public GameFrameTest
{
protected:
    void SetUp() override
    {
        GameFrameTest::SetUp();
        g_traces.clear();
        g_traceResults.clear();
        g_contents = 0;
        g_frameHooks.trace = ScriptedTrace;
        g_frameHooks.pointContents = ScriptedContents;
        RunFrame();
        item = G_Spawn();
        item->s.eType = ET_ITEM;
        item->svFlags = SVF_NOCLIENT;
        item->s.groundEntityNum = ENTITYNUM_NONE;
        item->currentOrigin = {0, 0, 100};
    }
    GameEntity *item = nullptr;
};

TEST_F(RunItemTest, AnUnsupportedItemFallsUnderGravity)
{
    G_RunItem(item);
    EXPECT_EQ(TR_GRAVITY, item->s.lerp.pos.trType);
    EXPECT_EQ(level.time, item->s.lerp.pos.trTime);
    ASSERT_EQ(1u, g_traces.size());
    EXPECT_EQ(DEFAULT_CLIPMASK, g_traces[0].mask);
    // 50 ms of a fall from rest: 800 / 2 * 0.05^2 = 1 unit.
    EXPECT_NEAR(99.0f, g_traces[0].end.z, 1e-3f);
    EXPECT_NEAR(99.0f, item->currentOrigin.z, 1e-3f);
    EXPECT_EQ(1, item->linked);

    // A suspended map item stays where it was put; an actor corpse never does.
    GameEntity *suspended = G_Spawn();
    suspended->svFlags = SVF_NOCLIENT;
    suspended->s.groundEntityNum = ENTITYNUM_NONE;
    suspended->spawnflags = 1;
    G_RunItem(suspended);
    EXPECT_EQ(TR_STATIONARY, suspended->s.lerp.pos.trType);
    suspended->s.eType = ET_ACTOR_CORPSE;
    G_RunItem(suspended);
    EXPECT_EQ(TR_GRAVITY, suspended->s.lerp.pos.trType);
}

TEST_F(RunItemTest, ALandingItemRestsOnWhatItHit)
{
    GameEntity *crate = G_Spawn();
    g_traceResults = {Hit(0.005f, {0, 0, 1}, crate->s.number)};
    item->clipmask = 0x11;
    G_RunItem(item);
    EXPECT_EQ(0x11, g_traces[0].mask);
    EXPECT_TRUE(item->inUse);
    EXPECT_EQ(TR_STATIONARY, item->s.lerp.pos.trType);
    EXPECT_EQ(crate->s.number, item->s.groundEntityNum);
    EXPECT_NE(0, crate->flags & FL_SUPPORTS_LINKTO);
    EXPECT_NEAR(100.0f - 0.005f, item->currentOrigin.z, 1e-3f);
    EXPECT_EQ(item->currentOrigin.z, item->s.lerp.pos.trBase[2]);

    // On the world: ground 1022.
    GameEntity *second = G_Spawn();
    second->svFlags = SVF_NOCLIENT;
    second->s.groundEntityNum = ENTITYNUM_NONE;
    g_traceResults = {Hit(0.0f, {0, 0, 1})};
    G_RunItem(second);
    EXPECT_EQ(ENTITYNUM_WORLD, second->s.groundEntityNum);
}

TEST_F(RunItemTest, OnSteepGroundTheItemSlidesAlongThePlane)
{
    const float length = sqrtf(0.9f * 0.9f + 0.4f * 0.4f);
    const Vec3 normal = {0.9f / length, 0.0f, 0.4f / length};   // z 0.41: too steep to rest on
    g_traceResults = {Hit(0.001f, normal), Hit(1.0f, normal)};
    G_RunItem(item);
    ASSERT_EQ(2u, g_traces.size());
    // The second move is the first one's end pushed out of the plane.
    const Vec3 first = g_traces[0].end, second = g_traces[1].end;
    const Vec3 push = {second.x - first.x, second.y - first.y, second.z - first.z};
    const float along = push.x * normal.x + push.z * normal.z;
    EXPECT_GT(along, 0.0f);
    EXPECT_NEAR(push.x * normal.z - push.z * normal.x, 0.0f, 1e-4f);   // along the normal only
    EXPECT_NEAR(second.x, item->currentOrigin.x, 1e-4f);
    EXPECT_NEAR(second.z, item->currentOrigin.z, 1e-4f);
    EXPECT_TRUE(item->inUse);
    EXPECT_EQ(ENTITYNUM_NONE, item->s.groundEntityNum);   // still sliding, not landed

    // Started in solid: no slide.
    g_traces.clear();
    TraceResult solid = Hit(0.0f, normal);
    solid.startsolid = 1;
    g_traceResults = {solid};
    G_RunItem(item);
    EXPECT_EQ(1u, g_traces.size());
}

TEST_F(RunItemTest, LandingOnACeilingOrInNoDropFreesTheItem)
{
    // Too steep to rest on, the item slides first; stuck even so, it is freed.
    g_traceResults = {Hit(0.0f, {0, 0, -1}), Hit(0.0f, {0, 0, -1})};
    G_RunItem(item);
    EXPECT_EQ(2u, g_traces.size());
    EXPECT_FALSE(item->inUse);

    GameEntity *other = G_Spawn();
    other->svFlags = SVF_NOCLIENT;
    other->s.groundEntityNum = ENTITYNUM_NONE;
    g_contents = CONTENTS_NODROP;
    g_traceResults = {Hit(0.0f, {0, 0, 1})};
    G_RunItem(other);
    EXPECT_FALSE(other->inUse);
}

TEST_F(RunItemTest, ItemsFallInTheFrame)
{
    item->s.lerp.pos.trType = TR_STATIONARY;
    RunFrame();
    EXPECT_EQ(TR_GRAVITY, item->s.lerp.pos.trType);
    EXPECT_EQ(1u, g_traces.size());
    // A physics-driven item is left to the mover step.
    item->s.lerp.pos.trType = TR_PHYSICS;
    RunFrame();
    EXPECT_EQ(1u, g_traces.size());
}
}   // namespace
