// Scripted flight to a goal: speeding up within the yaw error, slowing to
// stop on the goal, the yaw's rate controller with its overshoot, hovering
// about the goal, and the body's pitch and roll from its acceleration.
#include "vehicles/veh_air_local.h"

#include <float.h>
#include <math.h>

#include "core/core.h"
#include "game/game.h"
#include "script/script.h"

namespace
{
using vehair::kStep;

// The speed factor falls evenly from 1 at no yaw error to 0 here, so an error of 15 degrees leaves
// half.
constexpr float kSpeedZeroYawError = 30.0f;   // degrees off the goal at which no speed is gained
constexpr float kArrivedHoverSpeed = 35.2f;   // 2 mph
constexpr float kGoalYawEpsilon = 0.001f;

void DefaultNotify(GameEntity *ent, uint16_t name, const Vec3 *param)
{
    // The vector has to be on the script stack before the notify, whose last argument says how
    // many parameters were pushed.
    if (param)
        Scr_AddVector(SCRIPTINSTANCE_SERVER, param->x, param->y, param->z);
    Scr_Notify(ent, name, param ? 1 : 0);
}

bool DefaultScriptsActive()
{
    return Scr_IsActive();
}

void DefaultTrace(TraceResult *result, const Vec3 &start, const Vec3 &mins, const Vec3 &maxs, const Vec3 &end,
                  int passEntityNum, int contentMask)
{
    G_TraceCapsule(result, start, mins, maxs, end, passEntityNum, contentMask);
}

// The yaw's limit is yawSpeed, while pitch and roll have limits of their own. VEH_TrackAngle never
// speeds a rate up beyond the value returned here.
float RateLimit(const Vehicle *veh, int axis)
{
    return axis == VEH_AXIS_PITCH ? veh->maxPitchRate : axis == VEH_AXIS_YAW ? veh->yawSpeed : veh->maxRollRate;
}

// The step must not be negative. The clamp keeps the value from passing the target: from 10
// towards 0 by 4 it gives 6, 2, then 0.
float MoveTowards(float value, float target, float step)
{
    if (value < target)
        return fminf(value + step, target);
    return fmaxf(value - step, target);
}

bool IsTank(const Vehicle *veh)
{
    return vehair::InfoOf(veh).type == VEH_TANK;
}

// The speed limits of this step: the new speed and the longest velocity
// change per second, both scaled down by the yaw error.
struct SpeedStep
{
    float speed;
    float limit;
};

// k scales the whole speed, not just its gain: speed 100 with accel 20 over 0.05 s becomes 101,
// and at k 0.5 the result is 50.5. The vehicle does not drop to that at once, because the limit,
// here 10 per second, caps the velocity change in VEH_MoveToGoal.
SpeedStep NextSpeed(const Vehicle *veh, bool hovering, float t, float k)
{
    const float accel = hovering ? veh->hoverAccel : veh->accelRate;
    const float decel = hovering ? veh->hoverAccel * 0.5f : veh->decelRate;
    const float top = hovering ? veh->hoverSpeed : veh->goalSpeed;
    SpeedStep step;
    if (veh->slowingToGoal)
    {
        // While slowing, the speed heads for 0 whatever the goal speed is.
        step.limit = decel;
        step.speed = fmaxf(veh->speed - decel * t, 0.0f);
    }
    else
    {
        step.limit = accel;
        step.speed = MoveTowards(veh->speed, top, accel * t);
    }
    step.speed *= k;
    step.limit *= k;
    return step;
}

Vec3 Horizontal(const Vec3 &v)
{
    return Vec3{v.x, v.y, 0.0f};
}

// Braking into a turn the vehicle could not make at its speed; with
// stopAtGoal, the speed falls evenly to the goal instead.
void LimitTurn(const Vec3 &d, const Vehicle *veh, const Vec3 &oldVelocity, Vec3 *dv, float limit)
{
    // Works on the horizontal parts only; dv->z is left as it came in. A goal closer than one unit
    // or a vehicle without horizontal motion returns early, which also keeps the divisions below
    // from a zero length.
    const Vec3 v = Horizontal(oldVelocity);
    const float vLen = vehair::HorizontalLength(v);
    const float dLen = vehair::HorizontalLength(d);
    if (dLen < 1.0f || vLen == 0.0f)
        return;
    const Vec3 vDir = Vec3Scale(v, 1.0f / vLen);
    if (veh->stopAtGoal)
    {
        // v * v / (2 * distance) is the even deceleration that ends at rest on the goal, and kStep
        // makes it one step's loss. At 200 units/s with 1000 to go that is 20 per second, or 1 per
        // step.
        const float h = vLen * vLen / (2.0f * dLen) * kStep;
        const Vec3 newH = Horizontal(Vec3Add(oldVelocity, *dv));
        const float newLen = vehair::HorizontalLength(newH);
        if (fabsf(newLen - vLen) >= h)
            return;
        const Vec3 dir = newLen > 0.0f ? Vec3Scale(newH, 1.0f / newLen) : vDir;
        const Vec3 rescaled = Vec3Scale(dir, fmaxf(vLen - h, 0.0f));
        // dv is relative to the old velocity, so the wanted velocity is turned back into a
        // difference.
        dv->x = rescaled.x - v.x;
        dv->y = rescaled.y - v.y;
        return;
    }
    // The cross product divided by dLen is the speed across the line to the goal. At 1 unit/s or
    // less the course counts as straight, and past this test side cannot be 0 in the division
    // below.
    if (fabsf(d.x * v.y - d.y * v.x) <= dLen)
        return;
    const float along = d.x * vDir.x + d.y * vDir.y;
    const float side = fabsf(d.x * vDir.y - d.y * vDir.x);
    // The radius of the circle that touches the present course and passes through the goal. A goal
    // 300 ahead and 100 to the side gives (90000 + 10000) / 200 = 500; at 200 units/s that turn
    // needs 80 units/s per second, and braking starts only if this exceeds limit.
    const float radius = (along * along + side * side) / (2.0f * side);
    if (radius <= 1.0f || vLen * vLen <= radius * limit)
        return;
    const float brake = veh->turningAbility * fminf(vLen, vLen * vLen / radius) * kStep;
    dv->x -= vDir.x * brake;
    dv->y -= vDir.y * brake;
}

void ConformTank(Vehicle *veh)
{
    // A tank moved toward a goal keeps to the ground as a driven one does.
    VEH_ConformToTerrain(vehair::EntityOf(veh), veh, true);
}
}   // namespace

