// Zones of every layout the zone writer writes, kept with what the writer
// reports about them: the inflated stream, where every pointer field went and
// the stream bytes of every record. The damage tests work from these places,
// so each damaged field is one the writer says it wrote there.
#pragma once

#include <stdint.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/ff_corpus_gameplay.h"
#include "tests/support/ff_model_zones.h"
#include "tests/support/ff_zone_maps.h"
#include "tests/support/test_zones.h"
#include "tools/zonewriter/zw_offsets.h"

namespace layoutzones
{
// Two script strings (a text and a reference to it), a raw file (with an
// alias slot right after the asset array), a string table (added, then named
// again by reference), a pack index, sound driver globals and a localized
// string whose two texts end block 4; then entries that consume nothing.
inline void AddFileAssets(ZwZone *zone)
{
    ZW_ScriptStringRefEntry(zone, ZW_ScriptStringTextEntry(zone, "tag_origin"));
    static const char text[] = "hello";
    ZW_AddAsset(zone, ZW_TYPE_RAWFILE, ZW_BuildRawFile(zone, "cfg/a.cfg", text, 5), true);
    static const char *const cells[] = {"a", "b", "c", "d"};
    ZwRec table = ZW_BuildStringTable(zone, "mp/t.csv", 2, 2, cells);
    ZW_AddAsset(zone, ZW_TYPE_STRINGTABLE, table);
    ZW_AddAssetRef(zone, ZW_TYPE_STRINGTABLE, table);
    static const uint32_t entries[6] = {100, 101, 102, 103, 104, 105};
    ZW_AddPackIndex(zone, "sound.pak", nullptr, entries, 2);
    ZW_AddSndDriverGlobals(zone, "snd", nullptr, 0);
    ZW_AddLocalize(zone, "MENU_HELLO", "Hello");
    ZW_AddAssetRaw(zone, ZW_TYPE_XMODELPIECES, 0);
    ZW_AddAssetRaw(zone, ZW_TYPE_STRINGTABLE, 0);
    ZW_AddAssetRaw(zone, ZW_TYPE_UI_MAP, 0x1234);
}

inline void AddColMapAssets(ZwZone *zone)
{
    ZwColMap map = ffzone::SampleColMap("maps/sample.d3dbsp");
    static const char ents[] = "{\n\"classname\" \"worldspawn\"\n}\n";
    map.mapEnts = ZW_BuildMapEnts(zone, "maps/sample.d3dbsp", ents, sizeof(ents));
    ZwRec rec = ZW_BuildColMap(zone, map);
    ZW_AddAsset(zone, ZW_TYPE_COL_MAP_SP, rec, true);
    ZW_AddAssetRef(zone, ZW_TYPE_COL_MAP_MP, rec);
}

inline void AddGameMapAssets(ZwZone *zone)
{
    ZW_AddGameMap(zone, ZW_TYPE_GAME_MAP_SP, ffzone::SampleGameMap("maps/sample.d3dbsp"));
    ZW_AddGameMap(zone, ZW_TYPE_GAME_MAP_MP, ffzone::SampleGameMap("maps/mp_sample.d3dbsp"));
}

inline void AddComMapAssets(ZwZone *zone)
{
    ZW_AddComMap(zone, ffzone::SampleComMap("maps/sample.d3dbsp"));
    static const char ents[] = "{\n}\n";
    ZW_AddMapEnts(zone, "maps/other.d3dbsp", ents, sizeof(ents));
    ZW_AddLightDef(zone, "light_dynamic", ZwRec{nullptr, 0});
}

inline void AddGfxMapAssets(ZwZone *zone)
{
    ZwGfxMap map = ffzone::SampleGfxMap("maps/sample.d3dbsp");
    ffzone::SampleGfxMapLight(zone, &map, "light_sun");
    ZW_AddGfxMap(zone, map);
}

// A collision map whose 20-byte table shared by rule 2 (at 12, its count at
// 8) is null, so that damage may name earlier data there by reference.
inline void AddColMapWithoutSharedTable(ZwZone *zone)
{
    ZwColMap map = ffzone::SampleColMap("maps/shared.d3dbsp");
    ffzone::Put32(map.record, 8, 0);
    for (size_t i = 0; i < map.tables.data.size(); ++i)
        if (map.tables.data[i].first == 12)
            map.tables.data.erase(map.tables.data.begin() + (long)i);
    ZW_AddAsset(zone, ZW_TYPE_COL_MAP_MP, ZW_BuildColMap(zone, map));
}

struct LayoutZoneKind
{
    const char *name;
    void (*add)(ZwZone *zone);
};

enum LayoutZoneIndex
{
    ZONE_FILES,
    ZONE_MODELS_SOUNDS,
    ZONE_GAMEPLAY,
    ZONE_COL_MAP,
    ZONE_GAME_MAP,
    ZONE_COM_MAP,
    ZONE_GFX_MAP,
    ZONE_COL_MAP_UNSHARED,
    ZONE_DESCRIBED_MODEL,
    ZONE_KIND_COUNT,
};

inline const LayoutZoneKind LAYOUT_ZONES[ZONE_KIND_COUNT] = {
    {"files", AddFileAssets},
    {"models_sounds", ffzone::AddModelSoundAssets},
    {"gameplay", ffzone::AddGameplayAssets},
    {"col_map", AddColMapAssets},
    {"game_map", AddGameMapAssets},
    {"com_map", AddComMapAssets},
    {"gfx_map", AddGfxMapAssets},
    {"col_map_unshared", AddColMapWithoutSharedTable},
    {"described_model", ffzone::AddDescribedSoldier},
};

// One zone written afresh, with the writer's report of it.
struct LayoutZone
{
    testzones::Zone zone;
    std::string stream;
    std::vector<ZwFieldOffset> fields;
    std::vector<ZwStreamSpan> spans;

