// Thousands of damaged zones through the real loader, with every block placed
// right before a no-access page: each loads or is refused with its message;
// none may crash or hang.
#include <gtest/gtest.h>

#include "tests/support/ff_zone.h"

using namespace ffzone;

namespace
{
TEST(ZoneMutationTest, DamagedZonesLoadOrAreRefused)
{
    if (!Scr_IsStringTableOpen(SCRIPTINSTANCE_SERVER))
        Scr_InitStrings(SCRIPTINSTANCE_SERVER);
    Harness harness;
    const std::string stream = SampleStream();
    Random rng(20240601);
    int loaded = 0;
    const int cases = 3000;
    for (int i = 0; i < cases; ++i)
    {
        std::string file = DamagedZone(stream, rng, SampleOffsets::assetTypes, 10);
        LoadResult result = LoadBytes(&harness, file);
        ASSERT_TRUE(AcceptableOutcome(result)) << "case " << i << ": " << result.error;
        loaded += result.loaded;
    }
    FreeZone(&harness);
    // Both outcomes occur: the damage is neither always fatal nor always missed.
    EXPECT_GT(loaded, 0);
    EXPECT_LT(loaded, cases);
}
} // namespace
