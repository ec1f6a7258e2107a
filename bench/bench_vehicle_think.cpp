// Vehicle thinks: 64 vehicles on a loop of eight path nodes over a concrete
// floor, each thinking once a frame (path following, network state,
// blocking, pushing, triggers, turret sound), against the 50 ms server frame
// (aim: at most 0.01 of it). They fly the path: the benchmark loads no
// models, and ground vehicles take their wheels from their model's bones
// (bench_vehicle_ground.cpp races ground vehicles).
#include <benchmark/benchmark.h>

#include <math.h>
#include <stdio.h>

#include <chrono>
#include <string>
#include <vector>

#include "bench/bench_ai_world.h"
#include "bench/bench_game_level.h"
#include "bench/bench_stats.h"
#include "bench/bench_vehicle_loop.h"
#include "core/core.h"
#include "game/g_local.h"
#include "game/spawn/g_spawn.h"
#include "script/script.h"
#include "server/server.h"
#include "vehicles/vehicles.h"

namespace
{
const int kVehicles = VEH_MAX_VEHICLES;
const int kFirstEntity = 100;
const int kNodes = 8;
const int kFrames = 200;
const double kFrameSeconds = 0.050;
const double kFrameAim = 0.01;

struct ThinkLevel
{
    int started;
    std::vector<uint8_t> map;
};

ThinkLevel &Level()
{
    static ThinkLevel level_;
    return level_;
}

// The loop: a square of 1024 units round the origin, 32 up, alternately 10
// and 20 mph.
const float kCorners[kNodes][2] = {{-512, -512}, {0, -512}, {512, -512}, {512, 0},
                                   {512, 512},   {0, 512},  {-512, 512}, {-512, 0}};

bool StartThinkLevel()
{
    ThinkLevel &w = Level();
    if (w.started)
        return w.started > 0;
    w.started = -1;
    benchgame::StartCoreWithScriptStrings();
    benchgame::StartServerScriptObjects();
    w.map = benchgame::ConcreteFloorMap();
    ComRestartPoint point;
    if (Com_SetRestartPoint(point) != 0)
    {
        fprintf(stderr, "the vehicle level did not load: %s\n", Com_GetErrorMessage());
        return false;
    }
    benchgame::StartActorWorld("vehicle_think", w.map);
    VEH_ClearVehicles();
    veh_infoTable.count = 1;
    veh_infoTable.infos[0] = VehicleInfo{};
    I_strncpyz(veh_infoTable.infos[0].name, "bench_jeep", sizeof(veh_infoTable.infos[0].name));
    veh_infoTable.infos[0].type = VEH_HELICOPTER;
    for (int i = 0; i < kNodes; ++i)
    {
        if (!benchveh::SpawnLoopNode("loop", kCorners, kNodes, i, "10", "20"))
        {
            Com_DisarmRestartPoint(&point);
            return false;
        }
    }
    VEH_LinkPathNodes();
    // Spread along the loop: eight to a node, each a little further on.
    for (int i = 0; i < kVehicles; ++i)
        benchveh::PlaceOnLoop(kFirstEntity, i, kNodes, 4, 53);
    level.num_entities = kFirstEntity + kVehicles;
    Com_DisarmRestartPoint(&point);
    w.started = 1;
    return true;
}

// One server frame of the vehicles: each thinks, following its path.
void RunFrame()
{
    level.time += VEH_THINK_INTERVAL;
    for (int i = 0; i < kVehicles; ++i)
        VEH_Think(&g_entities[kFirstEntity + i]);
}

void BM_VehicleThinkFrames(benchmark::State &state)
{
    if (!StartThinkLevel())
    {
        state.SkipWithError("the vehicle level did not load");
        return;
    }
    const Vec3 before = g_vehicles[0].origin;
    for (int f = 0; f < 10; ++f)
        RunFrame();
    const Vec3 after = g_vehicles[0].origin;
    if (g_vehicleNodes[0].next != 1 || (before.x == after.x && before.y == after.y) ||
        g_entities[kFirstEntity].s.lerp.pos.trBase[0] != truncf(after.x))
    {
        state.SkipWithError("the vehicles did not move along the loop");
        return;
    }
    std::vector<double> ratios;
    for (auto _ : state)
    {
        const auto t = std::chrono::steady_clock::now();
        for (int f = 0; f < kFrames; ++f)
            RunFrame();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
        ratios.push_back(seconds / kFrames / kFrameSeconds);
    }
    const double median = BenchMedian(ratios);
    state.counters["frame/50ms"] = median;
    BenchLabelAim(state, "frame share", median, kFrameAim, true, 2);
    state.SetItemsProcessed(state.iterations() * kFrames * kVehicles);
}
BENCHMARK(BM_VehicleThinkFrames)->Unit(benchmark::kMillisecond)->Iterations(5);
}   // namespace
