// Islands share nothing: the same scene stepped with its solver jobs inline
// and on 1, 2, 4 and 8 workers, its islands spread over one to six solver
// contexts, gives the same poses to the bit.
#include <gtest/gtest.h>

#include <string.h>

#include <atomic>
#include <random>
#include <vector>

#include "tests/vt/vt_test_jobs.h"
#include "tests/vt/vt_test_shapes.h"
#include "tests/vt/vt_test_world.h"

namespace
{
std::atomic<int> g_jobs;

// Counts the jobs, then runs them as the engine does.
void CountingCallbackJob(void *record)
{
    ++g_jobs;
    vttest::RunJobRecord(record);
}

void SetWorkers(int n)
{
    vttest::JobRunner::Get().SetWorkers(n);
}

class WorkersTest : public vttest::WorldTest
{
  protected:
    static constexpr int kSteps = 90;

    // The jobs are counted.
    static void StartWorkersOnce() { vttest::JobRunner::Get().SetHandler(CountingCallbackJob); }

    // Thirty boxes resting on a ground box, dealt to three buckets in turn:
    // every manifold's normal and points, box by box.
    std::vector<float> Collide()
    {
        MakeWorld(desc);
        vttest::ShapePools pools;
        VT_Shape *box = vttest::Box(2.0f, 2.0f, 2.0f), *groundBox = vttest::Box(200.0f, 200.0f, 2.0f);
        VT_Transform groundTransform;
        Identity(groundTransform, 0.0f, 0.0f, -2.0f);
        vttest::TestProxy ground(VT_GetWorldBody(), groundBox);
        ground.proxy.worldTransform = ground.proxy.localTransform = groundTransform;
        std::vector<vttest::TestProxy> proxies(30);
        std::vector<VT_Candidate> candidates(30);
        VT_CandidateBatches batches = {{}, 0, 3};
        for (int i = 0; i < 30; ++i)
        {
            proxies[i].Set(MakeBody(1.0f, 6.0f * (i % 6), 6.0f * (i / 6), 2.0f - 0.05f * i), box);
            candidates[i] = VT_Candidate{nullptr, &proxies[i].proxy, &ground.proxy, nullptr};
            VT_CandidateBucket &bucket = batches.buckets[i % 3];
            (bucket.tail ? bucket.tail->next : bucket.head) = &candidates[i];
            bucket.tail = &candidates[i];
        }
        VT_DispatchCollideJobs(&batches);
        std::vector<float> out;
        for (const vttest::TestProxy &p : proxies)
        {
            VT_ContactPair *pair = VT_FindContactPair(p.proxy.body, VT_GetWorldBody());
            if (!pair || !pair->currentManifolds)
            {
                out.push_back(-1.0f);
                continue;
            }
            VT_Manifold *m = pair->currentManifolds;
            out.insert(out.end(), m->normal, m->normal + 3);
            out.insert(out.end(), &VT_ManifoldPointsA(m)[0][0], &VT_ManifoldPointsA(m)[0][0] + 8 * m->pointCount);
        }
        return out;
    }

    // Twelve chains of six balls on point constraints, kicked at random.
    std::vector<float> Run(int contexts = VT_DEFAULT_STEP_CONTEXTS)
    {
        desc.maxPointConstraints = 12 * 6;   // each pool stops at its count
        MakeWorld(desc);
        UseEngineIslandBuffer();
        VT_SetMaxSubStep(1.0f);
        VT_SetSolverContexts(contexts);
        std::mt19937 random(17);
        std::uniform_real_distribution<float> u(-3.0f, 3.0f);
        std::vector<VT_Body *> bodies;
        for (int chain = 0; chain < 12; ++chain)
        {
            VT_Body *previous = VT_GetWorldBody();
            for (int k = 0; k < 6; ++k)
            {
                VT_Body *body = MakeBody(1.0f, 3.0f * chain, -1.0f * (k + 1), 0.0f);
                body->linearVelocity[0] = u(random);
                body->linearVelocity[2] = u(random);
                body->angularVelocity[1] = u(random);
                VT_PointConstraint *c = VT_CreatePointConstraint(body, previous, 0);
                float a[3] = {0.0f, 0.5f, 0.0f};
                float b[3] = {previous == VT_GetWorldBody() ? 3.0f * chain : 0.0f,
                              previous == VT_GetWorldBody() ? -0.5f : -0.5f, 0.0f};
                VT_PointSetAnchors(c, a, b);
                bodies.push_back(body);
                previous = body;
            }
        }
        for (int n = 0; n < kSteps; ++n)
            VT_StepWorld(1.0f / 60.0f);
        std::vector<float> poses;
        for (VT_Body *body : bodies)
            poses.insert(poses.end(), &body->transform[0][0], &body->transform[0][0] + 16);
        return poses;
    }
};

TEST_F(WorkersTest, TheSameSceneGivesTheSamePosesOnAnyNumberOfWorkers)
{
    std::vector<float> inline_ = Run();
    StartWorkersOnce();
    // Which thread runs a job is the machine's business: the waiting thread
    // takes the jobs the workers have not taken yet, so on a busy machine it
    // may run every one itself. What must not change is the result.
    for (int workers : {1, 2, 4, 8})
    {
        SetWorkers(workers);
        for (int contexts = 1; contexts <= VT_SOLVER_CONTEXT_COUNT; ++contexts)
        {
            g_jobs = 0;
            std::vector<float> poses = Run(contexts);
            // Twelve islands fill every context: one job each per step.
            EXPECT_EQ(kSteps * contexts, g_jobs.load()) << contexts << " contexts";
            ASSERT_EQ(inline_.size(), poses.size());
            EXPECT_EQ(0, memcmp(inline_.data(), poses.data(), poses.size() * sizeof(float)))
                << workers << " workers, " << contexts << " contexts";
        }
    }
    SetWorkers(0);
    vttest::JobRunner::Get().SetHandler(nullptr);
}

// Collision jobs share nothing but the arena they split up front.
TEST_F(WorkersTest, CollisionJobsMakeTheSameManifoldsOnAnyNumberOfWorkers)
{
    std::vector<float> inline_ = Collide();
    ASSERT_EQ(30u * (3 + 8 * 4), inline_.size());   // every box touches at four points
    StartWorkersOnce();
    // As above, whichever thread takes the jobs.
    for (int workers : {1, 2, 4})
    {
        SetWorkers(workers);
        for (int round = 0; round < 30; ++round)
        {
            std::vector<float> manifolds = Collide();
            ASSERT_EQ(inline_.size(), manifolds.size());
            EXPECT_EQ(0, memcmp(inline_.data(), manifolds.data(), manifolds.size() * sizeof(float)))
                << workers << " workers";
        }
    }
    SetWorkers(0);
    vttest::JobRunner::Get().SetHandler(nullptr);
}
} // namespace
