// The exact float helpers against the C library, over the inputs where a
// hand-made form goes wrong: halves, signed zeros, the edge of the whole
// floats (2^23), the largest values, infinities and NaN.
#include <gtest/gtest.h>

#include <math.h>
#include <stdint.h>
#include <string.h>

#include <limits>
#include <vector>

#include "core/core.h"
#include "tests/support/test_float_bits.h"

namespace
{
std::vector<float> HardCases()
{
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<float> cases = {0.0f, 0.5f, 1.5f, 2.5f, 0.49999997f, 0.50000006f, 1.0f, 1e-45f, 1.1754944e-38f,
                                4194303.5f, 4194304.5f, 8388607.5f, 8388607.0f, 8388608.0f, 8388609.0f,
                                16777216.0f, 2147483520.0f, 2147483648.0f, 4294967296.0f, 3.4028235e38f, inf,
                                std::numeric_limits<float>::quiet_NaN(), FromBits(0x7fc12345u), FromBits(0x7f812345u)};
    // The floats either side of each half up to 2^23.
    for (float half = 0.5f; half < 8388608.0f; half *= 2.0f)
    {
        cases.push_back(nextafterf(half + 0.0f, 0.0f));
        cases.push_back(half + 1.0f);
        cases.push_back(nextafterf(half + 1.0f, 0.0f));
        cases.push_back(nextafterf(half + 1.0f, inf));
    }
    const size_t positives = cases.size();
    for (size_t i = 0; i < positives; ++i)
        cases.push_back(FromBits(Bits(cases[i]) ^ 0x80000000u));
    // A sweep over every exponent with a spread of mantissas.
    for (uint32_t u = 0; u < 0xff800000u; u += 0x00123457u)
        cases.push_back(FromBits(u));
    return cases;
}

TEST(FloatHelpersTest, MatchTheLibraryToTheBit)
{
    for (float x : HardCases())
    {
        // The library's results through volatile, so the compiler cannot
        // fold them into its own inline forms.
        volatile float in = x;
        const float wantRound = roundf(in);
        const float wantAbs = fabsf(in);
        if (isnan(x))
        {
            // The x87 forms quiet a signalling NaN on the way through; a
            // NaN stays a NaN, and the magnitude's sign is clear.
            EXPECT_TRUE(isnan(RoundHalfAway(x))) << std::hex << Bits(x);
            EXPECT_TRUE(isnan(FloatAbs(x)) && !signbit(FloatAbs(x)) && !signbit(wantAbs)) << std::hex << Bits(x);
            continue;
        }
        EXPECT_EQ(Bits(wantRound), Bits(RoundHalfAway(x))) << std::hex << Bits(x);
        EXPECT_EQ(Bits(wantAbs), Bits(FloatAbs(x))) << std::hex << Bits(x);
    }
}

// The lanes give RoundHalfAway's bits in every lane, NaN payloads included,
// whatever their neighbours hold.
TEST(FloatHelpersTest, RoundHalfAwayLanesIsRoundHalfAwayInEachLane)
{
    const std::vector<float> cases = HardCases();
    for (size_t i = 0; i < cases.size(); ++i)
    {
        float in[4], out[4];
        for (int lane = 0; lane < 4; ++lane)
            in[lane] = cases[(i + lane * 7) % cases.size()];
        _mm_storeu_ps(out, RoundHalfAwayLanes(_mm_loadu_ps(in)));
        for (int lane = 0; lane < 4; ++lane)
            EXPECT_EQ(Bits(RoundHalfAway(in[lane])), Bits(out[lane])) << std::hex << Bits(in[lane]) << " lane " << lane;
    }
}
} // namespace
