// Path following driven from C: the speed modes, the steps a think covers,
// the notifies and the smoothed angles; and the wheels' steering angle.
#include "tests/vehicles/veh_nodes_fixture.h"
#include "tests/vehicles/veh_ground_fixture.h"

#include <float.h>
#include <math.h>
#include <string.h>

#include <random>

#include "tests/support/test_random.h"

namespace
{
using namespace vehground;
using vehnodes::NodeKeys;

class VehiclePathFollowTest : public vehnodes::NodeTest
{
protected:
    void SetUp() override
    {
        vehnodes::NodeTest::SetUp();
        Scr_CreateConstStrings();
        InstallRecorders();
        ent = MakeVehicle(VEH_HELICOPTER);   // no terrain to follow
        veh = ent->vehicle;
    }
    void TearDown() override
    {
        VEH_ResetGroundHooks();
        VEH_ClearVehicles();
        memset(&g_entities[kVehicleEnt], 0, sizeof(GameEntity));
        vehnodes::NodeTest::TearDown();
    }
    // The straight path a -> b -> c (0, 100, 200 on x, 352 units/s), the
    // vehicle at a.
    void Attach(std::vector<NodeKeys> nodes = vehnodes::StraightPath())
    {
        ASSERT_TRUE(vehnodes::SpawnPath(nodes));
        VEH_InitPathPos(&veh->pathPos, 0);
        veh->flags = VEH_FLAG_FOLLOW_PATH;
        veh->origin = veh->pathPos.position;
    }
    void Think()
    {
        VEH_SaveMoveState(ent);
        VEH_FollowPath(ent);
    }
    GameEntity *ent = nullptr;
    Vehicle *veh = nullptr;
};

const float kPathSpeed = 20.0f * VEH_MPH_TO_UNITS;

TEST_F(VehiclePathFollowTest, SpeedModesApproachTheirTargetAndLandOnItExactly)
{
    Attach();
    struct Case
    {
        int mode;
        float start, goal, accel;
        int thinks;
        float expect;
        int modeAfter;
    } cases[] = {
        {0, 0.0f, 0.0f, 0.0f, 1, kPathSpeed, 0},      // the path's own speed at once
        {1, 0.0f, 100.0f, 300.0f, 1, 15.0f, 1},       // 15 units/s a step
        {1, 0.0f, 100.0f, 300.0f, 7, 100.0f, 1},      // 6 x 15 = 90, then exactly 100
        {1, 100.0f, 0.0f, 300.0f, 7, 0.0f, 1},        // down as well
        {2, 340.0f, 0.0f, 200.0f, 2, kPathSpeed, 0},  // 350, then exactly 352, and the mode ends
        {2, 0.0f, 0.0f, 1000.0f, 3, 150.0f, 2},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.mode * 1000 + c.thinks);
        VEH_InitPathPos(&veh->pathPos, 0);
        veh->speedMode = c.mode;
        veh->speed = c.start;
        veh->goalSpeed = c.goal;
        veh->accelRate = c.accel;
        veh->pathStep = 0.0f;
        for (int i = 0; i < c.thinks; ++i)
            Think();
        EXPECT_EQ(c.expect, veh->speed);
        EXPECT_EQ(c.modeAfter, veh->speedMode);
        EXPECT_EQ(c.expect, veh->localVelocity.x);
    }
}

TEST_F(VehiclePathFollowTest, APathSpeedOfZeroLeavesTheStepAndSmoothsTheAnglesAtSixFourSix)
{
    Attach();
    veh->pathPos.speed = 0.0f;
    veh->pathPos.angles = Vec3{10.0f, 20.0f, 30.0f};
    veh->speedMode = 1;
    veh->goalSpeed = 500.0f;
    veh->accelRate = 1000.0f;
    veh->origin = veh->angles = Vec3{0, 0, 0};
    Think();
    EXPECT_EQ(0.0f, veh->pathStep);
    EXPECT_EQ(0.0f, veh->origin.x);
    EXPECT_EQ(0, veh->pathPos.node);
    EXPECT_FLOAT_EQ(DiffTrackAngle(10.0f, 0.0f, 6.0f, 0.05f), veh->angles.x);
    EXPECT_FLOAT_EQ(DiffTrackAngle(20.0f, 0.0f, 4.0f, 0.05f), veh->angles.y);
    EXPECT_FLOAT_EQ(DiffTrackAngle(30.0f, 0.0f, 6.0f, 0.05f), veh->angles.z);
    EXPECT_NE(veh->angles.x, veh->angles.y / 2.0f);
    EXPECT_FLOAT_EQ(veh->angles.y * 20.0f, veh->angularVelocity.y);
}

TEST_F(VehiclePathFollowTest, AFractionOfAStepPlacesTheVehicleBetweenTheStepAndTheNext)
{
    Attach();
    veh->speedMode = 1;
    veh->speed = veh->goalSpeed = kPathSpeed * 1.5f;
    VehiclePathPos after = veh->pathPos;
    VEH_StepPathPos(&after, -1);
    VehiclePathPos next = after;
    VEH_StepPathPos(&next, -1);
    Think();
    EXPECT_FLOAT_EQ(0.5f, veh->pathStep);
    EXPECT_FLOAT_EQ(after.position.x, veh->pathPos.position.x);
    EXPECT_FLOAT_EQ((after.position.x + next.position.x) * 0.5f, veh->origin.x);
    EXPECT_FLOAT_EQ(veh->origin.x * 20.0f, veh->velocity.x);
}

