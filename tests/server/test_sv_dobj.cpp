// Entities hit-tested through their server display objects: the link box of
// hit-box and collision-model entities, and which point traces reach the hit
// boxes (locational flag, priority map, players only for players) with the
// hit brought back into the world.
#include "tests/collision/cm_world_support.h"
#include "tests/animation/dobj_test_support.h"

#include "core/com_dobj.h"
#include "script/script.h"
#include "tests/support/test_scr_strings.h"

using namespace cmtest;

namespace
{
enum
{
    CLASS_TORSO = 2,
    CLASS_ARM = 3,
    BODY = 70,
    SHOOTER = 71,
};

XBoneInfo BoneBox(float half)
{
    XBoneInfo info = {};
    info.bounds[0] = {-half, -half, -half};
    info.bounds[1] = {half, half, half};
    info.radiusSquared = 3 * half * half;
    return info;
}

class ServerDObjTest : public WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        testscr::InitStrings(0);
        MT_InitArena(0);
        Com_InitDObjs();
        Load(SizedWorld(-2048, -512, 2048, 512));
        CM_SetTraceThreadSlot(0);
        // A body: root at the origin, torso 40 up (box 5), arm 20 out from
        // the torso (box 3).
        body = store.Make("body", {{"root", -1, {}, 0}, {"torso", 0, {0, 0, 40}, 0}, {"arm", 1, {20, 0, 0}, 0}}, 30);
        static uint8_t classes[3] = {0, CLASS_TORSO, CLASS_ARM};
        body->partClassification = classes;
        infos[0] = {};
        infos[1] = BoneBox(5);
        infos[2] = BoneBox(3);
        body->boneInfo = infos;
        memset(priorities, 0, sizeof(priorities));
        priorities[CLASS_TORSO] = 5;
        priorities[CLASS_ARM] = 5;
        GameEntity &e = entities[BODY];
        e.s.eType = ET_ACTOR;
        e.mins = {-15, -15, 0};
        e.maxs = {15, 15, 72};
        e.contents = 1;
        e.currentOrigin = {300, 0, 0};
        e.svFlags = SVF_HITBOXES;
        obj = Com_ServerDObjCreate(BODY, &body, 1, nullptr);
        ASSERT_NE(obj, nullptr);
    }
    void TearDown() override
    {
        Com_InitDObjs();
        DObjShutdown();
        CM_SetTraceThreadSlot(-1);
        WorldTest::TearDown();
    }
    // The server game poses before tracing; here the pose is made ahead,
    // as it is for bones already computed this frame.
    void Pose()
    {
        obj->skel.mat = mats;
        DObjCalcSkeleton(obj, modeltest::kAllBones);
    }
    TraceResult PointTrace(Vec3 from, Vec3 to, int pass, int locational, const uint8_t *map)
    {
        TraceIgnoreParams ignore;
        SV_InitTraceIgnore(&ignore, pass);
        TraceResult tr;
        SV_Trace(&tr, from, {0, 0, 0}, {0, 0, 0}, to, &ignore, 1, locational, map, 0);
        return tr;
    }
    modeltest::ModelStore store;
    XModel *body = nullptr;
    XBoneInfo infos[3];
    uint8_t priorities[16];
    DObj *obj = nullptr;
    BoneMatrix mats[DOBJ_MAX_PARTS];
};

TEST_F(ServerDObjTest, LinkBoxOfDisplayObjectEntities)
{
    GameEntity &e = entities[BODY];
    SV_LinkEntity(&e);
    EXPECT_EQ(Link(BODY)->linkMins.x, 264);
    EXPECT_EQ(Link(BODY)->linkMins.z, -10);
    EXPECT_EQ(Link(BODY)->linkMaxs.z, 72);
    e.svFlags = SVF_COLLMODELS;
    SV_LinkEntity(&e);
    EXPECT_EQ(Link(BODY)->linkMins.x, 300 - obj->radius);
    EXPECT_EQ(Link(BODY)->linkMaxs.z, obj->radius);
    e.svFlags = 0;
    SV_LinkEntity(&e);
    EXPECT_EQ(Link(BODY)->linkMins.x, e.absmin.x);
    // Without a display object the flags change nothing.
    entities[BODY + 5] = e;
    entities[BODY + 5].s.number = BODY + 5;
    entities[BODY + 5].svFlags = SVF_HITBOXES;
    SV_LinkEntity(&entities[BODY + 5]);
    EXPECT_EQ(Link(BODY + 5)->linkMins.x, entities[BODY + 5].absmin.x);
}

TEST_F(ServerDObjTest, PointTracesReachHitBoxesOnlyWhenAsked)
{
    int clientMark = 0;
    GameEntity &e = entities[BODY];
    SV_LinkEntity(&e);
    Pose();
    entities[SHOOTER].currentOrigin = {-1000, 0, 0};
    struct Case
    {
        const char *what;
        bool bodyIsClient, shooterIsClient;
        int locational;
        bool map;
        bool hitBoxes;
    } cases[] = {
        {"asked", false, false, 1, true, true},
        {"not locational", false, false, 0, true, false},
        {"no priority map", false, false, 1, false, false},
        {"a player, by a non-player", true, false, 1, true, false},
        {"a player, by a player", true, true, 1, true, true},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        e.client = c.bodyIsClient ? (GameClient *)&clientMark : nullptr;
        entities[SHOOTER].client = c.shooterIsClient ? (GameClient *)&clientMark : nullptr;
        TraceResult tr = PointTrace({0, 0, 40}, {600, 0, 40}, SHOOTER, c.locational, c.map ? priorities : nullptr);
        ASSERT_LT(tr.fraction, 1.0f);
        EXPECT_EQ(tr.hitId, BODY);
        EXPECT_EQ(tr.contents, 1);
        if (c.hitBoxes)
        {
            EXPECT_NEAR(tr.fraction * 600, 295, 0.2f);   // the torso's box
            EXPECT_EQ(tr.boneIndex, 1);
            EXPECT_EQ(tr.partName, body->boneNames[1]);
            EXPECT_EQ(tr.partGroup, CLASS_TORSO);
        }
        else
        {
            EXPECT_NEAR(tr.fraction * 600, 285, 0.2f);   // the entity's own box
            EXPECT_EQ(tr.boneIndex, 0);
            EXPECT_EQ(tr.partName, 0);
        }
    }
}

TEST_F(ServerDObjTest, HitBoxesTurnWithTheEntity)
{
    // Turned 90 degrees the arm points along +y: a line at y = 20 meets its
    // box, and the hit normal comes back facing the line in the world.
    GameEntity &e = entities[BODY];
    for (float yaw : {0.0f, 90.0f})
    {
        SCOPED_TRACE(yaw);
        e.currentAngles = {0, yaw, 0};
        SV_LinkEntity(&e);
        Pose();
        TraceResult tr = PointTrace({0, 20, 40}, {600, 20, 40}, ENTITYNUM_NONE, 1, priorities);
        if (yaw == 0)
        {
            // The hit boxes decide alone: no fallback to the entity's box.
            EXPECT_EQ(tr.fraction, 1.0f);
            EXPECT_EQ(tr.boneIndex, 254);
            continue;
        }
        EXPECT_EQ(tr.boneIndex, 2);
        EXPECT_EQ(tr.partGroup, CLASS_ARM);
        EXPECT_NEAR(tr.fraction * 600, 297, 0.2f);
        EXPECT_NEAR(tr.normal.x, -1, 1e-5f);
        EXPECT_NEAR(tr.normal.y, 0, 1e-5f);
        EXPECT_EQ(tr.walkable, 0);
    }
}
} // namespace
