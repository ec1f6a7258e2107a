// Damaged network input, a fixed number of seeded cases of each kind (the
// fuzz programs fuzz_net_msg and fuzz_netchan run the same damage for long).
#include <gtest/gtest.h>

#include "tests/net/net_damage.h"
#include "tests/net/net_test_env.h"

namespace
{
const uint32_t kSeed = 20261229;

TEST(NetDamageTest, MessageStreams)
{
    nettest::Reset();
    for (uint32_t i = 0; i < 400; ++i)
    {
        testrandom::Random rng = testrandom::Stream(kSeed, "message stream", i);
        ASSERT_EQ(netdamage::MsgCase(rng), "") << "case " << i;
    }
}

TEST(NetDamageTest, CompressedPayloads)
{
    nettest::Reset();
    for (uint32_t i = 0; i < 300; ++i)
    {
        testrandom::Random rng = testrandom::Stream(kSeed, "compressed payload", i);
        ASSERT_EQ(netdamage::PayloadCase(rng), "") << "case " << i;
    }
}

TEST(NetDamageTest, ChannelPacketSequences)
{
    nettest::Reset();
    for (uint32_t i = 0; i < 300; ++i)
    {
        testrandom::Random rng = testrandom::Stream(kSeed, "channel packets", i);
        ASSERT_EQ(netdamage::NetchanCase(rng), "") << "case " << i;
    }
}
}   // namespace
