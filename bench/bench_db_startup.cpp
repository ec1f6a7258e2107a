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

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "bench/bench_database.h"
#include "bench/bench_input.h"
#include "core/core.h"
#include "database/db_local.h"
#include "renderer/renderer.h"
#include "script/script.h"

namespace
{
const char *const kZones[] = {"code_post_gfx", "ui", "localized_common", "common", "patch"};

std::string ZoneFile(const char *zone)
{
    return BenchGameFolder() + "/zone/english/" + zone + ".ff";
}

void StartDatabase()
{
    BenchInitDatabaseServices(64 * 1024 * 1024);
    BenchSpawnDatabase(BenchGameFolder().c_str());
}

std::once_flag g_started;

void BM_ThreadHandOff_FiveTinyCommonZones(benchmark::State &state)
{
    std::call_once(g_started, StartDatabase);
    for (auto _ : state)
    {
        BenchLoadCommonZones();
        DB_WaitForLoader();   // ends with the hand-off
        state.PauseTiming();
        if (DB_GetLoadedZoneCount() != 5)
            state.SkipWithError("the common zones did not load");
        DB_UnloadAllZones();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ThreadHandOff_FiveTinyCommonZones)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor: the same files read and inflated in one piece, each into a
// buffer of its inflated size (found before the timing) and checked to have
// inflated to the end of its stream with that size.
void BM_ReadAndInflateCommonZoneFiles(benchmark::State &state)
{
    std::vector<std::string> paths;
    std::vector<uint64_t> inflated;
    uint64_t largest = 0;
    for (const char *zone : kZones)
    {
        paths.push_back(ZoneFile(zone));
        std::string file = BenchReadInput(paths.back());
        int64_t bytes = BenchInflatedZoneBytes((const unsigned char *)file.data(), file.size());
        if (bytes < 0)
        {
            state.SkipWithError(("the zone file does not inflate: " + paths.back()).c_str());
            return;
        }
        inflated.push_back((uint64_t)bytes);
        largest = std::max(largest, (uint64_t)bytes);
    }
    std::vector<unsigned char> out((size_t)largest + 1);
    for (auto _ : state)
    {
        for (size_t z = 0; z < paths.size(); ++z)
        {
            HANDLE file =
                CreateFileA(paths[z].c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
            if (file == INVALID_HANDLE_VALUE)
            {
                state.SkipWithError("missing zone file");
                return;
            }
            std::vector<unsigned char> in(GetFileSize(file, nullptr));
            DWORD got = 0;
            BOOL read = ReadFile(file, in.data(), (DWORD)in.size(), &got, nullptr);
            CloseHandle(file);
            uint64_t total = 0;
            int result = BenchInflateZoneFile(in.data(), got, out.data(), out.size(), &total);
            if (!read || got != in.size() || result != Z_STREAM_END || total != inflated[z])
            {
                state.SkipWithError(("the zone file did not inflate to its stream: " + paths[z]).c_str());
                return;
            }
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
        BenchLoadCommonZones();
        DB_WaitForLoader();
        ours.Stop();
        bool loaded = DB_GetLoadedZoneCount() == 5;
        DB_UnloadAllZones();
        BenchMemoryWatch peer;
        peer.Start();
        std::vector<std::vector<unsigned char>> kept;
        bool inflatedWhole = true;
        for (const char *zone : kZones)
        {
            // Each file inflates into a buffer of its inflated size, checked
            // to reach the end of its stream.
            std::string in = BenchReadInput(ZoneFile(zone));
            int64_t bytes = BenchInflatedZoneBytes((const unsigned char *)in.data(), in.size());
            kept.emplace_back((size_t)std::max<int64_t>(bytes, 0) + 1);
            uint64_t total = 0;
            int result = BenchInflateZoneFile((const unsigned char *)in.data(), in.size(), kept.back().data(),
                                              kept.back().size(), &total);
            inflatedWhole = inflatedWhole && bytes >= 0 && result == Z_STREAM_END && total == (uint64_t)bytes;
            kept.back().resize((size_t)total);
        }
        peer.Stop();
        if (!loaded)
            state.SkipWithError("the common zones did not load");
        else if (!inflatedWhole)
            state.SkipWithError("a common zone file did not inflate to its stream");
        state.counters["peak_MB"] = ours.PeakMB();
        state.counters["settled_MB"] = ours.EndMB();
        state.counters["peer_peak_MB"] = peer.PeakMB();
        state.counters["peer_settled_MB"] = peer.EndMB();
    }
}
BENCHMARK(BM_CommonZonesMemory)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
