// The helicopter a player flies: stick bytes become four axes, a flight
// model tuned by the "vehHelicopter" dvars turns them into accelerations and
// tilt, soft collisions brake in front of obstacles, and scripts hear of
// collisions that came and that are about to come.
#include "vehicles/veh_drive_local.h"
#include "vehicles/veh_ground_local.h"

#include <math.h>

#include <initializer_list>

#include "core/core.h"
#include "game/game.h"
#include "script/script.h"

VehicleCollisionNotify veh_collisionNotify = VEH_DefaultCollisionNotify;

namespace
{
float Clamp(float v, float limit)
{
    return fminf(fmaxf(v, -limit), limit);
}

// A limit set to zero makes its term drop out instead of dividing by zero.
float Ratio(float num, float den)
{
    return den != 0.0f ? num / den : 0.0f;
}

// A byte of -128 becomes -127, so that dividing by 127 gives -1 to 1 and both directions reach the
// same full value.
int StickByte(int value)
{
    return value < -127 ? -127 : value > 127 ? 127 : value;
}

float DeadZone(float v, float zone)
{
    return fabsf(v) < zone ? 0.0f : v;
}

// A jitter's per-axis steps: the record keeps one step word, so the steps of
// the three axes live beside the pool, one row per record.
Vec3 s_jitterStep[VEH_MAX_VEHICLES];

const VehicleInfo &InfoOf(const Vehicle *veh)
{
    return veh_infoTable.infos[veh->infoIndex];
}
}   // namespace

float VEH_HeliFloat(const char *name, float fallback)
{
    const Dvar *d = Dvar_FindVar(name);
    return d ? d->current.value : fallback;
}

int VEH_HeliInt(const char *name, int fallback)
{
    const Dvar *d = Dvar_FindVar(name);
    if (!d)
        return fallback;
    return d->type == DVAR_TYPE_BOOL ? (int)d->current.enabled : d->current.integer;
}

void VEH_DefaultCollisionNotify(GameEntity *ent, uint16_t name, const Vec3 &first, const Vec3 &velocity)
{
    if (!Scr_IsActive() || !name)
        return;
    // Arguments go on last first.
    Scr_AddVector(SCRIPTINSTANCE_SERVER, velocity.x, velocity.y, velocity.z);
    Scr_AddVector(SCRIPTINSTANCE_SERVER, first.x, first.y, first.z);
    Scr_Notify(ent, name, 2);
}

HeliAxes VEH_HelicopterStick(int forward, int strafe, int altitude, int yaw)
{
    HeliAxes a;
    a.forward = StickByte(forward) / 127.0f;
    a.strafe = StickByte(strafe) / 127.0f;
    a.altitude = StickByte(altitude) / 127.0f;
    a.yaw = StickByte(yaw) / 127.0f;
    // A full diagonal (1, 1) has length 1.414 and scales to (0.707, 0.707), while (1, 0) stays as
    // it is. A centred stick is left out because its length of 0 would be the divisor.
    if (a.forward != 0.0f || a.strafe != 0.0f)
    {
        // The square of stick values onto the unit circle.
        const float scale = fmaxf(fabsf(a.forward), fabsf(a.strafe)) / sqrtf(a.forward * a.forward + a.strafe * a.strafe);
        a.forward *= scale;
        a.strafe *= scale;
    }
    // Cut after the circle mapping, which shrinks strafe as forward grows: full forward with
    // strafe 0.31 scales to about 0.296 and falls to 0 with the default zone.
    a.strafe = DeadZone(a.strafe, VEH_HeliFloat("vehHelicopterStrafeDeadzone", 0.3f));
    if (VEH_HeliInt("vehHelicopterScaleMovement", 1))
    {
        // The weaker axis fades as the two differ, which keeps nearly straight flight straight:
        // 0.9 and 0.4 differ by 0.5, so 0.4 becomes 0.2. Equal axes stay as they are.
        const float big = fmaxf(fabsf(a.forward), fabsf(a.strafe));
        const float small = fminf(fabsf(a.forward), fabsf(a.strafe));
        float &smaller = fabsf(a.forward) < fabsf(a.strafe) ? a.forward : a.strafe;
        smaller *= 1.0f - (big - small);
    }
    const float zone = VEH_HeliFloat("vehHelicopterRightStickDeadzone", 0.3f);
    a.altitude = DeadZone(a.altitude, zone);
    a.yaw = DeadZone(a.yaw, zone);
    return a;
}

