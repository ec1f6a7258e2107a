// Linking loaded assets into the hash: versions ordered by zone priority,
// overrides applied in place so that record pointers never move, default
// copies for names nobody provides, and the removal of a zone's assets.
#include <string.h>
#include <windows.h>

#include "core/core.h"
#include "database/db_local.h"
#include "database/db_stream.h"
#include "script/script.h"

namespace
{
// Offsets in the menu and item records that the override hook and the menu
// hand-off touch.
enum
{
    WINDOW_DYNAMIC_FLAGS = 80,
    MENU_ITEM_COUNT = 164,
    MENU_ITEMS = 284,
    ITEM_PARENT = 232,
    SOUND_ALIAS_LIST = 4,
    SOUND_ALIAS_COUNT = 8,
    TECHSET_SELF = 8,
    MAX_RECORD_SIZE = 23556,
};

XAssetEntry *db_copyInfo[MAX_COPY_INFO];
int db_copyInfoCount;
bool db_synchronousLoad;
alignas(16) char db_keptRecord[MAX_RECORD_SIZE];

template <typename T>
T ReadField(const void *record, int offset)
{
    T value;
    memcpy(&value, (const char *)record + offset, sizeof(value));
    return value;
}

template <typename T>
void WriteField(void *record, int offset, T value)
{
    memcpy((char *)record + offset, &value, sizeof(value));
}

const char *DB_EntryName(const XAssetEntry *entry)
{
    const char *name = DB_GetXAssetName(entry->type, entry->header.data);
    return name ? name : "";
}

// A technique set's record points at itself, whichever version's data it
// holds.
void DB_CopyRecord(int type, void *target, const void *source)
{
    DB_CopyRecordBytes(target, source, DB_GetXAssetTypeSize(type));
    if (type == ASSET_TYPE_TECHSET)
        WriteField<void *>(target, TECHSET_SELF, target);
}

void DB_MarkEntry(const XAssetEntry *entry)
{
    Mark_XAsset((XAssetType)entry->type, entry->header);
}

// Inserts a version below head, before the first older version whose
// priority is not higher, so the chain stays in descending priority.
void DB_InsertOlderVersion(XAssetEntry *head, XAssetEntry *version)
{
    uint32_t priority = DB_GetZonePriority(version->zoneIndex);
    XAssetEntry *prev = head;
    for (XAssetEntry *next = DB_EntryAt(prev->nextOverride); next; next = DB_EntryAt(prev->nextOverride))
    {
        if (DB_GetZonePriority(next->zoneIndex) <= priority)
            break;
        prev = next;
    }
    version->nextOverride = prev->nextOverride;
    prev->nextOverride = (uint16_t)DB_EntryIndex(version);
}

// The hash a loaded asset is linked and found by: its name's, without a
// reference's leading ','.
unsigned DB_LinkedNameHash(int type, const char *name)
{
    return DB_NameHash(type, !name ? "" : name[0] == ',' ? name + 1 : name);
}

// The entry's name in the server script string table with the zone user,
// so that it outlives the zone memory it came from. Called with the write
// lock held: the name was interned before the lock was taken, so this only
// finds it again and adds the user, which takes no new string. A name the
// table could not take then is not added here, where raising would leave
// the lock held: the record keeps an empty name instead.
void DB_InternEntryName(XAssetEntry *entry, const char *name)
{
    const char *interned = "";
    int length = (int)strlen(name) + 1;
    if (DB_NameFitsStringTable(name) && Scr_FindStringOfLength(SCRIPTINSTANCE_SERVER, name, length))
    {
        ScrStringId id = Scr_InternStringOfLength(SCRIPTINSTANCE_SERVER, name, SCR_STRING_USER_ZONE, length);
        interned = Scr_StringFromId(id, SCRIPTINSTANCE_SERVER);
    }
    DB_SetXAssetName(entry->type, entry->header.data, interned);
    if (!interned[0])
        DB_RetagEntry(entry, interned);
}

// Walks every bucket; for each entry visit(prev link, entry) may unlink it.
template <typename Fn>
void DB_ForEachBucketEntry(Fn visit)
{
    for (int bucket = 0; bucket < ASSET_HASH_SIZE; ++bucket)
    {
        uint16_t *link = DB_HashBucket(bucket);
        while (*link)
        {
            XAssetEntry *entry = DB_EntryAt(*link);
            uint16_t next = entry->nextHash;
            if (visit(entry))
                link = &entry->nextHash;
            else
                *link = next;   // the visitor freed it
        }
    }
}
} // namespace

