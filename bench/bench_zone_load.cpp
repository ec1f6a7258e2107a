// Loading a zone through the database's whole path, as the program loads one:
// DB_LoadZoneList queues it, the Database thread opens the file and reads it
// (256 KB reads made by the reader's own thread while it inflates), takes its
// blocks from the physical-memory pool, walks every asset into them, copies
// each asset into the pool of its type and links it into the asset hash
// (references by name find the entry they name there), and DB_WaitForLoader
// ends with the hand-off on the main thread. The peer: plain zlib inflate of
// the same file (256 KB reads, one inflate loop into one buffer of the
// stream's size; zlib checks the stream's checksum at its end, and the size
// is checked): a floor that any load of the file stands on, not a loader
// doing the same work (the aim is a load within 5 % of it). Both in inflated
// bytes per second, with the file in the system's cache (warm) and read from
// the disk (cold); and the whole load of a small zone as the start-up
// latency.
//
// Two zones are written once per run by our zone writer. "rawfiles": over
// 100 MB of raw files holding text-like pseudo-random data that deflates to
// about a third, mostly files of 64 KB to 1 MB, and 700 small ones.
// "small_assets": small assets only, where the records, the names, the pool
// copies and the hash weigh most: 1,000 small raw files,
// 9,000 localized texts and 3,000 references by name to them, and 40 string
// tables of 800 cells each. Both fit the type pools.
//
// The memory cases load each zone once through each side and give, beside
// the time, the working set that the load first touched: its peak while
// loading and what it holds at the end ("settled": for the database the
// loaded zone, for the peer the inflated stream), both in MB above the
// working set before it, and the settled bytes per asset; for the database
// also the zone's block bytes, for the peer the bytes zlib asked for. The
// reader's own buffers (512 KB of input, 256 KB inflated ahead), which the
// process keeps once it has loaded a zone, are resident by then and do not
// show in these figures.
#include <benchmark/benchmark.h>

#include <windows.h>
#include <zlib.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <mutex>
#include <string>
#include <vector>

#include "bench/bench_database.h"
#include "core/core.h"
#include "database/db_local.h"
#include "script/script.h"
#include "tests/support/ff_zone.h"
#include "tests/support/test_files.h"
#include "tools/zonewriter/zonewriter.h"

