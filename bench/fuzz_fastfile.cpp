// Long runs of damaged zones through the zone loader, each block right before
// a no-access page:  fuzz_fastfile [seed [count]]. Prints the outcome counts;
// exits non-zero on the first zone refused with a message that is not the
// loader's (a crash or hang ends the run by itself).
#include <stdio.h>
#include <stdlib.h>

#include <vector>

#include "tests/support/ff_model_zones.h"
#include "tests/support/ff_corpus_gameplay.h"
#include "tests/support/ff_zone.h"
#include "renderer/renderer.h"
#include "tests/support/ff_zone_maps.h"

using namespace ffzone;

int main(int argc, char **argv)
{
    unsigned seed = argc > 1 ? (unsigned)strtoul(argv[1], nullptr, 0) : 1;
    long count = argc > 2 ? strtol(argv[2], nullptr, 0) : 100000;
    Sys_InitCriticalSections();
    Sys_InitMainThread();
    Scr_InitStrings(SCRIPTINSTANCE_SERVER);
    Harness harness;
    // The zones damaged in turn: the hand-written sample and writer-built
    // zones of the larger layouts.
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
            printf("the model and sound zone does not build: %s\n", error.c_str());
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
    Random rng(seed);
    // The world's vertex data goes through the stand-in buffers as well.
    R_SetStandInDeviceRunning(true);
    long loaded = 0;
    for (long i = 0; i < count; ++i)
    {
        const CorpusZone &source = corpus[(size_t)i % corpus.size()];
        std::string file = DamagedZone(source.stream, rng, source.assetTypes, source.assetCount);
        LoadResult result = LoadBytes(&harness, file, "fuzzzone");
        if (!AcceptableOutcome(result))
        {
            printf("seed %u case %ld: unexpected outcome: %s\n", seed, i, result.error.c_str());
            return 1;
        }
        loaded += result.loaded;
        R_FreeStandInVertexBuffers();
    }
    FreeZone(&harness);
    printf("seed %u: %ld zones, %ld loaded, %ld refused with the loader's message\n", seed, count, loaded,
           count - loaded);
    return 0;
}
