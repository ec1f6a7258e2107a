// Server traces on a generated world of several sectors: the pass rules of
// box and point traces (owned missiles, siblings, unowned entities, the
// owner), rotated brush movers, static models for point traces only, a start
// in solid, the sight tests with their hints, and point contents.
#include "tests/collision/cm_world_support.h"

#include "animation/animation.h"

#include <thread>

using namespace cmtest;

namespace
{
const int NONE = ENTITYNUM_NONE;

class ServerTraceTest : public WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        Load(SizedWorld(-2048, -512, 2048, 512));
        CM_SetTraceThreadSlot(0);
        // Along the line y = 0, z = 50: a plain entity, two missiles of the
        // shooter 20, another plain one, and a sibling of the shooter (both
        // owned by 30, which stands further on).
        Spawn(10, {500, 0, 50});
        Spawn(11, {700, 0, 50}, 20);
        Spawn(12, {900, 0, 50}, 20);
        Spawn(13, {1100, 0, 50});
        Spawn(14, {1300, 0, 50}, 30);
        Spawn(30, {1450, 0, 50});
        Spawn(20, {-1500, 300, 50}, 30);
    }
    void TearDown() override
    {
        CM_SetTraceThreadSlot(-1);
        WorldTest::TearDown();
    }
    GameEntity &Spawn(int n, Vec3 origin, int owner = -1, int contents = 1)
    {
        GameEntity &e = entities[n];
        e.mins = {-16, -16, -16};
        e.maxs = {16, 16, 16};
        e.contents = contents;
        e.currentOrigin = origin;
        e.ownerNum.number = (uint16_t)(owner + 1);
        SV_LinkEntity(&e);
        return e;
    }
    TraceResult Trace(float fromX, float toX, int pass, bool point, TraceIgnoreParams *ignore = nullptr)
    {
        TraceIgnoreParams params;
        SV_InitTraceIgnore(&params, pass);
        if (!ignore)
            ignore = &params;
        TraceResult tr;
        Vec3 half = point ? Vec3{0, 0, 0} : Vec3{4, 4, 4};
        SV_Trace(&tr, {fromX, 0, 50}, Vec3Negate(half), half, {toX, 0, 50}, ignore, 1, 0, nullptr, 0);
        return tr;
    }
    static int HitOf(const TraceResult &tr) { return tr.fraction < 1 ? CM_TraceGetHitEntityNum(&tr) : -1; }
};

TEST_F(ServerTraceTest, PassRulesOfBoxAndPointTraces)
{
    struct Case
    {
        const char *what;
        float fromX, toX;
        int pass;
        int boxHit, pointHit;
    } cases[] = {
        {"nothing passed", 0, 1500, NONE, 10, 10},
        {"the entity itself", 400, 1500, 10, 11, 11},
        {"the shooter's missiles", 600, 1500, 20, 13, 13},
        {"the shooter's sibling", 1200, 1400, 20, -1, -1},
        {"the shooter's owner is hit", 1200, 1500, 20, 30, 30},
        // Neither the pass entity nor the target has an owner: they are not
        // siblings, and the target is hit.
        {"unowned pass, unowned target", 1000, 1200, 10, 13, 13},
        {"unowned pass, owned target", 1200, 1400, 13, 14, 14},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        TraceResult box = Trace(c.fromX, c.toX, c.pass, false);
        EXPECT_EQ(HitOf(box), c.boxHit);
        TraceResult point = Trace(c.fromX, c.toX, c.pass, true);
        EXPECT_EQ(HitOf(point), c.pointHit);
        if (c.pointHit >= 0)
        {
            EXPECT_EQ(point.hitType, CM_TRACE_HIT_ENTITY);
            EXPECT_EQ(point.contents, 1);
            EXPECT_EQ(point.boneIndex, 0);
            EXPECT_EQ(point.material, nullptr);
            // The front face of the 32-unit box (widened bounds do not count).
            float x = c.fromX + (c.toX - c.fromX) * point.fraction;
            EXPECT_NEAR(x, entities[c.pointHit].currentOrigin.x - 16, 0.2f);
        }
    }
    // A point trace may also pass the shooter's owner.
    TraceIgnoreParams ignore;
    SV_InitTraceIgnore(&ignore, 20);
    EXPECT_EQ(ignore.ownerNum, 30);
    ignore.ignoreParent = 1;
    EXPECT_EQ(HitOf(Trace(1200, 1500, 20, true, &ignore)), -1);
    SV_InitTraceIgnore(&ignore, NONE);
    EXPECT_EQ(ignore.ownerNum, -1);
    EXPECT_EQ(ignore.ignoreSelf + ignore.ignoreSiblings + ignore.ignoreChildren, 3);
    EXPECT_EQ(ignore.ignoreParent, 0);
}

