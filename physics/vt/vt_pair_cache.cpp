// The store of GJK caches: one cache per pair of collision owners, kept in a
// height-balanced tree keyed by the two owners (smaller first), turned to
// whichever order a caller names the owners in, and dropped once a frame
// passes without a step using it.
#include "physics/vt/vt_collision_local.h"

namespace
{
VT_GjkCache *CacheOfNode(VT_TreeNode *node)
{
    return node ? (VT_GjkCache *)((char *)node - offsetof(VT_GjkCache, tree)) : nullptr;
}

void MakeKey(uint32_t ownerA, uint32_t ownerB, uint32_t key[2])
{
    key[0] = ownerA < ownerB ? ownerA : ownerB;
    key[1] = ownerA < ownerB ? ownerB : ownerA;
}

bool IsOriented(const VT_GjkCache *cache, bool reversed)
{
    return ((cache->flags & VT_GJK_CACHE_REVERSED) != 0) == reversed;
}

// A new entry (the caller holds the store exclusively): null at the limit
// or when the arena is full.
VT_GjkCache *CreateEntry(VT_Collision *c, const uint32_t key[2], bool reversed)
{
    if (c->gjkCachePool.liveCount >= c->gjkCacheLimit)
        return nullptr;
    VT_GjkCache *cache = (VT_GjkCache *)VT_PoolAlloc(&c->gjkCachePool, &vt_gjkCacheKind);
    if (!cache)
        return nullptr;
    cache->flags = reversed ? (uint32_t)VT_GJK_CACHE_REVERSED : 0u;
    VT_PairCacheInsert(&c->gjkCacheRoot, key, cache);
    return cache;
}
}   // namespace

VT_GjkCache *VT_PairCacheFind(VT_TreeNode *root, const uint32_t key[2])
{
    return CacheOfNode(VT_TreeFind(root, key));
}

bool VT_PairCacheInsert(VT_TreeNode **root, const uint32_t key[2], VT_GjkCache *cache)
{
    cache->tree.key[0] = key[0];
    cache->tree.key[1] = key[1];
    return VT_TreeInsert(root, &cache->tree);
}

bool VT_PairCacheRemove(VT_TreeNode **root, const uint32_t key[2])
{
    return VT_TreeRemove(root, key);
}

void VT_PairCacheOrient(VT_GjkCache *cache, bool reversed)
{
    if (IsOriented(cache, reversed))
        return;
    cache->flags ^= VT_GJK_CACHE_REVERSED;
    if (cache->flags & VT_GJK_CACHE_DIRECTION)
    {
        for (int i = 0; i < 3; ++i)
            cache->direction[i] = -cache->direction[i];
    }
    if (cache->flags & VT_GJK_CACHE_SIMPLEX)
    {
        int count = cache->pointCount;
        if (count > 4)
            count = 4;
        for (int p = 0; p < count; ++p)
        {
            for (int i = 0; i < 4; ++i)
            {
                float t = cache->pointsA[p][i];
                cache->pointsA[p][i] = cache->pointsB[p][i];
                cache->pointsB[p][i] = t;
            }
        }
    }
}

VT_GjkCache *VT_PairCacheGet(uint32_t ownerA, uint32_t ownerB, uint32_t flags)
{
    VT_Collision *c = vt_collision;
    if (!c)
        return nullptr;
    uint32_t key[2];
    MakeKey(ownerA, ownerB, key);
    bool reversed = ownerB < ownerA;
    if (VT_GjkCache *found = VT_PairCacheFind(c->gjkCacheRoot, key))
    {
        VT_PairCacheOrient(found, reversed);
        return found;
    }
    if (!(flags & VT_PAIR_CACHE_CREATE))
        return nullptr;
    return CreateEntry(c, key, reversed);
}

VT_GjkCache *VT_PairCacheGetShared(uint32_t ownerA, uint32_t ownerB, VT_RwSpinLock *lock, uint32_t flags)
{
    VT_Collision *c = vt_collision;
    if (!c)
        return nullptr;
    uint32_t key[2];
    MakeKey(ownerA, ownerB, key);
    bool reversed = ownerB < ownerA;

    // Readers only look: an entry already in the order asked for is used as
    // it is. Turning one changes it, so that waits for the write side.
    VT_RwLockRead(lock);
    VT_GjkCache *found = VT_PairCacheFind(c->gjkCacheRoot, key);
    bool ready = found && IsOriented(found, reversed);
    VT_RwUnlockRead(lock);
    if (ready)
        return found;
    if (!found && !(flags & VT_PAIR_CACHE_CREATE))
        return nullptr;

    // Another job may have made the entry between the two sides, so look
    // again before making one: two entries of one key would leave one of
    // them out of the tree and the pair's two users on different caches.
    VT_RwLockWrite(lock);
    found = VT_PairCacheFind(c->gjkCacheRoot, key);
    if (found)
        VT_PairCacheOrient(found, reversed);
    else if (flags & VT_PAIR_CACHE_CREATE)
        found = CreateEntry(c, key, reversed);
    VT_RwUnlockWrite(lock);
    return found;
}

void VT_AgePairCache()
{
    VT_Collision *c = vt_collision;
    if (!c)
        return;
    VT_GjkCache *next;
    for (VT_GjkCache *cache = (VT_GjkCache *)c->gjkCachePool.liveHead; cache; cache = next)
    {
        next = (VT_GjkCache *)cache->poolLinks.next;
        if (cache->flags & VT_GJK_CACHE_USED)
        {
            cache->flags &= ~VT_GJK_CACHE_USED;
            continue;
        }
        VT_PairCacheRemove(&c->gjkCacheRoot, cache->tree.key);
        VT_PoolFree(&c->gjkCachePool, &vt_gjkCacheKind, cache);
    }
}

int VT_GetPairCacheCount()
{
    return vt_collision ? vt_collision->gjkCachePool.liveCount : 0;
}
