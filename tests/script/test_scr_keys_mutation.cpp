// Thousands of damaged keys files through the keys reader: each is read or
// refused with one of the reader's own errors; none may crash or hang.
#include <gtest/gtest.h>

#include "tests/support/scr_keys_damage.h"
#include "tests/support/test_random.h"

namespace
{
TEST(ScrKeysMutationTest, DamagedKeysFilesAreReadOrRefused)
{
    _putenv("VARNHOLD_UNATTENDED=1");
    scrkeysdamage::Outcome sample = scrkeysdamage::ReadFresh(scrkeysdamage::SampleKeys());
    ASSERT_TRUE(sample.read) << sample.message;
    int read = 0;
    const int cases = 2000;
    for (int i = 0; i < cases; ++i)
    {
        scrkeysdamage::Random rng = testrandom::Stream(20261227, "keys file", i);
        scrkeysdamage::Outcome o = scrkeysdamage::ReadFresh(scrkeysdamage::DamagedKeys(rng));
        ASSERT_TRUE(scrkeysdamage::AcceptableOutcome(o)) << "case " << i << ": " << o.errorCode << " " << o.message;
        read += o.read;
    }
    EXPECT_GT(read, 0);
    EXPECT_LT(read, cases);
    scr_errorJump[SCRIPTINSTANCE_SERVER] = nullptr;
}
} // namespace
