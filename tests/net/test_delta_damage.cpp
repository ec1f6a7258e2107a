// Damaged delta-coded records, a fixed number of seeded cases for each reader
// (the fuzz program fuzz_net_delta runs the same damage for long).
#include <gtest/gtest.h>

#include "tests/net/net_delta_damage.h"
#include "tests/net/test_delta_env.h"

namespace
{
const uint32_t kSeed = 20261230;

TEST(DeltaDamageTest, EveryReaderGivesRecordsOrOverflowsAndStaysInsideThem)
{
    deltatest::Reset();
    for (const deltadamage::Reader &reader : deltadamage::kReaders)
    {
        for (uint32_t i = 0; i < 300; ++i)
        {
            testrandom::Random rng = testrandom::Stream(kSeed, reader.name, i);
            ASSERT_EQ("", reader.run(rng)) << reader.name << " case " << i;
        }
    }
}
}   // namespace
