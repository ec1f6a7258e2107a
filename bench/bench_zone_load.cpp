// Loading a zone through the fast-file reader (DB_LoadXFile: overlapped 256 KB
// reads, inflate, the walkers) against plain zlib inflate of the same file
// (synchronous 256 KB reads, one inflate loop), in inflated bytes per second;
// and the whole load of a small zone, from opening its file to the end of
// DB_LoadXFile, as the start-up latency.
//
// Two zones of over 100 MB each are written once per run by our zone writer,
// of raw files holding text-like pseudo-random data that deflates to about a
// third: "rawfiles", mostly files of 64 KB to 1 MB and 4,000 small ones; and
// "scripts", 48,000 small files only, where the records, the names read byte
// by byte and the short reads weigh most. Zone memory comes from one arena
// that is reused (as the physical-memory pool would be) and assets are kept
// by stand-ins, so neither pool nor hash is measured.
#include <benchmark/benchmark.h>

#include <windows.h>
#include <zlib.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "tests/support/ff_zone.h"
#include "tests/support/test_files.h"
#include "tools/zonewriter/zonewriter.h"

namespace
{
constexpr uint64_t LARGE_ZONE_BYTES = 115ull << 20;   // raw file bytes of "rawfiles"
constexpr int SMALL_RAWFILES = 4000;                  // small ones among them
constexpr int SCRIPT_RAWFILES = 48000;                // the files of "scripts"
constexpr DWORD READ_SIZE = 262144;

std::string g_folder;
enum
{
    ZONE_RAWFILES,
    ZONE_SCRIPTS,
    LARGE_ZONE_COUNT,
};
std::string g_largePath[LARGE_ZONE_COUNT];
uint64_t g_largeInflated[LARGE_ZONE_COUNT];   // bytes of each zone's inflated stream
std::string g_smallPath;
uint64_t g_smallInflated;

// ---- Stand-ins for the zone memory, the pool and the sound code ----

char *g_arena;
size_t g_arenaSize;
XZone g_zone;
char g_records[64][32];     // the last top-level records added, as pool copies
unsigned g_recordCount;

void EnsureArena(size_t bytes)
{
    if (bytes <= g_arenaSize)
        return;
    if (g_arena)
        VirtualFree(g_arena, 0, MEM_RELEASE);
    g_arenaSize = (bytes + 0xFFFF) & ~(size_t)0xFFFF;
    g_arena = (char *)VirtualAlloc(nullptr, g_arenaSize, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (!g_arena)
        abort();
    // Touch every page once, as memory of a pool that has been in use.
    memset(g_arena, 0, g_arenaSize);
}

// Blocks one after another, each page-aligned and with its byte of room.
void ArenaAlloc(const uint32_t *blockSize, XZone *zone)
{
    size_t total = 0;
    for (int i = 0; i < MAX_XFILE_COUNT; ++i)
        total += ((size_t)blockSize[i] + 1 + 4095) & ~(size_t)4095;
    EnsureArena(total);
    size_t at = 0;
    for (int i = 0; i < MAX_XFILE_COUNT; ++i)
    {
        zone->blocks[i].data = blockSize[i] ? g_arena + at : nullptr;
        zone->blocks[i].size = blockSize[i];
        at += ((size_t)blockSize[i] + 1 + 4095) & ~(size_t)4095;
    }
}

XAssetHeader KeepRecord(XAssetType type, XAssetHeader header)
{
    char *copy = g_records[g_recordCount++ % 64];
    memcpy(copy, header.data, ffzone::RecordSize(type) < sizeof(g_records[0]) ? ffzone::RecordSize(type)
                                                                             : sizeof(g_records[0]));
    XAssetHeader result;
    result.data = copy;
    return result;
}

void IgnorePackIndex(void *)
{
}

const DbLoaderHooks g_benchHooks = {ArenaAlloc, KeepRecord, ffzone::FindNothing, IgnorePackIndex, nullptr};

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

uint64_t WriteZone(ZwZone *zone, const std::string &path)
{
    std::vector<uint8_t> stream;
    std::vector<uint8_t> file;
    std::string error;
    if (!ZW_BuildStream(zone, &stream, &error) || !ZW_Pack(stream, ZW_DefaultOptions(), &file, &error) ||
        !ffzone::WriteFile(path, std::string(file.begin(), file.end())))
    {
        fprintf(stderr, "bench_zone_load: could not write %s: %s\n", path.c_str(), error.c_str());
        abort();
    }
    return stream.size();
}

void RemoveFolder()
{
    testfiles::RemoveTree(g_folder);
}

void EnsureZones()
{
    if (!g_smallPath.empty())
        return;
    Sys_InitCriticalSections();
    Sys_InitMainThread();
    Scr_InitStrings(SCRIPTINSTANCE_SERVER);
    g_folder = testfiles::WorkingFolder() + "\\bench_zone_load_" + std::to_string(GetCurrentProcessId());
    testfiles::RemoveTree(g_folder);
    testfiles::MakeFolders(g_folder);
    atexit(RemoveFolder);

    ffzone::Random rng(1234);
    std::vector<char> data;
    char name[64];
    for (int z = 0; z < LARGE_ZONE_COUNT; ++z)
    {
        ZwZone *zone = ZW_CreateZone();
        int small = z == ZONE_RAWFILES ? SMALL_RAWFILES : SCRIPT_RAWFILES;
        uint64_t total = 0;
        for (int i = 0; i < small; ++i)
        {
            FillText(&data, 256 + rng.Below(3840), rng);
            snprintf(name, sizeof(name), "maps/bench/script_%05d.gsc", i);
            ZW_AddRawFile(zone, name, data.data(), (uint32_t)data.size());
            total += data.size();
        }
        for (int i = 0; z == ZONE_RAWFILES && total < LARGE_ZONE_BYTES; ++i)
        {
            FillText(&data, (64u << 10) + rng.Below(960u << 10), rng);
            snprintf(name, sizeof(name), "video/bench/data_%04d.bin", i);
            ZW_AddRawFile(zone, name, data.data(), (uint32_t)data.size());
            total += data.size();
        }
        g_largePath[z] = g_folder + (z == ZONE_RAWFILES ? "\\rawfiles.ff" : "\\scripts.ff");
        g_largeInflated[z] = WriteZone(zone, g_largePath[z]);
        ZW_DestroyZone(zone);
    }

    // The small zone: every small layout once.
    g_smallPath = g_folder + "\\small.ff";
    std::string small = ffzone::SampleStream();
    g_smallInflated = small.size();
    if (!ffzone::WriteFile(g_smallPath, ffzone::ZoneFile(small)))
        abort();
}

// Opens and loads one zone; false (with the message) when it is refused.
// The program opens zones unbuffered; buffered, the reads come from the
// system's file cache and the load is bound by inflate and the walkers alone.
bool LoadZone(const std::string &path, bool unbuffered, std::string *error)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OVERLAPPED | (unbuffered ? FILE_FLAG_NO_BUFFERING : 0), nullptr);
    LARGE_INTEGER size;
    size.QuadPart = 0;
    GetFileSizeEx(file, &size);
    memset(&g_zone, 0, sizeof(g_zone));
    DB_SetLoaderHooks(&g_benchHooks);
    DB_PrepareXFileReader(file, (uint64_t)size.QuadPart, "benchzone", &g_zone, 0, true);
    bool loaded = false;
    ComRestartPoint restartPoint;
    if (Com_SetRestartPoint(restartPoint) == 0)
    {
        DB_LoadXFile();
        loaded = true;
    }
    else
    {
        *error = Com_GetErrorMessage();
        com_errorEntered = 0;
        DB_CloseXFile();
    }
    DB_SetLoaderHooks(nullptr);
    return loaded;
}

