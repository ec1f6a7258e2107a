// Layout of the render part of a level ("gfx_map"): its tables, the cell
// graph, two vertex data blocks that go into renderer vertex buffers while the
// zone loads, and the many tables the renderer fills at run time (block 1).
#include "database/db_load_map_fields.h"

#include "renderer/renderer.h"

namespace
{
// Opaque records: only their sizes and pointer fields matter to the stream.
struct GfxMap { uint8_t bytes[800]; };
struct GfxMapLight { uint8_t bytes[64]; };
struct GfxMapImageRef { uint8_t bytes[16]; };
// Four counted arrays hang off a cell: groups (count at 24, pointer at 28), links (32, 36), 4-byte
// elements (40, 44) and bytes (count byte at 48, pointer at 52).
struct GfxMapCell { uint8_t bytes[56]; };
struct GfxMapCellGroup { uint8_t bytes[40]; };
// Holds the pointer to another cell at 32, and at 36 a pointer to 12-byte elements whose count
// byte follows it at 40.
struct GfxMapCellLink { uint8_t bytes[68]; };
struct GfxMapImagePair { uint8_t bytes[8]; };
struct GfxMapMaterialRef { uint8_t bytes[8]; };
struct GfxMapIndexPair { uint8_t bytes[12]; };
struct GfxMapSurfaceGroup { uint8_t bytes[8]; };
struct GfxMapSurface { uint8_t bytes[80]; };
struct GfxMapMaterialInst { uint8_t bytes[52]; };
struct GfxMapModelInst { uint8_t bytes[92]; };
// These sizes are the strides used by Elem and the element sizes given to the stream, so one wrong
// size would shift every later element of an array.
static_assert(sizeof(GfxMap) == 800, "GfxMap layout");
static_assert(sizeof(GfxMapLight) == 64, "GfxMapLight layout");
static_assert(sizeof(GfxMapImageRef) == 16, "GfxMapImageRef layout");
static_assert(sizeof(GfxMapCell) == 56, "GfxMapCell layout");
static_assert(sizeof(GfxMapCellGroup) == 40, "GfxMapCellGroup layout");
static_assert(sizeof(GfxMapCellLink) == 68, "GfxMapCellLink layout");
static_assert(sizeof(GfxMapImagePair) == 8, "GfxMapImagePair layout");
static_assert(sizeof(GfxMapMaterialRef) == 8, "GfxMapMaterialRef layout");
static_assert(sizeof(GfxMapIndexPair) == 12, "GfxMapIndexPair layout");
static_assert(sizeof(GfxMapSurfaceGroup) == 8, "GfxMapSurfaceGroup layout");
static_assert(sizeof(GfxMapSurface) == 80, "GfxMapSurface layout");
static_assert(sizeof(GfxMapMaterialInst) == 52, "GfxMapMaterialInst layout");
static_assert(sizeof(GfxMapModelInst) == 92, "GfxMapModelInst layout");

// A link names a cell that follows or one loaded before (an element of the
// map's cell array counts); the light is shared the same way.
DB_DEFINE_RECORD_KIND(GfxMapCell);
DB_DEFINE_RECORD_KIND(GfxMapLight);

enum
{
    // Offsets of two sub-records inside the map. The first ends where the second starts; the
    // second holds its last pointer at 704 + 44 = 748, and the map's own fields go on at 752.
    GFXMAP_STATIC = 604,
    GFXMAP_RUNTIME = 704,
};

// The record type gives the stride: element 3 of a cell array starts 3 * 56 = 168 bytes in. The
// cast keeps the arithmetic signed and 64 bits wide.
template <typename Record>
char *Elem(char *array, int64_t index)
{
    return array + index * (int64_t)sizeof(Record);
}

// Widens the field to 64 bits, so callers can multiply or subtract counts, as in 4 * cellCount,
// without a 32-bit overflow.
int64_t W(const void *map, uint32_t offset)
{
    return DB_RecI32(map, offset);
}

void Load_ImageRef(void *field)
{
    DB_LoadAssetPtrOfType((void **)field, ASSET_TYPE_IMAGE);
}

void Load_MaterialRef(void *field)
{
    DB_LoadAssetPtrOfType((void **)field, ASSET_TYPE_MATERIAL);
}

// Declared ahead because cells and links call each other: a cell walks its links, and a link may
// lead to a further cell.
void Load_GfxMapCell(void *cell);

// The descent goes on just when the shared load returns a cell, and the link's own 12-byte
// elements come after everything below that cell. The order is therefore depth first.
void Load_GfxMapCellLink(void *link)
{
    if (void *cell = DB_LoadShared(DB_RecAt(link, 32), 1, sizeof(GfxMapCell), 4, &db_kindGfxMapCell))
    {
        // Keep the enter and leave calls paired around the recursion, with no return between them.
        // The loop over the cell array in Load_GfxMap brackets its calls in the same way.
        DB_EnterWalk();
        Load_GfxMapCell(cell);
        DB_LeaveWalk();
    }
    DB_LoadInline(DB_RecAt(link, 36), DB_RecU8(link, 40), 12, 4, nullptr);
}

void Load_GfxMapCell(void *cell)
{
    int32_t groupCount = DB_RecI32(cell, 24);
    if (char *groups = (char *)DB_LoadInline(DB_RecAt(cell, 28), groupCount, sizeof(GfxMapCellGroup), 4, nullptr))
    {
        for (int32_t i = 0; i < groupCount; ++i)
        {
            char *group = Elem<GfxMapCellGroup>(groups, i);
            // The count is the 16-bit field at 30, next to the pointer at 32. No record kind is
            // given, unlike for cells and lights.
            DB_LoadShared(group + 32, DB_RecU16(group, 30), 2, 2, nullptr);
        }
    }
    int32_t linkCount = DB_RecI32(cell, 32);
    // The whole link array is loaded before the first link is followed, and a link's subtree is
    // finished before the next link starts.
    if (char *links = (char *)DB_LoadInline(DB_RecAt(cell, 36), linkCount, sizeof(GfxMapCellLink), 4, nullptr))
        for (int32_t i = 0; i < linkCount; ++i)
            Load_GfxMapCellLink(Elem<GfxMapCellLink>(links, i));
    DB_LoadInline(DB_RecAt(cell, 44), DB_RecI32(cell, 40), 4, 4, nullptr);
    DB_LoadInline(DB_RecAt(cell, 52), DB_RecU8(cell, 48), 1, 1, nullptr);
}

// Vertex data that goes into a renderer vertex buffer once read; the data
// stays in the zone as well. Without a buffer the buffer field is cleared, so
// it never holds a value taken from the file. Empty data makes no buffer: the
// device refuses one of no bytes, and that refusal would end the program.
void Load_GfxMapVertexData(void *map, uint32_t dataField, int64_t bytes, uint32_t align, uint32_t bufferField)
{
    // The element size is 1, so the count is a size in bytes: 100 vertices of 44 bytes arrive here
    // as 4400.
    const char *data = (const char *)DB_LoadInline(DB_RecAt(map, dataField), bytes, 1, align, nullptr);
    IDirect3DVertexBuffer9 *buffer = nullptr;
    // The upper bound is there because the size is cast to int for the renderer. Without a running
    // renderer the data is still loaded and the buffer stays null.
    if (data && bytes > 0 && bytes <= INT32_MAX && R_IsRendererRunning())
    {
        // The buffer comes back locked, so the copy has to be done before the unlock.
        void *locked = R_CreateLockedVertexBuffer((int)bytes, &buffer);
        memcpy(locked, data, (size_t)bytes);
        R_UnlockVertexBuffer(buffer);
    }
    // Runs on every path, so a skipped upload writes null over whatever the record held. It is a
    // memcpy because the map is a plain byte array with no typed field to assign.
    memcpy(DB_RecAt(map, bufferField), &buffer, sizeof(buffer));
}

// Fills the sub-record at 604. Most counts are in it, at 0, 4, 32 and 36, but two arrays take
// theirs from the map itself, at 24 and 240.
void Load_GfxMapStatic(void *map)
{
    char *s = (char *)DB_RecAt(map, GFXMAP_STATIC);
    // s0 counts the 28-byte records and the model instances, and also sizes three runtime byte
    // tables. s4 does the same for the 2-byte elements, three more byte tables and an 8-byte
    // table.
    int64_t s0 = DB_RecI32(s, 0);
    int64_t s4 = DB_RecI32(s, 4);
    DB_LoadRuntime(s + 40, s0, 1, 1);
    DB_LoadRuntime(s + 44, s0, 1, 1);
    DB_LoadRuntime(s + 48, s0, 1, 1);
    DB_LoadRuntime(s + 52, s4, 1, 1);
    DB_LoadRuntime(s + 56, s4, 1, 1);
    DB_LoadRuntime(s + 60, s4, 1, 1);
    // The count at s + 32 is separate from s0 and s4, and the table asks for 128-byte alignment,
    // as does the one at s + 92.
    DB_LoadRuntime(s + 64, DB_RecI32(s, 32), 8, 128);
    DB_LoadInline(s + 68, s4, 2, 2, nullptr);
    DB_LoadInline(s + 72, s0, 28, 4, nullptr);
    int64_t materialCount = W(map, 24);
    // The material pointer sits 20 bytes into the 52-byte instance. Mark_GfxMap uses the same
    // offset and the same count at map offset 24.
    if (char *insts = (char *)DB_LoadInline(s + 76, materialCount, sizeof(GfxMapMaterialInst), 4, nullptr))
        for (int64_t i = 0; i < materialCount; ++i)
            Load_MaterialRef(Elem<GfxMapMaterialInst>(insts, i) + 20);
    DB_LoadInline(s + 80, W(map, 240), 32, 4, nullptr);
    if (char *models = (char *)DB_LoadInline(s + 84, s0, sizeof(GfxMapModelInst), 4, nullptr))
        for (int64_t i = 0; i < s0; ++i)
            DB_LoadAssetPtrOfType((void **)(Elem<GfxMapModelInst>(models, i) + 56), ASSET_TYPE_XMODEL);
    DB_LoadRuntime(s + 88, s4, 8, 4);
    DB_LoadRuntime(s + 92, DB_RecI32(s, 36), 4, 128);
}

// Requests tables for the renderer to fill, so there is nothing to walk afterwards. r0 and r4 size
// one table of each pair.
void Load_GfxMapRuntime(void *map)
{
    char *r = (char *)DB_RecAt(map, GFXMAP_RUNTIME);
    int64_t r0 = DB_RecI32(r, 0);
    int64_t r4 = DB_RecI32(r, 4);
    int64_t cells = W(map, 264);
    // Four bytes for each cell and entry: 10 cells and r0 = 100 give 4000 bytes. A negative cell
    // count stays negative after the factor 4, so the product becomes -1.
    DB_LoadRuntime(r + 16, DB_CountProduct(4 * cells, r0), 1, 4);
    DB_LoadRuntime(r + 20, DB_CountProduct(4 * cells, r4), 1, 4);
    // From here the tables alternate between r0 and r4, at offsets 24, 36, 28, 40, 32 and 44.
    // Sorting the lines by offset would change the order in which the tables are requested.
    DB_LoadRuntime(r + 24, r0, 32, 16);
    DB_LoadRuntime(r + 36, r4, 32, 16);
    DB_LoadRuntime(r + 28, r0, 32, 16);
    DB_LoadRuntime(r + 40, r4, 32, 16);
    DB_LoadRuntime(r + 32, r0, 32, 16);
    DB_LoadRuntime(r + 44, r4, 32, 16);
}

// Walks the map from start to end in stream order, so the calls must not be regrouped by kind.
// Counts are read from the map record, which is already in memory, and some are used again much
// later, such as cellCount and pairCount.
void Load_GfxMap(void *map)
{
    DB_LoadXString((const char **)DB_RecAt(map, 0));
    DB_LoadXString((const char **)DB_RecAt(map, 4));
    DB_LoadInline(DB_RecAt(map, 20), W(map, 16), 2, 2, nullptr);
    DB_LoadInline(DB_RecAt(map, 36), W(map, 32), 4, 4, nullptr);
    Load_ImageRef(DB_RecAt(map, 40));
    DB_LoadXString((const char **)DB_RecAt(map, 48));
    // The light definition hangs off the light record, so it is loaded just when the shared load
    // returns that record.
    if (void *light = DB_LoadShared(DB_RecAt(map, 216), 1, sizeof(GfxMapLight), 4, &db_kindGfxMapLight))
        Load_LightDefPtr((void **)DB_RecAt(light, 60));
    int64_t imageRefCount = W(map, 244);
    if (char *refs = (char *)DB_LoadInline(DB_RecAt(map, 248), imageRefCount, sizeof(GfxMapImageRef), 4, nullptr))
        for (int64_t i = 0; i < imageRefCount; ++i)
            Load_ImageRef(Elem<GfxMapImageRef>(refs, i) + 12);
    // One 4-byte runtime entry goes with each image reference loaded above.
    DB_LoadRuntime(DB_RecAt(map, 252), imageRefCount, 4, 4);
    DB_LoadInline(DB_RecAt(map, 260), W(map, 256), 32, 4, nullptr);

    // The grid, in place; its first word is the cell count.
    int64_t cellCount = W(map, 264);
    // The product is passed as a byte count with element size 1: a field of 50 gives 1000 bytes.
    // The elements are still aligned to 4.
    DB_LoadShared(DB_RecAt(map, 268), DB_CountProduct(20, W(map, 8)), 1, 4, nullptr);
    DB_LoadInline(DB_RecAt(map, 272), DB_CountProduct(2, W(map, 12)), 1, 2, nullptr);
    DB_LoadRuntime(DB_RecAt(map, 276), DB_CountProduct(2048, cellCount), 1, 4);

    // The array is loaded whole and with the cell kind before any cell is walked. That lets a link
    // in cell 0 name cell 5, although cell 5 has not been walked yet.
    if (char *cells = (char *)DB_LoadInline(DB_RecAt(map, 284), cellCount, sizeof(GfxMapCell), 4, &db_kindGfxMapCell))
    {
        for (int64_t i = 0; i < cellCount; ++i)
        {
            DB_EnterWalk();
            Load_GfxMapCell(Elem<GfxMapCell>(cells, i));
            DB_LeaveWalk();
        }
    }
    int64_t pairCount = W(map, 288);
    if (char *pairs = (char *)DB_LoadInline(DB_RecAt(map, 292), pairCount, sizeof(GfxMapImagePair), 4, nullptr))
    {
        for (int64_t i = 0; i < pairCount; ++i)
        {
            Load_ImageRef(Elem<GfxMapImagePair>(pairs, i));
            Load_ImageRef(Elem<GfxMapImagePair>(pairs, i) + 4);
        }
    }

    // The index set, in place.
    DB_LoadInline(DB_RecAt(map, 324), 1 + (int64_t)DB_RecU16(map, 310) + 2 * W(map, 316), 2, 2, nullptr);
    DB_LoadInline(DB_RecAt(map, 332), W(map, 328), 1, 1, nullptr);
    DB_LoadInline(DB_RecAt(map, 340), W(map, 336), 4, 4, nullptr);
    DB_LoadInline(DB_RecAt(map, 348), W(map, 344), 168, 4, nullptr);

    // Both tables run parallel to the image pairs, so they reuse pairCount.
    DB_LoadRuntime(DB_RecAt(map, 352), pairCount, 4, 4);
    DB_LoadRuntime(DB_RecAt(map, 356), pairCount, 4, 4);
    DB_LoadInline(DB_RecAt(map, 364), W(map, 360), 56, 4, nullptr);
    int64_t materialCount = W(map, 396);
    if (char *refs = (char *)DB_LoadInline(DB_RecAt(map, 400), materialCount, sizeof(GfxMapMaterialRef), 4, nullptr))
        for (int64_t i = 0; i < materialCount; ++i)
            Load_MaterialRef(Elem<GfxMapMaterialRef>(refs, i));

    // The field at 52 counts 44-byte vertices, so 1000 of them make 44000 bytes. The second
    // block's field at 64 is a byte size already and needs no product.
    Load_GfxMapVertexData(map, 56, DB_CountProduct(44, W(map, 52)), 4, 60);
    Load_GfxMapVertexData(map, 68, W(map, 64), 1, 72);

    Load_MaterialRef(DB_RecAt(map, 408));
    Load_MaterialRef(DB_RecAt(map, 412));
    Load_ImageRef(DB_RecAt(map, 564));

    // These two counts are at offsets 8 and 12 of the runtime sub-record at 704, although they are
    // used here, before its tables are requested.
    int64_t surfaceCount = W(map, 712);
    int64_t smodelCount = W(map, 716);
    // With 5 at offset 236 and 1 at 232 this gives 3. Equal fields give -1, which DB_CountProduct
    // passes on as -1.
    int64_t groups = W(map, 236) - W(map, 232) - 1;
    // Adding 31 and shifting by 5 rounds up to whole 32-bit words. With 40 cells that is 71 >> 5 =
    // 2 words for each cell, so 4 * 40 * 2 = 320 bytes.
    DB_LoadRuntime(DB_RecAt(map, 568), DB_CountProduct(4 * cellCount, (cellCount + 31) >> 5), 1, 4);
    DB_LoadRuntime(DB_RecAt(map, 572), surfaceCount, 6, 4);
    DB_LoadRuntime(DB_RecAt(map, 576), smodelCount, 4, 4);
    DB_LoadRuntime(DB_RecAt(map, 580), DB_CountProduct(32768, groups), 1, 4);
    // The inner product keeps a negative group count at -1, and the outer call then returns -1
    // whatever surfaceCount is. With 3 groups and 500 surfaces the size is 6000 bytes.
    DB_LoadRuntime(DB_RecAt(map, 584), DB_CountProduct(DB_CountProduct(4, groups), surfaceCount), 1, 4);
    DB_LoadRuntime(DB_RecAt(map, 588), DB_CountProduct(DB_CountProduct(4, groups), smodelCount), 1, 4);
    DB_LoadRuntime(DB_RecAt(map, 592), surfaceCount, 1, 1);

    // The full count at 236, not the reduced number in groups; it sizes both arrays that follow.
    int64_t viewCount = W(map, 236);
    if (char *pairsOfIndexes = (char *)DB_LoadInline(DB_RecAt(map, 596), viewCount, sizeof(GfxMapIndexPair), 4,
                                                     nullptr))
    {
        for (int64_t i = 0; i < viewCount; ++i)
        {
            char *pair = Elem<GfxMapIndexPair>(pairsOfIndexes, i);
            // The two 16-bit counts at 0 and 2 belong to the pointers at 4 and 8, in that order.
            DB_LoadInline(pair + 4, DB_RecU16(pair, 0), 2, 2, nullptr);
            DB_LoadInline(pair + 8, DB_RecU16(pair, 2), 2, 2, nullptr);
        }
    }
    if (char *surfaceGroups = (char *)DB_LoadInline(DB_RecAt(map, 600), viewCount, sizeof(GfxMapSurfaceGroup), 4,
                                                    nullptr))
    {
        for (int64_t i = 0; i < viewCount; ++i)
        {
            char *group = Elem<GfxMapSurfaceGroup>(surfaceGroups, i);
            int32_t count = DB_RecI32(group, 0);
            // Three levels: a group owns surfaces, and a surface owns 20-byte elements counted at
            // 72 and pointed to at 76. The elements of one group are finished before the next
            // group is read.
            if (char *surfaces = (char *)DB_LoadInline(group + 4, count, sizeof(GfxMapSurface), 4, nullptr))
                for (int32_t k = 0; k < count; ++k)
                    DB_LoadInline(Elem<GfxMapSurface>(surfaces, k) + 76,
                                  DB_RecI32(Elem<GfxMapSurface>(surfaces, k), 72), 20, 4, nullptr);
        }
    }
    Load_GfxMapStatic(map);
    Load_GfxMapRuntime(map);
    DB_LoadInline(DB_RecAt(map, 756), W(map, 752), 24, 4, nullptr);
    DB_LoadInline(DB_RecAt(map, 764), W(map, 760), 12, 4, nullptr);
    DB_LoadInline(DB_RecAt(map, 772), W(map, 768), 4, 4, nullptr);
    DB_LoadInline(DB_RecAt(map, 784), W(map, 780), 16, 4, nullptr);
    DB_LoadInline(DB_RecAt(map, 792), W(map, 788), 16, 4, nullptr);
    Load_MaterialRef(DB_RecAt(map, 796));
}

const DbAssetLayout db_layoutGfxMap = {ASSET_TYPE_GFX_MAP, sizeof(GfxMap), Load_GfxMap, nullptr, false, nullptr};

// Reads one pointer at a fixed offset in each record and marks it. A null array is skipped
// whatever its count says.
void Mark_Refs(XAssetType type, const char *array, int64_t count, uint32_t elemSize, uint32_t offset)
{
    if (!array)
        return;
    for (int64_t i = 0; i < count; ++i)
        DB_MarkAssetRef(type, DB_RecPtr(array + i * elemSize, offset));
}
} // namespace