TEST_F(VehiclePathFollowTest, SeveralStepsPastTheWaitNodeNotifyItOnce)
{
    Attach();
    veh->waitNode = 1;   // "b" at x 100
    veh->speedMode = 1;
    veh->speed = veh->goalSpeed = kPathSpeed * 3.0f;   // three steps of 17.6 a think
    Think();   // to about 53
    EXPECT_EQ(0, Count("reached_wait_node"));
    Think();   // the third step passes b
    EXPECT_EQ(1, veh->pathPos.node);
    EXPECT_EQ(1, Count("reached_wait_node"));
    ASSERT_FALSE(g_events.empty());
    EXPECT_EQ(kVehicleEnt, g_events[0].ent);
    Think();   // three steps, each from b's segment: one notify
    EXPECT_EQ(2, Count("reached_wait_node"));
    // No wait node: nothing.
    veh->waitNode = -1;
    Think();
    EXPECT_EQ(2, Count("reached_wait_node"));
}

TEST_F(VehiclePathFollowTest, TheEndOfThePathStopsTheVehicleAndNotifiesOnce)
{
    Attach();
    veh->speedMode = 1;
    veh->speed = veh->goalSpeed = kPathSpeed * 4.0f;
    for (int i = 0; i < 20 && !veh->pathPos.atEnd; ++i)
        Think();
    ASSERT_TRUE(veh->pathPos.atEnd);
    EXPECT_EQ(0.0f, veh->speed);
    EXPECT_EQ(1, Count("reached_end_node"));
    Think();
    Think();
    EXPECT_EQ(1, Count("reached_end_node"));
    EXPECT_EQ(0.0f, veh->speed);
}

TEST_F(VehiclePathFollowTest, TheWaitSpeedIsReachedBetweenTheOldAndNewSpeedEndsIncluded)
{
    Attach();
    struct Case
    {
        float from, to, wait;
        bool notified;
    } cases[] = {
        {0.0f, 15.0f, 15.0f, true}, {0.0f, 15.0f, 0.0f, true}, {0.0f, 15.0f, 7.0f, true},
        {0.0f, 15.0f, 15.5f, false}, {30.0f, 15.0f, 20.0f, true}, {30.0f, 15.0f, 15.0f, true},
        {30.0f, 15.0f, 10.0f, false}, {0.0f, 15.0f, -1.0f, false},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(std::to_string(c.from) + " " + std::to_string(c.wait));
        VEH_InitPathPos(&veh->pathPos, 0);
        veh->speedMode = 1;
        veh->speed = c.from;
        veh->goalSpeed = c.to;
        veh->accelRate = 300.0f;
        veh->waitSpeed = c.wait;
        g_events.clear();
        Think();
        EXPECT_EQ(c.to, veh->speed);
        EXPECT_EQ(c.notified ? 1 : 0, Count("reached_wait_speed"));
    }
}

TEST_F(VehiclePathFollowTest, AVehicleOnNoNodeStaysPut)
{
    veh->flags = VEH_FLAG_FOLLOW_PATH;
    veh->origin = Vec3{5, 6, 7};
    veh->speed = 3.0f;
    Think();
    EXPECT_EQ(5.0f, veh->origin.x);
    EXPECT_EQ(3.0f, veh->speed);
    EXPECT_TRUE(g_events.empty());
}

// A tiny path speed against a fast vehicle is a bounded number of steps.
TEST_F(VehiclePathFollowTest, AHugeStepCountEndsWithinTheThink)
{
    Attach();
    veh->pathPos.speed = 1e-30f;
    veh->speedMode = 1;
    veh->speed = veh->goalSpeed = 1000.0f;
    Think();
    EXPECT_GE(veh->pathStep, 0.0f);
    EXPECT_LT(veh->pathStep, 1.0f);
}

class VehicleSteeringTest : public ::testing::Test
{
protected:
    void SetUp() override { ent = MakeVehicle(VEH_WHEELS4); }
    void TearDown() override
    {
        VEH_ClearVehicles();
        memset(&g_entities[kVehicleEnt], 0, sizeof(GameEntity));
    }
    GameEntity *ent = nullptr;
};

