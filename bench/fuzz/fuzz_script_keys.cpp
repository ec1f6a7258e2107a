// Long runs of damaged keys files through the keys reader:
// fuzz_script_keys [seed [count]]. Prints the outcome counts; exits non-zero
// on the first file refused other than by the reader's own errors (a crash
// or a hang ends the run with the fuzz report's line).
#include <stdio.h>
#include <stdlib.h>

#include "bench/fuzz/fuzz_watch.h"
#include "tests/support/scr_keys_damage.h"

int main(int argc, char **argv)
{
    unsigned seed = argc > 1 ? (unsigned)strtoul(argv[1], nullptr, 0) : 1;
    long count = argc > 2 ? strtol(argv[2], nullptr, 0) : 100000;
    _putenv("VARNHOLD_UNATTENDED=1");
    Sys_InitCriticalSections();
    Sys_InitMainThread();
    scrkeysdamage::Random rng(seed);
    long read = 0;
    fuzzwatch::Start(seed);
    // One random stream runs through all the cases: a hang or crash names
    // the run's seed, and done= the case.
    fuzzwatch::g_currentSeed = seed;
    for (long i = 0; i < count; ++i)
    {
        fuzzwatch::g_progress = i;
        scrkeysdamage::Outcome o = scrkeysdamage::ReadFresh(scrkeysdamage::DamagedKeys(rng));
        if (!scrkeysdamage::AcceptableOutcome(o))
        {
            printf("seed %u case %ld: unexpected outcome %d: %s\n", seed, i, o.errorCode, o.message.c_str());
            return 1;
        }
        read += o.read;
    }
    printf("seed %u: %ld keys files, %ld read, %ld refused\n", seed, count, read, count - read);
    return 0;
}
