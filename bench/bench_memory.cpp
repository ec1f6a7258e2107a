// Memory figures, printed as counters of one case each (a single iteration;
// the time is meaningless):
//   BM_AssetAndZoneBytes: an asset entry (the entry-pool slot; the record's
//     pool copy is the type's record size on top) and the hash share of each
//     entry slot; a loaded zone beyond its blocks (its zone record and its
//     name slot).
//   BM_ScriptBytes: a script variable and an object field (both one entry of
//     the instance's variable array; a field's name is an interned string
//     that names share), and an interned string of typical identifier
//     lengths (its memory-tree block, measured over 20,000 names, plus its
//     hash entry and hash word).
//   BM_PeakOfCommonZones: the process's peak working set and peak committed
//     memory (GetProcessMemoryInfo) once the default game folder's five common
//     zones are loaded through the database, with the 64 MB physical-memory
//     pool the start-up reserves.
// The level zone's peak is printed by bench_level_zone.
#include <benchmark/benchmark.h>

#include <windows.h>
#include <psapi.h>

#include <stdio.h>

#include <string>

#include "bench/bench_database.h"
#include "core/core.h"
#include "database/db_local.h"
#include "renderer/renderer.h"
#include "script/scr_local.h"

namespace
{
void BM_AssetAndZoneBytes(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(state.iterations());
    state.counters["asset_entry_bytes"] = (double)sizeof(XAssetEntry);
    state.counters["hash_bytes_per_entry_slot"] =
        (double)sizeof(uint16_t) * ASSET_HASH_SIZE / (double)XASSET_ENTRY_POOL_SIZE;
    state.counters["zone_bytes_beyond_blocks"] = (double)(sizeof(XZone) + sizeof(XZoneName));
}
BENCHMARK(BM_AssetAndZoneBytes)->Iterations(1);

void BM_ScriptBytes(benchmark::State &state)
{
    const int inst = SCRIPTINSTANCE_CLIENT;
    Sys_InitCriticalSections();
    Sys_InitMainThread();
    Scr_InitStrings(inst);
    double blockBytes = 0;
    const int names = 20000;
    for (auto _ : state)
    {
        // Identifiers of the usual lengths: "j_", a word of 3 to 12 letters
        // and a number.
        static const char *const words[] = {"hip", "knee", "spine", "shoulder", "origin", "weapon",
                                            "clavicle", "elbow", "targetname", "script_flag"};
        for (int i = 0; i < names; ++i)
        {
            std::string name = std::string("j_") + words[i % 10] + "_" + std::to_string(i);
            blockBytes += (double)(MT_NODE_SIZE << MT_GetSize((int)name.size() + 1 + 4, inst));
        }
    }
    state.counters["variable_bytes"] = (double)sizeof(ScrVariable);
    state.counters["object_field_bytes"] = (double)sizeof(ScrVariable);
    state.counters["string_block_bytes"] = blockBytes / names;
    state.counters["string_bytes_with_hash"] =
        blockBytes / names + (double)sizeof(ScrStringHashEntry) + (double)sizeof(uint32_t);
}
BENCHMARK(BM_ScriptBytes)->Iterations(1);

void BM_PeakOfCommonZones(benchmark::State &state)
{
    BenchInitDatabaseServices(64 * 1024 * 1024);
    BenchSpawnDatabase(VRN_GAME_DIR);
    for (auto _ : state)
    {
        BenchLoadCommonZones();
        DB_WaitForLoader();
        if (DB_GetLoadedZoneCount() != 5)
            state.SkipWithError("the common zones did not load");
    }
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof(counters);
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters)))
        state.SkipWithError("no process memory figures");
    state.counters["peak_working_set_MB"] = (double)counters.PeakWorkingSetSize / 1e6;
    state.counters["peak_committed_MB"] = (double)counters.PeakPagefileUsage / 1e6;
}
BENCHMARK(BM_PeakOfCommonZones)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace
