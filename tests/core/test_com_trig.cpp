// FastSinCos and FastAtan2 against the C library's sincosf and atan2f, bit
// for bit: seeded sweeps over the arguments the engine passes, the floats
// nearest the multiples of pi/2, the arguments the fast way must hand over,
// and the special values. The exhaustive sweeps (every float sincosf is
// worked out for, and atan2f of every float over a few denominators) are
// disabled: run them by hand with --gtest_also_run_disabled_tests.
#include <gtest/gtest.h>

#include <float.h>
#include <math.h>
#include <stdint.h>
#include <string.h>

#include <atomic>
#include <thread>
#include <utility>
#include <vector>

#include "core/com_trig_local.h"
#include "core/core.h"
#include "tests/support/test_random.h"
#include "tests/support/test_float_bits.h"

namespace
{
// The library's answers, called as the engine's code called them.
void LibrarySinCos(float a, float *s, float *c)
{
    sincosf(a, s, c);
}

float LibraryAtan2(float y, float x)
{
    return atan2f(y, x);
}

// Empty when the fast answers are the library's to the bit.
std::string SinCosDiffers(float a)
{
    float fs, fc, ls, lc;
    FastSinCos(a, &fs, &fc);
    LibrarySinCos(a, &ls, &lc);
    if (Bits(fs) == Bits(ls) && Bits(fc) == Bits(lc))
        return std::string();
    char text[160];
    snprintf(text, sizeof(text), "sincos(%a = 0x%08x): fast %a %a, library %a %a", a, Bits(a), fs, fc, ls, lc);
    return text;
}

std::string Atan2Differs(float y, float x)
{
    const float fast = FastAtan2(y, x), lib = LibraryAtan2(y, x);
    if (Bits(fast) == Bits(lib))
        return std::string();
    char text[160];
    snprintf(text, sizeof(text), "atan2(%a, %a): fast %a, library %a", y, x, fast, lib);
    return text;
}

// A float of random sign, exponent in [least, most] and mantissa.
float RandomFloat(testrandom::Random &rng, int least, int most)
{
    const uint32_t exponent = (uint32_t)(least + 127) + rng.Below((uint32_t)(most - least + 1));
    return FromBits((rng.Next() & 0x807fffffu) | (exponent << 23));
}

// The floats within a few places of each multiple of pi/2 below the fast
// range's end: where the reduction cancels most and the library's own
// reduction is least exact.
std::vector<float> NearQuarterTurns()
{
    std::vector<float> out;
    for (int k = -2608; k <= 2608; ++k)
    {
        const float nearest = (float)(k * 1.5707963267948966);
        for (int step = -4; step <= 4; ++step)
            out.push_back(FromBits(Bits(nearest) + (uint32_t)step));
    }
    return out;
}

const float kSpecials[] = {
    0.0f, -0.0f, FLT_MIN, -FLT_MIN, 1e-45f, -1e-45f, 0x1p-126f, 0x1p-125f, 0x1.fffffep-126f, 1e-30f,
    1.0f, -1.0f, 4095.9998f, 4096.0f, -4096.0f, 4096.0005f, 1e6f, 1e20f, -1e30f, FLT_MAX, -FLT_MAX,
    INFINITY, -INFINITY, NAN, -NAN,
};

TEST(FastTrigTest, SinCosIsTheLibrarysOverSeededAndNearQuarterTurnArguments)
{
    std::vector<float> args = NearQuarterTurns();
    testrandom::Random rng = testrandom::Stream(1, "FastSinCos");
    for (int n = 0; n < 1000000; ++n)
        args.push_back(RandomFloat(rng, -30, 11));
    // Angles the engine turns into radians: whole and fractional degrees.
    for (int n = 0; n < 1000000; ++n)
        args.push_back((float)((int)rng.Below(14401) - 7200) * 0.05f * COM_DEG2RAD);
    for (float a : kSpecials)
        args.push_back(a);
    int failures = 0;
    for (float a : args)
    {
        const std::string why = SinCosDiffers(a);
        if (!why.empty() && ++failures <= 10)
            ADD_FAILURE() << why;
    }
    EXPECT_EQ(failures, 0);
}

TEST(FastTrigTest, Atan2IsTheLibrarysOverSeededAndSpecialArguments)
{
    testrandom::Random rng = testrandom::Stream(1, "FastAtan2");
    int failures = 0;
    auto check = [&](float y, float x) {
        const std::string why = Atan2Differs(y, x);
        if (!why.empty() && ++failures <= 10)
            ADD_FAILURE() << why;
    };
    for (int n = 0; n < 1000000; ++n)
        check(RandomFloat(rng, -20, 20), RandomFloat(rng, -20, 20));
    // Any exponents: ratios far outside a float's range and denormal answers.
    for (int n = 0; n < 500000; ++n)
        check(RandomFloat(rng, -149, 127), RandomFloat(rng, -149, 127));
    // Equal and nearly equal sizes, where the ratio sits on the table's last
    // entry, and the eighths between.
    for (int n = 0; n < 200000; ++n)
    {
        const float x = RandomFloat(rng, -8, 8);
        const float y = FromBits((Bits(x) & 0x7fffffffu) + rng.Below(9) - 4u) * (rng.Below(2) ? 1.0f : -1.0f);
        check(y, x);
        check(x * (float)rng.Below(9) * 0.125f, x);
    }
    for (float y : kSpecials)
        for (float x : kSpecials)
            check(y, x);
    EXPECT_EQ(failures, 0);
}

// Directions along an axis, which the fast way answers without the kernel:
// either zero against numbers of every size and sign, and the edges it
// leaves to the library (zero against zero, infinities, NaN).
TEST(FastTrigTest, Atan2AlongTheAxesIsTheLibrarys)
{
    const float sizes[] = {1e-45f, 0x1p-126f, 1e-30f, 0.5f, 1.0f, 440.0f, 1e30f, FLT_MAX, INFINITY, NAN, 0.0f};
    for (float size : sizes)
        for (float zero : {0.0f, -0.0f})
            for (float sign : {1.0f, -1.0f})
            {
                EXPECT_EQ(Atan2Differs(zero, sign * size), "");
                EXPECT_EQ(Atan2Differs(sign * size, zero), "");
            }
}

// Arguments (found by the exhaustive sweep below) where the arctangent
// kernel's value, rounded plainly, is not the library's: only the hand-over
// at a near tie gives the library's answer there.
const uint32_t kAtan2HandedOver[][2] = {
    {0x421bef53u, 0xbf400000u}, {0xc21bef53u, 0xbf400000u}, {0x3fc00000u, 0x3afd98d6u},
    {0x3d8d6b23u, 0x3f800000u}, {0xbd8d6b23u, 0x3f800000u},
};

TEST(FastTrigTest, Atan2HandsTheNearTiesToTheLibrary)
{
    for (const auto &pair : kAtan2HandedOver)
    {
        const float y = FromBits(pair[0]), x = FromBits(pair[1]);
        const float lib = LibraryAtan2(y, x);
        EXPECT_NE(Bits((float)comtrig::Atan2Kernel(y, x)), Bits(lib)) << "no longer a hard case: " << y << ", " << x;
        EXPECT_EQ(Atan2Differs(y, x), "");
        const float ys[2] = {y, 0.5f}, xs[2] = {x, 0.25f};
        float pairOut[2], swapped[2];
        Atan2LevelPair(ys, xs, pairOut);
        const float ysSwapped[2] = {0.5f, y}, xsSwapped[2] = {0.25f, x};
        Atan2LevelPair(ysSwapped, xsSwapped, swapped);
        EXPECT_EQ(Bits(pairOut[0]), Bits(lib));
        EXPECT_EQ(Bits(swapped[1]), Bits(lib));
        EXPECT_EQ(Bits(pairOut[1]), Bits(LibraryAtan2(0.5f, 0.25f)));
    }
}

// The pair is Atan2Level of each pair, each lane on its own: one lane the
// library's (zeros, infinities, NaN, a level direction) leaves the other's
// answer alone.
TEST(FastTrigTest, Atan2LevelPairIsAtan2LevelOfEachPair)
{
    testrandom::Random rng = testrandom::Stream(1, "FastAtan2Pair");
    std::vector<float> values;
    for (float v : kSpecials)
        values.push_back(v);
    int failures = 0;
    for (int n = 0; n < 300000; ++n)
    {
        float y[2], x[2];
        for (int i = 0; i < 2; ++i)
        {
            const bool special = rng.Below(8) == 0;
            y[i] = special ? values[rng.Below((uint32_t)values.size())] : RandomFloat(rng, -12, 12);
            x[i] = rng.Below(8) == 0 ? values[rng.Below((uint32_t)values.size())] : RandomFloat(rng, -12, 12);
        }
        float out[2];
        Atan2LevelPair(y, x, out);
        for (int i = 0; i < 2; ++i)
            if (Bits(out[i]) != Bits(y[i] == 0.0f && x[i] > 0.0f ? y[i] : LibraryAtan2(y[i], x[i])) && ++failures <= 10)
                ADD_FAILURE() << "lane " << i << ": atan2(" << y[i] << ", " << x[i] << ") = " << out[i];
    }
    EXPECT_EQ(failures, 0);
}

// Level pairs side by side (a body on flat ground), both or one of them:
// each answer is that lane's own, zeros keeping their sign.
TEST(FastTrigTest, Atan2LevelPairOfLevelLanes)
{
    const float cases[][4] = {
        // y0, x0, y1, x1
        {0.0f, 1.0f, 0.0f, 0.5f},        {-0.0f, 1.0f, 0.0f, 3.0f},  {0.0f, 2.0f, -0.0f, INFINITY},
        {-0.0f, FLT_MIN, -0.0f, 1e-45f}, {0.0f, 1.0f, 0.25f, 0.75f}, {-0.5f, 0.125f, -0.0f, 1.0f},
        {0.0f, -1.0f, 0.0f, 1.0f},       {-0.0f, 0.0f, 0.0f, 1.0f},  {0.0f, NAN, -0.0f, 1.0f},
    };
    for (const auto &c : cases)
    {
        const float y[2] = {c[0], c[2]}, x[2] = {c[1], c[3]};
        float out[2];
        Atan2LevelPair(y, x, out);
        for (int i = 0; i < 2; ++i)
        {
            const float want = y[i] == 0.0f && x[i] > 0.0f ? y[i] : LibraryAtan2(y[i], x[i]);
            EXPECT_EQ(Bits(out[i]), Bits(want)) << "lane " << i << ": atan2(" << y[i] << ", " << x[i] << ")";
        }
    }
}

// The sine and cosine kernel's answers as doubles, and whether the check
// lets them through.
bool KernelSinCos(float a, double *s, double *c)
{
    double k;
    const __m128d sc = comtrig::SinCosKernel(a, &k);
    *s = _mm_cvtsd_f64(sc);
    *c = _mm_cvtsd_f64(_mm_unpackhi_pd(sc, sc));
    return comtrig::ClearOfTies(sc, fabs(k) * comtrig::kQuadrantWindow);
}

bool Clear(double d, double absolute)
{
    return comtrig::ClearOfTies(_mm_set_sd(d), absolute);
}

// The kernels alone: wherever the check lets their answer through it rounds
// to the library's, and the check lets nearly all through (a wide window
// would send the work back to the library).
TEST(FastTrigTest, KernelsRoundToTheLibraryOutsideTheTieWindow)
{
    testrandom::Random rng = testrandom::Stream(1, "FastTrigKernels");
    int wrong = 0, handedOver = 0;
    const int count = 500000;
    for (int n = 0; n < count; ++n)
    {
        const float a = RandomFloat(rng, -3, 11);
        double s, c;
        float ls, lc;
        LibrarySinCos(a, &ls, &lc);
        if (!KernelSinCos(a, &s, &c))
            ++handedOver;
        else
            wrong += Bits((float)s) != Bits(ls) || Bits((float)c) != Bits(lc);

        const float y = RandomFloat(rng, -10, 10), x = RandomFloat(rng, -10, 10);
        const double d = comtrig::Atan2Kernel(y, x);
        if (!Clear(d, 0.0))
            ++handedOver;
        else
            wrong += Bits((float)d) != Bits(LibraryAtan2(y, x));
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_LT(handedOver, count / 10000);
}

// The arctangent kernel within its error bound of the double-precision
// atan2, over seeded pairs and over ratios at and beside the points halfway
// between two eighths of the table, where the picked entry is farthest from
// the ratio (an entry one eighth off, or a series reaching too far, shows
// there first).
TEST(FastTrigTest, Atan2KernelKeepsItsErrorBoundAtTheTablesHalfwayPoints)
{
    testrandom::Random rng = testrandom::Stream(1, "FastAtan2Bound");
    std::vector<std::pair<float, float>> pairs;
    for (int n = 0; n < 200000; ++n)
        pairs.push_back({RandomFloat(rng, -20, 20), RandomFloat(rng, -20, 20)});
    for (int k = 1; k <= 15; k += 2)
        for (float x : {1.0f, 3.0f, -0.7f, 1e-30f, 3e37f})
        {
            const float halfway = (float)(k / 16.0 * x);
            for (int step = -40; step <= 40; ++step)
            {
                const float y = FromBits(Bits(halfway) + (uint32_t)step);
                pairs.push_back({y, x});
                pairs.push_back({x, -y});
            }
        }
    int beyond = 0;
    for (const auto &p : pairs)
    {
        const double kernel = comtrig::Atan2Kernel(p.first, p.second);
        const double reference = atan2((double)p.first, (double)p.second);
        if (fabs(kernel - reference) > fabs(reference) * 0x1p-48 && ++beyond <= 10)
            ADD_FAILURE() << "atan2(" << p.first << ", " << p.second << "): " << kernel << " against " << reference;
    }
    EXPECT_EQ(beyond, 0);
}

// A tie's neighbourhood: a double a few of its places from the point
// halfway between two floats is not clear; one far from it, or a float
// itself, is; the absolute allowance widens the window. Both lanes count.
TEST(FastTrigTest, TieWindowMeasuresTheDistanceToTheHalfwayPoint)
{
    const double tie = 1.0 + 0x1p-24;   // halfway between 1 and the next float
    EXPECT_FALSE(Clear(tie, 0.0));
    EXPECT_FALSE(Clear(-tie, 0.0));
    EXPECT_FALSE(Clear(tie + 0x1p-46, 0.0));
    EXPECT_TRUE(Clear(tie + 0x1p-40, 0.0));
    EXPECT_TRUE(Clear(tie - 0x1p-40, 0.0));
    EXPECT_FALSE(Clear(tie + 0x1p-40, 0x1p-39));
    EXPECT_TRUE(Clear(1.0, 0.0));
    EXPECT_TRUE(Clear(0.75, 0.0));
    // Below a power of two the floats are twice as dense.
    EXPECT_FALSE(Clear(1.0 - 0x1p-25, 0.0));
    EXPECT_TRUE(Clear(1.0 - 0x1p-24, 0.0));
    EXPECT_FALSE(Clear(0x1p-125 + 0x1p-149, 0.0));
    EXPECT_FALSE(comtrig::ClearOfTies(_mm_set_pd(tie, 0.5), 0.0));
    EXPECT_TRUE(comtrig::ClearOfTies(_mm_set_pd(0.25, 0.5), 0.0));
}

// Every float the fast sine and cosine work out, against the library, four
// threads at once; then atan2f of every float over denominators of the
// sizes the engine's directions take.
TEST(FastTrigTest, DISABLED_ExhaustiveAgainstTheLibrary)
{
    const uint32_t end = Bits(4096.0f);
    std::atomic<int> mismatches{0};
    auto sweep = [&](uint32_t first, uint32_t last, bool atan) {
        for (uint32_t u = first; u < last; ++u)
        {
            for (int negative = 0; negative < 2; ++negative)
            {
                const float a = FromBits(u | (negative ? 0x80000000u : 0u));
                const std::string why = atan ? Atan2Differs(a, 1.0f) + Atan2Differs(a, -0.75f) +
                                                   Atan2Differs(1.5f, a) + Atan2Differs(-0.3f, a)
                                             : SinCosDiffers(a);
                if (!why.empty() && mismatches.fetch_add(1) < 20)
                    printf("%s\n", why.c_str());
                // The arguments the hand-over rescues, for the tables above.
                if (atan && a != 0.0f)
                {
                    const float pairs[4][2] = {{a, 1.0f}, {a, -0.75f}, {1.5f, a}, {-0.3f, a}};
                    for (const auto &p : pairs)
                    {
                        const double d = comtrig::Atan2Kernel(p[0], p[1]);
                        if (fabs(d) >= 0x1p-125 && Bits((float)d) != Bits(LibraryAtan2(p[0], p[1])))
                        {
                            printf("rescued atan2 0x%08x 0x%08x\n", Bits(p[0]), Bits(p[1]));
                            fflush(stdout);
                        }
                    }
                }
                if (!atan && fabsf(a) >= 0x1p-125f && fabsf(a) < 4096.0f)
                {
                    double s, c;
                    KernelSinCos(a, &s, &c);
                    float ls, lc;
                    LibrarySinCos(a, &ls, &lc);
                    if (Bits((float)s) != Bits(ls) || Bits((float)c) != Bits(lc))
                    {
                        printf("rescued 0x%08x\n", Bits(a));
                        fflush(stdout);
                    }
                }
            }
        }
    };
    for (int pass = 0; pass < 2; ++pass)
    {
        const uint32_t last = pass == 0 ? end : 0x7f800000u;
        std::vector<std::thread> threads;
        const uint32_t share = last / 4 + 1;
        for (uint32_t t = 0; t < 4; ++t)
        {
            const uint32_t first = t * share;
            const uint32_t stop = first + share < last ? first + share : last;
            threads.emplace_back(sweep, first, stop, pass == 1);
        }
        for (auto &t : threads)
            t.join();
        printf("pass %d done, %d mismatches\n", pass, mismatches.load());
        fflush(stdout);
    }
    EXPECT_EQ(mismatches.load(), 0);
}
}   // namespace
