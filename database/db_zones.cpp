// Zones: the zone-name slots and the loaded-zone list, requests and the load
// queue, the Database thread, zone memory, zone removal and the zone paths.
#include <stdio.h>
#include <string.h>

#include <initializer_list>
#include <windows.h>

#include "core/core.h"
#include "database/db_local.h"
#include "database/db_stream.h"
#include "renderer/renderer.h"
#include "ui/ui.h"
#include "vehicles/vehicles.h"

XZoneName g_zoneNames[MAX_ZONES + 1];
// The zone the Database thread links assets into; the zone tests that link
// a loaded zone's assets themselves set it as that thread would.
int db_loadingZoneIndex;

namespace
{
XZone db_zones[MAX_ZONES];
int db_zoneCount;
XZoneQueueEntry db_queue[ZONE_QUEUE_SIZE];
int db_queueCount;
volatile LONG db_batchCount;
bool db_batchCountedThisZone;       // the loader counted the zone being loaded
bool db_batchFailed;                // a zone of the batch being loaded failed
volatile LONG db_zoneFinishedLoading;
// Zones whose load an error ended: removed by the main thread before it
// raises the error (written by the Database thread while it loads, read by
// the main thread while it is idle).
int db_failedZones[MAX_ZONES];
int db_failedZoneCount;
char db_zoneBaseFolder[MAX_PATH];

const char *const kBlockNames[MAX_XFILE_COUNT] = {
    "temp", "runtime", "large_runtime", "physical_runtime", "virtual", "large", "physical",
};
const int kBlockKinds[MAX_XFILE_COUNT] = {0, 1, 1, 2, 1, 1, 2};

// The order in which the free flags remove zones; 0x4 and 0x400 are never
// removed this way.
const uint32_t kRemoveOrder[] = {0x800, 0x200, 0x100, 0x80, 0x40, 0x20, 0x10, 0x8, 0x2, 0x1};

bool DB_IsIdentifierChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

const char *DB_LanguageName()
{
    const char *language = Loc_GetLanguageName(FS_CurrentLanguage());
    return language ? language : "english";
}

const char *DB_ZoneBaseFolder()
{
    return db_zoneBaseFolder[0] ? db_zoneBaseFolder : Sys_GetExeDirectory();
}

HANDLE DB_OpenZoneFile(const char *zoneName, int location, bool forLoading)
{
    char path[MAX_PATH];
    if (!DB_GetZonePath(location, zoneName, path, sizeof(path)))
        return INVALID_HANDLE_VALUE;
    // A zone is read by plain positioned reads on the reader's own thread.
    DWORD flags = forLoading ? FILE_FLAG_NO_BUFFERING : FILE_ATTRIBUTE_NORMAL;
    return CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, flags, nullptr);
}

bool DB_ModActive()
{
    const char *game = Dvar_GetString("fs_game");
    return game && game[0];
}

// A mod's zone: "mod" only from the mod folder; another zone only when the
// language zone folder lacks it, from the mod folder, then from usermaps.
HANDLE DB_OpenModZoneFile(const char *zoneName, int *location)
{
    if (!I_stricmp(zoneName, "mod"))
    {
        *location = ZONE_LOCATION_MOD;
        return DB_OpenZoneFile(zoneName, ZONE_LOCATION_MOD, true);
    }
    if (DB_ZoneFileExists(zoneName, ZONE_LOCATION_LANGUAGE))
        return INVALID_HANDLE_VALUE;
    for (int kind : {ZONE_LOCATION_MOD, ZONE_LOCATION_USERMAPS})
    {
        HANDLE h = DB_OpenZoneFile(zoneName, kind, true);
        if (h != INVALID_HANDLE_VALUE)
        {
            *location = kind;
            return h;
        }
    }
    return INVALID_HANDLE_VALUE;
}

// Zones whose absence only warns; a missing map zone drops to the menus,
// and any other missing zone (the common zones) stops the program.
bool DB_IsOptionalZonePath(const char *path)
{
    return strstr(path, "_load") || strstr(path, "_patch") || strstr(path, "default") || strstr(path, "localized_");
}

bool DB_IsMapZoneRequest(const char *zoneName, uint32_t flags)
{
    return (flags & (0x2 | 0x10 | 0x20 | 0x100)) && I_stricmp(zoneName, "ui") != 0;
}

