// Hits on the client's props: bullets and melee swings traced through them,
// explosions with their fall-off, limits and cylinder shape, flames on
// flammable surfaces, bullets on client entities with a physics object, and
// the first-active-client gate that every hit passes.
#include "tests/dynent/dynent_test_support.h"

#include <math.h>

#include "clientgame/clientgame.h"
#include "core/com_dobj.h"
#include "tools/physwriter/physwriter.h"

using namespace dynenttest;

namespace
{
// These four objects lend only their addresses, cast to effect and sound pointers. The records
// keep the pointers and the tests compare them, so the contents do not matter.
const int g_impactFx = 0;
const int g_fire = 0;
int g_impactSound, g_meleeSound;

constexpr int kShooter = 5;
constexpr int kSwinger = 6;
constexpr int kSwingerClient = 3;
// The surface type sits in the bits from 20 up, so the models below differ in what a flame finds
// on them.
constexpr int kWood = 21 << 20;
// The two scales differ, so a push that used the wrong one would miss the expected force.
constexpr float kBulletScale = 2.0f;
constexpr float kExplosiveScale = 0.5f;

class HitsTest : public DynEntTest
{
protected:
    void SetUp() override
    {
        DynEntTest::SetUp();
        Phys_Init();
        pw::Preset wood;
        wood.mass = 100;
        wood.bulletForceScale = kBulletScale;
        wood.explosiveForceScale = kExplosiveScale;
        // The models added next name this preset, so its file is put in the tree first.
        tree.Write("physic/wood", pw::WritePresetFile(wood));
        AddModel("crate", 8, 0, "wood");
        AddModel("woodcrate", 8, 0, "wood", kWood);
        AddModel("clothcrate", 8, 0, "wood", 4 << 20);
        AddModel("stonecrate", 8, 0, "wood", 2 << 20);
        // These views and records are global and would otherwise carry over from the test before.
        CG_ResetImpactSeam();
        CG_ResetDynEntView();
        CG_ResetHitSeam();
        CG_ResetPhysEntities();
        FX_ResetImpactRecord();
        FX_ResetDynEntEffects();
        FX_AddDynEntEffect("destructibles/fx_dest_fire_trail_sm", (EffectDef *)&g_fire);
        CgHitEntity *shooter = CG_GetHitEntity(kShooter);
        shooter->hasWeapon = true;
        shooter->weapon = CgHitWeapon{2, 0, 0};
        CgHitMedia *media = CG_GetHitMediaForWrite();
        // The checks against g_impactFx and g_impactSound hold only if the code under test picks
        // this row and column.
        media->impactEffects[1][0] = (const EffectDef *)&g_impactFx;
        media->impactSounds[1][0] = (SoundAliasList *)&g_impactSound;
        media->meleeHitSound = (SoundAliasList *)&g_meleeSound;
        CG_GetImpactView()->time = 1234;
    }
    void TearDown() override
    {
        // Tests change these two, and dvars outlive a test.
        for (const char *name : {"dynEnt_explodeMaxEnts", "dynEnt_explodeMinForce"})
            Dvar_Reset(Dvar_FindVar(name), DVAR_SOURCE_INTERNAL);
        CG_ResetHitSeam();
        CG_ResetPhysEntities();
        DynEntTest::TearDown();
    }
    // Shuts the client's entities down first, so a test may load one level after another in a
    // loop.
    void LoadLevel(const std::string &entities)
    {
        DynEntCl_Shutdown(0);
        cmtest::Raised raised = Load(entities);
        ASSERT_EQ(raised.code, -1) << raised.message;
        DynEntCl_InitEntities();
    }
    static DynEntDef &Def(int i) { return Lists().defs[DYNENT_LIST_MODEL][i]; }
    static DynEntPose &Pose(int i) { return Lists().poses[DYNENT_LIST_MODEL][i]; }
    static DynEntClient &Client(int i) { return Lists().clients[DYNENT_LIST_MODEL][i]; }
    // Makes the prop's physics object at its pose, as a hit would do. It can return null, so
    // callers check it.
    static PhysObj *Wake(int i) { return DynEntCl_CreatePhysObj(&Def(i), &Client(i), &Pose(i)); }
    // The map prop placed at x, y (the load orders the props its own way).
    static int At(float x, float y = 0)
    {
        // Comparing floats exactly works here because the tests pass the same decimal numbers they
        // wrote into the entity text. Extra slots are not searched.
        for (int i = 0; i < Lists().counts[DYNENT_COUNT_MAP_MODELS]; ++i)
            if (Def(i).origin.x == x && Def(i).origin.y == y)
                return i;
        // Marks the test as failed but still returns a valid index, so the caller can run on.
        ADD_FAILURE() << "no prop at " << x << " " << y;
        return 0;
    }
    // The push the prop's body has taken since it was made (no step ran).
    static Vec3 Force(int i)
    {
        // No body counts as no push, so tests can ask before anything was hit.
        PhysObj *obj = Client(i).physObj;
        return obj ? Vec3{obj->body->force[0], obj->body->force[1], obj->body->force[2]} : Vec3{0, 0, 0};
    }
    // A bullet straight down onto the crate's collision triangle at its origin.
    static bool ShootDown(const Vec3 &at, int damage, bool isMelee, int shooter = kShooter)
    {
        // The tenth in x and y moves the line off the crate's very origin, where the triangle has
        // its corner. It runs from 100 above to 100 below.
        return DynEntCl_BulletTrace(0, shooter, Vec3{at.x + 0.1f, at.y + 0.1f, at.z + 100},
                                    Vec3{at.x + 0.1f, at.y + 0.1f, at.z - 100}, damage, isMelee);
    }
};

TEST_F(HitsTest, BulletsPlayTheImpactThenPushAndDamageUnlessThePropIgnoresThem)
{
    struct Case
    {
        const char *name;
        float x;
        bool isMelee;
        bool hit;   // pushed, damaged and seen by the caller
        int effects, impactSounds, meleeSounds;
    } cases[] = {
        {"a prop that ignores bullets", 0, false, false, 1, 1, 0},
        {"a bullet", 200, false, true, 1, 1, 0},
        {"a melee blow", 400, true, true, 0, 0, 1},
    };
    // The crates stand 200 apart, so a shot at one cannot touch another, and each is struck once
    // at full health.
    LoadLevel(DestructCrate("0 0 40", {{"spawnflags", "4"}}) + DestructCrate("200 0 40") + DestructCrate("400 0 40"));
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        // Counts are compared exactly, so both records start empty for each case. The reset also
        // takes the time with it, which is why it is set again.
        CG_ResetImpactSeam();
        CG_GetImpactView()->time = 1234;
        FX_ResetImpactRecord();
        int prop = At(c.x);
        Vec3 at = Def(prop).origin;
        ASSERT_EQ(Client(prop).physObj, nullptr);
        // The return value tells whether the prop took the hit and not whether a trace met it: the
        // crate that ignores bullets plays its impact and still gives false.
        EXPECT_EQ(ShootDown(at, 30, c.isMelee), c.hit);
        const FxImpactRecord *fx = FX_GetImpactRecord();
        ASSERT_EQ(fx->count, c.effects);
        if (c.effects)
        {
            EXPECT_EQ(fx->calls[0].effect, (const EffectDef *)&g_impactFx);
            EXPECT_NEAR(fx->calls[0].origin.z, at.z, 0.2f) << "at the hit";
            EXPECT_NEAR(fx->calls[0].axis[0].z, 1.0f, 1e-5f) << "along the normal";
            // The second axis has to be at right angles to the normal; which way it points around
            // it is left open.
            EXPECT_NEAR(Vec3Dot(fx->calls[0].axis[0], fx->calls[0].axis[1]), 0.0f, 1e-5f);
            EXPECT_EQ(fx->calls[0].time, 1234);
        }
        const CgImpactRecord *sounds = CG_GetImpactRecord();
        ASSERT_EQ(sounds->soundCount, c.impactSounds + c.meleeSounds);
        if (sounds->soundCount)
        {
            EXPECT_EQ(sounds->sounds[0].list, (SoundAliasList *)(c.isMelee ? &g_meleeSound : &g_impactSound));
            EXPECT_EQ(sounds->sounds[0].entityNum, CM_ENTITYNUM_WORLD);
        }
        // 100 - 30 = 70.
        EXPECT_EQ(Client(prop).health, c.hit ? 70 : 100);
        if (!c.hit)
        {
            EXPECT_EQ(Client(prop).physObj, nullptr) << "no push";
            continue;
        }
        ASSERT_NE(Client(prop).physObj, nullptr) << "made for the push";
        // Straight down, which the up bias cannot turn: the bullet force times the preset's scale.
        EXPECT_NEAR(Force(prop).z, -800.0f * kBulletScale * 0.001f, 1e-4f);
        // The whole push is 800 x 2 x 0.001 = 1.6 downwards, with nothing sideways.
        EXPECT_NEAR(Force(prop).x, 0.0f, 1e-5f);
    }
}

