// Physics, ragdolls and dynamic entities: the operations that the core
// services and the asset database use of it.
#pragma once

#include "physics/vt/vt_library.h"
#include "physics/phys/phys_collmap.h"
#include "physics/phys/phys_geom.h"
#include "physics/phys/phys_preset.h"
#include "physics/phys/phys_impacts.h"
#include "physics/phys/phys_world.h"
#include "physics/phys/phys_visitors.h"
#include "physics/phys/phys_query.h"

enum
{
    PHYSICS_PROFILE_ZONE_COUNT = 35,
};
void Physics_ProfileBegin(int zone);
void Physics_ProfileEnd(int zone);

// Work of job type 19 queued by the rigid-body library.
void Physics_CallbackJob(void *data);
// Gives the rigid-body library the engine's job queues (type 19), the
// engine's proxy bounds and its box shapes; done before the program starts.
void Physics_SetLibraryHost();

// Object pools: the engine's ten record pools carved from the physics arena.
// Every pooled record begins with its two pool links; the live list is doubly
// linked with new records at its head, the free list runs through `next`.
struct PhysPoolLinks
{
    PhysPoolLinks *prev;
    PhysPoolLinks *next;
};

struct PhysPool
{
    PhysPoolLinks *freeHead;
    PhysPoolLinks *liveHead;
    int liveCount;
    void *arena;
};

enum PhysPoolIndex
{
    PHYS_POOL_GEOM_BOX,
    PHYS_POOL_GEOM_BRUSH,
    PHYS_POOL_GEOM_PARTITION,
    PHYS_POOL_GEOM_CAPSULE,
    PHYS_POOL_GEOM_CYLINDER,
    PHYS_POOL_GEOM_LIST,
    PHYS_POOL_SPARE,            // planned, allocated from by nothing
    PHYS_POOL_VEHICLE,
    PHYS_POOL_KINEMATIC_BODY,
    PHYS_POOL_OBJECT,
    PHYS_POOL_COUNT,
};

extern PhysPool phys_pools[PHYS_POOL_COUNT];

// The vehicle pool's reservation per record (the vehicles' physics records fit it).
enum
{
    PHYS_VEHICLE_RECORD_BYTES = 1200,
};

// Constructed before the program starts (empty lists); at exit each pool's
// live list is spliced onto its free list and its live head and count cleared.
void Phys_InitObjectPools();
void Phys_ReleaseObjectPools();

#include "physics/phys/phys_obj.h"
#include "physics/phys/phys_buoyancy.h"
#include "physics/dynent/dynent.h"
#include "physics/phys/phys_xdoll.h"
#include "physics/dynent/dynent_joints.h"
#include "physics/ragdoll/ragdoll_def.h"
#include "physics/ragdoll/ragdoll.h"
#include "physics/phys/phys_debug_draw.h"
#include "physics/rope/rope.h"
#include "physics/dynent/dynent_save.h"
#include "physics/dynent/dynent_hits.h"
#include "physics/dynent/dynent_server.h"
