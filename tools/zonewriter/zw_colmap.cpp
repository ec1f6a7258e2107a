// Zone writer: the collision map (ColMap, 332 bytes) with its shapes, dynamic
// entity definitions, model pieces and constraints.
#include "tools/zonewriter/zw_map_local.h"

namespace
{
// Builds one collision map record from a ZwColMap and adds it to a zone. ZW_BuildColMap copies the
// 332 raw bytes, then fills the pointer fields over them: flat tables are sized from counts in the
// raw record, while the map's element arrays come from vectors that ZW_CheckCount holds against
// those counts. The fill functions handle one element each and attach the records below it.
// ZW_AddColMap checks the asset type before it builds, so a wrong type adds nothing.
const char zw_colMap[] = "col_map";

// Shape face (12 bytes): at 0, one 20-byte plain record, rule 2, align 4.
void ZW_FillShapeFace(ZwRec elem, const ZwShapeFace &face)
{
    ZW_SetBytes(elem, 0, face.raw, 12);
    ZW_MapBytes(elem, zw_colMap, 0, face.plane, 20, 4);
}

// ColMapShape (80 bytes): 32 one shape face (rule 2, align 4); 48 one byte
// (rule 2, no alignment); 76 one 12-byte record (rule 2, align 4).
void ZW_FillColMapShape(ZwRec rec, const ZwColMapShape &shape)
{
    ZW_SetBytes(rec, 0, shape.raw, 80);
    if (shape.hasFace)
    {
        ZwRec face = ZW_Record(ZW_ZoneOf(rec), 12);
        ZW_FillShapeFace(face, shape.face);
        ZW_Shared(rec, 32, face, 4);
    }
    ZW_MapBytes(rec, zw_colMap, 48, shape.byte48, 1, 1);
    ZW_MapBytes(rec, zw_colMap, 76, shape.rec76, 12, 4);
}

// DynEntDef (84 bytes): 32 model, 40 effect (rule 4); 44 model pieces (rule
// 2, align 4: 12 bytes, 0 name, 4 count, 8 the 16-byte pieces, align 4, each
// a model at 0); 48 physics preset (rule 4); 80 script string.
void ZW_FillDynEntDef(ZwRec rec, const ZwDynEntDef &def)
{
    ZwZone *zone = ZW_ZoneOf(rec);
    ZW_SetBytes(rec, 0, def.raw, 84);
    ZW_MapAsset(rec, 32, def.model);
    ZW_MapAsset(rec, 40, def.effect);
    if (def.hasPieces)
    {
        ZwRec pieces = ZW_Record(zone, 12);
        // The count comes from the vector and not from raw bytes, so it agrees with the array
        // attached at 8: three models give a count of 3 and 48 bytes of pieces.
        ZW_SetU32(pieces, 4, (uint32_t)def.pieces.models.size());
        ZW_String(pieces, 0, def.pieces.name);
        ZW_MapArray(pieces, 8, def.pieces.models, 16, 4, [](ZwRec elem, const ZwRec &model) {
            ZW_MapAsset(elem, 0, model);
        });
        ZW_Shared(rec, 44, pieces, 4);
    }
    else
    {
        // The raw copy may have left a value at 44, so a definition without pieces clears the
        // field.
        ZW_SetU32(rec, 44, 0);
    }
    ZW_MapAsset(rec, 48, def.physPreset);
    if (def.scriptString)
        ZW_SetScriptString(rec, 80, def.scriptString);
}

// Constraint (152 bytes): script strings at 0, 16, 32; texts (rule 3) at 20
// and 36; a material (rule 4) at 140.
void ZW_FillColMapConstraint(ZwRec rec, const ZwColMapConstraint &constraint)
{
    ZW_SetBytes(rec, 0, constraint.raw, 152);
    static const uint32_t strings[3] = {0, 16, 32};
    for (int i = 0; i < 3; ++i)
        if (constraint.scriptStrings[i])
            ZW_SetScriptString(rec, strings[i], constraint.scriptStrings[i]);
    ZW_String(rec, 20, constraint.texts[0]);
    ZW_String(rec, 36, constraint.texts[1]);
    ZW_MapAsset(rec, 140, constraint.material);
}

// Holds the byte size implied by the record's count against that of the elements supplied: three
// 80-byte elements need a count that yields 240 bytes. An empty vector skips the check, whatever
// the count says.
template <typename Elem>
void ZW_CheckCount(ZwZone *zone, uint32_t field, int64_t count, const std::vector<Elem> &elems, uint32_t elemSize)
{
    if (!elems.empty())
        ZW_CheckSize(zone, zw_colMap, field, ZW_TableBytes(count, elemSize), (uint64_t)elemSize * elems.size());
}

// The block-1 tables: field, element size, uint16 count field.
const uint32_t zw_colMapRuntime[10][3] = {
    {280, 32, 262}, {284, 32, 264}, {288, 16, 262}, {292, 16, 264}, {296, 8, 266},
    {300, 8, 268},  {304, 32, 262}, {308, 32, 264}, {312, 32, 266}, {316, 32, 268},
};
} // namespace

