// Buoyancy and water entry: crates settling, drifting, hovering out of view
// and sinking once their float time is up, the lift samples over a shape,
// drag and surface push, the splashes of objects and kinematic bodies, water
// brushes of a loaded map, and the drive of a vehicle afloat.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <string>
#include <vector>

#include "clientgame/clientgame.h"
#include "physics/phys/phys_obj_local.h"
#include "renderer/renderer.h"
#include "tests/collision/cm_trace_worlds.h"

namespace
{
// While it lives, the tied records read as this test's own water view.
class WaterViewOf
{
public:
    explicit WaterViewOf(const PhysVehicleWater *water) : saved(phys_vehicleWater)
    {
        current = water;
        phys_vehicleWater = [](const void *record, PhysVehicleWater *out) {
            if (record != current)
                return false;
            *out = *current;
            return true;
        };
    }
    ~WaterViewOf()
    {
        phys_vehicleWater = saved;
        current = nullptr;
    }

private:
    static const PhysVehicleWater *current;
    PhysVehicleWaterFn saved;
};
const PhysVehicleWater *WaterViewOf::current;

const Axis3 kIdentity = {{{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}}};
constexpr float kMass = 2.0f;
constexpr int kFrameMsec = 16;

std::string EffectName(const CgPlayedEffect &played)
{
    const char *name = CG_GetStandInEffectName(played.effect);
    return name ? name : "(no handle)";
}

class BuoyancyTest : public cmtest::TraceTest
{
protected:
    void SetUp() override
    {
        cmtest::TraceTest::SetUp();
        Phys_Init();
        R_ResetStandInWater();
        CG_ResetStandInEffects();
        Com_RandomSeed(12345);
        physTime = physPrevTime = 1000;
    }

    void TearDown() override
    {
        for (PhysObj *obj : made)
        {
            while (obj->refCount > 0)
                Phys_ObjDestroy(obj->kind, obj);
        }
        Dvar_SetBool(phys_buoyancyFastComputation, false);
        Dvar_SetInt(phys_maxFloatTime, 180000, DVAR_SOURCE_INTERNAL);
        Dvar_SetInt(phys_floatTimeVariance, 30000, DVAR_SOURCE_INTERNAL);
        R_ResetStandInWater();
        CG_ResetStandInEffects();
        cmtest::TraceTest::TearDown();
    }

    // A box of the given half extents centred on its origin; wood floats, so
    // its lift is 1.1 times its weight.
    PhysObj *Crate(float hx, float hy, float hz, const Vec3 &origin, bool floats = true)
    {
        const float half[3] = {hx, hy, hz}, centre[3] = {0.0f, 0.0f, 0.0f};
        PhysPreset preset = {};
        preset.mass = kMass;
        preset.friction = 0.5f;
        preset.bounce = 0.1f;
        preset.canFloat = floats ? 1 : 0;
        PhysObj *obj =
            Phys_ObjCreate(0, Vec3{}, &preset, origin, kIdentity, Phys_CreateBoxGeom(half, centre, 0, 21, 0), -1);
        if (obj)
            made.push_back(obj);
        return obj;
    }

    static void ClearAccumulators(VT_Body *body)
    {
        for (int i = 0; i < 4; ++i)
            body->force[i] = body->torque[i] = 0.0f;
    }

    static float Z(const PhysObj *obj) { return obj->body->transform[3][2]; }

    // Real frames: the clock, the objects' pre-step and the library's step.
    static void RunUntil(int time)
    {
        while (physTime < time)
            Phys_RunToTime(physTime + kFrameMsec);
    }
    static void Run(int msec) { RunUntil(physTime + msec); }

    // A pool of water brush 256 deep whose surface is at height 0; the
    // renderer has no water here.
    void LoadPool()
    {
        mapwriter::WorldLayout layout;
        layout.materials = {{"water", 0, PHYS_CONTENTS_WATER}};
        layout.brushes.push_back(cmtest::Box(-512, -512, -256, 512, 512, 0, 0));
        Load(layout);
        ASSERT_TRUE(CM_PointContents(Vec3{0.0f, 0.0f, -1.0f}, 0) & PHYS_CONTENTS_WATER);
    }

