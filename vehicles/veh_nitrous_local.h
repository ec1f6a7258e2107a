// Internals of the physics vehicle model shared by its files and tests: the
// wheel slot table and the controller's separate steps.
#pragma once

#include "vehicles/vehicles.h"

struct NitrousWheelSlot
{
    const char *tag;
    bool steers;          // on a wheeled vehicle; a tank steers every wheel
    bool handBrake;
    bool driven[3];       // by traction type: front, back, all
};
extern const NitrousWheelSlot nitrous_wheelSlots[NITROUS_WHEEL_COUNT];

// The role flags of a slot's wheel for a traction type, on a tank or not.
uint32_t NitrousVeh_WheelRoleFlags(int slot, int tractionType, bool tank);

// How many records were carved from the arena so far.
int NitrousVeh_CarvedCount();

// The built-in block in use when a record has none.
const NitrousParams *NitrousVeh_Params(const NitrousVehicle *veh);
float NitrousVeh_Mass(const NitrousVehicle *veh);

// The controller's steps in their order.
void NitrousVeh_ApplyInput(NitrousVehicle *veh);
void NitrousVeh_SeekHeading(NitrousVehicle *veh, float heading, float magnitude, float forwardBias);
float NitrousVeh_StuckBoost(NitrousVehicle *veh, float dt);
void NitrousVeh_UpdateDrive(NitrousVehicle *veh, float dt);
void NitrousVeh_ApplyWheelTorques(NitrousVehicle *veh);
void NitrousVeh_UpdateSteering(NitrousVehicle *veh, float dt);
void NitrousVeh_UpdateSuspension(NitrousVehicle *veh, float dt);
void NitrousVeh_UpdateTireFriction(NitrousVehicle *veh, float dt);
void NitrousVeh_UpdateUpright(NitrousVehicle *veh);

// The body's frame (rows forward, left, up) and velocities; false without a body.
bool NitrousVeh_BodyFrame(const NitrousVehicle *veh, float (*axis)[4], float *linear, float *angular);
// The body's yaw in degrees.
float NitrousVeh_BodyYaw(const NitrousVehicle *veh);

// The camera-relative heading of the tank's second control mode: the view
// yaw of the driver (server) or the local view (client); false when there
// is none to steer by.
bool NitrousVeh_ReferenceYaw(const NitrousVehicle *veh, float *yaw);

// A value from a peer or the network: non-finite becomes 0, and it is held within the bound.
float NitrousVeh_Sane(float value, float bound);

// A cross of three lines through a point, for the debug views.
void NitrousVeh_DebugCross(const float *colour, const Vec3 &at, float size, int duration);
