// Internals of path following and ground motion that the vehicle files and
// their tests share.
#pragma once

#include "vehicles/vehicles.h"

struct TraceResult;

enum
{
    VEH_TERRAIN_MASK = 0x211,
    VEH_TERRAIN_MASK_DRIVEN = 0x10211,
    VEH_PUSH_QUERY_MAX = 1024,
};

constexpr float VEH_WHEEL_TRACE_ABOVE = 64.0f;
constexpr float VEH_WHEEL_TRACE_BELOW = 256.0f;
constexpr float VEH_TERRAIN_GATHER_MARGIN = 30.0f;
constexpr float VEH_WHEEL_GRAVITY_STEP = 40.0f;   // 800 units/s^2 over one 0.05 s step
constexpr float VEH_BODY_TILT_LIMIT = 60.0f;
constexpr float VEH_STEER_FACTOR = 10.0f;
constexpr float VEH_STEER_LIMIT = 45.0f;
constexpr float VEH_BLOCK_MARGIN = 64.0f;
constexpr float VEH_PUSH_REACH = 20.0f;

// What the ground motion tells scripts and touched entities; tests put
// recorders in their place and VEH_ResetGroundHooks restores the defaults.
struct VehicleGroundHooks
{
    // The notify to the entity's script object, with the entity param when given.
    void (*notify)(GameEntity *ent, ScrStringId name, GameEntity *param);
    // The entity's touch handler, when its handler row has one.
    void (*touch)(GameEntity *ent, GameEntity *other);
    // Null, or told of each terrain conform's world queries: the box
    // gathered (before its margin) with its mask, then each wheel's segment
    // and what its trace found.
    void (*wheelTraces)(const Vehicle *veh, const Vec3 &mins, const Vec3 &maxs, int mask, const Vec3 *starts,
                        const Vec3 *ends, const TraceResult *results, int wheelCount);
};
extern VehicleGroundHooks veh_groundHooks;
void VEH_ResetGroundHooks();

// Whether "g_vehicleDebug" is set; false while it is not registered. Each
// think asks several times, so the record is kept once found (and looked up
// again should the dvar table be rebuilt).
bool VEH_DebugDrawOn();

// The path's angles for a think, the three side by side in vector lanes
// with the plain code's operations in its order: between the step's two
// node positions' angles (frac of each one's turn, wrapped) tracked from the
// previous ones (DiffTrackAngle over a step at the rates 6, 4 and 6 for
// pitch, yaw and roll); and each angle's turn over the step (wrapped) times
// the steps in a second.
Vec3 VEH_TrackPathAngles(const Vec3 &from, const Vec3 &to, float frac, const Vec3 &prevAngles);
Vec3 VEH_PathAngularVelocity(const Vec3 &angles, const Vec3 &prevAngles);

// The terrain conform with the wheel offsets given (count 4 or 6, model
// space), as VEH_ConformToTerrain runs it after reading the bones.
void VEH_ConformWheels(GameEntity *ent, Vehicle *pose, bool falling, const Vec3 *offsets, int wheelCount);
// The conform's arithmetic, the wheels and angles worked side by side in
// vector lanes with the operations of the plain code in its order (so with
// its results to the bit), for the conform and its tests. The wheels'
// points in the world (FromModel of each offset), their trace segments and
// the box around the segments:
void VEH_PlaceWheels(const Vec3 &origin, const Axis3 &axis, const Vec3 *offsets, int wheelCount, Vec3 *wheelAt,
                     Vec3 *starts, Vec3 *ends, Vec3 *mins, Vec3 *maxs);
// the plain code of one wheel, its box folded into *mins and *maxs:
void VEH_PlaceWheel(const Vec3 &origin, const Axis3 &axis, const Vec3 &offset, Vec3 *at, Vec3 *start, Vec3 *end,
                    Vec3 *mins, Vec3 *maxs);
// pitch and roll tracked towards their targets (DiffTrackAngle at rate 6
// over a step) and clamped to the tilt limit:
void VEH_TrackTilt(float targetPitch, float targetRoll, const Vec3 &prevAngles, float *pitch, float *roll);
// each angle's turn over the step (wrapped into [-180, 180)) a second:
Vec3 VEH_AngularVelocity(const Vec3 &angles, const Vec3 &prevAngles);
// One wheel's ray against the vehicle's gathered geometry, seeded with the
// wheel's cached brush (when the cache holds one) and storing what it hit
// back into the cache.
void VEH_TraceWheel(Vehicle *veh, int wheel, const Vec3 &start, const Vec3 &end, TraceResult *result);

// A box at least as tall as it is wide (the larger horizontal size), grown
// up and down alike, so that a flat box still meets what is above and below.
void VEH_GrowToWidth(Vec3 *mins, Vec3 *maxs);

// Pushing one touched entity (move and turn of this think), and pushing it
// out of the vehicle's model box (standing: it stands on the vehicle).
void VEH_PushEntity(const Vec3 &move, const Vec3 &turn, GameEntity *veh, GameEntity *ent);
void VEH_PushOutOfVehicle(GameEntity *veh, GameEntity *ent, bool standing);
