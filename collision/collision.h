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

// The world record ("com_map" assets load into it).
struct ComWorldRecord;
ComWorldRecord *CM_GetWorldRecord();
bool CM_IsWorldInUse();

// Start of the map's entity string, or null when no map is loaded.
const char *CM_GetMapEntityString();
