// 200 wooden crates dropped over a generated level (5,000 brushes: steps,
// ramps, pillars and cut blocks over a floor, beside a heightfield of
// 20,000 triangles), stepped at 60 Hz for six seconds: steps per second of
// the engine's physics world through its clock (Phys_RunToTime, with the
// collision world's query of the loaded level), against the peer library's
// discrete dynamics world in the same run over the same level: the
// heightfield as one triangle mesh, every brush as the convex hull of its
// corners. The same crates on both sides: 32-unit boxes of the wooden
// preset's mass, the inertia our body was given, gravity -800, the same
// step lengths (17, 17, 16 ms), the same passes of sweeps (the engine's
// velocity iterations, the library's position ones, each with our early stop:
// bench/bench_phys_peer.h; a pass of ours makes a sweep more than its budget,
// and the peer's as many), friction and bounce as our
// contact material gives them (against the level, the crate's times the
// level's 1 and 1; between crates, the average of theirs), the same drag,
// and our rest rule (half a second below a linear and an angular speed of
// 11.9). Two crates meet through the library's distance search on our side
// (the engine names no box shapes to the library's box-box path yet) and
// through the peer's box-box detector on its side.
//
// The map is written at run time into the working folder and loaded from
// there through the collision map's loader. Steps per second count the
// steps' own time (the checks between them are left out).
//
// The check both sides meet before their figure counts: every value
// finite, no crate's lowest corner under the ground beneath it (the floor,
// or the triangles of the heightfield) by more than 2 units at the end, and
// at least nine in ten crates asleep or slower than the rest speed.
#include <benchmark/benchmark.h>

#include <windows.h>

#include <math.h>
#include <string.h>

#include <chrono>
#include <string>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "bench/bench_phys_level.h"
#include "bench/bench_phys_peer.h"
#include "bench/bench_sampler.h"
#include "tests/physics/phys_level_scene.h"

