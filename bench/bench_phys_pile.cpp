// A pile of 200 boxes (16 units, mass 1) dropped on a floor and stepped at
// 60 Hz by the rigid-body library's world step and by the peer library's
// discrete dynamics world in the same run: the same boxes, masses, inertia,
// friction (1), restitution (0), gravity (800 units/s^2), step, sweep
// budgets (the library's defaults, a pass of ours making a sweep more than
// its budget, the peer's as many) and early stop (bench/bench_phys_peer.h).
// The peer removes the boxes' overlap in its velocity iterations (its split
// impulse off), which then get both our passes' budgets, as its users do
// for stacks: with its separate position iterations the pile's upper
// layers slide off, and it crumbles to about 80 high
// and never sleeps in 15 s. Each
// side collides a pair of boxes the way its world does: ours on the
// library's box-box path, the peer's on its box-box detector (its default
// collision configuration's choice for two boxes). The peer's rest rule is
// brought to ours: a body may sleep after half a second below a linear and
// an angular speed of 11.9 (our rest energy, 141.61, sums the squares of
// both speeds).
//
// Both sides make the same frames: steps per second are timed over the
// first two seconds (the drop, the landings and the settling, while both
// piles are awake), then each side steps on untimed until every box sleeps,
// for the check both meet: every box asleep within 15 s, none below the
// floor at the end (a landing corner may dip in on the way), every value
// finite, and the pile's height (its highest corner) when it fell asleep
// within one box of the other side's. The counters give the frame each pile
// fell asleep at, its height and the peer's velocity sweeps a step.
//
// Broad phase on workers: the same pile's bounds and pair jobs (the
// library's profiling zones 8 and 11) timed over a second of falling on 0,
// 1, 2, 4 and 8 workers; the job counts per step are reported.
#include <benchmark/benchmark.h>

#include <math.h>
#include <string.h>

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "bench/bench_phys_peer.h"
#include "bench/bench_sampler.h"
#include "tests/vt/vt_scene.h"
#include "tests/vt/vt_test_boxes.h"
#include "tests/vt/vt_test_jobs.h"

namespace
{
using vttest::Scene;

constexpr int kTimedFrames = 2 * 60;
constexpr int kMaxFrames = 15 * 60;
constexpr float kRestSpeed = 11.9f;
constexpr float kRestTime = 0.5f;
constexpr float kHeightTolerance = 2.0f * Scene::kHalf;

struct Outcome
{
    int frames = 0;        // steps until the last box slept (kMaxFrames + 1: never)
    int steps = 0;         // steps timed
    int awake = 0;         // boxes awake at the end
    float height = 0.0f;   // the highest corner once all slept (or at the end)
    float lowest = 0.0f;   // the lowest corner at the end
    float deepest = 0.0f;  // the lowest corner seen on the way
    bool finite = true;
    double seconds = 0.0;
    double sweeps = 0.0;   // the peer's velocity sweeps a solve (timed steps)
};

// Last run of each side, for the cross check.
Outcome g_ours, g_peer;
bool g_haveOurs, g_havePeer;

std::string Check(const Outcome &o, const Outcome *other)
{
    if (!o.finite)
        return "a value is not finite";
    if (o.frames > kMaxFrames)
        return std::to_string(o.awake) + " boxes still awake after 15 s";
    if (o.lowest < -1.0f)
        return "a box is " + std::to_string(-o.lowest) + " into the floor";
    if (other && fabsf(o.height - other->height) > kHeightTolerance)
        return "the pile stands " + std::to_string(o.height) + " high, the other side's " +
               std::to_string(other->height);
    return std::string();
}

void Report(benchmark::State &state, const Outcome &o, const Outcome *other)
{
    state.counters["frames_to_sleep"] = o.frames;
    state.counters["height"] = o.height;
    state.counters["lowest"] = o.lowest;
    state.counters["deepest"] = o.deepest;
    state.counters["steps_per_s"] = o.steps / o.seconds;
    if (o.sweeps > 0.0)
        state.counters["sweeps"] = o.sweeps;
    if (other)
    {
        state.counters["height_vs_other"] = o.height - other->height;
        double ours = &o == &g_ours ? o.steps / o.seconds : other->steps / other->seconds;
        double peer = &o == &g_ours ? other->steps / other->seconds : o.steps / o.seconds;
        state.counters["ours_vs_peer"] = ours / peer;
    }
    std::string failure = Check(o, other);
    if (!failure.empty())
        failure += " (height " + std::to_string(o.height) + ", lowest " + std::to_string(o.lowest) + ", asleep at " +
                   std::to_string(o.frames) + ")";
    if (!failure.empty())
        state.SkipWithError(failure.c_str());
}

// The library's jobs go to the tests' job threads.
void EnsureWorkers()
{
    vttest::JobRunner::Install();
}

// Steps a side: the timed frames, and on until every box sleeps or the
// frames run out; only the steps themselves count in the time. The frame
// the pile fell asleep at, and the lowest corner seen each step.
template <typename StepFn, typename LowestFn, typename AsleepFn>
void Drive(Outcome *o, StepFn step, LowestFn lowest, AsleepFn asleep)
{
    o->deepest = 1e30f;
    o->frames = kMaxFrames + 1;
    std::chrono::steady_clock::duration spent{};
    for (int frame = 1; frame <= kMaxFrames && (frame <= kTimedFrames || o->frames > kMaxFrames); ++frame)
    {
        auto before = std::chrono::steady_clock::now();
        step();
        if (frame <= kTimedFrames)
        {
            spent += std::chrono::steady_clock::now() - before;
            ++o->steps;
        }
        o->deepest = fminf(o->deepest, lowest());
        if (o->frames > kMaxFrames && asleep())
            o->frames = frame;
    }
    o->seconds = std::chrono::duration<double>(spent).count();
}

// ---------------------------------------------------------------------------
// The library's side

Outcome RunOurs()
{
    Outcome o;
    Scene scene;
    scene.AddPile();
    if (!scene.ok)
    {
        o.finite = false;
        return o;
    }
    Drive(
        &o, [] { Scene::Step(); }, [&] { return scene.LowestCorner(); }, [&] { return scene.AllAsleep(); });
    o.awake = scene.AwakeCount();
    o.height = scene.Height();
    o.lowest = scene.LowestCorner();
    o.finite = scene.Finite();
    return o;
}

void BM_PileOurs(benchmark::State &state)
{
    VT_Callbacks callbacks = {};
    VT_SetCallbacks(&callbacks);
    // The box question as the engine asks it: the tests' counted form adds a
    // locked add to every pair that neither the engine nor the peer makes.
    VT_SetBoxShapeCallback(vttest::BoxOfShapeUncounted);
    for (auto _ : state)
        g_ours = RunOurs();
    vttest::UseBoxBoxPath(false);
    g_haveOurs = true;
    Report(state, g_ours, g_havePeer ? &g_peer : nullptr);
}

// ---------------------------------------------------------------------------
// The peer's side

struct PeerPile
{
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    benchpeer::EarlyStopSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
    btBoxShape box{btVector3(Scene::kHalf, Scene::kHalf, Scene::kHalf)};
    btBoxShape floorShape{btVector3(5000.0f, 5000.0f, 8.0f)};
    btRigidBody *floor = nullptr;
    std::vector<btRigidBody *> bodies;

