// Long runs of damaged dynamic-entity blocks through the real readers:
//   fuzz_dynstate [seed [count [hang-seconds]]]
// Loads the game folder's test level through the collision map, puts its
// props in a state that fills every field (moved, awake, destroyed, one
// spawned extra), has the engine write its saved-game block and gamestate
// section, then for each case resets the props, damages one of the two
// blocks (tests/support/dynstate_damage.h) and reads it with
// DynEnt_LoadState or DynEnt_ReadGameState. A case must load, leaving props
// the game can use whose bodies are still finite and of sane magnitude after
// a second of simulation (bench/fuzz/fuzz_bodies.h), or be refused with the
// reader's message. Each seed also
// damages the map constraint section of the level's rope, hung for it
// between two script entities, and reads it with
// CM_ReadMapConstraintEntities: every end must come out -1 or an entity the
// client knows. A crash ends
// the run; a case that takes longer than the hang limit is reported as a
// hang with its seed and ends it. Prints "fuzz first=... done=... loaded=...
// ropes=... fault=... seed=..." as the last line.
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
#include "physics/physics.h"
#include "script/script.h"
#include "tests/support/dynstate_damage.h"
#include "tests/support/served_files.h"
#include "tests/support/test_files.h"
#include "bench/bench_engine_start.h"
#include "bench/fuzz/fuzz_bodies.h"
#include "bench/fuzz/fuzz_test_level.h"
#include "bench/fuzz/fuzz_watch.h"

