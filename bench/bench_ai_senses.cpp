// Actor senses on a box world: a floor 4096 units across with a wall that
// hides part of each side from the other. 32 actors stand in it, 16 axis
// and 16 allies facing each other, with 4 further allied sentients: the
// pool's 36.
//
// BM_SightAndThreatFrame: one server frame of every actor's sight update
// (the sweep's one trace, the threat update with "ai_threatUpdateInterval"
// 0 so that every actor scores every enemy each frame, the last enemy sight
// position). "frame/50ms" is the median over the rounds of a frame's time
// over the 50 ms server frame (aim: at most 0.02, "aim met" / "NOT MET" in
// the label). The case checks that no actor traced more than once a frame,
// that enemies were chosen and that the wall hid some of them.
//
// BM_BulletLinesVsDistanceLoop: 1,000 bullet line events from an allied
// shooter through the axis side (Actor_BroadcastLineEvent) against a plain
// loop of the same point-to-segment tests over the same actors' origins.
// Each round runs both, in alternating order; "events_over_loop" is the
// median of the events' time over the loop's (aim: at most 2, in the
// label). Before the race both sides count, per event, the actors reached,
// and the counts must agree.
#include <benchmark/benchmark.h>

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <chrono>
#include <vector>

#include "ai/ai.h"
#include "ai/ai_actor_local.h"
#include "bench/bench_ai_world.h"
#include "bench/bench_game_level.h"
#include "bench/bench_stats.h"
#include "collision/collision.h"
#include "core/com_dobj.h"
#include "core/core.h"
#include "game/g_local.h"
#include "game/g_sentient.h"
#include "script/script.h"
#include "server/server.h"
#include "tests/ai/path_graph_fixture.h"
#include "tools/mapwriter/mapwriter.h"

namespace
{
namespace mw = mapwriter;

const int kActors = 32;
const int kExtraSentients = 4;
const double kFrameSeconds = 0.050;
const double kFrameAim = 0.02;
const int kFramesPerRound = 20;
const int kBullets = 1000;
const double kEventAim = 2.0;
const float kBodyCentre = 36.0f;   // a bullet line is measured from the body's middle

struct SensesLevel
{
    std::vector<uint8_t> map;
    GameEntity *actors[kActors];
    GameEntity *extras[kExtraSentients];
    int started = 0;
};

SensesLevel &Level()
{
    static SensesLevel level;
    return level;
}

mw::Brush Box(float x0, float y0, float z0, float x1, float y1, float z1)
{
    const float mins[3] = {x0, y0, z0};
    const float maxs[3] = {x1, y1, z1};
    return mw::BoxBrush(mins, maxs, 0);
}

// The floor, a wall across the middle over half the width, the actors on
// either side (axis at negative y, allies at positive y), a coarse node grid.
bool StartSensesLevel()
{
    SensesLevel &w = Level();
    if (w.started)
        return w.started > 0;
    w.started = -1;
    benchgame::StartCoreWithScriptStrings();
    mw::WorldLayout layout;
    layout.materials = {{"concrete", 0, 1}};
    layout.brushes.push_back(Box(-2048, -2048, -16, 2048, 2048, 0));
    layout.brushes.push_back(Box(-1200, -8, 0, 100, 8, 160));   // the wall
    w.map = mw::WorldMapFile(mw::BuildWorld(layout));
    ComRestartPoint point;
    if (Com_SetRestartPoint(point) != 0)
    {
        fprintf(stderr, "the senses level did not load: %s\n", Com_GetErrorMessage());
        return false;
    }
    benchgame::StartActorWorld("senses", w.map);
    level.time = 1000;
    path_test::Begin();
    for (int y = -3; y <= 3; ++y)
        for (int x = -3; x <= 3; ++x)
            path_test::AddNode(NODE_PATHNODE, Vec3{x * 256.0f + 128.0f, y * 256.0f + 128.0f, 0.0f});
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 7; ++x)
        {
            const int i = y * 7 + x;
            if (x + 1 < 7)
                path_test::LinkBoth(i, i + 1);
            if (y + 1 < 7 && y != 2)   // no link through the wall's row
                path_test::LinkBoth(i, i + 7);
        }
    path_test::Finish();
    for (int i = 0; i < kActors; ++i)
    {
        const bool axis = i < kActors / 2;
        const int k = i % (kActors / 2);
        GameEntity *ent = G_Spawn();
        ent->classname = Scr_InternString("actor_bench_watcher", SCRIPTINSTANCE_SERVER, 0);
        const float side = axis ? -1.0f : 1.0f;
        ent->currentOrigin = Vec3{-1050.0f + (float)(k % 8) * 300.0f, side * (300.0f + (float)(k / 8) * 350.0f), 1.0f};
        if (!Actor_Spawn(ent))
        {
            fprintf(stderr, "actor %d did not spawn\n", i);
            return false;
        }
        ent->sentient->team = axis ? SENTIENT_TEAM_AXIS : SENTIENT_TEAM_ALLIES;
        ent->actor->lookforward = Vec3{0.0f, -side, 0.0f};   // toward the other side
        w.actors[i] = ent;
    }
    for (int i = 0; i < kExtraSentients; ++i)
    {
        Sentient *s = Sentient_Alloc();
        if (!s)
        {
            fprintf(stderr, "sentient %d was not allocated\n", i);
            return false;
        }
        GameEntity *ent = G_Spawn();
        ent->currentOrigin = Vec3{-600.0f + (float)i * 500.0f, 1300.0f, 60.0f};
        ent->mins = Vec3{-15, -15, -60};
        ent->maxs = Vec3{15, 15, 12};
        ent->sentient = s;
        s->ent = ent;
        s->team = SENTIENT_TEAM_ALLIES;
        s->maxvisibledist = 8192.0f;
        w.extras[i] = ent;
    }
    Dvar_SetInt(Dvar_FindVar("ai_threatUpdateInterval"), 0, DVAR_SOURCE_INTERNAL);
    Com_DisarmRestartPoint(&point);
    w.started = 1;
    return true;
}

