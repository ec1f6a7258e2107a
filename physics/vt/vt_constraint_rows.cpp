// What each constraint kind does in an island solve: its work before the
// passes, the rows it builds in every pass, and its work after a pass and
// after the island; the limit-bias rules and the shared row helpers.
#include "physics/vt/vt_local.h"

#include <math.h>
#include <string.h>

namespace
{
// Stands for "no bound" in a row's impulse range. A row with -VT_BIG and VT_BIG holds both ways,
// and one with 0 on one side can push one way only.
constexpr float VT_BIG = 10000000.0f;
// Floor for the step in the bias rules that go through MinStep. Dividing an error by the step
// makes the correction grow as steps shrink, and the floor caps that gain at 240 per second.
constexpr float VT_MIN_STEP = 0.004166667f; // 1/240 s

// Takes a point from the body's own frame to the world: the rotation rows first, then the
// translation in row 3. The result is a world position, not a lever arm. Code that needs the arm
// subtracts transform[3] again.
inline void Place(const VT_Body *body, const float *local, float *out)
{
    VT_RotateVector(body->transform, local, out);
    for (int i = 0; i < 3; ++i)
        out[i] += body->transform[3][i];
}

inline float MinStep(float dt)
{
    // With dt = 1/60 the step is used as it is. With dt = 1/1000 the result is 1/240.
    return dt > VT_MIN_STEP ? dt : VT_MIN_STEP;
}

// The error is the sine of the angle from u1 to u2 about the row's axis, with its sign turned.
// With u2 30 degrees onward from u1 about the axis it is -0.5. The limit rows rest on this sign:
// negative means still short of the limit, positive means past it.
float AngularError(const VT_AngularRow *row)
{
    float c[3];
    VT_Cross3(row->u1, row->u2, c);
    return -VT_Dot3(row->a, c);
}

// The stiff rule of locked rows: half the error per step, in the bias.
void StiffBias(VT_AngularRow *row, float dt)
{
    row->lower = -VT_BIG;
    row->upper = VT_BIG;
    // An error of 0.1 at dt = 1/60 gives a bias of 0.1 * -30 = -3, which makes up half the error
    // in one step. Below 1/240 s the factor stays at -120.
    row->bias = AngularError(row) * (-0.5f / MinStep(dt));
    row->target = 0.0f;
    row->softness = 0.0f;
}

// A one-sided angular limit row: impulses of one sign only, the limit bias
// rule at a closing speed of at most 5.
bool AddLimitRow(VT_SolverContext *context, VT_Body *A, const float *u1, VT_Body *B, const float *u2,
                 const float *axis, VT_ImpulseSlot *slot, float h)
{
    VT_AngularRow *row = VT_AddAngularRow(context, A, u1, B, u2, axis, slot);
    if (!row)
        return false;
    // The range lets the row act towards one side only. Callers choose the sign of the axis so
    // that being past the limit gives a positive AngularError. That is why a lower limit is passed
    // with its axis reversed.
    row->lower = -VT_BIG;
    row->upper = 0.0f;
    VT_SetLimitBias(row, h, 5.0f);
    return true;
}

// ---------------------------------------------------------------------------
// Kind 1: point

bool BuildPoint(VT_SolverContext *context, VT_PointConstraint *c, float h)
{
    // This is the one point joint here that can be soft. Hinge and joint call the same helper with
    // softness off and zero stiffness and damping.
    float a[3], b[3];
    Place(c->header.bodyA, c->anchorA, a);
    Place(c->header.bodyB, c->anchorB, b);
    return VT_AddPointRows(context, c->header.bodyA, a, c->header.bodyB, b, c->caches, h, c->soft != 0, c->stiffness,
                           c->damping) != nullptr;
}

// ---------------------------------------------------------------------------
// Kind 2: hinge

// The pose a limit is judged at: the body's predicted pose, whose turn is
// capped at 35 degrees for the collision sweeps, unless the body turns
// further in the step; then where its whole turn takes it. With the capped
// turn a lever swinging at 20 radians a second in 50 ms steps never saw its
// limit coming and went 14 degrees past it.
const float (*LimitPose(const VT_Body *body, float T, VT_Transform scratch))[4]
{
    const float *w = body->angularVelocity;
    // The comparison is squared, so no root is needed. It is written with a negation so that a
    // velocity that is not a number also falls back to the predicted pose.
    if (!(VT_Dot3(w, w) * T * T > VT_PREDICT_ANGLE_CAP * VT_PREDICT_ANGLE_CAP))
        return body->predictedTransform;
    VT_Transform rotation;
    // The result lies in the caller's scratch, so that array must live as long as the returned
    // pointer is used. Callers take only directions through this pose, not positions.
    PhysMat44_FromAngularStep(w, T, 1000.0f, rotation);
    PhysMat44_MultiplyRotation(body->transform, rotation, scratch);
    return scratch;
}

// A whole revolution in radians.
constexpr float VT_REVOLUTION = 6.2831853f;

// The angle from one direction to another about axis in the positive
// sense, in [0, 2 pi) (all three in the world).
float AngleOnward(const float *axis, const float *from, const float *to)
{
    float c[3];
    VT_Cross3(from, to, c);
    // atan2f gives (-pi, pi], and negative angles are moved up by a whole turn. From x to -y about
    // z the sine is -1 and the cosine 0, so -90 degrees comes back as 270.
    float angle = atan2f(VT_Dot3(axis, c), VT_Dot3(from, to));
    return angle < 0.0f ? angle + VT_REVOLUTION : angle;
}

// The half-width of the band at a limit where its row is built, 2.5 degrees
// (the sine that the pose tests compare against).
constexpr float VT_LIMIT_BAND = 0.0436332f;

// A turn about axis of more than half a revolution in the step: the end
// pose has wrapped round, and tells nothing of which limit the turn passes
// (a lever at 80 radians a second in 20 Hz steps, 4 radians a step, seemed
// short of its limit at the end pose and went round through it). Then
// *turn is the relative turn of A against B about the axis over the step.
bool TurnsPastHalfARevolution(const VT_Body *A, const VT_Body *B, const float *axis, float T, float *turn)
{
    // A's velocity minus B's, so a positive turn carries A's reference towards the upper limit.
    // The caller gets *turn even when the answer is false.
    float w[3] = {A->angularVelocity[0] - B->angularVelocity[0], A->angularVelocity[1] - B->angularVelocity[1],
                  A->angularVelocity[2] - B->angularVelocity[2]};
    *turn = VT_Dot3(w, axis) * T;
    return fabsf(*turn) > 3.14159265f;
}

// The limit bits of such a turn, judged by its whole swept angle from the
// present pose: a turn in the positive sense reaches the upper limit when it
// comes within the band of it, a negative one the lower. The distances to
// the limits are measured from the lower one onwards, so that limits more
// than half a revolution apart keep their order; a reference outside them
// is past the nearer one.
uint32_t SweptLimits(const float *axis, const float *ref, const float *lower, const float *upper, float turn,
                     uint32_t lowerBit, uint32_t upperBit)
{
    // Both angles start from the lower limit. With limits at -45 and 45 degrees and the reference
    // at 0, range is 90 and at is 45.
    float range = AngleOnward(axis, lower, upper);
    float at = AngleOnward(axis, lower, ref);
    // AngleOnward has no negative results, so a reference just below the lower limit looks almost
    // a whole turn above it. With range 90 and the reference 5 degrees below, at is 355. It is 5
    // from the lower limit going round and 265 from the upper one, so it becomes -5.
    if (at > range && VT_REVOLUTION - at < at - range)
        at -= VT_REVOLUTION;   // past the lower limit
    // With range 90 and at 45 degrees, a positive turn sets the upper bit from 42.5 degrees on. A
    // negative turn sets the lower bit from -42.5 on. At most one bit comes back, the one of the
    // limit that the turn meets first.
    if (turn > 0.0f)
        return turn >= range - at - VT_LIMIT_BAND ? upperBit : 0u;
    return turn <= -at + VT_LIMIT_BAND ? lowerBit : 0u;
}

// Decides which limit rows BuildHinge will add. It runs before the passes, and the two bits stay
// as set here while the rows are rebuilt in each pass.
void HingeLimitState(VT_HingeConstraint *c, float T)
{
    // The poses below may point into these arrays, so they must stay in scope until the last use
    // of ta and tb.
    VT_Transform scratchA, scratchB;
    const float(*ta)[4] = LimitPose(c->header.bodyA, T, scratchA);
    const float(*tb)[4] = LimitPose(c->header.bodyB, T, scratchB);
    if (c->flags & VT_HINGE_LIMITS_OFF)
    {
        c->flags &= ~(VT_HINGE_AT_LOWER | VT_HINGE_AT_UPPER);
        return;
    }
    float ref[3], lower[3], upper[3], axis[3];
    // The reference belongs to A, the axis and both limit directions to B. The four vectors are
    // captured by reference, so a second call with other poses overwrites them all.
    auto frame = [&](const float(*poseA)[4], const float(*poseB)[4])
    {
        VT_RotateVector(poseA, c->referenceA, ref);
        VT_RotateVector(poseB, c->lowerDirB, lower);
        VT_RotateVector(poseB, c->upperDirB, upper);
        VT_RotateVector(poseB, c->axisB, axis);
    };
    frame(ta, tb);
    c->flags &= ~(VT_HINGE_AT_LOWER | VT_HINGE_AT_UPPER);
    if (c->flags & VT_HINGE_NEAREST_LIMIT)
    {
        // One of the two bits is set in every case, however far off the limit is. The larger dot
        // product marks the nearer direction, and a tie goes to the lower limit.
        c->flags |= VT_Dot3(ref, upper) <= VT_Dot3(ref, lower) ? VT_HINGE_AT_LOWER : VT_HINGE_AT_UPPER;
        return;
    }
    VT_Body *A = c->header.bodyA, *B = c->header.bodyB;
    float turn;
    if (TurnsPastHalfARevolution(A, B, axis, T, &turn))
    {
        // The swept angle counts from where the bodies stand now, so the vectors taken at the end
        // pose are replaced with those of the present pose first.
        frame(A->transform, B->transform);
        c->flags |= SweptLimits(axis, ref, lower, upper, turn, VT_HINGE_AT_LOWER, VT_HINGE_AT_UPPER);
        return;
    }
    // These dot products are sines of the angles from the reference to each limit, and 0.043619 is
    // the sine of 2.5 degrees. With the reference 10 degrees above the lower limit the sine is
    // -0.174 and no bit is set. At 2 degrees above it is -0.035, and the lower bit is set before
    // the limit is reached. Both bits can be set when the limits lie close together.
    float cl[3], cu[3];
    VT_Cross3(ref, lower, cl);
    VT_Cross3(ref, upper, cu);
    if (VT_Dot3(axis, cl) >= -0.043619f)
        c->flags |= VT_HINGE_AT_LOWER;
    if (VT_Dot3(axis, cu) <= 0.043619f)
        c->flags |= VT_HINGE_AT_UPPER;
}

// Each row has a fixed impulse slot: the point rows start at 0, friction uses 3, the axis rows 4
// and 5, the lower limit 6 and the upper 7. A row that comes or goes between passes therefore does
// not shift another row's slot. A row that can't be had doesn't stop the rest from being built,
// and the failure is reported at the end.
bool BuildHinge(VT_SolverContext *context, VT_HingeConstraint *c, float h)
{
    VT_Body *A = c->header.bodyA, *B = c->header.bodyB;
    bool ok = true;
    if (!(c->flags & VT_HINGE_NO_POINT_ROWS))
    {
        float a[3], b[3];
        Place(A, c->anchorA, a);
        Place(B, c->anchorB, b);
        ok &= VT_AddPointRows(context, A, a, B, b, &c->caches[0], h, false, 0.0f, 0.0f) != nullptr;
    }
    float axisA[3], axisB[3], perp1[3], perp2[3];
    VT_RotateVector(A->transform, c->axisA, axisA);
    VT_RotateVector(B->transform, c->axisB, axisB);
    VT_RotateVector(A->transform, c->perpA, perp1);
    VT_RotateVector(A->transform, c->perpA2, perp2);
    // Both perpendiculars belong to A and turn with it. The two rows stop B's axis from tipping
    // away from A's and leave the turn about the axis free.
    ok &= VT_AddAxisAlignRows(context, A, axisA, B, axisB, perp1, perp2, &c->caches[4], h);
    // Zero directions give the friction row no angle to correct, so it works on the relative
    // turning speed alone.
    float zero[3] = {};
    if (c->friction > 0.00001f)
    {
        VT_AngularRow *row = VT_AddAngularRow(context, A, zero, B, zero, axisB, &c->caches[3]);
        ok &= row != nullptr;
        if (row)
        {
            // Friction is a torque and the row's bounds are impulses, so it is multiplied by the
            // step. A friction of 120 at h = 1/60 allows an impulse of 2 either way.
            row->lower = -h * c->friction;
            row->upper = h * c->friction;
        }
    }
    float ref[3];
    VT_RotateVector(A->transform, c->referenceA, ref);
    // The sign turns the axis for the lower limit, so that one rule in AddLimitRow serves both
    // ends. With the reference 10 degrees inside either limit, both rows see an error of -0.174.
    struct Limit
    {
        uint32_t flag;
        const float *dir;
        float sign;
        int cache;
    } limits[2] = {{VT_HINGE_AT_LOWER, c->lowerDirB, -1.0f, 6}, {VT_HINGE_AT_UPPER, c->upperDirB, 1.0f, 7}};
    for (const Limit &limit : limits)
    {
        if (!(c->flags & limit.flag))
            continue;
        float dir[3], axis[3] = {axisB[0] * limit.sign, axisB[1] * limit.sign, axisB[2] * limit.sign};
        VT_RotateVector(B->transform, limit.dir, dir);
        ok &= AddLimitRow(context, A, ref, B, dir, axis, &c->caches[limit.cache], h);
    }
    return ok;
}

// ---------------------------------------------------------------------------
// Kind 3: distance

bool BuildDistance(VT_SolverContext *context, VT_DistanceConstraint *c, float h)
{
    // VT_DistanceSetup sets this bit. With it clear the constraint adds no rows, which counts as
    // success.
    if (!(c->flags & 0x01))
        return true;
    VT_Body *A = c->header.bodyA, *B = c->header.bodyB;
    float wa[3], wb[3];
    Place(A, c->anchorA, wa);
    Place(B, c->anchorB, wb);
    float d[3] = {wb[0] - wa[0], wb[1] - wa[1], wb[2] - wa[2]};
    float lengthSq = VT_Dot3(d, d);
    // Anchors closer than 0.001 give no usable direction, and dividing by the length would blow
    // up. The constraint then does nothing in this pass.
    if (lengthSq < 0.000001f)
        return true;
    float length = sqrtf(lengthSq);
    float n[3] = {d[0] / length, d[1] / length, d[2] / length};
    float pa[3], pb[3];
    for (int i = 0; i < 3; ++i)
    {
        // The rows take lever arms, so the body's position is removed from the world anchors.
        pa[i] = wa[i] - A->transform[3][i];
        pb[i] = wb[i] - B->transform[3][i];
    }
    bool ok = true;
    // The two length limits pull opposite ways. The maximum uses -n with offset -maxLength, the
    // minimum n with offset +minLength. Both then fit the same one-sided range that ends at 0.
    float minus[3] = {-n[0], -n[1], -n[2]};
    VT_LinearRow *taut = VT_AddLinearRow(context);
    ok &= taut != nullptr;
    if (taut)
    {
        VT_SetupLinearRow(taut, A, pa, B, pb, minus, &c->caches[0], nullptr);
        taut->lower = -VT_BIG;
        taut->upper = 0.0f;
        VT_SetLimitBiasOffset(taut, h, -c->maxLength, 1700.0f);
        // Must come after the limit bias, which overwrites target. Adding the rate lets the line
        // follow a length that is changing during the step, for example by -100 a second while it
        // is reeled in from 100 to 90 over 0.1 s.
        taut->target += c->maxLengthRate;
    }
    // A minimum of 0.01 or less counts as none, and no row is spent on it.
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
    // Sideways damping works only within 0.1 of the full length, so a slack line swings undamped.
    // For a length of 100 that is 99.9 to 100.1, compared in squares.
    float low = c->maxLength - 0.1f, high = c->maxLength + 0.1f;
    if (taut && c->tautDamping > 0.00001f && lengthSq >= low * low && lengthSq <= high * high)
    {
        // Damp the sideways motion of a taut line.
        float v[3];
        VT_RelativePointVelocity(A, pa, B, pb, v);
        float along = VT_Dot3(v, n);
        float side[3] = {v[0] - along * n[0], v[1] - along * n[1], v[2] - along * n[2]};
        // With hardly any sideways motion at the anchors, the bodies may still be turning. Each
        // body's velocity is then taken at the other's anchor, where such a turn shows.
        if (VT_Dot3(side, side) < 0.0001f * 0.0001f)
        {
            float qa[3], qb[3];
            for (int i = 0; i < 3; ++i)
            {
                qa[i] = wb[i] - A->transform[3][i];
                qb[i] = wa[i] - B->transform[3][i];
            }
            VT_RelativePointVelocity(A, qa, B, qb, v);
            along = VT_Dot3(v, n);
            for (int i = 0; i < 3; ++i)
                side[i] = v[i] - along * n[i];
        }
        // Tested again because the second try can also find nothing. Normalising a vector of
        // almost no length would give a meaningless direction.
        if (VT_Dot3(side, side) > 0.0001f * 0.0001f)
        {
            VT_Vec3Normalize(side, side);
            // Both lever arms go to one and the same world point, A's anchor or, with bit 0x02,
            // B's.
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
                // Softness makes the unbounded row a damper, whose impulse grows with the sideways
                // speed. Damping 10 at h = 0.02 gives 1 / 0.2 = 5. The same amount goes into K, so
                // that the row is solved with its softness included.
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
    // Entry [i][k] of the held frame is the part of B's axis k along A's axis i. The sum therefore
    // rebuilds each axis of B in the world from A's present axes. With an identity frame W is
    // simply A's rotation.
    for (int k = 0; k < 3; ++k)
    {
        for (int j = 0; j < 3; ++j)
            W[k][j] = c->currentFrame[0][k] * A->transform[0][j] + c->currentFrame[1][k] * A->transform[1][j] +
                      c->currentFrame[2][k] * A->transform[2][j];
    }
    float target[3];
    // The target velocity is kept in A's frame and must be turned to the world before it is
    // measured along the row axes.
    VT_RotateVector(A->transform, c->targetAngularVelocity, target);
    bool ok = true;
    for (int k = 0; k < 3; ++k)
    {
        // Each axis of B is compared with its wanted direction about the next wanted axis: 0 about
        // 1, 1 about 2, 2 about 0. An axis cannot be corrected by a turn about itself, and these
        // three turns together cover every rotation.
        const float *axis = W[(k + 1) % 3];
        VT_AngularRow *row = VT_AddAngularRow(context, A, W[k], B, B->transform[k], axis, &c->caches[k]);
        ok &= row != nullptr;
        if (!row)
            continue;
        // Strength is a torque. Times the step it bounds the impulse, so a weak actuator lags
        // behind its target instead of forcing it.
        float limit = c->strength * h * c->scale;
        row->lower = -limit;
        row->upper = limit;
        row->target = -VT_Dot3(target, row->a);
        // The whole remaining error is asked for in one step, without the halving and the step
        // floor of StiffBias. The impulse range keeps this in check.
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
    // One row about A's direction is built, with the axis from A and the vector from B. It holds
    // the part of their misalignment that lies about this direction and leaves the other turns
    // free.
    float direction[3], axis[3], vector[3];
    VT_RotateVector(c->header.bodyA->transform, c->directionA, direction);
    VT_RotateVector(c->header.bodyA->transform, c->axisA, axis);
    VT_RotateVector(c->header.bodyB->transform, c->vectorB, vector);
    VT_AngularRow *row = VT_AddAngularRow(context, c->header.bodyA, axis, c->header.bodyB, vector, direction,
                                          &c->caches[0]);
    if (!row)
        return false;
    StiffBias(row, h);
    return true;
}

// ---------------------------------------------------------------------------
// Kind 4: joint

enum : uint32_t
{
    // The cone flags must stay bits 0 and 1, since the code below reaches them as 1u << k for cone
    // k.
    VT_JOINT_CONE0 = 0x01,
    VT_JOINT_CONE1 = 0x02,
    VT_JOINT_HINGE_LOCK = 0x04,
    VT_JOINT_SWING = 0x08,
    // The cone and twist bits are state that JointLimitState rewrites, while the others choose
    // which rows the joint has.
    VT_JOINT_LOWER_TWIST = 0x10,
    VT_JOINT_UPPER_TWIST = 0x20,
    VT_JOINT_DAMPED = 0x40,
    VT_JOINT_ALWAYS_LIMITS = 0x80,
    VT_JOINT_NO_CONE_ROWS = 0x100,
    VT_JOINT_SOFT_DAMPING = 0x200,
};

// Applies to v the rotation that takes one direction onto the other. For a swinging joint this
// removes the tilt between the two axes, so that what is left between the references is twist.
void TurnOnto(const float *from, const float *to, const float *v, float *out)
{
    VT_Transform r;
    PhysMat44_FromTwoVectors(from, to, r);
    VT_RotateVector(r, v, out);
}

// Chooses the limits that BuildJoint gives rows to in every pass of the island. The cone bits are
// judged at the end pose. The twist bits follow the same rules as the hinge's.
void JointLimitState(VT_JointConstraint *c, float T)
{
    if (c->flags & VT_JOINT_ALWAYS_LIMITS)
    {
        // No angles are tested here, and all limits get rows. A cone bit is set only for a cone
        // that exists.
        c->flags |= VT_JOINT_LOWER_TWIST | VT_JOINT_UPPER_TWIST;
        for (int k = 0; k < c->coneCount && k < 2; ++k)
            c->flags |= 1u << k;
        return;
    }
    VT_Transform scratchA, scratchB;
    const float(*ta)[4] = LimitPose(c->header.bodyA, T, scratchA);
    const float(*tb)[4] = LimitPose(c->header.bodyB, T, scratchB);
    float b[3], lo[3], up[3], r[3];
    // The twist's axis, limits and reference at a pose (with a swing, the
    // reference turned onto B's axis by A's).
    auto twistFrame = [&](const float(*poseA)[4], const float(*poseB)[4])
    {
        VT_RotateVector(poseB, c->axisB, b);
        VT_RotateVector(poseB, c->lowerDirB, lo);
        VT_RotateVector(poseB, c->upperDirB, up);
        VT_RotateVector(poseA, c->referenceA, r);
        if (c->flags & VT_JOINT_SWING)
        {
            float a[3], turned[3];
            VT_RotateVector(poseA, c->axisA, a);
            TurnOnto(a, b, r, turned);
            memcpy(r, turned, sizeof(r));
        }
    };
    twistFrame(ta, tb);
    // Must run before the second twistFrame call below, which replaces b with B's axis at the
    // present pose.
    if (c->flags & VT_JOINT_SWING)
    {
        for (int k = 0; k < c->coneCount && k < 2; ++k)
        {
            float axis[3];
            VT_RotateVector(ta, c->cones[k].axis, axis);
            // A larger angle has a smaller cosine, so this is true once B's axis is near or past
            // the boundary. For a 30-degree cone innerCos is cos(27.5) = 0.887. An axis 20 degrees
            // out gives 0.940 and no row, one 28 degrees out gives 0.883 and a row.
            if (c->cones[k].innerCos >= VT_Dot3(axis, b))
                c->flags |= 1u << k;
            else
                c->flags &= ~(1u << k);
        }
    }
    float turn;
    if (TurnsPastHalfARevolution(c->header.bodyA, c->header.bodyB, b, T, &turn))
    {
        twistFrame(c->header.bodyA->transform, c->header.bodyB->transform);
        // Clears the twist bits alone, so the cone bits found above survive.
        c->flags &= ~(VT_JOINT_LOWER_TWIST | VT_JOINT_UPPER_TWIST);
        c->flags |= SweptLimits(b, r, lo, up, turn, VT_JOINT_LOWER_TWIST, VT_JOINT_UPPER_TWIST);
        return;
    }
    float cl[3], cu[3];
    VT_Cross3(r, lo, cl);
    VT_Cross3(r, up, cu);
    // Nothing has cleared the old twist bits on this path, so each line must both set and clear.
    // The threshold is the sine of 2.5 degrees.
    c->flags = VT_Dot3(b, cl) >= -0.043619f ? c->flags | VT_JOINT_LOWER_TWIST : c->flags & ~VT_JOINT_LOWER_TWIST;
    c->flags = VT_Dot3(b, cu) <= 0.043619f ? c->flags | VT_JOINT_UPPER_TWIST : c->flags & ~VT_JOINT_UPPER_TWIST;
}

// Expects r already prepared by the caller: A's plain reference for a hinge-locked joint, the
// reference turned onto B's axis for a swinging one. The lower row reverses the axis, as in
// BuildHinge.
bool TwistRows(VT_SolverContext *context, VT_JointConstraint *c, const float *r, const float *b, float h)
{
    VT_Body *A = c->header.bodyA, *B = c->header.bodyB;
    bool ok = true;
    if (c->flags & VT_JOINT_LOWER_TWIST)
    {
        float lo[3], axis[3] = {-b[0], -b[1], -b[2]};
        VT_RotateVector(B->transform, c->lowerDirB, lo);
        ok &= AddLimitRow(context, A, r, B, lo, axis, &c->caches[6], h);
    }
    if (c->flags & VT_JOINT_UPPER_TWIST)
    {
        float up[3];
        VT_RotateVector(B->transform, c->upperDirB, up);
        ok &= AddLimitRow(context, A, r, B, up, b, &c->caches[7], h);
    }
    return ok;
}

// The impulse slots are fixed: the point rows start at 0, damping uses 3, the axis rows 4 and 5,
// the twist limits 6 and 7, and the cones 8 and 9.
bool BuildJoint(VT_SolverContext *context, VT_JointConstraint *c, float h)
{
    VT_Body *A = c->header.bodyA, *B = c->header.bodyB;
    float pa[3], pb[3];
    Place(A, c->anchorA, pa);
    Place(B, c->anchorB, pb);
    bool ok = VT_AddPointRows(context, A, pa, B, pb, &c->caches[0], h, false, 0.0f, 0.0f) != nullptr;
    float a[3], b[3];
    VT_RotateVector(A->transform, c->axisA, a);
    VT_RotateVector(B->transform, c->axisB, b);
    float zero[3] = {};
    if (c->flags & VT_JOINT_DAMPED)
    {
        // One row damps the whole relative spin because its axis is taken along that spin anew in
        // each pass. When the bodies hardly turn against each other there is no such axis, and B's
        // joint axis stands in.
        float d[3] = {B->angularVelocity[0] - A->angularVelocity[0], B->angularVelocity[1] - A->angularVelocity[1],
                      B->angularVelocity[2] - A->angularVelocity[2]};
        float length = sqrtf(VT_Dot3(d, d));
        if (length > 0.0001f)
        {
            for (float &x : d)
                x /= length;
        }
        else
        {
            memcpy(d, b, sizeof(d));
        }
        VT_AngularRow *row = VT_AddAngularRow(context, A, zero, B, zero, d, &c->caches[3]);
        ok &= row != nullptr;
        if (row)
        {
            row->target = 0.0f;
            row->bias = 0.0f;
            // Soft damping resists in proportion to the speed, without a bound on the impulse. The
            // other form is like dry friction, with a fixed largest impulse. With damping 5 at h =
            // 0.02 the first has softness 10, and the second is held to an impulse of 0.1 either
            // way.
            if (c->flags & VT_JOINT_SOFT_DAMPING)
            {
                row->softness = c->damping > 0.0f ? 1.0f / (h * c->damping) : 0.0f;
                row->K += row->softness;
                row->lower = -VT_BIG;
                row->upper = VT_BIG;
            }
            else
            {
                row->softness = 0.0f;
                row->lower = -h * c->damping;
                row->upper = h * c->damping;
            }
        }
    }
    bool twistDone = false;
    if (c->flags & VT_JOINT_HINGE_LOCK)
    {
        float p1[3], p2[3];
        VT_RotateVector(A->transform, c->perpA, p1);
        VT_RotateVector(A->transform, c->perpA2, p2);
        ok &= VT_AddAxisAlignRows(context, A, a, B, b, p1, p2, &c->caches[4], h);
        // The axis rows hold the two axes together, so A's reference can be compared with the
        // limits without turning it first.
        if (c->flags & (VT_JOINT_LOWER_TWIST | VT_JOINT_UPPER_TWIST))
        {
            float r[3];
            VT_RotateVector(A->transform, c->referenceA, r);
            ok &= TwistRows(context, c, r, b, h);
            // The twist limits are rows of their own: a swing joint that is
            // hinge-locked too must not add them a second time.
            twistDone = true;
        }
    }
    if (c->flags & VT_JOINT_SWING)
    {
        if (!(c->flags & VT_JOINT_NO_CONE_ROWS))
        {
            for (int k = 0; k < c->coneCount && k < 2; ++k)
            {
                if (!(c->flags & (1u << k)))
                    continue;
                const VT_JointCone &cone = c->cones[k];
                float axisC[3];
                VT_RotateVector(A->transform, cone.axis, axisC);
                float along = VT_Dot3(axisC, b);
                // The part of B's axis at right angles to the cone axis shows which way it leans,
                // and so which point of the cone's edge is nearest.
                float p[3] = {b[0] - along * axisC[0], b[1] - along * axisC[1], b[2] - along * axisC[2]};
                float length = sqrtf(VT_Dot3(p, p));
                // An axis in the middle of the cone leans no way, and a cone of nearly 0 or 180
                // degrees has no usable sine to divide by. Either way no row is added, and that is
                // not a failure.
                if (length < 0.0001f || !(fabsf(cone.sinAngle) > 1.0e-6f))
                    continue;
                // L is the direction on the cone's edge nearest to B's axis. L and the cone axis
                // are sinAngle apart in sine, so dividing their cross product by it gives a unit
                // axis. For a 30-degree cone with B's axis 35 degrees out the row's error is
                // sin(5) = 0.087, positive as for every limit that is passed.
                float L[3], axis[3];
                for (int i = 0; i < 3; ++i)
                    L[i] = cone.cosAngle * axisC[i] + cone.sinAngle * p[i] / length;
                VT_Cross3(L, axisC, axis);
                for (float &x : axis)
                    x /= cone.sinAngle;
                ok &= AddLimitRow(context, A, L, B, b, axis, &c->caches[8 + k], h);
            }
        }
        if (!twistDone && (c->flags & (VT_JOINT_LOWER_TWIST | VT_JOINT_UPPER_TWIST)))
        {
            float r[3], turned[3];
            VT_RotateVector(A->transform, c->referenceA, r);
            // The same turn as in JointLimitState, so that the rows correct the angle by which the
            // limits were chosen.
            TurnOnto(a, b, r, turned);
            ok &= TwistRows(context, c, turned, b, h);
        }
    }
    return ok;
}

// ---------------------------------------------------------------------------
// Kind 5: wheel

bool BuildWheel(VT_SolverContext *context, VT_WheelConstraint *c, float h)
{
    // Clears what the last pass left, before the early return below. The row pointers must not
    // outlast their arena, and WheelAfterIsland takes a null one to mean that the row was not
    // built.
    c->flags &= ~0x04u;
    c->groundSpeed = 0.0f;
    c->springRow = c->sidewaysRow = c->forwardRow = nullptr;
    if (!(c->flags & 0x01) || !c->header.bodyB)
        return true;
    VT_Body *A = c->header.bodyA, *B = c->header.bodyB;
    float axisW[3], anchor[3], lowOffset[3], contact[3], n[3];
    VT_RotateVector(A->transform, c->suspensionAxis, axisW);
    VT_RotateVector(A->transform, c->anchor, anchor);
    // p[0] serves as the wheel's radius, so this is the wheel's lowest point along the suspension
    // axis, as an arm from A's position.
    for (int i = 0; i < 3; ++i)
        lowOffset[i] = anchor[i] + c->p[0] * axisW[i];
    VT_RotateVector(B->transform, c->contactPoint, contact);
    VT_RotateVector(B->transform, c->contactNormal, n);
    float low[3], world[3], d[3];
    for (int i = 0; i < 3; ++i)
    {
        low[i] = A->transform[3][i] + lowOffset[i];
        world[i] = B->transform[3][i] + contact[i];
        d[i] = low[i] - world[i];
    }
    bool ok = true;
    float minusN[3] = {-n[0], -n[1], -n[2]};
    // The stop at the end of the suspension's travel. WheelLimitState sets the bit, and the arm is
    // drawn back by the full travel p[5], so the row has an error once the travel is used up.
    if (c->flags & 0x02)
    {
        float pa[3];
        for (int i = 0; i < 3; ++i)
            pa[i] = lowOffset[i] - c->p[5] * axisW[i];
        VT_LinearRow *row = VT_AddLinearRow(context);
        ok &= row != nullptr;
        if (row)
        {
            VT_SetupLinearRow(row, A, pa, B, contact, minusN, &c->caches[0], nullptr);
            row->lower = -VT_BIG;
            row->upper = 0.0f;
            VT_SetLimitBiasLinear(row, h, 170.0f);
        }
    }
    // The same step along the normal is taken off both arms. A's point then lies in the contact
    // plane, while the offset between the two points stays as it was.
    float nd = VT_Dot3(n, d);
    float pA[3], pB[3];
    for (int i = 0; i < 3; ++i)
    {
        pA[i] = lowOffset[i] - n[i] * nd;
        pB[i] = contact[i] - n[i] * nd;
    }
    VT_FrictionRowSet *set = VT_AddFrictionRowSet(context);
    if (!set)
        return false;
    VT_LinearRow *spring = &set->normal;
    float lever7[3] = {-c->p[6] * axisW[0], -c->p[6] * axisW[1], -c->p[6] * axisW[2]};
    VT_SetupLinearRow(spring, A, pA, B, pB, minusN, &c->caches[1], lever7);
    spring->lower = -VT_BIG;
    spring->upper = 0.0f;
    // A spring with stiffness p[3] and damping p[4] written as a soft row. With h = 0.1, p[3] =
    // 100 and p[4] = 10 the sum is 1 + 1 = 2, so the softness is 0.5 and the target is -5 times
    // the error. If both are zero the softness stays 0, which avoids a division by zero.
    float denominator = h * h * c->p[3] + h * c->p[4];
    float J = denominator > 0.0f ? 1.0f / denominator : 0.0f;
    spring->softness = J;
    spring->K += J;
    spring->target = -VT_LinearRowPositionError(spring) * J * h * c->p[3];
    c->springRow = spring;

    float axle[3], turnedAxle[3];
    // The axle is turned by the rotation that takes the suspension axis onto the inward ground
    // normal. Sideways grip then follows the slope of the ground and not the tilt of the body.
    VT_RotateVector(A->transform, c->axle, axle);
    TurnOnto(axisW, minusN, axle, turnedAxle);
    VT_LinearRow *sideways = (VT_LinearRow *)VT_ContextAlloc(context, sizeof(VT_LinearRow));
    if (!sideways)
        return false;
    VT_SetupLinearRow(sideways, A, pA, B, pB, turnedAxle, &c->caches[2], lever7);
    set->friction1 = sideways;
    c->sidewaysRow = sideways;
    float f[3];
    VT_Cross3(turnedAxle, n, f);
    float v[3];
    VT_RelativePointVelocity(A, pA, B, pB, v);
    // The spin of a wheel that rolls without slipping: ground speed along f divided by the radius.
    // At speed 200 and radius 20 it is 10 radians a second.
    c->spin = c->p[0] > 0.0f ? VT_Dot3(v, f) / c->p[0] : 0.0f;
    bool drives = c->mode == 0 && c->driveTorque >= 0.0001f;
    bool brakes = c->mode == 1 && c->brakeTorque >= 0.0001f;
    // A wheel that neither drives nor brakes rolls freely and gets no forward row. The sideways
    // row then takes its friction bound from the spring row alone.
    if (!drives && !brakes)
    {
        sideways->flags = VT_ROW_FRICTION_BOUNDS;
        sideways->mu = c->p[2];
        sideways->normalRow = spring;
        return ok;
    }
    sideways->lower = -VT_BIG;
    sideways->upper = VT_BIG;
    sideways->mu = c->p[2];
    VT_LinearRow *forward = (VT_LinearRow *)VT_ContextAlloc(context, sizeof(VT_LinearRow));
    if (!forward)
        return false;
    float lever8[3] = {-c->p[7] * axisW[0], -c->p[7] * axisW[1], -c->p[7] * axisW[2]};
    VT_SetupLinearRow(forward, A, pA, B, pB, f, &c->caches[3], lever8);
    forward->mu = c->p[1];
    set->friction2 = forward;
    c->forwardRow = forward;
    if (c->mode == 1)
    {
        // The brake's impulse is bounded by torque times step, so a light brake slows the wheel
        // without locking it.
        forward->lower = -h * c->brakeTorque;
        forward->upper = h * c->brakeTorque;
    }
    else
    {
        float speed = c->driveSpeed * c->scale1;
        // The wanted spin times the radius is the speed at which the wheel's rim should pass over
        // the ground.
        forward->target = c->p[0] * speed;
        float V = h * c->driveTorque * c->scale2 / (c->p[0] * c->p[0]);
        if (V <= 0.000001f)
            V = 0.00001f;
        forward->softness = 1.0f / V;
        // The drive pushes only the way it is set to turn and does not hold back a wheel that is
        // already faster. With a wanted speed of about zero it may act both ways.
        forward->lower = speed > 0.0001f ? 0.0f : -VT_BIG;
        forward->upper = speed < -0.0001f ? 0.0f : VT_BIG;
    }
    VT_RelativePointVelocity(A, pA, B, pB, v);
    c->groundSpeed = VT_Dot3(v, f);
    return ok;
}

// Sets the travel-stop bit ahead of the passes from the predicted poses, so that the stop has a
// row before it is hit.
void WheelLimitState(VT_WheelConstraint *c)
{
    if (!(c->flags & 0x01) || !c->header.bodyB)
        return;
    VT_Body *A = c->header.bodyA, *B = c->header.bodyB;
    float axisW[3], anchor[3], contact[3];
    VT_RotateVector(A->predictedTransform, c->suspensionAxis, axisW);
    VT_RotateVector(A->predictedTransform, c->anchor, anchor);
    VT_RotateVector(B->predictedTransform, c->contactPoint, contact);
    float d[3];
    for (int i = 0; i < 3; ++i)
        d[i] = A->predictedTransform[3][i] + anchor[i] + c->p[0] * axisW[i] - B->predictedTransform[3][i] -
               contact[i];
    // The row is wanted from 3.4 units before the full travel. With p[5] = 20 the bit is set from
    // 16.6 on.
    if (VT_Dot3(d, axisW) >= c->p[5] - 3.4f)
        c->flags |= 0x02;
    else
        c->flags &= ~0x02u;
}

// Moves at most rate * dt towards the target, and lands on it when the gap is 0.05 or less or the
// step would reach it. From 10 to 0 at rate 1 and dt 0.05 it gives 9.95, and from 0.04 it gives 0.
float ApproachValue(float target, float current, float rate, float dt)
{
    float step = rate * dt;
    float gap = target - current;
    if (fabsf(gap) > 0.05f && step < fabsf(gap))
        return current + (gap > 0.0f ? step : -step);
    return target;
}

// Must run while the rows that BuildWheel stored still exist, because it reads their final
// impulses and flags.
void WheelAfterIsland(VT_WheelConstraint *c, float step)
{
    VT_Body *A = c->header.bodyA, *B = c->header.bodyB;
    float extension = 0.0f;
    if ((c->flags & 0x01) && B)
    {
        float axisW[3], anchor[3], contact[3], d[3];
        VT_RotateVector(A->transform, c->suspensionAxis, axisW);
        VT_RotateVector(A->transform, c->anchor, anchor);
        VT_RotateVector(B->transform, c->contactPoint, contact);
        for (int i = 0; i < 3; ++i)
            d[i] = A->transform[3][i] + anchor[i] + c->p[0] * axisW[i] - B->transform[3][i] - contact[i];
        extension = VT_Dot3(d, axisW);
        if (extension > c->p[5])
            extension = c->p[5];
    }
    // The wheel falls back by at most 51 units a second.
    if (extension < c->extension - 51.0f * step)
        extension = c->extension - 51.0f * step;
    c->extension = extension;
    VT_LinearRow *spring = (VT_LinearRow *)c->springRow;
    VT_LinearRow *sideways = (VT_LinearRow *)c->sidewaysRow;
    VT_LinearRow *forward = (VT_LinearRow *)c->forwardRow;
    c->lastSpringImpulse = spring ? spring->lambda : 0.0f;
    // Bit 0x04 records that the tyre's grip was exceeded. With a forward row the two friction rows
    // share the grip and the scaling flag tells. A free wheel shows it by its clamped sideways
    // row.
    if (forward)
    {
        if (forward->flags & VT_ROW_CONE_SCALED)
            c->flags |= 0x04;
        if (c->p[0] > 0.0f)
            c->spin += forward->lambda * c->groundSpeed / c->p[0];
    }
    else if (sideways && (sideways->flags & VT_ROW_CLAMPED))
    {
        c->flags |= 0x04;
    }
    // A spin of 0.35 or less does not turn the wheel's angle, so a car at rest does not creep
    // round on its wheels.
    if (fabsf(c->spin) > 0.35f)
        c->spinAngle += step * c->spin;
    // Off the ground the spin runs down towards zero. At a step of 0.05 it loses 0.05, or up to 50
    // once the brake torque is 50 or more. The stored brake torque counts even in drive mode.
    if (!(c->flags & 0x01))
        c->spin = ApproachValue(0.0f, c->spin, c->brakeTorque < 50.0f ? 1.0f : 1000.0f, step);
    // The rows lived in the island's arena only.
    c->springRow = c->sidewaysRow = c->forwardRow = nullptr;
}

// ---------------------------------------------------------------------------
// Kinds 9 and 10: vehicles

bool BuildVehicleWorld(VT_SolverContext *context, VT_VehicleWorldConstraint *c, float h)
{
    VT_Body *A = c->bodyA, *B = c->bodyB;
    const float(*a)[4] = A->transform;
    bool ok = true;
    // Two soft rows about A's first two axes resist tipping of its third axis against B's. Their
    // softness makes them dampers of strength 10 * limit1.
    if (c->limit1 > 0.0f)
    {
        for (int k = 0; k < 2; ++k)
        {
            VT_AngularRow *row = VT_AddAngularRow(context, A, a[2], B, B->transform[2], a[1 - k], &c->caches[k]);
            ok &= row != nullptr;
            if (!row)
                continue;
            row->lower = -VT_BIG;
            row->upper = VT_BIG;
            row->softness = 1.0f / (10.0f * c->limit1 * h);
            row->K += row->softness;
        }
    }
    if (c->flag1 && c->limit2 > 0.0f)
    {
        // The world z part of A's third axis is negative when the body lies on its roof. The
        // righting rows then work at full strength. Otherwise it grows with the tilt: a first axis
        // raised by 30 degrees gives g = 0.5.
        bool upsideDown = a[2][2] < 0.0f;
        float g = upsideDown ? 1.0f : fabsf(a[0][2]);
        float g2 = upsideDown ? 1.0f : fabsf(a[1][2]);
        VT_AngularRow *row = VT_AddAngularRow(context, A, a[2], B, B->transform[2], a[1], &c->caches[2]);
        ok &= row != nullptr;
        if (row)
        {
            float limit = h * 30.0f * c->limit2 * g;
            // With flag2 set the row has no angle to reach. It resists turning to one side only,
            // chosen by which way the first axis points up or down.
            if (c->flag2)
            {
                row->lower = a[0][2] >= 0.0f ? 0.0f : -limit;
                row->upper = a[0][2] >= 0.0f ? limit : 0.0f;
                row->target = 0.0f;
            }
            else
            {
                row->lower = -limit;
                row->upper = limit;
                // Asks for the whole tilt to be undone in one step. The limit, which grows with
                // the tilt, decides how fast that really goes.
                row->target = -AngularError(row) / h;
            }
        }
        row = VT_AddAngularRow(context, A, a[2], B, B->transform[2], a[0], &c->caches[3]);
        ok &= row != nullptr;
        if (row)
        {
            float limit = h * 100.0f * c->limit2 * g2;
            if (c->flag2)
            {
                float t = limit * 0.5f;
                // The sides are swapped against the row above, and only half the limit is used.
                row->lower = a[1][2] > 0.0f ? -t : 0.0f;
                row->upper = a[1][2] > 0.0f ? 0.0f : t;
                row->target = 0.0f;
            }
            else
            {
                row->lower = -limit;
                row->upper = limit;
                row->target = -AngularError(row) / h;
            }
        }
    }
    return ok;
}

// A's moment of inertia about a world axis.
float MomentAbout(const VT_Body *A, const float *s)
{
    // Each body axis adds its moment times the square of its share in s, which must be a unit
    // vector. Moments 2 and 4 with s halfway between the two axes give 0.5 * 2 + 0.5 * 4 = 3.
    float moment = 0.0f;
    for (int k = 0; k < 3; ++k)
    {
        float along = VT_Dot3(A->transform[k], s);
        float inv = A->invInertia[k];
        // An axis with zero inverse inertia cannot be turned. It adds nothing instead of dividing
        // by zero, so the sum may be 0, and the callers check for that.
        moment += inv > 1.0e-30f ? along * along / inv : 0.0f;
    }
    return moment;
}

// Draws A towards a held position and heading with springs, and keeps it from tipping too far.
// Stiffness and damping are scaled by mass or moment, so light and heavy bodies answer alike.
bool BuildVehicleFrame(VT_SolverContext *context, VT_VehicleFrameConstraint *c, float h)
{
    VT_Body *A = c->header.bodyA, *B = c->header.bodyB;
    // A body that can't be moved has no finite mass to scale the springs by, so there is nothing
    // to build.
    if (!(A->invMass > 0.0f))
        return true;
    float m = 1.0f / A->invMass;
    float k = 50.0f * m, damping = 12.0f * m;
    // The same soft spring as in BuildWheel. With mass 1 and h = 0.05 the parts are 0.125 and 0.6,
    // so s is 1.379 and the target is about -3.45 times the error.
    float s = 1.0f / (h * h * k + h * damping);
    float held[3];
    VT_RotateVector(A->transform, c->frame[3], held);
    float zero[3] = {};
    bool ok = true;
    // Only the world x and y directions are held. Height is left to gravity and the ground.
    for (int axis = 0; axis < 2; ++axis)
    {
        float dir[3] = {axis == 0 ? 1.0f : 0.0f, axis == 1 ? 1.0f : 0.0f, 0.0f};
        VT_LinearRow *row = VT_AddLinearRow(context);
        ok &= row != nullptr;
        if (!row)
            continue;
        VT_SetupLinearRow(row, A, held, B, zero, dir, &c->caches[axis], nullptr);
        row->target = -(h * h * k * s / h) * VT_LinearRowPositionError(row);
        row->bias = 0.0f;
        row->softness = s;
        row->K += s;
        row->lower = -VT_BIG;
        row->upper = VT_BIG;
    }
    const float *f = A->transform[0];
    const float *e = B->transform[1];
    float ef = VT_Dot3(e, f);
    // The part of A's first axis at right angles to B's second axis is the nearest heading that
    // satisfies the row. If the two are in line no heading is nearer than another, and the row is
    // left out.
    float D[3] = {f[0] - ef * e[0], f[1] - ef * e[1], f[2] - ef * e[2]};
    float length = sqrtf(VT_Dot3(D, D));
    if (length > 0.0001f)
    {
        for (float &x : D)
            x /= length;
        float axis[3];
        VT_Cross3(e, D, axis);
        float N = MomentAbout(A, axis);
        float k1 = 100.0f * N, c1 = 5.0f * N;
        float s1 = h * h * k1 + h * c1 > 0.0f ? 1.0f / (h * h * k1 + h * c1) : 0.0f;
        VT_AngularRow *row = VT_AddAngularRow(context, A, f, B, D, axis, &c->caches[2]);
        ok &= row != nullptr;
        if (row)
        {
            row->target = -(h * h * k1 * s1 / h) * AngularError(row);
            row->softness = s1;
            row->K += s1;
            row->lower = -VT_BIG;
            row->upper = VT_BIG;
        }
    }
    const float *u = A->transform[2];
    float ez[3] = {0.0f, 0.0f, 1.0f};
    float uz = u[2];
    // The part of world up at right angles to A's up axis. Its length is the sine of the tilt, so
    // a body that stands straight, or exactly on its head, has no direction to be righted in and
    // gets no row.
    float q[3] = {-uz * u[0], -uz * u[1], 1.0f - uz * u[2]};
    float ql = sqrtf(VT_Dot3(q, q));
    if (ql >= 0.0001f)
    {
        float X[3], axis[3];
        for (int i = 0; i < 3; ++i)
            X[i] = 0.8660254f * q[i] / ql + 0.5f * u[i];
        VT_Cross3(X, u, axis);
        for (float &x : axis)
            x *= 1.1547005f;
        float N = MomentAbout(A, axis);
        float k2 = 100.0f * N, c2 = 5.0f * N;
        float s2 = h * h * k2 + h * c2 > 0.0f ? 1.0f / (h * h * k2 + h * c2) : 0.0f;
        VT_AngularRow *row = VT_AddAngularRow(context, A, X, B, ez, axis, &c->caches[3]);
        ok &= row != nullptr;
        if (row)
        {
            row->lower = -VT_BIG;
            // One-sided like the limit rows, so the spring can right the body but not push it
            // over.
            row->upper = 0.0f;
            row->target = -(h * h * k2 * s2 / h) * AngularError(row);
            row->softness = s2;
            row->K += s2;
        }
    }
    return ok;
}
} // namespace

// ---------------------------------------------------------------------------
// Shared helpers

void VT_RelativePointVelocity(const VT_Body *a, const float *pa, const VT_Body *b, const float *pb, float *out)
{
    // The points are arms from the bodies' positions, in world directions. Without a second body
    // the result is a's own velocity, as against still ground.
    VT_PointVelocity(a->linearVelocity, a->angularVelocity, pa, out);
    if (b)
    {
        float vb[3];
        VT_PointVelocity(b->linearVelocity, b->angularVelocity, pb, vb);
        for (int i = 0; i < 3; ++i)
            out[i] -= vb[i];
    }
}

// Two rows about directions at right angles to the axis take away the two ways of tipping, and the
// turn about the axis stays free. If one row can't be had, the other is still tried.
bool VT_AddAxisAlignRows(VT_SolverContext *context, VT_Body *bodyA, const float *axisA, VT_Body *bodyB,
                         const float *axisB, const float *perp1, const float *perp2, VT_ImpulseSlot *caches, float dt)
{
    bool ok = true;
    const float *perps[2] = {perp1, perp2};
    for (int k = 0; k < 2; ++k)
    {
        VT_AngularRow *row = VT_AddAngularRow(context, bodyA, axisA, bodyB, axisB, perps[k], &caches[k]);
        ok &= row != nullptr;
        if (row)
            StiffBias(row, dt);
    }
    return ok;
}

// An error below zero is room left, and the whole of it may be used in this step. An error above
// zero is an overshoot, of which 30 percent is taken back per step up to maxApproach. At dt = 1/60
// an error of -0.1 gives target 6. An error of 0.1 gives bias -1.8, and one of 0.5 would give -9
// and is held to -5 by a maxApproach of 5.
static void LimitBias(float error, float dt, float maxApproach, float *target, float *bias, float *softness)
{
    float b = -error / MinStep(dt);
    if (b < 0.0f)
    {
        b *= 0.3f;
        if (b < -maxApproach)
            b = -maxApproach;
    }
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

// Overwrites target, bias and softness of the row, so changes to these three must follow this
// call.
void VT_SetLimitBias(VT_AngularRow *row, float dt, float maxApproach)
{
    LimitBias(AngularError(row), dt, maxApproach, &row->target, &row->bias, &row->softness);
}

void VT_SetLimitBiasLinear(VT_LinearRow *row, float dt, float maxApproach)
{
    VT_SetLimitBiasOffset(row, dt, 0.0f, maxApproach);
}

void VT_SetLimitBiasOffset(VT_LinearRow *row, float dt, float offset, float maxApproach)
{
    // The offset shifts where the limit lies. A length limit thus becomes an error that is zero
    // exactly at that length.
    LimitBias(VT_LinearRowPositionError(row) + offset, dt, maxApproach, &row->target, &row->bias, &row->softness);
}

// ---------------------------------------------------------------------------
// The per-kind operations of the island solve

void VT_ConstraintBeforeIsland(void *record, int kind, float T)
{
    // The order for one island is this call, then the rows and VT_ConstraintAfterPass in each
    // pass, then VT_ConstraintAfterIsland. The kinds named here keep bits for the limits in play.
    // Settling them once keeps the set of limit rows the same in all passes.
    if (kind == 2)
        HingeLimitState((VT_HingeConstraint *)record, T);
    else if (kind == 4)
        JointLimitState((VT_JointConstraint *)record, T);
    else if (kind == 5)
        WheelLimitState((VT_WheelConstraint *)record);
}

// False means that some row could not be had, though others may already have been added.
bool VT_BuildConstraintRows(VT_SolverContext *context, void *record, int kind, float h)
{
    switch (kind)
    {
    case 1:
        return BuildPoint(context, (VT_PointConstraint *)record, h);
    case 2:
        return BuildHinge(context, (VT_HingeConstraint *)record, h);
    case 3:
        return BuildDistance(context, (VT_DistanceConstraint *)record, h);
    case 4:
        return BuildJoint(context, (VT_JointConstraint *)record, h);
    case 5:
        return BuildWheel(context, (VT_WheelConstraint *)record, h);
    case 6:
        return BuildActuator(context, (VT_ActuatorConstraint *)record, h);
    case 7:
        return BuildAngular(context, (VT_AngularConstraint *)record, h);
    case 9:
        return BuildVehicleWorld(context, (VT_VehicleWorldConstraint *)record, h);
    case 10:
        return BuildVehicleFrame(context, (VT_VehicleFrameConstraint *)record, h);
    // A kind without rows of its own is no error.
    default:
        return true;
    }
}

// Moves the goals along with time inside the step. A length going from 100 to 90 in 0.1 s loses
// 2.5 after each of four passes of 0.025.
void VT_ConstraintAfterPass(void *record, int kind, float h)
{
    if (kind == 3)
    {
        VT_DistanceConstraint *c = (VT_DistanceConstraint *)record;
        c->maxLength += c->maxLengthRate * h;
    }
    else if (kind == 6)
    {
        VT_ActuatorConstraint *c = (VT_ActuatorConstraint *)record;
        float step[3] = {c->targetAngularVelocity[0] * h, c->targetAngularVelocity[1] * h,
                         c->targetAngularVelocity[2] * h};
        VT_Transform rotation;
        PhysMat44_FromRotationVector(step, 1000.0f, rotation);
        // The held frame is turned in place by the share of the motion that belongs to this pass,
        // and BuildActuator reads it in the next one.
        PhysMat44_MultiplyRotation(c->currentFrame, rotation, c->currentFrame);
    }
}

void VT_ConstraintAfterIsland(void *record, int kind, float step)
{
    if (kind == 1)
    {
        VT_PointConstraint *c = (VT_PointConstraint *)record;
        // Summed afresh from the slots, so it tells of this island solve alone and not of a
        // running total.
        c->impulseSquared = 0.0f;
        for (const VT_ImpulseSlot &slot : c->caches)
            c->impulseSquared += slot.impulse * slot.impulse;
    }
    else if (kind == 5)
    {
        WheelAfterIsland((VT_WheelConstraint *)record, step);
    }
    else if (kind == 7)
    {
        VT_AngularConstraint *c = (VT_AngularConstraint *)record;
        if (!c->enabled)
            return;
        float vector[3], axis[3], second[3];
        VT_RotateVector(c->header.bodyB->transform, c->vectorB, vector);
        VT_RotateVector(c->header.bodyA->transform, c->axisA, axis);
        VT_RotateVector(c->header.bodyA->transform, c->secondVector, second);
        // The angle of B's vector in the plane of A's two vectors. If the vector stands almost
        // straight on that plane the angle is undefined and is set to 0.
        float x = VT_Dot3(vector, axis), y = VT_Dot3(vector, second);
        c->angle = x * x + y * y > 0.00000001f ? atan2f(y, x) : 0.0f;
        c->time += step;
    }
}

void VT_DistanceBeforeStep(VT_DistanceConstraint *c, float step)
{
    // Spreads the change of length evenly over the step. A step of zero gives no rate instead of a
    // division by zero.
    c->maxLengthRate = step > 0.0f ? (c->targetMaxLength - c->maxLength) / step : 0.0f;
}

void VT_DistanceAfterStep(VT_DistanceConstraint *c, float)
{
    // The length was added up pass by pass and may be slightly off. Setting it to the target keeps
    // rounding from piling up over many steps.
    c->maxLength = c->targetMaxLength;
}

void VT_ActuatorBeforeStep(VT_ActuatorConstraint *c, float step)
{
    // The actuator controls rotation only. With both translations zero the computed linear
    // velocity means nothing and is dropped.
    for (int i = 0; i < 3; ++i)
        c->currentFrame[3][i] = c->targetFrame[3][i] = 0.0f;
    float linear[3];
    VT_VelocityFromTransforms(c->currentFrame, c->targetFrame, step, linear, c->targetAngularVelocity);
}

void VT_ActuatorAfterStep(VT_ActuatorConstraint *c, float)
{
    // The next step starts from the exact target, whatever rounding the turns of the passes left
    // behind.
    memcpy(c->currentFrame, c->targetFrame, sizeof(VT_Transform));
}

// ---------------------------------------------------------------------------
// Set-up

void VT_PointSetAnchors(VT_PointConstraint *c, const float *anchorA, const float *anchorB)
{
    // The anchors are in each body's own frame, since Place moves them to the world in every pass.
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
    // Current and target length start equal, so the line doesn't move until a new target is set.
    c->maxLength = c->targetMaxLength = maxLength;
    c->maxLengthRate = 0.0f;
    c->tautDamping = 0.0f;
    // Turns the constraint on and clears bit 0x02, so sideways damping acts at A's anchor.
    c->flags = 0x01;
}

void VT_HingeSetup(VT_HingeConstraint *c, const float *anchorA, const float *anchorB, const float *axisA,
                   const float *axisB, const float *referenceA, const float *referenceB, float lowerAngle,
                   float upperAngle, float friction)
{
    // Clears options and limit bits alike, so any hinge option must be set after this call.
    c->flags = 0;
    for (int i = 0; i < 3; ++i)
    {
        c->anchorA[i] = anchorA[i];
        c->anchorB[i] = anchorB[i];
    }
    VT_Vec3Normalize(c->axisA, axisA);
    VT_Vec3Normalize(c->axisB, axisB);
    VT_Vec3Normalize(c->referenceA, referenceA);
    // Needs the normalised axisA from above. Together the three vectors form the frame that
    // VT_AddAxisAlignRows works in.
    VT_Vec3Perpendicular(c->perpA, c->axisA);
    VT_Cross3(c->axisA, c->perpA, c->perpA2);
    float angles[2] = {lowerAngle, upperAngle};
    float *dirs[2] = {c->lowerDirB, c->upperDirB};
    for (int k = 0; k < 2; ++k)
    {
        // The limits are stored as directions in B's frame: B's reference turned about B's axis by
        // each angle in radians. With angles of 0 and pi/2 the lower direction is the reference
        // itself and the upper one stands at right angles to it.
        float rv[3] = {c->axisB[0] * angles[k], c->axisB[1] * angles[k], c->axisB[2] * angles[k]};
        VT_Transform r;
        PhysMat44_FromRotationVector(rv, 1000.0f, r);
        float turned[3];
        VT_RotateVector(r, referenceB, turned);
        VT_Vec3Normalize(dirs[k], turned);
    }
    c->friction = friction;
}

void VT_ActuatorSetup(VT_ActuatorConstraint *c, float strength, const VT_Transform frame)
{
    c->strength = strength;
    c->scale = 1.0f;
    // Both frames start the same with no target velocity, so the actuator holds this pose until a
    // new target is given.
    memcpy(c->currentFrame, frame, sizeof(VT_Transform));
    memcpy(c->targetFrame, frame, sizeof(VT_Transform));
    c->targetAngularVelocity[0] = c->targetAngularVelocity[1] = c->targetAngularVelocity[2] = 0.0f;
    c->enabled = 1;
}

namespace
{
void Copy3(float *out, const float *in)
{
    out[0] = in[0];
    out[1] = in[1];
    out[2] = in[2];
}

// The length of the rotation vector is the angle, so axis must be a unit vector or the limit would
// shift. The result is built in a local copy first, which lets out and v be the same array.
void TurnedAbout(const float *axis, float angle, const float *v, float *out)
{
    float rv[3] = {axis[0] * angle, axis[1] * angle, axis[2] * angle};
    VT_Transform r;
    PhysMat44_FromRotationVector(rv, 1000.0f, r);
    float turned[3];
    VT_RotateVector(r, v, turned);
    VT_Vec3Normalize(out, turned);
}

void JointLimits(VT_JointConstraint *c, const float *axisA, const float *axisB, const float *referenceA,
                 const float *referenceB, float lowerAngle, float upperAngle)
{
    // The axes are normalised first because the limit directions below are turned about the stored
    // axisB.
    VT_Vec3Normalize(c->axisA, axisA);
    VT_Vec3Normalize(c->axisB, axisB);
    VT_Vec3Normalize(c->referenceA, referenceA);
    TurnedAbout(c->axisB, lowerAngle, referenceB, c->lowerDirB);
    TurnedAbout(c->axisB, upperAngle, referenceB, c->upperDirB);
}
} // namespace

void VT_JointSetAnchors(VT_JointConstraint *c, const float *anchorA, const float *anchorB)
{
    Copy3(c->anchorA, anchorA);
    Copy3(c->anchorB, anchorB);
}

// Changes A's side only. B's axis and limit directions stay, and the perpendiculars are renewed
// just for a hinge-locked joint, the one kind that uses them.
void VT_JointSetAxes(VT_JointConstraint *c, const float *axisA, const float *referenceA)
{
    VT_Vec3Normalize(c->axisA, axisA);
    VT_Vec3Normalize(c->referenceA, referenceA);
    if (c->flags & VT_JOINT_HINGE_LOCK)
    {
        VT_Vec3Perpendicular(c->perpA, c->axisA);
        VT_Cross3(c->axisA, c->perpA, c->perpA2);
    }
}

void VT_JointSetHinge(VT_JointConstraint *c, const float *axisA, const float *axisB, const float *referenceA,
                      const float *referenceB, float lowerAngle, float upperAngle)
{
    JointLimits(c, axisA, axisB, referenceA, referenceB, lowerAngle, upperAngle);
    // Adds to the flags and clears none, so a joint can be both hinge-locked and swinging.
    // BuildJoint allows for that.
    c->flags |= VT_JOINT_HINGE_LOCK;
    VT_Vec3Perpendicular(c->perpA, c->axisA);
    VT_Cross3(c->axisA, c->perpA, c->perpA2);
}

void VT_JointSetSwing(VT_JointConstraint *c, const float *axisA, const float *axisB, const float *referenceA,
                      const float *referenceB, float lowerAngle, float upperAngle)
{
    JointLimits(c, axisA, axisB, referenceA, referenceB, lowerAngle, upperAngle);
    c->flags |= VT_JOINT_SWING;
}

void VT_JointSetTwistLimits(VT_JointConstraint *c, const float *referenceB, float lowerAngle, float upperAngle)
{
    // Turns about the stored axisB, so the axes must have been set before.
    TurnedAbout(c->axisB, lowerAngle, referenceB, c->lowerDirB);
    TurnedAbout(c->axisB, upperAngle, referenceB, c->upperDirB);
}

void VT_JointSetConeAngle(VT_JointCone *cone, float angle)
{
    // The angle is in radians. BuildJoint places the cone's edge with the cosine and sine, and
    // JointLimitState tests against innerCos.
    cone->cosAngle = cosf(angle);
    cone->sinAngle = sinf(angle);
    // A cone acts only within 2.5 degrees of its boundary; a narrower cone
    // acts everywhere.
    cone->innerCos = angle > 0.04363323f ? cosf(angle - 0.04363323f) : 1.0f;
}

bool VT_JointAddCone(VT_JointConstraint *c, const float *axis, float angle)
{
    // Two is the limit because a joint has two cone bits. A further cone is refused and the joint
    // stays unchanged.
    if (c->coneCount < 0 || c->coneCount >= 2)
        return false;
    VT_JointCone *cone = &c->cones[c->coneCount++];
    VT_Vec3Normalize(cone->axis, axis);
    VT_JointSetConeAngle(cone, angle);
    return true;
}

void VT_JointSetDamping(VT_JointConstraint *c, float damping)
{
    // The value and the flag change together, so zero or negative damping removes the row. Which
    // form of damping is used is not touched here.
    c->damping = damping;
    if (damping > 0.0f)
        c->flags |= VT_JOINT_DAMPED;
    else
        c->flags &= ~VT_JOINT_DAMPED;
}

float VT_JointSnapTogether(VT_JointConstraint *c)
{
    float a[3], b[3];
    Place(c->header.bodyA, c->anchorA, a);
    Place(c->header.bodyB, c->anchorB, b);
    float move[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    // Only B is moved, and only its position: its rotation and velocity stay. The result is the
    // squared distance moved, 25 for a move of 3 and 4 along two axes.
    for (int i = 0; i < 3; ++i)
        c->header.bodyB->transform[3][i] += move[i];
    return VT_Dot3(move, move);
}

void VT_WheelSetup(VT_WheelConstraint *c, const float *anchor, const float *suspensionAxis, const float *axle,
                   const float *p)
{
    Copy3(c->anchor, anchor);
    Copy3(c->suspensionAxis, suspensionAxis);
    Copy3(c->axle, axle);
    for (int i = 0; i < 8; ++i)
        c->p[i] = p[i];
    // Brake mode with zero torque is a freely rolling wheel. The contact bit is clear, so there
    // are no rows until VT_WheelSetContact is called.
    c->mode = 1;
    c->flags = 0;
    c->brakeTorque = 0.0f;
    c->scale1 = c->scale2 = 1.0f;
    c->spin = c->groundSpeed = c->spinAngle = c->extension = 0.0f;
}

void VT_WheelSetDrive(VT_WheelConstraint *c, float speed, float torque)
{
    // Drive and brake exclude each other, and the last one set wins. The brake torque is kept and
    // still slows the wheel in the air.
    c->mode = 0;
    c->driveSpeed = speed;
    c->driveTorque = torque;
}

void VT_WheelGetDrive(const VT_WheelConstraint *c, float *speed, float *torque)
{
    *speed = c->driveSpeed;
    *torque = c->driveTorque;
}

void VT_WheelSetBrake(VT_WheelConstraint *c, float torque)
{
    // Leaves the drive speed and torque stored, but they have no effect until VT_WheelSetDrive
    // changes the mode back.
    c->mode = 1;
    c->brakeTorque = torque;
}

void VT_WheelGetRay(const VT_WheelConstraint *c, const VT_Transform bodyTransform, float *start, float *end)
{
    float anchor[3], axis[3];
    VT_RotateVector(bodyTransform, c->anchor, anchor);
    VT_RotateVector(bodyTransform, c->suspensionAxis, axis);
    for (int i = 0; i < 3; ++i)
    {
        // The ray runs from one radius before the anchor to one radius past it along the
        // suspension axis. For radius 20 it is 40 long, and its end is the lowest point that
        // BuildWheel measures from.
        float at = bodyTransform[3][i] + anchor[i];
        start[i] = at - c->p[0] * axis[i];
        end[i] = at + c->p[0] * axis[i];
    }
}

void VT_WheelSetContact(VT_WheelConstraint *c, VT_Body *groundBody, const float *point, const float *normal)
{
    // The bit and the body go together, and BuildWheel needs both. Point and normal must be given
    // in the ground body's frame, since they are turned by its transform in each pass. That lets
    // the contact move with the ground.
    c->flags |= 0x01;
    c->header.bodyB = groundBody;
    Copy3(c->contactPoint, point);
    Copy3(c->contactNormal, normal);
}

void VT_WheelClearContact(VT_WheelConstraint *c)
{
    // The old point and normal stay but are not read without the bit. The next WheelAfterIsland
    // lets the extension fall and the spin run down.
    c->flags &= ~0x01u;
    c->header.bodyB = nullptr;
}
