// The pools of persistent collision shapes, one per class, carved from the
// physics arena and recycled through their free lists; the step arena of
// temporary shapes; freeing a shape.
#include "physics/phys/phys_geom_local.h"
#include "physics/phys/phys_world_local.h"

#include <new>

namespace
{
// Outside a collision pass (tests, tools) temporaries come from the arena set
// here.
VT_Arena *phys_stepArena;

// Takes the head of the free list, first carving one new record onto that list when it is empty,
// so fresh and recycled records go the same way afterwards. Returns null when the pool has no
// arena or the arena has no room.
template <typename Geom> Geom *PoolAlloc(PhysPoolIndex index)
{
    PhysPool *pool = &phys_pools[index];
    if (!pool->freeHead)
    {
        if (!pool->arena)
            return nullptr;
        // The size covers the shape and the links behind it; PhysPooledGeomOf steps back over the
        // shape to find its start.
        void *carved = LinearArena_Alloc((VT_Arena *)pool->arena, PhysPooledGeomBytes<Geom>(), 16);
        if (!carved)
            return nullptr;
        PhysPoolLinks *links = PhysPooledGeomLinks((Geom *)carved);
        links->prev = nullptr;
        links->next = nullptr;
        pool->freeHead = links;
    }
    PhysPoolLinks *links = pool->freeHead;
    // The head moves on before the links are handed to the live list. The constructor below does
    // not touch them, as they lie outside the shape.
    pool->freeHead = links->next;
    // Sets the class's operation table; the fields are the builder's.
    Geom *geom = new (PhysPooledGeomOf<Geom>(links)) Geom();
    PhysPool_LinkLive(pool, links);
    return geom;
}

// The links are found by the size of Geom, so the pointer must have the shape's exact class and
// the index must name the pool it came from.
template <typename Geom> void PoolRelease(PhysPoolIndex index, Geom *geom)
{
    if (!geom)
        return;
    PhysPool_Release(&phys_pools[index], PhysPooledGeomLinks(geom));
}
}   // namespace

gjk_aabb_t *Phys_AllocAabbGeom()
{
    return PoolAlloc<gjk_aabb_t>(PHYS_POOL_GEOM_BOX);
}

gjk_brush_t *Phys_AllocBrushGeom()
{
    return PoolAlloc<gjk_brush_t>(PHYS_POOL_GEOM_BRUSH);
}

gjk_partition_t *Phys_AllocPartitionGeom()
{
    return PoolAlloc<gjk_partition_t>(PHYS_POOL_GEOM_PARTITION);
}

gjk_double_sphere_t *Phys_AllocCapsuleGeom()
{
    return PoolAlloc<gjk_double_sphere_t>(PHYS_POOL_GEOM_CAPSULE);
}

gjk_cylinder_t *Phys_AllocCylinderGeom()
{
    return PoolAlloc<gjk_cylinder_t>(PHYS_POOL_GEOM_CYLINDER);
}

gjk_geom_list_t *Phys_AllocGeomList()
{
    return PoolAlloc<gjk_geom_list_t>(PHYS_POOL_GEOM_LIST);
}

void Phys_ReleaseAabbGeom(gjk_aabb_t *geom)
{
    PoolRelease(PHYS_POOL_GEOM_BOX, geom);
}

void Phys_ReleaseBrushGeom(gjk_brush_t *geom)
{
    PoolRelease(PHYS_POOL_GEOM_BRUSH, geom);
}

void Phys_ReleasePartitionGeom(gjk_partition_t *geom)
{
    PoolRelease(PHYS_POOL_GEOM_PARTITION, geom);
}

void Phys_ReleaseCapsuleGeom(gjk_double_sphere_t *geom)
{
    PoolRelease(PHYS_POOL_GEOM_CAPSULE, geom);
}

void Phys_ReleaseCylinderGeom(gjk_cylinder_t *geom)
{
    PoolRelease(PHYS_POOL_GEOM_CYLINDER, geom);
}

void Phys_ReleaseGeomList(gjk_geom_list_t *geom)
{
    PoolRelease(PHYS_POOL_GEOM_LIST, geom);
}

// An open collision pass takes precedence over the arena set by Phys_SetStepArena. With neither,
// the result is null and the temporary shape is not built.
void *Phys_StepAlloc(uint32_t size, uint32_t alignment)
{
    // A collision pass lends its candidate arena, emptied when the pass ends.
    if (VT_CandidateArenaOpen())
        return VT_CandidateArenaAlloc(size, alignment);
    return phys_stepArena ? LinearArena_Alloc(phys_stepArena, size, alignment) : nullptr;
}

void Phys_SetStepArena(VT_Arena *arena)
{
    phys_stepArena = arena;
}

void Phys_FreeGeom(phys_gjk_geom *geom)
{
    if (!geom)
        return;
    if (geom->get_type() == PHYS_GEOM_LIST)
    {
        gjk_geom_list_t *list = static_cast<gjk_geom_list_t *>(geom);
        phys_gjk_geom *member = list->first;
        while (member)
        {
            // Read before the member is freed, because its record then belongs to the pool again.
            phys_gjk_geom *next = member->next;
            Phys_FreeGeom(member);
            member = next;
        }
        // The members were freed above even for a temporary list, so pooled members of one still
        // go back to their pools.
        if (!list->is_temporary)
        {
            list->first = nullptr;
            Phys_ReleaseGeomList(list);
        }
        return;
    }
    // Temporary shapes go with the step arena.
    if (geom->is_temporary)
        return;
    // Each case casts to the exact class, which the release needs to find the pool links behind
    // the record.
    switch (geom->get_type())
    {
    case PHYS_GEOM_AABB:
        Phys_ReleaseAabbGeom(static_cast<gjk_aabb_t *>(geom));
        break;
    case PHYS_GEOM_BRUSH:
        Phys_ReleaseBrushGeom(static_cast<gjk_brush_t *>(geom));
        break;
    case PHYS_GEOM_PARTITION:
        Phys_ReleasePartitionGeom(static_cast<gjk_partition_t *>(geom));
        break;
    case PHYS_GEOM_DOUBLE_SPHERE:
        Phys_ReleaseCapsuleGeom(static_cast<gjk_double_sphere_t *>(geom));
        break;
    case PHYS_GEOM_CYLINDER:
        Phys_ReleaseCylinderGeom(static_cast<gjk_cylinder_t *>(geom));
        break;
    // Lists have already returned above; the case completes the switch.
    case PHYS_GEOM_LIST:
        break;
    }
}
