// Long runs of damaged vehicle files through the real load path (the file
// system, the definition-file loader and the vehicle field table):
// fuzz_vehicle_files [seed [count]]. Each case damages a jeep's file once
// (see tests/support/vehicle_file_damage.h), writes it as a loose file and
// loads it into an empty table. A case refused with a message other than
// the loader's, or a record that is not sound, ends the run; so does a crash
// or a hang.
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <thread>

#include "bench/fuzz/fuzz_file_system.h"
#include "bench/fuzz/fuzz_watch.h"
#include "server/server.h"
#include "tests/support/test_errors.h"
#include "tests/support/test_files.h"
#include "tests/support/test_random.h"
#include "tests/support/vehicle_file_damage.h"

int main(int argc, char **argv)
{
    unsigned seed = argc > 1 ? (unsigned)strtoul(argv[1], nullptr, 0) : 1;
    long count = argc > 2 ? strtol(argv[2], nullptr, 0) : 100000;
    fuzzfs::StartQuietFileReader("fuzz_vehicle_files", {"vehicles"});
    Com_InitHunkMemoryOfSize(4 << 20);
    Scr_InitStrings(SCRIPTINSTANCE_SERVER);
    const std::string good = vehicledamage::JeepFile();
    const std::string path = fuzzfs::Root() + "\\base\\main_shared\\vehicles\\" + vehicledamage::kName;

    std::thread(fuzzwatch::Watch, seed, 30L).detach();
    long refused = 0;
    for (long i = 0; i < count; ++i)
    {
        testrandom::Random rng = testrandom::Stream(seed + (unsigned)i, "vehicle file");
        fuzzwatch::g_currentSeed = seed + (unsigned)i;
        if (!testfiles::WriteWholeFile(path, vehicledamage::Damage(rng, good)))
        {
            printf("seed %u case %ld: cannot write %s\n", seed, i, path.c_str());
            return 1;
        }
        // Each case starts a level: empty config strings and no definitions.
        SV_ResetConfigstrings();
        VEH_InitForLevel(false);
        int index = -2;
        const testerrors::Raised raised =
            testerrors::RaiseOf([&] { index = VEH_LoadVehicleInfo(vehicledamage::kName); });
        std::string problem;
        if (raised.code >= 0)
        {
            problem = vehicledamage::CheckRefusal(raised.message);
            ++refused;
        }
        else if (index != 0)
            problem = "loaded at index " + std::to_string(index);
        else
            problem = vehicledamage::CheckRecord(veh_infoTable.infos[0]);
        if (!problem.empty())
        {
            printf("seed %u case %ld: %s\n", seed, i, problem.c_str());
            return 1;
        }
        ++fuzzwatch::g_progress;
    }
    printf("seed %u: %ld cases, %ld refused with the loader's messages, the rest loaded soundly\n", seed, count,
           refused);
    return 0;
}
