// The broad phase and the collision step against a test host: jobs follow
// the proxies and the workers, grouping, the sort axis, activation
// callbacks (once per proxy, a second pass over what they add), sweeps of
// fast compounds, the order and caches of the step's candidates, and a box
// dropped on the host's floor through the whole world step.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "tests/vt/vt_test_host.h"
#include "tests/vt/vt_test_jobs.h"

namespace
{
using vttest::CountingCallback;

// What the narrow phase is about to receive, captured when its zone begins.
std::vector<VT_Candidate> g_handedOn;
std::atomic<int> g_boundsJobs, g_pairJobs;

void CaptureCandidates(int zone)
{
    if (zone != 19)
        return;
    g_handedOn.clear();
    for (VT_Candidate *c : vttest::StepCandidates())
        g_handedOn.push_back(*c);
}

// Counts the broad phase's jobs by their module's name, then runs them.
void CountingCallbackJob(void *record)
{
    const VT_JobRecord *job = (const VT_JobRecord *)record;
    if (job->module.name && !strcmp(job->module.name, "bp_env_jq_module1"))
        ++g_boundsJobs;
    if (job->module.name && !strcmp(job->module.name, "bp_env_jq_module2"))
        ++g_pairJobs;
    vttest::RunJobRecord(record);
}

class BroadPhaseTest : public vttest::HostTest
{
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        VT_ProfileCallbacks hooks = {CaptureCandidates, nullptr, nullptr};
        VT_SetProfileCallbacks(&hooks);
        g_handedOn.clear();
        g_boundsJobs = g_pairJobs = 0;
        vttest::JobRunner::Get().SetHandler(CountingCallbackJob);
    }

    void TearDown() override
    {
        SetWorkers(0);
        vttest::JobRunner::Get().SetHandler(nullptr);
        VT_ProfileCallbacks none = {};
        VT_SetProfileCallbacks(&none);
        HostTest::TearDown();
    }

    static void SetWorkers(int n) { vttest::JobRunner::Get().SetWorkers(n); }

    // As a sub-step does: frame arena A starts empty (the narrow phase
    // takes all that is left of it).
    void Collide()
    {
        VT_FrameArena *a = &VT_GetWorld()->frameArenaA;
        a->current = a->start;
        g_boundsJobs = g_pairJobs = 0;
        ASSERT_EQ(0, VT_Collide(Scratch(), kScratchBytes));
    }

    bool HandedOn(const VT_Proxy *a, const VT_Proxy *b) const
    {
        for (const VT_Candidate &c : g_handedOn)
            if ((c.proxyA == a && c.proxyB == b) || (c.proxyA == b && c.proxyB == a))
                return true;
        return false;
    }
};

TEST_F(BroadPhaseTest, JobsFollowTheProxiesAndTheWorkersUpToThree)
{
    host->AddFloor();
    struct Case
    {
        int workers;
        int bodies;   // 300 apart: one group each
        int jobs;
    } cases[] = {{0, 1, 1}, {4, 1, 1}, {0, 3, 1}, {1, 3, 2}, {2, 3, 3}, {8, 3, 3}, {8, 5, 3}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.workers << " workers, " << c.bodies << " bodies");
        SetWorkers(c.workers);
        std::vector<VT_Proxy *> made;
        for (int i = 0; i < c.bodies; ++i)
            made.push_back(BodyBox(MakeBody(300.0f * i, 0.0f, 8.0f), 8.0f));
        host->queries = 0;
        Collide();
        EXPECT_EQ(c.jobs, g_boundsJobs.load());
        EXPECT_EQ(c.jobs, g_pairJobs.load());
        EXPECT_EQ(c.jobs, vt_broadPhaseStats.boundsJobs);
        EXPECT_EQ(c.jobs, vt_broadPhaseStats.pairJobs);
        EXPECT_EQ(c.bodies, vt_broadPhaseStats.groups);
        EXPECT_EQ(c.bodies, host->queries.load());
        // Every body on the floor is handed on, whichever job took it.
        EXPECT_EQ((size_t)c.bodies, g_handedOn.size());
        for (VT_Proxy *p : made)
        {
            VT_Body *body = p->body;
            VT_DestroyBodyProxy(p);
            VT_DestroyBody(body);
        }
    }
}

