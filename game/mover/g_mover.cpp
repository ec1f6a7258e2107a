// The mover methods and the plans they write: a move or turn is split into an
// accelerating, a constant-speed and a decelerating phase of the entity's
// position or angle trajectory, which the mover step advances one after the
// other and ends with "movedone" or "rotatedone".
#include <limits.h>
#include <math.h>

#include "core/core.h"
#include "game/g_frame.h"
#include "game/mover/g_mover_local.h"
#include "game/mover/g_movers.h"
#include "game/scr/g_scr_core.h"
#include "game/scr/g_scr_handlers.h"
#include "script/script.h"
#include "server/server.h"

namespace
{
// Turns script calls into trajectories that run without further script work. A handler checks its
// entity and reads its parameters, and a setup function writes the first phase into the position
// or angle trajectory and the later phases into the matching MoverTrajectoryState.
// ScriptMover_Reached then compares the level time with the end of the running phase, has
// ScriptMover_AdvancePhase start the next phase or stop, and notifies the script. The two
// trajectories have separate plans, so an entity can move and turn at once with different times.
const int kInst = SCRIPTINSTANCE_SERVER;

void SetTrBase(Trajectory *tr, const Vec3 &v)
{
    for (int i = 0; i < 3; ++i)
        tr->trBase[i] = v[i];
}

void SetTrDelta(Trajectory *tr, const Vec3 &v)
{
    for (int i = 0; i < 3; ++i)
        tr->trDelta[i] = v[i];
}

Vec3 Evaluate(const Trajectory &tr, int atTime)
{
    Vec3 out;
    BG_EvaluateTrajectory(&tr, atTime, &out.x);
    return out;
}

// Seconds to the whole milliseconds a phase that starts now lasts. The
// trajectories, here and in the clients, end a phase at its start plus its
// duration; a script's times reach the int range's end, and late in a level
// that sum would wrap to a time long gone and end the phase at once, so a
// phase lasts at most until the last level time.
int PhaseMsec(float seconds)
{
    // The fraction of a millisecond is cut off: 1.2345 seconds gives 1234. Code that spreads a
    // distance over a phase therefore divides by the whole milliseconds, not by the seconds.
    const int msec = (int)(seconds * 1000.0f);
    return msec > INT_MAX - level.time ? INT_MAX - level.time : msec;
}

// A phase that runs at all lasts at least a millisecond: a shorter one would
// divide its distance by a zero duration.
int RunningPhaseMsec(float seconds)
{
    const int msec = PhaseMsec(seconds);
    return msec > 0 ? msec : 1;
}

// The entity a mover method may act on, or null after the object error.
GameEntity *MoverEntity(scr_entref_t entref)
{
    // The number is checked before it is used as an index into g_entities. Callers must test for
    // null, as the error functions are not relied on to leave the method.
    if (entref.classnum != 0 || entref.entnum >= MAX_GENTITIES)
    {
        Scr_ObjectError(kInst, "not an entity");
        return nullptr;
    }
    GameEntity *ent = &g_entities[entref.entnum];
    const ScrStringId classname = ent->classname;
    if (!classname || (classname != scr_const.script_brushmodel && classname != scr_const.script_model &&
                       classname != scr_const.script_origin && classname != scr_const.light))
    {
        Scr_ObjectErrorf(kInst, "entity %i is not a script_brushmodel, script_model, script_origin, or light",
                         entref.entnum);
        return nullptr;
    }
    return ent;
}

void MoveTo(GameEntity *ent, const Vec3 &target, unsigned timesFrom)
{
    float total, accel, decel;
    // timesFrom is the script parameter that holds the total time; acceleration and deceleration
    // times may follow it.
    ScriptMover_GetMoveTimes(timesFrom, &total, &accel, &decel);
    ScriptMover_SetupMoveTo(ent, &ent->s.lerp.pos, &ent->currentOrigin, target, total, accel, decel);
}

void RotateTo(GameEntity *ent, const Vec3 &target, unsigned timesFrom)
{
    float total, accel, decel;
    ScriptMover_GetMoveTimes(timesFrom, &total, &accel, &decel);
    ScriptMover_SetupMoveTo(ent, &ent->s.lerp.apos, &ent->currentAngles, target, total, accel, decel);
}

void MoveAlong(scr_entref_t entref, int axis)
{
    GameEntity *ent = MoverEntity(entref);
    if (!ent)
        return;
    Vec3 target = ent->currentOrigin;
    // Parameter 0 is a distance added to one axis, not a coordinate, and the other two axes keep
    // their present values.
    target[axis] += Scr_GetFloat(kInst, 0);
    MoveTo(ent, target, 1);
}

void RotateAbout(scr_entref_t entref, int axis)
{
    GameEntity *ent = MoverEntity(entref);
    if (!ent)
        return;
    Vec3 target = ent->currentAngles;
    // The angle is added without ShortestTurn, so full turns survive: 720 makes the entity go
    // round twice.
    target[axis] += Scr_GetFloat(kInst, 0);
    RotateTo(ent, target, 1);
}

// The difference brought into -180 .. 180 by the nearest multiple of 360, so
// that a turn takes the shorter way; exactly 180 becomes -180.
float ShortestTurn(float difference)
{
    // 350 becomes -10: 350 / 360 + 0.5 is about 1.47, which floors to 1, and 350 - 360 is -10. A
    // difference of 90 floors to 0 and stays 90.
    return difference - 360.0f * floorf(difference / 360.0f + 0.5f);
}

bool StopAtFirstBrush(const CollisionBrush *, void *)
{
    return false;
}

bool BrushModelHasBrushes(const GameEntity *ent)
{
    const int index = ent->s.index;
    if (index <= 0 || index >= CM_NumInlineModels())
        return false;
    // Only whether there is a brush matters here, so the visitor has no need to go beyond the
    // first.
    return CM_VisitInlineModelBrushes((unsigned)index, StopAtFirstBrush, nullptr) > 0;
}

void SetSolid(scr_entref_t entref, bool solid)
{
    GameEntity *ent = MoverEntity(entref);
    if (!ent)
        return;
    // A script_origin passes MoverEntity, so it has to be turned away here before its flags or
    // contents change.
    if (ent->classname == scr_const.script_origin)
    {
        Com_DevPrintf(CON_CHANNEL_PARSERSCRIPT,
                      "cannot use the solid/notsolid commands on a script_origin entity( number %i )\n", ent->s.number);
        return;
    }
    if (solid)
    {
        // The flag goes out with the entity state while the contents serve the server's own
        // collision, so both change together, and the entity is linked again afterwards.
        ent->s.lerp.eFlags &= ~MOVER_EF_NONSOLID;
        ent->contents = ent->classname == scr_const.script_model ? MOVER_SCRIPT_MODEL_CONTENTS : 1;
    }
    else
    {
        ent->s.lerp.eFlags |= MOVER_EF_NONSOLID;
        ent->contents = 0;
    }
    SV_LinkEntity(ent);
}
}   // namespace