namespace
{
using physlevel::CratePose;
using physlevel::CrateSet;

constexpr int kFrames = 6 * 60;
constexpr float kRestSpeed = 11.9f;
constexpr float kRestTime = 0.5f;
constexpr float kDepthMargin = 2.0f;
constexpr float kRestingShare = 0.9f;
constexpr float kLevelFriction = 1.0f;   // the contact table's entry for a body on most surfaces
constexpr float kLevelBounce = 1.0f;

struct Outcome
{
    int steps = 0;
    int crates = 0;
    int asleep = 0;
    int resting = 0;
    float depth = -1e30f;     // deepest under the ground at the end
    float deepest = -1e30f;   // deepest seen on the way
    bool finite = true;
    double seconds = 0.0;
    double zoneSeconds[PHYS_PROFILE_SECTION_COUNT] = {};   // our side: the library's profiling zones
};

// Where our step spends its time: the library's zones, microseconds a step.
struct ZoneCounter
{
    const char *name;
    int zone;
};
const ZoneCounter kZones[] = {
    {"broad_us", 6}, {"world_query_us", 1}, {"sap_us", 13}, {"narrow_us", 19}, {"islands_us", 27}, {"solve_us", 30},
};

Outcome g_ours, g_peer;
bool g_haveOurs, g_havePeer;

std::string Check(const Outcome &o)
{
    if (o.crates != 200)
        return "only " + std::to_string(o.crates) + " crates were made";
    if (!o.finite)
        return "a value is not finite";
    if (o.depth > kDepthMargin)
        return "a crate is " + std::to_string(o.depth) + " under the ground";
    if ((float)o.resting < kRestingShare * (float)o.crates)
        return std::to_string(o.crates - o.resting) + " crates still moving after " + std::to_string(o.steps) +
               " steps";
    return std::string();
}

void Report(benchmark::State &state, const Outcome &o, const Outcome *other)
{
    const double rate = o.seconds > 0.0 ? o.steps / o.seconds : 0.0;
    state.counters["steps_per_s"] = rate;
    state.counters["asleep"] = o.asleep;
    state.counters["resting"] = o.resting;
    state.counters["depth"] = o.depth;
    state.counters["deepest"] = o.deepest;
    if (&o == &g_ours)
        for (const ZoneCounter &z : kZones)
            state.counters[z.name] = 1e6 * o.zoneSeconds[z.zone] / o.steps;
    if (other && other->seconds > 0.0)
        state.counters["ours_over_peer"] =
            &o == &g_ours ? rate / (other->steps / other->seconds) : (other->steps / other->seconds) / rate;
    std::string failure = Check(o);
    if (!failure.empty())
    {
        failure += " (" + std::to_string(o.asleep) + " asleep, depth " + std::to_string(o.depth) + ", " +
                   std::to_string(rate) + " steps/s)";
        state.SkipWithError(failure.c_str());
    }
}

// ---------------------------------------------------------------------------
// The level, loaded once

bool EnsureLevel()
{
    static int loaded = -1;
    if (loaded >= 0)
        return loaded > 0;
    loaded = 0;
    if (!benchlevel::LoadGeneratedLevel(physlevel::BenchWorldSource(), "bench_phys_world"))
        return false;
    const mapwriter::MapSource &source = benchlevel::Level().source;
    loaded = cm_clipMap.numBrushes == (int)source.world.brushes.size() &&
             cm_clipMap.triCount == (int)source.world.terrain[0].triangles.size();
    return loaded > 0;
}

// ---------------------------------------------------------------------------
// The engine's side

Outcome RunOurs()
{
    Outcome o;
    CrateSet set;
    set.ResetClock();
    for (const Vec4 &p : physlevel::BenchCratePlacements())
        o.crates += set.Add(Vec3{p.x, p.y, p.z}, p.w);
    for (PhysProfileSection &section : phys_profile.sections)
        section = PhysProfileSection{};
    for (int i = 0; i < kFrames; ++i)
    {
        auto start = std::chrono::steady_clock::now();
        set.Frame();
        o.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        for (const PhysObj *obj : set.crates)
            o.deepest = fmaxf(o.deepest, physlevel::DepthUnderBenchGround(CrateSet::Pose(obj)));
    }
    o.steps = kFrames;
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    for (int z = 0; z < PHYS_PROFILE_SECTION_COUNT; ++z)
        o.zoneSeconds[z] = (double)phys_profile.sections[z].ticks / (double)frequency.QuadPart;
    for (const PhysObj *obj : set.crates)
    {
        o.finite = o.finite && CrateSet::Finite(obj);
        o.depth = fmaxf(o.depth, physlevel::DepthUnderBenchGround(CrateSet::Pose(obj)));
    }
    o.asleep = set.AsleepCount();
    o.resting = set.RestingCount(kRestSpeed);
    return o;
}

void BM_WorldOurs(benchmark::State &state)
{
    if (!EnsureLevel())
    {
        state.SkipWithError("the generated level did not load");
        return;
    }
    for (auto _ : state)
        g_ours = RunOurs();
    g_haveOurs = true;
    Report(state, g_ours, g_havePeer ? &g_peer : nullptr);
}

// ---------------------------------------------------------------------------
// The peer's side

// Our contact material: against the level the crate's value times the
// level's, between two crates the average of theirs.
btScalar CombineLikeOurs(const btCollisionObject *a, const btCollisionObject *b, btScalar x, btScalar y)
{
    if (a->isStaticObject() || b->isStaticObject())
        return x * y;
    return 0.5f * (x + y);
}

btScalar CombineFriction(const btCollisionObject *a, const btCollisionObject *b)
{
    return CombineLikeOurs(a, b, a->getFriction(), b->getFriction());
}

btScalar CombineRestitution(const btCollisionObject *a, const btCollisionObject *b)
{
    return CombineLikeOurs(a, b, a->getRestitution(), b->getRestitution());
}

struct PeerWorld
{
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    benchpeer::EarlyStopSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
    // The level from the same records the map file was written from.
    benchlevel::PeerLevel level{&world, kLevelFriction, kLevelBounce};
    btBoxShape box{btVector3(physlevel::kCrateHalf, physlevel::kCrateHalf, physlevel::kCrateHalf)};
    std::vector<btRigidBody *> crates;

