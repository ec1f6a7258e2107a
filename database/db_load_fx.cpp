// Layouts of effect definitions with their elements, and of the impact-effect
// table.
#include "database/db_layout.h"

#include <stddef.h>

namespace
{
enum
{
    // A type with no enumerator here, such as 0, takes the default branch in Load_FxVisual, so its
    // visual is a material.
    FX_ELEM_TYPE_MODEL = 6,
    FX_ELEM_TYPE_NO_VISUAL_A = 7,
    FX_ELEM_TYPE_NO_VISUAL_B = 8,
    FX_ELEM_TYPE_TEXT = 9,
    FX_ELEM_TYPE_MATERIAL_PAIRS = 10,
    FX_ELEM_TYPE_EFFECT = 11,
};

// One visual of an element; what it is depends on the element type.
union FxVisual
{
    void *asset;                // a model or a material (rule 4)
    void *effect;               // an effect by name
    const char *text;
    uint32_t plain;
};
// Holds where pointers are 4 bytes. sizeof is also the element size given to the stream, so
// another size would put the elements after the first at wrong offsets.
static_assert(sizeof(FxVisual) == 4, "FxVisual layout");

struct FxMaterialPair
{
    void *materials[2];
};
static_assert(sizeof(FxMaterialPair) == 8, "FxMaterialPair layout");

// Two count and pointer pairs: count12 sizes elems16 and count20 sizes elems24.
struct FxTrail
{
    uint8_t plain0[12];
    int count12;
    void *elems16;              // 20-byte elements
    int count20;
    uint16_t *elems24;          // 2-byte elements
};
static_assert(sizeof(FxTrail) == 28, "FxTrail layout");
static_assert(offsetof(FxTrail, elems16) == 16 && offsetof(FxTrail, elems24) == 24, "FxTrail layout");

struct FxElemDef
{
    uint8_t plain0[180];
    uint8_t elemType;
    uint8_t visualCount;
    uint8_t countA;             // elements at 184, minus one
    uint8_t countB;             // elements at 188, minus one
    void *elemsA;               // 96-byte elements
    void *elemsB;               // 48-byte elements
    // elemType decides first, then visualCount. Type 10 uses pairs even for a count of 1; for
    // other types a count of 0 or 1 means the visual sits in this field, and 2 or more means it
    // holds a pointer to an array.
    union
    {
        FxVisual visual;        // in place: one visual
        FxVisual *visuals;      // visualCount visuals
        FxMaterialPair *pairs;  // material pairs (element type 10)
    } visuals;
    uint8_t plain196[24];
    void *effects[3];           // by name
    uint8_t plain232[16];
    FxTrail *trail;
    uint8_t plain252[4];
};
static_assert(sizeof(FxElemDef) == 256, "FxElemDef layout");
static_assert(offsetof(FxElemDef, elemType) == 180 && offsetof(FxElemDef, elemsA) == 184 &&
                  offsetof(FxElemDef, visuals) == 192 && offsetof(FxElemDef, effects) == 220 &&
                  offsetof(FxElemDef, trail) == 248,
              "FxElemDef layout");

// "fx": a name and its elements, counted in three groups.
struct FxEffectDef
{
    const char *name;
    uint8_t plain4[12];
    // The three groups lie one after another in the single elems array, so the walkers need just
    // their sum.
    int elemCounts[3];
    uint8_t plain28[4];
    FxElemDef *elems;
};
static_assert(sizeof(FxEffectDef) == 36, "FxEffectDef layout");
static_assert(offsetof(FxEffectDef, elemCounts) == 16 && offsetof(FxEffectDef, elems) == 32, "FxEffectDef layout");

enum
{
    FX_IMPACT_ROWS = 16,
    FX_IMPACT_COLUMNS = 35,
    FX_IMPACT_COUNT = FX_IMPACT_ROWS * FX_IMPACT_COLUMNS,
};

// "impactfx": a name and 16 rows of 35 effects.
struct FxImpactTable
{
    const char *name;
    // One pointer to the whole block of rows. A row is 35 pointers of 4 bytes, 140 bytes, and the
    // 16 rows take 2240.
    void *(*table)[FX_IMPACT_COLUMNS];
};
static_assert(sizeof(FxImpactTable) == 8, "FxImpactTable layout");

// The cast widens the first term, so the sum is done in 64 bits: three counts of 2,000,000,000
// give 6,000,000,000 instead of overflowing an int.
int64_t FX_ElemCount(const FxEffectDef *def)
{
    return (int64_t)def->elemCounts[0] + def->elemCounts[1] + def->elemCounts[2];
}

// The union's four bytes carry no tag of their own, so the caller must pass the type of the
// element that owns the visual.
void Load_FxVisual(FxVisual *visual, int elemType)
{
    switch (elemType)
    {
    case FX_ELEM_TYPE_MODEL:
        DB_LoadAssetPtrOfType(&visual->asset, ASSET_TYPE_XMODEL);
        break;
    case FX_ELEM_TYPE_EFFECT:
        Load_EffectDefByName(&visual->effect);
        break;
    case FX_ELEM_TYPE_TEXT:
        DB_LoadXString(&visual->text);
        break;
    // No pointer here: the four bytes stay as they were read.
    case FX_ELEM_TYPE_NO_VISUAL_A:
    case FX_ELEM_TYPE_NO_VISUAL_B:
        break;
    default:
        DB_LoadAssetPtrOfType(&visual->asset, ASSET_TYPE_MATERIAL);
        break;
    }
}

void Load_FxElemVisuals(FxElemDef *elem)
{
    int count = elem->visualCount;
    // Tested before the count, because pairs sit behind a pointer even when there is one. Three
    // pairs are 24 bytes and give six material references.
    if (elem->elemType == FX_ELEM_TYPE_MATERIAL_PAIRS)
    {
        if (FxMaterialPair *pairs =
                (FxMaterialPair *)DB_LoadInline(&elem->visuals.pairs, count, sizeof(FxMaterialPair), 4, nullptr))
            for (int i = 0; i < count; ++i)
                for (void *&material : pairs[i].materials)
                    DB_LoadAssetPtrOfType(&material, ASSET_TYPE_MATERIAL);
        return;
    }
    // A count of 0 is handled like 1: the field itself is resolved by type, not followed as an
    // array.
    if (count <= 1)
    {
        Load_FxVisual(&elem->visuals.visual, elem->elemType);
        return;
    }
    // From two visuals up the field points to an array, 16 bytes for four visuals, and the one
    // elemType applies to its every entry.
    if (FxVisual *visuals = (FxVisual *)DB_LoadInline(&elem->visuals.visuals, count, sizeof(FxVisual), 4, nullptr))
        for (int i = 0; i < count; ++i)
            Load_FxVisual(&visuals[i], elem->elemType);
}

void Load_FxTrail(FxTrail *trail)
{
    DB_LoadInline(&trail->elems16, trail->count12, 20, 4, nullptr);
    DB_LoadInline(&trail->elems24, trail->count20, 2, 2, nullptr);
}

// Children are loaded in the order of their fields: offsets 184, 188, 192, 220 and 248. Keep that
// order when adding a field, since the data is taken from a stream.
void Load_FxElemDef(FxElemDef *elem)
{
    // The two counts are stored minus one.
    DB_LoadInline(&elem->elemsA, (int64_t)elem->countA + 1, 96, 4, nullptr);
    // A stored 0 still means one element and a stored 255 means 256, which is 12288 bytes here.
    // The sum cannot wrap, as it is done in 64 bits.
    DB_LoadInline(&elem->elemsB, (int64_t)elem->countB + 1, 48, 4, nullptr);
    Load_FxElemVisuals(elem);
    for (void *&effect : elem->effects)
        Load_EffectDefByName(&effect);
    // A single optional record. Its own two arrays are loaded once the record itself is there,
    // because their counts are inside it.
    if (FxTrail *trail = (FxTrail *)DB_LoadInline(&elem->trail, 1, sizeof(FxTrail), 4, nullptr))
        Load_FxTrail(trail);
}

void Load_EffectDef(void *record)
{
    FxEffectDef *def = (FxEffectDef *)record;
    DB_LoadXString(&def->name);
    // The same sum sizes the array and bounds the loop, so the walk cannot run past what was
    // requested.
    int64_t count = FX_ElemCount(def);
    if (FxElemDef *elems = (FxElemDef *)DB_LoadInline(&def->elems, count, sizeof(FxElemDef), 4, nullptr))
        for (int64_t i = 0; i < count; ++i)
            Load_FxElemDef(&elems[i]);
}

void Load_ImpactFx(void *record)
{
    FxImpactTable *impact = (FxImpactTable *)record;
    DB_LoadXString(&impact->name);
    // The element size is a full row, so the count is 16 and not 560. The inner loop takes the
    // slots by reference because the loader is given the address of the slot.
    if (void *(*rows)[FX_IMPACT_COLUMNS] = (void *(*)[FX_IMPACT_COLUMNS])DB_LoadInline(
            &impact->table, FX_IMPACT_ROWS, sizeof(void *) * FX_IMPACT_COLUMNS, 4, nullptr))
        for (int row = 0; row < FX_IMPACT_ROWS; ++row)
            for (void *&effect : rows[row])
                Load_EffectDefPtr(&effect);
}

// Ties the asset type to its record size and its walker; Load_EffectDefPtr hands this entry to the
// generic asset loader.
const DbAssetLayout db_layoutEffectDef = {ASSET_TYPE_FX, sizeof(FxEffectDef), Load_EffectDef, nullptr, false, nullptr};
const DbAssetLayout db_layoutImpactFx = {ASSET_TYPE_IMPACTFX, sizeof(FxImpactTable), Load_ImpactFx, nullptr, false,
                                         nullptr};

// Must agree with Load_FxVisual on what the union holds. A text visual is a character pointer, and
// passing it on as a material would make the marker treat characters as an asset. Effects, which
// are loaded by name, are not marked here.
void Mark_FxVisual(const FxVisual *visual, int elemType)
{
    if (elemType == FX_ELEM_TYPE_MODEL)
        DB_MarkAssetRef(ASSET_TYPE_XMODEL, visual->asset);
    else if (elemType != FX_ELEM_TYPE_NO_VISUAL_A && elemType != FX_ELEM_TYPE_NO_VISUAL_B &&
             elemType != FX_ELEM_TYPE_TEXT && elemType != FX_ELEM_TYPE_EFFECT)
        DB_MarkAssetRef(ASSET_TYPE_MATERIAL, visual->asset);
}
} // namespace