TEST_F(HitsTest, ABulletThatMissesEveryPropIsNoHit)
{
    LoadLevel(DestructCrate("0 0 40"));
    // The line passes 300 units from the only crate.
    EXPECT_FALSE(ShootDown(Vec3{300, 0, 40}, 30, false));
    EXPECT_EQ(FX_GetImpactRecord()->count, 0);
    EXPECT_EQ(Client(0).health, 100);
}

TEST_F(HitsTest, BrushPropsAreHitThroughTheirOwnListAndDamagedWithoutABody)
{
    // No preset reaches the door: no physics object can be made for it.
    physfiletest::TakeConsole();
    LoadLevel(
        DestructCrate("1000 0 40") +
        Entity("dyn_brushmodel", {{"model", "*1"}, {"origin", "-1000 0 0"}, {"type", "destruct"}, {"health", "100"}}));
    Vec3 mins, maxs;
    CM_ModelBounds(1, &mins.x, &maxs.x);
    // The bounds are those of the brush model itself, so the door's origin of -1000 is added to x.
    Vec3 centre = {-1000 + (mins.x + maxs.x) / 2, (mins.y + maxs.y) / 2, (mins.z + maxs.z) / 2};
    // Added on both sides of the centre, this puts the two ends more than 100 units outside the
    // door.
    Vec3 across = {0, maxs.y - mins.y + 100, 0};
    const DynEntClient &door = Lists().clients[DYNENT_LIST_BRUSH][0];
    EXPECT_TRUE(DynEntCl_BulletTrace(0, kShooter, Vec3Sub(centre, across), Vec3Add(centre, across), 30, false));
    EXPECT_EQ(door.health, 70);
    // The largest and smallest damage are both 40, so the fall-off plays no part: 70 - 40 = 30.
    DynEntCl_ExplosionEvent(centre, 0, false, 0, 256, Vec3{0, 0, 0}, 1.0f, 40, 40);
    EXPECT_EQ(door.health, 30) << "the push is skipped, the damage is not";
    EXPECT_EQ(door.physObj, nullptr);
    EXPECT_EQ(Client(0).health, 100) << "the model prop far away";
    physfiletest::TakeConsole();
}

