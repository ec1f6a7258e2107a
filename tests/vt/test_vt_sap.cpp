// Sweep-and-prune and forced pairs: overlaps appear in the update they start
// in and give candidates at once, go when their boxes part, stay within
// their limit, and always match what the boxes say.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "tests/vt/vt_test_collision.h"

namespace
{
using vttest::VtCollisionTest;

class VtSapTest : public VtCollisionTest
{
protected:
    // Every tracked overlap as a pair of proxies, checking that each stands
    // in its right list.
    static std::set<std::pair<VT_Proxy *, VT_Proxy *>> Overlaps()
    {
        std::set<std::pair<VT_Proxy *, VT_Proxy *>> out;
        for (int list = 0; list < VT_SAP_OVERLAP_LISTS; ++list)
        {
            for (VT_SapOverlap *o = vt_sap->overlaps[list]; o; o = o->next)
            {
                bool singleA = (o->a->proxy->flags & VT_PROXY_SINGLE) != 0;
                bool singleB = (o->b->proxy->flags & VT_PROXY_SINGLE) != 0;
                EXPECT_EQ(list == VT_SAP_COMPOUND_COMPOUND ? false : true, singleA) << list;
                EXPECT_EQ(list == VT_SAP_SINGLE_SINGLE, singleB) << list;
                VT_Proxy *a = o->a->proxy, *b = o->b->proxy;
                EXPECT_TRUE(out.insert({std::min(a, b), std::max(a, b)}).second) << "an overlap twice";
            }
        }
        return out;
    }

    static bool Apart(const VT_Proxy *a, const VT_Proxy *b)
    {
        for (int i = 0; i < 3; ++i)
            if (!(a->mins[i] < b->maxs[i] && b->mins[i] < a->maxs[i]))
                return true;
        return false;
    }

