// Long runs of damaged destructible definition and piece files through the
// real load path (the file system, the definition reader and the file-data
// table the game registers definitions in): fuzz_destructible_files [seed
// [count]]. Each case damages the definition or the piece file of a car of
// three pieces once (see tests/support/destructible_file_damage.h), writes
// both as loose files and registers the definition afresh; then the whole
// hunk is dropped as the level reset drops it (the models the pieces named
// sit at its high end). A case refused with a message other than
// the readers', an error raised by the load, a definition that is not sound,
// or script memory the case does not give back ends the run with the case's
// seed; so does a crash or a hang.
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <thread>

#include "bench/fuzz/fuzz_file_system.h"
#include "bench/fuzz/fuzz_watch.h"
#include "tests/support/destructible_file_damage.h"
#include "tests/support/test_errors.h"
#include "tests/support/test_files.h"
#include "tests/support/test_random.h"

int main(int argc, char **argv)
{
    unsigned seed = argc > 1 ? (unsigned)strtoul(argv[1], nullptr, 0) : 1;
    long count = argc > 2 ? strtol(argv[2], nullptr, 0) : 100000;
    fuzzfs::StartQuietFileReader("fuzz_destructible_files", {"destructibledef", "destructiblepiece"});
    Sys_SetConsoleCapture(fuzzfs::KeepConsole);
    Com_InitHunkMemoryOfSize(4 << 20);
    Scr_InitStrings(SCRIPTINSTANCE_SERVER);
    const std::string shared = fuzzfs::Root() + "\\base\\main_shared\\";
    const std::string goodDef = destructibledamage::DefFile();
    const std::string goodPiece = destructibledamage::PieceFile();
    const std::string defPath = shared + "destructibledef\\" + destructibledamage::kDefName;
    const std::string piecePath = shared + "destructiblepiece\\" + destructibledamage::kPieceName;
    std::string door;
    ddw::WriteFile(ddw::KIND_PIECE, {{"model", "door"}}, &door, &door);
    testfiles::WriteWholeFile(shared + "destructiblepiece\\" + destructibledamage::kDoorName, door);
    // Each case is a level: its end drops both ends of the hunk, which the
    // start-up leaves empty.
    if (Hunk_GetMemory()->lowPermanent || Hunk_GetMemory()->highPermanent)
    {
        printf("seed %u: the start-up left data on the hunk\n", seed);
        return 1;
    }
    // The sound car once first: what the process keeps for good from its
    // first loads (the default model's bone name) is not a case's to give back.
    testfiles::WriteWholeFile(defPath, goodDef);
    testfiles::WriteWholeFile(piecePath, goodPiece);
    if (!DestructibleDef_LoadFromFile(destructibledamage::kDefName))
    {
        printf("seed %u: the sound car does not load: %s\n", seed, fuzzfs::Console().c_str());
        return 1;
    }
    Hunk_ShutdownMemory();

    std::thread(fuzzwatch::Watch, seed, 30L).detach();
    long refused = 0;
    for (long i = 0; i < count; ++i)
    {
        // A case is drawn from its own seed alone, so "<case seed> 1" runs it again.
        const unsigned caseSeed = seed + (unsigned)i;
        testrandom::Random rng = testrandom::Stream(caseSeed, "destructible file");
        fuzzwatch::g_currentSeed = caseSeed;
        const bool damagePiece = (caseSeed & 1) != 0;
        const std::string damaged = damagePiece ? destructibledamage::Damage(rng, goodPiece, 17)
                                                : destructibledamage::Damage(rng, goodDef, 15);
        if (!testfiles::WriteWholeFile(defPath, damagePiece ? goodDef : damaged) ||
            !testfiles::WriteWholeFile(piecePath, damagePiece ? damaged : goodPiece))
        {
            printf("seed %u case %ld: cannot write the files\n", seed, i);
            return 1;
        }
        fuzzfs::Console().clear();
        const int freeUnits = destructibledamage::FreeScriptUnits();
        const DestructibleDef *def = nullptr;
        const testerrors::Raised raised =
            testerrors::RaiseOf([&] { def = DestructibleDef_LoadFromFile(destructibledamage::kDefName); });
        std::string problem = raised.code >= 0 ? "the load raised \"" + raised.message + "\""
                                               : destructibledamage::Check(def, fuzzfs::Console());
        Hunk_ShutdownMemory();
        if (problem.empty() && destructibledamage::FreeScriptUnits() != freeUnits)
            problem = "script memory of " + std::to_string(freeUnits - destructibledamage::FreeScriptUnits()) +
                      " units kept after the definition was dropped";
        if (!problem.empty())
        {
            printf("seed %u case %ld (case seed %u): %s\n", seed, i, caseSeed, problem.c_str());
            return 1;
        }
        refused += def ? 0 : 1;
        ++fuzzwatch::g_progress;
    }
    printf("seed %u: %ld cases, %ld refused with the readers' messages, the rest loaded soundly\n", seed, count,
           refused);
    return 0;
}
