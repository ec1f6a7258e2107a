// Ropes stepping and colliding: 75 ropes of 25 points, each strung between
// two world points 300 units apart across a post, sagging over it onto the
// floor, stepped one frame at a time with world collision, the pushes and
// the relaxation passes. Before timing, a settled run is checked: no point
// below the floor or inside a post, and the posts and floor touched.
//
// The peer library's soft-body ropes do the same in the same program: 75
// ropes of 25 nodes laid out as ours are (from the first end towards the
// second at the links' rest length, then both ends fixed), the same gravity,
// one 0.017 s step a frame, six position passes that end with the contacts
// (as ours end with the contact planes), the same velocity damping (0.01)
// and contact friction (0.8), and the same posts and floor as static boxes
// met through the library's default distance field. The same run of 300
// frames is checked on both sides, then each side is timed from the same
// draped state; steps per second is frames of all ropes per second of wall
// time, and ours_vs_peer our rate over the peer's.
#include <benchmark/benchmark.h>

#include <math.h>
#include <stdio.h>

#include <chrono>
#include <memory>
#include <vector>

#include <BulletSoftBody/btSoftBodyHelpers.h>
#include <BulletSoftBody/btSoftBodyRigidBodyCollisionConfiguration.h>
#include <BulletSoftBody/btSoftRigidDynamicsWorld.h>
#include <btBulletDynamicsCommon.h>

#include "bench/bench_sampler.h"
#include "clientgame/clientgame.h"
#include "collision/collision.h"
#include "core/core.h"
#include "physics/rope/rope_local.h"
#include "tools/mapwriter/mapwriter.h"

namespace mw = mapwriter;

