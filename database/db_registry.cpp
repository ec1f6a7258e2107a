// Asset types, their record pools, the entry pool and the asset hash, and the
// lookup by type and name with its waiting rules and missing-asset reports.
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <windows.h>

#include "animation/animation.h"
#include "collision/collision.h"
#include "core/core.h"
#include "core/rw_lock.h"
#include "database/db_local.h"
#include "renderer/renderer.h"
#include "sound/sound.h"

namespace
{
enum PoolKind
{
    POOL_NONE,          // no loader: the type exists only as a name
    POOL_RECORDS,       // a fixed pool of records
    POOL_STATIC,        // one static record owned by its subsystem
};

struct XAssetTypeInfo
{
    const char *name;
    PoolKind kind;
    int slots;
    int recordSize;
    int nameOffset;
    const char *defaultName;
};

// Fields: name, pool kind, slots, record size, name offset, default name.
constexpr XAssetTypeInfo kAssetTypes[ASSET_TYPE_COUNT] = {
    {"xmodelpieces", POOL_RECORDS, 64, 12, 0, nullptr},
    {"physpreset", POOL_RECORDS, 64, 48, 0, "default"},
    {"physconstraints", POOL_RECORDS, 64, 2440, 0, "default"},
    {"destructibledef", POOL_RECORDS, 64, 20, 0, nullptr},
    {"xanim", POOL_RECORDS, 4096, 88, 0, "void"},
    {"xmodel", POOL_RECORDS, 1000, 228, 0, "void"},
    {"material", POOL_RECORDS, 2048, 112, 0, "$default"},
    {"techset", POOL_RECORDS, 4096, 248, 0, "default"},
    {"image", POOL_RECORDS, 2400, 36, 32, "$white"},
    {"sound", POOL_RECORDS, 16000, 12, 0, "null"},
    {"loaded_sound", POOL_RECORDS, 1600, 12, 0, "null.wav"},
    {"col_map_sp", POOL_STATIC, 1, 332, 0, nullptr},
    {"col_map_mp", POOL_STATIC, 1, 332, 0, nullptr},
    {"com_map", POOL_STATIC, 1, 64, 0, nullptr},
    {"game_map_sp", POOL_STATIC, 1, 44, 0, nullptr},
    {"game_map_mp", POOL_NONE, 0, 44, 0, nullptr},
    {"map_ents", POOL_RECORDS, 2, 12, 0, nullptr},
    {"gfx_map", POOL_STATIC, 1, 800, 0, nullptr},
    {"lightdef", POOL_RECORDS, 32, 16, 0, "light_dynamic"},
    {"ui_map", POOL_NONE, 0, 0, 0, nullptr},
    {"font", POOL_RECORDS, 16, 24, 0, "fonts/consolefont"},
    {"menufile", POOL_RECORDS, 128, 12, 0, "ui/default.menu"},
    {"menu", POOL_RECORDS, 640, 288, 0, "default_menu"},
    {"localize", POOL_RECORDS, 10240, 8, 4, "CGAME_UNKNOWN"},
    {"weapon", POOL_RECORDS, 256, 2476, 0, "defaultweapon"},
    {"snddriverglobals", POOL_RECORDS, 1, 23556, 0, nullptr},
    {"fx", POOL_RECORDS, 400, 36, 0, "misc/missing_fx"},
    {"impactfx", POOL_RECORDS, 4, 8, 0, "default"},
    {"aitype", POOL_NONE, 0, 0, 0, nullptr},
    {"mptype", POOL_NONE, 0, 0, 0, nullptr},
    {"character", POOL_NONE, 0, 0, 0, nullptr},
    {"xmodelalias", POOL_NONE, 0, 0, 0, nullptr},
    {"rawfile", POOL_RECORDS, 1024, 12, 0, nullptr},
    {"stringtable", POOL_RECORDS, 50, 16, 0, "mp/defaultStringTable.csv"},
    {"packindex", POOL_RECORDS, 16, 28, 0, nullptr},
};

constexpr int PoolBytes()
{
    int total = 0;
    for (const XAssetTypeInfo &info : kAssetTypes)
    {
        if (info.kind == POOL_RECORDS)
            total += info.slots * ((info.recordSize + 3) & ~3);
    }
    return total;
}

alignas(16) char db_poolMemory[PoolBytes()];

constexpr bool RecordsAreWholeWords()
{
    for (const XAssetTypeInfo &info : kAssetTypes)
    {
        if (info.recordSize % 4)
            return false;
    }
    return true;
}
static_assert(RecordsAreWholeWords(), "records are copied and cleared a word at a time");

// The map records that their subsystems own; the database only fills them.
alignas(16) char db_colMapRecord[332];
alignas(16) char db_comMapRecord[64];
alignas(16) char db_gameMapRecord[44];
alignas(16) char db_gfxMapRecord[800];

// A pool hands out its records in index order and takes freed ones back at
// the head of its free list, as a free list linked over every record in
// index order at start-up would; the records never handed out are not
// linked, so they stay untouched (and out of the working set) until used.
struct AssetPool
{
    void *freeHead;             // records freed, newest first
    char *records;
    int stride;
    int slots;
    int neverUsed;              // records from this index on were never handed out
    int live;                   // records handed out and not freed
};
AssetPool db_pools[ASSET_TYPE_COUNT];

// The entry pool works the same way: freed slots first, newest first, then
// the slots never used, in index order.
XAssetEntry db_entries[XASSET_ENTRY_POOL_SIZE];
int db_freeEntryHead;
int db_entriesNeverUsed;
uint16_t db_hashTable[ASSET_HASH_SIZE];
// For each linked entry, the bits of its name's hash above the bucket's: a
// search passes entries of other names without reading their records and
// names. Names that match hash alike, so a tag that differs rules one out.
uint16_t db_entryTags[XASSET_ENTRY_POOL_SIZE];
RwSpinLock db_hashLock;
bool db_poolsInitialized;
bool db_missingLogOpened;

void *DB_StaticRecord(int type)
{
    switch (type)
    {
    case ASSET_TYPE_COL_MAP_SP:
    case ASSET_TYPE_COL_MAP_MP:
        return db_colMapRecord;
    case ASSET_TYPE_COM_MAP:
        return db_comMapRecord;
    case ASSET_TYPE_GAME_MAP_SP:
        return db_gameMapRecord;
    case ASSET_TYPE_GFX_MAP:
        return db_gfxMapRecord;
    default:
        return nullptr;
    }
}

bool DB_ValidType(int type)
{
    return type >= 0 && type < ASSET_TYPE_COUNT;
}

// Whatever name pointer a record holds, comparisons see a text.
const char *DB_NameOrEmpty(int type, const void *record)
{
    const char *name = DB_GetXAssetName(type, record);
    return name ? name : "";
}

void DB_PrintAssetName(XAssetHeader header, void *data)
{
    int type = *(const int *)data;
    Com_Printf(CON_CHANNEL_DONT_FILTER, "%s\n", DB_NameOrEmpty(type, header.data));
}

bool DB_IsDeveloper()
{
    return Dvar_GetInt("developer") != 0;
}

// Waiting one step for the Database thread, as a loading screen would.
void DB_WaitOneStep()
{
    bool released = R_ReleaseDeviceLock() != 0;
    R_BeginRemoteScreenUpdate();
    if (Sys_IsMainThread())
    {
        Sys_PumpAndDropEvent();
        Sys_ServiceBackendOnMainThread();
    }
    Sleep(0);
    R_EndRemoteScreenUpdate();
    if (released)
        R_AcquireDeviceLock();
}
} // namespace

