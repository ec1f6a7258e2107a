// Missiles in use: one server frame of 100 live missiles (grenades bouncing
// about a walled arena, rockets crossing it) against the traces they make
// replayed alone (aim: at most 1.5x), and against the server frame's 50 ms
// budget (aim: at most 0.02 of it).
#include <benchmark/benchmark.h>

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "bench/bench_arena.h"
#include "bench/bench_game_level.h"
#include "collision/collision.h"
#include "core/core.h"
#include "game/g_local.h"
#include "game/g_trace.h"
#include "game/weapon/g_missile.h"
#include "gameshared/gameshared.h"
#include "script/scr_local.h"
#include "script/script.h"
#include "server/server.h"

namespace
{
const int GRENADES = 60;
const int ROCKETS = 40;
const float ARENA = 2048.0f;
const double kFrameSeconds = 0.05;
const double kBudgetAim = 0.02;
const double kTraceAim = 1.5;
enum
{
    GRENADE_WEAPON = 1,
    ROCKET_WEAPON = 2,
};

std::vector<uint8_t> g_map;
WeaponDef g_defs[3];
GameEntity *g_missiles[GRENADES + ROCKETS];
uint32_t g_seed = 4242;

float Random(float lo, float hi)
{
    g_seed = g_seed * 214013u + 2531011u;
    return lo + (hi - lo) * (float)((g_seed >> 16) & 0x7fff) / 32768.0f;
}

// The arena, its pillars for the grenades to hit.
bool StartMissileLevel()
{
    static int started;
    if (started)
        return started > 0;
    started = -1;
    benchgame::StartCoreWithScriptStrings();
    // The script machine takes the launch and impact notifies.
    benchgame::StartServerScriptObjects();
    g_map = benchgame::ArenaMap(ARENA);
    ComRestartPoint point;
    if (Com_SetRestartPoint(point) != 0)
    {
        fprintf(stderr, "the missile level did not load: %s\n", Com_GetErrorMessage());
        return false;
    }
    benchgame::LoadWorldMap("missiles", g_map);
    CM_SetTraceThreadSlot(0);
    G_RegisterDvars();
    EntHandle_Init();
    level.num_entities = MAX_GAME_CLIENTS;
    level.time = 1000;
    level.previousTime = 950;
    benchgame::InstallWeapons(g_defs, 2);
    benchgame::MakeBouncingGrenade(&g_defs[GRENADE_WEAPON], "bench_grenade", 60000, 0.9f, 0.7f);
    WeaponDef &rocket = g_defs[ROCKET_WEAPON];
    rocket.internalName = "bench_rocket";
    rocket.weaponType = WEAPTYPE_PROJECTILE;
    rocket.weaponClass = WEAPCLASS_ROCKETLAUNCHER;
    rocket.projectileSpeed = 1200;
    rocket.projectileLifetime = 30;
    rocket.projImpactExplode = 1;
    rocket.projExplosionType = 1;
    Com_DisarmRestartPoint(&point);
    started = 1;
    return true;
}

GameEntity *Launch(int slot)
{
    const Vec3 start = {Random(100, ARENA - 100), Random(100, ARENA - 100), Random(40, 300)};
    GameEntity *world = &g_entities[ENTITYNUM_WORLD];
    GameEntity *ent;
    if (slot < GRENADES)
    {
        ent = G_FireGrenade(world, start, {Random(-500, 500), Random(-500, 500), Random(0, 400)}, GRENADE_WEAPON, 0,
                            false, 60000);
    }
    else
    {
        Vec3 dir = {Random(-1, 1), Random(-1, 1), Random(-0.1f, 0.1f)};
        ent = G_FireRocket(world, ROCKET_WEAPON, start, dir, {0, 0, 0}, nullptr, nullptr);
    }
    return ent;
}

// Keeps 100 missiles in flight: those that went off, came to rest or were
// freed are launched again. First the script objects of the entities freed
// last frame go, as the game frame lets them go.
void Replenish()
{
    Scr_FreeEntityList(0);
    for (int i = 0; i < GRENADES + ROCKETS; ++i)
    {
        GameEntity *&ent = g_missiles[i];
        const bool live = ent && ent->inUse && ent->s.eType == ET_MISSILE && ent->s.lerp.pos.trType != TR_STATIONARY;
        if (live)
            continue;
        if (ent && ent->inUse)
            G_FreeEntity(ent);
        ent = Launch(i);
    }
}

void RunMissileFrame()
{
    level.previousTime = level.time;
    level.time += 50;
    for (GameEntity *ent : g_missiles)
        if (ent->inUse && ent->s.eType == ET_MISSILE)
            G_RunMissile(ent);
}

// The world queries a frame makes: the step trace of each missile from its
// position to the next with the water test at its start (a step longer than
// 20 units also stops at water), and for grenades the water test at the end
// and the ground clearance there.
struct TraceCall
{
    Vec3 start, end;
    int pass;
    bool grenade;
};

std::vector<TraceCall> FrameTraces()
{
    std::vector<TraceCall> calls;
    for (GameEntity *ent : g_missiles)
    {
        Vec3 end;
        if (ent->s.lerp.pos.trType == TR_LINEAR || ent->s.lerp.pos.trType == TR_GRAVITY)
            BG_EvaluateTrajectory(&ent->s.lerp.pos, level.time + 50, &end.x);
        else
            end = {ent->currentOrigin.x + ent->s.lerp.pos.trDelta[0] * 0.05f,
                   ent->currentOrigin.y + ent->s.lerp.pos.trDelta[1] * 0.05f,
                   ent->currentOrigin.z + ent->s.lerp.pos.trDelta[2] * 0.05f};
        calls.push_back({ent->currentOrigin, end, ENTITYNUM_NONE, (ent->s.lerp.eFlags & MISSILE_EF_BOUNCE) != 0});
    }
    return calls;
}

const std::vector<std::vector<TraceCall>> &RecordedFrames()
{
    static std::vector<std::vector<TraceCall>> frames;
    if (!frames.empty())
        return frames;
    for (int f = 0; f < 64; ++f)
    {
        Replenish();
        frames.push_back(FrameTraces());
        RunMissileFrame();
    }
    return frames;
}

void BM_HundredMissilesOneFrame(benchmark::State &state)
{
    if (!StartMissileLevel())
    {
        state.SkipWithError("the missile level did not load");
        return;
    }
    RecordedFrames();
    std::vector<double> ratios;
    for (auto _ : state)
    {
        Replenish();
        const auto t = std::chrono::steady_clock::now();
        RunMissileFrame();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
        state.SetIterationTime(seconds);
        ratios.push_back(seconds / kFrameSeconds);
    }
    int bouncing = 0;
    for (GameEntity *ent : g_missiles)
        bouncing += ent->inUse && ent->s.eType == ET_MISSILE && (ent->s.lerp.eFlags & MISSILE_EF_BOUNCE);
    if (bouncing < GRENADES / 2)
    {
        state.SkipWithError("the grenades did not stay in flight");
        return;
    }
    std::sort(ratios.begin(), ratios.end());
    const double median = ratios.empty() ? 0.0 : ratios[ratios.size() / 2];
    state.counters["frame/50ms"] = median;
    state.SetLabel(median <= kBudgetAim ? "budget aim met" : "budget aim NOT MET");
    state.SetItemsProcessed(state.iterations() * (GRENADES + ROCKETS));
}
BENCHMARK(BM_HundredMissilesOneFrame)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The peer: a frame's traces alone, over frames recorded from the same
// missiles (aim: the frame above at most 1.5x this).
void BM_HundredMissilesTracesReplayed(benchmark::State &state)
{
    if (!StartMissileLevel())
    {
        state.SkipWithError("the missile level did not load");
        return;
    }
    const std::vector<std::vector<TraceCall>> &frames = RecordedFrames();
    size_t next = 0;
    float sum = 0;
    for (auto _ : state)
    {
        const std::vector<TraceCall> &calls = frames[next++ % frames.size()];
        const auto t = std::chrono::steady_clock::now();
        for (const TraceCall &c : calls)
        {
            TraceResult trace;
            sum += (float)SV_PointContents(c.start, 0x20);
            G_MissileTrace(&trace, c.start, c.end, c.pass, MISSILE_CLIPMASK | 0x20);
            sum += trace.fraction;
            if (!c.grenade)
                continue;
            sum += (float)SV_PointContents(c.end, 0x20);
            G_MissileTrace(&trace, {c.end.x, c.end.y, c.end.z + 0.135f}, {c.end.x, c.end.y, c.end.z - 1.5f}, c.pass,
                           MISSILE_CLIPMASK);
            sum += trace.fraction;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count());
    }
    benchmark::DoNotOptimize(sum);
    state.counters["aim"] = kTraceAim;
    state.SetItemsProcessed(state.iterations() * (GRENADES + ROCKETS));
}
BENCHMARK(BM_HundredMissilesTracesReplayed)->UseManualTime()->Unit(benchmark::kMicrosecond);
}   // namespace
