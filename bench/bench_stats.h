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
