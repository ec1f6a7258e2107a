// Asset database: the operations that the core start-up, frame loop and
// error clean-up use of it, and the zone request record.
#pragma once

#include <stdint.h>

#include "database/db_destructible.h"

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

// Asset types: the index into the database's type table.
enum XAssetType
{
    ASSET_TYPE_XMODELPIECES = 0,
    ASSET_TYPE_PHYSPRESET = 1,
    ASSET_TYPE_PHYSCONSTRAINTS = 2,
    ASSET_TYPE_DESTRUCTIBLEDEF = 3,
    ASSET_TYPE_XANIM = 4,
    ASSET_TYPE_XMODEL = 5,
    ASSET_TYPE_MATERIAL = 6,
    ASSET_TYPE_TECHSET = 7,
    ASSET_TYPE_IMAGE = 8,
    ASSET_TYPE_SOUND = 9,
    ASSET_TYPE_LOADED_SOUND = 10,
    ASSET_TYPE_COL_MAP_SP = 11,
    ASSET_TYPE_COL_MAP_MP = 12,
    ASSET_TYPE_COM_MAP = 13,
    ASSET_TYPE_GAME_MAP_SP = 14,
    ASSET_TYPE_GAME_MAP_MP = 15,
    ASSET_TYPE_MAP_ENTS = 16,
    ASSET_TYPE_GFX_MAP = 17,
    ASSET_TYPE_LIGHTDEF = 18,
    ASSET_TYPE_UI_MAP = 19,
    ASSET_TYPE_FONT = 20,
    ASSET_TYPE_MENUFILE = 21,
    ASSET_TYPE_MENU = 22,
    ASSET_TYPE_LOCALIZE = 23,
    ASSET_TYPE_WEAPON = 24,
    ASSET_TYPE_SNDDRIVERGLOBALS = 25,
    ASSET_TYPE_FX = 26,
    ASSET_TYPE_IMPACTFX = 27,
    ASSET_TYPE_AITYPE = 28,
    ASSET_TYPE_MPTYPE = 29,
    ASSET_TYPE_CHARACTER = 30,
    ASSET_TYPE_XMODELALIAS = 31,
    ASSET_TYPE_RAWFILE = 32,
    ASSET_TYPE_STRINGTABLE = 33,
    ASSET_TYPE_PACKINDEX = 34,
    ASSET_TYPE_COUNT = 35,
};

// "rawfile": the text of a file with a terminating zero behind its length.
struct RawFile
{
    const char *name;
    int len;
    const char *buffer;
};
static_assert(sizeof(RawFile) == 12, "RawFile layout");

// "stringtable": columnCount x rowCount cell texts stored row by row; the cell
// of row r and column c is values[r * columnCount + c]. A cell may be null.
struct StringTable
{
    const char *name;
    int columnCount;
    int rowCount;
    const char **values;
};
static_assert(sizeof(StringTable) == 16, "StringTable layout");

// A pointer to a loaded asset of any kind.
union XAssetHeader
{
    void *data;
    RawFile *rawfile;
    StringTable *stringTable;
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
// The renderer's share of a zone load's progress: each image's bytes and
// 10000 for each shader it creates.
void DB_AddExternalProgress(int bytes);
bool DB_ModZoneExists();
void DB_BeginRecoverLostDevice();
void DB_EndRecoverLostDevice();
// The main thread waits for the Backend thread to leave its loading screen:
// meanwhile the Backend may finish a hand-off that one of its look-ups needs.
void DB_BeginBackendWait();
void DB_EndBackendWait();
void DB_ReplaceModel(const char *targetName, const char *sourceName);

// Asset lookup by type and name: a default copy when the asset is missing,
// null only for a missing "localize" or "rawfile" (and, until the pools
// exist, for a type whose default record has not been built).
XAssetHeader DB_FindAssetHeader(XAssetType type, const char *name, bool reportMissing = true, int waitMs = -1);
// True when no loaded asset of that type and name exists (a default copy).
bool DB_IsDefaultAsset(XAssetType type, const char *name);
// Links a loaded root record; returns the record callers use from now on.
XAssetHeader DB_AddAsset(XAssetType type, XAssetHeader header);

// Number of entries of the type (newest versions only); fills headers when
// given, which must hold the type's pool size.
int DB_ListAssetsOfType(XAssetType type, XAssetHeader *headers);
// Calls func for every entry of the type in hash order, with the older
// versions too when asked.
void DB_EnumAssets(XAssetType type, void (*func)(XAssetHeader header, void *data), void *data, bool includeOverrides);
const char *DB_GetXAssetTypeName(int type);
// Once per frame: completes a finished load on the main thread.
void DB_PollLoader();
// Waits for the Database thread and completes its loads.
void DB_WaitForLoader();
// With a mod folder set: adds "usermaps/<map>" to the search path when the
// map's zone lies there.
void DB_AddUserMapDirectory(const char *mapName);
bool DB_ZoneFileExists(const char *zoneName, int location);
