// Long runs of damaged zones through the zone loader:
//   fuzz_fastfile [-z level.ff | -g] [-m layout|load] [first-seed [count [hang-seconds]]]
// The layout mode (the default) runs the zone reader alone, each block right
// before a no-access page, with adding and finding assets replaced. The load
// mode runs each damaged zone through the real path: queued with
// DB_LoadZoneList over loaded good zones, loaded and linked on the Database
// thread, a refused zone removed at the main thread's sync, then every asset
// of the good zones looked up from the main thread, the damaged zone
// unloaded and the lookups asked again (tests/support/ff_load_fuzz.h).
// Case i is the damaged zone of seed first-seed + i, so any case is run again
// on its own with `fuzz_fastfile [-m mode] <seed> 1`, and processes given
// disjoint seed ranges share no case. The outcome goes to standard error as
// one line
//   fuzz first=<seed> done=<n> loaded=<n> refused=<n> fault=<none|message|answer|crash|hang> [seed=<seed>]
// followed in the load mode by the refusals by message, the depth the
// refused zones were read to (the quarter of the stream where the first asset
// they did not add begins, or "all") and the damage kinds:
//   outcomes=<refusal>:<n>,... depth=q1:<n>,...,all:<n> mutations=<kind>:<n>,...
// (the loader's own console text goes to standard output). A fault stops the
// run at its case: a zone refused with a message that is not the loader's
// (exit 1), a lookup of a good zone's asset that answers wrong afterwards
// (load mode; exit 5), an exception (exit 3), or a case that made no progress
// for hang-seconds (default 60; exit 4). With -z the load mode damages that
// level zone instead and, with the (fake) device on, builds the render world
// of each loaded damage and the renderer's stand-in view over it: refused
// only with a drop error naming the surface, never a crash. With -g the load
// mode damages the gameplay zone instead (physics, effects, a destructible,
// impact effects, a weapon, a font and menus, some under the default names of
// their kinds), which loads over the good zones and whose unload must bring
// their defaults back.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "tests/support/ff_corpus_gameplay.h"
#include "tests/support/ff_load_fuzz.h"
#include "tests/support/ff_model_zones.h"
#include "tests/support/ff_render_device.h"
#include "tests/support/ff_zone.h"
#include "tests/support/ff_zone_maps.h"
#include "tests/support/test_files.h"
#include "renderer/r_world_local.h"

using namespace ffzone;

