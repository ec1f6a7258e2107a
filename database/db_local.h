// Asset database internals shared by its own files: the zone records, the
// zone memory blocks, and the meeting points of the zone loader (the stream
// and its walkers) with the zone list, the asset hash and the hand-off.
// Nothing outside database/ (and its tests) includes this header.
#pragma once

#include <stdint.h>

#include "core/core.h"
#include "database/database.h"
#include "script/script.h"

// The seven memory blocks of a zone, in stream order.
enum XFileBlock
{
    XFILE_BLOCK_TEMP = 0,
    XFILE_BLOCK_RUNTIME = 1,
    XFILE_BLOCK_LARGE_RUNTIME = 2,
    XFILE_BLOCK_PHYSICAL_RUNTIME = 3,
    XFILE_BLOCK_VIRTUAL = 4,
    XFILE_BLOCK_LARGE = 5,
    XFILE_BLOCK_PHYSICAL = 6,
    MAX_XFILE_COUNT = 7,
};

struct XZoneMemoryBlock
{
    char *data;
    uint32_t size;
};
static_assert(sizeof(XZoneMemoryBlock) == 8, "XZoneMemoryBlock layout");

// A loaded zone: its index (1..32) into the zone-name slots, its flags and
// the blocks that hold its data until it is removed.
struct XZone
{
    int index;
    uint32_t flags;
    XZoneMemoryBlock blocks[MAX_XFILE_COUNT];
    int allocType;                      // the physical-memory end it came from
};

// The inflated head of a zone file.
struct XFileSizes
{
    uint32_t size;
    uint32_t externalSize;
    uint32_t blockSize[MAX_XFILE_COUNT];
};
static_assert(sizeof(XFileSizes) == 36, "XFileSizes layout");

// ---- Zone list side (zones, hash, linking, hand-off) used by the loader ----

// Allocates the zone's blocks from the physical-memory pool at allocType;
// raises the allocation error (code 1) when the pool is short.
void DB_AllocZoneMemory(const uint32_t *blockSize, const char *zoneName, XZone *zone, int allocType);
// Sets the in-use flag of the hash entry that holds this pool record.
void DB_MarkAssetInUse(XAssetType type, void *record);
// DB_AddAsset for a loaded menu; stores the pool record back into *menu and
// points every item's parent at it.
void DB_AddMenuAsset(void **menu);
// Waits (without limit) until other threads allow zone reading again.
void DB_WaitForZoneReadEvent();
// The same for the zone reader's own thread: false, at once, when stopEvent
// is set (the wait ends when either is).
bool DB_WaitForZoneReadEventOrStop(void *stopEvent);
// One zone of the current batch fewer still to load.
void DB_DecrementBatchCount();
// A zone has finished loading (read by the asset lookup).
void DB_SetZoneFinishedLoading();
// Images whose pixel data was deferred while the zone streamed.
void DB_LoadDelayedImages();
// The name of a loaded zone by index (1..32), "" when the slot is free.
const char *DB_GetZoneName(int zoneIndex);

// ---- Loader side (zone stream and walkers) used by the zone list ----

// Prepares the reader for one zone: an open file (for plain or overlapped
// reading), its size, the zone's name and record, the allocation end, and
// whether the load counts for the progress display (zone flag 0x10).
void DB_PrepareXFileReader(void *fileHandle, uint64_t fileSize, const char *zoneName, XZone *zone,
                           int allocType, bool countsForProgress);
// Loads the prepared zone; closes the file; failures raise code 1.
void DB_LoadXFile();
// Clears the four progress counters before each zone.
void DB_ResetZoneProgress();
float DB_GetLoadProgress();
// Mark pass over one loaded pool record (its references and script strings).
void Mark_XAsset(XAssetType type, XAssetHeader header);

// ---- Asset records, entries and the hash (shared by the database's files) ----

enum
{
    XASSET_ENTRY_POOL_SIZE = 32768,     // index 0 means "no entry"
    ASSET_HASH_SIZE = 32768,
    MAX_COPY_INFO = 3072,
    ZONE_QUEUE_SIZE = 32,
};

// One slot of the entry pool. While free, `type` holds the index of the
// next free slot.
struct XAssetEntry
{
    int type;
    XAssetHeader header;
    uint8_t zoneIndex;                  // 0: a default copy of no zone
    uint8_t inUse;
    uint16_t nextHash;
    uint16_t nextOverride;              // next older version of the same asset
};
static_assert(sizeof(XAssetEntry) == 16, "XAssetEntry layout");