MoverTrajectoryState *ScriptMover_StateOf(GameEntity *ent, const Trajectory *tr)
{
    // The trajectory is recognised by its address, so tr must point into this very entity. A copy
    // of the position trajectory would be given the angle state.
    return tr == &ent->s.lerp.pos ? &ent->kind.mover.pos : &ent->kind.mover.angle;
}

// Reads the total time from parameter "first", then the optional acceleration and deceleration
// times from the next two. For a call such as movex, first is 1, because parameter 0 is the
// distance. The setup functions rely on what is checked here: a total above zero, phase times that
// are not negative, and phases that fit into the total.
void ScriptMover_GetMoveTimes(unsigned first, float *total, float *accel, float *decel)
{
    const unsigned count = Scr_GetNumParam(kInst);
    // Each time becomes whole milliseconds of the move's phases.
    *total = Scr_GetFloat(kInst, first);
    // The sign first: a negative time of any size is refused as negative.
    if (*total <= 0.0f)
        Scr_ParamError(first, kInst, "total time must be positive");
    GScr_IntRangeFloat(first, *total, 1000.0f, "total time");
    // A total below a millisecond would come out as a duration of 0, by which the unaccelerated
    // move divides.
    if (*total < 0.001f)
        *total = 0.001f;
    *accel = 0.0f;
    *decel = 0.0f;
    if (count > first + 1)
    {
        *accel = Scr_GetFloat(kInst, first + 1);
        if (*accel < 0.0f)
            Scr_ParamError(first + 1, kInst, "accel time must be nonnegative");
        GScr_IntRangeFloat(first + 1, *accel, 1000.0f, "accel time");
        if (count > first + 2)
        {
            *decel = Scr_GetFloat(kInst, first + 2);
            if (*decel < 0.0f)
                Scr_ParamError(first + 2, kInst, "decel time must be nonnegative");
            GScr_IntRangeFloat(first + 2, *decel, 1000.0f, "decel time");
        }
    }
    // Times that add up to the total in decimal may exceed it by a rounding.
    if (*accel + *decel > *total)
    {
        // For a total of 10 seconds the tolerance is about 0.000005. Within it the total is raised
        // to the tolerated limit and the script's two phase times stay as given.
        const float enlarged = *total * 1.0000005f;
        if (*accel + *decel > enlarged)
            Scr_Error(kInst, "accel time plus decel time is greater than total time", false);
        *total = enlarged;
    }
}

