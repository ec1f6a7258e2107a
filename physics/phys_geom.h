// Collision shapes: what a body collides through. One class tree with one
// table of ten operations, asked by the library's distance and contact code
// and its broad phase.
#pragma once

#include "core/com_types.h"

#include <stdint.h>

struct CollisionBrush;
struct VT_FeatureSet;

enum PhysGeomType
{
    PHYS_GEOM_AABB = 1,
    PHYS_GEOM_BRUSH = 2,
    PHYS_GEOM_PARTITION = 3,
    PHYS_GEOM_DOUBLE_SPHERE = 4,
    PHYS_GEOM_CYLINDER = 5,
    PHYS_GEOM_LIST = 6,
};

// Transforms handed to a shape: rotation rows (local x, y, z) then the
// translation row; p maps to p.x row0 + p.y row1 + p.z row2 + row3.
// Vectors are kept as 16-byte groups of four floats (the fourth unused).
struct alignas(16) phys_gjk_geom
{
    // Slot order is fixed: the distance and contact code and the broad phase
    // call them by their place in the table.
    virtual void support(const float *direction, float *out) const = 0;         // 0
    virtual void center(float *out) const = 0;                                   // 1
    virtual void gather_contact_points(VT_FeatureSet *set) const = 0;            // 2
    virtual float get_margin() const = 0;                                        // 3
    virtual void set_margin(float margin) = 0;                                   // 4
    virtual void get_world_bounds(const Matrix44 &transform, float *mins, float *maxs) = 0; // 5
    virtual bool raycast(const float *start, const float *direction, float fraction, float *outFraction,
                         float *outNormal) const = 0;                            // 6
    virtual void update_world_bounds(const Matrix44 &transform) = 0;             // 7
    virtual void update_local_bounds() = 0;                                      // 8
    virtual PhysGeomType get_type() const = 0;                                   // 9

    float world_mins[4];
    float world_maxs[4];
    float local_mins[4];
    float local_maxs[4];
    uint32_t user_data;
    phys_gjk_geom *next;
    uint8_t is_temporary;
    int surface_type;
    const CollisionBrush *source_brush;

protected:
    ~phys_gjk_geom() = default;
};