TEST_F(BroadPhaseTest, BodiesWithin170UnitsShareAGroupAndOneQuery)
{
    host->AddFloor();
    struct Case
    {
        float apart;
        int groups;
    } cases[] = {{100.0f, 1}, {150.0f, 1}, {160.0f, 2}, {200.0f, 2}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.apart);
        VT_Proxy *a = BodyBox(MakeBody(0.0f, 0.0f, 8.0f), 8.0f);
        VT_Proxy *b = BodyBox(MakeBody(c.apart, 0.0f, 8.0f), 8.0f);
        host->queries = 0;
        Collide();
        // 16-unit boxes widened by 0.51: the union of two 150 apart is
        // 167.02 across, of two 160 apart 177.02.
        EXPECT_EQ(c.groups, vt_broadPhaseStats.groups);
        EXPECT_EQ(c.groups, host->queries.load());
        EXPECT_EQ(0, vt_broadPhaseStats.sortAxis);
        EXPECT_TRUE(HandedOn(a, &host->statics[0].proxy));
        EXPECT_TRUE(HandedOn(b, &host->statics[0].proxy));
        VT_DestroyBodyProxy(a);
        VT_DestroyBodyProxy(b);
    }
}

TEST_F(BroadPhaseTest, AProxyMeetsOnlyWhatSharesItsGroupBits)
{
    VT_Proxy *floor = host->AddFloor();
    VT_Proxy *slab = host->AddBox(0.0f, 0.0f, -1.0f, 100.0f, 100.0f, 1.0f, VT_GROUP_ENTITIES);
    // One group, one query for both bits; each body meets its own kind.
    VT_Proxy *world = BodyBox(MakeBody(0.0f, 0.0f, 8.0f), 8.0f, VT_GROUP_WORLD);
    VT_Proxy *entity = BodyBox(MakeBody(20.0f, 0.0f, 8.0f), 8.0f, VT_GROUP_ENTITIES);
    Collide();
    EXPECT_EQ(1, host->queries.load());
    EXPECT_EQ(VT_GROUP_WORLD | VT_GROUP_ENTITIES, host->queriedBits.load());
    EXPECT_TRUE(HandedOn(world, floor));
    EXPECT_FALSE(HandedOn(world, slab));
    EXPECT_TRUE(HandedOn(entity, slab));
    EXPECT_FALSE(HandedOn(entity, floor));
    EXPECT_EQ(2u, g_handedOn.size());
}

TEST_F(BroadPhaseTest, TheSortAxisIsTheAxisOfTheLargestExtent)
{
    struct Case
    {
        float x, y, z;
        int axis;
    } cases[] = {
        {3, 2, 1, 0}, {3, 3, 1, 0}, {3, 1, 3, 0}, {3, 3, 3, 0},   // x wins its ties
        {1, 3, 2, 1}, {1, 3, 3, 1},                               // y beats an equal z
        {1, 2, 3, 2}, {2, 1, 3, 2}, {2, 2, 3, 2}, {0, 0, 0, 0},
    };
    for (const Case &c : cases)
    {
        float e[3] = {c.x, c.y, c.z};
        EXPECT_EQ(c.axis, VT_SortAxis(e)) << c.x << " " << c.y << " " << c.z;
    }
    // The pass sorts by the min on that axis and relinks the list in order.
    host->AddFloor();
    for (float y : {40.0f, -20.0f, 300.0f, 10.0f})
        BodyBox(MakeBody(0.0f, y, 8.0f), 8.0f);
    Collide();
    EXPECT_EQ(1, vt_broadPhaseStats.sortAxis);
    float last = -1e30f;
    int n = 0;
    for (VT_Proxy *p = VT_GetProxyList(); p; p = p->next, ++n)
    {
        EXPECT_LE(last, p->mins[1]);
        last = p->mins[1];
    }
    EXPECT_EQ(4, n);
}