// ---------------------------------------------------------------------------
// The type table

const char *DB_GetXAssetTypeName(int type)
{
    return DB_ValidType(type) ? kAssetTypes[type].name : "";
}

int DB_GetXAssetTypeSize(int type)
{
    return DB_ValidType(type) ? kAssetTypes[type].recordSize : 0;
}

int DB_GetXAssetPoolSize(int type)
{
    return DB_ValidType(type) && kAssetTypes[type].kind != POOL_NONE ? kAssetTypes[type].slots : 0;
}

const char *DB_GetDefaultAssetName(int type)
{
    return DB_ValidType(type) ? kAssetTypes[type].defaultName : nullptr;
}

const char *DB_GetXAssetName(int type, const void *record)
{
    if (!record || !DB_ValidType(type) || kAssetTypes[type].recordSize == 0)
        return nullptr;
    const char *name;
    memcpy(&name, (const char *)record + kAssetTypes[type].nameOffset, sizeof(name));
    return name;
}

void DB_SetXAssetName(int type, void *record, const char *name)
{
    if (record && DB_ValidType(type) && kAssetTypes[type].recordSize != 0)
        memcpy((char *)record + kAssetTypes[type].nameOffset, &name, sizeof(name));
}

void DB_CallUnloadHook(int type, void *record)
{
    switch (type)
    {
    case ASSET_TYPE_XMODEL:
        XModelUnload((XModel *)record);
        break;
    case ASSET_TYPE_TECHSET:
        R_UnloadTechniqueSet((TechniqueSet *)record);
        break;
    case ASSET_TYPE_IMAGE:
        R_UnloadImage((GfxImage *)record);
        break;
    case ASSET_TYPE_COL_MAP_SP:
    case ASSET_TYPE_COL_MAP_MP:
        if (CM_IsCollisionMapInUse())
            Sys_Error("Cannot unload collision while it is in use");
        break;
    case ASSET_TYPE_COM_MAP:
        if (CM_IsWorldInUse())
            Sys_Error("Cannot unload world while it is in use");
        break;
    case ASSET_TYPE_GFX_MAP:
        if (R_GetCurrentWorld())
            Sys_Error("Cannot unload bsp while it is in use");
        break;
    case ASSET_TYPE_PACKINDEX:
        SND_UnloadPackFileIndex(record);
        break;
    default:
        break;
    }
}