// A string-table block holds a 4-byte header and the text with its zero.
bool DB_NameLengthFitsStringTable(uint64_t length)
{
    return length + 1 + 4 <= MT_MAX_ALLOC_SIZE;
}

bool DB_NameFitsStringTable(const char *name)
{
    return DB_NameLengthFitsStringTable(strlen(name));
}

ScrStringId DB_InternNameBeforeLock(const char *name)
{
    if (!DB_NameFitsStringTable(name) && Sys_IsDatabaseThread())
        DB_ZoneCorrupt();
    // Elsewhere the table's own error is raised here, with no lock held. The
    // caller's own reference keeps the string until it has the lock, whatever
    // an unload of zones meanwhile does to the zone user.
    return Scr_InternStringOfLength(SCRIPTINSTANCE_SERVER, name, 0, (int)strlen(name) + 1);
}

void DB_ReleaseNameAfterLock(ScrStringId id)
{
    if (id)
        Scr_ReleaseString(id, SCRIPTINSTANCE_SERVER);
}

namespace
{
// Whether the server string table takes one more string: entry 0 heads the
// list of its free entries.
bool DB_StringTableHasRoom()
{
    return (Scr_GetStringTable(SCRIPTINSTANCE_SERVER)->entries[0].statusNext & SCR_HASH_NEXT_MASK) != 0;
}

bool DB_IsZoneOf(const XAssetEntry *entry, const int *zoneIndices, int zoneCount)
{
    for (int i = 0; i < zoneCount; ++i)
    {
        if (entry->zoneIndex == zoneIndices[i])
            return true;
    }
    return false;
}

// With the write lock held, raising nothing: the names of the zones' entries
// in use that the string table lacks and has room for. The unload marks what
// an entry in use refers to as in use too: marked here first, so that every
// entry that will become a default copy is seen.
int DB_NamesToInternForUnload(const int *zoneIndices, int zoneCount, const char **names)
{
    int count = 0;
    DB_ForEachBucketEntry([&](XAssetEntry *entry) {
        if (entry->inUse && DB_IsZoneOf(entry, zoneIndices, zoneCount))
            DB_MarkEntry(entry);
        return true;
    });
    // The copy keeps the name of whichever version is the last to go, and the
    // versions may spell it differently.
    DB_ForEachBucketEntry([&](XAssetEntry *entry) {
        if (!entry->inUse || !DB_IsZoneOf(entry, zoneIndices, zoneCount))
            return true;
        for (XAssetEntry *version = entry; version && count < XASSET_ENTRY_POOL_SIZE;
             version = DB_EntryAt(version->nextOverride))
        {
            const char *name = DB_EntryName(version);
            int length = (int)strlen(name) + 1;
            if (DB_NameFitsStringTable(name) && !Scr_FindStringOfLength(SCRIPTINSTANCE_SERVER, name, length) &&
                DB_StringTableHasRoom())
                names[count++] = name;
        }
        return true;
    });
    return count;
}
} // namespace

void DB_LockWriteForUnload(const int *zoneIndices, int zoneCount)
{
    static const char *names[XASSET_ENTRY_POOL_SIZE];
    for (;;)
    {
        DB_LockWrite();
        int count = DB_NamesToInternForUnload(zoneIndices, zoneCount, names);
        if (!count)
            return;
        // Interned with the lock let go; lookups may mark more entries in use
        // meanwhile, so the names are looked at again under the lock. The
        // names are in the zones' memory, which only this thread frees.
        DB_UnlockWrite();
        for (int i = 0; i < count; ++i)
        {
            int length = (int)strlen(names[i]) + 1;
            // A name the table has no room for left now keeps it from raising.
            if (DB_StringTableHasRoom() || Scr_FindStringOfLength(SCRIPTINSTANCE_SERVER, names[i], length))
                Scr_InternStringOfLength(SCRIPTINSTANCE_SERVER, names[i], SCR_STRING_USER_ZONE, length);
        }
    }
}