// One zone index slot (1..32); an empty name marks a free slot.
struct XZoneName
{
    char name[MAX_ZONE_NAME];
    uint32_t flags;
    uint32_t fileSize;
    int location;                       // ZONE_LOCATION_*
};

enum ZoneLocation
{
    ZONE_LOCATION_LANGUAGE = 0,
    ZONE_LOCATION_MOD = 1,
    ZONE_LOCATION_USERMAPS = 2,
};

struct XZoneQueueEntry
{
    // The request's whole name: one too long for a zone's name is looked for
    // as it is, and not found, rather than cut into another zone's name.
    char name[MAX_ZONE_NAME * 2];
    uint32_t flags;
};

extern XZoneName g_zoneNames[MAX_ZONES + 1];

// The type table.
int DB_GetXAssetTypeSize(int type);
int DB_GetXAssetPoolSize(int type);     // 0 for a type without records
const char *DB_GetDefaultAssetName(int type);   // null when the type has none
const char *DB_GetXAssetName(int type, const void *record);
void DB_SetXAssetName(int type, void *record, const char *name);
void DB_CallUnloadHook(int type, void *record);
void DB_CallOverrideHook(int type, void *oldRecord, void *newRecord, bool oldIsDefault);

// Pools and entries; the callers hold the write lock.
void DB_InitPools();
bool DB_PoolsInitialized();
void DB_EnsurePools();                  // DB_InitPools once, on first use
void *DB_AllocAssetHeader(int type);
// A record's bytes copied or cleared (its size a whole number of words).
void DB_CopyRecordBytes(void *target, const void *source, int size);
void DB_ClearRecordBytes(void *record, int size);
void DB_FreeAssetHeader(int type, void *record);
XAssetEntry *DB_AllocAssetEntry(int type, int zoneIndex);
void DB_FreeAssetEntry(XAssetEntry *entry);     // record and entry
XAssetEntry *DB_EntryAt(int index);
int DB_EntryIndex(const XAssetEntry *entry);
uint16_t *DB_HashBucket(int bucket);
unsigned DB_HashForName(int type, const char *name);
bool DB_AssetNamesMatch(const char *a, const char *b);
XAssetEntry *DB_FindAssetEntry(int type, const char *name);
// The name's whole hash: its low bits are DB_HashForName's bucket, the rest
// tell most names of one bucket apart before their texts are compared.
unsigned DB_NameHash(int type, const char *name);
// The same hash, with the name's length (its characters before the zero).
unsigned DB_NameHashAndLength(int type, const char *name, uint32_t *length);
// The same search, given DB_NameHash(type, name).
XAssetEntry *DB_FindAssetEntryInBucket(int type, const char *name, unsigned hash);
// Links an entry at the head of the bucket of hash, the DB_NameHash of the
// name it is found by; an entry linked so whose name then changes to one
// that hashes otherwise is retagged with the new name.
void DB_LinkEntryAtHash(XAssetEntry *entry, unsigned hash);
void DB_RetagEntry(XAssetEntry *entry, const char *name);
void DB_LockRead();
void DB_UnlockRead();
void DB_LockWrite();
void DB_UnlockWrite();
// Com_Error after releasing the write lock.
[[noreturn]] void DB_ErrorUnlocked(const char *fmt, ...) VRN_PRINTF(1, 2);

void DB_LogMissingAsset(int type, const char *name);
void DB_ReportMissingAsset(int type, const char *name, int msecWaited);