void VEH_HelicopterRightStick(const UserCmd &cmd, int *altitude, int *yaw)
{
    // Each bumper stands for a full stick byte, and both held together cancel to 0. Mode 1 gives
    // them the yaw and mode 2 the altitude, and the command's own value for that axis is then
    // ignored.
    const int left = cmd.buttons & VEH_DRIVE_BUMPER_LEFT ? 127 : 0;
    const int right = cmd.buttons & VEH_DRIVE_BUMPER_RIGHT ? 127 : 0;
    switch (VEH_HeliInt("vehHelicopterYawAltitudeControls", 0))
    {
    case 1:
        *altitude = cmd.moveValues[0];
        *yaw = right - left;
        break;
    case 2:
        *yaw = cmd.moveValues[1];
        *altitude = left - right;
        break;
    default:
        *altitude = cmd.moveValues[0];
        *yaw = cmd.moveValues[1];
        break;
    }
    if (VEH_HeliInt("vehHelicopterInvertUpDown", 0))
        *altitude = -*altitude;
}

void VEH_UpdateJitter(Vehicle *veh)
{
    VehicleJitter &j = veh->jitter;
    if (!j.periodMin && !j.periodMax)
        return;
    // The index is the record's place in the pool, so veh must be an element of g_vehicles and not
    // a copy.
    Vec3 &step = s_jitterStep[veh - g_vehicles];
    const int now = G_LevelTime();
    if (now > j.nextChange)
    {
        if (j.periodMin <= 0)
            j.periodMin = 50;
        const int period = j.periodMin + (int)(Com_RandomFloat() * (float)(j.periodMax - j.periodMin));
        j.nextChange = now + period;
        float *amp = &j.amplitude.x, *raw = &j.offset.x, *steps = &step.x;
        for (int i = 0; i < 3; ++i)
        {
            if (amp[i] == 0.0f)
                continue;
            const float target = Com_RandomRange(-amp[i], amp[i]);
            // The raw offset walks evenly to a random target in 50 ms steps: from 0 to 4 over 400
            // ms is 4 * 50 / 400 = 0.5 a think, there after 8 thinks.
            steps[i] = period > 0 ? (target - raw[i]) * 50.0f / (float)period : 0.0f;
        }
        j.step = period > 0 ? 50.0f / (float)period : 0.0f;
    }
    j.offset = Vec3Add(j.offset, step);
    // The raw walk changes direction sharply at a new target; the smoothed offset closes rate *
    // 0.05 of the gap a think, 0.015 with the default.
    const float rate = VEH_HeliFloat("vehHelicopterJitterJerkyness", 0.3f);
    j.smoothedOffset.x = VEH_DiffTrack(j.offset.x, j.smoothedOffset.x, rate, VEH_FRAME_TIME);
    j.smoothedOffset.y = VEH_DiffTrack(j.offset.y, j.smoothedOffset.y, rate, VEH_FRAME_TIME);
    j.smoothedOffset.z = VEH_DiffTrack(j.offset.z, j.smoothedOffset.z, rate, VEH_FRAME_TIME);
}

