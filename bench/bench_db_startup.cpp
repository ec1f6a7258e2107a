// Start-up zones: the time from the renderer start's request of the default
// game folder's common zones to the first hand-off (DB_SyncLoadedAssets) on
// the main thread, against reading and inflating the same files with plain
// zlib in the same run. The five zones hold a few kilobytes in all, so this
// times the hand-off between the main and the database threads (the request,
// the loader's wake-up, the sync), not loading: bench_zone_load's level zone
// times a load of a level's size. The memory case gives, for both sides, the
// working set the five zones first touched while loading and at the end.
#include <benchmark/benchmark.h>

#include <windows.h>
#include <zlib.h>

#include <mutex>
#include <string>
#include <vector>

#include "bench/bench_database.h"
#include "core/core.h"
#include "database/db_local.h"
#include "renderer/renderer.h"
#include "script/script.h"

namespace
{
const char *const kZones[] = {"code_post_gfx", "ui", "localized_common", "common", "patch"};

std::string ZoneFile(const char *zone)
{
    return std::string(VRN_GAME_DIR) + "/zone/english/" + zone + ".ff";
}

void StartDatabase()
{
    BenchInitDatabaseServices(64 * 1024 * 1024);
    BenchSpawnDatabase(VRN_GAME_DIR);
}

std::once_flag g_started;

void BM_ThreadHandOff_FiveTinyCommonZones(benchmark::State &state)
{
    std::call_once(g_started, StartDatabase);
    for (auto _ : state)
    {
        R_LoadCommonFastFiles();
        DB_WaitForLoader();   // ends with the hand-off
        state.PauseTiming();
        if (DB_GetLoadedZoneCount() != 5)
            state.SkipWithError("the common zones did not load");
        DB_UnloadAllZones();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ThreadHandOff_FiveTinyCommonZones)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor: the same files read and inflated in one piece.
void BM_ReadAndInflateCommonZoneFiles(benchmark::State &state)
{
    std::vector<unsigned char> out(1 << 20);
    for (auto _ : state)
    {
        for (const char *zone : kZones)
        {
            HANDLE file = CreateFileA(ZoneFile(zone).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      0, nullptr);
            if (file == INVALID_HANDLE_VALUE)
            {
                state.SkipWithError("missing zone file");
                return;
            }
            std::vector<unsigned char> in(GetFileSize(file, nullptr));
            DWORD got = 0;
            ReadFile(file, in.data(), (DWORD)in.size(), &got, nullptr);
            CloseHandle(file);
            BenchInflateZoneFile(in.data(), got, out.data(), out.size(), nullptr);
            benchmark::DoNotOptimize(out.data());
        }
    }
}
BENCHMARK(BM_ReadAndInflateCommonZoneFiles)->Unit(benchmark::kMillisecond)->UseRealTime();
// Memory: the working set the five zones first touch, at its peak and once
// they are loaded (the pool's pages given back first), against the same files
// read and inflated into fresh buffers that are kept.
void BM_CommonZonesMemory(benchmark::State &state)
{
    std::call_once(g_started, StartDatabase);
    for (auto _ : state)
    {
        BenchDropPoolPages();
        BenchMemoryWatch ours;
        ours.Start();
        R_LoadCommonFastFiles();
        DB_WaitForLoader();
        ours.Stop();
        bool loaded = DB_GetLoadedZoneCount() == 5;
        DB_UnloadAllZones();
        BenchMemoryWatch peer;
        peer.Start();
        std::vector<std::vector<unsigned char>> kept;
        for (const char *zone : kZones)
        {
            HANDLE file = CreateFileA(ZoneFile(zone).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      0, nullptr);
            if (file == INVALID_HANDLE_VALUE)
                continue;
            std::vector<unsigned char> in(GetFileSize(file, nullptr));
            DWORD got = 0;
            ReadFile(file, in.data(), (DWORD)in.size(), &got, nullptr);
            CloseHandle(file);
            kept.emplace_back(1 << 20);
            uint64_t total = 0;
            BenchInflateZoneFile(in.data(), got, kept.back().data(), kept.back().size(), &total);
            kept.back().resize((size_t)total);
            kept.back().shrink_to_fit();
        }
        peer.Stop();
        if (!loaded)
            state.SkipWithError("the common zones did not load");
        state.counters["peak_MB"] = ours.PeakMB();
        state.counters["settled_MB"] = ours.EndMB();
        state.counters["peer_peak_MB"] = peer.PeakMB();
        state.counters["peer_settled_MB"] = peer.EndMB();
    }
}
BENCHMARK(BM_CommonZonesMemory)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
