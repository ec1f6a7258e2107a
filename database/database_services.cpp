// Services that other subsystems use of the asset database: zone requests,
// the Database thread, the main-thread hand-off and level resets. Until the
// zone loader exists no zone file is read: requests are accepted and every
// zone counts as not loaded.
#include "database/database.h"

#include <stdio.h>
#include <windows.h>

#include "core/core.h"
#include "renderer/renderer.h"

// The Database thread: an error here cannot be recovered, since the main
// thread may be waiting on this thread's events.
void DB_ThreadMain(unsigned)
{
    ComRestartPoint restartPoint;
    if (Com_SetRestartPoint(restartPoint) != 0)
        Sys_Error("%s", Com_GetErrorMessage());
    R_ReleaseDeviceLock();
    for (;;)
    {
        Sys_WaitForEvent(EVENT_ZONE_QUEUED, INFINITE);
        Sys_SetEvent(EVENT_DATABASE_IDLE);
    }
}

void DB_LoadZoneList(XZoneRequest *, int, bool) {}

void DB_LoadLocalizedMapZone(const char *mapName)
{
    char name[MAX_ZONE_NAME];
    snprintf(name, sizeof(name), "%s%s", "localized_", mapName);
    XZoneRequest request;
    request.name = name;
    request.loadFlags = ZONE_FLAG_LOCALIZED_MAP;
    request.freeFlags = 0x112;
    DB_LoadZoneList(&request, 1, false);
}

void DB_UnloadAllZones() {}

void DB_UnloadLevelZones() {}

bool DB_IsZoneLoaded(const char *)
{
    return false;
}

void DB_SyncLoadedAssets() {}

void DB_ClearInUseFlags()
{
    Sys_SyncDatabase();
}

bool DB_ModZoneExists()
{
    return false;
}

void DB_BeginRecoverLostDevice() {}

void DB_EndRecoverLostDevice() {}

void DB_ReplaceModel(const char *, const char *) {}

// Until the pools and the asset hash exist, linked assets are kept in a small
// list (main thread only) and only "stringtable" has a default record.
namespace
{
constexpr int DB_LEAST_ASSET_COUNT = 256;

struct DbLeastAsset
{
    XAssetType type;
    XAssetHeader header;
};

DbLeastAsset db_leastAssets[DB_LEAST_ASSET_COUNT];
int db_leastAssetCount;

StringTable db_defaultStringTable = {"mp/defaultStringTable.csv", 0, 0, nullptr};

const char *DB_LeastAssetName(XAssetType type, XAssetHeader header)
{
    const char *record = (const char *)header.data;
    if (!record)
        return nullptr;
    int offset = type == ASSET_TYPE_IMAGE ? 32 : type == ASSET_TYPE_LOCALIZE ? 4 : 0;
    return *(const char *const *)(record + offset);
}

DbLeastAsset *DB_FindLeastAsset(XAssetType type, const char *name)
{
    if (!name)
        return nullptr;
    for (int i = 0; i < db_leastAssetCount; ++i)
    {
        DbLeastAsset *asset = &db_leastAssets[i];
        const char *assetName = DB_LeastAssetName(asset->type, asset->header);
        if (asset->type == type && assetName && !I_stricmp(assetName, name))
            return asset;
    }
    return nullptr;
}
} // namespace

XAssetHeader DB_FindAssetHeader(XAssetType type, const char *name, bool, int)
{
    XAssetHeader header;
    header.data = nullptr;
    if (DbLeastAsset *asset = DB_FindLeastAsset(type, name))
        return asset->header;
    if (type == ASSET_TYPE_STRINGTABLE)
        header.stringTable = &db_defaultStringTable;
    return header;
}

bool DB_IsDefaultAsset(XAssetType type, const char *name)
{
    return DB_FindLeastAsset(type, name) == nullptr;
}

XAssetHeader DB_AddAsset(XAssetType type, XAssetHeader header)
{
    const char *name = DB_LeastAssetName(type, header);
    if (DbLeastAsset *asset = DB_FindLeastAsset(type, name))
    {
        asset->header = header;
        return header;
    }
    if (db_leastAssetCount == DB_LEAST_ASSET_COUNT)
        Com_Error(ERR_FATAL, "DB_AddAsset: no room for %s", name ? name : "");
    db_leastAssets[db_leastAssetCount].type = type;
    db_leastAssets[db_leastAssetCount].header = header;
    ++db_leastAssetCount;
    return header;
}