    PeerPile()
    {
        gDeactivationTime = kRestTime;
        world.setGravity(btVector3(0, 0, -Scene::kGravity));
        benchpeer::EarlyStopSolver::SolveLikeOursInOnePass(&world.getSolverInfo());
        // A pass of ours makes a sweep more than its budget (up to 9 for 8)
        // and the peer's iterations are its sweeps: its one pass gets as
        // many as our two make.
        world.getSolverInfo().m_numIterations = (VT_DEFAULT_VELOCITY_ITERATIONS + 1) + (VT_DEFAULT_POSITION_ITERATIONS + 1);
        btRigidBody::btRigidBodyConstructionInfo floorInfo(0.0f, nullptr, &floorShape);
        floorInfo.m_startWorldTransform = btTransform(btMatrix3x3::getIdentity(), btVector3(0, 0, -8.0f));
        floorInfo.m_friction = 1.0f;
        floorInfo.m_restitution = 0.0f;
        floor = new btRigidBody(floorInfo);
        world.addRigidBody(floor);
        // The same layout as the library's pile.
        Scene layout;
        layout.AddPile();
        const float side = 2.0f * Scene::kHalf;
        const btVector3 inertia(side * side / 6.0f, side * side / 6.0f, side * side / 6.0f);
        for (const VT_Body *b : layout.bodies)
        {
            const VT_Transform &t = b->transform;
            // The peer's matrix takes the frame's axes as its columns.
            btMatrix3x3 basis(t[0][0], t[1][0], t[2][0], t[0][1], t[1][1], t[2][1], t[0][2], t[1][2], t[2][2]);
            btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, &box, inertia);
            info.m_startWorldTransform = btTransform(basis, btVector3(t[3][0], t[3][1], t[3][2]));
            info.m_friction = 1.0f;
            info.m_restitution = 0.0f;
            info.m_linearSleepingThreshold = kRestSpeed;
            info.m_angularSleepingThreshold = kRestSpeed;
            btRigidBody *body = new btRigidBody(info);
            world.addRigidBody(body);
            bodies.push_back(body);
        }
    }

    ~PeerPile()
    {
        for (btRigidBody *b : bodies)
        {
            world.removeRigidBody(b);
            delete b;
        }
        world.removeRigidBody(floor);
        delete floor;
    }

    void Step() { world.stepSimulation(Scene::kStep, 1, Scene::kStep); }

