// Vectors, angles, matrices and quaternions.
#include "core/com_math.h"

#include <math.h>

#include "core/com_trig_local.h"

// On x87 builds intermediate results carry extended precision, so a value
// can pass a range guard and still round to the bound when it is stored.
// Guards therefore look at the value rounded to float.
static inline float StoreFloat(float x)
{
    // The volatile store forces a real write to 32-bit memory and a reload. A plain local could
    // stay in a register with its extra bits, and the guards below would test a different value
    // from the one returned.
    volatile float v = x;
    return v;
}

// ---------------------------------------------------------------------------
// Small vector algebra
// ---------------------------------------------------------------------------

float Vec3Length(const Vec3 &v)
{
    return sqrtf(Vec3LengthSq(v));
}

float Vec3Distance(const Vec3 &a, const Vec3 &b)
{
    return Vec3Length(Vec3Sub(a, b));
}

float Vec2Length(const Vec2 &v)
{
    return sqrtf(Vec2Dot(v, v));
}

Vec3 MatrixTransformVector43(const Vec3 &p, const Matrix43 &m)
{
    // The point has an implied fourth component of 1, which is why row 3 is added unscaled. A
    // direction must go through MatrixTransformVector instead, or it would pick up the
    // translation.
    return Vec3{p.x * m[0].x + p.y * m[1].x + p.z * m[2].x + m[3].x,
                p.x * m[0].y + p.y * m[1].y + p.z * m[2].y + m[3].y,
                p.x * m[0].z + p.y * m[1].z + p.z * m[2].z + m[3].z};
}

Vec3 MatrixTransformVector(const Vec3 &v, const Axis3 &m)
{
    // The result is a mix of the rows, so a local (1, 0, 0) comes out as the forward row. For an
    // orthonormal axis, multiplying by its transpose takes the vector back.
    return Vec3{v.x * m[0].x + v.y * m[1].x + v.z * m[2].x,
                v.x * m[0].y + v.y * m[1].y + v.z * m[2].y,
                v.x * m[0].z + v.y * m[1].z + v.z * m[2].z};
}

// ---------------------------------------------------------------------------
// Angles and directions
// ---------------------------------------------------------------------------

// The library's sine and cosine of an angle in radians, a zero one (level,
// in motion code the common case) without the work: its sine is that zero,
// its cosine 1.
static inline void SinCos(float a, float *s, float *c)
{
    // Negative zero also passes this test, and storing a rather than 0 keeps its sign.
    if (a == 0.0f)
    {
        *s = a;
        *c = 1.0f;
        return;
    }
    comtrig::SinCos(a, s, c);
}

void AngleVectors(const Vec3 &angles, Vec3 *forward, Vec3 *right, Vec3 *up)
{
    // The three angles are turned into locals before any output is written, so an output pointer
    // may refer to angles itself.
    const float pitch = angles.x * COM_DEG2RAD;
    const float yaw = angles.y * COM_DEG2RAD;
    const float roll = angles.z * COM_DEG2RAD;
    float sp, cp, sy, cy;
    SinCos(pitch, &sp, &cp);
    SinCos(yaw, &sy, &cy);
    if (forward)
        *forward = Vec3{cp * cy, cp * sy, -sp};
    // Forward alone needs no roll.
    if (!right && !up)
        return;
    float sr, cr;
    SinCos(roll, &sr, &cr);
    // With pitch and yaw 0, a roll of 90 gives right (0, 0, -1) and up (0, -1, 0): positive roll
    // tips the right side down.
    if (right)
        *right = Vec3{-sr * sp * cy + cr * sy, -sr * sp * sy - cr * cy, -sr * cp};
    if (up)
        *up = Vec3{cr * sp * cy + sr * sy, cr * sp * sy - sr * cy, cr * cp};
}

void AnglesToAxis(const Vec3 &angles, Axis3 &axis)
{
    Vec3 forward, right, up;
    AngleVectors(angles, &forward, &right, &up);
    axis[0] = forward;
    // Storing left instead of right makes the rows right-handed (forward x left = up). Zero angles
    // give right (0, -1, 0) and therefore the identity axis.
    axis[1] = Vec3Negate(right);
    axis[2] = up;
}