    std::vector<PhysObj *> made;
};

TEST_F(BuoyancyTest, CrateSettlesWhereItsLiftMeetsItsWeightAndDriftsWithTheSurface)
{
    // Eight corner samples of 110 each against a weight of 800: the bottom
    // four submerged and the top four 1.82 units above the water give
    // 440 + 440 x (0.5 + 0.5 x (5 - 1.82) x 0.2) = 800.
    R_GetStandInWater()->height = 0.0f;
    PhysObj *crate = Crate(8, 8, 8, Vec3{0.0f, 0.0f, 30.0f});
    ASSERT_NE(nullptr, crate);
    EXPECT_EQ(880, crate->floatForce);
    Run(10000);
    EXPECT_NEAR(1.818f - 8.0f, Z(crate), 0.2f);
    EXPECT_NEAR(0.0f, crate->body->linearVelocity[2], 1.0f);
    EXPECT_EQ(PHYS_WATER_STATE_MAX, crate->waterState);
    EXPECT_TRUE(crate->body->flags & VT_BODY_KEEP_AWAKE);
    EXPECT_NEAR(1.0f, crate->body->transform[2][2], 1e-3f) << "stays upright";

    // The surface moving along x carries it along x alone.
    R_GetStandInWater()->motion = Vec3{30.0f, 0.0f, 0.0f};
    Run(1000);
    EXPECT_GT(crate->body->transform[3][0], 100.0f);
    EXPECT_GT(crate->body->linearVelocity[0], 200.0f);
    EXPECT_NEAR(0.0f, crate->body->transform[3][1], 0.5f);
    EXPECT_NEAR(1.818f - 8.0f, Z(crate), 1.0f);
}

TEST_F(BuoyancyTest, LiftFadesOnceTheFloatTimeHasPassedAndTheCrateSinks)
{
    Dvar_SetInt(phys_maxFloatTime, 2000, DVAR_SOURCE_INTERNAL);
    Dvar_SetInt(phys_floatTimeVariance, 1000, DVAR_SOURCE_INTERNAL);
    R_GetStandInWater()->height = 0.0f;
    PhysObj *crate = Crate(8, 8, 8, Vec3{0.0f, 0.0f, -6.0f});
    ASSERT_NE(nullptr, crate);

    // The first floating frame draws the float start (up to the variance
    // before now) and then the first ripple time.
    Com_RandomSeed(777);
    const int r1 = Com_RandomInt(), r2 = Com_RandomInt();
    Com_RandomSeed(777);
    const int now = physTime;
    Phys_ObjBuoyancy(crate, crate->body, 0.016f);
    EXPECT_EQ(now - 1000 + ((1000 * r1) >> 15), crate->floatStartTime);
    EXPECT_EQ(now + 3000 + ((2000 * r2) >> 15), crate->nextRippleTime);
    const int fadeStart = crate->floatStartTime + 2000;

    // Afloat until the fade starts, between 1 and 2 seconds from now.
    RunUntil(fadeStart - kFrameMsec);
    EXPECT_GT(Z(crate), -12.0f);
    EXPECT_EQ(PHYS_WATER_STATE_MAX, crate->waterState);

    // Half way through the fade it rides lower; five seconds in it may rest.
    RunUntil(fadeStart + 5000 + kFrameMsec);
    EXPECT_LT(Z(crate), -12.0f);
    EXPECT_FALSE(crate->body->flags & VT_BODY_KEEP_AWAKE);
    EXPECT_EQ(PHYS_WATER_STATE_MAX, crate->waterState);

    // Ten seconds in the lift is gone: it counts out of the water and sinks.
    RunUntil(fadeStart + 10000);
    Run(10 * kFrameMsec);
    EXPECT_EQ(0, crate->waterState);
    Run(1000);
    EXPECT_LT(Z(crate), -150.0f);
    EXPECT_LT(crate->body->linearVelocity[2], -100.0f);
}

TEST_F(BuoyancyTest, LiftFadesOverTenSecondsAndTheBodyMayRestHalfWay)
{
    Dvar_SetInt(phys_maxFloatTime, 2000, DVAR_SOURCE_INTERNAL);
    R_GetStandInWater()->height = 100.0f;
    const float dt = 0.05f;
    // Milliseconds since the fade started, the lift left, and whether it
    // still floats.
    struct Case
    {
        int sinceFade;
        float fade;
        bool floating;
        bool keepAwake;
    } cases[] = {
        {-1, 1.0f, true, true},      {0, 1.0f, true, true},       {2500, 0.75f, true, true},
        {4999, 0.5001f, true, true}, {5000, 0.5f, true, false},   {9999, 0.0001f, true, false},
        {10000, 0.0f, false, false}, {25000, 0.0f, false, false},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.sinceFade);
        PhysObj *crate = Crate(8, 8, 8, Vec3{0.0f, 0.0f, 0.0f});
        ASSERT_NE(nullptr, crate);
        crate->floatStartTime = physTime - 2000 - c.sinceFade;
        crate->waterState = 5;
        ClearAccumulators(crate->body);
        Phys_ObjBuoyancy(crate, crate->body, dt);
        EXPECT_NEAR(c.fade * 880.0f * kMass * dt, crate->body->force[2], 1e-3f);
        EXPECT_EQ(c.floating ? 6 : 4, crate->waterState);
        EXPECT_EQ(c.keepAwake, (crate->body->flags & VT_BODY_KEEP_AWAKE) != 0);
        Phys_ObjDestroy(0, crate);
        made.pop_back();
    }
}

