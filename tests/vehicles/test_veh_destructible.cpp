// A physics tank built from pieces: a piece at a wheel's bone wears that
// wheel down state by state, a tread's break stops powered driving, and
// pieces elsewhere, vehicles without physics and other entities are left
// alone.
#include "tests/vehicles/veh_nitrous_fixture.h"

#include "tests/script/scr_vm_test_support.h"

#include "game/destructible/g_destructible.h"
#include "game/weapon/g_combat.h"

namespace
{
using nitroustest::NitrousTest;
using nitroustest::TANK_INFO;

enum
{
    BODY,
    MIDDLE_WHEEL,   // at tag_wheel_middle_left (slot 4)
    FRONT_WHEEL,    // at left_wheel_01_jnt (slot 0)
    LEFT_TREAD,
    HATCH,          // at a bone that is no wheel's
    PIECE_COUNT,
};

class VehDestructibleTest : public NitrousTest
{
protected:
    void SetUp() override
    {
        NitrousTest::SetUp();
        Scr_InitInstance(gdobjtest::kInst);   // the "broken" notify goes through the script machine
        tank = Record(402, "nitrous_six", TANK_INFO);
        ASSERT_NE(nullptr, tank);
        ent = &Ent(402);
        ent->s.eType = ET_VEHICLE;
        XModel *model = G_GetModel(ent->model);
        memset(pieces, 0, sizeof(pieces));
        for (DestructiblePiece &p : pieces)
        {
            p.maxHealth = 100;
            p.bulletDamageScale = 1.0f;
            p.explosiveDamageScale = 1.0f;
            p.parentPiece = 0xff;
            p.states[0].model = model;
        }
        pieces[BODY].maxHealth = 1000;
        // Four states down to 75, 50, 25 and 0; gone below.
        for (int piece : {MIDDLE_WHEEL, FRONT_WHEEL, HATCH})
            for (int s = 0; s < 4; ++s)
            {
                pieces[piece].states[s].model = model;
                pieces[piece].states[s].breakHealth = 0.75f - 0.25f * (float)s;
            }
        pieces[MIDDLE_WHEEL].attachBone = Tag("tag_wheel_middle_left");
        pieces[FRONT_WHEEL].attachBone = Tag("left_wheel_01_jnt");
        pieces[LEFT_TREAD].pieceLabel = Tag("left_tread");
        pieces[LEFT_TREAD].states[0].breakNotify = "left_tread_destroyed";
        pieces[HATCH].attachBone = Tag("tag_hatch");
        def = {"tank", nullptr, PIECE_COUNT, pieces, 0};
        memset(&record, 0, sizeof(record));
        record.def = &def;
        record.entityNum = 402;
        G_DestructibleSetUpPieces(&record);
        ent->destructible = &record;
    }
    void TearDown() override
    {
        ent->destructible = nullptr;
        scrvm::FreeLevelObjects(gdobjtest::kInst);
        NitrousTest::TearDown();
    }
    bool Hit(int piece, int damage, int meansOfDeath = MOD_RIFLE_BULLET)
    {
        const float point[3] = {0, 0, 100};
        const float dir[3] = {1, 0, 0};
        return G_DestructiblePieceDamage(ent, piece, damage, point, dir, meansOfDeath, true, nullptr);
    }
    float Radius(int slot) const { return tank->wheel[slot]->p[0]; }

    NitrousVehicle *tank = nullptr;
    GameEntity *ent = nullptr;
    DestructiblePiece pieces[PIECE_COUNT];
    DestructibleDef def;
    Destructible record;
};

TEST_F(VehDestructibleTest, APieceAtAWheelsBoneWearsThatWheelDownStateByState)
{
    const float full = Radius(4);
    ASSERT_EQ(15.0f, full);
    const struct
    {
        int piece, damage, slot;
        bool changed;
        int wheelDamage;
        float radius;
    } cases[] = {
        {MIDDLE_WHEEL, 10, 4, false, 0, full},   // 90: still state 0
        {MIDDLE_WHEEL, 20, 4, true, 1, full},    // 70
        {MIDDLE_WHEEL, 30, 4, true, 2, full * 0.65f},
        {MIDDLE_WHEEL, 20, 4, true, 3, full * 0.1f},
        {MIDDLE_WHEEL, 50, 4, true, -1, full * 0.1f},   // gone
        // A joint name selects its slot as the slot's tag does.
        {FRONT_WHEEL, 55, 0, true, 2, full * 0.65f},
    };
    for (const auto &c : cases)
    {
        EXPECT_EQ(c.changed, Hit(c.piece, c.damage)) << c.piece << " " << c.damage;
        EXPECT_EQ(c.wheelDamage, tank->wheelDamage[c.slot]) << c.piece << " " << c.damage;
        EXPECT_NEAR(c.radius, Radius(c.slot), 1e-5f) << c.piece << " " << c.damage;
    }
    // The other wheels, and driving, are as they were.
    for (int slot : {1, 2, 3, 5})
        EXPECT_EQ(full, Radius(slot)) << slot;
    EXPECT_EQ(1.0f, tank->speedScale);
}

TEST_F(VehDestructibleTest, ATreadsBreakStopsDrivingAndLowersItsSide)
{
    EXPECT_TRUE(Hit(LEFT_TREAD, 200, MOD_GRENADE_SPLASH));
    EXPECT_EQ(0.0f, tank->speedScale);
    for (int slot : {0, 4, 2})
        EXPECT_EQ(7.5f, Radius(slot)) << slot;
    for (int slot : {1, 5, 3})
        EXPECT_EQ(15.0f, Radius(slot)) << slot;
}

TEST_F(VehDestructibleTest, OtherBonesVehiclesWithoutPhysicsAndOtherEntitiesKeepTheirWheels)
{
    EXPECT_TRUE(Hit(HATCH, 60));
    for (int slot = 0; slot < NITROUS_WHEEL_COUNT; ++slot)
    {
        EXPECT_EQ(0, tank->wheelDamage[slot]) << slot;
        EXPECT_EQ(15.0f, Radius(slot)) << slot;
    }
    // Not a vehicle: its pieces reach no wheel.
    ent->s.eType = ET_GENERAL;
    EXPECT_TRUE(Hit(MIDDLE_WHEEL, 60));
    EXPECT_EQ(0, tank->wheelDamage[4]);
    // A vehicle without a physics record takes the damage all the same.
    ent->s.eType = ET_VEHICLE;
    Vehicle *veh = ent->vehicle;
    veh->physVehicle = nullptr;
    EXPECT_TRUE(Hit(MIDDLE_WHEEL, 30));
    EXPECT_EQ(0, tank->wheelDamage[4]);
    EXPECT_EQ(15.0f, Radius(4));
    ent->vehicle = nullptr;
    EXPECT_TRUE(Hit(MIDDLE_WHEEL, 30));
    ent->vehicle = veh;
    veh->physVehicle = tank;
}
}   // namespace
