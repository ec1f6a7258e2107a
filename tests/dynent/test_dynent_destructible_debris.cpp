// The debris of the client's destructibles through the real dynamic
// entities: the old state's spawn models thrown from the piece's bone along
// the blow, burning ones when the piece burns, and the piece's own model
// thrown when it is destroyed outright.
#include "tests/dynent/dynent_level_support.h"

#include <math.h>

#include "clientgame/clientgame.h"
#include "game/game.h"

using namespace dynenttest;

namespace
{
// The damage under test falls on piece 1 of a two-piece destructible held by entity 9, and the
// tests then read the props this added past the map's own. The level's first model prop lends its
// XModel both as the piece's model and as its debris. The record, the view and the definition are
// wired together by hand in SetUp, so the tests need only call CG_DestructiblePieceDamage and look
// at slots from MapModels() on.
class DestructibleDebrisTest : public LevelTest
{
protected:
    void SetUp() override
    {
        LevelTest::SetUp();
        LoadLevel();
        crate = Def(DYNENT_LIST_MODEL, 0).model;
        ASSERT_NE(crate, nullptr);
        // The model belongs to the level and not to this fixture, so its own preset is kept here
        // and TearDown puts it back.
        savedPreset = crate->physPreset;
        crate->physPreset = &g_cratePreset;
        DynEntCl_SetViewOrigin({0, 0, 0});
        // The array has no initialiser and only a few fields are set below; the rest, such as
        // piece 0's constraint pointer, must start as null.
        memset(pieces, 0, sizeof(pieces));
        pieces[0].maxHealth = 100;
        pieces[0].states[0].model = crate;
        pieces[1].maxHealth = 100;
        pieces[1].attachBone = Scr_InternString("tag_lid", SCRIPTINSTANCE_SERVER, 0);
        pieces[1].states[0] = {crate, 0.5f, 0, nullptr, nullptr, nullptr, nullptr, {crate, crate}};
        // The second state has an empty debris list, so a prop thrown when this state ends can
        // only be its model.
        pieces[1].states[1] = {crate, 0.0f, 0, nullptr, nullptr, nullptr, nullptr, {}};
        def = {"crate_stack", nullptr, 2, pieces, 0};
        CG_ResetDestructibleView();
        CgDestructibleView *view = CG_GetDestructibleView();
        view->entities[view->entityCount++] = {9, {0, 0, 0}, {0, 0, 0}, false};
        // The bone is found by entity number 9 and the piece's own interned name. It stands at
        // kLid while the entity stands at the origin, so debris at the entity would fail the
        // checks.
        view->bones[view->boneCount++] = {9, pieces[1].attachBone, kLid, {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}};
        record = CG_AllocDestructible(9, 0);
        record->def = &def;
        record->pieceHealth[0] = record->pieceHealth[1] = 100;
    }
    void TearDown() override
    {
        // The record points at def, a member of this fixture, so it is released while def and
        // pieces still live.
        CG_FreeDestructible(record);
        CG_ResetDestructibleView();
        crate->physPreset = savedPreset;
        LevelTest::TearDown();
    }
    // The extras spawned since the map's props, by slot.
    static int Extras() { return DynEntCl_SpawnedCount(); }
    static int Slot(int n) { return MapModels() + n; }