VehicleAirHooks veh_airHooks = {DefaultNotify, DefaultScriptsActive, DefaultTrace};

void VEH_ResetAirHooks()
{
    veh_airHooks = VehicleAirHooks{DefaultNotify, DefaultScriptsActive, DefaultTrace};
}

void vehair::Notify(const Vehicle *veh, uint16_t name, const Vec3 *param)
{
    veh_airHooks.notify(EntityOf(veh), name, param);
}

// Brakes once the angle needed to stop, rate * rate / (2 * decel), reaches the remaining error. At
// 60 degrees/s with decel 60 that is 30 degrees; an overshoot of 0.5 delays it to 15, so the angle
// swings past the target and comes back. With decel at 0 there is no braking on the way to the
// target.
void VEH_TrackAngle(Vehicle *veh, int axis, float target, float accel, float decel, float overshoot)
{
    // The axis indexes the vector's floats from x on, so the VEH_AXIS values must match the order
    // of the components.
    float &angle = (&veh->angles.x)[axis];
    float &rate = (&veh->angularVelocity.x)[axis];
    // The normalized difference takes the short way round the circle.
    const float e = AngleNormalize180(target - angle);
    if (e == 0.0f && rate == 0.0f)
        return;
    const float limit = RateLimit(veh, axis);
    float desired = e > 0.0f ? limit : e < 0.0f ? -limit : 0.0f;
    float a = accel;
    const bool towards = rate * e > 0.0f;
    if (e == 0.0f || (towards && decel > 0.0f && fabsf(e) <= rate * rate / (2.0f * decel) * (1.0f - overshoot)))
    {
        desired = 0.0f;
        a = decel;
    }
    // A rate of one step's change snaps as well: rates built from rest are
    // whole steps, and the angle would swing about the target for ever.
    const float step = a * kStep;
    // With accel 60 a step changes the rate by 3 degrees/s, and a rate of 3 covers 0.15 degrees:
    // an error of 0.1 then snaps to the target.
    if (fabsf(rate) <= step && fabsf(e) < fabsf(rate) * kStep)
    {
        angle = AngleNormalize180(target);
        rate = 0.0f;
        return;
    }
    rate = MoveTowards(rate, desired, step);
    angle = AngleNormalize180(angle + rate * kStep);
}

