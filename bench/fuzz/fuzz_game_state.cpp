// Long runs of damaged game states of saved games through the real load
// path (G_SetSavedGameSource, G_LoadGame): fuzz_game_state [seed [count]].
// The level of tests/support/game_state_level.h (two actors fighting over a
// path graph with claims, bad places, a corpse, a destructible, an
// attractor, a turret, a tag link) is saved once; each case damages the
// records (segment 3's last blocks and segment 5 among them), counts or
// segment lengths of the saved image and loads it. A load
// must end whole or with a drop error; anything else, a crash or a hang ends
// the run. Every case also saves what it loaded. VRN_FUZZ_VERBOSE set: each
// case number is printed before it runs.
#include <stdio.h>
#include <stdlib.h>

#include <random>
#include <thread>

#include "bench/fuzz/fuzz_watch.h"
#include "core/core.h"
#include "gameshared/gameshared.h"
#include "script/script.h"
#include "server/server.h"
#include "tests/game/g_world_entities_support.h"
#include "tests/support/game_state_level.h"

int main(int argc, char **argv)
{
    using namespace gamestatelevel;
    const unsigned seed = argc > 1 ? (unsigned)strtoul(argv[1], nullptr, 0) : 1;
    const long count = argc > 2 ? strtol(argv[2], nullptr, 0) : 20000;
    _putenv("VARNHOLD_UNATTENDED=1");
    Sys_InitCriticalSections();
    Sys_InitMainThread();
    Sys_SetConsoleCapture([](const char *) {});
    std::thread(fuzzwatch::Watch, seed, 30L).detach();
    const bool verbose = getenv("VRN_FUZZ_VERBOSE") != nullptr;

    Com_InitHunkMemoryOfSize(16 << 20);
    StartBareLevel();
    BuildLevel();
    const std::vector<uint8_t> image = Save();
    const std::vector<size_t> segments = Segments(image);
    if (image.empty() || segments.size() != 6)
    {
        printf("seed %u: the level did not save\n", seed);
        return 1;
    }

    long loaded = 0, refused = 0;
    for (long i = 0; i < count; ++i)
    {
        if (verbose)
        {
            printf("case %ld\n", i);
            fflush(stdout);
        }
        fuzzwatch::g_currentSeed = seed + (unsigned)i;
        std::mt19937 rng(seed + (unsigned)i);
        // Mostly segment 3, one case in eight from its animation records on
        // (through segments 4 and 5).
        const int pick = (int)(rng() % 8);
        const size_t from = pick < 4   ? segments[3] + 4
                            : pick < 5 ? ClientInfosAt(segments)
                            : pick < 7 ? segments[2] + 4
                                       : segments[2];
        const testerrors::Raised raised = LoadImage(Damage(image, rng, from));
        if (raised.code != -1 && raised.code != ERR_DROP)
        {
            printf("seed %u case %ld: raised %d: %s\n", seed, i, raised.code, raised.message.c_str());
            return 1;
        }
        loaded += raised.code == -1;
        refused += raised.code == ERR_DROP;
        // What came back saves again (a refused load leaves the pools empty).
        const testerrors::Raised again = testerrors::RaiseOf([] { Save(); });
        if (again.code != -1 && again.code != ERR_DROP)
        {
            printf("seed %u case %ld: saving what loaded raised %d\n", seed, i, again.code);
            return 1;
        }
        ++fuzzwatch::g_progress;
    }
    printf("seed %u: %ld cases, %ld loaded, %ld refused\n", seed, count, loaded, refused);
    return 0;
}