void YawVectors(float yaw, Vec3 *forward, Vec3 *right)
{
    // This gives the vectors AngleVectors would for pitch and roll 0, with a single sine and
    // cosine. Yaw 90 gives forward (0, 1, 0) and right (1, 0, 0).
    const float a = yaw * COM_DEG2RAD;
    float s, c;
    comtrig::SinCos(a, &s, &c);
    if (forward)
        *forward = Vec3{c, s, 0.0f};
    if (right)
        *right = Vec3{s, -c, 0.0f};
}

float Vec2ToYaw(const Vec2 &v)
{
    // Zeros of either sign are caught here; atan2 of a zero y and a negative zero x would
    // otherwise report a half turn.
    if (v.x == 0.0f && v.y == 0.0f)
        return 0.0f;
    // The vector (0, -1) gives -90 and then 270. Floats just below 360 lie about 0.00003 apart, so
    // -0.000001 becomes exactly 360 in the next step and then 0, which keeps the result below 360.
    float yaw = StoreFloat(Atan2Level(v.y, v.x) * COM_RAD2DEG);
    if (yaw < 0.0f)
        yaw = StoreFloat(yaw + 360.0f);
    // A tiny negative angle rounds up to 360 once the turn is added.
    if (yaw >= 360.0f)
        yaw = StoreFloat(yaw - 360.0f);
    return yaw;
}

float Vec2ToYawSigned(const Vec2 &v)
{
    if (v.x == 0.0f && v.y == 0.0f)
        return 0.0f;
    float yaw = StoreFloat(FastAtan2(v.y, v.x) * COM_RAD2DEG);
    // atan2 gives -pi for a negative zero y; the half turn is reported as +180.
    if (yaw <= -180.0f)
        yaw = StoreFloat(yaw + 360.0f);
    // Should the product round past the half turn, this holds it at the upper bound.
    if (yaw > 180.0f)
        yaw = 180.0f;
    return yaw;
}

static float Vec3PitchDegrees(const Vec3 &v)
{
    // The horizontal length is never negative, so the angle stays within a quarter turn of level.
    // The negation makes down positive: (1, 0, -1) has an atan2 of -45 degrees and a pitch of 45.
    const float horizontal = sqrtf(v.x * v.x + v.y * v.y);
    return StoreFloat(-Atan2Level(v.z, horizontal) * COM_RAD2DEG);
}

float Vec3ToPitch(const Vec3 &v)
{
    // Vertical vectors are answered exactly, without trigonometry. A null vector counts as
    // pointing down and gives 90, not 0, although its yaw is 0.
    if (v.x == 0.0f && v.y == 0.0f)
        return v.z <= 0.0f ? 90.0f : 270.0f;
    // Upward directions come out negative and are wrapped: (1, 0, 1) gives -45 and then 315.
    // Results therefore lie near 0 to 90 or 270 to 360, never around 180.
    float pitch = Vec3PitchDegrees(v);
    if (pitch < 0.0f)
        pitch = StoreFloat(pitch + 360.0f);
    // Adding the turn to a tiny negative pitch can round to exactly 360, which has to become 0 to
    // stay in range.
    if (pitch >= 360.0f)
        pitch = StoreFloat(pitch - 360.0f);
    return pitch;
}

float Vec3ToPitchSigned(const Vec3 &v)
{
    // Straight up is -90 here where Vec3ToPitch says 270; a null vector again gives 90.
    if (v.x == 0.0f && v.y == 0.0f)
        return v.z <= 0.0f ? 90.0f : -90.0f;
    float pitch = Vec3PitchDegrees(v);
    // Rounding in the conversion to degrees must not carry the result past a quarter turn, so both
    // ends are clamped.
    if (pitch > 90.0f)
        pitch = 90.0f;
    else if (pitch < -90.0f)
        pitch = -90.0f;
    return pitch;
}

void Vec3ToAngles(const Vec3 &v, Vec3 &angles)
{
    // Both angles are computed before the output is written, so v and angles may be the same
    // vector.
    const float pitch = Vec3ToPitch(v);
    const float yaw = Vec2ToYaw(v);
    angles = Vec3{pitch, yaw, 0.0f};
}