void VEH_TurnTowardsYaw(Vehicle *veh, float yaw, bool notify)
{
    // Damping belongs to one yaw order. A different yaw clears it, so the new turn starts at full
    // acceleration.
    if (yaw != veh->lastGoalYaw)
    {
        veh->yawOvershootDamped = 0;
        veh->lastGoalYaw = yaw;
    }
    float overshoot = (veh->goalYawSet || veh->targetYawSet) ? veh->yawOvershoot : 0.0f;
    if (IsTank(veh))
        overshoot = 0.0f;
    // After a swing past the goal the yaw returns with a fifth of its acceleration and braking.
    const float damp = veh->yawOvershootDamped ? 0.2f : 1.0f;
    const float oldRate = veh->angularVelocity.y;
    // The errors for the notify are measured against goalYaw, even when the yaw being tracked is
    // another one. The old values must be read before VEH_TrackAngle changes them.
    const float oldError = AngleDelta(veh->goalYaw, veh->angles.y);
    VEH_TrackAngle(veh, VEH_AXIS_YAW, yaw, veh->yawAccel * damp, veh->yawDecel * damp, overshoot);
    if (!notify || !veh->goalYawSet)
        return;
    // A reversal past the goal: the rate stops or turns back once the yaw
    // is beyond it (rates pass through 0 in whole steps).
    const float newRate = veh->angularVelocity.y;
    const float newError = AngleDelta(veh->goalYaw, veh->angles.y);
    // Turning at +3 past a goal of 90 to 91 leaves an error of -1; when the rate then drops to 0
    // or below, both products pass and damping sets in.
    if (oldRate != 0.0f && oldRate * newRate <= 0.0f && oldRate * newError < 0.0f)
        veh->yawOvershootDamped = 1;
    // Reaching the goal yaw, or passing it (not the far side of the circle).
    const bool reached = fabsf(newError) <= kGoalYawEpsilon && fabsf(oldError) > kGoalYawEpsilon;
    // An error going from 2 to -1 is a crossing. One going from 170 to -170 changes sign too, but
    // behind the vehicle, and the 90 degree bounds reject it.
    const bool crossed = oldError * newError < 0.0f && fabsf(oldError) < 90.0f && fabsf(newError) < 90.0f;
    if (reached || crossed)
        vehair::Notify(veh, scr_const.goal_yaw);
}

float VEH_GetDesiredYaw(const Vec3 &toGoal, const Vehicle *veh)
{
    const bool hovering = veh->airState == VEH_AIR_HOVER;
    if (const GameEntity *lookAt = EntHandle_GetEnt(&veh->targetEnt))
        return Vec2ToYaw(Vec3Sub(lookAt->currentOrigin, veh->origin));
    if (veh->goalYawSet && (veh->slowingToGoal || hovering))
    {
        // Without deceleration a moving vehicle never stops, hence FLT_MAX; one at rest has
        // already stopped.
        const float stopTime = veh->decelRate > 0.0f ? veh->speed / veh->decelRate : (veh->speed > 0.0f ? FLT_MAX : 0.0f);
        // Time to ramp up to yawSpeed and down again, both at yawAccel. With yawSpeed 60 and
        // yawAccel 30 it is 4 s and covers 120 degrees; an error of 150 adds 30 / 60 = 0.5 s at
        // full rate. The goal yaw takes over once this time is no shorter than the stopping time.
        float turnTime = veh->yawAccel > 0.0f ? 2.0f * veh->yawSpeed / veh->yawAccel : FLT_MAX;
        if (stopTime > turnTime && veh->yawSpeed > 0.0f)
        {
            const float covered = veh->yawSpeed * turnTime * 0.5f;
            const float error = fabsf(AngleDelta(veh->goalYaw, veh->angles.y));
            if (error > covered)
                turnTime += (error - covered) / veh->yawSpeed;
        }
        if (turnTime >= stopTime)
            return veh->goalYaw;
    }
    if (veh->targetYawSet)
        return veh->targetYaw;
    if (!hovering)
        return Vec2ToYaw(toGoal);
    return veh->angles.y;
}

