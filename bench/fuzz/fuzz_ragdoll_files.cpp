// Long runs of damaged ragdoll definition files through the start-up's
// execution of "ragdoll.cfg" (the file system, the command buffer and the
// definition commands): fuzz_ragdoll_files [seed [count]]. Each case damages
// the game folder's file once (see tests/support/ragdoll_file_damage.h),
// writes it as the loose "ragdoll.cfg", empties both definitions and
// executes it as the client's start does. A crash, a hang, a raised error, or
// a definition outside its bounds ends the run.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "bench/fuzz/fuzz_file_system.h"
#include "bench/fuzz/fuzz_watch.h"
#include "core/core.h"
#include "physics/physics.h"
#include "script/script.h"
#include "tests/support/ragdoll_file_damage.h"
#include "tests/support/test_errors.h"
#include "tests/support/test_files.h"
#include "tests/support/test_random.h"

int main(int argc, char **argv)
{
    unsigned seed = argc > 1 ? (unsigned)strtoul(argv[1], nullptr, 0) : 1;
    long count = argc > 2 ? strtol(argv[2], nullptr, 0) : 100000;
    std::ifstream in(VRN_GAME_DIR "/main/ragdoll.cfg", std::ios::binary);
    if (!in)
    {
        printf("no ragdoll.cfg in %s: build first\n", VRN_GAME_DIR);
        return 1;
    }
    std::stringstream sample;
    sample << in.rdbuf();
    const std::string good = sample.str();

    fuzzfs::StartQuietFileReader("fuzz_ragdoll_files", {});
    Dvar_RegisterBool("useFastFile", false, DVAR_WRITE_PROTECTED, "Enables loading data from fast files.");
    Com_InitHunkMemoryOfSize(16 << 20);
    Scr_InitStrings(SCRIPTINSTANCE_SERVER);
    Cbuf_Init();
    Cmd_Init();
    Ragdoll_RegisterDvars();
    Ragdoll_AddCommands();
    const std::string path = fuzzfs::Root() + "\\base\\main_shared\\ragdoll.cfg";
    testfiles::MakeFolders(fuzzfs::Root() + "\\base\\main_shared");

    // The undamaged file gives the game's definition.
    if (!testfiles::WriteWholeFile(path, good))
    {
        printf("seed %u: cannot write %s\n", seed, path.c_str());
        return 1;
    }
    Cmd_ExecuteString(0, 0, "exec ragdoll.cfg");
    Cbuf_Execute(0, 0);
    if (ragdollDefs[1].boneCount != RAGDOLL_MAX_BONES)
    {
        printf("seed %u: the undamaged file gives %d bones\n", seed, ragdollDefs[1].boneCount);
        return 1;
    }

    std::thread(fuzzwatch::Watch, seed, 30L).detach();
    for (long i = 0; i < count; ++i)
    {
        testrandom::Random rng = testrandom::Stream(seed + (unsigned)i, "ragdoll file");
        fuzzwatch::g_currentSeed = seed + (unsigned)i;
        if (!testfiles::WriteWholeFile(path, ragdolldamage::Damage(rng, good)))
        {
            printf("seed %u case %ld: cannot write %s\n", seed, i, path.c_str());
            return 1;
        }
        memset(ragdollDefs, 0, sizeof(ragdollDefs));
        Dvar_Reset(ragdoll_baselerp_time, DVAR_SOURCE_INTERNAL);
        testerrors::Raised raised = testerrors::RaiseOf(
            []
            {
                Cmd_ExecuteString(0, 0, "exec ragdoll.cfg");
                Cbuf_Execute(0, 0);
            });
        if (raised.code != -1)
        {
            printf("seed %u case %ld: raised %d: %s\n", seed, i, raised.code, raised.message.c_str());
            return 1;
        }
        const std::string problem = ragdolldamage::Check();
        if (!problem.empty())
        {
            printf("seed %u case %ld: %s\n", seed, i, problem.c_str());
            return 1;
        }
        ++fuzzwatch::g_progress;
    }
    printf("seed %u: %ld cases kept their definitions inside their bounds\n", seed, count);
    return 0;
}