uint32_t DB_GetZonePriority(int zoneIndex)
{
    return zoneIndex > 0 && zoneIndex <= MAX_ZONES ? g_zoneNames[zoneIndex].flags : 0;
}

int DB_GetCopyInfoCount()
{
    return db_copyInfoCount;
}

XAssetEntry *DB_GetCopyInfo(int index)
{
    return index >= 0 && index < db_copyInfoCount ? db_copyInfo[index] : nullptr;
}

void DB_ClearCopyInfo()
{
    db_copyInfoCount = 0;
}

void DB_DropCopyInfoOfZone(int zoneIndex)
{
    int kept = 0;
    for (int i = 0; i < db_copyInfoCount; ++i)
    {
        if (db_copyInfo[i]->zoneIndex == zoneIndex)
            DB_FreeAssetEntry(db_copyInfo[i]);
        else
            db_copyInfo[kept++] = db_copyInfo[i];
    }
    db_copyInfoCount = kept;
}

void DB_SetSynchronousLoad(bool on)
{
    db_synchronousLoad = on;
}

// ---------------------------------------------------------------------------
// Adding loaded assets

XAssetHeader DB_AddAsset(XAssetType type, XAssetHeader header)
{
    DB_EnsurePools();
    // A loaded name may later name a default copy, and a reference may make
    // one now: both are checked, and a reference's name interned, before the
    // lock is taken, since nothing may raise while it is held.
    const char *name = DB_GetXAssetName(type, header.data);
    // The name is hashed once, its length counted by the same pass, and its
    // bucket fetched while the checks and the lock are taken.
    const bool isReference = name && name[0] == ',';
    uint32_t linkedLength;
    const unsigned hash = DB_NameHashAndLength(type, !name ? "" : isReference ? name + 1 : name, &linkedLength);
    __builtin_prefetch(DB_HashBucket((int)hash));
    // The whole name, a reference's comma with it.
    if (name && !DB_NameLengthFitsStringTable((uint64_t)linkedLength + isReference))
        DB_ZoneCorrupt();
    ScrStringId referenced = 0;
    if (isReference)
    {
        // A reference mostly finds what it names: then no default copy is
        // made and its name needs no interning.
        DB_LockRead();
        XAssetEntry *existing = DB_FindAssetEntryInBucket(type, name + 1, hash);
        if (existing)
        {
            XAssetHeader result = existing->header;
            DB_UnlockRead();
            DB_LostDevicePauseAfterAsset();
            return result;
        }
        DB_UnlockRead();
        referenced = DB_InternNameBeforeLock(name + 1);
    }
    DB_LockWrite();
    XAssetEntry *entry = DB_LinkLoadedAssetAtHash(type, header.data, DB_GetLoadingZoneIndex(), hash);
    XAssetHeader result = entry->header;
    DB_UnlockWrite();
    DB_ReleaseNameAfterLock(referenced);
    DB_LostDevicePauseAfterAsset();
    return result;
}

void DB_AddMenuAsset(void **menu)
{
    // The loaded record still lies in the zone's scratch block here; its
    // items are the new ones, whichever record shows them from now on.
    void *loaded = *menu;
    int itemCount = ReadField<int>(loaded, MENU_ITEM_COUNT);
    char **items = ReadField<char **>(loaded, MENU_ITEMS);
    XAssetHeader header;
    header.data = loaded;
    header = DB_AddAsset(ASSET_TYPE_MENU, header);
    *menu = header.data;
    for (int i = 0; items && i < itemCount; ++i)
    {
        if (items[i])
            WriteField<void *>(items[i], ITEM_PARENT, header.data);
    }
}

