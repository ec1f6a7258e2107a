// Stand-in for the zone reader until it exists: a zone file is opened and
// closed, and its content comes from the routine a test installs.
#include <windows.h>

#include "database/db_local.h"

void (*db_standinZoneContent)(const char *zoneName, XZone *zone, int allocType);

namespace
{
HANDLE db_standinFile;
const char *db_standinZoneName;
XZone *db_standinZone;
int db_standinAllocType;
} // namespace

void DB_PrepareXFileReader(void *fileHandle, uint64_t, const char *zoneName, XZone *zone, int allocType, bool)
{
    db_standinFile = (HANDLE)fileHandle;
    db_standinZoneName = zoneName;
    db_standinZone = zone;
    db_standinAllocType = allocType;
}

void DB_LoadXFile()
{
    if (db_standinZoneContent)
        db_standinZoneContent(db_standinZoneName, db_standinZone, db_standinAllocType);
    DB_DecrementBatchCount();
    DB_LoadDelayedImages();
    DB_SetZoneFinishedLoading();
    CloseHandle(db_standinFile);
}

void DB_ResetZoneProgress() {}

float DB_GetLoadProgress()
{
    return 0.0f;
}

void Mark_XAsset(XAssetType type, XAssetHeader header)
{
    DB_MarkAssetInUse(type, header.data);
}