void Load_EffectDefPtr(void **field)
{
    DB_LoadAssetRef(field, &db_layoutEffectDef);
}

// Passes the asset type without a layout, so an element that refers to another effect does not
// start a nested walk of that effect from here.
void Load_EffectDefByName(void **field)
{
    DB_LoadAssetByName(field, ASSET_TYPE_FX);
}

void Load_ImpactFxPtr(void **field)
{
    DB_LoadAssetRef(field, &db_layoutImpactFx);
}

// Repeats the choice made in Load_FxElemVisuals, type 10 first and then the count. A change to one
// must be made in the other, or a pointer to an array would be read as an asset.
void Mark_EffectDef(void *header)
{
    const FxEffectDef *def = (const FxEffectDef *)header;
    if (!def->elems)
        return;
    int64_t count = FX_ElemCount(def);
    for (int64_t i = 0; i < count; ++i)
    {
        const FxElemDef &elem = def->elems[i];
        int visualCount = elem.visualCount;
        if (elem.elemType == FX_ELEM_TYPE_MATERIAL_PAIRS)
        {
            if (elem.visuals.pairs)
                for (int v = 0; v < visualCount; ++v)
                    for (void *material : elem.visuals.pairs[v].materials)
                        DB_MarkAssetRef(ASSET_TYPE_MATERIAL, material);
        }
        else if (visualCount <= 1)
        {
            // For a count of 0 or 1 the address of the field itself is passed, since no array
            // exists.
            Mark_FxVisual(&elem.visuals.visual, elem.elemType);
        }
        else if (elem.visuals.visuals)
        {
            for (int v = 0; v < visualCount; ++v)
                Mark_FxVisual(&elem.visuals.visuals[v], elem.elemType);
        }
    }
}

// Goes over the same 16 by 35 slots that Load_ImpactFx filled, once the table pointer is known to
// be set.
void Mark_ImpactFx(void *header)
{
    const FxImpactTable *impact = (const FxImpactTable *)header;
    if (!impact->table)
        return;
    for (int row = 0; row < FX_IMPACT_ROWS; ++row)
        for (void *effect : impact->table[row])
            DB_MarkAssetRef(ASSET_TYPE_FX, effect);
}
