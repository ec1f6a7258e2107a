// The body jolt: how a hit's direction splits into body pitch and roll, the
// limits it sets, and the dying sine the thinks then write to the network
// state.
#include "tests/vehicles/veh_damage_fixture.h"

#include <math.h>

namespace
{
using vehdamage::VehicleDamageTest;

TEST_F(VehicleDamageTest, AJoltSplitsTheHitIntoPitchAndRoll)
{
    // Facing +y: forward (0, 1, 0), right (1, 0, 0).
    veh->angles = {0, 90, 0};
    veh->speed = 100.0f;
    const float d = sqrtf(0.5f);
    struct Case
    {
        const char *what;
        Vec3 dir;
        float intensity;
        float pitch, roll;
    };
    const Case cases[] = {
        {"from directly behind: pure pitch", {0, 5, 0}, 0.5f, 6.0f, 0.0f},
        {"from the front", {0, -1, 0}, 1.0f, -12.0f, 0.0f},
        {"from the left: pure roll", {1, 0, 0}, 1.0f, 0.0f, 15.0f},
        {"from the right", {-2, 0, 0}, 0.5f, 0.0f, -7.5f},
        {"diagonal, upward part dropped", {1, 1, 7}, 1.0f, 12.0f * d, 15.0f * d},
        {"intensity above 1 is 1", {0, 1, 0}, 3.0f, 12.0f, 0.0f},
        {"intensity below 0 is 0", {0, 1, 0}, -1.0f, 0.0f, 0.0f},
        {"straight down: no shake", {0, 0, -1}, 1.0f, 0.0f, 0.0f},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        veh->jolt = VehicleJolt{};
        veh->jolt.phase = 99.0f;
        VEH_JoltBody(vehicle, c.dir, c.intensity, 0.25f, 7.0f);
        EXPECT_NEAR(c.pitch, veh->jolt.pitch, 1e-4f);
        EXPECT_NEAR(c.roll, veh->jolt.roll, 1e-4f);
        EXPECT_FLOAT_EQ(1.3f, veh->jolt.timeLeft);
        EXPECT_EQ(0.0f, veh->jolt.phase);
        EXPECT_FLOAT_EQ(25.0f, veh->jolt.speedLimit);
        EXPECT_FLOAT_EQ(7.0f, veh->jolt.accelLimit);
    }
    // The physics model shakes its own vehicles.
    info->isNitrous = 1;
    veh->jolt = VehicleJolt{};
    VEH_JoltBody(vehicle, {0, 1, 0}, 1.0f, 1.0f, 1.0f);
    EXPECT_EQ(0.0f, veh->jolt.timeLeft);
    EXPECT_EQ(0.0f, veh->jolt.pitch);
}

TEST_F(VehicleDamageTest, TheShakeIsASineOfHalfASecondDyingOverOnePointThreeSeconds)
{
    veh->angles = {0, 0, 0};
    VEH_JoltBody(vehicle, {1, 1, 0}, 1.0f, 0.0f, 0.0f);
    const float pitch = veh->jolt.pitch, roll = veh->jolt.roll;
    ASSERT_GT(pitch, 0.0f);
    const LerpEntityStateVehicle &state = vehicle->s.lerp.u.vehicle;
    int steps = 0;
    for (int think = 0; think < 40; ++think)
    {
        const float before = veh->jolt.timeLeft;
        VEH_UpdateJolt(vehicle);
        if (before <= 0.0f)
            continue;
        ++steps;
        const float s = sinf(36.0f * think * COM_DEG2RAD) * (1.3f - 0.05f * think) / 1.3f;
        EXPECT_NEAR(pitch * s, state.bodyPitch, 1e-3f) << think;
        EXPECT_NEAR(roll * s, state.bodyRoll, 1e-3f) << think;
    }
    // 1.3 s of 50 ms thinks, the last one near zero; then the body rests.
    EXPECT_GE(steps, 26);
    EXPECT_LE(steps, 27);
    EXPECT_NEAR(0.0f, state.bodyPitch, 0.05f);
    const float rest = state.bodyPitch;
    VEH_UpdateJolt(vehicle);
    EXPECT_EQ(rest, state.bodyPitch);

    // The peak comes a quarter period in, the sign turns each half period.
    VEH_JoltBody(vehicle, {1, 0, 0}, 1.0f, 0.0f, 0.0f);
    float peak = 0.0f;
    for (int think = 0; think < 10; ++think)
    {
        VEH_UpdateJolt(vehicle);
        if (think < 5)
        {
            EXPECT_GE(state.bodyPitch, 0.0f) << think;
        }
        else if (think > 5)
        {
            EXPECT_LT(state.bodyPitch, 0.0f) << think;
        }
        peak = fmaxf(peak, state.bodyPitch);
    }
    EXPECT_NEAR(info->maxBodyPitch * sinf(72.0f * COM_DEG2RAD) * (1.3f - 0.1f) / 1.3f, peak, 1e-3f);

    // A vehicle of the physics model keeps its body still here.
    VEH_JoltBody(vehicle, {1, 0, 0}, 1.0f, 0.0f, 0.0f);
    static int physicsVehicle;
    veh->physVehicle = &physicsVehicle;
    vehicle->s.lerp.u.vehicle.bodyPitch = 0.0f;
    VEH_UpdateJolt(vehicle);
    VEH_UpdateJolt(vehicle);
    EXPECT_EQ(0.0f, state.bodyPitch);
    EXPECT_FLOAT_EQ(1.3f, veh->jolt.timeLeft);
    veh->physVehicle = nullptr;
}
}   // namespace
