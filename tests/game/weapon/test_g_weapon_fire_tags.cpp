// The fire parameters of shooters that aim with a bone: a turret from its
// "tag_flash", a vehicle from its barrel, each placed and turned by the
// entity's display object.
#include "tests/game/g_dobj_test_support.h"

#include "game/weapon/g_turret.h"
#include "game/weapon/g_turret.h"
#include "game/weapon/g_weapon_fire.h"

using namespace gdobjtest;

namespace
{
class WeaponFireTagsTest : public DObjEntityTest
{
protected:
    void SetUp() override
    {
        DObjEntityTest::SetUp();
        Scr_CreateConstStrings();
    }
};

TEST_F(WeaponFireTagsTest, ATurretFiresFromItsFlashAndAVehicleFromItsBarrel)
{
    static TurretInfo turretInfo;
    static int vehicleRecord[64];
    struct Case
    {
        const char *model;
        bool vehicle;
        Vec3 origin, angles;
        Vec3 muzzle, forward;
    } cases[] = {
        // "gun": tag_flash 5 ahead of the origin.
        {"gun", false, {100, 0, 0}, {0, 0, 0}, {105, 0, 0}, {1, 0, 0}},
        {"gun", false, {100, 0, 0}, {0, 90, 0}, {100, 5, 0}, {0, 1, 0}},
        // "turret": the pivot 20 up turned a quarter, the barrel 10 along it.
        {"turret", true, {0, 0, 0}, {0, 0, 0}, {0, 10, 20}, {0, 1, 0}},
        {"turret", true, {50, 0, 0}, {0, 90, 0}, {40, 0, 20}, {-1, 0, 0}},
    };
    int n = 40;
    for (const Case &c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.model << " yaw " << c.angles.y);
        GameEntity &ent = Modelled(n++, c.model, c.origin, c.angles);
        if (c.vehicle)
            ent.vehicle = reinterpret_cast<Vehicle *>(vehicleRecord);
        else
            ent.turret = &turretInfo;
        WeaponFireParms wp = {};
        G_CalcWeaponFireParms(&ent, &wp);
        EXPECT_TRUE(Near(c.muzzle, wp.muzzleTrace)) << wp.muzzleTrace.x << " " << wp.muzzleTrace.y << " "
                                                     << wp.muzzleTrace.z;
        EXPECT_TRUE(Near(c.forward, wp.forward)) << wp.forward.x << " " << wp.forward.y << " " << wp.forward.z;
        EXPECT_NEAR(0.0f, Vec3Dot(wp.forward, wp.right), 1e-5f) << "an orthonormal axis";
        EXPECT_NEAR(1.0f, wp.up.z, 1e-5f);
        ent.vehicle = nullptr;
        ent.turret = nullptr;
    }
    // The gun has no barrel, the turret model no flash.
    GameEntity &gun = Modelled(n++, "gun");
    gun.vehicle = reinterpret_cast<Vehicle *>(vehicleRecord);
    WeaponFireParms wp = {};
    testerrors::Raised raised = testerrors::RaiseOf([&] { G_CalcWeaponFireParms(&gun, &wp); });
    EXPECT_EQ(ERR_LITERAL_MARKER "No tag_barrel for []\n", raised.message);
    gun.vehicle = nullptr;
    GameEntity &turret = Modelled(n++, "turret");
    turret.turret = &turretInfo;
    raised = testerrors::RaiseOf([&] { G_CalcWeaponFireParms(&turret, &wp); });
    EXPECT_EQ(ERR_DROP, raised.code);
    EXPECT_NE(std::string::npos, raised.message.find("Missing tag [tag_flash]")) << raised.message;
    turret.turret = nullptr;
}
}   // namespace
