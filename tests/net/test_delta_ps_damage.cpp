// Damaged player-state deltas and user-command runs: a fixed number of
// seeded cases (tests/net/test_delta_ps_damage.h) read from fenced buffers
// into fenced records; each gives a record or an overflow, never a stray
// read or write, and every good stream reads back whole first.
#include <gtest/gtest.h>

#include <string>

#include "tests/net/test_delta_env.h"
#include "tests/net/test_delta_ps_damage.h"

namespace
{
class DeltaPlayerStateDamageTest : public ::testing::Test
{
protected:
    void SetUp() override { deltatest::Reset(); }
};

TEST_F(DeltaPlayerStateDamageTest, DamagedPlayerStatesReadSoundly)
{
    for (uint32_t i = 0; i < 300; ++i)
    {
        testrandom::Random rng = testrandom::Stream(20261229, "player state delta", i);
        EXPECT_EQ(psdamage::PlayerStateCase(rng), "") << "case " << i;
    }
}

TEST_F(DeltaPlayerStateDamageTest, DamagedCommandRunsReadSoundly)
{
    for (uint32_t i = 0; i < 500; ++i)
    {
        testrandom::Random rng = testrandom::Stream(20261229, "usercmd run", i);
        EXPECT_EQ(psdamage::UsercmdCase(rng), "") << "case " << i;
    }
}
}   // namespace
