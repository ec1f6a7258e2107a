// The bullet penetration table that a level start reads, for the programs
// that start levels over a game folder of their own or over none: the
// writer's default table, written as a loose file and read through the file
// system.
#pragma once

#include <stdlib.h>

#include <string>

#include "bench/fuzz/fuzz_file_system.h"
#include "core/core.h"
#include "gameshared/gameshared.h"
#include "tests/support/test_files.h"
#include "tools/defwriter/defwriter.h"

namespace benchpen
{
// Writes the table into a game folder's main_shared folder.
inline bool WriteDefaultTable(const std::string &mainShared)
{
    return testfiles::WriteWholeFile(mainShared + "\\info\\bullet_penetration_sp",
                                     bpw::WriteTableFile(bpw::DefaultTable())) &&
           testfiles::WriteWholeFile(mainShared + "\\info\\ai_lochit_dmgtable",
                                     ldw::WriteTableFile(ldw::DefaultTable()));
}

// For a program that runs without a file system: loads the table (once a
// process, so the level start keeps it) through a file system started for it
// and shut down again. Loose files must be in use.
inline void LoadDefaultTableWithoutGameFolder(const char *name)
{
    fuzzfs::StartFileSystem(name, {"info"});
    if (!WriteDefaultTable(fuzzfs::Root() + "\\base\\main_shared"))
        abort();
    BG_LoadBulletPenetrationTable();
    fuzzfs::RemoveTree();
}

// For the same programs: every level start reads the hit-location damage
// table and the player animation script with its tree, so a file system
// holding them (a script without animations) stays up until the program ends
// (call it last before the first level start).
inline void KeepLevelStartFolder(const char *name)
{
    fuzzfs::StartFileSystem(name, {"info", "mp", "animtrees"});
    const std::string shared = fuzzfs::Root() + "\\base\\main_shared\\";
    if (!testfiles::WriteWholeFile(shared + "info\\ai_lochit_dmgtable", ldw::WriteTableFile(ldw::DefaultTable())) ||
        !testfiles::WriteWholeFile(shared + "mp\\playeranim.script", "// no animations\n") ||
        !testfiles::WriteWholeFile(shared + "animtrees\\multiplayer.atr", "player_stand_idle\n"))
        abort();
    atexit([] { fuzzfs::RemoveTree(); });
}
}   // namespace benchpen
