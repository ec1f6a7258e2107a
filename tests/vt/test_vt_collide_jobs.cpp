// Collision jobs: the buckets' shares of frame arena A, empty buckets, a
// share too small for a manifold, and the linking of manifolds into their
// contact pairs.
#include <gtest/gtest.h>

#include <math.h>

#include <vector>

#include "tests/vt/vt_test_shapes.h"
#include "tests/vt/vt_test_world.h"

namespace
{
using vttest::TestProxy;

class CollideJobsTest : public vttest::WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        VT_SetContactMaterialCallback(nullptr);
        groundTransform[3][2] = -2.0f;
        ASSERT_NE(nullptr, box);
        ASSERT_NE(nullptr, groundBox);
        ground.Set(VT_GetWorldBody(), groundBox);
        ground.proxy.worldTransform = ground.proxy.localTransform = groundTransform;
        boxes.reserve(8);
        candidates.reserve(8);
    }

    // A 4-unit box on the ground box (its top at z = 0), at x, its centre
    // at height z.
    VT_Candidate *BoxOnGround(float x, float z = 2.0f)
    {
        VT_Body *body = MakeBody(1.0f, x, 0.0f, z);
        boxes.emplace_back();
        boxes.back().Set(body, box);
        candidates.push_back(VT_Candidate{nullptr, &boxes.back().proxy, &ground.proxy, nullptr});
        return &candidates.back();
    }

    void Bucket(int i, VT_Candidate *c)
    {
        VT_CandidateBucket &bucket = batches.buckets[i];
        if (bucket.tail)
            bucket.tail->next = c;
        else
            bucket.head = c;
        bucket.tail = c;
    }

    VT_Manifold *Build(VT_ManifoldBuilder *builder, VT_Candidate *c)
    {
        VT_GjkContact g;
        if (!VT_GjkCollideCandidate(c, &g))
            return nullptr;
        return VT_BuildManifold(builder, c, &g);
    }

    vttest::ShapePools pools;
    VT_Shape *box = vttest::Box(2.0f, 2.0f, 2.0f);
    VT_Shape *groundBox = vttest::Box(200.0f, 200.0f, 2.0f);
    VT_Transform groundTransform = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 0}};
    TestProxy ground;
    std::vector<TestProxy> boxes;
    std::vector<VT_Candidate> candidates;
    VT_CandidateBatches batches = {{}, 0, 3};
    alignas(16) char scratch[VT_GATHER_SCRATCH_BYTES];
    alignas(16) char manifolds[4096];
};

TEST_F(CollideJobsTest, BucketsShareTheRestOfArenaAInSixteenByteMultiples)
{
    VT_FrameArena &A = VT_GetWorld()->frameArenaA;
    A.current = A.start + 5;
    VT_Candidate *first = BoxOnGround(0.0f);
    VT_Candidate *second = BoxOnGround(10.0f);
    VT_Candidate *third = BoxOnGround(20.0f);
    Bucket(0, first);
    Bucket(2, second);
    Bucket(2, third);
    VT_DispatchCollideJobs(&batches);

    uintptr_t start = ((uintptr_t)A.start + 5 + 15) & ~(uintptr_t)15;
    uint32_t share = (uint32_t)((uintptr_t)A.end - start) / 3 & ~15u;
    EXPECT_EQ(A.end, A.current);
    const VT_CollideJobRecord *records = VT_CollideJobRecords();
    EXPECT_EQ((char *)start, records[0].arenaStart);
    EXPECT_EQ(share, records[0].arenaSize);
    EXPECT_EQ((char *)start + 2 * share, records[2].arenaStart);
    EXPECT_EQ(share, records[2].arenaSize);
    // The empty bucket queued no job: its record stays clear.
    EXPECT_EQ(nullptr, records[1].output);
    EXPECT_EQ(nullptr, records[1].candidates);
    EXPECT_EQ(0u, records[1].arenaSize);

    // Each manifold inside its job's share, linked into its pair.
    EXPECT_EQ(3, VT_GetContactPairCount());
    const VT_Candidate *all[3] = {first, second, third};
    for (int i = 0; i < 3; ++i)
    {
        VT_ContactPair *pair = VT_FindContactPair(all[i]->proxyA->body, VT_GetWorldBody());
        ASSERT_NE(nullptr, pair) << i;
        VT_Manifold *m = pair->currentManifolds;
        ASSERT_NE(nullptr, m) << i;
        EXPECT_EQ(nullptr, m->next);
        EXPECT_EQ(4, m->pointCount);
        EXPECT_EQ(pair, m->pair);
        EXPECT_EQ(nullptr, m->candidate);
        EXPECT_EQ(0, pair->kind);   // flags 32
        char *share0 = (char *)start + (i == 0 ? 0 : 2 * share);
        EXPECT_GE((char *)m, share0);
        EXPECT_LE((char *)m + 56 + 4 * 56, share0 + share);
        EXPECT_EQ(0u, (uintptr_t)m & 15);
    }
}

