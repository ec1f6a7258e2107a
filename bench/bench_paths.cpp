// The path graph: reading the largest graph a level holds (8,192 nodes and
// 524,288 links) from the path lump of a loaded map, against copying the
// same lump bytes (aim: at most 4x); and the routes over a generated graph.
#include <benchmark/benchmark.h>

#include <string.h>

#include <vector>

#include "ai/ai_path_local.h"
#include "bench/bench_engine_start.h"
#include "bench/bench_stats.h"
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

// The level's read of the lump at level start against copying the same lump
// bytes, in paired rounds (bench/bench_stats.h). Every link is checked and
// installed and the visibility unpacked; the node tree is kept (it is built
// once per level, as the link array and the visibility copy are allocated
// once). Both sides write into memory they wrote in the round before: the
// level's blocks are the ones its first read took, the copy's destination is
// allocated once. "read_over_copy" is the median over the rounds of the
// read's time over the copy's (aim: at most 4, "aim met" / "NOT MET" in the
// label); the read writes "written_MB" (links and visibility) where the copy
// writes the lump's "lump_MB".
const double kLumpAim = 4.0;

void BM_PathLumpReadVsCopy(benchmark::State &state)
{
    StartOnce();
    const LargeLump &large = Large();
    path_test::Begin();
    pd::PlaceNodes(PATH_MAX_NODES);
    g_path.mapName = "benchpaths";
    Com_AdoptBsp("maps/benchpaths.d3dbsp", const_cast<uint8_t *>(large.map.data()), (uint32_t)large.map.size(),
                 false);
    std::vector<uint8_t> copy(large.lump.size());
    std::vector<double> readSeconds, copySeconds, ratio;
    bool whole = true;
    int round = 0;
    for (auto _ : state)
    {
        double t[2];
        BenchTimePairedRound(
            round++,
            [&] {
                whole = Path_LoadFromMap() && g_pathLevel.totalLinkCount == PATH_MAX_TOTAL_LINKS && whole;
                benchmark::DoNotOptimize(g_path.vis);
                benchmark::ClobberMemory();
            },
            [&] {
                memcpy(copy.data(), large.lump.data(), large.lump.size());
                benchmark::DoNotOptimize(copy.data());
                benchmark::ClobberMemory();
            },
            &t[0], &t[1]);
        readSeconds.push_back(t[0]);
        copySeconds.push_back(t[1]);
        ratio.push_back(t[0] / t[1]);
    }
    if (!whole)
        state.SkipWithError("the lump was not read whole");
    const double median = BenchMedian(ratio);
    const double written = (double)g_pathLevel.totalLinkCount * sizeof(PathLink) + g_path.visBytes;
    state.counters["read_ms"] = BenchMedian(readSeconds) * 1e3;
    state.counters["copy_ms"] = BenchMedian(copySeconds) * 1e3;
    state.counters["read_over_copy"] = median;
    state.counters["lump_MB"] = (double)large.lump.size() / (1 << 20);
    state.counters["written_MB"] = written / (1 << 20);
    state.counters["read_ns_per_link"] = BenchMedian(readSeconds) * 1e9 / PATH_MAX_TOTAL_LINKS;
    BenchLabelAim(state, "read/copy", median, kLumpAim, true);
    Com_FreeBsp();
    path_test::Begin();
    // The level's blocks go with the level: the next run of the case takes
    // them again, as a level start does.
    Hunk_ShutdownMemory();
}
BENCHMARK(BM_PathLumpReadVsCopy)->Unit(benchmark::kMillisecond)->MinTime(0.5);
} // namespace

// ---- Routes over a generated graph, against a plain A* ----
#include "bench/bench_paths_routes.h"
