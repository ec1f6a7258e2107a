// Asset database: the operations that the core start-up, frame loop and
// error clean-up use of it, and the zone request record.
#pragma once

#include <stdint.h>

// A zone load request: the zone to load with its flags (also its priority),
// and the flags of already loaded zones to drop first. A null name is skipped.
struct XZoneRequest
{
    const char *name;
    uint32_t loadFlags;
    uint32_t freeFlags;
};
static_assert(sizeof(XZoneRequest) == 12, "XZoneRequest layout");

// Zone flags, one bit per zone role.
enum XZoneFlags
{
    ZONE_FLAG_LOCALIZED_COMMON = 0x1,
    ZONE_FLAG_LOCALIZED_MAP = 0x2,
    ZONE_FLAG_CODE_POST_GFX = 0x4,
    ZONE_FLAG_COMMON = 0x8,
    ZONE_FLAG_UI_OR_MAP = 0x10,
    ZONE_FLAG_MAP_LOAD = 0x20,
    ZONE_FLAG_MAP_PATCH = 0x100,
    ZONE_FLAG_PATCH = 0x200,
    ZONE_FLAG_MOD = 0x800,
};

enum
{
    MAX_ZONES = 32,
    MAX_ZONE_NAME = 64,
};

// A pointer to a loaded asset of any kind.
union XAssetHeader
{
    void *data;
};

// The Database thread's routine (engine thread slot 12).
void DB_ThreadMain(unsigned threadIndex);

void DB_LoadZoneList(XZoneRequest *requests, int count, bool wait);
void DB_LoadLocalizedMapZone(const char *mapName);
void DB_UnloadAllZones();
void DB_UnloadLevelZones();
bool DB_IsZoneLoaded(const char *zoneName);
void DB_SyncLoadedAssets();
void DB_ClearInUseFlags();
void DB_ResetZoneProgress();            // the zone reader's five progress counters
bool DB_ModZoneExists();
void DB_BeginRecoverLostDevice();
void DB_EndRecoverLostDevice();
void DB_ReplaceModel(const char *targetName, const char *sourceName);