// Linking, overrides and defaults (db_link.cpp); write lock held unless noted.
XAssetEntry *DB_LinkLoadedAsset(int type, void *loadedRecord, int zoneIndex);
// The same, given the DB_NameHash of the name it is linked by (the loaded
// name without a reference's leading ',').
XAssetEntry *DB_LinkLoadedAssetAtHash(int type, void *loadedRecord, int zoneIndex, unsigned hash);
XAssetEntry *DB_LinkDeferredEntry(XAssetEntry *newEntry);
void DB_CopyAssetInto(XAssetEntry *target, XAssetEntry *source);
void DB_DeferAssetOverride(XAssetEntry *entry);
void *DB_FindDefaultHeader(int type);
XAssetEntry *DB_CreateDefaultEntry(int type, const char *name);
// Asset names go into the server script string table: whether one fits, and
// its interning before the write lock is taken (on the Database thread a
// name too long refuses the zone being loaded), with a reference of the
// caller's own that it lets go once it has left the lock.
bool DB_NameFitsStringTable(const char *name);
// The same for a name of length characters before its zero.
bool DB_NameLengthFitsStringTable(uint64_t length);
ScrStringId DB_InternNameBeforeLock(const char *name);
void DB_ReleaseNameAfterLock(ScrStringId id);
// Takes the write lock for an unload of the zones' assets (on the main
// thread), once the names of their entries in use, which the unload turns
// into default copies, are in the string table as far as it has room: under
// the lock the unload then only finds them there.
void DB_LockWriteForUnload(const int *zoneIndices, int zoneCount);
// A failed zone's entries go without a default where none is loaded: its own
// error is what the user is to see.
enum DbUnloadMode
{
    DB_UNLOAD_FREE,             // every entry goes (all zones are unloaded)
    DB_UNLOAD_KEEP_DEFAULTS,    // entries in use become default copies
    DB_UNLOAD_FAILED_ZONE,      // the same, but a missing default is no error
};
void DB_UnloadZoneAssets(int zoneIndex, DbUnloadMode mode);
void DB_SweepDefaults();
void DB_FreeAllEntries();
void DB_KeepMenuState(void *oldMenu, void *newMenu, bool oldIsDefault);
int DB_GetCopyInfoCount();
XAssetEntry *DB_GetCopyInfo(int index);
void DB_ClearCopyInfo();
void DB_SetSynchronousLoad(bool on);
uint32_t DB_GetZonePriority(int zoneIndex);

// Zones (db_zones.cpp).
int DB_GetLoadingZoneIndex();           // the zone the Database thread links into
bool DB_HasZoneFinishedLoading();
// Builds the zone file path; false (with a message) when the name, the map
// name or "fs_game" may not be used in a path.
bool DB_GetZonePath(int location, const char *zoneName, char *path, int pathSize);
uint32_t DB_GetZoneFileSize(const char *zoneName, int location);
bool DB_IsValidZoneName(const char *zoneName);
int DB_GetLoadedZoneCount();
const XZone *DB_GetLoadedZone(int i);   // oldest first
// The folder that holds "zone\\<language>\\" (the program's folder unless a
// test gives one; null goes back to the program's folder).
void DB_SetZoneBaseFolder(const char *folder);

// Hand-off and lost-device pause (db_sync.cpp).
bool DB_IsSyncedEvent();                // true also while no Database thread exists
bool DB_IsIdleEvent();
void DB_BeginAssetChange();
void DB_EndAssetChange();
void DB_ReleaseRendererBindings();
bool DB_IsBackendSyncAllowed();         // the main thread waits for the back end
void DB_LostDevicePauseAtZoneStart();
void DB_LostDevicePauseAfterAsset();
void DB_LostDeviceZoneEnd();
bool DB_IsDeviceRecoveryPending();
// How many times the loader has found a recovery pending and held still
// (one count a look; for tests that wait until it has).
int DB_GetLostDevicePauseCount();
// An error of a zone load that the main thread raises with that code at its
// next sync (a missing zone); the first one of a batch is kept.
void DB_SetPendingLoadError(const char *message, int code);
void DB_RaisePendingLoadError();
// Removes, with their assets, the zones whose load an error ended (main
// thread, Database thread idle).
void DB_RemoveFailedZones();
// The hand-off without raising a zone's pending load error: for lookups,
// which must not unwind their caller with another zone's error (the frame's
// own sync point raises it).
void DB_HandOffLoadedAssets(bool raisePendingError);
// Frees the queued overrides that a zone brought (write lock held).
void DB_DropCopyInfoOfZone(int zoneIndex);

// The services the database notifies around asset changes and asks while it
// waits; tests put recorders in their place.
struct DbServices
{
    void (*releaseStaticModelLighting)();
    void (*soundBeginAssetChange)();
    void (*detachDObjs)();
    int (*fxCurrentTime)();
    void (*fxRewind)(int time);
    void (*soundEndAssetChange)();
    void (*rebuildDObjs)();
    void (*fxRestartMarked)();
    void (*rendererAssetsChanged)();
    void (*rebuildWeaponTables)();
    void (*keepAlive)();
};
extern DbServices db_services;