// Returns how much of the step is spent under the new acceleration; the caller coasts at the old
// velocity for the rest. At speed 100 with decel 50 stopping takes 100 units, so braking starts
// within 105. At 102 the vehicle coasts 2 units in 0.02 s and 0.03 s is returned. slowingToGoal is
// decided afresh on each call.
float VEH_StoppingTime(Vehicle *veh, float dist)
{
    const float next = MoveTowards(veh->speed, veh->goalSpeed, veh->accelRate * kStep);
    const float stopDist = veh->decelRate > 0.0f ? next * next / veh->decelRate * 0.5f : FLT_MAX;
    if (stopDist >= dist - next * kStep && veh->speed > 0.0f)
    {
        veh->slowingToGoal = 1;
        if (dist > stopDist)
            return fminf(fmaxf(kStep - (dist - stopDist) / veh->speed, 0.0f), kStep);
        return kStep;
    }
    veh->slowingToGoal = 0;
    return kStep;
}

// dist is the distance before the step's move. With stopAtGoal the arrival switches to hovering;
// otherwise the goal counts as reached when one step at the present speed covers the distance, and
// airState stays as it is.
void VEH_CheckGoalReached(Vehicle *veh, float dist)
{
    bool arrived;
    if (veh->stopAtGoal)
    {
        if (veh->hoverRadius == 0.0f)
            arrived = (veh->slowingToGoal || dist == 0.0f) && veh->speed == 0.0f;
        else
            arrived = dist <= veh->hoverRadius && veh->speed < kArrivedHoverSpeed;
        if (arrived)
        {
            veh->airState = VEH_AIR_HOVER;
            if (veh->hoverRadius == 0.0f)
            {
                veh->accel = Vec3{0, 0, 0};
                veh->velocity = Vec3{0, 0, 0};
            }
        }
    }
    else
        arrived = dist <= veh->speed * kStep;
    if (arrived)
        vehair::Notify(veh, scr_const.goal);
}

void VEH_UpdateTilt(Vehicle *veh, const Vec3 &toGoal)
{
    VEH_TurnTowardsYaw(veh, VEH_GetDesiredYaw(toGoal, veh), true);
    const float refAccel = vehair::InfoOf(veh).accel;
    const bool hovering = veh->airState == VEH_AIR_HOVER;
    const float vLen = vehair::HorizontalLength(veh->velocity);
    Vec3 a = veh->accel;
    if (veh->airResistance > 0.0f && vLen > 0.0f)
    {
        // Air resistance makes the body lean in steady flight as well, where the acceleration is
        // near 0. The added part grows with the square of the speed: half of airResistance gives
        // 0.25 * 5 = 1.25, full speed 5.
        const float share = fminf(vLen, veh->airResistance) / veh->airResistance;
        const float drag = share * share * 5.0f / vLen;
        a.x += veh->velocity.x * drag;
        a.y += veh->velocity.y * drag;
    }
    const float aLen = vehair::HorizontalLength(a);
    // accel holds the velocity change of one 50 ms step, and 20 steps make a second.
    const float perSecond = aLen * 20.0f;
    const Vec3 u = aLen > 0.0f ? Vec3{a.x / aLen, a.y / aLen, 0.0f} : Vec3{0, 0, 0};
    const float f = refAccel > 0.0f ? fminf(perSecond, refAccel) / refAccel : 0.0f;
    float q = 1.0f;
    if (veh->slowingToGoal && perSecond > 0.0f)
    {
        // r is the seconds left until rest at this acceleration. Below 2.5 s for strong braking,
        // up to 3.5 s for weak, the tilt fades in proportion so that the body is level when it
        // stops.
        const float r = vLen / perSecond;
        const float lim = 2.5f * f + 3.5f * (1.0f - f);
        if (r < lim)
            q = r / lim;
    }
    Vec3 forward, right;
    YawVectors(veh->angles.y, &forward, &right);
    const float forwardPart = Vec3Dot(u, forward) * q;
    const float sidePart = Vec3Dot(u, right) * q;
    const float w = (1.0f - f) * 0.1f + f;
    if (hovering && fabsf(veh->angles.x) <= 5.0f && fabsf(veh->angles.z) <= 5.0f &&
        fabsf(veh->angularVelocity.x) <= 3.0f && fabsf(veh->angularVelocity.z) <= 3.0f)
        veh->hoverSettled = 1;
    const float inUse = hovering ? veh->hoverAccel : veh->accelRate;
    const float h = refAccel > 0.0f ? fminf(inUse, refAccel) / refAccel : 0.0f;
    // The angular acceleration runs from 1 to 45 degrees/s per second with the share of the
    // vehicle type's acceleration in use; braking gets 0.4 of it.
    const float g = 1.0f + 44.0f * h;
    VEH_TrackAngle(veh, VEH_AXIS_PITCH, veh->maxPitch * w * forwardPart, g, 0.4f * g, 0.0f);
    VEH_TrackAngle(veh, VEH_AXIS_ROLL, veh->maxRoll * w * sidePart, g, 0.4f * g, 0.0f);
}