ZwRec ZW_BuildColMap(ZwZone *zone, const ZwColMap &map)
{
    // Counts are read from the source record and not from rec, so writing pointer fields into rec
    // cannot change them.
    const uint8_t *r = map.record;
    const ZwMapTables &t = map.tables;
    ZwRec rec = ZW_Asset(zone, 332);
    ZW_SetBytes(rec, 0, r, 332);
    ZW_String(rec, 0, map.name);
    ZW_MapTable(rec, t, zw_colMap, 12, ZW_TableBytes(ZW_RawI32(r, 8), 20), 4);
    ZW_CheckCount(zone, 20, ZW_RawI32(r, 16), map.models, 80);
    ZW_MapArray(rec, 20, map.models, 80, 4, [](ZwRec elem, const ZwColMapModelInst &inst) {
        ZW_SetBytes(elem, 0, inst.raw, 80);
        ZW_MapAsset(elem, 4, inst.model);
    });
    ZW_MapTable(rec, t, zw_colMap, 28, ZW_TableBytes(ZW_RawI32(r, 24), 72), 4);
    ZW_CheckCount(zone, 36, ZW_RawI32(r, 32), map.faces, 12);
    ZW_MapArray(rec, 36, map.faces, 12, 4, ZW_FillShapeFace);
    ZW_MapTable(rec, t, zw_colMap, 44, ZW_TableBytes(ZW_RawI32(r, 40), 1), 1);
    ZW_CheckCount(zone, 52, ZW_RawI32(r, 48), map.polys, 8);
    ZW_MapArray(rec, 52, map.polys, 8, 4, [](ZwRec elem, const ZwColMapPolyRef &poly) {
        ZW_SetBytes(elem, 0, poly.raw, 8);
        ZW_MapBytes(elem, zw_colMap, 0, poly.plain, 20, 4);
    });
    ZW_MapTable(rec, t, zw_colMap, 60, ZW_TableBytes(ZW_RawI32(r, 56), 44), 4);
    // The 2-byte elements at 76 come before the runs at 68.
    ZW_MapTable(rec, t, zw_colMap, 76, ZW_TableBytes(ZW_RawI32(r, 72), 2), 2);
    ZW_CheckCount(zone, 68, ZW_RawI32(r, 64), map.runs, 20);
    ZW_MapArray(rec, 68, map.runs, 20, 4, [](ZwRec elem, const ZwColMapIndexRun &run) {
        ZW_SetBytes(elem, 0, run.raw, 20);
        // The count is a signed 16-bit value: 0x0003 gives three indexes, while 0xFFFF becomes -1
        // and, like zero, attaches none.
        int16_t count = (int16_t)ZW_RawU16(run.raw, 2);
        if (count > 0)
            ZW_MapIndexes(elem, zw_colMap, 8, run.indices, count);
    });
    ZW_MapTable(rec, t, zw_colMap, 84, ZW_TableBytes(ZW_RawI32(r, 80), 4), 4);
    ZW_MapTable(rec, t, zw_colMap, 92, ZW_TableBytes(ZW_RawI32(r, 88), 12), 4);
    ZW_MapTable(rec, t, zw_colMap, 100, ZW_TableBytes(ZW_RawI32(r, 96), 12), 4);
    ZW_MapTable(rec, t, zw_colMap, 108, ZW_TableBytes(ZW_RawI32(r, 104), 2), 2);
    int32_t edges = ZW_RawI32(r, 112);
    ZW_MapTable(rec, t, zw_colMap, 116, ZW_TableBytes(edges, 6), 2);
    // Three bits per edge, whole bytes, then down to a multiple of four.
    int64_t bitBytes = edges < 0 ? -1 : ((3 * (int64_t)edges + 31) / 8) / 4 * 4;
    ZW_MapTable(rec, t, zw_colMap, 120, bitBytes, 1);
    ZW_MapTable(rec, t, zw_colMap, 128, ZW_TableBytes(ZW_RawI32(r, 124), 28), 4);
    ZW_CheckCount(zone, 136, ZW_RawI32(r, 132), map.brushes, 20);
    ZW_MapArray(rec, 136, map.brushes, 20, 4, [](ZwRec elem, const ZwColMapBrushRef &brush) {
        ZW_SetBytes(elem, 0, brush.raw, 20);
        ZW_MapBytes(elem, zw_colMap, 16, brush.plain, 28, 4);
    });
    ZW_MapTable(rec, t, zw_colMap, 144, ZW_TableBytes(ZW_RawI32(r, 140), 32), 16);
    ZW_MapTable(rec, t, zw_colMap, 152, ZW_TableBytes(ZW_RawI32(r, 148), 72), 4);
    ZW_CheckCount(zone, 160, ZW_RawU16(r, 156), map.shapes, 80);
    // The returned array is kept so that a reference at 184 can point at one of its elements.
    ZwRec shapes = ZW_MapArray(rec, 160, map.shapes, 80, 16, ZW_FillColMapShape);
    int32_t rows = ZW_RawI32(r, 164), columns = ZW_RawI32(r, 168);
    // Each sign is tested by itself, since -2 rows and -3 columns would multiply to a plausible 6.
    // The product is taken in 64 bits so that two large counts do not overflow.
    ZW_MapTable(rec, t, zw_colMap, 172, rows < 0 || columns < 0 ? -1 : (int64_t)rows * columns, 1);
    ZW_MapAsset(rec, 180, map.mapEnts);
    // The field at 184 either gets a shape of its own, built from extraShape, or points at an
    // entry of the array at 160; for other kinds nothing is written here.
    if (map.shape.kind == ZW_CHILD_FOLLOWS)
    {
        ZwRec shape = ZW_Record(zone, 80);
        ZW_FillColMapShape(shape, map.extraShape);
        ZW_Shared(rec, 184, shape, 16);
    }
    else if (map.shape.kind == ZW_CHILD_REF)
    {
        // With four shapes, index 3 is the last accepted; with none, every index is refused.
        if (map.shape.index >= map.shapes.size())
            ZW_Fail(zone, "col_map: the shared shape names no shape of the map");
        else
            ZW_Ref(rec, 184, ZW_Elem(shapes, map.shape.index, 80));
    }
    ZW_CheckCount(zone, 272, ZW_RawU16(r, 262), map.dynEnts[0], 84);
    ZW_MapArray(rec, 272, map.dynEnts[0], 84, 4, ZW_FillDynEntDef);
    ZW_CheckCount(zone, 276, ZW_RawU16(r, 264), map.dynEnts[1], 84);
    ZW_MapArray(rec, 276, map.dynEnts[1], 84, 4, ZW_FillDynEntDef);
    // Six of the ten rows take their count from 262 or 264, the fields that also count the two
    // dynamic entity lists above. With 10 at 262, the first row asks for 32 * 10 = 320 bytes.
    for (const auto &table : zw_colMapRuntime)
        ZW_MapRuntime(rec, t, zw_colMap, table[0], (int64_t)table[1] * ZW_RawU16(r, table[2]), 4);
    ZW_CheckCount(zone, 324, ZW_RawI32(r, 320), map.constraints, 152);
    ZW_MapArray(rec, 324, map.constraints, 152, 4, ZW_FillColMapConstraint);
    return rec;
}

void ZW_AddColMap(ZwZone *zone, int type, const ZwColMap &map)
{
    if (type != ZW_TYPE_COL_MAP_SP && type != ZW_TYPE_COL_MAP_MP)
    {
        ZW_Fail(zone, "a collision map is of type col_map_sp or col_map_mp");
        return;
    }
    ZW_AddAsset(zone, type, ZW_BuildColMap(zone, map));
}