TEST_F(BuoyancyTest, OutOfViewAFloatingCrateHoversDampedAndKeepsItsWaterState)
{
    RStandInWater *water = R_GetStandInWater();
    water->height = 0.0f;
    // Unseen but not yet afloat: it falls like anything else.
    water->boxOutsideView = true;
    PhysObj *crate = Crate(8, 8, 8, Vec3{0.0f, 0.0f, 40.0f});
    ASSERT_NE(nullptr, crate);
    Run(5 * kFrameMsec);
    EXPECT_EQ(-800.0f, crate->body->gravityReference[2]);
    EXPECT_LT(Z(crate), 39.0f);
    EXPECT_EQ(0, crate->waterState);

    water->boxOutsideView = false;
    Run(1000);
    ASSERT_EQ(PHYS_WATER_STATE_MAX, crate->waterState);

    water->boxOutsideView = true;
    water->height = -1000.0f;   // not even sampled while unseen
    crate->body->linearVelocity[0] = 50.0f;
    crate->body->linearVelocity[2] = 30.0f;
    crate->body->angularVelocity[2] = 2.0f;
    const float z = Z(crate);

    // One pre-step: gravity off, damping of ten times the mass and inertia.
    ClearAccumulators(crate->body);
    const float inertiaZ = 1.0f / crate->body->invInertia[2];
    Phys_ObjBuoyancy(crate, crate->body, 0.02f);
    EXPECT_EQ(0.0f, crate->body->gravityReference[2]);
    EXPECT_NEAR(-10.0f * kMass * 50.0f * 0.02f, crate->body->force[0], 1e-3f);
    EXPECT_NEAR(-10.0f * kMass * 30.0f * 0.02f, crate->body->force[2], 1e-3f);
    EXPECT_NEAR(-10.0f * 0.02f * inertiaZ * 2.0f, crate->body->torque[2], 0.05f);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(water->lastViewMins[i] + 8.0f, water->lastViewMaxs[i] - 8.0f, 0.1f) << "its own bounds";

    Run(1000);
    EXPECT_EQ(PHYS_WATER_STATE_MAX, crate->waterState);
    EXPECT_NEAR(z, Z(crate), 5.0f);
    EXPECT_LT(fabsf(crate->body->linearVelocity[0]), 1.0f);
    EXPECT_LT(fabsf(crate->body->linearVelocity[2]), 1.0f);

    // Seen again, gravity is back.
    water->boxOutsideView = false;
    Run(kFrameMsec);
    EXPECT_EQ(-800.0f, crate->body->gravityReference[2]);
}

