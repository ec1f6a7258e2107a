// Asset lookups by name from three reader threads while a writer links and
// unlinks other assets: the asset hash under its spin lock, against a
// standard hash map of the same names under a shared mutex.
#include <benchmark/benchmark.h>

#include <stdio.h>
#include <string.h>

#include <atomic>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "core/core.h"
#include "database/db_local.h"

namespace
{
constexpr int kNames = 2000;
constexpr int kWriterNames = 500;
constexpr int kNameSize = 48;

char g_names[kNames][kNameSize];
char g_writerNames[kWriterNames][kNameSize];
alignas(16) char g_records[kNames][112];
alignas(16) char g_writerRecords[kWriterNames][228];

std::unordered_map<std::string, void *> g_map;
std::shared_mutex g_mapLock;
std::atomic<bool> g_stopWriter;
std::thread g_writer;

void SetName(char *record, const char *name)
{
    memcpy(record, &name, sizeof(name));
}

// Names spread the way real ones are: a folder and a word.
void BuildTables()
{
    Sys_InitCriticalSections();
    Sys_InitMainThread();
    Dvar_Init();
    DB_InitPools();
    static const char *const folders[] = {"mc/", "gfx/", "ui/", "weapons/", "fx/", "hud/"};
    DB_LockWrite();
    for (int i = 0; i < kNames; ++i)
    {
        snprintf(g_names[i], kNameSize, "%sbench_surface_%04d", folders[i % 6], i);
        SetName(g_records[i], g_names[i]);
        XAssetEntry *entry = DB_LinkLoadedAsset(ASSET_TYPE_MATERIAL, g_records[i], 1);
        g_map[g_names[i]] = entry->header.data;
    }
    DB_UnlockWrite();
    for (int i = 0; i < kWriterNames; ++i)
    {
        snprintf(g_writerNames[i], kNameSize, "models/bench_model_%04d", i);
        SetName(g_writerRecords[i], g_writerNames[i]);
    }
}

// Every reader thread runs the benchmark function: the tables are built once.
void EnsureTables()
{
    static std::once_flag once;
    std::call_once(once, BuildTables);
}

void UnlinkFromHash(int type, const char *name)
{
    uint16_t *link = DB_HashBucket(DB_HashForName(type, name));
    while (*link)
    {
        XAssetEntry *entry = DB_EntryAt(*link);
        if (entry->type == type && DB_AssetNamesMatch(DB_GetXAssetName(type, entry->header.data), name))
        {
            *link = entry->nextHash;
            DB_FreeAssetEntry(entry);
            return;
        }
        link = &entry->nextHash;
    }
}

void HashWriter()
{
    for (int i = 0; !g_stopWriter; i = (i + 1) % kWriterNames)
    {
        DB_LockWrite();
        DB_LinkLoadedAsset(ASSET_TYPE_XMODEL, g_writerRecords[i], 1);
        DB_UnlockWrite();
        DB_LockWrite();
        UnlinkFromHash(ASSET_TYPE_XMODEL, g_writerNames[i]);
        DB_UnlockWrite();
    }
}

void MapWriter()
{
    for (int i = 0; !g_stopWriter; i = (i + 1) % kWriterNames)
    {
        {
            std::unique_lock<std::shared_mutex> lock(g_mapLock);
            g_map[g_writerNames[i]] = g_writerRecords[i];
        }
        {
            std::unique_lock<std::shared_mutex> lock(g_mapLock);
            g_map.erase(g_writerNames[i]);
        }
    }
}

template <void (*Writer)()>
void StartWriter(benchmark::State &state)
{
    if (state.thread_index() != 0)
        return;
    g_stopWriter = false;
    g_writer = std::thread(Writer);
}

void StopWriter(benchmark::State &state)
{
    if (state.thread_index() != 0)
        return;
    g_stopWriter = true;
    g_writer.join();
}

void BM_DbFindAssetHeader(benchmark::State &state)
{
    EnsureTables();
    StartWriter<HashWriter>(state);
    int i = state.thread_index() * 331;
    long misses = 0;
    for (auto _ : state)
    {
        void *record = DB_FindAssetHeader(ASSET_TYPE_MATERIAL, g_names[i], true, -1).data;
        misses += record == nullptr;
        benchmark::DoNotOptimize(record);
        i = (i + 7) % kNames;
    }
    StopWriter(state);
    state.SetItemsProcessed(state.iterations());
    if (misses)
        state.SkipWithError("a lookup missed");
}
BENCHMARK(BM_DbFindAssetHeader)->Threads(3)->UseRealTime();

// The map is given the name as the callers have it, a C string.
void BM_SharedMutexUnorderedMap(benchmark::State &state)
{
    EnsureTables();
    StartWriter<MapWriter>(state);
    int i = state.thread_index() * 331;
    long misses = 0;
    for (auto _ : state)
    {
        void *record = nullptr;
        {
            std::shared_lock<std::shared_mutex> lock(g_mapLock);
            auto it = g_map.find(g_names[i]);
            if (it != g_map.end())
                record = it->second;
        }
        misses += record == nullptr;
        benchmark::DoNotOptimize(record);
        i = (i + 7) % kNames;
    }
    StopWriter(state);
    state.SetItemsProcessed(state.iterations());
    if (misses)
        state.SkipWithError("a lookup missed");
}
BENCHMARK(BM_SharedMutexUnorderedMap)->Threads(3)->UseRealTime();
} // namespace
