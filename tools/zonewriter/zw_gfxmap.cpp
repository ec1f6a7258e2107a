// Zone writer: the graphics world (GfxMap, 800 bytes) with its cell graph,
// vertex data and block-1 tables.
#include "tools/zonewriter/zw_map_local.h"

namespace
{
// Builds the 800-byte graphics world record from a ZwGfxMap and adds it to a zone. ZW_BuildGfxMap
// copies the raw record, then attaches strings, assets, tables and arrays, with table sizes worked
// out from counts in the raw bytes, mostly through ZW_Product. Cells and links form a graph:
// ZW_FillGfxMapCell and ZW_FillGfxMapCellLink call each other and share one ZwCellWriter for the
// whole walk. Supplied elements are held against the record's counts before they are attached.
const char zw_gfxMap[] = "gfx_map";

// One instance serves a whole map: the graph must outlast the recursion, and the map pointer gives
// the link callback access to the subcells.
struct ZwCellWriter
{
    const ZwGfxMap *map;
    ZwGraphWriter graph;            // cells, then subcells
};

// Declared ahead because a link fills the cell behind it, and that cell fills its own links.
void ZW_FillGfxMapCell(ZwCellWriter &w, ZwRec rec, const ZwGfxMapCell &cell);

// Link (68 bytes): 32 a cell (rule 2, align 4, walked completely), then 36
// 12-byte points (rule 1, count uint8 at 40, align 4).
void ZW_FillGfxMapCellLink(ZwCellWriter &w, ZwRec rec, const ZwGfxMapCellLink &link)
{
    ZW_SetBytes(rec, 0, link.raw, 68);
    // When the callback runs, it fills the subcell together with that cell's own links, so the
    // call can nest as deep as the cells do. A false result ends the link before its points are
    // attached.
    if (!ZW_GraphChild(w.graph, rec, 32, link.cell, 56, "gfx_map: a cell follows a link that does not exist or twice",
                       "gfx_map: a link refers to a cell not written before",
                       [&w](ZwRec sub, uint32_t index) { ZW_FillGfxMapCell(w, sub, w.map->subcells[index]); }))
        return;
    // The count is one byte, so a link has at most 255 points, or 3060 bytes.
    ZW_MapBytes(rec, zw_gfxMap, 36, link.points, 12 * (int64_t)link.raw[40], 4);
}

// Cell (56 bytes): 28 groups (40 bytes, int32 at 24, align 4; each 2-byte
// indexes at 32, rule 2, count uint16 at 30, align 2); 36 links (68 bytes,
// int32 at 32, align 4); 44 4-byte elements (int32 at 40, align 4); 52 bytes
// (uint8 at 48), no alignment.
void ZW_FillGfxMapCell(ZwCellWriter &w, ZwRec rec, const ZwGfxMapCell &cell)
{
    ZwZone *zone = ZW_ZoneOf(rec);
    ZW_SetBytes(rec, 0, cell.raw, 56);
    if (!cell.groups.empty())
        ZW_CheckSize(zone, zw_gfxMap, 28, ZW_TableBytes(ZW_RawI32(cell.raw, 24), 40), 40 * cell.groups.size());
    ZW_MapArray(rec, 28, cell.groups, 40, 4, [](ZwRec elem, const ZwGfxMapCellGroup &group) {
        ZW_SetBytes(elem, 0, group.raw, 40);
        ZW_MapIndexes(elem, zw_gfxMap, 32, group.indices, ZW_RawU16(group.raw, 30));
    });
    if (!cell.links.empty())
    {
        ZW_CheckSize(zone, zw_gfxMap, 36, ZW_TableBytes(ZW_RawI32(cell.raw, 32), 68), 68 * cell.links.size());
        ZwRec links = ZW_Array(zone, 68, (uint32_t)cell.links.size());
        for (size_t i = 0; i < cell.links.size(); ++i)
            ZW_FillGfxMapCellLink(w, ZW_Elem(links, (uint32_t)i, 68), cell.links[i]);
        ZW_Inline(rec, 36, links, 4);
    }
    ZW_MapBytes(rec, zw_gfxMap, 44, cell.words, ZW_TableBytes(ZW_RawI32(cell.raw, 40), 4), 4);
    ZW_MapBytes(rec, zw_gfxMap, 52, cell.bytes, cell.raw[48], 1);
}

// Three elements of 16 bytes must match a count that gives 48 bytes; an empty vector passes with
// any count, as in the checks on a cell's groups and links.
template <typename Elem>
void ZW_CheckCount(ZwZone *zone, uint32_t field, int64_t count, const std::vector<Elem> &elems, uint32_t elemSize)
{
    if (!elems.empty())
        ZW_CheckSize(zone, zw_gfxMap, field, ZW_TableBytes(count, elemSize), (uint64_t)elemSize * elems.size());
}

// A product of counts, -1 when any is negative.
int64_t ZW_Product(int64_t a, int64_t b)
{
    // A negative result is handed on, so nested products stay at -1 once a count in them was
    // negative.
    if (a < 0 || b < 0)
        return -1;
    // Testing by division keeps the multiplication from overflowing, and testing a first avoids a
    // division by zero. One past the limit stands for any larger size, and it stays so when the
    // result is nested in a product with another factor above zero.
    if (a && b > ZW_MAX_BLOCK_OFFSET / a)
        return (int64_t)ZW_MAX_BLOCK_OFFSET + 1;
    return a * b;
}
} // namespace

