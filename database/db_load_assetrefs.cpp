// References from the weapon, effect, menu and physics layouts to assets whose
// layouts live in other files: rule-4 references through the type's row of
// the dispatcher, and sound-alias lists named through a by-name stub.
#include "database/db_layout.h"

namespace
{
// The 4-byte stub a by-name sound field points at: only the name.
struct SoundAliasListName
{
    const char *name;
};
static_assert(sizeof(SoundAliasListName) == 4, "SoundAliasListName layout");

// A block of by-name sound fields consumed in one piece.
struct SoundAliasListNameBlock
{
    void *fields[DB_SOUND_NAME_BLOCK_COUNT];
};
static_assert(sizeof(SoundAliasListNameBlock) == 124, "SoundAliasListNameBlock layout");

DB_DEFINE_RECORD_KIND(SoundAliasListName);
DB_DEFINE_RECORD_KIND(SoundAliasListNameBlock);
} // namespace

void DB_LoadAssetPtrOfType(void **field, XAssetType type)
{
    if (!*field)
        return;
    if ((unsigned)type >= ASSET_TYPE_COUNT)
        DB_ZoneCorrupt();
    const DbAssetDispatch &row = db_assetDispatch[type];
    // A type that consumes nothing cannot be the target of a reference, and
    // one whose layout is not built yet refuses any non-null field.
    if (row.nothing || !row.load)
        DB_ZoneCorrupt();
    row.load(field);
}

void DB_LoadSoundAliasListByName(void **field)
{
    if (!*field)
        return;
    if (SoundAliasListName *stub =
            (SoundAliasListName *)DB_LoadShared(field, 1, sizeof(SoundAliasListName), 4, &db_kindSoundAliasListName))
        DB_LoadXString(&stub->name);
    // A reference names a stub loaded before, whose name is already in place.
    const char *name = ((const SoundAliasListName *)*field)->name;
    *field = name ? DB_LoadFindAsset(ASSET_TYPE_SOUND, name) : nullptr;
}

void DB_LoadSoundAliasListByNameBlock(void **field)
{
    if (SoundAliasListNameBlock *block = (SoundAliasListNameBlock *)DB_LoadShared(
            field, 1, sizeof(SoundAliasListNameBlock), 4, &db_kindSoundAliasListNameBlock))
        for (void *&entry : block->fields)
            DB_LoadSoundAliasListByName(&entry);
}
