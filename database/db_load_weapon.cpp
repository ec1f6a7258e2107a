// Layout of weapon definitions: a large record whose pointer fields are walked
// from a table in the order the stream holds their data, and its two variant
// records.
#include "database/db_layout.h"

#include <string.h>

namespace
{
enum
{
    WEAPON_DEF_SIZE = 2476,
    WEAPON_VARIANT_SIZE = 476,
};

// Opaque records: only the pointer fields below are known to the loader.
struct WeaponDef
{
    uint8_t bytes[WEAPON_DEF_SIZE];
};
static_assert(sizeof(WeaponDef) == 2476, "WeaponDef layout");

struct WeaponVariantDef
{
    uint8_t bytes[WEAPON_VARIANT_SIZE];
};
static_assert(sizeof(WeaponVariantDef) == 476, "WeaponVariantDef layout");

DB_DEFINE_RECORD_KIND(WeaponVariantDef);

// Selects the action in both Load_WeaponField and Mark_WeaponFields. A new kind needs a case in
// the first, and one in the second if it leads to assets.
enum WeaponFieldKind
{
    WF_TEXT,            // rule 3
    WF_MODEL,           // rule 4
    WF_MATERIAL,        // rule 4
    WF_EFFECT,          // rule 4
    WF_SCRIPT_STRING,   // 16-bit ids
    WF_SOUND,           // a sound-alias list by name, through its stub
    WF_SOUND_BLOCK,     // rule 2 to a block of by-name sound fields
    WF_GRAPH,           // rule 2 to 8-byte knots, counted by the word at `countAt`
    WF_VARIANT,         // rule 2 to one WeaponVariantDef
};

// One row covers `count` neighbouring fields. {12, WF_MODEL, 16, 0} stands for 16 pointers at 12,
// 16 and so on up to 72, and the next row starts at 76. Script strings are 2 bytes each, so {224,
// WF_SCRIPT_STRING, 8, 0} ends at 240.
struct WeaponField
{
    uint16_t offset;
    uint8_t kind;
    uint8_t count;      // consecutive fields (script strings: ids)
    // Byte offset, in the same record, of the knot count. Two graphs may share one: those at 2184
    // and 2192 both use the word at 2200.
    uint16_t countAt;   // WF_GRAPH only
};

// Every pointer field of a WeaponDef, in walk order.
const WeaponField weaponFields[] = {
    {0, WF_TEXT, 3, 0},
    {12, WF_MODEL, 16, 0},
    {76, WF_MODEL, 1, 0},
    {80, WF_TEXT, 35, 0},
    {220, WF_TEXT, 1, 0},
    {224, WF_SCRIPT_STRING, 8, 0},
    {240, WF_SCRIPT_STRING, 20, 0},
    {280, WF_SCRIPT_STRING, 20, 0},
    {380, WF_EFFECT, 2, 0},
    {388, WF_SOUND, 28, 0},
    {500, WF_SOUND, 31, 0},
    {624, WF_SOUND_BLOCK, 1, 0},
    {628, WF_TEXT, 3, 0},
    {652, WF_EFFECT, 4, 0},
    {668, WF_MATERIAL, 2, 0},
    {900, WF_MODEL, 16, 0},
    {964, WF_MODEL, 5, 0},
    {984, WF_MATERIAL, 1, 0},
    {992, WF_MATERIAL, 1, 0},
    {1008, WF_TEXT, 1, 0},
    {1016, WF_TEXT, 1, 0},
    {1040, WF_TEXT, 1, 0},
    {1308, WF_MATERIAL, 2, 0},
    {1552, WF_MATERIAL, 1, 0},
    {1564, WF_MATERIAL, 1, 0},
    {1592, WF_TEXT, 1, 0},
    {1664, WF_MODEL, 1, 0},
    {1672, WF_EFFECT, 1, 0},
    {1680, WF_EFFECT, 1, 0},
    {1684, WF_SOUND, 4, 0},
    {1980, WF_EFFECT, 1, 0},
    {2008, WF_EFFECT, 1, 0},
    {2012, WF_SOUND, 1, 0},
    {2176, WF_TEXT, 1, 0},
    {2184, WF_GRAPH, 1, 2200},
    {2192, WF_GRAPH, 1, 2200},
    {2180, WF_TEXT, 1, 0},
    {2188, WF_GRAPH, 1, 2204},
    {2196, WF_GRAPH, 1, 2204},
    {2288, WF_TEXT, 2, 0},
    {2312, WF_TEXT, 1, 0},
    {2428, WF_TEXT, 2, 0},
    {2452, WF_TEXT, 2, 0},
    {2460, WF_VARIANT, 2, 0},
    {2468, WF_EFFECT, 2, 0},
};

// Every pointer field of a WeaponVariantDef, in walk order.
const WeaponField variantFields[] = {
    {424, WF_TEXT, 1, 0},
    {428, WF_MATERIAL, 8, 0},
    {460, WF_SOUND, 4, 0},
};

void **FieldAt(void *record, uint32_t offset)
{
    return (void **)((char *)record + offset);
}

// Copied with memcpy because the record is declared as raw bytes, so no int32_t object is assumed
// at that address.
int32_t WordAt(const void *record, uint32_t offset)
{
    int32_t value;
    memcpy(&value, (const char *)record + offset, 4);
    return value;
}

// Declared early because the walk is recursive: a weapon's fields lead to a variant, whose fields
// take the same path. It ends there, as variantFields has no WF_VARIANT row.
void Load_WeaponFields(void *record, const WeaponField *fields, size_t fieldCount);

void Load_WeaponVariantDef(WeaponVariantDef *variant)
{
    Load_WeaponFields(variant, variantFields, sizeof(variantFields) / sizeof(variantFields[0]));
}

// `offset` is the position of this one field; f.offset is only the first of the row's run.
void Load_WeaponField(void *record, const WeaponField &f, uint32_t offset)
{
    void **field = FieldAt(record, offset);
    switch (f.kind)
    {
    case WF_TEXT:
        DB_LoadXString((const char **)field);
        break;
    case WF_MODEL:
        DB_LoadAssetPtrOfType(field, ASSET_TYPE_XMODEL);
        break;
    case WF_MATERIAL:
        DB_LoadAssetPtrOfType(field, ASSET_TYPE_MATERIAL);
        break;
    case WF_EFFECT:
        Load_EffectDefPtr(field);
        break;
    case WF_SOUND:
        DB_LoadSoundAliasListByName(field);
        break;
    case WF_SOUND_BLOCK:
        DB_LoadSoundAliasListByNameBlock(field);
        break;
    case WF_GRAPH:
        // The count is plain data of the record, which was read whole before the walk, so it is
        // valid although it lies behind the pointer. Knots are 8 bytes and are not walked further.
        DB_LoadShared(field, WordAt(record, f.countAt), 8, 4, nullptr);
        break;
    case WF_VARIANT:
        // A null result means there is no new record to walk, either because the field is null or
        // because it refers to a variant loaded before.
        if (WeaponVariantDef *variant = (WeaponVariantDef *)DB_LoadShared(field, 1, sizeof(WeaponVariantDef), 4,
                                                                          &db_kindWeaponVariantDef))
            Load_WeaponVariantDef(variant);
        break;
    }
}

void Load_WeaponFields(void *record, const WeaponField *fields, size_t fieldCount)
{
    // Rows are taken strictly in table order, which is not always offset order: the graphs at 2184
    // and 2192 come before the text at 2180. Sorting the table would break the reading of the
    // stream.
    for (size_t i = 0; i < fieldCount; ++i)
    {
        const WeaponField &f = fields[i];
        // Handled before the loop below, which steps 4 bytes at a time and would skip every second
        // 16-bit id.
        if (f.kind == WF_SCRIPT_STRING)
        {
            DB_RemapScriptStringArray((uint16_t *)((char *)record + f.offset), f.count);
            continue;
        }
        for (uint32_t n = 0; n < f.count; ++n)
            Load_WeaponField(record, f, f.offset + 4 * n);
    }
}

void Load_WeaponDef(void *record)
{
    Load_WeaponFields(record, weaponFields, sizeof(weaponFields) / sizeof(weaponFields[0]));
}

const DbAssetLayout db_layoutWeaponDef = {ASSET_TYPE_WEAPON, sizeof(WeaponDef), Load_WeaponDef, nullptr, false,
                                          nullptr};

// Uses the tables of the load walk, but on loaded records, where fields already hold their final
// values. Nothing is read from the stream, so order doesn't matter here.
void Mark_WeaponFields(void *record, const WeaponField *fields, size_t fieldCount)
{
    for (size_t i = 0; i < fieldCount; ++i)
    {
        const WeaponField &f = fields[i];
        if (f.kind == WF_SCRIPT_STRING)
        {
            DB_MarkScriptStrings((const uint16_t *)((const char *)record + f.offset), f.count);
            continue;
        }
        for (uint32_t n = 0; n < f.count; ++n)
        {
            void *value = *FieldAt(record, f.offset + 4 * n);
            switch (f.kind)
            {
            case WF_MODEL: DB_MarkAssetRef(ASSET_TYPE_XMODEL, value); break;
            case WF_MATERIAL: DB_MarkAssetRef(ASSET_TYPE_MATERIAL, value); break;
            case WF_EFFECT: DB_MarkAssetRef(ASSET_TYPE_FX, value); break;
            // Loading has replaced the pointer to the name stub with the alias list found, so the
            // value can be marked directly.
            case WF_SOUND: DB_MarkAssetRef(ASSET_TYPE_SOUND, value); break;
            // The field still points to the block, whose 31 entries (124 bytes) were each resolved
            // to an alias list. Entries left null are ignored by the mark call.
            case WF_SOUND_BLOCK:
                if (value)
                    for (int s = 0; s < DB_SOUND_NAME_BLOCK_COUNT; ++s)
                        DB_MarkAssetRef(ASSET_TYPE_SOUND, ((void **)value)[s]);
                break;
            case WF_VARIANT:
                // Goes one level deep only, for the same reason as the load walk.
                if (value)
                    Mark_WeaponFields(value, variantFields, sizeof(variantFields) / sizeof(variantFields[0]));
                break;
            // Texts and graphs refer to no assets.
            default: break;
            }
        }
    }
}
} // namespace

void Load_WeaponDefPtr(void **field)
{
    DB_LoadAssetRef(field, &db_layoutWeaponDef);
}

void Mark_WeaponDef(void *header)
{
    Mark_WeaponFields(header, weaponFields, sizeof(weaponFields) / sizeof(weaponFields[0]));
}