TEST_F(BroadPhaseTest, AProxyAddedByACallbackGetsASecondPassAlone)
{
    host->AddFloor();
    CountingCallback callback;
    VT_Proxy *trigger = host->AddBox(0.0f, 0.0f, 20.0f, 4.0f, 4.0f, 4.0f);
    host->SetCallback(trigger, &callback, 77);
    VT_Body *body = MakeBody(0.0f, 0.0f, 8.0f);
    VT_Proxy *toucher = BodyBox(body, 8.0f);
    VT_Proxy *added = nullptr;
    callback.onCall = [&] { added = BodyBox(MakeBody(0.0f, 0.0f, 40.0f), 8.0f); };
    Collide();
    EXPECT_EQ(1, callback.calls.load());
    EXPECT_EQ(77u, callback.lastOwner);
    EXPECT_EQ(body, callback.lastBody);
    ASSERT_NE(nullptr, added);
    EXPECT_EQ(2, vt_broadPhaseStats.passes);
    EXPECT_EQ(1, vt_broadPhaseStats.lastPassProxies);
    EXPECT_EQ(2, vt_broadPhaseStats.proxies);
    EXPECT_EQ(0x400u | 0x204u, trigger->flags);
    // A callback proxy is never a candidate; the floor is, for the first.
    EXPECT_FALSE(HandedOn(toucher, trigger));
    EXPECT_TRUE(HandedOn(toucher, &host->statics[0].proxy));
    // The list holds both, the new one first.
    EXPECT_EQ(2, VT_GetProxyCount());
    EXPECT_EQ(added, VT_GetProxyList());
    EXPECT_EQ(toucher, VT_GetProxyList()->next);
    EXPECT_EQ(nullptr, toucher->next);

    // The next step: the callback ran for this proxy already (the host's
    // flag stays), and nothing is added.
    Collide();
    EXPECT_EQ(1, callback.calls.load());
    EXPECT_EQ(1, vt_broadPhaseStats.passes);
}

TEST_F(BroadPhaseTest, TwoPartsOverOneCallbackProxyCallItOnce)
{
    host->AddFloor();
    CountingCallback single, compound;
    VT_Proxy *trigger = host->AddBox(0.0f, 0.0f, 17.0f, 20.0f, 20.0f, 1.0f);
    host->SetCallback(trigger, &single, 5);
    VT_Proxy *left = host->AddBox(-4.0f, 60.0f, 17.0f, 4.0f, 4.0f, 1.0f);
    VT_Proxy *right = host->AddBox(4.0f, 60.0f, 17.0f, 4.0f, 4.0f, 1.0f);
    host->AddCallbackCompound({left, right}, &compound, 6);
    // Two parts side by side resting on top of each trigger.
    BodyCompound(MakeBody(0.0f, 0.0f, 26.0f), {{{-5.0f, 0.0f, 0.0f}}, {{5.0f, 0.0f, 0.0f}}}, 8.0f);
    BodyCompound(MakeBody(0.0f, 60.0f, 26.0f), {{{-5.0f, 0.0f, 0.0f}}, {{5.0f, 0.0f, 0.0f}}}, 8.0f);
    for (int workers : {0, 2})
    {
        SetWorkers(workers);
        host->NewStep();
        single.calls = compound.calls = 0;
        Collide();
        EXPECT_EQ(1, single.calls.load()) << workers;
        EXPECT_EQ(1, compound.calls.load()) << workers;
        EXPECT_EQ(6u, compound.lastOwner);
    }
}

