// Long runs of builtin calls with hostile arguments from a level script:
//   fuzz_builtin_calls [seed [count [hang-seconds]]]
// Starts the test level with its one player and the sweep's script
// (tests/support/scr_builtin_sweep.h), as the sweep test does. Each case (one
// seed) makes twenty calls, each of a random builtin (those the sweep leaves
// out stay out) on a random receiver with 0 to 8 arguments of random kinds,
// through the compiled script; then a game frame and a probe of the level's
// scripts. A call that does not come back as a result or a script error (the
// level dropped on another error), a level that no longer runs or a crash
// ends the run; a case that takes longer than the hang limit is reported as
// a hang with its seed. Prints "fuzz first=... done=... calls=... errors=...
// restarts=... fault=... seed=..." as the last line.
#include "tests/support/scr_builtin_sweep.h"

#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <thread>

#include "bench/fuzz/fuzz_watch.h"

namespace
{
enum
{
    CALLS_PER_CASE = 20,
};

long g_calls;

// One seed's calls: "" when all came back and the level still runs, else
// what failed.
std::string RunCase(unsigned seed)
{
    testrandom::Random rng(seed);
    const int builtins = (int)scrsweep::Builtins().size();
    for (int i = 0; i < CALLS_PER_CASE; ++i)
    {
        const int b = (int)rng.Below((uint32_t)builtins);
        const int r = (int)rng.Below((uint32_t)scrsweep::kReceiverKindCount);
        // Short lists come most often: a builtin's own checks run first.
        const int n = rng.Below(4) ? (int)rng.Below(5) : (int)rng.Below(scrsweep::MAX_ARGS + 1);
        int kinds[scrsweep::MAX_ARGS];
        for (int &k : kinds)
            k = (int)rng.Below((uint32_t)scrsweep::kValueKindCount);
        static const bool verbose = getenv("SCR_SWEEP_VERBOSE") != nullptr;
        if (verbose)
            fprintf(stderr, "call %s\n", scrsweep::Describe(b, r, n, kinds).c_str());
        const std::string failure = scrsweep::Call(b, r, n, kinds);
        ++g_calls;
        if (!failure.empty())
            return scrsweep::Describe(b, r, n, kinds) + ": " + failure;
    }
    const std::string health = scrsweep::CheckLevel((int)(seed & 0x7fffffff) | 1);
    if (!health.empty() && !scrsweep::RestartLevel().empty())
        return health + " (and the level did not start again)";
    return health;
}

using namespace fuzzwatch;
}   // namespace

int main(int argc, char **argv)
{
    const unsigned first = argc > 1 ? (unsigned)strtoul(argv[1], nullptr, 0) : 1;
    const long count = argc > 2 ? strtol(argv[2], nullptr, 0) : 100000;
    const long hang = argc > 3 ? strtol(argv[3], nullptr, 0) : 60;
    std::string failure;
    if (!scrsweep::StartLevel("fuzz_builtin_calls", &failure))
    {
        fprintf(stderr, "fuzz_builtin_calls: %s\n", failure.c_str());
        return 2;
    }
    Start(first, hang);
    long done = 0;
    unsigned faultSeed = 0;
    failure = RunCases(first, count, RunCase, &done, &faultSeed);
    fprintf(stderr, "fuzz first=%u done=%ld calls=%ld errors=%d restarts=%d fault=%s seed=%u\n", first, done, g_calls,
            scrsweep::ErrorCount(), scrsweep::Restarts(), failure.empty() ? "none" : "unsound", faultSeed);
    fflush(stderr);
    ExitProcess(failure.empty() ? 0 : 1);
}