// Plans a move of tr from the present place to target and starts its first phase. The state keeps
// the corners of the plan: moverPos1 where the speed is reached, moverPos2 where slowing begins
// and moverPos3 the end. tr and current must belong together, position with origin or angles with
// angles. The first phase is acceleration if there is any, else constant speed, else deceleration.
void ScriptMover_SetupMoveTo(GameEntity *ent, Trajectory *tr, Vec3 *current, const Vec3 &target, float total,
                             float accel, float decel)
{
    MoverTrajectoryState *mover = ScriptMover_StateOf(ent, tr);
    // A new plan starts from where the entity is now, not from the old target.
    if (tr->trType != TR_STATIONARY)
        *current = Evaluate(*tr, level.time);
    const Vec3 delta = Vec3Sub(target, *current);
    SetTrBase(tr, *current);
    tr->trTime = level.time;
    if (accel == 0.0f && decel == 0.0f)
    {
        tr->trType = TR_LINEAR_STOP;
        tr->trDuration = PhaseMsec(total);
        // trDelta is in units per second, and the divisor is the duration actually stored: 100
        // units in 2000 ms gives 50. Dividing by the seconds instead would stop short of the
        // target whenever milliseconds were cut off.
        SetTrDelta(tr, Vec3Scale(delta, 1000.0f / (float)tr->trDuration));
        mover->moverMidTime = total;
        // With no deceleration time, ScriptMover_AdvancePhase goes from this phase straight to the
        // stop.
        mover->moverDecelTime = 0.0f;
        mover->moverPos3 = target;
    }
    else
    {
        mover->moverMidTime = total - accel - decel;
        mover->moverDecelTime = decel;
        // The speeding-up and slowing-down phases cover half the distance of full speed, so
        // distance = speed * (total - accel / 2 - decel / 2). For 90 units in 4 seconds with 1
        // second for each, the speed is 180 / 6 = 30, and the phases cover 15 + 60 + 15 = 90.
        mover->moverSpeed = 2.0f * Vec3Length(delta) / (2.0f * total - accel - decel);
        Vec3 velocity = delta;
        Vec3 direction;
        // When the entity is already at the target there is no direction to take, and velocity
        // stays the zero delta; the phases still run for their time.
        if (Vec3NormalizeTo(delta, direction) != 0.0f)
            velocity = Vec3Scale(direction, mover->moverSpeed);
        SetTrDelta(tr, velocity);
        if (accel == 0.0f)
        {
            mover->moverPos1 = *current;
            const int midMsec = PhaseMsec(mover->moverMidTime);
            // A constant phase shorter than a millisecond has no duration to
            // spread its distance over: the move decelerates at once.
            if (midMsec <= 0)
            {
                tr->trType = TR_DECELERATE;
                tr->trDuration = RunningPhaseMsec(decel);
            }
            else
            {
                tr->trType = TR_LINEAR_STOP;
                tr->trDuration = midMsec;
                // The speed makes up for the cut-off fraction: a middle time of 1.5004 seconds
                // runs 1500 ms at 1500.4 / 1500 of the speed and covers the same distance.
                SetTrDelta(tr, Vec3Scale(velocity, mover->moverMidTime * 1000.0f / (float)midMsec));
            }
        }
        else
        {
            tr->trType = TR_ACCELERATE;
            tr->trDuration = RunningPhaseMsec(accel);
            // The corner is read from the acceleration just written, at its last millisecond, so
            // the next phase begins where this one ends.
            mover->moverPos1 = Evaluate(*tr, level.time + tr->trDuration);
        }
        mover->moverPos2 = Vec3Mad(mover->moverPos1, mover->moverMidTime, velocity);
        mover->moverPos3 = target;
    }
    *current = Evaluate(*tr, level.time);
    SV_LinkEntity(ent);
}

