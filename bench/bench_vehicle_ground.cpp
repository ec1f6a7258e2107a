// Ground vehicles on the test level: 64 jeeps follow a loop of path nodes
// over the level's floor, ramp, stairs and terrain slope, each think stepping
// its path, setting its wheels and body on the ground, writing its network
// state, checking for driven vehicles, pushing what it touches and turning
// its wheels. Against the 50 ms server frame (aim: at most 0.05 of it), and
// against the world queries of the same thinks replayed alone: the geometry
// gathers and wheel traces recorded during a run, called again in the same
// order with their results checked (aim: at most 1.5x).
#include <benchmark/benchmark.h>

#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <x86intrin.h>

#include <chrono>

#include <string>
#include <vector>

#include "animation/xmodel_local.h"
#include "bench/bench_game_level.h"
#include "bench/bench_sampler.h"
#include "bench/bench_stats.h"
#include "bench/bench_vehicle_loop.h"
#include "bench/fuzz/fuzz_test_level.h"
#include "core/core.h"
#include "game/g_local.h"
#include "game/spawn/g_spawn.h"
#include "gameshared/gameshared.h"
#include "script/script.h"
#include "server/server.h"
#include "tests/support/test_random.h"
#include "vehicles/veh_ground_local.h"

namespace
{
const int kVehicles = VEH_MAX_VEHICLES;
const int kFirstEntity = 100;
const int kWarmFrames = 40;
const int kFrames = 100;
const int kRounds = 5;
const double kFrameSeconds = 0.050;
const double kFrameAim = 0.05;
const double kReplayAim = 1.5;

// The loop: from the terrain slope's corner north, east along y 0 over the
// ramp, south and back west along the south strip over the stairs and the
// foot of the slope.
const float kLoop[][2] = {{-440, -440}, {-440, 0}, {0, 0}, {300, 0}, {300, -440}, {0, -440}, {-250, -440}};
const int kNodes = (int)(sizeof(kLoop) / sizeof(kLoop[0]));

// The jeep's wheel bones (data/models: front and back 40, sides 30, 14 up);
// the benchmark loads no models, so its conform takes these offsets as the
// bones would give them.
const Vec3 kJeepWheels[4] = {{40, 30, 14}, {40, -30, 14}, {-40, 30, 14}, {-40, -30, 14}};

struct WheelTraces
{
    int vehicle;
    Vec3 mins, maxs;
    int mask;
    Vec3 starts[4], ends[4];
    float fractions[4];
};

struct GroundLevel
{
    int started;
    std::string bsp;
    Vehicle start[kVehicles];    // the records as every timed run begins
    Vehicle replay[kVehicles];   // the replay's own gatherers and caches
    std::vector<WheelTraces> recorded;
    bool recording;
};

GroundLevel &Level()
{
    static GroundLevel *level_ = new GroundLevel();
    return *level_;
}

void RecordWheelTraces(const Vehicle *veh, const Vec3 &mins, const Vec3 &maxs, int mask, const Vec3 *starts,
                       const Vec3 *ends, const TraceResult *results, int wheelCount)
{
    GroundLevel &w = Level();
    if (!w.recording)
        return;
    WheelTraces rec;
    rec.vehicle = (int)(veh - g_vehicles);
    rec.mins = mins;
    rec.maxs = maxs;
    rec.mask = mask;
    for (int i = 0; i < wheelCount && i < 4; ++i)
    {
        rec.starts[i] = starts[i];
        rec.ends[i] = ends[i];
        rec.fractions[i] = results[i].fraction;
    }
    w.recorded.push_back(rec);
}

// One think of each vehicle as the vehicle think runs the ground motion.
void RunFrame()
{
    level.time += VEH_THINK_INTERVAL;
    for (int i = 0; i < kVehicles; ++i)
    {
        GameEntity *ent = &g_entities[kFirstEntity + i];
        Vehicle *veh = ent->vehicle;
        VEH_SaveMoveState(ent);
        VEH_FollowPath(ent);
        VEH_ConformWheels(ent, veh, true, kJeepWheels, 4);
        VEH_SetEntityState(ent, veh->origin, veh->angles, veh->velocity);
        VEH_CheckBlockingVehicles(ent);
        VEH_PushEntities(ent);
        VEH_UpdateSteering(ent);
    }
}

// The pieces of RunFrame's think, in its order.
enum ThinkPart
{
    PART_SAVE,
    PART_PATH,
    PART_CONFORM,
    PART_STATE,
    PART_BLOCKING,
    PART_PUSH,
    PART_STEERING,
    PART_COUNT,
};
const char *const kPartNames[PART_COUNT] = {"ns_save", "ns_path", "ns_conform", "ns_state_link",
                                             "ns_blocking", "ns_push", "ns_steering"};

// RunFrame with each piece's processor cycles added to its counter.
void RunFrameByParts(uint64_t *cycles)
{
    level.time += VEH_THINK_INTERVAL;
    for (int i = 0; i < kVehicles; ++i)
    {
        GameEntity *ent = &g_entities[kFirstEntity + i];
        Vehicle *veh = ent->vehicle;
        uint64_t t[PART_COUNT + 1];
        t[0] = __rdtsc();
        VEH_SaveMoveState(ent);
        t[1] = __rdtsc();
        VEH_FollowPath(ent);
        t[2] = __rdtsc();
        VEH_ConformWheels(ent, veh, true, kJeepWheels, 4);
        t[3] = __rdtsc();
        VEH_SetEntityState(ent, veh->origin, veh->angles, veh->velocity);
        t[4] = __rdtsc();
        VEH_CheckBlockingVehicles(ent);
        t[5] = __rdtsc();
        VEH_PushEntities(ent);
        t[6] = __rdtsc();
        VEH_UpdateSteering(ent);
        t[7] = __rdtsc();
        for (int p = 0; p < PART_COUNT; ++p)
            cycles[p] += t[p + 1] - t[p];
    }
}

void RestoreStart()
{
    GroundLevel &w = Level();
    memcpy(static_cast<void *>(g_vehicles), static_cast<const void *>(w.start), sizeof(w.start));
}

bool StartGroundLevel()
{
    GroundLevel &w = Level();
    if (w.started)
        return w.started > 0;
    w.started = -1;
    benchgame::StartCoreWithScriptStrings();
    benchgame::StartServerScriptObjects();
    XModel_SetFileHooks(fuzzlevel::ReadGameFile, servedfiles::Free);
    XModel_SetMaterialHook(fuzzlevel::AnyMaterial);
    if (!fuzzlevel::LoadTestLevelMap(&w.bsp))
        return false;
    ComRestartPoint point;
    if (Com_SetRestartPoint(point) != 0)
    {
        fprintf(stderr, "the vehicle level did not start: %s\n", Com_GetErrorMessage());
        return false;
    }
    CM_LinkWorld();
    benchgame::ResetEntityPool();
    G_RegisterDvars();
    BG_RegisterDvars();
    CM_SetTraceThreadSlot(0);
    VEH_ClearVehicles();
    veh_infoTable.count = 1;
    veh_infoTable.infos[0] = VehicleInfo{};
    I_strncpyz(veh_infoTable.infos[0].name, "bench_jeep", sizeof(veh_infoTable.infos[0].name));
    // Its path following leaves the terrain to the frame's own conform.
    veh_infoTable.infos[0].type = VEH_HELICOPTER;
    veh_infoTable.infos[0].suspensionTravel = 10.0f;
    veh_infoTable.infos[0].steerWheels = 1;
    for (int i = 0; i < kNodes; ++i)
    {
        if (!benchveh::SpawnLoopNode("ground", kLoop, kNodes, i, "12", "20"))
        {
            Com_DisarmRestartPoint(&point);
            return false;
        }
    }
    VEH_LinkPathNodes();
    // Spread along the loop, a few steps apart; the wheels start at their
    // bones' height.
    for (int i = 0; i < kVehicles; ++i)
    {
        Vehicle *veh = benchveh::PlaceOnLoop(kFirstEntity, i, kNodes, 6, 52)->vehicle;
        for (int wheel = 0; wheel < 4; ++wheel)
            veh->wheelHeight[wheel] = veh->origin.z + kJeepWheels[wheel].z;
    }
    level.num_entities = kFirstEntity + kVehicles;
    veh_groundHooks.wheelTraces = RecordWheelTraces;
    for (int f = 0; f < kWarmFrames; ++f)
        RunFrame();
    memcpy(static_cast<void *>(w.start), static_cast<const void *>(g_vehicles), sizeof(w.start));
    w.recording = true;
    for (int f = 0; f < kFrames; ++f)
        RunFrame();
    w.recording = false;
    Com_DisarmRestartPoint(&point);
    w.started = 1;
    return true;
}

// The vehicles went round: off their start, on the ground, over the ramp.
bool MovedOverTheLevel(const char **why)
{
    const GroundLevel &w = Level();
    float highest = -1e9f, lowest = 1e9f;
    int moved = 0;
    for (int i = 0; i < kVehicles; ++i)
    {
        const Vehicle &veh = g_vehicles[i];
        moved += Vec3DistanceSq(veh.origin, w.start[i].origin) > 1.0f;
        highest = fmaxf(highest, veh.origin.z);
        lowest = fminf(lowest, veh.origin.z);
    }
    *why = moved < kVehicles ? "a vehicle did not move" : highest <= 4.0f ? "no vehicle climbed" :
           lowest < -1.0f ? "a vehicle sank through the floor" : nullptr;
    return !*why;
}

int ReplayTraces()
{
    GroundLevel &w = Level();
    memcpy(static_cast<void *>(w.replay), static_cast<const void *>(w.start), sizeof(w.replay));
    int mismatches = 0;
    const float margin = VEH_TERRAIN_GATHER_MARGIN;
    for (const WheelTraces &rec : w.recorded)
    {
        Vehicle &veh = w.replay[rec.vehicle];
        veh.collision.geomVisitor.query_box(rec.mins, rec.maxs, rec.mask, Vec3{margin, margin, margin});
        for (int i = 0; i < 4; ++i)
        {
            TraceResult tr;
            VEH_TraceWheel(&veh, i, rec.starts[i], rec.ends[i], &tr);
            mismatches += tr.fraction != rec.fractions[i];
        }
    }
    return mismatches;
}

// A hash of what the frames leave: every vehicle's record up to its physics
// pointer and its wheel caches, its entity's state, place and bounds, its
// world link (clusters, sector, link box), the area sectors, and the traces
// the recording run took. Equal digests from two builds mean the same
// results to the bit.
uint32_t FramesDigest()
{
    using testrandom::DigestBytes;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
    const size_t recordBytes = offsetof(Vehicle, physVehicle);
    const size_t cacheBytes = offsetof(VehicleCollision, reserved);
#pragma GCC diagnostic pop
    uint32_t h = testrandom::kDigestStart;
    for (int i = 0; i < kVehicles; ++i)
    {
        const Vehicle &veh = g_vehicles[i];
        h = DigestBytes(h, &veh, recordBytes);
        h = DigestBytes(h, &veh.collision, cacheBytes);
        const GameEntity &ent = g_entities[kFirstEntity + i];
        h = DigestBytes(h, &ent.s, sizeof(ent.s));
        h = DigestBytes(h, &ent.currentOrigin, sizeof(Vec3));
        h = DigestBytes(h, &ent.currentAngles, sizeof(Vec3));
        h = DigestBytes(h, &ent.absmin, sizeof(Vec3));
        h = DigestBytes(h, &ent.absmax, sizeof(Vec3));
        h = DigestBytes(h, &ent.linked, sizeof(ent.linked));
        const SvEntity *link = SV_SvEntityForNum(kFirstEntity + i);
        h = DigestBytes(h, &link->sector, sizeof(link->sector));
        h = DigestBytes(h, &link->nextInSector, sizeof(link->nextInSector));
        h = DigestBytes(h, &link->linkContents, sizeof(link->linkContents));
        h = DigestBytes(h, &link->linkMins, sizeof(Vec3) * 2);
        h = DigestBytes(h, &link->numClusters, sizeof(link->numClusters));
        h = DigestBytes(h, link->clusters, sizeof(link->clusters[0]) * (size_t)link->numClusters);
        h = DigestBytes(h, &link->lastCluster, sizeof(link->lastCluster));
    }
    h = DigestBytes(h, CM_GetAreaWorld(), sizeof(AreaWorld));
    for (const WheelTraces &rec : Level().recorded)
        h = DigestBytes(h, &rec, sizeof(rec));
    return h;
}

void BM_GroundVehicleFrames(benchmark::State &state)
{
    if (!StartGroundLevel())
    {
        state.SkipWithError("the vehicle level did not load");
        return;
    }
    const char *why = nullptr;
    if (!MovedOverTheLevel(&why))
    {
        state.SkipWithError(why);
        return;
    }
    std::vector<double> shares, ratios;
    for (auto _ : state)
    {
        for (int round = 0; round < kRounds; ++round)
        {
            double runSeconds = 0.0, replaySeconds = 0.0;
            int mismatches = 0;
            BenchTimePairedRound(
                round,
                [&] {
                    RestoreStart();
                    for (int f = 0; f < kFrames; ++f)
                        RunFrame();
                },
                [&] { mismatches = ReplayTraces(); }, &runSeconds, &replaySeconds);
            if (mismatches)
            {
                state.SkipWithError("a replayed trace found what the run's did not");
                return;
            }
            shares.push_back(runSeconds / kFrames / kFrameSeconds);
            ratios.push_back(runSeconds / replaySeconds);
        }
    }
    const double share = BenchMedian(shares);
    const double ratio = BenchMedian(ratios);
    state.counters["digest"] = (double)FramesDigest();
    state.counters["frame/50ms"] = share;
    state.counters["vs_traces"] = ratio;
    state.counters["traces/frame"] = (double)Level().recorded.size() * 4 / kFrames;
    char label[160];
    snprintf(label, sizeof(label), "frame share vs %.2f: %s; traces replayed vs %.1f: %s", kFrameAim,
             share <= kFrameAim ? "aim met" : "NOT MET", kReplayAim, ratio <= kReplayAim ? "aim met" : "NOT MET");
    state.SetLabel(label);
    state.SetItemsProcessed(state.iterations() * kRounds * kFrames * kVehicles);
}
BENCHMARK(BM_GroundVehicleFrames)->Unit(benchmark::kMillisecond)->Iterations(3);

// Where a think's time goes: the same frames with each piece of the think
// timed apart (nanoseconds per vehicle and think), beside the replayed
// traces per vehicle and think. The clock reads themselves are taken off
// each piece.
void BM_GroundVehicleThinkParts(benchmark::State &state)
{
    if (!StartGroundLevel())
    {
        state.SkipWithError("the vehicle level did not load");
        return;
    }
    std::vector<double> parts[PART_COUNT], traces;
    for (auto _ : state)
    {
        for (int round = 0; round < kRounds; ++round)
        {
            uint64_t cycles[PART_COUNT] = {};
            RestoreStart();
            const auto start = std::chrono::steady_clock::now();
            const uint64_t startCycles = __rdtsc();
            for (int f = 0; f < kFrames; ++f)
                RunFrameByParts(cycles);
            const uint64_t passCycles = __rdtsc() - startCycles;
            const double passSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            uint64_t emptyCycles = 0;
            for (int n = 0; n < kFrames * kVehicles; ++n)
            {
                const uint64_t a = __rdtsc();
                emptyCycles += __rdtsc() - a;
            }
            const double nsPerCycle = passSeconds * 1e9 / (double)passCycles;
            const double thinks = (double)kFrames * kVehicles;
            for (int p = 0; p < PART_COUNT; ++p)
                parts[p].push_back(((double)cycles[p] - (double)emptyCycles) * nsPerCycle / thinks);
            double replaySeconds = 0.0, unused = 0.0;
            int mismatches = 0;
            BenchTimePairedRound(0, [&] { mismatches = ReplayTraces(); }, [] {}, &replaySeconds, &unused);
            if (mismatches)
            {
                state.SkipWithError("a replayed trace found what the run's did not");
                return;
            }
            traces.push_back(replaySeconds * 1e9 / thinks);
        }
    }
    for (int p = 0; p < PART_COUNT; ++p)
        state.counters[kPartNames[p]] = BenchMedian(parts[p]);
    state.counters["ns_traces_alone"] = BenchMedian(traces);
}
BENCHMARK(BM_GroundVehicleThinkParts)->Unit(benchmark::kMillisecond)->Iterations(3);
}   // namespace
