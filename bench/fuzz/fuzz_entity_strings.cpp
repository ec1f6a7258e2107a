// Long runs of damaged map entity strings through the level start:
//   fuzz_entity_strings [seed [count [hang-seconds]]]
// Loads the game folder's test level through the collision map; each case
// damages either that map's entity string or a sample of every class rule
// (tests/support/entity_string_damage.h), makes it the collision map's
// entity text, and starts the game module on it the way the server's map
// spawn does (the entity-token position from the collision map, then the
// game's start, a walk along every vehicle node's path, then its shutdown).
// After each case the low hunk goes back to where the test level left it, as
// the level reset between two level starts clears it. A case must start the
// level or be refused with one of the spawn code's errors of code 1. A crash
// ends the run; a case that takes longer than the hang limit is reported as a
// hang with its seed and ends it. Prints "fuzz first=... done=... loaded=...
// refused=... fault=... seed=..." as the last line.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "animation/xmodel_local.h"
#include "collision/cm_local.h"
#include "core/core.h"
#include "core/universal/com_memory.h"
#include "game/game.h"
#include "script/script.h"
#include "server/sv_local.h"
#include "tests/support/entity_string_damage.h"
#include "tests/support/served_files.h"
#include "bench/bench_bullet_pen_table.h"
#include "bench/bench_level_weapons.h"
#include "bench/bench_engine_start.h"
#include "bench/fuzz/fuzz_test_level.h"
#include "bench/fuzz/fuzz_watch.h"
#include "tests/support/scr_xanim_void.h"

namespace
{
std::string g_bsp;
// The low hunk's end once the test level is loaded.
int g_levelLowMark;

bool LoadTestLevel()
{
    benchstart::StartCore();
    Dvar_SetBool(useFastFile, false);
    Com_InitHunkMemoryOfSize(32 << 20);
    Scr_InitStrings(SCRIPTINSTANCE_SERVER);
    // The level start gives the script classes their arrays and the level its object.
    Scr_InitVariableFreeList(SCR_VARIABLE_OBJECT_FIRST, SCR_VARIABLE_OBJECT_END, SCRIPTINSTANCE_SERVER);
    Scr_InitVariableFreeList(SCR_VARIABLE_CHILD_FIRST, SCR_VARIABLE_CHILD_END, SCRIPTINSTANCE_SERVER);
    Scr_InitInstance(SCRIPTINSTANCE_SERVER);
    XModel_SetFileHooks(fuzzlevel::ReadGameFile, servedfiles::Free);
    XModel_SetMaterialHook(fuzzlevel::AnyMaterial);
    // Every level start builds the mantle animations; the tests' loose
    // copies stand in for the common zone's.
    scrxanim::UseVoidOnly();
    benchpen::LoadDefaultTableWithoutGameFolder("fuzz_entity_strings");
    benchweapons::LoadLevelWeaponsWithoutGameFolder("fuzz_entity_strings");
    // The sample's turret and weapon item name weapons that the game
    // folder's files would give: the default weapon's copies of their class,
    // so that the turret's spawn keys reach the turret code and a sample
    // whose names are whole gets past its item to the entities behind (as in
    // the spawn code's mutation test). The table holds them before the
    // level, so a level start keeps it.
    static const struct
    {
        const char *name;
        int weaponClass;
    } kLevelWeapons[] = {{"mg42_bipod", WEAPCLASS_TURRET}, {"rifle", WEAPCLASS_RIFLE}};
    static WeaponDef levelWeapons[sizeof(kLevelWeapons) / sizeof(kLevelWeapons[0])];
    for (size_t i = 0; i < sizeof(kLevelWeapons) / sizeof(kLevelWeapons[0]); ++i)
    {
        levelWeapons[i] = *BG_GetWeaponDef(BG_FindWeaponIndexForName("defaultweapon"));
        levelWeapons[i].internalName = kLevelWeapons[i].name;
        levelWeapons[i].weaponClass = kLevelWeapons[i].weaponClass;
        BG_RegisterWeapon(&levelWeapons[i], nullptr);
    }
    benchpen::KeepLevelStartFolder("fuzz_entity_strings");
    if (!fuzzlevel::LoadTestLevelMap(&g_bsp))
        return false;
    CM_LinkWorld();
    g_levelLowMark = Hunk_GetLowMark();
    return CM_GetMapEntityString() != nullptr;
}

enum
{
    CASE_LOADED,
    CASE_REFUSED,
    CASE_WRONG_MESSAGE,   // refused otherwise than with the spawn code's message
};

// The server's start of the game module on the collision map's entity
// text: -1 when the level started, else the error's code and its message.
int StartGame(std::string *message)
{
    ComRestartPoint point;
    if (Com_SetRestartPoint(point) == 0)
    {
        G_SetEntityTokenPosition(CM_GetMapEntityString());
        SV_GameInit(1, false, nullptr, false, false, nullptr);
        return -1;
    }
    com_errorEntered = 0;
    *message = Com_GetErrorMessage();
    return Com_GetLastErrorCode();
}

bool ShutdownGame(std::string *message)
{
    ComRestartPoint point;
    if (Com_SetRestartPoint(point) == 0)
    {
        SV_GameShutdown(true);
        return true;
    }
    com_errorEntered = 0;
    *message = std::string("the level's end: ") + Com_GetErrorMessage();
    return false;
}

// One level start on the damaged text, then the level's end.
int RunCase(const std::string &text, std::string *detail)
{
    // Exactly the text's bytes on the heap, so a read past its end touches
    // memory the allocator can flag.
    char *copy = (char *)malloc(text.size() + 1);
    memcpy(copy, text.c_str(), text.size() + 1);
    char *const mapText = cm_clipMap.mapEnts->entityString;
    cm_clipMap.mapEnts->entityString = copy;
    std::string message;
    const int code = StartGame(&message);
    if (code == -1)
        entstringdamage::WalkVehicleNodes(500);
    int outcome = CASE_LOADED;
    if (code != -1)
    {
        outcome = code == ERR_DROP && entstringdamage::IsRefusal(message) ? CASE_REFUSED : CASE_WRONG_MESSAGE;
        if (outcome == CASE_WRONG_MESSAGE)
            *detail = message;
    }
    if (!ShutdownGame(&message))
    {
        outcome = CASE_WRONG_MESSAGE;
        *detail = message;
    }
    G_SetEntityTokenPosition(nullptr);
    cm_clipMap.mapEnts->entityString = mapText;
    free(copy);
    // Every level start allocates the level's share of the low hunk (the
    // mantle animations, the weapon definitions its turrets and items load)
    // and leaves it there: the program's level reset clears the hunk before
    // the next start, whether the level ended or a drop error refused it.
    // Here the collision map and the weapon table stay, so only the low end
    // goes back to the mark; what a start found by name there (animations)
    // is dropped with it and loaded again by the next.
    Hunk_ResetLowToMark(g_levelLowMark);
    return outcome;
}

using namespace fuzzwatch;
}   // namespace