// Plans a turn at a given angular velocity. It uses the same phases as ScriptMover_SetupMoveTo,
// but the end is a result and not an input: the final angles follow from the velocity and the
// times. With 90 degrees per second, 4 seconds in total and 1 second for each changing phase, the
// turn covers 45 + 180 + 45 = 270 degrees.
void ScriptMover_SetupVelocity(GameEntity *ent, const Vec3 &velocity, float total, float accel, float decel)
{
    Trajectory *tr = &ent->s.lerp.apos;
    MoverTrajectoryState *mover = &ent->kind.mover.angle;
    if (tr->trType != TR_STATIONARY)
        ent->currentAngles = Evaluate(*tr, level.time);
    const Vec3 current = ent->currentAngles;
    SetTrBase(tr, current);
    SetTrDelta(tr, velocity);
    tr->trTime = level.time;
    // Kept for the deceleration phase, which ScriptMover_AdvancePhase rebuilds from this speed and
    // the direction between the last two corners.
    mover->moverSpeed = Vec3Length(velocity);
    if (accel == 0.0f && decel == 0.0f)
    {
        tr->trType = TR_LINEAR_STOP;
        tr->trDuration = PhaseMsec(total);
        mover->moverMidTime = total;
        mover->moverDecelTime = 0.0f;
        mover->moverPos3 = Evaluate(*tr, level.time + tr->trDuration);
    }
    else
    {
        mover->moverMidTime = total - accel - decel;
        mover->moverDecelTime = decel;
        if (accel == 0.0f)
        {
            mover->moverPos1 = current;
            const int midMsec = PhaseMsec(mover->moverMidTime);
            if (midMsec <= 0)
            {
                tr->trType = TR_DECELERATE;
                tr->trDuration = RunningPhaseMsec(decel);
            }
            else
            {
                tr->trType = TR_LINEAR_STOP;
                tr->trDuration = midMsec;
            }
        }
        else
        {
            tr->trType = TR_ACCELERATE;
            tr->trDuration = RunningPhaseMsec(accel);
            mover->moverPos1 = Evaluate(*tr, level.time + tr->trDuration);
        }
        mover->moverPos2 = Vec3Mad(mover->moverPos1, mover->moverMidTime, velocity);
        if (decel == 0.0f)
        {
            mover->moverPos3 = mover->moverPos2;
        }
        else
        {
            // A scratch trajectory gives the angles at the end of the slowing phase before that
            // phase exists. Its start time is 0, so its duration is also the time at which it
            // ends.
            Trajectory slowing = {};
            slowing.trType = TR_DECELERATE;
            slowing.trDuration = RunningPhaseMsec(decel);
            SetTrBase(&slowing, mover->moverPos2);
            SetTrDelta(&slowing, velocity);
            mover->moverPos3 = Evaluate(slowing, slowing.trDuration);
        }
    }
    ent->currentAngles = Evaluate(*tr, level.time);
    SV_LinkEntity(ent);
}

void ScriptMover_MoveGravity(GameEntity *ent, const Vec3 &velocity, float total)
{
    // No corners are stored, because the end of a fall is not known as a point:
    // ScriptMover_AdvancePhase takes the place the trajectory has reached when the time is up.
    Trajectory *tr = &ent->s.lerp.pos;
    tr->trType = TR_GRAVITY;
    tr->trTime = level.time;
    tr->trDuration = PhaseMsec(total);
    SetTrBase(tr, ent->currentOrigin);
    SetTrDelta(tr, velocity);
    SV_LinkEntity(ent);
}

