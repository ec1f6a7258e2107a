// Long runs of damaged hit-location damage tables through the real load path
// (the file system, the definition-file loader and the table's reader):
//   fuzz_hitloc_table [seed [count]]. Each case damages the sample table once
// (see tests/support/hitloc_file_damage.h), writes it as the loose file
// "info/ai_lochit_dmgtable" and loads it afresh. A case that is refused with
// a message other than the loader's, or loads a table that is not sound,
// ends the run; so does a crash or a hang.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

#include <random>
#include <string>
#include <thread>

#include "bench/fuzz_file_system.h"
#include "bench/fuzz_watch.h"
#include "core/core.h"
#include "tests/support/hitloc_file_damage.h"
#include "tests/support/test_files.h"

int main(int argc, char **argv)
{
    unsigned seed = argc > 1 ? (unsigned)strtoul(argv[1], nullptr, 0) : 1;
    long count = argc > 2 ? strtol(argv[2], nullptr, 0) : 100000;
    fuzzfs::StartQuietFileReader("fuzz_hitloc_table", {"info"});

    std::thread(fuzzwatch::Watch, seed, 30L).detach();
    const std::string good = hitlocdamage::SampleFile();
    const std::string path = fuzzfs::Root() + "\\base\\main_shared\\info\\ai_lochit_dmgtable";
    long refused = 0;
    for (long i = 0; i < count; ++i)
    {
        std::mt19937 rng(seed + (unsigned)i);
        fuzzwatch::g_currentSeed = seed + (unsigned)i;
        if (!testfiles::WriteWholeFile(path, hitlocdamage::Damage(rng, good)))
        {
            printf("seed %u case %ld: cannot write %s\n", seed, i, path.c_str());
            return 1;
        }
        const std::string message = hitlocdamage::Load();
        const std::string problem = hitlocdamage::Check(message);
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
