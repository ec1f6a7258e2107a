// Planes on curves: the curve of a plane flight, following it with the
// nose on a point ahead, rolling into turns, and barrel rolls.
#include "vehicles/veh_air_local.h"

#include <math.h>

#include "core/core.h"
#include "game/game.h"
#include "script/script.h"

namespace
{
using vehair::kStep;

constexpr float kCurveLeadUnits = 40.0f;    // how far ahead on the curve the nose points
constexpr float kWalkStepUnits = 0.5f;      // the chord of one step of the walk along the curve
constexpr float kRollStartFraction = 0.2f;  // no banking before this share of the curve
constexpr float kDefaultCurveTime = 1.5f;
// The finest fraction step of the walk: one that still moves a fraction just
// below 1 (whose float spacing is 2^-24), so a curve far longer than any map,
// or of no finite length, is walked in at most 2^22 chords instead of never
// getting on. Curves up to 2^21 units keep their half-unit chords.
constexpr float kWalkStepMin = 1.0f / 4194304.0f;

bool IsPlane(const Vehicle *veh)
{
    return vehair::InfoOf(veh).type == VEH_PLANE;
}

float PlaneCurveTime()
{
    const Dvar *dvar = Dvar_FindVar("g_vehiclePlaneCurveTime");
    return dvar ? dvar->current.value : kDefaultCurveTime;
}

void ReleaseCurve(Vehicle *veh)
{
    Curve_Free(veh->curveIndex);
    veh->curveIndex = -1;
    veh->curveLength = 0.0f;
    veh->curvePos = 0.0f;
}

void EndCurve(Vehicle *veh)
{
    veh->airState = VEH_AIR_STRAIGHT;
    ReleaseCurve(veh);
    vehair::Notify(veh, scr_const.curve_end);
}

// The fraction past `from` at which the curve has covered `length`, walked
// in short chords; 1 when it ends first.
float WalkCurve(int curve, float from, float length, float curveLength)
{
    const float step = fmaxf(fminf(kWalkStepUnits / curveLength, 0.01f), kWalkStepMin);
    float covered = 0.0f;
    // A position read back from before the start walks from the start.
    float at = fmaxf(from, 0.0f);
    Vec3 last = Curve_EvaluateAtFraction(curve, at);
    while (at < 1.0f)
    {
        const float next = fminf(at + step, 1.0f);
        const Vec3 p = Curve_EvaluateAtFraction(curve, next);
        const float chord = Vec3Distance(p, last);
        if (covered + chord >= length)
            return chord > 0.0f ? at + (next - at) * (length - covered) / chord : next;
        covered += chord;
        last = p;
        at = next;
    }
    return 1.0f;
}

// One degree per step into the turn, up to the bank limit, while the roll is
// away from twice the turn of this step.
void BankIntoTurn(Vehicle *veh)
{
    const float turn = AngleDelta(veh->prevAngles.y, veh->angles.y);
    const float previousRoll = veh->prevAngles.z;
    if (fabsf(2.0f * turn - previousRoll) <= 2.0f)
        return;
    if (turn > 0.0f && veh->angles.z <= veh->maxRoll)
        veh->angles.z += 1.0f;
    else if (turn < 0.0f && veh->angles.z >= -veh->maxRoll)
        veh->angles.z -= 1.0f;
}
}   // namespace