TEST_F(BroadPhaseTest, AFastCompoundStopsAtItsFirstContact)
{
    host->AddFloor();
    VT_Body *body = MakeBody(0.0f, 0.0f, 60.0f);
    VT_CompoundProxy *fast = BodyCompound(body, {{{0.0f, 0.0f, 0.0f}}}, 8.0f);
    fast->flags |= 0x40;
    body->displacement[2] = -100.0f;
    Collide();
    // The bottom, 52 above the floor, travels 52 less the contact distance.
    float moved = 60.0f - body->transform[3][2];
    EXPECT_GT(moved, 50.5f);
    EXPECT_LT(moved, 52.0f);
    EXPECT_NEAR(-(100.0f - moved), body->displacement[2], 1e-3f);
    EXPECT_EQ(0u, fast->flags & 0x40);
    // The part's box covers what is left of the motion (and the floor).
    VT_Proxy *part = fast->parts;
    EXPECT_NEAR(body->transform[3][2], part->worldTransform[3][2], 1e-5f);
    EXPECT_NEAR(body->transform[3][2] - 8.0f + body->displacement[2] - 0.51f, part->mins[2], 1e-3f);
    EXPECT_NEAR(body->transform[3][2] + 8.0f + 0.51f, part->maxs[2], 1e-3f);
    EXPECT_TRUE(HandedOn(part, &host->statics[0].proxy));

    // Without the flag the body keeps its motion.
    VT_Body *slow = MakeBody(100.0f, 0.0f, 60.0f);
    BodyCompound(slow, {{{0.0f, 0.0f, 0.0f}}}, 8.0f);
    slow->displacement[2] = -100.0f;
    Collide();
    EXPECT_EQ(60.0f, slow->transform[3][2]);
    EXPECT_EQ(-100.0f, slow->displacement[2]);
}

TEST_F(BroadPhaseTest, AFastCompoundStopsWhereAnyOfItsPartsTouches)
{
    host->AddFloor();
    VT_Proxy *ledge = host->AddBox(-20.0f, 0.0f, 20.0f, 10.0f, 10.0f, 20.0f);   // its top at 40
    VT_Body *body = MakeBody(0.0f, 0.0f, 60.0f);
    // The part over the ledge is 12 above it, the other 52 above the floor;
    // either order of the parts stops the body at the ledge.
    for (float side : {-20.0f, 20.0f})
    {
        SCOPED_TRACE(side);
        Identity(body->transform, 0.0f, 0.0f, 60.0f);
        VT_CompoundProxy *fast = BodyCompound(body, {{{side, 0.0f, 0.0f}}, {{-side, 0.0f, 0.0f}}}, 8.0f);
        fast->flags |= 0x40;
        body->displacement[2] = -100.0f;
        Collide();
        float moved = 60.0f - body->transform[3][2];
        EXPECT_GT(moved, 11.0f);
        EXPECT_LT(moved, 12.0f);
        // Both parts are where the body is now.
        for (VT_Proxy *part = fast->parts; part; part = part->next)
            EXPECT_NEAR(body->transform[3][2], part->worldTransform[3][2], 1e-5f);
        EXPECT_TRUE(HandedOn(fast->parts->next, ledge) || HandedOn(fast->parts, ledge));
        VT_DestroyCompoundBodyProxy(fast);
    }
}