    // The axis lists are sorted and every endpoint knows its place.
    static void CheckAxes(int objects)
    {
        for (int axis = 0; axis < 3; ++axis)
        {
            int n = 0;
            const VT_SapEndpoint *last = nullptr;
            for (const VT_SapEndpoint *e = vt_sap->axes[axis].head; e; e = e->next, ++n)
            {
                EXPECT_EQ(n, e->index);
                if (last)
                {
                    EXPECT_LE(last->value, e->value);
                }
                last = e;
            }
            EXPECT_EQ(last, vt_sap->axes[axis].tail);
            EXPECT_EQ(2 * objects, n);
        }
    }
};

TEST_F(VtSapTest, OverlapGivesCandidatesInItsFirstUpdateAndGoesWhenTheBoxesPart)
{
    VT_Proxy *a = Box(0, 0, 0, 2, 2, 2);
    VT_Proxy *b = Box(1, 1, 1, 3, 3, 3);
    VT_Proxy *distant = Box(10, 0, 0, 11, 1, 1);
    ASSERT_NE(nullptr, VT_SapAdd(a));
    ASSERT_NE(nullptr, VT_SapAdd(b));
    ASSERT_NE(nullptr, VT_SapAdd(distant));
    EXPECT_EQ(a->sapObject, VT_SapAdd(a));
    VT_SapUpdate();
    CheckAxes(3);
    EXPECT_EQ(1, VT_GetSapOverlapCount());
    std::vector<VT_Candidate *> first = Candidates();
    ASSERT_EQ(1u, first.size());
    EXPECT_EQ((std::set<VT_Proxy *>{a, b}), (std::set<VT_Proxy *>{first[0]->proxyA, first[0]->proxyB}));
    VT_GjkCache *cache = first[0]->cache;
    ASSERT_NE(nullptr, cache);
    EXPECT_EQ(1u, cache->tree.key[0]);
    EXPECT_EQ(2u, cache->tree.key[1]);
    EXPECT_EQ(0, VT_GetPairCacheCount());

    // Next step: the same overlap and its cache.
    NextStep();
    VT_SapUpdate();
    ASSERT_EQ(1u, Candidates().size());
    EXPECT_EQ(cache, Candidates()[0]->cache);

    // Parted along one axis only: gone in that update, its cache returned.
    SetBox(b, 1, 1, 2.5f, 3, 3, 4);
    NextStep();
    VT_SapUpdate();
    CheckAxes(3);
    EXPECT_EQ(0, VT_GetSapOverlapCount());
    EXPECT_EQ(0, vt_sap->cachePool.liveCount);
    EXPECT_TRUE(Candidates().empty());

    // Faces that only touch do not overlap; passing them does.
    SetBox(b, 1, 1, 2, 3, 3, 4);
    NextStep();
    VT_SapUpdate();
    EXPECT_EQ(0, VT_GetSapOverlapCount());
    SetBox(b, 1, 1, 1.5f, 3, 3, 4);
    NextStep();
    VT_SapUpdate();
    EXPECT_EQ(1, VT_GetSapOverlapCount());
    EXPECT_EQ(1u, Candidates().size());
}

// With the limit reached a new overlapping pair gives no candidates.
TEST_F(VtSapTest, OverlapLimitIsKept)
{
    VT_CollisionDesc small = cdesc;
    small.maxSapPairs = 2;
    Make(small);
    std::vector<VT_Proxy *> boxes;
    for (int i = 0; i < 3; ++i)
    {
        boxes.push_back(Box(0.1f * i, 0, 0, 2 + 0.1f * i, 2, 2));
        VT_SapAdd(boxes.back());
    }
    VT_SapUpdate();
    EXPECT_EQ(2, VT_GetSapOverlapCount());
    EXPECT_EQ(2u, Candidates().size());
    VT_Proxy *late = Box(1, 1, 1, 3, 3, 3);
    VT_SapAdd(late);
    NextStep();
    VT_SapUpdate();
    EXPECT_EQ(2, VT_GetSapOverlapCount());
    EXPECT_EQ(2u, Candidates().size());
    for (VT_Candidate *c : Candidates())
    {
        EXPECT_NE(late, c->proxyA);
        EXPECT_NE(late, c->proxyB);
    }
}

// Random boxes, singles and compounds, moving, added and removed over many
// updates: the tracked overlaps are exactly the pairs whose boxes overlap.
TEST_F(VtSapTest, OverlapsMatchTheBoxesThroughRandomMotion)
{
    std::mt19937 rng(99);
    std::uniform_real_distribution<float> pos(0.0f, 60.0f), size(0.5f, 12.0f), step(-4.0f, 4.0f);
    std::vector<VT_Proxy *> members;
    // A compound's one part covers its whole box.
    auto sync = [](VT_Proxy *p)
    {
        if (p->flags & VT_PROXY_SINGLE)
            return;
        VT_Proxy *part = ((VT_CompoundProxy *)p)->parts;
        SetBox(part, p->mins[0], p->mins[1], p->mins[2], p->maxs[0], p->maxs[1], p->maxs[2]);
    };
    auto place = [&](VT_Proxy *p)
    {
        for (int i = 0; i < 3; ++i)
        {
            p->mins[i] = pos(rng);
            p->maxs[i] = p->mins[i] + size(rng);
        }
        sync(p);
    };
    for (int i = 0; i < 40; ++i)
    {
        VT_Proxy *p;
        if (i % 4 == 3)
        {
            VT_Proxy *part = Box(0, 0, 0, 1, 1, 1);
            p = VT_AsProxy(Compound({part}));
        }
        else
        {
            p = Box(0, 0, 0, 1, 1, 1);
        }
        place(p);
        ASSERT_NE(nullptr, VT_SapAdd(p));
        members.push_back(p);
    }
    std::vector<VT_Proxy *> removed;
    for (int update = 0; update < 40; ++update)
    {
        for (VT_Proxy *p : members)
        {
            for (int i = 0; i < 3; ++i)
            {
                float d = step(rng);
                p->mins[i] += d;
                p->maxs[i] += d;
            }
            sync(p);
        }
        if (update % 5 == 2)
        {
            // One leaves and, later, comes back somewhere else.
            VT_Proxy *p = members[rng() % members.size()];
            VT_SapRemove(p);
            EXPECT_EQ(nullptr, p->sapObject);
            members.erase(std::find(members.begin(), members.end(), p));
            removed.push_back(p);
        }
        if (update % 5 == 4 && !removed.empty())
        {
            VT_Proxy *p = removed.back();
            removed.pop_back();
            place(p);
            ASSERT_NE(nullptr, VT_SapAdd(p));
            members.push_back(p);
        }
        NextStep();
        VT_SapUpdate();
        CheckAxes((int)members.size());
        std::set<std::pair<VT_Proxy *, VT_Proxy *>> expected;
        for (size_t i = 0; i < members.size(); ++i)
            for (size_t j = i + 1; j < members.size(); ++j)
                if (!Apart(members[i], members[j]))
                    expected.insert({std::min(members[i], members[j]), std::max(members[i], members[j])});
        ASSERT_EQ(expected, Overlaps()) << "update " << update;
        // Every overlap gives one candidate, also those behind an overlap
        // that ended in this update.
        ASSERT_EQ(expected.size(), Candidates().size()) << "update " << update;
        for (VT_Candidate *c : Candidates())
        {
            for (VT_Proxy *p : removed)
            {
                EXPECT_NE(p, c->proxyA);
                EXPECT_NE(p, c->proxyB);
            }
        }
    }
    EXPECT_EQ(VT_GetSapOverlapCount(), (int)Overlaps().size());
}

// A compound gives candidates for its parts that touch the other side.
TEST_F(VtSapTest, CompoundOverlapsOfferTheirTouchingParts)
{
    VT_Proxy *single = Box(0, 0, 0, 2, 2, 2);
    VT_Proxy *close = Box(1, 1, 1, 3, 3, 3);
    VT_Proxy *away = Box(3.5f, 1, 1, 5, 3, 3);
    VT_CompoundProxy *c1 = Compound({close, away});
    VT_Proxy *q1 = Box(4, 1, 1, 6, 3, 3);
    VT_Proxy *q2 = Box(-6, 1, 1, -5, 3, 3);
    VT_CompoundProxy *c2 = Compound({q1, q2});
    VT_SapAdd(single);
    VT_SapAdd(VT_AsProxy(c1));
    VT_SapAdd(VT_AsProxy(c2));
    VT_SapUpdate();
    // All three boxes overlap each other. Single and c1: only the close
    // part touches. Single and c2: no part does. c1 and c2: both parts of
    // c1 lie in c2's box, but only away touches a part (q1).
    EXPECT_EQ(3, VT_GetSapOverlapCount());
    std::set<std::set<VT_Proxy *>> pairs;
    for (VT_Candidate *c : Candidates())
        pairs.insert({c->proxyA, c->proxyB});
    EXPECT_EQ((std::set<std::set<VT_Proxy *>>{{single, close}, {away, q1}}), pairs);
    EXPECT_EQ(2u, Candidates().size());
    // The single proxy comes first against a part.
    for (VT_Candidate *c : Candidates())
    {
        if (c->proxyA == single || c->proxyB == single)
        {
            EXPECT_EQ(single, c->proxyA);
        }
    }
    for (VT_Candidate *c : Candidates())
        EXPECT_EQ(nullptr, c->cache);
}

TEST_F(VtSapTest, RemovalAndResetReturnOverlapsCachesAndLinks)
{
    VT_Proxy *a = Box(0, 0, 0, 2, 2, 2);
    VT_Proxy *b = Box(1, 1, 1, 3, 3, 3);
    VT_Proxy *c = Box(1, 0, 0, 2, 1.5f, 1.5f);
    VT_SapAdd(a);
    VT_SapAdd(b);
    VT_SapAdd(c);
    VT_SapUpdate();
    EXPECT_EQ(3, VT_GetSapOverlapCount());
    EXPECT_EQ(3, vt_sap->cachePool.liveCount);
    // b ends every axis list: its removal moves the tails, and a newcomer
    // added before the next update joins behind the new tails.
    VT_SapRemove(b);
    VT_SapRemove(b);
    EXPECT_EQ(1, VT_GetSapOverlapCount());
    EXPECT_EQ(1, vt_sap->cachePool.liveCount);
    EXPECT_EQ(2, vt_sap->objectPool.liveCount);
    VT_Proxy *d = Box(1.5f, 1.5f, 1.5f, 4, 4, 4);
    VT_SapAdd(d);
    NextStep();
    VT_SapUpdate();
    CheckAxes(3);
    EXPECT_EQ((std::set<std::pair<VT_Proxy *, VT_Proxy *>>{{std::min(a, c), std::max(a, c)},
                                                           {std::min(a, d), std::max(a, d)}}),
              Overlaps());
    EXPECT_EQ(2u, Candidates().size());

    VT_SapReset(cdesc.maxSapPairs);
    EXPECT_EQ(0, VT_GetSapOverlapCount());
    EXPECT_EQ(0, vt_sap->cachePool.liveCount);
    EXPECT_EQ(0, vt_sap->objectPool.liveCount);
    EXPECT_EQ(nullptr, a->sapObject);
    EXPECT_EQ(nullptr, d->sapObject);
    // Removing a proxy the reset dropped does nothing.
    VT_SapRemove(d);
    EXPECT_EQ(0, vt_sap->objectPool.liveCount);
}

// A body proxy destroyed while registered leaves the structure with it, so
// its recycled record does not inherit the old overlaps.
TEST_F(VtSapTest, DestroyedBodyProxiesLeaveTheStructure)
{
    VT_Proxy *host = Box(0, 0, 0, 2, 2, 2);
    VT_Proxy *body = VT_CreateBodyProxy();
    VT_CompoundProxy *compound = VT_CreateCompoundBodyProxy();
    ASSERT_TRUE(body && compound);
    SetBox(body, 1, 1, 1, 3, 3, 3);
    SetCompoundBox(compound, 1, 1, 1, 3, 3, 3);
    VT_SapAdd(host);
    VT_SapAdd(body);
    VT_SapAdd(VT_AsProxy(compound));
    VT_SapUpdate();
    EXPECT_EQ(3, VT_GetSapOverlapCount());
    VT_DestroyBodyProxy(body);
    VT_DestroyCompoundBodyProxy(compound);
    EXPECT_EQ(0, VT_GetSapOverlapCount());
    EXPECT_EQ(1, vt_sap->objectPool.liveCount);
    EXPECT_EQ(0, vt_sap->cachePool.liveCount);
    NextStep();
    VT_SapUpdate();
    CheckAxes(1);
    EXPECT_TRUE(Candidates().empty());
}

// Forced pairs give a candidate only when their boxes overlap (touching
// faces count) and go back to the pool as a chain.
TEST_F(VtCollisionTest, ForcedPairsGiveCandidatesOnlyWhenTheirBoxesOverlap)
{
    VT_Proxy *a = Box(0, 0, 0, 2, 2, 2);
    VT_Proxy *b = Box(1, 1, 1, 3, 3, 3);
    VT_Proxy *touching = Box(2, 0, 0, 4, 2, 2);
    VT_Proxy *distant = Box(0, 0, 5, 1, 1, 6);
    VT_ForcedPair *p1 = VT_CreateForcedPair();
    VT_ForcedPair *p2 = VT_CreateForcedPair();
    VT_ForcedPair *p3 = VT_CreateForcedPair();
    ASSERT_TRUE(p1 && p2 && p3);
    *p1 = {a, b, p2, p1->poolLinks};
    *p2 = {a, touching, p3, p2->poolLinks};
    *p3 = {b, distant, nullptr, p3->poolLinks};
    VT_AddForcedPairCandidates();
    std::set<std::pair<VT_Proxy *, VT_Proxy *>> pairs;
    for (VT_Candidate *c : Candidates())
    {
        pairs.insert({c->proxyA, c->proxyB});
        EXPECT_EQ(nullptr, c->cache);
    }
    EXPECT_EQ((std::set<std::pair<VT_Proxy *, VT_Proxy *>>{{a, b}, {a, touching}}), pairs);

    SetBox(distant, 0, 0, 3, 1, 1, 6);
    NextStep();
    VT_AddForcedPairCandidates();
    EXPECT_EQ(3u, Candidates().size());

    VT_FreeForcedPairChain(p1);
    EXPECT_EQ(0, vt_collision->forcedPairPool.liveCount);
    NextStep();
    VT_AddForcedPairCandidates();
    EXPECT_TRUE(Candidates().empty());
}
}   // namespace
