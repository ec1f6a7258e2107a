// The run of a fuzz program over one definition-file table read from the
// file system: each case damages the sample table once, writes it as its loose
// file and loads it afresh. A case refused with a message other than the
// loader's, or that loads a table that is not sound, ends the run; so does a
// crash or a hang.
#pragma once

#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "bench/fuzz/fuzz_file_system.h"
#include "bench/fuzz/fuzz_watch.h"
#include "tests/support/test_files.h"
#include "tests/support/test_random.h"

namespace fuzztable
{
// program [seed [count]]; file is the table's path under main_shared's
// "info" folder. sample makes the good text; damage(rng, good) one damaged
// copy; load() the loader's message ("" when it loaded); check(message) what
// is wrong ("" when nothing).
template <typename Sample, typename Damage, typename Load, typename Check>
int Run(int argc, char **argv, const char *program, const char *file, Sample sample, Damage damage, Load load,
        Check check)
{
    unsigned seed = argc > 1 ? (unsigned)strtoul(argv[1], nullptr, 0) : 1;
    long count = argc > 2 ? strtol(argv[2], nullptr, 0) : 100000;
    fuzzfs::StartQuietFileReader(program, {"info"});

    fuzzwatch::Start(seed);
    const std::string good = sample();
    const std::string path = fuzzfs::Root() + "\\base\\main_shared\\info\\" + file;
    long refused = 0;
    for (long i = 0; i < count; ++i)
    {
        testrandom::Random rng = testrandom::Stream(seed + (unsigned)i, "definition file");
        fuzzwatch::g_currentSeed = seed + (unsigned)i;
        if (!testfiles::WriteWholeFile(path, damage(rng, good)))
        {
            printf("seed %u case %ld: cannot write %s\n", seed, i, path.c_str());
            return 1;
        }
        const std::string message = load();
        const std::string problem = check(message);
        if (!problem.empty())
        {
            printf("seed %u case %ld: %s\n", seed, i, problem.c_str());
            return 1;
        }
        refused += message.empty() ? 0 : 1;
        ++fuzzwatch::g_progress;
    }
    printf("seed %u: %ld cases, %ld refused with the loader's messages, the rest loaded soundly\n", seed, count,
           refused);
    return 0;
}
}   // namespace fuzztable
