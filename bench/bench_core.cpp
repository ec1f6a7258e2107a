// Costs of the core routines that run on every frame: formatting into the
// rotating buffers, info-string lookups and checksums.
#include <benchmark/benchmark.h>

#include <string.h>

#include "core/core.h"

namespace
{
// The static flag makes the setup run once per process, though the library may call a benchmark
// function several times while it settles the iteration count.
void EnsureMainThread()
{
    static bool ready = false;
    if (!ready)
    {
        Sys_InitCriticalSections();
        Sys_InitMainThread();
        ready = true;
    }
}

void BM_Va(benchmark::State &state)
{
    EnsureMainThread();
    int i = 0;
    // The rising number gives every call different text to format.
    for (auto _ : state)
        benchmark::DoNotOptimize(va("%s %d %f", "frame", ++i, 0.5));
}
BENCHMARK(BM_Va);

void BM_InfoValueForKey(benchmark::State &state)
{
    EnsureMainThread();
    char info[1536] = "";
    // Two va results are in use within one call, so they must sit in different buffers. The last
    // pair set is key39 with value273.
    for (int k = 0; k < 40; ++k)
        Info_SetValueForKey(info, va("key%02d", k), va("value%d", k * 7));
    for (auto _ : state)
        benchmark::DoNotOptimize(Info_ValueForKey(info, "key39"));
}
BENCHMARK(BM_InfoValueForKey);

void BM_Crc32(benchmark::State &state)
{
    static unsigned char data[65536];
    for (size_t i = 0; i < sizeof(data); ++i)
        data[i] = (unsigned char)(i * 31);
    for (auto _ : state)
        benchmark::DoNotOptimize(Com_Crc32(0, data, (int)state.range(0)));
    state.SetBytesProcessed((int64_t)state.iterations() * state.range(0));
}
// The largest argument equals the size of data; a larger one would read past its end.
BENCHMARK(BM_Crc32)->Arg(64)->Arg(4096)->Arg(65536);

void BM_Md4(benchmark::State &state)
{
    static unsigned char data[65536];
    uint8_t digest[16];
    for (auto _ : state)
    {
        Md4_DigestWithPrefixWord(data, (unsigned)state.range(0), 0x1234u, digest);
        benchmark::DoNotOptimize(digest);
    }
    // Counts only the data bytes, not the prefix word.
    state.SetBytesProcessed((int64_t)state.iterations() * state.range(0));
}
BENCHMARK(BM_Md4)->Arg(64)->Arg(65536);
} // namespace
