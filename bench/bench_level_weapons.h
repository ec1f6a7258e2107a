// The weapon files that a level start reads ("mp/playeranimtypes.txt" and the
// default weapon), for the programs that start levels over a game folder of
// their own or over none: the built game folder's copies, written as loose
// files and read through the file system.
#pragma once

#include <windows.h>

#include <stdlib.h>

#include <string>

#include "bench/fuzz/fuzz_file_system.h"
#include "core/core.h"
#include "gameshared/weapon/bg_weapons.h"
#include "tests/support/test_files.h"

namespace benchweapons
{
// Copies the player animation types, every weapon file of the built game
// folder and the accuracy graphs they name (a weapon whose graph is missing
// does not load), and the vehicle files the test level's script loads, into
// a game folder's main_shared folder.
inline bool WriteLevelWeaponFiles(const std::string &mainShared)
{
    const std::string from = std::string(VRN_GAME_DIR) + "\\main_shared\\";
    testfiles::MakeFolders(mainShared + "\\mp");
    testfiles::MakeFolders(mainShared + "\\weapons\\sp");
    testfiles::MakeFolders(mainShared + "\\vehicles");
    bool ok = CopyFileA((from + "mp\\playeranimtypes.txt").c_str(), (mainShared + "\\mp\\playeranimtypes.txt").c_str(),
                         FALSE);
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((from + "weapons\\sp\\*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    do
    {
        if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            ok = CopyFileA((from + "weapons\\sp\\" + fd.cFileName).c_str(),
                           (mainShared + "\\weapons\\sp\\" + fd.cFileName).c_str(), FALSE) &&
                 ok;
    } while (FindNextFileA(h, &fd));
    FindClose(h);
    ok = testfiles::CopyTree(from + "vehicles", mainShared + "\\vehicles") && ok;
    return testfiles::CopyTree(from + "accuracy", mainShared + "\\accuracy") && ok;
}

// For a program that runs without a file system: the level start's weapon
// table (the "none" weapon, the animation types and the default weapon),
// loaded through a file system started for it and shut down again, as the
// client game of the process would load it before the level: a level start
// keeps a table that holds weapons. The table lies in the hunk, which must
// exist and outlive the levels. Loose files must be in use.
inline void LoadLevelWeaponsWithoutGameFolder(const char *name)
{
    fuzzfs::StartFileSystem(name, {});
    if (!WriteLevelWeaponFiles(fuzzfs::Root() + "\\base\\main_shared"))
        abort();
    BG_ClearWeaponDefs();
    if (!BG_GetWeaponIndexForName("defaultweapon", nullptr))
        abort();
    fuzzfs::RemoveTree();
}
}   // namespace benchweapons
