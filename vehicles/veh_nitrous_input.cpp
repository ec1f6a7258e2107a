// The physics vehicle's driver input: the driver's user command reaches the
// record through the movement callback and is turned into throttle, brake,
// hand brake and steering at the next physics step. A wheeled vehicle reads
// buttons and the side move; a tank reads its stick, either as throttle and
// turn or as a heading relative to the camera.
#include "vehicles/veh_nitrous_local.h"

#include <math.h>
#include <string.h>

#include "game/game.h"

namespace
{
const float kStickDeadZone = 40.0f;
const float kStickRange = 88.0f;   // 128 less the dead zone
const float kRadToDeg = 57.29578f;

float Clamp(float v, float lo, float hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

float Sign(float v)
{
    return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f);
}

// A stick move without the dead zone, on 0..1 of the rest of its travel.
float Shaped(float move)
{
    if (fabsf(move) < kStickDeadZone)
        return 0.0f;
    return Sign(move) * (fabsf(move) - kStickDeadZone) / kStickRange;
}

float BodySpeed2(const NitrousVehicle *veh)
{
    float axis[3][4], linear[3], angular[3];
    if (!NitrousVeh_BodyFrame(veh, axis, linear, angular))
        return 0.0f;
    return VT_Dot3(linear, linear);
}

void WheeledInput(NitrousVehicle *veh, const UserCmd &cmd)
{
    veh->coastDamping = NitrousVeh_Params(veh)->tireDampCoast * NitrousVeh_Mass(veh);
    veh->steer = Clamp(-(float)cmd.rightmove / 128.0f, -1.0f, 1.0f);
    if (cmd.buttons & NITROUS_BUTTON_THROTTLE)
        veh->throttle = 1.0f;
    else if (cmd.buttons & NITROUS_BUTTON_REVERSE)
        veh->throttle = -1.0f;
    else
        veh->throttle = 0.0f;
    veh->brake = 0.0f;
    veh->handBrake = (cmd.buttons & NITROUS_BUTTON_HAND_BRAKE) ? 1.0f : 0.0f;
}

void TankStickInput(NitrousVehicle *veh, const UserCmd &cmd)
{
    veh->coastDamping = NitrousVeh_Params(veh)->tireDampCoast * NitrousVeh_Mass(veh);
    const float f = Shaped(-(float)cmd.forwardmove) * 128.0f;
    const float r = Shaped((float)cmd.rightmove) * 128.0f;
    const float m = hypotf(f, r);
    const float g = m != 0.0f ? r / m : 0.0f;
    float s = -g * fabsf(g);
    if (fabsf(s) < 0.98f)
        s *= 0.5f;
    float throttle = hypotf(f / 129.0f, 0.25f * g * r / 129.0f);
    if (f > 0.0f)
        throttle = -throttle;
    if (fabsf(veh->forwardSpeed) > 20.0f && throttle != 0.0f && Sign(throttle) != Sign(veh->forwardSpeed))
        s = -s;
    // A full reverse stick (-128) shapes to 128 and its side term can lift
    // the length a little past 1; the throttle keeps its -1..1 range.
    veh->throttle = Clamp(throttle, -1.0f, 1.0f);
    veh->steer = Clamp(s, -1.0f, 1.0f);
    veh->brake = 0.0f;
    veh->handBrake = 0.0f;
}

void TankCameraInput(NitrousVehicle *veh, const UserCmd &cmd)
{
    float referenceYaw;
    if (!NitrousVeh_ReferenceYaw(veh, &referenceYaw))
        return;
    const float f = Shaped(-(float)cmd.forwardmove);
    const float r = Shaped((float)cmd.rightmove);
    const float magnitude = fminf(1.0f, hypotf(f, r));
    float heading = atan2f(r, f) * kRadToDeg;
    if (heading < 0.0f)
        heading += 360.0f;
    heading += referenceYaw + 180.0f;
    NitrousVeh_SeekHeading(veh, heading, magnitude, -f);
}
}   // namespace

