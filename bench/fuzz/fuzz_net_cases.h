// The loop of the network fuzz programs: seeded cases from the first seed
// (argument 1, default 1), as many as argument 2 says (default 100,000),
// each given its seed; the first case that reports a problem ends the run
// with exit code 1 and its seed, and a case that stops making progress or
// crashes is reported by the hang watch or the crash filter.
#pragma once

#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "bench/fuzz/fuzz_watch.h"
#include "core/core.h"
#include "net/net.h"

namespace fuzznet
{
// caseFn(caseSeed, &label) returns the case's problem ("" when sound) and
// may name the kind of case it ran.
template <typename CaseFn>
int Run(int argc, char **argv, const char *soundLine, CaseFn caseFn)
{
    const unsigned seed = argc > 1 ? (unsigned)strtoul(argv[1], nullptr, 0) : 1;
    const long count = argc > 2 ? strtol(argv[2], nullptr, 0) : 100000;
    _putenv("VARNHOLD_UNATTENDED=1");
    Sys_InitCriticalSections();
    Sys_InitMainThread();
    MSG_InitHuffman();
    fuzzwatch::Start(seed);
    const bool verbose = getenv("VRN_FUZZ_VERBOSE") != nullptr;
    for (long i = 0; i < count; ++i)
    {
        if (verbose)
        {
            printf("case %ld\n", i);
            fflush(stdout);
        }
        const unsigned caseSeed = seed + (unsigned)i;
        fuzzwatch::g_currentSeed = caseSeed;
        const char *label = nullptr;
        const std::string problem = caseFn(caseSeed, &label);
        if (!problem.empty())
        {
            if (label)
                printf("seed %u case %ld (%s): %s\n", seed, i, label, problem.c_str());
            else
                printf("seed %u case %ld: %s\n", seed, i, problem.c_str());
            return 1;
        }
        ++fuzzwatch::g_progress;
    }
    printf("seed %u: %ld cases, %s\n", seed, count, soundLine);
    return 0;
}
}   // namespace fuzznet
