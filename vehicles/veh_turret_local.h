// What the turret and gunner files share: the definition and seats of a
// vehicle, bone placements, angles in a frame, the aim-state step and the
// turret notifies; and the services of other vehicle topics they call.
#pragma once

#include "vehicles/vehicles.h"
#include "vehicles/veh_seats_local.h"

struct WeaponDef;

const VehicleInfo &VEH_TurretInfoOf(const GameEntity *ent);
// The entity in the seat (0 driver, 1 to 4 gunners), null when empty.
GameEntity *VEH_SeatOccupant(const Vehicle *veh, int seat);
// The entity a turret or gunner aims at; null for none (1023) and for a
// number that names no entity (a damaged saved game): the aim is a position.
GameEntity *VEH_TargetEntity(int entNum);
// The player in the seat, null for an empty seat or one without a client.
GameEntity *VEH_SeatPlayer(const Vehicle *veh, int seat);
// The pitch and yaw of a world direction seen in a frame (its rows forward, left, up).
Vec3 VEH_AnglesInFrame(const Vec3 &dir, const Axis3 &frame);
// The aim state after one step: rotating while an unclamped axis is still
// 2 degrees or more off; else rotating becomes stopped, and stopped becomes
// idle with "turret_rotate_stopped" (with the gunner index for a gunner, -1: the turret).
void VEH_StepAimState(GameEntity *ent, int32_t *aimState, bool rotating, int gunner);
// Without an aim the state only winds down: rotating, stopped, idle.
void VEH_WindDownAimState(int32_t *aimState);
// Sends a notify without parameters, or with one entity.
void VEH_TurretNotify(GameEntity *ent, uint16_t name, GameEntity *param = nullptr);
// The clamp of an angle to base - below .. base + above (wrapped); true when it was clamped.
bool VEH_ClampAngle(float *angle, float base, float below, float above);

// The quad barrel's next pair back to the first, for a record that is
// emptied, spawned into or restored from a saved game.
void VEH_ResetQuadToggle(const Vehicle *veh);

// Stand-in: the trace against an entity's own model parts, which the game does not offer yet: the line is clear.
bool G_TraceOwnModel(GameEntity *ent, const Vec3 &start, const Vec3 &end, float *fraction);
