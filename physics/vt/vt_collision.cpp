// The collision module: its record and memory, the library's body proxies
// on the proxy list, and the candidate pairs of a collision step dealt in
// turn into the batches the collision jobs share out.
#include "physics/vt/vt_collision_local.h"

#include <string.h>

VT_Collision *vt_collision;

namespace
{
void ResetCache(void *record)
{
    VT_GjkCache *cache = (VT_GjkCache *)record;
    cache->pointCount = 0;
    cache->flags = 0;
}

const VT_PoolKind vt_proxyKind = {sizeof(VT_Proxy), 16, offsetof(VT_Proxy, poolLinks), nullptr};
const VT_PoolKind vt_compoundKind = {sizeof(VT_CompoundProxy), 16, offsetof(VT_CompoundProxy, poolLinks), nullptr};

// The proxy list is singly linked: a proxy leaves it through its
// predecessor.
void UnlinkFromProxyList(VT_Collision *c, VT_Proxy *proxy)
{
    for (VT_Proxy **link = &c->proxyListHead; *link; link = &(*link)->next)
    {
        if (*link == proxy)
        {
            *link = proxy->next;
            proxy->next = nullptr;
            --c->proxyCount;
            return;
        }
    }
}

void LinkAtHead(VT_Collision *c, VT_Proxy *proxy)
{
    proxy->flags |= VT_PROXY_ON_LIST;
    proxy->next = c->proxyListHead;
    c->proxyListHead = proxy;
    ++c->proxyCount;
}

bool IsKinematic(const VT_Proxy *proxy)
{
    return proxy->body && (proxy->body->flags & VT_BODY_KINEMATIC);
}

// Appends to the tail of the next bucket and moves the deal on.
void Deal(VT_CandidateBatches *batches, VT_Candidate *candidate)
{
    int count = batches->bucketCount;
    if (count < 1 || count > 6)
        count = VT_CANDIDATE_BUCKETS;
    int at = batches->nextBucket;
    if (at < 0 || at >= count)
        at = 0;
    VT_CandidateBucket *bucket = &batches->buckets[at];
    candidate->next = nullptr;
    if (bucket->tail)
        bucket->tail->next = candidate;
    else
        bucket->head = candidate;
    bucket->tail = candidate;
    batches->nextBucket = (at + 1) % count;
}

void ResetModule(VT_Collision *c)
{
    VT_PoolSpliceLive(&c->gjkCachePool, &vt_gjkCacheKind);
    VT_PoolSpliceLive(&c->singleProxyPool, &vt_proxyKind);
    VT_PoolSpliceLive(&c->compoundProxyPool, &vt_compoundKind);
    VT_PoolSpliceLive(&c->forcedPairPool, &vt_forcedPairKind);
    c->gjkCacheRoot = nullptr;
    c->proxyListHead = nullptr;
    c->proxyCount = 0;
    c->hostProxyCache = nullptr;
    c->hostCompoundCache = nullptr;
    c->inBroadPhase = 0;
    c->proxyCursor = nullptr;
}
}   // namespace

const VT_PoolKind vt_gjkCacheKind = {sizeof(VT_GjkCache), 16, offsetof(VT_GjkCache, poolLinks), ResetCache};

// ---------------------------------------------------------------------------
// Sizing and creation

void VT_InitCollisionDesc(VT_CollisionDesc *desc)
{
    memset(desc, 0, sizeof(*desc));
}

void VT_GetCollisionMemoryRequirements(const VT_CollisionDesc *desc, VT_MemRequestList *list)
{
    VT_AddMemRequest(list, sizeof(VT_Collision), 8, 1, false);
    VT_AddMemRequest(list, VT_PoolStride(&vt_gjkCacheKind), 16, desc->maxGjkCaches, true);
    VT_AddMemRequest(list, VT_PoolStride(&vt_proxyKind), 16, desc->maxSingleProxies, true);
    VT_AddMemRequest(list, VT_PoolStride(&vt_compoundKind), 16, desc->maxCompoundProxies, true);
    VT_AddMemRequest(list, VT_PoolStride(&vt_forcedPairKind), 4, desc->maxForcedPairs, true);
    VT_GetSapMemoryRequirements(desc, list);
}

int VT_CreateCollision(const VT_CollisionDesc *desc, VT_Arena *arena)
{
    VT_Collision *c = (VT_Collision *)LinearArena_Alloc(arena, sizeof(VT_Collision), 8);
    if (!c)
        return -1;
    // All zero: both spin locks and the reader-writer locks unowned, every
    // list and pool empty, the pair responses cleared, the job record clear.
    memset((void *)c, 0, sizeof(*c));
    c->self = c;
    VT_PoolBind(&c->gjkCachePool, arena);
    c->gjkCacheLimit = (int)(desc->maxGjkCaches > 0x7fffffffu ? 0x7fffffffu : desc->maxGjkCaches);
    VT_PoolBind(&c->singleProxyPool, arena);
    VT_PoolBind(&c->compoundProxyPool, arena);
    VT_PoolBind(&c->forcedPairPool, arena);
    vt_collision = c;
    if (!VT_CreateSweepAndPrune(desc, arena))
    {
        vt_collision = nullptr;
        return -1;
    }
    VT_SapReset((int)(desc->maxSapPairs > 0x7fffffffu ? 0x7fffffffu : desc->maxSapPairs));
    ResetModule(c);
    return 0;
}

