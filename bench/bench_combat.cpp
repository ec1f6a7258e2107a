// The server's combat costs that grow with shots and content.
//
// Shotgun shots: one shot of a "spread" weapon (all its pellets, penetrating)
// through three thin wooden walls, each pellet crossing all three and
// stopping in a thick back wall; against the same traces replayed alone
// through G_LocationalTrace (the traces the shot made, recorded once). The
// paired case gives "shot/replay", what a shot costs beyond its traces (aim:
// at most 1.5). Both sides check that they agree: every replayed trace hits
// what the shot's trace hit, where it hit it.
//
// Touching: G_TouchTriggers for 4 players standing among the 1,018 other
// entities of the pool (player triggers and items spread over the level, a
// few within reach of each player); one call is the 4 players' pass. The
// case gives "call/50ms", its share of a 50 ms frame (aim: at most 0.02), and
// checks the touches it found.
#include <benchmark/benchmark.h>

#include <math.h>
#include <string.h>

#include <chrono>
#include <string>
#include <vector>

#include "bench/bench_bullet_pen_table.h"
#include "bench/bench_engine_start.h"
#include "bench/bench_game_level.h"
#include "collision/cm_bspfile.h"
#include "collision/collision.h"
#include "core/core.h"
#include "game/weapon/g_bullet.h"
#include "game/weapon/g_bullet_local.h"
#include "game/client/g_client.h"
#include "game/client/g_client_think_standins.h"
#include "game/g_frame.h"
#include "game/g_local.h"
#include "game/g_sentient.h"
#include "game/g_trace.h"
#include "game/trigger/g_trigger.h"
#include "gameshared/gameshared.h"
#include "script/script.h"
#include "server/server.h"
#include "tests/support/weapon_table.h"
#include "tools/mapwriter/mapwriter.h"