void DB_CallOverrideHook(int type, void *oldRecord, void *newRecord, bool oldIsDefault)
{
    if (type == ASSET_TYPE_MENU)
        DB_KeepMenuState(oldRecord, newRecord, oldIsDefault);
}

// ---------------------------------------------------------------------------
// Pools and entries

void DB_InitPools()
{
    char *next = db_poolMemory;
    for (int type = 0; type < ASSET_TYPE_COUNT; ++type)
    {
        AssetPool *pool = &db_pools[type];
        const XAssetTypeInfo &info = kAssetTypes[type];
        pool->freeHead = nullptr;
        pool->records = nullptr;
        pool->stride = (info.recordSize + 3) & ~3;
        pool->slots = 0;
        pool->neverUsed = 0;
        pool->live = 0;
        if (info.kind != POOL_RECORDS)
            continue;
        pool->records = next;
        pool->slots = info.slots;
        next += info.slots * pool->stride;
    }
    db_freeEntryHead = 0;
    db_entriesNeverUsed = 1;    // slot 0 means no entry
    memset(db_hashTable, 0, sizeof(db_hashTable));
    __atomic_store_n(&db_poolsInitialized, true, __ATOMIC_RELEASE);
}

bool DB_PoolsInitialized()
{
    return db_poolsInitialized;
}

static BOOL WINAPI DB_InitPoolsOnce(PINIT_ONCE, PVOID, PVOID *)
{
    if (!db_poolsInitialized)
        DB_InitPools();
    return TRUE;
}

// The first user links the pools, whichever thread it runs on.
void DB_EnsurePools()
{
    // Every added asset asks: once linked, one load answers.
    if (__atomic_load_n(&db_poolsInitialized, __ATOMIC_ACQUIRE))
        return;
    static INIT_ONCE once = INIT_ONCE_STATIC_INIT;
    InitOnceExecuteOnce(&once, DB_InitPoolsOnce, nullptr, nullptr);
}