bool DB_UsesHighEnd(uint32_t flags)
{
    return flags == 0x1 || flags == 0x8 || flags == 0x20 || flags == 0x40 || flags == 0x100 || flags == 0x200;
}

void DB_WaitForInit()
{
    if (!com_initInProgress)
        return;
    Com_Printf(CON_CHANNEL_DONT_FILTER, "Waiting for $init to finish.  There may be assets missing from code_post_gfx.\n");
    int start = Sys_Milliseconds();
    bool released = R_ReleaseDeviceLock() != 0;
    while (com_initInProgress)
    {
        R_BeginRemoteScreenUpdate();
        // The event queue is the main thread's: an event taken here (the
        // Database thread waits here at start-up) would be lost to it, and a
        // console line's text with it.
        if (Sys_IsMainThread())
            Sys_PumpAndDropEvent();
        Sys_ServiceBackendOnMainThread();
        Sleep(1);
        R_EndRemoteScreenUpdate();
    }
    if (released)
        R_AcquireDeviceLock();
    Com_Printf(CON_CHANNEL_SYSTEM, "Waited %d ms for $init to finish.\n", Sys_Milliseconds() - start);
}

// What the physical-memory pool lacks for one more 4096-aligned block at
// that end; the pool itself would end the program instead of reporting.
long long DB_PoolShortfall(long long size, int allocType)
{
    const PhysicalMemoryPool *pool = PMem_GetPool();
    if (!pool || !pool->buffer)
        return 0;
    long long low = pool->stacks[PMEM_STACK_LOW].pos;
    long long high = pool->stacks[PMEM_STACK_HIGH].pos;
    if (allocType == PMEM_STACK_LOW)
    {
        long long end = ((low + 4095) & ~4095LL) + size;
        return end > high ? end - high : 0;
    }
    long long start = (high - size) & ~4095LL;
    return start < low ? low - start : 0;
}

// Runs the zone loader; false, with the error's text and code, when an error
// ended the load. The error state is cleared at once: this thread goes on
// with the next zone and the main thread raises the error.
bool DB_LoadXFileGuarded(char *message, int messageSize, int *code)
{
    ComRestartPoint restartPoint;
    if (Com_SetRestartPoint(restartPoint) == 0)
    {
        DB_LoadXFile();
        return true;
    }
    Sys_EnterCriticalSection(CRITSECT_COM_ERROR);
    I_strncpyz(message, Com_GetErrorMessage(), messageSize);
    *code = Com_GetLastErrorCode();
    com_errorEntered = 0;
    Sys_LeaveCriticalSection(CRITSECT_COM_ERROR);
    return false;
}

// After an error ended a zone's load: the file is closed, the memory taken
// so far is closed for the main thread to free, the overrides the zone
// queued are dropped (their records point into that memory), and the zone
// is left for the main thread to remove with its assets before it raises
// the error. A map, mod or user-map zone drops to the menus; a damaged
// common zone ends the program.
void DB_AbandonZoneLoad(XZone *zone, const char *zoneName, uint32_t flags, int location, const char *message,
                        int code)
{
    DB_CloseXFile();
    DB_ShutdownStreams();
    PMem_EndAlloc(zoneName, zone->allocType);
    DB_LostDeviceZoneEnd();
    if (!db_batchCountedThisZone)
        DB_DecrementBatchCount();
    DB_LockWrite();
    DB_DropCopyInfoOfZone(zone->index);
    DB_UnlockWrite();
    db_failedZones[db_failedZoneCount++] = zone->index;
    bool dropsToMenus = DB_IsMapZoneRequest(zoneName, flags) || (flags & ZONE_FLAG_MOD) ||
                        location != ZONE_LOCATION_LANGUAGE;
    Com_PrintError(CON_CHANNEL_ERROR, "%s\n", message);
    DB_SetPendingLoadError(message, code != ERR_FATAL && dropsToMenus ? ERR_DROP : ERR_FATAL);
}

