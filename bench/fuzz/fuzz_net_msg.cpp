// Long runs of damaged message bit streams and compressed payloads:
//   fuzz_net_msg [seed [count]]. Even cases write a stream of random fields,
// strings and data, damage it once (see tests/net/net_damage.h) and read it
// back by the same script from buffers fenced by no-access pages; odd cases
// compress a payload (or deflate it), damage the packet and decompress it.
// An undamaged input that does not come back, a read past its buffer, a
// crash or a hang ends the run, naming the seed and the case. Case i draws
// from its own seed, seed + i. VRN_FUZZ_VERBOSE set: each case number is
// printed before it runs.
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
        testrandom::Random rng = testrandom::Stream(caseSeed, caseSeed & 1 ? "compressed payload" : "message stream");
        const std::string problem = caseSeed & 1 ? netdamage::PayloadCase(rng) : netdamage::MsgCase(rng);
        if (!problem.empty())
        {
            printf("seed %u case %ld: %s\n", seed, i, problem.c_str());
            return 1;
        }
        ++fuzzwatch::g_progress;
    }
    printf("seed %u: %ld cases, every stream and payload read soundly\n", seed, count);
    return 0;
}