void Vec3ToAnglesSigned(const Vec3 &v, Vec3 &angles)
{
    const float pitch = Vec3ToPitchSigned(v);
    const float yaw = Vec2ToYawSigned(v);
    angles = Vec3{pitch, yaw, 0.0f};
}

// Roll from the left row: undo the yaw and the pitch of the forward row, and
// read the angle of what is left of the left row in the plane across forward.
static float AxisRoll(const Vec3 &left, float pitch, float yaw)
{
    // Negating the angle turns the row back by the yaw. Afterwards t is its part along the level
    // heading and v.y its part along the level left.
    const float yawRad = -yaw * COM_DEG2RAD;
    float s1, c1;
    comtrig::SinCos(yawRad, &s1, &c1);
    const float t = left.x * c1 - left.y * s1;
    Vec3 v;
    v.y = left.x * s1 + left.y * c1;

    // Pitch enters only through its sine and cosine, so 315 and -45 serve alike and both callers
    // can share this function. For an orthonormal axis v.x ends up near 0, v.y is the cosine of
    // the roll and v.z its sine.
    const float pitchRad = -pitch * COM_DEG2RAD;
    float s2, c2;
    comtrig::SinCos(pitchRad, &s2, &c2);
    v.x = left.z * s2 + t * c2;
    v.z = left.z * c2 - t * s2;

    const float g = Vec3ToPitchSigned(v);
    // The pitch helper sees just the size of v.y, so it folds the roll into a quarter turn either
    // way; a negative v.y means the frame is rolled past that. For a roll of 135, v.y is -0.707
    // and v.z 0.707, g is -45, and -45 + 180 restores 135.
    if (v.y < 0.0f)
        return g < 0.0f ? g + 180.0f : g - 180.0f;
    return -g;
}

void AxisToAngles(const Axis3 &axis, Vec3 &angles)
{
    // The up row is not read: forward fixes pitch and yaw, and left then fixes the roll. Pitch and
    // yaw must be found first because AxisRoll undoes them. The result is stored last, so angles
    // may be a row of axis.
    const Vec3 left = axis[1];
    Vec3 a;
    Vec3ToAngles(axis[0], a);
    a.z = AxisRoll(left, a.x, a.y);
    angles = a;
}

void AxisToSignedAngles(const Axis3 &axis, Vec3 &angles)
{
    // Just pitch and yaw differ in range from AxisToAngles; the roll is signed in both.
    const Vec3 left = axis[1];
    Vec3 a;
    Vec3ToAnglesSigned(axis[0], a);
    a.z = AxisRoll(left, a.x, a.y);
    angles = a;
}

void Matrix44ToAngles(const Matrix44 &m, Vec3 &angles)
{
    Axis3 axis;
    for (int i = 0; i < 3; ++i)
        axis[i] = Vec3{m[i].x, m[i].y, m[i].z};
    AxisToAngles(axis, angles);
}

void QuatToAngles(const Quat &q, Vec3 &angles)
{
    // q must have unit length, because UnitQuatToAxis does not correct for any other.
    Axis3 axis;
    UnitQuatToAxis(q, axis);
    AxisToAngles(axis, angles);
}

float AngleNormalize360(float angle)
{
    // The angle is counted in turns and its whole turns dropped: -90 is -0.25 turns, floorf gives
    // -1, and the remaining 0.75 is 270 degrees.
    const float a = StoreFloat(angle / 360.0f);
    const float r = StoreFloat((a - floorf(a)) * 360.0f);
    // A value just below a whole turn rounds up to 360.
    if (r - 360.0f >= 0.0f)
        return r - 360.0f;
    return r;
}

float AngleDelta(float angle1, float angle2)
{
    // Headings 10 and 350 differ by -340, which wraps to 20, the short way round. An exact half
    // turn comes out as -180.
    return AngleNormalize180(angle1 - angle2);
}

void AnglesSubtract(const Vec3 &first, const Vec3 &second, Vec3 &out)
{
    for (int i = 0; i < 3; ++i)
        out[i] = AngleNormalize180(first[i] - second[i]);
}