void VT_DestroyCollision()
{
    VT_Collision *c = vt_collision;
    if (!c)
        return;
    VT_PoolAbandon(&c->gjkCachePool, &vt_gjkCacheKind);
    VT_PoolAbandon(&c->singleProxyPool, &vt_proxyKind);
    VT_PoolAbandon(&c->compoundProxyPool, &vt_compoundKind);
    VT_PoolAbandon(&c->forcedPairPool, &vt_forcedPairKind);
    c->gjkCacheRoot = nullptr;
    c->proxyListHead = nullptr;
    c->proxyCount = 0;
    VT_SapClear();
    vt_collision = nullptr;
}

// ---------------------------------------------------------------------------
// Body proxies

VT_Proxy *VT_CreateBodyProxy()
{
    VT_Collision *c = vt_collision;
    if (!c)
        return nullptr;
    VT_Proxy *proxy = (VT_Proxy *)VT_PoolAlloc(&c->singleProxyPool, &vt_proxyKind);
    if (!proxy)
        return nullptr;
    proxy->flags = VT_PROXY_SINGLE;
    proxy->groupLink = nullptr;
    // A recycled record must not point at another proxy's object.
    proxy->sapObject = nullptr;
    LinkAtHead(c, proxy);
    return proxy;
}

VT_CompoundProxy *VT_CreateCompoundBodyProxy()
{
    VT_Collision *c = vt_collision;
    if (!c)
        return nullptr;
    VT_CompoundProxy *proxy = (VT_CompoundProxy *)VT_PoolAlloc(&c->compoundProxyPool, &vt_compoundKind);
    if (!proxy)
        return nullptr;
    proxy->flags = 0;
    proxy->groupLink = nullptr;
    proxy->sapObject = nullptr;
    // The record is the host's memory as it came: a compound starts with no
    // parts and no wheels, or the sweep and the wheel rays would follow
    // whatever the bytes held until the host gives it some.
    proxy->parts = nullptr;
    proxy->partCount = 0;
    proxy->wheelSet = nullptr;
    proxy->wheelRays = nullptr;
    LinkAtHead(c, VT_AsProxy(proxy));
    return proxy;
}

void VT_DestroyBodyProxy(VT_Proxy *proxy)
{
    VT_Collision *c = vt_collision;
    if (!c || !proxy)
        return;
    VT_RemoveFromProxyList(proxy);
    // A proxy still registered with the sweep would leave its object
    // behind, and the object would follow the record's next user.
    VT_SapRemove(proxy);
    VT_PoolFree(&c->singleProxyPool, &vt_proxyKind, proxy);
}

void VT_FreeBodyProxyChain(VT_Proxy *first)
{
    VT_Collision *c = vt_collision;
    if (!c)
        return;
    while (first)
    {
        VT_Proxy *next = first->next;
        VT_SapRemove(first);
        VT_PoolFree(&c->singleProxyPool, &vt_proxyKind, first);
        first = next;
    }
}

void VT_DestroyCompoundBodyProxy(VT_CompoundProxy *proxy)
{
    VT_Collision *c = vt_collision;
    if (!c || !proxy)
        return;
    // Only a listed compound leaves the list: one the host took out of
    // collision already is not counted again.
    VT_RemoveFromProxyList(VT_AsProxy(proxy));
    VT_SapRemove(VT_AsProxy(proxy));
    VT_PoolFree(&c->compoundProxyPool, &vt_compoundKind, proxy);
}

void VT_AddToProxyList(VT_Proxy *proxy)
{
    VT_Collision *c = vt_collision;
    // A proxy on the list already would link to itself.
    if (!c || !proxy || (proxy->flags & VT_PROXY_ON_LIST))
        return;
    LinkAtHead(c, proxy);
}

uint32_t VT_RemoveFromProxyList(VT_Proxy *proxy)
{
    VT_Collision *c = vt_collision;
    if (!proxy)
        return 0;
    if (c && (proxy->flags & VT_PROXY_ON_LIST))
    {
        proxy->flags &= ~VT_PROXY_ON_LIST;
        UnlinkFromProxyList(c, proxy);
    }
    return proxy->flags;
}

bool VT_ProxyNeedsTest(const VT_Proxy *proxy, const VT_Proxy *other)
{
    return !((proxy->flags & VT_PROXY_SKIP_KINEMATIC) && IsKinematic(other));
}

