// Physics collision maps: the convex brushes, boxes and cylinders that give a
// model its physics body and its entity-trace geometry. Zones carry the same
// records (a model's two shape sets).
#pragma once

#include "collision/collision.h"
#include "core/core.h"

#include <stddef.h>
#include <stdint.h>

enum PhysCollmapGeomType
{
    PHYS_COLLMAP_BRUSH = 0,
    PHYS_COLLMAP_BOX = 1,
    PHYS_COLLMAP_CYLINDER = 4,
};

// A collision brush, then the length of its adjacency bytes and its
// non-axial planes (brush.sides[k] is plane 6 + k).
struct PhysCollmapBrush
{
    CollisionBrush brush;
    uint32_t totalEdgeCount;
    Plane *planes;
    uint8_t pad[8];
};
static_assert(sizeof(PhysCollmapBrush) == 96, "PhysCollmapBrush layout");

struct PhysCollmapGeom
{
    PhysCollmapBrush *brush; // brushes only
    int type;                // PhysCollmapGeomType
    Vec3 axis[3];
    Vec3 origin;
    Vec3 halfLengths;
};
static_assert(sizeof(PhysCollmapGeom) == 68, "PhysCollmapGeom layout");

struct PhysCollmap
{
    uint32_t count;
    PhysCollmapGeom *geoms;
    Vec3 centre;
};
static_assert(sizeof(PhysCollmap) == 20, "PhysCollmap layout");

// The temporary collision-map model of entity traces reads these records as
// its geometry list.
static_assert(offsetof(PhysCollmapBrush, brush) == 0 && offsetof(PhysCollmapGeom, brush) == 0 &&
                  sizeof(PhysCollmapGeom) == sizeof(CollmapBrushEntry),
              "collision-map primitives are trace entries");
static_assert(offsetof(PhysCollmap, count) == offsetof(CollmapGeometryList, count) &&
                  offsetof(PhysCollmap, geoms) == offsetof(CollmapGeometryList, entries),
              "a collision map is a trace geometry list");
inline const CollmapGeometryList *PhysCollmap_TraceList(const PhysCollmap *map)
{
    return (const CollmapGeometryList *)(const void *)map;
}

// Memory for a collision map's arrays (the model loader's allocator).
typedef void *(*PhysCollmapAllocFn)(int size);
typedef int (*PhysCollmapReadFileFn)(const char *path, void **buffer);
typedef void (*PhysCollmapFreeFileFn)(void *buffer);

enum
{
    PHYS_COLLMAP_VERSION = 4,
    PHYS_COLLMAP_MAX_SIDES = 32,
    PHYS_COLLMAP_MAX_POINTS = 1024,
    PHYS_COLLMAP_MAX_FACE_EDGES = 12,
};

// "phys_collmaps/<model>.map" when physics is true, else "collmaps/<model>.map";
// null when the file is missing or refused.
PhysCollmap *PhysCollmap_Load(const char *modelName, bool physics, PhysCollmapAllocFn alloc);
// The first pass over a file's text: the primitive count, 0 on any error.
int ParsePhysicsCollMap(const char **cursor, const char *path);
// The second pass: count primitives built into one record, or null. A box
// or cylinder number no body can take (a place beyond 262144 units, a size
// below 0.01 or past 262144, a box axis that is no rotation, a word where a
// number belongs) refuses the map with "ERROR: '%s': physics %s %s '%s' is
// out of range\n" (the path, the shape, the number and its text) or "...
// axis is not a rotation"; so does a brush with a corner beyond 262144.
PhysCollmap *PhysCollmap_Build(const char **cursor, const char *path, int count, PhysCollmapAllocFn alloc);
void PhysCollmap_GetGeomBounds(const PhysCollmapGeom *geom, Vec3 &maxs, Vec3 &mins);
// Null hooks read through the file system.
void PhysCollmap_SetFileHooks(PhysCollmapReadFileFn read, PhysCollmapFreeFileFn release);
// True when every count, offset and index of the record stays inside its
// arrays (what a zone's copy must satisfy before traces walk it).
bool PhysCollmap_IsWellFormed(const PhysCollmap *map);
