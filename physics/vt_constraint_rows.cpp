// What each constraint kind does in an island solve: its work before the
// passes, the rows it builds in every pass, and its work after a pass and
// after the island; the limit-bias rules and the shared row helpers.
#include "physics/vt_local.h"

#include <math.h>
#include <string.h>

namespace
{
// Stands for no bound on a row's impulse: plus and minus this value leave a row free to push
// either way, while pairing it with 0 makes the row one-sided.
constexpr float VT_BIG = 10000000.0f;
// The shortest step by which a bias divides; see MinStep.
constexpr float VT_MIN_STEP = 0.004166667f; // 1/240 s

inline float Dot(const float *a, const float *b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// The result is built in locals first, so out may be the same array as a or b.
inline void Cross(const float *a, const float *b, float *out)
{
    float x = a[1] * b[2] - a[2] * b[1];
    float y = a[2] * b[0] - a[0] * b[2];
    float z = a[0] * b[1] - a[1] * b[0];
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

// A body-local direction in the world (rotation rows of a pose).
inline void Rotate(const VT_Transform t, const float *v, float *out)
{
    // The rows of t are the body's axes in world space, so a local {1, 0, 0} comes out as row 0.
    // Row 3, the translation, is not applied. The locals allow out to be v.
    float x = v[0] * t[0][0] + v[1] * t[1][0] + v[2] * t[2][0];
    float y = v[0] * t[0][1] + v[1] * t[1][1] + v[2] * t[2][1];
    float z = v[0] * t[0][2] + v[1] * t[1][2] + v[2] * t[2][2];
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

// Turns a body-local point into a world point by rotating it and then adding the pose's
// translation row. It reads the current transform, not the predicted one.
inline void Place(const VT_Body *body, const float *local, float *out)
{
    Rotate(body->transform, local, out);
    for (int i = 0; i < 3; ++i)
        out[i] += body->transform[3][i];
}

// Keeps very short steps from blowing up the bias: a step of 0.001 s divides as 0.004166667 s, and
// a zero step does not divide by zero.
inline float MinStep(float dt)
{
    return dt > VT_MIN_STEP ? dt : VT_MIN_STEP;
}

// For unit vectors at right angles to the row's axis this is minus the sine of the angle from u1
// to u2 about it. With u1 = x, u2 = y and the axis z it gives -1. It is zero when the two line up,
// but also when they point in opposite directions.
float AngularError(const VT_AngularRow *row)
{
    float c[3];
    Cross(row->u1, row->u2, c);
    return -Dot(row->a, c);
}

// The stiff rule of locked rows: half the error per step, in the bias.
void StiffBias(VT_AngularRow *row, float dt)
{
    row->lower = -VT_BIG;
    row->upper = VT_BIG;
    // With a step of 0.01 s the factor is -50, so an error of 0.02 gives a bias of -1, which
    // covers 0.01, half the error, in that step.
    row->bias = AngularError(row) * (-0.5f / MinStep(dt));
    row->target = 0.0f;
    row->softness = 0.0f;
}

// ---------------------------------------------------------------------------
// Kind 1: point

bool BuildPoint(VT_SolverContext *context, VT_PointConstraint *c, float h)
{
    // The anchors are placed again in every pass, so the rows follow the bodies as the solve moves
    // them.
    float a[3], b[3];
    Place(c->header.bodyA, c->anchorA, a);
    Place(c->header.bodyB, c->anchorB, b);
    return VT_AddPointRows(context, c->header.bodyA, a, c->header.bodyB, b, c->caches, h, c->soft != 0, c->stiffness,
                           c->damping) != nullptr;
}

// ---------------------------------------------------------------------------
// Kind 2: hinge

void HingeLimitState(VT_HingeConstraint *c)
{
    // Decides which limit rows BuildHinge will add. The flags are settled once before the island's
    // passes, from the predicted poses, and then hold for all of them.
    if (c->flags & VT_HINGE_LIMITS_OFF)
    {
        // Bits left over from an earlier step would still make BuildHinge add limit rows, so they
        // are cleared here as well.
        c->flags &= ~(VT_HINGE_AT_LOWER | VT_HINGE_AT_UPPER);
        return;
    }
    float ref[3], lower[3], upper[3], axis[3];
    Rotate(c->header.bodyA->predictedTransform, c->referenceA, ref);
    Rotate(c->header.bodyB->predictedTransform, c->lowerDirB, lower);
    Rotate(c->header.bodyB->predictedTransform, c->upperDirB, upper);
    Rotate(c->header.bodyB->predictedTransform, c->axisB, axis);
    c->flags &= ~(VT_HINGE_AT_LOWER | VT_HINGE_AT_UPPER);
    if (c->flags & VT_HINGE_NEAREST_LIMIT)
    {
        // For unit directions the smaller dot product is the wider angle. If the reference is
        // further from the upper direction, the lower limit is the nearer one; a tie also picks
        // the lower. Exactly one flag is set in this mode.
        c->flags |= Dot(ref, upper) <= Dot(ref, lower) ? VT_HINGE_AT_LOWER : VT_HINGE_AT_UPPER;
        return;
    }
    // Otherwise each limit is tested by the signed sine from the reference to its direction about
    // B's axis. The margin lets a limit switch on slightly before it is reached: for the lower one
    // -0.02 still counts and -0.1 does not. Both flags can be set when the range is narrow.
    float cl[3], cu[3];
    Cross(ref, lower, cl);
    Cross(ref, upper, cu);
    if (Dot(axis, cl) >= -0.043619f)
        c->flags |= VT_HINGE_AT_LOWER;
    if (Dot(axis, cu) <= 0.043619f)
        c->flags |= VT_HINGE_AT_UPPER;
}

// Adds the point rows, two rows aligning the axes, an optional friction row and a row for each
// flagged limit. Each row has its own fixed cache slot whether or not the others are built, so a
// stored impulse is not picked up by a different row.
bool BuildHinge(VT_SolverContext *context, VT_HingeConstraint *c, float h)
{
    VT_Body *A = c->header.bodyA, *B = c->header.bodyB;
    bool ok = true;
    if (!(c->flags & VT_HINGE_NO_POINT_ROWS))
    {
        float a[3], b[3];
        Place(A, c->anchorA, a);
        Place(B, c->anchorB, b);
        // A failed row only clears ok; the remaining rows are still tried, and the caller learns
        // of the failure from the result.
        ok &= VT_AddPointRows(context, A, a, B, b, &c->caches[0], h, false, 0.0f, 0.0f) != nullptr;
    }
    float axisA[3], axisB[3], perp1[3], perp2[3];
    Rotate(A->transform, c->axisA, axisA);
    Rotate(B->transform, c->axisB, axisB);
    Rotate(A->transform, c->perpA, perp1);
    Rotate(A->transform, c->perpA2, perp2);
    // The axes are held along two directions perpendicular to A's axis, which leaves the turn
    // about the hinge free.
    ok &= VT_AddAxisAlignRows(context, A, axisA, B, axisB, perp1, perp2, &c->caches[4], h);
    float zero[3] = {};
    // Zero direction vectors give this row no angle error to correct. Its strength comes only from
    // the impulse bounds: with h = 0.01 and friction 50 it can apply at most 0.5 either way.
    if (c->friction > 0.00001f)
    {
        VT_AngularRow *row = VT_AddAngularRow(context, A, zero, B, zero, axisB, &c->caches[3]);
        ok &= row != nullptr;
        if (row)
        {
            row->lower = -h * c->friction;
            row->upper = h * c->friction;
        }
    }
    float ref[3];
    Rotate(A->transform, c->referenceA, ref);
    struct Limit
    {
        uint32_t flag;
        const float *dir;
        // Flips the axis for the lower limit, so both limits can use the same one-sided bounds.
        float sign;
        int cache;
    } limits[2] = {{VT_HINGE_AT_LOWER, c->lowerDirB, -1.0f, 6}, {VT_HINGE_AT_UPPER, c->upperDirB, 1.0f, 7}};
    for (const Limit &limit : limits)
    {
        if (!(c->flags & limit.flag))
            continue;
        float dir[3], axis[3] = {axisB[0] * limit.sign, axisB[1] * limit.sign, axisB[2] * limit.sign};
        Rotate(B->transform, limit.dir, dir);
        VT_AngularRow *row = VT_AddAngularRow(context, A, ref, B, dir, axis, &c->caches[limit.cache]);
        ok &= row != nullptr;
        if (row)
        {
            // The impulse may only be negative or zero, so the limit can push back into the range
            // but never hold the hinge at the stop.
            row->lower = -VT_BIG;
            row->upper = 0.0f;
            VT_SetLimitBias(row, h, 5.0f);
        }
    }
    return ok;
}

// ---------------------------------------------------------------------------
// Kind 3: distance

bool BuildDistance(VT_SolverContext *context, VT_DistanceConstraint *c, float h)
{
    // True here means that there was nothing to build, not that a row was added. False is kept for
    // rows that could not be had.
    if (!(c->flags & 0x01))
        return true;
    VT_Body *A = c->header.bodyA, *B = c->header.bodyB;
    float wa[3], wb[3];
    Place(A, c->anchorA, wa);
    Place(B, c->anchorB, wb);
    float d[3] = {wb[0] - wa[0], wb[1] - wa[1], wb[2] - wa[2]};
    float lengthSq = Dot(d, d);
    // Anchors less than 0.001 apart give no usable direction, and dividing by their distance would
    // produce huge or invalid normals.
    if (lengthSq < 0.000001f)
        return true;
    float length = sqrtf(lengthSq);
    float n[3] = {d[0] / length, d[1] / length, d[2] / length};
    float pa[3], pb[3];
    for (int i = 0; i < 3; ++i)
    {
        // Lever arms from each body's origin to its anchor, in world axes, as the row set-up and
        // the velocity helper take them.
        pa[i] = wa[i] - A->transform[3][i];
        pb[i] = wb[i] - B->transform[3][i];
    }
    bool ok = true;
    // The maximum length uses the reversed normal and the minimum length the plain one, so both
    // rows share the bounds from -VT_BIG to 0. Their lengths go in as offsets of opposite sign to
    // match.
    float minus[3] = {-n[0], -n[1], -n[2]};
    VT_LinearRow *taut = VT_AddLinearRow(context);
    ok &= taut != nullptr;
    if (taut)
    {
        VT_SetupLinearRow(taut, A, pa, B, pb, minus, &c->caches[0], nullptr);
        taut->lower = -VT_BIG;
        taut->upper = 0.0f;
        VT_SetLimitBiasOffset(taut, h, -c->maxLength, 1700.0f);
        // Added after the limit bias, which assigns target and would otherwise wipe the rate out.
        // It lets the row follow a maximum length that is changing during the step.
        taut->target += c->maxLengthRate;
    }
    // A minimum of 0.01 or less means that there is no lower limit.
    if (c->minLength > 0.01f)
    {
        VT_LinearRow *row = VT_AddLinearRow(context);
        ok &= row != nullptr;
        if (row)
        {
            VT_SetupLinearRow(row, A, pa, B, pb, n, &c->caches[1], nullptr);
            row->lower = -VT_BIG;
            row->upper = 0.0f;
            VT_SetLimitBiasOffset(row, h, c->minLength, 1700.0f);
        }
    }
    // Damping applies only within 0.1 of the maximum length. For a maximum of 5 that is 4.9 to
    // 5.1, compared as squares 24.01 to 26.01.
    float low = c->maxLength - 0.1f, high = c->maxLength + 0.1f;
    if (taut && c->tautDamping > 0.00001f && lengthSq >= low * low && lengthSq <= high * high)
    {
        // Damp the sideways motion of a taut line.
        float v[3];
        VT_RelativePointVelocity(A, pa, B, pb, v);
        // Taking out the part along the line leaves only the sideways velocity.
        float along = Dot(v, n);
        float side[3] = {v[0] - along * n[0], v[1] - along * n[1], v[2] - along * n[2]};
        // If the anchors show almost no sideways motion, measure again with the points swapped:
        // A's velocity at B's anchor and B's at A's. This can show a rotation that the first
        // measurement misses.
        if (Dot(side, side) < 0.0001f * 0.0001f)
        {
            float qa[3], qb[3];
            for (int i = 0; i < 3; ++i)
            {
                qa[i] = wb[i] - A->transform[3][i];
                qb[i] = wa[i] - B->transform[3][i];
            }
            VT_RelativePointVelocity(A, qa, B, qb, v);
            along = Dot(v, n);
            for (int i = 0; i < 3; ++i)
                side[i] = v[i] - along * n[i];
        }
        // Without sideways motion there is no direction to normalise, so no row is added.
        if (Dot(side, side) > 0.0001f * 0.0001f)
        {
            VT_Vec3Normalize(side, side);
            // Flag 0x02 chooses B's anchor over A's as the point where the damping acts. Both
            // lever arms go to that one point.
            const float *at = (c->flags & 0x02) ? wb : wa;
            float ra[3], rb[3];
            for (int i = 0; i < 3; ++i)
            {
                ra[i] = at[i] - A->transform[3][i];
                rb[i] = at[i] - B->transform[3][i];
            }
            VT_LinearRow *row = VT_AddLinearRow(context);
            ok &= row != nullptr;
            if (row)
            {
                VT_SetupLinearRow(row, A, ra, B, rb, side, &c->caches[2], nullptr);
                row->lower = -VT_BIG;
                row->upper = VT_BIG;
                // More damping makes the row stiffer: with h = 0.01 a damping of 200 gives a
                // softness of 0.5, and 400 gives 0.25. K has to include the softness, so it is
                // added after the row set-up. The threshold on tautDamping keeps the division
                // finite.
                row->softness = 1.0f / (h * c->tautDamping);
                row->K += row->softness;
            }
        }
    }
    return ok;
}

// ---------------------------------------------------------------------------
// Kind 6: actuator

bool BuildActuator(VT_SolverContext *context, VT_ActuatorConstraint *c, float h)
{
    if (!c->enabled)
        return true;
    VT_Body *A = c->header.bodyA, *B = c->header.bodyB;
    // W: B's rotation rows as A's pose and the held frame give them.
    VT_Transform W = {};
    // This multiplies the transposed frame by A's rotation. With an identity frame W equals A's
    // rows, so B is driven to match A's orientation.
    for (int k = 0; k < 3; ++k)
    {
        for (int j = 0; j < 3; ++j)
            W[k][j] = c->currentFrame[0][k] * A->transform[0][j] + c->currentFrame[1][k] * A->transform[1][j] +
                      c->currentFrame[2][k] * A->transform[2][j];
    }
    float target[3];
    // The target velocity is held in A's frame and has to be in world axes for the dot products
    // with the row axes below.
    Rotate(A->transform, c->targetAngularVelocity, target);
    bool ok = true;
    for (int k = 0; k < 3; ++k)
    {
        // Row k compares axis k of the wanted and the actual pose about the next axis; k = 2 wraps
        // round to axis 0. Together the three rows cover all three directions of rotation.
        const float *axis = W[(k + 1) % 3];
        VT_AngularRow *row = VT_AddAngularRow(context, A, W[k], B, B->transform[k], axis, &c->caches[k]);
        ok &= row != nullptr;
        if (!row)
            continue;
        // Bounds the impulse by the strength over the pass: strength 100, h 0.01 and scale 1 give
        // plus or minus 1. A body that is held back therefore lags instead of being forced.
        float limit = c->strength * h * c->scale;
        row->lower = -limit;
        row->upper = limit;
        row->target = -Dot(target, row->a);
        // Asks for the whole error within one h, where StiffBias takes half. There is no floor on
        // h here, so it must not be zero.
        row->bias = -AngularError(row) / h;
    }
    return ok;
}

// ---------------------------------------------------------------------------
// Kind 7: angular

bool BuildAngular(VT_SolverContext *context, VT_AngularConstraint *c, float h)
{
    if (!c->enabled)
        return true;
    float direction[3], axis[3], vector[3];
    Rotate(c->header.bodyA->transform, c->directionA, direction);
    Rotate(c->header.bodyA->transform, c->axisA, axis);
    Rotate(c->header.bodyB->transform, c->vectorB, vector);
    // One row about A's direction keeps B's vector in line with A's axis; the other two rotations
    // stay free.
    VT_AngularRow *row = VT_AddAngularRow(context, c->header.bodyA, axis, c->header.bodyB, vector, direction,
                                          &c->caches[0]);
    if (!row)
        return false;
    StiffBias(row, h);
    return true;
}
} // namespace

// ---------------------------------------------------------------------------
// Shared helpers

void VT_RelativePointVelocity(const VT_Body *a, const float *pa, const VT_Body *b, const float *pb, float *out)
{
    // Velocity of the point on a minus that of the point on b. The arms are world-space offsets
    // from each body's origin, and a null b counts as standing still.
    float wa[3], wb[3] = {};
    Cross(a->angularVelocity, pa, wa);
    float vb[3] = {};
    if (b)
    {
        Cross(b->angularVelocity, pb, wb);
        for (int i = 0; i < 3; ++i)
            vb[i] = b->linearVelocity[i] + wb[i];
    }
    for (int i = 0; i < 3; ++i)
        out[i] = a->linearVelocity[i] + wa[i] - vb[i];
}

bool VT_AddAxisAlignRows(VT_SolverContext *context, VT_Body *bodyA, const float *axisA, VT_Body *bodyB,
                         const float *axisB, const float *perp1, const float *perp2, VT_ImpulseSlot *caches, float dt)
{
    bool ok = true;
    const float *perps[2] = {perp1, perp2};
    for (int k = 0; k < 2; ++k)
    {
        // Uses two consecutive cache slots, so the caller must pass room for both.
        VT_AngularRow *row = VT_AddAngularRow(context, bodyA, axisA, bodyB, axisB, perps[k], &caches[k]);
        ok &= row != nullptr;
        if (row)
            StiffBias(row, dt);
    }
    return ok;
}

static void LimitBias(float error, float dt, float maxApproach, float *target, float *bias, float *softness)
{
    // A positive error means the limit is exceeded. With dt = 0.01, an error of 0.02 gives b = -2,
    // eased to a bias of -0.6. An error of 0.5 gives -50, then -15, and is capped at -5 when
    // maxApproach is 5.
    float b = -error / MinStep(dt);
    if (b < 0.0f)
    {
        b *= 0.3f;
        if (b < -maxApproach)
            b = -maxApproach;
    }
    // While there is still room, b is the speed that would just reach the limit in this step, and
    // it becomes the target: an error of -0.02 at 0.01 s gives 2. Target and bias are never both
    // non-zero.
    if (b >= 0.0f)
    {
        *target = b;
        *bias = 0.0f;
    }
    else
    {
        *target = 0.0f;
        *bias = b;
    }
    *softness = 0.0f;
}

void VT_SetLimitBias(VT_AngularRow *row, float dt, float maxApproach)
{
    LimitBias(AngularError(row), dt, maxApproach, &row->target, &row->bias, &row->softness);
}

void VT_SetLimitBiasLinear(VT_LinearRow *row, float dt, float maxApproach)
{
    VT_SetLimitBiasOffset(row, dt, 0.0f, maxApproach);
}

// The row must already be set up, because its position error is read here. The offset shifts the
// point at which the limit starts to act, and a zero offset is the plain limit.
void VT_SetLimitBiasOffset(VT_LinearRow *row, float dt, float offset, float maxApproach)
{
    LimitBias(VT_LinearRowPositionError(row) + offset, dt, maxApproach, &row->target, &row->bias, &row->softness);
}

// ---------------------------------------------------------------------------
// The per-kind operations of the island solve

void VT_ConstraintBeforeIsland(void *record, int kind, float)
{
    // Only the hinge has work to do at this point.
    if (kind == 2)
        HingeLimitState((VT_HingeConstraint *)record);
}

bool VT_BuildConstraintRows(VT_SolverContext *context, void *record, int kind, float h)
{
    // The record is cast according to kind alone, so kind must be the record's real type.
    switch (kind)
    {
    case 1:
        return BuildPoint(context, (VT_PointConstraint *)record, h);
    case 2:
        return BuildHinge(context, (VT_HingeConstraint *)record, h);
    case 3:
        return BuildDistance(context, (VT_DistanceConstraint *)record, h);
    case 6:
        return BuildActuator(context, (VT_ActuatorConstraint *)record, h);
    case 7:
        return BuildAngular(context, (VT_AngularConstraint *)record, h);
    // A kind without a case adds no rows and counts as success.
    default:
        return true;
    }
}

void VT_ConstraintAfterPass(void *record, int kind, float h)
{
    if (kind == 3)
    {
        VT_DistanceConstraint *c = (VT_DistanceConstraint *)record;
        // Moves the limit by the part of the step this pass covered, so the next pass builds its
        // row against the updated length.
        c->maxLength += c->maxLengthRate * h;
    }
    else if (kind == 6)
    {
        VT_ActuatorConstraint *c = (VT_ActuatorConstraint *)record;
        // Turns the held frame by the target velocity over this pass, so the wanted pose advances
        // gradually instead of jumping to the target frame.
        float step[3] = {c->targetAngularVelocity[0] * h, c->targetAngularVelocity[1] * h,
                         c->targetAngularVelocity[2] * h};
        VT_Transform rotation;
        PhysMat44_FromRotationVector(step, 1000.0f, rotation);
        PhysMat44_MultiplyRotation(c->currentFrame, rotation, c->currentFrame);
    }
}

void VT_ConstraintAfterIsland(void *record, int kind, float step)
{
    if (kind == 1)
    {
        VT_PointConstraint *c = (VT_PointConstraint *)record;
        // Reset first, so the value covers this island solve alone. Impulses of 3, 4 and 0 give
        // 25.
        c->impulseSquared = 0.0f;
        for (const VT_ImpulseSlot &slot : c->caches)
            c->impulseSquared += slot.impulse * slot.impulse;
    }
    else if (kind == 7)
    {
        VT_AngularConstraint *c = (VT_AngularConstraint *)record;
        // While disabled, the angle and the time keep their last values.
        if (!c->enabled)
            return;
        float vector[3], axis[3], second[3];
        Rotate(c->header.bodyB->transform, c->vectorB, vector);
        Rotate(c->header.bodyA->transform, c->axisA, axis);
        Rotate(c->header.bodyA->transform, c->secondVector, second);
        // The two projections act as the cosine and sine parts of the angle: x = 0 and y = 1 give
        // about 1.571 radians. When both are nearly zero there is no direction to measure, and the
        // angle is set to 0.
        float x = Dot(vector, axis), y = Dot(vector, second);
        c->angle = x * x + y * y > 0.00000001f ? atan2f(y, x) : 0.0f;
        c->time += step;
    }
}

void VT_DistanceBeforeStep(VT_DistanceConstraint *c, float step)
{
    // Spreads the change over the step: going from 10 to 9 in 0.5 s is a rate of -2. A zero step
    // gives no rate.
    c->maxLengthRate = step > 0.0f ? (c->targetMaxLength - c->maxLength) / step : 0.0f;
}

void VT_DistanceAfterStep(VT_DistanceConstraint *c, float)
{
    // The passes have moved the length in small additions; setting it to the target removes what
    // rounding left over.
    c->maxLength = c->targetMaxLength;
}

void VT_ActuatorBeforeStep(VT_ActuatorConstraint *c, float step)
{
    // Clearing both translations leaves only a difference in rotation, so the linear result is not
    // used.
    for (int i = 0; i < 3; ++i)
        c->currentFrame[3][i] = c->targetFrame[3][i] = 0.0f;
    float linear[3];
    VT_VelocityFromTransforms(c->currentFrame, c->targetFrame, step, linear, c->targetAngularVelocity);
}

void VT_ActuatorAfterStep(VT_ActuatorConstraint *c, float)
{
    // Puts the held frame exactly on the target, so errors from turning it pass by pass do not
    // build up over many steps.
    memcpy(c->currentFrame, c->targetFrame, sizeof(VT_Transform));
}

// ---------------------------------------------------------------------------
// Set-up

void VT_PointSetAnchors(VT_PointConstraint *c, const float *anchorA, const float *anchorB)
{
    for (int i = 0; i < 3; ++i)
    {
        c->anchorA[i] = anchorA[i];
        c->anchorB[i] = anchorB[i];
    }
}

void VT_DistanceSetup(VT_DistanceConstraint *c, const float *anchorA, const float *anchorB, float minLength,
                      float maxLength)
{
    for (int i = 0; i < 3; ++i)
    {
        c->anchorA[i] = anchorA[i];
        c->anchorB[i] = anchorB[i];
    }
    c->minLength = minLength;
    // Length and target start equal, so the limit stays still until the target is changed.
    c->maxLength = c->targetMaxLength = maxLength;
    c->maxLengthRate = 0.0f;
    c->tautDamping = 0.0f;
    // Replaces all the flags: the constraint is switched on and damping acts at A's anchor. Set
    // other flags after this call.
    c->flags = 0x01;
}

void VT_HingeSetup(VT_HingeConstraint *c, const float *anchorA, const float *anchorB, const float *axisA,
                   const float *axisB, const float *referenceA, const float *referenceB, float lowerAngle,
                   float upperAngle, float friction)
{
    // Drops every earlier option, including the switches for limits and point rows, so set those
    // after this call.
    c->flags = 0;
    for (int i = 0; i < 3; ++i)
    {
        c->anchorA[i] = anchorA[i];
        c->anchorB[i] = anchorB[i];
    }
    VT_Vec3Normalize(c->axisA, axisA);
    VT_Vec3Normalize(c->axisB, axisB);
    VT_Vec3Normalize(c->referenceA, referenceA);
    // Needs the axis normalised above. The cross product then completes the pair of directions
    // used by the alignment rows.
    VT_Vec3Perpendicular(c->perpA, c->axisA);
    Cross(c->axisA, c->perpA, c->perpA2);
    float angles[2] = {lowerAngle, upperAngle};
    float *dirs[2] = {c->lowerDirB, c->upperDirB};
    for (int k = 0; k < 2; ++k)
    {
        // Axis times angle in radians is a rotation vector, which is why axisB must be normalised
        // first.
        float rv[3] = {c->axisB[0] * angles[k], c->axisB[1] * angles[k], c->axisB[2] * angles[k]};
        VT_Transform r;
        PhysMat44_FromRotationVector(rv, 1000.0f, r);
        float turned[3];
        // Each limit is kept as referenceB turned by its angle; an angle of 0 gives referenceB's
        // own direction. Neither the angles nor referenceB are stored, so changing a limit means
        // supplying them again.
        Rotate(r, referenceB, turned);
        VT_Vec3Normalize(dirs[k], turned);
    }
    c->friction = friction;
}

void VT_ActuatorSetup(VT_ActuatorConstraint *c, float strength, const VT_Transform frame)
{
    c->strength = strength;
    c->scale = 1.0f;
    // Both frames start the same and the velocity is zero, so the actuator holds this pose until
    // the target frame is changed.
    memcpy(c->currentFrame, frame, sizeof(VT_Transform));
    memcpy(c->targetFrame, frame, sizeof(VT_Transform));
    c->targetAngularVelocity[0] = c->targetAngularVelocity[1] = c->targetAngularVelocity[2] = 0.0f;
    c->enabled = 1;
}
