// Scripted flight: helicopters, planes and tanks sent to goal positions by
// the level scripts, hovering about a goal, and planes on curves with
// barrel rolls. Every step is one 50 ms think. Included by vehicles/vehicles.h.
#pragma once

#include "core/core.h"

struct GameEntity;
struct MemoryFile;
struct TraceResult;
struct Vehicle;

enum
{
    VEH_AIR_NONE = 0,
    VEH_AIR_TO_GOAL = 1,
    VEH_AIR_HOVER = 2,
    VEH_AIR_CURVE = 3,
    VEH_AIR_STRAIGHT = 4,
    VEH_PLANE_POINTS_MAX = 10,   // the points a plane flight is given
    VEH_PS_STEERING = 0x80000,   // a driver's player-state flag: his input steers
};

// The think's motion step while the record's flags hold 0x2: by airState,
// then the driver's own steering is switched off.
void VEH_ScriptedAirMove(GameEntity *ent);
// One 50 ms step towards the goal (helicopters, planes flown to a goal, tanks).
void VEH_MoveToGoal(GameEntity *ent, const Vec3 &goal);
// Towards goalPos plus a random offset redrawn whenever it is nearly reached.
void VEH_Hover(GameEntity *ent);
// Along the plane's curve, rolling into turns; at its end it flies straight on.
void VEH_FollowCurve(GameEntity *ent);
void VEH_FlyStraight(GameEntity *ent);
// With a driver: no steering input, the view clamped to the turret's spans.
void VEH_ReleaseDriverControl(GameEntity *ent);
// The yaw the vehicle turns to: a look-at entity, the goal yaw once it can
// still be reached before the vehicle stops, a target yaw, else the
// direction to the goal (the current yaw while hovering).
float VEH_GetDesiredYaw(const Vec3 &toGoal, const Vehicle *veh);
// The world hits of the step's sweep notify "script_vehicle_collision" with
// the hit's normal.
void VEH_CheckScriptedCollision(GameEntity *ent);

// A plane's flight through 1 to 10 points (the last is goalPos) at
// speedMph, or at its present speed when hasSpeed is false. Null on
// success; otherwise the script error to raise at the call, with nothing
// changed when the vehicle is not a plane, there are no or too many points,
// it would fly at rest or all points lie on it. A flight that finds no free
// curve (or a curve of no length) leaves a plane on a curve flying straight on.
const char *VEH_SetPlaneGoalPos(GameEntity *ent, const Vec3 *points, int count, bool hasSpeed, float speedMph);
// The curve of a plane flight in a free script curve (curveIndex,
// curveLength, curveTime); with goalYawSet it runs on past goalPos along
// goalYaw. False when no curve is free.
bool VEH_BuildPlaneCurve(Vehicle *veh, const Vec3 *points, int count);
// count whole rolls over duration seconds (2 when duration is 0 or less),
// against the direction the plane turned in its last step. Null on success,
// else the script error to raise at the call: not a plane, or not flying.
const char *VEH_SetPlaneBarrelRoll(GameEntity *ent, int count, float duration);
// One step of a barrel roll (drop errors for a vehicle that cannot roll).
void VEH_BarrelRoll(GameEntity *ent);

// The 32 script curve records, plane curves among them, each whole, in the
// saved game; the reader refuses a damaged block (false, or a drop error
// when the file's errors are fatal) and then changes nothing.
void VEH_SaveCurves(MemoryFile *file);
bool VEH_LoadCurves(MemoryFile *file);

// What scripted flight hands to the script machine; tests record it.
struct VehicleAirHooks
{
    // A notify of the vehicle entity, with a vector parameter when given.
    void (*notify)(GameEntity *ent, uint16_t name, const Vec3 *param);
    // Whether level scripts run (no collision notifies otherwise).
    bool (*scriptsActive)();
    // The box trace of the step's sweep.
    void (*trace)(TraceResult *result, const Vec3 &start, const Vec3 &mins, const Vec3 &maxs, const Vec3 &end,
                  int passEntityNum, int contentMask);
};
extern VehicleAirHooks veh_airHooks;
void VEH_ResetAirHooks();
