// Thousands of damaged script sources through the compiler: each compiles
// or stops with a compile error; none may crash or hang.
#include <gtest/gtest.h>

#include "tests/support/scr_source_damage.h"
#include "tests/support/test_random.h"

namespace
{
TEST(ScrCompileMutationTest, DamagedSourcesCompileOrAreRefused)
{
    _putenv("VARNHOLD_UNATTENDED=1");
    scrdamage::Outcome sample = scrdamage::CompileFresh(scrdamage::SampleSource(), true, true);
    ASSERT_TRUE(sample.compiled) << sample.message;
    int compiled = 0;
    const int cases = 2000;
    for (int i = 0; i < cases; ++i)
    {
        scrdamage::Random rng = testrandom::Stream(20261227, "script source", i);
        std::string text = scrdamage::DamagedSource(rng);
        scrdamage::Outcome o = scrdamage::CompileFresh(text, (i & 1) != 0, (i & 2) != 0);
        ASSERT_TRUE(scrdamage::AcceptableOutcome(o)) << "case " << i << ": " << o.errorCode << " " << o.message;
        compiled += o.compiled;
    }
    EXPECT_GT(compiled, 0);
    EXPECT_LT(compiled, cases);
    scr_errorJump[SCRIPTINSTANCE_SERVER] = nullptr;
}
} // namespace
