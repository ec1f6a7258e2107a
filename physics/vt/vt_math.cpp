// Vector and rotation helpers of the rigid-body library. Rotations act on
// row vectors: a point p turns into p times R.
#include "physics/vt/vt_local.h"

#include <math.h>
#include <string.h>

// Builds 3x3 turns and 4x3 transforms, multiplies them, and reads velocities back out of a pair of
// them. Rotation vectors and angular steps both end in RotationOfVector, which scales the axis to
// unit length and caps the angle, then in RotationAbout, which writes the rows. The way back runs
// through VT_VelocityFromTransforms, which turns a relative rotation into a quaternion and then
// into axis times rate. Point lists are read four floats apart, with the fourth one ignored.
void VT_Vec3Perpendicular(float *out, const float *v)
{
    float p[3] = {0.0f, v[2], -v[1]};
    // p is v crossed with the x axis, which vanishes when v lies along x. The y axis is then tried
    // instead: v = (1, 0, 0) gives (0, 0, 0) first and (0, 0, 1) second.
    if (sqrtf(p[1] * p[1] + p[2] * p[2]) < 0.0001f)
    {
        p[0] = -v[2];
        p[1] = 0.0f;
        p[2] = v[0];
        if (sqrtf(p[0] * p[0] + p[2] * p[2]) < 0.0001f)
        {
            p[0] = v[1];
            p[1] = -v[0];
            p[2] = 0.0f;
        }
    }
    VT_Vec3Normalize(out, p);
}

namespace
{
// The rotation by angle about the unit axis (x, y, z), as rows.
void RotationAbout(double x, double y, double z, double angle, VT_Transform out)
{
    // With row vectors a positive angle about z carries x towards y: a quarter turn gives c = 0, s
    // = 1 and a first row of (0, 1, 0).
    double c = cos(angle), s = sin(angle), t = 1.0 - c;
    // The transpose of the column-vector rotation about (x, y, z).
    out[0][0] = (float)(c + t * x * x);
    out[0][1] = (float)(t * x * y + s * z);
    out[0][2] = (float)(t * x * z - s * y);
    out[1][0] = (float)(t * x * y - s * z);
    out[1][1] = (float)(c + t * y * y);
    out[1][2] = (float)(t * y * z + s * x);
    out[2][0] = (float)(t * x * z + s * y);
    out[2][1] = (float)(t * y * z - s * x);
    out[2][2] = (float)(c + t * z * z);
}

// The turn of a rotation vector of the given length about its own axis, at
// most angleCap.
void RotationOfVector(double x, double y, double z, double angle, float angleCap, VT_Transform out)
{
    // The caller passes the vector's own length as angle, and it must not be zero. The axis is
    // divided by that full length before the cap, so capping shortens the turn but keeps its
    // direction.
    x /= angle;
    y /= angle;
    z /= angle;
    if (angle > angleCap)
        angle = angleCap;
    RotationAbout(x, y, z, angle, out);
}
} // namespace

void PhysMat44_FromRotationVector(const float *rotationVector, float angleCap, VT_Transform out)
{
    // The size is taken from the type, since an array parameter is only a pointer. Clearing the
    // whole transform also zeroes the translation row, and the early return below leaves a
    // complete identity.
    memset(out, 0, sizeof(VT_Transform));
    out[0][0] = out[1][1] = out[2][2] = 1.0f;
    double x = rotationVector[0], y = rotationVector[1], z = rotationVector[2];
    double angle = sqrt(x * x + y * y + z * z);
    // Written as a negated comparison so that a NaN length also ends in the identity.
    if (!(angle >= 1.0e-5) || !isfinite(angle))
        return;
    RotationOfVector(x, y, z, angle, angleCap, out);
}

void PhysMat44_FromAngularStep(const float *angularVelocity, float h, float angleCap, VT_Transform out)
{
    memset(out, 0, sizeof(VT_Transform));
    out[0][0] = out[1][1] = out[2][2] = 1.0f;
    double wx = angularVelocity[0], wy = angularVelocity[1], wz = angularVelocity[2];
    double speed = sqrt(wx * wx + wy * wy + wz * wz);
    // The threshold is on the speed and not on the turn, so a short step still counts: speed 0.001
    // with h = 0.001 makes a turn of 0.000001, which PhysMat44_FromRotationVector would drop.
    if (!(speed >= 1.0e-5) || !isfinite(speed))
        return;
    // The turn as a rotation vector, as every turn of a step is made.
    float step[3] = {angularVelocity[0] * h, angularVelocity[1] * h, angularVelocity[2] * h};
    double x = step[0], y = step[1], z = step[2];
    double angle = sqrt(x * x + y * y + z * z);
    // A zero h, or a product that underflows, gives a zero angle, which RotationOfVector would
    // divide by.
    if (!(angle > 0.0) || !isfinite(angle))
        return;
    RotationOfVector(x, y, z, angle, angleCap, out);
}