float PitchForYawOnNormal(const Vec3 &normal, float yaw)
{
    // A vertical surface would divide by zero below. The 270 lies outside the -90 to 90 that atanf
    // can give, so callers must expect both forms.
    if (normal.z == 0.0f)
        return 270.0f;
    const float a = yaw * COM_DEG2RAD;
    // A surface climbing along +x has a normal such as (-0.7, 0, 0.7); at yaw 0 the ratio is -1
    // and the pitch -45, looking up the slope. The length of the normal cancels out.
    return atanf((normal.x * cosf(a) + normal.y * sinf(a)) / normal.z) * COM_RAD2DEG;
}

void Vec2RotateDegrees(float angle, Vec2 &v)
{
    const float a = angle * COM_DEG2RAD;
    const float c = cosf(a), s = sinf(a);
    // Both components are saved first, since v.x is overwritten before v.y is worked out.
    const float x = v.x, y = v.y;
    v.x = x * c - y * s;
    v.y = x * s + y * c;
}

int Vec3PerpendicularBasis(Vec3 &perpendicular, const Vec3 &dir, Vec3 &second)
{
    // The copy keeps dir intact when it is also one of the outputs.
    const Vec3 d = dir;
    const float x2 = d.x * d.x, y2 = d.y * d.y, z2 = d.z * d.z;
    // Ties go to x before y, and z must be strictly smaller to win, so (0, 0, 1) picks axis 0.
    int k = x2 <= y2 ? 0 : 1;
    const float smallest = k == 0 ? x2 : y2;
    if (z2 < smallest)
        k = 2;

    // This is the unit vector of axis k with its part along d removed, which requires a unit d.
    // Its squared length is 1 - d[k]^2, and as the smallest component squared is at most 1/3, at
    // least 2/3 is left to normalise.
    Vec3 p = Vec3Scale(d, -d[k]);
    p[k] += 1.0f;
    Vec3Normalize(p);
    perpendicular = p;
    second = Vec3Cross(p, d);
    return k;
}

void RotatePointAroundVector(Vec3 &out, const Vec3 &dir, const Vec3 &point, float degrees)
{
    // Frame (up, right, forward) is right-handed about the direction, so a
    // positive angle turns from up towards right.
    const Vec3 forward = dir;
    Vec3 right, up;
    Vec3PerpendicularBasis(right, forward, up);

    // The part along the direction, pf, is kept while the other two turn. About (0, 0, 1) the
    // basis is right (1, 0, 0) and up (0, -1, 0); turning (1, 0, 0) by 90 gives nu = -1 and nr =
    // 0, hence (0, 1, 0).
    const float a = degrees * COM_DEG2RAD;
    const float c = cosf(a), s = sinf(a);
    const float pu = Vec3Dot(up, point);
    const float pr = Vec3Dot(right, point);
    const float pf = Vec3Dot(forward, point);

    const float nu = pu * c - pr * s;
    const float nr = pu * s + pr * c;
    out = Vec3{forward.x * pf + up.x * nu + right.x * nr,
               forward.y * pf + up.y * nu + right.y * nr,
               forward.z * pf + up.z * nu + right.z * nr};
}

// ---------------------------------------------------------------------------
// Vectors
// ---------------------------------------------------------------------------

float Vec2Normalize(Vec2 &v)
{
    const float len = Vec2Length(v);
    // Dividing by a zero length would give infinity, and zero times infinity is NaN.
    if (len != 0.0f)
    {
        const float inv = 1.0f / len;
        v.x *= inv;
        v.y *= inv;
    }
    return len;
}

float Vec2NormalizeTo(const Vec2 &in, Vec2 &out)
{
    // Working on a copy lets in and out be the same vector; out is written even when the length is
    // 0.
    Vec2 v = in;
    const float len = Vec2Normalize(v);
    out = v;
    return len;
}

float Vec3NormalizeTo(const Vec3 &in, Vec3 &out)
{
    Vec3 v = in;
    const float len = Vec3Normalize(v);
    out = v;
    return len;
}

float Vec4Normalize(Vec4 &v)
{
    const float len = sqrtf(v.x * v.x + v.y * v.y + v.z * v.z + v.w * v.w);
    if (len != 0.0f)
    {
        const float inv = 1.0f / len;
        v.x *= inv;
        v.y *= inv;
        v.z *= inv;
        v.w *= inv;
    }
    return len;
}