namespace
{
unsigned g_firstSeed;
volatile LONG g_done;       // cases finished
volatile LONG g_loaded;
volatile LONG g_reporting;  // one report only, from whichever thread ends the run
DWORD g_hangMs;
bool g_loadMode;
bool g_gameplayZone;   // -g
// Load mode tallies: refusals by message, depth of the refused, damage kinds.
volatile LONG g_refusals[ffload::REFUSAL_COUNT];
volatile LONG g_depth[ffload::DEPTH_BUCKETS];
volatile LONG g_mutations[ffzone::MUTATE_KIND_COUNT];

void PrintTally(const char *label, volatile LONG *counts, int n, const char *(*name)(int))
{
    fprintf(stderr, " %s=", label);
    bool first = true;
    for (int i = 0; i < n; ++i)
    {
        if (!counts[i])
            continue;
        fprintf(stderr, "%s%s:%ld", first ? "" : ",", name(i), (long)counts[i]);
        first = false;
    }
    if (first)
        fprintf(stderr, "-");
}

[[noreturn]] void Report(const char *fault, bool withSeed, int exitCode)
{
    if (InterlockedExchange(&g_reporting, 1))
        ExitThread(0);
    LONG done = g_done;
    LONG loaded = g_loaded;
    fprintf(stderr, "fuzz first=%u done=%ld loaded=%ld refused=%ld fault=%s", g_firstSeed, (long)done, (long)loaded,
            (long)(done - loaded), fault);
    if (withSeed)
        fprintf(stderr, " seed=%u", g_firstSeed + (unsigned)done);
    if (g_loadMode)
    {
        PrintTally("outcomes", g_refusals, ffload::REFUSAL_COUNT, ffload::RefusalName);
        PrintTally("depth", g_depth, ffload::DEPTH_BUCKETS, ffload::DepthName);
        PrintTally("mutations", g_mutations, ffzone::MUTATE_KIND_COUNT, ffzone::MutationName);
    }
    fprintf(stderr, "\n");
    fflush(stderr);
    fflush(stdout);
    ExitProcess((UINT)exitCode);
}

LONG WINAPI OnCrash(EXCEPTION_POINTERS *info)
{
    fprintf(stderr, "fuzz: exception %08lx at %p\n", (unsigned long)info->ExceptionRecord->ExceptionCode,
            info->ExceptionRecord->ExceptionAddress);
    Report("crash", true, 3);
}

// Ends the run when the current case has not finished within the limit.
DWORD WINAPI Watchdog(void *)
{
    LONG last = -1;
    DWORD still = 0;
    for (;;)
    {
        Sleep(1000);
        LONG done = g_done;
        still = done == last ? still + 1000 : 0;
        last = done;
        if (still >= g_hangMs)
            Report("hang", true, 4);
    }
}

// A level's zone (-z): its inflated stream, damaged in each case instead of
// the load fuzz's own zones, and the render world its "gfx_map" gives.
std::string g_levelStream;
uint32_t g_levelAssetTypes;
int g_levelAssetCount;
GfxFrameDrawData *g_levelDraw;
GfxDrawSurf g_levelKeys[8192];
long g_worldsBuilt, g_worldsRefused;

bool ReadLevelZone(const char *path)
{
    std::string file;
    if (!testfiles::ReadWholeFile(path, &file))
        return false;
    std::vector<uint8_t> stream;
    std::string error;
    if (!ZW_Unpack(std::vector<uint8_t>(file.begin(), file.end()), &stream, &error) || stream.size() < 52)
    {
        fprintf(stderr, "fuzz: %s: %s\n", path, error.c_str());
        return false;
    }
    g_levelStream.assign(stream.begin(), stream.end());
    g_levelAssetTypes = AssetArrayOffset(stream);
    int32_t count;
    memcpy(&count, &stream[44], 4);
    g_levelAssetCount = count;
    return count > 0;
}

// The renderer's use of each render world of the damaged zone: the world
// built and checked, then the stand-in view drawn over it. A refusal must be
// a drop error naming what is wrong; the world is let go before the unload.
void BuildWorldOf(XAssetHeader header, void *data)
{
    std::string &wrong = *(std::string *)data;
    if (!wrong.empty() || DB_IsDefaultAsset(ASSET_TYPE_GFX_MAP, DB_GetXAssetName(ASSET_TYPE_GFX_MAP, header.data)))
        return;
    bool raised;
    std::string message = ffload::ErrorOf(
        [&] {
            R_SetCurrentWorldFromMap(header.data);
            RefDef refdef{};
            refdef.axis[0][0] = refdef.axis[1][1] = refdef.axis[2][2] = 1.0f;
            refdef.tanHalfFovX = 1.0f;
            refdef.tanHalfFovY = 0.75f;
            R_ClearFrameDrawData(g_levelDraw);
            R_BuildWorldViewStandIn(g_levelDraw, R_GetCurrentWorld(), &refdef, 640, 480, g_levelKeys, 8192);
        },
        &raised);
    R_SetCurrentWorldFromMap(nullptr);
    ++(raised ? g_worldsRefused : g_worldsBuilt);
    if (raised && message.rfind("world surface ", 0) != 0 && message.rfind("static model ", 0) != 0 &&
        message.rfind("world '", 0) != 0 && message.rfind("draw stream ", 0) != 0)
        wrong = "the render world was refused with: " + message;
}

std::string UseLevelWorld()
{
    std::string wrong;
    DB_EnumAssets(ASSET_TYPE_GFX_MAP, BuildWorldOf, &wrong, false);
    return wrong;
}

// The load mode's cases, in the current folder's "loadfuzz" tree.
[[noreturn]] void RunLoadCases(long count)
{
    char cwd[MAX_PATH];
    GetCurrentDirectoryA(sizeof(cwd), cwd);
    ffload::LoadFuzz fuzz;
    fuzz.withMapZone = g_levelStream.empty();
    std::string error;
    if (!fuzz.Start(std::string(cwd) + "\\loadfuzz", &error))
    {
        fprintf(stderr, "fuzz: %s\n", error.c_str());
        ExitProcess(2);
    }
    // Within the watchdog's limit, so a stuck Database thread is told apart
    // from a stuck main thread.
    unsigned waitMs = g_hangMs > 2000 ? g_hangMs - 1500 : g_hangMs / 2;
    if (!g_levelStream.empty())
    {
        g_levelDraw = new GfxFrameDrawData;
        fuzz.afterLoad = UseLevelWorld;
    }
    for (long i = 0; i < count; ++i)
    {
        ffload::CaseResult r;
        if (g_gameplayZone)
        {
            r = fuzz.RunGameplay(g_firstSeed + (unsigned)i, waitMs);
        }
        else if (g_levelStream.empty())
        {
            r = fuzz.Run(g_firstSeed + (unsigned)i, waitMs);
        }
        else
        {
            Random rng = testrandom::Stream(g_firstSeed + (unsigned)i, "level zone");
            r = fuzz.RunFile(DamagedZone(g_levelStream, rng, g_levelAssetTypes, g_levelAssetCount), false, waitMs);
        }
        InterlockedIncrement(&g_mutations[r.mutation]);
        switch (r.outcome)
        {
        case ffload::LOAD_LOADED: InterlockedIncrement(&g_loaded); break;
        case ffload::LOAD_REFUSED:
            InterlockedIncrement(&g_refusals[r.refusal]);
            InterlockedIncrement(&g_depth[r.depth]);
            if (getenv("VRN_FUZZ_VERBOSE"))
                fprintf(stderr, "fuzz: case %u refused: %s\n", g_firstSeed + (unsigned)i, r.message.c_str());
            break;
        case ffload::LOAD_HANG:
            fprintf(stderr, "fuzz: %s (%s)\n", r.detail.c_str(), ffzone::MutationName(r.mutation));
            Report("hang", true, 4);
        case ffload::LOAD_REFUSED_OTHERWISE:
            fprintf(stderr, "fuzz: unexpected outcome (%s): %s%s\n", ffzone::MutationName(r.mutation),
                    r.message.c_str(), r.detail.c_str());
            Report("message", true, 1);
        case ffload::LOAD_WRONG_ANSWER:
            fprintf(stderr, "fuzz: wrong answer (%s, %s): %s\n", ffzone::MutationName(r.mutation),
                    r.message.empty() ? "loaded" : r.message.c_str(), r.detail.c_str());
            Report("answer", true, 5);
        }
        InterlockedIncrement(&g_done);
    }
    if (!g_levelStream.empty())
        fprintf(stderr, "fuzz: render worlds built=%ld refused=%ld\n", g_worldsBuilt, g_worldsRefused);
    Report("none", false, 0);
}
} // namespace