// Records are whole 4-byte words. Most are small ones, copied and cleared for
// every asset linked: words in place, no call into the C library.
__attribute__((optimize("no-tree-loop-distribute-patterns"))) void DB_CopyRecordBytes(void *target,
                                                                                     const void *source, int size)
{
    if (size > 64)
    {
        memcpy(target, source, size);
        return;
    }
    char *to = (char *)target;
    const char *from = (const char *)source;
    for (int i = 0; i < size; i += 4)
        memcpy(to + i, from + i, 4);
}

__attribute__((optimize("no-tree-loop-distribute-patterns"))) void DB_ClearRecordBytes(void *record, int size)
{
    if (size > 64)
    {
        memset(record, 0, size);
        return;
    }
    const uint32_t zero = 0;
    for (int i = 0; i < size; i += 4)
        memcpy((char *)record + i, &zero, 4);
}

// True when an entry (linked or queued) holds the record.
static bool DB_IsRecordHeld(const void *record)
{
    for (int i = 1; i < db_entriesNeverUsed; ++i)
    {
        if (db_entries[i].header.data == record)
            return true;
    }
    return false;
}

void *DB_AllocAssetHeader(int type)
{
    if (!DB_ValidType(type))
        DB_ErrorUnlocked("Unknown asset type %d", type);
    const XAssetTypeInfo &info = kAssetTypes[type];
    void *record = nullptr;
    if (info.kind == POOL_STATIC)
    {
        // The one record is the pool: while an entry holds it, a map of
        // another name would overwrite the loaded map's record.
        record = DB_StaticRecord(type);
        if (DB_IsRecordHeld(record))
            record = nullptr;
    }
    else if (info.kind == POOL_RECORDS)
    {
        AssetPool &pool = db_pools[type];
        if (pool.freeHead)
        {
            record = pool.freeHead;
            memcpy(&pool.freeHead, record, sizeof(void *));
            // The next record of the list, on its way for the next asset.
            if (pool.freeHead)
                __builtin_prefetch(pool.freeHead, 1);
        }
        else if (pool.neverUsed < pool.slots)
        {
            record = pool.records + pool.neverUsed++ * pool.stride;
        }
        if (record)
        {
            DB_ClearRecordBytes(record, info.recordSize);
            ++pool.live;
        }
    }
    if (!record)
    {
        DB_UnlockWrite();
        Com_PrintError(CON_CHANNEL_ERROR, "Exceeded limit of %d '%s' assets.\n", DB_GetXAssetPoolSize(type),
                       info.name);
        DB_EnumAssets((XAssetType)type, DB_PrintAssetName, &type, true);
        Com_Error(ERR_DROP, "Exceeded limit of %d '%s' assets.\n", DB_GetXAssetPoolSize(type), info.name);
        return nullptr;
    }
    if (type == ASSET_TYPE_MATERIAL)
        R_SetMaterialListChanged();
    return record;
}

void DB_FreeAssetHeader(int type, void *record)
{
    if (!record || !DB_ValidType(type) || kAssetTypes[type].kind != POOL_RECORDS)
        return;
    memcpy(record, &db_pools[type].freeHead, sizeof(void *));
    db_pools[type].freeHead = record;
    --db_pools[type].live;
    if (type == ASSET_TYPE_MATERIAL)
        R_SetMaterialListChanged();
}

XAssetEntry *DB_AllocAssetEntry(int type, int zoneIndex)
{
    if (!db_freeEntryHead && db_entriesNeverUsed >= XASSET_ENTRY_POOL_SIZE)
        DB_ErrorUnlocked("Could not allocate asset - increase XASSET_ENTRY_POOL_SIZE");
    int index = db_freeEntryHead ? db_freeEntryHead : db_entriesNeverUsed;
    XAssetEntry *entry = &db_entries[index];
    void *record = DB_AllocAssetHeader(type);
    if (db_freeEntryHead)
    {
        db_freeEntryHead = entry->type;
        // Freed entries come back in the order an unload's walk freed them:
        // the next one is fetched while this asset is linked.
        __builtin_prefetch(&db_entries[db_freeEntryHead], 1);
    }
    else
    {
        ++db_entriesNeverUsed;
    }
    entry->type = type;
    entry->header.data = record;
    entry->zoneIndex = (uint8_t)zoneIndex;
    entry->inUse = 0;
    entry->nextHash = 0;
    entry->nextOverride = 0;
    return entry;
}

