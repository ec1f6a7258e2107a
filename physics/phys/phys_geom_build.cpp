// Building collision shapes: boxes, brushes, partitions, capsules,
// cylinders, lists, the brushes of inline models, models' collision maps,
// and a body's inertia from its shape.
#include "physics/phys/phys_geom_local.h"

#include "animation/animation.h"
#include "collision/collision.h"

#include <string.h>

#include <new>

namespace
{
// Stands in for a model without collision surfaces, and is handed on in flag form when a brush's
// surface flags are asked for.
const int kDefaultSurfaceType = 13;
// Phys_CreateCapsuleGeom takes no surface type from its caller, so its shapes carry this one.
const int kCapsuleSurfaceType = 7;
// A plain collision map needs fewer records than this: nine still build a list, while ten make the
// model fall back to its bounding box. The physics map is not held to the limit.
const int kMaxCollmapRecordsForPlainMap = 10;

// The type sits in bits 20 to 24. Flags of 0x00D00000 give 13, and the mask drops higher bits,
// including copies of the sign bit that the shift brings in.
inline int SurfaceTypeOf(int surfaceFlags)
{
    return (surfaceFlags >> 20) & 31;
}

// A record of the class from its pool, or carved from the step arena.
template <typename Geom> Geom *NewGeom(int temporary, Geom *(*poolAlloc)())
{
    // Both sources return null when they have no room, and the builders pass that on to their
    // callers.
    if (!temporary)
        return poolAlloc();
    void *carved = Phys_StepAlloc(sizeof(Geom), 16);
    if (!carved)
        return nullptr;
    // The arena hands out raw bytes, so the constructor must run here before get_type or the
    // bounds operations can be called through the base class.
    return new (carved) Geom();
}

// Gives back a shape a builder could not finish.
phys_gjk_geom *Abandon(phys_gjk_geom *geom)
{
    // Freeing a list also frees the members linked so far, so a half-built compound leaves no
    // pooled record behind.
    Phys_FreeGeom(geom);
    return nullptr;
}
}   // namespace

// The bounds start at zero and mean nothing until the builder has written the dimensions and
// called update_local_bounds. This also clears next and source_brush, so a builder must set those
// after this call.
void Phys_InitGeomCommon(phys_gjk_geom *geom, uint32_t userData, int surfaceType, int temporary)
{
    memset(geom->world_mins, 0, sizeof(geom->world_mins));
    memset(geom->world_maxs, 0, sizeof(geom->world_maxs));
    memset(geom->local_mins, 0, sizeof(geom->local_mins));
    memset(geom->local_maxs, 0, sizeof(geom->local_maxs));
    geom->user_data = userData;
    geom->next = nullptr;
    // Phys_FreeGeom reads this flag to decide whether the record goes back to a pool. It must
    // match the source NewGeom used, or arena memory would be put on a pool's free list.
    geom->is_temporary = temporary ? 1 : 0;
    geom->is_vehicle = 0;
    geom->surface_type = surfaceType;
    geom->source_brush = nullptr;
}

phys_gjk_geom *Phys_CreateBoxGeom(const float *halfExtents, const float *center, uint32_t userData, int surfaceType,
                                  int temporary)
{
    gjk_aabb_t *box = NewGeom(temporary, Phys_AllocAabbGeom);
    if (!box)
        return nullptr;
    Phys_InitGeomCommon(box, userData, surfaceType, temporary);
    for (int i = 0; i < 3; ++i)
    {
        box->center_point[i] = center[i];
        box->half_extents[i] = halfExtents[i];
    }
    box->center_point[3] = box->half_extents[3] = 0.0f;
    // The bounds are derived from the centre and extents, so this has to follow both.
    box->update_local_bounds();
    return box;
}