TEST_F(HitsTest, ExplosionsFallOffToNothingAtTheOuterRadius)
{
    // The share is 1 - distance / 256, measured to the nearest point of the crate's bounds. At x
    // 136 they start at 128, so it is 0.5; at 264 they start at 256, and nothing is left. A
    // cylinder leaves height out of the distance and of the direction, so the crate at z 1000
    // still gets half.
    struct Case
    {
        const char *name;
        const char *origin;   // of the crate (its bounds start 8 before it in x)
        bool cylinder;
        Vec3 dir;
        float minForce;
        float share;      // of the full force and damage range; 0: untouched
        Vec3 direction;   // of the push
    } cases[] = {
        {"half way out", "136 0 40", false, {0, 0, 0}, 40, 0.5f, {136, 0, -8}},
        {"inside", "0 0 40", false, {0, 0, 0}, 40, 1.0f, {0, 0, -8}},
        {"at the outer radius", "264 0 40", false, {0, 0, 0}, 40, 0, {}},
        {"high above a sphere", "136 0 1000", false, {0, 0, 0}, 40, 0, {}},
        {"high above a cylinder", "136 0 1000", true, {0, 0, 0}, 40, 0.5f, {1, 0, 0}},
        {"below the least force", "136 0 40", false, {0, 0, 0}, 1e6f, 0, {}},
        {"along a given direction", "136 0 40", false, {0, 1, 0}, 1e6f, 0.5f, {0, 1, 0}},
    };
    const float upBias = 0.5f, maxDamage = 80, minDamage = 20;
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        LoadLevel(DestructCrate(c.origin));
        // 1e6 is above any force reached here, so a push worked out from the centre is dropped.
        // The last case uses the same limit and is still pushed: a given direction skips this
        // test.
        Dvar_SetFloat(Dvar_FindVar("dynEnt_explodeMinForce"), c.minForce, DVAR_SOURCE_INTERNAL);
        DynEntCl_ExplosionEvent(Vec3{0, 0, 48}, 0, c.cylinder, 0, 256, c.dir, 1.0f, (int)maxDamage, (int)minDamage);
        if (c.share == 0)
        {
            // Under the least force the damage is dropped together with the push.
            EXPECT_EQ(Client(0).physObj, nullptr);
            EXPECT_EQ(Client(0).health, 100);
            continue;
        }
        ASSERT_NE(Client(0).physObj, nullptr);
        // At half share (80 - 20) x 0.5 + 20 = 50 is taken; inside the bounds it is the full 80.
        EXPECT_EQ(Client(0).health, 100 - (int)((maxDamage - minDamage) * c.share + minDamage));
        Vec3 want = c.direction;
        // A zero direction means away from the centre. Just then the up bias is added, to the
        // normalised direction, and the sum is normalised again; a given direction is used as it
        // is.
        if (Vec3Compare(c.dir, Vec3{0, 0, 0}))
        {
            Vec3Normalize(want);
            want.z += upBias;
        }
        Vec3Normalize(want);
        Vec3 force = Force(0);
        // The full force is 0.5 x 12500 x 0.001 = 6.25, so half way out it is 3.125. The bias
        // turns the push but does not make it stronger.
        EXPECT_NEAR(Vec3Length(force), kExplosiveScale * 12500.0f * c.share * 0.001f, 1e-3f);
        Vec3Normalize(force);
        EXPECT_GT(Vec3Dot(force, want), 0.9999f) << force.x << " " << force.y << " " << force.z;
    }
}

