// A bullet that hits a destructible prop of the map wears its health down
// and breaks it when the health is gone.
#include "tests/game/weapon/g_bullet_fixture.h"

#include "physics/dynent/dynent_local.h"
#include "tests/dynent/dynent_test_support.h"

using namespace gbullettest;

namespace
{
const float LANE_PROP = -1000;

class BulletPropTest : public BulletTest
{
protected:
    void SetUp() override
    {
        if (!Dvar_FindVar("dynEnt_spawnedLimit"))
            DynEnt_RegisterDvars();
        dynenttest::AddModel("crate", 40);
        XModel_SetFileHooks(cmtest::ReadModelFile, cmtest::FreeModelFile);
        XModel_SetMaterialHook(cmtest::RegisterModelMaterial);
        BulletTest::SetUp();
        DynEntSv_InitEntities();
    }
    void TearDown() override
    {
        BulletTest::TearDown();
        XModel_SetFileHooks(nullptr, nullptr);
        XModel_SetMaterialHook(nullptr);
        cmtest::g_modelFiles.clear();
    }
    std::string ExtraEntities() override
    {
        return dynenttest::DestructCrate("500 " + std::to_string((int)LANE_PROP) + " 0");
    }
    // Down onto the prop, whose collision is the plane of its one triangle at its foot.
    void ShootDown()
    {
        BulletWeaponParams wp;
        wp.weapDef = &Weapon(RIFLE);
        wp.muzzleTrace = {500.1f, LANE_PROP + 0.1f, 100};
        wp.forward = {0, 0, -1};
        wp.right = {0, -1, 0};
        wp.up = {1, 0, 0};
        Bullet_Fire(player, 0, &wp, player, level.time);
    }
    static int Health() { return DynEnt_Lists().servers[DYNENT_LIST_MODEL][0].health; }
    static bool Active() { return DynEnt_Lists().servers[DYNENT_LIST_MODEL][0].flags & DYNENT_SV_ACTIVE; }
};

TEST_F(BulletPropTest, HitsWearAPropDownUntilItBreaks)
{
    ASSERT_EQ(100, Health());
    Weapon(RIFLE).penetrateType = PENETRATE_TYPE_NONE;
    ShootDown();
    EXPECT_EQ(40, Health());
    EXPECT_TRUE(Active());
    ShootDown();
    EXPECT_FALSE(Active()) << "its health used up, the prop is gone";
    // The next bullet goes on to the floor under it.
    FreeEvents();
    ShootDown();
    const std::vector<GameEntity *> impacts = Events(EV_BULLET_HIT);
    ASSERT_EQ(1u, impacts.size());
    EXPECT_NEAR(-16.0f, impacts[0]->currentOrigin.z, 1.0f);
    EXPECT_EQ(ENTITYNUM_NONE, impacts[0]->s.groundEntityNum) << "the world";
}
}   // namespace
