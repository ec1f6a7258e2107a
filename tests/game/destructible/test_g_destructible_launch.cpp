// A script model whose piece breaks into a model with a physics preset is
// thrown along the damage: the launch's force by the means of death, the
// body the physics step makes from it pushed away from the blast, and no
// launch without a preset, with a constrained body, or for other entities.
#include "tests/game/g_dobj_test_support.h"   // first: it brings the system headers

#include <gtest/gtest.h>

#include "game/destructible/g_destructible.h"
#include "game/g_phys_object.h"
#include "game/mover/g_movers.h"
#include "game/weapon/g_combat.h"
#include "physics/physics.h"
#include "tests/game/destructible/destructible_entity_fixture.h"

using namespace gdobjtest;
using namespace destructibletest;

namespace
{
enum
{
    BARREL = 40,
};

// A barrel at (0, 0, 100): its body ("crate", no preset) down to half its
// health of 100, then "crate_broken" (with a preset) down to nothing; a lid
// piece without a bone whose one state shows "crate_broken" too.
class DestructibleLaunchTest : public DObjEntityTest
{
protected:
    void SetUp() override
    {
        DObjEntityTest::SetUp();
        StartPhysics();
        level.num_entities = 100;   // the events' entities come after these
        level.time = 1000;
        ClearServerDestructibles();
        AddModel("crate_broken", {modeltest::Root("tag_origin")});
        XModel *whole = G_GetModel(G_ModelIndex("crate"));
        broken = G_GetModel(G_ModelIndex("crate_broken"));
        broken->mins = {-10, -10, -10};
        broken->maxs = {10, 10, 10};
        preset = {};
        preset.mass = 10.0f;
        preset.friction = 0.5f;
        preset.bulletForceScale = 1.0f;
        preset.explosiveForceScale = 1.0f;
        broken->physPreset = &preset;
        memset(pieces, 0, sizeof(pieces));
        pieces[0].maxHealth = 100;
        pieces[0].states[0].model = whole;
        pieces[0].states[0].breakHealth = 0.5f;
        pieces[0].states[1].model = broken;
        pieces[1].maxHealth = 10;
        pieces[1].states[0].model = broken;
        pieces[1].parentPiece = 0xff;
        for (DestructiblePiece &p : pieces)
        {
            p.bulletDamageScale = 1.0f;
            p.explosiveDamageScale = 1.0f;
            p.damageEntity = 1.0f;
        }
        def = {"barrel", nullptr, 2, pieces, 0};
        ServeDefinition(&def);
        GameEntity &ent = Ent(BARREL);
        ent.s.eType = ET_SCRIPTMOVER;
        ent.classname = Scr_InternString("script_model", kInst, 0);
        const float origin[3] = {0, 0, 100};
        G_SetOrigin(&ent, origin);
        MakeDestructible(ent);
    }
    void TearDown() override
    {
        broken->physPreset = nullptr;
        G_EntDestroyPhysicsObject(&Ent(BARREL));
        FreeDestructibleOf(Ent(BARREL));
        DObjEntityTest::TearDown();
    }
    static GameEntity &Barrel() { return Ent(BARREL); }
    static bool Launched() { return Barrel().s.lerp.pos.trType == TR_PHYSICS; }
    static Vec3 Force()
    {
        const float *f = Barrel().s.lerp.apos.trDelta;
        return Vec3{f[0], f[1], f[2]};
    }
    static void Hit(int piece, int damage, int meansOfDeath, const Vec3 &dir = {1, 0, 0})
    {
        const float point[3] = {0, 0, 100};
        G_DestructiblePieceDamage(&Barrel(), piece, damage, point, &dir.x, meansOfDeath, false, nullptr);
    }
    // Stationary again, as before any launch.
    static void Settle()
    {
        Barrel().s.lerp.pos.trType = TR_STATIONARY;
        Barrel().s.lerp.apos.trType = TR_STATIONARY;
        memset(Barrel().s.lerp.apos.trDelta, 0, sizeof(Barrel().s.lerp.apos.trDelta));
    }

