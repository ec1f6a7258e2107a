// The base of the zone loader's test fixtures: the server's script strings
// open for the suite, one harness whose zone is freed after each test, zones
// written by the zone writer and loaded through the real reader, and the
// lookup of what a load added.
#pragma once

#include <gtest/gtest.h>

#include <stdint.h>

#include <string>
#include <vector>

#include "tests/support/ff_zone.h"
#include "tools/zonewriter/zonewriter.h"
#include "tests/support/test_scr_strings.h"

namespace ffzone
{
class ZoneTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        if (!Scr_IsStringTableOpen(SCRIPTINSTANCE_SERVER))
            testscr::InitStrings(SCRIPTINSTANCE_SERVER);
    }
    void TearDown() override { FreeZone(&harness); }

    // Writes the zone and loads it as zoneName.
    LoadResult LoadZone(ZwZone *zone, const char *zoneName)
    {
        std::vector<uint8_t> file;
        std::string error;
        EXPECT_TRUE(ZW_WriteZone(zone, &file, &error)) << error;
        return LoadBytes(&harness, std::string(file.begin(), file.end()), zoneName);
    }

    const AddedAsset *Find(XAssetType type, const char *name) const
    {
        for (const AddedAsset &a : harness.added)
            if (a.type == type && a.name == name)
                return &a;
        return nullptr;
    }

    Harness harness;
};
} // namespace ffzone
