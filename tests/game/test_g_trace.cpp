// The game's traces on a generated world: what a pass entity of 1023 passes,
// the sight test against the world, a brush model, a static model and an
// entity, and the hit location of a locational trace on an entity's hit boxes
// with and without the pass entity's children.
#include "tests/animation/dobj_test_support.h"
#include "tests/game/g_world_entities_support.h"
#include "tests/collision/cm_world_support.h"

#include "core/com_dobj.h"
#include "game/g_init_seams.h"
#include "game/g_local.h"
#include "game/weapon/g_bullet_local.h"
#include "game/weapon/g_combat.h"
#include "script/script.h"

namespace
{
const int NONE = ENTITYNUM_NONE;

enum
{
    BOX = 10,    // a box on the line y = 0, z = 50 at x 800
    DOOR = 50,   // the map's door model across the line at x 436..440
    BODY = 70,   // a body with hit boxes at x 300, on the line y = 0, z 40
    SHOOTER = 71,
    CHILD = 72,   // owned by the shooter, in front of the body
    CLASS_TORSO = 2,
};

class GameTraceTest : public cmtest::WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        Load(cmtest::SizedWorld(-2048, -512, 2048, 512));
        memset(g_entities, 0, sizeof(g_entities));
        gworldtest::InstallEntityPools();
    }
    void TearDown() override
    {
        cm_clipMap.staticModelList = nullptr;
        cm_clipMap.numStaticModels = 0;
        CM_SetTraceThreadSlot(-1);
        SV_ClearWorld();
        memset(g_entities, 0, sizeof(g_entities));
        WorldTest::TearDown();
    }
    GameEntity &Box(int n, Vec3 origin, int contents = 1, int owner = -1)
    {
        GameEntity &e = g_entities[n];
        e.inUse = 1;
        e.mins = {-16, -16, -16};
        e.maxs = {16, 16, 16};
        e.contents = contents;
        e.currentOrigin = origin;
        e.ownerNum.number = (uint16_t)(owner + 1);
        SV_LinkEntity(&e);
        return e;
    }
    // The map's inline model 1 (x -8..8, y 60..64) turned to face the line.
    void Door()
    {
        GameEntity &door = g_entities[DOOR];
        door.inUse = 1;
        door.bmodel = 1;
        door.s.index = 1;
        CM_ModelBounds(1, &door.mins.x, &door.maxs.x);
        door.contents = 1;
        door.currentOrigin = {500, 0, 0};
        door.currentAngles = {0, 90, 0};
        SV_LinkEntity(&door);
    }
    // One triangle facing -x at x -600, solid to contents 1.
    void LinkStaticModel()
    {
        PlaceStaticModel();
        CM_LinkAllStaticModels();
    }
    // The same in the map's static-model list, not yet linked.
    void PlaceStaticModel()
    {
        tri = {{-1, 0, 0, 10}, {0, 0, 0, -0.25f}, {0, 0, 0, -0.25f}};
        surf = {&tri, 1, {-20, -20, -20}, {20, 20, 20}, 0, 1, 0x40};
        model = {};
        model.collSurfs = &surf;
        model.numCollSurfs = 1;
        model.contents = 1;
        statics[0] = {};
        statics[0].xmodel = &model;
        statics[0].origin = {-600, 0, 50};
        statics[0].invScaledAxis[0] = {1, 0, 0};
        statics[0].invScaledAxis[1] = {0, 1, 0};
        statics[0].invScaledAxis[2] = {0, 0, 1};
        statics[0].absmin = {-620, -20, 30};
        statics[0].absmax = {-580, 20, 70};
        cm_clipMap.staticModelList = statics;
        cm_clipMap.numStaticModels = 1;
    }
    XModelCollTri tri;
    XModelCollSurf surf;
    XModel model;
    StaticModel statics[1];
};

