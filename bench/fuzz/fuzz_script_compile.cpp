// Long runs of damaged script sources through the compiler:
// fuzz_script_compile [seed [count]]. Prints the outcome counts; exits
// non-zero on the first source refused other than by a compile error (a
// crash or a hang ends the run with the fuzz report's line).
#include <stdio.h>
#include <stdlib.h>

#include "bench/fuzz/fuzz_watch.h"
#include "tests/support/scr_source_damage.h"

int main(int argc, char **argv)
{
    unsigned seed = argc > 1 ? (unsigned)strtoul(argv[1], nullptr, 0) : 1;
    long count = argc > 2 ? strtol(argv[2], nullptr, 0) : 100000;
    _putenv("VARNHOLD_UNATTENDED=1");
    Sys_InitCriticalSections();
    Sys_InitMainThread();
    scrdamage::Random rng(seed);
    long compiled = 0;
    fuzzwatch::Start(seed);
    // One random stream runs through all the cases: a hang or crash names
    // the run's seed, and done= the case.
    fuzzwatch::g_currentSeed = seed;
    for (long i = 0; i < count; ++i)
    {
        fuzzwatch::g_progress = i;
        std::string text = scrdamage::DamagedSource(rng);
        scrdamage::Outcome o = scrdamage::CompileFresh(text, (i & 1) != 0, (i & 2) != 0);
        if (!scrdamage::AcceptableOutcome(o))
        {
            printf("seed %u case %ld: unexpected outcome %d: %s\n", seed, i, o.errorCode, o.message.c_str());
            return 1;
        }
        compiled += o.compiled;
    }
    printf("seed %u: %ld sources, %ld compiled, %ld refused with a compile error\n", seed, count, compiled,
           count - compiled);
    return 0;
}
