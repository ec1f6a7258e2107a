// Internals of the collision module shared by its files (and its tests): the
// module record, the sweep-and-prune records, the cache store's tree and the
// sort both broad phases use.
#pragma once

#include "physics/vt/vt_local.h"

enum
{
    VT_PAIR_RESPONSE_COUNT = 630,
    VT_CANDIDATE_BUCKETS = 3,
};

// The candidate arena of a collision step: the host's scratch block, carved
// without locks.
struct VT_CandidateArena
{
    VT_BumpRegion region;
    char *mark;
};

// Candidates held back from the batches (a group's, while its pair job runs).
struct VT_CandidateList
{
    VT_Candidate *head;
    VT_Candidate *tail;
};

// From the calling thread, candidates of VT_AddCandidate go to the list
// (null: straight to the batches again).
void VT_CollectCandidates(VT_CandidateList *list);
// Deals the list's candidates into the batches in its order and empties it.
void VT_DealCandidates(VT_CandidateList *list);

struct VT_Collision
{
    VT_SpinLock callbackLock;   // serialises the host's activation callbacks
    VT_Collision *self;
    VT_SpinLock batchLock;   // serialises appends to the candidate batches
    VT_RwSpinLock cacheLocks[VT_CACHE_LOCK_COUNT];
    VT_Pool gjkCachePool;
    VT_TreeNode *gjkCacheRoot;
    int gjkCacheLimit;
    VT_Pool singleProxyPool;
    VT_Pool compoundProxyPool;
    VT_Pool forcedPairPool;
    VT_Proxy *hostProxyCache;   // the host's caches of one broad-phase pass
    VT_CompoundProxy *hostCompoundCache;
    broad_phase_terrain_query_callback *queryObject;
    VT_Proxy *proxyListHead;
    int proxyCount;
    VT_CandidateBatches *batches;   // null outside a collision step
    VT_CandidateArena candidateArena;
    VT_PairResponse pairResponse[VT_PAIR_RESPONSE_COUNT];
    uint8_t inBroadPhase;
    VT_Proxy *proxyCursor;
    VT_JobRecord narrowPhaseJob;
};

struct VT_SapObject;

// An endpoint of an object's interval on one axis. index is its place in
// the axis's sorted order, kept up to date while the sort moves it.
struct VT_SapEndpoint
{
    VT_SapObject *owner;
    int isMax;
    float value;
    int index;
    VT_SapEndpoint *next;
};
static_assert(sizeof(VT_SapEndpoint) == 20, "VT_SapEndpoint layout");

struct VT_SapObject
{
    VT_Proxy *proxy;
    VT_SapEndpoint ends[6];   // x min, x max, y min, y max, z min, z max
    VT_PoolLinks poolLinks;
};

struct VT_SapOverlap
{
    VT_SapObject *a;   // the single one in the single-compound list
    VT_SapObject *b;
    VT_SapOverlap *next;
    VT_GjkCache *cache;
    VT_PoolLinks poolLinks;
};

enum VT_SapOverlapList
{
    VT_SAP_SINGLE_SINGLE,
    VT_SAP_SINGLE_COMPOUND,
    VT_SAP_COMPOUND_COMPOUND,
    VT_SAP_OVERLAP_LISTS,
};

struct VT_SapAxis
{
    VT_SapEndpoint *head;
    VT_SapEndpoint *tail;
};

struct VT_SweepAndPrune
{
    VT_Pool objectPool;
    VT_SapAxis axes[3];
    VT_Pool cachePool;   // one GJK cache per single-single overlap, outside the store
    VT_Pool overlapPool;
    int maxOverlaps;
    VT_SapOverlap *overlaps[VT_SAP_OVERLAP_LISTS];
};

// The library-wide module and structure (null before creation).
extern VT_Collision *vt_collision;
extern VT_SweepAndPrune *vt_sap;

extern const VT_PoolKind vt_gjkCacheKind;
extern const VT_PoolKind vt_forcedPairKind;

// Created with the module.
bool VT_CreateSweepAndPrune(const VT_CollisionDesc *desc, VT_Arena *arena);
void VT_SapClear();
// Whether two objects overlap on all three axes by their endpoints' places.
bool VT_SapObjectsOverlap(const VT_SapObject *a, const VT_SapObject *b);

// Inclusive on all six faces.
inline bool VT_BoxesOverlap(const VT_Proxy *a, const VT_Proxy *b)
{
    for (int i = 0; i < 3; ++i)
    {
        if (a->mins[i] > b->maxs[i] || b->mins[i] > a->maxs[i])
            return false;
    }
    return true;
}

// The cache store's tree (height-balanced, keyed by the two owners).
VT_GjkCache *VT_PairCacheFind(VT_TreeNode *root, const uint32_t key[2]);
bool VT_PairCacheInsert(VT_TreeNode **root, const uint32_t key[2], VT_GjkCache *cache);
bool VT_PairCacheRemove(VT_TreeNode **root, const uint32_t key[2]);
// The store for jobs running at once: looked up under the read side of the
// lock, created under its write side.
VT_GjkCache *VT_PairCacheGetShared(uint32_t ownerA, uint32_t ownerB, VT_RwSpinLock *lock, uint32_t flags);
// Turns a cache to the order asked for (reversed: the owners come in the
// reverse of the key's order).
void VT_PairCacheOrient(VT_GjkCache *cache, bool reversed);

// Stable merge-insertion sort: both halves sorted, then the second half's
// elements inserted into the first from the seam, one place at a time;
// moved(e, f) is told of every move of e one place left past f. An element
// moves only past a strictly greater one (less(e, f)).
template <typename T, typename Less, typename Moved> void VT_MergeInsertionSort(T *items, int n, Less less, Moved moved)
{
    if (n < 2)
        return;
    if (n == 2)
    {
        if (less(items[1], items[0]))
        {
            moved(items[1], items[0]);
            T t = items[0];
            items[0] = items[1];
            items[1] = t;
        }
        return;
    }
    int half = n / 2;
    VT_MergeInsertionSort(items, half, less, moved);
    VT_MergeInsertionSort(items + half, n - half, less, moved);
    for (int i = half; i < n; ++i)
    {
        // The front is sorted up to i and the rest is too: once the next
        // element stands, everything does.
        if (!less(items[i], items[i - 1]))
            break;
        for (int j = i; j > 0 && less(items[j], items[j - 1]); --j)
        {
            moved(items[j], items[j - 1]);
            T t = items[j - 1];
            items[j - 1] = items[j];
            items[j] = t;
        }
    }
}
