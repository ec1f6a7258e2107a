// Long runs of damaged saved-game headers through the server's load path (the
// file system, the pending load and the header reader):
//   fuzz_save_headers [seed [count]]. Each case damages the sample header once
// (see tests/support/save_header_damage.h), writes it as a loose file, leaves
// it pending and takes it as the next server frame would. A case that takes a
// map or campaign name a command line or a path could act on ends the run; so
// does a crash or a hang.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <thread>

#include "bench/fuzz/fuzz_file_system.h"
#include "bench/fuzz/fuzz_watch.h"
#include "core/core.h"
#include "server/sv_save_local.h"
#include "tests/support/save_header_damage.h"
#include "tests/support/test_files.h"
#include "tests/support/test_random.h"

int main(int argc, char **argv)
{
    unsigned seed = argc > 1 ? (unsigned)strtoul(argv[1], nullptr, 0) : 1;
    long count = argc > 2 ? strtol(argv[2], nullptr, 0) : 100000;
    fuzzfs::StartQuietFileReader("fuzz_save_headers", {"save"});

    std::thread(fuzzwatch::Watch, seed, 30L).detach();
    const std::string good = savedamage::SampleHeader();
    const std::string path = fuzzfs::Root() + "\\base\\main_shared\\save\\damaged.svg";
    long taken = 0;
    for (long i = 0; i < count; ++i)
    {
        testrandom::Random rng = testrandom::Stream(seed + (unsigned)i, "save header");
        fuzzwatch::g_currentSeed = seed + (unsigned)i;
        if (!testfiles::WriteWholeFile(path, savedamage::Damage(rng, good)))
        {
            printf("seed %u case %ld: cannot write %s\n", seed, i, path.c_str());
            return 1;
        }
        SV_SetPendingLoad("save/damaged.svg");
        char name[SV_SAVE_PATH_SIZE];
        char map[SV_SAVE_HEADER_NAME_SIZE];
        if (SV_TakePendingLoad(name, (int)sizeof(name), map, (int)sizeof(map)))
        {
            ++taken;
            std::string problem = savedamage::CheckName("map", map);
            if (problem.empty())
                problem = savedamage::CheckName("campaign", Dvar_GetString("ui_campaign"));
            if (!problem.empty())
            {
                printf("seed %u case %ld: %s\n", seed, i, problem.c_str());
                return 1;
            }
        }
        if (SV_HasPendingLoad())
        {
            printf("seed %u case %ld: the load stayed pending\n", seed, i);
            return 1;
        }
        ++fuzzwatch::g_progress;
    }
    printf("seed %u: %ld cases read soundly, %ld taken\n", seed, count, taken);
    return 0;
}
