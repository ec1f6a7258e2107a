// The seeded run of damaged zones that each zone corpus goes through in CI.
#pragma once

#include <gtest/gtest.h>

#include <stdint.h>

#include <string>

#include "tests/support/ff_zone.h"

namespace ffzone
{
// Loads `cases` damaged copies of an inflated stream (its asset array of
// assetCount records at assetTypes), drawn from seed: each must load or be
// refused with its message, and both outcomes must occur, so the damage is
// neither always fatal nor always missed.
inline void ExpectDamagedZonesLoadOrAreRefused(Harness *harness, const std::string &stream, uint32_t seed,
                                              uint32_t assetTypes, int assetCount, int cases = 3000)
{
    int loaded = 0;
    for (int i = 0; i < cases; ++i)
    {
        Random rng = testrandom::Stream(seed, "zone", i);
        std::string file = DamagedZone(stream, rng, assetTypes, assetCount);
        LoadResult result = LoadBytes(harness, file);
        ASSERT_TRUE(AcceptableOutcome(result)) << "case " << i << ": " << result.error;
        loaded += result.loaded;
    }
    EXPECT_GT(loaded, 0);
    EXPECT_LT(loaded, cases);
}
} // namespace ffzone
