// The seeded generator of bullet spread that server and client share, and
// the points of the unit disc it gives.
#include <gtest/gtest.h>

#include <math.h>

#include "gameshared/bg_bullet_pen.h"

namespace
{
// Checks the seeded random step and the spread points built on it. One call multiplies the seed by
// 214013, adds 2531011 modulo 2^32, stores the result back and returns its top 15 bits over 32768.
// A spread point takes two such draws from one seed, so two sides that start from the same seed
// get the same point.
TEST(BulletSpread, TheSeededGeneratorAdvancesTheSeedAndDrawsItsFifteenHighBits)
{
    struct Case
    {
        uint32_t seed;
        uint32_t next;
        float value;
    } cases[] = {
        {0, 2531011u, 19 / 32768.0f},
        {1, 2745024u, 20 / 32768.0f},
        // The highest draw stays below 1.
        {0xffffffffu, 0xffffffffu * 214013u + 2531011u, (float)((0xffffffffu * 214013u + 2531011u) >> 17) / 32768},
    };
    for (const Case &c : cases)
    {
        uint32_t seed = c.seed;
        EXPECT_FLOAT_EQ(c.value, BG_RandomFloatSeeded(&seed)) << c.seed;
        EXPECT_EQ(c.next, seed) << c.seed;
    }
    // Every draw lies in 0 .. 32767 / 32768, and the top is reached.
    bool sawNearOne = false;
    // Neighbouring start seeds land 214013 states apart, more than the 131072 states that share
    // one value, so a single pass round the 32-bit range could miss the top value; 200000 seeds go
    // round about ten times.
    for (uint32_t s = 0; s < 200000; ++s)
    {
        uint32_t seed = s;
        const float v = BG_RandomFloatSeeded(&seed);
        ASSERT_GE(v, 0.0f);
        ASSERT_LT(v, 1.0f);
        sawNearOne |= v == 32767 / 32768.0f;
    }
    EXPECT_TRUE(sawNearOne) << "the full range is reached";
}

TEST(BulletSpread, PointsAreTwoDrawsOfOneSeedAngleThenRadius)
{
    for (uint32_t start : {0u, 5000u, 5001u, 123456789u})
    {
        SCOPED_TRACE(start);
        uint32_t seed = start;
        float right, up;
        Bullet_RandomSpread(&seed, &right, &up);
        // A second copy of the seed repeats the draws in order, since angle and radius swapped
        // would give another point.
        uint32_t check = start;
        const float angle = BG_RandomFloatSeeded(&check) * 2.0f * 3.14159265f;
        const float radius = BG_RandomFloatSeeded(&check);
        EXPECT_EQ(check, seed) << "two draws";
        EXPECT_NEAR(cosf(angle) * radius, right, 1e-5f);
        EXPECT_NEAR(sinf(angle) * radius, up, 1e-5f);
        EXPECT_NEAR(radius, sqrtf(right * right + up * up), 1e-5f) << "the radius is not square-rooted";
        uint32_t again = start;
        float right2, up2;
        Bullet_RandomSpread(&again, &right2, &up2);
        EXPECT_EQ(right, right2);
        EXPECT_EQ(up, up2);
    }
}
}   // namespace
