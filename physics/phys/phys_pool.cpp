// The engine's record pools: a record handed out is linked at the head of
// its pool's live list, and a returned one leaves it for the free list.
#include "physics/phys/phys_world_local.h"

void PhysPool_LinkLive(PhysPool *pool, PhysPoolLinks *links)
{
    links->prev = nullptr;
    links->next = pool->liveHead;
    if (pool->liveHead)
        pool->liveHead->prev = links;
    pool->liveHead = links;
    ++pool->liveCount;
}

void PhysPool_Release(PhysPool *pool, PhysPoolLinks *links)
{
    if (links->prev)
        links->prev->next = links->next;
    else if (pool->liveHead == links)
        pool->liveHead = links->next;
    if (links->next)
        links->next->prev = links->prev;
    --pool->liveCount;
    links->prev = nullptr;
    links->next = pool->freeHead;
    pool->freeHead = links;
}