bool DB_LoadZoneFile(const char *zoneName, uint32_t flags)
{
    XZone *zone = &db_zones[db_zoneCount];
    memset(zone, 0, sizeof(*zone));

    int location = ZONE_LOCATION_LANGUAGE;
    HANDLE file = INVALID_HANDLE_VALUE;
    if (DB_ModActive())
        file = DB_OpenModZoneFile(zoneName, &location);
    if (file == INVALID_HANDLE_VALUE)
    {
        location = ZONE_LOCATION_LANGUAGE;
        file = DB_OpenZoneFile(zoneName, ZONE_LOCATION_LANGUAGE, true);
    }
    if (file == INVALID_HANDLE_VALUE)
    {
        char path[MAX_PATH];
        if (!DB_GetZonePath(ZONE_LOCATION_LANGUAGE, zoneName, path, sizeof(path)))
            I_strncpyz(path, zoneName, sizeof(path));
        if (DB_IsOptionalZonePath(path))
        {
            Com_PrintWarning(CON_CHANNEL_FILES, "WARNING: Could not find zone '%s'\n", path);
            return false;
        }
        // Raised by the main thread at its next sync: a map we lack drops to
        // the menus, a missing common zone ends the program there (an error
        // on this thread would stop the others wherever they are).
        char message[MAX_PATH + 64];
        Com_sprintf(message, sizeof(message), "ERROR: Could not find zone '%s'\n", path);
        DB_SetPendingLoadError(message, DB_IsMapZoneRequest(zoneName, flags) ? ERR_DROP : ERR_FATAL);
        return false;
    }

    LARGE_INTEGER size;
    if (!GetFileSizeEx(file, &size))
        size.QuadPart = 0;
    int index = 1;
    while (index <= MAX_ZONES && g_zoneNames[index].name[0])
        ++index;
    if (index > MAX_ZONES)
    {
        CloseHandle(file);
        Com_Error(ERR_DROP, "Max zone count exceeded");
        return false;
    }
    XZoneName *slot = &g_zoneNames[index];
    I_strncpyz(slot->name, zoneName, sizeof(slot->name));
    slot->flags = flags;
    slot->fileSize = (uint32_t)size.QuadPart;
    slot->location = location;
    zone->index = index;
    zone->flags = flags;
    ++db_zoneCount;
    db_loadingZoneIndex = index;

    DB_LostDevicePauseAtZoneStart();
    int allocType = DB_UsesHighEnd(flags) ? PMEM_STACK_HIGH : PMEM_STACK_LOW;
    if (allocType == PMEM_STACK_HIGH)
        DB_WaitForInit();
    zone->allocType = allocType;
    PMem_BeginAlloc(slot->name, allocType);
    DB_ResetZoneProgress();
    DB_PrepareXFileReader(file, (uint64_t)size.QuadPart, slot->name, zone, allocType, (flags & 0x10) != 0);
    db_batchCountedThisZone = false;
    char message[1024];
    int code = ERR_DROP;
    if (!DB_LoadXFileGuarded(message, sizeof(message), &code))
    {
        DB_AbandonZoneLoad(zone, slot->name, flags, location, message, code);
        db_batchFailed = true;
        return true;   // handled: no stand-in zone is tried for a damaged one
    }
    PMem_EndAlloc(slot->name, allocType);
    DB_LostDeviceZoneEnd();
    return true;
}

void DB_LoadQueuedZones()
{
    int count = db_queueCount;
    db_queueCount = 0;
    db_batchFailed = false;
    for (int i = 0; i < count; ++i)
    {
        // The rest of a batch waits for the main thread to remove a zone that
        // failed: zone memory is freed in the reverse order of its taking.
        if (db_batchFailed)
        {
            Com_PrintWarning(CON_CHANNEL_FILES, "WARNING: zone '%s' not loaded: an earlier zone of its batch failed\n",
                             db_queue[i].name);
            DB_DecrementBatchCount();
            continue;
        }
        if (DB_LoadZoneFile(db_queue[i].name, db_queue[i].flags))
            continue;
        if (strstr(db_queue[i].name, "_patch") && DB_LoadZoneFile("default", db_queue[i].flags))
            continue;
        DB_DecrementBatchCount();
    }
    db_loadingZoneIndex = 0;
    Sys_SetEvent(EVENT_DATABASE_IDLE);
}

void DB_CheckZoneCount(const XZoneRequest *requests, int count)
{
    int named = 0;
    for (int i = 0; i < count; ++i)
        named += requests[i].name != nullptr;
    if (db_zoneCount + named > MAX_ZONES)
        Com_Error(ERR_DROP, "Max zone count exceeded");
}

