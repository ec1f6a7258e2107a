// Long runs of damaged physics preset and constraint files through the real
// load path (the file system, the readers and the file-data table):
//   fuzz_physfiles [seed [count]]. Each case damages the sample preset or
// constraints file once (see tests/support/phys_file_damage.h), writes it as
// a loose file and loads it by name. A case that neither loads a sound record
// nor is refused with its message ends the run; so does a crash or hang.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "bench/fuzz/fuzz_file_system.h"
#include "core/core.h"
#include "core/universal/com_memory.h"
#include "tests/support/phys_file_damage.h"
#include "tests/support/test_files.h"
#include "tests/support/test_random.h"

namespace
{
std::string g_console;

void Capture(const char *text)
{
    g_console += text;
}

// The console text since the last call, colour codes removed.
std::string TakeConsole()
{
    std::string text;
    for (size_t i = 0; i < g_console.size(); ++i)
    {
        if (g_console[i] == '^' && i + 1 < g_console.size() && g_console[i + 1] >= '0' && g_console[i + 1] <= '9')
            ++i;
        else
            text += g_console[i];
    }
    g_console.clear();
    return text;
}

}   // namespace

int main(int argc, char **argv)
{
    unsigned seed = argc > 1 ? (unsigned)strtoul(argv[1], nullptr, 0) : 1;
    long count = argc > 2 ? strtol(argv[2], nullptr, 0) : 100000;
    _putenv("VARNHOLD_UNATTENDED=1");
    Sys_InitCriticalSections();
    Sys_InitMainThread();
    Dvar_Init();
    Sys_SetConsoleCapture(Capture);
    fuzzfs::StartFileSystem("fuzz_physfiles", {"physic", "physconstraints"});
    Com_InitHunkMemoryOfSize(8 << 20);
    const std::string samples[2] = {physdamage::SamplePreset(), physdamage::SampleConstraints()};
    const size_t headers[2] = {strlen("PHYSIC"), strlen("PHYSCONSTRAINTS")};
    long loaded = 0, refused = 0, dropped = 0;
    for (long i = 0; i < count; ++i)
    {
        testrandom::Random rng = testrandom::Stream(seed + (unsigned)i, "preset or constraints file");
        // A level of 64 cases: names repeat only after the table is cleared.
        if (i % 64 == 0)
            Hunk_ShutdownMemory();
        const bool constraints = rng() % 2 == 1;
        const std::string name = "f" + std::to_string(i % 64);
        const std::string bytes = physdamage::Damage(rng, samples[constraints], headers[constraints]);
        const std::string path =
            fuzzfs::Root() + "\\base\\main_shared\\" + (constraints ? "physconstraints\\" : "physic\\") + name;
        if (!testfiles::WriteWholeFile(path, bytes))
        {
            printf("seed %u case %ld: cannot write %s\n", seed, i, path.c_str());
            return 1;
        }
        TakeConsole();
        physdamage::Outcome outcome = physdamage::Load(constraints, name.c_str());
        std::string problem = physdamage::Check(constraints, name, outcome, TakeConsole());
        if (!problem.empty())
        {
            printf("seed %u case %ld: %s\n", seed, i, problem.c_str());
            return 1;
        }
        if (!outcome.returned)
            ++dropped;
        else if (outcome.record)
            ++loaded;
        else
            ++refused;
    }
    printf("seed %u: %ld cases, %ld loaded, %ld refused, %ld ended the level\n", seed, count, loaded, refused, dropped);
    return 0;
}