// Works from the record's prevAngles, velocities and angularVelocity and returns what to apply;
// the caller integrates it. It still changes the record, as the tilt spring and the jitter
// advance, so it must run just once a think.
HeliDynamics VEH_HelicopterDynamics(Vehicle *veh, const HeliAxes &axes)
{
    float speedH = VEH_HeliFloat("vehHelicopterMaxSpeed", 150.0f) * VEH_MPH_TO_UNITS;
    float speedV = VEH_HeliFloat("vehHelicopterMaxSpeedVertical", 65.0f) * VEH_MPH_TO_UNITS;
    float accelH = VEH_HeliFloat("vehHelicopterMaxAccel", 45.0f) * VEH_MPH_TO_UNITS;
    float accelV = VEH_HeliFloat("vehHelicopterMaxAccelVertical", 30.0f) * VEH_MPH_TO_UNITS;
    if (veh->jolt.timeLeft > 0.0f)
    {
        speedH = speedV = veh->jolt.speedLimit;
        accelH = accelV = veh->jolt.accelLimit;
    }
    // A rate per second at which a gap of full speed asks for exactly full acceleration: 45 / 150
    // = 0.3, and 150 * 0.3 * 0.05 * 20 = 45. Smaller gaps ask for less.
    const float kH = speedH != 0.0f ? accelH / speedH : 1.0f;
    const float kV = speedV != 0.0f ? accelV / speedV : 1.0f;
    const float decelFwd = VEH_HeliFloat("vehHelicopterDecelerationFwd", 0.5f);
    const float decelSide = VEH_HeliFloat("vehHelicopterDecelerationSide", 1.0f);

    // The desired local velocity; climbing follows the rotor's tilt.
    const float p = veh->prevAngles.x * COM_DEG2RAD, r = veh->prevAngles.z * COM_DEG2RAD;
    const Vec3 rotor = {cosf(r) * sinf(p), -sinf(r), cosf(r) * cosf(p)};
    Vec3 desired = {axes.forward * speedH, axes.strafe * speedH, 0.0f};
    desired = Vec3Mad(desired, axes.altitude * speedV, rotor);

    // Horizontal: the part along the desired direction and the rest.
    const Vec3 &v = veh->localVelocity;
    const float desiredLen = sqrtf(desired.x * desired.x + desired.y * desired.y);
    Vec3 dir = {0, 0, 0};
    if (desiredLen > 0.0f)
        dir = Vec3{desired.x / desiredLen, desired.y / desiredLen, 0.0f};
    // Splitting the velocity lets the sideways remainder brake while the wanted direction speeds
    // up. With no wanted direction dir is zero, so the whole horizontal velocity falls into rest
    // and is braked.
    const float u = v.x * dir.x + v.y * dir.y;
    const float along[2] = {dir.x * u, dir.y * u};
    const float rest[2] = {v.x - along[0], v.y - along[1]};
    const float target[2] = {dir.x * desiredLen, dir.y * desiredLen};
    const float decel[2] = {kH * decelFwd, kH * decelSide};
    // Below the wanted speed the acceleration rate applies; at or above it the braking rates,
    // which differ forward and sideways, take over.
    const float alongRate[2] = {u < desiredLen ? kH : decel[0], u < desiredLen ? kH : decel[1]};
    float alongAccel[2], restAccel[2];
    HeliDynamics out;
    for (int i = 0; i < 2; ++i)
    {
        // VEH_DiffTrack gives the speed after one think; the change times 20 thinks a second is
        // the acceleration.
        alongAccel[i] = Clamp((VEH_DiffTrack(target[i], along[i], alongRate[i], VEH_FRAME_TIME) - along[i]) * 20.0f, accelH);
        restAccel[i] = Clamp((VEH_DiffTrack(0.0f, rest[i], decel[i], VEH_FRAME_TIME) - rest[i]) * 20.0f, accelH);
    }
    out.accel.x = Clamp(alongAccel[0] + restAccel[0], accelH);
    out.accel.y = Clamp(alongAccel[1] + restAccel[1], accelH);
    out.accel.z = Clamp((VEH_DiffTrack(desired.z, v.z, kV, VEH_FRAME_TIME) - v.z) * 20.0f, accelV);

    // Yaw.
    const float maxYawRate = VEH_HeliFloat("vehHelicopterMaxYawRate", 120.0f);
    const float maxYawAccel = VEH_HeliFloat("vehHelicopterMaxYawAccel", 90.0f);
    const float yawRate = veh->angularVelocity.y;
    const float wantRate = Clamp(maxYawRate * axes.yaw - VEH_HeliFloat("vehHelicopterYawOnLeftStick", 5.0f) *
                                                             axes.strafe * axes.forward,
                                 maxYawRate);
    // The same scheme as for speed: with the defaults the rate is 90 / 120 = 0.75, so a gap of 120
    // asks for the full 90.
    const float newRate = VEH_DiffTrack(wantRate, yawRate, Ratio(maxYawAccel, maxYawRate), VEH_FRAME_TIME);
    out.yawAccel = Clamp((newRate - yawRate) * 20.0f, maxYawAccel);

    // Tilt targets from the stick, the velocity and the accelerations.
    const float fromAxes = VEH_HeliFloat("vehHelicopterTiltFromControllerAxes", 0.0f);
    const float fromVel = VEH_HeliFloat("vehHelicopterTiltFromVelocity", 1.0f);
    const float fromAccel = VEH_HeliFloat("vehHelicopterTiltFromAcceleration", 2.0f);
    const float fromDecel = VEH_HeliFloat("vehHelicopterTiltFromDeceleration", 2.0f);
    const float desiredXY[2] = {desired.x, desired.y};
    const float vXY[2] = {v.x, v.y};
    float tilt[2];
    for (int i = 0; i < 2; ++i)
    {
        // The terms are shares of the limits, so 1 is full tilt. With the defaults, half speed
        // alone gives 0.5; braking at half the acceleration adds 2 * -0.5, and the sum of -0.5
        // leans the other way.
        tilt[i] = Clamp(fromAxes * Ratio(desiredXY[i], speedH) + fromVel * Ratio(vXY[i], speedH) +
                            fromAccel * Ratio(alongAccel[i], accelH) + fromDecel * Ratio(restAccel[i], accelH),
                        1.0f);
    }
    if (v.x > 0.0f && yawRate != 0.0f)
    {
        const float atMax = VEH_HeliFloat("vehHelicopterTiltFromFwdAndYaw_VelAtMaxTilt", 1.0f);
        const float speedShare = atMax > 0.0f ? fminf(1.0f, Ratio(v.x, speedH) / atMax) : 1.0f;
        tilt[1] = Clamp(tilt[1] - Ratio(yawRate, maxYawRate) * VEH_HeliFloat("vehHelicopterTiltFromFwdAndYaw", 0.0f) *
                                      speedShare,
                        1.0f);
    }

    // The tilt vector follows its target in world space like a damped spring.
    Vec3 forward, right;
    // The lean is kept in world axes, so it holds its direction while the helicopter yaws beneath
    // it. The yaw axes turn the wanted tilt into that space here and the result back at the end.
    YawVectors(veh->prevAngles.y, &forward, &right);
    const Vec3 tiltTarget = Vec3Mad(Vec3Scale(forward, tilt[0]), tilt[1], right);
    const float momentum = VEH_HeliFloat("vehHelicopterTiltMomentum", 0.4f);
    const float tiltSpeed = VEH_HeliFloat("vehHelicopterTiltSpeed", 1.2f);
    float *state = veh->tiltState;
    const float goal[2] = {tiltTarget.x, tiltTarget.y};
    for (int i = 0; i < 2; ++i)
    {
        float &t = state[i];
        float &tv = state[3 + i];
        const float oldVel = tv;
        // From rest with goal 1 and the defaults, tv becomes 1.2 / 0.4 * 0.05 = 0.15, and t moves
        // by the mean of the old and new speed, 0.075 * 0.05 = 0.00375. A momentum of 0 makes both
        // ratios 0, so the speed does not change.
        tv += (Ratio((goal[i] - t) * tiltSpeed, momentum) - Ratio(tv, momentum)) * VEH_FRAME_TIME;
        t += (oldVel + tv) * 0.5f * VEH_FRAME_TIME;
        if (t > 1.0f || t < -1.0f)
        {
            // At the limit outward speed is dropped, or it would hold the tilt there and delay the
            // way back; inward speed is kept.
            t = Clamp(t, 1.0f);
            if (tv * t > 0.0f)
                tv = 0.0f;
        }
    }
    const Vec3 tiltVec = {state[0], state[1], 0.0f};
    out.pitch = VEH_HeliFloat("vehHelicopterMaxPitch", 10.0f) * Vec3Dot(tiltVec, forward);
    out.roll = VEH_HeliFloat("vehHelicopterMaxRoll", 35.0f) * Vec3Dot(tiltVec, right);

    // Hover jitter below the threshold speed.
    VEH_UpdateJitter(veh);
    // The jitter advances at any speed but shows just below the threshold, fading out evenly: at
    // 100 units a second against 400 it counts 0.75. Climbing does not count as speed here.
    const float threshold = VEH_HeliFloat("vehHelicopterHoverSpeedThreshold", 400.0f);
    const float speed = sqrtf(veh->velocity.x * veh->velocity.x + veh->velocity.y * veh->velocity.y);
    if (speed < threshold && threshold > 0.0f)
    {
        const float f = (threshold - speed) / threshold;
        out.pitch += veh->jitter.smoothedOffset.x * f;
        out.roll += veh->jitter.smoothedOffset.z * f;
    }
    return out;
}

