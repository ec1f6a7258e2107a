// The stateless number builtins: random numbers from the game's generator,
// scalar maths in degrees, and vector and angle maths.
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include "core/core.h"
#include "game/g_local.h"
#include "game/scr/g_scr_core.h"

namespace
{
// Implements script builtins that read their parameters by index from the server script instance,
// compute, and push one result back. Small wrappers carry the parameter and error traffic, which
// leaves the builtin bodies mostly arithmetic. Two separate generator states live here, each
// stepped by Com_NextRandomState, and the random builtins draw from g_randomSeed alone. The other
// builtins keep nothing between calls.
const int kInst = SCRIPTINSTANCE_SERVER;
const float kDegToRad = 0.017453292f;
const float kRadToDeg = 57.295776f;

uint32_t g_randomSeed = 0x89abcdef;
uint32_t g_cRandomSeed = 1;

// Marked noreturn so that a failed check needs no return or else after it: the code that follows
// may take the checked value as good.
[[noreturn]] void Error(const char *message)
{
    Scr_Error(kInst, message, false);
    abort();   // Scr_Error leaves the builtin
}

[[noreturn]] void ParamError(unsigned index, const char *message)
{
    Scr_ParamError(index, kInst, message);
    abort();
}

float FloatParam(unsigned index)
{
    return Scr_GetFloat(kInst, index);
}

Vec3 VectorParam(unsigned index)
{
    Vec3 v;
    Scr_GetVector(kInst, index, &v.x);
    return v;
}

void PushVector(const Vec3 &v)
{
    Scr_AddVector(kInst, v.x, v.y, v.z);
}

Vec3 Sub(const Vec3 &a, const Vec3 &b)
{
    return Vec3{a.x - b.x, a.y - b.y, a.z - b.z};
}

Vec3 MulAdd(const Vec3 &a, float s, const Vec3 &b)
{
    return Vec3{a.x + s * b.x, a.y + s * b.y, a.z + s * b.z};
}

float Dot(const Vec3 &a, const Vec3 &b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// x brought into 0..360 by whole turns, the step both clamps share.
float AngleTurnFraction(float angle)
{
    // floorf rounds towards minus infinity, so negative angles wrap upwards: -90 gives -0.25
    // turns, less -1 is 0.75, hence 270.
    const float turns = angle / 360.0f;
    return (turns - floorf(turns)) * 360.0f;
}
} // namespace

void G_SetRandomSeed(uint32_t seed)
{
    g_randomSeed = seed;
}

uint32_t G_GetRandomSeed()
{
    return g_randomSeed;
}

// Steps the state first, then returns its top 15 bits, 0 .. 32767. The random builtins scale by
// 32768 on the strength of that bound.
int G_RandomDraw()
{
    g_randomSeed = Com_NextRandomState(g_randomSeed);
    return (int)((g_randomSeed >> 17) & 0x7fff);
}

void G_SetCRandomSeed(uint32_t seed)
{
    g_cRandomSeed = seed;
}

// Takes bits 16 .. 30 of its own state, so a draw here leaves the sequence of G_RandomDraw
// undisturbed.
int G_CRandom()
{
    g_cRandomSeed = Com_NextRandomState(g_cRandomSeed);
    return (int)((g_cRandomSeed >> 16) & 0x7fff);
}

// The result lies above -180 and up to 180: 270 becomes -90, while exactly 180 stays 180.
float G_AngleClamp180(float angle)
{
    float x = AngleTurnFraction(angle);
    if (x > 180.0f)
        x -= 360.0f;
    return x;
}

// Folds where G_AngleClamp180 shifts: 270 gives 90, the size of the turn without its direction.
float G_AbsAngleClamp180(float angle)
{
    float x = AngleTurnFraction(angle);
    if (x > 180.0f)
        x = 360.0f - x;
    return x;
}

// ---------------------------------------------------------------------------
// Random numbers.

void GScr_RandomInt()
{
    const int n = Scr_GetInt(kInst, 0);
    if (n < 1)
    {
        Com_Printf(CON_CHANNEL_PARSERSCRIPT, "RandomInt parm: %d  ", n);
        Error("RandomInt parm must be positive integer.\n");
    }
    // The 64-bit product cannot overflow, and the draw's bound keeps the result below n: n = 10
    // with a draw of 16384 gives 163840 >> 15 = 5.
    Scr_AddInt(kInst, (int)(((int64_t)n * G_RandomDraw()) >> 15));
}

void GScr_RandomFloat()
{
    const float x = FloatParam(0);
    // The factor runs from 0 to just under 1. There is no sign check, so a negative parameter
    // gives a result between itself and zero.
    Scr_AddFloat(kInst, (float)G_RandomDraw() * x / 32768.0f);
}

void GScr_RandomIntRange()
{
    const int a = Scr_GetInt(kInst, 0);
    const int b = Scr_GetInt(kInst, 1);
    if (a >= b)
    {
        Com_Printf(CON_CHANNEL_PARSERSCRIPT, "RandomIntRange parms: %d %d ", a, b);
        Error("RandomIntRange's second parameter must be greater than the first.\n");
    }
    // The upper bound is left out: a = 5, b = 8 and the top draw 32767 give (3 * 32767) >> 15 = 2,
    // so 7. Widening b first forms the difference and the product in 64 bits.
    Scr_AddInt(kInst, a + (int)((((int64_t)b - a) * G_RandomDraw()) >> 15));
}

void GScr_RandomFloatRange()
{
    const float a = FloatParam(0);
    const float b = FloatParam(1);
    if (a >= b)
        Error("Scr_RandomFloatRange's second parameter must be greater than the first.\n");
    // With a = 2, b = 6 and a draw of 8192 this is 2 + 8192 * 4 / 32768 = 3.
    Scr_AddFloat(kInst, a + (float)G_RandomDraw() * (b - a) / 32768.0f);
}

// ---------------------------------------------------------------------------
// Scalar maths.

void GScr_Sin()
{
    Scr_AddFloat(kInst, sinf(FloatParam(0) * kDegToRad));
}

void GScr_Cos()
{
    Scr_AddFloat(kInst, cosf(FloatParam(0) * kDegToRad));
}

void GScr_Tan()
{
    // The tangent is formed as sine over cosine so that a zero divisor can be caught before the
    // division.
    const float radians = FloatParam(0) * kDegToRad;
    const float c = cosf(radians);
    if (c == 0.0f)
        Error("divide by 0");
    Scr_AddFloat(kInst, sinf(radians) / c);
}

// Arc sine and arc cosine exist only for -1 .. 1. A number outside ends in a script error that
// quotes it, instead of a NaN reaching the script.
static float UnitParam()
{
    const float x = FloatParam(0);
    if (x < -1.0f || x > 1.0f)
    {
        char message[64];
        snprintf(message, sizeof(message), "%g out of range", (double)x);
        Error(message);
    }
    return x;
}

void GScr_Asin()
{
    Scr_AddFloat(kInst, asinf(UnitParam()) * kRadToDeg);
}

void GScr_Acos()
{
    Scr_AddFloat(kInst, acosf(UnitParam()) * kRadToDeg);
}

void GScr_Atan()
{
    Scr_AddFloat(kInst, atanf(FloatParam(0)) * kRadToDeg);
}

// A float passes through GScr_IntRangeFloat before the cast, since C++ leaves the conversion of a
// float outside int's range undefined. Text goes through atoi: "12abc" gives 12 and text without a
// leading number gives 0.
void GScr_Int()
{
    switch (Scr_GetType(kInst, 0))
    {
    case SCR_TYPE_INT:
        Scr_AddInt(kInst, Scr_GetInt(kInst, 0));
        return;
    case SCR_TYPE_FLOAT:
        Scr_AddInt(kInst, (int)GScr_IntRangeFloat(0, FloatParam(0), 1.0f, "value"));
        return;
    case SCR_TYPE_STRING:
        Scr_AddInt(kInst, atoi(Scr_GetString(kInst, 0)));
        return;
    default:
        char message[64];
        snprintf(message, sizeof(message), "cannot cast %s to int", Scr_GetTypeNameOfParam(kInst));
        ParamError(0, message);
    }
}

void GScr_Abs()
{
    Scr_AddFloat(kInst, fabsf(FloatParam(0)));
}

void GScr_Min()
{
    const float a = FloatParam(0);
    const float b = FloatParam(1);
    // Equal values return a. A NaN on either side makes the comparison false, which returns a as
    // well; GScr_Max behaves alike.
    Scr_AddFloat(kInst, b < a ? b : a);
}

void GScr_Max()
{
    const float a = FloatParam(0);
    const float b = FloatParam(1);
    Scr_AddFloat(kInst, b > a ? b : a);
}

void GScr_Floor()
{
    Scr_AddFloat(kInst, floorf(FloatParam(0)));
}

void GScr_Ceil()
{
    Scr_AddFloat(kInst, ceilf(FloatParam(0)));
}

void GScr_Sqrt()
{
    Scr_AddFloat(kInst, sqrtf(FloatParam(0)));
}

// ---------------------------------------------------------------------------
// Vectors and angles.

void GScr_VectorFromLineToPoint()
{
    const Vec3 a = VectorParam(0);
    const Vec3 b = VectorParam(1);
    const Vec3 p = VectorParam(2);
    // Two equal points give no direction, and Dot(d, d) would then be a zero divisor below.
    if (Vec3Compare(a, b))
        ParamError(0, "The two points on the line must be different from each other");
    const Vec3 d = Sub(b, a);
    const Vec3 v = Sub(p, a);
    // Takes from v its part along d, which leaves the perpendicular from the line to p. For a =
    // (0,0,0), b = (2,0,0), p = (1,3,0) the factor is -2/4, and the result is (0,3,0).
    PushVector(MulAdd(v, -Dot(v, d) / Dot(d, d), d));
}

void GScr_PointOnSegmentNearestToPoint()
{
    const Vec3 a = VectorParam(0);
    const Vec3 b = VectorParam(1);
    const Vec3 p = VectorParam(2);
    if (Vec3Compare(a, b))
        ParamError(0, "Line segment must not have zero length");
    const Vec3 d = Sub(b, a);
    // t is the place of p's projection along the segment, 0 at a and 1 at b. Beyond either end the
    // nearest point is that end, so t = 1.5 yields b.
    const float t = Dot(Sub(p, a), d) / Dot(d, d);
    if (t < 0.0f)
        PushVector(a);
    else if (t > 1.0f)
        PushVector(b);
    else
        PushVector(MulAdd(a, t, d));
}

void GScr_Distance()
{
    const Vec3 d = Sub(VectorParam(0), VectorParam(1));
    Scr_AddFloat(kInst, sqrtf(Dot(d, d)));
}

void GScr_Distance2D()
{
    const Vec3 d = Sub(VectorParam(0), VectorParam(1));
    Scr_AddFloat(kInst, sqrtf(d.x * d.x + d.y * d.y));
}

void GScr_DistanceSquared()
{
    const Vec3 d = Sub(VectorParam(0), VectorParam(1));
    Scr_AddFloat(kInst, Dot(d, d));
}

void GScr_Length()
{
    const Vec3 v = VectorParam(0);
    Scr_AddFloat(kInst, sqrtf(Dot(v, v)));
}

void GScr_LengthSquared()
{
    const Vec3 v = VectorParam(0);
    Scr_AddFloat(kInst, Dot(v, v));
}

void GScr_Closer()
{
    const Vec3 ref = VectorParam(0);
    const Vec3 da = Sub(VectorParam(1), ref);
    const Vec3 db = Sub(VectorParam(2), ref);
    // Squared lengths sort in the same order as lengths, which saves two square roots. A tie gives
    // 0 because the comparison is strict.
    Scr_AddInt(kInst, Dot(da, da) < Dot(db, db) ? 1 : 0);
}

void GScr_VectorDot()
{
    Scr_AddFloat(kInst, Dot(VectorParam(0), VectorParam(1)));
}

void GScr_VectorCross()
{
    const Vec3 a = VectorParam(0);
    const Vec3 b = VectorParam(1);
    PushVector(Vec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x});
}