TEST_F(CollideJobsTest, AManifoldTooBigForItsShareIsNotMade)
{
    // Room for a one-point manifold (112 bytes) in each share, not for four.
    VT_FrameArena &A = VT_GetWorld()->frameArenaA;
    A.current = A.end - 3 * 160;
    Bucket(0, BoxOnGround(0.0f));
    VT_DispatchCollideJobs(&batches);
    EXPECT_EQ(nullptr, VT_CollideJobRecords()[0].output);
    EXPECT_EQ(0, VT_GetContactPairCount());
}

TEST_F(CollideJobsTest, LinkingDropsAManifoldWithoutAPairAndForgetsEveryCandidate)
{
    VT_ManifoldBuilder builder;
    VT_InitManifoldBuilder(&builder, scratch, sizeof(scratch), manifolds, sizeof(manifolds), nullptr);
    VT_Manifold *kept = Build(&builder, BoxOnGround(0.0f));
    VT_Manifold *dropped = Build(&builder, BoxOnGround(10.0f));
    ASSERT_NE(nullptr, kept);
    ASSERT_NE(nullptr, dropped);
    // The first pair exists; the world's memory has no room for another.
    VT_ContactPair *pair = VT_GetContactPair(candidates[0].proxyA->body, VT_GetWorldBody());
    ASSERT_NE(nullptr, pair);
    arena.region.current = arena.region.end;
    VT_LinkManifolds(builder.head);
    EXPECT_EQ(1, VT_GetContactPairCount());
    EXPECT_EQ(kept, pair->currentManifolds);
    EXPECT_EQ(nullptr, kept->next);
    EXPECT_EQ(nullptr, dropped->pair);
    EXPECT_EQ(nullptr, kept->candidate);
    EXPECT_EQ(nullptr, dropped->candidate);
}

// Two manifolds of a pair that is new in this step, made from candidates of
// opposite order: the second follows the order of the pair the first made.
TEST_F(CollideJobsTest, AManifoldLinkedToAPairOfTheOtherOrderIsFlipped)
{
    VT_ManifoldBuilder builder;
    VT_InitManifoldBuilder(&builder, scratch, sizeof(scratch), manifolds, sizeof(manifolds), nullptr);
    VT_Candidate *c = BoxOnGround(0.0f);
    candidates.push_back(VT_Candidate{nullptr, c->proxyB, c->proxyA, nullptr});
    VT_Manifold *first = Build(&builder, c);
    VT_Manifold *second = Build(&builder, &candidates.back());
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(1.0f, second->normal[2]);   // from the ground up to the box, as made
    VT_LinkManifolds(builder.head);
    VT_ContactPair *pair = VT_FindContactPair(c->proxyA->body, VT_GetWorldBody());
    ASSERT_NE(nullptr, pair);
    EXPECT_EQ(c->proxyA->body, pair->bodyA);
    EXPECT_EQ(second, pair->currentManifolds);
    EXPECT_EQ(first, second->next);
    EXPECT_EQ(-1.0f, second->normal[2]);
    ASSERT_EQ(4, second->pointCount);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(-2.34f, VT_ManifoldPointsA(second)[i][2], 1e-4f);   // the box's frame
        EXPECT_NEAR(0.34f, VT_ManifoldPointsB(second)[i][2], 1e-4f);    // the world's
    }
}
// The manifolds drive the island solve: a box dropped on the ground comes
// to rest where the contact planes, 0.34 off each face towards the other
// shape, meet: 0.68 above the ground.
VT_Candidate *g_dropped;

void CollideDropped()
{
    VT_CandidateBatches batches = {{}, 0, 3};
    g_dropped->next = nullptr;
    batches.buckets[1].head = batches.buckets[1].tail = g_dropped;
    VT_DispatchCollideJobs(&batches);
}

TEST_F(CollideJobsTest, ABoxDroppedOnTheGroundComesToRestOnIt)
{
    UseEngineIslandBuffer();
    g_dropped = BoxOnGround(0.0f, 2.5f);
    VT_Body *body = g_dropped->proxyA->body;
    body->gravityReference[1] = 0.0f;
    body->gravityReference[2] = -800.0f;
    VT_SetCollideCallback(CollideDropped);
    for (int frame = 0; frame < 120; ++frame)
        VT_StepWorld(1.0f / 60.0f);
    VT_SetCollideCallback(nullptr);
    float bottom = body->transform[3][2] - 2.0f;
    EXPECT_NEAR(0.68f, bottom, 0.01f);
    EXPECT_NEAR(0.0f, body->linearVelocity[2], 0.01f);
    // Sequential impulses over four corners are not symmetric: the landing
    // may slide it a little, never tip it.
    EXPECT_NEAR(0.0f, body->transform[3][0], 0.1f);
    EXPECT_NEAR(0.0f, body->transform[3][1], 0.1f);
    EXPECT_NEAR(1.0f, body->transform[2][2], 1e-4f);
    EXPECT_LT(fabsf(body->angularVelocity[0]) + fabsf(body->angularVelocity[1]) + fabsf(body->angularVelocity[2]), 0.01f);
}
} // namespace
