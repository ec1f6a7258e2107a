// Physics collision maps: the convex brushes, boxes and cylinders that give a
// model its physics body and its entity-trace geometry. Zones carry the same
// records (a model's two shape sets).
#pragma once

#include "collision/collision.h"
#include "core/com_types.h"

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
