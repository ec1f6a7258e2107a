// Damaged trees of script files through the loader: each tree compiles and
// links, or stops with a compile or capacity error; none may crash or hang.
#include "tests/script/scr_load_test_support.h"
#include "tests/support/scr_source_damage.h"
#include "tests/support/test_random.h"

namespace
{
class ScrLinkMutationTest : public scrload::ScrLoadTest
{
};

TEST_F(ScrLinkMutationTest, DamagedTreesLinkOrAreRefused)
{
    scrdamage::Random intactRng = testrandom::Stream(20261227, "intact script tree");
    scrdamage::Outcome intact = scrdamage::LoadTreeFresh(intactRng, true, true, true);
    ASSERT_TRUE(intact.compiled) << intact.message;
    int linked = 0;
    const int cases = 1000;
    for (int i = 0; i < cases; ++i)
    {
        scrdamage::Random rng = testrandom::Stream(20261227, "script tree", i);
        scrdamage::Outcome o = scrdamage::LoadTreeFresh(rng, false, (i & 1) != 0, (i & 2) != 0);
        ASSERT_TRUE(scrdamage::AcceptableOutcome(o)) << "case " << i << ": " << o.errorCode << " " << o.message;
        linked += o.compiled;
    }
    EXPECT_GT(linked, 0);
    EXPECT_LT(linked, cases);
}
} // namespace