void DB_QueueZones(XZoneRequest *requests, int count)
{
    DB_CheckZoneCount(requests, count);
    int queued = 0;
    for (int i = 0; i < count; ++i)
    {
        if (!requests[i].name)
            continue;
        // A name too long for a zone stays too long here (even cut to the
        // entry's room), so the loader finds no zone of it rather than the
        // zone its cut name would be.
        I_strncpyz(db_queue[queued].name, requests[i].name, sizeof(db_queue[queued].name));
        db_queue[queued].flags = requests[i].loadFlags;
        Com_Printf(CON_CHANNEL_SYSTEM, "Loading fastfile %s\n", db_queue[queued].name);
        ++queued;
    }
    if (!queued)
        return;
    InterlockedExchange(&db_batchCount, queued);
    Sys_ResetEvent(EVENT_DATABASE_SYNCED);
    Sys_ResetEvent(EVENT_DATABASE_IDLE);
    db_queueCount = queued;
    Sys_SetEvent(EVENT_ZONE_QUEUED);
}

void DB_FreeZoneMemory(XZone *zone)
{
    for (XZoneMemoryBlock &block : zone->blocks)
    {
        block.data = nullptr;
        block.size = 0;
    }
    XZoneName *slot = &g_zoneNames[zone->index];
    Com_Printf(CON_CHANNEL_SYSTEM, "Unloaded fastfile %s\n", slot->name);
    PMem_Free(slot->name, zone->allocType);
    memset(slot, 0, sizeof(*slot));
}

void DB_RemoveZone(int position)
{
    DB_FreeZoneMemory(&db_zones[position]);
    --db_zoneCount;
    memmove(&db_zones[position], &db_zones[position + 1], (db_zoneCount - position) * sizeof(XZone));
}
} // namespace

// ---------------------------------------------------------------------------
// The Database thread

void DB_ThreadMain(unsigned)
{
    ComRestartPoint restartPoint;
    if (Com_SetRestartPoint(restartPoint) != 0)
        Sys_Error("%s", Com_GetErrorMessage());
    R_ReleaseDeviceLock();
    for (;;)
    {
        Sys_WaitForEvent(EVENT_ZONE_QUEUED, INFINITE);
        DB_LoadQueuedZones();
    }
}

int DB_GetLoadingZoneIndex()
{
    return db_loadingZoneIndex;
}

bool DB_HasZoneFinishedLoading()
{
    return db_zoneFinishedLoading != 0;
}

void DB_SetZoneFinishedLoading()
{
    InterlockedExchange(&db_zoneFinishedLoading, 1);
}

void DB_DecrementBatchCount()
{
    db_batchCountedThisZone = true;
    InterlockedDecrement(&db_batchCount);
}

void DB_RemoveFailedZones()
{
    if (!db_failedZoneCount)
        return;
    DB_ReleaseRendererBindings();
    DB_BeginAssetChange();
    DB_LockWriteForUnload(db_failedZones, db_failedZoneCount);
    for (int i = 0; i < db_failedZoneCount; ++i)
        DB_UnloadZoneAssets(db_failedZones[i], DB_UNLOAD_FAILED_ZONE);
    DB_SweepDefaults();
    for (int i = 0; i < db_failedZoneCount; ++i)
    {
        for (int z = db_zoneCount - 1; z >= 0; --z)
        {
            if (db_zones[z].index == db_failedZones[i])
                DB_RemoveZone(z);
        }
    }
    db_failedZoneCount = 0;
    DB_UnlockWrite();
    DB_EndAssetChange();
}

void DB_WaitForZoneReadEvent()
{
    if (Sys_GetEventHandle(EVENT_FILE_READS_ALLOWED))
        Sys_WaitForEvent(EVENT_FILE_READS_ALLOWED, INFINITE);
}

bool DB_WaitForZoneReadEventOrStop(void *stopEvent)
{
    HANDLE reads = (HANDLE)Sys_GetEventHandle(EVENT_FILE_READS_ALLOWED);
    if (!reads)
        return true;
    HANDLE both[2] = {(HANDLE)stopEvent, reads};
    return WaitForMultipleObjects(2, both, FALSE, INFINITE) == WAIT_OBJECT_0 + 1;
}

const char *DB_GetZoneName(int zoneIndex)
{
    return zoneIndex > 0 && zoneIndex <= MAX_ZONES ? g_zoneNames[zoneIndex].name : "";
}

int DB_GetLoadedZoneCount()
{
    return db_zoneCount;
}

const XZone *DB_GetLoadedZone(int i)
{
    return i >= 0 && i < db_zoneCount ? &db_zones[i] : nullptr;
}