bool VEH_BuildPlaneCurve(Vehicle *veh, const Vec3 *points, int count)
{
    const int curve = Curve_Alloc();
    if (curve < 0)
        return false;
    veh->curveIndex = curve;
    const float reach = Vec3Distance(points[0], veh->origin);
    Vec3 forward;
    AngleVectors(Vec3{veh->angles.x, veh->angles.y, 0.0f}, &forward, nullptr, nullptr);
    // Two nodes along the heading first: the plane leaves the way it faces,
    // wherever the points lie.
    Curve_AddTimedNode(curve, veh->origin, 0.0f);
    Curve_AddTimedNode(curve, Vec3Mad(veh->origin, 0.05f * reach, forward), 0.1f);
    Curve_AddTimedNode(curve, Vec3Mad(veh->origin, 0.1f * reach, forward), 0.1f);
    Vec3 previous = Vec3Mad(veh->origin, 0.1f * reach, forward);
    for (int i = 0; i < count; ++i)
    {
        Curve_AddTimedNode(curve, points[i], Vec3Distance(points[i], previous) / veh->goalSpeed * 0.9f);
        previous = points[i];
    }
    if (veh->goalYawSet)
    {
        Vec3 final;
        YawVectors(veh->goalYaw, &final, nullptr);
        Curve_AddTimedNode(curve, Vec3Mad(veh->goalPos, veh->goalSpeed, final), 1.0f);
    }
    veh->curveTime = PlaneCurveTime() + (veh->goalYawSet ? 1.2f : 0.2f);
    Curve_Build(curve);
    veh->curveLength = Curve_GetArcLength(curve);
    if (veh->goalYawSet)
        veh->curveLength -= veh->goalSpeed;
    return true;
}

const char *VEH_SetPlaneGoalPos(GameEntity *ent, const Vec3 *points, int count, bool hasSpeed, float speedMph)
{
    Vehicle *veh = ent->vehicle;
    if (!IsPlane(veh))
        return va("entity %i is not a plane, only a plane flies to a plane goal.", ent->s.number);
    if (count < 1 || count > VEH_PLANE_POINTS_MAX)
        return va("a plane goal takes 1 to %i points, not %i.", VEH_PLANE_POINTS_MAX, count);
    const float goalSpeed = hasSpeed ? speedMph * VEH_MPH_TO_UNITS : veh->speed;
    if (!(goalSpeed > 0.0f))
        return va("entity %i is at rest ( speed of 0 ), new speed is needed to make plane move.", ent->s.number);
    // A flight that goes nowhere has no length to spread the speed over.
    bool anywhere = false;
    for (int i = 0; i < count; ++i)
        anywhere = anywhere || !Vec3Compare(points[i], veh->origin);
    if (!anywhere)
        return va("entity %i: a plane goal at the plane itself has no length to fly.", ent->s.number);
    // The old curve goes even when the plane has left it for a goal position.
    if (veh->curveIndex >= 0)
        ReleaseCurve(veh);
    const Vec3 oldGoalPos = veh->goalPos;
    const float oldGoalSpeed = veh->goalSpeed;
    veh->goalPos = points[count - 1];
    veh->goalYawSet = 0;
    veh->goalSpeed = goalSpeed;
    const bool built = VEH_BuildPlaneCurve(veh, points, count);
    if (!built || !(veh->curveLength > 0.0f))
    {
        // The old curve is gone: a plane that followed one flies straight on.
        if (built)
            ReleaseCurve(veh);
        veh->goalPos = oldGoalPos;
        veh->goalSpeed = oldGoalSpeed;
        if (veh->airState == VEH_AIR_CURVE)
            veh->airState = VEH_AIR_STRAIGHT;
        return built ? va("entity %i: the plane's curve has no length to fly.", ent->s.number)
                     : va("entity %i: no script curve is free for the plane's flight.", ent->s.number);
    }
    veh->speedMode = 1;
    const float change = veh->goalSpeed - veh->speed;
    const float rate = change / (veh->curveLength / ((veh->goalSpeed + veh->speed) * 0.5f));
    // A slower goal speed is a deceleration, which is never negative.
    if (change >= 0.0f)
        veh->accelRate = rate;
    else
        veh->decelRate = -rate;
    veh->flags |= VEH_FLAG_SCRIPTED_AIR;
    veh->airState = VEH_AIR_CURVE;
    veh->curveLead = kCurveLeadUnits / veh->curveLength;
    veh->slowingToGoal = 0;
    return nullptr;
}