XAssetEntry *DB_LinkLoadedAsset(int type, void *loadedRecord, int zoneIndex)
{
    const char *name = DB_GetXAssetName(type, loadedRecord);
    return DB_LinkLoadedAssetAtHash(type, loadedRecord, zoneIndex, DB_LinkedNameHash(type, name));
}

XAssetEntry *DB_LinkLoadedAssetAtHash(int type, void *loadedRecord, int zoneIndex, unsigned hash)
{
    const char *name = DB_GetXAssetName(type, loadedRecord);
    if (!name)
        name = "";
    bool reference = name[0] == ',';
    if (reference)
        ++name;
    XAssetEntry *existing = DB_FindAssetEntryInBucket(type, name, hash);
    if (reference)
        return existing ? existing : DB_CreateDefaultEntry(type, name);

    // Refused before anything is taken or copied: a type of one static
    // record would have its loaded record overwritten by the refused one.
    if (existing && existing->zoneIndex != 0 && !DB_GetDefaultAssetName(type) && type != ASSET_TYPE_RAWFILE &&
        type != ASSET_TYPE_MAP_ENTS)
    {
        DB_ErrorUnlocked("Attempting to override asset '%s' from zone '%s' with zone '%s'", name,
                         DB_GetZoneName(existing->zoneIndex), DB_GetZoneName(zoneIndex));
    }
    XAssetEntry *entry = DB_AllocAssetEntry(type, zoneIndex);
    DB_CopyRecord(type, entry->header.data, loadedRecord);
    if (!existing)
    {
        DB_LinkEntryAtHash(entry, hash);
        return entry;
    }
    if (existing->zoneIndex != 0)
    {
        if (DB_GetZonePriority(zoneIndex) < DB_GetZonePriority(existing->zoneIndex))
        {
            DB_InsertOlderVersion(existing, entry);
            return existing;
        }
    }
    DB_DeferAssetOverride(entry);
    return existing;
}

void DB_DeferAssetOverride(XAssetEntry *entry)
{
    if (db_synchronousLoad)
    {
        DB_LinkDeferredEntry(entry);
        return;
    }
    if (db_copyInfoCount >= MAX_COPY_INFO)
    {
        DB_UnlockWrite();
        Sys_Error("g_copyInfo exceeded");
    }
    db_copyInfo[db_copyInfoCount++] = entry;
}

XAssetEntry *DB_LinkDeferredEntry(XAssetEntry *newEntry)
{
    int type = newEntry->type;
    XAssetEntry *existing = DB_FindAssetEntry(type, DB_EntryName(newEntry));
    if (!existing)
    {
        DB_LinkEntryAtHash(newEntry, DB_NameHash(type, DB_EntryName(newEntry)));
        return newEntry;
    }
    if (existing->zoneIndex != 0)
    {
        if (DB_GetZonePriority(existing->zoneIndex) > DB_GetZonePriority(newEntry->zoneIndex))
        {
            DB_InsertOlderVersion(existing, newEntry);
            return existing;
        }
        if (existing->inUse)
            DB_MarkEntry(existing);
        newEntry->nextOverride = existing->nextOverride;
        existing->nextOverride = (uint16_t)DB_EntryIndex(newEntry);
        int oldZone = existing->zoneIndex;
        DB_CopyRecord(type, db_keptRecord, existing->header.data);
        DB_CopyAssetInto(existing, newEntry);
        DB_CopyRecord(type, newEntry->header.data, db_keptRecord);
        newEntry->zoneIndex = (uint8_t)oldZone;
        return existing;
    }
    if (existing->inUse)
        DB_MarkEntry(existing);
    DB_CopyAssetInto(existing, newEntry);
    DB_FreeAssetEntry(newEntry);
    return existing;
}

void DB_CopyAssetInto(XAssetEntry *target, XAssetEntry *source)
{
    DB_CallOverrideHook(target->type, target->header.data, source->header.data, target->zoneIndex == 0);
    DB_CopyRecord(target->type, target->header.data, source->header.data);
    target->zoneIndex = source->zoneIndex;
}

