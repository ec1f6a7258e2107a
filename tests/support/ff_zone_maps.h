// Map zones for the loader's mutation test and its fuzz program: a collision
// map, a game map, a common map with map entities and a light definition, and
// a graphics world, each built by the zone writer with most of its tables,
// shared records, references and block-1 tables in use.
#pragma once

#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "tests/support/ff_pattern.h"
#include "tools/zonewriter/zonewriter.h"

namespace ffzone
{
inline void Put32(uint8_t *raw, uint32_t offset, uint32_t value)
{
    memcpy(raw + offset, &value, 4);
}

inline void Put16(uint8_t *raw, uint32_t offset, uint16_t value)
{
    memcpy(raw + offset, &value, 2);
}

// The map zones' bytes climb by 13, so they differ from the model zones'.
inline std::vector<uint8_t> MapPattern(size_t size, uint8_t seed)
{
    return Pattern(size, seed, 13);
}

// A collision map: tables everywhere, shapes with faces, a shared shape by
// reference, map entities, two dynamic entities with model pieces, the
// block-1 tables and a constraint.
inline ZwColMap SampleColMap(const char *name)
{
    ZwColMap m{};
    m.name = name;
    uint8_t *r = m.record;
    Put32(r, 8, 2);
    m.tables.Set(12, MapPattern(40, 1));
    Put32(r, 16, 1);
    m.models.resize(1);
    Put32(r, 24, 1);
    m.tables.Set(28, MapPattern(72, 2));
    Put32(r, 32, 2);
    m.faces.resize(2);
    m.faces[0].plane = MapPattern(20, 3);
    Put32(r, 40, 3);
    m.tables.Set(44, MapPattern(3, 4));
    Put32(r, 48, 1);
    m.polys.resize(1);
    m.polys[0].plain = MapPattern(20, 5);
    Put32(r, 56, 1);
    m.tables.Set(60, MapPattern(44, 6));
    Put32(r, 72, 3);
    m.tables.Set(76, MapPattern(6, 7));
    Put32(r, 64, 2);
    m.runs.resize(2);
    Put16(m.runs[0].raw, 2, 2);
    m.runs[0].indices = {5, 6};
    Put32(r, 80, 1);
    m.tables.Set(84, MapPattern(4, 8));
    Put32(r, 112, 11);
    m.tables.Set(116, MapPattern(66, 9));
    m.tables.Set(120, MapPattern(8, 10));
    Put32(r, 132, 1);
    m.brushes.resize(1);
    m.brushes[0].plain = MapPattern(28, 11);
    Put32(r, 140, 1);
    m.tables.Set(144, MapPattern(32, 12));
    Put16(r, 156, 2);
    m.shapes.resize(2);
    m.shapes[0].hasFace = true;
    m.shapes[0].face.plane = MapPattern(20, 13);
    m.shapes[0].byte48 = {0x42};
    m.shapes[1].rec76 = MapPattern(12, 14);
    Put32(r, 164, 2);
    Put32(r, 168, 3);
    m.tables.Set(172, MapPattern(6, 15));
    m.shape = {ZW_CHILD_REF, 1};
    Put16(r, 262, 1);
    Put16(r, 264, 1);
    Put16(r, 266, 2);
    Put16(r, 268, 0);
    m.dynEnts[0].resize(1);
    m.dynEnts[0][0].hasPieces = true;
    m.dynEnts[0][0].pieces.name = "pieces_crate";
    m.dynEnts[0][0].scriptString = "crate";
    m.dynEnts[1].resize(1);
    m.dynEnts[1][0].scriptString = "barrel";
    for (uint32_t field = 280; field <= 316; field += 4)
        m.tables.Reserve(field);
    Put32(r, 320, 1);
    m.constraints.resize(1);
    m.constraints[0].scriptStrings[0] = "hinge";
    m.constraints[0].scriptStrings[2] = "tag_hinge";
    m.constraints[0].texts[0] = "door";
    return m;
}

// A game map: two path nodes with script strings and links, its tables, the
// block-1 table and a tree with an inner node, a following leaf and a
// reference.
inline ZwGameMap SampleGameMap(const char *name)
{
    ZwGameMap m{};
    m.name = name;
    Put32(m.record, 4, 2);
    m.pathNodes.resize(2);
    m.pathNodes[0].scriptStrings[0] = "cover_left";
    m.pathNodes[0].scriptStrings[4] = "node_target";
    Put16(m.pathNodes[0].raw, 62, 2);
    m.pathNodes[0].links = MapPattern(24, 20);
    m.pathNodes[1].scriptStrings[1] = "cover_left";
    m.tables.Reserve(12);
    m.tables.Set(20, MapPattern(4, 21));
    m.tables.Set(24, MapPattern(4, 22));
    Put32(m.record, 28, 5);
    m.tables.Set(32, MapPattern(5, 23));
    Put32(m.record, 36, 2);
    m.tree.resize(2);
    m.tree[0].children[0] = {ZW_CHILD_FOLLOWS, 0};
    m.tree[0].children[1] = {ZW_CHILD_REF, 1};
    Put32(m.tree[1].raw, 0, 0xFFFFFFFFu);
    m.subnodes.resize(1);
    Put32(m.subnodes[0].raw, 0, 0xFFFFFFFFu);
    Put32(m.subnodes[0].raw, 8, 3);
    m.subnodes[0].indices = {7, 8, 9};
    return m;
}

// A graphics world: cells linked by a following cell and by references, a
// light with its definition, vertex data, tables of every in-place part and
// its block-1 tables.
inline ZwGfxMap SampleGfxMap(const char *name)
{
    ZwGfxMap m{};
    m.name = name;
    m.text4 = "maps/sample_base";
    m.text48 = "sky_sample";
    uint8_t *r = m.record;
    Put32(r, 16, 3);
    m.tables.Set(20, MapPattern(6, 30));
    Put32(r, 32, 2);
    m.tables.Set(36, MapPattern(8, 31));
    m.hasLight = true;
    Put32(r, 244, 1);
    m.imageRefs.resize(1);
    m.tables.Reserve(252);
    Put32(r, 256, 1);
    m.tables.Set(260, MapPattern(32, 32));
    Put32(r, 8, 1);
    m.tables.Set(268, MapPattern(20, 33));
    Put32(r, 12, 3);
    m.tables.Set(272, MapPattern(6, 34));
    Put32(r, 264, 2);
    m.tables.Reserve(276);
    m.cells.resize(2);
    Put32(m.cells[0].raw, 24, 1);
    m.cells[0].groups.resize(1);
    Put16(m.cells[0].groups[0].raw, 30, 2);
    m.cells[0].groups[0].indices = {1, 2};
    Put32(m.cells[0].raw, 32, 2);
    m.cells[0].links.resize(2);
    m.cells[0].links[0].cell = {ZW_CHILD_FOLLOWS, 0};
    m.cells[0].links[0].raw[40] = 1;
    m.cells[0].links[0].points = MapPattern(12, 35);
    m.cells[0].links[1].cell = {ZW_CHILD_REF, 1};
    Put32(m.cells[1].raw, 32, 1);
    m.cells[1].links.resize(1);
    m.cells[1].links[0].cell = {ZW_CHILD_REF, 0};
    Put32(m.cells[1].raw, 40, 1);
    m.cells[1].words = MapPattern(4, 36);
    m.cells[1].raw[48] = 3;
    m.cells[1].bytes = MapPattern(3, 37);
    m.subcells.resize(1);
    m.subcells[0].raw[48] = 2;
    m.subcells[0].bytes = MapPattern(2, 38);
    Put32(r, 288, 1);
    m.imagePairs.resize(1);
    Put16(r, 310, 2);
    Put32(r, 316, 1);
    m.tables.Set(324, MapPattern(10, 39));
    Put32(r, 328, 3);
    m.tables.Set(332, MapPattern(3, 40));
    m.tables.Reserve(352);
    m.tables.Reserve(356);
    Put32(r, 360, 1);
    m.tables.Set(364, MapPattern(56, 41));
    Put32(r, 396, 1);
    m.materialRefs.resize(1);
    Put32(r, 52, 2);
    m.tables.Set(56, MapPattern(88, 42));
    Put32(r, 64, 5);
    m.tables.Set(68, MapPattern(5, 43));
    Put32(r, 264, 2);
    Put32(r, 712, 3);
    Put32(r, 716, 2);
    Put32(r, 232, 0);
    Put32(r, 236, 2);
    for (uint32_t field = 568; field <= 592; field += 4)
        m.tables.Reserve(field);
    m.indexPairs.resize(2);
    Put16(m.indexPairs[0].raw, 0, 1);
    m.indexPairs[0].first = {3};
    Put16(m.indexPairs[1].raw, 2, 2);
    m.indexPairs[1].second = {4, 5};
    m.surfaceGroups.resize(2);
    Put32(m.surfaceGroups[1].raw, 0, 1);
    m.surfaceGroups[1].surfaces.resize(1);
    Put32(m.surfaceGroups[1].surfaces[0].raw, 72, 1);
    m.surfaceGroups[1].surfaces[0].data = MapPattern(20, 44);
    Put32(r, 604, 1);          // S0
    Put32(r, 608, 2);          // S4
    Put32(r, 636, 1);
    Put32(r, 640, 3);
    for (uint32_t field : {644u, 648u, 652u, 656u, 660u, 664u, 668u, 692u, 696u})
        m.tables.Reserve(field);
    m.tables.Set(672, MapPattern(4, 45));
    m.tables.Set(676, MapPattern(28, 46));
    Put32(r, 24, 1);
    m.materialInsts.resize(1);
    Put32(r, 240, 1);
    m.tables.Set(684, MapPattern(32, 47));
    m.modelInsts.resize(1);
    Put32(r, 704, 1);          // R0
    Put32(r, 708, 2);          // R4
    for (uint32_t field = 720; field <= 748; field += 4)
        m.tables.Reserve(field);
    Put32(r, 752, 1);
    m.tables.Set(756, MapPattern(24, 48));
    Put32(r, 780, 2);
    m.tables.Set(784, MapPattern(32, 49));
    return m;
}

// A light definition that the world's light refers to: set after building.
inline void SampleGfxMapLight(ZwZone *zone, ZwGfxMap *map, const char *lightName)
{
    map->lightDef = ZW_BuildLightDef(zone, lightName, ZwRec{nullptr, 0});
}

inline ZwComMap SampleComMap(const char *name)
{
    ZwComMap m{};
    m.name = name;
    Put32(m.record, 8, 2);
    m.entries.resize(2);
    m.entries[0].text = "fog_main";
    m.entries[1].text = "sun_main";
    Put32(m.record, 32, 3);
    m.tables.Set(36, MapPattern(24, 50));
    Put32(m.record, 56, 1);
    m.groups.resize(1);
    m.groups[0].data = MapPattern(32, 51);
    return m;
}

// One zone of the corpus: its inflated stream, where the asset array's type
// words start, and how many entries it has.
struct MapZoneSeed
{
    std::string stream;
    uint32_t assetTypes;
    int assetCount;
};

inline MapZoneSeed BuildSeed(ZwZone *zone, ZwRec firstAsset)
{
    MapZoneSeed seed;
    std::vector<uint8_t> stream;
    std::string error;
    if (!ZW_BuildStream(zone, &stream, &error))
        return {std::string(), 0, 0};
    seed.assetCount = (int)ZW_AssetCount(zone);
    // The asset array ends where the first asset's record begins.
    seed.assetTypes = ZW_StreamOffsetOf(firstAsset) - 8 * seed.assetCount;
    seed.stream.assign(stream.begin(), stream.end());
    return seed;
}

inline std::vector<MapZoneSeed> MapZoneSeeds()
{
    std::vector<MapZoneSeed> seeds;
    {
        ZwZone *zone = ZW_CreateZone();
        ZwColMap map = SampleColMap("maps/sample.d3dbsp");
        static const char ents[] = "{\n\"classname\" \"worldspawn\"\n}\n";
        map.mapEnts = ZW_BuildMapEnts(zone, "maps/sample.d3dbsp", ents, sizeof(ents));
        ZwRec rec = ZW_BuildColMap(zone, map);
        ZW_AddAsset(zone, ZW_TYPE_COL_MAP_SP, rec, true);
        ZW_AddAssetRef(zone, ZW_TYPE_COL_MAP_MP, rec);
        seeds.push_back(BuildSeed(zone, rec));
        ZW_DestroyZone(zone);
    }
    {
        ZwZone *zone = ZW_CreateZone();
        ZwRec rec = ZW_BuildGameMap(zone, SampleGameMap("maps/sample.d3dbsp"));
        ZW_AddAsset(zone, ZW_TYPE_GAME_MAP_SP, rec);
        ZW_AddGameMap(zone, ZW_TYPE_GAME_MAP_MP, SampleGameMap("maps/mp_sample.d3dbsp"));
        seeds.push_back(BuildSeed(zone, rec));
        ZW_DestroyZone(zone);
    }
    {
        ZwZone *zone = ZW_CreateZone();
        ZwRec rec = ZW_BuildComMap(zone, SampleComMap("maps/sample.d3dbsp"));
        ZW_AddAsset(zone, ZW_TYPE_COM_MAP, rec);
        static const char ents[] = "{\n}\n";
        ZW_AddMapEnts(zone, "maps/other.d3dbsp", ents, sizeof(ents));
        ZW_AddLightDef(zone, "light_dynamic", ZwRec{nullptr, 0});
        seeds.push_back(BuildSeed(zone, rec));
        ZW_DestroyZone(zone);
    }
    {
        ZwZone *zone = ZW_CreateZone();
        ZwGfxMap map = SampleGfxMap("maps/sample.d3dbsp");
        SampleGfxMapLight(zone, &map, "light_sun");
        ZwRec rec = ZW_BuildGfxMap(zone, map);
        ZW_AddAsset(zone, ZW_TYPE_GFX_MAP, rec);
        seeds.push_back(BuildSeed(zone, rec));
        ZW_DestroyZone(zone);
    }
    return seeds;
}
} // namespace ffzone
