// Stand-ins: the vehicle motion models record that the think reached them until they exist.
#include "vehicles/vehicles.h"

VehicleMotionCalls g_vehicleMotionCalls;

namespace
{
void Record(const char *step)
{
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

VEH_MOTION_SEAM(VEH_CreatePhysicsVehicle)
