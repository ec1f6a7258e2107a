// Helicopters in scripted flight over a concrete floor.
//
// BM_HelicopterFlightFrames: 64 helicopters (the model writer's fuselage with
// a nose gun and a door gunner), sent by level script to goals 600 units off
// ("setspeed", "sethoverparams", "setvehgoalpos"), their nose guns and
// gunners aimed at a target in the middle ("setturrettargetent",
// "setgunnertargetent"), each thinking once a frame (goal and hover motion,
// the turret's and the gunner's aim, their notifies). "frame/50ms" is the
// median over the rounds of a frame's time over the 50 ms server frame (aim:
// at most 0.02). Each round sends them to the other end of their flight.
//
// BM_GetSpeedVsEmptyMethod: a level-script loop calling "getspeed" on a
// helicopter against the same loop calling "getenginevolume", a vehicle
// method that does nothing, in paired rounds; "vs_empty" is the median of
// the getspeed loop's time over the empty one's (aim: at most 1.5x).
#include <benchmark/benchmark.h>

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "animation/animation.h"
#include "animation/xmodel_local.h"
#include "bench/bench_ai_world.h"
#include "bench/bench_game_level.h"
#include "bench/bench_stats.h"
#include "core/core.h"
#include "game/g_local.h"
#include "script/scr_compiler_local.h"
#include "script/scr_vm_local.h"
#include "script/script.h"
#include "server/server.h"
#include "tests/animation/model_builders.h"
#include "tests/support/served_files.h"
#include "tests/support/weapon_table.h"
#include "vehicles/vehicles.h"

