// Collision shapes: what a body collides through. One class tree with one
// table of ten operations: the seven of the rigid-body library's shape
// (VT_Shape), asked by its distance and contact code and its broad phase,
// and three of the engine's own.
#pragma once

#include "core/core.h"
#include "physics/vt/vt_library.h"

#include <stdint.h>

struct CollisionBrush;
struct CollisionPartition;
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
struct alignas(16) phys_gjk_geom : VT_Shape
{
    // Slots 0 to 6 are the library's (support, center, gather_contact_points,
    // get_margin, set_margin, get_world_bounds, raycast); these follow them.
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
    uint8_t is_vehicle;   // a vehicle's chassis (sits in the padding before surface_type)
    int surface_type;
    const CollisionBrush *source_brush;

protected:
    ~phys_gjk_geom() = default;
};

// Every class implements the ten operations of the table.
#define PHYS_GEOM_OPERATIONS                                                                                  \
    void support(const float *direction, float *out) const override;                                          \
    void center(float *out) const override;                                                                   \
    void gather_contact_points(VT_FeatureSet *set) const override;                                            \
    float get_margin() const override;                                                                        \
    void set_margin(float margin) override;                                                                   \
    void get_world_bounds(const float (*transform)[4], float *mins, float *maxs) override;                     \
    bool raycast(const float *start, const float *direction, float fraction, float *outFraction,              \
                 float *outNormal) const override;                                                            \
    void update_world_bounds(const Matrix44 &transform) override;                                             \
    void update_local_bounds() override;                                                                      \
    PhysGeomType get_type() const override;

// The common base of the six shape classes.
struct gjk_base_t : phys_gjk_geom
{
protected:
    ~gjk_base_t() = default;
};

// An axis-aligned box in the owner's frame.
struct gjk_aabb_t final : gjk_base_t
{
    PHYS_GEOM_OPERATIONS

    alignas(16) float center_point[4];
    float half_extents[4];
};

// A convex polytope given by its corners; the array belongs to the map that
// holds the brush and is never copied.
struct gjk_brush_t final : gjk_base_t
{
    PHYS_GEOM_OPERATIONS

    alignas(16) int vertex_count;
    const Vec3 *vertices;
    const CollisionBrush *brush;   // set only by the world query
};

// The terrain vertices of one partition, picked by index.
struct gjk_partition_t final : gjk_base_t
{
    PHYS_GEOM_OPERATIONS

    alignas(16) int index_count;
    const Vec3 *vertices;
    const uint16_t *indices;
    const CollisionPartition *partition;
};

// A capsule: two sphere centres rounded by the margin (one centre: a sphere).
struct gjk_double_sphere_t final : gjk_base_t
{
    PHYS_GEOM_OPERATIONS

    alignas(16) float centers[2][4];
    float mid_point[4];
    float radii[2];
    float margin;
    int sphere_count;
};

// A cylinder along one axis of its own frame, placed in the owner's frame.
struct gjk_cylinder_t final : gjk_base_t
{
    PHYS_GEOM_OPERATIONS

    alignas(16) int axis;
    float half_height;
    float radius;
    alignas(16) Matrix44 transform;
};

// The shapes of one owner, chained through their next fields; the distance
// and contact questions go to the first member.
struct gjk_geom_list_t final : gjk_base_t
{
    PHYS_GEOM_OPERATIONS

    alignas(16) phys_gjk_geom *first;
};

static_assert(sizeof(phys_gjk_geom) == 96, "phys_gjk_geom layout");
static_assert(sizeof(gjk_aabb_t) == 128, "gjk_aabb_t layout");
static_assert(sizeof(gjk_brush_t) == 112, "gjk_brush_t layout");
static_assert(sizeof(gjk_partition_t) == 112, "gjk_partition_t layout");
static_assert(sizeof(gjk_double_sphere_t) == 160, "gjk_double_sphere_t layout");
static_assert(sizeof(gjk_cylinder_t) == 176, "gjk_cylinder_t layout");
static_assert(sizeof(gjk_geom_list_t) == 112, "gjk_geom_list_t layout");

// ---------------------------------------------------------------------------
// Builders. Each returns the new shape with its local bounds set, or null
// when no record could be had (class pool or step arena full). Temporary
// shapes (temporary 1) are carved from the step arena and vanish with it;
// the others come from their class pools and go back with Phys_FreeGeom.
// Vectors handed in are three floats.

struct XModel;