    explicit PeerWorld(const float *crateInertia)
    {
        gDeactivationTime = kRestTime;
        gCalculateCombinedFrictionCallback = CombineFriction;
        gCalculateCombinedRestitutionCallback = CombineRestitution;
        world.setGravity(btVector3(0, 0, -800.0f));
        // A pass of ours makes a sweep more than its budget (up to 9 for 8);
        // the peer's iterations are its sweeps, so each of its passes gets
        // one more.
        benchpeer::EarlyStopSolver::SolveLikeOurs(&world.getSolverInfo(), PHYS_VELOCITY_ITERATIONS + 1);
        solver.positionIterations = VT_DEFAULT_POSITION_ITERATIONS + 1;
        PhysPreset preset = physlevel::CratePreset();
        const btVector3 inertia(crateInertia[0], crateInertia[1], crateInertia[2]);
        for (const Vec4 &p : physlevel::BenchCratePlacements())
        {
            btRigidBody::btRigidBodyConstructionInfo info(preset.mass, nullptr, &box, inertia);
            btQuaternion turn(btVector3(0, 0, 1), p.w);
            info.m_startWorldTransform = btTransform(turn, btVector3(p.x, p.y, p.z));
            info.m_friction = preset.friction;
            info.m_restitution = preset.bounce;
            // Our drag: the velocity loses 0.03 (linear) and 0.5 (angular) of
            // itself per second squared; over a 60 Hz step that is a
            // damping of the rate times the step.
            info.m_linearDamping = 0.03f / 60.0f;
            info.m_angularDamping = 0.5f / 60.0f;
            info.m_linearSleepingThreshold = kRestSpeed;
            info.m_angularSleepingThreshold = kRestSpeed;
            btRigidBody *body = new btRigidBody(info);
            world.addRigidBody(body);
            crates.push_back(body);
        }
    }

    ~PeerWorld()
    {
        for (btRigidBody *b : crates)
        {
            world.removeRigidBody(b);
            delete b;
        }
        gCalculateCombinedFrictionCallback = nullptr;
        gCalculateCombinedRestitutionCallback = nullptr;
    }

    PeerWorld(const PeerWorld &) = delete;
    PeerWorld &operator=(const PeerWorld &) = delete;

    static CratePose Pose(const btRigidBody *b)
    {
        CratePose pose;
        const btTransform &t = b->getWorldTransform();
        const btVector3 &o = t.getOrigin();
        pose.centre = Vec3{(float)o.x(), (float)o.y(), (float)o.z()};
        pose.lowest = Vec3{0.0f, 0.0f, 1e30f};
        const btMatrix3x3 &basis = t.getBasis();
        for (int i = 0; i < 8; ++i)
        {
            btVector3 local((i & 1) ? physlevel::kCrateHalf : -physlevel::kCrateHalf,
                            (i & 2) ? physlevel::kCrateHalf : -physlevel::kCrateHalf,
                            (i & 4) ? physlevel::kCrateHalf : -physlevel::kCrateHalf);
            btVector3 c = o + basis * local;
            pose.corners[i] = Vec3{(float)c.x(), (float)c.y(), (float)c.z()};
            if (pose.corners[i].z < pose.lowest.z)
                pose.lowest = pose.corners[i];
        }
        return pose;
    }
};

// The inertia the engine gives a crate.
void OurCrateInertia(float *inertia)
{
    CrateSet one;
    one.Add(Vec3{0.0f, 0.0f, 1000.0f}, 0.0f);
    for (int k = 0; k < 3; ++k)
        inertia[k] = one.crates.empty() ? 0.0f : 1.0f / one.crates[0]->body->invInertia[k];
}

Outcome RunPeer(const float *inertia)
{
    Outcome o;
    PeerWorld peer(inertia);
    o.crates = (int)peer.crates.size();
    for (int i = 0; i < kFrames; ++i)
    {
        auto start = std::chrono::steady_clock::now();
        peer.world.stepSimulation(0.001f * (float)physlevel::kFrameMsec[i % 3], 0);
        o.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        for (const btRigidBody *b : peer.crates)
            o.deepest = fmaxf(o.deepest, physlevel::DepthUnderBenchGround(PeerWorld::Pose(b)));
    }
    o.steps = kFrames;
    for (const btRigidBody *b : peer.crates)
    {
        const btTransform &t = b->getWorldTransform();
        o.finite = o.finite && isfinite((float)t.getOrigin().x()) && isfinite((float)t.getOrigin().y()) &&
                   isfinite((float)t.getOrigin().z());
        o.depth = fmaxf(o.depth, physlevel::DepthUnderBenchGround(PeerWorld::Pose(b)));
        bool asleep = b->getActivationState() == ISLAND_SLEEPING;
        o.asleep += asleep;
        o.resting += asleep || b->getLinearVelocity().length() < kRestSpeed;
    }
    return o;
}

void BM_WorldPeer(benchmark::State &state)
{
    if (!EnsureLevel())
    {
        state.SkipWithError("the generated level did not load");
        return;
    }
    float inertia[3];
    OurCrateInertia(inertia);
    for (auto _ : state)
        g_peer = RunPeer(inertia);
    g_havePeer = true;
    Report(state, g_peer, g_haveOurs ? &g_ours : nullptr);
}

BENCHMARK(BM_WorldOurs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WorldPeer)->Unit(benchmark::kMillisecond)->UseRealTime();
}   // namespace
