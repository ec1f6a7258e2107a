// Long runs of damaged compiled map files through the map loaders:
//   fuzz_maps [seed [count]]. Each case changes a few bytes or words of a
// generated map (the sample world with primary lights, world grid and burn
// map, in a fixed-form or a directory-form file) or cuts it short, then
// builds the clip map and the world record from it. One case in four damages
// the same world's zone instead (its collision-map and common-map assets)
// and loads both records from the zone. A map that loads gets a round of
// traces and queries. Every case loads or is refused with a drop error; a
// crash or hang ends the run. Case i of a run from seed s draws from its own
// seed, s + i, so `fuzz_maps <s+i> 1` runs it alone; a case that stops
// making progress for 30 seconds ends the run with the watch's hang line,
// and a crash with its crash line.
// VRN_FUZZ_VERBOSE set: each case number is printed before it runs.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "animation/animation.h"
#include "animation/xmodel_local.h"
#include "collision/cm_bspfile.h"
#include "collision/cm_local.h"
#include "core/core.h"
#include "core/universal/com_memory.h"
#include "database/db_local.h"
#include "script/script.h"
#include "tests/collision/cm_trace_probe.h"
#include "tests/support/ff_zone.h"
#include "tools/mapwriter/mapwriter.h"
#include "tools/zonewriter/zonewriter.h"
#include "bench/bench_engine_start.h"
#include "bench/fuzz/fuzz_watch.h"
#include "tests/support/test_random.h"

namespace mw = mapwriter;

namespace
{
std::vector<uint8_t> SampleFile(uint32_t version)
{
    std::vector<mw::Lump> lumps = mw::WorldLumps(mw::SampleWorld(), version);
    std::vector<mw::PrimaryLight> lights(4);
    for (size_t i = 0; i < lights.size(); ++i)
    {
        lights[i].type = (uint8_t)i;
        lights[i].radius = 100;
        lights[i].cosOuter = 0.5f;
        lights[i].rotationLimit = i == 3 ? 0.5f : 1.0f;
        lights[i].defName = "light";
    }
    lumps.push_back(mw::PrimaryLightLump(lights, version >= 17));
    const int32_t grid[4] = {-2, -2, 2, 2};
    for (const mw::Lump &l : mw::WorldGridLumps(grid, std::vector<mw::GridCell>(16, mw::GridCell{1, 2, 3, 4})))
        lumps.push_back(l);
    const int32_t burn[4] = {0, 0, 3, 3};
    std::vector<std::vector<uint8_t>> bitmaps(2, std::vector<uint8_t>(32, 0x5a));
    for (const mw::Lump &l : mw::BurnMapLumps(burn, {{0, 0, 1}, {2, 1, 0}}, bitmaps))
        lumps.push_back(l);
    return version >= 19 ? mw::BuildDirectory(version, lumps) : mw::BuildFixed(version, lumps);
}

Material *NoMaterial(const char *, int)
{
    static int material;
    return (Material *)&material;
}

// The sample world's zone, inflated.
std::vector<uint8_t> SampleZoneStream()
{
    mw::WorldRecord record;
    record.lights = mw::DefaultPrimaryLights();
    ZwZone *zone = ZW_CreateZone();
    mw::AddWorldToZone(zone, ZW_TYPE_COL_MAP_MP, mw::CompileClipMap(mw::SampleWorld(), {{"crate", {-8, -8, 0}, {8, 8, 16}}}, "fuzz"),
                       mw::CompileWorldRecord(record, 31), "fuzz");
    std::vector<uint8_t> stream;
    std::string error;
    if (!ZW_BuildStream(zone, &stream, &error))
    {
        printf("the sample zone does not build: %s\n", error.c_str());
        exit(1);
    }
    ZW_DestroyZone(zone);
    return stream;
}

// Loads a damaged zone; true when the zone reader took it and its assets
// were registered.
bool LoadZone(ffzone::Harness *harness, const std::vector<uint8_t> &stream)
{
    std::vector<uint8_t> packed;
    std::string error;
    if (!ZW_Pack(stream, ZW_DefaultOptions(), &packed, &error))
        return false;
    ffzone::LoadResult result = ffzone::LoadBytes(harness, std::string(packed.begin(), packed.end()), "fuzzmap");
    if (!result.loaded)
        return false;
    // A zone whose map records lost their name holds no map of that name; the
    // lookup would then ask for the type's default record, which no zone here
    // provides (the database ends the process for that).
    // Likewise a name that begins with a comma, a reference to an asset of
    // a zone loaded before: no zone here holds it.
    int named = 0;
    for (const ffzone::AddedAsset &asset : harness->added)
    {
        named += (asset.type == ASSET_TYPE_COL_MAP_MP || asset.type == ASSET_TYPE_COM_MAP) && asset.name == "fuzz";
        if (asset.name[0] == ',')
            return false;
    }
    if (named != 2)
        return false;
    for (const ffzone::AddedAsset &asset : harness->added)
    {
        XAssetHeader header;
        header.data = asset.header;
        DB_AddAsset(asset.type, header);
    }
    return true;
}
// One damaged map or zone through the loaders: 1 when it loaded, 0 when it
// was refused with a drop error, -1 for any other error.
int RunCase(const std::vector<uint8_t> &bytes, bool fromZone, ffzone::Harness *harness)
{
    // Exactly the file's bytes on the heap, so a read past the end touches
    // memory the allocator can flag.
    uint8_t *copy = (uint8_t *)malloc(bytes.size() ? bytes.size() : 1);
    memcpy(copy, bytes.data(), bytes.size());
    Com_InitHunkMemoryOfSize(8 << 20);
    memset(&cm_clipMap, 0, sizeof(cm_clipMap));
    memset(CM_GetWorldRecord(), 0, sizeof(ComWorldRecord));
    Dvar_SetBool(useFastFile, fromZone);
    int outcome = 0;
    if (!fromZone || LoadZone(harness, bytes))
    {
        ComRestartPoint restartPoint;
        if (Com_SetRestartPoint(restartPoint) == 0)
        {
            int checksum;
            if (fromZone)
            {
                CM_LoadMap("fuzz", &checksum);
                Com_LoadComMapFromAsset("fuzz");
            }
            else
            {
                Com_AdoptBsp("maps/fuzz.d3dbsp", copy, (uint32_t)bytes.size(), false);
                CM_LoadMap("fuzz", &checksum);
                Com_LoadComMapFromBsp("maps/fuzz.d3dbsp");
            }
            unsigned sum = 0;
            for (float x = -64; x <= 64; x += 16)
                for (float y = -64; y <= 64; y += 16)
                    if (const ComWorldGridCell *cell = Com_WorldGridCellAt(x, y))
                        sum += cell->word;
            const ComWorldRecord *world = CM_GetWorldRecord();
            for (uint32_t b = 0; b < world->burnCellCount; ++b)
                sum += world->burnCells[b].bitmap[31];
            sum += cmtest::TraceProbe();
            (void)sum;
            outcome = 1;
        }
        else if (Com_GetLastErrorCode() != ERR_DROP)
            return -1;
        com_errorEntered = 0;
    }
    Com_FreeBsp();
    free(copy);
    memset(&cm_clipMap, 0, sizeof(cm_clipMap));
    memset(CM_GetWorldRecord(), 0, sizeof(ComWorldRecord));
    if (fromZone)
    {
        DB_FreeAllEntries();
        ffzone::FreeZone(harness);
    }
    Hunk_ShutdownMemory();
    Com_ReleaseHunkMemory();
    return outcome;
}
} // namespace