    explicit LayoutZone(LayoutZoneIndex kind)
    {
        LAYOUT_ZONES[kind].add(zone);
        std::vector<uint8_t> built = testzones::Stream(zone);
        stream.assign(built.begin(), built.end());
        fields = ZW_FieldOffsets(zone);
        spans = ZW_StreamSpans(zone);
    }

    uint32_t BlockSize(int block) const { return ZW_BlockSize(zone, block); }

    // The pointer field at offset of a record view, or null.
    const ZwFieldOffset *Field(ZwRec record, uint32_t offset) const
    {
        for (const ZwFieldOffset &f : fields)
            if (f.record.node == record.node && f.offset == record.base + offset)
                return &f;
        return nullptr;
    }

    // What the field at offset of a record names (a null view when nothing).
    ZwRec Child(ZwRec record, uint32_t offset) const
    {
        const ZwFieldOffset *f = Field(record, offset);
        return f ? f->target : ZwRec{nullptr, 0};
    }

    // The record whose text field at nameOffset holds name.
    ZwRec Named(const char *name, uint32_t nameOffset = 0) const
    {
        for (const ZwFieldOffset &f : fields)
        {
            if (f.fill != ZW_FILL_TEXT || f.offset != nameOffset)
                continue;
            uint32_t at = ZW_StreamOffsetOf(f.target);
            if (at != ZW_NOT_IN_STREAM && !strcmp(stream.c_str() + at, name))
                return f.record;
        }
        return ZwRec{nullptr, 0};
    }

    // Where a record's field landed in the stream.
    uint32_t At(ZwRec record, uint32_t offset) const
    {
        uint32_t at = ZW_StreamOffsetOf(record);
        return at == ZW_NOT_IN_STREAM ? at : at + offset;
    }

    uint32_t AssetArray() const
    {
        std::vector<uint8_t> built(stream.begin(), stream.end());
        return ffzone::AssetArrayOffset(built);
    }
};
} // namespace layoutzones
