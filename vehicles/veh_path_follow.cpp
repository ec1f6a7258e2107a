// Path following: each think a vehicle on a path changes its speed towards
// its goal, covers as many whole path steps as that speed is worth against
// the path's own speed, and stands between the last step and the next by the
// fraction of a step left over; its angles follow smoothly.
#include "vehicles/veh_ground_local.h"
#include "vehicles/veh_lanes_local.h"

#include <emmintrin.h>
#include <math.h>

#include "core/core.h"
#include "game/game.h"
#include "script/script.h"

namespace
{
// A think never takes more whole steps than this; a tiny path speed against
// a fast vehicle would otherwise count steps for ever.
const int kMaxStepsPerThink = 4096;
const float kAngleRates[3] = {6.0f, 4.0f, 6.0f};   // pitch, yaw, roll
const float kPerSecond = 1.0f / VEH_PATH_STEP_TIME;

float Approach(float from, float to, float maxChange)
{
    if (from < to)
        return from + maxChange < to ? from + maxChange : to;
    return from - maxChange > to ? from - maxChange : to;
}

void UpdateSpeed(Vehicle *veh, float pathSpeed)
{
    const float maxChange = veh->accelRate * VEH_PATH_STEP_TIME;
    if (veh->speedMode == 1)
        veh->speed = Approach(veh->speed, veh->goalSpeed, maxChange);
    else if (veh->speedMode == 2)
    {
        veh->speed = Approach(veh->speed, pathSpeed, maxChange);
        if (veh->speed == pathSpeed)
            veh->speedMode = 0;
    }
    else
        veh->speed = pathSpeed;
}

bool Between(float value, float a, float b)
{
    return a <= b ? a <= value && value <= b : b <= value && value <= a;
}
}   // namespace

// The three angles side by side in lanes (see veh_lanes_local.h); the plain
// code of one angle is in the comments. Inline in the path following; the
// functions of the same names below are the tests' way in.
namespace
{
[[gnu::always_inline]] inline Vec3 TrackPathAngles(const Vec3 &from, const Vec3 &to, float frac, const Vec3 &prevAngles)
{
    using namespace vehlanes;
    // target = from + frac * AngleNormalize180(to - from)
    const __m128 a = Vec3ToLanes(from);
    const __m128 turn = AngleNormalize180Lanes(_mm_sub_ps(Vec3ToLanes(to), a));
    const __m128 target = _mm_add_ps(a, _mm_mul_ps(_mm_set1_ps(frac), turn));
    // DiffTrackAngle(target, prev, rate, VEH_PATH_STEP_TIME)
    const __m128 rates = _mm_set_ps(0.0f, kAngleRates[2], kAngleRates[1], kAngleRates[0]);
    return Vec3FromLanes(DiffTrackAngleLanes(target, Vec3ToLanes(prevAngles), rates, VEH_PATH_STEP_TIME));
}

[[gnu::always_inline]] inline Vec3 PathAngularVelocity(const Vec3 &angles, const Vec3 &prevAngles)
{
    using namespace vehlanes;
    // AngleNormalize180(angle - prev) * kPerSecond
    const __m128 turn = AngleNormalize180Lanes(_mm_sub_ps(Vec3ToLanes(angles), Vec3ToLanes(prevAngles)));
    return Vec3FromLanes(_mm_mul_ps(turn, _mm_set1_ps(kPerSecond)));
}

}   // namespace

Vec3 VEH_TrackPathAngles(const Vec3 &from, const Vec3 &to, float frac, const Vec3 &prevAngles)
{
    return TrackPathAngles(from, to, frac, prevAngles);
}

Vec3 VEH_PathAngularVelocity(const Vec3 &angles, const Vec3 &prevAngles)
{
    return PathAngularVelocity(angles, prevAngles);
}

void VEH_FollowPath(GameEntity *ent)
{
    Vehicle *veh = ent->vehicle;
    if (veh->pathPos.node < 0)
        return;
    const VehicleInfo &info = veh_infoTable.infos[veh->infoIndex];
    const float oldSpeed = veh->speed;
    const bool wasAtEnd = veh->pathPos.atEnd != 0;
    const float pathSpeed = veh->pathPos.speed;
    UpdateSpeed(veh, pathSpeed);
    veh->pathStep += pathSpeed > 0.0f ? veh->speed / pathSpeed : 0.0f;

    bool metWaitNode = false;
    for (int steps = 0; veh->pathStep >= 1.0f; ++steps)
    {
        if (steps == kMaxStepsPerThink || veh->pathPos.atEnd)
        {
            veh->pathStep -= floorf(veh->pathStep);
            break;
        }
        if (VEH_StepPathPos(&veh->pathPos, veh->waitNode))
            metWaitNode = true;
        veh->pathStep -= 1.0f;
    }
    // The next step's place, for the fraction of a step left over. A plain
    // copy: it borrows the node copies' string references and is never
    // released itself.
    VehiclePathPos walk = veh->pathPos;
    if (veh->pathStep > 0.0f)
        VEH_StepPathPos(&walk, -1);
    const bool ended = veh->pathPos.atEnd != 0;
    if (ended)
        veh->speed = 0.0f;

    const VehiclePathPos &at = veh->pathPos;
    const float frac = veh->pathStep;
    veh->origin = Vec3Mad(at.position, frac, Vec3Sub(walk.position, at.position));
    veh->angles = TrackPathAngles(at.angles, walk.angles, frac, veh->prevAngles);
    if (info.type == VEH_WHEELS4 || info.type == VEH_TANK)
        VEH_ConformToTerrain(ent, veh, true);
    if (VEH_DebugDrawOn())
    {
        static const float kGreen[4] = {0, 1, 0, 1};
        G_DebugBox(at.position, Vec3{-4, -4, -4}, Vec3{4, 4, 4}, 0.0f, kGreen, 0, 1);
    }

    veh->velocity = Vec3Scale(Vec3Sub(veh->origin, veh->prevOrigin), kPerSecond);
    veh->localVelocity = Vec3{veh->speed, 0.0f, 0.0f};
    veh->angularVelocity = PathAngularVelocity(veh->angles, veh->prevAngles);

    if (metWaitNode && veh->waitNode >= 0)
        veh_groundHooks.notify(ent, scr_const.reached_wait_node, nullptr);
    if (ended && !wasAtEnd)
        veh_groundHooks.notify(ent, scr_const.reached_end_node, nullptr);
    if (veh->waitSpeed >= 0.0f && Between(veh->waitSpeed, oldSpeed, veh->speed))
        veh_groundHooks.notify(ent, scr_const.reached_wait_speed, nullptr);
}
