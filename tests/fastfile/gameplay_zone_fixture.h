// Round trips of the gameplay and interface layouts (weapons, effects,
// physics, fonts and menus): zones written by the zone writer, loaded through
// the real reader behind guard pages, with the by-name lookups recorded.
#pragma once

#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "tests/support/ff_zone.h"
#include "tests/support/ff_zone_test.h"
#include "tests/support/test_zones.h"

namespace gameplayzone
{
struct Lookup
{
    XAssetType type;
    std::string name;
};

inline std::vector<Lookup> g_lookups;
// What a lookup returns: one stand-in header per type, as the database hands
// out a type's default for a name that no zone holds.
inline char g_defaultHeaders[ASSET_TYPE_COUNT][4];

inline XAssetHeader RecordLookup(XAssetType type, const char *name)
{
    g_lookups.push_back({type, name});
    XAssetHeader header;
    header.data = g_defaultHeaders[type];
    return header;
}

inline const DbLoaderHooks g_lookupHooks = {ffzone::GuardAlloc, ffzone::KeepAsset, RecordLookup,
                                            ffzone::KeepPackIndex, nullptr};

class GameplayZoneTest : public ffzone::ZoneTest
{
protected:
    void SetUp() override { g_lookups.clear(); }

    ffzone::LoadResult Load(ZwZone *zone)
    {
        std::vector<uint8_t> file;
        std::string error;
        EXPECT_TRUE(ZW_WriteZone(zone, &file, &error)) << error;
        std::string path = "gameplay.ff";
        if (!ffzone::WriteFile(path, std::string(file.begin(), file.end())))
            return {false, "test could not write the zone file"};
        return ffzone::LoadFile(&harness, path, "gameplay", INVALID_HANDLE_VALUE, &g_lookupHooks);
    }

    // Offset of p inside block `block` of the loaded zone, or -1 outside it.
    int64_t OffsetIn(const void *p, int block) const
    {
        const char *base = harness.zone.blocks[block].data;
        const char *c = (const char *)p;
        if (!base || c < base || c >= base + harness.zone.blocks[block].size)
            return -1;
        return c - base;
    }
    bool InVirtual(const void *p, uint32_t align = 1) const
    {
        int64_t off = OffsetIn(p, XFILE_BLOCK_VIRTUAL);
        return off >= 0 && off % align == 0;
    }

    std::vector<std::string> LookupNames(XAssetType type) const
    {
        std::vector<std::string> names;
        for (const Lookup &l : g_lookups)
            if (l.type == type)
                names.push_back(l.name);
        return names;
    }
};

template <typename T>
T At(const void *record, uint32_t offset)
{
    T value;
    memcpy(&value, (const char *)record + offset, sizeof(T));
    return value;
}

inline const char *TextAt(const void *record, uint32_t offset)
{
    return At<const char *>(record, offset);
}

inline void *PtrAt(const void *record, uint32_t offset)
{
    return At<void *>(record, offset);
}

// The text of the interned id in a 16-bit script-string field.
inline std::string ScriptStringAt(const void *record, uint32_t offset)
{
    uint16_t id = At<uint16_t>(record, offset);
    return id ? Scr_StringFromId(id, SCRIPTINSTANCE_SERVER) : "";
}

// A zone's stream bytes of one written view.
inline std::vector<uint8_t> StreamBytes(const std::vector<uint8_t> &stream, ZwRec rec, uint32_t size)
{
    uint32_t at = ZW_StreamOffsetOf(rec);
    if (at == ZW_NOT_IN_STREAM || at + size > stream.size())
        return {};
    return std::vector<uint8_t>(stream.begin() + at, stream.begin() + at + size);
}
} // namespace gameplayzone
