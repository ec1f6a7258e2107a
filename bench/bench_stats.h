// The benchmarks' summary of repeated timings.
#pragma once

#include <stddef.h>

#include <algorithm>
#include <vector>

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
