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

// A node of the loop: a square of 1024 units round the origin, 32 up,
// alternately 10 and 20 mph.
bool SpawnLoopNode(int i)
{
    static const float corners[kNodes][2] = {{-512, -512}, {0, -512}, {512, -512}, {512, 0},
                                             {512, 512},   {0, 512},  {-512, 512}, {-512, 0}};
    std::string text = "{\n\"classname\" \"info_vehicle_node\"\n";
    text += "\"targetname\" \"loop_" + std::to_string(i) + "\"\n";
    text += "\"target\" \"loop_" + std::to_string((i + 1) % kNodes) + "\"\n";
    text += "\"origin\" \"" + std::to_string((int)corners[i][0]) + " " + std::to_string((int)corners[i][1]) + " 32\"\n";
    text += std::string("\"speed\" \"") + (i % 2 ? "20" : "10") + "\"\n\"lookahead\" \"0.5\"\n}\n";
    static SpawnVars vars;
    G_SetEntityTokenPosition(text.c_str());
    const bool parsed = G_ParseSpawnVars(&vars);
    G_SetEntityTokenPosition(nullptr);
    if (!parsed)
        return false;
    SP_info_vehicle_node(&vars, false);
    return true;
}

void PlaceVehicle(int i)
{
    GameEntity *ent = &g_entities[kFirstEntity + i];
    Vehicle *veh = &g_vehicles[i];
    ent->inUse = 1;
    ent->health = 100;
    ent->handler = VEH_HANDLER_THINK;
    ent->s.eType = ET_VEHICLE;
    ent->contents = VEH_CONTENTS;
    ent->clipmask = VEH_CLIPMASK;
    ent->mins = Vec3{-53, -53, 0};
    ent->maxs = Vec3{53, 53, 106};
    ent->vehicle = veh;
    VEH_ResetPathPos(&veh->pathPos);
    veh->entNum = ent->s.number;
    veh->infoIndex = 0;
    veh->flags = VEH_FLAG_FOLLOW_PATH;
    veh->waitNode = -1;
    veh->turretTargetEnt = VEH_ENTNUM_NONE;
    // Spread along the loop: eight to a node, each a little further on.
    VEH_InitPathPos(&veh->pathPos, i % kNodes);
    for (int s = 0; s < i / kNodes * 4; ++s)
        VEH_StepPathPos(&veh->pathPos, veh->waitNode);
    veh->origin = ent->currentOrigin = veh->pathPos.position;
    veh->angles = ent->currentAngles = veh->pathPos.angles;
    SV_LinkEntity(ent);
}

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
        if (!SpawnLoopNode(i))
        {
            Com_DisarmRestartPoint(&point);
            return false;
        }
    }
    VEH_LinkPathNodes();
    for (int i = 0; i < kVehicles; ++i)
        PlaceVehicle(i);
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
    VEH_ResetMotionCalls();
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