TEST_F(HitsTest, AnExplosionPushesAtARandomPointNearTheBodysCentre)
{
    LoadLevel(DestructCrate("136 0 40"));
    PhysObj *obj = Wake(0);
    ASSERT_NE(obj, nullptr);
    // This points into the body and is read again after the explosion, so the position is also
    // copied to compare with.
    const float *centre = obj->body->transform[3];
    Vec3 before = {centre[0], centre[1], centre[2]};
    // The engine's generator: s = s * 214013 + 2531011, (s >> 17) / 16384 - 1.
    uint32_t seed = 777;
    Com_RandomSeed(seed);
    float draw[3];
    for (float &d : draw)
    {
        // The shift leaves 15 bits, 0 to 32767, so a draw lies from -1 up to just under 1. The
        // arithmetic has to be unsigned 32-bit so that it wraps as the generator does.
        seed = seed * 214013u + 2531011u;
        d = (float)(seed >> 17) / 16384.0f - 1.0f;
    }
    // With a given direction the force is plain, and with no damage nothing else happens to the
    // prop. The event has to take its three draws in the order x, y, z for the torque to match.
    DynEntCl_ExplosionEvent(Vec3{0, 0, 48}, 0, false, 0, 256, Vec3{0, 1, 0}, 1.0f, 0, 0);
    const float spin = 4.0f;   // "dynEnt_explodeSpinScale"
    // The point of the push lies up to 4 units from the centre on each axis.
    Vec3 lever = {spin * draw[0], spin * draw[1], spin * draw[2]};
    Vec3 force = Force(0);
    Vec3 torque = Vec3Cross(lever, force);
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_NEAR(obj->body->torque[k], torque[k], 1e-5f) << k;
        // The spin comes from the point of the push; the body itself must not be shifted.
        EXPECT_EQ(centre[k], before[k]);
    }
    // Makes sure that the draws gave a real torque, or the comparison above would hold for zeros.
    EXPECT_GT(Vec3Length(torque), 0.1f);
}