float Vec4Normalize(Quat &q)
{
    // The Vec4 argument selects the other overload, so this does not call itself. A null
    // quaternion stays null and does not become the identity.
    Vec4 v{q.x, q.y, q.z, q.w};
    const float len = Vec4Normalize(v);
    q = Quat{v.x, v.y, v.z, v.w};
    return len;
}

float ColorNormalize(const Vec3 &in, Vec3 &out)
{
    // Components are compared with their signs, not by magnitude. For (0.5, 2, 1) the result is 2
    // and out is (0.25, 1, 0.5).
    float m = in.x;
    if (in.y > m)
        m = in.y;
    if (in.z > m)
        m = in.z;
    if (m == 0.0f)
    {
        out = Vec3{1.0f, 1.0f, 1.0f};
        return 0.0f;
    }
    out = Vec3{in.x / m, in.y / m, in.z / m};
    return m;
}

static float LargerMagnitudeSq(float a, float b)
{
    // Taking the larger magnitude on each axis picks the box corner farthest from the origin.
    // Bounds (-16, -16, 0) to (16, 16, 72) give 256 + 256 + 5184 = 5696, or 512 in the 2D form.
    const float m = fabsf(a) > fabsf(b) ? fabsf(a) : fabsf(b);
    return m * m;
}

float RadiusSquaredFromBounds(const Vec3 &mins, const Vec3 &maxs)
{
    return LargerMagnitudeSq(mins.x, maxs.x) + LargerMagnitudeSq(mins.y, maxs.y) +
           LargerMagnitudeSq(mins.z, maxs.z);
}

float RadiusSquaredFromBounds2D(const Vec3 &mins, const Vec3 &maxs)
{
    return LargerMagnitudeSq(mins.x, maxs.x) + LargerMagnitudeSq(mins.y, maxs.y);
}

// ---------------------------------------------------------------------------
// Matrices
// ---------------------------------------------------------------------------

void MatrixMultiply(const Axis3 &a, const Axis3 &b, Axis3 &out)
{
    // Each element needs a row of a and a column of b, so writing straight into out would spoil an
    // input that shares its storage. The other matrix functions use a local result for the same
    // reason.
    Axis3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
    out = r;
}

void MatrixMultiply43(const Matrix43 &a, const Matrix43 &b, Matrix43 &out)
{
    Matrix43 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
    // The translation of a is rotated by b before b's own is added. Moving by (1, 0, 0), then
    // applying a yaw of 90 with translation (0, 0, 5), gives (0, 1, 5).
    for (int j = 0; j < 3; ++j)
        r[3][j] = a[3][0] * b[0][j] + a[3][1] * b[1][j] + a[3][2] * b[2][j] + b[3][j];
    out = r;
}

void MatrixMultiply44(const Matrix44 &a, const Matrix44 &b, Matrix44 &out)
{
    // Unlike the 4x3 product, nothing is assumed about the last column, so projections can be
    // multiplied too.
    Matrix44 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j] + a[i][3] * b[3][j];
    out = r;
}

void MatrixTranspose(const Axis3 &in, Axis3 &out)
{
    Axis3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[i][j] = in[j][i];
    out = r;
}

void MatrixTranspose44(const Matrix44 &in, Matrix44 &out)
{
    Matrix44 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r[i][j] = in[j][i];
    out = r;
}

void AxisCopy(const Axis3 &in, Axis3 &out)
{
    out = in;
}

void MatrixInverseOrthogonal43(const Matrix43 &in, Matrix43 &out)
{
    Matrix43 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[i][j] = in[j][i];
    // Undoing p * R + t gives p * R^T - t * R^T, and each component of t * R^T is t dotted with a
    // row of R. With any scale in the rows the transpose is no longer the inverse.
    for (int i = 0; i < 3; ++i)
        r[3][i] = -Vec3Dot(in[3], in[i]);
    out = r;
}