void DB_FreeAssetEntry(XAssetEntry *entry)
{
    DB_FreeAssetHeader(entry->type, entry->header.data);
    memset(entry, 0, sizeof(*entry));
    entry->type = db_freeEntryHead;
    db_freeEntryHead = DB_EntryIndex(entry);
}

XAssetEntry *DB_EntryAt(int index)
{
    return index > 0 && index < XASSET_ENTRY_POOL_SIZE ? &db_entries[index] : nullptr;
}

int DB_EntryIndex(const XAssetEntry *entry)
{
    return entry ? (int)(entry - db_entries) : 0;
}

uint16_t *DB_HashBucket(int bucket)
{
    return &db_hashTable[bucket & (ASSET_HASH_SIZE - 1)];
}

// ---------------------------------------------------------------------------
// The hash and its lock

namespace
{
// The program keeps the C library's "C" locale, where lowering a character
// changes A-Z alone; doing that here saves a library call per character. A
// table of the folded characters: names mix letter cases and digits, and a
// test per character would be a branch mispredicted at every change.
struct NameFoldTable
{
    unsigned char folded[256];
    constexpr NameFoldTable() : folded()
    {
        for (int c = 0; c < 256; ++c)
            folded[c] = (unsigned char)(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c == '\\' ? '/' : c);
    }
};
constexpr NameFoldTable kNameFold;

inline unsigned DB_FoldNameChar(unsigned c)
{
    return kNameFold.folded[c];
}
} // namespace

// hash = hash * 31 + c for every character, worked four characters a step
// (hash * 31^4 + c0 * 31^3 + c1 * 31^2 + c2 * 31 + c3): the same value, with
// one multiply on the chain from one step to the next in place of four.
unsigned DB_NameHashAndLength(int type, const char *name, uint32_t *length)
{
    const unsigned char *p = (const unsigned char *)name;
    const unsigned char *start = p;
    unsigned hash = (unsigned)type;
    for (;;)
    {
        unsigned c0 = p[0];
        if (!c0)
            break;
        unsigned c1 = p[1];
        if (!c1)
        {
            hash = hash * 31 + DB_FoldNameChar(c0);
            p += 1;
            break;
        }
        unsigned c2 = p[2];
        if (!c2)
        {
            hash = hash * 961 + DB_FoldNameChar(c0) * 31 + DB_FoldNameChar(c1);
            p += 2;
            break;
        }
        unsigned c3 = p[3];
        if (!c3)
        {
            hash = hash * 29791 + DB_FoldNameChar(c0) * 961 + DB_FoldNameChar(c1) * 31 + DB_FoldNameChar(c2);
            p += 3;
            break;
        }
        unsigned step = DB_FoldNameChar(c0) * 29791 + DB_FoldNameChar(c1) * 961 + DB_FoldNameChar(c2) * 31 +
                        DB_FoldNameChar(c3);
        // The step's sum is made apart from the chain, which then waits for
        // one multiply and one add, not for the sum's adds one by one.
        __asm__("" : "+r"(step));
        hash = hash * 923521 + step;
        p += 4;
    }
    *length = (uint32_t)(p - start);
    return hash;
}

unsigned DB_NameHash(int type, const char *name)
{
    uint32_t length;
    return DB_NameHashAndLength(type, name, &length);
}

unsigned DB_HashForName(int type, const char *name)
{
    return DB_NameHash(type, name) & (ASSET_HASH_SIZE - 1);
}

namespace
{
uint16_t DB_HashTag(unsigned hash)
{
    return (uint16_t)(hash >> 15);
}
} // namespace

