// Collision model and world queries: the records and operations that the
// core services and the asset database use of it.
#pragma once

#include <stdint.h>

// Per-thread trace bookkeeping; each engine thread context points at its own.
struct CollisionTraceRecord
{
    int checkCount;
    int lastBrushCheck;
    int lastPatchCheck;
    int lastModelCheck;
    int hitCount;
};
static_assert(sizeof(CollisionTraceRecord) == 20, "CollisionTraceRecord layout");

// The collision-geometry visitor embedded in records of other subsystems.
struct colgeom_visitor_inlined_t
{
    const void *classTable;
    float mins[3];
    float maxs[3];
    int itemCount;
    int listCount;
    void *list;
};
void CM_InitGeomVisitor(colgeom_visitor_inlined_t *visitor);

// The loaded map's collision record ("col_map_sp"/"col_map_mp" assets load
// into it); its second word is non-zero while it is in use.
struct CollisionMapRecord;
CollisionMapRecord *CM_GetCollisionMapRecord();
void CM_ClearCollisionMapRecord();      // clears all but the first field
void CM_FreeLoadedMapFile();            // frees the loaded compiled-map file, if any
bool CM_IsCollisionMapInUse();

// The world record ("com_map" assets load into it): primary lights, world
// grid and burn map, one per process.
struct ComPrimaryLight
{
    uint8_t type;
    uint8_t flagA;
    uint8_t flagB;
    uint8_t flagD;
    uint16_t valueC;
    float vectorV[3];
    float dir[3];
    float origin[3];
    float radius;
    float cosHalfFovOuter;
    float cosHalfFovInner;
    float cosHalfFovExpanded;
    float rotationLimit;
    float floatE;
    const char *defName;   // shared between lights of one name; null for types 0 and 1
};
static_assert(sizeof(ComPrimaryLight) == 72, "ComPrimaryLight layout");

struct ComWorldGridCell
{
    uint16_t value;
    uint8_t a;
    uint8_t b;
    uint32_t word;
};
static_assert(sizeof(ComWorldGridCell) == 8, "ComWorldGridCell layout");

struct ComBurnCell
{
    int column;
    int row;
    uint8_t *bitmap;   // 16 x 16 bits, two bytes per row, most significant bit first
};
static_assert(sizeof(ComBurnCell) == 12, "ComBurnCell layout");

struct ComWorldRecord
{
    const char *name;
    int isInUse;
    uint32_t primaryLightCount;
    ComPrimaryLight *primaryLights;
    int gridMins[2];   // in 16-unit cells
    int gridMaxs[2];
    uint32_t gridCellCount;
    ComWorldGridCell *gridCells;
    int burnMins[2];   // in 384-unit cells
    int burnMaxs[2];
    uint32_t burnCellCount;
    ComBurnCell *burnCells;
};
static_assert(sizeof(ComWorldRecord) == 64, "ComWorldRecord layout");
ComWorldRecord *CM_GetWorldRecord();
bool CM_IsWorldInUse();

// Start of the map's entity string, or null when no map is loaded.
const char *CM_GetMapEntityString();

// ---------------------------------------------------------------------------
// The compiled map file "maps/%s.d3dbsp" (one loaded at a time).
void Com_LoadBsp(const char *path);
void Com_FreeBsp();
bool Com_IsBspLoaded();
const char *Com_GetBspName();
uint32_t Com_GetBspChecksum();
bool Com_BspHeaderTruncated();
// A lump's bytes inside the loaded file and its element count; null and 0
// for an empty or absent lump. Drop errors for a lump past the end of the
// file or not a whole number of elements.
const void *Com_GetBspLump(int lumpId, uint32_t elementSize, int *count);
const void *Com_CheckBspLump(int lumpId, uint32_t elementSize, int *count);
// Rewrites the loaded (directory-form) file with one lump replaced; the file
// is then freed, and loaded again when reload is set.
void Com_SaveBspLump(int lumpId, const void *data, uint32_t length, int reload);
// Lump 40 of the map, from the loaded file or read from "maps/%s.d3dbsp"
// into high temporary memory; null with *length 0 when there is none.
const void *Com_GetBspPathLump(const char *mapName, int *length);
// True for a name from content that could lead out of the game's folders:
// "..", a leading separator, a drive letter or any ':'.
bool Com_IsUnsafeContentName(const char *name);

// The world record from the loaded file: primary lights, world grid, burn map.
void Com_LoadComMapFromBsp(const char *mapName);
// The same record from the "com_map" asset of that name.
void Com_LoadComMapFromAsset(const char *mapName);
void Com_LoadPrimaryLights();
void Com_LoadPrimaryLightsShort();
void Com_LoadWorldGrid();
void Com_LoadBurnMap();
const char *Com_FindOrCopyLightDefName(const char *name, uint32_t lightCount);
int Com_CompareBurnCells(const void *a, const void *b);
float Com_CosOfAngleSum(float a, float b);
bool Com_PrimaryLightTouchesPoint(const float *point, const ComPrimaryLight *light);
// The world-grid cell of a point, or null outside the grid or past its cells.
const ComWorldGridCell *Com_WorldGridCellAt(float x, float y);
char *Com_DuplicateStringInHunk(const char *text);

// ---------------------------------------------------------------------------
// The collision map.
struct ClipMap;
extern ClipMap cm_clipMap;
// Loads the collision map of a level from the loaded compiled map file;
// the same name again (without case) is a no-op.
void CM_LoadMap(const char *name, int *checksum);
void CM_ModelBounds(unsigned handle, float *mins, float *maxs);
int CM_GetModelSurfaceFlags(unsigned index);

enum { CM_TRACE_THREAD_SLOTS = 14, CM_SOUND_TRACE_SLOT = 10 };
struct TraceThreadContext;
// The trace context of a slot, or null when the slot got none at load.
TraceThreadContext *CM_GetTraceThreadContext(int slot);

// Dynamic entities and map constraints of a map loaded from its file: the
// last step of the collision map's load. The physics side installs the
// builder of their records; until then the step checks the entity count
// and leaves the map without any.
typedef void (*CM_DynEntLoader)();
void CM_SetDynEntLoader(CM_DynEntLoader loader);
void CM_LoadDynEntities();
