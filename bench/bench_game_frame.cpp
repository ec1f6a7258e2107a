// One game frame over a full level: 1,018 entities that each think every
// frame, 64 of them children linked to a parent in a higher slot, and 256
// trigger notifies queued for the frame. The figure that matters is the
// frame's share of the 50 ms server frame ("budget_fraction").
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/bench_bullet_pen_table.h"
#include "bench/bench_level_weapons.h"
#include "bench/bench_engine_start.h"
#include "core/core.h"
#include "core/universal/com_memory.h"
#include "game/g_frame.h"
#include "script/script.h"
#include "tests/support/scr_xanim_void.h"

namespace
{
enum
{
    kEntities = 1018,
    kPairs = 64,
    kNotifies = 256,
};

TagLinkInfo g_links[kPairs];
GameEntity *g_ents[kEntities];
int g_notifies;

void CountNotify(GameEntity *, const char *, GameEntity *, const char *)
{
    ++g_notifies;
}

void NoThreads() {}

void StartLevel()
{
    static bool started;
    if (started)
        return;
    started = true;
    benchstart::StartCore();
    Scr_InitStrings(0);
    // The level start gives the script classes their arrays.
    Scr_InitVariableFreeList(SCR_VARIABLE_OBJECT_FIRST, SCR_VARIABLE_OBJECT_END, 0);
    Scr_InitVariableFreeList(SCR_VARIABLE_CHILD_FIRST, SCR_VARIABLE_CHILD_END, 0);
    Scr_InitInstance(0);
    SaveGame *save = nullptr;
    // No level scripts: the path-connecting mode compiles none, and with loose
    // files and no file system there are no map key lists to read either.
    Dvar_SetBool(useFastFile, false);
    Dvar_RegisterInt("g_connectpaths", 0, 0, 2, 0, "Connect paths");
    Dvar_SetIntByName("g_connectpaths", 2);
    G_SetEntityTokenPosition("{\n\"classname\" \"worldspawn\"\n}\n");   // a map of its world entity alone
    // The level start builds the mantle animations on the hunk, read here
    // without a file system.
    Com_InitHunkMemoryOfSize(8 << 20);
    scrxanim::UseVoidOnly();
    benchpen::LoadDefaultTableWithoutGameFolder("bench_game_frame");
    benchweapons::LoadLevelWeaponsWithoutGameFolder("bench_game_frame");
    benchpen::KeepLevelStartFolder("bench_game_frame");
    G_InitGame(1, false, "", false, false, &save);
    g_frameHooks.notify = CountNotify;
    g_frameHooks.runWaitingThreads = NoThreads;
    for (GameEntity *&ent : g_ents)
    {
        ent = G_Spawn();
        ent->svFlags = SVF_NOCLIENT;
        ent->handler = ENTITY_HANDLER_SMOKE_GRENADE;
    }
    // Children in the lower slots, their parents in the upper ones.
    for (int i = 0; i < kPairs; ++i)
    {
        g_links[i].parent = g_ents[kEntities - 1 - i];
        g_links[i].index = -1;
        g_ents[i]->tagInfo = &g_links[i];
    }
}

void Rearm()
{
    for (GameEntity *ent : g_ents)
    {
        ent->nextthink = level.time + GAME_FRAME_MSEC;
        ent->s.lerp.eFlags |= 0x10;
    }
    for (int i = 0; i < kNotifies; ++i)
        G_AddTriggerNotify(g_ents[i % 200], g_ents[kEntities - 1 - i % 300]);
}

void BM_GameFrame(benchmark::State &state)
{
    StartLevel();
    double seconds = 0;
    int frames = 0;
    bool ran = true;
    for (auto _ : state)
    {
        state.PauseTiming();
        Rearm();
        g_notifies = 0;
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        G_RunFrame(level.time + GAME_FRAME_MSEC);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++frames;
        state.PauseTiming();
        for (GameEntity *ent : g_ents)
            ran = ran && ent->inUse && ent->nextthink == 0 && !(ent->s.lerp.eFlags & 0x10);
        ran = ran && g_notifies == kNotifies;
        state.ResumeTiming();
    }
    if (!ran)
        state.SkipWithError("an entity did not think, or a notify was lost");
    state.counters["entities"] = kEntities;
    state.counters["budget_fraction"] = frames ? seconds / frames / 0.050 : 0.0;
    state.counters["frame_us"] = frames ? seconds / frames * 1e6 : 0.0;
}
BENCHMARK(BM_GameFrame)->Unit(benchmark::kMicrosecond);
}   // namespace
