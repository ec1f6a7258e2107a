// The cost of one idle frame of the main loop: no level, no renderer, the
// frame's pacing removed by a clock that moves on one millisecond per read.
#include <benchmark/benchmark.h>

#include "core/core.h"

namespace
{
unsigned fakeNow;

unsigned FakeClock()
{
    return ++fakeNow;
}

void InitEngineOnce()
{
    static bool ready = false;
    if (ready)
        return;
    ready = true;
    Sys_InitCriticalSections();
    Sys_InitMainThread();
    Com_InitParse();
    Dvar_Init();
    Cbuf_Init();
    Cmd_Init();
    Com_InitDvars();
    Dvar_SetFromStringByName("com_maxfps", "0", DVAR_SOURCE_INTERNAL);
    Sys_SetTimeSource(FakeClock);
}

void BM_IdleFrame(benchmark::State &state)
{
    InitEngineOnce();
    for (auto _ : state)
        Com_Frame();
    state.counters["frames"] = (double)com_frameNumber;
}
BENCHMARK(BM_IdleFrame);
} // namespace