phys_gjk_geom *Phys_CreateBoxGeom(const float *halfExtents, const float *center, uint32_t userData, int surfaceType,
                                  int temporary);
phys_gjk_geom *Phys_CreateBoxGeomFromBounds(const float *maxs, const float *mins, uint32_t userData, int surfaceType,
                                            int temporary);
phys_gjk_geom *Phys_CreateBrushGeom(const Vec3 *vertices, int vertexCount, uint32_t userData, int surfaceType,
                                    int temporary);
// A partition of the terrain: the vertices are the map's, picked by index.
phys_gjk_geom *Phys_CreatePartitionGeom(const Vec3 *vertices, const uint16_t *indices, int indexCount,
                                        const CollisionPartition *partition, uint32_t userData, int surfaceType,
                                        int temporary);
// Capsules always come from their pool; surface type 7.
phys_gjk_geom *Phys_CreateCapsuleGeom(const float *first, const float *second, float radius, uint32_t userData);
phys_gjk_geom *Phys_CreateAxialCapsuleGeom(const float *centre, int axis, float radius, float halfLength,
                                           uint32_t userData);
phys_gjk_geom *Phys_CreateCylinderGeom(float halfHeight, float radius, const Matrix44 &transform, uint32_t userData,
                                       int surfaceType, int temporary);
phys_gjk_geom *Phys_CreateCylinderGeomFromAxis(const Vec3 *axis, const float *origin, float radius, float halfHeight,
                                               uint32_t userData, int surfaceType, int temporary);
// An empty list; members are put at its head (member.next = first; first =
// member) and the list's local bounds taken again once they are in.
phys_gjk_geom *Phys_CreateGeomList(uint32_t userData, int surfaceType, int temporary);
// Puts a member at the head of a list.
void Phys_AddToGeomList(phys_gjk_geom *list, phys_gjk_geom *member);
// The brushes of an inline model of the collision map (an index at or past
// the inline models: the calling thread's temporary box); null without
// brushes. Several brushes make a list whose members carry userData + 1 + i.
phys_gjk_geom *Phys_CreateBrushModelGeom(uint16_t inlineModel, uint32_t userData, int temporary);
// A model's physics collision map, else its plain collision map of fewer
// than 10 records, else its bounds as a box (a flat model: a 10-unit cube).
phys_gjk_geom *Phys_CreateModelGeom(const XModel *model, uint32_t userData, int temporary);

// Marks a shape as a vehicle's chassis: the shape itself and, for a list,
// every member. Builders clear the mark, so a reused record never keeps it.
void Phys_MarkVehicleGeom(phys_gjk_geom *geom);

// Returns a pooled shape (a list with its members) to its pools; temporary
// shapes and null are left alone.
void Phys_FreeGeom(phys_gjk_geom *geom);

// The per-class pools, all carving from the physics arena (phys_pools'
// arena fields) at alignment 16. Null when the arena is full.
gjk_aabb_t *Phys_AllocAabbGeom();
gjk_brush_t *Phys_AllocBrushGeom();
gjk_partition_t *Phys_AllocPartitionGeom();
gjk_double_sphere_t *Phys_AllocCapsuleGeom();
gjk_cylinder_t *Phys_AllocCylinderGeom();
gjk_geom_list_t *Phys_AllocGeomList();
void Phys_ReleaseAabbGeom(gjk_aabb_t *geom);
void Phys_ReleaseBrushGeom(gjk_brush_t *geom);
void Phys_ReleasePartitionGeom(gjk_partition_t *geom);
void Phys_ReleaseCapsuleGeom(gjk_double_sphere_t *geom);
void Phys_ReleaseCylinderGeom(gjk_cylinder_t *geom);
void Phys_ReleaseGeomList(gjk_geom_list_t *geom);

// Carves a temporary record: from the running collision pass's candidate
// arena, else from the arena set for use outside a pass; null when neither
// has room.
void *Phys_StepAlloc(uint32_t size, uint32_t alignment);
void Phys_SetStepArena(VT_Arena *arena);

// Sets a body's inertia from its shape's local bounds, as a box of the
// body's mass (the mass must be set), after placing the shape:
// worldTransform = bodyTransform times localTransform, and the shape's local
// and world bounds are taken again for it.
void Phys_SetBodyInertiaFromGeom(VT_Body *body, phys_gjk_geom *geom, const VT_Transform localTransform,
                                 VT_Transform worldTransform);