void ScriptMover_Vibrate(GameEntity *ent, const Vec3 &direction, float amplitude, float period, float total)
{
    Vec3 unit;
    Vec3NormalizeTo(direction, unit);
    const Vec3 v = Vec3Scale(unit, amplitude);
    Axis3 axis;
    AnglesToAxis(ent->currentAngles, axis);
    Trajectory *tr = &ent->s.lerp.apos;
    tr->trType = TR_SINE;
    SetTrBase(tr, ent->currentAngles);
    // The shaking is split by the entity's own axes: the part of the direction along its forward
    // axis swings the pitch, the part along its second axis swings the roll the opposite way, and
    // yaw stays still. A direction straight ahead with amplitude 5 gives a pitch swing of 5 and no
    // roll.
    SetTrDelta(tr, Vec3{Vec3Dot(v, axis[0]), 0.0f, -Vec3Dot(v, axis[1])});
    // A period of no milliseconds would put a division by zero into the sine.
    tr->trDuration = RunningPhaseMsec(period);
    // The shaking ends one period after the time held here.
    const int run = PhaseMsec(total);
    // ScriptMover_Reached adds trTime and trDuration, so their sum must stay within an int. The
    // test subtracts from INT_MAX because adding first could already overflow.
    tr->trTime = run > INT_MAX - level.time - tr->trDuration ? INT_MAX - tr->trDuration : level.time + run;
    // The end point is the starting angles, so the entity comes to rest unturned wherever in its
    // swing the time runs out.
    ent->kind.mover.angle.moverPos3 = ent->currentAngles;
    SV_LinkEntity(ent);
}

// Called when the running phase is over. It starts the next phase at the present level time and
// returns false, or makes the trajectory stationary and returns true. Acceleration leads to
// constant speed, or past it when that would last less than a millisecond; then comes deceleration
// if it has a time, and at last the stop.
bool ScriptMover_AdvancePhase(GameEntity *ent, Trajectory *tr)
{
    MoverTrajectoryState *mover = ScriptMover_StateOf(ent, tr);
    const int type = tr->trType;
    if (type == TR_ACCELERATE)
    {
        const int midMsec = PhaseMsec(mover->moverMidTime);
        if (midMsec > 0)
        {
            tr->trType = TR_LINEAR_STOP;
            tr->trTime = level.time;
            tr->trDuration = midMsec;
            SetTrBase(tr, mover->moverPos1);
            // The speed comes from the stored corners and the whole milliseconds, so the phase
            // ends on moverPos2 where the deceleration begins.
            SetTrDelta(tr, Vec3Scale(Vec3Sub(mover->moverPos2, mover->moverPos1), 1000.0f / (float)midMsec));
            return false;
        }
    }
    if ((type == TR_ACCELERATE || type == TR_LINEAR_STOP) && mover->moverDecelTime > 0.0f)
    {
        Vec3 direction;
        Vec3NormalizeTo(Vec3Sub(mover->moverPos3, mover->moverPos2), direction);
        tr->trType = TR_DECELERATE;
        tr->trTime = level.time;
        tr->trDuration = RunningPhaseMsec(mover->moverDecelTime);
        SetTrBase(tr, mover->moverPos2);
        SetTrDelta(tr, Vec3Scale(direction, mover->moverSpeed));
        return false;
    }
    // A fall rests where it has got to. Other moves are set exactly on moverPos3, so small errors
    // from the phases do not remain in the final place.
    if (type == TR_GRAVITY || type == TR_LOW_GRAVITY)
        SetTrBase(tr, Evaluate(*tr, level.time));
    else
        SetTrBase(tr, mover->moverPos3);
    tr->trType = TR_STATIONARY;
    tr->trTime = level.time;
    tr->trDuration = 0;
    SetTrDelta(tr, Vec3{0, 0, 0});
    return true;
}

