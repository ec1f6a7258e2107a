// Layout of the collision map of a level ("col_map_sp" and "col_map_mp", both
// added as "col_map_mp"), with the dynamic-entity definitions and model
// pieces that other map data uses too.
#include "database/db_load_map_fields.h"

namespace
{
// Opaque records: only their sizes and pointer fields matter to the stream.
struct ColMap { uint8_t bytes[332]; };
struct ColMapModelInst { uint8_t bytes[80]; };
struct ColMapPolyRef { uint8_t bytes[8]; };
// The signed 16-bit count lies at offset 2 and the pointer to the 2-byte indexes at 8; Load_ColMap
// reads both by these offsets.
struct ColMapIndexRun { uint8_t bytes[20]; };
struct ColMapBrushRef { uint8_t bytes[20]; };
struct ColMapShape { uint8_t bytes[80]; };
struct ColMapConstraint { uint8_t bytes[152]; };
struct DynEntDef { uint8_t bytes[84]; };
struct XModelPieces { uint8_t bytes[12]; };
struct XModelPiece { uint8_t bytes[16]; };
// These sizes are multiplied by stored counts to tell how many bytes to load, and serve as strides
// when the arrays are walked. A changed size would misplace the elements and whatever is read
// after them.
static_assert(sizeof(ColMap) == 332, "ColMap layout");
static_assert(sizeof(ColMapModelInst) == 80, "ColMapModelInst layout");
static_assert(sizeof(ColMapPolyRef) == 8, "ColMapPolyRef layout");
static_assert(sizeof(ColMapIndexRun) == 20, "ColMapIndexRun layout");
static_assert(sizeof(ColMapBrushRef) == 20, "ColMapBrushRef layout");
static_assert(sizeof(ColMapShape) == 80, "ColMapShape layout");
static_assert(sizeof(ColMapConstraint) == 152, "constraint layout");
static_assert(sizeof(DynEntDef) == 84, "DynEntDef layout");
static_assert(sizeof(XModelPieces) == 12, "XModelPieces layout");
static_assert(sizeof(XModelPiece) == 16, "XModelPiece layout");

// Records that a shared field may name: a face (the model layouts' record and
// kind) or a shape loaded before (an element of the map's arrays counts), and
// a set of model pieces.
DB_DEFINE_RECORD_KIND(ColMapShape);
DB_DEFINE_RECORD_KIND(XModelPieces);

// The block-1 tables of dynamic entities: field, element size, count field.
struct ColMapRuntimeTable
{
    // Byte offset in the ColMap record of the pointer that receives the table.
    uint32_t field;
    uint32_t elemSize;
    // Byte offset in the ColMap record of an unsigned 16-bit count, which several tables may
    // share.
    uint32_t countField;
};
// With a count of 5 at offset 262, the first row asks for 5 elements of 32 bytes, 160 in all, for
// the pointer at 280. The counts at 262 and 264 also size the definition arrays at 272 and 276, so
// those tables hold one element per definition.
const ColMapRuntimeTable COLMAP_RUNTIME_TABLES[] = {
    {280, 32, 262}, {284, 32, 264}, {288, 16, 262}, {292, 16, 264}, {296, 8, 266},
    {300, 8, 268},  {304, 32, 262}, {308, 32, 264}, {312, 32, 266}, {316, 32, 268},
};

template <typename Record>
char *Elem(char *array, int64_t index)
{
    // The product is taken in 64 bits, so a large index does not overflow an int. Element 3 of an
    // 80-byte record starts at byte 240.
    return array + index * (int64_t)sizeof(Record);
}

// The faces are loaded with their record kind, so that a shape's face field may later name one of
// them. A null result from the load means there is nothing to walk.
void Load_ColMapShapeFaceArray(void *field, int64_t count)
{
    if (XModelShapeFace *faces =
            (XModelShapeFace *)DB_LoadInline(field, count, sizeof(XModelShapeFace), 4, &db_kindXModelShapeFace))
        for (int64_t i = 0; i < count; ++i)
            Load_XModelShapeFace(&faces[i]);
}

// Follows the shape's three pointers, at 32, 48 and 76. The face is walked further only if the
// load returns it; one already loaded has had its own fields handled.
void Load_ColMapShape(void *shape)
{
    if (XModelShapeFace *face = (XModelShapeFace *)DB_LoadShared(DB_RecAt(shape, 32), 1, sizeof(XModelShapeFace),
                                                                  4, &db_kindXModelShapeFace))
        Load_XModelShapeFace(face);
    // No pointers are followed inside this target or the next, so the results are not needed.
    DB_LoadShared(DB_RecAt(shape, 48), 1, 1, 1, nullptr);
    DB_LoadShared(DB_RecAt(shape, 76), 1, 12, 4, nullptr);
}

void Load_XModelPieces(void *pieces)
{
    DB_LoadXString((const char **)DB_RecAt(pieces, 0));
    int32_t count = DB_RecI32(pieces, 4);
    // The model pointer is the first field of a piece, so the element's address serves as the
    // field's address.
    if (char *list = (char *)DB_LoadInline(DB_RecAt(pieces, 8), count, sizeof(XModelPiece), 4, nullptr))
        for (int32_t i = 0; i < count; ++i)
            DB_LoadAssetPtrOfType((void **)Elem<XModelPiece>(list, i), ASSET_TYPE_XMODEL);
}

// The definition itself is already in memory; this resolves what it refers to. An asset reference
// added here needs its counterpart in Mark_DynEntDefs.
void Load_DynEntDef(void *def)
{
    DB_LoadAssetPtrOfType((void **)DB_RecAt(def, 32), ASSET_TYPE_XMODEL);
    DB_LoadAssetPtrOfType((void **)DB_RecAt(def, 40), ASSET_TYPE_FX);
    Load_XModelPiecesPtr((void **)DB_RecAt(def, 44));
    DB_LoadAssetPtrOfType((void **)DB_RecAt(def, 48), ASSET_TYPE_PHYSPRESET);
    DB_RemapScriptString(DB_RecScrString(def, 80));
}

// Walks the record's pointers in the order their data lies in the stream. Moving a call would make
// it and the later ones take the wrong bytes, even if the offsets then looked tidier.
void Load_ColMap(void *record)
{
    DB_LoadXString((const char **)DB_RecAt(record, 0));
    DB_LoadShared(DB_RecAt(record, 12), DB_RecI32(record, 8), 20, 4, nullptr);
    int32_t modelCount = DB_RecI32(record, 16);
    if (char *models = (char *)DB_LoadInline(DB_RecAt(record, 20), modelCount, sizeof(ColMapModelInst), 4, nullptr))
        for (int32_t i = 0; i < modelCount; ++i)
            DB_LoadAssetPtrOfType((void **)(Elem<ColMapModelInst>(models, i) + 4), ASSET_TYPE_XMODEL);
    DB_LoadInline(DB_RecAt(record, 28), DB_RecI32(record, 24), 72, 4, nullptr);
    // Loaded before the shapes further down, whose face fields may name an element of this array.
    Load_ColMapShapeFaceArray(DB_RecAt(record, 36), DB_RecI32(record, 32));
    DB_LoadInline(DB_RecAt(record, 44), DB_RecI32(record, 40), 1, 1, nullptr);
    int32_t polyCount = DB_RecI32(record, 48);
    if (char *polys = (char *)DB_LoadInline(DB_RecAt(record, 52), polyCount, sizeof(ColMapPolyRef), 4, nullptr))
        for (int32_t i = 0; i < polyCount; ++i)
            DB_LoadShared(Elem<ColMapPolyRef>(polys, i), 1, 20, 4, nullptr);
    DB_LoadInline(DB_RecAt(record, 60), DB_RecI32(record, 56), 44, 4, nullptr);
    // The array at 76 comes before the one at 68, against the order of the fields.
    DB_LoadInline(DB_RecAt(record, 76), DB_RecI32(record, 72), 2, 2, nullptr);
    int32_t runCount = DB_RecI32(record, 64);
    if (char *runs = (char *)DB_LoadInline(DB_RecAt(record, 68), runCount, sizeof(ColMapIndexRun), 4, nullptr))
    {
        for (int32_t i = 0; i < runCount; ++i)
        {
            // A run of no indexes keeps its pointer as stored.
            char *run = Elem<ColMapIndexRun>(runs, i);
            // The count is signed: a stored 0xFFFF reads as -1 and is skipped like zero.
            int16_t count = DB_RecI16(run, 2);
            if (count > 0)
                DB_LoadShared(run + 8, count, 2, 2, nullptr);
        }
    }
    DB_LoadInline(DB_RecAt(record, 84), DB_RecI32(record, 80), 4, 4, nullptr);
    DB_LoadInline(DB_RecAt(record, 92), DB_RecI32(record, 88), 12, 4, nullptr);
    DB_LoadInline(DB_RecAt(record, 100), DB_RecI32(record, 96), 12, 4, nullptr);
    DB_LoadInline(DB_RecAt(record, 108), DB_RecI32(record, 104), 2, 2, nullptr);
    // Held in 64 bits so that three times the count cannot overflow. For the bit array below, 10
    // edges need 30 bits: 61 >> 3 is 7, masked to 4 bytes. With 11 edges, 33 bits give 64 >> 3,
    // which is 8 bytes.
    int64_t edgeCount = DB_RecI32(record, 112);
    DB_LoadInline(DB_RecAt(record, 116), edgeCount, 6, 2, nullptr);
    // Three bits for each edge, in whole 32-bit words rounded down.
    DB_LoadInline(DB_RecAt(record, 120), ((3 * edgeCount + 31) >> 3) & ~(int64_t)3, 1, 1, nullptr);
    DB_LoadInline(DB_RecAt(record, 128), DB_RecI32(record, 124), 28, 4, nullptr);
    int32_t brushCount = DB_RecI32(record, 132);
    if (char *brushes = (char *)DB_LoadInline(DB_RecAt(record, 136), brushCount, sizeof(ColMapBrushRef), 4, nullptr))
        for (int32_t i = 0; i < brushCount; ++i)
            DB_LoadShared(Elem<ColMapBrushRef>(brushes, i) + 16, 1, 28, 4, nullptr);
    DB_LoadInline(DB_RecAt(record, 144), DB_RecI32(record, 140), 32, 16, nullptr);
    DB_LoadInline(DB_RecAt(record, 152), DB_RecI32(record, 148), 72, 4, nullptr);
    uint16_t shapeCount = DB_RecU16(record, 156);
    // The record kind lets the single shape at 184, loaded later, name an element of this array.
    if (char *shapes = (char *)DB_LoadInline(DB_RecAt(record, 160), shapeCount, sizeof(ColMapShape), 16,
                                             &db_kindColMapShape))
        for (uint16_t i = 0; i < shapeCount; ++i)
            Load_ColMapShape(Elem<ColMapShape>(shapes, i));
    // One byte for each cell of a two-way table: stored counts of 12 and 10 ask for 120 bytes.
    DB_LoadInline(DB_RecAt(record, 172), DB_CountProduct(DB_RecI32(record, 168), DB_RecI32(record, 164)), 1, 1,
                  nullptr);
    Load_MapEntsPtr((void **)DB_RecAt(record, 180));
    if (void *shape = DB_LoadShared(DB_RecAt(record, 184), 1, sizeof(ColMapShape), 16, &db_kindColMapShape))
        Load_ColMapShape(shape);
    Load_DynEntDefArray((void **)DB_RecAt(record, 272), DB_RecU16(record, 262));
    Load_DynEntDefArray((void **)DB_RecAt(record, 276), DB_RecU16(record, 264));
    // The call takes the count before the element size, while a table row stores the size first.
    for (const ColMapRuntimeTable &table : COLMAP_RUNTIME_TABLES)
        DB_LoadRuntime(DB_RecAt(record, table.field), DB_RecU16(record, table.countField), table.elemSize, 4);
    int32_t constraintCount = DB_RecI32(record, 320);
    if (void *constraints = DB_LoadInline(DB_RecAt(record, 324), constraintCount, sizeof(ColMapConstraint), 4,
                                          nullptr))
        Load_PhysConstraintArray(constraints, constraintCount);
}

// Load_ColMap is reached through this row, which Load_ColMapPtr hands to the reference loader.
const DbAssetLayout db_layoutColMap = {ASSET_TYPE_COL_MAP_MP, sizeof(ColMap), Load_ColMap, nullptr, false, nullptr};

// Marks the assets and script string that Load_DynEntDef resolved. DB_SweepDefaults frees default
// copies that are not marked in use, so a reference left out here could lose its target.
void Mark_DynEntDefs(const char *defs, int count)
{
    if (!defs)
        return;
    for (int i = 0; i < count; ++i)
    {
        const char *def = defs + i * sizeof(DynEntDef);
        DB_MarkAssetRef(ASSET_TYPE_XMODEL, DB_RecPtr(def, 32));
        DB_MarkAssetRef(ASSET_TYPE_FX, DB_RecPtr(def, 40));
        if (const char *pieces = (const char *)DB_RecPtr(def, 44))
        {
            const char *list = (const char *)DB_RecPtr(pieces, 8);
            // Without a list the stored count is ignored, so the loop never reads through null.
            int32_t pieceCount = list ? DB_RecI32(pieces, 4) : 0;
            for (int32_t p = 0; p < pieceCount; ++p)
                DB_MarkAssetRef(ASSET_TYPE_XMODEL, DB_RecPtr(list + p * sizeof(XModelPiece), 0));
        }
        DB_MarkAssetRef(ASSET_TYPE_PHYSPRESET, DB_RecPtr(def, 48));
        // The same 16-bit field that the loader remapped, marked as a run of one.
        DB_MarkScriptStrings((const uint16_t *)(def + 80), 1);
    }
}
} // namespace