// The upper corner comes first in the argument list. On one axis, maxs 10 and mins -2 give centre
// 4 and half extent 6; swapped arguments would give a half extent of -6.
phys_gjk_geom *Phys_CreateBoxGeomFromBounds(const float *maxs, const float *mins, uint32_t userData, int surfaceType,
                                            int temporary)
{
    float center[3], halfExtents[3];
    for (int i = 0; i < 3; ++i)
    {
        center[i] = (maxs[i] + mins[i]) * 0.5f;
        halfExtents[i] = (maxs[i] - mins[i]) * 0.5f;
    }
    return Phys_CreateBoxGeom(halfExtents, center, userData, surfaceType, temporary);
}

// The shape keeps the caller's vertex pointer and copies no points, so the array must outlive the
// shape and stay in place.
phys_gjk_geom *Phys_CreateBrushGeom(const Vec3 *vertices, int vertexCount, uint32_t userData, int surfaceType,
                                    int temporary)
{
    gjk_brush_t *brush = NewGeom(temporary, Phys_AllocBrushGeom);
    if (!brush)
        return nullptr;
    Phys_InitGeomCommon(brush, userData, surfaceType, temporary);
    // A missing array or a count of zero or less becomes an empty shape. The loops over
    // vertex_count then never touch the pointer, and the bounds come out as zero.
    brush->vertex_count = vertices && vertexCount > 0 ? vertexCount : 0;
    brush->vertices = vertices;
    brush->brush = nullptr;
    brush->update_local_bounds();
    return brush;
}

// The points are reached through the indices, so a vertex named by several of them is visited
// several times. Vertices, indices and partition are all held by pointer and must outlive the
// shape.
phys_gjk_geom *Phys_CreatePartitionGeom(const Vec3 *vertices, const uint16_t *indices, int indexCount,
                                        const CollisionPartition *partition, uint32_t userData, int surfaceType,
                                        int temporary)
{
    gjk_partition_t *shape = NewGeom(temporary, Phys_AllocPartitionGeom);
    if (!shape)
        return nullptr;
    Phys_InitGeomCommon(shape, userData, surfaceType, temporary);
    shape->index_count = vertices && indices && indexCount > 0 ? indexCount : 0;
    shape->vertices = vertices;
    shape->indices = indices;
    shape->partition = partition;
    shape->update_local_bounds();
    return shape;
}

// There is no temporary form: the record comes from the pool and has to be given back through
// Phys_FreeGeom.
phys_gjk_geom *Phys_CreateCapsuleGeom(const float *first, const float *second, float radius, uint32_t userData)
{
    gjk_double_sphere_t *capsule = Phys_AllocCapsuleGeom();
    if (!capsule)
        return nullptr;
    Phys_InitGeomCommon(capsule, userData, kCapsuleSurfaceType, 0);
    for (int i = 0; i < 3; ++i)
    {
        capsule->centers[0][i] = first[i];
        capsule->centers[1][i] = second[i];
        capsule->mid_point[i] = (first[i] + second[i]) * 0.5f;
    }
    capsule->centers[0][3] = capsule->centers[1][3] = capsule->mid_point[3] = 0.0f;
    // The whole radius is kept in the margin. Bounds and contact points use radii plus margin, so
    // filling both would count it twice.
    capsule->radii[0] = capsule->radii[1] = 0.0f;
    capsule->margin = radius;
    capsule->sphere_count = 2;
    capsule->update_local_bounds();
    return capsule;
}

// The half length runs from the centre to each sphere's centre, not to the tip. A half length of
// 10 with radius 4 makes a capsule 28 long. An axis outside 0 to 2 is refused before it is used as
// an array index.
phys_gjk_geom *Phys_CreateAxialCapsuleGeom(const float *centre, int axis, float radius, float halfLength,
                                           uint32_t userData)
{
    if (axis < 0 || axis > 2)
        return nullptr;
    float first[3] = {centre[0], centre[1], centre[2]};
    float second[3] = {centre[0], centre[1], centre[2]};
    first[axis] -= halfLength;
    second[axis] += halfLength;
    return Phys_CreateCapsuleGeom(first, second, radius, userData);
}

