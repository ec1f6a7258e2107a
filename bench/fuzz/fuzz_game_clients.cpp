// Long runs of damaged user info and user commands from a remote client:
//   fuzz_game_clients [seed [count [hang-seconds]]]
// Starts the test level the way the server's map spawn does: its compiled map
// from the built game folder, the game folder's own level scripts as loose
// files, the game module's start through G_InitGame and its script machine,
// then settling frames. Slot 1 connects as a remote peer through the server's
// client slots and its player spawns on the floor. Each case (one seed) runs
// twenty rounds of tests/game/client/g_client_damage.h through the real user-info,
// command-time and client-think code, each with one random client command
// (tests/game/client/g_client_commands_damage.h), with a game frame now and then. An
// error, a broken invariant (the command time within the last 400 ms of the
// level, a name of at most 31 characters) or a crash ends the run; a case
// that takes longer than the hang limit is reported as a hang with its seed.
// Prints "fuzz first=... done=... frames=... fault=... seed=..." as the last
// line.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <thread>

#include "animation/xmodel_local.h"
#include "bench/bench_bullet_pen_table.h"
#include "bench/bench_level_weapons.h"
#include "bench/bench_engine_start.h"
#include "bench/fuzz/fuzz_file_system.h"
#include "bench/fuzz/fuzz_test_level.h"
#include "bench/fuzz/fuzz_watch.h"
#include "core/core.h"
#include "game/g_local.h"
#include "script/script.h"
#include "server/sv_client_local.h"
#include "server/sv_local.h"
#include "tests/game/client/g_client_commands_damage.h"
#include "tests/game/client/g_client_damage.h"
#include "tests/support/test_level_scripts.h"
#include "tests/support/scr_xanim_void.h"
#include "tests/support/test_files.h"

namespace
{
enum
{
    ROUNDS_PER_CASE = 20,
    FRAME_EVERY = 7,
};

std::string g_bsp;

bool StartLevel(std::string *message)
{
    std::string shared;
    return levelscripts::StartFolder("fuzz_game_clients", &shared, message) &&
           levelscripts::LoadWorld(&g_bsp, message) && gclientdamage::StartLevelWithRemoteClient(message);
}

long g_frames;

// One seed's rounds: "" when all held, else what failed.
std::string RunCase(unsigned seed)
{
    testrandom::Random rng(seed);
    std::string failure;
    ComRestartPoint point;
    if (Com_SetRestartPoint(point) != 0)
    {
        com_errorEntered = 0;
        return std::string("error ") + std::to_string(Com_GetLastErrorCode()) + ": " + Com_GetErrorMessage();
    }
    for (int round = 0; round < ROUNDS_PER_CASE && failure.empty(); ++round)
    {
        failure = gclientdamage::RunRound(1, rng);
        Dvar_SetBoolByName("sv_cheats", rng.Below(2) != 0);
        if (g_entities[1].health <= 0)
            g_entities[1].health = 100;
        SV_ExecuteClientCommand(1, gcmddamage::RandomCommand(rng).c_str());
        if (round % FRAME_EVERY == FRAME_EVERY - 1)
        {
            G_RunFrame(level.time + 50);
            ++g_frames;
        }
    }
    return failure;
}

using namespace fuzzwatch;
}   // namespace

int main(int argc, char **argv)
{
    unsigned first = argc > 1 ? (unsigned)strtoul(argv[1], nullptr, 0) : 1;
    long count = argc > 2 ? strtol(argv[2], nullptr, 0) : 100000;
    long hang = argc > 3 ? strtol(argv[3], nullptr, 0) : 60;
    std::string failure;
    if (!StartLevel(&failure))
    {
        fprintf(stderr, "fuzz_game_clients: %s\n", failure.c_str());
        return 2;
    }
    std::thread(Watch, first, hang).detach();
    long done = 0;
    unsigned faultSeed = 0;
    failure = RunCases(first, count, RunCase, &done, &faultSeed);
    fprintf(stderr, "fuzz first=%u done=%ld frames=%ld fault=%s seed=%u\n", first, done, g_frames,
            failure.empty() ? "none" : "invariant", faultSeed);
    fflush(stderr);
    ExitProcess(failure.empty() ? 0 : 1);
}