namespace
{
std::map<std::string, std::string> g_files;
std::string g_root;

int ReadLevelFile(const char *path, void **buffer)
{
    if (!g_files.count(path))
    {
        std::ifstream in(std::string(VRN_GAME_DIR) + "/main_shared/" + path, std::ios::binary);
        if (!in)
            return servedfiles::Read(g_files, path, buffer);
        std::stringstream bytes;
        bytes << in.rdbuf();
        g_files[path] = bytes.str();
    }
    return servedfiles::Read(g_files, path, buffer);
}

void RemoveTree()
{
    FS_Shutdown();
    testfiles::RemoveTree(g_root);
}

PhysPreset g_preset = {"fuzz_crate", 0, 0.01f, 0.2f, 0.5f, 1, 1, "", 0, 0, 0, 1};

// The level with its props in the state the good blocks are written from.
bool StartLevel()
{
    benchstart::StartCore();
    Dvar_SetBool(useFastFile, false);
    Com_InitHunkMemoryOfSize(32 << 20);
    g_root = testfiles::WorkingFolder() + "\\fuzz_dynstate_" + std::to_string(GetCurrentProcessId());
    testfiles::RemoveTree(g_root);
    testfiles::MakeFolders(g_root + "\\base\\main");
    testfiles::MakeFolders(g_root + "\\appdata");
    if (!testfiles::WriteWholeFile(g_root + "\\base\\main\\fileSysCheck.cfg", "// fuzz\n"))
        return false;
    std::atexit(RemoveTree);
    Dvar_SetFromStringByName("fs_basepath", (g_root + "\\base").c_str(), DVAR_SOURCE_INTERNAL);
    Dvar_SetFromStringByName("fs_homepath", (g_root + "\\base").c_str(), DVAR_SOURCE_INTERNAL);
    Dvar_SetFromStringByName("fs_localAppData", (g_root + "\\appdata").c_str(), DVAR_SOURCE_INTERNAL);
    FS_InitFilesystem();
    Scr_InitStrings(SCRIPTINSTANCE_SERVER);
    XModel_SetFileHooks(ReadLevelFile, servedfiles::Free);
    XModel_SetMaterialHook(fuzzlevel::AnyMaterial);
    DynEnt_RegisterDvars();

    static std::string bsp;
    if (!fuzzlevel::LoadTestLevelMap(&bsp))
        return false;
    ComRestartPoint point;   // the level's props are part of its load
    if (Com_SetRestartPoint(point) != 0)
    {
        fprintf(stderr, "the test level did not load: %s\n", Com_GetErrorMessage());
        return false;
    }
    Phys_Init();
    DynEntLists l = DynEnt_Lists();
    int models = l.counts[DYNENT_COUNT_MAP_MODELS];
    if (models < 5)
        return false;
    for (int i = 0; i < models; ++i)
        l.defs[DYNENT_LIST_MODEL][i].physPreset = &g_preset;
    DynEntCl_InitEntities();
    l.poses[0][0].origin = {30, -20, 5};
    for (int i : {1, 4})
    {
        l.poses[0][i].origin.z += 3;
        PhysObj *obj = DynEntCl_CreatePhysObj(&l.defs[0][i], &l.clients[0][i], &l.poses[0][i]);
        if (!obj)
            return false;
        obj->body->linearVelocity[0] = 12;
    }
    l.clients[0][2].flags = DYNENT_CL_ACTIVE;
    l.clients[0][2].health = 0;
    DynEntCl_SetViewOrigin({0, 0, 0});
    DynEntCl_Spawn({0, 0, 0, 1}, l.defs[0][0].model, {0, 0, 300}, {}, {}, 7, &g_preset);
    return true;
}

// The level's rope, its ends hung from game entities 2 and 3 while a map
// constraint section is written or read, put back afterwards.
MapConstraint *g_levelRope;
MapConstraintEnd g_levelRopeEnds[2];

bool FindLevelRope()
{
    DynEntLists l = DynEnt_Lists();
    for (int i = 0; l.constraints && *l.constraints && i < *l.constraintCount; ++i)
        if ((*l.constraints)[i].kind == MAP_CONSTRAINT_ROPE)
            g_levelRope = &(*l.constraints)[i];
    if (!g_levelRope)
        return false;
    g_levelRopeEnds[0] = g_levelRope->ends[0];
    g_levelRopeEnds[1] = g_levelRope->ends[1];
    G_SetLevelEntityCount(4);
    G_SetEntityTargetname(2, Scr_InternLowercaseString("rope_top"));
    G_SetEntityTargetname(3, Scr_InternLowercaseString("hanging"));
    return true;
}

void HangLevelRopeFromEntities(bool hang)
{
    for (int end = 0; end < 2; ++end)
    {
        g_levelRope->ends[end] = g_levelRopeEnds[end];
        if (!hang)
            continue;
        g_levelRope->ends[end].attachKind = MAP_CONSTRAINT_ATTACH_SCRIPT_ENTITY;
        g_levelRope->ends[end].name = Scr_InternLowercaseString(end ? "hanging" : "rope_top");
        g_levelRope->ends[end].id = -1;
    }
}

// One damaged map constraint section through its reader; the reader never
// refuses, so a raised error is a fault too.
bool RunRopeCase(const std::vector<uint8_t> &bytes, std::string *detail)
{
    HangLevelRopeFromEntities(true);
    ComRestartPoint point;
    if (Com_SetRestartPoint(point) == 0)
        dynstatedamage::ReadMapConstraintSection(bytes);
    else
    {
        com_errorEntered = 0;
        *detail = Com_GetErrorMessage();
    }
    if (detail->empty())
        *detail = dynstatedamage::CheckRopeEnds();
    HangLevelRopeFromEntities(false);
    Rope_FreeAll();
    return detail->empty();
}

enum
{
    CASE_LOADED,
    CASE_REFUSED,
    CASE_WRONG_STATE,     // loaded, but the props are not usable
    CASE_WRONG_MESSAGE,   // refused otherwise than with the reader's message
};

// One damaged block through its reader.
int RunCase(bool save, bool fatal, const std::vector<uint8_t> &bytes, std::string *detail)
{
    ComRestartPoint point;
    if (Com_SetRestartPoint(point) == 0)
    {
        if (save)
            dynstatedamage::LoadSaved(bytes, fatal);
        else
            dynstatedamage::ReadGameState(bytes);
        *detail = dynstatedamage::CheckProps();
        // The props' bodies a second later.
        if (detail->empty())
            *detail = fuzzbodies::SimulateAndCheck();
        return detail->empty() ? CASE_LOADED : CASE_WRONG_STATE;
    }
    com_errorEntered = 0;
    std::string message = Com_GetErrorMessage();
    bool ok = Com_GetLastErrorCode() == ERR_DROP &&
              (save ? dynstatedamage::IsSaveRefusal(message) : dynstatedamage::IsGameStateRefusal(message));
    if (ok)
        return CASE_REFUSED;
    *detail = message;
    return CASE_WRONG_MESSAGE;
}

using namespace fuzzwatch;
}   // namespace

