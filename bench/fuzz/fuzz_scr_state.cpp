// Long runs of damaged saved script states through the loader, each loaded
// into a freshly compiled instance that then runs on: fuzz_scr_state
// [seed [count]]. Prints the outcome counts; exits non-zero on the first
// state refused other than by the loader's or the memory file's drop error
// (a crash or hang ends the run by itself). VRN_FUZZ_VERBOSE set: each case
// number is printed before it runs.
#include <stdio.h>
#include <stdlib.h>

#include "tests/support/scr_state_damage.h"

int main(int argc, char **argv)
{
    unsigned seed = argc > 1 ? (unsigned)strtoul(argv[1], nullptr, 0) : 1;
    long count = argc > 2 ? strtol(argv[2], nullptr, 0) : 100000;
    _putenv("VARNHOLD_UNATTENDED=1");
    Sys_InitCriticalSections();
    Sys_InitMainThread();
    const std::vector<uint8_t> image = scrstate::WorldImage();
    if (image.empty())
    {
        printf("the world does not save\n");
        return 1;
    }
    const int programSize = (int)(Scr_GetProgramEnd(scrstate::kInst) - Scr_GetProgramStart(scrstate::kInst));
    scrstate::Random rng(seed);
    long loaded = 0;
    const bool verbose = getenv("VRN_FUZZ_VERBOSE") != nullptr;
    for (long i = 0; i < count; ++i)
    {
        if (verbose)
        {
            printf("case %ld\n", i);
            fflush(stdout);
        }
        scrstate::Outcome o = scrstate::LoadAndRun(scrstate::Damage(image, rng, programSize));
        if (!scrstate::AcceptableOutcome(o))
        {
            printf("seed %u case %ld: unexpected outcome %d: %s\n", seed, i, o.errorCode, o.message.c_str());
            return 1;
        }
        loaded += o.loaded;
    }
    printf("seed %u: %ld states, %ld loaded, %ld refused\n", seed, count, loaded, count - loaded);
    return 0;
}