namespace
{
constexpr int kPerRow = 9;
constexpr float kSpacing = 200.0f;
constexpr float kPost = 16.0f;   // half width of a post
constexpr float kPostTop = 64.0f;
constexpr float kRopeLength = 700.0f;
constexpr float kFloorMins[3] = {-400, -400, -16};
constexpr float kFloorMaxs[3] = {kPerRow * kSpacing + 400, (ROPE_COUNT / kPerRow + 1) * kSpacing + 400, 0};
constexpr float kTension = 0.9f;
constexpr float kEndHeight = 120.0f;
constexpr float kHalfSpan = 150.0f;
constexpr float kGravity = 800.0f;
constexpr int kCheckFrames = 300;
constexpr int kDrapeFrames = 20;

std::vector<uint8_t> g_file;
int g_time;
bool g_checked;
// Steps per second of each side's last timed run, 0 before it.
double g_oursRate, g_peerRate;

Vec3 Centre(int rope)
{
    return Vec3{(float)(rope % kPerRow) * kSpacing, (float)(rope / kPerRow) * kSpacing, 0.0f};
}

void LoadWorld()
{
    Dvar_Init();
    Com_InitDvars();
    Dvar_SetBool(useFastFile, false);
    Dvar_RegisterInt("r_smp_worker_threads", 0, 0, 8, 0, "worker threads");
    Com_InitHunkMemoryOfSize(64 << 20);
    mw::WorldLayout layout;
    layout.materials = {{"floor", 0x10, 1}};
    layout.brushes.push_back(mw::BoxBrush(kFloorMins, kFloorMaxs, 0));
    for (int i = 0; i < ROPE_COUNT; ++i)
    {
        Vec3 c = Centre(i);
        const float mins[3] = {c.x - kPost, c.y - kPost, 0}, maxs[3] = {c.x + kPost, c.y + kPost, kPostTop};
        layout.brushes.push_back(mw::BoxBrush(mins, maxs, 0));
    }
    layout.leafBrushes = 4;
    g_file = mw::WorldMapFile(mw::BuildWorld(layout));
    Com_AdoptBsp("maps/bench_phys_ropes.d3dbsp", g_file.data(), (uint32_t)g_file.size(), false);
    int checksum = 0;
    CM_LoadMap("bench_phys_ropes", &checksum);
}

void MakeRopes()
{
    Rope_FreeAll();
    g_time = 0;
    CgRopeView *view = CG_GetRopeView();
    view->hasLocalPlayer = 1;
    view->localPlayerPosition = Vec3{kPerRow * kSpacing * 0.5f, -300, 0};
    for (int i = 0; i < ROPE_COUNT; ++i)
    {
        Vec3 c = Centre(i);
        Vec3 a = {c.x - kHalfSpan, c.y, kEndHeight}, b = {c.x + kHalfSpan, c.y, kEndHeight};
        Rope_Create(i, a, b, kRopeLength, kTension, 1.8f, 1.0f, 1);
        Rope *rope = Rope_Get(i);
        rope->flags |= ROPE_COLLIDE_WORLD;
        Rope_AddConstraint(a, ROPE_ANCHOR_WORLD, i, 0, 0, 0);
        Rope_AddConstraint(b, ROPE_ANCHOR_WORLD, i, rope->pointCount - 1, 0, 0);
    }
}

void Frame()
{
    g_time += 50;
    Rope_UpdateAll(g_time);
}

// A point of rope `rope` above the floor, outside its post and finite; it
// prints the point that is not.
bool PointClear(int rope, int point, float x, float y, float z)
{
    Vec3 c = Centre(rope);
    bool inPost = fabsf(x - c.x) < kPost - 0.5f && fabsf(y - c.y) < kPost - 0.5f && z < kPostTop - 0.5f;
    if (z < -0.5f || inPost || !isfinite(x) || !isfinite(y) || !isfinite(z))
    {
        printf("rope %d point %d at %g %g %g\n", rope, point, x, y, z);
        return false;
    }
    return true;
}

// Every point above the floor and outside its post; the world touched.
bool Check(int *touchedOut)
{
    int touched = 0;
    for (int i = 0; i < ROPE_COUNT; ++i)
    {
        const Rope *rope = Rope_Get(i);
        if (rope->pointCount != ROPE_MAX_POINTS || rope->stepCount == 0)
            return false;
        for (int p = 0; p < rope->pointCount; ++p)
        {
            const Vec3 &pos = rope->points[p].pos;
            if (!PointClear(i, p, pos.x, pos.y, pos.z))
                return false;
            touched += (rope->points[p].flags & ROPE_POINT_TOUCHED) != 0;
        }
    }
    *touchedOut = touched;
    return touched > ROPE_COUNT;
}

// Steps per second over the timed frames; with the other side's rate known,
// ours over the peer's as well.
void Report(benchmark::State &state, double seconds, int touched, double *rate)
{
    state.SetItemsProcessed(state.iterations() * ROPE_COUNT);
    state.counters["ropes"] = ROPE_COUNT;
    state.counters["points"] = ROPE_COUNT * ROPE_MAX_POINTS;
    state.counters["touched"] = touched;
    *rate = seconds > 0.0 ? (double)state.iterations() / seconds : 0.0;
    state.counters["steps_per_s"] = *rate;
    if (g_oursRate > 0.0 && g_peerRate > 0.0)
        state.counters["ours_vs_peer"] = g_oursRate / g_peerRate;
}

void BM_RopeFrames(benchmark::State &state)
{
    static int touched;
    if (!g_checked)
    {
        LoadWorld();
        MakeRopes();
        for (int i = 0; i < kCheckFrames; ++i)
            Frame();
        if (!Check(&touched))
        {
            state.SkipWithError("the ropes went through the world");
            return;
        }
        g_checked = true;
    }
    MakeRopes();
    for (int i = 0; i < kDrapeFrames; ++i)
        Frame();   // draped over the posts and onto the floor
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        Frame();
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    Report(state, seconds, touched, &g_oursRate);
}
BENCHMARK(BM_RopeFrames)->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------------------
// The peer's side

struct PeerRopes
{
    btSoftBodyRigidBodyCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btSoftRigidDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
    btBoxShape floorShape{
        btVector3(kFloorMaxs[0] - kFloorMins[0], kFloorMaxs[1] - kFloorMins[1], kFloorMaxs[2] - kFloorMins[2]) * 0.5f};
    btBoxShape postShape{btVector3(kPost, kPost, kPostTop * 0.5f)};
    std::vector<btRigidBody *> statics;
    std::vector<btSoftBody *> ropes;

