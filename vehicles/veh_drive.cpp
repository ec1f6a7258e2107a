// Ground driving by the player in the driver's seat: his movement bytes give
// the speed and turn, bounded by the definition (or a running jolt), and the
// vehicle slides and steps over the world with gravity, wheeled kinds
// following the terrain. Also the driver's command as the server's movement
// hands it over.
#include "vehicles/veh_drive_local.h"

#include <math.h>

#include "game/game.h"

namespace
{
float Clamp(float v, float limit)
{
    return fminf(fmaxf(v, -limit), limit);
}

int StickByte(int value)
{
    return value < -127 ? -127 : value;   // -128 is past the stick's range
}

const VehicleInfo &InfoOf(const Vehicle *veh)
{
    return veh_infoTable.infos[veh->infoIndex];
}

bool JoltRuns(const Vehicle *veh)
{
    return veh->jolt.timeLeft > 0.0f;
}

// The target of a rate that the input pushes by step towards one side, scaled by the input.
float PushedTarget(float current, float step, int input)
{
    const float scale = fabsf((float)input) / 127.0f;
    if (input > 0)
        return (current + step) * scale;
    if (input < 0)
        return (current - step) * scale;
    return 0.0f;
}

bool MovesGroundKind(const VehicleInfo &info)
{
    return info.type == VEH_WHEELS4 || info.type == VEH_TANK;
}
}   // namespace

float VEH_DiffTrack(float target, float current, float rate, float step)
{
    const float gap = target - current;
    const float move = gap * rate * step;
    if (fabsf(move) >= fabsf(gap))
        return target;
    return current + move;
}

GameEntity *VEH_SeatedDriver(const Vehicle *veh)
{
    const int num = veh->occupant[0];
    if (num < 0 || num >= MAX_GENTITIES || num == VEH_ENTNUM_NONE)
        return nullptr;
    GameEntity *driver = &g_entities[num];
    return driver->inUse && driver->client ? driver : nullptr;
}

VehicleDriveAccel VEH_DriveInput(const Vehicle *veh, const VehicleInfo &info, int f, int r, int l, float viewYaw)
{
    float topSpeed = info.maxSpeed;
    float accel = info.accel;
    if (JoltRuns(veh))
    {
        topSpeed = veh->jolt.speedLimit;
        accel = veh->jolt.accelLimit;
    }
    else if (veh->maxSpeedOverride > 0.0f)
    {
        topSpeed = veh->maxSpeedOverride;
    }
    const Vec3 &v = veh->localVelocity;
    const Vec3 &w = veh->angularVelocity;
    VehicleDriveAccel out;

    const float forwardTarget = Clamp(PushedTarget(v.x, accel * VEH_FRAME_TIME, f), topSpeed);
    out.linear.x = Clamp((forwardTarget - v.x) * 20.0f, accel);
    out.linear.y = Clamp(-v.y * 20.0f, accel);   // no sliding sideways
    out.linear.z = Clamp((Clamp(v.z, topSpeed) - v.z) * 20.0f, accel);

    float yawTarget;
    if (l)
        yawTarget = 20.0f * AngleNormalize180(viewYaw - veh->prevAngles.y);
    else
        yawTarget = PushedTarget(w.y, -info.rotAccel * VEH_FRAME_TIME, r);   // right turns clockwise
    yawTarget = Clamp(yawTarget, info.rotRate);
    out.angular.y = Clamp((yawTarget - w.y) * 20.0f, info.rotAccel);
    out.angular.x = Clamp(-w.x * 20.0f, info.rotAccel);
    out.angular.z = Clamp(-w.z * 20.0f, info.rotAccel);
    return out;
}

void VEH_PlayerDrive(GameEntity *ent)
{
    Vehicle *veh = ent->vehicle;
    if (veh->physVehicle)
        return;
    const VehicleInfo &info = InfoOf(veh);
    CM_ClearTraceResult(&veh_groundTrace);   // nothing under it until this think traces
    int f = 0, r = 0, l = 0;
    float viewYaw = veh->prevAngles.y;
    if (GameEntity *driver = VEH_SeatedDriver(veh))
    {
        GameClient *client = driver->client;
        PlayerState &ps = client->ps;
        ps.eFlags |= VEH_DRIVE_STEERING;
        if (!(ps.pm_flags & VEH_DRIVE_NO_INPUT_PMFLAGS))
        {
            f = StickByte(client->cmd.forwardmove);
            r = StickByte(client->cmd.rightmove);
            if (client->cmd.buttons & VEH_DRIVE_LOOK_BUTTON)
            {
                l = 127;
                ps.eFlags &= ~VEH_DRIVE_STEERING;
            }
        }
        viewYaw = ps.viewangles[1];
    }
    const VehicleDriveAccel accel = VEH_DriveInput(veh, info, f, r, l, viewYaw);
    veh->angularVelocity = Vec3Mad(veh->angularVelocity, VEH_FRAME_TIME, accel.angular);
    veh->angles = Vec3{0.0f, AngleNormalize180(veh->prevAngles.y + veh->angularVelocity.y * VEH_FRAME_TIME), 0.0f};

    Vec3 forward, right, up;
    AngleVectors(veh->angles, &forward, &right, &up);
    Vec3 world = Vec3Scale(forward, accel.linear.x);
    world = Vec3Mad(world, accel.linear.y, right);
    world = Vec3Mad(world, accel.linear.z, up);
    veh->velocity = Vec3Mad(veh->velocity, VEH_FRAME_TIME, world);

    if (!Vec3Compare(veh->velocity, Vec3{0, 0, 0}) && VEH_GroundTrace(ent))
    {
        if (VEH_OnWalkableGround(veh))
            VEH_MoveOnGround(ent);
        else
            VEH_MoveInAir(ent);
    }
    if (MovesGroundKind(info))
        VEH_ConformToTerrain(ent, veh, true);

    AngleVectors(veh->angles, &forward, &right, &up);
    veh->localVelocity =
        Vec3{Vec3Dot(veh->velocity, forward), Vec3Dot(veh->velocity, right), Vec3Dot(veh->velocity, up)};
    veh->speed = fabsf(veh->localVelocity.x);
}
