// Ropes stepping and colliding: 75 ropes of 25 points, each strung between
// two world points 300 units apart across a post, sagging over it onto the
// floor, stepped one frame at a time with world collision, the pushes and
// the relaxation passes. Before timing, a settled run is checked: no point
// below the floor or inside a post, and the posts and floor touched.
#include <benchmark/benchmark.h>

#include <math.h>
#include <stdio.h>

#include <vector>

#include "clientgame/clientgame.h"
#include "collision/collision.h"
#include "core/core.h"
#include "physics/rope_local.h"
#include "tools/mapwriter/mapwriter.h"

namespace mw = mapwriter;

namespace
{
constexpr int kPerRow = 9;
constexpr float kSpacing = 200.0f;
constexpr float kPost = 16.0f;   // half width of a post
constexpr float kPostTop = 64.0f;
constexpr float kRopeLength = 700.0f;

std::vector<uint8_t> g_file;
int g_time;
bool g_checked;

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
    const float floorMins[3] = {-400, -400, -16};
    const float floorMaxs[3] = {kPerRow * kSpacing + 400, (ROPE_COUNT / kPerRow + 1) * kSpacing + 400, 0};
    layout.brushes.push_back(mw::BoxBrush(floorMins, floorMaxs, 0));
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
        Vec3 a = {c.x - 150, c.y, 120}, b = {c.x + 150, c.y, 120};
        Rope_Create(i, a, b, kRopeLength, 0.9f, 1.8f, 1.0f, 1);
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

// Every point above the floor and outside its post; the world touched.
bool Check()
{
    int touched = 0;
    for (int i = 0; i < ROPE_COUNT; ++i)
    {
        const Rope *rope = Rope_Get(i);
        if (rope->pointCount != ROPE_MAX_POINTS || rope->stepCount == 0)
            return false;
        Vec3 c = Centre(i);
        for (int p = 0; p < rope->pointCount; ++p)
        {
            const Vec3 &pos = rope->points[p].pos;
            bool inPost =
                fabsf(pos.x - c.x) < kPost - 0.5f && fabsf(pos.y - c.y) < kPost - 0.5f && pos.z < kPostTop - 0.5f;
            if (pos.z < -0.5f || inPost || !isfinite(pos.x))
            {
                printf("rope %d point %d at %g %g %g\n", i, p, pos.x, pos.y, pos.z);
                return false;
            }
            touched += (rope->points[p].flags & ROPE_POINT_TOUCHED) != 0;
        }
    }
    return touched > ROPE_COUNT;
}

void BM_RopeFrames(benchmark::State &state)
{
    if (!g_checked)
    {
        LoadWorld();
        MakeRopes();
        for (int i = 0; i < 300; ++i)
            Frame();
        if (!Check())
        {
            state.SkipWithError("the ropes went through the world");
            return;
        }
        g_checked = true;
    }
    MakeRopes();
    for (int i = 0; i < 20; ++i)
        Frame();   // draped over the posts and onto the floor
    for (auto _ : state)
        Frame();
    state.SetItemsProcessed(state.iterations() * ROPE_COUNT);
    state.counters["ropes"] = ROPE_COUNT;
    state.counters["points"] = ROPE_COUNT * ROPE_MAX_POINTS;
}
BENCHMARK(BM_RopeFrames)->Unit(benchmark::kMicrosecond);
}   // namespace