void Load_ColMapPtr(void **field)
{
    DB_LoadAssetRef(field, &db_layoutColMap);
}

// The whole array is loaded first and its definitions are walked afterwards, so the data they
// refer to follows the last definition.
void Load_DynEntDefArray(void **field, int64_t count)
{
    if (char *defs = (char *)DB_LoadInline(field, count, sizeof(DynEntDef), 4, nullptr))
        for (int64_t i = 0; i < count; ++i)
            Load_DynEntDef(Elem<DynEntDef>(defs, i));
}

void Load_XModelPiecesPtr(void **field)
{
    // Rule 2: a set loaded before is named, not walked again.
    if (void *pieces = DB_LoadShared(field, 1, sizeof(XModelPieces), 4, &db_kindXModelPieces))
        Load_XModelPieces(pieces);
}

// Visits the fields that lead to other assets or script strings; plain geometry arrays have
// nothing to mark. It must keep step with the references that Load_ColMap resolves.
void Mark_ColMap(void *header)
{
    const char *models = (const char *)DB_RecPtr(header, 20);
    // A null model array counts as empty, whatever count the record holds.
    int32_t modelCount = models ? DB_RecI32(header, 16) : 0;
    for (int32_t i = 0; i < modelCount; ++i)
        DB_MarkAssetRef(ASSET_TYPE_XMODEL, DB_RecPtr(models + i * sizeof(ColMapModelInst), 4));
    DB_MarkAssetRef(ASSET_TYPE_MAP_ENTS, DB_RecPtr(header, 180));
    Mark_DynEntDefs((const char *)DB_RecPtr(header, 272), DB_RecU16(header, 262));
    Mark_DynEntDefs((const char *)DB_RecPtr(header, 276), DB_RecU16(header, 264));
    if (const void *constraints = DB_RecPtr(header, 324))
        Mark_PhysConstraintArray(constraints, DB_RecI32(header, 320));
}
