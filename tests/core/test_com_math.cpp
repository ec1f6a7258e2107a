// Vectors, angles, matrices and quaternions: the conventions every other
// subsystem builds on.
#include <gtest/gtest.h>

#include <float.h>
#include <math.h>
#include <stdint.h>
#include <string.h>

#include <vector>

#include "core/core.h"

namespace
{

// This tolerance is absolute, not relative. Neighbouring floats near 360 are about 3e-5 apart, so
// at that size it accepts only equal values, and comparisons of degrees or of longer computations
// need a wider one.
const float kEps = 1e-5f;

::testing::AssertionResult Vec3Near(const Vec3 &actual, const Vec3 &expected, float eps = kEps)
{
    // The test is written as "not within eps" rather than "greater than eps" because every
    // comparison with a NaN is false: this way a NaN component fails instead of slipping through.
    for (int i = 0; i < 3; ++i)
        if (!(fabsf(actual[i] - expected[i]) <= eps))
            return ::testing::AssertionFailure()
                   << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") != (" << expected.x
                   << ", " << expected.y << ", " << expected.z << ")";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult AxisNear(const Axis3 &actual, const Axis3 &expected, float eps = kEps)
{
    // Stops at the first row that differs and adds its number to the message from Vec3Near, so a
    // failure shows both the row and its values.
    for (int r = 0; r < 3; ++r)
    {
        ::testing::AssertionResult res = Vec3Near(actual[r], expected[r], eps);
        if (!res)
            return res << " in row " << r;
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult QuatNear(const Quat &a, const Quat &b, float eps = kEps)
{
    // Compares component by component, so q and -q count as different although they are the same
    // rotation. A caller that does not care about the sign has to align it first.
    for (int i = 0; i < 4; ++i)
        if (!(fabsf(a[i] - b[i]) <= eps))
            return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ", " << a.w
                                                 << ") != (" << b.x << ", " << b.y << ", " << b.z << ", "
                                                 << b.w << ")";
    return ::testing::AssertionSuccess();
}

// Difference of two angles in degrees, ignoring whole turns.
float AngleDiff(float a, float b)
{
    // AngleDelta brings the difference into half a turn either way, so 359 against -1 gives 0. It
    // therefore says nothing about which range an angle lies in; tests that care check the range
    // separately.
    return fabsf(AngleDelta(a, b));
}

Axis3 Identity()
{
    return Axis3{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
}

// Angles covering all octants, away from the pitch poles.
const Vec3 kAngles[] = {
    {0, 0, 0},      {10, 20, 30},   {-45, 135, -60}, {80, -170, 170}, {-89, 359, 1},
    {33, 271, -91}, {5, 180, 179},  {-20, -90, 90},  {60, 45, -135},  {0, 0, 180},
};

} // namespace

TEST(ComMathAngles, AngleVectorsDirections)
{
    struct Case
    {
        // Angles are pitch, yaw and roll in degrees, in that order.
        Vec3 angles, forward, right, up;
    };
    // The sine and cosine of 45 degrees. In the last case a pitch of -45 looks up, and the yaw of
    // 180 turns the forward vector's horizontal part toward -x, giving (-h, 0, h).
    const float h = sqrtf(0.5f);
    const Case cases[] = {
        {{0, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
        {{0, 90, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}},  // yaw turns counter-clockwise
        {{90, 0, 0}, {0, 0, -1}, {0, -1, 0}, {1, 0, 0}}, // positive pitch looks down
        {{0, 0, 90}, {1, 0, 0}, {0, 0, -1}, {0, -1, 0}}, // roll lowers the right side
        {{-45, 180, 0}, {-h, 0, h}, {0, 1, 0}, {h, 0, h}},
    };
    for (const Case &c : cases)
    {
        Vec3 f, r, u;
        AngleVectors(c.angles, &f, &r, &u);
        EXPECT_TRUE(Vec3Near(f, c.forward)) << c.angles.x << " " << c.angles.y << " " << c.angles.z;
        EXPECT_TRUE(Vec3Near(r, c.right)) << c.angles.x << " " << c.angles.y << " " << c.angles.z;
        EXPECT_TRUE(Vec3Near(u, c.up)) << c.angles.x << " " << c.angles.y << " " << c.angles.z;
    }

    // Outputs passed as null are skipped, so a caller can ask for just the vectors it needs.
    Vec3 f;
    AngleVectors(Vec3{0, 90, 0}, &f, nullptr, nullptr);
    EXPECT_TRUE(Vec3Near(f, Vec3{0, 1, 0}));

    Vec3 yf, yr;
    YawVectors(90.0f, &yf, &yr);
    EXPECT_TRUE(Vec3Near(yf, Vec3{0, 1, 0}));
    EXPECT_TRUE(Vec3Near(yr, Vec3{1, 0, 0}));
    // At yaw 30 the right vector is (sin 30, -cos 30), which is (0.5, -0.866). An angle off the
    // quarter turns would show a swapped sine and cosine that 90 degrees could hide behind a zero.
    YawVectors(30.0f, nullptr, &yr);
    EXPECT_TRUE(Vec3Near(yr, Vec3{0.5f, -sqrtf(0.75f), 0}));
}

// The axis rows are forward, left and up, while AngleVectors gives right. The second row is
// therefore the negated right vector, and this is what makes forward x left equal up.
TEST(ComMathAngles, AnglesToAxisIsRightHandedForwardLeftUp)
{
    Axis3 axis;
    AnglesToAxis(Vec3{0, 90, 0}, axis);
    EXPECT_TRUE(Vec3Near(axis[0], Vec3{0, 1, 0}));
    EXPECT_TRUE(Vec3Near(axis[1], Vec3{-1, 0, 0}));
    EXPECT_TRUE(Vec3Near(axis[2], Vec3{0, 0, 1}));

    // Unit length and the cross product together pin down a proper rotation: the rows have no
    // scale, are perpendicular and are not mirrored.
    for (const Vec3 &a : kAngles)
    {
        AnglesToAxis(a, axis);
        Vec3 right;
        AngleVectors(a, nullptr, &right, nullptr);
        EXPECT_TRUE(Vec3Near(axis[1], Vec3Negate(right)));
        EXPECT_TRUE(Vec3Near(Vec3Cross(axis[0], axis[1]), axis[2]));
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(Vec3Length(axis[i]), 1.0f, kEps);
    }
}

TEST(ComMathAngles, VectorToAngles)
{
    struct Case
    {
        Vec3 v;
        // Two sets of expected values for the same direction: the first pair for the unsigned
        // form, the second for the signed one. Looking up is a negative pitch, so (1, 0, 1) is 315
        // in one and -45 in the other.
        float pitch, yaw;             // [0, 360)
        float pitchSigned, yawSigned; // [-90, 90], (-180, 180]
    };
    // Straight up and straight down have no heading, and their yaw is 0. The zero vector gives the
    // same answer as straight down, a pitch of 90, so callers cannot tell the two apart by the
    // angles.
    const Case cases[] = {
        {{1, 0, 0}, 0, 0, 0, 0},
        {{0, 1, 0}, 0, 90, 0, 90},
        {{-1, 0, 0}, 0, 180, 0, 180},
        {{-1, -0.0f, 0}, 0, 180, 0, 180}, // negative zero y stays at +180
        {{0, -1, 0}, 0, 270, 0, -90},
        {{1, 0, 1}, 315, 0, -45, 0},
        {{1, 1, -sqrtf(2.0f)}, 45, 45, 45, 45},
        {{0, 0, -1}, 90, 0, 90, 0},
        {{0, 0, 1}, 270, 0, -90, 0},
        {{0, 0, 0}, 90, 0, 90, 0},
    };
    for (const Case &c : cases)
    {
        Vec3 a;
        Vec3ToAngles(c.v, a);
        // Pitch is compared directly, so 315 and -45 do not pass for each other. Yaw goes through
        // AngleDiff, which ignores whole turns, and so needs the range checks that follow.
        EXPECT_NEAR(a.x, c.pitch, 1e-4f) << c.v.x << " " << c.v.y << " " << c.v.z;
        EXPECT_LT(AngleDiff(a.y, c.yaw), 1e-4f) << c.v.x << " " << c.v.y << " " << c.v.z;
        EXPECT_GE(a.y, 0.0f);
        EXPECT_LT(a.y, 360.0f);
        EXPECT_EQ(a.z, 0.0f);
        Vec3ToAnglesSigned(c.v, a);
        EXPECT_NEAR(a.x, c.pitchSigned, 1e-4f) << c.v.x << " " << c.v.y << " " << c.v.z;
        EXPECT_LT(AngleDiff(a.y, c.yawSigned), 1e-4f) << c.v.x << " " << c.v.y << " " << c.v.z;
        // The signed yaw excludes -180 and includes +180, so straight back has one answer only.
        // The row with a negative zero y tests this, since atan2 gives minus pi there.
        EXPECT_GT(a.y, -180.0f);
        EXPECT_LE(a.y, 180.0f);
    }

    // A tiny negative angle must not round up to a full turn.
    const float yaw = Vec2ToYaw(Vec2{1.0f, -1e-10f});
    // The angle is about -5.7e-9 degrees. Adding 360 to it in float gives exactly 360, because
    // floats just below 360 are about 3e-5 apart, and that value would fall outside the half-open
    // range.
    EXPECT_GE(yaw, 0.0f);
    EXPECT_LT(yaw, 360.0f);
    // The same edge for pitch: a direction rising very slightly has a tiny negative pitch.
    const float pitch = Vec3ToPitch(Vec3{1.0f, 0.0f, 1e-10f});
    EXPECT_GE(pitch, 0.0f);
    EXPECT_LT(pitch, 360.0f);
    EXPECT_EQ(Vec2ToYaw(Vec2{0, 0}), 0.0f);
    EXPECT_EQ(Vec2ToYawSigned(Vec2{0, 0}), 0.0f);
    // A negative zero y with a negative x must come out as +180, the included end of the signed
    // range, and not as -180.
    EXPECT_LE(Vec2ToYawSigned(Vec2{-1.0f, -0.0f}), 180.0f);
    EXPECT_GT(Vec2ToYawSigned(Vec2{-1.0f, -0.0f}), -180.0f);
}

TEST(ComMathAngles, AxisToAnglesRoundTrip)
{
    // The pitches in kAngles all lie strictly between -90 and 90. Beyond that range another set of
    // angles describes the same axes, and the conversion back could not be expected to return the
    // input.
    for (const Vec3 &a : kAngles)
    {
        Axis3 axis;
        AnglesToAxis(a, axis);

        Vec3 back;
        AxisToAngles(axis, back);
        EXPECT_GE(back.x, 0.0f);
        EXPECT_LT(back.x, 360.0f);
        EXPECT_GE(back.y, 0.0f);
        EXPECT_LT(back.y, 360.0f);
        Axis3 again;
        AnglesToAxis(back, again);
        // The rebuilt axes are compared as well as the angles, as they show whether the rotation
        // itself survived, whichever angles describe it.
        EXPECT_TRUE(AxisNear(again, axis, 1e-4f)) << a.x << " " << a.y << " " << a.z;
        // A pitch of -45 comes back as 315, hence the comparison without whole turns. The
        // tolerance is wider because at a pitch of -89 the forward vector's horizontal part is
        // only about 0.017 long, so a small rounding error in it becomes a much larger one in the
        // yaw.
        EXPECT_LT(AngleDiff(back.x, a.x), 1e-2f);
        EXPECT_LT(AngleDiff(back.y, a.y), 1e-2f);
        EXPECT_LT(AngleDiff(back.z, a.z), 1e-2f);

        AxisToSignedAngles(axis, back);
        EXPECT_GE(back.x, -90.0f);
        EXPECT_LE(back.x, 90.0f);
        EXPECT_GT(back.y, -180.0f);
        EXPECT_LE(back.y, 180.0f);
        // The signed form returns pitch in the same range as the input, so here it can be compared
        // directly.
        EXPECT_NEAR(back.x, a.x, 1e-2f);
        EXPECT_LT(AngleDiff(back.y, a.y), 1e-2f);
        EXPECT_LT(AngleDiff(back.z, a.z), 1e-2f);

        Matrix44 m{};
        for (int i = 0; i < 3; ++i)
            m[i] = Vec4{axis[i].x, axis[i].y, axis[i].z, 0.0f};
        // A translation that is not zero shows that only the upper three rows count for the
        // angles.
        m[3] = Vec4{7, 8, 9, 1};
        Vec3 fromMatrix;
        Matrix44ToAngles(m, fromMatrix);
        AxisToAngles(axis, back);
        EXPECT_TRUE(Vec3Near(fromMatrix, back));

        // The way through a quaternion must lead to the same angles as the way through the axes.
        // Only differences without whole turns are checked here, not a range.
        Quat q;
        AnglesToQuat(a, q);
        Vec3 fromQuat;
        QuatToAngles(q, fromQuat);
        EXPECT_LT(AngleDiff(fromQuat.x, a.x), 1e-2f);
        EXPECT_LT(AngleDiff(fromQuat.y, a.y), 1e-2f);
        EXPECT_LT(AngleDiff(fromQuat.z, a.z), 1e-2f);
    }
}

TEST(ComMathAngles, NormalizeAndSubtractRanges)
{
    struct Case
    {
        float in, norm360, norm180;
    };
    // Both ranges are half open: 360 becomes 0 in the first, and 180 becomes -180 in the second.
    // -725 plus three turns is 355, and plus two turns it is -5.
    const Case cases[] = {
        {-90, 270, -90}, {720, 0, 0},     {360, 0, 0},      {45, 45, 45},
        {190, 190, -170}, {180, 180, -180}, {-180, 180, -180}, {540, 180, -180},
        {-725, 355, -5},
    };
    for (const Case &c : cases)
    {
        EXPECT_NEAR(AngleNormalize360(c.in), c.norm360, 1e-4f) << c.in;
        EXPECT_NEAR(AngleNormalize180(c.in), c.norm180, 1e-4f) << c.in;
    }
    // Adding a whole turn to a value this small would round to exactly 360, which the range
    // excludes.
    const float tiny = AngleNormalize360(-1e-6f);
    EXPECT_GE(tiny, 0.0f);
    EXPECT_LT(tiny, 360.0f);

    Vec3 out;
    // Each component is subtracted and then wrapped by itself: 10 - 350 = -340 becomes 20, 350 -
    // 10 = 340 becomes -20, and 180 - 0 becomes -180, the included end.
    AnglesSubtract(Vec3{10, 350, 180}, Vec3{350, 10, 0}, out);
    EXPECT_TRUE(Vec3Near(out, Vec3{20, -20, -180}, 1e-4f));
    EXPECT_NEAR(AngleDelta(10, 350), 20.0f, 1e-4f);
    EXPECT_NEAR(AngleDelta(350, 10), -20.0f, 1e-4f);
}

// The inline forms against the plain ones, bit for bit: the angle
// normalisation against floorf's, the minimum and maximum against the C
// library's, over edge values and a sweep of bit patterns.
uint32_t FloatBits(float f)
{
    // Comparing bits tells 0 from -0, which compare equal as floats, and lets a NaN match itself.
    // memcpy reads them without breaking the aliasing rules.
    uint32_t u;
    memcpy(&u, &f, sizeof(u));
    return u;
}

float PlainAngleNormalize180(float angle)
{
    // The angle in turns, less the nearest whole number of turns: 190 is 0.528 turns, plus a half
    // is 1.028, whole is 1, and -0.472 turns is -170. The volatile variables force each step to be
    // rounded to float, so the compiler cannot keep extra precision or fuse steps and change the
    // last bit.
    volatile float a = angle * (1.0f / 360.0f);
    volatile float t = a + 0.5f;
    const float whole = floorf(t);
    return (a - whole) * 360.0f;
}

std::vector<float> EdgeAndSweepValues()
{
    // The order matters: the min/max test picks 0, -0 and NaN from this list by their index, 0, 1
    // and 29. New values belong at the end. From 8388608, which is 2 to the 23rd, a float has no
    // fraction bits left, so the values around it test where rounding to whole numbers stops
    // having an effect.
    std::vector<float> values = {0.0f, -0.0f, 180.0f, -180.0f, 179.99998f, -179.99998f, 180.00002f, -180.00002f,
                                 360.0f, -360.0f, 540.0f, -540.0f, 1e-30f, -1e-30f, 1e-45f, -1e-45f, 3.0e9f,
                                 -3.0e9f, 8388607.5f, -8388607.5f, 8388608.0f, -8388608.0f, 3.0198e9f, 1e30f,
                                 -1e30f, FLT_MAX, -FLT_MAX, INFINITY, -INFINITY, NAN, -NAN};
    // Just below half a turn, where the turns round up to the next whole one.
    values.push_back(nextafterf(180.0f, 0.0f));
    values.push_back(nextafterf(-180.0f, 0.0f));
    uint32_t x = 0x12345679u;
    for (int i = 0; i < 200000; ++i)
    {
        // A linear congruential step that relies on unsigned wrap-around. The fixed start value
        // gives the same sweep on each run, so a failure can be repeated.
        x = x * 1664525u + 1013904223u;
        float f;
        memcpy(&f, &x, sizeof(f));
        // Each step gives two values: the raw bits as a float, which reach all magnitudes
        // including infinities and NaNs, and the same number scaled to within about 2147 either
        // way, where ordinary angles lie.
        values.push_back(f);
        values.push_back((float)(int32_t)x * 1e-6f);
    }
    return values;
}

TEST(ComMathAngles, InlineFormsMatchThePlainOnesToTheBit)
{
    const std::vector<float> values = EdgeAndSweepValues();
    // Shared by both loops. The increment runs only on a mismatch, and only the first four are
    // reported in detail, so a broken function does not flood the log; the check at the end still
    // fails for any number of them.
    int wrong = 0;
    for (float v : values)
    {
        if (FloatBits(AngleNormalize180(v)) != FloatBits(PlainAngleNormalize180(v)) && ++wrong < 5)
            ADD_FAILURE() << "AngleNormalize180(" << v << ") " << AngleNormalize180(v) << " against "
                          << PlainAngleNormalize180(v);
    }
    // The float just below 180 is 0.49999997 turns, and adding a half rounds to exactly 1. A whole
    // turn is then taken off and the result is -180, not 179.99998; the inline form has to keep
    // this.
    EXPECT_EQ(FloatBits(AngleNormalize180(nextafterf(180.0f, 0.0f))), FloatBits(-180.0f));
    // The library's own routines, called through pointers so that the
    // compiler neither expands them nor swaps their operands; a NaN result
    // need only be a NaN (the library quiets a signalling one).
    float (*volatile libraryMin)(float, float) = fminf;
    float (*volatile libraryMax)(float, float) = fmaxf;
    // x != x is true only for a NaN. Numbers must match in every bit, so the sign of a zero result
    // counts too.
    auto same = [](float x, float y) { return FloatBits(x) == FloatBits(y) || (x != x && y != y); };
    for (size_t i = 0; i + 1 < values.size(); i += 7)
    {
        // Each seventh value is paired with its neighbour, with one from elsewhere in the list,
        // and with 0, -0 and NaN. The zeros and the NaN are where a plain comparison and the
        // library may choose differently.
        for (size_t j : {i + 1, (i * 31) % values.size(), (size_t)0, (size_t)1, (size_t)29})
        {
            const float a = values[i], b = values[j];
            if ((!same(FloatMin(a, b), libraryMin(a, b)) || !same(FloatMax(a, b), libraryMax(a, b))) && ++wrong < 5)
                ADD_FAILURE() << std::hex << "min/max of " << FloatBits(a) << " and " << FloatBits(b);
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST(ComMathAngles, LevelShortcutsGiveTheLibrarysAnswers)
{
    // A zero y against a positive x, from the smallest subnormal up to
    // infinity, and what surrounds it (negative and zero x, NaN).
    float (*volatile libraryAtan2)(float, float) = atan2f;
    // For a positive x, atan2 of a zero y is that same zero, sign included. For a negative x, or
    // for -0, it is plus or minus pi, so a shortcut that tests only y would be wrong there.
    std::vector<float> xs = {1e-45f, 1e-38f, 1.0f, 3.0e38f, FLT_MAX, INFINITY, 0.0f, -0.0f, -1.0f, -INFINITY, NAN};
    // Steps through the bit patterns of the positive finite floats, which covers all exponents
    // evenly, some 28 thousand values. The end, 0x7f800000, is infinity and is already in the
    // list.
    for (uint32_t bits = 0x00000001u; bits < 0x7f800000u; bits += 0x00012345u)
    {
        float x;
        memcpy(&x, &bits, sizeof(x));
        xs.push_back(x);
    }
    for (float x : xs)
    {
        for (float y : {0.0f, -0.0f, 1e-45f, -2.5f, NAN})
        {
            const float fast = Atan2Level(y, x), plain = libraryAtan2(y, x);
            EXPECT_TRUE(FloatBits(fast) == FloatBits(plain) || (fast != fast && plain != plain)) << y << " " << x;
        }
    }
    // A zero angle's sine and cosine, as the vectors take them.
    void (*volatile librarySinCos)(float, float *, float *) = sincosf;
    for (float a : {0.0f, -0.0f})
    {
        float s, c;
        librarySinCos(a, &s, &c);
        // The sine of a negative zero is a negative zero, so a shortcut that returned a plain 0
        // would differ by the sign bit.
        EXPECT_EQ(FloatBits(s), FloatBits(a));
        EXPECT_EQ(FloatBits(c), FloatBits(1.0f));
        Vec3 forward, right, up;
        AngleVectors(Vec3{a, a, a}, &forward, &right, &up);
        // Forward's z is the negated sine of the pitch, so a pitch of 0 must give -0 and a pitch
        // of -0 must give +0.
        EXPECT_EQ(FloatBits(forward.z), FloatBits(-a));
        EXPECT_EQ(FloatBits(up.z), FloatBits(1.0f));
    }
}

TEST(ComMathAngles, ForwardAloneMatchesTheFullVectors)
{
    // Roll turns the view about the forward vector and cannot change it. The last entry has a yaw
    // of more than a turn and a very large roll, as the angles need not be normalised.
    const Vec3 angles[] = {{10, 20, 30}, {-89, 270, 180}, {0, 0, 0}, {45.5f, -720.25f, 1e6f}};
    for (const Vec3 &a : angles)
    {
        Vec3 forward, full, right, up;
        AngleVectors(a, &forward, nullptr, nullptr);
        AngleVectors(a, &full, &right, &up);
        // No tolerance is given: leaving out the other two outputs must not change how forward is
        // calculated.
        EXPECT_TRUE(Vec3Compare(forward, full));
    }
}

TEST(ComMathAngles, PitchOnSlopeAndRotations)
{
    // A surface rising 30 degrees toward +x.
    const float s = sinf(30 * COM_DEG2RAD), c = cosf(30 * COM_DEG2RAD);
    // The ground rises toward +x, so its normal leans back toward -x.
    const Vec3 slope{-s, 0, c};
    EXPECT_NEAR(PitchForYawOnNormal(slope, 0), -30.0f, 1e-3f);   // uphill looks up
    EXPECT_NEAR(PitchForYawOnNormal(slope, 180), 30.0f, 1e-3f);  // downhill looks down
    EXPECT_NEAR(PitchForYawOnNormal(slope, 90), 0.0f, 1e-3f);    // across the slope
    // With a normal that has no z, the surface has no slope to follow along a yaw, and dividing by
    // z is not possible. The answer is then the fixed value 270, although the slopes above give
    // signed angles.
    EXPECT_EQ(PitchForYawOnNormal(Vec3{1, 0, 0}, 0), 270.0f);    // vertical surface

    Vec2 v{1, 0};
    Vec2RotateDegrees(90, v);
    EXPECT_NEAR(v.x, 0.0f, kEps);
    EXPECT_NEAR(v.y, 1.0f, kEps);

    struct Case
    {
        Vec3 dir, point;
        float degrees;
        Vec3 expected;
    };
    // Makes (k, k, k) a unit vector. A turn of 120 degrees about this diagonal moves x to y, y to
    // z and z to x.
    const float k = 1.0f / sqrtf(3.0f);
    // Turns are counter-clockwise seen against the direction vector, so reversing the vector
    // reverses the turn. In the last case the part along the axis, 5, stays and only the part
    // across it turns, which also shows that the point need not have unit length.
    const Case cases[] = {
        {{0, 0, 1}, {1, 0, 0}, 90, {0, 1, 0}},
        {{1, 0, 0}, {0, 1, 0}, 90, {0, 0, 1}},
        {{0, 1, 0}, {0, 0, 1}, 90, {1, 0, 0}},
        {{0, 0, -1}, {1, 0, 0}, 90, {0, -1, 0}},
        {{k, k, k}, {1, 0, 0}, 120, {0, 1, 0}},
        {{0, 0, 1}, {2, 0, 5}, 180, {-2, 0, 5}},
    };
    for (const Case &cs : cases)
    {
        Vec3 out;
        RotatePointAroundVector(out, cs.dir, cs.point, cs.degrees);
        EXPECT_TRUE(Vec3Near(out, cs.expected, 1e-5f));
    }
}

TEST(ComMathAngles, PerpendicularBasis)
{
    struct Case
    {
        Vec3 dir;
        // The returned index is that of the smallest component of dir, the first one on a tie: (1,
        // 0, 0) has two zeros and gives 1. That world axis is the one farthest from dir, so what
        // remains after removing its part along dir is long enough to normalise.
        int axis;
    };
    const Case cases[] = {
        {{0, 0, 1}, 0}, {{1, 0, 0}, 1}, {{0.6f, 0.8f, 0}, 2}, {{0.8f, 0.6f, 0}, 2},
        {{0, 0.6f, 0.8f}, 0}, {{0.48f, 0.6f, 0.64f}, 0}, {{0.6f, 0.48f, 0.64f}, 1},
    };
    for (const Case &c : cases)
    {
        Vec3 p, second;
        EXPECT_EQ(Vec3PerpendicularBasis(p, c.dir, second), c.axis);
        EXPECT_NEAR(Vec3Length(p), 1.0f, kEps);
        EXPECT_NEAR(Vec3Dot(p, c.dir), 0.0f, kEps);
        // The order of the cross product fixes the handedness: for dir +z the first vector is +x
        // and the second is -y.
        EXPECT_TRUE(Vec3Near(second, Vec3Cross(p, c.dir)));
        EXPECT_NEAR(Vec3Dot(second, c.dir), 0.0f, kEps);
    }
    Vec3 p, second;
    Vec3PerpendicularBasis(p, Vec3{0, 0, 1}, second);
    EXPECT_TRUE(Vec3Near(p, Vec3{1, 0, 0}));
    EXPECT_TRUE(Vec3Near(second, Vec3{0, -1, 0}));
}

TEST(ComMathVectors, NormaliseAndBounds)
{
    Vec3 v{3, 4, 0};
    EXPECT_FLOAT_EQ(Vec3Normalize(v), 5.0f);
    EXPECT_TRUE(Vec3Near(v, Vec3{0.6f, 0.8f, 0}));

    // A zero vector has no direction. It stays zero and the returned length is 0, so there is no
    // division by zero and a caller can test the result.
    Vec3 zero{0, 0, 0};
    EXPECT_EQ(Vec3Normalize(zero), 0.0f);
    EXPECT_TRUE(Vec3Compare(zero, Vec3{0, 0, 0}));

    // Starts with other values to show that the output is written even when the input has no
    // length.
    Vec3 out{9, 9, 9};
    EXPECT_EQ(Vec3NormalizeTo(Vec3{0, 0, 0}, out), 0.0f);
    EXPECT_TRUE(Vec3Compare(out, Vec3{0, 0, 0}));
    EXPECT_FLOAT_EQ(Vec3NormalizeTo(Vec3{0, -2, 0}, out), 2.0f);
    EXPECT_TRUE(Vec3Near(out, Vec3{0, -1, 0}));

    Vec2 v2{0, 0};
    EXPECT_EQ(Vec2Normalize(v2), 0.0f);
    EXPECT_EQ(v2.x, 0.0f);
    EXPECT_EQ(v2.y, 0.0f);
    Vec2 o2;
    EXPECT_FLOAT_EQ(Vec2NormalizeTo(Vec2{-5, 12}, o2), 13.0f);
    EXPECT_NEAR(o2.x, -5.0f / 13.0f, kEps);
    EXPECT_NEAR(o2.y, 12.0f / 13.0f, kEps);

    Quat q{0, 0, 0, 0};
    EXPECT_EQ(Vec4Normalize(q), 0.0f);
    EXPECT_TRUE(QuatNear(q, Quat{0, 0, 0, 0}, 0));
    Vec4 v4{2, 0, 0, 0};
    EXPECT_FLOAT_EQ(Vec4Normalize(v4), 2.0f);
    EXPECT_EQ(v4.x, 1.0f);

    Vec3 colour;
    // Scales by the largest component, not by the length, and returns that component: (2, 1, 0.5)
    // becomes (1, 0.5, 0.25). When the largest is 0 the colour becomes white and the result is 0.
    EXPECT_FLOAT_EQ(ColorNormalize(Vec3{2, 1, 0.5f}, colour), 2.0f);
    EXPECT_TRUE(Vec3Near(colour, Vec3{1, 0.5f, 0.25f}));
    EXPECT_EQ(ColorNormalize(Vec3{0, 0, 0}, colour), 0.0f);
    EXPECT_TRUE(Vec3Compare(colour, Vec3{1, 1, 1}));
    EXPECT_EQ(ColorNormalize(Vec3{-1, 0, -2}, colour), 0.0f); // largest component is 0
    EXPECT_TRUE(Vec3Compare(colour, Vec3{1, 1, 1}));

    // Takes the larger magnitude of the two bounds on each axis: 3, 4 and 1, so 9 + 16 + 1 = 26.
    // The 2D form leaves out z and gives 25.
    EXPECT_FLOAT_EQ(RadiusSquaredFromBounds(Vec3{-3, 1, -1}, Vec3{2, -4, 0.5f}), 26.0f);
    EXPECT_FLOAT_EQ(RadiusSquaredFromBounds2D(Vec3{-3, 1, -1}, Vec3{2, -4, 0.5f}), 25.0f);
}

TEST(ComMathMatrices, RowVectorConventions)
{
    // out = a x b for row vectors: a point goes through a first.
    const Axis3 a{{{1, 2, 0}, {0, 1, 0}, {0, 0, 1}}};
    const Axis3 b{{{1, 0, 0}, {3, 1, 0}, {0, 0, 2}}};
    Axis3 ab;
    MatrixMultiply(a, b, ab);
    // The first row is 1 times b's first row plus 2 times its second: (1, 0, 0) + (6, 2, 0) = (7,
    // 2, 0). Neither matrix is symmetric, so a swapped order or a transposed result would show.
    EXPECT_TRUE(AxisNear(ab, Axis3{{{7, 2, 0}, {3, 1, 0}, {0, 0, 2}}}));
    const Vec3 p{1, 2, 3};
    EXPECT_TRUE(Vec3Near(MatrixTransformVector(p, ab), MatrixTransformVector(MatrixTransformVector(p, a), b)));
    Axis3 aliased = a; // the output may be one of the inputs
    MatrixMultiply(aliased, b, aliased);
    EXPECT_TRUE(AxisNear(aliased, Axis3{{{7, 2, 0}, {3, 1, 0}, {0, 0, 2}}}));

    Axis3 t;
    MatrixTranspose(ab, t);
    EXPECT_TRUE(AxisNear(t, Axis3{{{7, 3, 0}, {2, 1, 0}, {0, 0, 2}}}));
    Axis3 copy;
    AxisCopy(ab, copy);
    EXPECT_TRUE(AxisNear(copy, ab, 0));

    // Rotation rows, then the translation in the last row.
    Matrix43 turn;
    Axis3 yaw90;
    AnglesToAxis(Vec3{0, 90, 0}, yaw90);
    for (int i = 0; i < 3; ++i)
        turn[i] = yaw90[i];
    turn[3] = Vec3{1, 2, 3};
    Matrix43 shift{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {10, 0, 0}}};
    // The turn takes (1, 0, 0) to (0, 1, 0), and the translation is added after it, giving (1, 3,
    // 3).
    EXPECT_TRUE(Vec3Near(MatrixTransformVector43(Vec3{1, 0, 0}, turn), Vec3{1, 3, 3}));

    Matrix43 turnThenShift, shiftThenTurn;
    MatrixMultiply43(turn, shift, turnThenShift);
    MatrixMultiply43(shift, turn, shiftThenTurn);
    // The two orders differ: shifting last adds 10 to x, giving (11, 3, 3), while shifting first
    // gives (11, 0, 0), which turns to (0, 11, 0) and ends at (1, 13, 3).
    EXPECT_TRUE(Vec3Near(MatrixTransformVector43(Vec3{1, 0, 0}, turnThenShift), Vec3{11, 3, 3}));
    EXPECT_TRUE(Vec3Near(MatrixTransformVector43(Vec3{1, 0, 0}, shiftThenTurn), Vec3{1, 13, 3}));

    Matrix43 inv, product;
    // This inverse is for a rotation with a translation. The sheared and scaled matrices a and b
    // above do not have unit, perpendicular rows and would not suit it.
    MatrixInverseOrthogonal43(turnThenShift, inv);
    MatrixMultiply43(turnThenShift, inv, product);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(Vec3Near(product[i], Identity()[i]));
    EXPECT_TRUE(Vec3Near(product[3], Vec3{0, 0, 0}));
    EXPECT_TRUE(Vec3Near(MatrixTransformVector43(Vec3{11, 3, 3}, inv), Vec3{1, 0, 0}));
}

TEST(ComMathMatrices, FourByFour)
{
    const Matrix44 m{{{2, 0, 0, 0}, {0, 3, 0, 0}, {1, 0, 1, 0}, {5, 6, 7, 1}}};
    Matrix44 inv, product;
    MatrixInverse44(m, inv);
    MatrixMultiply44(m, inv, product);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(product[i][j], i == j ? 1.0f : 0.0f, 1e-5f) << i << "," << j;
    // Checked from both sides, as a wrong inverse could be caught by one product and not stand out
    // in the other.
    MatrixMultiply44(inv, m, product);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(product[i][j], i == j ? 1.0f : 0.0f, 1e-5f) << i << "," << j;

    // The last column is not (0, 0, 0, 1), so the inverse cannot get by with treating the matrix
    // as a rotation and scale plus a translation.
    const Matrix44 general{{{1, 2, 3, 4}, {0, 1, 4, 2}, {5, 6, 0, 1}, {2, 0, 1, 3}}};
    MatrixInverse44(general, inv);
    MatrixMultiply44(general, inv, product);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(product[i][j], i == j ? 1.0f : 0.0f, 1e-5f) << i << "," << j;

    Matrix44 t;
    MatrixTranspose44(general, t);
    EXPECT_EQ(t[0][3], 2.0f);
    EXPECT_EQ(t[3][0], 4.0f);
    EXPECT_EQ(t[1][2], 6.0f);

    // Rotation only: the translation row is ignored.
    Vec3 r;
    MatrixRotateVector44(r, m, Vec3{1, 1, 1});
    // The x is 2 + 0 + 1 = 3. With the translation row added the result would have been (8, 9, 8).
    EXPECT_TRUE(Vec3Near(r, Vec3{3, 3, 1}));
}

TEST(ComMathMatrices, ViewerMatrixMapsToRightUpForward)
{
    struct Case
    {
        Vec3 origin, angles, point, view; // view: x right, y up, z forward
    };
    // In the first case the point is (10, 5, 3) from the viewer. Right is -y, so view x is -5, up
    // gives 3 and forward gives 10.
    const Case cases[] = {
        {{10, 0, 0}, {0, 0, 0}, {20, 5, 3}, {-5, 3, 10}},
        {{0, 0, 0}, {0, 90, 0}, {1, 10, 2}, {1, 2, 10}},
        {{0, 0, 50}, {90, 0, 0}, {4, 3, 0}, {-3, 4, 50}},
    };
    for (const Case &c : cases)
    {
        Axis3 axis;
        AnglesToAxis(c.angles, axis);
        Matrix44 m;
        MatrixForViewer(c.origin, axis, m);
        float out[4];
        const float in[4] = {c.point.x, c.point.y, c.point.z, 1.0f};
        // The product is written out for a row vector, with the translation in row 3, so the test
        // does not depend on another function's convention. A w of exactly 1 shows that the matrix
        // has no perspective part.
        for (int j = 0; j < 4; ++j)
            out[j] = in[0] * m[0][j] + in[1] * m[1][j] + in[2] * m[2][j] + in[3] * m[3][j];
        EXPECT_TRUE(Vec3Near(Vec3{out[0], out[1], out[2]}, c.view, 1e-4f));
        EXPECT_EQ(out[3], 1.0f);
    }
}

TEST(ComMathQuats, QuatAxisConventions)
{
    struct Case
    {
        Vec3 rotationAxis;
        float degrees;
        Vec3 angles;
    };
    const Case cases[] = {
        {{0, 0, 1}, 90, {0, 90, 0}},  // yaw about up
        {{0, 1, 0}, 30, {30, 0, 0}},  // positive pitch about left looks down
        {{1, 0, 0}, 40, {0, 0, 40}},  // roll about forward
        {{0, 0, 1}, 180, {0, 180, 0}},
        {{1, 0, 0}, 180, {0, 0, 180}},
        {{0, 1, 0}, 180, {180, 0, 0}},
    };
    for (const Case &c : cases)
    {
        // A quaternion holds the sine and cosine of half the angle, so a half turn has a w of
        // about 0.
        const float half = c.degrees * 0.5f * COM_DEG2RAD;
        const Quat q{c.rotationAxis.x * sinf(half), c.rotationAxis.y * sinf(half),
                     c.rotationAxis.z * sinf(half), cosf(half)};
        Axis3 fromQuat, fromAngles;
        UnitQuatToAxis(q, fromQuat);
        AnglesToAxis(c.angles, fromAngles);
        EXPECT_TRUE(AxisNear(fromQuat, fromAngles)) << c.degrees;

        // Back to a quaternion; q and -q are the same rotation. The half
        // turns exercise the candidates that do not rely on w.
        Quat back;
        AxisToQuat(fromAngles, back);
        // A negative dot product means that the result is the opposite quaternion for the same
        // rotation, so it is flipped before the comparison by component.
        const float sign = back.x * q.x + back.y * q.y + back.z * q.z + back.w * q.w < 0 ? -1.0f : 1.0f;
        EXPECT_TRUE(QuatNear(Quat{back.x * sign, back.y * sign, back.z * sign, back.w * sign}, q)) << c.degrees;
    }

    Quat q;
    AxisToQuat(Identity(), q);
    EXPECT_TRUE(QuatNear(q, Quat{0, 0, 0, 1}, 0));

    for (const Vec3 &a : kAngles)
    {
        AnglesToQuat(a, q);
        EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-5f);
        Axis3 axis, expected;
        UnitQuatToAxis(q, axis);
        AnglesToAxis(a, expected);
        EXPECT_TRUE(AxisNear(axis, expected, 1e-5f));

        // Any length gives the same rotation through QuatToAxis and a bone's
        // stored scale.
        const Quat big{q.x * 3, q.y * 3, q.z * 3, q.w * 3};
        QuatToAxis(big, axis);
        EXPECT_TRUE(AxisNear(axis, expected, 1e-5f));
        // The stored scale is 2 divided by the squared length. At three times unit length that is
        // 2/9, and it cancels the length in the conversion.
        BoneMatrix bone{big, Vec3{1, 2, 3}, 2.0f / 9.0f};
        BoneMatrix_ToAxis(axis, bone);
        EXPECT_TRUE(AxisNear(axis, expected, 1e-5f));
    }

    Axis3 axis;
    // A zero quaternion has no rotation and no length to divide by; it gives the exact identity
    // rather than NaNs.
    QuatToAxis(Quat{0, 0, 0, 0}, axis);
    EXPECT_TRUE(AxisNear(axis, Identity(), 0));
}

TEST(ComMathQuats, LerpAndSlerp)
{
    const Quat identity{0, 0, 0, 1};
    // Halfway through a 90 degree turn is 45 degrees, and a quaternion takes half of that again,
    // so these are the sine and cosine of 22.5 degrees.
    const float s45 = sinf(45 * 0.5f * COM_DEG2RAD), c45 = cosf(45 * 0.5f * COM_DEG2RAD);
    const Quat yaw90{0, 0, sqrtf(0.5f), sqrtf(0.5f)};
    // The same rotation as yaw90 with all signs reversed, so its dot product with the identity is
    // negative.
    const Quat yaw90Neg{0, 0, -sqrtf(0.5f), -sqrtf(0.5f)};

    Quat out;
    QuatSlerp(identity, yaw90, out, 0);
    EXPECT_TRUE(QuatNear(out, identity));
    QuatSlerp(identity, yaw90, out, 1);
    EXPECT_TRUE(QuatNear(out, yaw90));
    QuatSlerp(identity, yaw90, out, 0.5f);
    EXPECT_TRUE(QuatNear(out, Quat{0, 0, s45, c45}));
    // Pointing apart: the shorter way, so the end is -b.
    QuatSlerp(identity, yaw90Neg, out, 1);
    EXPECT_TRUE(QuatNear(out, yaw90));
    QuatSlerp(identity, yaw90Neg, out, 0.5f);
    EXPECT_TRUE(QuatNear(out, Quat{0, 0, s45, c45}));

    // Nearly equal quaternions blend linearly.
    const Quat near{0, 0, 0.1f, sqrtf(1 - 0.01f)};
    QuatSlerp(identity, near, out, 0.25f);
    // The blend is not normalised again: z is a quarter of 0.1. A true slerp would give a w of
    // about 0.9997 where this gives 0.9987, so the tolerance tells the two ways apart.
    EXPECT_TRUE(QuatNear(out, Quat{0, 0, 0.025f, 0.75f + 0.25f * near.w}));

    QuatLerp(out, identity, yaw90, 0.5f);
    // QuatLerp leaves the result shorter than unit length, about 0.92 here, so it has to go
    // through a conversion that accepts any length, such as QuatToAxis.
    EXPECT_TRUE(QuatNear(out, Quat{0, 0, 0.5f * sqrtf(0.5f), 0.5f + 0.5f * sqrtf(0.5f)}));
    QuatLerp(out, identity, yaw90Neg, 0.5f);
    EXPECT_TRUE(QuatNear(out, Quat{0, 0, 0.5f * sqrtf(0.5f), 0.5f + 0.5f * sqrtf(0.5f)}));
    // A plain average of these two would be the zero quaternion. Reversing the second one first
    // makes them equal, and the result is the identity.
    QuatLerp(out, identity, Quat{0, 0, 0, -1}, 0.5f);
    EXPECT_TRUE(QuatNear(out, identity));
}
