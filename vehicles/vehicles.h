// Vehicles: their definitions, records and the services others use of them.
#pragma once

#include "collision/collision.h"
#include "physics/physics.h"

// Vehicle path nodes and path positions: the records, and what the game's
// level start, frame and end call (SP_info_vehicle_node, VEH_LinkPathNodes,
// VEH_FreePathNodes, VEH_RemoveNodeObjects, VEH_DrawPathDebug, the node
// builtins and fields).
#include "vehicles/veh_nodes.h"

// Vehicle-physics parameters of one vehicle kind: the physics block of a
// vehicle definition, in the order of its vehicle-file keys. A record made
// without a definition takes the built-in defaults.
enum VehicleTractionType
{
    VEH_TRACTION_FRONT = 0,
    VEH_TRACTION_BACK = 1,
    VEH_TRACTION_ALL = 2,
};

struct NitrousParams
{
    float maxSpeed;             // units/s
    float accel;                // units/s^2
    float reverseScale;
    float steerAngleMax;        // radians
    float steerSpeed;           // radians/s
    float wheelRadius;
    float suspSpringK;
    float suspDampK;
    float suspAdj;
    float suspHardLimit;
    float tireFricFwd;
    float tireFricSide;
    float tireFricBrake;
    float tireFricHandBrake;
    float bodyMass;
    float rollStability;
    float rollResistance;
    float uprightStrength;
    float tiltFakey;
    float peelOutMaxSpeed;
    float inertiaScaleX;
    float tireDampCoast;
    float tireDampBrake;
    float tireDampHand;
    int tractionType;           // VehicleTractionType
    int unused[16];
    float bboxMin[3];           // an x of 0: the model's bounds are taken
    float bboxMax[3];
    float massCenterOffset[3];
    float buoyancyBoxMin[3];    // a non-zero x makes the body float
    float buoyancyBoxMax[3];
    float waterSpeedMax;
    float waterAccelMax;
    float waterTurnAccel;
    float waterTurnSpeedMax;
};
static_assert(sizeof(NitrousParams) == 60 * 4, "NitrousParams layout");

enum
{
    VEH_MAX_VEHICLES = 64,
};

extern NitrousParams veh_defaultPhysicsParams;   // the built-in block

void VEH_InitPhysicsParams(NitrousParams *params);   // writes the defaults
void VEH_InitAllPhysicsParams();    // the built-in block and every definition's block

#include "vehicles/veh_def.h"
#include "vehicles/veh_record.h"

// The pool of vehicle records.
extern Vehicle g_vehicles[VEH_MAX_VEHICLES];
#include "vehicles/veh_gfields.h"
#include "vehicles/veh_spawn.h"
#include "vehicles/veh_dobj.h"
#include "vehicles/veh_turret.h"
#include "vehicles/veh_damage.h"

// Player driving and helicopter control: the motion of a vehicle whose
// driver steers it (from the think), the tilt reset when scripts hand the
// helicopter back, and the collision move (gravity: 800 units/s^2 while in
// the air). The slide reports whether it bumped into anything.
void VEH_PlayerDrive(GameEntity *ent);
void VEH_PlayerHelicopterDrive(GameEntity *ent);
void VEH_ResetHelicopterTilt(GameEntity *ent);
bool VEH_SlideMove(GameEntity *ent, bool gravity);
void VEH_StepSlideMove(GameEntity *ent, bool gravity);
#include "vehicles/veh_air.h"
#include "vehicles/veh_seats.h"
#include "vehicles/veh_ground.h"
#include "vehicles/veh_nitrous.h"

// The destructible-object code's calls on a vehicle built from pieces: a
// piece's break-notify text (a physics vehicle's "left_tread_destroyed" or
// "right_tread_destroyed" stops its driving on that side), and the point of
// the vehicle's model box (its own box without a model) nearest a blast's
// centre; false for an entity without a vehicle record.
void VEH_DestructibleBroken(GameEntity *vehicle, const char *breakNotify);
// A piece at that bone entered the state (0..4, -1 gone): a physics vehicle's
// wheel of that joint or slot tag shrinks by it (NitrousVeh_SetWheelDamage);
// any other bone, or a vehicle without physics, is left as it is.
void VEH_DestructibleBoneDamage(GameEntity *vehicle, uint16_t bone, int state);
bool VEH_NearestPoint(const GameEntity *vehicle, const Vec3 &centre, Vec3 *out);