// Applies a first and then b. The translation row of out is not written.
void PhysMat44_MultiplyRotation(const VT_Transform a, const VT_Transform b, VT_Transform out)
{
    // Worked in a local copy so that out may be a or b.
    float r[3][3];
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
            r[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
    }
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
            out[i][j] = r[i][j];
    }
}

// Applies b first and then a, the opposite operand order to PhysMat44_MultiplyRotation. The
// translation of b is turned by a before the translation of a is added.
void PhysMat44_Multiply(const VT_Transform a, const VT_Transform b, VT_Transform out)
{
    float r[4][3];
    for (int i = 0; i < 4; ++i)
    {
        for (int j = 0; j < 3; ++j)
            r[i][j] = b[i][0] * a[0][j] + b[i][1] * a[1][j] + b[i][2] * a[2][j] + (i == 3 ? a[3][j] : 0.0f);
    }
    for (int i = 0; i < 4; ++i)
    {
        for (int j = 0; j < 3; ++j)
            out[i][j] = r[i][j];
    }
}

void VT_MatrixToQuaternion(const VT_Transform m, float *q)
{
    float trace = m[0][0] + m[1][1] + m[2][2];
    float x, y, z, w;
    // The branches pick a component that is well away from zero to divide by. A quarter turn about
    // z has trace 1, so s = 0.3536, w = 0.7071 and z = -2 * 0.3536 = -0.7071, which the sign
    // change at the end makes +0.7071.
    if (trace > 0.0f)
    {
        float s = 0.5f / sqrtf(trace + 1.0f);
        w = 0.5f * sqrtf(trace + 1.0f);
        x = (m[2][1] - m[1][2]) * s;
        y = (m[0][2] - m[2][0]) * s;
        z = (m[1][0] - m[0][1]) * s;
    }
    else if (m[0][0] >= m[1][1] && m[0][0] >= m[2][2])
    {
        float r = sqrtf(1.0f + m[0][0] - m[1][1] - m[2][2]);
        float s = r > 0.0f ? 0.5f / r : 0.0f;
        x = 0.5f * r;
        y = (m[0][1] + m[1][0]) * s;
        z = (m[0][2] + m[2][0]) * s;
        w = (m[2][1] - m[1][2]) * s;
    }
    else if (m[1][1] >= m[2][2])
    {
        float r = sqrtf(1.0f + m[1][1] - m[0][0] - m[2][2]);
        float s = r > 0.0f ? 0.5f / r : 0.0f;
        y = 0.5f * r;
        x = (m[0][1] + m[1][0]) * s;
        z = (m[1][2] + m[2][1]) * s;
        w = (m[0][2] - m[2][0]) * s;
    }
    else
    {
        float r = sqrtf(1.0f + m[2][2] - m[0][0] - m[1][1]);
        float s = r > 0.0f ? 0.5f / r : 0.0f;
        z = 0.5f * r;
        x = (m[0][2] + m[2][0]) * s;
        y = (m[1][2] + m[2][1]) * s;
        w = (m[1][0] - m[0][1]) * s;
    }
    // Row-vector rotations are the transposes of column-vector ones.
    q[0] = -x;
    q[1] = -y;
    q[2] = -z;
    q[3] = w;
}

