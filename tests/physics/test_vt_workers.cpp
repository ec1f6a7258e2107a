// Islands share nothing: the same scene stepped with its solver jobs inline
// and on 1, 2, 4 and 8 workers, its islands spread over one to six solver
// contexts, gives the same poses to the bit.
#include <gtest/gtest.h>

#include <windows.h>

#include <random>
#include <vector>

#include "bench/bench_workers.h"
#include "tests/physics/vt_test_world.h"

namespace
{
volatile LONG g_onWorkers;
volatile LONG g_jobs;
DWORD g_mainThread;

// Counts the solver jobs, and those that a worker ran, then runs them as the
// engine does.
void CountingCallbackJob(void *record)
{
    InterlockedIncrement(&g_jobs);
    if (GetCurrentThreadId() != g_mainThread)
        InterlockedIncrement(&g_onWorkers);
    Physics_CallbackJob(record);
}

class WorkersTest : public vttest::WorldTest
{
  protected:
    void SetUp() override
    {
        if (!Dvar_IsInitialized())
            Dvar_Init();
        WorldTest::SetUp();
    }

    static constexpr int kSteps = 90;

    // Twelve chains of six balls on point constraints, kicked at random.
    std::vector<float> Run(int contexts = VT_DEFAULT_STEP_CONTEXTS)
    {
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
    static bool started = false;
    if (!started)
    {
        g_mainThread = GetCurrentThreadId();
        benchworkers::StartWorkers(JOB_TYPE_CALLBACK, CountingCallbackJob);
        started = true;
    }
    for (int workers : {1, 2, 4, 8})
    {
        benchworkers::SetWorkers(workers);
        for (int contexts = 1; contexts <= VT_SOLVER_CONTEXT_COUNT; ++contexts)
        {
            g_onWorkers = 0;
            g_jobs = 0;
            std::vector<float> poses = Run(contexts);
            // Twelve islands fill every context: one job each per step.
            EXPECT_EQ(kSteps * contexts, g_jobs) << contexts << " contexts";
            if (contexts > 1) // a single job may always be the waiting thread's
            {
                EXPECT_GT(g_onWorkers, 0) << "no solver job ran on the " << workers << " workers";
            }
            ASSERT_EQ(inline_.size(), poses.size());
            EXPECT_EQ(0, memcmp(inline_.data(), poses.data(), poses.size() * sizeof(float)))
                << workers << " workers, " << contexts << " contexts";
        }
    }
    benchworkers::SetWorkers(0);
    Jobs_SetHandler(JOB_TYPE_CALLBACK, Physics_CallbackJob);
}
} // namespace
