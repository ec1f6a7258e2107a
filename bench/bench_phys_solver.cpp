// World steps per second of the rigid-body library's solver. Every chain is
// a row of rods (1 kg, 0.5 m between the joints at their ends) on point
// constraints, hung from a fixed point and let go 30 degrees off hanging
// straight down; nothing collides.
//
// Chains on workers: 48 independent chains of ten links stepped on 1, 2, 4
// and 8 workers (and on none, for reference), with the world's three solver
// contexts and with as many contexts as workers (at most six). The islands
// share nothing, so the step should speed up with the number of solver jobs
// it queues; the time of the solver phase (queuing the jobs to the end of
// the wait) is reported apart from the rest of the step, which runs on the
// stepping thread.
//
// Chain against the peer: one chain of 50 links stepped by the library's
// world step and by the peer library's discrete dynamics world, with the
// same bodies (masses, inertia), point-to-point constraints, step length
// and sweep budgets (the library's defaults), in the same run, and the
// same early stop: our
// library's passes end once no row's velocity changes by more than the
// pass's threshold, and the peer's iterations at its residual threshold set
// to ours on the same measure (bench/bench_phys_peer.h); the peer's sweeps
// a step are reported. The peer is set up as its users set up a chain: its
// point-to-point constraints' error reduction raised to 0.8 (at its default
// of 0.2 the chain's joints still gape by a third of a link after a minute).
//
// The check both sides meet: after the checked steps (two seconds for the
// 48 chains, a minute for the long one, whose joints gape most in the first
// seconds of the swing, for both libraries) every joint within a fifth of a
// link, every value finite and each chain still hanging; each side's worst
// joint at the check and over the checked steps are reported.
#include <benchmark/benchmark.h>

#include <math.h>
#include <string.h>

#include <chrono>
#include <string>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "bench/bench_phys_peer.h"
#include "bench/bench_sampler.h"
#include "physics/vt/vt_library.h"
#include "tests/vt/vt_test_jobs.h"

namespace
{
constexpr float kStep = 1.0f / 60.0f;
constexpr float kLink = 0.5f; // a link's length, joint to joint
constexpr float kRadius = 0.05f; // a link is a rod of this radius
constexpr float kMass = 1.0f;
constexpr float kStartAngle = 0.5235988f; // 30 degrees off hanging straight down
constexpr float kTolerance = 0.2f * kLink;
constexpr int kIslandBytes = 1924608; // the engine's island buffer

// A solid rod's moments of inertia about its axis (x) and across it.
constexpr float kAxial = 0.5f * kMass * kRadius * kRadius;
constexpr float kAcross = kMass * (3.0f * kRadius * kRadius + kLink * kLink) / 12.0f;
constexpr float kInertia[3] = {kAxial, kAcross, kAcross};
// A link's joints in its own frame: towards the fixed point, away from it.
constexpr float kJointIn[3] = {-0.5f * kLink, 0.0f, 0.0f};
constexpr float kJointOut[3] = {0.5f * kLink, 0.0f, 0.0f};

// The chain starts straight, at this angle from hanging straight down.
struct ChainStart
{
    float angle;
    float dir[3]; // from the fixed point along the chain

