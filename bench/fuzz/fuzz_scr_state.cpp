// Long runs of damaged saved script states through the loader, each loaded
// into a freshly compiled instance that then runs on: fuzz_scr_state
// [seed [count]]. Case i is damaged from its own seed (seed + i), so
// "fuzz_scr_state <that seed> 1" runs a reported case alone. Prints the
// outcome counts; exits non-zero on the first state refused other than by
// the loader's or the memory file's drop error, and with the hang line when
// a case stops making progress (a crash ends the run by itself).
// VRN_FUZZ_VERBOSE set: each case's seed is printed before it runs.
#include <stdio.h>
#include <stdlib.h>

#include <thread>

#include "bench/fuzz/fuzz_watch.h"
#include "tests/support/scr_state_damage.h"

int main(int argc, char **argv)
{
    const fuzzwatch::Run run = fuzzwatch::StartRun(argc, argv);
    const std::vector<uint8_t> image = scrstate::WorldImage();
    if (image.empty())
    {
        printf("the world does not save\n");
        return 1;
    }
    const int programSize = (int)(Scr_GetProgramEnd(scrstate::kInst) - Scr_GetProgramStart(scrstate::kInst));
    std::thread(fuzzwatch::Watch, run.seed, 30L).detach();
    long loaded = 0;
    const bool verbose = getenv("VRN_FUZZ_VERBOSE") != nullptr;
    for (long i = 0; i < run.count; ++i)
    {
        const unsigned caseSeed = run.seed + (unsigned)i;
        fuzzwatch::g_currentSeed = caseSeed;
        if (verbose)
        {
            printf("case %u\n", caseSeed);
            fflush(stdout);
        }
        scrstate::Random rng = testrandom::Stream(caseSeed, "script state");
        scrstate::Outcome o = scrstate::LoadAndRun(scrstate::Damage(image, rng, programSize));
        if (!scrstate::AcceptableOutcome(o))
        {
            printf("seed %u: unexpected outcome %d: %s\n", caseSeed, o.errorCode, o.message.c_str());
            return 1;
        }
        loaded += o.loaded;
        ++fuzzwatch::g_progress;
    }
    printf("seed %u: %ld states, %ld loaded, %ld refused\n", run.seed, run.count, loaded, run.count - loaded);
    return 0;
}
