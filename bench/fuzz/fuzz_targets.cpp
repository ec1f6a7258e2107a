// Long runs of damaged target config strings of a saved game through the
// real restore path (the server's config strings, read back by
// Target_RestoreFromConfigStrings): fuzz_targets [seed [count]]. Each case
// writes one round of the 32 slots (see
// tests/support/target_configstring_damage.h) and restores the list; a list
// that is not sound ends the run, and so does a crash or a hang. Prints the
// number of slots taken over the run. VRN_FUZZ_VERBOSE set: each case number
// is printed before it runs.
#include <stdio.h>
#include <stdlib.h>

#include "bench/fuzz/fuzz_watch.h"
#include "core/core.h"
#include "script/script.h"
#include "tests/support/target_configstring_damage.h"

int main(int argc, char **argv)
{
    const unsigned seed = argc > 1 ? (unsigned)strtoul(argv[1], nullptr, 0) : 1;
    const long count = argc > 2 ? strtol(argv[2], nullptr, 0) : 100000;
    _putenv("VARNHOLD_UNATTENDED=1");
    Sys_InitCriticalSections();
    Sys_InitMainThread();
    Scr_InitStrings(SCRIPTINSTANCE_SERVER);
    SV_ResetConfigstrings();
    targetdamage::PrepareEntities();
    testrandom::Random rng(seed);
    const bool verbose = getenv("VRN_FUZZ_VERBOSE") != nullptr;
    long taken = 0;
    fuzzwatch::Start(seed);
    // One random stream runs through all the cases: a hang or crash names
    // the run's seed, and done= the case.
    fuzzwatch::g_currentSeed = seed;
    for (long i = 0; i < count; ++i)
    {
        fuzzwatch::g_progress = i;
        if (verbose)
        {
            printf("case %ld\n", i);
            fflush(stdout);
        }
        targetdamage::WriteRound(rng);
        Target_RestoreFromConfigStrings();
        const std::string failure = targetdamage::Check();
        if (!failure.empty())
        {
            printf("seed %u case %ld: %s\n", seed, i, failure.c_str());
            return 1;
        }
        taken += g_targetCount;
    }
    printf("seed %u: %ld rounds, %ld slots taken\n", seed, count, taken);
    return 0;
}