void VT_VelocityFromTransforms(const VT_Transform from, const VT_Transform to, float dt, float *linear,
                               float *angular)
{
    // A zero step has no velocity rather than an infinite one.
    float inv = dt > 0.0f ? 1.0f / dt : 0.0f;
    for (int i = 0; i < 3; ++i)
        linear[i] = (to[3][i] - from[3][i]) * inv;

    // The transpose of from times to: the turn that carries the first orientation into the second,
    // along world axes. It relies on from having orthonormal rows, so that its transpose is its
    // inverse.
    VT_Transform relative = {};
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
            relative[i][j] = from[0][i] * to[0][j] + from[1][i] * to[1][j] + from[2][i] * to[2][j];
    }
    float q[4];
    VT_MatrixToQuaternion(relative, q);
    // q and -q are the same turn; the one with w >= 0 is the short way
    // round. Turns of a third of a revolution or more come out of the
    // diagonal branches with either sign, and -q would give the angle
    // 2 pi minus the turn about the opposite axis.
    if (q[3] < 0.0f)
    {
        for (int i = 0; i < 4; ++i)
            q[i] = -q[i];
    }
    float angle;
    // Rounding can push w slightly past 1, where acosf would return NaN.
    if (q[3] >= 1.0f)
        angle = 0.0f;
    else if (q[3] <= -1.0f)
        angle = 3.1415927f;
    else
        angle = 2.0f * acosf(q[3]);
    float vectorLength = sqrtf(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]);
    // The vector part is the sine of half the angle, so turns under about 0.0002 radians count as
    // none and the division stays well conditioned.
    if (vectorLength > 0.0001f && inv > 0.0f)
    {
        // Makes the vector part unit length and multiplies it by the rate. A quarter turn about z
        // in 0.5 seconds gives 1.5708 * 2 / 0.7071 = 4.443, and times 0.7071 that is 3.1416
        // radians per second.
        float scale = angle * inv / vectorLength;
        angular[0] = q[0] * scale;
        angular[1] = q[1] * scale;
        angular[2] = q[2] * scale;
    }
    else
    {
        angular[0] = angular[1] = angular[2] = 0.0f;
    }
}

void VT_PointVelocityFromTransforms(const VT_Transform from, const VT_Transform to, const float *localPoint, float dt,
                                    float *linear, float *angular)
{
    VT_VelocityFromTransforms(from, to, dt, linear, angular);
    float r[3];
    // The offset is turned by the end transform, so the point's velocity belongs to the end of the
    // step.
    VT_RotateVector(to, localPoint, r);
    VT_PointVelocity(linear, angular, r, linear);
}

// Centres the sphere on the mean of the points, so it encloses them but need not be the smallest.
// For x = 0, 0 and 3 the centre is 1 and the radius 2, where 1.5 would do.
void VT_PointsBoundingSphere(const float *points, int count, float *radius, float *centre)
{
    centre[0] = centre[1] = centre[2] = 0.0f;
    *radius = 0.0f;
    if (count <= 0)
        return;
    for (int i = 0; i < count; ++i)
    {
        for (int j = 0; j < 3; ++j)
            centre[j] += points[i * 4 + j];
    }
    for (int j = 0; j < 3; ++j)
        centre[j] /= (float)count;
    float largest = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        float d[3] = {points[i * 4] - centre[0], points[i * 4 + 1] - centre[1], points[i * 4 + 2] - centre[2]};
        float lengthSq = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        if (lengthSq > largest)
            largest = lengthSq;
    }
    *radius = sqrtf(largest);
}

void VT_PointsBounds(const float *points, int count, float *mins, float *maxs)
{
    for (int j = 0; j < 3; ++j)
    {
        // Starts inverted, so an empty list returns mins above maxs. Coordinates are expected to
        // stay within these limits.
        mins[j] = 10000000.0f;
        maxs[j] = -10000000.0f;
    }
    for (int i = 0; i < count; ++i)
    {
        for (int j = 0; j < 3; ++j)
        {
            float v = points[i * 4 + j];
            if (v < mins[j])
                mins[j] = v;
            if (v > maxs[j])
                maxs[j] = v;
        }
    }
}

void PhysMat44_FromTwoVectors(const float *from, const float *to, VT_Transform out)
{
    float axis[3] = {from[1] * to[2] - from[2] * to[1], from[2] * to[0] - from[0] * to[2],
                     from[0] * to[1] - from[1] * to[0]};
    float crossSq = axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2];
    // Nearly parallel vectors give no dependable axis, so the result is the identity.
    if (crossSq < 0.00001f)
    {
        float none[3] = {};
        PhysMat44_FromRotationVector(none, 1000.0f, out);
        return;
    }
    float dot = from[0] * to[0] + from[1] * to[1] + from[2] * to[2];
    // Both arguments scale with the two lengths, so the inputs need not be unit vectors. The angle
    // is at most pi, which the cap of 1000 never shortens.
    float angle = atan2f(sqrtf(crossSq), dot);
    float scale = angle / sqrtf(crossSq);
    float rv[3] = {axis[0] * scale, axis[1] * scale, axis[2] * scale};
    PhysMat44_FromRotationVector(rv, 1000.0f, out);
}