TEST_F(HitsTest, AnExplosionWakesOnlyTheNearestPastTheLimit)
{
    // Listed farthest first; all within reach.
    LoadLevel(DestructCrate("108 0 40") + DestructCrate("68 0 40") + DestructCrate("28 0 40"));
    Dvar_SetInt(Dvar_FindVar("dynEnt_explodeMaxEnts"), 2, DVAR_SOURCE_INTERNAL);
    // All three crates are within 256, and equal damage limits of 10 take the fall-off out of the
    // result.
    DynEntCl_ExplosionEvent(Vec3{0, 0, 48}, 0, false, 0, 256, Vec3{0, 0, 0}, 1.0f, 10, 10);
    EXPECT_EQ(Client(At(108)).physObj, nullptr);
    EXPECT_EQ(Client(At(108)).health, 100);
    // With room for two, the crates at 28 and 68 are chosen. The one at 108 loses both its push
    // and its damage.
    for (float x : {68.0f, 28.0f})
    {
        EXPECT_NE(Client(At(x)).physObj, nullptr) << x;
        EXPECT_EQ(Client(At(x)).health, 90) << x;
    }
}

TEST_F(HitsTest, AnExplosionPushesButCannotDamageAPropThatIgnoresDamage)
{
    // Flag 4 refuses the damage but not the push; flag 8 keeps the explosion away from the prop
    // altogether.
    LoadLevel(DestructCrate("136 0 40", {{"spawnflags", "4"}}) + DestructCrate("0 136 40", {{"spawnflags", "8"}}));
    DynEntCl_ExplosionEvent(Vec3{0, 0, 48}, 0, false, 0, 256, Vec3{0, 0, 0}, 1.0f, 100, 20);
    int noDamage = At(136), noExplosions = At(0, 136);
    EXPECT_NE(Client(noDamage).physObj, nullptr);
    EXPECT_EQ(Client(noDamage).health, 100) << "kept whole as the server keeps it";
    EXPECT_EQ(Client(noExplosions).physObj, nullptr) << "ignores explosions";
    EXPECT_EQ(Client(noExplosions).health, 100);
}

TEST_F(HitsTest, FlamesBurnOnlyFlammableSurfaces)
{
    struct Case
    {
        const char *model;
        const char *spawnflags;
        bool burns;
        int health;
    } cases[] = {
        {"xmodel/woodcrate", "0", true, 100 - DYNENT_FLAME_DAMAGE},
        {"xmodel/clothcrate", "0", true, 100 - DYNENT_FLAME_DAMAGE},
        {"xmodel/stonecrate", "0", false, 100},
        {"xmodel/crate", "0", false, 100},
        // Burns, but takes no damage the server's copy would not take.
        {"xmodel/woodcrate", "4", true, 100},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.model << " spawnflags " << c.spawnflags);
        LoadLevel(DestructCrate("0 0 40", {{"spawnflags", c.spawnflags}}, c.model));
        // The body is made beforehand: Force gives zero without one, and a missing push could not
        // be told from a missing body.
        ASSERT_NE(Wake(0), nullptr);
        // The direction is along y alone, so a push in y can only come from the flame.
        DynEntCl_FlameHit(DYNENT_LIST_MODEL, Vec3{0, 0, 48}, 0, Vec3{0, 2, 0});
        EXPECT_EQ(Client(0).health, c.health);
        // Health cannot stand in for this flag, because the crate with spawnflags 4 burns and
        // keeps its 100.
        EXPECT_EQ((Client(0).flags & DYNENT_CL_BURNING) != 0, c.burns);
        EXPECT_EQ(Force(0).y > 0, c.burns) << "a flame pushes a burning prop along its direction";
    }
}

