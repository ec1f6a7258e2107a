// Vehicle methods of paths and speeds: attaching a vehicle to a path and
// starting it, its switch and wait nodes, and the speeds and rates scripts
// give in miles per hour.
#include "vehicles/vehicles.h"

#include <math.h>
#include <string.h>

#include "core/core.h"
#include "game/game.h"
#include "script/script.h"
#include "vehicles/veh_methods_local.h"

namespace
{
const int kInst = SCRIPTINSTANCE_SERVER;
const float kUnitsToMph = 0.05681818f;
const int kSpeedModeGoal = 1;   // towards goalSpeed at the script's rates
const int kSpeedModePath = 2;   // back to the path's own speed

// The pose of the record's path position: its point and angles, the wheel
// heights there, and a ground vehicle set on the terrain under its wheels.
// ent->vehicle is the record the wheel work reads and writes.
void PoseAtPathPos(GameEntity *ent, Vehicle *pose, bool setState)
{
    pose->origin = pose->pathPos.position;
    pose->angles = pose->pathPos.angles;
    if (setState)
        VEH_SetEntityState(ent, pose->origin, pose->angles, pose->velocity);
    VEH_InitWheelHeights(pose, ent);
    const int type = VEH_MethodType(pose);
    if (type == VEH_WHEELS4 || type == VEH_TANK)
        VEH_ConformToTerrain(ent, pose, false);
}

// The wheel offsets the pose work reads, looked up once beforehand: a model
// without them is the drop error while ent->vehicle still names the
// vehicle's own record.
void CheckWheelOffsets(GameEntity *ent)
{
    const Vehicle *veh = ent->vehicle;
    const int type = VEH_MethodType(veh);
    const bool ground = type == VEH_WHEELS4 || type == VEH_TANK;
    const int count = type == VEH_TANK ? VEH_WHEEL_COUNT : 4;
    for (int w = 0; w < count; ++w)
    {
        Vec3 offset;
        if (ground || veh->bones.wheel[w] >= 0)
            VEH_GetWheelOffset(&offset, ent, w);
    }
}

// A copy of the record for "getattachpos": its path position is its own
// (no string references shared with the vehicle's).
Vehicle g_attachScratch;

// "setspeed" and "setspeedimmediate": the goal speed and the rates to reach
// it; false after a refusal.
bool SetSpeed(GameEntity *ent, Vehicle *veh)
{
    const unsigned count = Scr_GetNumParam(kInst);
    veh->speedMode = kSpeedModeGoal;
    veh->goalSpeed = VEH_MethodMph(0);
    if (veh->goalSpeed < 0.0f)
    {
        veh->goalSpeed = 0.0f;
        Scr_Error(kInst, "Cannot set negative speed on vehicle", false);
        return false;
    }
    if (count > 1)
        veh->accelRate = VEH_MethodMph(1);
    if (VEH_MethodType(veh) == VEH_HELICOPTER && veh->goalSpeed > veh->speed && veh->goalSpeed < veh->accelRate)
    {
        Com_PrintWarning(CON_CHANNEL_SERVER, "WARNING: capping acceleration to speed / sec for vehicle '%d'\n", ent->s.number);
        veh->accelRate = veh->goalSpeed;
    }
    veh->decelRate = count > 2 ? VEH_MethodMph(2) : veh->accelRate * 0.5f;
    if (!(veh->accelRate > 0.0f) || !(veh->decelRate > 0.0f))
    {
        veh->accelRate = veh->decelRate = VEH_MPH_TO_UNITS;
        Scr_Error(kInst, "Acceleration/deceleration must be > 0", false);
        return false;
    }
    return true;
}

// Where "setspeedimmediate" sends the vehicle at once: towards its goal
// position when it moves or has one, else along its current heading.
Vec3 ImmediateDirection(const GameEntity *ent, const Vehicle *veh)
{
    const Vec3 &goal = veh->goalPos;
    if (veh->speed > 0.0f || goal.x != 0.0f || goal.y != 0.0f || goal.z != 0.0f)
    {
        Vec3 dir;
        if (VEH_MethodDirection(ent->currentOrigin, goal, &dir))
            return dir;
    }
    const float pitch = ent->currentAngles.x * COM_DEG2RAD;
    const float yaw = ent->currentAngles.y * COM_DEG2RAD;
    return Vec3{cosf(pitch) * cosf(yaw), cosf(pitch) * sinf(yaw), -sinf(pitch)};
}
// The record of a method whose first argument is a node (into node); null
// after an error.
Vehicle *NodeMethodRecord(scr_entref_t entref, GameEntity **ent, int *node)
{
    Vehicle *veh = VEH_MethodRecord(entref, ent);
    *node = veh ? Scr_GetVehicleNodeArg(0) : -1;
    return *node >= 0 ? veh : nullptr;
}
}   // namespace

void VehicleCmd_AttachPath(scr_entref_t entref)
{
    GameEntity *ent;
    int node;
    Vehicle *veh = NodeMethodRecord(entref, &ent, &node);
    if (!veh)
        return;
    VEH_InitPathPos(&veh->pathPos, node);
    PoseAtPathPos(ent, veh, true);
    VEH_SetEntityState(ent, veh->origin, veh->angles, veh->velocity);
    veh->origin = ent->currentOrigin;
    veh->angles = ent->currentAngles;
}