TEST_F(BuoyancyTest, LiftSamplesOverTheShape)
{
    // The water's height relative to the crate's bottom, and the share of the
    // whole lift that the samples give: a sample under the water gets all of
    // its share, one above it 0.5 + 0.5 x max(0, (5 - height above) x 0.2).
    struct Case
    {
        const char *what;
        float half;
        float waterAboveBottom;
        bool nearPlayer;
        bool fast;
        float share;
    } cases[] = {
        {"submerged", 8, 20, false, false, 1.0f},
        {"top at the surface", 8, 16, false, false, 1.0f},
        {"top 3 above", 8, 13, false, false, (1.0f + 0.7f) / 2},
        {"top 10 above", 8, 6, false, false, (1.0f + 0.5f) / 2},
        // Shorter than the spacing: both ends of every axis are sampled.
        {"bottom 3 above, top 19", 8, -3, false, false, (0.7f + 0.5f) / 2},
        {"bottom 5 above: out of the water", 8, -5, false, false, 0.0f},
        // 1000 across at spacing 400: 3 x 3 x 3, of which 9 under water;
        // the fast mode takes the 8 corners.
        {"large", 500, 1, false, false, (9 + 18 * 0.5f) / 27},
        {"large, fast", 500, 1, false, true, (4 + 4 * 0.5f) / 8},
        // Near a player the spacing is 20: 60 across gives 4 per axis.
        {"near a player", 30, 1, true, false, (16 + 48 * 0.5f) / 64},
        {"far from players", 30, 1, false, false, (4 + 4 * 0.5f) / 8},
    };
    const float dt = 0.05f;
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        Dvar_SetBool(phys_buoyancyFastComputation, c.fast);
        PhysObj *crate = Crate(c.half, c.half, c.half, Vec3{100.0f, 50.0f, 0.0f});
        ASSERT_NE(nullptr, crate);
        crate->impactFlags = c.nearPlayer ? 1 : 0;
        R_GetStandInWater()->height = -c.half + c.waterAboveBottom;
        ClearAccumulators(crate->body);
        Phys_ObjBuoyancy(crate, crate->body, dt);
        EXPECT_NEAR(c.share * 880.0f * kMass * dt, crate->body->force[2], 1e-2f);
        EXPECT_NEAR(0.0f, crate->body->force[0], 1e-3f);
        EXPECT_NEAR(0.0f, crate->body->torque[0], 0.5f) << "samples placed evenly";
        EXPECT_NEAR(0.0f, crate->body->torque[1], 0.5f);
        EXPECT_EQ(c.share > 0.0f ? 1 : 0, crate->waterState);
        Phys_ObjDestroy(0, crate);
        made.pop_back();
    }
}

TEST_F(BuoyancyTest, EachSampleMeetsTheWaterAtTheCornerOfItsQuadrant)
{
    // The surface rises by 8 across the crate: the corners of the low side
    // see the top samples 6 above the water (half their share), those of the
    // high side see them 2 below it. The stronger side turns the crate.
    const float dt = 0.05f;
    const float share = 110.0f * kMass * dt;
    struct Case
    {
        float slopeX, slopeY;
        float torqueX, torqueY;
    } cases[] = {
        {0.5f, 0.0f, 0.0f, -8 * share},
        {0.0f, 0.5f, 8 * share, 0.0f},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(testing::Message() << "slope " << c.slopeX << " " << c.slopeY);
        RStandInWater *water = R_GetStandInWater();
        water->height = 6.0f;
        water->slope[0] = c.slopeX;
        water->slope[1] = c.slopeY;
        PhysObj *crate = Crate(8, 8, 8, Vec3{0.0f, 0.0f, 0.0f});
        ASSERT_NE(nullptr, crate);
        ClearAccumulators(crate->body);
        Phys_ObjBuoyancy(crate, crate->body, dt);
        EXPECT_NEAR(7 * share, crate->body->force[2], 1e-3f);
        EXPECT_NEAR(c.torqueX, crate->body->torque[0], 1e-2f);
        EXPECT_NEAR(c.torqueY, crate->body->torque[1], 1e-2f);
        Phys_ObjDestroy(0, crate);
        made.pop_back();
    }
}