void VEH_SoftCollision(GameEntity *ent, Vec3 *accel)
{
    Vehicle *veh = ent->vehicle;
    const float lookahead = VEH_HeliFloat("vehHelicopterLookaheadTime", 1.0f);
    if (lookahead <= 0.0f)
        return;
    // VEH_SlideMove works on the record itself, so origin and velocity are saved here and put back
    // right after the probe. The velocity is scaled up, by 20 for a look-ahead of 1 s, to cover
    // that time in one think's slide.
    const Vec3 origin = veh->origin;
    const Vec3 velocity = veh->velocity;
    // One slide of the look-ahead time's travel.
    veh->velocity = Vec3Scale(velocity, lookahead / VEH_FRAME_TIME);
    const bool blocked = VEH_SlideMove(ent, false);
    const Vec3 end = veh->origin;
    veh->origin = origin;
    veh->velocity = velocity;
    if (!blocked)
        return;
    // Points from where the slide ended to where free flight would have ended, so into the
    // obstacle; a difference under 1 unit is ignored.
    Vec3 dir = Vec3Sub(Vec3Mad(origin, lookahead, velocity), end);
    if (Vec3Normalize(dir) < 1.0f)
        return;
    const float toward = Vec3Dot(*accel, dir);
    if (toward > 0.0f)
        *accel = Vec3Mad(*accel, -toward, dir);
    // The velocity change that would end the look-ahead where the slide ended: at 400 units a
    // second with 300 reachable in 1 s it is -100, and times 20 it takes full effect within one
    // think.
    const Vec3 reach = Vec3Sub(Vec3Scale(Vec3Sub(end, origin), 1.0f / lookahead), velocity);
    *accel = Vec3Mad(*accel, 20.0f, reach);
}