    XModel *broken = nullptr;
    PhysPreset preset;
    DestructiblePiece pieces[2];
    DestructibleDef def;
};

TEST_F(DestructibleLaunchTest, ABlastThrowsTheBrokenBarrelAwayFromItself)
{
    // 40 units on the -x side: the body takes (1 - 40/100) x 100 = 60 and
    // breaks into the model with the preset.
    const float blast[3] = {-40, 0, 100};
    G_DestructibleRadiusDamage(&Barrel(), blast, 100.0f, 0.0f, 100.0f, MOD_GRENADE_SPLASH, nullptr);
    ASSERT_EQ(40, Barrel().destructible->pieceHealth[0]);
    ASSERT_TRUE(Launched());
    EXPECT_EQ(TR_PHYSICS, Barrel().s.lerp.apos.trType);
    EXPECT_TRUE(Near(Force(), {12500, 0, 0})) << "along the blast at the explosion force";
    const float *contact = Barrel().s.lerp.pos.trDelta;
    EXPECT_TRUE(Near({contact[0], contact[1], contact[2]}, {0, 0, 100}));

    // The physics step makes the body of the broken model and pushes it on.
    G_RunPhysicsObject(&Barrel());
    ASSERT_NE(0, Barrel().physObjId);
    ASSERT_NE(-1, Barrel().physObjId);
    const PhysObj *obj = reinterpret_cast<PhysObj *>(static_cast<uintptr_t>(static_cast<uint32_t>(Barrel().physObjId)));
    ASSERT_NE(nullptr, obj->body);
    EXPECT_FLOAT_EQ(10.0f, obj->mass) << "the broken model's preset";
    EXPECT_GT(obj->body->force[0], 0.0f) << "away from the blast";
    EXPECT_NEAR(0.0f, obj->body->force[1], 1e-3f);
}

TEST_F(DestructibleLaunchTest, TheForceFollowsTheMeansOfDeath)
{
    for (const char *name : {"dynEnt_bulletForce", "dynEnt_explodeForce"})
        if (!Dvar_FindVar(name))
            Dvar_RegisterFloat(name, 0.0f, 0.0f, 1000000.0f, 0, "test setting");
    Dvar_SetFloatByName("dynEnt_bulletForce", 700.0f);
    Dvar_SetFloatByName("dynEnt_explodeForce", 9000.0f);
    Barrel().destructible->pieceHealth[0] = 40;   // already broken: each hit throws it
    const struct
    {
        int meansOfDeath;
        float force;
    } cases[] = {
        {MOD_GRENADE, 9000.0f}, {MOD_GRENADE_SPLASH, 9000.0f}, {MOD_PROJECTILE, 9000.0f},
        {MOD_PROJECTILE_SPLASH, 9000.0f}, {MOD_EXPLOSIVE, 9000.0f}, {MOD_BURNED, 0.1f},
        {MOD_RIFLE_BULLET, 700.0f}, {MOD_MELEE, 700.0f},
    };
    for (const auto &c : cases)
    {
        Settle();
        Hit(0, 1, c.meansOfDeath, {0, -1, 0});
        ASSERT_TRUE(Launched()) << c.meansOfDeath;
        EXPECT_TRUE(Near(Force(), {0, -c.force, 0})) << c.meansOfDeath;
    }
    Dvar_SetFloatByName("dynEnt_bulletForce", 800.0f);
    Dvar_SetFloatByName("dynEnt_explodeForce", 12500.0f);
}

TEST_F(DestructibleLaunchTest, NoPresetAConstrainedBodyOrAnotherKindOfEntityStaysPut)
{
    // Still in the whole state (no preset).
    Hit(0, 30, MOD_GRENADE_SPLASH);
    EXPECT_EQ(70, Barrel().destructible->pieceHealth[0]);
    EXPECT_FALSE(Launched());
    // A piece gone to no model.
    Hit(1, 20, MOD_GRENADE_SPLASH);
    EXPECT_EQ(-1, Barrel().destructible->pieceHealth[1]);
    EXPECT_FALSE(Launched());
    // A body with a physics constraint is left to it.
    static char constraint[4];
    pieces[0].physConstraint = reinterpret_cast<PhysConstraints *>(constraint);
    Hit(0, 30, MOD_GRENADE_SPLASH);
    EXPECT_EQ(40, Barrel().destructible->pieceHealth[0]);
    EXPECT_FALSE(Launched());
    pieces[0].physConstraint = nullptr;
    // Not a script model.
    Barrel().s.eType = ET_GENERAL;
    Hit(0, 1, MOD_GRENADE_SPLASH);
    EXPECT_FALSE(Launched());
    Barrel().s.eType = ET_SCRIPTMOVER;
    Hit(0, 1, MOD_GRENADE_SPLASH);
    EXPECT_TRUE(Launched());
}
}   // namespace