TEST_F(BuoyancyTest, CapsulesRippleFiveToTenTimesLessOften)
{
    const float centre[3] = {0.0f, 0.0f, 0.0f};
    PhysPreset preset = {};
    preset.mass = kMass;
    preset.canFloat = 1;
    PhysObj *bone = Phys_ObjCreate(0, Vec3{}, &preset, Vec3{0.0f, 0.0f, 0.0f}, kIdentity,
                                   Phys_CreateAxialCapsuleGeom(centre, 2, 10.0f, 10.0f, 0), -1);
    ASSERT_NE(nullptr, bone);
    made.push_back(bone);
    R_GetStandInWater()->height = 0.0f;

    // The first floating frame: the float start, then the ripple delay times
    // 5 + 5 r / 32768.
    Com_RandomSeed(99);
    const int r[5] = {Com_RandomInt(), Com_RandomInt(), Com_RandomInt(), Com_RandomInt(), Com_RandomInt()};
    Com_RandomSeed(99);
    int now = physTime;
    Phys_ObjBuoyancy(bone, bone->body, 0.016f);
    EXPECT_EQ(now + (3000 + ((2000 * r[1]) >> 15)) * (5 + ((5 * r[2]) >> 15)), bone->nextRippleTime);
    EXPECT_EQ(0, CG_GetStandInEffects()->playCount);

    // Later ripples: ten times the delay.
    now = physTime = bone->nextRippleTime + 1;
    Phys_ObjBuoyancy(bone, bone->body, 0.016f);
    EXPECT_EQ(1, CG_GetStandInEffects()->playCount);
    EXPECT_EQ(now + (3000 + ((2000 * r[3]) >> 15)) * 10, bone->nextRippleTime);
}

TEST_F(BuoyancyTest, DragAndSurfacePushNeedSamplesButNoLift)
{
    RStandInWater *water = R_GetStandInWater();
    water->height = 100.0f;
    const float dt = 0.05f;
    struct Case
    {
        const char *what;
        float hz;   // half height of the crate
        int floatForce;
        Vec3 motion;
        Vec3 normal;
        Vec3 force;   // per unit of mass and time
    } cases[] = {
        // A flat object has no samples: no lift, no drag, no push.
        {"flat", 0, 880, {3, 0, 0}, {0, 0, 1}, {0, 0, 0}},
        // Drag -1 x velocity (twice on z) and 20 x the surface motion.
        {"no lift", 8, 0, {3, 0, 0}, {0, 0, 1}, {-10 + 60, 0, 5 + 5}},
        // The surface tilted against its motion on both axes pushes down
        // its slope, at most 100.
        {"tilted", 8, 0, {3, 3, 0}, {-0.6f, -0.6f, 0.52915f}, {-10 + 60 - 70.7107f, 60 - 70.7107f, 10}},
        // Tilted against its motion on one axis only: no slope push.
        {"tilted on x alone", 8, 0, {3, 3, 0}, {-0.6f, 0.6f, 0.52915f}, {-10 + 60, 60, 10}},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        water->motion = c.motion;
        water->normal = c.normal;
        PhysObj *crate = Crate(8, 8, c.hz, Vec3{0.0f, 0.0f, 0.0f});
        ASSERT_NE(nullptr, crate);
        crate->floatForce = c.floatForce;
        crate->body->linearVelocity[0] = 10.0f;
        crate->body->linearVelocity[2] = -5.0f;
        crate->body->angularVelocity[1] = 1.0f;
        ClearAccumulators(crate->body);
        Phys_ObjBuoyancy(crate, crate->body, dt);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(c.force[i] * kMass * dt, crate->body->force[i], 1e-3f) << i;
        const float angular = c.hz > 0.0f ? -2.0f * dt / crate->body->invInertia[1] : 0.0f;
        EXPECT_NEAR(angular, crate->body->torque[1], 1e-3f);
        Phys_ObjDestroy(0, crate);
        made.pop_back();
    }
}

