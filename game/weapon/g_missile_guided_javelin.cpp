// The javelin: a soft launch on its gravity arc, a climb to a point high
// above (or, in direct fire, beside and above) the target, then the descent
// onto it, turning at the mode's rate and trading speed for turns.
#include "game/weapon/g_missile_local.h"

#include <math.h>

#include "game/g_debug_draw.h"

namespace
{
const float kClimbEndDistance = 400.0f;   // horizontally this close, the climb is over

bool DebugText()
{
    return missileDvars.missileDebugText && missileDvars.missileDebugText->current.enabled;
}

bool DebugDraw()
{
    return missileDvars.missileDebugDraw && missileDvars.missileDebugDraw->current.enabled;
}

float Value(const Dvar *dvar)
{
    return dvar->current.value;
}

Vec3 TrBase(const Trajectory &tr)
{
    return {tr.trBase[0], tr.trBase[1], tr.trBase[2]};
}

Vec3 Velocity(const Trajectory &tr)
{
    return {tr.trDelta[0], tr.trDelta[1], tr.trDelta[2]};
}

float Horizontal(const Vec3 &v)
{
    return sqrtf(v.x * v.x + v.y * v.y);
}

// The angle is 0 with the target straight below and nears 90 with it level and far ahead. Only the
// part of the offset along the heading counts, and its sign is dropped, so a target already passed
// reads like one still ahead. Without horizontal speed the heading stays zero and the angle is 0.
bool ClimbAngleExceeded(GameEntity *ent, const Vec3 &target, bool direct)
{
    const Trajectory &pos = ent->s.lerp.pos;
    Vec3 heading = {pos.trDelta[0], pos.trDelta[1], 0};
    const float h = Horizontal(heading);
    if (h > 0)
        heading = Vec3Scale(heading, 1.0f / h);
    const Vec3 d = Vec3Sub(target, TrBase(pos));
    // The angle between the downward vertical and the line to the target:
    // |atan(ahead / drop)|, kept finite when the drop is zero.
    const float ahead = d.x * heading.x + d.y * heading.y;
    const float angle = atan2f(fabsf(ahead), fabsf(d.z)) * (180.0f / 3.14159265f);
    const float limit = Value(direct ? missileDvars.missileJavClimbAngleDirect : missileDvars.missileJavClimbAngleTop);
    // The climb ends once the angle has fallen below the limit, that is, when the target lies
    // steeply enough below. A target 300 ahead and 1000 below gives about 16.7 degrees, which ends
    // the climb under a limit of 20 but not under one of 15.
    if (!(angle < limit))
        return false;
    if (DebugText())
        Com_Printf(CON_CHANNEL_SERVER, "Javelin: *** Exceeded climb angle ***\n");
    return true;
}

float Ceiling(const MissileState *m)
{
    return Value(m->javelinDirect ? missileDvars.missileJavClimbCeilingDirect : missileDvars.missileJavClimbCeilingTop);
}

// Height above the target that the climb and the debug text measure.
float HeightAbove(const GameEntity *ent, const Vec3 &aim)
{
    return ent->s.lerp.pos.trBase[2] - aim.z - G_MissileState(ent)->targetOffset.z;
}
}   // namespace

// Height comes first: at or below the ceiling the climb goes on, however close the target is.
// Above it, either a steep enough angle or a short horizontal distance ends the climb.
bool Javelin_ClimbFinished(GameEntity *ent, const Vec3 &target)
{
    const MissileState *m = G_MissileState(ent);
    if (HeightAbove(ent, target) <= Ceiling(m))
        return false;
    if (ClimbAngleExceeded(ent, target, m->javelinDirect != 0))
        return true;
    const Vec3 d = Vec3Sub(target, TrBase(ent->s.lerp.pos));
    if (!(Horizontal(d) < kClimbEndDistance))
        return false;
    if (DebugText())
        Com_Printf(CON_CHANNEL_SERVER, "Javelin: *** Exceeded climb distance ***\n");
    return true;
}

