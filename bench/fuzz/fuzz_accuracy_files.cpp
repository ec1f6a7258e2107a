// Long runs of damaged AI accuracy files through the real load path (the
// file system and the weapon's graph loader): fuzz_accuracy_files [seed
// [count]]. Each case damages the shipped bolt-action rifle's graph once (see
// tests/support/accuracy_file_damage.h), writes it as the loose files
// "accuracy/aivsai/damaged.accu" and "accuracy/aivsplayer/damaged.accu" and
// loads a bullet weapon's two graphs from them afresh. A case that is refused
// with a message other than the reader's, keeps a graph when refused, or
// loads a graph that is not sound, or that the zone writer's reader judges
// otherwise than the game, ends the run; so does a crash or a hang.
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <thread>

#include "bench/fuzz/fuzz_file_system.h"
#include "bench/fuzz/fuzz_watch.h"
#include "tests/support/accuracy_file_damage.h"
#include "tests/support/test_files.h"
#include "tests/support/test_random.h"

int main(int argc, char **argv)
{
    unsigned seed = argc > 1 ? (unsigned)strtoul(argv[1], nullptr, 0) : 1;
    long count = argc > 2 ? strtol(argv[2], nullptr, 0) : 100000;
    fuzzfs::StartQuietFileReader("fuzz_accuracy_files", {"accuracy\\aivsai", "accuracy\\aivsplayer"});
    Sys_SetConsoleCapture(fuzzfs::KeepConsole);
    Com_InitHunkMemoryOfSize(1 << 20);
    const int mark = Hunk_GetLowMark();

    std::thread(fuzzwatch::Watch, seed, 30L).detach();
    const std::string good = accuracydamage::SampleFile();
    const std::string folder = fuzzfs::Root() + "\\base\\main_shared\\accuracy\\";
    long refused = 0;
    for (long i = 0; i < count; ++i)
    {
        testrandom::Random rng = testrandom::Stream(seed + (unsigned)i, "accuracy file");
        fuzzwatch::g_currentSeed = seed + (unsigned)i;
        const std::string damaged = accuracydamage::Damage(rng, good);
        for (const char *sub : {"aivsai", "aivsplayer"})
        {
            const std::string path = folder + sub + "\\" + accuracydamage::kName;
            if (!testfiles::WriteWholeFile(path, damaged))
            {
                printf("seed %u case %ld: cannot write %s\n", seed, i, path.c_str());
                return 1;
            }
        }
        fuzzfs::Console().clear();
        const bool loaded = accuracydamage::Load();
        std::string problem = accuracydamage::Check(loaded, fuzzfs::Console());
        afw::Graph graph;
        std::string why;
        if (problem.empty() && afw::ReadAccuracyFile(damaged, &graph, &why) != loaded)
            problem = loaded ? "the zone writer refuses a file the game takes: " + why
                             : "the zone writer takes a file the game refuses";
        if (!problem.empty())
        {
            printf("seed %u case %ld: %s\n", seed, i, problem.c_str());
            return 1;
        }
        Hunk_ResetLowToMark(mark);
        refused += loaded ? 0 : 1;
        ++fuzzwatch::g_progress;
    }
    printf("seed %u: %ld cases, %ld refused with the reader's messages, the rest loaded soundly\n", seed, count,
           refused);
    return 0;
}