phys_gjk_geom *Phys_CreateCylinderGeom(float halfHeight, float radius, const Matrix44 &transform, uint32_t userData,
                                       int surfaceType, int temporary)
{
    gjk_cylinder_t *cylinder = NewGeom(temporary, Phys_AllocCylinderGeom);
    if (!cylinder)
        return nullptr;
    Phys_InitGeomCommon(cylinder, userData, surfaceType, temporary);
    // The length runs along the cylinder's own x axis, so row 0 of the transform gives its
    // direction in the owner's frame.
    cylinder->axis = 0;
    cylinder->half_height = halfHeight;
    cylinder->radius = radius;
    cylinder->transform = transform;
    cylinder->update_local_bounds();
    return cylinder;
}

// The first of the three axis vectors becomes row 0 and so the direction of the length. The
// vectors get a fourth component of 0 and the origin gets 1.
phys_gjk_geom *Phys_CreateCylinderGeomFromAxis(const Vec3 *axis, const float *origin, float radius, float halfHeight,
                                               uint32_t userData, int surfaceType, int temporary)
{
    Matrix44 transform;
    for (int r = 0; r < 3; ++r)
        transform.row[r] = {axis[r].x, axis[r].y, axis[r].z, 0.0f};
    transform.row[3] = {origin[0], origin[1], origin[2], 1.0f};
    // Radius and half height change places here, as the two builders take them in opposite order.
    return Phys_CreateCylinderGeom(halfHeight, radius, transform, userData, surfaceType, temporary);
}

phys_gjk_geom *Phys_CreateGeomList(uint32_t userData, int surfaceType, int temporary)
{
    gjk_geom_list_t *list = NewGeom(temporary, Phys_AllocGeomList);
    if (!list)
        return nullptr;
    Phys_InitGeomCommon(list, userData, surfaceType, temporary);
    list->first = nullptr;
    return list;
}

// Members are pushed at the front: adding A, B, C leaves C, B, A. The list's support, centre and
// contact points come from the first member, so the last one added answers for them. The list's
// bounds are not refreshed here; call update_local_bounds after the last addition.
void Phys_AddToGeomList(phys_gjk_geom *list, phys_gjk_geom *member)
{
    if (!list || !member || list->get_type() != PHYS_GEOM_LIST)
        return;
    gjk_geom_list_t *l = static_cast<gjk_geom_list_t *>(list);
    // Membership uses the shape's single next link, so a shape can belong to one list at a time.
    member->next = l->first;
    l->first = member;
}

void Phys_MarkVehicleGeom(phys_gjk_geom *geom)
{
    if (!geom)
        return;
    geom->is_vehicle = 1;
    if (geom->get_type() != PHYS_GEOM_LIST)
        return;
    // Lists inside lists are reached by the recursion. A member added after this call is not
    // marked.
    for (phys_gjk_geom *member = static_cast<gjk_geom_list_t *>(geom)->first; member; member = member->next)
        Phys_MarkVehicleGeom(member);
}

// ---------------------------------------------------------------------------
// Inline models of the collision map