bool NitrousVeh_ReferenceYaw(const NitrousVehicle *veh, float *yaw)
{
    if (veh->owner)
    {
        // The driver is the vehicle's owner entity.
        const int driver = veh->owner->ownerNum.number;
        if (driver <= 0 || driver > MAX_GENTITIES)
            return false;
        const GameEntity *player = &g_entities[driver - 1];
        if (!player->client)
            return false;
        *yaw = player->client->ps.viewangles[1];
        return true;
    }
    // Stand-in until the client game offers its local view yaw: the command's view angle.
    *yaw = (float)(veh->lastCmd.angles[1] & 0xFFFF) * (360.0f / 65536.0f);
    return true;
}

void NitrousVeh_SeekHeading(NitrousVehicle *veh, float heading, float magnitude, float forwardBias)
{
    float err = 0.0f;
    if (magnitude != 0.0f && veh->body)
        err = AngleNormalize180(heading - NitrousVeh_BodyYaw(veh));
    if (!(veh->flags & NITROUS_FLAG_TANK))
        veh->coastDamping = NitrousVeh_Params(veh)->tireDampCoast * 3.0f * NitrousVeh_Mass(veh);
    float direction = 1.0f;
    if (fabsf(err) > forwardBias * 35.0f + 100.0f)
    {
        err -= Sign(err) * 180.0f;
        direction = -1.0f;
    }
    veh->throttle = direction * magnitude;
    const float speed2 = BodySpeed2(veh);
    const bool rollsAgainst =
        direction < 0.0f ? veh->forwardSpeed > 5.0f : veh->forwardSpeed < -5.0f;
    if (magnitude != 0.0f && rollsAgainst)
    {
        veh->brake = 1.0f;
        if (speed2 > 160000.0f)
            err = 0.0f;
        err = -err;
    }
    else
    {
        veh->brake = 0.0f;
    }
    const float limit = (veh->flags & NITROUS_FLAG_TANK) ? 100.0f : 30.0f;
    veh->steer = Clamp(Sign(err) * direction * fminf(1.0f, fabsf(err) / limit), -1.0f, 1.0f);
    veh->handBrake = fabsf(err) > 60.0f && speed2 > 40000.0f ? 1.0f : 0.0f;
}

void NitrousVeh_ApplyInput(NitrousVehicle *veh)
{
    if (!veh->hasCmd)
        return;
    veh->hasCmd = 0;
    const UserCmd &cmd = veh->lastCmd;
    if (!(veh->flags & NITROUS_FLAG_TANK))
    {
        WheeledInput(veh, cmd);
        return;
    }
    if (Dvar_GetInt("vehControlMode") == 0)
        TankStickInput(veh, cmd);
    else
        TankCameraInput(veh, cmd);
    // The tank's governor: no throttle past its top speed either way.
    const float top = NitrousVeh_Params(veh)->maxSpeed;
    if ((veh->forwardSpeed > top && veh->throttle > 0.0f) || (veh->forwardSpeed < -top && veh->throttle < 0.0f))
        veh->throttle = 0.0f;
}

namespace
{
void StoreCmd(NitrousVehicle *veh, int localClient, const UserCmd *cmd)
{
    if (!veh || !cmd)
        return;
    memcpy(&veh->lastCmd, cmd, sizeof(veh->lastCmd));
    veh->cmdLocalClient = localClient;
    veh->hasCmd = 1;
}
}   // namespace

void NitrousVeh_ServerSetUserCmd(int localClient, int vehicleEntityNumber, const UserCmd *cmd)
{
    if (vehicleEntityNumber < 0 || vehicleEntityNumber >= MAX_GENTITIES)
        return;
    const GameEntity *ent = &g_entities[vehicleEntityNumber];
    if (!ent->vehicle)
        return;
    StoreCmd((NitrousVehicle *)ent->vehicle->physVehicle, localClient, cmd);
}

void NitrousVeh_ClientSetUserCmd(int localClient, int vehicleEntityNumber, const UserCmd *cmd)
{
    // The client's records are shared by entity number: its own entities
    // below 1024, its client-only ones above.
    if (vehicleEntityNumber < 0 || vehicleEntityNumber >= 2 * MAX_GENTITIES)
        return;
    for (NitrousVehicle *veh = NitrousVeh_ActiveHead(); veh; veh = veh->next)
    {
        if (veh->ownerId == vehicleEntityNumber)
        {
            StoreCmd(veh, localClient, cmd);
            return;
        }
    }
}