// Looks along a straight line, without sliding, from where this think's move ended, so it must run
// after the move. The notify repeats each think while the way stays blocked.
void VEH_PredictCollision(GameEntity *ent)
{
    Vehicle *veh = ent->vehicle;
    const float lookahead = VEH_HeliFloat("vehHelicopterLookaheadTime", 1.0f);
    if (lookahead <= 0.0f || Vec3Compare(veh->velocity, Vec3{0, 0, 0}))
        return;
    TraceResult tr;
    VEH_BoxTrace(ent, veh->origin, Vec3Mad(veh->origin, lookahead, veh->velocity), &tr);
    if (tr.fraction < 1.0f)
        veh_collisionNotify(ent, scr_const.veh_predictedcollision, tr.normal, veh->velocity);
}

// Without a driver, or with his input blocked, the axes stay zero and the rest runs unchanged, so
// the dynamics brake the helicopter and level it out.
void VEH_PlayerHelicopterDrive(GameEntity *ent)
{
    Vehicle *veh = ent->vehicle;
    const VehicleInfo &info = InfoOf(veh);
    CM_ClearTraceResult(&veh_groundTrace);   // a helicopter stands on nothing
    int forward = 0, strafe = 0, altitude = 0, yaw = 0;
    if (GameEntity *driver = VEH_SeatedDriver(veh))
    {
        GameClient *client = driver->client;
        PlayerState &ps = client->ps;
        ps.eFlags |= VEH_DRIVE_STEERING;
        client->linkViewFraction = 0.0f;
        if (!(ps.pm_flags & VEH_DRIVE_NO_INPUT_PMFLAGS))
        {
            const UserCmd &cmd = client->cmd;
            forward = cmd.forwardmove;
            strafe = cmd.rightmove;
            // While the driver looks about, altitude and yaw stay 0, but forward and strafe still
            // fly.
            if (cmd.buttons & VEH_DRIVE_LOOK_BUTTON)
            {
                // Looking about: the view is held within the turret's spans.
                ps.eFlags &= ~VEH_DRIVE_STEERING;
                client->linkArcs[0] = -info.turretVertSpanUp;
                client->linkArcs[1] = info.turretVertSpanDown;
                client->linkArcs[2] = -info.turretHorizSpanRight;
                client->linkArcs[3] = info.turretHorizSpanLeft;
            }
            else
            {
                VEH_HelicopterRightStick(cmd, &altitude, &yaw);
            }
        }
    }
    const HeliAxes axes = VEH_HelicopterStick(forward, strafe, altitude, yaw);
    const HeliDynamics dyn = VEH_HelicopterDynamics(veh, axes);
    veh->angularVelocity.y += dyn.yawAccel * VEH_FRAME_TIME;
    veh->angles = Vec3{dyn.pitch, AngleNormalize180(veh->prevAngles.y + veh->angularVelocity.y * VEH_FRAME_TIME),
                       dyn.roll};

    Vec3 fwd, right;
    YawVectors(veh->angles.y, &fwd, &right);
    Vec3 accel = Vec3Mad(Vec3Scale(fwd, dyn.accel.x), dyn.accel.y, right);
    accel.z += dyn.accel.z;
    if (VEH_HeliInt("vehHelicopterSoftCollisions", 0))
        VEH_SoftCollision(ent, &accel);
    veh->velocity = Vec3Mad(veh->velocity, VEH_FRAME_TIME, accel);

    if (!Vec3Compare(veh->velocity, Vec3{0, 0, 0}))
    {
        // The slide may change the velocity, so scripts get the one from before the hit. Their
        // first vector is the part of the move that was lost; a hit that still ends at the
        // expected place sends nothing.
        const Vec3 before = veh->velocity;
        const Vec3 expected = Vec3Mad(veh->origin, VEH_FRAME_TIME, veh->velocity);
        if (VEH_SlideMove(ent, false) && !Vec3Compare(veh->origin, expected))
            veh_collisionNotify(ent, scr_const.veh_collision, Vec3Sub(expected, veh->origin), before);
    }
    VEH_PredictCollision(ent);
    // The next think's dynamics start from this, so it must follow the slide move, which may have
    // changed the velocity.
    veh->localVelocity = Vec3{Vec3Dot(veh->velocity, fwd), Vec3Dot(veh->velocity, right), veh->velocity.z};
    veh->speed = Vec3Length(veh->velocity);
    if (VEH_DebugDrawOn())
    {
        static const float kCyan[4] = {0, 1, 1, 1};
        const float radius = fmaxf(veh->maxs.x, veh->maxs.y);
        for (const float z : {veh->mins.z, 0.0f, veh->maxs.z})
            G_DebugCircle(Vec3{veh->origin.x, veh->origin.y, veh->origin.z + z}, Vec3{0, 0, 1}, radius, kCyan, 0, 1);
    }
}

// Sets the tilt spring to match the current angles: pitch 5 with a maximum of 10 stores 0.5 along
// forward, which VEH_HelicopterDynamics multiplies back to 5. The tilt speeds start at 0, so the
// lean begins at rest.
void VEH_ResetHelicopterTilt(GameEntity *ent)
{
    Vehicle *veh = ent->vehicle;
    float maxPitch = VEH_HeliFloat("vehHelicopterMaxPitch", 10.0f);
    float maxRoll = VEH_HeliFloat("vehHelicopterMaxRoll", 35.0f);
    if (maxPitch <= 0.0f)
        maxPitch = 1.0f;
    if (maxRoll <= 0.0f)
        maxRoll = 1.0f;
    Vec3 forward, right;
    YawVectors(veh->angles.y, &forward, &right);
    const Vec3 tilt = Vec3Mad(Vec3Scale(forward, veh->angles.x / maxPitch), veh->angles.z / maxRoll, right);
    veh->tiltState[0] = tilt.x;
    veh->tiltState[1] = tilt.y;
    veh->tiltState[2] = 0.0f;
    veh->tiltState[3] = veh->tiltState[4] = veh->tiltState[5] = 0.0f;
}
