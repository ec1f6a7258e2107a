// A fixture for zone layout tests: zones written by the zone writer load
// through the real reader behind guard pages; the renderer's zone-load calls
// are recorded; script strings the test names are kept alive past the load.
#pragma once

#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "renderer/renderer.h"
#include "tests/support/ff_model_zones.h"
#include "tests/support/ff_zone.h"
#include "tests/support/ff_zone_test.h"
#include "tests/support/test_zones.h"
#include "tools/zonewriter/zonewriter.h"

namespace ffzone
{
struct RendererCall
{
    RZoneLoadCall call;
    const void *record;
    std::vector<uint8_t> bytes;     // the record as it was handed over
};

inline std::vector<RendererCall> g_rendererCalls;

inline void RecordRendererCall(RZoneLoadCall call, const void *record)
{
    size_t size = call == R_ZONE_LOAD_IMAGE ? 36 : call == R_ZONE_LOAD_VERTEX_DECL ? 20 : 16;
    const uint8_t *p = (const uint8_t *)record;
    g_rendererCalls.push_back({call, record, std::vector<uint8_t>(p, p + size)});
}

class LayoutTest : public ZoneTest
{
protected:
    void SetUp() override
    {
        g_rendererCalls.clear();
        R_SetZoneLoadObserver(RecordRendererCall);
    }
    void TearDown() override
    {
        R_SetZoneLoadObserver(nullptr);
        FreeZone(&harness);
        Scr_ReleaseStringsOfUser(SCRIPTINSTANCE_SERVER, SCR_STRING_USER_LOADING);
    }

    LoadResult Load(ZwZone *zone) { return LoadZone(zone, "layout"); }

    // The zone that holds every animation, model, material, technique-set,
    // image and sound layout, written afresh and loaded.
    LoadResult LoadModelSoundZone()
    {
        testzones::Zone zone;
        AddModelSoundAssets(zone);
        return Load(zone);
    }

    // The inflated stream of a zone, for crafted damage.
    static std::string Stream(ZwZone *zone)
    {
        std::vector<uint8_t> stream;
        std::string error;
        EXPECT_TRUE(ZW_BuildStream(zone, &stream, &error)) << error;
        return std::string(stream.begin(), stream.end());
    }

    // A pool record's field at offset.
    template <typename T>
    static T Field(const void *record, uint32_t offset)
    {
        T value;
        memcpy(&value, (const char *)record + offset, sizeof(T));
        return value;
    }
    static const uint8_t *Ptr(const void *record, uint32_t offset) { return Field<const uint8_t *>(record, offset); }

    // Whether loaded data begins with the expected bytes.
    static bool Same(const uint8_t *p, const std::vector<uint8_t> &expected)
    {
        return p && memcmp(p, expected.data(), expected.size()) == 0;
    }

    // Where a pointer landed: its offset in block, or -1 outside it.
    int64_t At(int block, const void *p) const
    {
        const XZoneMemoryBlock &b = harness.zone.blocks[block];
        const char *c = (const char *)p;
        if (!b.data || c < b.data || c > b.data + b.size)
            return -1;
        return c - b.data;
    }

    // A script string that stays interned after the zone lets go of it.
    static ScrStringId Keep(const char *text)
    {
        return Scr_InternString(text, SCRIPTINSTANCE_SERVER, SCR_STRING_USER_LOADING);
    }

    static bool Corrupt(const LoadResult &result)
    {
        return !result.loaded && result.error == "Fastfile for zone 'layout' is corrupt or unreadable.";
    }
};
} // namespace ffzone