    int AwakeCount() const
    {
        int n = 0;
        for (const btRigidBody *b : bodies)
            n += b->getActivationState() != ISLAND_SLEEPING;
        return n;
    }

    bool AllAsleep() const { return AwakeCount() == 0; }

    void Measure(float *lowest, float *height, bool *finite) const
    {
        *lowest = 1e30f;
        *height = -1e30f;
        *finite = true;
        for (const btRigidBody *b : bodies)
        {
            btVector3 mins, maxs;
            b->getCollisionShape()->getAabb(b->getWorldTransform(), mins, maxs);
            // The shape's box includes its margin.
            float margin = (float)b->getCollisionShape()->getMargin();
            *lowest = fminf(*lowest, (float)mins.z() + margin);
            *height = fmaxf(*height, (float)maxs.z() - margin);
            *finite = *finite && isfinite((float)mins.z()) && isfinite((float)maxs.z());
        }
    }

    float Lowest() const
    {
        float lowest, height;
        bool finite;
        Measure(&lowest, &height, &finite);
        return lowest;
    }
};

Outcome RunPeer()
{
    Outcome o;
    PeerPile pile;
    Drive(
        &o,
        [&]
        {
            pile.Step();
            if (o.steps < kTimedFrames)
                o.sweeps = pile.solver.SweepsPerSolve();
        },
        [&] { return pile.Lowest(); }, [&] { return pile.AllAsleep(); });
    o.awake = pile.AwakeCount();
    pile.Measure(&o.lowest, &o.height, &o.finite);
    return o;
}

void BM_PilePeer(benchmark::State &state)
{
    VT_Callbacks callbacks = {};
    VT_SetCallbacks(&callbacks);
    for (auto _ : state)
        g_peer = RunPeer();
    g_havePeer = true;
    Report(state, g_peer, g_haveOurs ? &g_ours : nullptr);
}

BENCHMARK(BM_PileOurs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PilePeer)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---------------------------------------------------------------------------
// The broad phase's jobs on workers

constexpr int kZoneBounds = 8;
constexpr int kZonePairs = 11;
std::chrono::steady_clock::time_point g_zoneStart[2];
double g_zoneSeconds[2];
std::atomic<int> g_boundsJobs, g_pairJobs;

int ZoneIndex(int zone) { return zone == kZoneBounds ? 0 : zone == kZonePairs ? 1 : -1; }

// Zone 8 also covers filling the proxy array; its second opening is the
// bounds jobs, and the time of both is counted (the fill is a list walk).
void ZoneBegin(int zone)
{
    int i = ZoneIndex(zone);
    if (i >= 0)
        g_zoneStart[i] = std::chrono::steady_clock::now();
}

void ZoneEnd(int zone)
{
    int i = ZoneIndex(zone);
    if (i >= 0)
        g_zoneSeconds[i] += std::chrono::duration<double>(std::chrono::steady_clock::now() - g_zoneStart[i]).count();
}

void CountingJob(void *record)
{
    const VT_JobRecord *job = (const VT_JobRecord *)record;
    if (job->module.name && !strcmp(job->module.name, "bp_env_jq_module1"))
        ++g_boundsJobs;
    if (job->module.name && !strcmp(job->module.name, "bp_env_jq_module2"))
        ++g_pairJobs;
    vttest::RunJobRecord(record);
}

void BM_PileBroadPhase(benchmark::State &state)
{
    EnsureWorkers();
    vttest::JobRunner::Get().SetHandler(CountingJob);
    const int workers = (int)state.range(0);
    vttest::JobRunner::Get().SetWorkers(workers);
    VT_Callbacks callbacks = {};
    VT_SetCallbacks(&callbacks);
    double seconds[2] = {};
    int steps = 0;
    g_boundsJobs = g_pairJobs = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        {
            Scene scene;
            scene.AddPile();
            state.ResumeTiming();
            VT_ProfileCallbacks hooks = {ZoneBegin, ZoneEnd, nullptr};
            VT_SetProfileCallbacks(&hooks);
            g_zoneSeconds[0] = g_zoneSeconds[1] = 0.0;
            Scene::Run(60);
            steps += 60;
            VT_ProfileCallbacks none = {};
            VT_SetProfileCallbacks(&none);
            seconds[0] += g_zoneSeconds[0];
            seconds[1] += g_zoneSeconds[1];
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    vttest::JobRunner::Get().SetWorkers(0);
    vttest::JobRunner::Get().SetHandler(nullptr);
    state.counters["bounds_us"] = 1e6 * seconds[0] / steps;
    state.counters["pairs_us"] = 1e6 * seconds[1] / steps;
    state.counters["broad_us"] = 1e6 * (seconds[0] + seconds[1]) / steps;
    state.counters["bounds_jobs"] = (double)g_boundsJobs.load() / steps;
    state.counters["pair_jobs"] = (double)g_pairJobs.load() / steps;
}

BENCHMARK(BM_PileBroadPhase)->ArgName("workers")->DenseRange(0, 2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
