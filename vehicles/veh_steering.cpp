// The wheels' steering angle that clients draw, for vehicles moved by the
// motion models (a physics vehicle reports its own): ten times this think's
// change of heading, the other way round when backing, at most 45 degrees.
#include "vehicles/veh_ground_local.h"

#include "core/core.h"
#include "game/game.h"

namespace
{
// Backing: the velocity against the heading, as the heading's forward vector
// gives it in floats.
bool BackingByForward(const Vehicle *veh)
{
    Vec3 forward;
    AngleVectors(veh->angles, &forward, nullptr, nullptr);
    return Vec3Dot(veh->velocity, forward) < 0.0f;
}

// sin and cos of x (radians, at most 1e4 either way), each within 1e-7: the
// whole turns taken out, folded into the half turn about 0, and the series
// to the 11th and 12th powers.
void RoughSinCos(double x, double *s, double *c)
{
    const double pi = 3.14159265358979323846, twoPi = 2.0 * pi;
    const double turns = x * (1.0 / twoPi);
    x -= twoPi * (double)(int)(turns < 0.0 ? turns - 0.5 : turns + 0.5);
    double cosSign = 1.0;
    if (x > 0.5 * pi)
    {
        x = pi - x;
        cosSign = -1.0;
    }
    else if (x < -0.5 * pi)
    {
        x = -pi - x;
        cosSign = -1.0;
    }
    const double x2 = x * x;
    // Each factor's reciprocal is folded by the compiler: no division runs.
    *s = x * (1.0 - x2 * (1.0 / 6.0) *
                        (1.0 - x2 * (1.0 / 20.0) *
                                   (1.0 - x2 * (1.0 / 42.0) * (1.0 - x2 * (1.0 / 72.0) * (1.0 - x2 * (1.0 / 110.0))))));
    *c = cosSign *
         (1.0 - x2 * 0.5 *
                    (1.0 - x2 * (1.0 / 12.0) *
                               (1.0 - x2 * (1.0 / 30.0) *
                                          (1.0 - x2 * (1.0 / 56.0) *
                                                     (1.0 - x2 * (1.0 / 90.0) * (1.0 - x2 * (1.0 / 132.0)))))));
}

// The same answer without the library's sines where it is certain: the dot
// product from rough sines (within 1e-7) and the float one (sines and
// products within a few float steps, 1e-6 of the speed at most) lie within
// far less than a ten-thousandth of the speed of each other, so a rough dot
// farther than that from 0 has the float one's sign. Nearer, and for angles
// or speeds out of the rough range, the floats decide.
bool Backing(const Vehicle *veh)
{
    const Vec3 &v = veh->velocity;
    const float pitch = veh->angles.x * COM_DEG2RAD, yaw = veh->angles.y * COM_DEG2RAD;
    const double speed = (double)FloatAbs(v.x) + FloatAbs(v.y) + FloatAbs(v.z);
    if (!(FloatAbs(pitch) <= 1e4f && FloatAbs(yaw) <= 1e4f && speed <= 1e30))
        return BackingByForward(veh);
    double sp, cp, sy, cy;
    RoughSinCos(pitch, &sp, &cp);
    RoughSinCos(yaw, &sy, &cy);
    const double dot = v.x * cp * cy + v.y * cp * sy - v.z * sp;
    const double certain = 1e-4 * speed;
    if (dot > certain || dot < -certain)
        return dot < 0.0;
    return BackingByForward(veh);
}
}   // namespace

void VEH_UpdateSteering(GameEntity *ent)
{
    const Vehicle *veh = ent->vehicle;
    float &steerYaw = ent->s.lerp.u.vehicle.steerYaw;
    if (!veh_infoTable.infos[veh->infoIndex].steerWheels)
    {
        steerYaw = 0.0f;
        return;
    }
    const float turn = AngleNormalize180(veh->angles.y - veh->prevAngles.y);
    const float factor = Backing(veh) ? -VEH_STEER_FACTOR : VEH_STEER_FACTOR;
    const float yaw = factor * turn;
    steerYaw = yaw < -VEH_STEER_LIMIT ? -VEH_STEER_LIMIT : (yaw > VEH_STEER_LIMIT ? VEH_STEER_LIMIT : yaw);
}
