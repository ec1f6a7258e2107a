// Path following and ground motion: a vehicle driven along its node path,
// ground vehicles set on the terrain wheel by wheel, the wheels' steering
// for the client, path vehicles stopped by driven ones, and the entities a
// moving vehicle touches, pushes or carries. Included by vehicles/vehicles.h.
#pragma once

struct GameEntity;
struct Vec3;
struct Vehicle;

// One think of a vehicle on a path (flags 0x80): speed towards its goal,
// the path steps it covers, origin and angles between them, the terrain for
// ground types, and the "reached_wait_node", "reached_end_node" and
// "reached_wait_speed" notifies.
void VEH_FollowPath(GameEntity *ent);

// Sets a ground vehicle's body on the ground under its wheels. pose is the
// record whose origin block is placed (origin, prevOrigin, angles,
// prevAngles, angularVelocity; usually the vehicle's own record); with
// falling set a wheel over a drop falls under gravity instead of snapping.
void VEH_ConformToTerrain(GameEntity *ent, Vehicle *pose, bool falling);
// The wheel bone's offset in the model's base pose; drop error "Script
// vehicle [<model>] needs [<tag>]" when the model lacks the wheel.
void VEH_GetWheelOffset(Vec3 *out, const GameEntity *ent, int wheel);
// Each existing wheel's height = its bone's world height at the pose.
void VEH_InitWheelHeights(const Vehicle *pose, GameEntity *ent);

// The client's wheel turn ("steerYaw") from this think's change of heading,
// for vehicles without a physics vehicle.
void VEH_UpdateSteering(GameEntity *ent);

// Start of every think: the previous origin and angles, and the motion state
// kept to undo a blocked move.
void VEH_SaveMoveState(GameEntity *ent);
// A path vehicle that touches the grown box of a player-driven vehicle
// undoes this think's move and stops.
void VEH_CheckBlockingVehicles(GameEntity *ent);

// The players, missiles, movers and actors the vehicle touches: notified,
// pushed out of its way, or carried when they stand on it.
void VEH_PushEntities(GameEntity *ent);