    explicit ChainStart(float a) : angle(a), dir{sinf(a), -cosf(a), 0.0f} {}
    // Link i's centre and frame (the rod along the chain).
    void Link(int i, const float *pivot, float *centre, float rows[3][3]) const
    {
        for (int k = 0; k < 3; ++k)
            centre[k] = pivot[k] + kLink * (i + 0.5f) * dir[k];
        const float frame[3][3] = {{dir[0], dir[1], 0.0f}, {-dir[1], dir[0], 0.0f}, {0.0f, 0.0f, 1.0f}};
        memcpy(rows, frame, sizeof(frame));
    }
};

// Worst gap between the two halves of a joint (a link's inward joint and
// its neighbour's outward joint, or the fixed point), from each link's
// joints in world space; NaN when a value is not finite.
float WorstGap(const std::vector<float> &jointsIn, const std::vector<float> &jointsOut, const float *pivot)
{
    float worst = 0.0f;
    for (size_t i = 0; 3 * i < jointsIn.size(); ++i)
    {
        const float *p = &jointsIn[3 * i];
        const float *q = i == 0 ? pivot : &jointsOut[3 * (i - 1)];
        float d = sqrtf((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) + (p[2] - q[2]) * (p[2] - q[2]));
        if (!isfinite(d))
            return NAN;
        worst = fmaxf(worst, d);
    }
    return worst;
}

// The check both sides meet: every joint within the tolerance and the
// chain's free end at least half the chain's length below its fixed point.
std::string CheckChain(float worstNow, float freeEndDrop, int links)
{
    if (!(worstNow <= kTolerance))
        return "a joint is " + std::to_string(worstNow) + " apart (a link is " + std::to_string(kLink) + ")";
    if (!(freeEndDrop >= 0.5f * kLink * links))
        return "the chain's free end is only " + std::to_string(freeEndDrop) + " below its fixed point";
    return std::string();
}

// ---------------------------------------------------------------------------
// The library's side

struct OurWorld
{
    VT_Arena arena = {};
    std::vector<void *> islandBuffer;
    // Each chain's links in order, and its fixed point.
    std::vector<std::vector<VT_Body *>> chains;
    std::vector<std::vector<float>> pivots;

    OurWorld(int chainCount, int links, const ChainStart &start)
    {
        VT_Callbacks callbacks = {};
        VT_SetCallbacks(&callbacks);
        VT_WorldDesc desc;
        VT_InitWorldDesc(&desc);
        desc.maxBodies = chainCount * links;
        desc.maxPointConstraints = chainCount * links;
        desc.frameArenaBytes = 16;
        VT_MemRequestList list = {};
        VT_GetWorldMemoryRequirements(&desc, &list);
        Phys_InitArena(&arena, &list);
        VT_CreateWorld(&desc, &arena);
        islandBuffer.resize(kIslandBytes / sizeof(void *));
        VT_SetIslandBuffer(islandBuffer.data(), kIslandBytes);
        VT_SetMaxSubStep(kStep);
        for (int chain = 0; chain < chainCount; ++chain)
        {
            // Chains side by side, 2 apart.
            float pivot[3] = {0.0f, 0.0f, 2.0f * chain};
            pivots.emplace_back(pivot, pivot + 3);
            chains.emplace_back();
            VT_Body *previous = VT_GetWorldBody();
            for (int i = 0; i < links; ++i)
            {
                float centre[3], rows[3][3];
                start.Link(i, pivot, centre, rows);
                VT_Transform t = {};
                for (int k = 0; k < 3; ++k)
                {
                    memcpy(t[k], rows[k], sizeof(rows[k]));
                    t[3][k] = centre[k];
                }
                VT_Body *body = VT_CreateBody();
                float zero[3] = {};
                VT_InitBody(body, kMass, kInertia, t, zero, zero, 1);
                VT_PointConstraint *c = VT_CreatePointConstraint(body, previous, 0);
                VT_PointSetAnchors(c, kJointIn, previous == VT_GetWorldBody() ? pivot : kJointOut);
                chains.back().push_back(body);
                previous = body;
            }
        }
    }

    ~OurWorld()
    {
        VT_DestroyWorld();
        VT_MemFree(arena.block);
    }