TEST_F(ServerTraceTest, WhatTracesSkip)
{
    // Masked out, script movers without a brush model, entities out of the
    // sectors, and everything when the trace starts in the world's solid.
    entities[10].contents = 2;
    SV_LinkEntity(&entities[10]);
    EXPECT_EQ(HitOf(Trace(0, 600, NONE, false)), -1);
    entities[10].contents = 1;
    entities[10].s.eType = ET_SCRIPTMOVER;
    SV_LinkEntity(&entities[10]);
    EXPECT_EQ(HitOf(Trace(0, 600, NONE, false)), -1);
    EXPECT_EQ(HitOf(Trace(0, 600, NONE, true)), -1);
    entities[10].s.eType = ET_GENERAL;
    SV_UnlinkEntity(&entities[10]);
    EXPECT_EQ(HitOf(Trace(0, 600, NONE, true)), -1);
    SV_LinkEntity(&entities[10]);
    EXPECT_EQ(HitOf(Trace(0, 600, NONE, true)), 10);
    // The room brush of the sample world lies under z = 0.
    Spawn(40, {30, 10, -4});
    TraceResult tr;
    TraceIgnoreParams ignore;
    SV_InitTraceIgnore(&ignore, NONE);
    SV_Trace(&tr, {10, 10, -4}, {0, 0, 0}, {0, 0, 0}, {50, 10, -4}, &ignore, 1, 0, nullptr, 0);
    EXPECT_EQ(tr.fraction, 0);
    EXPECT_EQ(CM_TraceGetHitEntityNum(&tr), ENTITYNUM_WORLD);
    EXPECT_EQ(tr.allsolid, 1);
}

TEST_F(ServerTraceTest, BoxWalkReachesAcrossASplitPlane)
{
    // An entity wholly below the plane x = 1024 of the sector above the
    // root's plane, whose box (x 1010..1018 about its origin) reaches close
    // to it; a box trace running just beyond the plane still meets it, a
    // point trace there does not.
    GameEntity &e = entities[60];
    e.mins = {20, -4, -4};
    e.maxs = {28, 4, 4};
    e.contents = 1;
    e.currentOrigin = {990, 200, 50};
    SV_LinkEntity(&e);
    uint16_t above = Sector(1).children[0];
    ASSERT_NE(above, 0);
    ASSERT_EQ(Sector(above).splitDist, 1024);
    uint16_t branch = Link(60)->sector;
    while (branch && Sector(branch).parentOrNextFree != above)
        branch = Sector(branch).parentOrNextFree;
    EXPECT_EQ(branch, Sector(above).children[1]);
    TraceIgnoreParams ignore;
    SV_InitTraceIgnore(&ignore, NONE);
    for (float half : {8.0f, 0.0f})
    {
        TraceResult tr;
        Vec3 h = {half, half, half};
        SV_Trace(&tr, {1024.5f, 100, 50}, Vec3Negate(h), h, {1024.5f, 300, 50}, &ignore, 1, 0, nullptr, 0);
        EXPECT_EQ(HitOf(tr), half ? 60 : -1) << half;
    }
    EXPECT_EQ(SV_FullSightTrace({1024.5f, 100, 50}, {1024.5f, 300, 50}, {-8, -8, -8}, {8, 8, 8}, NONE, NONE, 1, 0, 0), 0);
}

TEST_F(ServerTraceTest, RotatedBrushMover)
{
    // The door model (inline model 1, brush x -8..8, y 60..64, z 0..96)
    // turned 90 degrees about its origin at (500, 0, 0) faces the line
    // y = 0 at x 436..440; unturned it stands aside.
    for (int n : {10, 11, 12, 13, 14, 30})
        SV_UnlinkEntity(&entities[n]);
    GameEntity &door = entities[50];
    door.bmodel = 1;
    door.s.index = 1;
    CM_ModelBounds(1, &door.mins.x, &door.maxs.x);
    door.contents = 1;
    door.currentOrigin = {500, 0, 0};
    for (float yaw : {90.0f, 0.0f})
    {
        SCOPED_TRACE(yaw);
        door.currentAngles = {0, yaw, 0};
        SV_LinkEntity(&door);
        for (bool point : {false, true})
        {
            TraceResult tr = Trace(0, 1000, NONE, point);
            if (yaw == 0)
            {
                EXPECT_EQ(tr.fraction, 1.0f);
                continue;
            }
            EXPECT_EQ(HitOf(tr), 50);
            EXPECT_NEAR(tr.fraction * 1000, point ? 436 : 432, 0.2f);
            EXPECT_NEAR(tr.normal.x, -1, 1e-5f);
        }
    }
}

