// Damaged player animation scripts never crash or hang the loader: each is
// refused with a parse error that names the script and a line of it (or an
// animation the tree lacks), or loads a record whose every count and index is
// in range.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/anim_script_damage.h"
#include "tests/support/test_random.h"

namespace
{
class AnimScriptWriterParseMutationTest : public ::testing::Test
{
protected:
    void SetUp() override { env.Start(); }
    void TearDown() override { env.Stop(); }

    animscriptload::Env env;
};

TEST_F(AnimScriptWriterParseMutationTest, SeededDamagedScriptsAreRefusedOrLoadSoundly)
{
    const std::string good = animscriptdamage::SampleText();
    const std::set<std::string> names = animscriptdamage::SampleNames();
    env.Write(good, names);
    ASSERT_EQ("", env.Load()) << "the sample loads";
    ASSERT_EQ("", animscriptload::CheckSound(env.Data()));

    int refused = 0;
    const int cases = 300;
    for (int i = 0; i < cases; ++i)
    {
        testrandom::Random rng = testrandom::Stream(20261229, "player animation script", i);
        const std::string text = animscriptdamage::Damage(rng, good);
        env.Write(text, names);
        const std::string message = env.Load();
        refused += message.empty() ? 0 : 1;
        ASSERT_EQ("", animscriptdamage::Check(message, text, env.Data())) << "case " << i << "\n" << text;
    }
    EXPECT_GT(refused, 0);
    EXPECT_LT(refused, cases);
}
}   // namespace