VT_Proxy *VT_GetProxyList()
{
    return vt_collision ? vt_collision->proxyListHead : nullptr;
}

int VT_GetProxyCount()
{
    return vt_collision ? vt_collision->proxyCount : 0;
}

// ---------------------------------------------------------------------------
// Candidates

void VT_BeginCandidates(void *scratch, uint32_t size)
{
    VT_Collision *c = vt_collision;
    if (!c)
        return;
    VT_CandidateArena *arena = &c->candidateArena;
    arena->region.start = (char *)scratch;
    arena->region.end = scratch ? (char *)scratch + size : nullptr;
    arena->region.current = (char *)scratch;
    arena->mark = (char *)scratch;
    c->batches =
        scratch ? (VT_CandidateBatches *)VT_RegionAlloc(&arena->region, sizeof(VT_CandidateBatches), 4) : nullptr;
    if (!c->batches)
        return;
    memset(c->batches, 0, sizeof(*c->batches));
    c->batches->bucketCount = VT_CANDIDATE_BUCKETS;
    c->batches->nextBucket = 0;
}

void VT_EndCandidates()
{
    VT_Collision *c = vt_collision;
    if (!c)
        return;
    c->batches = nullptr;
    memset(&c->candidateArena, 0, sizeof(c->candidateArena));
}

bool VT_CandidateArenaOpen()
{
    return vt_collision && vt_collision->candidateArena.region.start;
}

void *VT_CandidateArenaAlloc(uint32_t size, uint32_t alignment)
{
    if (!VT_CandidateArenaOpen())
        return nullptr;
    return VT_RegionAlloc(&vt_collision->candidateArena.region, size, alignment);
}

VT_CandidateBatches *VT_GetCandidateBatches()
{
    return vt_collision ? vt_collision->batches : nullptr;
}

namespace
{
// The list the calling thread's candidates go to instead of the batches.
thread_local VT_CandidateList *tls_candidateSink = nullptr;
}   // namespace

void VT_CollectCandidates(VT_CandidateList *list)
{
    tls_candidateSink = list;
}

void VT_DealCandidates(VT_CandidateList *list)
{
    VT_Collision *c = vt_collision;
    VT_Candidate *candidate = list->head;
    list->head = list->tail = nullptr;
    while (candidate)
    {
        VT_Candidate *next = candidate->next;
        if (c && c->batches)
            Deal(c->batches, candidate);
        candidate = next;
    }
}

void VT_AddCandidate(VT_Proxy *p, VT_Proxy *q)
{
    VT_Collision *c = vt_collision;
    if (!c || !c->batches)
        return;
    VT_Candidate *candidate = (VT_Candidate *)VT_RegionAlloc(&c->candidateArena.region, sizeof(VT_Candidate), 4);
    if (!candidate)
        return;
    candidate->proxyA = p;
    candidate->proxyB = q;
    candidate->cache = nullptr;
    if (VT_CandidateList *sink = tls_candidateSink)
    {
        candidate->next = nullptr;
        if (sink->tail)
            sink->tail->next = candidate;
        else
            sink->head = candidate;
        sink->tail = candidate;
        return;
    }
    VT_EnterSpinLock(&c->batchLock);
    Deal(c->batches, candidate);
    VT_LeaveSpinLock(&c->batchLock);
}

void VT_AddCandidateDirect(VT_Proxy *p, VT_Proxy *q, VT_GjkCache *cache)
{
    VT_Collision *c = vt_collision;
    if (!c || !c->batches)
        return;
    bool kinematicP = IsKinematic(p);
    bool kinematicQ = IsKinematic(q);
    if (kinematicP && kinematicQ)
        return;
    // Only the physics thread carves here, but the region's cursor is the
    // one the jobs share, so the carve is the same.
    VT_Candidate *candidate = (VT_Candidate *)VT_RegionAlloc(&c->candidateArena.region, sizeof(VT_Candidate), 4);
    if (!candidate)
        return;
    candidate->proxyA = kinematicP ? q : p;
    candidate->proxyB = kinematicP ? p : q;
    candidate->cache = cache;
    Deal(c->batches, candidate);
}

void VT_GiveCandidatesCaches()
{
    VT_Collision *c = vt_collision;
    if (!c || !c->batches)
        return;
    int count = c->batches->bucketCount;
    if (count < 1 || count > 6)
        count = VT_CANDIDATE_BUCKETS;
    for (int b = 0; b < count; ++b)
    {
        for (VT_Candidate *candidate = c->batches->buckets[b].head; candidate; candidate = candidate->next)
        {
            if (vt_lib.profile.counter)
                vt_lib.profile.counter(5, 1);
            if (!candidate->cache)
                candidate->cache =
                    VT_PairCacheGet(candidate->proxyA->owner, candidate->proxyB->owner, VT_PAIR_CACHE_CREATE);
        }
    }
}