void Load_GfxMapPtr(void **field)
{
    DB_LoadAssetRef(field, &db_layoutGfxMap);
}

// Marks the asset pointers that Load_GfxMap and Load_GfxMapStatic resolved, reading them at the
// same offsets. A new asset field in those walkers needs a line here as well.
void Mark_GfxMap(void *header)
{
    const char *map = (const char *)header;
    DB_MarkAssetRef(ASSET_TYPE_IMAGE, DB_RecPtr(map, 40));
    if (const char *light = (const char *)DB_RecPtr(map, 216))
        DB_MarkAssetRef(ASSET_TYPE_LIGHTDEF, DB_RecPtr(light, 60));
    Mark_Refs(ASSET_TYPE_IMAGE, (const char *)DB_RecPtr(map, 248), W(map, 244), sizeof(GfxMapImageRef), 12);
    const char *pairs = (const char *)DB_RecPtr(map, 292);
    // The array holds two images per record, so it is passed over twice, once with offset 0 and
    // once with 4.
    Mark_Refs(ASSET_TYPE_IMAGE, pairs, W(map, 288), sizeof(GfxMapImagePair), 0);
    Mark_Refs(ASSET_TYPE_IMAGE, pairs, W(map, 288), sizeof(GfxMapImagePair), 4);
    Mark_Refs(ASSET_TYPE_MATERIAL, (const char *)DB_RecPtr(map, 400), W(map, 396), sizeof(GfxMapMaterialRef), 0);
    DB_MarkAssetRef(ASSET_TYPE_MATERIAL, DB_RecPtr(map, 408));
    DB_MarkAssetRef(ASSET_TYPE_MATERIAL, DB_RecPtr(map, 412));
    DB_MarkAssetRef(ASSET_TYPE_IMAGE, DB_RecPtr(map, 564));
    Mark_Refs(ASSET_TYPE_MATERIAL, (const char *)DB_RecPtr(map, GFXMAP_STATIC + 76), W(map, 24),
              sizeof(GfxMapMaterialInst), 20);
    // The count is the first word of the static sub-record, the s0 of Load_GfxMapStatic.
    Mark_Refs(ASSET_TYPE_XMODEL, (const char *)DB_RecPtr(map, GFXMAP_STATIC + 84), W(map, GFXMAP_STATIC),
              sizeof(GfxMapModelInst), 56);
    DB_MarkAssetRef(ASSET_TYPE_MATERIAL, DB_RecPtr(map, 796));
}