const char *VEH_SetPlaneBarrelRoll(GameEntity *ent, int count, float duration)
{
    Vehicle *veh = ent->vehicle;
    if (!IsPlane(veh))
        return "Vehicle type has to be plane to set Roll. \n";
    if (!(veh->flags & VEH_FLAG_SCRIPTED_AIR) || (veh->airState != VEH_AIR_CURVE && veh->airState != VEH_AIR_STRAIGHT))
        return "Can not set roll on non moving plane. \n";
    if (!(duration > 0.0f))
        return va("a barrel roll takes a time above 0 seconds, not %g.", duration);
    VehicleBarrelRoll &roll = veh->barrelRoll;
    roll.active = 1;
    roll.duration = duration;
    roll.elapsed = 0.0f;
    // Against the turn of the last step.
    roll.amount = (float)count * (veh->prevAngles.y < veh->angles.y ? -360.0f : 360.0f);
    return nullptr;
}

void VEH_BarrelRoll(GameEntity *ent)
{
    Vehicle *veh = ent->vehicle;
    if (!IsPlane(veh))
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Vehicle type has to be plane to set Roll. \n");
    if (!(veh->flags & VEH_FLAG_SCRIPTED_AIR) || (veh->airState != VEH_AIR_CURVE && veh->airState != VEH_AIR_STRAIGHT))
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Can not set roll on non moving plane. \n");
    VehicleBarrelRoll &roll = veh->barrelRoll;
    if (!(roll.duration > 0.0f))
    {
        roll.active = 0;
        return;
    }
    roll.elapsed += kStep;
    // The steps' sum falls a rounding short of the duration on the last one.
    const bool last = roll.elapsed >= roll.duration - 0.0001f;
    if (last)
        roll.elapsed = roll.duration;
    veh->angles.z = AngleNormalize180(roll.amount * sinf(roll.elapsed * 90.0f / roll.duration * COM_DEG2RAD));
    if (last)
        roll.active = 0;
}

void VEH_FollowCurve(GameEntity *ent)
{
    Vehicle *veh = ent->vehicle;
    const int curve = veh->curveIndex;
    if (curve < 0 || curve >= SCRIPT_CURVE_COUNT || !g_scriptCurves[curve].inUse || !(veh->curveLength > 0.0f))
    {
        EndCurve(veh);
        return;
    }
    float speed;
    if (veh->slowingToGoal)
        speed = fmaxf(veh->speed - veh->decelRate * kStep, 0.0f);
    else if (veh->speed < veh->goalSpeed)
        speed = fminf(veh->speed + veh->accelRate * kStep, veh->goalSpeed);
    else
        speed = fmaxf(veh->speed - veh->accelRate * kStep, veh->goalSpeed);
    const float leadFrom = fminf(veh->curvePos + veh->curveLead, 1.0f);
    const float leadTo = WalkCurve(curve, leadFrom, speed * kStep, veh->curveLength);
    veh->curvePos = fmaxf(leadTo - veh->curveLead, veh->curvePos);
    veh->origin = Curve_EvaluateAtFraction(curve, veh->curvePos);
    veh->prevAngles = veh->angles;
    Vec3 dir;
    if (Vec3NormalizeTo(Vec3Sub(Curve_EvaluateAtFraction(curve, leadTo), veh->origin), dir) > 0.0f)
    {
        Vec3 facing;
        Vec3ToAngles(dir, facing);
        veh->angles.x = AngleNormalize180(facing.x);
        veh->angles.y = AngleNormalize180(facing.y);
    }
    else
        AngleVectors(veh->angles, &dir, nullptr, nullptr);
    if (veh->barrelRoll.active)
        VEH_BarrelRoll(ent);
    else if (veh->curvePos > kRollStartFraction)
        BankIntoTurn(veh);
    veh->speed = speed;
    veh->velocity = Vec3Scale(dir, speed);
    if (leadTo >= 1.0f)
        EndCurve(veh);
}