// The order matters: the yaw turns first because its remaining error scales the speed, the
// velocity change is then limited, the origin moves, and only then come the tilt or ground contact
// and the notifies.
void VEH_MoveToGoal(GameEntity *ent, const Vec3 &goal)
{
    Vehicle *veh = ent->vehicle;
    const Vec3 d = Horizontal(Vec3Sub(goal, veh->origin));
    const float dist = vehair::HorizontalLength(d);
    const bool hovering = veh->airState == VEH_AIR_HOVER;
    // A zero distance has no direction to scale to unit length.
    if (dist == 0.0f)
    {
        veh->velocity = Vec3{0, 0, 0};
        if (IsTank(veh))
            ConformTank(veh);
        return;
    }
    const Vec3 unit = Vec3Scale(d, 1.0f / dist);
    const float desiredYaw = VEH_GetDesiredYaw(unit, veh);
    VEH_TurnTowardsYaw(veh, desiredYaw, false);
    const Vec3 oldVelocity = veh->velocity;
    // The desired yaw above still saw the previous step's slowingToGoal; NextSpeed below needs the
    // value this call sets.
    const float t = veh->stopAtGoal ? VEH_StoppingTime(veh, dist) : kStep;
    const float yawError = fabsf(AngleDelta(desiredYaw, veh->angles.y));
    const float k = yawError < kSpeedZeroYawError ? 1.0f - yawError / kSpeedZeroYawError : 0.0f;
    const SpeedStep next = NextSpeed(veh, hovering, t, k);
    const Vec3 desired = Vec3Scale(unit, next.speed);
    Vec3 dv = Vec3Sub(desired, oldVelocity);
    // Not braking to steer: the part against the old motion goes.
    const Vec3 oldH = Horizontal(oldVelocity);
    const float oldHLen = vehair::HorizontalLength(oldH);
    if (!veh->slowingToGoal && veh->goalSpeed >= veh->speed && oldHLen > 0.0f && Vec3Dot(desired, oldH) > 0.0f &&
        Vec3Dot(Horizontal(dv), oldH) < 0.0f)
    {
        // With an old velocity of (100, 0) and a desired one of (60, 60), dv is (-40, 60) and
        // becomes (0, 60): the course bends without losing speed.
        const Vec3 along = Vec3Scale(oldH, 1.0f / oldHLen);
        const float against = Vec3Dot(dv, along);
        dv.x -= along.x * against;
        dv.y -= along.y * against;
    }
    const float maxChange = next.limit * t;
    const float dvLen = Vec3Length(dv);
    if (dvLen > maxChange)
        dv = dvLen > 0.0f ? Vec3Scale(dv, maxChange / dvLen) : dv;
    if (!hovering)
        LimitTurn(d, veh, oldVelocity, &dv, next.limit);
    veh->velocity = Vec3Add(oldVelocity, dv);
    // The speed is taken from the limited velocity, as next.speed may not have been reached.
    veh->speed = Vec3Length(veh->velocity);
    if (IsTank(veh))
    {
        // A tank cannot slide sideways: it keeps the speed, but moves where its body points.
        Vec3 forward;
        AngleVectors(veh->angles, &forward, nullptr, nullptr);
        veh->velocity = Vec3Scale(forward, veh->speed);
    }
    // Averaging with the last value smooths the tilt: a steady change of 8 shows up as 4, 6, 7 and
    // so on.
    veh->accel = Vec3Add(veh->accel, Vec3Scale(Vec3Sub(dv, veh->accel), 0.5f));
    const float accelLen = Vec3Length(veh->accel);
    if (!veh->stopAtGoal && accelLen > maxChange)
        veh->accel = Vec3Scale(veh->accel, maxChange / accelLen);
    // First the coasting part at the old velocity, then the rest at the mean of old and new, which
    // is exact for an even acceleration.
    if (t < kStep)
        veh->origin = Vec3Mad(veh->origin, kStep - t, oldVelocity);
    veh->origin = Vec3Mad(veh->origin, t * 0.5f, Vec3Add(veh->velocity, oldVelocity));
    if (IsTank(veh))
        ConformTank(veh);
    else
        VEH_UpdateTilt(veh, unit);
    // Goal notifies belong to the flight there; corrections while hovering must not raise them
    // again.
    if (hovering)
        return;
    if (veh->nearGoalDist > 0.0f && dist < veh->nearGoalDist)
        vehair::Notify(veh, scr_const.near_goal);
    VEH_CheckGoalReached(veh, dist);
    // The stopping distance is reckoned at the speed the step could reach,
    // so the stop falls a fraction of a unit short: a stop on the goal is
    // on it.
    if (veh->airState == VEH_AIR_HOVER && veh->hoverRadius == 0.0f)
    {
        veh->origin.x = goal.x;
        veh->origin.y = goal.y;
    }
}