Vec3 Javelin_ClimbAimPoint(GameEntity *ent, const Vec3 &target)
{
    const MissileState *m = G_MissileState(ent);
    if (!m->javelinDirect)
        return {target.x, target.y, target.z + Value(missileDvars.missileJavClimbHeightTop)};
    Vec3 aim = {target.x, target.y, target.z + Value(missileDvars.missileJavClimbHeightDirect)};
    // The climb leans back toward the shooter. A missile without an owner
    // leans back toward itself, as if its owner stood where it flies: the
    // shape of the climb stays the one a shooter at the launch point gets.
    const GameEntity *targetEnt = EntHandle_GetEnt(&ent->missileTarget);
    const GameEntity *owner = EntHandle_GetEnt(&ent->ownerNum);
    const Vec3 from = targetEnt ? TrBase(targetEnt->s.lerp.pos) : target;
    const Vec3 towards = owner ? TrBase(owner->s.lerp.pos) : TrBase(ent->s.lerp.pos);
    Vec3 back = {towards.x - from.x, towards.y - from.y, 0};
    const float length = Horizontal(back);
    // Dividing by the length makes the shift missileJavClimbToOwner units long, whatever the
    // distance to the shooter. With back at (300, 400) and a setting of 100, the point moves by
    // (60, 80). At zero length there is no direction to lean in, and the point stays above the
    // target.
    if (length > 0)
        aim = Vec3Mad(aim, Value(missileDvars.missileJavClimbToOwner) / length, back);
    return aim;
}

// Replaces the velocity in trDelta and leaves the position alone. The wanted direction must have
// unit length, because its dot product with the current direction is read as a cosine.
void Javelin_Steer(GameEntity *ent, const Vec3 &wanted)
{
    const MissileState *m = G_MissileState(ent);
    Trajectory &pos = ent->s.lerp.pos;
    const Vec3 v = Velocity(pos);
    float speed = Vec3Length(v);
    const float rate = Value(m->javelinDirect ? missileDvars.missileJavTurnRateDirect : missileDvars.missileJavTurnRateTop);
    Vec3 dir = wanted;
    float remaining = 0;
    // A missile at rest has no direction to turn from, so it takes the wanted one at once and
    // gains speed along it.
    if (speed > 0)
    {
        const Vec3 current = Vec3Scale(v, 1.0f / speed);
        // This scale is linear in the cosine and matches true degrees only at 0, 90 and 180. A
        // real 60 degree turn has cosine 0.5 and reads as 45, so the turn rate and the 30 degree
        // test below work on these values too.
        const float angle = (1.0f - (Vec3Dot(current, wanted) + 1.0f) * 0.5f) * 180.0f;
        if (angle <= 0.1f)
        {
            if (DebugText())
                Com_Printf(CON_CHANNEL_SERVER, "dot:%.2f ", angle);
        }
        else if (angle * 20.0f < rate)
        {
            if (DebugText())
                Com_Printf(CON_CHANNEL_SERVER, "dot:%.2f (%.0f > %.0f) ", angle, rate, angle * 20.0f);
        }
        else
        {
            // The factor 20 turns the angle into the rate needed to finish the turn in one step of
            // a twentieth of a second. This branch needs at least the allowed rate, so the
            // fraction does not exceed 1: angle 10 at rate 50 gives 50 / 200 = 0.25 of the turn.
            const float fraction = rate / (angle * 20.0f);
            Vec3 fromAngles, toAngles;
            Vec3ToAngles(current, fromAngles);
            Vec3ToAngles(wanted, toAngles);
            Quat from, to, turned;
            AnglesToQuat(fromAngles, from);
            AnglesToQuat(toAngles, to);
            QuatSlerp(from, to, turned, fraction);
            Axis3 axis;
            QuatToAxis(turned, axis);
            dir = axis[0];
            Vec3Normalize(dir);
            // Holds the whole angle as it was before this step's turn. It stays 0 when the turn is
            // completed within the step, so small corrections cost no speed.
            remaining = angle;
            if (DebugText())
                Com_Printf(CON_CHANNEL_SERVER, "dot:%.2f frac:%.2f =%.0f/%.0f ", angle, fraction, rate, angle * 20.0f);
            if (DebugDraw())
            {
                const Vec3 base = TrBase(pos);
                const float blue[4] = {0, 0, 1, 1};
                const float grey[4] = {0.75f, 0.75f, 0.75f, 1};
                const float green[4] = {0, 1, 0, 1};
                G_DebugLineWithDuration(base, Vec3Mad(base, 100.0f, current), blue, 1, 200);
                G_DebugLineWithDuration(base, Vec3Mad(base, 100.0f, wanted), grey, 1, 200);
                G_DebugLineWithDuration(base, Vec3Mad(base, 100.0f, dir), green, 1, 200);
            }
        }
    }
    // A sharper turn gains no speed in this step. On the scale above, 30 stands for a cosine of
    // 2/3, about 48 real degrees.
    if (remaining < 30.0f)
    {
        // A missile already in descent keeps the climb values while its old velocity still points
        // upward.
        const bool rising = m->javelinState == JAVELIN_CLIMB || v.z > 0;
        const float accel = Value(rising ? missileDvars.missileJavAccelClimb : missileDvars.missileJavAccelDescend);
        const float limit =
            Value(rising ? missileDvars.missileJavSpeedLimitClimb : missileDvars.missileJavSpeedLimitDescend);
        speed += accel * MISSILE_STEP_SECONDS;
        if (speed > limit)
            speed = limit;
    }
    // With 90 remaining and a turn deceleration of 0.5, the speed is multiplied by 1 - 0.5 * 0.5 =
    // 0.75. The cut applies again on each step that leaves a turn unfinished.
    speed *= 1.0f - remaining / 180.0f * Value(missileDvars.missileJavTurnDecel);
    pos.trDelta[0] = dir.x * speed;
    pos.trDelta[1] = dir.y * speed;
    pos.trDelta[2] = dir.z * speed;
}

