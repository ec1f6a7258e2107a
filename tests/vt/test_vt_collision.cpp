// The collision module: its memory, the body proxies on the proxy list and
// the candidate pairs dealt into the batches.
#include <gtest/gtest.h>

#include <malloc.h>
#include <string.h>

#include <atomic>
#include <set>
#include <thread>

#include "tests/vt/vt_test_collision.h"

namespace
{
using vttest::VtCollisionTest;

// With the engine's counts every pool of the module reaches its count in
// the arena its requests size, and little is left over.
TEST_F(VtCollisionTest, EveryPoolReachesItsCountInTheSummedArena)
{
    // The world here holds no pools: the arena is the module's and the
    // world's record and frame arenas.
    bodies = 0;
    kinematicBodies = 0;
    Make(cdesc, 16384);
    ASSERT_EQ(9, collisionRequests);
    EXPECT_EQ(8u, requests.requests[0].alignment);
    EXPECT_EQ(2048u, requests.requests[1].count);
    EXPECT_EQ(16u, requests.requests[1].alignment);
    EXPECT_EQ(468u, requests.requests[2].count);
    EXPECT_EQ(36u, requests.requests[3].count);
    EXPECT_EQ(528u, requests.requests[4].count);
    EXPECT_EQ(4u, requests.requests[4].alignment);
    EXPECT_EQ(468u, requests.requests[6].count);
    EXPECT_EQ(2048u, requests.requests[7].count);
    EXPECT_EQ(2048u, requests.requests[8].count);

    for (uint32_t i = 0; i < cdesc.maxGjkCaches; ++i)
        ASSERT_NE(nullptr, VT_PairCacheGet(2 * i + 1, 2 * i + 2, VT_PAIR_CACHE_CREATE)) << i;
    EXPECT_EQ(nullptr, VT_PairCacheGet(1, 3, VT_PAIR_CACHE_CREATE));
    std::vector<VT_Proxy *> singles;
    for (uint32_t i = 0; i < cdesc.maxSingleProxies; ++i)
    {
        singles.push_back(VT_CreateBodyProxy());
        ASSERT_NE(nullptr, singles.back()) << i;
        VtCollisionTest::SetBox(singles.back(), 0, 0, 0, 1, 1, 1);
    }
    for (uint32_t i = 0; i < cdesc.maxCompoundProxies; ++i)
        ASSERT_NE(nullptr, VT_CreateCompoundBodyProxy()) << i;
    for (uint32_t i = 0; i < cdesc.maxForcedPairs; ++i)
        ASSERT_NE(nullptr, VT_CreateForcedPair()) << i;
    for (VT_Proxy *p : singles)
        ASSERT_NE(nullptr, VT_SapAdd(p));
    // All 468 boxes overlap: the overlaps (and their caches) reach the
    // limit and no more.
    VT_SapUpdate();
    EXPECT_EQ(2048, VT_GetSapOverlapCount());
    EXPECT_EQ(2048, vt_sap->cachePool.liveCount);
    EXPECT_EQ(2048u, VtCollisionTest::Candidates().size());
    for (VT_Candidate *c : VtCollisionTest::Candidates())
        ASSERT_NE(nullptr, c->cache);
    EXPECT_LT(arena.region.end - arena.region.current, 64);
    EXPECT_EQ(nullptr, VT_CreateBodyProxy());
}

TEST_F(VtCollisionTest, ProxiesJoinAndLeaveTheListOnce)
{
    VT_Proxy *a = VT_CreateBodyProxy();
    VT_Proxy *b = VT_CreateBodyProxy();
    VT_CompoundProxy *c = VT_CreateCompoundBodyProxy();
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(0x81u, a->flags);
    EXPECT_EQ(0u, c->flags & VT_PROXY_SINGLE);
    EXPECT_EQ(3, VT_GetProxyCount());
    EXPECT_EQ(VT_AsProxy(c), VT_GetProxyList());
    EXPECT_EQ(b, VT_AsProxy(c)->next);
    EXPECT_EQ(a, b->next);

    // Out of collision and back: the list and its count follow, and a
    // second removal or addition changes nothing.
    EXPECT_EQ(0x01u, VT_RemoveFromProxyList(b));
    EXPECT_EQ(0x01u, VT_RemoveFromProxyList(b));
    EXPECT_EQ(2, VT_GetProxyCount());
    EXPECT_EQ(a, VT_AsProxy(c)->next);
    VT_AddToProxyList(b);
    VT_AddToProxyList(b);
    EXPECT_EQ(3, VT_GetProxyCount());
    EXPECT_EQ(b, VT_GetProxyList());
    EXPECT_EQ(VT_AsProxy(c), b->next);

    // A compound taken out of collision is not counted off again when it
    // is destroyed.
    VT_RemoveFromProxyList(VT_AsProxy(c));
    EXPECT_EQ(2, VT_GetProxyCount());
    VT_DestroyCompoundBodyProxy(c);
    EXPECT_EQ(2, VT_GetProxyCount());
    EXPECT_EQ(a, b->next);
    VT_DestroyBodyProxy(a);
    EXPECT_EQ(1, VT_GetProxyCount());
    EXPECT_EQ(nullptr, b->next);
    VT_DestroyBodyProxy(b);
    EXPECT_EQ(0, VT_GetProxyCount());
    EXPECT_EQ(nullptr, VT_GetProxyList());

    // Recycled: the same record, on the list again, without the old
    // sweep-and-prune link.
    b->sapObject = (void *)0x1234;
    VT_Proxy *again = VT_CreateBodyProxy();
    EXPECT_EQ(b, again);
    EXPECT_EQ(nullptr, again->sapObject);
    EXPECT_EQ(1, VT_GetProxyCount());

    // A chain goes back to the pool without touching the list.
    VT_RemoveFromProxyList(again);
    VT_Proxy *x = VT_CreateBodyProxy();
    VT_RemoveFromProxyList(x);
    x->next = again;
    again->next = nullptr;
    VT_FreeBodyProxyChain(x);
    EXPECT_EQ(0, vt_collision->singleProxyPool.liveCount);
}

// A host allocator that hands back used memory, as a heap may.
void *UsedMemory(int size, int alignment, int)
{
    void *block = _aligned_malloc(size > 0 ? (size_t)size : 1, alignment > 0 ? (size_t)alignment : 1);
    if (block)
        memset(block, 0xA5, size > 0 ? (size_t)size : 1);
    return block;
}

void FreeUsedMemory(void *block)
{
    _aligned_free(block);
}

// Over such memory a new compound holds no parts and no wheels until its
// host gives it some: the sweep pairs it with an overlapping box and finds
// no part to test.
TEST_F(VtCollisionTest, ACompoundMadeInUsedMemoryHasNoPartsAndNoWheels)
{
    VT_Callbacks used = *VT_GetCallbacks();
    used.allocate = UsedMemory;
    used.free = FreeUsedMemory;
    VT_SetCallbacks(&used);
    Make(cdesc);

    VT_CompoundProxy *compound = VT_CreateCompoundBodyProxy();
    ASSERT_NE(nullptr, compound);
    EXPECT_EQ(nullptr, compound->parts);
    EXPECT_EQ(0, compound->partCount);
    EXPECT_EQ(nullptr, compound->wheelSet);
    EXPECT_EQ(nullptr, compound->wheelRays);

    SetCompoundBox(compound, 1, 1, 1, 3, 3, 3);
    VT_Proxy *box = Box(0, 0, 0, 2, 2, 2);
    ASSERT_NE(nullptr, VT_SapAdd(box));
    ASSERT_NE(nullptr, VT_SapAdd(VT_AsProxy(compound)));
    VT_SapUpdate();
    EXPECT_EQ(1, VT_GetSapOverlapCount());
    EXPECT_TRUE(vttest::StepCandidates().empty());
    VT_DestroyCompoundBodyProxy(compound);
}

TEST_F(VtCollisionTest, ProxyNeedsTestSkipsOnlyKinematicOthersOfFlaggedProxies)
{
    VT_KinematicBody *k = VT_CreateKinematicBody();
    ASSERT_NE(nullptr, k);
    k->body.flags |= VT_BODY_KINEMATIC;
    VT_Proxy *p = Box(0, 0, 0, 1, 1, 1);
    VT_Proxy *kinematic = Box(0, 0, 0, 1, 1, 1);
    kinematic->body = &k->body;
    VT_Proxy *world = Box(0, 0, 0, 1, 1, 1);
    world->body = VT_GetWorldBody();
    EXPECT_TRUE(VT_ProxyNeedsTest(p, kinematic));
    p->flags |= VT_PROXY_SKIP_KINEMATIC;
    EXPECT_FALSE(VT_ProxyNeedsTest(p, kinematic));
    EXPECT_TRUE(VT_ProxyNeedsTest(p, world));
}

// Candidates are dealt to the three buckets in turn; the direct path drops
// two kinematic bodies and puts a kinematic first proxy second.
TEST_F(VtCollisionTest, CandidatesAreDealtInTurnAndKinematicPairsOrdered)
{
    VT_KinematicBody *k = VT_CreateKinematicBody();
    ASSERT_NE(nullptr, k);
    k->body.flags |= VT_BODY_KINEMATIC;
    VT_Body *dynamic = MakeBodyForTest();
    VT_Proxy *kin1 = Box(0, 0, 0, 1, 1, 1);
    VT_Proxy *kin2 = Box(0, 0, 0, 1, 1, 1);
    VT_Proxy *dyn = Box(0, 0, 0, 1, 1, 1);
    kin1->body = &k->body;
    kin2->body = &k->body;
    dyn->body = dynamic;

    VT_CandidateBatches *batches = VT_GetCandidateBatches();
    ASSERT_NE(nullptr, batches);
    EXPECT_EQ(3, batches->bucketCount);
    for (int i = 0; i < 7; ++i)
        VT_AddCandidate(dyn, kin1);
    VT_AddCandidateDirect(kin1, kin2, nullptr);
    VT_AddCandidateDirect(kin1, dyn, nullptr);
    int counts[3] = {};
    for (int b = 0; b < 3; ++b)
        for (VT_Candidate *c = batches->buckets[b].head; c; c = c->next)
            ++counts[b];
    EXPECT_EQ(3, counts[0]);
    EXPECT_EQ(3, counts[1]);
    EXPECT_EQ(2, counts[2]);
    // The eighth candidate is the direct one, in bucket 1 after two others.
    VT_Candidate *last = batches->buckets[1].tail;
    EXPECT_EQ(dyn, last->proxyA);
    EXPECT_EQ(kin1, last->proxyB);
    EXPECT_EQ(nullptr, last->next);
    EXPECT_EQ(2, batches->nextBucket);

    // Outside a collision step, and once the scratch is used up, nothing
    // is recorded.
    VT_EndCandidates();
    VT_AddCandidate(dyn, kin1);
    VT_AddCandidateDirect(dyn, kin1, nullptr);
    EXPECT_EQ(nullptr, VT_GetCandidateBatches());
    alignas(4) char small[sizeof(VT_CandidateBatches) + 2 * sizeof(VT_Candidate) + 4];
    VT_BeginCandidates(small, sizeof(small));
    for (int i = 0; i < 10; ++i)
        VT_AddCandidateDirect(dyn, kin1, nullptr);
    EXPECT_EQ(2u, Candidates().size());
    VT_EndCandidates();
}

// Eight threads adding at once lose no candidate and break no bucket.
TEST_F(VtCollisionTest, ConcurrentCandidatesAreAllKept)
{
    const int perThread = 2000;
    std::atomic<int> go{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
    {
        threads.emplace_back(
            [&, t]
            {
                while (!go.load())
                    ;
                for (int i = 0; i < perThread; ++i)
                    VT_AddCandidate((VT_Proxy *)(uintptr_t)(0x10000 + t), (VT_Proxy *)(uintptr_t)(i + 1));
            });
    }
    go = 1;
    for (std::thread &thread : threads)
        thread.join();
    std::vector<VT_Candidate *> all = Candidates();
    ASSERT_EQ(8u * perThread, all.size());
    std::set<std::pair<uintptr_t, uintptr_t>> seen;
    for (VT_Candidate *c : all)
        seen.insert({(uintptr_t)c->proxyA, (uintptr_t)c->proxyB});
    EXPECT_EQ(8u * perThread, seen.size());
    VT_CandidateBatches *batches = VT_GetCandidateBatches();
    for (int b = 0; b < 3; ++b)
    {
        int n = 0;
        for (VT_Candidate *c = batches->buckets[b].head; c; c = c->next)
            ++n;
        EXPECT_NEAR(8 * perThread / 3, n, 1);
    }
}
}   // namespace