void RunSightFrame(SensesLevel &w)
{
    level.time += 50;
    for (GameEntity *ent : w.actors)
        Actor_UpdateSight(ent->actor);
}

void BM_SightAndThreatFrame(benchmark::State &state)
{
    if (!StartSensesLevel())
    {
        state.SkipWithError("the senses level did not load");
        return;
    }
    SensesLevel &w = Level();
    // The checked warm-up: at most one sight trace per actor and frame.
    bool oneTrace = true;
    for (int f = 0; f < 2 * kFramesPerRound; ++f)
    {
        int before[kActors];
        for (int i = 0; i < kActors; ++i)
            before[i] = w.actors[i]->actor->sightTraceCount;
        RunSightFrame(w);
        for (int i = 0; i < kActors; ++i)
            oneTrace = oneTrace && w.actors[i]->actor->sightTraceCount - before[i] <= 1;
    }
    int withEnemy = 0, hidden = 0;
    for (GameEntity *ent : w.actors)
    {
        const Actor *actor = ent->actor;
        withEnemy += Actor_GetEnemyEntity(actor) != nullptr;
        for (const ActorSentientInfo &info : actor->sentientInfo)
            hidden += info.lastCheckTime && !info.visible;
    }
    if (!oneTrace)
    {
        state.SkipWithError("an actor traced more than once in a frame");
        return;
    }
    if (withEnemy < kActors / 2 || !hidden)
    {
        state.SkipWithError("the actors did not choose enemies, or the wall hid nobody");
        return;
    }
    std::vector<double> ratios;
    for (auto _ : state)
    {
        const auto t = std::chrono::steady_clock::now();
        for (int f = 0; f < kFramesPerRound; ++f)
            RunSightFrame(w);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
        ratios.push_back(seconds / kFramesPerRound / kFrameSeconds);
    }
    const double median = BenchMedian(ratios);
    state.counters["frame/50ms"] = median;
    state.counters["with_enemy"] = withEnemy;
    BenchLabelAim(state, "frame share", median, kFrameAim, true, 2);
    state.SetItemsProcessed(state.iterations() * kFramesPerRound * kActors);
}
BENCHMARK(BM_SightAndThreatFrame)->Unit(benchmark::kMillisecond);

// ---- Bullet lines against their distance tests ----

struct Bullet
{
    float start[3];
    float end[3];
};

const std::vector<Bullet> &Bullets()
{
    static std::vector<Bullet> bullets;
    if (!bullets.empty())
        return bullets;
    uint32_t seed = 0x5e115e5u;
    const auto next = [&seed](float lo, float hi)
    {
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * (float)(seed >> 8) / 16777216.0f;
    };
    // From the allied side toward the axis side, muzzle high, passing
    // through the axis rows at body height or over them.
    for (int i = 0; i < kBullets; ++i)
    {
        Bullet b;
        b.start[0] = next(-1100.0f, 1100.0f);
        b.start[1] = next(300.0f, 1000.0f);
        b.start[2] = next(40.0f, 64.0f);
        b.end[0] = next(-1300.0f, 1300.0f);
        b.end[1] = next(-1600.0f, -900.0f);
        b.end[2] = next(0.0f, 120.0f);
        bullets.push_back(b);
    }
    return bullets;
}

