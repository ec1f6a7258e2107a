// Services that other subsystems use of physics: the rigid-body library's
// profile zones, the per-frame updates and the job entry.
#include "physics/vt/vt_local.h"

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
