// Long runs of damaged path graphs through the level's readers:
//   fuzz_path_graph [seed [count]]. Three cases in four damage a path lump
// (forged counts, targets and distances, odd bytes, cuts, bad control
// bytes) and read it as lump 40 of a loaded map; the fourth damages a level
// zone's "game_map_sp" graph, loads the zone through the real reader and
// installs its graph. A graph that was taken gets a round of radius queries
// and its links walked. Every case reads, is refused (no graph) or ends the
// level with a drop error; a crash, a hang or an unsound graph ends the run.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "ai/ai_path_local.h"
#include "bench/bench_engine_start.h"
#include "bench/fuzz/fuzz_watch.h"
#include "core/core.h"
#include "core/universal/com_memory.h"
#include "database/database.h"
#include "database/db_local.h"
#include "script/script.h"
#include "tests/ai/path_graph_fixture.h"
#include "tests/support/ff_zone.h"
#include "tests/support/path_graph_damage.h"
#include "tests/support/test_random.h"

namespace pd = pathdamage;

namespace
{
std::vector<uint8_t> ZoneStream()
{
    ZwZone *zone = ZW_CreateZone();
    ZW_AddGameMap(zone, ZW_TYPE_GAME_MAP_SP, pd::ZoneMap("maps/fuzzpaths.d3dbsp", 7));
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

// 1 installed, 0 refused, -1 the zone reader refused the zone.
int RunZoneCase(ffzone::Harness *harness, std::vector<uint8_t> &stream, testrandom::Random &rng)
{
    for (int k = 1 + (int)rng.Below(5); k > 0; --k)
    {
        size_t at = rng.Below((uint32_t)stream.size());
        if (rng.Below(2) && at + 4 <= stream.size())
        {
            uint32_t forged = rng.Below(2) ? 0xFFFFFFFFu - rng.Below(64) : rng.Below(64);
            memcpy(&stream[at & ~(size_t)3], &forged, 4);
        }
        else
            stream[at] = (uint8_t)rng.Next();
    }
    std::vector<uint8_t> packed;
    std::string error;
    if (!ZW_Pack(stream, ZW_DefaultOptions(), &packed, &error))
        return -1;
    ffzone::LoadResult result = ffzone::LoadBytes(harness, std::string(packed.begin(), packed.end()), "fuzzpaths");
    int outcome = -1;
    bool named = false;
    for (const ffzone::AddedAsset &asset : harness->added)
        named |= asset.type == ASSET_TYPE_GAME_MAP_SP && asset.name == "maps/fuzzpaths.d3dbsp";
    if (result.loaded && named)
    {
        for (const ffzone::AddedAsset &asset : harness->added)
        {
            XAssetHeader header;
            header.data = asset.header;
            DB_AddAsset(asset.type, header);
        }
        // Linked outside a zone load, the entry would read as a default copy.
        if (XAssetEntry *entry = DB_FindAssetEntry(ASSET_TYPE_GAME_MAP_SP, "maps/fuzzpaths.d3dbsp"))
            entry->zoneIndex = 1;
        outcome = Path_LoadFromZone("fuzzpaths") ? 1 : 0;
    }
    return outcome;
}

// Walks what was taken: the links where the level keeps them (a zone's
// nodes bring their own), every link and every tree leaf naming a node.
bool GraphIsSound()
{
    if (!g_pathLevel.fromFastFile && !pd::CheckGraph().empty())
        return false;
    for (uint32_t n = 0; n < g_path.nodeCount; ++n)
        for (uint32_t l = 0; l < g_path.nodes[n].totalLinkCount; ++l)
            if (g_path.nodes[n].links[l].target >= g_path.nodeCount)
                return false;
    static PathNodeCandidate list[PATH_MAX_NODES];
    int found = Path_NodesInRadius(Vec3{0, 0, 0}, list, PATH_MAX_NODES, PATH_ALL_NODE_TYPES, 1e9f, 1e9f);
    for (int i = 0; i < found; ++i)
    {
        int index = Path_NodeIndex(list[i].node);
        if (index < 0 || (uint32_t)index >= g_path.nodeCount)
            return false;
    }
    return true;
}
} // namespace

int main(int argc, char **argv)
{
    unsigned seed = argc > 1 ? (unsigned)strtoul(argv[1], nullptr, 0) : 1;
    long count = argc > 2 ? strtol(argv[2], nullptr, 0) : 100000;
    benchstart::StartCore();
    Scr_InitStrings(SCRIPTINSTANCE_SERVER);
    Com_InitHunkMemoryOfSize(16 << 20);
    const std::vector<uint8_t> goodLump = pd::Lump(pd::SampleGraph());
    const std::vector<uint8_t> goodZone = ZoneStream();
    ffzone::Harness harness;
    long read = 0, refused = 0, ended = 0, zonesTaken = 0, zonesRefused = 0;
    fuzzwatch::Start(seed);
    // Each case draws from the run's seed and its number: a hang or crash
    // names the run's seed, and done= the case.
    fuzzwatch::g_currentSeed = seed;
    for (long i = 0; i < count; ++i)
    {
        fuzzwatch::g_progress = i;
        testrandom::Random rng = testrandom::Stream(seed, "path graph", (uint32_t)i);
        path_test::Begin();
        bool zone = rng.Below(4) == 0;
        int outcome;
        if (zone)
        {
            std::vector<uint8_t> stream = goodZone;
            outcome = RunZoneCase(&harness, stream, rng);
            zonesTaken += outcome == 1;
            zonesRefused += outcome == 0;
        }
        else
        {
            std::vector<uint8_t> lump = goodLump;
            for (int k = 1 + (int)rng.Below(3); k > 0; --k)
                pd::Damage(rng, lump);
            pd::PlaceNodes(6);
            g_path.mapName = "pathfuzz";
            outcome = pd::ReadThroughMap(lump);
            if (outcome < 0)
            {
                printf("case %ld (seed %u): an error other than a drop\n", i, seed);
                return 1;
            }
            read += outcome == 1;
            refused += outcome == 0;
            ended += outcome == 2;
        }
        if (outcome == 1 && !GraphIsSound())
        {
            printf("case %ld (seed %u): an unsound graph was taken\n", i, seed);
            return 1;
        }
        if (zone)
        {
            path_test::Begin();
            DB_FreeAllEntries();
            ffzone::FreeZone(&harness);
        }
        Hunk_ShutdownMemory();
    }
    printf("%ld cases: lumps read %ld, refused %ld, level ended %ld; zones taken %ld, refused %ld\n", count, read,
           refused, ended, zonesTaken, zonesRefused);
    return 0;
}
