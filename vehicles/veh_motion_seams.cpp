// Stand-ins: the vehicle motion models record that the think reached them until they exist.
#include "vehicles/vehicles.h"

// Stands in for the motion models by logging calls: each function the macro generates ignores its
// entity and passes its own name to Record, which appends it to one global log that
// VEH_ResetMotionCalls empties.
VehicleMotionCalls g_vehicleMotionCalls;

namespace
{
void Record(const char *step)
{
    // Once 64 names are stored, later ones are dropped but count still rises, so after 70 calls
    // count is 70 and steps holds the first 64. A reader must bound its index by
    // VEH_MOTION_STEPS_KEPT as well as by count.
    if (g_vehicleMotionCalls.count < VEH_MOTION_STEPS_KEPT)
        g_vehicleMotionCalls.steps[g_vehicleMotionCalls.count] = step;
    ++g_vehicleMotionCalls.count;
}
}   // namespace

void VEH_ResetMotionCalls()
{
    g_vehicleMotionCalls = VehicleMotionCalls{};
}

#define VEH_MOTION_SEAM(name)                                                                                          \
    void name(GameEntity *)                                                                                            \
    {                                                                                                                  \
        Record(#name);                                                                                                 \
    }

VEH_MOTION_SEAM(VEH_SaveMoveState)
VEH_MOTION_SEAM(VEH_ConformToTerrain)
VEH_MOTION_SEAM(VEH_FollowPath)
VEH_MOTION_SEAM(VEH_ScriptedAirMovement)
VEH_MOTION_SEAM(VEH_PlayerHelicopterControl)
VEH_MOTION_SEAM(VEH_PlayerDriving)
VEH_MOTION_SEAM(VEH_CheckBlockingVehicles)
VEH_MOTION_SEAM(VEH_AirPathCollision)
VEH_MOTION_SEAM(VEH_PushTouchingEntities)
VEH_MOTION_SEAM(VEH_AimDriverControlledTurret)
VEH_MOTION_SEAM(VEH_AimTurret)
VEH_MOTION_SEAM(VEH_AimGunners)
VEH_MOTION_SEAM(VEH_FireGunners)
VEH_MOTION_SEAM(VEH_BodyJolt)
VEH_MOTION_SEAM(VEH_ComputeSteerYaw)
