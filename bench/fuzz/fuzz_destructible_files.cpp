// Long runs of damaged destructible definition and piece files through the
// real load path (the file system and the definition reader):
// fuzz_destructible_files [seed [count]]. Each case damages the definition
// or the piece file of a car of three pieces once (see
// tests/support/destructible_file_damage.h), writes both as loose files and
// reads the definition afresh. A case refused with a message other than the
// readers', or a definition that is not sound, ends the run; so does a crash
// or a hang.
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <thread>

#include "bench/fuzz/fuzz_file_system.h"
#include "bench/fuzz/fuzz_watch.h"
#include "tests/support/destructible_file_damage.h"
#include "tests/support/test_files.h"
#include "tests/support/test_random.h"

namespace
{
std::string g_console;
void KeepConsole(const char *text)
{
    g_console += text;
}
}   // namespace

int main(int argc, char **argv)
{
    unsigned seed = argc > 1 ? (unsigned)strtoul(argv[1], nullptr, 0) : 1;
    long count = argc > 2 ? strtol(argv[2], nullptr, 0) : 100000;
    fuzzfs::StartQuietFileReader("fuzz_destructible_files", {"destructibledef", "destructiblepiece"});
    Sys_SetConsoleCapture(KeepConsole);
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
    const int mark = Hunk_GetLowMark();

    std::thread(fuzzwatch::Watch, seed, 30L).detach();
    long refused = 0;
    for (long i = 0; i < count; ++i)
    {
        testrandom::Random rng = testrandom::Stream(seed + (unsigned)i, "destructible file");
        fuzzwatch::g_currentSeed = seed + (unsigned)i;
        const bool damagePiece = (i & 1) != 0;
        const std::string damaged = damagePiece ? destructibledamage::Damage(rng, goodPiece, 17)
                                                : destructibledamage::Damage(rng, goodDef, 15);
        if (!testfiles::WriteWholeFile(defPath, damagePiece ? goodDef : damaged) ||
            !testfiles::WriteWholeFile(piecePath, damagePiece ? damaged : goodPiece))
        {
            printf("seed %u case %ld: cannot write the files\n", seed, i);
            return 1;
        }
        g_console.clear();
        const DestructibleDef *def = DestructibleDef_Load(destructibledamage::kDefName);
        const std::string problem = destructibledamage::Check(def, g_console);
        if (!problem.empty())
        {
            printf("seed %u case %ld: %s\n", seed, i, problem.c_str());
            return 1;
        }
        Hunk_ResetLowToMark(mark);
        refused += def ? 0 : 1;
        ++fuzzwatch::g_progress;
    }
    printf("seed %u: %ld cases, %ld refused with the readers' messages, the rest loaded soundly\n", seed, count,
           refused);
    return 0;
}
