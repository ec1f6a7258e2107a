// The benchmarks' summary of repeated timings.
#pragma once

#include <stddef.h>
#include <stdio.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include <benchmark/benchmark.h>

// The middle value of the samples (0 for none).
inline double BenchMedian(std::vector<double> samples)
{
    if (samples.empty())
        return 0.0;
    const size_t middle = samples.size() / 2;
    std::nth_element(samples.begin(), samples.begin() + (ptrdiff_t)middle, samples.end());
    return samples[middle];
}

// The mean and the worst of frame times (seconds) as shares of the frame's
// budget (seconds); both 0 for no frames.
struct BenchFrameShares
{
    double mean;
    double worst;
};
inline BenchFrameShares BenchShareOfBudget(const std::vector<double> &seconds, double budget)
{
    if (seconds.empty())
        return BenchFrameShares{0.0, 0.0};
    double sum = 0.0, worst = 0.0;
    for (double s : seconds)
    {
        sum += s;
        worst = std::max(worst, s);
    }
    return BenchFrameShares{sum / (double)seconds.size() / budget, worst / budget};
}

// One round of a paired race: both sides timed back to back (seconds into
// *first and *second), which of them runs first alternating with the round so
// that the machine's load falls on both alike.
template <class First, class Second>
inline void BenchTimePairedRound(int round, First &&first, Second &&second, double *firstSeconds,
                                 double *secondSeconds)
{
    auto timed = [](auto &&run) {
        const auto start = std::chrono::steady_clock::now();
        run();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    if (round & 1)
    {
        *secondSeconds = timed(second);
        *firstSeconds = timed(first);
    }
    else
    {
        *firstSeconds = timed(first);
        *secondSeconds = timed(second);
    }
}

// The race's verdict as the benchmark's label: "<what> vs <aim>: aim met" or
// "NOT MET", the aim an upper bound (atMost) or a lower one.
inline void BenchLabelAim(benchmark::State &state, const char *what, double value, double aim, bool atMost,
                          int decimals = 1)
{
    const bool met = atMost ? value <= aim : value >= aim;
    char label[96];
    snprintf(label, sizeof(label), "%s vs %.*f: %s", what, decimals, aim, met ? "aim met" : "NOT MET");
    state.SetLabel(label);
}