TEST_F(ServerTraceTest, StaticModelsOnlyForPointTracesWithTheFlag)
{
    XModelCollTri tri = {{-1, 0, 0, 10}, {0, 0, 0, -0.25f}, {0, 0, 0, -0.25f}};
    XModelCollSurf surf = {&tri, 1, {-20, -20, -20}, {20, 20, 20}, 0, 1, 0x40};
    XModel model = {};
    model.collSurfs = &surf;
    model.numCollSurfs = 1;
    model.contents = 1;
    StaticModel statics[1] = {};
    statics[0].xmodel = &model;
    statics[0].origin = {-600, 0, 50};
    statics[0].invScaledAxis[0] = {1, 0, 0};
    statics[0].invScaledAxis[1] = {0, 1, 0};
    statics[0].invScaledAxis[2] = {0, 0, 1};
    statics[0].absmin = {-620, -20, 30};
    statics[0].absmax = {-580, 20, 70};
    cm_clipMap.staticModelList = statics;
    cm_clipMap.numStaticModels = 1;
    CM_LinkAllStaticModels();
    TraceIgnoreParams ignore;
    SV_InitTraceIgnore(&ignore, NONE);
    struct Case
    {
        float half;
        int flag;
        bool hits;
    } cases[] = {{0, 1, true}, {0, 0, false}, {1, 1, false}};
    for (const Case &c : cases)
    {
        TraceResult tr;
        Vec3 half = {c.half, c.half, c.half};
        SV_Trace(&tr, {-1000, 0, 50}, Vec3Negate(half), half, {-400, 0, 50}, &ignore, 1, 0, nullptr, c.flag);
        if (c.hits)
        {
            EXPECT_FLOAT_EQ(tr.fraction, 389.875f / 600);
            EXPECT_EQ(CM_TraceGetHitEntityNum(&tr), ENTITYNUM_WORLD);
            EXPECT_EQ(tr.surfaceFlags, 0x40);
        }
        else
            EXPECT_EQ(tr.fraction, 1.0f) << c.half << " " << c.flag;
    }
    EXPECT_EQ(CM_SightTraceStaticModels({-1000, 0, 50}, {-400, 0, 50}, 1), 0);
    EXPECT_EQ(CM_SightTraceStaticModels({-1000, 0, 50}, {-400, 0, 50}, 2), 1);
    EXPECT_EQ(SV_FullSightTrace({-1000, 0, 50}, {-400, 0, 50}, {0, 0, 0}, {0, 0, 0}, NONE, NONE, 1, 0, 1), 0);
    EXPECT_EQ(SV_FullSightTrace({-1000, 0, 50}, {-400, 0, 50}, {0, 0, 0}, {0, 0, 0}, NONE, NONE, 1, 0, 0), 1);
    cm_clipMap.staticModelList = nullptr;
    cm_clipMap.numStaticModels = 0;
}

