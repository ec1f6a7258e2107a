// Random numbers: the engine generator's exact sequence and the helpers over
// the C library's rand.
#include <gtest/gtest.h>

#include <math.h>
#include <stdlib.h>

#include "core/core.h"

namespace
{

// Leaves the shared engine seed as it found it.
class ComRandom : public ::testing::Test
{
protected:
    void SetUp() override { saved = Com_GetRandomSeed(); }
    void TearDown() override { Com_RandomSeed(saved); }
    uint32_t saved = 0;
};

} // namespace

TEST_F(ComRandom, StartsAtItsFixedSeed)
{
    // Nothing in the core draws before a level seeds the generator.
    EXPECT_EQ(saved, 0x89abcdefu);
}

TEST_F(ComRandom, EngineSequenceForFixedSeeds)
{
    Com_RandomSeed(0x89abcdefu);
    const int expected[] = {14289, 8079, 4474, 24230, 4947};
    for (int value : expected)
        EXPECT_EQ(Com_RandomInt(), value);
    EXPECT_EQ(Com_GetRandomSeed(), 0x26a6fe9au);

    Com_RandomSeed(0x89abcdefu);
    Com_RandomInt();
    EXPECT_EQ(Com_GetRandomSeed(), 0x6fa3b0f6u);

    Com_RandomSeed(12345);
    EXPECT_FLOAT_EQ(Com_RandomRange(10, 20), 10 + 20176 * 10 / 32768.0f);
    EXPECT_FLOAT_EQ(Com_RandomFloat(), 9582 / 32768.0f);
    EXPECT_FLOAT_EQ(Com_RandomRange(-1, 1), -1 + 29281 * 2 / 32768.0f);
    EXPECT_EQ(Com_RandomInt(), 11062);

    // The wrap of the 32-bit state.
    Com_RandomSeed(0xffffffffu);
    Com_RandomInt();
    EXPECT_EQ(Com_GetRandomSeed(), 0xffffffffu * 214013u + 2531011u);
}

TEST_F(ComRandom, RangeStaysInsideHalfOpenInterval)
{
    Com_RandomSeed(1);
    float lo = 1e9f, hi = -1e9f;
    for (int i = 0; i < 20000; ++i)
    {
        const float v = Com_RandomRange(-3, 5);
        ASSERT_GE(v, -3.0f);
        ASSERT_LT(v, 5.0f);
        lo = v < lo ? v : lo;
        hi = v > hi ? v : hi;
    }
    EXPECT_LT(lo, -2.9f);
    EXPECT_GT(hi, 4.9f);
}

TEST_F(ComRandom, CLibraryHelpers)
{
    srand(7);
    const int r0 = rand(), r1 = rand();
    srand(7);
    EXPECT_FLOAT_EQ(RandomFloatSigned(), r0 / 32768.0f * 2 - 1);
    EXPECT_FLOAT_EQ(RandomFloatSigned(), r1 / 32768.0f * 2 - 1);

    srand(3);
    for (int i = 0; i < 5000; ++i)
    {
        const float v = RandomFloatSigned();
        ASSERT_GE(v, -1.0f);
        ASSERT_LT(v, 1.0f);
    }

    // The polar method: the first accepted pair is scaled by sqrt(-2 ln s / s).
    srand(11);
    float u = 0, v = 0, s = 0;
    do
    {
        u = rand() / 32768.0f * 2 - 1;
        v = rand() / 32768.0f * 2 - 1;
        s = u * u + v * v;
    } while (s <= 0 || s > 1);
    const float f = sqrtf(-2 * logf(s) / s);
    srand(11);
    float a, b;
    RandomGaussianPair(a, b);
    EXPECT_NEAR(a, u * f, 1e-5f);
    EXPECT_NEAR(b, v * f, 1e-5f);

    // And the values are standard normal.
    srand(5);
    double sum = 0, sumSq = 0;
    const int pairs = 20000;
    for (int i = 0; i < pairs; ++i)
    {
        RandomGaussianPair(a, b);
        sum += a + b;
        sumSq += a * a + b * b;
    }
    const double mean = sum / (2 * pairs);
    EXPECT_NEAR(mean, 0.0, 0.03);
    EXPECT_NEAR(sumSq / (2 * pairs) - mean * mean, 1.0, 0.05);
}
