// What the scripted-flight sources share: the 50 ms step, the angle-rate
// controller and the vehicle's own entity and definition.
#pragma once

#include <math.h>

#include "vehicles/vehicles.h"

namespace vehair
{
constexpr float kStep = 0.05f;   // seconds per think

inline GameEntity *EntityOf(const Vehicle *veh)
{
    return &g_entities[veh->entNum];
}

inline const VehicleInfo &InfoOf(const Vehicle *veh)
{
    return veh_infoTable.infos[veh->infoIndex];
}

inline float HorizontalLength(const Vec3 &v)
{
    return sqrtf(v.x * v.x + v.y * v.y);
}

void Notify(const Vehicle *veh, uint16_t name, const Vec3 *param = nullptr);
}   // namespace vehair

enum VehicleAngleAxis
{
    VEH_AXIS_PITCH = 0,
    VEH_AXIS_YAW = 1,
    VEH_AXIS_ROLL = 2,
};
// One step of the rate controller of an angle of `angles` and its rate in
// `angularVelocity` towards the target, within the axis's rate limit; an
// overshoot above 0 starts braking later by that share.
void VEH_TrackAngle(Vehicle *veh, int axis, float target, float accel, float decel, float overshoot);
// Turns the yaw towards the yaw given; with notify (the tilting step's
// turn) a reversal past the goal yaw damps the yaw accelerations and
// reaching the goal yaw notifies "goal_yaw".
void VEH_TurnTowardsYaw(Vehicle *veh, float yaw, bool notify);
// The seconds of this step left at the deceleration when the vehicle must
// start slowing to stop on the goal (0.05 otherwise); sets slowingToGoal.
float VEH_StoppingTime(Vehicle *veh, float dist);
void VEH_CheckGoalReached(Vehicle *veh, float dist);
// Pitches and rolls the body from its acceleration.
void VEH_UpdateTilt(Vehicle *veh, const Vec3 &toGoal);