int main(int argc, char **argv)
{
    unsigned first = argc > 1 ? (unsigned)strtoul(argv[1], nullptr, 0) : 1;
    long count = argc > 2 ? strtol(argv[2], nullptr, 0) : 100000;
    long hang = argc > 3 ? strtol(argv[3], nullptr, 0) : 60;
    if (!StartLevel() || !FindLevelRope())
        return 2;
    const std::vector<uint8_t> saved = dynstatedamage::EngineSavedBlock();
    const std::vector<uint8_t> gamestate = dynstatedamage::EngineGameState();
    HangLevelRopeFromEntities(true);
    const std::vector<uint8_t> ropeSection = dynstatedamage::EngineMapConstraintSection();
    HangLevelRopeFromEntities(false);
    if (ropeSection.size() != 8)
    {
        fprintf(stderr, "the level's rope section is %u bytes, not 8\n", (unsigned)ropeSection.size());
        return 2;
    }
    std::thread(Watch, first, hang).detach();
    long loaded = 0, refused = 0, done = 0, ropes = 0;
    long kinds[dynstatedamage::KIND_COUNT] = {};
    const char *fault = "none";
    unsigned faultSeed = 0;
    std::string detail;
    for (long i = 0; i < count; ++i, ++done)
    {
        unsigned seed = first + (unsigned)i;
        g_currentSeed = seed;
        testrandom::Random rng(seed);
        bool save = rng.Below(2) != 0;
        bool fatal = rng.Below(2) != 0;
        int kind;
        std::vector<uint8_t> bytes = dynstatedamage::Mutate(save ? saved : gamestate, rng, &kind);
        ++kinds[kind];
        DynEntCl_InitEntities();
        int outcome = RunCase(save, fatal, bytes, &detail);
        if (outcome == CASE_LOADED)
            ++loaded;
        else if (outcome == CASE_REFUSED)
            ++refused;
        else
        {
            fault = outcome == CASE_WRONG_STATE ? "state" : "message";
            faultSeed = seed;
            break;
        }
        // The rope section's damage from a stream of its own, so that a seed
        // damages the other blocks as it always did.
        testrandom::Random ropeRng(seed ^ 0x5EC7104Bu);
        if (!RunRopeCase(dynstatedamage::Mutate(ropeSection, ropeRng, nullptr), &detail))
        {
            fault = "rope";
            faultSeed = seed;
            break;
        }
        ++ropes;
        g_progress = done + 1;
    }
    if (!detail.empty())
        fprintf(stderr, "seed %u: %s\n", faultSeed, detail.c_str());
    fprintf(stderr,
            "fuzz first=%u done=%ld loaded=%ld refused=%ld mutations=flip:%ld,cut:%ld,grow:%ld,float:%ld,count:%ld "
            "ropes=%ld fault=%s seed=%u\n",
            first, done, loaded, refused, kinds[0], kinds[1], kinds[2], kinds[3], kinds[4], ropes, fault, faultSeed);
    fflush(stderr);
    ExitProcess(strcmp(fault, "none") ? 1 : 0);
}
