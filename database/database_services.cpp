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
    if (Com_SetRestartPoint() != 0)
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

void DB_ResetZoneProgress() {}

bool DB_ModZoneExists()
{
    return false;
}

void DB_BeginRecoverLostDevice() {}

void DB_EndRecoverLostDevice() {}

void DB_ReplaceModel(const char *, const char *) {}
