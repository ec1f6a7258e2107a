// Inside player driving and helicopter control: the collision move's pieces,
// the driver's input and the helicopter's stick and flight dynamics.
#pragma once

#include "vehicles/vehicles.h"

struct UserCmd;

enum
{
    VEH_DRIVE_STEERING = 0x80000,     // player-state flag: the driver steers
    VEH_DRIVE_LOOK_BUTTON = 0x800,
    VEH_DRIVE_BUMPER_LEFT = 0x4000,
    VEH_DRIVE_BUMPER_RIGHT = 0x8000,
    VEH_DRIVE_NO_INPUT_PMFLAGS = 0xc00,
    VEH_STEP_HEIGHT = 18,
    VEH_SLIDE_BUMPS = 4,
};

constexpr float VEH_FRAME_TIME = 0.05f;     // s per think
constexpr float VEH_WALKABLE_Z = 0.7f;
constexpr float VEH_OVERBOUNCE = 1.01f;

// The ground trace of the think that runs: the last VEH_GroundTrace, or a
// clear result (fraction 1) for a helicopter.
extern TraceResult veh_groundTrace;

// The 26 unit offsets VEH_Unstick tries, in order.
extern const Vec3 veh_unstickOffsets[26];

// A box trace of the vehicle's box with the entity's clip mask, passing the vehicle.
void VEH_BoxTrace(GameEntity *ent, const Vec3 &start, const Vec3 &end, TraceResult *tr);
// Where a trace from start to end stopped.
Vec3 VEH_TraceEnd(const Vec3 &start, const Vec3 &end, const TraceResult &tr);
// False when the vehicle starts in solid and no unit step frees it (stuck).
bool VEH_GroundTrace(GameEntity *ent);
// True when the ground trace holds ground the vehicle can stand on.
bool VEH_OnWalkableGround(const Vehicle *veh);
bool VEH_Unstick(GameEntity *ent, TraceResult *tr);
Vec3 VEH_ClipVelocity(const Vec3 &velocity, const Vec3 &normal);
void VEH_MoveOnGround(GameEntity *ent);
void VEH_MoveInAir(GameEntity *ent);

// Moves current towards target by (target - current) * rate * step, landing
// on target when that would overshoot it.
float VEH_DiffTrack(float target, float current, float rate, float step);

// The driver in seat 0 with a client, or null.
GameEntity *VEH_SeatedDriver(const Vehicle *veh);

// The local acceleration and angular acceleration the ground driving asks
// for with forward f, right r and look l (bytes); the driver's view yaw
// steers while looking.
struct VehicleDriveAccel
{
    Vec3 linear;    // forward, right, up
    Vec3 angular;   // pitch, yaw, roll
};
VehicleDriveAccel VEH_DriveInput(const Vehicle *veh, const VehicleInfo &info, int f, int r, int l, float viewYaw);

// The helicopter's four input axes.
struct HeliAxes
{
    float forward, strafe, altitude, yaw;
};
// Stick bytes (each clamped to -127..127) to axes.
HeliAxes VEH_HelicopterStick(int forward, int strafe, int altitude, int yaw);
// The altitude and yaw bytes the driver's command gives in the dvar's mode.
void VEH_HelicopterRightStick(const UserCmd &cmd, int *altitude, int *yaw);

struct HeliDynamics
{
    Vec3 accel;       // forward, right, up of the yaw-only axes
    float pitch, roll;
    float yawAccel;
};
HeliDynamics VEH_HelicopterDynamics(Vehicle *veh, const HeliAxes &axes);
void VEH_UpdateJitter(Vehicle *veh);
// Brakes the world acceleration so that the vehicle would reach what it flies
// at after the look-ahead time.
void VEH_SoftCollision(GameEntity *ent, Vec3 *accel);
void VEH_PredictCollision(GameEntity *ent);

// The helicopter dvars by name; the default where one is not registered.
float VEH_HeliFloat(const char *name, float fallback);
int VEH_HeliInt(const char *name, int fallback);

// A collision notify with its two vectors (first the first argument). Tests
// record them here; the default notifies the vehicle's scripts.
using VehicleCollisionNotify = void (*)(GameEntity *ent, uint16_t name, const Vec3 &first, const Vec3 &velocity);
extern VehicleCollisionNotify veh_collisionNotify;
void VEH_DefaultCollisionNotify(GameEntity *ent, uint16_t name, const Vec3 &first, const Vec3 &velocity);
