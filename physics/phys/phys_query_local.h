// Internals of the collision world's query shared by its files (and its
// tests): find-or-create over the pass's caches, linking into a result, the
// temporary entity bodies and the destructible queue.
#pragma once

#include "physics/physics.h"

#include "core/core.h"

// One temporary kinematic body of a moving client entity.
struct PhysEntityBody
{
    VT_KinematicBody *body;
    centity *entity;
    int framesToLive;
    PhysEntityBody *next;   // of the active list, newest first
    PhysPoolLinks poolLinks;
};
static_assert(sizeof(PhysEntityBody) == 24, "PhysEntityBody layout");

// The identity every world proxy's body and world transform point at.
extern const VT_Transform phys_identityTransform;

// Points a proxy (or a compound's part) at its shape, the body it moves
// with and its three transforms; its owner value and surface are the shape's.
inline void Phys_PlaceProxy(VT_Proxy *p, VT_Body *body, const float (*bodyTransform)[4],
                            const float (*worldTransform)[4], const float (*localTransform)[4], phys_gjk_geom *shape,
                            uint32_t groupBits)
{
    p->body = body;
    p->bodyTransform = bodyTransform;
    p->worldTransform = worldTransform;
    p->localTransform = localTransform;
    p->shape = shape;
    p->owner = shape->user_data;
    p->surfaceType = shape->surface_type;
    p->groupBits = groupBits;
}

// The pass's cached record of the key in the host cache of its kind, else
// the one build makes (under the cache's write lock; it may return null, and
// then nothing is cached).
template <typename Record, typename Find, typename Build>
Record *Phys_FindOrCreateCached(VT_CacheLock lockId, Record **cache, Find find, uint32_t key, Build build)
{
    VT_RwSpinLock *lock = VT_GetCacheLock(lockId);
    if (!lock || !cache)
        return nullptr;
    VT_RwLockRead(lock);
    Record *found = find(key);
    VT_RwUnlockRead(lock);
    if (found)
        return found;
    VT_RwLockWrite(lock);
    found = find(key);
    if (!found)
    {
        found = build();
        if (found)
        {
            found->callbackOwner = key;
            PhysTree_Insert(cache, found);
        }
    }
    VT_RwUnlockWrite(lock);
    return found;
}

template <typename Build> VT_Proxy *Phys_FindOrCreateProxy(uint32_t key, Build build)
{
    return Phys_FindOrCreateCached(VT_LOCK_HOST_PROXIES, VT_GetHostProxyCache(), Phys_FindProxy, key, build);
}

template <typename Build> VT_CompoundProxy *Phys_FindOrCreateCompound(uint32_t key, Build build)
{
    return Phys_FindOrCreateCached(VT_LOCK_HOST_COMPOUNDS, VT_GetHostCompoundCache(), Phys_FindCompoundProxy, key,
                                   build);
}

// Puts a proxy at the head of the result's list of its kind through the
// link of the result's slot; null is left out.
void Phys_LinkQueryProxy(VT_QueryResult *result, VT_Proxy *proxy);
void Phys_LinkQueryCompound(VT_QueryResult *result, VT_CompoundProxy *compound);

// The entity parts of a query (phys_entity_query.cpp).
void Phys_QueryDynamicEntities(const float *mins, const float *maxs, uint32_t flags, VT_QueryResult *result);
void Phys_QueryClientEntities(const float *mins, const float *maxs, uint32_t flags, int contentsMask,
                              VT_QueryResult *result);

// The temporary bodies' active list (under the entity-body lock) and the
// lock itself; the destructible queue's count.
PhysEntityBody *Phys_GetEntityBodies();
const SpinLock *Phys_GetEntityBodyLock();
int Phys_GetDestructibleQueueCount();
// Drops every temporary body and empties the destructible queue (a new
// world, or a test's start).
void Phys_ResetEntityQuery();