void DB_LinkEntryAtHash(XAssetEntry *entry, unsigned hash)
{
    uint16_t *bucket = DB_HashBucket((int)hash);
    int index = DB_EntryIndex(entry);
    db_entryTags[index] = DB_HashTag(hash);
    entry->nextHash = *bucket;
    *bucket = (uint16_t)index;
}

void DB_RetagEntry(XAssetEntry *entry, const char *name)
{
    db_entryTags[DB_EntryIndex(entry)] = DB_HashTag(DB_NameHash(entry->type, name));
}

// Letter case does not tell two assets apart, the separators do: the hash
// folds a backslash into '/' so that such names share a bucket, yet "a\b" and
// "a/b" stay two assets. Only A-Z fold; every other byte counts as it is.
bool DB_AssetNamesMatch(const char *a, const char *b)
{
    for (;; ++a, ++b)
    {
        int ca = (unsigned char)*a;
        int cb = (unsigned char)*b;
        // Names found are mostly written as they were asked for: characters
        // that agree as they are need no folding.
        if (ca == cb)
        {
            if (!ca)
                return true;
            continue;
        }
        if (ca >= 'A' && ca <= 'Z')
            ca += 'a' - 'A';
        if (cb >= 'A' && cb <= 'Z')
            cb += 'a' - 'A';
        if (ca != cb)
            return false;
    }
}

// The bucket is the name's hash, which lookups work out before they take
// the lock, so the lock is held for the chain walk alone. An entry of the
// type is of a type with records, so its name lies at the type's offset.
XAssetEntry *DB_FindAssetEntryInBucket(int type, const char *name, unsigned hash)
{
    const uint16_t tag = DB_HashTag(hash);
    for (int index = db_hashTable[hash & (ASSET_HASH_SIZE - 1)]; index; index = db_entries[index].nextHash)
    {
        XAssetEntry *entry = &db_entries[index];
        if (entry->type != type || db_entryTags[index] != tag)
            continue;
        const char *entryName = nullptr;
        if (entry->header.data)
            memcpy(&entryName, (const char *)entry->header.data + kAssetTypes[type].nameOffset, sizeof(entryName));
        if (DB_AssetNamesMatch(entryName ? entryName : "", name))
            return entry;
    }
    return nullptr;
}

XAssetEntry *DB_FindAssetEntry(int type, const char *name)
{
    if (!name)
        name = "";
    return DB_FindAssetEntryInBucket(type, name, DB_NameHash(type, name));
}

void DB_LockRead()
{
    RwSpinLock_LockRead(&db_hashLock);
}

void DB_UnlockRead()
{
    RwSpinLock_UnlockRead(&db_hashLock);
}

void DB_LockWrite()
{
    RwSpinLock_LockWrite(&db_hashLock);
}

void DB_UnlockWrite()
{
    RwSpinLock_UnlockWrite(&db_hashLock);
}

void DB_ErrorUnlocked(const char *fmt, ...)
{
    char message[1024];
    va_list args;
    va_start(args, fmt);
    vsnprintf(message, sizeof(message), fmt, args);
    va_end(args);
    DB_UnlockWrite();
    Com_Error(ERR_DROP, "%s", message);
    Sys_Error("%s", message);   // not reached: the error unwinds
}

// ---------------------------------------------------------------------------
// Readers

bool DB_IsDefaultAsset(XAssetType type, const char *name)
{
    if (!db_poolsInitialized)
        return true;
    DB_LockRead();
    XAssetEntry *entry = DB_FindAssetEntry(type, name);
    bool isDefault = !entry || entry->zoneIndex == 0;
    DB_UnlockRead();
    return isDefault;
}

int DB_ListAssetsOfType(XAssetType type, XAssetHeader *headers)
{
    if (!db_poolsInitialized)
        return 0;
    int count = 0;
    DB_LockRead();
    for (int bucket = 0; bucket < ASSET_HASH_SIZE; ++bucket)
    {
        for (int index = db_hashTable[bucket]; index; index = db_entries[index].nextHash)
        {
            if (db_entries[index].type != type)
                continue;
            if (headers)
                headers[count] = db_entries[index].header;
            ++count;
        }
    }
    DB_UnlockRead();
    return count;
}