int main(int argc, char **argv)
{
    if (argc > 2 && !strcmp(argv[1], "-z"))
    {
        if (!ReadLevelZone(argv[2]))
        {
            fprintf(stderr, "fuzz: cannot read the level zone '%s'\n", argv[2]);
            return 2;
        }
        argc -= 2;
        argv += 2;
    }
    else if (argc > 1 && !strcmp(argv[1], "-g"))
    {
        g_gameplayZone = true;
        --argc;
        ++argv;
    }
    if (argc > 2 && !strcmp(argv[1], "-m"))
    {
        if (strcmp(argv[2], "load") && strcmp(argv[2], "layout"))
        {
            fprintf(stderr, "fuzz: unknown mode '%s' (layout or load)\n", argv[2]);
            return 2;
        }
        g_loadMode = !strcmp(argv[2], "load");
        argc -= 2;
        argv += 2;
    }
    if (g_gameplayZone && !g_loadMode)
    {
        fprintf(stderr, "fuzz: -g damages the gameplay zone of the load mode (-m load)\n");
        return 2;
    }
    g_firstSeed = argc > 1 ? (unsigned)strtoul(argv[1], nullptr, 0) : 1;
    long count = argc > 2 ? strtol(argv[2], nullptr, 0) : 100000;
    g_hangMs = 1000u * (argc > 3 ? (DWORD)strtoul(argv[3], nullptr, 0) : 60);
    SetUnhandledExceptionFilter(OnCrash);
    Sys_InitCriticalSections();
    Sys_InitMainThread();
    CreateThread(nullptr, 0, Watchdog, nullptr, 0, nullptr);
    if (g_loadMode)
        RunLoadCases(count);
    Scr_InitStrings(SCRIPTINSTANCE_SERVER);
    Harness harness;
    // The zones damaged in turn: the hand-written sample and writer-built
    // zones of the larger layouts; the seed picks the zone too.
    struct CorpusZone
    {
        std::string stream;
        uint32_t assetTypes;
        int assetCount;
    };
    std::vector<CorpusZone> corpus = {{SampleStream(), SampleOffsets::assetTypes, 10}};
    {
        ZwZone *zone = ZW_CreateZone();
        AddModelSoundAssets(zone);
        std::vector<uint8_t> built;
        std::string error;
        if (!ZW_BuildStream(zone, &built, &error))
        {
            fprintf(stderr, "the model and sound zone does not build: %s\n", error.c_str());
            return 1;
        }
        corpus.push_back({std::string(built.begin(), built.end()), AssetArrayOffset(built), (int)ZW_AssetCount(zone)});
        ZW_DestroyZone(zone);
    }
    for (const MapZoneSeed &map : MapZoneSeeds())
        corpus.push_back({map.stream, map.assetTypes, map.assetCount});
    {
        const CorpusStream gameplay = GameplayStream();
        corpus.push_back({gameplay.stream, gameplay.assetTypes, gameplay.assetCount});
    }
    // The world's vertex data goes into buffers of a fake device as well;
    // each load's maps give theirs back before the next load.
    ffdevice::StartDevice(false);
    for (long i = 0; i < count; ++i)
    {
        unsigned caseSeed = g_firstSeed + (unsigned)i;
        Random rng = testrandom::Stream(caseSeed, "zone");
        const CorpusZone &source = corpus[caseSeed % corpus.size()];
        std::string file = DamagedZone(source.stream, rng, source.assetTypes, source.assetCount);
        LoadResult result = LoadBytes(&harness, file, "fuzzzone");
        ffdevice::ReleaseMapBuffers(&harness);
        if (!AcceptableOutcome(result))
        {
            fprintf(stderr, "fuzz: unexpected outcome: %s\n", result.error.c_str());
            Report("message", true, 1);
        }
        if (result.loaded)
            InterlockedIncrement(&g_loaded);
        InterlockedIncrement(&g_done);
    }
    FreeZone(&harness);
    Report("none", false, 0);
}
