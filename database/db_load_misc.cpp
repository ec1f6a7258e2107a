// Layouts of the small data assets: raw files, string tables, pack indexes,
// sound driver globals and localized strings.
#include "database/db_layout.h"

#include "sound/sound.h"

namespace
{
// "localize": a localized text and the key it is known by.
struct LocalizeEntry
{
    const char *value;
    const char *name;
};
static_assert(sizeof(LocalizeEntry) == 8, "LocalizeEntry layout");

// "packindex": the index of a pack file of streamed sound data.
struct PackIndex
{
    const char *name;
    uint32_t plain4[2];
    int entryCount;
    uint32_t plain16[2];
    void *entries;                  // 12-byte entries
};
static_assert(sizeof(PackIndex) == 28, "PackIndex layout");

// "snddriverglobals": one fixed record of sound settings.
struct SndDriverGlobals
{
    const char *name;
    uint8_t plain[23552];
};
static_assert(sizeof(SndDriverGlobals) == 23556, "SndDriverGlobals layout");

DB_DEFINE_RECORD_KIND(StringTable);

void Load_RawFile(void *record)
{
    RawFile *rawfile = (RawFile *)record;
    DB_LoadXString(&rawfile->name);
    // A length below zero is refused: -1 would take no bytes with its
    // terminator, and the readers copy the length as it is.
    if (rawfile->len < 0)
        DB_ZoneCorrupt();
    // The text and one byte more for its terminator, which must be there:
    // the readers take the text as a string.
    const char *text = (const char *)DB_LoadInline(&rawfile->buffer, (int64_t)rawfile->len + 1, 1, 1, nullptr);
    if (text && text[rawfile->len] != '\0')
        DB_ZoneCorrupt();
}

void Load_StringTable(void *record)
{
    StringTable *table = (StringTable *)record;
    DB_LoadXString(&table->name);
    int64_t cells = (int64_t)table->columnCount * table->rowCount;
    // Negative dimensions are refused even when the product is not.
    if (table->columnCount < 0 || table->rowCount < 0)
        DB_ZoneCorrupt();
    if (const char **values = (const char **)DB_LoadInline(&table->values, cells, 4, 4, nullptr))
        DB_LoadXStringArray(values, cells);
}

void Load_PackIndex(void *record)
{
    PackIndex *index = (PackIndex *)record;
    DB_LoadXString(&index->name);
    DB_LoadInline(&index->entries, index->entryCount, 12, 4, nullptr);
}

// The pack index is registered with the sound code once it is added.
void *DB_AddPackIndex(XAssetType type, void *record)
{
    void *header = DB_LoadAddAsset(type, record);
    const DbLoaderHooks *hooks = DB_GetLoaderHooks();
    if (hooks && hooks->addPackFileIndex)
        hooks->addPackFileIndex(header);
    else
        SND_AddPackFileIndex(header);
    return header;
}

void Load_SndDriverGlobals(void *record)
{
    DB_LoadXString(&((SndDriverGlobals *)record)->name);
}

void Load_LocalizeEntry(void *record)
{
    LocalizeEntry *entry = (LocalizeEntry *)record;
    DB_LoadXString(&entry->value);
    DB_LoadXString(&entry->name);
}

const DbAssetLayout db_layoutRawFile = {ASSET_TYPE_RAWFILE, sizeof(RawFile), Load_RawFile, nullptr, false, nullptr};
const DbAssetLayout db_layoutStringTable = {ASSET_TYPE_STRINGTABLE, sizeof(StringTable), Load_StringTable, nullptr,
                                            true, &db_kindStringTable};
const DbAssetLayout db_layoutPackIndex = {ASSET_TYPE_PACKINDEX, sizeof(PackIndex), Load_PackIndex, DB_AddPackIndex,
                                          false, nullptr};
const DbAssetLayout db_layoutSndDriverGlobals = {ASSET_TYPE_SNDDRIVERGLOBALS, sizeof(SndDriverGlobals),
                                                 Load_SndDriverGlobals, nullptr, false, nullptr};
const DbAssetLayout db_layoutLocalizeEntry = {ASSET_TYPE_LOCALIZE, sizeof(LocalizeEntry), Load_LocalizeEntry, nullptr,
                                              false, nullptr};
} // namespace

void Load_RawFilePtr(void **field)
{
    DB_LoadAssetRef(field, &db_layoutRawFile);
}

void Load_StringTablePtr(void **field)
{
    DB_LoadAssetRef(field, &db_layoutStringTable);
}

void Load_PackIndexPtr(void **field)
{
    DB_LoadAssetRef(field, &db_layoutPackIndex);
}

void Load_SndDriverGlobalsPtr(void **field)
{
    DB_LoadAssetRef(field, &db_layoutSndDriverGlobals);
}

void Load_LocalizeEntryPtr(void **field)
{
    DB_LoadAssetRef(field, &db_layoutLocalizeEntry);
}
