// Services that other subsystems use of the vehicles: the default physics
// parameters and the definitions' blocks that hold them.
#include "vehicles/vehicles.h"

#include <string.h>

NitrousParams veh_defaultPhysicsParams;

namespace
{
// The longitudinal tyre friction shares the hill-assist constant.
const float VEH_HILL_ASSIST_FRICTION = 2.5f;
} // namespace

void VEH_InitPhysicsParams(NitrousParams *params)
{
    memset(params, 0, sizeof(*params));
    params->maxSpeed = 1100.0f;
    params->accel = 300.0f;
    params->reverseScale = 0.8f;
    params->steerAngleMax = 0.6f;
    params->steerSpeed = 5.0f;
    params->wheelRadius = 15.0f;
    params->suspSpringK = 20.0f;
    params->suspDampK = 1.0f;
    params->suspAdj = 10.0f;
    params->suspHardLimit = 23.0f;
    params->tireFricFwd = VEH_HILL_ASSIST_FRICTION;
    params->tireFricSide = 2.3f;
    params->tireFricBrake = 2.3f;
    params->tireFricHandBrake = 0.0f;
    params->bodyMass = 1.0f;
    params->rollStability = 10.0f;
    params->rollResistance = 100.0f;
    params->uprightStrength = 50.0f;
    params->tiltFakey = 0.25f;
    params->peelOutMaxSpeed = 150.0f;
    params->inertiaScaleX = 1.0f;
    params->tireDampCoast = 10.0f;
    params->tireDampBrake = 100.0f;
    params->tireDampHand = 10000.0f;
    params->tractionType = VEH_TRACTION_ALL;
    params->massCenterOffset[2] = 20.0f;
}

void VEH_InitAllPhysicsParams()
{
    VEH_InitPhysicsParams(&veh_defaultPhysicsParams);
    for (VehicleInfo &info : veh_infoTable.infos)
        VEH_InitPhysicsParams(&info.nitrous);
}
