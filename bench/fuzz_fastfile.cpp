// Long runs of damaged zones through the zone loader, each block right before
// a no-access page:
//   fuzz_fastfile [first-seed [count [hang-seconds]]]
// Case i is the damaged zone of seed first-seed + i, so any case is run again
// on its own with `fuzz_fastfile <seed> 1`, and processes given disjoint seed
// ranges share no case. The outcome goes to standard error as one line
//   fuzz first=<seed> done=<n> loaded=<n> refused=<n> fault=<none|message|crash|hang> [seed=<seed>]
// (the loader's own console text goes to standard output). A fault stops the
// run at its case: a zone refused with a message that is not the loader's
// (exit 1), an exception (exit 3), or a case that made no progress for
// hang-seconds (default 60; exit 4).
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "renderer/renderer.h"
#include "tests/support/ff_corpus_gameplay.h"
#include "tests/support/ff_model_zones.h"
#include "tests/support/ff_zone.h"
#include "tests/support/ff_zone_maps.h"

using namespace ffzone;

namespace
{
unsigned g_firstSeed;
volatile LONG g_done;       // cases finished
volatile LONG g_loaded;
volatile LONG g_reporting;  // one report only, from whichever thread ends the run
DWORD g_hangMs;

// Seeds next to each other must give unrelated cases.
uint32_t MixSeed(uint32_t x)
{
    x ^= x >> 16;
    x *= 0x85EBCA6Bu;
    x ^= x >> 13;
    x *= 0xC2B2AE35u;
    x ^= x >> 16;
    return x;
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
} // namespace

int main(int argc, char **argv)
{
    g_firstSeed = argc > 1 ? (unsigned)strtoul(argv[1], nullptr, 0) : 1;
    long count = argc > 2 ? strtol(argv[2], nullptr, 0) : 100000;
    g_hangMs = 1000u * (argc > 3 ? (DWORD)strtoul(argv[3], nullptr, 0) : 60);
    SetUnhandledExceptionFilter(OnCrash);
    Sys_InitCriticalSections();
    Sys_InitMainThread();
    Scr_InitStrings(SCRIPTINSTANCE_SERVER);
    CreateThread(nullptr, 0, Watchdog, nullptr, 0, nullptr);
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
    // The world's vertex data goes through the stand-in buffers as well.
    R_SetStandInDeviceRunning(true);
    for (long i = 0; i < count; ++i)
    {
        unsigned caseSeed = g_firstSeed + (unsigned)i;
        Random rng(MixSeed(caseSeed));
        const CorpusZone &source = corpus[caseSeed % corpus.size()];
        std::string file = DamagedZone(source.stream, rng, source.assetTypes, source.assetCount);
        LoadResult result = LoadBytes(&harness, file, "fuzzzone");
        R_FreeStandInVertexBuffers();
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
