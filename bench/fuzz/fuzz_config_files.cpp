// Long runs of damaged configuration files through the start-up's road (the
// file system, the command buffer, "exec" of nested files, the argument
// pools and the dvar commands):
//   fuzz_config_files [seed [count]]. Case i writes the files of seed + i
// ("default.cfg", "language.cfg", a user's and the one it executes, each
// damaged from its own stream or left good; tests/support/
// config_file_damage.h), starts the command layer, dvars and file system
// afresh and runs the start-up's configuration files. A case that raises an
// error, leaves an executed file or argument level open, loses room in the
// argument pools (after the buffer's rest ran for 64 frames), leaves a dvar
// outside its domain or changes a protected dvar ends the run, naming its
// seed; so does a crash or a hang (30 seconds without a case done). The
// report line counts the cases whose buffer still ran after those frames (a
// file's loop through "vstr" and "wait" runs once a frame for good).
#include <stdio.h>

#include <string>
#include <thread>

#include "bench/fuzz/fuzz_file_system.h"
#include "bench/fuzz/fuzz_watch.h"
#include "tests/support/config_file_damage.h"

int main(int argc, char **argv)
{
    const fuzzwatch::Run run = fuzzwatch::StartRun(argc, argv);
    fuzzfs::StartQuietFileReader("fuzz_config_files", {"fz"});
    std::thread(fuzzwatch::Watch, run.seed, 30L).detach();
    long running = 0;
    for (long i = 0; i < run.count; ++i)
    {
        const unsigned caseSeed = run.seed + (unsigned)i;
        fuzzwatch::g_currentSeed = caseSeed;
        const cfgdamage::Outcome outcome = cfgdamage::RunCase(fuzzfs::Root(), caseSeed);
        if (!outcome.problem.empty())
        {
            fprintf(stderr, "fuzz first=%u done=%ld fault=unsound seed=%u: %s\n", run.seed, i, caseSeed,
                    outcome.problem.c_str());
            return 1;
        }
        running += outcome.stillRunning ? 1 : 0;
        ++fuzzwatch::g_progress;
    }
    fprintf(stderr, "fuzz first=%u done=%ld fault=none still-running=%ld\n", run.seed, run.count, running);
    return 0;
}