namespace
{
const int kInst = SCRIPTINSTANCE_SERVER;
const int kHelicopters = VEH_MAX_VEHICLES;
const int kFirstEntity = 100;
const int kTarget = kFirstEntity + kHelicopters;
const int kFrames = 200;
const int kCalls = 100000;
const double kFrameSeconds = 0.050;
const double kFrameAim = 0.02;
const double kCallAim = 1.5;
const int kGunWeapon = 1;
const float kFlight = 600.0f;

const char kScript[] = "fly(goal, target)\n"
                       "{\n"
                       "    self setspeed(30, 15);\n"
                       "    self sethoverparams(16, 5, 5);\n"
                       "    self setvehgoalpos(goal, true);\n"
                       "    self setturrettargetent(target);\n"
                       "    self setgunnertargetent(target);\n"
                       "}\n"
                       "getspeeds(v, n) { for (i = 0; i < n; i++) v getspeed(); level.result = i; }\n"
                       "emptycalls(v, n) { for (i = 0; i < n; i++) v getenginevolume(); level.result = i; }\n"
                       "speedof(v, n) { level.result = int(v getspeed()); }\n";

enum Thread
{
    THREAD_FLY,
    THREAD_GETSPEED,
    THREAD_EMPTY,
    THREAD_SPEED,
    THREAD_COUNT,
};

std::map<std::string, std::string> g_files;

int ReadFile(const char *path, void **buffer)
{
    return servedfiles::Read(g_files, path, buffer);
}

Material *AnyMaterial(const char *, int)
{
    static int material;
    return (Material *)&material;
}

unsigned FrozenClock()
{
    return 0;
}

ScrBuiltinFunc GameMethods(const char **name, int *developer)
{
    return (ScrBuiltinFunc)Scr_GetMethod(name, developer);
}

struct AirLevel
{
    std::vector<uint8_t> map;
    unsigned threads[THREAD_COUNT];
    int round = 0;
    int started = 0;
};

AirLevel &Level()
{
    static AirLevel level_;
    return level_;
}

// The helicopter: the fuselage, a nose gun ("tag_turret", "tag_barrel",
// "tag_flash") and a door gunner's gun.
void WriteHelicopterModel()
{
    using modeltest::Child;
    mw::PartsFile parts;
    parts.rootCount = 1;
    parts.bones = {modeltest::Root("tag_origin"),         Child("tag_body", 0, {0, 0, 40}),
                   Child("tag_player", 1, {60, 12, 10}),   Child("tag_turret", 1, {90, 0, -30}),
                   Child("tag_barrel", 3, {0, 0, -4}),     Child("tag_flash", 4, {24, 0, 0}),
                   Child("tag_gunner1", 1, {0, -30, 10}),  Child("tag_gunner_turret1", 1, {0, -40, 20}),
                   Child("tag_gunner_barrel1", 7, {0, 0, 2}), Child("tag_flash_gunner1", 8, {20, 0, 0})};
    mw::SurfsFile surfs;
    surfs.surfs = {modeltest::Square()};
    modeltest::AddModelFiles(&g_files, "bench_heli", modeltest::SimpleModel("bench_heli", parts), parts, surfs);
}

void DefineHelicopter()
{
    VEH_ClearVehicles();
    VEH_InitForLevel(false);
    veh_infoTable.count = 0;
    for (const char *name : {"bench_heli", "defaultvehicle"})
    {
        VehicleInfo &info = veh_infoTable.infos[veh_infoTable.count++];
        info = VehicleInfo{};
        I_strncpyz(info.name, name, sizeof(info.name));
        info.type = VEH_ARTILLERY;
        info.driverControlledGunPos = -1;
    }
    VehicleInfo &heli = veh_infoTable.infos[0];
    heli.type = VEH_HELICOPTER;
    heli.isDrivable = 1;
    heli.numberOfSeats = 2;
    heli.numberOfGunners = 1;
    heli.maxSpeed = 60;
    heli.accel = 20;
    heli.maxBodyPitch = 20;
    heli.maxBodyRoll = 25;
    I_strncpyz(heli.turretWeapon, "turret_mg", sizeof(heli.turretWeapon));
    heli.turretHorizSpanLeft = heli.turretHorizSpanRight = 180;
    heli.turretVertSpanUp = 20;
    heli.turretVertSpanDown = 85;
    heli.turretRotRate = 120;
    I_strncpyz(heli.gunnerWeapon[0], "turret_mg", sizeof(heli.gunnerWeapon[0]));
    heli.gunnerRotRate = 120;
}

void DefineWeapons()
{
    weapontest::ResetTestWeaponTable();
    WeaponDef &mg = weapontest::testWeaponDefs[kGunWeapon];
    mg.internalName = "turret_mg";
    mg.weaponClass = WEAPCLASS_TURRET;
    mg.weaponType = WEAPTYPE_BULLET;
    mg.fireTime = 100;
    mg.leftArc = mg.rightArc = 180;
    mg.topArc = 30;
    mg.bottomArc = 85;
}

// The level script's program and the server's script objects.
bool CompileScript(AirLevel &w)
{
    Scr_InitVariableFreeList(SCR_VARIABLE_OBJECT_FIRST, SCR_VARIABLE_OBJECT_END, kInst);
    Scr_InitVariableFreeList(SCR_VARIABLE_CHILD_FIRST, SCR_VARIABLE_CHILD_END, kInst);
    Scr_ClearClassTable(kInst);
    Scr_SetDebugFlags(kInst, false, false);
    Scr_SetBuiltinLookups(kInst, Scr_GetFunction, GameMethods);
    Scr_InitInstance(kInst);
    // The loop guard watches a clock that stands still: the long loops run.
    Scr_SetLoopClock(FrozenClock);
    Scr_BeginCompile(kInst);
    Scr_CompileScriptText(kInst, "maps/bench", kScript, (int)strlen(kScript));
    const char *const names[THREAD_COUNT] = {"fly", "getspeeds", "emptycalls", "speedof"};
    for (int i = 0; i < THREAD_COUNT; ++i)
    {
        const uint8_t *pos = Scr_GetFunctionCodePos(kInst, "maps/bench", names[i]);
        if (!pos)
            return false;
        w.threads[i] = (unsigned)(pos - Scr_GetProgramStart(kInst));
    }
    Scr_EndCompile(kInst);
    Scr_CreateGlobalObjects(kInst);
    for (int c = 0; c < SCR_CLASS_COUNT; ++c)
        Scr_AllocClassArrays(kInst, c);
    G_RegisterScriptFields();
    return true;
}

// Where helicopter i starts: a grid of 8 by 8, 128 apart, 200 up, round the
// origin; its goal lies kFlight further along x on even rounds and back on
// odd ones.
Vec3 StartOf(int i)
{
    return Vec3{(float)(i % 8) * 128.0f - 448.0f - kFlight / 2, (float)(i / 8) * 128.0f - 448.0f, 200.0f};
}

// Each helicopter sent off by the level script.
void SendHelicopters(AirLevel &w)
{
    const float dx = w.round++ % 2 ? -kFlight / 2 : kFlight / 2;
    for (int i = 0; i < kHelicopters; ++i)
    {
        const Vec3 start = StartOf(i);
        const Vec3 goal = {start.x + kFlight / 2 + dx, start.y, start.z};
        Scr_AddEntity(&g_entities[kTarget]);
        Scr_AddVector(kInst, goal.x, goal.y, goal.z);
        Scr_FreeThread(Scr_ExecEntityThread(kInst, kFirstEntity + i, w.threads[THREAD_FLY], 2, 0), kInst);
    }
}

bool StartAirLevel()
{
    AirLevel &w = Level();
    if (w.started)
        return w.started > 0;
    w.started = -1;
    benchgame::StartCoreWithScriptStrings();
    if (!CompileScript(w))
    {
        fprintf(stderr, "the helicopters' script did not compile\n");
        return false;
    }
    w.map = benchgame::ConcreteFloorMap();
    XModel_SetFileHooks(ReadFile, servedfiles::Free);
    XModel_SetMaterialHook(AnyMaterial);
    WriteHelicopterModel();
    ComRestartPoint point;
    if (Com_SetRestartPoint(point) != 0)
    {
        fprintf(stderr, "the helicopters' level did not load: %s\n", Com_GetErrorMessage());
        return false;
    }
    benchgame::StartActorWorld("vehicle_air", w.map);
    SV_ResetConfigstrings();
    G_ClearModelTable();
    DefineWeapons();
    DefineHelicopter();
    level.initializing = 1;
    for (int i = 0; i < kHelicopters; ++i)
    {
        GameEntity &ent = g_entities[kFirstEntity + i];
        ent.inUse = 1;
        ent.s.number = kFirstEntity + i;
        ent.classname = scr_const.script_vehicle;
        ent.currentOrigin = StartOf(i);
        ent.currentAngles = Vec3{0, 0, 0};
        ent.model = (uint16_t)G_ModelIndex("bench_heli");
        G_DObjUpdate(&ent);
        G_SpawnVehicle(&ent, "bench_heli", false);
        ent.health = 100;
    }
    level.initializing = 0;
    GameEntity &target = g_entities[kTarget];
    target.inUse = 1;
    target.s.number = kTarget;
    target.currentOrigin = Vec3{0, 0, 0};
    target.mins = Vec3{-16, -16, 0};
    target.maxs = Vec3{16, 16, 72};
    level.num_entities = kTarget + 1;
    level.time = 10000;
    Com_DisarmRestartPoint(&point);
    for (int i = 0; i < kHelicopters; ++i)
        if (!g_entities[kFirstEntity + i].vehicle)
        {
            fprintf(stderr, "helicopter %d did not spawn\n", i);
            return false;
        }
    SendHelicopters(w);
    w.started = 1;
    return true;
}

// One server frame of the helicopters: each thinks.
void RunFrame()
{
    level.previousTime = level.time;
    level.time += VEH_THINK_INTERVAL;
    for (int i = 0; i < kHelicopters; ++i)
        VEH_Think(&g_entities[kFirstEntity + i]);
}

void BM_HelicopterFlightFrames(benchmark::State &state)
{
    if (!StartAirLevel())
    {
        state.SkipWithError("the helicopters' level did not load");
        return;
    }
    AirLevel &w = Level();
    const Vehicle *first = g_entities[kFirstEntity].vehicle;
    const Vec3 before = first->origin;
    for (int f = 0; f < 20; ++f)
        RunFrame();
    const LerpEntityStateVehicle &gun = g_entities[kFirstEntity].s.lerp.u.vehicle;
    if (!(first->flags & VEH_FLAG_SCRIPTED_AIR) || first->origin.x == before.x || !first->turretHasTarget ||
        (gun.gunYaw == 0.0f && gun.gunPitch == 0.0f) || !first->gunnerTarget[0].hasTarget)
    {
        state.SkipWithError("the helicopters did not fly and aim");
        return;
    }
    std::vector<double> ratios;
    for (auto _ : state)
    {
        SendHelicopters(w);
        const auto t = std::chrono::steady_clock::now();
        for (int f = 0; f < kFrames; ++f)
            RunFrame();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
        ratios.push_back(seconds / kFrames / kFrameSeconds);
    }
    bool finite = true;
    for (int i = 0; i < kHelicopters; ++i)
    {
        const Vehicle *veh = g_entities[kFirstEntity + i].vehicle;
        finite = finite && isfinite(veh->origin.x) && isfinite(veh->origin.y) && isfinite(veh->velocity.x);
    }
    if (!finite)
        state.SkipWithError("a helicopter left the finite numbers");
    const double median = BenchMedian(ratios);
    state.counters["frame/50ms"] = median;
    BenchLabelAim(state, "frame share", median, kFrameAim, true, 2);
    state.SetItemsProcessed(state.iterations() * kFrames * kHelicopters);
}
BENCHMARK(BM_HelicopterFlightFrames)->Unit(benchmark::kMillisecond)->Iterations(5);

int LevelInt(const char *field)
{
    ScrStackValue v = Scr_EvalFieldValue(kInst, scr_varPub[kInst].levelId, Scr_GetCanonicalId(field, kInst));
    const int result = v.type == SCR_TYPE_INT ? (int)v.value : 0;
    Scr_ReleaseStackSlot(kInst, &v);
    return result;
}

// One call of a loop of n method calls on the first helicopter.
void RunCalls(unsigned handle)
{
    Scr_AddInt(kInst, kCalls);
    Scr_AddEntity(&g_entities[kFirstEntity]);
    Scr_ReleaseObject(Scr_ExecLevelThread(kInst, handle, 2), kInst);
}

void BM_GetSpeedVsEmptyMethod(benchmark::State &state)
{
    if (!StartAirLevel())
    {
        state.SkipWithError("the helicopters' level did not load");
        return;
    }
    const AirLevel &w = Level();
    // The method answers with the record's speed: a script error would give
    // nothing and cost far more than the call. A few frames first, so that
    // the helicopter is under way when this case runs alone.
    for (int f = 0; f < 20; ++f)
        RunFrame();
    RunCalls(w.threads[THREAD_SPEED]);
    const Vehicle *first = g_entities[kFirstEntity].vehicle;
    if (first->speed < 1.0f || LevelInt("result") != (int)first->speed)
    {
        state.SkipWithError("getspeed did not answer with the helicopter's speed");
        return;
    }
    std::vector<double> ratio, getspeedNs, emptyNs;
    bool ran = true;
    int round = 0;
    for (auto _ : state)
    {
        double t[2];
        BenchTimePairedRound(
            round++, [&] { RunCalls(w.threads[THREAD_GETSPEED]); }, [&] { RunCalls(w.threads[THREAD_EMPTY]); },
            &t[0], &t[1]);
        ran = ran && LevelInt("result") == kCalls;
        getspeedNs.push_back(t[0] * 1e9 / kCalls);
        emptyNs.push_back(t[1] * 1e9 / kCalls);
        ratio.push_back(t[0] / t[1]);
    }
    if (!ran)
        state.SkipWithError("a loop did not make every call");
    const double median = BenchMedian(ratio);
    state.counters["getspeed_ns"] = BenchMedian(getspeedNs);
    state.counters["empty_ns"] = BenchMedian(emptyNs);
    state.counters["vs_empty"] = median;
    BenchLabelAim(state, "getspeed/empty", median, kCallAim, true);
}
BENCHMARK(BM_GetSpeedVsEmptyMethod)->Unit(benchmark::kMillisecond)->MinTime(0.5);
}   // namespace
