// Asset lookups by name from three reader threads, with and without a writer
// that links and unlinks other assets at a fixed rate (the Database thread
// handing over a zone): the asset hash under its spin lock, against a
// standard hash map keyed by string views under the system's slim
// reader-writer lock, the table a programmer would write for the same job.
// Both sides hold the same names, find the same records and have every
// result checked; the writer's wait for its lock while the readers run is
// reported as a distribution. BM_TableMemory gives each side's bytes per
// entry (the hash's fixed entry pool and buckets, shared by every entry the
// database can hold, against the map's nodes and buckets counted by its
// allocator) and the working set that building each table first touched.
#include <benchmark/benchmark.h>

#include <windows.h>

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "bench/bench_database.h"
#include "core/core.h"
#include "database/db_local.h"

namespace
{
constexpr int kNames = 2000;
constexpr int kWriterNames = 500;
constexpr int kNameSize = 48;
constexpr int kReaders = 3;
// One link and one unlink every 200 us on both sides: 5,000 changes of each
// kind a second, a zone's worth of assets being handed over.
constexpr double kWriterPeriodUs = 200.0;

char g_names[kNames][kNameSize];
char g_writerNames[kWriterNames][kNameSize];
alignas(16) char g_records[kNames][112];
alignas(16) char g_writerRecords[kWriterNames][228];
void *g_expected[kNames];   // the record each name must find

// The peer's allocator, counting the bytes the map holds.
size_t g_mapBytes;
size_t g_mapPeakBytes;
template <typename T> struct CountingAllocator
{
    using value_type = T;
    CountingAllocator() = default;
    template <typename U> CountingAllocator(const CountingAllocator<U> &) {}
    T *allocate(size_t n)
    {
        g_mapBytes += n * sizeof(T);
        if (g_mapBytes > g_mapPeakBytes)
            g_mapPeakBytes = g_mapBytes;
        return std::allocator<T>().allocate(n);
    }
    void deallocate(T *p, size_t n)
    {
        g_mapBytes -= n * sizeof(T);
        std::allocator<T>().deallocate(p, n);
    }
    template <typename U> bool operator==(const CountingAllocator<U> &) const { return true; }
    template <typename U> bool operator!=(const CountingAllocator<U> &) const { return false; }
};
std::unordered_map<std::string_view, void *, std::hash<std::string_view>, std::equal_to<std::string_view>,
                   CountingAllocator<std::pair<const std::string_view, void *>>>
    g_map;
double g_hashTouchedMB;     // working set first touched building each table
double g_mapTouchedMB;
SRWLOCK g_mapLock = SRWLOCK_INIT;

std::atomic<bool> g_stopWriter;
std::thread g_writer;
std::vector<double> g_writerWaits;   // microseconds per lock taken
double g_ticksPerUs;

void SetName(char *record, const char *name)
{
    memcpy(record, &name, sizeof(name));
}

double NowUs()
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return (double)now.QuadPart / g_ticksPerUs;
}

// Names spread the way real ones are: a folder and a word.
void BuildTables()
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    g_ticksPerUs = (double)frequency.QuadPart / 1e6;
    Sys_InitCriticalSections();
    Sys_InitMainThread();
    Dvar_Init();
    static const char *const folders[] = {"mc/", "gfx/", "ui/", "weapons/", "fx/", "hud/"};
    for (int i = 0; i < kNames; ++i)
    {
        snprintf(g_names[i], kNameSize, "%sbench_surface_%04d", folders[i % 6], i);
        SetName(g_records[i], g_names[i]);
    }
    BenchMemoryWatch watch;
    watch.Start();
    DB_InitPools();
    DB_LockWrite();
    for (int i = 0; i < kNames; ++i)
        g_expected[i] = DB_LinkLoadedAsset(ASSET_TYPE_MATERIAL, g_records[i], 1)->header.data;
    DB_UnlockWrite();
    watch.Stop();
    g_hashTouchedMB = watch.PeakMB();
    watch.Start();
    for (int i = 0; i < kNames; ++i)
        g_map.emplace(g_names[i], g_expected[i]);
    watch.Stop();
    g_mapTouchedMB = watch.PeakMB();
    for (int i = 0; i < kWriterNames; ++i)
    {
        snprintf(g_writerNames[i], kNameSize, "models/bench_model_%04d", i);
        SetName(g_writerRecords[i], g_writerNames[i]);
    }
    g_writerWaits.reserve(1 << 20);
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

// Waits, yielding, for the writer's next turn.
void WaitForTurn(double turn)
{
    while (NowUs() < turn && !g_stopWriter)
        Sleep(0);
}

void RecordWait(double since)
{
    if (g_writerWaits.size() < g_writerWaits.capacity())
        g_writerWaits.push_back(NowUs() - since);
}

void HashWriter()
{
    double turn = NowUs();
    for (int i = 0; !g_stopWriter; i = (i + 1) % kWriterNames)
    {
        double asked = NowUs();
        DB_LockWrite();
        RecordWait(asked);
        DB_LinkLoadedAsset(ASSET_TYPE_XMODEL, g_writerRecords[i], 1);
        DB_UnlockWrite();
        asked = NowUs();
        DB_LockWrite();
        RecordWait(asked);
        UnlinkFromHash(ASSET_TYPE_XMODEL, g_writerNames[i]);
        DB_UnlockWrite();
        turn += kWriterPeriodUs;
        WaitForTurn(turn);
    }
}

