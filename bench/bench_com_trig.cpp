// The engine's sine-and-cosine and arctangent (FastSinCos, FastAtan2)
// against the C library's sincosf and atan2f they stand for, over the
// arguments motion code passes: angles of a few turns in radians, and
// direction components. Each side runs the same table in paired rounds;
// both sides' answers go into a sum, so neither is optimised away, and the
// sums must agree to the bit (the fast way's answers are the library's).
#include <benchmark/benchmark.h>

#include <math.h>
#include <string.h>

#include <random>
#include <vector>

#include "bench/bench_stats.h"
#include "core/core.h"
#include "tests/support/test_random.h"

namespace
{
const int kArgs = 4096;
const int kRounds = 9;

std::vector<float> Angles()
{
    testrandom::Random rng = testrandom::Stream(1, "BenchTrigAngles");
    std::uniform_real_distribution<float> degrees(-720.0f, 720.0f);
    std::vector<float> out(kArgs);
    for (float &a : out)
        a = degrees(rng) * COM_DEG2RAD;
    return out;
}

std::vector<float> Components()
{
    testrandom::Random rng = testrandom::Stream(1, "BenchTrigComponents");
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::vector<float> out(kArgs * 2);
    for (float &a : out)
        a = unit(rng);
    return out;
}

uint32_t Bits(float f)
{
    uint32_t u;
    memcpy(&u, &f, sizeof(u));
    return u;
}

// Runs both sides over the table in paired rounds; nanoseconds a call.
template <class Fast, class Library>
void Race(benchmark::State &state, int calls, Fast &&fast, Library &&library)
{
    std::vector<double> fastNs, libraryNs;
    uint32_t fastSum = 0, librarySum = 0;
    for (auto _ : state)
    {
        for (int round = 0; round < kRounds; ++round)
        {
            double fastSeconds = 0.0, librarySeconds = 0.0;
            BenchTimePairedRound(
                round, [&] { fastSum = fast(); }, [&] { librarySum = library(); }, &fastSeconds,
                &librarySeconds);
            fastNs.push_back(fastSeconds * 1e9 / calls);
            libraryNs.push_back(librarySeconds * 1e9 / calls);
        }
    }
    if (fastSum != librarySum)
    {
        state.SkipWithError("the fast answers are not the library's");
        return;
    }
    const double f = BenchMedian(fastNs), l = BenchMedian(libraryNs);
    state.counters["ns_fast"] = f;
    state.counters["ns_library"] = l;
    state.counters["vs_library"] = f / l;
}

void BM_SinCos(benchmark::State &state)
{
    const std::vector<float> args = Angles();
    auto run = [&](auto &&sincos) {
        uint32_t sum = 0;
        for (int pass = 0; pass < 64; ++pass)
            for (float a : args)
            {
                float s, c;
                sincos(a, &s, &c);
                sum = sum * 31u + Bits(s) + Bits(c) * 7u;
            }
        return sum;
    };
    Race(
        state, 64 * kArgs, [&] { return run(FastSinCos); },
        [&] { return run([](float a, float *s, float *c) { sincosf(a, s, c); }); });
}
BENCHMARK(BM_SinCos)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Atan2(benchmark::State &state)
{
    const std::vector<float> args = Components();
    auto run = [&](auto &&atan2) {
        uint32_t sum = 0;
        for (int pass = 0; pass < 64; ++pass)
            for (int i = 0; i < kArgs; ++i)
                sum = sum * 31u + Bits(atan2(args[2 * i], args[2 * i + 1]));
        return sum;
    };
    Race(
        state, 64 * kArgs, [&] { return run(FastAtan2); }, [&] { return run([](float y, float x) { return atan2f(y, x); }); });
}
BENCHMARK(BM_Atan2)->Unit(benchmark::kMillisecond)->Iterations(1);
}   // namespace
