// Stand-ins for the vehicle motion models that the think dispatches to, recorded in order until they exist.
#pragma once

struct GameEntity;

void VEH_CreatePhysicsVehicle(GameEntity *ent);   // the physics vehicle of a vehicle simulated by it

enum
{
    VEH_MOTION_STEPS_KEPT = 64,
};
// The motion steps called since the last reset, by name, in order.
struct VehicleMotionCalls
{
    const char *steps[VEH_MOTION_STEPS_KEPT];
    int count;
};
extern VehicleMotionCalls g_vehicleMotionCalls;
void VEH_ResetMotionCalls();