TEST_F(BroadPhaseTest, WheelRaysHitNothingAndLeaveTheWheelsWithoutContact)
{
    host->AddFloor();
    VT_Body *car = MakeBody(0.0f, 0.0f, 30.0f);
    VT_Body *distant = MakeBody(3000.0f, 0.0f, 3000.0f);
    VT_WheelConstraint *wheels[2] = {VT_CreateWheelConstraint(car, nullptr, 0),
                                     VT_CreateWheelConstraint(distant, nullptr, 0)};
    ASSERT_TRUE(wheels[0] && wheels[1]);
    const float anchor[3] = {0.0f, 0.0f, -8.0f}, axis[3] = {0.0f, 0.0f, -1.0f}, axle[3] = {0.0f, 1.0f, 0.0f};
    const float p[8] = {24.0f};
    VT_WheelConstraint **sets[2] = {&wheels[0], &wheels[1]};
    VT_WheelSet wheelSets[2];
    for (int i = 0; i < 2; ++i)
    {
        VT_WheelSetup(wheels[i], anchor, axis, axle, p);
        const float point[3] = {1.0f, 2.0f, 3.0f}, up[3] = {0.0f, 0.0f, 1.0f};
        VT_WheelSetContact(wheels[i], VT_GetWorldBody(), point, up);
        wheelSets[i] = VT_WheelSet{sets[i], 1};
        VT_CompoundProxy *vehicle = BodyCompound(i == 0 ? car : distant, {{{0.0f, 0.0f, 0.0f}}}, 8.0f);
        vehicle->wheelSet = &wheelSets[i];
    }
    Collide();
    // The ray reaches the floor, which the shapes do not report hits on;
    // the far vehicle has nothing near, and keeps no old contact either.
    for (VT_WheelConstraint *w : wheels)
    {
        EXPECT_EQ(0u, w->flags & 1u);
        EXPECT_EQ(nullptr, w->header.bodyB);
    }
    VT_CompoundProxy *nearby = (VT_CompoundProxy *)VT_GetProxyList();
    ASSERT_NE(nullptr, nearby->wheelRays);
    EXPECT_EQ(nullptr, nearby->wheelRays[0].hitProxy);
    EXPECT_EQ(1.0f, nearby->wheelRays[0].bestFraction);
}

TEST_F(BroadPhaseTest, CandidatesComeInTheOrderOfTheirSourcesAndKeepTheirCaches)
{
    host->AddFloor();
    VT_Proxy *dropped = BodyBox(MakeBody(0.0f, 0.0f, 8.0f), 8.0f);
    VT_Proxy *a = BodyBox(MakeBody(500.0f, 0.0f, 100.0f), 8.0f);
    VT_Proxy *b = BodyBox(MakeBody(510.0f, 0.0f, 100.0f), 8.0f);
    VT_Proxy *c = BodyBox(MakeBody(-500.0f, 0.0f, 100.0f), 8.0f);
    VT_Proxy *d = BodyBox(MakeBody(-510.0f, 0.0f, 100.0f), 8.0f);
    VT_ForcedPair *pair = VT_CreateForcedPair();
    pair->proxyA = a;
    pair->proxyB = b;
    pair->chainNext = nullptr;
    ASSERT_NE(nullptr, VT_SapAdd(c));
    ASSERT_NE(nullptr, VT_SapAdd(d));
    Collide();
    ASSERT_EQ(3u, g_handedOn.size());
    // Dealt in turn: the broad phase's first, then the forced pair's, then
    // the sweep's.
    EXPECT_EQ(dropped, g_handedOn[0].proxyA);
    EXPECT_EQ(&host->statics[0].proxy, g_handedOn[0].proxyB);
    EXPECT_EQ(a, g_handedOn[1].proxyA);
    EXPECT_EQ(b, g_handedOn[1].proxyB);
    EXPECT_TRUE((g_handedOn[2].proxyA == c && g_handedOn[2].proxyB == d) ||
                (g_handedOn[2].proxyA == d && g_handedOn[2].proxyB == c));
    // The sweep's own cache stays; the others get the store's entry.
    ASSERT_NE(nullptr, g_handedOn[2].cache);
    const uint32_t sweepKey[2] = {std::min(c->owner, d->owner), std::max(c->owner, d->owner)};
    EXPECT_EQ(nullptr, VT_PairCacheFind(vt_collision->gjkCacheRoot, sweepKey));
    EXPECT_EQ(g_handedOn[1].cache, VT_PairCacheGet(a->owner, b->owner, 0));
    EXPECT_NE(nullptr, g_handedOn[1].cache);
    EXPECT_EQ(g_handedOn[0].cache, VT_PairCacheGet(dropped->owner, host->statics[0].proxy.owner, 0));
    EXPECT_NE(nullptr, g_handedOn[0].cache);
    EXPECT_FALSE(VT_InCollision());
    EXPECT_EQ(nullptr, VT_GetCandidateBatches());
}

