// Opcodes per script case of bench_script_vm, from a copy of the
// interpreter built to count them (the counter costs a share of each
// opcode, so the timed figures come from bench_script_vm's real
// interpreter). Each case runs once: "ops" is the opcodes it executed,
// "ops/s" their rate in this counted build (over wall-clock time: the
// process clock is too coarse for one frame).
#include <benchmark/benchmark.h>

#include "bench/bench_script_vm.h"

namespace
{
using namespace scrbench;

void Report(benchmark::State &state, unsigned long long before)
{
    const double ops = (double)(scr_vmOpCount - before);
    state.counters["ops"] = ops;
    state.counters["ops/s"] = benchmark::Counter(ops, benchmark::Counter::kIsRate);
}

void CountScript(benchmark::State &state, int which)
{
    World();
    const unsigned long long before = scr_vmOpCount;
    for (auto _ : state)
        RunCase(which);
    Report(state, before);
}

void BM_ScriptOps_Fib27(benchmark::State &state) { CountScript(state, CASE_FIB); }
void BM_ScriptOps_Loop1e7(benchmark::State &state) { CountScript(state, CASE_LOOP); }
void BM_ScriptOps_Strings(benchmark::State &state) { CountScript(state, CASE_STRINGS); }
void BM_ScriptOps_Fields(benchmark::State &state) { CountScript(state, CASE_FIELDS); }

void BM_ScriptOps_Resume10k(benchmark::State &state)
{
    World();
    StartSleepers();
    const unsigned long long before = scr_vmOpCount;
    for (auto _ : state)
        Scr_RunFrame(kInst);
    Report(state, before);
    state.counters["threads"] = kThreads;
    Scr_FreeThreads(kInst);
}
} // namespace

BENCHMARK(BM_ScriptOps_Fib27)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptOps_Loop1e7)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptOps_Strings)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptOps_Fields)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptOps_Resume10k)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