int main(int argc, char **argv)
{
    unsigned first = argc > 1 ? (unsigned)strtoul(argv[1], nullptr, 0) : 1;
    long count = argc > 2 ? strtol(argv[2], nullptr, 0) : 100000;
    long hang = argc > 3 ? strtol(argv[3], nullptr, 0) : 60;
    if (!LoadTestLevel())
        return 2;
    // The game folder has no loose level scripts: the level starts in the
    // path-connecting mode, which compiles none but still walks the entities.
    Dvar_RegisterInt("g_connectpaths", 0, 0, 2, 0, "Connect paths");
    Dvar_SetIntByName("g_connectpaths", 2);
    const std::string mapEntities = CM_GetMapEntityString();
    std::thread(Watch, first, hang).detach();
    long loaded = 0, refused = 0, done = 0;
    const char *fault = "none";
    unsigned faultSeed = 0;
    std::string detail;
    for (long i = 0; i < count; ++i, ++done)
    {
        unsigned seed = first + (unsigned)i;
        g_currentSeed = seed;
        testrandom::Random rng(seed);
        const std::string &base = rng.Below(2) ? mapEntities : entstringdamage::SampleEntities();
        const int outcome = RunCase(entstringdamage::DamagedEntities(base, rng), &detail);
        if (outcome == CASE_LOADED)
            ++loaded;
        else if (outcome == CASE_REFUSED)
            ++refused;
        else
        {
            fault = "message";
            faultSeed = seed;
            break;
        }
        g_progress = done + 1;
    }
    if (!detail.empty())
        fprintf(stderr, "seed %u: %s\n", faultSeed, detail.c_str());
    fprintf(stderr, "fuzz first=%u done=%ld loaded=%ld refused=%ld fault=%s seed=%u\n", first, done, loaded, refused,
            fault, faultSeed);
    fflush(stderr);
    ExitProcess(strcmp(fault, "none") ? 1 : 0);
}
