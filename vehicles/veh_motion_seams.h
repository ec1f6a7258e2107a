// Stand-ins for the vehicle motion models that the think dispatches to, recorded in order until they exist.
#pragma once

struct GameEntity;

void VEH_SaveMoveState(GameEntity *ent);          // the motion state kept to undo a blocked move
void VEH_ConformToTerrain(GameEntity *ent);
void VEH_FollowPath(GameEntity *ent);
void VEH_ScriptedAirMovement(GameEntity *ent);
void VEH_PlayerHelicopterControl(GameEntity *ent);
void VEH_PlayerDriving(GameEntity *ent);
void VEH_CheckBlockingVehicles(GameEntity *ent);
void VEH_AirPathCollision(GameEntity *ent);
void VEH_PushTouchingEntities(GameEntity *ent);
void VEH_AimDriverControlledTurret(GameEntity *ent);
void VEH_AimTurret(GameEntity *ent);
void VEH_AimGunners(GameEntity *ent);
void VEH_FireGunners(GameEntity *ent);
void VEH_BodyJolt(GameEntity *ent);
void VEH_ComputeSteerYaw(GameEntity *ent);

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