// ---------------------------------------------------------------------------
// Default copies

void *DB_FindDefaultHeader(int type)
{
    const char *defaultName = DB_GetDefaultAssetName(type);
    if (!defaultName)
        return nullptr;
    XAssetEntry *entry = DB_FindAssetEntry(type, defaultName);
    if (!entry)
        return nullptr;
    while (entry->nextOverride)
        entry = DB_EntryAt(entry->nextOverride);
    return entry->header.data;
}

XAssetEntry *DB_CreateDefaultEntry(int type, const char *name)
{
    void *defaultRecord = DB_FindDefaultHeader(type);
    if (!defaultRecord)
    {
        if (type == ASSET_TYPE_COL_MAP_SP || type == ASSET_TYPE_COL_MAP_MP)
            DB_ErrorUnlocked("Couldn't find the bsp for this map.  Please build the fast file associated with %s and "
                             "try again.",
                             name);
        const char *defaultName = DB_GetDefaultAssetName(type);
        DB_ErrorUnlocked("Could not load default asset '%s' for asset type '%s'.\nTried to load asset '%s'.",
                         defaultName ? defaultName : "", DB_GetXAssetTypeName(type), name);
    }
    XAssetEntry *entry = DB_AllocAssetEntry(type, 0);
    DB_CopyRecord(type, entry->header.data, defaultRecord);
    if (type == ASSET_TYPE_SOUND)
    {
        WriteField<void *>(entry->header.data, SOUND_ALIAS_LIST, nullptr);
        WriteField<int>(entry->header.data, SOUND_ALIAS_COUNT, 0);
    }
    // The bucket is the asked name's; the name field follows it at once.
    DB_LinkEntryAtHash(entry, DB_NameHash(type, name));
    DB_InternEntryName(entry, name);
    entry->inUse = 1;
    return entry;
}

// ---------------------------------------------------------------------------
// Unloading

void DB_UnloadZoneAssets(int zoneIndex, DbUnloadMode mode)
{
    bool createDefaults = mode != DB_UNLOAD_FREE;
    DB_ForEachBucketEntry([&](XAssetEntry *entry) {
        int type = entry->type;
        if (entry->zoneIndex == zoneIndex)
        {
            if (entry->inUse && createDefaults)
                DB_MarkEntry(entry);
            DB_CallUnloadHook(type, entry->header.data);
            // A zone may bring one asset twice: its own versions right below
            // go with it, so the entry never shows data of the zone it leaves.
            XAssetEntry *older = DB_EntryAt(entry->nextOverride);
            while (older && older->zoneIndex == zoneIndex)
            {
                DB_CallUnloadHook(type, older->header.data);
                entry->nextOverride = older->nextOverride;
                DB_FreeAssetEntry(older);
                older = DB_EntryAt(entry->nextOverride);
            }
            if (older)
            {
                DB_CallOverrideHook(type, entry->header.data, older->header.data, entry->zoneIndex == 0);
                DB_CopyRecord(type, entry->header.data, older->header.data);
                entry->zoneIndex = older->zoneIndex;
                entry->nextOverride = older->nextOverride;
                DB_FreeAssetEntry(older);
            }
            else if (!createDefaults)
            {
                DB_FreeAssetEntry(entry);
                return false;
            }
            else
            {
                void *defaultRecord = DB_FindDefaultHeader(type);
                if (!defaultRecord)
                {
                    DB_FreeAssetEntry(entry);
                    if (DB_GetDefaultAssetName(type) && mode != DB_UNLOAD_FAILED_ZONE)
                    {
                        DB_UnlockWrite();
                        Sys_Error("Could not load default asset for asset type '%s'", DB_GetXAssetTypeName(type));
                    }
                    return false;
                }
                entry->zoneIndex = 0;
                const char *name = DB_GetXAssetName(type, entry->header.data);
                DB_CopyRecord(type, entry->header.data, defaultRecord);
                DB_SetXAssetName(type, entry->header.data, name);
            }
        }
        // Older versions of this zone below an entry that stays.
        XAssetEntry *prev = entry;
        while (XAssetEntry *older = DB_EntryAt(prev->nextOverride))
        {
            if (older->zoneIndex != zoneIndex)
            {
                prev = older;
                continue;
            }
            DB_CallUnloadHook(type, older->header.data);
            prev->nextOverride = older->nextOverride;
            DB_FreeAssetEntry(older);
        }
        return true;
    });
}