// The state only moves forward, from soft launch to climb to descent, and a change takes effect in
// the same call. G_GuidedMissileUpdate has already checked that there is a target.
void Javelin_Update(GameEntity *ent, const WeaponDef *weapDef)
{
    MissileState *m = G_MissileState(ent);
    Trajectory &pos = ent->s.lerp.pos;
    if (m->javelinState == JAVELIN_SOFT_LAUNCH)
    {
        if (level.time - ent->s.lerp.u.missile.launchTime < weapDef->projIgnitionDelay)
        {
            if (DebugText())
                Com_Printf(CON_CHANNEL_SERVER, "Javelin: softlaunch\n");
            return;
        }
        m->javelinState = JAVELIN_CLIMB;
        pos.trType = TR_INTERPOLATE;
        // The aim and the steering below measure from trBase, so it must be moved from the start
        // of the arc to where the missile is now.
        pos.trBase[0] = ent->currentOrigin.x;
        pos.trBase[1] = ent->currentOrigin.y;
        pos.trBase[2] = ent->currentOrigin.z;
    }
    const Vec3 target = G_GuidedMissileTargetPos(ent);
    Vec3 aim = target;
    if (m->javelinState == JAVELIN_CLIMB)
    {
        // When the climb ends, aim is still the target itself, so this same step already steers
        // downward.
        if (Javelin_ClimbFinished(ent, target))
            m->javelinState = JAVELIN_DESCENT;
        else
            aim = Javelin_ClimbAimPoint(ent, target);
    }
    const Vec3 base = TrBase(pos);
    Vec3 wanted = Vec3Sub(aim, base);
    Vec3Normalize(wanted);
    Javelin_Steer(ent, wanted);
    if (DebugText())
    {
        const Vec3 d = Vec3Sub(aim, base);
        // During the climb the height is taken to the raised aim point, so it differs from the
        // height that Javelin_ClimbFinished compares with the ceiling.
        Com_Printf(CON_CHANNEL_SERVER, "Jav:%s h:%.0f/%.0f dist 2d:%.0f 3d:%.0f\n",
                   m->javelinState == JAVELIN_CLIMB ? "A" : "D", HeightAbove(ent, aim), Ceiling(m), Horizontal(d),
                   Vec3Length(d));
    }
}