namespace
{
constexpr uint64_t LARGE_ZONE_BYTES = 115ull << 20;   // raw file bytes of "rawfiles"
constexpr int LARGE_ZONE_SMALL_FILES = 700;           // small ones among them
constexpr int SMALL_ASSET_RAWFILES = 1000;
constexpr int SMALL_ASSET_TEXTS = 9000;
constexpr int SMALL_ASSET_TEXT_REFS = 3000;
constexpr int SMALL_ASSET_TABLES = 40;
constexpr int TABLE_ROWS = 100;
constexpr int TABLE_COLUMNS = 8;
constexpr DWORD READ_SIZE = 262144;
constexpr int POOL_BYTES = 192 * 1024 * 1024;

enum
{
    ZONE_RAWFILES,
    ZONE_SMALL_ASSETS,
    ZONE_STARTUP,
    ZONE_SMALL_STORED,      // "small_assets" in stored deflate blocks: the walk alone
    ZONE_COUNT,
};
const char *const kZoneNames[ZONE_COUNT] = {"bench_rawfiles", "bench_small_assets", "bench_startup",
                                            "bench_small_stored"};

struct BenchZone
{
    std::string path;
    uint64_t inflated = 0;     // bytes of the inflated stream
    uint64_t fileBytes = 0;
    int assets = 0;
};
BenchZone g_zones[ZONE_COUNT];
std::string g_folder;

// ---- The zones ----

// Text-like bytes: words of a small vocabulary and numbers, picked by a
// generator, so deflate finds matches but no long repeats.
void FillText(std::vector<char> *out, size_t bytes, ffzone::Random &rng)
{
    static const char *const words[] = {"origin", "angles", "model", "target", "script_noteworthy", "classname",
                                        "spawnflags", "radius", "height", "trigger", "volume", "speed", "delay",
                                        "health", "weapon", "ammo", "squad", "node", "path", "light"};
    out->clear();
    char number[16];
    while (out->size() < bytes)
    {
        const char *word = words[rng.Below(sizeof(words) / sizeof(words[0]))];
        out->insert(out->end(), word, word + strlen(word));
        int len = snprintf(number, sizeof(number), " %u%c", rng.Below(100000), rng.Below(8) ? ' ' : '\n');
        out->insert(out->end(), number, number + len);
    }
    out->resize(bytes);
}

void WriteZone(ZwZone *zone, int index, int level = ZW_DefaultOptions().level)
{
    std::vector<uint8_t> stream;
    std::vector<uint8_t> file;
    std::string error;
    BenchZone &out = g_zones[index];
    out.path = g_folder + "\\zone\\english\\" + kZoneNames[index] + ".ff";
    ZwOptions options = ZW_DefaultOptions();
    options.level = level;
    if (!ZW_BuildStream(zone, &stream, &error) || !ZW_Pack(stream, options, &file, &error) ||
        !ffzone::WriteFile(out.path, std::string(file.begin(), file.end())))
    {
        fprintf(stderr, "bench_zone_load: could not write %s: %s\n", out.path.c_str(), error.c_str());
        abort();
    }
    out.inflated = stream.size();
    out.fileBytes = file.size();
    out.assets = (int)ZW_AssetCount(zone);
    ZW_DestroyZone(zone);
}

void AddSmallRawFiles(ZwZone *zone, int count, ffzone::Random &rng)
{
    std::vector<char> data;
    char name[64];
    for (int i = 0; i < count; ++i)
    {
        FillText(&data, 256 + rng.Below(3840), rng);
        snprintf(name, sizeof(name), "maps/bench/script_%05d.gsc", i);
        ZW_AddRawFile(zone, name, data.data(), (uint32_t)data.size());
    }
}

void WriteRawFilesZone(ffzone::Random &rng)
{
    ZwZone *zone = ZW_CreateZone();
    AddSmallRawFiles(zone, LARGE_ZONE_SMALL_FILES, rng);
    std::vector<char> data;
    char name[64];
    for (uint64_t total = 0, i = 0; total < LARGE_ZONE_BYTES; ++i)
    {
        FillText(&data, (64u << 10) + rng.Below(960u << 10), rng);
        snprintf(name, sizeof(name), "video/bench/data_%04u.bin", (unsigned)i);
        ZW_AddRawFile(zone, name, data.data(), (uint32_t)data.size());
        total += data.size();
    }
    WriteZone(zone, ZONE_RAWFILES);
}

void AddTexts(ZwZone *zone, int texts, int refs, int tables, ffzone::Random &rng)
{
    static const char *const sentences[] = {"Reach the objective before the enemy holds it.", "Hold the bridge.",
                                            "Press ^3[{+activate}]^7 to pick up the weapon.",
                                            "Follow the sergeant to the rally point and wait for the signal."};
    char name[64];
    for (int i = 0; i < texts; ++i)
    {
        snprintf(name, sizeof(name), "BENCH_LEVEL_TEXT_%05d", i);
        ZW_AddLocalize(zone, name, sentences[rng.Below(4)]);
    }
    // A reference brings no text: it names one the zone gave before.
    for (int i = 0; i < refs; ++i)
    {
        snprintf(name, sizeof(name), ",BENCH_LEVEL_TEXT_%05u", rng.Below((uint32_t)texts));
        ZW_AddLocalize(zone, name, "");
    }
    std::vector<std::string> cells((size_t)(TABLE_ROWS * TABLE_COLUMNS));
    std::vector<const char *> cellPointers(cells.size());
    for (int t = 0; t < tables; ++t)
    {
        for (size_t c = 0; c < cells.size(); ++c)
        {
            cells[c] = c % TABLE_COLUMNS ? std::to_string(rng.Below(100000)) : "weapon_" + std::to_string(c);
            cellPointers[c] = cells[c].c_str();
        }
        snprintf(name, sizeof(name), "mp/bench_table_%02d.csv", t);
        ZW_AddStringTable(zone, name, TABLE_COLUMNS, TABLE_ROWS, cellPointers.data());
    }
}

void WriteSmallAssetsZone(ffzone::Random &rng, int index = ZONE_SMALL_ASSETS, int level = ZW_DefaultOptions().level)
{
    ZwZone *zone = ZW_CreateZone();
    AddSmallRawFiles(zone, SMALL_ASSET_RAWFILES, rng);
    AddTexts(zone, SMALL_ASSET_TEXTS, SMALL_ASSET_TEXT_REFS, SMALL_ASSET_TABLES, rng);
    WriteZone(zone, index, level);
}

// A zone of a few kilobytes: the start-up latency is the hand-off, the
// file's opening and the first read, not the inflate.
void WriteStartupZone(ffzone::Random &rng)
{
    ZwZone *zone = ZW_CreateZone();
    AddSmallRawFiles(zone, 8, rng);
    AddTexts(zone, 40, 10, 1, rng);
    WriteZone(zone, ZONE_STARTUP);
}

void RemoveFolder()
{
    testfiles::RemoveTree(g_folder);
}

void StartDatabase()
{
    BenchInitDatabaseServices(POOL_BYTES);
    g_folder = testfiles::WorkingFolder() + "\\bench_zone_load_" + std::to_string(GetCurrentProcessId());
    testfiles::RemoveTree(g_folder);
    testfiles::MakeFolders(g_folder + "\\zone\\english");
    atexit(RemoveFolder);
    ffzone::Random rng(1234);
    WriteRawFilesZone(rng);
    WriteSmallAssetsZone(rng);
    WriteStartupZone(rng);
    // The same assets with inflate reduced to copying stored blocks: the load
    // less its floor is the walk (entries, pool copies, names, the hash).
    ffzone::Random storedRng(1234);
    WriteSmallAssetsZone(storedRng, ZONE_SMALL_STORED, 0);
    BenchSpawnDatabase(g_folder.c_str());
}

std::once_flag g_started;

void EnsureDatabase()
{
    std::call_once(g_started, StartDatabase);
}

// Loads the zone through the whole path; false when it did not load. Every
// asset the zone brings must be in the hash afterwards.
bool LoadZone(int index)
{
    XZoneRequest request = {kZoneNames[index], ZONE_FLAG_MAP_LOAD, 0};
    DB_LoadZoneList(&request, 1, false);
    DB_WaitForLoader();   // ends with the hand-off
    return DB_IsZoneLoaded(kZoneNames[index]);
}

bool CheckAssets(int index)
{
    char name[64];
    int last = index == ZONE_RAWFILES ? LARGE_ZONE_SMALL_FILES - 1 : SMALL_ASSET_RAWFILES - 1;
    if (index == ZONE_STARTUP)
        last = 7;
    if (index == ZONE_SMALL_STORED)
        index = ZONE_SMALL_ASSETS;
    snprintf(name, sizeof(name), "maps/bench/script_%05d.gsc", last);
    if (DB_IsDefaultAsset(ASSET_TYPE_RAWFILE, name))
        return false;
    if (index == ZONE_SMALL_ASSETS)
    {
        snprintf(name, sizeof(name), "BENCH_LEVEL_TEXT_%05d", SMALL_ASSET_TEXTS - 1);
        return !DB_IsDefaultAsset(ASSET_TYPE_LOCALIZE, name) &&
               DB_ListAssetsOfType(ASSET_TYPE_LOCALIZE, nullptr) == SMALL_ASSET_TEXTS;
    }
    return true;
}

bool MakeCold(benchmark::State &state, const std::string &path)
{
    std::string why;
    if (BenchEvictFile(path, &why))
        return true;
    state.SkipWithError(("cold: " + why).c_str());
    return false;
}

void Counters(benchmark::State &state, int index)
{
    state.SetBytesProcessed((int64_t)(g_zones[index].inflated * state.iterations()));
    state.counters["inflated_MB"] = (double)g_zones[index].inflated / 1e6;
    state.counters["file_MB"] = (double)g_zones[index].fileBytes / 1e6;
    state.counters["assets"] = g_zones[index].assets;
}

// ---- Benchmarks ----

void BM_LoadZone(benchmark::State &state)
{
    EnsureDatabase();
    int zone = (int)state.range(0);
    bool cold = state.range(1) != 0;
    for (auto _ : state)
    {
        if (cold)
        {
            state.PauseTiming();
            bool evicted = MakeCold(state, g_zones[zone].path);
            state.ResumeTiming();
            if (!evicted)
                break;
        }
        bool loaded = LoadZone(zone);
        state.PauseTiming();
        bool complete = loaded && CheckAssets(zone);
        DB_UnloadAllZones();
        state.ResumeTiming();
        if (!complete)
        {
            state.SkipWithError("the zone did not load whole");
            break;
        }
    }
    Counters(state, zone);
}

// Reads the file 256 KB at a time with plain synchronous reads and inflates
// it in one loop into out; the inflated size, or 0 when the stream did not
// end there. Cold, the file is opened unbuffered, as the database opens it.
uint64_t PlainInflate(const BenchZone &zone, char *input, char *out, size_t outSize, bool cold,
                      bool countZlib)
{
    HANDLE file = CreateFileA(zone.path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              cold ? FILE_FLAG_NO_BUFFERING : 0, nullptr);
    z_stream stream;
    memset(&stream, 0, sizeof(stream));
    if (countZlib)
    {
        stream.zalloc = BenchZlibCount::Alloc;
        stream.zfree = BenchZlibCount::Free;
    }
    inflateInit2(&stream, 15);
    stream.next_out = (Bytef *)out;
    stream.avail_out = (uInt)outSize;
    int result = Z_OK;
    bool head = true;
    DWORD got = 0;
    while (result == Z_OK && ReadFile(file, input, READ_SIZE, &got, nullptr) && got)
    {
        stream.next_in = (Bytef *)input + (head ? 12 : 0);
        stream.avail_in = got - (head ? 12 : 0);
        head = false;
        while (stream.avail_in && result == Z_OK)
            result = inflate(&stream, Z_NO_FLUSH);
    }
    uint64_t total = stream.total_out;
    inflateEnd(&stream);
    CloseHandle(file);
    return result == Z_STREAM_END ? total : 0;
}

char *FreshPages(size_t bytes)
{
    char *pages = (char *)VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (!pages)
        abort();
    return pages;
}

void BM_PlainInflate(benchmark::State &state)
{
    EnsureDatabase();
    int zone = (int)state.range(0);
    bool cold = state.range(1) != 0;
    const BenchZone &z = g_zones[zone];
    size_t outSize = (size_t)z.inflated + 4096;
    char *out = FreshPages(outSize);
    char *input = FreshPages(READ_SIZE);
    // Memory of a buffer that has been in use, as the database's pool is.
    memset(out, 0, outSize);
    for (auto _ : state)
    {
        if (cold)
        {
            state.PauseTiming();
            bool evicted = MakeCold(state, z.path);
            state.ResumeTiming();
            if (!evicted)
                break;
        }
        if (PlainInflate(z, input, out, outSize, cold, false) != z.inflated)
        {
            state.SkipWithError("plain inflate did not end with the stream");
            break;
        }
    }
    VirtualFree(input, 0, MEM_RELEASE);
    VirtualFree(out, 0, MEM_RELEASE);
    Counters(state, zone);
    state.SetLabel("floor: the file's reads and inflate alone, no assets");
}

// Start-up latency: from the request to the hand-off of a zone of a few
// kilobytes.
void BM_StartupZoneLoad(benchmark::State &state)
{
    EnsureDatabase();
    for (auto _ : state)
    {
        LARGE_INTEGER start, end, frequency;
        QueryPerformanceCounter(&start);
        bool loaded = LoadZone(ZONE_STARTUP);
        QueryPerformanceCounter(&end);
        bool complete = loaded && CheckAssets(ZONE_STARTUP);
        DB_UnloadAllZones();
        if (!complete)
        {
            state.SkipWithError("the zone did not load whole");
            break;
        }
        QueryPerformanceFrequency(&frequency);
        state.SetIterationTime((double)(end.QuadPart - start.QuadPart) / (double)frequency.QuadPart);
    }
    Counters(state, ZONE_STARTUP);
}

// ---- Memory ----

void BM_LoadZoneMemory(benchmark::State &state)
{
    EnsureDatabase();
    int zone = (int)state.range(0);
    for (auto _ : state)
    {
        BenchDropPoolPages();
        BenchMemoryWatch watch;
        watch.Start();
        bool loaded = LoadZone(zone);
        watch.Stop();
        double blockBytes = 0;
        for (int i = 0; i < DB_GetLoadedZoneCount(); ++i)
            for (const XZoneMemoryBlock &block : DB_GetLoadedZone(i)->blocks)
                blockBytes += block.size;
        bool complete = loaded && CheckAssets(zone);
        DB_UnloadAllZones();
        if (!complete)
        {
            state.SkipWithError("the zone did not load whole");
            break;
        }
        state.counters["peak_MB"] = watch.PeakMB();
        state.counters["settled_MB"] = watch.EndMB();
        state.counters["zone_blocks_MB"] = blockBytes / 1e6;
        state.counters["settled_bytes_per_asset"] = watch.EndMB() * 1e6 / g_zones[zone].assets;
    }
    Counters(state, zone);
}

void BM_PlainInflateMemory(benchmark::State &state)
{
    EnsureDatabase();
    int zone = (int)state.range(0);
    const BenchZone &z = g_zones[zone];
    for (auto _ : state)
    {
        BenchZlibCount::live = 0;
        BenchZlibCount::peak = 0;
        BenchMemoryWatch watch;
        watch.Start();
        size_t outSize = (size_t)z.inflated + 4096;
        char *out = FreshPages(outSize);
        char *input = FreshPages(READ_SIZE);
        uint64_t total = PlainInflate(z, input, out, outSize, false, true);
        VirtualFree(input, 0, MEM_RELEASE);
        watch.Stop();
        VirtualFree(out, 0, MEM_RELEASE);
        if (total != z.inflated)
        {
            state.SkipWithError("plain inflate did not end with the stream");
            break;
        }
        state.counters["peak_MB"] = watch.PeakMB();
        state.counters["settled_MB"] = watch.EndMB();
        state.counters["zlib_peak_bytes"] = (double)BenchZlibCount::peak;
        state.counters["settled_bytes_per_asset"] = watch.EndMB() * 1e6 / z.assets;
    }
    Counters(state, zone);
}
} // namespace

