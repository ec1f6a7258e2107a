// The body jolt: a hit shakes the vehicle's body in pitch and roll, a sine
// that dies away over 1.3 s, drawn by the clients through the body bone.
#include "vehicles/vehicles.h"

#include <math.h>

#include "core/core.h"
#include "game/game.h"

void VEH_JoltBody(GameEntity *vehicle, const Vec3 &dir, float intensity, float speedFactor, float accel)
{
    Vehicle *veh = vehicle->vehicle;
    const VehicleInfo *info = veh ? VEH_GetVehicleInfo(veh->infoIndex) : nullptr;
    if (!info || info->isNitrous)
        return;
    intensity = fminf(1.0f, fmaxf(0.0f, intensity));
    Vec3 forward, right;
    AngleVectors(veh->angles, &forward, &right, nullptr);
    // Roll is the direction against the left axis, negated: along the right.
    Vec2 shake = {Vec3Dot(dir, forward), Vec3Dot(dir, right)};
    Vec2Normalize(shake);
    veh->jolt.pitch = shake.x * info->maxBodyPitch * intensity;
    veh->jolt.roll = shake.y * info->maxBodyRoll * intensity;
    veh->jolt.timeLeft = VEH_JOLT_TIME;
    veh->jolt.phase = 0.0f;
    veh->jolt.speedLimit = veh->speed * speedFactor;
    veh->jolt.accelLimit = accel;
}

void VEH_UpdateJolt(GameEntity *vehicle)
{
    Vehicle *veh = vehicle->vehicle;
    if (veh->physVehicle || veh->jolt.timeLeft <= 0.0f)
        return;
    const float s = sinf(veh->jolt.phase * COM_DEG2RAD) * veh->jolt.timeLeft * (1.0f / VEH_JOLT_TIME);
    vehicle->s.lerp.u.vehicle.bodyPitch = veh->jolt.pitch * s;
    vehicle->s.lerp.u.vehicle.bodyRoll = veh->jolt.roll * s;
    veh->jolt.timeLeft -= VEH_JOLT_TIME_STEP;
    veh->jolt.phase += VEH_JOLT_PHASE_STEP;
}