void MapWriter()
{
    double turn = NowUs();
    for (int i = 0; !g_stopWriter; i = (i + 1) % kWriterNames)
    {
        double asked = NowUs();
        AcquireSRWLockExclusive(&g_mapLock);
        RecordWait(asked);
        g_map.emplace(g_writerNames[i], g_writerRecords[i]);
        ReleaseSRWLockExclusive(&g_mapLock);
        asked = NowUs();
        AcquireSRWLockExclusive(&g_mapLock);
        RecordWait(asked);
        g_map.erase(g_writerNames[i]);
        ReleaseSRWLockExclusive(&g_mapLock);
        turn += kWriterPeriodUs;
        WaitForTurn(turn);
    }
}

void StartWriter(benchmark::State &state, void (*writer)())
{
    if (state.thread_index() != 0 || !state.range(0))
        return;
    g_writerWaits.clear();
    g_stopWriter = false;
    g_writer = std::thread(writer);
}

double Percentile(std::vector<double> &values, double fraction)
{
    size_t at = (size_t)(fraction * (double)(values.size() - 1));
    std::nth_element(values.begin(), values.begin() + (long)at, values.end());
    return values[at];
}

// Counters are summed over the reader threads: only the first one reports
// the writer's figures.
void StopWriter(benchmark::State &state, double seconds)
{
    if (state.thread_index() != 0 || !state.range(0))
        return;
    g_stopWriter = true;
    g_writer.join();
    if (g_writerWaits.empty())
        return;
    state.counters["wait_p50_us"] = Percentile(g_writerWaits, 0.5);
    state.counters["wait_p99_us"] = Percentile(g_writerWaits, 0.99);
    state.counters["wait_max_us"] = *std::max_element(g_writerWaits.begin(), g_writerWaits.end());
    // Locks taken a second against the two a period asked for: below 1 the
    // writer fell behind its rate.
    state.counters["writer_rate"] = (double)g_writerWaits.size() * kWriterPeriodUs / 2.0 / (seconds * 1e6);
}

void Finish(benchmark::State &state, long wrong, double started)
{
    StopWriter(state, (NowUs() - started) / 1e6);
    state.SetItemsProcessed(state.iterations());
    if (wrong)
        state.SkipWithError("a lookup found the wrong record");
}

void BM_DbFindAssetHeader(benchmark::State &state)
{
    EnsureTables();
    StartWriter(state, HashWriter);
    double started = NowUs();
    int i = state.thread_index() * 331;
    long wrong = 0;
    for (auto _ : state)
    {
        void *record = DB_FindAssetHeader(ASSET_TYPE_MATERIAL, g_names[i], true, -1).data;
        wrong += record != g_expected[i];
        i = (i + 7) % kNames;
    }
    Finish(state, wrong, started);
}
BENCHMARK(BM_DbFindAssetHeader)->ArgName("writer")->Arg(0)->Arg(1)->Threads(kReaders)->UseRealTime();

// The callers have C strings; the view is made from one without copying it.
void BM_SrwLockUnorderedMap(benchmark::State &state)
{
    EnsureTables();
    StartWriter(state, MapWriter);
    double started = NowUs();
    int i = state.thread_index() * 331;
    long wrong = 0;
    for (auto _ : state)
    {
        void *record = nullptr;
        AcquireSRWLockShared(&g_mapLock);
        auto it = g_map.find(std::string_view(g_names[i]));
        if (it != g_map.end())
            record = it->second;
        ReleaseSRWLockShared(&g_mapLock);
        wrong += record != g_expected[i];
        i = (i + 7) % kNames;
    }
    Finish(state, wrong, started);
}
BENCHMARK(BM_SrwLockUnorderedMap)->ArgName("writer")->Arg(0)->Arg(1)->Threads(kReaders)->UseRealTime();
// Bytes per entry beside the times. The database's tables are fixed: the
// entry pool (32,768 slots) and the bucket heads serve every asset of every
// type, so their bytes per entry here are those of 2,000 names; the record
// is the type's pool copy on both sides (the map points at it).
void BM_TableMemory(benchmark::State &state)
{
    EnsureTables();
    for (auto _ : state)
        benchmark::DoNotOptimize(g_map.size());
    double hashBytes = (double)(sizeof(XAssetEntry) * XASSET_ENTRY_POOL_SIZE + sizeof(uint16_t) * ASSET_HASH_SIZE);
    state.counters["names"] = kNames;
    state.counters["hash_bytes_per_entry"] = hashBytes / kNames;
    state.counters["hash_bytes_per_entry_full"] = hashBytes / (XASSET_ENTRY_POOL_SIZE - 1);
    state.counters["map_bytes_per_entry"] = (double)g_mapBytes / kNames;
    state.counters["map_peak_bytes"] = (double)g_mapPeakBytes;
    state.counters["hash_touched_MB"] = g_hashTouchedMB;
    state.counters["map_touched_MB"] = g_mapTouchedMB;
}
BENCHMARK(BM_TableMemory)->Iterations(1);
} // namespace