// The race in one case (BenchZoneRace): ours and the peer back to back in
// each round.
void BM_ZoneLoadRace(benchmark::State &state)
{
    EnsureDatabase();
    const int zone = (int)state.range(0);
    const bool cold = state.range(1) != 0;
    const BenchZone &z = g_zones[zone];
    const size_t outSize = (size_t)z.inflated + 4096;
    char *out = FreshPages(outSize);
    char *input = FreshPages(READ_SIZE);
    memset(out, 0, outSize);
    BenchZoneRace(
        state, z.path, cold, [&] { return LoadZone(zone); },
        [&] {
            bool complete = CheckAssets(zone);
            DB_UnloadAllZones();
            return complete;
        },
        [&] { return PlainInflate(z, input, out, outSize, cold, false) == z.inflated; });
    VirtualFree(input, 0, MEM_RELEASE);
    VirtualFree(out, 0, MEM_RELEASE);
    Counters(state, zone);
}
BENCHMARK(BM_ZoneLoadRace)
    ->ArgNames({"zone", "cold"})
    ->Args({ZONE_RAWFILES, 0})
    ->Args({ZONE_RAWFILES, 1})
    ->Args({ZONE_SMALL_ASSETS, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(2.0);

// Arguments: the zone (0 "rawfiles", 1 "small_assets", 3 "small_assets"
// stored, for the walk alone); 1 when the file is read from the disk (cold),
// 0 from the system's file cache (warm: inflate, the walkers and the linking
// alone set the pace).
void LargeZoneArgs(benchmark::internal::Benchmark *bench)
{
    bench->ArgNames({"zone", "cold"});
    bench->Args({ZONE_RAWFILES, 0})->Args({ZONE_RAWFILES, 1})->Args({ZONE_SMALL_ASSETS, 0});
    // The walk alone: "small_assets" stored, against its copying floor.
    bench->Args({ZONE_SMALL_STORED, 0});
    bench->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
}
BENCHMARK(BM_LoadZone)->Apply(LargeZoneArgs);
BENCHMARK(BM_PlainInflate)->Apply(LargeZoneArgs);
BENCHMARK(BM_StartupZoneLoad)->Unit(benchmark::kMicrosecond)->UseManualTime();
BENCHMARK(BM_LoadZoneMemory)->ArgName("zone")->Arg(ZONE_RAWFILES)->Arg(ZONE_SMALL_ASSETS)->Iterations(1)
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainInflateMemory)->ArgName("zone")->Arg(ZONE_RAWFILES)->Arg(ZONE_SMALL_ASSETS)->Iterations(1)
    ->Unit(benchmark::kMillisecond)->UseRealTime();
