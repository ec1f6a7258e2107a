// Thousands of damaged zones through the real loader, with every block placed
// right before a no-access page: each loads or is refused with its message;
// none may crash or hang.
#include <gtest/gtest.h>

#include "tests/support/ff_model_zones.h"
#include "tests/support/ff_mutation.h"
#include "tests/support/ff_zone.h"
#include "tests/support/test_zones.h"

using namespace ffzone;

namespace
{
TEST(ZoneMutationTest, DamagedZonesLoadOrAreRefused)
{
    if (!Scr_IsStringTableOpen(SCRIPTINSTANCE_SERVER))
        Scr_InitStrings(SCRIPTINSTANCE_SERVER);
    Harness harness;
    ExpectDamagedZonesLoadOrAreRefused(&harness, SampleStream(), 20240601, SampleOffsets::assetTypes, 10);
    FreeZone(&harness);
}

// The same for a zone of animations, models, materials, technique sets,
// images and sounds written by the zone writer.
TEST(ZoneMutationTest, DamagedModelAndSoundZonesLoadOrAreRefused)
{
    if (!Scr_IsStringTableOpen(SCRIPTINSTANCE_SERVER))
        Scr_InitStrings(SCRIPTINSTANCE_SERVER);
    testzones::Zone zone;
    AddModelSoundAssets(zone);
    std::vector<uint8_t> built = testzones::Stream(zone);
    const std::string stream(built.begin(), built.end());
    Harness harness;
    // Undamaged, it loads.
    ASSERT_TRUE(LoadBytes(&harness, ZoneFile(stream)).loaded);
    ExpectDamagedZonesLoadOrAreRefused(&harness, stream, 20240602, AssetArrayOffset(built), (int)ZW_AssetCount(zone));
    FreeZone(&harness);
}
} // namespace
