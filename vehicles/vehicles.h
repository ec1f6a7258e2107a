// Vehicles: what the core services use of it.
#pragma once

// Vehicle-physics parameters of one vehicle kind.
struct VehiclePhysicsParams;
void VEH_InitPhysicsParams(VehiclePhysicsParams *params);   // writes the defaults
void VEH_InitAllPhysicsParams();    // the static record and the two arrays of 32