TEST_F(GameTraceTest, APassEntityOf1023PassesNothing)
{
    // Unowned entities, the world's owner field and the last slot of the pool
    // all look alike to careless pass rules; none of them is passed.
    Box(BOX, {800, 0, 50});
    Box(NONE - 1 - 1, {900, 0, 50});
    const Vec3 half = {4, 4, 4};
    TraceResult tr;
    G_TraceCapsule(&tr, {0, 0, 50}, Vec3Negate(half), half, {1000, 0, 50}, NONE, 1);
    EXPECT_EQ(tr.hitId, BOX);
    EXPECT_NEAR(tr.fraction * 1000, 780, 0.2f);
    G_LocationalTrace(&tr, {0, 0, 50}, {1000, 0, 50}, NONE, 1, nullptr);
    EXPECT_EQ(tr.hitId, BOX);
    G_LocationalTraceAllowChildren(&tr, {0, 0, 50}, {1000, 0, 50}, NONE, nullptr);
    EXPECT_EQ(tr.hitId, BOX);
    EXPECT_EQ(G_SightTrace({0, 0, 50}, {1000, 0, 50}, NONE, NONE, 1), 0);
    // The pass entity itself is passed, and the gathered list changes nothing
    // for the entities.
    G_TraceCapsule(&tr, {0, 0, 50}, Vec3Negate(half), half, {1000, 0, 50}, BOX, 1);
    EXPECT_EQ(tr.hitId, NONE - 1 - 1);
    EXPECT_NEAR(tr.fraction * 1000, 880, 0.2f);
}

// A level starts on a fresh area tree holding the map's static models, so
// that sight and bullets meet them.
TEST_F(GameTraceTest, TheLevelStartLinksTheMapsStaticModels)
{
    PlaceStaticModel();
    ASSERT_EQ(1, G_SightTrace({-1000, 0, 50}, {-400, 0, 50}, NONE, NONE, 1)) << "not linked yet";
    G_LinkWorldAndStaticModels();
    EXPECT_EQ(0, G_SightTrace({-1000, 0, 50}, {-400, 0, 50}, NONE, NONE, 1));
}