// Advances the position and then the angles, each by at most one phase per call. The current
// origin or angles are evaluated after the advance, so they already follow the new phase, and the
// entity is linked before the script is told; a script woken by "movedone" or "rotatedone" finds
// it in its final place. When both end together, "movedone" comes first.
void ScriptMover_Reached(GameEntity *ent)
{
    Trajectory *pos = &ent->s.lerp.pos;
    if (pos->trType != TR_STATIONARY && level.time >= pos->trTime + pos->trDuration)
    {
        const bool finished = ScriptMover_AdvancePhase(ent, pos);
        ent->currentOrigin = Evaluate(*pos, level.time);
        SV_LinkEntity(ent);
        if (finished)
            g_frameHooks.notify(ent, "movedone", nullptr, nullptr);
    }
    Trajectory *apos = &ent->s.lerp.apos;
    if (apos->trType != TR_STATIONARY && level.time >= apos->trTime + apos->trDuration)
    {
        const bool finished = ScriptMover_AdvancePhase(ent, apos);
        ent->currentAngles = Evaluate(*apos, level.time);
        SV_LinkEntity(ent);
        if (finished)
        {
            Vec3 &a = ent->currentAngles;
            // A finished turn may have left the usual range, so pitch and roll are brought to -180
            // .. 180 and yaw to 0 .. 360. A pitch of 270 becomes -90, and a yaw of -90 becomes
            // 270. The trajectory's base keeps the unwrapped angles.
            a.x = 360.0f * (a.x / 360.0f - floorf(a.x / 360.0f + 0.5f));
            a.y = 360.0f * (a.y / 360.0f - floorf(a.y / 360.0f));
            // A yaw just below zero can round up to exactly 360, which is turned into 0.
            if (a.y >= 360.0f)
                a.y -= 360.0f;
            a.z = 360.0f * (a.z / 360.0f - floorf(a.z / 360.0f + 0.5f));
            g_frameHooks.notify(ent, "rotatedone", nullptr, nullptr);
        }
    }
}

// ---------------------------------------------------------------------------
// The mover method table's handlers.

void ScriptEntCmd_MoveTo(scr_entref_t entref)
{
    GameEntity *ent = MoverEntity(entref);
    if (!ent)
        return;
    Vec3 target;
    // Parameter 0 is a place in the world, not an offset as in the single-axis moves, and the
    // times start at parameter 1.
    Scr_GetVector(kInst, 0, &target.x);
    MoveTo(ent, target, 1);
}

void ScriptEntCmd_MoveX(scr_entref_t entref)
{
    MoveAlong(entref, 0);
}

void ScriptEntCmd_MoveY(scr_entref_t entref)
{
    MoveAlong(entref, 1);
}

void ScriptEntCmd_MoveZ(scr_entref_t entref)
{
    MoveAlong(entref, 2);
}

void ScriptEntCmd_MoveGravity(scr_entref_t entref)
{
    GameEntity *ent = MoverEntity(entref);
    if (!ent)
        return;
    Vec3 velocity;
    Scr_GetVector(kInst, 0, &velocity.x);
    const float total = Scr_GetFloat(kInst, 1);
    // A velocity that is infinite or not a number is refused before it can get into the trajectory
    // and from there into the entity's origin.
    if (!isfinite(velocity.x) || !isfinite(velocity.y) || !isfinite(velocity.z))
    {
        Scr_Errorf(kInst, false, "invalid velocity parameter in movegravity command: %f %f %f", velocity.x, velocity.y,
                   velocity.z);
        return;
    }
    // As the other mover methods' times: whole milliseconds an int holds.
    GScr_IntRangeFloat(1, total, 1000.0f, "time");
    ScriptMover_MoveGravity(ent, velocity, total);
}

void ScriptEntCmd_RotateTo(scr_entref_t entref)
{
    GameEntity *ent = MoverEntity(entref);
    if (!ent)
        return;
    Vec3 wanted;
    Scr_GetVector(kInst, 0, &wanted.x);
    // From where the turn starts: a running turn is evaluated first.
    const Trajectory &apos = ent->s.lerp.apos;
    // ScriptMover_SetupMoveTo evaluates a running turn at the same level time, so the shortest way
    // found here is measured from the angles the new turn really starts at.
    const Vec3 current = apos.trType != TR_STATIONARY ? Evaluate(apos, level.time) : ent->currentAngles;
    Vec3 target;
    // The target may lie outside 0 .. 360: from 350 to 10 the difference of -340 becomes 20 and
    // the target 370, so the entity turns 20 degrees forward and not 340 back. ScriptMover_Reached
    // brings the angles into range at the end.
    for (int i = 0; i < 3; ++i)
        target[i] = current[i] + ShortestTurn(wanted[i] - current[i]);
    RotateTo(ent, target, 1);
}

