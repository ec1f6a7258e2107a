// One server frame of script movers: 200 door slabs moving (or turning)
// through a box packed with 816 items and 4 players, each push listing up to
// 1,024 candidates, plus the 4 players' use candidates over the 1,024
// entities. Every frame starts from the same placement, so each one pushes
// the same entities. The figure that matters is the frame's share of the
// 50 ms server frame ("budgetFraction").
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "bench/bench_engine_start.h"
#include "bench/bench_sample_world.h"
#include "collision/cm_local.h"
#include "core/core.h"
#include "game/g_dvars.h"
#include "game/g_frame.h"
#include "game/g_init_seams.h"
#include "game/mover/g_mover_local.h"
#include "game/g_use.h"
#include "script/script.h"
#include "server/server.h"
#include "game/item/g_items.h"
#include "tests/support/weapon_table.h"

namespace
{
enum
{
    kPlayers = 4,
    kFirstMover = 8,
    kMovers = 200,
    kFirstItem = kFirstMover + kMovers,
    kItems = 816,
    kColumns = 20,   // movers in a row along x
    kItemColumns = 34,
};
static_assert(kFirstItem + kItems == MAX_GENTITIES, "the whole pool");

const float kMoverSpacingX = 48.0f;
const float kMoverSpacingY = 64.0f;
const Vec3 kCorner = {-1000, -1000, 0};

std::vector<uint8_t> g_mapFile;
Vec3 g_home[MAX_GENTITIES];
int g_notifies;

void CountNotify(GameEntity *, const char *, GameEntity *, const char *)
{
    ++g_notifies;
}

void Place(GameEntity *ent, const Vec3 &origin)
{
    G_SetOrigin(ent, &origin.x);
    if (ent->client)
    {
        for (int i = 0; i < 3; ++i)
            ent->client->ps.origin[i] = origin[i];
    }
    SV_LinkEntity(ent);
}

void BuildLevel()
{
    static bool built;
    if (built)
        return;
    built = true;
    benchstart::StartCore();
    Dvar_SetBool(useFastFile, false);
    Com_InitHunkMemoryOfSize(8 << 20);
    Scr_InitStrings(0);
    Scr_CreateConstStrings();   // the classnames the use candidates are told apart by
    G_RegisterDvars();          // the use candidates' reach
    benchworld::LoadSampleWorld(2048, &g_mapFile);
    SV_ClearWorld();
    SV_SetGameEntityPools(g_entities, MAX_GENTITIES, (int)sizeof(GameEntity), g_clients, (int)sizeof(GameClient),
                          nullptr, 0, nullptr, 0);
    CM_SetTraceThreadSlot(0);
    G_ResetFrameHooks();
    g_frameHooks.notify = CountNotify;
    level.time = 10000;
    level.frameTime = GAME_FRAME_MSEC;
    for (int i = 0; i < MAX_GENTITIES; ++i)
        g_entities[i].s.number = i;

    // The slabs: inline model 1, 16 wide along x, 4 thick at y 60..64 about
    // their origins, 96 tall.
    for (int m = 0; m < kMovers; ++m)
    {
        GameEntity *ent = &g_entities[kFirstMover + m];
        ent->inUse = 1;
        ent->s.index = 1;
        ent->currentOrigin = {kCorner.x + (float)(m % kColumns) * kMoverSpacingX,
                              kCorner.y + (float)(m / kColumns) * kMoverSpacingY - 60.0f, kCorner.z};
        SP_script_brushmodel(ent);
        g_home[ent->s.number] = ent->currentOrigin;
    }
    // The items fill the slabs' box: 34 by 24 of them, 8 units square, each a
    // weapon a player could pick up, so that the players' use candidates
    // score, sort and trace them as they would a level's weapons.
    weapontest::ResetTestWeaponTable();
    weapontest::testWeaponDefs[1].internalName = "bench_rifle";
    const float spanX = kMoverSpacingX * kColumns;
    const float spanY = kMoverSpacingY * (kMovers / kColumns);
    const int itemRows = kItems / kItemColumns;
    for (int k = 0; k < kItems; ++k)
    {
        GameEntity *ent = &g_entities[kFirstItem + k];
        ent->inUse = 1;
        ent->s.eType = ET_ITEM;
        ent->s.index = 1;
        ent->contents = ITEM_CONTENTS;
        ent->mins = {-4, -4, 0};
        ent->maxs = {4, 4, 8};
        ent->s.groundEntityNum = ENTITYNUM_NONE;
        g_home[ent->s.number] = {kCorner.x + (float)(k % kItemColumns) * spanX / kItemColumns,
                                 kCorner.y + (float)(k / kItemColumns) * spanY / (float)itemRows, kCorner.z + 20.0f};
        Place(ent, g_home[ent->s.number]);
    }
    for (int p = 0; p < kPlayers; ++p)
    {
        GameEntity *ent = &g_entities[p];
        ent->inUse = 1;
        ent->client = &g_clients[p];
        g_clients[p].connected = 2;
        ent->s.eType = ET_PLAYER;
        ent->contents = 0x2000000;
        ent->mins = {-15, -15, 0};
        ent->maxs = {15, 15, 70};
        ent->s.groundEntityNum = ENTITYNUM_NONE;
        g_home[p] = {kCorner.x + 100.0f + 200.0f * (float)p, kCorner.y + 10.0f, kCorner.z + 10.0f};
        Place(ent, g_home[p]);
    }
}

// Every mover a quarter of the way into its plan, every pushed entity home.
void Rearm(bool turn, bool clear)
{
    for (int m = 0; m < kMovers; ++m)
    {
        GameEntity *ent = &g_entities[kFirstMover + m];
        const Vec3 home = g_home[ent->s.number];
        Place(ent, home);
        const Vec3 angles = {0, 0, 0};
        G_SetAngle(ent, &angles.x);
        if (turn)
            ScriptMover_SetupMoveTo(ent, &ent->s.lerp.apos, &ent->currentAngles, {0, 90, 0}, 1.0f, 0, 0);
        else
            ScriptMover_SetupMoveTo(ent, &ent->s.lerp.pos, &ent->currentOrigin, Vec3{home.x, home.y + 40.0f, home.z},
                                    1.0f, 0, 0);
    }
    for (int i = 0; i < MAX_GENTITIES; ++i)
    {
        GameEntity *ent = &g_entities[i];
        if (ent->s.eType == ET_ITEM || ent->client)
        {
            ent->s.groundEntityNum = ENTITYNUM_NONE;
            if (ent->client)
                ent->client->ps.delta_angles[1] = 0;
            Place(ent, clear ? Vec3Add(g_home[i], Vec3{0, 0, 1000}) : g_home[i]);
        }
    }
}

void BM_MoverFrame(benchmark::State &state)
{
    BuildLevel();
    const bool turn = state.range(0) == 1;
    const bool clear = state.range(0) == 2;
    double seconds = 0;
    long frames = 0;
    long pushed = 0;
    long useCandidates = 0;
    GameEntity *candidates[USE_CANDIDATES_MAX];
    for (auto _ : state)
    {
        state.PauseTiming();
        level.time = 10000;
        Rearm(turn, clear);
        level.time += 5 * GAME_FRAME_MSEC;   // a quarter of a second into the move
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        for (int m = 0; m < kMovers; ++m)
        {
            G_RunScriptMoverEntity(&g_entities[kFirstMover + m]);
            pushed += g_moverPushedCount;
        }
        for (int p = 0; p < kPlayers; ++p)
            useCandidates += G_FindUseCandidates(&g_entities[p], candidates, ENTITYNUM_NONE);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++frames;
    }
    if (!pushed != clear)
        state.SkipWithError(clear ? "a mover pushed something out of its way" : "no mover pushed anything");

    state.counters["movers"] = kMovers;
    state.counters["pushed/frame"] = frames ? (double)pushed / (double)frames : 0.0;
    state.counters["useCandidates/frame"] = frames ? (double)useCandidates / (double)frames : 0.0;
    state.counters["frame_us"] = frames ? seconds / (double)frames * 1e6 : 0.0;
    state.counters["budgetFraction"] = frames ? seconds / (double)frames / 0.050 : 0.0;
}
}   // namespace

// 0: the slabs slide along y; 1: they turn a quarter about their origins,
// which widens each one's search to the cube about its turning circle; 2:
// they slide with the items and players lifted out of their way (the cost of
// the movers alone).
BENCHMARK(BM_MoverFrame)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