void DB_SweepDefaults()
{
    Scr_ShiftZoneStringUser();
    // Older versions too: their data comes back when the newer zone goes, so
    // the strings and default copies they refer to must stay.
    DB_ForEachBucketEntry(
        [](XAssetEntry *entry)
        {
            for (XAssetEntry *version = entry; version; version = DB_EntryAt(version->nextOverride))
            {
                if (version->zoneIndex != 0)
                    DB_MarkEntry(version);
            }
            return true;
        });
    DB_ForEachBucketEntry([](XAssetEntry *entry) {
        if (entry->zoneIndex != 0)
            return true;
        if (!entry->inUse)
        {
            DB_FreeAssetEntry(entry);
            return false;
        }
        const char *name = DB_GetXAssetName(entry->type, entry->header.data);
        if (name)
            DB_InternEntryName(entry, name);
        return true;
    });
    Scr_ReleaseStringsOfUser(SCRIPTINSTANCE_SERVER, 8);
}

void DB_FreeAllEntries()
{
    DB_ForEachBucketEntry([](XAssetEntry *entry) {
        while (XAssetEntry *older = DB_EntryAt(entry->nextOverride))
        {
            entry->nextOverride = older->nextOverride;
            DB_FreeAssetEntry(older);
        }
        DB_FreeAssetEntry(entry);
        return false;
    });
    db_copyInfoCount = 0;
}

// ---------------------------------------------------------------------------
// Type-specific helpers

void DB_KeepMenuState(void *oldMenu, void *newMenu, bool)
{
    WriteField<int>(newMenu, WINDOW_DYNAMIC_FLAGS, ReadField<int>(oldMenu, WINDOW_DYNAMIC_FLAGS));
    int oldCount = ReadField<int>(oldMenu, MENU_ITEM_COUNT);
    char **oldItems = ReadField<char **>(oldMenu, MENU_ITEMS);
    int newCount = ReadField<int>(newMenu, MENU_ITEM_COUNT);
    char **newItems = ReadField<char **>(newMenu, MENU_ITEMS);
    for (int i = 0; newItems && i < newCount; ++i)
    {
        char *item = newItems[i];
        if (!item)
            continue;
        const char *name = ReadField<const char *>(item, 0);
        for (int j = 0; name && oldItems && j < oldCount; ++j)
        {
            const char *oldName = oldItems[j] ? ReadField<const char *>(oldItems[j], 0) : nullptr;
            if (oldName && !strcmp(oldName, name))
            {
                WriteField<int>(item, WINDOW_DYNAMIC_FLAGS, ReadField<int>(oldItems[j], WINDOW_DYNAMIC_FLAGS));
                break;
            }
        }
        WriteField<int>(item, WINDOW_DYNAMIC_FLAGS, ReadField<int>(item, WINDOW_DYNAMIC_FLAGS) & ~0x2);
    }
}

void DB_ReplaceModel(const char *targetName, const char *sourceName)
{
    void *target = DB_FindAssetHeader(ASSET_TYPE_XMODEL, targetName, true, -1).data;
    void *source = DB_FindAssetHeader(ASSET_TYPE_XMODEL, sourceName, true, -1).data;
    if (!target || !source || target == source)
        return;
    const char *name = DB_GetXAssetName(ASSET_TYPE_XMODEL, target);
    DB_CopyRecord(ASSET_TYPE_XMODEL, target, source);
    DB_SetXAssetName(ASSET_TYPE_XMODEL, target, name);
}