TEST_F(GameTraceTest, SightTraceStopsAtWorldBrushModelStaticModelAndEntity)
{
    Box(BOX, {800, 0, 50});
    Box(BOX + 1, {800, 200, 50}, 1, SHOOTER);
    Door();
    LinkStaticModel();
    const struct Case
    {
        const char *what;
        Vec3 start, end;
        int pass1, pass2, mask;
        int clear;
    } cases[] = {
        {"the room brush", {10, 30, 20}, {10, 30, -20}, NONE, NONE, 1, 0},
        {"the door", {0, 0, 50}, {480, 0, 50}, NONE, NONE, 1, 0},
        {"the door passed", {0, 0, 50}, {480, 0, 50}, DOOR, NONE, 1, 1},
        {"beside the door", {0, 0, 120}, {480, 0, 120}, NONE, NONE, 1, 1},
        {"the static model", {-1000, 0, 50}, {-400, 0, 50}, NONE, NONE, 1, 0},
        {"the static model, other contents", {-1000, 0, 50}, {-400, 0, 50}, NONE, NONE, 2, 1},
        {"the box", {600, 0, 50}, {1000, 0, 50}, NONE, NONE, 1, 0},
        {"the box passed", {600, 0, 50}, {1000, 0, 50}, BOX, NONE, 1, 1},
        {"the box passed second", {600, 0, 50}, {1000, 0, 50}, SHOOTER, BOX, 1, 1},
        {"the box, other contents", {600, 0, 50}, {1000, 0, 50}, NONE, NONE, 2, 1},
        {"an owned box", {600, 200, 50}, {1000, 200, 50}, NONE, NONE, 1, 0},
        {"an owned box, its owner passed", {600, 200, 50}, {1000, 200, 50}, SHOOTER, NONE, 1, 1},
        {"open space", {600, -200, 50}, {1000, -200, 50}, NONE, NONE, 1, 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(G_SightTrace(c.start, c.end, c.pass1, c.pass2, c.mask), c.clear) << c.what;
}

XBoneInfo BoneBox(float half)
{
    XBoneInfo info = {};
    info.bounds[0] = {-half, -half, -half};
    info.bounds[1] = {half, half, half};
    info.radiusSquared = 3 * half * half;
    return info;
}

class GameLocationalTraceTest : public GameTraceTest
{
protected:
    void SetUp() override
    {
        GameTraceTest::SetUp();
        MT_InitArena(0);
        Com_InitDObjs();
        // Root at the origin, torso 40 up (box 5), arm 20 out (box 3).
        body = store.Make("body", {{"root", -1, {}, 0}, {"torso", 0, {0, 0, 40}, 0}, {"arm", 1, {20, 0, 0}, 0}}, 30);
        static uint8_t classes[3] = {0, CLASS_TORSO, 3};
        body->partClassification = classes;
        infos[0] = {};
        infos[1] = BoneBox(5);
        infos[2] = BoneBox(3);
        body->boneInfo = infos;
        memset(priorities, 0, sizeof(priorities));
        priorities[CLASS_TORSO] = 5;
        priorities[3] = 5;
        GameEntity &e = g_entities[BODY];
        e.inUse = 1;
        e.s.eType = ET_ACTOR;
        e.mins = {-15, -15, 0};
        e.maxs = {15, 15, 72};
        e.contents = 0x2000000;
        e.currentOrigin = {300, 0, 0};
        e.svFlags = SVF_HITBOXES;
        obj = Com_ServerDObjCreate(BODY, &body, 1, nullptr);
        ASSERT_NE(obj, nullptr);
        SV_LinkEntity(&e);
        obj->skel.mat = mats;
        DObjCalcSkeleton(obj, modeltest::kAllBones);
        g_entities[SHOOTER].inUse = 1;
        g_entities[SHOOTER].currentOrigin = {-1000, 0, 0};
    }
    void TearDown() override
    {
        Com_InitDObjs();
        DObjShutdown();
        GameTraceTest::TearDown();
    }
    modeltest::ModelStore store;
    XModel *body = nullptr;
    XBoneInfo infos[3];
    uint8_t priorities[16];
    DObj *obj = nullptr;
    BoneMatrix mats[DOBJ_MAX_PARTS];
};

TEST_F(GameLocationalTraceTest, HitLocationOnAnEntityAndThePassEntitysChildren)
{
    TraceResult tr;
    G_LocationalTrace(&tr, {0, 0, 40}, {600, 0, 40}, SHOOTER, 0x2000000, priorities);
    ASSERT_LT(tr.fraction, 1.0f);
    EXPECT_EQ(tr.hitId, BODY);
    EXPECT_NEAR(tr.fraction * 600, 295, 0.2f);   // the torso's box, not the entity's
    EXPECT_EQ(tr.boneIndex, 1);
    EXPECT_EQ(tr.partName, body->boneNames[1]);
    EXPECT_EQ(tr.partGroup, CLASS_TORSO);
    G_LocationalTraceAllowChildren(&tr, {0, 0, 40}, {600, 0, 40}, SHOOTER, priorities);
    EXPECT_EQ(tr.hitId, BODY);
    EXPECT_EQ(tr.partGroup, CLASS_TORSO);

    // Something the shooter owns stands in front: the plain trace passes it,
    // the one that allows children stops at it.
    Box(CHILD, {200, 0, 40}, 0x2000000, SHOOTER);
    G_LocationalTrace(&tr, {0, 0, 40}, {600, 0, 40}, SHOOTER, 0x2000000, priorities);
    EXPECT_EQ(tr.hitId, BODY);
    G_LocationalTraceAllowChildren(&tr, {0, 0, 40}, {600, 0, 40}, SHOOTER, priorities);
    EXPECT_EQ(tr.hitId, CHILD);
    EXPECT_NEAR(tr.fraction * 600, 184, 0.2f);
    // The fixed mask leaves out what a bullet does not stop at.
    g_entities[CHILD].contents = 0x4;
    SV_LinkEntity(&g_entities[CHILD]);
    G_LocationalTraceAllowChildren(&tr, {0, 0, 40}, {600, 0, 40}, SHOOTER, priorities);
    EXPECT_EQ(tr.hitId, BODY);
}
// A model file may give a bone any class byte: one past the hit locations
// is never hit by a bullet, whichever its table, and never reaches the
// damage code as a location.
TEST_F(GameLocationalTraceTest, ABoneOfAClassPastTheHitLocationsIsNeverHit)
{
    WeaponDef weapon = {};
    for (int rifle = 0; rifle < 2; ++rifle)
    {
        weapon.rifleBullet = rifle;
        const uint8_t *table = Bullet_HitLocationPriorities(&weapon);
        for (int cls : {(int)HITLOC_COUNT, 200, 255})
        {
            SCOPED_TRACE(cls);
            EXPECT_EQ(0, table[cls]);
            body->partClassification[1] = (uint8_t)cls;
            body->partClassification[2] = (uint8_t)cls;
            TraceResult tr;
            G_LocationalTrace(&tr, {0, 0, 40}, {600, 0, 40}, SHOOTER, 0x2000000, table);
            EXPECT_FALSE(tr.fraction < 1.0f && tr.hitId == BODY && tr.partGroup >= HITLOC_COUNT);
        }
        body->partClassification[1] = CLASS_TORSO;
        body->partClassification[2] = 3;
        TraceResult tr;
        G_LocationalTrace(&tr, {0, 0, 40}, {600, 0, 40}, SHOOTER, 0x2000000, table);
        EXPECT_EQ(tr.hitId, BODY);
        EXPECT_EQ(tr.partGroup, CLASS_TORSO);
    }
}

}   // namespace