TEST_F(BuoyancyTest, EntrySplashGrowsWithSizeAboveSpeed100)
{
    struct Case
    {
        float speed;
        Vec3 half;
        float plopSize;   // 0: neither ripple nor plop
    } cases[] = {
        {150, {8, 8, 8}, 25},                               // size 48
        {90, {8, 8, 8}, 0},      {150, {10, 10, 10}, 25},   // size 60
        {150, {10, 10, 12}, 50},                            // size 64
        {150, {15, 15, 15}, 50},                            // size 90
        {150, {16, 16, 16}, 75},                            // size 96
    };
    RStandInWater *water = R_GetStandInWater();
    for (const Case &c : cases)
    {
        SCOPED_TRACE(testing::Message() << "speed " << c.speed << " size " << 2 * (c.half.x + c.half.y + c.half.z));
        R_ResetStandInWater();
        CG_ResetStandInEffects();
        water->height = 10.0f;
        PhysObj *crate = Crate(c.half.x, c.half.y, c.half.z, Vec3{40.0f, -20.0f, 5.0f});
        ASSERT_NE(nullptr, crate);
        crate->body->linearVelocity[2] = -c.speed;
        // Through the object pre-step.
        Phys_ObjPreStep(crate, 0.016f);
        EXPECT_EQ(1, crate->waterState);
        const CgStandInEffects *played = CG_GetStandInEffects();
        if (c.plopSize == 0.0f)
        {
            EXPECT_EQ(0, played->playCount);
            EXPECT_EQ(0, water->plopCount);
        }
        else
        {
            ASSERT_EQ(1, played->playCount);
            EXPECT_EQ("impacts/fx_water_object_ripple", EffectName(played->played[0]));
            EXPECT_FLOAT_EQ(40.0f, played->played[0].point.x);
            EXPECT_FLOAT_EQ(-20.0f, played->played[0].point.y);
            EXPECT_FLOAT_EQ(10.0f, played->played[0].point.z) << "lifted to the water";
            ASSERT_EQ(1, water->plopCount);
            EXPECT_FLOAT_EQ(5.0f, water->plops[0].point.z) << "at the object";
            EXPECT_FLOAT_EQ(c.plopSize, water->plops[0].size);
            EXPECT_FLOAT_EQ(12.5f, water->plops[0].strength);
        }
        // Afloat it ripples again only once its ripple time has passed.
        const int before = played->playCount;
        Phys_ObjPreStep(crate, 0.016f);
        EXPECT_EQ(before, played->playCount);
        physTime = crate->nextRippleTime + 1;
        Phys_ObjPreStep(crate, 0.016f);
        ASSERT_EQ(before + 1, played->playCount);
        EXPECT_EQ("impacts/fx_water_object_ripple", EffectName(played->played[before]));
        EXPECT_GE(crate->nextRippleTime, physTime + 3000);
        EXPECT_LT(crate->nextRippleTime, physTime + 5000);
        physTime = 1000;
        Phys_ObjDestroy(0, crate);
        made.pop_back();
    }
}

TEST_F(BuoyancyTest, KinematicBodySplashesOnlyAsItEnters)
{
    struct Case
    {
        float speed;
        const char *effect;   // null: nothing
        bool plop;
    } cases[] = {
        {250, "impacts/fx_water_hit_md", false},
        {350, "bio/player/fx_water_hit_player_bubbles", true},
        {150, nullptr, false},
    };
    RStandInWater *water = R_GetStandInWater();
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.speed);
        R_ResetStandInWater();
        CG_ResetStandInEffects();
        // The capsule's bottom is 25 above the object's origin.
        PhysObj *body = Phys_ObjCreateKinematic(Vec3{0.0f, 0.0f, 0.0f}, -1);
        ASSERT_NE(nullptr, body);
        made.push_back(body);
        water->height = 30.0f;
        body->body->linearVelocity[2] = -c.speed;
        Phys_ObjPreStep(body, 0.016f);
        EXPECT_EQ(1, body->waterState);
        const CgStandInEffects *played = CG_GetStandInEffects();
        if (!c.effect)
            EXPECT_EQ(0, played->playCount);
        else
        {
            ASSERT_EQ(1, played->playCount);
            EXPECT_EQ(c.effect, EffectName(played->played[0]));
            EXPECT_FLOAT_EQ(30.0f, played->played[0].point.z);
        }
        ASSERT_EQ(c.plop ? 1 : 0, water->plopCount);
        if (c.plop)
        {
            EXPECT_FLOAT_EQ(75.0f, water->plops[0].size);
            EXPECT_FLOAT_EQ(62.5f, water->plops[0].strength);
        }
        // Already in: no more splashes; out again, the count falls.
        Phys_ObjPreStep(body, 0.016f);
        EXPECT_EQ(2, body->waterState);
        EXPECT_EQ(c.effect ? 1 : 0, played->playCount);
        water->height = R_NO_WATER_HEIGHT;
        Phys_ObjPreStep(body, 0.016f);
        EXPECT_EQ(1, body->waterState);
        Phys_ObjDestroy(0, body);
        made.pop_back();
    }
}

