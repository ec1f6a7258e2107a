// Damaged outside input of the physics vehicle model, for its mutation tests
// and its fuzz program: a remote peer's driver commands (any bytes) handed
// through the server's movement callback, and network states of the client
// with huge or non-finite values handed to its reconciliation. Each case
// runs the real controller after the input and reports the first control,
// velocity or pose that is not finite or out of its range ("" when sound).
#pragma once

#include <math.h>
#include <string.h>

#include <string>

#include "game/game.h"
#include "tests/support/test_random.h"
#include "vehicles/veh_nitrous_local.h"

namespace nitrousdamage
{
// A record on a bare box body with the wheels of a car (4) or a tank (6),
// no model needed; null when the pool or the physics is full.
inline NitrousVehicle *BareRecord(int ownerId, bool tank, const NitrousParams *params)
{
    NitrousVehicle *veh = NitrousVeh_Acquire(ownerId);
    if (!veh)
        return nullptr;
    veh->params = params;
    veh->entityNumber = ownerId;
    veh->spawnOrigin = Vec3{0.0f, 0.0f, 200.0f};
    static const float kWheels[NITROUS_WHEEL_COUNT][3] = {{60, 30, 10},  {60, -30, 10}, {-40, 30, 10},
                                                          {-40, -30, 10}, {10, 30, 10},  {10, -30, 10}};
    for (int slot = 0; slot < NITROUS_WHEEL_COUNT; ++slot)
        for (int i = 0; i < 3; ++i)
            veh->wheelPose[slot].m[3][i] = (tank || slot < 4) ? kWheels[slot][i] : 0.0f;
    if (tank)
        veh->flags |= NITROUS_FLAG_TANK;
    NitrousVeh_CreateBody(veh);
    return veh->body ? veh : nullptr;
}

inline void FreeRecord(NitrousVehicle *veh)
{
    if (!veh)
        return;
    NitrousVeh_DestroyBody(veh, 0);
    NitrousVeh_Free(veh);
}

inline bool Finite(float v)
{
    return isfinite(v) != 0;
}

inline std::string CheckRecord(const NitrousVehicle *veh, const char *when)
{
    const std::string at = std::string(" ") + when;
    const float controls[4] = {veh->throttle, veh->steer, veh->brake, veh->handBrake};
    for (float c : controls)
        if (!Finite(c) || c < -1.0f || c > 1.0f)
            return "a control is " + std::to_string(c) + at;
    const float derived[] = {veh->forwardSpeed,    veh->engineForce,     veh->maxSpeed,      veh->steerAngle,
                             veh->engineLoad,      veh->tireFrictionFwd, veh->tireFrictionSide, veh->stuckTime,
                             veh->coastDamping,    veh->renderOriginOffset.x, veh->renderOriginOffset.y,
                             veh->renderOriginOffset.z, veh->renderAnglesOffset.x, veh->renderAnglesOffset.y,
                             veh->renderAnglesOffset.z};
    for (float d : derived)
        if (!Finite(d))
            return "a drive value is not finite" + at;
    for (const VT_WheelConstraint *wheel : veh->wheel)
    {
        if (!wheel)
            continue;
        const float values[] = {wheel->axle[0], wheel->axle[1], wheel->scale1, wheel->scale2, wheel->driveSpeed,
                                wheel->driveTorque, wheel->brakeTorque, wheel->spinAngle, wheel->p[3]};
        for (float v : values)
            if (!Finite(v))
                return "a wheel value is not finite" + at;
    }
    if (veh->body && veh->body->body)
    {
        const VT_Body *body = veh->body->body;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 3; ++c)
                if (!Finite(body->transform[r][c]))
                    return "the body's pose is not finite" + at;
        for (int i = 0; i < 3; ++i)
            if (!Finite(body->linearVelocity[i]) || !Finite(body->angularVelocity[i]))
                return "the body's velocity is not finite" + at;
    }
    return "";
}

// A float from a damaged stream: mostly plausible, often extreme.
inline float DamagedFloat(testrandom::Random &rng)
{
    switch (rng.Below(8))
    {
    case 0:
        return NAN;
    case 1:
        return rng.Below(2) ? INFINITY : -INFINITY;
    case 2:
        return rng.Below(2) ? 3.0e38f : -3.0e38f;
    case 3:
    {
        uint32_t bits = rng.Next();
        float f;
        memcpy(&f, &bits, sizeof(f));
        return f;
    }
    case 4:
        return 0.0f;
    default:
        return ((float)rng.Below(20001) - 10000.0f) * 0.05f;
    }
}

// One case of remote driver commands: a vehicle entity whose driver's
// commands are any bytes, stepped after each through the real controller.
inline std::string DriverCommandCase(testrandom::Random &rng, NitrousVehicle *veh, int entityNumber)
{
    Dvar_SetIntByName("vehControlMode", (int)rng.Below(2));
    for (int n = 0; n < 8; ++n)
    {
        UserCmd cmd;
        uint8_t *bytes = (uint8_t *)&cmd;
        for (size_t i = 0; i < sizeof(cmd); ++i)
            bytes[i] = (uint8_t)rng.Next();
        NitrousVeh_ServerSetUserCmd((int)rng.Below(4) - 1, entityNumber, &cmd);
        const float dt = (float)rng.Below(300) * 0.001f;
        NitrousVeh_Step(veh, dt);
        const std::string problem = CheckRecord(veh, "after a driver command");
        if (!problem.empty())
            return problem;
    }
    return "";
}

// One case of damaged network states given to a client's record.
inline std::string NetworkStateCase(testrandom::Random &rng, NitrousVehicle *veh)
{
    int now = 1000;
    for (int n = 0; n < 8; ++n)
    {
        EntityState state = {};
        for (int i = 0; i < 3; ++i)
        {
            state.lerp.pos.trBase[i] = DamagedFloat(rng);
            state.lerp.pos.trDelta[i] = rng.Below(2) ? DamagedFloat(rng) : ((float)rng.Below(41) - 20.0f);
            state.lerp.apos.trBase[i] = DamagedFloat(rng);
            state.lerp.apos.trDelta[i] = DamagedFloat(rng);
        }
        state.lerp.u.vehicle.bodyPitch = DamagedFloat(rng);
        state.lerp.u.vehicle.steerYaw = DamagedFloat(rng);
        state.lerp.pos.trTime = physTime + (int)rng.Below(1001) - 500;
        if (rng.Below(4) == 0)
            state.lerp.pos.trTime = (int)rng.Next();
        NitrousVeh_ClientReconcile(veh, &state);
        std::string problem = CheckRecord(veh, "after a network state");
        if (!problem.empty())
            return problem;
        Vec3 origin, angles;
        now += (int)rng.Below(100);
        NitrousVeh_GetRenderPose(veh, &origin, &angles, now);
        for (int i = 0; i < 3; ++i)
            if (!Finite(origin[i]) || !Finite(angles[i]))
                return "the render pose is not finite";
        NitrousVeh_Step(veh, 0.05f);
        problem = CheckRecord(veh, "after the step that followed");
        if (!problem.empty())
            return problem;
    }
    return "";
}
}   // namespace nitrousdamage
