// Damaged technique-set files through the real registration path: each is
// refused or gives a set whose every technique came from the loader.
#include <set>

#include "tests/renderer/r_techset_test.h"
#include "tests/support/techset_text_damage.h"
#include "tests/support/test_errors.h"

namespace
{
// Adds nothing to the shared fixture. Each case damages the sample text anew, registers it and
// remaps; the outcome must be null or a set that holds only techniques made by the fake loader.
class TechsetMutationTest : public rtechsettest::TechsetTest
{
};

TEST_F(TechsetMutationTest, SeededDamagedSetsAreRefusedOrSound)
{
    // The undamaged sample has to load first; otherwise every refusal below could be the fault of
    // the sample.
    Put("damaged", techsetdamage::SampleTechniqueSet());
    TechniqueSet *sample = Material_RegisterTechniqueSet("damaged");
    ASSERT_NE(nullptr, sample);
    ASSERT_NE(nullptr, sample->techniques[TECHNIQUE_LIT]);
    Material_ClearTechniqueSets();

    int loaded = 0;
    const int cases = 400;
    for (int i = 0; i < cases; ++i)
    {
        // Each case has its own stream, keyed by its number, so the number in a failure message is
        // enough to repeat it.
        testrandom::Random rng = testrandom::Stream(7, "damaged technique set", (uint32_t)i);
        Put("damaged", techsetdamage::Damage(rng, techsetdamage::SampleTechniqueSet()));
        TechniqueSet *set = nullptr;
        testerrors::Raised raised = testerrors::RaiseOf([&] {
            set = Material_RegisterTechniqueSet("damaged");
            Material_RemapTechniqueSets();
        });
        // A code of -1 means that no error was raised. Damage has to end in a null set, never in a
        // drop.
        ASSERT_EQ(-1, raised.code) << "case " << i << ": " << raised.message;
        if (set)
        {
            ++loaded;
            std::set<const MaterialTechnique *> made;
            for (const rtechsettest::FakeTechnique &fake : rtechsettest::g_techniques)
                made.insert(&fake.technique);
            for (const MaterialTechnique *technique : set->techniques)
                ASSERT_TRUE(!technique || made.count(technique)) << "case " << i;
            ASSERT_EQ(set, set->remappedTechniqueSet) << "case " << i;
        }
        // The name is the same in every case, so a set left registered would be found again and
        // the next text never read.
        Material_ClearTechniqueSets();
        Material_ClearTechniques();
    }
    // Most damage is refused, but not all of it.
    EXPECT_GT(loaded, 0);
    EXPECT_LT(loaded, cases);
}
} // namespace