int main(int argc, char **argv)
{
    unsigned seed = argc > 1 ? (unsigned)strtoul(argv[1], nullptr, 0) : 1;
    long count = argc > 2 ? strtol(argv[2], nullptr, 0) : 100000;
    benchstart::StartCore();
    Scr_InitStrings(SCRIPTINSTANCE_SERVER);
    XModel_SetMaterialHook(NoMaterial);
    const std::vector<uint8_t> good[] = {SampleFile(16), SampleFile(31)};
    const std::vector<uint8_t> goodZone = SampleZoneStream();
    ffzone::Harness harness;
    fuzzwatch::Start(seed);
    const bool verbose = getenv("VRN_FUZZ_VERBOSE") != nullptr;
    long loaded = 0;
    for (long i = 0; i < count; ++i)
    {
        if (verbose)
        {
            printf("case %ld\n", i);
            fflush(stdout);
        }
        const unsigned caseSeed = seed + (unsigned)i;
        fuzzwatch::g_currentSeed = caseSeed;
        testrandom::Random rng = testrandom::Stream(caseSeed, "map");
        bool fromZone = rng() % 4 == 0;
        std::vector<uint8_t> bytes = fromZone ? goodZone : good[rng() % 2];
        unsigned kind = rng() % 8;
        if (kind == 0 && !fromZone)
            bytes.resize(rng() % bytes.size());
        for (int k = 1 + (int)(rng() % 6); k > 0 && !bytes.empty(); --k)
        {
            size_t at = rng() % bytes.size();
            if (kind < 4 && at + 4 <= bytes.size())
            {
                // A forged count, index, offset or length.
                uint32_t forged = rng() % 2 ? 0xffffffffu - rng() % 64 : rng() % 64;
                memcpy(&bytes[at & ~(size_t)3], &forged, 4);
            }
            else
                bytes[at] = (uint8_t)rng();
        }
        int outcome = RunCase(bytes, fromZone, &harness);
        if (outcome < 0)
        {
            printf("seed %u: error code %d: %s\n", caseSeed, Com_GetLastErrorCode(), Com_GetErrorMessage());
            return 1;
        }
        loaded += outcome;
        ++fuzzwatch::g_progress;
    }
    printf("seed %u: %ld cases, %ld loaded, %ld refused\n", seed, count, loaded, count - loaded);
    return 0;
}
