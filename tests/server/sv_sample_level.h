// What a map spawn needs of a test: the hunk, the server's script strings and
// a file system over a fresh tree that holds the compiled map "sample" (a
// world without static models to look for).
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "tools/mapwriter/mapwriter.h"
#include "collision/collision.h"
#include "core/core.h"
#include "script/script.h"
#include "tests/support/test_fs.h"
#include "tests/support/test_scr_strings.h"

namespace svlevel
{
class SampleLevel
{
public:
    void Start(const char *prefix)
    {
        com_errorEntered = 0;
        Dvar_SetBool(useFastFile, false);
        Com_InitHunkMemoryOfSize(32 << 20);
        if (!Scr_IsStringTableOpen(SCRIPTINSTANCE_SERVER))
            testscr::InitStrings(SCRIPTINSTANCE_SERVER);
        root = fstest::MakeRoot(prefix);
        fileSystem.Start(root);
        mapwriter::World world = mapwriter::SampleWorld();
        world.entities = "{\n\"classname\" \"worldspawn\"\n}\n";
        map = mapwriter::BuildDirectory(31, mapwriter::WorldLumps(world, 31));
        fstest::WriteEveryByte(root + "\\base\\main_shared\\maps\\sample.d3dbsp", std::string(map.begin(), map.end()));
    }
    void Stop()
    {
        Com_FreeBsp();
        Hunk_ShutdownMemory();
        Com_ReleaseHunkMemory();
        fileSystem.Stop();
        fstest::RemoveTree(root);
    }
    std::string root;
    std::vector<uint8_t> map;

private:
    fstest::OwnFileSystem fileSystem;
};
}   // namespace svlevel