ZwRec ZW_BuildGfxMap(ZwZone *zone, const ZwGfxMap &map)
{
    const uint8_t *r = map.record;
    const ZwMapTables &t = map.tables;
    // Words are widened to 64 bits as they are read, so sums such as the index count for 324
    // cannot overflow.
    auto w = [r](uint32_t offset) { return (int64_t)ZW_RawI32(r, offset); };
    ZwRec rec = ZW_Asset(zone, 800);
    ZW_SetBytes(rec, 0, r, 800);
    ZW_String(rec, 0, map.name);
    ZW_String(rec, 4, map.text4);
    ZW_MapTable(rec, t, zw_gfxMap, 20, ZW_Product(w(16), 2), 2);
    ZW_MapTable(rec, t, zw_gfxMap, 36, ZW_Product(w(32), 4), 4);
    ZW_MapAsset(rec, 40, map.image40);
    ZW_String(rec, 48, map.text48);
    if (map.hasLight)
    {
        ZwRec light = ZW_Record(zone, 64);
        ZW_SetBytes(light, 0, map.lightRaw, 64);
        ZW_MapAsset(light, 60, map.lightDef);
        ZW_Shared(rec, 216, light, 4);
    }
    ZW_CheckCount(zone, 248, w(244), map.imageRefs, 16);
    ZW_MapArray(rec, 248, map.imageRefs, 16, 4, [](ZwRec elem, const ZwGfxMapImageRef &ref) {
        ZW_SetBytes(elem, 0, ref.raw, 16);
        ZW_MapAsset(elem, 12, ref.image);
    });
    ZW_MapRuntime(rec, t, zw_gfxMap, 252, ZW_Product(w(244), 4), 4);
    ZW_MapTable(rec, t, zw_gfxMap, 260, ZW_Product(w(256), 32), 4);
    // The grid in place at 264; its first word counts the cells.
    int64_t cells = w(264);
    ZW_MapTable(rec, t, zw_gfxMap, 268, ZW_Product(w(8), 20), 4);
    ZW_MapTable(rec, t, zw_gfxMap, 272, ZW_Product(w(12), 2), 2);
    ZW_MapRuntime(rec, t, zw_gfxMap, 276, ZW_Product(cells, 2048), 4);
    if (!map.cells.empty())
    {
        ZW_CheckCount(zone, 284, cells, map.cells, 56);
        ZwCellWriter cw;
        cw.map = &map;
        ZwRec array = ZW_Array(zone, 56, (uint32_t)map.cells.size());
        // The array is read whole before its cells are walked.
        ZW_GraphStart(cw.graph, array, 56, map.cells.size(), map.subcells.size());
        for (size_t i = 0; i < map.cells.size(); ++i)
            ZW_FillGfxMapCell(cw, ZW_Elem(array, (uint32_t)i, 56), map.cells[i]);
        ZW_Inline(rec, 284, array, 4);
    }
    ZW_CheckCount(zone, 292, w(288), map.imagePairs, 8);
    ZW_MapArray(rec, 292, map.imagePairs, 8, 4, [](ZwRec elem, const std::pair<ZwRec, ZwRec> &pair) {
        ZW_MapAsset(elem, 0, pair.first);
        ZW_MapAsset(elem, 4, pair.second);
    });
    // The index set in place at 296.
    int64_t indexCount = 1 + (int64_t)ZW_RawU16(r, 310) + 2 * w(316);
    // With 10 at 310 and 4 at 316, the count is 1 + 10 + 8 = 19 and the table takes 38 bytes.
    ZW_MapTable(rec, t, zw_gfxMap, 324, ZW_Product(indexCount, 2), 2);
    ZW_MapTable(rec, t, zw_gfxMap, 332, ZW_Product(w(328), 1), 1);
    ZW_MapTable(rec, t, zw_gfxMap, 340, ZW_Product(w(336), 4), 4);
    ZW_MapTable(rec, t, zw_gfxMap, 348, ZW_Product(w(344), 168), 4);
    ZW_MapRuntime(rec, t, zw_gfxMap, 352, ZW_Product(w(288), 4), 4);
    ZW_MapRuntime(rec, t, zw_gfxMap, 356, ZW_Product(w(288), 4), 4);
    ZW_MapTable(rec, t, zw_gfxMap, 364, ZW_Product(w(360), 56), 4);
    ZW_CheckCount(zone, 400, w(396), map.materialRefs, 8);
    ZW_MapArray(rec, 400, map.materialRefs, 8, 4, [](ZwRec elem, const ZwGfxMapMaterialRef &ref) {
        ZW_SetBytes(elem, 0, ref.raw, 8);
        ZW_MapAsset(elem, 0, ref.material);
    });
    // Vertex data in place at 56 and 68 (their buffers at 60 and 72 are the
    // renderer's).
    ZW_MapTable(rec, t, zw_gfxMap, 56, ZW_Product(w(52), 44), 4);
    ZW_MapTable(rec, t, zw_gfxMap, 68, ZW_Product(w(64), 1), 1);
    ZW_MapAsset(rec, 408, map.material408);
    ZW_MapAsset(rec, 412, map.material412);
    ZW_MapAsset(rec, 564, map.image564);
    int64_t surfaces = w(712), smodels = w(716), groups = w(236) - w(232) - 1;
    // Each cell gets a row of 32-bit words with room for one bit per cell: 40 cells need 2 words a
    // row, so 4 * 40 * 2 = 320 bytes.
    ZW_MapRuntime(rec, t, zw_gfxMap, 568, ZW_Product(ZW_Product(4, cells), cells < 0 ? -1 : (cells + 31) / 32), 4);
    ZW_MapRuntime(rec, t, zw_gfxMap, 572, ZW_Product(surfaces, 6), 4);
    ZW_MapRuntime(rec, t, zw_gfxMap, 576, ZW_Product(smodels, 4), 4);
    ZW_MapRuntime(rec, t, zw_gfxMap, 580, ZW_Product(groups, 32768), 4);
    // With 5 at 236 and 1 at 232, groups is 3; for 100 surfaces this table then takes 3 * 4 * 100
    // = 1200 bytes.
    ZW_MapRuntime(rec, t, zw_gfxMap, 584, ZW_Product(ZW_Product(groups, 4), surfaces), 4);
    ZW_MapRuntime(rec, t, zw_gfxMap, 588, ZW_Product(ZW_Product(groups, 4), smodels), 4);
    ZW_MapRuntime(rec, t, zw_gfxMap, 592, surfaces, 1);
    // The arrays at 596 and 600 use the full count at 236 and not the groups value: 5 entries
    // where the run-time tables above cover 3.
    ZW_CheckCount(zone, 596, w(236), map.indexPairs, 12);
    ZW_MapArray(rec, 596, map.indexPairs, 12, 4, [](ZwRec elem, const ZwGfxMapIndexPair &pair) {
        ZW_SetBytes(elem, 0, pair.raw, 12);
        ZW_MapIndexes(elem, zw_gfxMap, 4, pair.first, ZW_RawU16(pair.raw, 0));
        ZW_MapIndexes(elem, zw_gfxMap, 8, pair.second, ZW_RawU16(pair.raw, 2));
    });
    ZW_CheckCount(zone, 600, w(236), map.surfaceGroups, 8);
    ZW_MapArray(rec, 600, map.surfaceGroups, 8, 4, [](ZwRec elem, const ZwGfxMapSurfaceGroup &group) {
        ZW_SetBytes(elem, 0, group.raw, 8);
        // The inner list is checked inside the callback, because its count sits in each group's
        // own bytes.
        if (!group.surfaces.empty())
            ZW_CheckSize(ZW_ZoneOf(elem), zw_gfxMap, 4, ZW_TableBytes(ZW_RawI32(group.raw, 0), 80),
                         80 * group.surfaces.size());
        ZW_MapArray(elem, 4, group.surfaces, 80, 4, [](ZwRec surface, const ZwGfxMapSurface &s) {
            ZW_SetBytes(surface, 0, s.raw, 80);
            ZW_MapBytes(surface, zw_gfxMap, 76, s.data, ZW_TableBytes(ZW_RawI32(s.raw, 72), 20), 4);
        });
    });
    // The static part in place at 604 (S0 its word at 0, S4 at 4).
    int64_t s0 = w(604), s4 = w(608);
    // Three tables take one byte for each of s0 and three one byte for each of s4. The value s0
    // also counts the model instances at 688, so these sizes follow that array.
    ZW_MapRuntime(rec, t, zw_gfxMap, 644, s0, 1);
    ZW_MapRuntime(rec, t, zw_gfxMap, 648, s0, 1);
    ZW_MapRuntime(rec, t, zw_gfxMap, 652, s0, 1);
    ZW_MapRuntime(rec, t, zw_gfxMap, 656, s4, 1);
    ZW_MapRuntime(rec, t, zw_gfxMap, 660, s4, 1);
    ZW_MapRuntime(rec, t, zw_gfxMap, 664, s4, 1);
    ZW_MapRuntime(rec, t, zw_gfxMap, 668, ZW_Product(w(636), 8), 128);
    ZW_MapTable(rec, t, zw_gfxMap, 672, ZW_Product(s4, 2), 2);
    ZW_MapTable(rec, t, zw_gfxMap, 676, ZW_Product(s0, 28), 4);
    ZW_CheckCount(zone, 680, w(24), map.materialInsts, 52);
    ZW_MapArray(rec, 680, map.materialInsts, 52, 4, [](ZwRec elem, const ZwGfxMapMaterialInst &inst) {
        ZW_SetBytes(elem, 0, inst.raw, 52);
        // An alias reference needs a record to refer to, so a material marked as added but with a
        // null node goes to ZW_MapAsset like the rest.
        if (inst.materialAdded && inst.material.node)
            ZW_AliasRef(elem, 20, inst.material);
        else
            ZW_MapAsset(elem, 20, inst.material);
    });
    ZW_MapTable(rec, t, zw_gfxMap, 684, ZW_Product(w(240), 32), 4);
    ZW_CheckCount(zone, 688, s0, map.modelInsts, 92);
    ZW_MapArray(rec, 688, map.modelInsts, 92, 4, [](ZwRec elem, const ZwGfxMapModelInst &inst) {
        ZW_SetBytes(elem, 0, inst.raw, 92);
        ZW_MapAsset(elem, 56, inst.model);
    });
    ZW_MapRuntime(rec, t, zw_gfxMap, 692, ZW_Product(s4, 8), 4);
    ZW_MapRuntime(rec, t, zw_gfxMap, 696, ZW_Product(w(640), 4), 128);
    // The run-time part in place at 704 (R0 its word at 0, R4 at 4).
    int64_t r0 = w(704), r4 = w(708);
    // For 10 cells and 100 at 704, this is 4 * 10 * 100 = 4000 bytes.
    ZW_MapRuntime(rec, t, zw_gfxMap, 720, ZW_Product(ZW_Product(4, cells), r0), 4);
    ZW_MapRuntime(rec, t, zw_gfxMap, 724, ZW_Product(ZW_Product(4, cells), r4), 4);
    // The six tables alternate between r0 and r4, so the offsets go 728, 740, 732, 744, 736, 748;
    // each entry takes 32 bytes at alignment 16.
    ZW_MapRuntime(rec, t, zw_gfxMap, 728, ZW_Product(r0, 32), 16);
    ZW_MapRuntime(rec, t, zw_gfxMap, 740, ZW_Product(r4, 32), 16);
    ZW_MapRuntime(rec, t, zw_gfxMap, 732, ZW_Product(r0, 32), 16);
    ZW_MapRuntime(rec, t, zw_gfxMap, 744, ZW_Product(r4, 32), 16);
    ZW_MapRuntime(rec, t, zw_gfxMap, 736, ZW_Product(r0, 32), 16);
    ZW_MapRuntime(rec, t, zw_gfxMap, 748, ZW_Product(r4, 32), 16);
    ZW_MapTable(rec, t, zw_gfxMap, 756, ZW_Product(w(752), 24), 4);
    ZW_MapTable(rec, t, zw_gfxMap, 764, ZW_Product(w(760), 12), 4);
    ZW_MapTable(rec, t, zw_gfxMap, 772, ZW_Product(w(768), 4), 4);
    // Two lists in place at 780 and 788: a count, then 16-byte elements.
    ZW_MapTable(rec, t, zw_gfxMap, 784, ZW_Product(w(780), 16), 4);
    ZW_MapTable(rec, t, zw_gfxMap, 792, ZW_Product(w(788), 16), 4);
    ZW_MapAsset(rec, 796, map.material796);
    return rec;
}

void ZW_AddGfxMap(ZwZone *zone, const ZwGfxMap &map)
{
    ZW_AddAsset(zone, ZW_TYPE_GFX_MAP, ZW_BuildGfxMap(zone, map));
}
