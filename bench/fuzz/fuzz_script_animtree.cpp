// Long runs of damaged animation-tree files through the tree builder:
// fuzz_script_animtree [seed [count]]. Prints the outcome counts; exits
// non-zero on the first tree refused other than by the builder's own drop
// errors (a crash or a hang ends the run with the fuzz report's line).
#include <stdio.h>
#include <stdlib.h>

#include "bench/fuzz/fuzz_watch.h"
#include "tests/support/scr_animtree_damage.h"

int main(int argc, char **argv)
{
    unsigned seed = argc > 1 ? (unsigned)strtoul(argv[1], nullptr, 0) : 1;
    long count = argc > 2 ? strtol(argv[2], nullptr, 0) : 100000;
    _putenv("VARNHOLD_UNATTENDED=1");
    Sys_InitCriticalSections();
    Sys_InitMainThread();
    Com_InitHunkMemoryOfSize(8 << 20);
    scranimdamage::Random rng(seed);
    long built = 0;
    fuzzwatch::Start(seed);
    // One random stream runs through all the cases: a hang or crash names
    // the run's seed, and done= the case.
    fuzzwatch::g_currentSeed = seed;
    for (long i = 0; i < count; ++i)
    {
        fuzzwatch::g_progress = i;
        std::string text = scranimdamage::DamagedTree(rng);
        scranimdamage::Outcome o = scranimdamage::BuildFresh(text);
        if (!scranimdamage::AcceptableOutcome(o))
        {
            printf("seed %u case %ld: unexpected outcome %d: %s\n", seed, i, o.errorCode, o.message.c_str());
            return 1;
        }
        built += o.built;
    }
    printf("seed %u: %ld trees, %ld built, %ld refused\n", seed, count, built, count - built);
    return 0;
}
