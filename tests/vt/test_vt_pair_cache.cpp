// The GJK cache store: one entry per pair of owners in either order, ageing,
// its height-balanced tree and lookups from jobs running at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>

#include "tests/vt/vt_test_collision.h"

namespace
{
using vttest::VtCollisionTest;

struct OrientCase
{
    uint32_t flags;
    bool negated;
    bool swapped;
};

class VtPairCacheOrientTest : public VtCollisionTest, public ::testing::WithParamInterface<OrientCase>
{
};

// (a, b) and (b, a) find one entry; asking in the other order turns it as
// its flags say, and asking twice in one order turns it once.
TEST_P(VtPairCacheOrientTest, ReversedLookupFindsOneTurnedEntry)
{
    const OrientCase &tc = GetParam();
    VT_GjkCache *ab = VT_PairCacheGet(5, 9, VT_PAIR_CACHE_CREATE);
    ASSERT_NE(nullptr, ab);
    EXPECT_EQ(0u, ab->flags);
    EXPECT_EQ(5u, ab->tree.key[0]);
    EXPECT_EQ(9u, ab->tree.key[1]);
    const float dir[3] = {1.0f, -2.0f, 3.0f};
    for (int i = 0; i < 3; ++i)
        ab->direction[i] = dir[i];
    for (int p = 0; p < 4; ++p)
        for (int i = 0; i < 4; ++i)
        {
            ab->pointsA[p][i] = 10.0f * p + i;
            ab->pointsB[p][i] = 100.0f + 10.0f * p + i;
        }
    ab->pointCount = 3;
    ab->flags |= tc.flags;

    for (int round = 0; round < 2; ++round)
    {
        VT_GjkCache *ba = VT_PairCacheGet(9, 5, VT_PAIR_CACHE_CREATE);
        ASSERT_EQ(ab, ba);
        EXPECT_EQ(1, VT_GetPairCacheCount());
        EXPECT_EQ(tc.flags | VT_GJK_CACHE_REVERSED, ba->flags);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(tc.negated ? -dir[i] : dir[i], ba->direction[i]) << i;
        for (int p = 0; p < 4; ++p)
        {
            // Only the cached points change places.
            bool swapped = tc.swapped && p < 3;
            EXPECT_EQ(swapped ? 100.0f + 10.0f * p : 10.0f * p, ba->pointsA[p][0]) << p;
            EXPECT_EQ(swapped ? 10.0f * p + 3 : 100.0f + 10.0f * p + 3, ba->pointsB[p][3]) << p;
        }
    }
    VT_GjkCache *back = VT_PairCacheGet(5, 9, 0);
    ASSERT_EQ(ab, back);
    EXPECT_EQ(tc.flags, back->flags);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(dir[i], back->direction[i]);
    EXPECT_EQ(10.0f, back->pointsA[1][0]);
    EXPECT_EQ(110.0f, back->pointsB[1][0]);
}

std::string OrientCaseName(const ::testing::TestParamInfo<OrientCase> &param)
{
    static const char *const caseNames[] = {"Plain", "Direction", "Simplex", "Both"};
    return caseNames[param.index];
}

INSTANTIATE_TEST_SUITE_P(Flags, VtPairCacheOrientTest,
                         ::testing::Values(OrientCase{0, false, false}, OrientCase{VT_GJK_CACHE_DIRECTION, true, false},
                                           OrientCase{VT_GJK_CACHE_SIMPLEX, false, true},
                                           OrientCase{VT_GJK_CACHE_DIRECTION | VT_GJK_CACHE_SIMPLEX, true, true}),
                         OrientCaseName);

TEST_F(VtCollisionTest, PairCacheCreatedReversedLimitAndFindOnly)
{
    VT_CollisionDesc small = cdesc;
    small.maxGjkCaches = 3;
    Make(small);
    EXPECT_EQ(nullptr, VT_PairCacheGet(7, 3, 0));
    EXPECT_EQ(0, VT_GetPairCacheCount());
    VT_GjkCache *c = VT_PairCacheGet(7, 3, VT_PAIR_CACHE_CREATE);
    ASSERT_NE(nullptr, c);
    EXPECT_EQ(VT_GJK_CACHE_REVERSED, c->flags);
    EXPECT_EQ(3u, c->tree.key[0]);
    EXPECT_EQ(7u, c->tree.key[1]);
    EXPECT_EQ(0, c->pointCount);
    // One owner against itself is one key, in order.
    VT_GjkCache *self = VT_PairCacheGet(4, 4, VT_PAIR_CACHE_CREATE);
    ASSERT_NE(nullptr, self);
    EXPECT_EQ(0u, self->flags);
    ASSERT_NE(nullptr, VT_PairCacheGet(1, 2, VT_PAIR_CACHE_CREATE));
    EXPECT_EQ(nullptr, VT_PairCacheGet(1, 5, VT_PAIR_CACHE_CREATE));
    EXPECT_EQ(nullptr, VT_PairCacheGetShared(1, 5, &vt_collision->cacheLocks[VT_LOCK_GJK_CACHES], 1));
    EXPECT_EQ(c, VT_PairCacheGetShared(3, 7, &vt_collision->cacheLocks[VT_LOCK_GJK_CACHES], 0));
    EXPECT_EQ(0u, c->flags);
    EXPECT_EQ(3, VT_GetPairCacheCount());
}

// A cache used since the last ageing is kept with its flag cleared; one
// unused for a frame goes, and its record serves the next new pair.
TEST_F(VtCollisionTest, AgeingDropsCachesUnusedForAFrame)
{
    VT_GjkCache *used = VT_PairCacheGet(1, 2, VT_PAIR_CACHE_CREATE);
    VT_GjkCache *idle = VT_PairCacheGet(3, 4, VT_PAIR_CACHE_CREATE);
    ASSERT_TRUE(used && idle);
    used->flags |= VT_GJK_CACHE_USED | VT_GJK_CACHE_DIRECTION;
    VT_AgePairCache();
    EXPECT_EQ(1, VT_GetPairCacheCount());
    EXPECT_EQ(used, VT_PairCacheGet(1, 2, 0));
    EXPECT_EQ(VT_GJK_CACHE_DIRECTION, used->flags);
    EXPECT_EQ(nullptr, VT_PairCacheGet(3, 4, 0));
    EXPECT_EQ(nullptr, VT_PairCacheFind(vt_collision->gjkCacheRoot, idle->tree.key));

    VT_AgePairCache();
    EXPECT_EQ(0, VT_GetPairCacheCount());
    EXPECT_EQ(nullptr, vt_collision->gjkCacheRoot);
    VT_GjkCache *fresh = VT_PairCacheGet(8, 6, VT_PAIR_CACHE_CREATE);
    EXPECT_EQ(used, fresh);
    // No warm data carried over from the record's last pair.
    EXPECT_EQ(VT_GJK_CACHE_REVERSED, fresh->flags);
    EXPECT_EQ(0, fresh->pointCount);
}

// Checks the subtree: balances, heights, order; returns its height.
int CheckTree(const VT_TreeNode *node, const VT_TreeNode *low, const VT_TreeNode *high, int *count)
{
    if (!node)
        return 0;
    ++*count;
    auto less = [](const VT_TreeNode *a, const VT_TreeNode *b)
    { return a->key[0] != b->key[0] ? a->key[0] < b->key[0] : a->key[1] < b->key[1]; };
    if (low)
    {
        EXPECT_TRUE(less(low, node));
    }
    if (high)
    {
        EXPECT_TRUE(less(node, high));
    }
    int l = CheckTree(node->left, low, node, count);
    int r = CheckTree(node->right, node, high, count);
    EXPECT_EQ(r - l, node->balance);
    EXPECT_LE(std::abs(r - l), 1);
    return 1 + std::max(l, r);
}

// The largest height of a height-balanced tree of n nodes.
int MaxBalancedHeight(int n)
{
    // Fewest nodes of a balanced tree of height h: N(h) = N(h-1) + N(h-2) + 1.
    int a = 0, b = 1, h = 1;
    while (b <= n)
    {
        int c = a + b + 1;
        a = b;
        b = c;
        ++h;
    }
    return h - 1;
}

TEST(VtPairCacheTreeTest, RandomInsertsAndRemovesStayBalancedAndSorted)
{
    std::mt19937 rng(1234);
    const int n = 3000;
    std::vector<VT_GjkCache> caches(n);
    std::set<std::pair<uint32_t, uint32_t>> keys;
    // First words from a small range, so many keys differ only in the
    // second word.
    while ((int)keys.size() < n)
        keys.insert({rng() % 64, rng()});
    std::vector<std::pair<uint32_t, uint32_t>> order(keys.begin(), keys.end());
    std::shuffle(order.begin(), order.end(), rng);

    VT_TreeNode *root = nullptr;
    for (int i = 0; i < n; ++i)
    {
        uint32_t key[2] = {order[i].first, order[i].second};
        ASSERT_TRUE(VT_PairCacheInsert(&root, key, &caches[i]));
        if (i % 97 == 0 || i == n - 1)
        {
            int count = 0;
            int height = CheckTree(root, nullptr, nullptr, &count);
            ASSERT_EQ(i + 1, count);
            ASSERT_LE(height, MaxBalancedHeight(count));
        }
    }
    // A key that is there already is not inserted twice.
    VT_GjkCache extra;
    uint32_t dup[2] = {order[5].first, order[5].second};
    EXPECT_FALSE(VT_PairCacheInsert(&root, dup, &extra));
    for (int i = 0; i < n; ++i)
    {
        uint32_t key[2] = {order[i].first, order[i].second};
        ASSERT_EQ(&caches[i], VT_PairCacheFind(root, key)) << i;
    }

    std::vector<int> removal(n);
    for (int i = 0; i < n; ++i)
        removal[i] = i;
    std::shuffle(removal.begin(), removal.end(), rng);
    for (int r = 0; r < n; ++r)
    {
        int i = removal[r];
        uint32_t key[2] = {order[i].first, order[i].second};
        ASSERT_TRUE(VT_PairCacheRemove(&root, key));
        EXPECT_FALSE(VT_PairCacheRemove(&root, key));
        EXPECT_EQ(nullptr, VT_PairCacheFind(root, key));
        if (r % 89 == 0 || r > n - 40)
        {
            int count = 0;
            int height = CheckTree(root, nullptr, nullptr, &count);
            ASSERT_EQ(n - r - 1, count);
            ASSERT_LE(height, MaxBalancedHeight(count));
            // The ones left are still found.
            for (int k = r + 1; k < n; k += 37)
            {
                int j = removal[k];
                uint32_t left[2] = {order[j].first, order[j].second};
                ASSERT_EQ(&caches[j], VT_PairCacheFind(root, left));
            }
        }
    }
    EXPECT_EQ(nullptr, root);

    // Ascending keys, the rotations' worst order, stay logarithmic too.
    for (int i = 0; i < n; ++i)
    {
        uint32_t key[2] = {0, (uint32_t)i};
        ASSERT_TRUE(VT_PairCacheInsert(&root, key, &caches[i]));
    }
    int count = 0;
    EXPECT_LE(CheckTree(root, nullptr, nullptr, &count), MaxBalancedHeight(n));
    EXPECT_EQ(n, count);
}

// Eight jobs asking for the same keys at once, in both orders, make one
// entry per key and all get that entry.
TEST_F(VtCollisionTest, SharedLookupsFromEightThreadsMakeOneEntryPerKey)
{
    const int keys = 256;
    VT_RwSpinLock *lock = &vt_collision->cacheLocks[VT_LOCK_GJK_CACHES];
    for (int round = 0; round < 12; ++round)
    {
        std::vector<VT_GjkCache *> seen[8];
        std::atomic<int> ready{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t)
        {
            seen[t].resize(keys);
            threads.emplace_back(
                [&, t]
                {
                    ready.fetch_add(1);
                    while (ready.load() < 8)
                        ;
                    for (int k = 0; k < keys; ++k)
                    {
                        uint32_t a = 2 * (uint32_t)k + 1, b = 2 * (uint32_t)k + 2;
                        seen[t][k] = (t & 1) ? VT_PairCacheGetShared(b, a, lock, VT_PAIR_CACHE_CREATE)
                                             : VT_PairCacheGetShared(a, b, lock, VT_PAIR_CACHE_CREATE);
                    }
                });
        }
        for (std::thread &thread : threads)
            thread.join();
        ASSERT_EQ(keys, VT_GetPairCacheCount()) << "round " << round;
        int count = 0;
        CheckTree(vt_collision->gjkCacheRoot, nullptr, nullptr, &count);
        ASSERT_EQ(keys, count);
        for (int k = 0; k < keys; ++k)
        {
            ASSERT_NE(nullptr, seen[0][k]);
            for (int t = 1; t < 8; ++t)
                ASSERT_EQ(seen[0][k], seen[t][k]) << "round " << round << " key " << k;
        }
        // Nothing used them: the next ageing empties the store.
        VT_AgePairCache();
        ASSERT_EQ(0, VT_GetPairCacheCount());
    }
}

// Candidates without a cache get the store's entry in their order; one
// that brought its own keeps it; with the store full there is none.
TEST_F(VtCollisionTest, CandidatesGetTheStoresEntriesAfterwards)
{
    VT_CollisionDesc small = cdesc;
    small.maxGjkCaches = 1;
    Make(small);
    VT_Proxy *a = Box(0, 0, 0, 1, 1, 1, 50);
    VT_Proxy *b = Box(0, 0, 0, 1, 1, 1, 40);
    VT_Proxy *c = Box(0, 0, 0, 1, 1, 1, 60);
    VT_GjkCache own = {};
    VT_AddCandidateDirect(a, b, &own);
    VT_AddCandidate(a, b);
    VT_AddCandidate(a, c);
    VT_GiveCandidatesCaches();
    std::vector<VT_Candidate *> all = Candidates();
    ASSERT_EQ(3u, all.size());
    EXPECT_EQ(&own, all[0]->cache);
    ASSERT_NE(nullptr, all[1]->cache);
    EXPECT_EQ(VT_GJK_CACHE_REVERSED, all[1]->cache->flags);
    EXPECT_EQ(40u, all[1]->cache->tree.key[0]);
    EXPECT_EQ(nullptr, all[2]->cache);
}
}   // namespace
