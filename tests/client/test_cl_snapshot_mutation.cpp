// Seeded damage of snapshot messages into the client's parser
// (tests/client/cl_snapshot_damage.h): every case is read soundly or
// refused with a parser's reason, never past a buffer; the undamaged run
// reads whole.
#include <gtest/gtest.h>

#include "tests/client/cl_net_fixture.h"
#include "tests/client/cl_snapshot_damage.h"

namespace
{
using ClSnapshotMutationTest = cltest::NetTest;

TEST_F(ClSnapshotMutationTest, DamagedSnapshotMessagesAreReadSoundlyOrRefused)
{
    for (int i = 0; i < 500; ++i)
    {
        testrandom::Random rng = testrandom::Stream(20261230, "snapshot message", (uint32_t)i);
        const std::string problem = snapdamage::Case(rng);
        EXPECT_EQ("", problem) << "case " << i;
        if (!problem.empty())
            break;
    }
}
}   // namespace
