// The interpreter side by side with Lua 5.4 in one run: recursive fib(27),
// a numeric loop of 10^7 steps with locals and arithmetic, string building,
// field and array access, and one frame of resuming 10,000 waiting threads
// against resuming 10,000 coroutines. The interpreter timed here is the real
// one; opcodes per second come from bench_script_vm_ops, whose copy of the
// interpreter counts them.
//
// Two Lua peers race in each case (bench/luapeer/): the stock build
// (64-bit integers, doubles) and the build with 32-bit integers and floats
// as the script's values are, both compiled with the engine's flags and
// both written as a Lua programmer would. Each side's result is checked
// after its timed runs.
//
// Memory beside time: for the script, the variable entries (16 bytes each)
// and the memory tree's bytes (strings, vectors) in use after the runs, and
// bytes per waiting thread; for Lua, its own count (the allocator's bytes,
// as lua_gc(LUA_GCCOUNT) reports them): peak over the runs, in use after,
// and bytes per waiting coroutine.
//
// Figures: medians of 3 interleaved runs, e.g.
//   bench_script_vm --benchmark_repetitions=3 --benchmark_enable_random_interleaving=true
//                   --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <string>

#include "bench/bench_sampler.h"
#include "bench/bench_script_vm.h"
#include "bench/luapeer/lua_peer_api.h"

namespace
{
using namespace scrbench;

// Fails the benchmark when a side computed something else than expected.
void Check(benchmark::State &state, int got, long long expected)
{
    if (got != expected)
        state.SkipWithError(("computed " + std::to_string(got) + ", expected " + std::to_string(expected)).c_str());
}

// Bytes of the memory tree on its free tries: each trie of class k holds
// blocks of 2^k nodes.
unsigned TreeFreeNodes(const MemoryNode *nodes, unsigned node, int k)
{
    if (!node)
        return 0;
    return (1u << k) + TreeFreeNodes(nodes, nodes[node].link[MT_LEFT], k) +
           TreeFreeNodes(nodes, nodes[node].link[MT_RIGHT], k);
}

// What the instance holds: variable entries and memory-tree bytes in use.
double ScriptBytesInUse()
{
    const int entries = VARIABLELIST_OBJECT_COUNT + VARIABLELIST_CHILD_COUNT - Scr_FreeObjectCount(kInst) -
                        Scr_FreeChildCount(kInst);
    const MemoryTree *tree = MT_GetTree(kInst);
    unsigned freeNodes = 0;
    for (int k = 0; k < MT_SIZE_CLASS_COUNT; ++k)
        freeNodes += TreeFreeNodes(tree->nodes, tree->heads[k], k);
    // Node 0 is never handed out.
    return (double)entries * sizeof(ScrVariable) + (double)(MT_NODE_COUNT - 1 - freeNodes) * MT_NODE_SIZE;
}

void RunScript(benchmark::State &state, int which)
{
    World();
    for (auto _ : state)
        RunCase(which);
    state.counters["used_kB"] = ScriptBytesInUse() / 1024.0;
    Check(state, LevelInt("result"), kExpected[which]);
}

const char *const kLuaFunctions[] = {"runfib", "loop", "strings", "fields"};

void BM_Script_Fib27(benchmark::State &state) { RunScript(state, CASE_FIB); }
void BM_LuaStock_Fib27(benchmark::State &state) { kLuaStock.run(state, kLuaFunctions[CASE_FIB], kFibResult); }
void BM_Lua32_Fib27(benchmark::State &state) { kLua32.run(state, kLuaFunctions[CASE_FIB], kFibResult); }
void BM_Script_Loop1e7(benchmark::State &state) { RunScript(state, CASE_LOOP); }
void BM_LuaStock_Loop1e7(benchmark::State &state) { kLuaStock.run(state, kLuaFunctions[CASE_LOOP], kLoopResult); }
void BM_Lua32_Loop1e7(benchmark::State &state) { kLua32.run(state, kLuaFunctions[CASE_LOOP], kLoopResult); }
void BM_Script_Strings(benchmark::State &state) { RunScript(state, CASE_STRINGS); }
void BM_LuaStock_Strings(benchmark::State &state)
{
    kLuaStock.run(state, kLuaFunctions[CASE_STRINGS], kStringsResult);
}
void BM_Lua32_Strings(benchmark::State &state) { kLua32.run(state, kLuaFunctions[CASE_STRINGS], kStringsResult); }
void BM_Script_Fields(benchmark::State &state) { RunScript(state, CASE_FIELDS); }
void BM_LuaStock_Fields(benchmark::State &state) { kLuaStock.run(state, kLuaFunctions[CASE_FIELDS], kFieldsResult); }
void BM_Lua32_Fields(benchmark::State &state) { kLua32.run(state, kLuaFunctions[CASE_FIELDS], kFieldsResult); }

// Every frame wakes each thread once, and each wake counts itself.
void BM_Script_Resume10k(benchmark::State &state)
{
    World();
    const double before = ScriptBytesInUse();
    StartSleepers();
    state.counters["B/thread"] = (ScriptBytesInUse() - before) / kThreads;
    for (auto _ : state)
        Scr_RunFrame(kInst);
    state.counters["threads"] = kThreads;
    state.counters["used_kB"] = ScriptBytesInUse() / 1024.0;
    Check(state, LevelInt("wakes"), (long long)state.iterations() * kThreads);
    Scr_FreeThreads(kInst);
}
void BM_LuaStock_Resume10k(benchmark::State &state) { kLuaStock.resume(state, kThreads); }
void BM_Lua32_Resume10k(benchmark::State &state) { kLua32.resume(state, kThreads); }
} // namespace

BENCHMARK(BM_Script_Fib27)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LuaStock_Fib27)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lua32_Fib27)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Script_Loop1e7)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LuaStock_Loop1e7)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lua32_Loop1e7)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Script_Strings)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LuaStock_Strings)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lua32_Strings)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Script_Fields)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LuaStock_Fields)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lua32_Fields)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Script_Resume10k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LuaStock_Resume10k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lua32_Resume10k)->Unit(benchmark::kMillisecond);
