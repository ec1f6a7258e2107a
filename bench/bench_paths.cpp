// The path graph: reading the largest graph a level holds (8,192 nodes and
// 524,288 links) from the path lump of a loaded map, against copying the
// same lump bytes (aim: at most 4x); and the routes over a generated graph.
#include <benchmark/benchmark.h>

#include <string.h>

#include <vector>

#include "ai/ai_path_local.h"
#include "bench/bench_engine_start.h"
#include "collision/collision.h"
#include "core/core.h"
#include "core/universal/com_memory.h"
#include "tests/ai/path_graph_fixture.h"
#include "tests/support/path_graph_damage.h"

namespace
{
namespace pd = pathdamage;

void StartOnce()
{
    benchstart::StartCoreOnce(96 << 20);
}

// ---- Reading the path lump ----

// 8,192 nodes of 64 links each, their visibility mostly clear as in a real
// level (one node in 16 sees a few others), packed by the engine's rules.
struct LargeLump
{
    std::vector<uint8_t> lump;
    std::vector<uint8_t> map;
};

const LargeLump &Large()
{
    static LargeLump large;
    if (!large.lump.empty())
        return large;
    const uint32_t n = PATH_MAX_NODES;
    pd::Graph g;
    g.links.resize(n);
    for (uint32_t i = 0; i < n; ++i)
        for (uint32_t l = 0; l < 64; ++l)
            g.links[i].push_back({(uint16_t)((i + l * 97 + 1) % n), 64.0f + l});
    g.vis.assign(pd::VisBytes(n), 0);
    for (size_t b = 0; b < g.vis.size(); b += 16 * n / 8)
        for (size_t k = 0; k < 8 && b + k < g.vis.size(); ++k)
            g.vis[b + k] = (uint8_t)(0x11 << (k % 4));
    std::vector<uint8_t> packed(2 * g.vis.size() + 2);
    packed.resize(Path_PackVis(g.vis.data(), (uint32_t)g.vis.size(), packed.data()));
    large.lump = pd::Lump(g, packed);
    large.map = pd::MapWithLump(large.lump);
    return large;
}

// The level's read of the lump at level start: every link checked and
// installed, the visibility unpacked, the node tree kept (it is built once
// per level, as the link array and the visibility copy are allocated once).
void BM_PathLump_Read8192Nodes(benchmark::State &state)
{
    StartOnce();
    const LargeLump &large = Large();
    path_test::Begin();
    pd::PlaceNodes(PATH_MAX_NODES);
    g_path.mapName = "benchpaths";
    Com_AdoptBsp("maps/benchpaths.d3dbsp", const_cast<uint8_t *>(large.map.data()), (uint32_t)large.map.size(),
                 false);
    for (auto _ : state)
    {
        if (!Path_LoadFromMap() || g_pathLevel.totalLinkCount != PATH_MAX_TOTAL_LINKS)
            state.SkipWithError("the lump was not read whole");
        benchmark::DoNotOptimize(g_path.vis);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)large.lump.size());
    state.counters["lumpMB"] = (double)large.lump.size() / (1 << 20);
    state.counters["visMB"] = (double)g_path.visBytes / (1 << 20);
    Com_FreeBsp();
    path_test::Begin();
}
BENCHMARK(BM_PathLump_Read8192Nodes)->Unit(benchmark::kMillisecond);

// The peer: the same lump bytes copied, nothing more.
void BM_PathLump_CopySameBytes(benchmark::State &state)
{
    StartOnce();
    const LargeLump &large = Large();
    std::vector<uint8_t> out(large.lump.size());
    for (auto _ : state)
    {
        memcpy(out.data(), large.lump.data(), large.lump.size());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)large.lump.size());
}
BENCHMARK(BM_PathLump_CopySameBytes)->Unit(benchmark::kMillisecond);
} // namespace

// ---- Routes over a generated graph, against a plain A* ----
#include "bench/bench_paths_routes.h"
