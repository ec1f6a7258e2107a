// The rigid-body library's collision module: body proxies and the proxy list,
// candidate pairs dealt into the batches of a collision step, the
// sweep-and-prune structure, forced pairs and the store of GJK caches kept
// across frames. Included through physics/vt/vt_library.h.
#pragma once

#include "physics/vt/vt_library.h"

#include <stddef.h>
#include <stdint.h>

// Counts the host sizes the module with (all 0 after VT_InitCollisionDesc).
struct VT_CollisionDesc
{
    uint32_t maxGjkCaches;
    uint32_t maxSingleProxies;
    uint32_t maxCompoundProxies;
    uint32_t maxForcedPairs;
    uint32_t maxSapObjects;
    uint32_t maxSapPairs;
};
static_assert(sizeof(VT_CollisionDesc) == 24, "VT_CollisionDesc layout");

// Proxy flags this module reads or writes (the others are the host's).
enum VT_ProxyFlags : uint32_t
{
    VT_PROXY_SINGLE = 0x01,           // a VT_Proxy; a compound lacks it
    VT_PROXY_GROUPED = 0x10,          // grouped in the broad-phase pass under way
    VT_PROXY_SKIP_KINEMATIC = 0x20,   // needs no test against kinematic bodies
    VT_PROXY_ON_LIST = 0x80,          // on the module's proxy list
};

// One suspension ray of a vehicle compound: the host fills start, direction
// and box, the library the hit.
struct VT_WheelRay
{
    float start[4];
    float direction[4];
    float boxMin[4];
    float boxMax[4];
    float hitPoint[4];
    float hitNormal[4];
    float bestFraction;
    VT_Proxy *hitProxy;
};

// A proxy whose owner has several shapes: its parts are single proxies
// linked by their next field. The leading fields are those of VT_Proxy, so
// both kinds share the proxy list and the sweep-and-prune link.
struct VT_CompoundProxy
{
    float mins[3];
    float maxs[3];
    uint32_t flags;
    VT_Proxy *next;
    VT_Proxy *groupLink;
    void *sapObject;
    uint32_t groupBits;
    VT_Proxy *parts;
    int partCount;
    void *wheelSet;
    VT_WheelRay *wheelRays;
    uint32_t callbackOwner;
    void *activationCallback;
    union
    {
        struct
        {
            VT_Proxy *queryNext[6];
            VT_CompoundProxy *cacheLeft;
            VT_CompoundProxy *cacheRight;
            int cacheBalance;
        } host;
        VT_PoolLinks poolLinks;
    };
};
static_assert(offsetof(VT_CompoundProxy, next) == offsetof(VT_Proxy, next), "compound and single proxies share next");
static_assert(offsetof(VT_CompoundProxy, sapObject) == offsetof(VT_Proxy, sapObject),
              "compound and single proxies share the sweep-and-prune link");
static_assert(offsetof(VT_CompoundProxy, groupBits) == offsetof(VT_Proxy, groupBits),
              "compound and single proxies share the group bits");

inline VT_Proxy *VT_AsProxy(VT_CompoundProxy *compound)
{
    return (VT_Proxy *)compound;
}

// A pair of proxies tested every step whatever the broad phase says (the
// host fills both proxies and chains its own pairs).
struct VT_ForcedPair
{
    VT_Proxy *proxyA;
    VT_Proxy *proxyB;
    VT_ForcedPair *chainNext;
    VT_PoolLinks poolLinks;
};

// The module: sizing, creation and its body proxies.
void VT_InitCollisionDesc(VT_CollisionDesc *desc);
void VT_GetCollisionMemoryRequirements(const VT_CollisionDesc *desc, VT_MemRequestList *list);
// 0, or -1 when the arena has no room for the module's records.
int VT_CreateCollision(const VT_CollisionDesc *desc, VT_Arena *arena);
void VT_DestroyCollision();

VT_Proxy *VT_CreateBodyProxy();
VT_CompoundProxy *VT_CreateCompoundBodyProxy();
void VT_DestroyBodyProxy(VT_Proxy *proxy);
void VT_FreeBodyProxyChain(VT_Proxy *first);
void VT_DestroyCompoundBodyProxy(VT_CompoundProxy *proxy);
void VT_AddToProxyList(VT_Proxy *proxy);
// The proxy's flags afterwards.
uint32_t VT_RemoveFromProxyList(VT_Proxy *proxy);
bool VT_ProxyNeedsTest(const VT_Proxy *proxy, const VT_Proxy *other);
VT_Proxy *VT_GetProxyList();
int VT_GetProxyCount();

// Candidates of one collision step, carved from the host's scratch block.
void VT_BeginCandidates(void *scratch, uint32_t size);
void VT_EndCandidates();
VT_CandidateBatches *VT_GetCandidateBatches();
// Whether candidates are being gathered (from VT_BeginCandidates to
// VT_EndCandidates with a scratch block).
bool VT_CandidateArenaOpen();
// Carves from the rest of the candidates' scratch block, without locks, for
// the host's records that live as long as the step (a compound's wheel
// rays); null when the block is full or no step gathers candidates.
void *VT_CandidateArenaAlloc(uint32_t size, uint32_t alignment);
// From the pair jobs: no cache; the batch lock serialises the appends.
void VT_AddCandidate(VT_Proxy *p, VT_Proxy *q);
// From the physics thread: a pair of two kinematic bodies is dropped, and
// a kinematic p changes places with q.
void VT_AddCandidateDirect(VT_Proxy *p, VT_Proxy *q, VT_GjkCache *cache);
// Every candidate without a cache gets its owners' entry of the store
// (none when the store is full).
void VT_GiveCandidatesCaches();

// Sweep-and-prune.
void VT_GetSapMemoryRequirements(const VT_CollisionDesc *desc, VT_MemRequestList *list);
// The structure's object, or null when the arena is full.
void *VT_SapAdd(VT_Proxy *proxy);
void VT_SapRemove(VT_Proxy *proxy);
void VT_SapUpdate();
void VT_SapReset(int maxOverlaps);
int VT_GetSapOverlapCount();

// Forced pairs (fields not reset).
VT_ForcedPair *VT_CreateForcedPair();
void VT_DestroyForcedPair(VT_ForcedPair *pair);
void VT_FreeForcedPairChain(VT_ForcedPair *first);
void VT_AddForcedPairCandidates();

// The GJK cache store: one cache per pair of owners, oriented to the order
// asked for. With VT_PAIR_CACHE_CREATE a missing entry is made (null when
// the store holds its limit or the arena is full); without it only found.
enum
{
    VT_PAIR_CACHE_CREATE = 0x01,
};
VT_GjkCache *VT_PairCacheGet(uint32_t ownerA, uint32_t ownerB, uint32_t flags);
// Drops every cache no step used since the last call and clears the used
// flag of the others; the host calls it once per frame.
void VT_AgePairCache();
int VT_GetPairCacheCount();

// One collision phase of a sub-step: broad phase, forced pairs,
// sweep-and-prune, caches, then the narrow phase. The scratch block holds
// the step's candidates and is free again when the call returns.
int VT_Collide(void *scratch, uint32_t size);
