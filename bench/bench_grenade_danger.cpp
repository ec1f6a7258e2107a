// Actors noticing a grenade: 32 soldiers around a grenade just thrown among
// them by an enemy each take its ping (the awareness roll, the landing
// prediction that the first ping makes and the others share, the danger
// check at each one's feet), against the landing prediction alone, the
// traces of the grenade's flight (aim: at most 1.3x, "danger_over_predict",
// timed in pairs within each round of the first case; the second case times
// the prediction by itself).
//
// The level: the missile benchmarks' arena, 2048 units across; the soldiers
// stand on rings 100 to 800 units round its middle pillar, the grenade is
// thrown at the pillar from 600 units away with 3 s of fuse, so that its
// prediction flies 60 frames of bounces and roll; a few soldiers within its
// reach stand in the open ("reacting"), the pillar shields others, the rest
// are out of reach.
#include <benchmark/benchmark.h>

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <chrono>
#include <vector>

#include "ai/ai.h"
#include "ai/ai_actor_local.h"
#include "bench/bench_ai_world.h"
#include "bench/bench_arena.h"
#include "bench/bench_game_level.h"
#include "bench/bench_stats.h"
#include "collision/collision.h"
#include "core/core.h"
#include "game/g_local.h"
#include "game/g_sentient.h"
#include "game/weapon/g_missile.h"
#include "gameshared/gameshared.h"
#include "script/scr_local.h"
#include "script/script.h"
#include "server/server.h"