TEST_F(VehicleSteeringTest, TenTimesTheTurnBackwardsNegatedAndAtMost45)
{
    struct Case
    {
        int steerWheels;
        float fromYaw, toYaw, velocityX;
        float expect;
    } cases[] = {
        {1, 0.0f, 2.0f, 100.0f, 20.0f},     // forwards to the left
        {1, 0.0f, -2.0f, -100.0f, 20.0f},   // reversing with the wheels to the left
        {1, 0.0f, 2.0f, -100.0f, -20.0f},
        {1, 0.0f, 5.0f, 100.0f, 45.0f},     // 50 saturates
        {1, 0.0f, -5.0f, 100.0f, -45.0f},
        {1, 179.0f, -179.0f, 100.0f, 20.0f},   // across the wrap
        {1, 0.0f, 2.0f, 0.0f, 20.0f},
        {0, 0.0f, 2.0f, 100.0f, 0.0f},
    };
    Vehicle *veh = ent->vehicle;
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.toYaw);
        veh_infoTable.infos[0].steerWheels = c.steerWheels;
        veh->prevAngles = Vec3{0, c.fromYaw, 0};
        veh->angles = Vec3{0, c.toYaw, 0};
        // Velocity along the new heading.
        const float yaw = c.toYaw * 3.14159265f / 180.0f;
        veh->velocity = Vec3{cosf(yaw) * c.velocityX, sinf(yaw) * c.velocityX, 0};
        ent->s.lerp.u.vehicle.steerYaw = 99.0f;
        VEH_UpdateSteering(ent);
        EXPECT_NEAR(c.expect, ent->s.lerp.u.vehicle.steerYaw, 1e-3f);
    }
}

// Whether the vehicle backs is the float dot product's sign even where the
// steering reads it without the library's sines: over seeded headings and
// speeds whose part along the heading is anything from a ten-millionth of
// the speed up (either way, and none at all), and over angles and speeds past
// the range read so, every steering angle is the plain one's to the bit.
TEST_F(VehicleSteeringTest, BackingIsTheFloatDotProductsSignToTheBit)
{
    Vehicle *veh = ent->vehicle;
    veh_infoTable.infos[0].steerWheels = 1;
    testrandom::Random rng(91);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    const float along[] = {0.0f, 1e-7f, -1e-7f, 3e-6f, -3e-6f, 1e-4f, -1e-4f, 2e-3f, -2e-3f, 0.3f, -0.3f};
    const Vec3 odd[] = {{0, 1e5f, 0}, {0, -7e5f, 0}, {89.99f, 30, 0}, {-90, 0, 0}, {INFINITY, 0, 0}, {0, NAN, 0}};
    int cases = 0;
    for (int n = 0; n < 3000; ++n)
    {
        const bool oddOne = n % 50 == 0;
        veh->angles = oddOne ? odd[(size_t)(n / 50) % (sizeof(odd) / sizeof(odd[0]))]
                             : Vec3{unit(rng) * 80.0f, unit(rng) * 720.0f, unit(rng) * 30.0f};
        veh->prevAngles = Vec3{0, veh->angles.y - unit(rng) * 3.0f, 0};
        Vec3 forward, right, up;
        AngleVectors(veh->angles, &forward, &right, &up);
        const float speed = n % 7 == 0 ? 1e35f : (n % 5 == 0 ? 0.5f : 400.0f) * (1.0f + unit(rng));
        const float a = along[(size_t)n % (sizeof(along) / sizeof(along[0]))];
        veh->velocity = Vec3Scale(Vec3Add(Vec3Add(Vec3Scale(right, unit(rng)), Vec3Scale(up, unit(rng))),
                                          Vec3Scale(forward, a)),
                                  speed);
        const float factor = Vec3Dot(veh->velocity, forward) < 0.0f ? -VEH_STEER_FACTOR : VEH_STEER_FACTOR;
        const float yaw = factor * AngleNormalize180(veh->angles.y - veh->prevAngles.y);
        const float plain = yaw < -45.0f ? -45.0f : (yaw > 45.0f ? 45.0f : yaw);
        VEH_UpdateSteering(ent);
        const float got = ent->s.lerp.u.vehicle.steerYaw;
        if (plain != plain)
        {
            EXPECT_NE(got, got) << n;
            continue;
        }
        ASSERT_EQ(memcmp(&plain, &got, sizeof(float)), 0) << n << ": " << plain << " against " << got;
        ++cases;
    }
    EXPECT_GT(cases, 2900);
}
}   // namespace

// The debug dvar's record is kept once found: unregistered it reads false
// (and is looked for again), and a rebuilt dvar table that puts another dvar
// where it stood is not read as it.
TEST(VehicleDebugDvarTest, ReadsTheDvarAndFollowsARebuiltTable)
{
    const bool wasInitialized = Dvar_IsInitialized();
    Dvar_Shutdown();
    Dvar_Init();
    EXPECT_FALSE(VEH_DebugDrawOn());
    const Dvar *debug = Dvar_RegisterBool("g_vehicleDebug", true, 0, "test");
    EXPECT_TRUE(VEH_DebugDrawOn());
    Dvar_SetBool(debug, false);
    EXPECT_FALSE(VEH_DebugDrawOn());

    Dvar_Shutdown();
    Dvar_Init();
    const Dvar *other = Dvar_RegisterBool("g_vehicleDebugOther", true, 0, "test");
    EXPECT_EQ(other, debug);   // the same slot, another dvar
    EXPECT_FALSE(VEH_DebugDrawOn());
    Dvar_RegisterBool("g_vehicleDebug", true, 0, "test");
    EXPECT_TRUE(VEH_DebugDrawOn());
    Dvar_Shutdown();
    if (wasInitialized)
        Dvar_Init();
}