// The test host's answers, with the query of the group left of x = 0 held
// until the group right of it has been asked (and a little longer, for its
// candidates to be made): the pair jobs then finish in the other order.
struct RightGroupFirst : broad_phase_terrain_query_callback
{
    vttest::TestHost *host = nullptr;
    bool hold = false;
    std::atomic<bool> rightAsked{false};

    void query(const float *mins, const float *maxs, uint32_t groupBits, VT_QueryResult *result) override
    {
        if (hold && maxs[0] < 0.0f)
        {
            auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (!rightAsked && std::chrono::steady_clock::now() < until)
                std::this_thread::yield();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        host->query(mins, maxs, groupBits, result);
        if (mins[0] > 0.0f)
            rightAsked = true;
    }
};

// Two groups on two pair jobs hand their candidates on in group order,
// however the jobs' threads ran: in the order of their making, the first
// contact pairs of a step (and the order they are solved in) followed the
// threads' timing, and a pile of boxes came out differently on four
// workers than on none.
TEST_F(BroadPhaseTest, GroupsHandTheirCandidatesOnInGroupOrderOnAnyNumberOfWorkers)
{
    host->AddFloor();
    VT_Proxy *left = BodyBox(MakeBody(-300.0f, 0.0f, 8.0f), 8.0f);
    VT_Proxy *right = BodyBox(MakeBody(300.0f, 0.0f, 8.0f), 8.0f);
    for (int workers : {0, 4})
    {
        SCOPED_TRACE(testing::Message() << workers << " workers");
        SetWorkers(workers);
        RightGroupFirst held;
        held.host = host.get();
        held.hold = workers > 0;
        VT_SetQueryObject(&held);
        Collide();
        VT_SetQueryObject(host.get());
        EXPECT_EQ(2, vt_broadPhaseStats.groups);
        EXPECT_EQ(workers > 0 ? 2 : 1, vt_broadPhaseStats.pairJobs);
        EXPECT_TRUE(held.rightAsked.load());
        ASSERT_EQ(2u, g_handedOn.size());
        EXPECT_EQ(left, g_handedOn[0].proxyA);
        EXPECT_EQ(right, g_handedOn[1].proxyA);
    }
}

TEST_F(BroadPhaseTest, WithoutProxiesForcedPairsAndTheSweepStillGiveCandidates)
{
    host->AddFloor();
    VT_Proxy *p = BodyBox(MakeBody(0.0f, 0.0f, 100.0f), 8.0f);
    VT_Proxy *q = BodyBox(MakeBody(10.0f, 0.0f, 100.0f), 8.0f);
    VT_KinematicBody *k1 = VT_CreateKinematicBody();
    VT_KinematicBody *k2 = VT_CreateKinematicBody();
    ASSERT_TRUE(k1 && k2);
    VT_Transform t1, t2;
    Identity(t1, 40.0f, 0.0f, 100.0f);
    Identity(t2, 45.0f, 0.0f, 100.0f);
    VT_InitKinematicBody(k1, t1);
    VT_InitKinematicBody(k2, t2);
    VT_Proxy *kp = BodyBox(&k1->body, 8.0f);
    VT_Proxy *kq = BodyBox(&k2->body, 8.0f);
    for (VT_Proxy *x : {p, q, kp, kq})
    {
        VT_RemoveFromProxyList(x);
        vttest::UpdateProxyBounds(x);
    }
    ASSERT_EQ(0, VT_GetProxyCount());
    // Forced: two kinematic bodies (dropped), kinematic first (swapped).
    VT_ForcedPair *both = VT_CreateForcedPair();
    both->proxyA = kp;
    both->proxyB = kq;
    VT_ForcedPair *swapped = VT_CreateForcedPair();
    swapped->proxyA = kp;
    swapped->proxyB = p;
    both->chainNext = swapped->chainNext = nullptr;
    // Kinematic proxies' boxes reach p's only through the forced pair.
    kp->mins[0] = p->mins[0];
    ASSERT_NE(nullptr, VT_SapAdd(p));
    ASSERT_NE(nullptr, VT_SapAdd(q));
    host->queries = 0;
    Collide();
    EXPECT_EQ(0, host->queries.load());
    EXPECT_EQ(0, vt_broadPhaseStats.passes);
    ASSERT_EQ(2u, g_handedOn.size());
    EXPECT_EQ(p, g_handedOn[0].proxyA);
    EXPECT_EQ(kp, g_handedOn[0].proxyB);
    EXPECT_TRUE(HandedOn(p, q));
    EXPECT_EQ(1, VT_GetSapOverlapCount());

    // Apart: the overlap goes at the next step, and with it the candidate.
    for (int i = 0; i < 3; ++i)
    {
        q->mins[i] += 200.0f;
        q->maxs[i] += 200.0f;
    }
    Collide();
    EXPECT_FALSE(HandedOn(p, q));
    EXPECT_EQ(0, VT_GetSapOverlapCount());
    // Back together: a candidate in the step the overlap appears.
    for (int i = 0; i < 3; ++i)
    {
        q->mins[i] -= 200.0f;
        q->maxs[i] -= 200.0f;
    }
    Collide();
    EXPECT_TRUE(HandedOn(p, q));
}

// A 16-unit box dropped from 100 units onto the host's floor through the
// world step, with VT_Collide as the collide callback.
void *g_scratch;
uint32_t g_scratchBytes;

void CollideCallback()
{
    VT_Collide(g_scratch, g_scratchBytes);
}

TEST_F(BroadPhaseTest, ABoxDroppedOnTheFloorComesToRestAndSleepsOnAnyNumberOfWorkers)
{
    host->AddFloor();
    host->AddBox(200.0f, 0.0f, 20.0f, 20.0f, 20.0f, 20.0f);
    host->AddBox(-200.0f, 50.0f, 10.0f, 10.0f, 10.0f, 10.0f);
    g_scratch = Scratch();
    g_scratchBytes = kScratchBytes;
    VT_SetIslandBuffer((void **)Scratch(), kScratchBytes);
    VT_SetCollideCallback(CollideCallback);
    float first = 0.0f;
    for (int workers : {0, 1, 2, 4, 8})
    {
        SCOPED_TRACE(testing::Message() << workers << " workers");
        SetWorkers(workers);
        VT_Body *body = MakeBody(0.0f, 0.0f, 108.0f);
        body->gravityReference[1] = 0.0f;
        body->gravityReference[2] = -800.0f;
        // A solid 16-unit cube of mass 1: m (a^2 + b^2) / 12 about each axis.
        const float inertia[3] = {512.0f / 12.0f, 512.0f / 12.0f, 512.0f / 12.0f};
        VT_SetInertia(body, inertia);
        VT_Proxy *proxy = BodyBox(body, 8.0f);
        bool slept = false;
        for (int frame = 0; frame < 600 && !slept; ++frame)
        {
            VT_StepWorld(1.0f / 60.0f);
            slept = (body->flags & VT_BODY_ASLEEP) != 0;
        }
        float bottom = body->transform[3][2] - 8.0f;
        EXPECT_TRUE(slept);
        EXPECT_NEAR(0.68f, bottom, 0.05f);
        EXPECT_NEAR(0.0f, body->transform[3][0], 0.1f);
        EXPECT_NEAR(0.0f, body->transform[3][1], 0.1f);
        EXPECT_NEAR(1.0f, body->transform[2][2], 1e-3f);
        if (workers == 0)
            first = bottom;
        EXPECT_NEAR(first, bottom, 0.05f);
        VT_DestroyBodyProxy(proxy);
        VT_DestroyBody(body);
        VT_ClearContactPairs();
    }
}
}   // namespace
