// The case loop the saved-block fuzz programs share: each case damages an
// image from its own seed and reads it from a buffer fenced by no-access
// pages. The attempt answers what went wrong (empty when the read answered
// as the layout reads) and whether the block was refused. A wrong answer, a
// crash or a hang ends the run; "VRN_FUZZ_VERBOSE" prints each case first.
#pragma once

#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <thread>
#include <vector>

#include "bench/fuzz/fuzz_watch.h"
#include "tests/support/test_guard.h"
#include "tests/support/test_random.h"

namespace fuzzblocks
{
template <class Damage, class Attempt>
int RunCases(unsigned seed, long count, const char *stream, Damage damage, Attempt attempt)
{
    std::thread(fuzzwatch::Watch, seed, 30L).detach();
    const bool verbose = getenv("VRN_FUZZ_VERBOSE") != nullptr;
    long refused = 0;
    for (long i = 0; i < count; ++i)
    {
        if (verbose)
        {
            printf("case %ld\n", i);
            fflush(stdout);
        }
        testrandom::Random rng = testrandom::Stream(seed + (unsigned)i, stream);
        fuzzwatch::g_currentSeed = seed + (unsigned)i;
        const std::vector<uint8_t> image = damage(rng);
        testguard::GuardedBuffer fenced(image);
        if (!fenced.ok || !fenced.MakeReadOnly())
        {
            printf("seed %u case %ld: no fenced buffer\n", seed, i);
            return 1;
        }
        bool wasRefused = false;
        const std::string problem = attempt(image, fenced.data, fenced.size, &wasRefused);
        if (!problem.empty())
        {
            printf("seed %u case %ld: %s\n", seed, i, problem.c_str());
            return 1;
        }
        refused += wasRefused ? 1 : 0;
        ++fuzzwatch::g_progress;
    }
    printf("seed %u: %ld cases, %ld refused, the rest loaded as the layout reads\n", seed, count, refused);
    return 0;
}
}   // namespace fuzzblocks
