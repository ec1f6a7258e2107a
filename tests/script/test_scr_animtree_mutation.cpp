// Thousands of damaged animation-tree files through the tree builder: each
// builds with every reference filled or stops with a drop error the builder
// names; none may crash or hang.
#include <gtest/gtest.h>

#include "tests/support/scr_animtree_damage.h"
#include "tests/support/test_random.h"

namespace
{
TEST(ScrAnimTreeMutationTest, DamagedTreesBuildOrAreRefused)
{
    _putenv("VARNHOLD_UNATTENDED=1");
    Com_InitHunkMemoryOfSize(8 << 20);
    scranimdamage::Outcome sample = scranimdamage::BuildFresh(scranimdamage::SampleTree());
    ASSERT_TRUE(sample.built) << sample.message;
    int built = 0;
    const int cases = 2000;
    for (int i = 0; i < cases; ++i)
    {
        scranimdamage::Random rng = testrandom::Stream(20261227, "animation tree", i);
        std::string text = scranimdamage::DamagedTree(rng);
        scranimdamage::Outcome o = scranimdamage::BuildFresh(text);
        ASSERT_TRUE(scranimdamage::AcceptableOutcome(o)) << "case " << i << ": " << o.errorCode << " " << o.message;
        built += o.built;
    }
    EXPECT_GT(built, 0);
    EXPECT_LT(built, cases);
    Hunk_ShutdownMemory();
    Com_ReleaseHunkMemory();
    scr_errorJump[SCRIPTINSTANCE_SERVER] = nullptr;
}
} // namespace
