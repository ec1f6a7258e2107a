// Services that other subsystems use of physics: the rigid-body library's
// profile zones, the per-frame updates, the job entry and the library's host.
#include "physics/physics.h"

#include "core/core.h"

// The physics start-up state is prepared in phys_static_init.cpp, which
// nothing else refers to; this reference keeps it linked.
extern int phys_staticInitAnchor;
int *phys_staticInitLink = &phys_staticInitAnchor;

void Physics_ProfileBegin(int) {}

void Physics_ProfileEnd(int) {}

// A callback job record's fifteenth word is the descriptor that runs it.
void Physics_CallbackJob(void *record)
{
    const VT_JobDescriptor *descriptor = ((const VT_JobRecord *)record)->descriptor;
    if (descriptor && descriptor->run)
        descriptor->run(record);
}

namespace
{
void QueueLibraryJob(const VT_JobRecord *record)
{
    Jobs_AddCallbackJob(record);
}

int RunningWorkers()
{
    int running = 0;
    for (int i = 0; i < Jobs_GetWorkerCount(); ++i)
    {
        if (Jobs_IsWorkerRunning(i))
            ++running;
    }
    return running;
}

// Every shape the engine hands the library is one of its geometry classes;
// its boxes (no margin) take the library's box-box path against each other.
bool EngineBoxShape(const VT_Shape *shape, float *centre, float *halfExtents)
{
    const phys_gjk_geom *geom = static_cast<const phys_gjk_geom *>(shape);
    if (!geom || geom->get_type() != PHYS_GEOM_AABB)
        return false;
    const gjk_aabb_t *box = static_cast<const gjk_aabb_t *>(geom);
    for (int i = 0; i < 3; ++i)
    {
        centre[i] = box->center_point[i];
        halfExtents[i] = box->half_extents[i];
    }
    return true;
}
}   // namespace

void Physics_SetLibraryHost()
{
    const VT_JobCallbacks jobs = {QueueLibraryJob, Jobs_WaitForCallbackJobs, RunningWorkers};
    VT_SetJobCallbacks(&jobs);
    const VT_ProxyBoundsCallbacks bounds = {Phys_UpdateProxyBounds, Phys_UpdateCompoundProxyBounds,
                                            Phys_ExpandBoundsBySweep};
    VT_SetProxyBoundsCallbacks(&bounds);
    VT_SetBoxShapeCallback(EngineBoxShape);
}

PhysPool phys_pools[PHYS_POOL_COUNT];

void Phys_InitObjectPools()
{
    for (int i = 0; i < PHYS_POOL_COUNT; ++i)
    {
        phys_pools[i].freeHead = nullptr;
        phys_pools[i].liveHead = nullptr;
        phys_pools[i].liveCount = 0;
        phys_pools[i].arena = nullptr;
    }
}

// No memory goes back to the arena; the records only change lists.
void Phys_ReleaseObjectPools()
{
    for (int i = 0; i < PHYS_POOL_COUNT; ++i)
    {
        PhysPool *pool = &phys_pools[i];
        if (pool->liveHead)
        {
            PhysPoolLinks *tail = pool->liveHead;
            while (tail->next)
                tail = tail->next;
            tail->next = pool->freeHead;
            pool->freeHead = pool->liveHead;
        }
        pool->liveHead = nullptr;
        pool->liveCount = 0;
    }
}
