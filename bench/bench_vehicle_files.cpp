// Vehicle files: a jeep's text parsed through the 134-row field table
// against a plain split of the same text into its pairs (aim: at least 0.3x
// the split's speed); and, for scale, the whole load into the level's table
// (the file read, the sound aliases and the config string).
#include <benchmark/benchmark.h>

#include <string>

#include "bench/bench_info_split.h"
#include "bench/fuzz/fuzz_file_system.h"
#include "core/core.h"
#include "gameshared/gameshared.h"
#include "script/script.h"
#include "server/server.h"
#include "tests/support/test_files.h"
#include "tests/support/vehicle_file_damage.h"
#include "vehicles/vehicles.h"

namespace
{
const double kParseAim = 0.3;

bool StartFiles()
{
    static int started;
    if (started)
        return started > 0;
    started = -1;
    fuzzfs::StartQuietFileReader("bench_vehicle_files", {"vehicles"});
    Com_InitHunkMemoryOfSize(4 << 20);
    Scr_InitStrings(SCRIPTINSTANCE_SERVER);
    if (!testfiles::WriteWholeFile(fuzzfs::Root() + "\\base\\main_shared\\vehicles\\" + vehicledamage::kName,
                                   vehicledamage::JeepFile()))
        return false;
    started = 1;
    return true;
}

// The file's text through the vehicle field table into a record, as the
// loader parses it once the text is read.
void BM_VehicleFileParsed(benchmark::State &state)
{
    if (!StartFiles())
    {
        state.SkipWithError("the vehicle file could not be written");
        return;
    }
    const std::string text = vehicledamage::JeepFile().substr(vehicledamage::kHeaderLength);
    static VehicleInfo info;
    for (auto _ : state)
    {
        info = VehicleInfo{};
        benchmark::DoNotOptimize(Info_ParseFieldTable(&info, veh_vehicleFields, VEH_FIELD_COUNT, text.c_str(),
                                                      VEH_FIELD_TYPE_LIMIT, BG_ParseVehicleField, nullptr));
    }
    if (info.maxSpeed != 528.0f || info.nitrous.maxSpeed != 528.0f)
        state.SkipWithError("the jeep did not parse as written");
}
BENCHMARK(BM_VehicleFileParsed)->Unit(benchmark::kMicrosecond);

// The whole load: the file read through the file system, parsed, its sounds
// registered and its config string set.
void BM_VehicleFileLoaded(benchmark::State &state)
{
    if (!StartFiles())
    {
        state.SkipWithError("the vehicle file could not be written");
        return;
    }
    SV_ResetConfigstrings();
    for (auto _ : state)
    {
        VEH_InitForLevel(false);
        benchmark::DoNotOptimize(VEH_LoadVehicleInfo(vehicledamage::kName));
    }
    if (veh_infoTable.count != 1 || veh_infoTable.infos[0].maxSpeed != 528.0f)
        state.SkipWithError("the jeep did not load as written");
}
BENCHMARK(BM_VehicleFileLoaded)->Unit(benchmark::kMicrosecond);

// The same file's text split into its pairs, nothing more.
void BM_VehicleFileSplitAlone(benchmark::State &state)
{
    if (!StartFiles())
    {
        state.SkipWithError("the vehicle file could not be written");
        return;
    }
    const std::string text = vehicledamage::JeepFile().substr(vehicledamage::kHeaderLength);
    for (auto _ : state)
        benchmark::DoNotOptimize(benchinfo::SplitPairs(text.c_str()));
    state.counters["aim"] = kParseAim;
}
BENCHMARK(BM_VehicleFileSplitAlone)->Unit(benchmark::kMicrosecond);
}   // namespace