void GScr_VectorNormalize()
{
    if (Scr_GetNumParam(kInst) != 1)
        Error("wrong number of arguments to vectornormalize!");
    Vec3 out;
    Vec3NormalizeTo(VectorParam(0), out);
    PushVector(out);
}

void GScr_VectorToAngles()
{
    if (Scr_GetNumParam(kInst) != 1)
        Error("wrong number of arguments to vectortoangle!");
    Vec3 angles;
    Vec3ToAngles(VectorParam(0), angles);
    PushVector(angles);
}

void GScr_VectorLerp()
{
    if (Scr_GetNumParam(kInst) != 3)
        Error("wrong number of arguments to vectorlerp");
    const Vec3 a = VectorParam(0);
    const Vec3 b = VectorParam(1);
    // The fraction is not clamped: 0.5 gives the midpoint, and 2 carries on past b by the same
    // distance again.
    PushVector(MulAdd(a, FloatParam(2), Sub(b, a)));
}

void GScr_AnglesToUp()
{
    if (Scr_GetNumParam(kInst) != 1)
        Error("wrong number of arguments to anglestoup!");
    Vec3 up;
    // The outputs come in the order forward, right, up, with null for those not wanted.
    AngleVectors(VectorParam(0), nullptr, nullptr, &up);
    PushVector(up);
}

void GScr_AnglesToRight()
{
    Vec3 right;
    AngleVectors(VectorParam(0), nullptr, &right, nullptr);
    PushVector(right);
}

void GScr_AnglesToForward()
{
    Vec3 forward;
    AngleVectors(VectorParam(0), &forward, nullptr, nullptr);
    PushVector(forward);
}

void GScr_CombineAngles()
{
    Axis3 axisA, axisB, combined;
    AnglesToAxis(VectorParam(0), axisA);
    AnglesToAxis(VectorParam(1), axisB);
    // Matrix products do not commute, so swapping the operands changes the result. The rotations
    // are combined as matrices because adding the angles component by component does not in
    // general give the combined rotation.
    MatrixMultiply(axisB, axisA, combined);
    Vec3 angles;
    AxisToAngles(combined, angles);
    PushVector(angles);
}

void GScr_AngleClamp180()
{
    Scr_AddFloat(kInst, G_AngleClamp180(FloatParam(0)));
}

void GScr_AbsAngleClamp180()
{
    Scr_AddFloat(kInst, G_AbsAngleClamp180(FloatParam(0)));
}