    PeerRopes()
    {
        btSoftBodyWorldInfo &info = world.getWorldInfo();
        info.m_gravity = btVector3(0, 0, -kGravity);
        world.setGravity(info.m_gravity);
        // The floor and the posts of our world, as boxes that do not move.
        AddStatic(&floorShape, btVector3(kFloorMins[0] + kFloorMaxs[0], kFloorMins[1] + kFloorMaxs[1],
                                         kFloorMins[2] + kFloorMaxs[2]) *
                                   0.5f);
        for (int i = 0; i < ROPE_COUNT; ++i)
        {
            Vec3 c = Centre(i);
            AddStatic(&postShape, btVector3(c.x, c.y, kPostTop * 0.5f));
        }
        const float segment = kRopeLength * kTension / (ROPE_MAX_POINTS - 1);
        for (int i = 0; i < ROPE_COUNT; ++i)
        {
            Vec3 c = Centre(i);
            btVector3 a(c.x - kHalfSpan, c.y, kEndHeight), b(c.x + kHalfSpan, c.y, kEndHeight);
            btVector3 laidOut = a + (b - a).normalized() * segment * (ROPE_MAX_POINTS - 1);
            btSoftBody *rope = btSoftBodyHelpers::CreateRope(info, a, laidOut, ROPE_MAX_POINTS - 2, 1);
            // The slack rope's links keep their laid-out length; its last node
            // is then held at the second end.
            btSoftBody::Node &last = rope->m_nodes[ROPE_MAX_POINTS - 1];
            last.m_x = b;
            last.m_q = b;
            rope->setMass(ROPE_MAX_POINTS - 1, 0);
            btSoftBody::Config &cfg = rope->m_cfg;
            cfg.piterations = 6;
            cfg.kDP = 0.01f;
            cfg.kDF = 0.8f;
            // Each pass ends with the contacts, as ours end with the contact
            // planes: with the links last, the weight of the hanging sides
            // pulls the nodes on a post top two units into it.
            cfg.m_psequence.clear();
            cfg.m_psequence.push_back(btSoftBody::ePSolver::Linear);
            cfg.m_psequence.push_back(btSoftBody::ePSolver::Anchors);
            cfg.m_psequence.push_back(btSoftBody::ePSolver::RContacts);
            rope->setActivationState(DISABLE_DEACTIVATION);
            rope->updateBounds();
            world.addSoftBody(rope);
            ropes.push_back(rope);
        }
    }

    ~PeerRopes()
    {
        for (btSoftBody *rope : ropes)
        {
            world.removeSoftBody(rope);
            delete rope;
        }
        for (btRigidBody *body : statics)
        {
            world.removeRigidBody(body);
            delete body;
        }
    }

    void AddStatic(btCollisionShape *shape, const btVector3 &origin)
    {
        btRigidBody::btRigidBodyConstructionInfo info(0.0f, nullptr, shape);
        info.m_startWorldTransform = btTransform(btMatrix3x3::getIdentity(), origin);
        info.m_friction = 1.0f;
        btRigidBody *body = new btRigidBody(info);
        world.addRigidBody(body);
        statics.push_back(body);
    }

    // One step; the number of steps the world took.
    int Frame()
    {
        int steps = world.stepSimulation(ROPE_STEP_SECONDS, 1, ROPE_STEP_SECONDS);
        world.getWorldInfo().m_sparsesdf.GarbageCollect();
        return steps;
    }

    // The same check as ours: a node touched the world when it holds a
    // contact with a static box after the step.
    bool Check(int *touchedOut) const
    {
        int touched = 0;
        for (int i = 0; i < ROPE_COUNT; ++i)
        {
            const btSoftBody *rope = ropes[i];
            if (rope->m_nodes.size() != ROPE_MAX_POINTS)
                return false;
            bool inContact[ROPE_MAX_POINTS] = {};
            for (int k = 0; k < rope->m_rcontacts.size(); ++k)
            {
                ptrdiff_t node = rope->m_rcontacts[k].m_node - &rope->m_nodes[0];
                if (node >= 0 && node < ROPE_MAX_POINTS)
                    inContact[node] = true;
            }
            for (int p = 0; p < ROPE_MAX_POINTS; ++p)
            {
                const btVector3 &pos = rope->m_nodes[p].m_x;
                if (!PointClear(i, p, pos.x(), pos.y(), pos.z()))
                    return false;
                touched += inContact[p];
            }
        }
        *touchedOut = touched;
        return touched > ROPE_COUNT;
    }
};

void BM_RopeFramesPeer(benchmark::State &state)
{
    static bool checked;
    static int touched;
    if (!checked)
    {
        std::unique_ptr<PeerRopes> run(new PeerRopes);
        int steps = 0;
        for (int i = 0; i < kCheckFrames; ++i)
            steps += run->Frame();
        if (steps != kCheckFrames)
        {
            state.SkipWithError("the peer did not take one step a frame");
            return;
        }
        if (!run->Check(&touched))
        {
            state.SkipWithError("the peer's ropes went through the world");
            return;
        }
        checked = true;
    }
    std::unique_ptr<PeerRopes> peer(new PeerRopes);
    for (int i = 0; i < kDrapeFrames; ++i)
        peer->Frame();
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        peer->Frame();
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    Report(state, seconds, touched, &g_peerRate);
}
BENCHMARK(BM_RopeFramesPeer)->Unit(benchmark::kMicrosecond);
}   // namespace
