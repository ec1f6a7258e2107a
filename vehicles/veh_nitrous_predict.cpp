// The client's prediction of a physics vehicle: the body runs the same model
// on the client, the server's network state steers it back (replacing
// velocities that differ, snapping a body that strayed), and the render pose
// hides a snap by fading its jump out.
#include "vehicles/veh_nitrous_local.h"

#include <math.h>

namespace
{
// Compared with a squared length, so the limit on speed itself is about 387 units per second.
const float kNetSpeed2Limit = 150000.0f;
const float kNetTimeLimit = 0.5f;
// The replace and snap thresholds are squared too: 3 for linear velocity, about 0.1 for angular
// velocity and 10 units for position.
const float kLinearReplace2 = 9.0f;
const float kAngularReplace2 = 0.010000001f;
const float kSnap2 = 100.0f;
const float kTurnCap = 1000.0f;
// Bounds of what the network may hand in: a world coordinate and a velocity.
const float kPositionBound = 1.0e6f;
const float kVelocityBound = 1.0e5f;

// A NaN fails both comparisons and comes back unchanged, so this alone does not make a value
// finite.
float Clamp(float v, float lo, float hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

Vec3 SaneVec(const float *v, float bound)
{
    return Vec3{NitrousVeh_Sane(v[0], bound), NitrousVeh_Sane(v[1], bound), NitrousVeh_Sane(v[2], bound)};
}

float Distance2(const float *a, const Vec3 &b)
{
    const float x = a[0] - b.x, y = a[1] - b.y, z = a[2] - b.z;
    return x * x + y * y + z * z;
}

void EntityPose(const PhysObj *obj, Vec3 *origin, Vec3 *angles)
{
    Axis3 axis;
    Phys_ObjGetTransform(obj, axis, *origin);
    AxisToAngles(axis, *angles);
}
}   // namespace

// Controls are taken from each state, even without a body. The body is corrected only if the state
// passes the speed and time limits: velocities first, then the whole pose if the position is too
// far off.
void NitrousVeh_ClientReconcile(NitrousVehicle *veh, const EntityState *state)
{
    if (!veh || !state)
        return;
    const LerpEntityStateVehicle &net = state->lerp.u.vehicle;
    // The expression reduces to bodyPitch / 90, so 45 gives half throttle and -90 gives full
    // reverse. Steering is decoded the same way.
    float throttle = Clamp(NitrousVeh_Sane((net.bodyPitch + 90.0f) / 90.0f - 1.0f, 1.0f), -1.0f, 1.0f);
    if (fabsf(throttle) < 0.01f)
        throttle = 0.0f;
    veh->throttle = throttle;
    veh->steer = Clamp(NitrousVeh_Sane((net.steerYaw + 90.0f) / 90.0f - 1.0f, 1.0f), -1.0f, 1.0f);
    veh->hasCmd = 0;
    PhysObj *obj = veh->body;
    if (!obj || !obj->body)
        return;

    const float v2raw = state->lerp.pos.trDelta[0] * state->lerp.pos.trDelta[0] +
                        state->lerp.pos.trDelta[1] * state->lerp.pos.trDelta[1] +
                        state->lerp.pos.trDelta[2] * state->lerp.pos.trDelta[2];
    // The subtraction is done in double because large millisecond counts would lose their low
    // digits as floats. The result is in seconds, and negative when the state is stamped ahead of
    // physTime.
    const float t = (float)((double)physTime - (double)state->lerp.pos.trTime) * 0.001f;
    // The negated comparisons also reject NaN, which a plain >= test would let through.
    if (!(v2raw < kNetSpeed2Limit) || !(fabsf(t) < kNetTimeLimit))
        return;
    const Vec3 velocity = SaneVec(state->lerp.pos.trDelta, kVelocityBound);
    const Vec3 angular = SaneVec(state->lerp.apos.trDelta, kVelocityBound);
    const Vec3 netOrigin = SaneVec(state->lerp.pos.trBase, kPositionBound);
    const Vec3 netAngles = SaneVec(state->lerp.apos.trBase, kPositionBound);
    Axis3 netAxis;
    AnglesToAxis(netAngles, netAxis);

    // The body sits off the entity's origin by the shape's offset, turned.
    Vec3 target;
    for (int c = 0; c < 3; ++c)
    {
        float rotated = 0.0f;
        for (int r = 0; r < 3; ++r)
            rotated += obj->geomOffset[3][r] * netAxis[r][c];
        // Carries the position forward to physTime: at 200 units per second and t = 0.05 the
        // target moves 10 units.
        target[c] = netOrigin[c] - rotated + velocity[c] * t;
    }
    if (v2raw != 0.0f)
        Com_DevPrintf(CON_CHANNEL_SYSTEM, "Network velocity squared: %g\n", v2raw);

    VT_Body *body = obj->body;
    if (Distance2(body->linearVelocity, velocity) >= kLinearReplace2)
        for (int i = 0; i < 3; ++i)
            body->linearVelocity[i] = velocity[i];
    if (Distance2(body->angularVelocity, angular) >= kAngularReplace2)
        for (int i = 0; i < 3; ++i)
            body->angularVelocity[i] = angular[i];
    // Position alone decides the snap; a body within 10 units keeps its position and orientation,
    // though its velocities may already have been replaced.
    if (Distance2(body->transform[3], target) < kSnap2)
        return;

    Vec3 oldOrigin, oldAngles;
    // The old pose must be read before the transform is overwritten, as the jump is measured from
    // it.
    EntityPose(obj, &oldOrigin, &oldAngles);
    for (int i = 0; i < 3; ++i)
    {
        // Written again because differences below the replace thresholds were left in place above.
        body->linearVelocity[i] = velocity[i];
        body->angularVelocity[i] = angular[i];
        body->transform[3][i] = target[i];
    }
    VT_Transform placed, turn;
    for (int r = 0; r < 3; ++r)
    {
        for (int c = 0; c < 3; ++c)
            placed[r][c] = netAxis[r][c];
        placed[r][3] = 0.0f;
    }
    // Angular velocity times elapsed time gives the turn made since the state was stamped.
    const float turnVector[3] = {angular.x * t, angular.y * t, angular.z * t};
    PhysMat44_FromRotationVector(turnVector, kTurnCap, turn);
    PhysMat44_MultiplyRotation(placed, turn, placed);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            body->transform[r][c] = placed[r][c];

    Vec3 newOrigin, newAngles;
    EntityPose(obj, &newOrigin, &newAngles);
    for (int i = 0; i < 3; ++i)
    {
        // Adding rather than assigning keeps what remains of an earlier snap. A body moved from
        // 100 to 112 adds -12, which puts the drawn origin back at 100.
        veh->renderOriginOffset[i] += oldOrigin[i] - newOrigin[i];
        // Normalizing takes the short way round: from 170 to -170 the difference of 340 becomes
        // -20.
        veh->renderAnglesOffset[i] += AngleNormalize180(oldAngles[i] - newAngles[i]);
    }
}

void NitrousVeh_GetRenderPose(NitrousVehicle *veh, Vec3 *origin, Vec3 *angles, int timeMs)
{
    if (!veh->body)
    {
        *origin = veh->spawnOrigin;
        *angles = veh->spawnAngles;
        return;
    }
    Quat rotation;
    Phys_ObjGetInterpolatedState(veh->body, *origin, rotation);
    Axis3 axis;
    UnitQuatToAxis(rotation, axis);
    AxisToAngles(axis, *angles);
    // With an owner set, the offsets are neither applied nor faded.
    if (veh->owner)
        return;
    // A repeated call for the same time must not fade the offsets twice.
    if (timeMs > veh->renderTime)
    {
        const float e = (float)((double)timeMs - (double)veh->renderTime) * 0.001f;
        // After 50 ms, 0.8 of the origin offset and 0.9 of the angle offset remain; a single gap
        // of 250 ms clears the first, 500 ms the second.
        const float keepOrigin = 1.0f - Clamp(4.0f * e, 0.0f, 1.0f);
        const float keepAngles = 1.0f - Clamp(2.0f * e, 0.0f, 1.0f);
        for (int i = 0; i < 3; ++i)
        {
            veh->renderOriginOffset[i] *= keepOrigin;
            veh->renderAnglesOffset[i] *= keepAngles;
        }
        veh->renderTime = timeMs;
    }
    for (int i = 0; i < 3; ++i)
    {
        (*origin)[i] += veh->renderOriginOffset[i];
        (*angles)[i] += veh->renderAnglesOffset[i];
    }
    if (phys_drawNitrousVehicle && phys_drawNitrousVehicle->current.enabled)
    {
        static const float kMagenta[4] = {1, 0, 1, 1};
        NitrousVeh_DebugCross(kMagenta, *origin, 4.0f, 500);
    }
}