    const Vec3 kLid = {40, 0, 300};
    XModel *crate = nullptr;
    void *savedPreset = nullptr;
    DestructiblePiece pieces[2];
    DestructibleDef def;
    Destructible *record = nullptr;
};

TEST_F(DestructibleDebrisTest, TheOldStatesSpawnModelsFlyFromTheBoneAlongTheBlow)
{
    const Vec3 east = {1, 0, 0};
    ASSERT_EQ(0, Extras());
    // 60 of 100 leaves 40, under the 0.5 of state 0, so the piece moves on to state 1 and the old
    // state's two crates fly.
    EXPECT_TRUE(CG_DestructiblePieceDamage(record, 1, 60, 1 /* bullet */, false, 0, &kLid, &east));
    ASSERT_EQ(2, Extras());
    for (int n = 0; n < 2; ++n)
    {
        SCOPED_TRACE(n);
        EXPECT_EQ(crate, Def(DYNENT_LIST_MODEL, Slot(n)).model);
        EXPECT_EQ(kLid.x, Pose(DYNENT_LIST_MODEL, Slot(n)).origin.x);
        EXPECT_EQ(kLid.z, Pose(DYNENT_LIST_MODEL, Slot(n)).origin.z);
        PhysObj *obj = Client(DYNENT_LIST_MODEL, Slot(n)).physObj;
        ASSERT_NE(nullptr, obj);
        ASSERT_NE(nullptr, obj->body);
        EXPECT_GT(obj->body->force[0], 0.0f) << "pushed along the blow";
        EXPECT_EQ(0.0f, obj->body->force[1]);
        EXPECT_FALSE(Client(DYNENT_LIST_MODEL, Slot(n)).flags & DYNENT_CL_BURNING);
    }
    // Destroyed outright from state 1: state 1 has no debris, but its model
    // has a preset and flies itself.
    EXPECT_TRUE(CG_DestructiblePieceDamage(record, 1, 100, 1, false, 0, &kLid, &east));
    // The health ends at the mark -1 and not at 40 - 100 = -60.
    EXPECT_EQ(-1, record->pieceHealth[1]);
    EXPECT_EQ(3, Extras());
}

TEST_F(DestructibleDebrisTest, ABodyThatLaunchesScattersItsDebrisAndThrowsItAlongItsAngles)
{
    // Static because pieces[0] keeps pointing at it until TearDown, which runs after this body has
    // returned.
    static PhysConstraints launch;
    memset(&launch, 0, sizeof(launch));
    launch.count = 1;
    launch.data[0].type = PHYS_CONSTRAINT_LAUNCH;
    launch.data[0].power = 10;           // the scatter's radius on every axis
    launch.data[0].offset[0] = 500;      // not a scatter
    launch.data[0].shakeScale[1] = 90;   // yaw: thrown along +y whatever the blow
    // The constraint sits on piece 0 although piece 1 takes the blow: the launch settings come
    // from the body.
    pieces[0].physConstraint = &launch;
    const Vec3 east = {1, 0, 0};
    CG_DestructiblePieceDamage(record, 1, 60, 1, false, 0, &kLid, &east);
    ASSERT_EQ(2, Extras());
    for (int n = 0; n < 2; ++n)
    {
        SCOPED_TRACE(n);
        const Vec3 &origin = Pose(DYNENT_LIST_MODEL, Slot(n)).origin;
        EXPECT_LE(fabsf(origin.x - kLid.x), 10.0f);
        EXPECT_LE(fabsf(origin.y - kLid.y), 10.0f);
        EXPECT_LE(fabsf(origin.z - kLid.z), 10.0f);
        EXPECT_NE(kLid.z, origin.z) << "scattered upwards or downwards too";
        PhysObj *obj = Client(DYNENT_LIST_MODEL, Slot(n)).physObj;
        ASSERT_NE(nullptr, obj);
        EXPECT_GT(obj->body->force[1], 0.0f);
        // The sine and cosine of 90 degrees leave a tiny x part, so the tolerance is a thousandth
        // of the y push.
        EXPECT_NEAR(0.0f, obj->body->force[0], 1e-3f * fabsf(obj->body->force[1]));
    }
    EXPECT_NE(Pose(DYNENT_LIST_MODEL, Slot(0)).origin.x, Pose(DYNENT_LIST_MODEL, Slot(1)).origin.x)
        << "each piece is scattered on its own";
}

TEST_F(DestructibleDebrisTest, ABurningPiecesDebrisBurnsForItsShareOfFiveSeconds)
{
    static char fireBytes;
    FX_AddDynEntEffect("destructibles/fx_dest_fire_trail_sm", (EffectDef *)(void *)&fireBytes);
    const Vec3 up = {0, 0, 1};
    // One point leaves 99, well above half: the piece catches fire at 1000 but throws nothing yet.
    CG_DestructiblePieceDamage(record, 1, 1, 15 /* explosive */, false, 1000, &kLid, &up);
    ASSERT_EQ(1000, record->burnStartTime);
    // The second blow leaves 39 and changes the state 1000 ms into the fire, which is 1000 / 5000
    // = 0.2 of the burn.
    CG_DestructiblePieceDamage(record, 1, 60, 15, false, 2000, &kLid, &up);
    ASSERT_EQ(2, Extras());
    for (int n = 0; n < 2; ++n)
    {
        const DynEntClient &client = Client(DYNENT_LIST_MODEL, Slot(n));
        EXPECT_TRUE(client.flags & DYNENT_CL_BURNING) << n;
        EXPECT_NEAR(1000, client.burnTime, 1) << "a fifth of the way, 0.2 x 5000 ms";
    }
}
}   // namespace
