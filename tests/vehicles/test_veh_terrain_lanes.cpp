// The terrain conform's and the path's lane arithmetic against the plain
// code it stands for, bit for bit: the wheels' points, segments and box (4
// and 6 wheels), the tilt tracks with their clamp, the path's angle tracks
// at their three rates, and the angular velocities, over seeded poses and
// the values where the plain code branches (whole turns apart, the track's
// arrival, the clamp, signed zeros, NaN and infinities).
#include <gtest/gtest.h>

#include <float.h>
#include <math.h>
#include <stdint.h>
#include <string.h>

#include <random>

#include "core/core.h"
#include "tests/support/test_random.h"
#include "vehicles/veh_ground_local.h"

namespace
{
// The bits, any NaN counting as one: where two NaN operands meet, which of
// them an instruction passes on is the compiler's choice of operand order,
// in the plain code as much as in the lanes.
uint32_t Bits(float f)
{
    if (f != f)
        return 0x7fc00000u;
    uint32_t u;
    memcpy(&u, &f, sizeof(u));
    return u;
}

bool SameBits(const Vec3 &a, const Vec3 &b)
{
    return Bits(a.x) == Bits(b.x) && Bits(a.y) == Bits(b.y) && Bits(a.z) == Bits(b.z);
}

// The plain code, one wheel at a time.
void PlainPlaceWheels(const Vec3 &origin, const Axis3 &axis, const Vec3 *offsets, int count, Vec3 *wheelAt,
                      Vec3 *starts, Vec3 *ends, Vec3 *mins, Vec3 *maxs)
{
    *mins = Vec3{FLT_MAX, FLT_MAX, FLT_MAX};
    *maxs = Vec3{-FLT_MAX, -FLT_MAX, -FLT_MAX};
    for (int w = 0; w < count; ++w)
        VEH_PlaceWheel(origin, axis, offsets[w], &wheelAt[w], &starts[w], &ends[w], mins, maxs);
}

// The path's plain code of each angle: between the step's two angles, then
// tracked from the previous one; and the turn over the step a second.
const float kPathRates[3] = {6.0f, 4.0f, 6.0f};

Vec3 PlainPathTrack(const Vec3 &from, const Vec3 &to, float frac, const Vec3 &prev)
{
    Vec3 out;
    for (int i = 0; i < 3; ++i)
    {
        const float target = from[i] + frac * AngleNormalize180(to[i] - from[i]);
        out[i] = DiffTrackAngle(target, prev[i], kPathRates[i], VEH_PATH_STEP_TIME);
    }
    return out;
}

Vec3 PlainPathRate(const Vec3 &angles, const Vec3 &prev)
{
    Vec3 out;
    for (int i = 0; i < 3; ++i)
        out[i] = AngleNormalize180(angles[i] - prev[i]) * (1.0f / VEH_PATH_STEP_TIME);
    return out;
}

float PlainTrack(float target, float current)
{
    const float v = DiffTrackAngle(target, current, 6.0f, VEH_PATH_STEP_TIME);
    return v < -VEH_BODY_TILT_LIMIT ? -VEH_BODY_TILT_LIMIT : (v > VEH_BODY_TILT_LIMIT ? VEH_BODY_TILT_LIMIT : v);
}

// A value the plain code branches on now and then: signed zeros, NaN,
// infinities, the largest floats, and numbers of every size.
float Odd(testrandom::Random &rng)
{
    static const float kOdd[] = {0.0f, -0.0f, NAN, INFINITY, -INFINITY, FLT_MAX, -FLT_MAX, 1e-40f, -1e-40f};
    if (rng.Below(4) == 0)
        return kOdd[rng.Below(sizeof(kOdd) / sizeof(kOdd[0]))];
    std::uniform_real_distribution<float> any(-1000.0f, 1000.0f);
    return any(rng) * (rng.Below(2) ? 1.0f : 1e-6f);
}

TEST(VehTerrainLanesTest, WheelPointsSegmentsAndBoxAreThePlainCodes)
{
    testrandom::Random rng = testrandom::Stream(1, "VehPlaceWheels");
    std::uniform_real_distribution<float> place(-4000.0f, 4000.0f), angle(-180.0f, 180.0f), bone(-80.0f, 80.0f);
    int failures = 0;
    for (int n = 0; n < 20000; ++n)
    {
        const int count = n % 3 == 0 ? 6 : 4;
        Vec3 origin = {place(rng), place(rng), place(rng)};
        Axis3 axis;
        AnglesToAxis(Vec3{angle(rng), angle(rng), angle(rng)}, axis);
        Vec3 offsets[VEH_WHEEL_COUNT];
        for (int w = 0; w < count; ++w)
            offsets[w] = Vec3{bone(rng), bone(rng), bone(rng)};
        // Wheels at one place (ties between signed zeros among them: from
        // a negative zero origin a point's x and y stay negative zeros where
        // both its offsets' x and y are, and are positive ones elsewhere),
        // and values the box's folds treat apart.
        if (n % 5 == 1)
        {
            origin = Vec3{-0.0f, -0.0f, -0.0f};
            axis = Axis3{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
            for (int w = 0; w < count; ++w)
                offsets[w] = Vec3{rng.Below(2) ? 0.0f : -0.0f, rng.Below(2) ? 0.0f : -0.0f, -0.0f};
        }
        if (n % 5 == 2)
            for (int w = 0; w < count; ++w)
                offsets[w] = Vec3{Odd(rng), Odd(rng), Odd(rng)};
        Vec3 at[2][VEH_WHEEL_COUNT], starts[2][VEH_WHEEL_COUNT], ends[2][VEH_WHEEL_COUNT], mins[2], maxs[2];
        VEH_PlaceWheels(origin, axis, offsets, count, at[0], starts[0], ends[0], &mins[0], &maxs[0]);
        PlainPlaceWheels(origin, axis, offsets, count, at[1], starts[1], ends[1], &mins[1], &maxs[1]);
        bool same = SameBits(mins[0], mins[1]) && SameBits(maxs[0], maxs[1]);
        for (int w = 0; w < count; ++w)
            same = same && SameBits(at[0][w], at[1][w]) && SameBits(starts[0][w], starts[1][w]) &&
                   SameBits(ends[0][w], ends[1][w]);
        if (!same && ++failures <= 5)
            ADD_FAILURE() << "case " << n << ": mins (" << mins[0].x << ", " << mins[0].y << ", " << mins[0].z
                          << ") plain (" << mins[1].x << ", " << mins[1].y << ", " << mins[1].z << ")";
    }
    EXPECT_EQ(failures, 0);
}

// Where the plain code's whole-turn steps fall exactly: targets half a turn,
// a turn and a half and a whole turn away, on the arrival threshold, and
// turns over a step of exactly half a turn (the wrap's tie).
TEST(VehTerrainLanesTest, TracksAndRatesAtTheWrapsAndThresholdsAreThePlainCodes)
{
    const float currents[] = {0.0f, -0.0f, 10.0f, -30.0f, 59.5f, -60.0f, 180.0f};
    const float offsets[] = {180.0f, -180.0f, 540.0f, -540.0f, 360.0f, -360.0f, 900.0f, 0.001f, -0.001f, 0.0f, 1e-3f / 3.0f};
    for (float current : currents)
        for (float offset : offsets)
        {
            const float target = current + offset;
            const Vec3 prev = {current, 0.0f, -current};
            float pitch, roll;
            VEH_TrackTilt(target, -target, prev, &pitch, &roll);
            EXPECT_EQ(Bits(pitch), Bits(PlainTrack(target, current))) << target << " from " << current;
            EXPECT_EQ(Bits(roll), Bits(PlainTrack(-target, -current))) << -target << " from " << -current;
            const Vec3 angles = {target, current - offset, -target};
            const Vec3 rate = VEH_AngularVelocity(angles, prev);
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(Bits(rate[i]), Bits(AngleNormalize180(angles[i] - prev[i]) / VEH_PATH_STEP_TIME))
                    << angles[i] << " from " << prev[i];
        }
}

TEST(VehTerrainLanesTest, TiltTracksAndAngularVelocityAreThePlainCodes)
{
    testrandom::Random rng = testrandom::Stream(1, "VehTrackTilt");
    std::uniform_real_distribution<float> tilt(-90.0f, 90.0f), roll(-180.0f, 180.0f), wide(-2000.0f, 2000.0f);
    // Targets half a turn and more away, on the arrival threshold, at the
    // clamp, and odd values.
    auto target = [&](float current) {
        switch (rng.Below(6))
        {
        case 0:
            return current + (rng.Below(2) ? 180.0f : -180.0f) + (float)((int)rng.Below(5) - 2) * 1e-4f;
        case 1:
            return current + (float)((int)rng.Below(5) - 2) * 0.0005f;
        case 2:
            return wide(rng);
        case 3:
            return Odd(rng);
        default:
            return rng.Below(2) ? tilt(rng) : roll(rng);
        }
    };
    int failures = 0;
    for (int n = 0; n < 200000; ++n)
    {
        const Vec3 prev = {rng.Below(8) ? tilt(rng) * 0.66f : Odd(rng), roll(rng), rng.Below(8) ? roll(rng) : Odd(rng)};
        const float tp = target(prev.x), tr = target(prev.z);
        float pitch = 0.0f, rollOut = 0.0f;
        VEH_TrackTilt(tp, tr, prev, &pitch, &rollOut);
        const float plainPitch = PlainTrack(tp, prev.x), plainRoll = PlainTrack(tr, prev.z);
        const Vec3 angles = {pitch, rng.Below(4) ? roll(rng) : Odd(rng), rollOut};
        const Vec3 rate = VEH_AngularVelocity(angles, prev);
        Vec3 plainRate;
        for (int i = 0; i < 3; ++i)
            plainRate[i] = AngleNormalize180(angles[i] - prev[i]) / VEH_PATH_STEP_TIME;
        if ((Bits(pitch) != Bits(plainPitch) || Bits(rollOut) != Bits(plainRoll) || !SameBits(rate, plainRate)) &&
            ++failures <= 5)
            ADD_FAILURE() << "targets " << tp << ", " << tr << " from " << prev.x << ", " << prev.z << ": " << pitch
                          << ", " << rollOut << " plain " << plainPitch << ", " << plainRoll;
    }
    EXPECT_EQ(failures, 0);
}
// The path's angles at the wraps and thresholds: each angle's own rate
// (yaw's 4 against pitch's and roll's 6) decides where a small turn arrives
// at once, and targets half a turn and more away take whole turns off.
TEST(VehTerrainLanesTest, PathTracksAndRatesAtTheWrapsAndThresholdsAreThePlainCodes)
{
    const float currents[] = {0.0f, -0.0f, 10.0f, -179.5f, 90.0f, 180.0f};
    const float offsets[] = {180.0f, -180.0f, 540.0f, -540.0f, 360.0f, 0.001f, -0.001f, 0.0f, 1e-3f / 3.0f,
                             0.004f, 1e-3f / 1.5f};
    const float fracs[] = {0.0f, 0.5f, 1.0f};
    for (float current : currents)
        for (float offset : offsets)
            for (float frac : fracs)
            {
                const Vec3 prev = {current, -current, current * 0.5f};
                const Vec3 from = {current + offset, current - offset, offset};
                const Vec3 to = {from.x + offset, from.y, from.z - offset};
                const Vec3 angles = VEH_TrackPathAngles(from, to, frac, prev);
                EXPECT_TRUE(SameBits(angles, PlainPathTrack(from, to, frac, prev)))
                    << current << " + " << offset << " at " << frac << ": " << angles.x << ", " << angles.y << ", "
                    << angles.z;
                const Vec3 turned = {current + offset, current - offset, -offset};
                EXPECT_TRUE(SameBits(VEH_PathAngularVelocity(turned, prev), PlainPathRate(turned, prev)))
                    << current << " + " << offset;
            }
}

TEST(VehTerrainLanesTest, PathTracksAndAngularVelocityAreThePlainCodes)
{
    testrandom::Random rng = testrandom::Stream(1, "VehPathTrack");
    std::uniform_real_distribution<float> angle(-180.0f, 180.0f), wide(-2000.0f, 2000.0f), unit(0.0f, 1.0f);
    auto any = [&](float near) {
        switch (rng.Below(5))
        {
        case 0:
            return near + (float)((int)rng.Below(5) - 2) * 0.0005f;
        case 1:
            return wide(rng);
        case 2:
            return Odd(rng);
        default:
            return angle(rng);
        }
    };
    int failures = 0;
    for (int n = 0; n < 200000; ++n)
    {
        const Vec3 prev = {any(0.0f), any(90.0f), any(-90.0f)};
        const Vec3 from = {any(prev.x), any(prev.y), any(prev.z)};
        const Vec3 to = {any(from.x), any(from.y), any(from.z)};
        const float frac = rng.Below(4) ? unit(rng) : (rng.Below(2) ? 0.0f : Odd(rng));
        const Vec3 angles = VEH_TrackPathAngles(from, to, frac, prev);
        const Vec3 plain = PlainPathTrack(from, to, frac, prev);
        const Vec3 rate = VEH_PathAngularVelocity(to, prev);
        if ((!SameBits(angles, plain) || !SameBits(rate, PlainPathRate(to, prev))) && ++failures <= 5)
            ADD_FAILURE() << "case " << n << ": " << angles.x << ", " << angles.y << ", " << angles.z << " plain "
                          << plain.x << ", " << plain.y << ", " << plain.z;
    }
    EXPECT_EQ(failures, 0);
}
}   // namespace