    // The worst joint of every chain, and the smallest drop of a free end.
    void Measure(float *worst, float *drop) const
    {
        *worst = 0.0f;
        *drop = INFINITY;
        for (size_t c = 0; c < chains.size(); ++c)
        {
            std::vector<float> in, out;
            for (VT_Body *body : chains[c])
            {
                float p[3], q[3];
                VT_RotateVector(body->transform, kJointIn, p);
                VT_RotateVector(body->transform, kJointOut, q);
                for (int k = 0; k < 3; ++k)
                {
                    in.push_back(p[k] + body->transform[3][k]);
                    out.push_back(q[k] + body->transform[3][k]);
                }
            }
            float w = WorstGap(in, out, pivots[c].data());
            *worst = isnan(w) || isnan(*worst) ? NAN : fmaxf(*worst, w);
            *drop = fminf(*drop, pivots[c][1] - out[out.size() - 2]);
        }
    }
};

// Steps the checked seconds, keeping the worst link seen; the check's text
// is empty when the chains hang as chains.
template <typename World, typename Step>
std::string RunChecked(World &world, Step step, int links, int steps, float *worstSeen, float *worstNow)
{
    float drop = 0.0f;
    *worstSeen = 0.0f;
    for (int n = 0; n < steps; ++n)
    {
        step();
        world.Measure(worstNow, &drop);
        *worstSeen = isnan(*worstNow) ? NAN : fmaxf(*worstSeen, *worstNow);
    }
    return CheckChain(*worstNow, drop, links);
}

void ReportChain(benchmark::State &state, const std::string &failure, float worstSeen, float worstNow)
{
    state.counters["worst_joint"] = worstNow;
    state.counters["worst_joint_seen"] = worstSeen;
    state.SetItemsProcessed(state.iterations());
    if (!failure.empty())
        state.SkipWithError(failure.c_str());
}

// ---------------------------------------------------------------------------
// 48 chains on workers

constexpr int kChains = 48;
constexpr int kChainLinks = 10;
constexpr int kChainsCheckedSteps = 120;

// The solver phase's time, from the library's profiling zone around it.
constexpr int kSolverZone = 30;
std::chrono::steady_clock::time_point g_solverStart;
double g_solverSeconds;

void SolverZoneBegin(int zone)
{
    if (zone == kSolverZone)
        g_solverStart = std::chrono::steady_clock::now();
}

void SolverZoneEnd(int zone)
{
    if (zone == kSolverZone)
        g_solverSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - g_solverStart).count();
}

// The library's jobs go to the tests' job threads.
void EnsureWorkers()
{
    vttest::JobRunner::Install();
}

// range(0): workers (0: every job runs on the stepping thread, the serial
// reference); range(1): 0 for the world's three contexts, 1 for as many
// contexts as workers.
void BM_ChainsOnWorkers(benchmark::State &state)
{
    EnsureWorkers();
    const int workers = (int)state.range(0);
    vttest::JobRunner::Get().SetWorkers(workers);
    OurWorld world(kChains, kChainLinks, ChainStart(kStartAngle));
    int contexts = VT_GetSolverContexts();
    if (state.range(1))
    {
        VT_SetSolverContexts(workers);
        contexts = VT_GetSolverContexts();
    }
    float worstSeen, worstNow;
    std::string failure = RunChecked(
        world, [] { VT_StepWorld(kStep); }, kChainLinks, kChainsCheckedSteps, &worstSeen, &worstNow);
    VT_ProfileCallbacks hooks = {SolverZoneBegin, SolverZoneEnd, nullptr};
    VT_SetProfileCallbacks(&hooks);
    g_solverSeconds = 0.0;
    for (auto _ : state)
        VT_StepWorld(kStep);
    VT_ProfileCallbacks none = {};
    VT_SetProfileCallbacks(&none);
    vttest::JobRunner::Get().SetWorkers(0);
    state.counters["contexts"] = contexts;
    state.counters["solver_us"] = benchmark::Counter(1e6 * g_solverSeconds / (double)state.iterations());
    ReportChain(state, failure, worstSeen, worstNow);
}

BENCHMARK(BM_ChainsOnWorkers)
    ->ArgNames({"workers", "follow"})
    ->ArgsProduct({{0, 1, 2, 4, 8}, {0, 1}})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------------------
// One 50-link chain against the peer

constexpr int kLongLinks = 50;
constexpr int kLongCheckedSteps = 3600; // a minute
constexpr float kPeerErp = 0.8f;

void BM_ChainOurs(benchmark::State &state)
{
    OurWorld world(1, kLongLinks, ChainStart(kStartAngle));
    float worstSeen, worstNow;
    std::string failure = RunChecked(
        world, [] { VT_StepWorld(kStep); }, kLongLinks, kLongCheckedSteps, &worstSeen, &worstNow);
    for (auto _ : state)
        VT_StepWorld(kStep);
    ReportChain(state, failure, worstSeen, worstNow);
}