void ReleaseZoneStrings()
{
    Scr_ReleaseStringsOfUser(SCRIPTINSTANCE_SERVER, SCR_STRING_USER_ZONE);
}

// ---- Benchmarks ----

void BM_LoadXFile(benchmark::State &state)
{
    EnsureZones();
    int zone = (int)state.range(0);
    std::string error;
    for (auto _ : state)
    {
        if (!LoadZone(g_largePath[zone], state.range(1) != 0, &error))
        {
            state.SkipWithError(error.c_str());
            break;
        }
        state.PauseTiming();
        ReleaseZoneStrings();
        state.ResumeTiming();
    }
    state.SetBytesProcessed((int64_t)(g_largeInflated[zone] * state.iterations()));
    state.counters["inflated_MB"] = (double)g_largeInflated[zone] / 1e6;
}

// The peer: the same file, read 256 KB at a time with plain synchronous reads
// and inflated in one loop into the same memory the loader fills.
void BM_PlainInflate(benchmark::State &state)
{
    EnsureZones();
    int zone = (int)state.range(0);
    EnsureArena(g_largeInflated[zone] + 4096);
    char *input = (char *)VirtualAlloc(nullptr, READ_SIZE, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    for (auto _ : state)
    {
        HANDLE file = CreateFileA(g_largePath[zone].c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  state.range(1) ? FILE_FLAG_NO_BUFFERING : 0, nullptr);
        z_stream stream;
        memset(&stream, 0, sizeof(stream));
        inflateInit2(&stream, 15);
        stream.next_out = (Bytef *)g_arena;
        stream.avail_out = (uInt)g_arenaSize;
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
        uint64_t out = stream.total_out;
        inflateEnd(&stream);
        CloseHandle(file);
        if (result != Z_STREAM_END || out != g_largeInflated[zone])
        {
            state.SkipWithError("plain inflate did not end with the stream");
            break;
        }
    }
    VirtualFree(input, 0, MEM_RELEASE);
    state.SetBytesProcessed((int64_t)(g_largeInflated[zone] * state.iterations()));
}

// Start-up latency: from opening the small zone's file to the end of
// DB_LoadXFile.
void BM_SmallZoneLoad(benchmark::State &state)
{
    EnsureZones();
    std::string error;
    for (auto _ : state)
    {
        LARGE_INTEGER start, end, frequency;
        QueryPerformanceCounter(&start);
        bool loaded = LoadZone(g_smallPath, true, &error);
        QueryPerformanceCounter(&end);
        if (!loaded)
        {
            state.SkipWithError(error.c_str());
            break;
        }
        QueryPerformanceFrequency(&frequency);
        state.SetIterationTime((double)(end.QuadPart - start.QuadPart) / (double)frequency.QuadPart);
        ReleaseZoneStrings();
    }
    state.SetBytesProcessed((int64_t)(g_smallInflated * state.iterations()));
}
} // namespace

// Arguments: the zone (0 "rawfiles", 1 "scripts"); 1 when the file is opened
// unbuffered (as the program opens zones), 0 buffered (reads from the file
// cache: inflate and the walkers alone set the pace).
void LargeZoneArgs(benchmark::internal::Benchmark *bench)
{
    bench->ArgNames({"zone", "unbuffered"});
    bench->Args({ZONE_RAWFILES, 0})->Args({ZONE_RAWFILES, 1})->Args({ZONE_SCRIPTS, 0});
    bench->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
}
BENCHMARK(BM_LoadXFile)->Apply(LargeZoneArgs);
BENCHMARK(BM_PlainInflate)->Apply(LargeZoneArgs);
BENCHMARK(BM_SmallZoneLoad)->Unit(benchmark::kMicrosecond)->UseManualTime();