void ScriptEntCmd_RotatePitch(scr_entref_t entref)
{
    RotateAbout(entref, 0);
}

void ScriptEntCmd_RotateYaw(scr_entref_t entref)
{
    RotateAbout(entref, 1);
}

void ScriptEntCmd_RotateRoll(scr_entref_t entref)
{
    RotateAbout(entref, 2);
}

void ScriptEntCmd_DevAddPitch(scr_entref_t) {}

void ScriptEntCmd_DevAddYaw(scr_entref_t) {}

void ScriptEntCmd_DevAddRoll(scr_entref_t) {}

void ScriptEntCmd_Vibrate(scr_entref_t entref)
{
    GameEntity *ent = MoverEntity(entref);
    if (!ent)
        return;
    // The four parameters are direction, amplitude, period and total time, and none may be left
    // out.
    if (Scr_GetNumParam(kInst) != 4)
    {
        Scr_Error(kInst, "illegal call to vibrate()\n", false);
        return;
    }
    Vec3 direction;
    Scr_GetVector(kInst, 0, &direction.x);
    const float amplitude = Scr_GetFloat(kInst, 1);
    const float period = Scr_GetFloat(kInst, 2);
    const float total = Scr_GetFloat(kInst, 3);
    // Both times become int milliseconds in ScriptMover_Vibrate, so their range is checked before
    // the conversion.
    GScr_IntRangeFloat(2, period, 1000.0f, "period");
    GScr_IntRangeFloat(3, total, 1000.0f, "time");
    ScriptMover_Vibrate(ent, direction, amplitude, period, total);
}

void ScriptEntCmd_RotateVelocity(scr_entref_t entref)
{
    GameEntity *ent = MoverEntity(entref);
    if (!ent)
        return;
    Vec3 velocity;
    Scr_GetVector(kInst, 0, &velocity.x);
    float total, accel, decel;
    // The velocity takes parameter 0, so the times begin at 1 as for the other moves.
    ScriptMover_GetMoveTimes(1, &total, &accel, &decel);
    ScriptMover_SetupVelocity(ent, velocity, total, accel, decel);
}

void ScriptEntCmd_Solid(scr_entref_t entref)
{
    SetSolid(entref, true);
}

void ScriptEntCmd_NotSolid(scr_entref_t entref)
{
    SetSolid(entref, false);
}

void ScriptEntCmd_SetCanDamage(scr_entref_t entref)
{
    if (Scr_GetNumParam(kInst) != 1)
    {
        Scr_Error(kInst, "illegal call to setcandamage()\n", false);
        return;
    }
    // The entity is checked here and not through MoverEntity, so the method is not limited to the
    // mover class names.
    if (entref.classnum != 0 || entref.entnum >= MAX_GENTITIES)
    {
        Scr_ObjectError(kInst, "not an entity");
        return;
    }
    g_entities[entref.entnum].takedamage = (uint8_t)Scr_GetInt(kInst, 0);
}

void ScriptEntCmd_PhysicsLaunch(scr_entref_t entref)
{
    GameEntity *ent = MoverEntity(entref);
    if (!ent)
        return;
    Vec3 contactPoint = {0, 0, 0};
    Vec3 force = {0, 0, 0};
    // With any other number of parameters both vectors stay zero and the launch still goes ahead.
    if (Scr_GetNumParam(kInst) == 2)
    {
        Scr_GetVector(kInst, 0, &contactPoint.x);
        Scr_GetVector(kInst, 1, &force.x);
    }
    // A brush model with no brushes is reported with its name and place and is not launched;
    // entities of the other mover classes skip this test.
    if (ent->classname == scr_const.script_brushmodel && !BrushModelHasBrushes(ent))
    {
        const char *targetname = ent->targetname ? Scr_StringFromId(ent->targetname, kInst) : "";
        Com_PrintWarning(CON_CHANNEL_PHYSICS, "WARNING: Brushmodel without brushes '%s' (%.1f %.1f %.1f)\n", targetname,
                         ent->currentOrigin.x, ent->currentOrigin.y, ent->currentOrigin.z);
        return;
    }
    ScriptMover_SetupPhysicsLaunch(ent, contactPoint, force);
}