void MatrixInverse44(const Matrix44 &in, Matrix44 &out)
{
    // The input is copied in full because the final loop writes directly to out, which may be the
    // same matrix.
    float m[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            m[i * 4 + j] = in[i][j];

    // Adjugate (transposed cofactors); the layout-independent form works for
    // row-major storage because inverse and transpose commute.
    float inv[16];
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] +
             m[9] * m[7] * m[14] + m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] -
             m[8] * m[7] * m[14] - m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] +
             m[8] * m[7] * m[13] + m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] -
              m[8] * m[6] * m[13] - m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] -
             m[9] * m[3] * m[14] - m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] +
             m[8] * m[3] * m[14] + m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] -
             m[8] * m[3] * m[13] - m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] +
              m[8] * m[2] * m[13] + m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] +
             m[5] * m[3] * m[14] + m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] -
             m[4] * m[3] * m[14] - m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] +
              m[4] * m[3] * m[13] + m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] -
              m[4] * m[2] * m[13] - m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] -
             m[5] * m[3] * m[10] - m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] +
             m[4] * m[3] * m[10] + m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] -
              m[4] * m[3] * m[9] - m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] +
              m[4] * m[2] * m[9] + m[8] * m[1] * m[6] - m[8] * m[2] * m[5];

    // The determinant is expanded along the first row, reusing the cofactors already in inv[0],
    // inv[4], inv[8] and inv[12]. For a diagonal of 2, 4, 8, 1 it is 64, and inv[0] = 32 scales to
    // 0.5. A zero determinant makes invDet infinite.
    const float det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    const float invDet = 1.0f / det;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            out[i][j] = inv[i * 4 + j] * invDet;
}

void MatrixRotateVector44(Vec3 &out, const Matrix44 &m, const Vec3 &v)
{
    const Vec3 in = v;
    for (int j = 0; j < 3; ++j)
        out[j] = in.x * m[0][j] + in.y * m[1][j] + in.z * m[2][j];
}

void MatrixForViewer(const Vec3 &origin, const Axis3 &axis, Matrix44 &out)
{
    const Vec3 &forward = axis[0];
    const Vec3 &left = axis[1];
    const Vec3 &up = axis[2];
    Matrix44 r;
    // The view axes are the columns, so row i collects component i of right, up and forward. Row 3
    // is the negated origin measured along those axes. With the identity axis and origin (10, 0,
    // 0), the point (15, 0, 0) maps to (0, 0, 5).
    for (int i = 0; i < 3; ++i)
        r[i] = Vec4{-left[i], up[i], forward[i], 0.0f};
    r[3] = Vec4{Vec3Dot(left, origin), -Vec3Dot(up, origin), -Vec3Dot(forward, origin), 1.0f};
    out = r;
}

// ---------------------------------------------------------------------------
// Quaternions
// ---------------------------------------------------------------------------

// The rotation of q with the usual factor 2 replaced by s.
static void QuatToAxisScaled(const Quat &q, float s, Axis3 &axis)
{
    // Every term is a product of two components, so a factor of 2 / |q|^2 cancels the length of q.
    // With s = 2, (0, 0, 0.707, 0.707) gives the forward row (0, 1, 0), a yaw of 90.
    const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    axis[0] = Vec3{1.0f - s * (yy + zz), s * (xy + wz), s * (xz - wy)};
    axis[1] = Vec3{s * (xy - wz), 1.0f - s * (xx + zz), s * (yz + wx)};
    axis[2] = Vec3{s * (xz + wy), s * (yz - wx), 1.0f - s * (xx + yy)};
}

void UnitQuatToAxis(const Quat &q, Axis3 &axis)
{
    QuatToAxisScaled(q, 2.0f, axis);
}

void QuatToAxis(const Quat &q, Axis3 &axis)
{
    const float lenSq = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    // A null quaternion has no rotation; scale 0 yields the identity rather
    // than a matrix of NaNs.
    const float s = lenSq != 0.0f ? 2.0f / lenSq : 0.0f;
    QuatToAxisScaled(q, s, axis);
}

void BoneMatrix_ToAxis(Axis3 &axis, const BoneMatrix &bone)
{
    // The stored transWeight is used directly as the factor, so it must equal 2 / |quat|^2 for the
    // rows to form a rotation; that is 2 for a unit quat.
    QuatToAxisScaled(bone.quat, bone.transWeight, axis);
}

