// Long runs of damaged automatic-configuration tables through the start-up's
// configuration (the file system, the table reader, the dvars it sets and
// the "configure.cfg" it executes): fuzz_configure_tables [seed [count]].
// Each case damages the sample table once (see
// tests/support/configure_table_damage.h), starts the command layer, dvars
// and file system afresh and runs the automatic configuration for one of a
// few machines. A crash, a hang, an error other than the table's own fatal
// message, or a parse session left open ends the run.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <thread>

#include "bench/fuzz/fuzz_file_system.h"
#include "bench/fuzz/fuzz_watch.h"
#include "core/core.h"
#include "tests/support/configure_table_damage.h"
#include "tests/support/test_files.h"
#include "tests/support/test_random.h"

int main(int argc, char **argv)
{
    unsigned seed = argc > 1 ? (unsigned)strtoul(argv[1], nullptr, 0) : 1;
    long count = argc > 2 ? strtol(argv[2], nullptr, 0) : 100000;
    fuzzfs::StartQuietFileReader("fuzz_configure_tables", {});
    const std::string root = fuzzfs::Root();
    testfiles::MakeFolders(root + "\\base\\main_shared");
    if (!testfiles::WriteWholeFile(root + "\\base\\main_shared\\configure.cfg", "set cz_fromCfg 1\n"))
    {
        printf("seed %u: cannot write configure.cfg\n", seed);
        return 1;
    }

    const std::string good = configuredamage::SampleTable();
    std::thread(fuzzwatch::Watch, seed, 30L).detach();
    long refused = 0;
    for (long i = 0; i < count; ++i)
    {
        testrandom::Random rng = testrandom::Stream(seed + (unsigned)i, "configure table");
        fuzzwatch::g_currentSeed = seed + (unsigned)i;
        const std::string table = configuredamage::Damage(rng, good);
        const configuredamage::Outcome outcome = configuredamage::RunCase(root, table, rng);
        if (!outcome.problem.empty())
        {
            printf("seed %u case %ld: %s\n", seed, i, outcome.problem.c_str());
            return 1;
        }
        refused += !outcome.configured;
        ++fuzzwatch::g_progress;
    }
    printf("seed %u: %ld cases configured or refused soundly, %ld of them refused\n", seed, count, refused);
    return 0;
}