void VEH_Hover(GameEntity *ent)
{
    Vehicle *veh = ent->vehicle;
    if (veh->hoverRadius == 0.0f)
        veh->hoverOffset = Vec3{0, 0, 0};
    const Vec3 goal = Vec3Add(veh->goalPos, veh->hoverOffset);
    VEH_MoveToGoal(ent, goal);
    const Vec3 left = Vec3Sub(goal, veh->origin);
    // A radius of 100 draws a new offset once less than 25 units remain. An old offset of 80
    // shifts the range from -100..100 to -140..60, so the vehicle tends to drift to the other
    // side.
    if (veh->hoverRadius == 0.0f || vehair::HorizontalLength(left) >= veh->hoverRadius * 0.25f)
        return;
    // Each axis from the shared generator, pulled back by half the last offset.
    const float r = veh->hoverRadius;
    float *offset = &veh->hoverOffset.x;
    for (int axis = 0; axis < 3; ++axis)
        offset[axis] = Com_RandomRange(-r, r) - offset[axis] * 0.5f;
}

void VEH_FlyStraight(GameEntity *ent)
{
    Vehicle *veh = ent->vehicle;
    Vec3 dir;
    Vec3NormalizeTo(veh->velocity, dir);
    // Velocity and speed are only read, so course and pace hold until something else changes them.
    veh->origin = Vec3Mad(veh->origin, veh->speed * kStep, dir);
    if (veh->barrelRoll.active)
        VEH_BarrelRoll(ent);
}

void VEH_ReleaseDriverControl(GameEntity *ent)
{
    const Vehicle *veh = ent->vehicle;
    // Seat 0 is the driver's; a negative number or one from VEH_ENTNUM_NONE up means there is
    // nobody to release. An entity without a client has no player state or view to change.
    const int driver = veh->occupant[0];
    if (driver < 0 || driver >= VEH_ENTNUM_NONE)
        return;
    GameClient *client = g_entities[driver].client;
    if (!client)
        return;
    const VehicleInfo &info = vehair::InfoOf(veh);
    client->ps.eFlags &= ~VEH_PS_STEERING;
    client->linkViewFraction = 0.0f;
    // The spans are stored as positive sizes, so the up and right limits are negated.
    client->linkArcs[0] = -info.turretVertSpanUp;
    client->linkArcs[1] = info.turretVertSpanDown;
    client->linkArcs[2] = -info.turretHorizSpanRight;
    client->linkArcs[3] = info.turretHorizSpanLeft;
}

void VEH_ScriptedAirMove(GameEntity *ent)
{
    Vehicle *veh = ent->vehicle;
    switch (veh->airState)
    {
    case VEH_AIR_TO_GOAL:
        VEH_MoveToGoal(ent, veh->goalPos);
        break;
    case VEH_AIR_HOVER:
        VEH_Hover(ent);
        break;
    case VEH_AIR_CURVE:
        VEH_FollowCurve(ent);
        break;
    case VEH_AIR_STRAIGHT:
        VEH_FlyStraight(ent);
        break;
    default:
        break;
    }
    // Runs after the motion in each state, also when the vehicle has none to make.
    VEH_ReleaseDriverControl(ent);
}