TEST_F(BuoyancyTest, WaterBrushesOfAMapHoldACrateUpAndItFloats)
{
    LoadPool();

    PhysObj *crate = Crate(8, 8, 8, Vec3{0.0f, 0.0f, 40.0f});
    ASSERT_NE(nullptr, crate);
    // It falls 32 units and meets the water at about 226 units a second.
    for (int frame = 0; frame < 100 && crate->waterState == 0; ++frame)
        Run(kFrameMsec);
    EXPECT_EQ(1, crate->waterState) << "held up by brushes, it counts as floating";
    const CgStandInEffects *played = CG_GetStandInEffects();
    ASSERT_EQ(1, played->playCount);
    EXPECT_EQ("impacts/fx_water_object_ripple", EffectName(played->played[0]));
    EXPECT_NEAR(0.0f, played->played[0].point.z, 0.5f) << "at the brushes' surface";
    RStandInWater *water = R_GetStandInWater();
    ASSERT_EQ(1, water->plopCount);
    EXPECT_FLOAT_EQ(25.0f, water->plops[0].size);

    // The lift of the submerged samples holds it with its top near the
    // surface.
    Run(6000);
    EXPECT_NEAR(-8.0f, Z(crate), 3.0f);
    EXPECT_EQ(PHYS_WATER_STATE_MAX, crate->waterState);
    EXPECT_TRUE(crate->body->flags & VT_BODY_KEEP_AWAKE);
    EXPECT_NE(-1, crate->floatStartTime);
}

TEST_F(BuoyancyTest, WaterBrushesAlsoTakeKinematicBodiesAndVehicles)
{
    LoadPool();
    // A kinematic body whose bottom has just gone under the brushes' surface.
    PhysObj *body = Phys_ObjCreateKinematic(Vec3{0.0f, 0.0f, -30.0f}, -1);
    ASSERT_NE(nullptr, body);
    made.push_back(body);
    body->body->linearVelocity[2] = -250.0f;
    Phys_ObjPreStep(body, 0.016f);
    EXPECT_EQ(1, body->waterState);
    const CgStandInEffects *played = CG_GetStandInEffects();
    ASSERT_EQ(1, played->playCount);
    EXPECT_EQ("impacts/fx_water_hit_md", EffectName(played->played[0]));
    EXPECT_NEAR(0.0f, played->played[0].point.z, 0.5f);
    // One that is wholly under at once splashes no lower than its top.
    PhysObj *deep = Phys_ObjCreateKinematic(Vec3{200.0f, 0.0f, -100.0f}, -1);
    ASSERT_NE(nullptr, deep);
    made.push_back(deep);
    deep->body->linearVelocity[2] = -250.0f;
    Phys_ObjPreStep(deep, 0.016f);
    ASSERT_EQ(2, played->playCount);
    EXPECT_FLOAT_EQ(-100.0f + 65.0f, played->played[1].point.z);

    // A vehicle under the brushes' surface: every sample is in the water.
    const PhysVehicleWaterDef def = {400.0f, 50.0f, 30.0f, 60.0f, -40.0f};
    PhysObj *boat = Crate(20, 20, 8, Vec3{100.0f, 0.0f, -20.0f});
    ASSERT_NE(nullptr, boat);
    PhysVehicleWater vehicle = {&def, 0.0f, 1.0f, 0.0f, {-20, -20, -8}, {20, 20, 8}};
    const WaterViewOf view(&vehicle);
    boat->vehicle = &vehicle;
    ClearAccumulators(boat->body);
    const float dt = 0.05f;
    Phys_ObjPreStep(boat, dt);
    EXPECT_EQ(1, boat->waterState);
    EXPECT_NEAR(880.0f * kMass * dt, boat->body->force[2], 1e-3f);
    EXPECT_NEAR(50.0f, boat->body->force[0], 1e-3f);
    boat->vehicle = nullptr;
}

