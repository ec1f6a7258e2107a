// Long runs of damaged packet and fragment sequences into the channel:
//   fuzz_netchan [seed [count]]. Each case has a sender channel send one
// message (whole or in fragments, acknowledged or not), then shuffles,
// repeats and damages its packets, adds junk, and feeds them to a receiver
// whose buffers are fenced by no-access pages (now and then too small), and
// the receiver's acknowledgements, damaged too, back to the sender (see
// tests/net/net_damage.h). An undamaged message lost, changed or delivered
// twice, a reassembly past its buffer, a crash or a hang ends the run,
// naming the seed and the case. Case i draws from its own seed, seed + i.
// VRN_FUZZ_VERBOSE set: each case number is printed before it runs.
#include <stdio.h>
#include <stdlib.h>

#include <thread>

#include "bench/fuzz/fuzz_watch.h"
#include "core/core.h"
#include "tests/net/net_damage.h"

int main(int argc, char **argv)
{
    const unsigned seed = argc > 1 ? (unsigned)strtoul(argv[1], nullptr, 0) : 1;
    const long count = argc > 2 ? strtol(argv[2], nullptr, 0) : 100000;
    _putenv("VARNHOLD_UNATTENDED=1");
    Sys_InitCriticalSections();
    Sys_InitMainThread();
    MSG_InitHuffman();
    std::thread(fuzzwatch::Watch, seed, 30L).detach();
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
        testrandom::Random rng = testrandom::Stream(caseSeed, "channel packets");
        const std::string problem = netdamage::NetchanCase(rng);
        if (!problem.empty())
        {
            printf("seed %u case %ld: %s\n", seed, i, problem.c_str());
            return 1;
        }
        ++fuzzwatch::g_progress;
    }
    printf("seed %u: %ld cases, every packet sequence handled soundly\n", seed, count);
    return 0;
}
