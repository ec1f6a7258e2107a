// The area-sector box query with 1,024 linked entities spread over an 8,192
// unit square world, beside a plain scan of every entity's bounds (what the
// sectors save), for small boxes (a player's move), large ones (a radius
// attack) and the whole world. Before each case both ways answer its query
// boxes and must find the same entities.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <random>
#include <vector>

#include "collision/cm_local.h"
#include "core/core.h"
#include "game/game.h"
#include "script/script.h"
#include "server/server.h"
#include "bench/bench_engine_start.h"
#include "bench/bench_sample_world.h"

namespace
{
GameEntity entities[MAX_GENTITIES];
std::vector<uint8_t> mapFile;
const float HALF_WORLD = 4096;

void BuildWorld()
{
    static bool built;
    if (built)
        return;
    built = true;
    benchstart::StartCore();
    // The world is a map file built here, not a zone.
    Dvar_SetBool(useFastFile, false);
    Com_InitHunkMemoryOfSize(8 << 20);
    // Static-model names become script strings as the models load.
    Scr_InitStrings(0);
    benchworld::LoadSampleWorld(HALF_WORLD, &mapFile);
    SV_ClearWorld();
    SV_SetGameEntityPools(entities, MAX_GENTITIES, (int)sizeof(GameEntity), nullptr, 0, nullptr, 0, nullptr, 0);
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> place(-HALF_WORLD + 64, HALF_WORLD - 64);
    int sentientMark = 0;
    for (int i = 0; i < MAX_GENTITIES; ++i)
    {
        GameEntity &e = entities[i];
        e.s.number = i;
        e.mins = {-16, -16, 0};
        e.maxs = {16, 16, 72};
        e.contents = i % 4 ? 1 : 0x2000000;
        e.sentient = (Sentient *)&sentientMark;
        e.currentOrigin = {place(rng), place(rng), 0};
        SV_LinkEntity(&e);
    }
}

std::vector<Vec3> QueryCentres()
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> place(-HALF_WORLD, HALF_WORLD);
    std::vector<Vec3> out(256);
    for (Vec3 &v : out)
        v = {place(rng), place(rng), 36};
    return out;
}

int ScanAll(const Vec3 &mins, const Vec3 &maxs, int mask, int *list, int maxCount)
{
    int count = 0;
    for (int i = 0; i < MAX_GENTITIES && count < maxCount; ++i)
    {
        const GameEntity &e = entities[i];
        if (!e.linked || !(e.contents & mask))
            continue;
        bool touch = true;
        for (int axis = 0; axis < 3; ++axis)
            touch = touch && e.absmin[axis] <= maxs[axis] && e.absmax[axis] >= mins[axis];
        if (touch)
            list[count++] = i;
    }
    return count;
}

int Query(bool sectors, const Vec3 &c, float half, int *list)
{
    Vec3 mins = {c.x - half, c.y - half, c.z - 64}, maxs = {c.x + half, c.y + half, c.z + 64};
    if (!sectors)
        return ScanAll(mins, maxs, -1, list, MAX_GENTITIES);
    AreaParms parms = {&mins.x, &maxs.x, list, 0, MAX_GENTITIES, -1};
    CM_AreaEntities(1, &parms);
    return parms.count;
}

// Both ways find the same entities for every query box of the case.
bool QueriesAgree(const std::vector<Vec3> &centres, float half)
{
    static int sectorList[MAX_GENTITIES], scanList[MAX_GENTITIES];
    for (const Vec3 &c : centres)
    {
        int sectorCount = Query(true, c, half, sectorList);
        int scanCount = Query(false, c, half, scanList);
        std::sort(sectorList, sectorList + sectorCount);
        if (sectorCount != scanCount || !std::equal(scanList, scanList + scanCount, sectorList))
            return false;
    }
    return true;
}

void RunQueries(benchmark::State &state, bool sectors)
{
    BuildWorld();
    float half = (float)state.range(0);
    std::vector<Vec3> centres = QueryCentres();
    if (!QueriesAgree(centres, half))
    {
        state.SkipWithError("the sector query and the scan found different entities");
        return;
    }
    int list[MAX_GENTITIES];
    size_t next = 0;
    long found = 0;
    for (auto _ : state)
    {
        found += Query(sectors, centres[next++ & 255], half, list);
        benchmark::DoNotOptimize(list[0]);
    }
    state.counters["entities/query"] = benchmark::Counter((double)found / (double)state.iterations());
    state.SetItemsProcessed(state.iterations());
}

void BM_AreaEntities(benchmark::State &state)
{
    RunQueries(state, true);
}

void BM_ScanAllEntities(benchmark::State &state)
{
    RunQueries(state, false);
}

// Relinking every entity after a small move, as a game frame does.
void BM_RelinkAll(benchmark::State &state)
{
    BuildWorld();
    float step = 1;
    for (auto _ : state)
    {
        for (int i = 0; i < MAX_GENTITIES; ++i)
        {
            entities[i].currentOrigin.x += step;
            SV_LinkEntity(&entities[i]);
        }
        step = -step;
    }
    state.SetItemsProcessed(state.iterations() * MAX_GENTITIES);
}
} // namespace

BENCHMARK(BM_AreaEntities)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(BM_ScanAllEntities)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(BM_RelinkAll);