namespace
{
const int ACTORS = 32;
const float ARENA = 2048.0f;
const double kAim = 1.3;
const int kFuseMs = 3000;
const Vec3 kCentre = {1024, 1024, 0};
enum
{
    GRENADE_WEAPON = 1,
    THROWER_ENT = 90,
    FIRST_ACTOR_ENT = 100,
};

std::vector<uint8_t> g_map;
WeaponDef g_defs[2];
GameEntity *g_grenade;
Actor *g_soldiers[ACTORS];

void PlaceSoldiers()
{
    for (int i = 0; i < ACTORS; ++i)
    {
        GameEntity &ent = g_entities[FIRST_ACTOR_ENT + i];
        Sentient &sentient = g_sentients[i];
        Actor *actor = &g_actors[i];
        memset(static_cast<void *>(actor), 0, sizeof(*actor));
        CM_InitGeomVisitor(&actor->physics.geomVisitor);
        const float radius = 100.0f + 700.0f * (float)(i % 8) / 7.0f;
        const float angle = 6.2831853f * (float)i / (float)ACTORS;
        ent.inUse = 1;
        ent.health = 100;
        ent.currentOrigin = {kCentre.x + radius * cosf(angle), kCentre.y + radius * sinf(angle), 0};
        ent.mins = {-15, -15, 0};
        ent.maxs = {15, 15, 72};
        ent.contents = ACTOR_CONTENTS;
        ent.sentient = &sentient;
        ent.actor = actor;
        sentient = Sentient{};
        sentient.inUse = 1;
        sentient.ent = &ent;
        sentient.team = SENTIENT_TEAM_AXIS;
        actor->inUse = 1;
        actor->ent = &ent;
        actor->sentient = &sentient;
        actor->stateStack[0] = AIS_EXPOSED;
        actor->queuedStack[0] = AIS_EXPOSED;
        actor->grenadeawareness = 1;
        actor->physics.hitEntity = ACTOR_NONE_ENTNUM;
        SV_LinkEntity(&ent);
        g_soldiers[i] = actor;
    }
    GameEntity &thrower = g_entities[THROWER_ENT];
    thrower.inUse = 1;
    thrower.currentOrigin = {kCentre.x - 600, kCentre.y, 0};
    thrower.sentient = &g_sentients[ACTORS];
    g_sentients[ACTORS] = Sentient{};
    g_sentients[ACTORS].inUse = 1;
    g_sentients[ACTORS].ent = &thrower;
    g_sentients[ACTORS].team = SENTIENT_TEAM_ALLIES;
}

bool StartDangerLevel()
{
    static int started;
    if (started)
        return started > 0;
    started = -1;
    benchgame::StartCoreWithScriptStrings();
    // The "grenade danger" notifies go to the script machine.
    benchgame::StartServerScriptObjects();
    g_map = benchgame::ArenaMap(ARENA);
    ComRestartPoint point;
    if (Com_SetRestartPoint(point) != 0)
    {
        fprintf(stderr, "the grenade level did not load: %s\n", Com_GetErrorMessage());
        return false;
    }
    benchgame::StartActorWorld("grenade_danger", g_map);
    CM_SetTraceThreadSlot(0);
    level.time = 1000;
    level.previousTime = 950;
    benchgame::InstallWeapons(g_defs, 1);
    benchgame::MakeBouncingGrenade(&g_defs[GRENADE_WEAPON], "bench_frag", kFuseMs, 0.6f, 0.4f);
    g_defs[GRENADE_WEAPON].explosionRadius = 256;
    PlaceSoldiers();
    g_grenade = G_FireGrenade(&g_entities[THROWER_ENT], {kCentre.x - 600, kCentre.y, 48}, {400, 0, 250},
                              GRENADE_WEAPON, 0, false, kFuseMs);
    Com_DisarmRestartPoint(&point);
    started = 1;
    return true;
}

// The grenade as just thrown: nobody knows of it and its landing is unknown.
void Forget()
{
    *G_GrenadeClaim(g_grenade).landing = Vec3{0, 0, 0};
    for (Actor *actor : g_soldiers)
        EntHandle_SetEnt(&actor->grenade, nullptr);
}

// The prediction the first ping makes, made alone: the grenade's flight
// with bodies left out; seconds taken.
double PredictAlone(float *sum)
{
    Vec3 landing = g_grenade->currentOrigin;
    int stop = 0;
    const int mask = g_grenade->clipmask;
    const auto t = std::chrono::steady_clock::now();
    g_grenade->clipmask &= (int)0xFDFF3FFF;
    G_PredictMissile(g_grenade, g_grenade->nextthink - level.time, &landing, &stop);
    g_grenade->clipmask = mask;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
    *sum += landing.x + (float)stop;
    return seconds;
}

// Each round times the 32 pings and then the prediction alone, so that both
// sides of "danger_over_predict" (the median of the rounds' ratios) meet the
// same load.
void BM_ThirtyTwoActorsNoticeAGrenade(benchmark::State &state)
{
    if (!StartDangerLevel())
    {
        state.SkipWithError("the grenade level did not load");
        return;
    }
    int reacting = 0;
    float sum = 0;
    std::vector<double> ratios;
    for (auto _ : state)
    {
        Forget();
        const auto t = std::chrono::steady_clock::now();
        for (Actor *actor : g_soldiers)
            Actor_GrenadePing(actor, g_grenade);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
        state.SetIterationTime(seconds);
        const double alone = PredictAlone(&sum);
        if (alone > 0)
            ratios.push_back(seconds / alone);
        reacting = 0;
        for (Actor *actor : g_soldiers)
            reacting += EntHandle_GetEnt(&actor->grenade) != nullptr;
        Scr_FreeEntityList(0);
    }
    benchmark::DoNotOptimize(sum);
    if (reacting == 0 || reacting == ACTORS)
    {
        state.SkipWithError("the danger check did not tell the near soldiers from the far ones");
        return;
    }
    const double ratio = BenchMedian(ratios);
    state.counters["reacting"] = reacting;
    state.counters["danger_over_predict"] = ratio;
    state.SetLabel(ratio <= kAim ? "aim met" : "aim NOT MET");
    state.SetItemsProcessed(state.iterations() * ACTORS);
}
BENCHMARK(BM_ThirtyTwoActorsNoticeAGrenade)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The peer: the landing prediction alone, the same flight's traces.
void BM_TheGrenadesLandingPredictionAlone(benchmark::State &state)
{
    if (!StartDangerLevel())
    {
        state.SkipWithError("the grenade level did not load");
        return;
    }
    float sum = 0;
    for (auto _ : state)
        state.SetIterationTime(PredictAlone(&sum));
    benchmark::DoNotOptimize(sum);
    state.counters["aim"] = kAim;
}
BENCHMARK(BM_TheGrenadesLandingPredictionAlone)->UseManualTime()->Unit(benchmark::kMicrosecond);
}   // namespace