void AxisToQuat(const Axis3 &axis, Quat &q)
{
    const float m00 = axis[0][0], m01 = axis[0][1], m02 = axis[0][2];
    const float m10 = axis[1][0], m11 = axis[1][1], m12 = axis[1][2];
    const float m20 = axis[2][0], m21 = axis[2][1], m22 = axis[2][2];

    // Each candidate is the quaternion times four of its components; the
    // first with a large enough length is numerically safe to scale.
    const Quat candidates[4] = {
        {m12 - m21, m20 - m02, m01 - m10, 1.0f + m00 + m11 + m22},
        {m02 + m20, m12 + m21, 1.0f - m00 - m11 + m22, m01 - m10},
        {1.0f + m00 - m11 - m22, m01 + m10, m02 + m20, m12 - m21},
        {m01 + m10, 1.0f - m00 + m11 - m22, m12 + m21, m20 - m02},
    };
    int i = 0;
    float r = 0.0f;
    // The squared length r is 16 times the square of the multiplying component, so r >= 1 means
    // that component is at least 1/4 in size. A unit quaternion has one of at least 1/2, so a
    // proper rotation finds a match. The break at 3 keeps i a valid index. For a yaw of 180
    // candidate 0 is null, and candidate 1, (0, 0, 4, 0), gives (0, 0, 1, 0).
    for (i = 0; i < 4; ++i)
    {
        const Quat &c = candidates[i];
        r = c.x * c.x + c.y * c.y + c.z * c.z + c.w * c.w;
        if (r >= 1.0f || i == 3)
            break;
    }
    if (r == 0.0f)
    {
        // Only a degenerate axis gets here; give no rotation instead of NaNs.
        q = Quat{0.0f, 0.0f, 0.0f, 1.0f};
        return;
    }
    // Dividing by the candidate's own length gives a unit quaternion even when the axis is
    // slightly off orthonormal.
    const float s = 1.0f / sqrtf(r);
    const Quat &c = candidates[i];
    q = Quat{c.x * s, c.y * s, c.z * s, c.w * s};
}

void AnglesToQuat(const Vec3 &angles, Quat &q)
{
    Axis3 axis;
    AnglesToAxis(angles, axis);
    AxisToQuat(axis, q);
}

static float QuatDot(const Quat &a, const Quat &b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

void QuatLerp(Quat &out, const Quat &a, const Quat &b, float fraction)
{
    Quat to = b;
    // q and -q are the same rotation. A negative dot means b lies on the far side, and blending
    // towards -b takes the shorter way.
    if (QuatDot(a, b) < 0.0f)
        to = Quat{-b.x, -b.y, -b.z, -b.w};
    const Quat from = a;
    // The straight line cuts inside the unit sphere: halfway between two rotations 90 degrees
    // apart the length is about 0.92. Normalise the result before UnitQuatToAxis, or use
    // QuatToAxis.
    out = Quat{from.x + (to.x - from.x) * fraction, from.y + (to.y - from.y) * fraction,
               from.z + (to.z - from.z) * fraction, from.w + (to.w - from.w) * fraction};
}

void QuatSlerp(const Quat &a, const Quat &b, Quat &out, float fraction)
{
    Quat to = b;
    float d = QuatDot(a, b);
    if (d < 0.0f)
    {
        to = Quat{-b.x, -b.y, -b.z, -b.w};
        d = -d;
    }
    float wa, wb;
    if (d > 0.95f)
    {
        // Close enough for a straight blend; also avoids sin(theta) near 0.
        wa = 1.0f - fraction;
        wb = fraction;
    }
    else
    {
        // For unit inputs d is now between 0 and 0.95, so acosf is in its domain and st is at
        // least about 0.31. Identity to a yaw of 90 at fraction 0.5 has theta 45 degrees and both
        // weights 0.541, giving a yaw of 45.
        const float theta = acosf(d);
        const float st = sinf(theta);
        wa = sinf((1.0f - fraction) * theta) / st;
        wb = sinf(fraction * theta) / st;
    }
    const Quat from = a;
    out = Quat{wa * from.x + wb * to.x, wa * from.y + wb * to.y, wa * from.z + wb * to.z,
               wa * from.w + wb * to.w};
}