// The peer's input: the origins of the actors the bullets' mask reaches.
struct PeerSet
{
    std::vector<Vec3> origins;
    float radiusSq;
    float tolerance;
};

// The same point-to-segment test the event makes, over plain origins.
int ReachedByLoop(const PeerSet &peer, const Bullet &b)
{
    const float sx = b.end[0] - b.start[0], sy = b.end[1] - b.start[1], sz = b.end[2] - b.start[2];
    const float lengthSq = sx * sx + sy * sy + sz * sz;
    int reached = 0;
    for (const Vec3 &o : peer.origins)
    {
        const float t = (o.x - b.start[0]) * sx + (o.y - b.start[1]) * sy + (o.z - b.start[2]) * sz;
        if (t < 0.0f)
            continue;
        float cx = b.end[0], cy = b.end[1], cz = b.end[2];
        if (t < lengthSq)
        {
            const float f = t / lengthSq;
            cx = b.start[0] + sx * f;
            cy = b.start[1] + sy * f;
            cz = b.start[2] + sz * f;
        }
        const float dx = o.x - cx, dy = o.y - cy;
        if (dx * dx + dy * dy > peer.radiusSq)
            continue;
        reached += fabsf(o.z - cz + kBodyCentre) < peer.tolerance;
    }
    return reached;
}

void BM_BulletLinesVsDistanceLoop(benchmark::State &state)
{
    if (!StartSensesLevel())
    {
        state.SkipWithError("the senses level did not load");
        return;
    }
    SensesLevel &w = Level();
    GameEntity *shooter = w.extras[0];
    const int shooterSlot = (int)(shooter->sentient - g_sentients);
    const std::vector<Bullet> &bullets = Bullets();
    PeerSet peer;
    const float range = Actor_GetEventDistance(AI_EV_BULLET);
    peer.radiusSq = range * range;
    peer.tolerance = Actor_GetEventDef(AI_EV_BULLET)->verticalTolerance;
    const int mask = 1 << SENTIENT_TEAM_AXIS;   // the allied shooter's enemies
    for (Actor *actor = Actor_FirstActor(mask); actor; actor = Actor_NextActor(actor, mask))
        peer.origins.push_back(actor->ent->currentOrigin);

    // Both sides count the actors each event reaches: the event by the
    // attack time it leaves in the actors' knowledge of the shooter.
    int total = 0;
    bool agree = true;
    for (const Bullet &b : bullets)
    {
        level.time += 1;
        Actor_BroadcastLineEvent(shooter, AI_EV_BULLET, 0, b.start, b.end);
        int reached = 0;
        for (Actor *actor = Actor_FirstActor(mask); actor; actor = Actor_NextActor(actor, mask))
            reached += actor->sentientInfo[shooterSlot].lastAttackTime == level.time;
        agree = agree && reached == ReachedByLoop(peer, b);
        total += reached;
    }
    if (!agree)
    {
        state.SkipWithError("the events and the loop reached different actors");
        return;
    }
    if (total < kBullets / 20 || total > kBullets * 4)
    {
        state.SkipWithError("the bullets reached too few or too many actors to measure");
        return;
    }

    std::vector<double> ratio, eventNs, loopNs;
    int round = 0;
    int sum = 0;
    for (auto _ : state)
    {
        double t[2];
        BenchTimePairedRound(
            round++,
            [&] {
                for (const Bullet &b : bullets)
                    Actor_BroadcastLineEvent(shooter, AI_EV_BULLET, 0, b.start, b.end);
            },
            [&] {
                for (const Bullet &b : bullets)
                    sum += ReachedByLoop(peer, b);
            },
            &t[0], &t[1]);
        eventNs.push_back(t[0] * 1e9 / kBullets);
        loopNs.push_back(t[1] * 1e9 / kBullets);
        ratio.push_back(t[0] / t[1]);
    }
    benchmark::DoNotOptimize(sum);
    const double median = BenchMedian(ratio);
    state.counters["event_ns"] = BenchMedian(eventNs);
    state.counters["loop_ns"] = BenchMedian(loopNs);
    state.counters["events_over_loop"] = median;
    state.counters["reached"] = total;
    BenchLabelAim(state, "events/loop", median, kEventAim, true);
    state.SetItemsProcessed(state.iterations() * kBullets);
}
BENCHMARK(BM_BulletLinesVsDistanceLoop)->Unit(benchmark::kMillisecond)->MinTime(0.5);
}   // namespace
