// Start-up zones: the time from the renderer start's request of the default
// game folder's common zones to the first hand-off (DB_SyncLoadedAssets) on
// the main thread, against reading and inflating the same files with plain
// zlib in the same run. The five zones hold a few kilobytes in all, so this
// times the hand-off between the main and the database threads (the request,
// the loader's wake-up, the sync), not loading: bench_zone_load's level zone
// times a load of a level's size.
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

void BM_ThreadHandOff_FiveTinyCommonZones(benchmark::State &state)
{
    static std::once_flag once;
    std::call_once(once, StartDatabase);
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
} // namespace
