// The game's entity pool and entity handles beside the plainest code that
// does the same visible work: a spawn and free pair against a first-in,
// first-out list pop and append that prepares and clears the same record,
// and a handle set (moved between two entities) against a pointer store.
// Both sides of each pair end in the same state, which is checked.
#include <benchmark/benchmark.h>

#include <string.h>

#include "bench/bench_engine_start.h"
#include "core/core.h"
#include "game/g_local.h"
#include "script/script.h"
#include "server/server.h"

namespace
{
const int LIVE_ENTITIES = 200;   // taken before the timed loop, so freeing goes to a real list

void StartGame()
{
    static bool started;
    if (!started)
    {
        started = true;
        benchstart::StartCore();
        Scr_InitStrings(SCRIPTINSTANCE_SERVER);
        Scr_CreateConstStrings();
    }
    memset(&level, 0, sizeof(level));
    G_ResetEntityPool();
    for (int i = 0; i < LIVE_ENTITIES; ++i)
        G_Spawn();
}

// The peer: a pool of the same records with a first-in, first-out free list.
struct PlainPool
{
    GameEntity *first = nullptr;
    GameEntity *last = nullptr;
    GameEntity *Pop()
    {
        GameEntity *ent = first;
        first = ent->nextFree;
        if (!first)
            last = nullptr;
        ent->nextFree = nullptr;
        return ent;
    }
    void Append(GameEntity *ent)
    {
        if (last)
            last->nextFree = ent;
        else
            first = ent;
        last = ent;
    }
};

GameEntity plainEntities[MAX_GENTITIES];

void BM_SpawnFreePair(benchmark::State &state)
{
    StartGame();
    G_FreeEntity(&g_entities[100]);
    G_FreeEntity(&g_entities[150]);
    for (auto _ : state)
    {
        GameEntity *ent = G_Spawn();
        benchmark::DoNotOptimize(ent);
        G_FreeEntity(ent);
    }
    // Each pair takes the head and appends it: the two slots take turns, the
    // second one reused every other pair.
    const int64_t pairs = (int64_t)state.iterations();
    const int head = pairs % 2 ? 150 : 100;
    const int expectedUse = 2 + (int)(pairs / 2);
    if (level.firstFreeEnt != &g_entities[head] || g_entities[150].s.lerp.useCount != expectedUse)
        state.SkipWithError("the pool did not take turns between the freed slots");
    state.SetItemsProcessed(state.iterations());
}

void BM_SpawnFreePairPlain(benchmark::State &state)
{
    memset(plainEntities, 0, sizeof(plainEntities));
    PlainPool pool;
    for (int i = 0; i < MAX_GENTITIES; ++i)
        plainEntities[i].s.lerp.useCount = 1;
    pool.Append(&plainEntities[100]);
    pool.Append(&plainEntities[150]);
    plainEntities[100].s.lerp.useCount = plainEntities[150].s.lerp.useCount = 2;
    for (auto _ : state)
    {
        GameEntity *ent = pool.Pop();
        ent->inUse = 1;
        ent->s.number = (int)(ent - plainEntities);
        ent->anglelerprate = 540;
        benchmark::DoNotOptimize(ent);
        const int useCount = ent->s.lerp.useCount;
        memset(ent, 0, sizeof(*ent));
        ent->s.lerp.useCount = useCount + 1;
        pool.Append(ent);
    }
    const int64_t pairs = (int64_t)state.iterations();
    const int head = pairs % 2 ? 150 : 100;
    const int expectedUse = 2 + (int)(pairs / 2);
    if (pool.first != &plainEntities[head] || plainEntities[150].s.lerp.useCount != expectedUse)
        state.SkipWithError("the plain pool did not take turns between the freed slots");
    state.SetItemsProcessed(state.iterations());
}

// The release walk of a freed entity on its own, over the whole reference
// table and over the entity's stretches of released fields: an entity whose
// reference fields hold nothing, as most do by the time they are freed.
void BM_ReleaseWalkTable(benchmark::State &state)
{
    GameEntity ent = {};
    for (auto _ : state)
    {
        G_FreeFieldReferences(g_entityRefFields, &ent);
        benchmark::DoNotOptimize(ent);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_ReleaseWalkRuns(benchmark::State &state)
{
    GameEntity ent = {};
    for (auto _ : state)
    {
        G_FreeEntityFieldReferences(&ent);
        benchmark::DoNotOptimize(ent);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_HandleSet(benchmark::State &state)
{
    StartGame();
    GameEntity *targets[2] = {&g_entities[10], &g_entities[11]};
    EntHandle handle = {};
    int64_t i = 0;
    for (auto _ : state)
    {
        EntHandle_SetEnt(&handle, targets[i++ & 1]);
        benchmark::DoNotOptimize(handle);
    }
    if (EntHandle_GetEnt(&handle) != targets[(i - 1) & 1] || EntHandle_FreeCount() != ENT_HANDLE_COUNT - 2)
        state.SkipWithError("the handle does not name the last entity set");
    EntHandle_SetEnt(&handle, nullptr);
    state.SetItemsProcessed(state.iterations());
}

void BM_HandleSetPlain(benchmark::State &state)
{
    GameEntity *targets[2] = {&plainEntities[10], &plainEntities[11]};
    GameEntity *pointer = nullptr;
    int64_t i = 0;
    for (auto _ : state)
    {
        pointer = targets[i++ & 1];
        benchmark::DoNotOptimize(pointer);
    }
    if (pointer != targets[(i - 1) & 1])
        state.SkipWithError("the pointer does not name the last entity set");
    state.SetItemsProcessed(state.iterations());
}
}   // namespace

BENCHMARK(BM_SpawnFreePair);
BENCHMARK(BM_SpawnFreePairPlain);
BENCHMARK(BM_ReleaseWalkTable);
BENCHMARK(BM_ReleaseWalkRuns);
BENCHMARK(BM_HandleSet);
BENCHMARK(BM_HandleSetPlain);
