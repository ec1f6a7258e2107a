// Traces per second: box traces (a cube, which traces as a sphere) and
// capsule traces (a 30 x 30 x 72 player box) through generated worlds of
// growing brush counts at the same density, and the same traces from 1, 2,
// 4 and 8 threads at once on one world. A map holds at most 65,534 brushes
// (brush indices are 16-bit), so the largest world has 60,000.
#include <benchmark/benchmark.h>

#include <math.h>
#include <string.h>

#include <mutex>
#include <string>
#include <vector>

#include "collision/collision.h"
#include "core/core.h"
#include "bench/bench_brush_grid.h"
#include "tools/mapwriter/mapwriter.h"

namespace mw = mapwriter;

namespace
{
const int kBatch = 1024;

struct TraceQuery
{
    Vec3 start, end;
};

std::mutex g_worldLock;
int g_loadedBrushes = -1;
std::vector<uint8_t> g_file;
std::vector<TraceQuery> g_queries;

uint32_t g_seed;
float Random(float lo, float hi)
{
    return BenchGridRandom(&g_seed, lo, hi);
}

// Loads the world of that many brushes unless it is the one loaded, and
// prepares the batch of traces: random starts over the world, 256 units
// long, at heights that meet the brushes.
void EnsureWorld(int brushes)
{
    std::lock_guard<std::mutex> guard(g_worldLock);
    if (g_loadedBrushes == brushes)
        return;
    static bool started = false;
    if (!started)
    {
        started = true;
        Dvar_Init();
        Com_InitDvars();
        // The worlds are map files built here, not zones.
        Dvar_SetBool(useFastFile, false);
        // Trace contexts for the main thread and eight more.
        Dvar_RegisterInt("r_smp_worker_threads", 7, 0, 8, 0, "worker threads");
        // Room for every world in turn: a new name loads over the old map.
        Com_InitHunkMemoryOfSize(256 << 20);
    }
    else
        Com_FreeBsp();
    float side = 0;
    g_file = mw::WorldMapFile(BenchBrushGrid(brushes, &side));
    Com_AdoptBsp("maps/bench_traces.d3dbsp", g_file.data(), (uint32_t)g_file.size(), false);
    int checksum = 0;
    CM_LoadMap(("bench_traces_" + std::to_string(brushes)).c_str(), &checksum);
    g_loadedBrushes = brushes;
    g_seed = 99;
    g_queries.clear();
    for (int i = 0; i < kBatch; ++i)
    {
        TraceQuery q;
        q.start = Vec3{Random(0, side), Random(0, side), Random(40, 120)};
        float yaw = Random(0, 6.2831853f);
        q.end = Vec3{q.start.x + 256 * cosf(yaw), q.start.y + 256 * sinf(yaw), q.start.z + Random(-60, 60)};
        g_queries.push_back(q);
    }
}

const Vec3 kCubeMins = {-8, -8, -8}, kCubeMaxs = {8, 8, 8};
const Vec3 kPlayerMins = {-15, -15, -36}, kPlayerMaxs = {15, 15, 36};

void RunBatch(benchmark::State &state, const Vec3 &mins, const Vec3 &maxs)
{
    float hits = 0;
    for (auto _ : state)
    {
        for (const TraceQuery &q : g_queries)
        {
            TraceResult r;
            CM_ClearTraceResult(&r);
            CM_BoxTrace(&r, q.start, q.end, mins, maxs, 0, 1);
            hits += r.fraction;
        }
    }
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(state.iterations() * (int64_t)g_queries.size());
}

void BM_BoxTrace(benchmark::State &state)
{
    EnsureWorld((int)state.range(0));
    RunBatch(state, kCubeMins, kCubeMaxs);
}

void BM_CapsuleTrace(benchmark::State &state)
{
    EnsureWorld((int)state.range(0));
    RunBatch(state, kPlayerMins, kPlayerMaxs);
}

// Each benchmark thread traces from a slot of its own.
void BM_CapsuleTraceThreads(benchmark::State &state)
{
    EnsureWorld(10000);
    CM_SetTraceThreadSlot(state.thread_index() + 1);
    RunBatch(state, kPlayerMins, kPlayerMaxs);
}

void BM_BoxTraceThreads(benchmark::State &state)
{
    EnsureWorld(10000);
    CM_SetTraceThreadSlot(state.thread_index() + 1);
    RunBatch(state, kCubeMins, kCubeMaxs);
}
} // namespace

BENCHMARK(BM_BoxTrace)->Arg(1000)->Arg(10000)->Arg(60000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CapsuleTrace)->Arg(1000)->Arg(10000)->Arg(60000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BoxTraceThreads)->Threads(1)->Threads(2)->Threads(4)->Threads(8)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CapsuleTraceThreads)->Threads(1)->Threads(2)->Threads(4)->Threads(8)->UseRealTime()->Unit(benchmark::kMicrosecond);