TEST_F(ServerTraceTest, SightTestsWithPassEntitiesAndHints)
{
    Vec3 zero = {0, 0, 0}, half = {4, 4, 4};
    struct Case
    {
        float fromX, toX;
        int pass1, pass2;
        bool clear;
    } cases[] = {
        {0, 600, NONE, NONE, false},
        {400, 600, 10, NONE, true},        // itself
        {600, 1000, 20, NONE, true},       // what it owns
        {600, 1000, NONE, 20, true},
        {1200, 1400, 20, NONE, false},     // a sibling blocks a sight test
        {1200, 1400, 30, NONE, true},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.fromX);
        Vec3 a = {c.fromX, 0, 50}, b = {c.toX, 0, 50};
        EXPECT_EQ(SV_FullSightTrace(a, b, zero, zero, c.pass1, c.pass2, 1, 0, 0), c.clear ? 1 : 0);
        EXPECT_EQ(SV_FullSightTrace(a, b, Vec3Negate(half), half, c.pass1, c.pass2, 1, 0, 0), c.clear ? 1 : 0);
        int hit = 0;
        SV_SightTrace(&hit, a, b, c.pass1, c.pass2, 1);
        EXPECT_EQ(hit, c.clear ? 0 : -1);
        if (c.pass2 == NONE)
        {
            hit = 0;
            SV_SightTraceHitNum(a, b, Vec3Negate(half), half, &hit, c.pass1, 1);
            EXPECT_EQ(hit, c.clear ? 0 : -1);
        }
    }
    // Through the room brush (brush 0), beside the ramp: its blocker number comes back and
    // serves as the hint next time; entities are not asked.
    int hit = 0;
    SV_SightTrace(&hit, {10, 30, 20}, {10, 30, -20}, NONE, NONE, 1);
    EXPECT_EQ(hit, 1);
    SV_SightTrace(&hit, {10, 30, 20}, {10, 30, -20}, NONE, NONE, 1);
    EXPECT_EQ(hit, 1);
    hit = 0;
    SV_SightTraceHitNum({10, 30, 20}, {10, 30, -20}, zero, zero, &hit, NONE, 1);
    EXPECT_EQ(hit, 1);
    // One given entity: its bounds against the segment's box, then its model.
    EXPECT_EQ(SV_SightTraceToEntity({0, 0, 50}, {1500, 0, 50}, zero, zero, 13, 1), -1);
    EXPECT_EQ(SV_SightTraceToEntity({0, 0, 50}, {1500, 0, 50}, zero, zero, 13, 2), 0);
    EXPECT_EQ(SV_SightTraceToEntity({0, 0, 50}, {1060, 0, 50}, zero, zero, 13, 1), 0);
    EXPECT_EQ(SV_SightTraceToEntity({0, 40, 50}, {1500, 40, 50}, zero, zero, 13, 1), 0);
}

TEST_F(ServerTraceTest, PointContentsJoinsWorldAndEntities)
{
    // The door model (contents 1) placed where the world has no brushes,
    // turned 90 degrees: its brush covers x -364..-360, y -8..8.
    GameEntity &door = entities[50];
    door.bmodel = 1;
    door.s.index = 1;
    CM_ModelBounds(1, &door.mins.x, &door.maxs.x);
    door.contents = 0x21;
    door.currentOrigin = {-300, 0, 0};
    door.currentAngles = {0, 90, 0};
    SV_LinkEntity(&door);
    struct Case
    {
        Vec3 point;
        int mask, contents;
    } cases[] = {
        {{20, 30, -4}, -1, 1},         // the world's room brush
        {{20, 30, -4}, 2, 0},
        {{-362, 0, 50}, -1, 1},        // the turned door
        {{-362, 0, 50}, 0x20, 0},      // listed by its own contents; its brush is masked away
        {{-300, 62, 50}, -1, 0},       // where the door would stand unturned
        {{-362, 0, 150}, -1, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SV_PointContents(c.point, c.mask), c.contents) << c.point.x << " " << c.point.z;
    SV_UnlinkEntity(&door);
    EXPECT_EQ(SV_PointContents({-362, 0, 50}, -1), 0);
}

// An entity without a brush model is its own box, narrow on y here, where
// the world has no brushes; its contents count inside it only, on any
// thread that asks.
TEST_F(ServerTraceTest, PointContentsSeeEntitiesThatAreNotBrushModels)
{
    GameEntity &e = entities[60];
    e.mins = {-16, -4, -16};
    e.maxs = {16, 4, 16};
    e.contents = 0x20;
    e.currentOrigin = {-1000, 200, 50};
    SV_LinkEntity(&e);
    struct Case
    {
        Vec3 point;
        int mask, contents;
    };
    static const Case cases[] = {
        {{-1000, 200, 50}, -1, 0x20},
        {{-1012, 203, 62}, -1, 0x20},
        {{-1012, 203, 62}, 0x20, 0x20},
        {{-1012, 203, 62}, 1, 0},         // masked away
        {{-1000, 206, 50}, -1, 0},        // beyond its narrow side
        {{-1020, 200, 50}, -1, 0},
        {{-1000, 200, 70}, -1, 0},
    };
    auto check = [](const char *thread) {
        for (const Case &c : cases)
            EXPECT_EQ(SV_PointContents(c.point, c.mask), c.contents)
                << thread << ": " << c.point.x << " " << c.point.y << " " << c.point.z << " mask " << c.mask;
    };
    check("main");
    // Another thread's temporary box is its own record.
    ASSERT_NE(CM_GetTraceThreadContext(1), nullptr);
    std::thread other([&check] {
        CM_SetTraceThreadSlot(1);
        check("other");
        CM_SetTraceThreadSlot(-1);
    });
    other.join();
    check("main again");
    SV_UnlinkEntity(&e);
    EXPECT_EQ(SV_PointContents({-1000, 200, 50}, -1), 0);
}
} // namespace
