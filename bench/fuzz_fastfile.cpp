// Long runs of damaged zones through the zone loader, each block right before
// a no-access page:  fuzz_fastfile [seed [count]]. Prints the outcome counts;
// exits non-zero on the first zone refused with a message that is not the
// loader's (a crash or hang ends the run by itself).
#include <stdio.h>
#include <stdlib.h>

#include "tests/support/ff_zone.h"

using namespace ffzone;

int main(int argc, char **argv)
{
    unsigned seed = argc > 1 ? (unsigned)strtoul(argv[1], nullptr, 0) : 1;
    long count = argc > 2 ? strtol(argv[2], nullptr, 0) : 100000;
    Sys_InitCriticalSections();
    Sys_InitMainThread();
    Scr_InitStrings(SCRIPTINSTANCE_SERVER);
    Harness harness;
    const std::string stream = SampleStream();
    Random rng(seed);
    long loaded = 0;
    for (long i = 0; i < count; ++i)
    {
        std::string file = DamagedZone(stream, rng, SampleOffsets::assetTypes, 10);
        LoadResult result = LoadBytes(&harness, file, "fuzzzone");
        if (!AcceptableOutcome(result))
        {
            printf("seed %u case %ld: unexpected outcome: %s\n", seed, i, result.error.c_str());
            return 1;
        }
        loaded += result.loaded;
    }
    FreeZone(&harness);
    printf("seed %u: %ld zones, %ld loaded, %ld refused with the loader's message\n", seed, count, loaded,
           count - loaded);
    return 0;
}