void DB_SetZoneBaseFolder(const char *folder)
{
    I_strncpyz(db_zoneBaseFolder, folder ? folder : "", sizeof(db_zoneBaseFolder));
}

// ---------------------------------------------------------------------------
// Requests

void DB_LoadZoneList(XZoneRequest *requests, int count, bool wait)
{
    DB_EnsurePools();
    DB_WaitForLoader();

    int unloading[MAX_ZONES];
    int unloadingCount = 0;
    for (int z = 0; z < db_zoneCount; ++z)
    {
        for (int r = 0; r < count; ++r)
        {
            if (db_zones[z].flags & requests[r].freeFlags)
            {
                unloading[unloadingCount++] = db_zones[z].index;
                break;
            }
        }
    }

    bool changing = false;
    for (int r = 0; r < count; ++r)
    {
        for (int z = db_zoneCount - 1; z >= 0; --z)
        {
            if (!(db_zones[z].flags & requests[r].freeFlags))
                continue;
            if (!changing)
            {
                changing = true;
                DB_ReleaseRendererBindings();
                DB_BeginAssetChange();
                DB_LockWriteForUnload(unloading, unloadingCount);
            }
            DB_UnloadZoneAssets(db_zones[z].index, DB_UNLOAD_KEEP_DEFAULTS);
        }
    }
    if (changing)
    {
        DB_SweepDefaults();
        for (int r = 0; r < count; ++r)
        {
            for (uint32_t bit : kRemoveOrder)
            {
                if (!(requests[r].freeFlags & bit))
                    continue;
                for (int z = db_zoneCount - 1; z >= 0; --z)
                {
                    if (db_zones[z].flags & bit)
                        DB_RemoveZone(z);
                }
            }
        }
        DB_UnlockWrite();
        DB_EndAssetChange();
    }

    // Refused before the change begins, so no notification is left open.
    DB_CheckZoneCount(requests, count);
    if (wait)
        DB_BeginAssetChange();
    DB_SetSynchronousLoad(wait);
    DB_QueueZones(requests, count);
    if (wait)
    {
        Sys_SyncDatabase();
        DB_SetSynchronousLoad(false);
        DB_EndAssetChange();
        DB_RaisePendingLoadError();
    }
}

void DB_LoadLocalizedMapZone(const char *mapName)
{
    // Room for the whole name of any map's: see DB_QueueZones.
    char name[MAX_ZONE_NAME * 2];
    Com_sprintf(name, sizeof(name), "%s%s", "localized_", mapName);
    XZoneRequest request;
    request.name = name;
    request.loadFlags = ZONE_FLAG_LOCALIZED_MAP;
    request.freeFlags = 0x112;
    DB_LoadZoneList(&request, 1, false);
}

void DB_UnloadAllZones()
{
    if (!DB_PoolsInitialized())
        return;
    DB_WaitForLoader();
    DB_ReleaseRendererBindings();
    DB_LockWrite();
    for (int z = db_zoneCount - 1; z >= 0; --z)
        DB_UnloadZoneAssets(db_zones[z].index, DB_UNLOAD_FREE);
    DB_FreeAllEntries();
    DB_SweepDefaults();
    for (int z = db_zoneCount - 1; z >= 0; --z)
        DB_FreeZoneMemory(&db_zones[z]);
    db_zoneCount = 0;
    InterlockedExchange(&db_zoneFinishedLoading, 0);
    DB_UnlockWrite();
}

void DB_UnloadLevelZones()
{
    // The vehicle definitions may have come from the level's zones: what
    // stays loaded is read again in place.
    VEH_ReloadVehicleInfos();
}