namespace
{
// State shared by the two visits of an inline model's brushes, passed through the visitor's
// context pointer. The count is the number of brushes in the first visit and the number of members
// added so far in the second.
struct BrushModelBuild
{
    uint32_t userData;
    int temporary;
    int count;
    const CollisionBrush *firstBrush;
    phys_gjk_geom *list;
    bool failed;
};

int BrushSurfaceType(const CollisionBrush *brush)
{
    // The default is shifted into the flag bits first, because the result is unpacked by the same
    // shift and mask.
    return SurfaceTypeOf(CM_BrushSurfaceFlags(brush, kDefaultSurfaceType << 20));
}

// A map brush's shape, over its corners. The box brush of the temporary box
// model keeps no corners, only its bounds: it becomes that box instead of a
// shape of no points.
phys_gjk_geom *MapBrushGeom(const CollisionBrush *brush, uint32_t userData, int temporary)
{
    int surfaceType = BrushSurfaceType(brush);
    phys_gjk_geom *geom;
    if (brush->verts && brush->numVerts > 0)
        geom = Phys_CreateBrushGeom(brush->verts, brush->numVerts, userData, surfaceType, temporary);
    else
        geom = Phys_CreateBoxGeomFromBounds(&brush->maxs.x, &brush->mins.x, userData, surfaceType, temporary);
    // Set after creation, since Phys_InitGeomCommon clears the field.
    if (geom)
        geom->source_brush = brush;
    return geom;
}

bool CountBrush(const CollisionBrush *brush, void *context)
{
    BrushModelBuild *build = (BrushModelBuild *)context;
    if (!build->count++)
        build->firstBrush = brush;
    return true;
}

bool AddBrushMember(const CollisionBrush *brush, void *context)
{
    BrushModelBuild *build = (BrushModelBuild *)context;
    // The list has the base number and its members follow it: with 100 for the list, the members
    // get 101, 102 and so on in visiting order.
    phys_gjk_geom *member = MapBrushGeom(brush, build->userData + 1 + build->count, build->temporary);
    if (!member)
    {
        // The flag is how the failure reaches Phys_CreateBrushModelGeom, which does not look at
        // what the visit returns.
        build->failed = true;
        return false;
    }
    Phys_AddToGeomList(build->list, member);
    ++build->count;
    return true;
}
}   // namespace

// The brushes are counted first so that a model of one brush needs no list around it. That lone
// shape carries userData itself, not userData + 1. A model without brushes gives null.
phys_gjk_geom *Phys_CreateBrushModelGeom(uint16_t inlineModel, uint32_t userData, int temporary)
{
    BrushModelBuild build = {userData, temporary, 0, nullptr, nullptr, false};
    CM_VisitInlineModelBrushes(inlineModel, CountBrush, &build);
    if (!build.count)
        return nullptr;
    if (build.count == 1)
        return MapBrushGeom(build.firstBrush, userData, temporary);
    build.list = Phys_CreateGeomList(userData, BrushSurfaceType(build.firstBrush), temporary);
    if (!build.list)
        return nullptr;
    // The count now numbers the members, so it must start again from zero.
    build.count = 0;
    CM_VisitInlineModelBrushes(inlineModel, AddBrushMember, &build);
    if (build.failed)
        return Abandon(build.list);
    build.list->update_local_bounds();
    return build.list;
}

// ---------------------------------------------------------------------------
// Models

namespace
{
// A brush in the record wins whatever its type says. Without one, the box type gives a box and any
// other type a cylinder.
phys_gjk_geom *CollmapPart(const PhysCollmapGeom &record, uint32_t userData, int surfaceType, int temporary)
{
    if (record.brush)
    {
        const CollisionBrush &brush = record.brush->brush;
        phys_gjk_geom *geom = Phys_CreateBrushGeom(brush.verts, brush.numVerts, userData, surfaceType, temporary);
        // Vertices and source brush both point into the collision map, which must therefore stay
        // loaded as long as the shape.
        if (geom)
            geom->source_brush = &brush;
        return geom;
    }
    if (record.type == PHYS_COLLMAP_BOX)
    {
        float mins[3], maxs[3];
        for (int i = 0; i < 3; ++i)
        {
            mins[i] = record.origin[i] - record.halfLengths[i];
            maxs[i] = record.origin[i] + record.halfLengths[i];
        }
        return Phys_CreateBoxGeomFromBounds(maxs, mins, userData, surfaceType, temporary);
    }
    // The first half length is the half height and the second the radius; the builder called here
    // wants the radius first.
    return Phys_CreateCylinderGeomFromAxis(record.axis, &record.origin.x, record.halfLengths[1], record.halfLengths[0],
                                           userData, surfaceType, temporary);
}

// The first part gets userData + 1 whether it stands alone or in a list, unlike the lone brush of
// an inline model.
phys_gjk_geom *CollmapGeom(const PhysCollmap &map, uint32_t userData, int surfaceType, int temporary)
{
    if (!map.count || !map.geoms)
        return nullptr;
    if (map.count == 1)
        return CollmapPart(map.geoms[0], userData + 1, surfaceType, temporary);
    phys_gjk_geom *list = Phys_CreateGeomList(userData, surfaceType, temporary);
    if (!list)
        return nullptr;
    for (uint32_t i = 0; i < map.count; ++i)
    {
        phys_gjk_geom *part = CollmapPart(map.geoms[i], userData + 1 + i, surfaceType, temporary);
        if (!part)
            return Abandon(list);
        Phys_AddToGeomList(list, part);
    }
    list->update_local_bounds();
    return list;
}
}   // namespace