void DB_EnumAssets(XAssetType type, void (*func)(XAssetHeader header, void *data), void *data, bool includeOverrides)
{
    if (!db_poolsInitialized)
        return;
    DB_LockRead();
    // Every entry of a type with a pool holds one of its records: with none
    // handed out there is nothing to visit, and the walk over every bucket
    // (asked for the images after each zone, say) is saved.
    if (DB_ValidType(type) && kAssetTypes[type].kind == POOL_RECORDS && !db_pools[type].live)
    {
        DB_UnlockRead();
        return;
    }
    for (int bucket = 0; bucket < ASSET_HASH_SIZE; ++bucket)
    {
        for (int index = db_hashTable[bucket]; index; index = db_entries[index].nextHash)
        {
            if (db_entries[index].type != type)
                continue;
            func(db_entries[index].header, data);
            if (!includeOverrides)
                continue;
            for (int older = db_entries[index].nextOverride; older; older = db_entries[older].nextOverride)
                func(db_entries[older].header, data);
        }
    }
    DB_UnlockRead();
}

void DB_MarkAssetInUse(XAssetType type, void *record)
{
    // Mark walkers run inside the write lock, or on the Database thread
    // while it links; the record is always in the hash under its own name.
    XAssetEntry *entry = DB_FindAssetEntry(type, DB_GetXAssetName(type, record));
    for (; entry; entry = DB_EntryAt(entry->nextOverride))
    {
        if (entry->header.data == record)
        {
            entry->inUse = 1;
            return;
        }
    }
}

void DB_ClearInUseFlags()
{
    Sys_SyncDatabase();
    if (!db_poolsInitialized)
        return;
    for (int bucket = 0; bucket < ASSET_HASH_SIZE; ++bucket)
    {
        for (int index = db_hashTable[bucket]; index; index = db_entries[index].nextHash)
            db_entries[index].inUse = 0;
    }
}

// ---------------------------------------------------------------------------
// Missing assets

void DB_LogMissingAsset(int type, const char *name)
{
    if (type == ASSET_TYPE_SOUND || type == ASSET_TYPE_MENU || type == ASSET_TYPE_LOCALIZE ||
        type == ASSET_TYPE_SNDDRIVERGLOBALS)
        return;
    Sys_EnterCriticalSection(CRITSECT_MISSING_ASSET);
    FileHandle f = db_missingLogOpened ? FS_FOpenFileAppend("missingasset.csv")
                                       : FS_FOpenFileWrite("missingasset.csv");
    if (f)
    {
        db_missingLogOpened = true;
        if (type == ASSET_TYPE_WEAPON)
            FS_Printf(f, "%s,sp/%s\n", DB_GetXAssetTypeName(type), name);
        else
            FS_Printf(f, "%s,%s\n", DB_GetXAssetTypeName(type), name);
        FS_FCloseFile(f);
    }
    else
    {
        db_missingLogOpened = false;
    }
    Sys_LeaveCriticalSection(CRITSECT_MISSING_ASSET);
}

void DB_ReportMissingAsset(int type, const char *name, int msecWaited)
{
    if (msecWaited > 100)
    {
        if (type == ASSET_TYPE_SOUND)
        {
            Com_Printf(CON_CHANNEL_FILES, "Waited %i msec for missing asset \"%s\".\n", msecWaited, name);
            return;
        }
        Com_PrintError(CON_CHANNEL_ERROR, "Waited %i msec for missing asset \"%s\".\n", msecWaited, name);
    }
    if (type == ASSET_TYPE_SOUND)
        return;
    if (type == ASSET_TYPE_LOCALIZE)
    {
        if (!Dvar_GetBool("loc_warnings"))
            return;
        if (Dvar_GetBool("loc_warningsAsErrors"))
            Com_PrintError(CON_CHANNEL_ERROR, "Could not load %s \"%s\".\n", "localize", name);
        else
            Com_PrintWarning(CON_CHANNEL_FILES, "Could not load %s \"%s\".\n", "localize", name);
        return;
    }
    if (type == ASSET_TYPE_RAWFILE && strstr(name, ".cfg"))
        return;
    Com_PrintError(CON_CHANNEL_ERROR, "Could not load %s \"%s\".\n", DB_GetXAssetTypeName(type), name);
}

