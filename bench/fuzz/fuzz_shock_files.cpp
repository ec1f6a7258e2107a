// Long runs of damaged shell-shock files through the real load path (the file
// system, the shock reader and the dvar-list reader):
//   fuzz_shock_files [seed [count]]. Each case damages the sample shock file
// once (see tests/support/shock_file_damage.h), writes it as a loose file and
// loads it by name. A case that does not load, or leaves a shock dvar outside
// its domain, ends the run; so does a crash or a hang.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <thread>

#include "bench/fuzz/fuzz_file_system.h"
#include "bench/fuzz/fuzz_watch.h"
#include "core/core.h"
#include "gameshared/gameshared.h"
#include "sound/sound.h"
#include "tests/support/shock_file_damage.h"
#include "tests/support/test_files.h"
#include "tests/support/test_random.h"

int main(int argc, char **argv)
{
    unsigned seed = argc > 1 ? (unsigned)strtoul(argv[1], nullptr, 0) : 1;
    long count = argc > 2 ? strtol(argv[2], nullptr, 0) : 100000;
    fuzzfs::StartQuietFileReader("fuzz_shock_files", {"shock"});
    BG_RegisterDvars();
    const char *const busses[] = {"music", "voice"};
    SND_SetStandInBusNames(busses, 2);
    BG_RegisterShellShockVolumeDvars();

    std::thread(fuzzwatch::Watch, seed, 30L).detach();
    const std::string good = shockdamage::SampleFile();
    const std::string path = fuzzfs::Root() + "\\base\\main_shared\\shock\\damaged.shock";
    for (long i = 0; i < count; ++i)
    {
        testrandom::Random rng = testrandom::Stream(seed + (unsigned)i, "shock file");
        fuzzwatch::g_currentSeed = seed + (unsigned)i;
        if (!testfiles::WriteWholeFile(path, shockdamage::Damage(rng, good)))
        {
            printf("seed %u case %ld: cannot write %s\n", seed, i, path.c_str());
            return 1;
        }
        if (!BG_LoadShellShockDvars("damaged"))
        {
            printf("seed %u case %ld: the damaged file did not load\n", seed, i);
            return 1;
        }
        const std::string problem = shockdamage::Check();
        if (!problem.empty())
        {
            printf("seed %u case %ld: %s\n", seed, i, problem.c_str());
            return 1;
        }
        ++fuzzwatch::g_progress;
    }
    printf("seed %u: %ld cases loaded soundly\n", seed, count);
    return 0;
}
