// Guided rockets: the target they steer to and the turn-circle and height
// laws of the sidewinder, hellfire and ballistic types; the javelin has its
// own law (g_missile_guided_javelin.cpp).
#include "game/weapon/g_missile_local.h"

#include <float.h>
#include <math.h>

#include "game/g_debug_draw.h"

namespace
{
const float kSteerGain = 20.0f;             // 1 / the frame: close a speed gap within one frame
const float kBehindTurnMargin = 60.0f;      // beyond the tightest turn before a target behind is turned to

float Clamp(float v, float lo, float hi)
{
    return v < lo ? lo : v > hi ? hi : v;
}

// Where the target lies in the frame of the horizontal heading.
struct HeadingFrame
{
    float speed;     // horizontal speed
    Vec3 right;      // the heading turned to the right (zero without a heading)
    float forward;   // F
    float lateral;   // L
    float height;    // H
};

HeadingFrame FrameTowards(const Trajectory &pos, const Vec3 &target)
{
    HeadingFrame frame = {};
    const float *v = pos.trDelta;
    frame.speed = sqrtf(v[0] * v[0] + v[1] * v[1]);
    Vec3 heading = {0, 0, 0};
    if (frame.speed > 0)
        heading = {v[0] / frame.speed, v[1] / frame.speed, 0};
    frame.right = {heading.y, -heading.x, 0};
    const Vec3 d = {target.x - pos.trBase[0], target.y - pos.trBase[1], target.z - pos.trBase[2]};
    frame.forward = d.x * heading.x + d.y * heading.y;
    frame.lateral = d.x * frame.right.x + d.y * frame.right.y;
    frame.height = d.z;
    return frame;
}

// Sideways: steer onto the circle that touches the heading and passes
// through the target.
Vec3 LateralAccel(const HeadingFrame &f, const WeaponDef *weapDef)
{
    const float amax = weapDef->maxSteeringAccel;
    if (!(amax > 0))
        return {0, 0, 0};
    const float speed = (float)weapDef->projectileSpeed;
    const float rmin = speed * speed / amax;
    const float r = f.lateral != 0 ? (f.forward * f.forward + f.lateral * f.lateral) / (2.0f * f.lateral) : FLT_MAX;
    float a = 0;
    if (f.forward <= 0)
    {
        // Behind or abeam: a full turn toward its side, unless it lies
        // within the turn the missile could make anyway.
        if (fabsf(r) >= rmin + kBehindTurnMargin)
            a = f.lateral <= 0 ? -amax : amax;
    }
    else if (f.lateral != 0 && fabsf(r) >= rmin)
    {
        a = Clamp(2.0f * f.speed * f.speed / r, -amax, amax);
    }
    return Vec3Scale(f.right, a);
}

// Vertical speed onto the straight line to the target at the closing speed.
float SlopeAccel(const HeadingFrame &f, float distance, float cosine, float vz, float amax)
{
    if (cosine < 0)
        return 0;
    const float wanted = f.height / distance * fabsf(cosine * f.speed);
    return Clamp((wanted - vz) * kSteerGain, -amax, amax);
}

float VerticalAccel(GameEntity *ent, const WeaponDef *weapDef, const HeadingFrame &f)
{
    Trajectory &pos = ent->s.lerp.pos;
    const float distance = sqrtf(f.forward * f.forward + f.lateral * f.lateral);
    const float speed = (float)weapDef->projectileSpeed;
    const float amax = weapDef->maxSteeringAccel;
    if (distance == 0 || !(speed > 0))
        return 0;
    const float cosine = f.forward / distance;
    const float vz = pos.trDelta[2];
    switch (weapDef->guidedMissileType)
    {
    case GUIDED_SIDEWINDER:
        return SlopeAccel(f, distance, cosine, vz, amax);
    case GUIDED_HELLFIRE:
    {
        if (pos.trDuration == HELLFIRE_TRACKING)
            return SlopeAccel(f, distance, cosine, vz, amax);
        // The climb: the rise that meets the target's height at the time
        // left, under the slope limit.
        const float t = f.forward > 0 && f.speed != 0 ? f.forward / speed : distance / speed;
        float wanted = (f.height / t + amax * t * 0.5f) * 0.9f;
        const float maxRise = missileDvars.missileHellfireMaxSlope->current.value * f.speed;
        if (wanted > maxRise)
            wanted = maxRise;
        if (wanted > vz)
            return Clamp((wanted - vz) * kSteerGain, -amax, missileDvars.missileHellfireUpAccel->current.value);
        pos.trDuration = HELLFIRE_TRACKING;
        return 0;
    }
    default:
        return 0;
    }
}
}   // namespace

bool G_GuidedMissileIsActive(GameEntity *ent)
{
    const WeaponDef *weapDef = MissileWeapon(ent);
    return weapDef->timeToAccelerate - (float)(level.time - ent->s.lerp.pos.trTime) * 0.001f <= 0;
}

Vec3 G_GuidedMissileTargetPos(GameEntity *ent)
{
    const GameEntity *target = EntHandle_GetEnt(&ent->missileTarget);
    const Vec3 &offset = G_MissileState(ent)->targetOffset;
    return target ? Vec3Add(target->currentOrigin, offset) : offset;
}

void G_SetMissileTargetOffset(GameEntity *missile, const Vec3 &offset)
{
    G_MissileState(missile)->targetOffset = offset;
}

void G_GuidedMissileUpdate(GameEntity *ent)
{
    const WeaponDef *weapDef = MissileWeapon(ent);
    if (weapDef->guidedMissileType == GUIDED_NONE || !EntHandle_GetEnt(&ent->missileTarget) ||
        !G_GuidedMissileIsActive(ent))
        return;
    if (weapDef->guidedMissileType == GUIDED_JAVELIN)
    {
        Javelin_Update(ent, weapDef);
        return;
    }
    Trajectory &pos = ent->s.lerp.pos;
    const Vec3 target = G_GuidedMissileTargetPos(ent);
    if (missileDvars.missileDebugDraw && missileDvars.missileDebugDraw->current.enabled)
    {
        const float green[4] = {0, 1, 0, 1};
        G_DebugLineWithDuration({pos.trBase[0], pos.trBase[1], pos.trBase[2]}, target, green, 1, 200);
    }
    const HeadingFrame frame = FrameTowards(pos, target);
    Vec3 accel = LateralAccel(frame, weapDef);
    accel.z = VerticalAccel(ent, weapDef, frame);
    pos.trDelta[0] += accel.x * MISSILE_STEP_SECONDS;
    pos.trDelta[1] += accel.y * MISSILE_STEP_SECONDS;
    pos.trDelta[2] += accel.z * MISSILE_STEP_SECONDS;
}
