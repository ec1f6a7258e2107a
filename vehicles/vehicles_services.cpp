// Services that other subsystems use of the vehicles: the default physics
// parameters, written once the vehicle physics record exists.
#include "vehicles/vehicles.h"

void VEH_InitPhysicsParams(VehiclePhysicsParams *) {}

void VEH_InitAllPhysicsParams() {}