// The physics map is preferred, then a small enough plain map, then the bounding box. A map once
// chosen is final: if it is empty the result is null, with no fallback to the box. The first
// collision surface sets the surface type of the whole model.
phys_gjk_geom *Phys_CreateModelGeom(const XModel *model, uint32_t userData, int temporary)
{
    if (!model)
        return nullptr;
    int surfaceType = kDefaultSurfaceType;
    if (model->numCollSurfs > 0 && model->collSurfs)
        surfaceType = SurfaceTypeOf(model->collSurfs[0].surfFlags);
    const PhysCollmap *physMap = (const PhysCollmap *)model->physCollmap;
    const PhysCollmap *plainMap = (const PhysCollmap *)model->collmap;
    if (physMap)
        return CollmapGeom(*physMap, userData, surfaceType, temporary);
    if (plainMap && plainMap->count < (uint32_t)kMaxCollmapRecordsForPlainMap)
        return CollmapGeom(*plainMap, userData, surfaceType, temporary);
    float mins[3] = {model->mins.x, model->mins.y, model->mins.z};
    float maxs[3] = {model->maxs.x, model->maxs.y, model->maxs.z};
    // A model flat on even one axis loses its real bounds on all three. Extents of 8 by 8 by 0
    // become a cube from -5 to 5 around the origin.
    if (mins[0] == maxs[0] || mins[1] == maxs[1] || mins[2] == maxs[2])
    {
        for (int i = 0; i < 3; ++i)
        {
            mins[i] = -5.0f;
            maxs[i] = 5.0f;
        }
    }
    return Phys_CreateBoxGeomFromBounds(maxs, mins, userData, surfaceType, temporary);
}

// ---------------------------------------------------------------------------
// Inertia

// Takes the parts of a physics object that the inertia needs (its body, its
// shape, its local and world transforms).
void Phys_SetBodyInertiaFromGeom(VT_Body *body, phys_gjk_geom *geom, const VT_Transform localTransform,
                                 VT_Transform worldTransform)
{
    if (!body || !geom)
        return;
    // The world transform comes first because the world bounds below are computed from it.
    PhysMat44_Multiply(body->transform, localTransform, worldTransform);
    geom->update_local_bounds();
    Matrix44 world;
    memcpy(&world, worldTransform, sizeof(world));
    geom->update_world_bounds(world);
    float size[3] = {geom->local_maxs[0] - geom->local_mins[0], geom->local_maxs[1] - geom->local_mins[1],
                     geom->local_maxs[2] - geom->local_mins[2]};
    float inertia[3], volume;
    // The shape is treated as the box around its local bounds, so a capsule or brush gets the
    // inertia of its enclosing box.
    VT_BoxMassProperties(size, inertia, &volume);
    // Scaled so that the box weighs the body's mass.
    float scale = 1.0f / (body->invMass * volume);
    // The factor is mass over volume: an inverse mass of 0.1 and a volume of 50 give 10 / 50 =
    // 0.2.
    for (int i = 0; i < 3; ++i)
        inertia[i] *= scale;
    VT_SetInertia(body, inertia);
}
