// Long runs of damaged saved-game files through the load path (the file
// system, the header checks, the memory files and the script-source trailer):
//   fuzz_save_files [seed [count]]. Each case damages a sample save once (see
// tests/support/save_file_damage.h), writes it as the player's save file and
// opens it as a level start would, with the compiled scripts kept on every
// other case. A case must load or be refused with a drop error; a loaded
// save whose sizes pass its buffers or whose name runs past its field ends
// the run, and so does a crash or a hang.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <thread>

#include "bench/fuzz/fuzz_file_system.h"
#include "bench/fuzz/fuzz_watch.h"
#include "core/core.h"
#include "game/save/g_save_local.h"
#include "tests/support/save_file_damage.h"
#include "tests/support/test_errors.h"
#include "tests/support/test_files.h"
#include "tests/support/test_random.h"

int main(int argc, char **argv)
{
    unsigned seed = argc > 1 ? (unsigned)strtoul(argv[1], nullptr, 0) : 1;
    long count = argc > 2 ? strtol(argv[2], nullptr, 0) : 100000;
    fuzzfs::StartQuietFileReader("fuzz_save_files", {"save"});
    for (const char *name : {"sv_lastSaveGame", "ui_campaign"})
    {
        if (!Dvar_FindVar(name))
            Dvar_RegisterString(name, "", 0, name);
    }
    testfiles::MakeFolders(fuzzfs::Root() + "\\appdata\\players\\save");

    std::thread(fuzzwatch::Watch, seed, 30L).detach();
    savefile::Save sample;
    sample.mapChecksum = 0x1234;
    const std::string good = savefile::Build(sample);
    const std::string path = fuzzfs::Root() + "\\appdata\\players\\save\\damaged.svg";
    long loaded = 0;
    for (long i = 0; i < count; ++i)
    {
        testrandom::Random rng = testrandom::Stream(seed + (unsigned)i, "save file");
        fuzzwatch::g_currentSeed = seed + (unsigned)i;
        if (!testfiles::WriteWholeFile(path, savefile::Damage(rng, good)))
        {
            printf("seed %u case %ld: cannot write %s\n", seed, i, path.c_str());
            return 1;
        }
        // No save held in memory: each case reads its file.
        SaveGame_InitBuffers();
        SaveGame *save = nullptr;
        bool keepScripts = (i & 1) != 0;
        const testerrors::Raised raised = testerrors::RaiseOf(
            [&] { G_OpenLoadGame("save/damaged.svg", sample.mapChecksum, &keepScripts, &save); });
        if (raised.code != -1)
        {
            if (raised.code != ERR_DROP)
            {
                printf("seed %u case %ld: error code %d: %s\n", seed, i, raised.code, raised.message.c_str());
                return 1;
            }
            ++fuzzwatch::g_progress;
            continue;
        }
        ++loaded;
        if (!save || save->header.gameFileSize > SAVE_GAME_BUFFER_SIZE ||
            save->header.clientFileSize > SAVE_CLIENT_BUFFER_SIZE ||
            !memchr(save->header.filename, 0, sizeof(save->header.filename)))
        {
            printf("seed %u case %ld: a loaded save passes its buffers\n", seed, i);
            return 1;
        }
        SaveGame_FinishLoad(save);
        ++fuzzwatch::g_progress;
    }
    printf("seed %u: %ld cases read soundly, %ld loaded\n", seed, count, loaded);
    return 0;
}