struct PeerChain
{
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    benchpeer::EarlyStopSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
    btCapsuleShapeX shape{kRadius, kLink - 2.0f * kRadius};
    std::vector<btRigidBody *> bodies;
    std::vector<btTypedConstraint *> constraints;

    explicit PeerChain(const ChainStart &start)
    {
        world.setGravity(btVector3(0, -9.8f, 0));
        benchpeer::EarlyStopSolver::SolveLikeOurs(&world.getSolverInfo());
        const btVector3 inertia(kInertia[0], kInertia[1], kInertia[2]);
        const btVector3 in(kJointIn[0], kJointIn[1], kJointIn[2]), out(kJointOut[0], kJointOut[1], kJointOut[2]);
        const float pivot[3] = {0, 0, 0};
        btRigidBody *previous = nullptr;
        for (int i = 0; i < kLongLinks; ++i)
        {
            float centre[3], rows[3][3];
            start.Link(i, pivot, centre, rows);
            // The peer's matrix takes the frame's axes as its columns.
            btMatrix3x3 basis(rows[0][0], rows[1][0], rows[2][0], rows[0][1], rows[1][1], rows[2][1], rows[0][2],
                              rows[1][2], rows[2][2]);
            btRigidBody::btRigidBodyConstructionInfo info(kMass, nullptr, &shape, inertia);
            info.m_startWorldTransform = btTransform(basis, btVector3(centre[0], centre[1], centre[2]));
            btRigidBody *body = new btRigidBody(info);
            body->setActivationState(DISABLE_DEACTIVATION);
            world.addRigidBody(body, 1, 0); // collides with nothing
            btTypedConstraint *c;
            if (previous)
                c = new btPoint2PointConstraint(*body, *previous, in, out);
            else
                c = new btPoint2PointConstraint(*body, in);
            c->setParam(BT_CONSTRAINT_ERP, kPeerErp);
            world.addConstraint(c, true);
            constraints.push_back(c);
            bodies.push_back(body);
            previous = body;
        }
    }

    ~PeerChain()
    {
        for (btTypedConstraint *c : constraints)
        {
            world.removeConstraint(c);
            delete c;
        }
        for (btRigidBody *b : bodies)
        {
            world.removeRigidBody(b);
            delete b;
        }
    }

    void Step() { world.stepSimulation(kStep, 1, kStep); }

    void Measure(float *worst, float *drop) const
    {
        std::vector<float> jointsIn, jointsOut;
        const btVector3 in(kJointIn[0], kJointIn[1], kJointIn[2]), out(kJointOut[0], kJointOut[1], kJointOut[2]);
        for (btRigidBody *body : bodies)
        {
            btVector3 p = body->getCenterOfMassTransform() * in, q = body->getCenterOfMassTransform() * out;
            jointsIn.insert(jointsIn.end(), {(float)p.x(), (float)p.y(), (float)p.z()});
            jointsOut.insert(jointsOut.end(), {(float)q.x(), (float)q.y(), (float)q.z()});
        }
        const float pivot[3] = {0, 0, 0};
        *worst = WorstGap(jointsIn, jointsOut, pivot);
        *drop = -jointsOut[jointsOut.size() - 2];
    }
};

void BM_ChainPeer(benchmark::State &state)
{
    PeerChain chain((ChainStart(kStartAngle)));
    float worstSeen, worstNow;
    std::string failure = RunChecked(
        chain, [&] { chain.Step(); }, kLongLinks, kLongCheckedSteps, &worstSeen, &worstNow);
    for (auto _ : state)
        chain.Step();
    state.counters["sweeps"] = chain.solver.SweepsPerSolve();
    ReportChain(state, failure, worstSeen, worstNow);
}

BENCHMARK(BM_ChainOurs)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChainPeer)->Unit(benchmark::kMicrosecond);
} // namespace