void VehicleCmd_GetAttachPos(scr_entref_t entref)
{
    GameEntity *ent;
    int node;
    Vehicle *veh = NodeMethodRecord(entref, &ent, &node);
    if (!veh)
        return;
    // The wheel work writes the record ent->vehicle names: the copy stands
    // in for the vehicle while the pose is found, and the vehicle is untouched.
    CheckWheelOffsets(ent);
    Vehicle *pose = &g_attachScratch;
    memcpy(static_cast<void *>(pose), veh, sizeof(Vehicle));
    VEH_ClearNode(&pose->pathPos.switchNode, -1);
    VEH_ClearNode(&pose->pathPos.savedNode, -1);
    VEH_InitPathPos(&pose->pathPos, node);
    ent->vehicle = pose;
    PoseAtPathPos(ent, pose, false);
    ent->vehicle = veh;
    Scr_MakeArray(kInst);
    Scr_AddVector(kInst, pose->origin.x, pose->origin.y, pose->origin.z);
    Scr_AddArrayElement(kInst);
    Scr_AddVector(kInst, pose->angles.x, pose->angles.y, pose->angles.z);
    Scr_AddArrayElement(kInst);
}

void VehicleCmd_StartPath(scr_entref_t entref)
{
    Vehicle *veh = VEH_MethodRecord(entref);
    if (!veh)
        return;
    // A path vehicle without a node would walk no path at all.
    if (veh->pathPos.node < 0)
    {
        Scr_Error(kInst, "Can't start path on a vehicle that hasn't been attached", false);
        return;
    }
    veh->flags |= VEH_FLAG_FOLLOW_PATH;
}

void VehicleCmd_SetSwitchNode(scr_entref_t entref)
{
    GameEntity *ent;
    int from;
    Vehicle *veh = NodeMethodRecord(entref, &ent, &from);
    const int to = veh ? Scr_GetVehicleNodeArg(1) : -1;
    if (to >= 0)
        VEH_SetSwitchNode(&veh->pathPos, from, to);
}

void VehicleCmd_SetWaitNode(scr_entref_t entref)
{
    GameEntity *ent;
    int node;
    if (Vehicle *veh = NodeMethodRecord(entref, &ent, &node))
        veh->waitNode = node;
}

void VehicleCmd_SetWaitSpeed(scr_entref_t entref)
{
    Vehicle *veh = VEH_MethodRecord(entref);
    if (!veh)
        return;
    const float speed = VEH_MethodMph(0);
    if (speed < 0.0f)
    {
        Scr_Error(kInst, "Cannot have a negative wait speed on a vehicle", false);
        return;
    }
    veh->waitSpeed = speed;
}

void VehicleCmd_SetSpeed(scr_entref_t entref)
{
    GameEntity *ent;
    Vehicle *veh = VEH_MethodRecord(entref, &ent);
    if (veh)
        SetSpeed(ent, veh);
}

void VehicleCmd_SetSpeedImmediate(scr_entref_t entref)
{
    GameEntity *ent;
    Vehicle *veh = VEH_MethodRecord(entref, &ent);
    if (!veh || !SetSpeed(ent, veh))
        return;
    const Vec3 dir = ImmediateDirection(ent, veh);
    veh->speed = veh->goalSpeed;
    veh->velocity = Vec3{dir.x * veh->goalSpeed, dir.y * veh->goalSpeed, dir.z * veh->goalSpeed};
}

void VehicleCmd_GetSpeed(scr_entref_t entref)
{
    if (const Vehicle *veh = VEH_MethodRecord(entref))
        Scr_AddFloat(kInst, veh->speed);
}

void VehicleCmd_GetSpeedMph(scr_entref_t entref)
{
    if (const Vehicle *veh = VEH_MethodRecord(entref))
        Scr_AddFloat(kInst, veh->speed * kUnitsToMph);
}

void VehicleCmd_GetGoalSpeedMph(scr_entref_t entref)
{
    if (const Vehicle *veh = VEH_MethodRecord(entref))
        Scr_AddFloat(kInst, veh->goalSpeed * kUnitsToMph);
}

void VehicleCmd_SetAcceleration(scr_entref_t entref)
{
    if (Vehicle *veh = VEH_MethodRecord(entref))
        veh->accelRate = VEH_MethodMph(0);
}

void VehicleCmd_SetDeceleration(scr_entref_t entref)
{
    if (Vehicle *veh = VEH_MethodRecord(entref))
        veh->decelRate = VEH_MethodMph(0);
}

void VehicleCmd_ResumeSpeed(scr_entref_t entref)
{
    Vehicle *veh = VEH_MethodRecord(entref);
    if (!veh)
        return;
    veh->speedMode = kSpeedModePath;
    const float accel = VEH_MethodMph(0);
    if (accel < 0.0f)
    {
        Scr_Error(kInst, "Cannot set negative acceleration on vehicle", false);
        return;
    }
    veh->accelRate = accel;
}
