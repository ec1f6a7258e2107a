// Trajectories: the position and velocity of an entity's motion at a time.
#include <math.h>

#include "core/core.h"
#include "gameshared/gameshared.h"

namespace
{
// Turns a phase counted in whole cycles into radians for the sine type.
constexpr float kTwoPi = 6.28318548f;

// The acceleration of types 6 and 7 (|trDelta| over the duration) and the
// direction it acts in.
float TrajectoryAcceleration(const Trajectory *tr, Vec3 &direction)
{
    const Vec3 delta = {tr->trDelta[0], tr->trDelta[1], tr->trDelta[2]};
    const float speed = Vec3NormalizeTo(delta, direction);
    // The duration is in milliseconds, hence the 0.001, and must not be 0. A trDelta of length 100
    // over 2000 ms gives 50 units per second squared.
    return speed / ((float)tr->trDuration * 0.001f);
}

void Copy(const float in[3], float out[3])
{
    out[0] = in[0];
    out[1] = in[1];
    out[2] = in[2];
}

void Scale(const float in[3], float scale, float out[3])
{
    out[0] = in[0] * scale;
    out[1] = in[1] * scale;
    out[2] = in[2] * scale;
}

// out may be the same array as base, since each component is read before it is written; the
// decelerating case relies on this.
void MA(const float base[3], float scale, const float dir[3], float out[3])
{
    out[0] = base[0] + dir[0] * scale;
    out[1] = base[1] + dir[1] * scale;
    out[2] = base[2] + dir[2] * scale;
}
}   // namespace

// Times are in milliseconds and trDelta is per second, so each moving case except the sine scales
// the elapsed time by 0.001. An unknown type raises an error and sets no result.
void BG_EvaluateTrajectory(const Trajectory *tr, int atTime, float result[3])
{
    switch (tr->trType)
    {
    case TR_STATIONARY:
    case TR_INTERPOLATE:
    case TR_PHYSICS:
    case TR_RAGDOLL:
        Copy(tr->trBase, result);
        break;
    case TR_LINEAR:
    case TR_XY_LINEAR:
    case TR_XY_LINEAR_ALT:
        MA(tr->trBase, (float)(atTime - tr->trTime) * 0.001f, tr->trDelta, result);
        break;
    case TR_LINEAR_STOP:
    {
        // Past the end the entity rests where it stopped: with trDelta 100 and a duration of 1000
        // ms, a time 3000 ms after the start still gives an offset of 100.
        if (atTime > tr->trTime + tr->trDuration)
            atTime = tr->trTime + tr->trDuration;
        float dt = (float)(atTime - tr->trTime) * 0.001f;
        // Before its start the entity waits at trBase instead of being carried backwards.
        if (dt < 0.0f)
            dt = 0.0f;
        MA(tr->trBase, dt, tr->trDelta, result);
        break;
    }
    case TR_SINE:
    {
        // Here trDuration is the length of one full cycle and trDelta the amplitude: a quarter of
        // the way through, the sine is 1 and the result is trBase + trDelta.
        const float phase = (float)(atTime - tr->trTime) / (float)tr->trDuration;
        MA(tr->trBase, sinf(phase * kTwoPi), tr->trDelta, result);
        break;
    }
    case TR_GRAVITY:
    case TR_LOW_GRAVITY:
    {
        const float dt = (float)(atTime - tr->trTime) * 0.001f;
        MA(tr->trBase, dt, tr->trDelta, result);
        result[2] -= 0.5f * (float)TR_GRAVITY_ACCEL * dt * dt;
        break;
    }
    case TR_ACCELERATE:
    case TR_DECELERATE:
    {
        if (atTime > tr->trTime + tr->trDuration)
            atTime = tr->trTime + tr->trDuration;
        const float dt = (float)(atTime - tr->trTime) * 0.001f;
        Vec3 dir;
        const float accel = TrajectoryAcceleration(tr, dir);
        const float dirArray[3] = {dir.x, dir.y, dir.z};
        // Starts from rest and covers half of speed times duration: with trDelta 100 over 2000 ms,
        // 0.5 * 50 * 2 * 2 = 100 units at the end.
        if (tr->trType == TR_ACCELERATE)
            MA(tr->trBase, 0.5f * accel * dt * dt, dirArray, result);
        else
        {
            // Starts at the full trDelta and takes off what braking costs: with the same numbers,
            // 100 * 2 - 100 = 100 units, the same distance as accelerating.
            MA(tr->trBase, dt, tr->trDelta, result);
            MA(result, -0.5f * accel * dt * dt, dirArray, result);
        }
        break;
    }
    default:
        Com_Error(ERR_DROP, "BG_EvaluateTrajectory: unknown trType: %i", tr->trType);
    }
}

// Takes fewer types than BG_EvaluateTrajectory: the two XY linear types, low gravity, physics and
// ragdoll end in the error below.
void BG_EvaluateTrajectoryDelta(const Trajectory *tr, int atTime, float result[3])
{
    switch (tr->trType)
    {
    case TR_STATIONARY:
    case TR_INTERPOLATE:
        result[0] = result[1] = result[2] = 0.0f;
        break;
    case TR_LINEAR:
        Copy(tr->trDelta, result);
        break;
    case TR_LINEAR_STOP:
        // At exactly the end time the full velocity still counts; it drops to zero one millisecond
        // later.
        if (atTime > tr->trTime + tr->trDuration)
            result[0] = result[1] = result[2] = 0.0f;
        else
            Copy(tr->trDelta, result);
        break;
    case TR_SINE:
    {
        // The velocity the client game has always used: the amplitude times
        // half the cosine, without the phase rate.
        const float phase = (float)(atTime - tr->trTime) / (float)tr->trDuration;
        Scale(tr->trDelta, cosf(phase * kTwoPi) * 0.5f, result);
        break;
    }
    case TR_GRAVITY:
    {
        const float dt = (float)(atTime - tr->trTime) * 0.001f;
        Copy(tr->trDelta, result);
        // The derivative of the position's fall term, so the two functions agree for this type.
        result[2] -= (float)TR_GRAVITY_ACCEL * dt;
        break;
    }
    case TR_ACCELERATE:
    case TR_DECELERATE:
    {
        if (atTime > tr->trTime + tr->trDuration)
        {
            result[0] = result[1] = result[2] = 0.0f;
            break;
        }
        // Kept as the movers and their clients have it: delta times dt
        // squared (accelerate) or dt (decelerate).
        const float dt = (float)(atTime - tr->trTime) * 0.001f;
        Scale(tr->trDelta, tr->trType == TR_ACCELERATE ? dt * dt : dt, result);
        break;
    }
    default:
        Com_Error(ERR_DROP, "BG_EvaluateTrajectoryDelta: unknown trType: %i", tr->trType);
    }
}

// A box test around centre, borders included, with half the reach on the vertical axis. One axis
// out of range is enough to fail.
bool BG_IsPointInSendableRange(const float centre[3], const float point[3])
{
    static const float kRange[3] = {131072.0f, 131072.0f, 65536.0f};
    for (int i = 0; i < 3; ++i)
    {
        // Whole units, truncated toward zero; done in floats so that no value
        // is too large to convert.
        const float low = truncf(centre[i] - kRange[i]);
        // With centre 0.5 the upper limit 131072.5 becomes 131072, and a point at 131072.75 is
        // truncated to the same number and passes.
        const float high = truncf(centre[i] + kRange[i]);
        const float p = truncf(point[i]);
        // Written as a negated "inside" test so that a NaN, for which every comparison is false,
        // is refused.
        if (!(p >= low && p <= high))
            return false;
    }
    return true;
}