TEST_F(HitsTest, TheMeleeSwingStopsAtItsFirstHit)
{
    // The swinger looks straight down from 100 up; its fan of five traces
    // reaches z = 40 at (0, 0), then (9.375, -9.375), (9.375, 9.375), ...
    // Crates 0 and 1 lie under the second and third traces, crate 2 under
    // the first trace only as deep as the bayonet reaches.
    CgHitEntity *swinger = CG_GetHitEntity(kSwinger);
    swinger->hasWeapon = true;
    swinger->hasEye = true;
    swinger->eyeOrigin = Vec3{0, 0, 100};
    // The first axis is the view direction, here straight down, so the fan of traces spreads in x
    // and y.
    swinger->eyeAxis[0] = Vec3{0, 0, -1};
    swinger->eyeAxis[1] = Vec3{0, 1, 0};
    swinger->eyeAxis[2] = Vec3{1, 0, 0};
    swinger->clientNumber = kSwingerClient;
    // The traces come down a tenth beyond the crates' origins in x and y, as in ShootDown: 9.275 +
    // 0.1 = 9.375.
    struct Case
    {
        int bayonet;
        float struckX, struckY;
    } cases[] = {{0, 9.275f, -9.475f}, {1, -0.1f, -0.1f}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.bayonet ? "bayonet" : "melee");
        // Crates 0 and 1 lie 60 below the eye, at the end of a plain swing. Crate 2 lies 80 below
        // it, so the first trace reaches it only with the bayonet.
        LoadLevel(DestructCrate("9.275 -9.475 40") + DestructCrate("9.275 9.275 40") + DestructCrate("-0.1 -0.1 20"));
        CG_ResetImpactSeam();
        // The middle number is the damage of a blow, 100 - 35 = 65 below; the last one says
        // whether there is a bayonet.
        swinger->weapon = CgHitWeapon{2, 35, c.bayonet};
        EXPECT_TRUE(DynEntCl_MeleeSwing(0, kSwinger));
        int struck = At(c.struckX, c.struckY);
        // Looking at all three crates shows that the swing ended: crates 0 and 1 both lie under
        // traces, and only the first one met may lose health.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(Client(i).health, i == struck ? 65 : 100) << i;
        EXPECT_EQ(CG_GetImpactRecord()->soundCount, 1);
        EXPECT_EQ(CG_GetImpactRecord()->sounds[0].list, (SoundAliasList *)&g_meleeSound);
    }
    swinger->hasWeapon = false;
    EXPECT_FALSE(DynEntCl_MeleeSwing(0, kSwinger)) << "no weapon, no swing";
}

