// The test level run on its game folder's own level scripts, as the server's
// map spawn runs it, for the programs that drive it from outside (the remote
// client's fuzz program, the builtin sweep): the folder the scripts are
// served from, then the compiled map and the dvars a level start reads. The
// scripts come from VRN_DATA_DIR, the source tree's data folder.
#pragma once

#ifndef VRN_DATA_DIR
#define VRN_DATA_DIR VRN_SOURCE_DIR "/data"
#endif

#include <string>

#include "animation/xmodel_local.h"
#include "bench/bench_bullet_pen_table.h"
#include "bench/bench_engine_start.h"
#include "bench/bench_level_weapons.h"
#include "bench/fuzz/fuzz_file_system.h"
#include "bench/fuzz/fuzz_test_level.h"
#include "collision/collision.h"
#include "core/core.h"
#include "script/script.h"
#include "tests/support/scr_xanim_void.h"
#include "tests/support/test_files.h"

namespace levelscripts
{
// The core and the server's script instance started, and a file system of
// its own under `folder` serving the common zone's scripts and anim trees,
// the player animation script, the default penetration table and the
// level's weapons as loose files; `*shared` is its "main_shared" folder.
// The console goes to `capture` from the core's start on (by default the
// core's start discards it).
inline bool StartFolder(const char *folder, std::string *shared, std::string *message,
                        SysConsoleCaptureFn capture = nullptr)
{
    const ScrInstance inst = SCRIPTINSTANCE_SERVER;
    benchstart::StartCore();
    if (capture)
        Sys_SetConsoleCapture(capture);
    Dvar_SetBool(useFastFile, false);
    Com_InitHunkMemoryOfSize(32 << 20);
    Scr_InitStrings(inst);
    Scr_InitVariableFreeList(SCR_VARIABLE_OBJECT_FIRST, SCR_VARIABLE_OBJECT_END, inst);
    Scr_InitVariableFreeList(SCR_VARIABLE_CHILD_FIRST, SCR_VARIABLE_CHILD_END, inst);
    Scr_InitInstance(inst);
    fuzzfs::StartFileSystem(folder, {"animtrees", "mp"});
    *shared = fuzzfs::Root() + "\\base\\main_shared";
    std::string playerAnims;
    if (!testfiles::CopyTree(std::string(VRN_DATA_DIR) + "/zones/common/scripts", *shared) ||
        !testfiles::CopyTree(std::string(VRN_DATA_DIR) + "/zones/common/animtrees", *shared + "\\animtrees") ||
        !testfiles::ReadWholeFile(std::string(VRN_DATA_DIR) + "/main_shared/mp/playeranim.script", &playerAnims) ||
        !testfiles::WriteWholeFile(*shared + "\\mp\\playeranim.script", playerAnims) ||
        !benchpen::WriteDefaultTable(*shared) || !benchweapons::WriteLevelWeaponFiles(*shared))
    {
        *message = "the level scripts could not be copied from " + std::string(VRN_DATA_DIR);
        return false;
    }
    return true;
}

// The built game folder's compiled test level into `bsp`, linked, with the
// models' file and material hooks and the dvars the level start reads, the
// map named `mapName` (whose level script the start runs).
inline bool LoadWorld(std::string *bsp, std::string *message, const char *mapName = "proving_ground")
{
    XModel_SetFileHooks(fuzzlevel::ReadGameFile, servedfiles::Free);
    XModel_SetMaterialHook(fuzzlevel::AnyMaterial);
    scrxanim::UseVoidOnly();
    if (!fuzzlevel::LoadTestLevelMap(bsp))
    {
        *message = "the test level's map did not load";
        return false;
    }
    CM_LinkWorld();
    Dvar_RegisterInt("g_connectpaths", 0, 0, 2, 0, "Connect paths");
    Dvar_RegisterString("mapname", mapName, 0, "The current map name");
    Dvar_SetStringByName("mapname", mapName);
    Dvar_RegisterBool("r_reflectionProbeGenerate", false, 0, "");
    Dvar_RegisterBool("sv_running", true, 0, "Server is running");
    Dvar_SetBoolByName("sv_running", true);
    return true;
}
}   // namespace levelscripts
