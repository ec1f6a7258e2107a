// Vectors, Euler angles, 3x3 axes, 4x3 and 4x4 transforms and quaternions.
//
// Everything is 32-bit float and every angle is in degrees. Angles are
// (pitch, yaw, roll): yaw turns about +z counter-clockwise seen from above
// (yaw 90 faces +y), positive pitch looks down (pitch 90 faces -z), roll
// turns about forward. An Axis3 holds the rows forward, left, up. Matrices
// take row vectors: a point p maps to p * rotation + translation, and "a then
// b" in a product means a point is multiplied by a first.
#pragma once

#include <limits.h>
#include <math.h>

#include "core/com_types.h"

// a + b, held within the int range: a level time plus a duration near the
// range's end stops at that end instead of wrapping to a time long gone.
inline int ClampedIntSum(int a, int b)
{
    const long long sum = (long long)a + b;
    return sum > INT_MAX ? INT_MAX : sum < INT_MIN ? INT_MIN : (int)sum;
}

constexpr float COM_DEG2RAD = 0.017453292f;
constexpr float COM_RAD2DEG = 57.295776f;

// ---------------------------------------------------------------------------
// Small vector algebra. These return their result so that an argument order
// cannot be mistaken for an output.
// ---------------------------------------------------------------------------

inline Vec3 Vec3Make(float x, float y, float z) { return Vec3{x, y, z}; }
inline Vec3 Vec3Add(const Vec3 &a, const Vec3 &b) { return Vec3{a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 Vec3Sub(const Vec3 &a, const Vec3 &b) { return Vec3{a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 Vec3Scale(const Vec3 &v, float s) { return Vec3{v.x * s, v.y * s, v.z * s}; }
inline Vec3 Vec3Negate(const Vec3 &v) { return Vec3{-v.x, -v.y, -v.z}; }
// a + s * b
inline Vec3 Vec3Mad(const Vec3 &a, float s, const Vec3 &b) { return Vec3{a.x + s * b.x, a.y + s * b.y, a.z + s * b.z}; }
inline Vec3 Vec3Lerp(const Vec3 &a, const Vec3 &b, float t) { return Vec3{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t}; }
inline float Vec3Dot(const Vec3 &a, const Vec3 &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 Vec3Cross(const Vec3 &a, const Vec3 &b)
{
    return Vec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float Vec3LengthSq(const Vec3 &v) { return Vec3Dot(v, v); }
float Vec3Length(const Vec3 &v);
inline float Vec3DistanceSq(const Vec3 &a, const Vec3 &b) { return Vec3LengthSq(Vec3Sub(a, b)); }
float Vec3Distance(const Vec3 &a, const Vec3 &b);
// Exact equality of the three components.
inline bool Vec3Compare(const Vec3 &a, const Vec3 &b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
inline float Vec2Dot(const Vec2 &a, const Vec2 &b) { return a.x * b.x + a.y * b.y; }
float Vec2Length(const Vec2 &v);

// A point through a 4x3 transform (rotation rows, then the translation row).
Vec3 MatrixTransformVector43(const Vec3 &point, const Matrix43 &m);
// A vector through a 3x3 axis (row vector times the axis).
Vec3 MatrixTransformVector(const Vec3 &v, const Axis3 &axis);

// ---------------------------------------------------------------------------
// Angles and directions
// ---------------------------------------------------------------------------

// forward, right, up of the angles; any of them may be null.
void AngleVectors(const Vec3 &angles, Vec3 *forward, Vec3 *right, Vec3 *up);
// Rows forward, left (the negated right of AngleVectors), up.
void AnglesToAxis(const Vec3 &angles, Axis3 &axis);
// forward = (cos, sin, 0), right = (sin, -cos, 0); either may be null.
void YawVectors(float yaw, Vec3 *forward, Vec3 *right);

float Vec2ToYaw(const Vec2 &v);                   // [0, 360); 0 for a null vector
float Vec2ToYawSigned(const Vec2 &v);             // (-180, 180]; 0 for a null vector
inline float Vec2ToYaw(const Vec3 &v) { return Vec2ToYaw(Vec2{v.x, v.y}); }
inline float Vec2ToYawSigned(const Vec3 &v) { return Vec2ToYawSigned(Vec2{v.x, v.y}); }
float Vec3ToPitch(const Vec3 &v);                 // [0, 360)
float Vec3ToPitchSigned(const Vec3 &v);           // [-90, 90]
void Vec3ToAngles(const Vec3 &v, Vec3 &angles);   // roll 0
void Vec3ToAnglesSigned(const Vec3 &v, Vec3 &angles);
void AxisToAngles(const Axis3 &axis, Vec3 &angles);
void AxisToSignedAngles(const Axis3 &axis, Vec3 &angles);
// Reads forward and left from the first two rows of the matrix.
void Matrix44ToAngles(const Matrix44 &m, Vec3 &angles);
void QuatToAngles(const Quat &q, Vec3 &angles);

float AngleNormalize360(float angle);             // [0, 360)
// [-180, 180): the angle in turns less the nearest whole turn (halves up),
// back in degrees, each step rounded to float (SSE arithmetic, as every
// target here builds). Inline, as motion code calls it many times a step; the
// floor of the turns is taken from an integer conversion while it is in
// range (above 2^23 every float is whole, and infinities and NaN pass
// through floorf unchanged, so the result is floorf's to the bit).
inline float AngleNormalize180(float angle)
{
    const float a = angle * (1.0f / 360.0f);
    const float t = a + 0.5f;
    float whole = t;
    if (t > -8388608.0f && t < 8388608.0f)
    {
        whole = (float)(int)t;
        if (whole > t)
            whole -= 1.0f;
    }
    return (a - whole) * 360.0f;
}
// angle1 - angle2 wrapped into [-180, 180).
float AngleDelta(float angle1, float angle2);
// Component-wise first - second, each wrapped into [-180, 180).
void AnglesSubtract(const Vec3 &first, const Vec3 &second, Vec3 &out);

// The slope pitch of a surface with this normal along the yaw; 270 for a
// vertical surface.
float PitchForYawOnNormal(const Vec3 &normal, float yaw);
// Rotates the vector in place by the angle, counter-clockwise.
void Vec2RotateDegrees(float angle, Vec2 &v);
// The point rotated about the unit direction by the angle, counter-clockwise
// when the direction points at the viewer.
void RotatePointAroundVector(Vec3 &out, const Vec3 &dir, const Vec3 &point, float degrees);
// A unit vector perpendicular to the direction, built from the axis in which
// the direction is smallest, and second = perpendicular x direction. Returns
// the index of that axis.
int Vec3PerpendicularBasis(Vec3 &perpendicular, const Vec3 &dir, Vec3 &second);

// sincosf and atan2f to the bit, in SSE2 arithmetic instead of the
// library's x87 code (core/com_trig.cpp): the few arguments whose answer
// the fast way cannot be sure of rounding alike go to the library.
void FastSinCos(float a, float *s, float *c);
float FastAtan2(float y, float x);

// atan2f, with the answer for a zero y and a positive x (that zero itself,
// as the library gives it) taken without the call: level directions are
// common in motion code.
inline float Atan2Level(float y, float x)
{
    return y == 0.0f && x > 0.0f ? y : FastAtan2(y, x);
}
// out[i] = Atan2Level(y[i], x[i]) for two pairs, worked side by side.
void Atan2LevelPair(const float *y, const float *x, float *out);

// The C library's fminf and fmaxf inline (to the bit, but that the library
// returns a signalling NaN quieted): a NaN loses to a number, and between
// equals (zeros of either sign among them) and between two NaNs the first
// operand is kept.
inline float FloatMin(float a, float b)
{
    return (b < a || (a != a && b == b)) ? b : a;
}
inline float FloatMax(float a, float b)
{
    return (b > a || (a != a && b == b)) ? b : a;
}

// ---------------------------------------------------------------------------
// Vectors
// ---------------------------------------------------------------------------

// Each normalises and returns the former length; a null vector stays null.
float Vec2Normalize(Vec2 &v);
float Vec2NormalizeTo(const Vec2 &in, Vec2 &out);
// Inline, as motion code normalises many times a step.
inline float Vec3Normalize(Vec3 &v)
{
    const float len = sqrtf(Vec3LengthSq(v));
    if (len != 0.0f)
    {
        const float inv = 1.0f / len;
        v.x *= inv;
        v.y *= inv;
        v.z *= inv;
    }
    return len;
}
float Vec3NormalizeTo(const Vec3 &in, Vec3 &out);
float Vec4Normalize(Vec4 &v);
float Vec4Normalize(Quat &q);

// out = in / the largest component, returning that component; when the
// largest component is 0 the colour becomes white and 0 is returned.
float ColorNormalize(const Vec3 &in, Vec3 &out);
// Squared radius of the sphere about the origin that holds the box.
float RadiusSquaredFromBounds(const Vec3 &mins, const Vec3 &maxs);
float RadiusSquaredFromBounds2D(const Vec3 &mins, const Vec3 &maxs);

// ---------------------------------------------------------------------------
// Matrices. Outputs may alias inputs.
// ---------------------------------------------------------------------------

void MatrixMultiply(const Axis3 &a, const Axis3 &b, Axis3 &out);
void MatrixMultiply43(const Matrix43 &a, const Matrix43 &b, Matrix43 &out);
void MatrixMultiply44(const Matrix44 &a, const Matrix44 &b, Matrix44 &out);
void MatrixTranspose(const Axis3 &in, Axis3 &out);
void MatrixTranspose44(const Matrix44 &in, Matrix44 &out);
void AxisCopy(const Axis3 &in, Axis3 &out);
// Inverse of a transform whose rotation is orthonormal.
void MatrixInverseOrthogonal43(const Matrix43 &in, Matrix43 &out);
// General inverse; a singular matrix is the caller's concern.
void MatrixInverse44(const Matrix44 &in, Matrix44 &out);
// The vector times the upper-left 3x3 (no translation).
void MatrixRotateVector44(Vec3 &out, const Matrix44 &m, const Vec3 &v);
// World to view: view x right, y up, z forward.
void MatrixForViewer(const Vec3 &origin, const Axis3 &axis, Matrix44 &out);

// ---------------------------------------------------------------------------
// Quaternions
// ---------------------------------------------------------------------------

void UnitQuatToAxis(const Quat &q, Axis3 &axis);
// q need not be unit length; a null quaternion gives the identity.
void QuatToAxis(const Quat &q, Axis3 &axis);
void BoneMatrix_ToAxis(Axis3 &axis, const BoneMatrix &bone);
void AxisToQuat(const Axis3 &axis, Quat &q);
void AnglesToQuat(const Vec3 &angles, Quat &q);
// Linear blend along the shorter way; not normalised.
void QuatLerp(Quat &out, const Quat &a, const Quat &b, float fraction);
// Spherical blend along the shorter way; not normalised.
void QuatSlerp(const Quat &a, const Quat &b, Quat &out, float fraction);