namespace
{
namespace mw = mapwriter;

enum
{
    SHOTGUN = 3,
    PELLETS = 8,
    PLAYERS = 4,
    PAIRED_SHOTS = 50,
    TOUCHES_PER_PLAYER = 6,   // triggers placed within reach of each player
};

const float WALL_X[3] = {200, 400, 600};
const float BACK_WALL_X = 1500;
const double FRAME_SECONDS = 0.050;

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

mw::Brush Box(float x0, float y0, float z0, float x1, float y1, float z1)
{
    const float mins[3] = {x0, y0, z0};
    const float maxs[3] = {x1, y1, z1};
    return mw::BoxBrush(mins, maxs, 0);
}

// The level: a floor, three wooden walls 2 units thick across x, a back wall
// 64 thick; open ground beyond y 1000 for the touching players.
std::vector<uint8_t> g_map;

struct RecordedTrace
{
    Vec3 start, end;
    int ignore;
    TraceResult result;
};
std::vector<RecordedTrace> g_recorded;
bool g_recording;
int g_touches;

void RecordTrace(const BulletFireParams *bp, const TraceResult *result)
{
    if (g_recording)
        g_recorded.push_back({bp->start, bp->end, bp->ignoreEntIndex, *result});
}

void CountTouch(GameEntity *, const char *, GameEntity *, const char *)
{
    ++g_touches;
}

Sentient g_sentients[PLAYERS];

bool StartCombatLevel()
{
    static int started;
    if (started)
        return started > 0;
    started = -1;
    benchgame::StartCoreWithScriptStrings();
    benchpen::LoadDefaultTableWithoutGameFolder("bench_combat");

    mw::WorldLayout layout;
    layout.materials = {{"wood", (uint32_t)SURF_TYPE_WOOD << 20, 1}};
    layout.brushes.push_back(Box(-4096, -4096, -16, 4096, 4096, 0));
    for (float x : WALL_X)
        layout.brushes.push_back(Box(x, -512, 0, x + 2, 512, 256));
    layout.brushes.push_back(Box(BACK_WALL_X, -512, 0, BACK_WALL_X + 64, 512, 256));
    g_map = mw::WorldMapFile(mw::BuildWorld(layout));
    ComRestartPoint point;
    if (Com_SetRestartPoint(point) != 0)
    {
        fprintf(stderr, "the combat level did not load: %s\n", Com_GetErrorMessage());
        return false;
    }
    Com_AdoptBsp("maps/combat.d3dbsp", g_map.data(), (uint32_t)g_map.size(), false);
    int checksum;
    CM_LoadMap("combat", &checksum);
    CM_LinkWorld();
    benchgame::ResetEntityPool();
    G_RegisterDvars();
    Dvar_RegisterInt("penetrationCount", 2, 0, 5, DVAR_SERVERINFO, "Maximum number penetrations");
    Dvar_RegisterBool("sv_clientSideBullets", true, DVAR_SYSTEMINFO,
                      "If true, clients will synthesize tracers and bullet impacts");
    Dvar_SetFromStringByName("penetrationCount", "5", DVAR_SOURCE_INTERNAL);
    weapontest::ResetTestWeaponTable();
    WeaponDef &shotgun = weapontest::testWeaponDefs[SHOTGUN];
    shotgun.weaponType = WEAPTYPE_BULLET;
    shotgun.weaponClass = WEAPCLASS_SPREAD;
    shotgun.shotCount = PELLETS;
    shotgun.penetrateType = PENETRATE_TYPE_LARGE;
    shotgun.damage = 40;
    shotgun.minDamage = 10;
    shotgun.maxDamageRange = 300;
    shotgun.minDamageRange = 2048;
    G_ResetFrameHooks();
    g_frameHooks.notify = CountTouch;
    level.time = 10000;
    level.num_entities = MAX_GENTITIES - 2;
    CM_SetTraceThreadSlot(0);

    // The shooter and the touching players.
    for (int n = 0; n < PLAYERS; ++n)
    {
        GameEntity *ent = &g_entities[n];
        GameClient *client = &g_clients[n];
        memset(client, 0, sizeof(*client));
        ent->inUse = 1;
        ent->client = client;
        ent->s.eType = ET_PLAYER;
        ent->contents = 0x2000000;
        ent->mins = {-15, -15, 0};
        ent->maxs = {15, 15, 70};
        ent->handler = 18;
        g_sentients[n].team = SENTIENT_TEAM_ALLIES;
        g_sentients[n].ent = ent;
        ent->sentient = &g_sentients[n];
        const Vec3 origin = {-3000.0f + 2000.0f * (float)n, 2000.0f, 0.0f};
        ent->currentOrigin = origin;
        client->ps.origin[0] = origin.x;
        client->ps.origin[1] = origin.y;
        client->ps.origin[2] = origin.z;
        SV_LinkEntity(ent);
    }
    // Triggers and items over the open ground; a few around each player.
    int placed = 0;
    for (int i = PLAYERS; i < MAX_GENTITIES - 2; ++i, ++placed)
    {
        GameEntity *ent = &g_entities[i];
        ent->inUse = 1;
        Vec3 origin;
        const int slot = placed % 60;
        if (slot < PLAYERS * TOUCHES_PER_PLAYER && placed < 60)
        {
            const GameEntity *player = &g_entities[slot / TOUCHES_PER_PLAYER];
            origin = {player->currentOrigin.x + (float)(slot % TOUCHES_PER_PLAYER) * 8.0f - 20.0f,
                      player->currentOrigin.y, 0.0f};
        }
        else
            origin = {-3900.0f + (float)(placed % 40) * 195.0f, 1100.0f + (float)(placed / 40) * 110.0f, 0.0f};
        if (placed % 4 == 3)
        {
            ent->s.eType = ET_ITEM;
            ent->contents = TRIGGER_CONTENTS_ALL;
            ent->s.lerp.pos.trBase[0] = origin.x;
            ent->s.lerp.pos.trBase[1] = origin.y;
            ent->s.lerp.pos.trBase[2] = origin.z;
        }
        else
        {
            ent->handler = ENTITY_HANDLER_TRIGGER;
            ent->contents = TRIGGER_CONTENTS_ALL;
        }
        ent->mins = {-24, -24, 0};
        ent->maxs = {24, 24, 64};
        ent->currentOrigin = origin;
        SV_LinkEntity(ent);
    }
    g_bulletTraceHook = RecordTrace;
    started = 1;
    return true;
}

// One shot from the shooter toward the walls at the level time.
void Shoot()
{
    GameEntity *shooter = &g_entities[0];
    BulletWeaponParams wp;
    wp.weapDef = &weapontest::testWeaponDefs[SHOTGUN];
    wp.muzzleTrace = {0, 0, 60};
    wp.forward = {1, 0, 0};
    wp.right = {0, -1, 0};
    wp.up = {0, 0, 1};
    Bullet_Fire(shooter, 4.0f, &wp, shooter, level.time);
    G_ResetClientThinkStandins();
}

// The traces of one shot, recorded; false when they are not the expected
// crossing of every wall by every pellet.
bool RecordShot()
{
    g_recorded.clear();
    g_recording = true;
    Shoot();
    g_recording = false;
    int backWallHits = 0;
    for (const RecordedTrace &t : g_recorded)
        backWallHits += t.result.fraction < 1.0f && t.start.x > WALL_X[2] &&
                        fabsf(t.start.x + (t.end.x - t.start.x) * t.result.fraction - BACK_WALL_X) < 1.0f;
    return !g_recorded.empty() && backWallHits >= PELLETS;
}

// The recorded traces again, alone; false when one disagrees with the shot.
bool Replay()
{
    const uint8_t *priorities = Bullet_HitLocationPriorities(&weapontest::testWeaponDefs[SHOTGUN]);
    bool agree = true;
    for (const RecordedTrace &t : g_recorded)
    {
        TraceResult tr;
        G_LocationalTrace(&tr, t.start, t.end, t.ignore, BULLET_TRACE_CONTENTS, priorities);
        agree &= tr.fraction == t.result.fraction && tr.hitType == t.result.hitType && tr.hitId == t.result.hitId;
    }
    return agree;
}

bool PrepareShots(benchmark::State &state)
{
    if (!StartCombatLevel())
    {
        state.SkipWithError("the combat level did not load");
        return false;
    }
    if (!RecordShot())
    {
        state.SkipWithError("the pellets did not cross the three walls");
        return false;
    }
    return true;
}

void BM_ShotgunThroughThreeWalls(benchmark::State &state)
{
    if (!PrepareShots(state))
        return;
    for (auto _ : state)
        Shoot();
    state.SetItemsProcessed(state.iterations());
    state.counters["traces/shot"] = (double)g_recorded.size();
}
BENCHMARK(BM_ShotgunThroughThreeWalls);

void BM_ShotgunTracesReplayed(benchmark::State &state)
{
    if (!PrepareShots(state))
        return;
    bool agree = true;
    for (auto _ : state)
        agree &= Replay();
    if (!agree)
        state.SkipWithError("the replayed traces hit other things than the shot's");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ShotgunTracesReplayed);

// Both under the same load: PAIRED_SHOTS of each per iteration.
void BM_ShotPerReplay(benchmark::State &state)
{
    if (!PrepareShots(state))
        return;
    double shotSeconds = 0, replaySeconds = 0;
    bool agree = true;
    for (auto _ : state)
    {
        auto t = std::chrono::steady_clock::now();
        for (int i = 0; i < PAIRED_SHOTS; ++i)
            Shoot();
        shotSeconds += SecondsSince(t);
        t = std::chrono::steady_clock::now();
        for (int i = 0; i < PAIRED_SHOTS; ++i)
            agree &= Replay();
        replaySeconds += SecondsSince(t);
    }
    if (!agree)
    {
        state.SkipWithError("the replayed traces hit other things than the shot's");
        return;
    }
    state.counters["shot/replay"] = replaySeconds > 0 ? shotSeconds / replaySeconds : 0;
}
BENCHMARK(BM_ShotPerReplay);

void BM_TouchTriggersFourPlayers(benchmark::State &state)
{
    if (!StartCombatLevel())
    {
        state.SkipWithError("the combat level did not load");
        return;
    }
    g_touches = 0;
    for (int n = 0; n < PLAYERS; ++n)
        G_TouchTriggers(&g_entities[n]);
    // Each touch notifies both sides; every player meets triggers set around it.
    const int touchesPerCall = g_touches;
    if (touchesPerCall < PLAYERS * 2)
    {
        state.SkipWithError("the players did not touch the triggers around them");
        return;
    }
    double seconds = 0;
    for (auto _ : state)
    {
        const auto t = std::chrono::steady_clock::now();
        for (int n = 0; n < PLAYERS; ++n)
            G_TouchTriggers(&g_entities[n]);
        seconds += SecondsSince(t);
    }
    const double perCall = state.iterations() ? seconds / (double)state.iterations() : 0;
    state.counters["call/50ms"] = perCall / FRAME_SECONDS;
    state.counters["touches/call"] = touchesPerCall / 2;
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TouchTriggersFourPlayers);
}   // namespace