TEST_F(BuoyancyTest, VehicleAfloatIsDrivenForwardAndTurnedByACouple)
{
    const PhysVehicleWaterDef def = {400.0f, 50.0f, 30.0f, 60.0f, -40.0f};
    struct Case
    {
        const char *what;
        float yaw;   // degrees
        float speed;
        float waterHeight;
        float forward;      // expected force along the body's forward axis
        float turnTorque;   // expected torque about z
        int waterState;
        float liftShare;   // of the whole lift
    } cases[] = {
        // k = 1: throttle 0.8 x 50; couple (60 - (-40)) x 30 x 0.8 x 0.5 x 0.5.
        {"at rest", 0, 0, 100, 40, 600, 1, 1.0f},
        {"turned", 90, 0, 100, 40, 600, 1, 1.0f},
        // Half the top speed: k = 0.5 (reversing counts the same).
        {"half speed", 0, -200, 100, 20, 300, 1, 1.0f},
        {"top speed", 0, 400, 100, 0, 0, 1, 1.0f},
        // 3 x 3 samples at the bottom under water, 3 x 3 at the top 8 above
        // it: 0.5 + 0.5 x (20 - 8) x 0.05.
        {"half under", 0, 0, 0, 40, 600, 1, (1.0f + 0.8f) / 2},
        // Bottom 19 above the water: lifted a little, but not afloat.
        {"just above", 0, 0, -27, 0, 0, 0, (0.525f + 0.5f) / 2},
        {"out of the water", 0, 0, -28, 0, 0, 0, 0.0f},
    };
    const float dt = 0.05f;
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        PhysObj *boat = Crate(20, 20, 8, Vec3{0.0f, 0.0f, 0.0f});
        ASSERT_NE(nullptr, boat);
        const float a = c.yaw * 3.14159265f / 180.0f;
        Phys_ObjSetPose(Quat{0.0f, 0.0f, sinf(a / 2), cosf(a / 2)}, boat, Vec3{0.0f, 0.0f, 0.0f});
        PhysVehicleWater vehicle = {&def, c.speed, 0.8f, 0.5f, {-20, -20, -8}, {20, 20, 8}};
        const WaterViewOf view(&vehicle);
        boat->vehicle = &vehicle;
        R_GetStandInWater()->height = c.waterHeight;
        ClearAccumulators(boat->body);
        // Through the object pre-step, with the record's buoyancy box.
        Phys_ObjPreStep(boat, dt);
        const float *f = boat->body->force;
        const float *forward = boat->body->transform[0];
        EXPECT_NEAR(c.forward, f[0] * forward[0] + f[1] * forward[1], 1e-3f);
        EXPECT_NEAR(c.turnTorque, boat->body->torque[2], 1e-2f);
        EXPECT_NEAR(c.liftShare * 880.0f * kMass * dt, f[2], 1e-3f);
        EXPECT_EQ(c.waterState, boat->waterState);
        boat->vehicle = nullptr;
        Phys_ObjDestroy(0, boat);
        made.pop_back();
    }
}

TEST(PhysMat44Test, InverseRotateVectorDotsTheRows)
{
    VT_Transform m = {{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {5, 6, 7, 1}};
    float v[3] = {2, 3, 4};
    PhysMat44_InverseRotateVector(v, m, v);
    EXPECT_FLOAT_EQ(3.0f, v[0]);
    EXPECT_FLOAT_EQ(-2.0f, v[1]);
    EXPECT_FLOAT_EQ(4.0f, v[2]);
}
}   // namespace