bool DB_IsZoneLoaded(const char *zoneName)
{
    for (int i = 1; i <= MAX_ZONES; ++i)
    {
        if (g_zoneNames[i].name[0] && !I_stricmp(g_zoneNames[i].name, zoneName))
            return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Zone memory

void DB_AllocZoneMemory(const uint32_t *blockSize, const char *zoneName, XZone *zone, int allocType)
{
    uint32_t total = 0;
    for (int i = 0; i < MAX_XFILE_COUNT; ++i)
    {
        zone->blocks[i].data = nullptr;
        zone->blocks[i].size = 0;
        if (!blockSize[i])
            continue;
        uint32_t extra = kBlockKinds[i] <= 1 ? 15 : 0;
        long long shortfall = DB_PoolShortfall((long long)blockSize[i] + extra, allocType);
        if (shortfall > 0)
            Com_Error(ERR_DROP, "Could not allocate %.2f MB of type '%s' for zone '%s' needed an additional %.2f MB",
                      blockSize[i] / 1048576.0, kBlockNames[i], zoneName, shortfall / 1048576.0);
        char *data = (char *)PMem_Alloc((int)(blockSize[i] + extra), 4096, allocType);
        zone->blocks[i].data = data;
        zone->blocks[i].size = blockSize[i];
        total += blockSize[i];
    }
    Com_Printf(CON_CHANNEL_SYSTEM, "used %0.2f MB memory in DB alloc\n", total / 1048576.0);
}

// ---------------------------------------------------------------------------
// Paths

bool DB_IsValidZoneName(const char *zoneName)
{
    if (!zoneName || !zoneName[0] || zoneName[0] == '/' || strlen(zoneName) >= MAX_ZONE_NAME)
        return false;
    for (const char *p = zoneName; *p; ++p)
    {
        if (*p == '/' ? p[1] == '/' || p[1] == 0 : !DB_IsIdentifierChar(*p))
            return false;
    }
    return true;
}

bool DB_GetZonePath(int location, const char *zoneName, char *path, int pathSize)
{
    path[0] = 0;
    // Zone, map and mod names reach file paths: only plain names are used.
    if (!DB_IsValidZoneName(zoneName))
    {
        Com_PrintError(CON_CHANNEL_FILES,
                       "Zone name '%s' refused: only letters, digits, '_' and '/' may be used, at most %i of them\n",
                       zoneName ? zoneName : "", MAX_ZONE_NAME - 1);
        return false;
    }
    if (location == ZONE_LOCATION_LANGUAGE)
    {
        Com_sprintf(path, pathSize, "%s\\zone\\%s\\%s.ff", DB_ZoneBaseFolder(), DB_LanguageName(), zoneName);
        return true;
    }
    const char *game = Dvar_GetString("fs_game");
    if (location == ZONE_LOCATION_MOD || location == ZONE_LOCATION_USERMAPS)
    {
        if (!game || !game[0] || !FS_IsValidModFolder(game))
        {
            Com_PrintError(CON_CHANNEL_FILES, "Zone '%s' refused: fs_game \"%s\" is not a folder below 'mods/'\n",
                           zoneName, game ? game : "");
            return false;
        }
    }
    const char *appData = Dvar_GetString("fs_localAppData");
    if (location == ZONE_LOCATION_MOD)
    {
        Com_sprintf(path, pathSize, "%s\\%s\\%s.ff", appData, game, zoneName);
        return true;
    }
    if (location == ZONE_LOCATION_USERMAPS)
    {
        char mapName[MAX_ZONE_NAME];
        I_strncpyz(mapName, zoneName, sizeof(mapName));
        if (char *cut = strstr(mapName, "_load"))
            *cut = 0;
        if (!DB_IsValidZoneName(mapName))
        {
            Com_PrintError(CON_CHANNEL_FILES, "Zone '%s' refused: the map name may not be used\n", zoneName);
            return false;
        }
        Com_sprintf(path, pathSize, "%s\\%s\\%s\\%s.ff", appData, "usermaps", mapName, zoneName);
        return true;
    }
    return false;
}

bool DB_ZoneFileExists(const char *zoneName, int location)
{
    HANDLE h = DB_OpenZoneFile(zoneName, location, false);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(h);
    return true;
}

uint32_t DB_GetZoneFileSize(const char *zoneName, int location)
{
    HANDLE h = DB_OpenZoneFile(zoneName, location, false);
    if (h == INVALID_HANDLE_VALUE)
        return 0;
    LARGE_INTEGER size;
    if (!GetFileSizeEx(h, &size))
        size.QuadPart = 0;
    CloseHandle(h);
    return (uint32_t)size.QuadPart;
}

bool DB_ModZoneExists()
{
    return DB_ModActive() && DB_ZoneFileExists("mod", ZONE_LOCATION_MOD);
}

void DB_AddUserMapDirectory(const char *mapName)
{
    if (!DB_ModActive() || !DB_ZoneFileExists(mapName, ZONE_LOCATION_USERMAPS))
        return;
    char folder[MAX_PATH];
    Com_sprintf(folder, sizeof(folder), "%s/%s", "usermaps", mapName);
    FS_AddUserMapDirectory(folder);
}