// ---------------------------------------------------------------------------
// Lookup

XAssetHeader DB_FindAssetHeader(XAssetType type, const char *name, bool reportMissing, int waitMs)
{
    XAssetHeader header;
    header.data = nullptr;
    if (!name || !DB_ValidType(type) || kAssetTypes[type].recordSize == 0)
        return header;
    if (!db_poolsInitialized)
        DB_EnsurePools();

    XAssetEntry *entry = nullptr;
    ScrStringId interned = 0;   // the default copy's name, held until the lock is left
    bool timing = false;
    int startTime = 0;
    bool onDatabaseThread = Sys_IsDatabaseThread();
    const unsigned hash = DB_NameHash(type, name);
    for (;;)
    {
        DB_LockRead();
        entry = DB_FindAssetEntryInBucket(type, name, hash);
        bool answer = entry && (entry->zoneIndex != 0 || DB_IsSyncedEvent());
        // Marked under the lock, so an unload sweep cannot free the entry
        // between the search and the mark. An entry already marked is not
        // written again: lookups from several threads then only read its line.
        if (answer && !entry->inUse)
            entry->inUse = 1;
        DB_UnlockRead();
        if (answer)
            goto found;
        if (onDatabaseThread)
            break;
        if (!timing)
        {
            timing = true;
            startTime = Sys_Milliseconds();
            if (DB_IsSyncedEvent())
                continue;
        }
        if (DB_IsSyncedEvent())
            break;
        if (DB_HasZoneFinishedLoading() && com_initInProgress)
            break;
        if (DB_IsIdleEvent() && (Sys_IsMainThread() || (Sys_IsRenderThread() && DB_IsBackendSyncAllowed())))
            DB_HandOffLoadedAssets(false);
        else
            DB_WaitOneStep();
        if (waitMs >= 0 && Sys_Milliseconds() - startTime >= waitMs)
            break;
    }

    if (entry)
    {
        DB_LockRead();
        entry = DB_FindAssetEntryInBucket(type, name, hash);
        if (entry)
            entry->inUse = 1;
        DB_UnlockRead();
        if (entry)
            goto found;
    }
    // A default copy's name is interned before the lock: nothing may raise
    // while it is held.
    if (type != ASSET_TYPE_LOCALIZE && type != ASSET_TYPE_RAWFILE)
        interned = DB_InternNameBeforeLock(name);
    DB_LockWrite();
    entry = DB_FindAssetEntryInBucket(type, name, hash);
    if (!entry)
    {
        if (reportMissing && DB_IsDeveloper())
            DB_LogMissingAsset(type, name);
        if (reportMissing && timing)
            DB_ReportMissingAsset(type, name, Sys_Milliseconds() - startTime);
        if (type == ASSET_TYPE_LOCALIZE || type == ASSET_TYPE_RAWFILE)
        {
            DB_UnlockWrite();
            return header;
        }
        // A default copy made here is no asset that the lookup waited for:
        // the missing-asset report above has said what there is to say.
        header = DB_CreateDefaultEntry(type, name)->header;
        DB_UnlockWrite();
        DB_ReleaseNameAfterLock(interned);
        return header;
    }
    entry->inUse = 1;
    DB_UnlockWrite();
    DB_ReleaseNameAfterLock(interned);

found:
    if (timing)
        Com_Printf(CON_CHANNEL_FILES, "Waited %i msec for asset '%s' of type '%s'.\n", Sys_Milliseconds() - startTime,
                   name, DB_GetXAssetTypeName(type));
    return entry->header;
}