TEST_F(HitsTest, AnEntityHitPushesItsObjectOnlyThroughItsDisplayObject)
{
    LoadLevel(DestructCrate("0 0 40"));
    PhysObj *obj = Wake(0);
    ASSERT_NE(obj, nullptr);
    constexpr int kTarget = 9;
    centity *ent = CG_GetEntity(0, kTarget);
    // The entity borrows the prop's body, so Force(0) shows what the entity's hit did.
    ent->physObj = obj;
    TraceResult trace;
    CM_ClearTraceResult(&trace);
    // The trace result is filled in by hand, so no entity has to be placed in the world for a
    // bullet to find.
    trace.hitType = CM_TRACE_HIT_ENTITY;
    trace.hitId = kTarget;
    trace.normal = Vec3{-1, 0, 0};
    Vec3 start = {-100, 0, 48}, hitPos = {-8, 0, 48};

    // Starts with no display objects, so entity 9 has a physics object and nothing else.
    Com_InitDObjs();
    DynEntCl_EntityHit(trace, 0, kShooter, start, hitPos);
    EXPECT_EQ(FX_GetImpactRecord()->count, 1) << "the impact plays";
    EXPECT_EQ(Force(0).x, 0.0f) << "no display object, no push";

    XModel *models[1] = {Def(0).model};
    // The display object is made from the crate's model, whose preset supplies the bullet scale.
    ASSERT_NE(Com_ClientDObjCreate(kTarget, models, 1, nullptr, 0), nullptr);
    DynEntCl_EntityHit(trace, 0, kShooter, start, hitPos);
    Com_ClientDObjFree(kTarget);
    // The first hit left the force at zero, so the sum on the body is the second hit's alone: 800
    // x 2 x 0.001 = 1.6.
    EXPECT_GT(Force(0).x, 0.0f) << "pushed along the bullet";
    // The model's preset scales the push; the up bias takes part of it.
    EXPECT_NEAR(Vec3Length(Force(0)), 800.0f * kBulletScale * 0.001f, 1e-4f);
}

TEST_F(HitsTest, HitsForAnotherThanTheFirstActiveClientChangeNothing)
{
    LoadLevel(DestructCrate("0 0 40") + DestructCrate("200 0 40"));
    // The calls below act for local client 0, so naming client 1 as the first active one shuts the
    // gate for them.
    CG_GetDynEntView()->firstActiveLocalClient = 1;
    int shot = At(0), carried = At(200);
    ASSERT_NE(Wake(carried), nullptr);
    centity *ent = CG_GetEntity(0, 9);
    // The entity hit needs an object that could be pushed, or it would change nothing for another
    // reason than the gate.
    ent->physObj = Client(carried).physObj;
    TraceResult trace;
    CM_ClearTraceResult(&trace);
    trace.hitType = CM_TRACE_HIT_ENTITY;
    trace.hitId = 9;
    trace.normal = Vec3{-1, 0, 0};

    // The four ways in are tried one after another against the same two props, so a gate missing
    // from any of them shows in the checks that follow.
    EXPECT_FALSE(ShootDown(Def(shot).origin, 30, false));
    DynEntCl_ExplosionEvent(Vec3{0, 0, 48}, 0, false, 0, 256, Vec3{0, 0, 0}, 1.0f, 100, 20);
    DynEntCl_FlameHit(DYNENT_LIST_MODEL, Vec3{0, 0, 48}, (uint16_t)shot, Vec3{0, 2, 0});
    DynEntCl_EntityHit(trace, 0, kShooter, Vec3{100, 0, 48}, Vec3{200, 0, 48});
    EXPECT_EQ(Client(shot).physObj, nullptr);
    EXPECT_EQ(Client(shot).health, 100);
    EXPECT_EQ(Client(carried).health, 100);
    EXPECT_EQ(Vec3Length(Force(carried)), 0.0f);
    EXPECT_EQ(FX_GetImpactRecord()->count, 0);
    // The gate comes before the impact effects and sounds too, not just before the push and the
    // damage.
    EXPECT_EQ(CG_GetImpactRecord()->soundCount, 0);

    // The snapshot's player may act for the props from any local client.
    CG_GetDynEntView()->snapshotFlags = 0x2;
    // The gate opens through the shooter: the number in the snapshot is the one ShootDown passes,
    // while the first active client is still 1.
    CG_GetDynEntView()->snapshotClientNum = kShooter;
    // The damage is 0, so the true result comes from the hit being let through and not from any
    // health lost.
    EXPECT_TRUE(ShootDown(Def(shot).origin, 0, false));
}
}   // namespace
