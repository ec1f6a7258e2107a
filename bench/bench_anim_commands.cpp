// Animation commands at their worst: a frame in which 32 entities each store
// 10 commands into a slot array that is full of live commands, followed by
// the expiry sweep, against the 50 ms of a server frame. The counter
// "budget_ratio" is the frame's share of that budget.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <string.h>

#include "animation/animation.h"
#include "bench/bench_engine_start.h"
#include "game/g_anim_cmds.h"
#include "game/g_local.h"
#include "script/script.h"

namespace
{
const int ENTITIES = 32;
const int COMMANDS_PER_ENTITY = 10;
const int FIRST_ENTITY = 100;
const double FRAME_BUDGET_SECONDS = 0.050;

void *Alloc(int size)
{
    return calloc(1, (size_t)size);
}

XAnimTree *g_tree;

void StartLevel()
{
    static bool started;
    if (!started)
    {
        started = true;
        benchstart::StartCore();
        Scr_InitStrings(SCRIPTINSTANCE_SERVER);
        XAnimInit();
        const int entries = 2 * MAX_ANIM_COMMANDS;
        const int size = (int)offsetof(XAnim, entries) + entries * (int)sizeof(XAnimEntry);
        XAnim *anims = (XAnim *)Alloc(size);
        anims->size = entries;
        anims->entries[0].numChildren = (uint16_t)(entries - 1);
        anims->entries[0].u.blend.firstChild = 1;
        for (int i = 1; i < entries; ++i)
            anims->entries[i].isAnim = 1;
        g_tree = XAnimCreateTree(anims, Alloc);
    }
    memset(&level, 0, sizeof(level));
    level.time = 10000;
    G_InitAnimCommands();
    for (int e = 0; e < ENTITIES; ++e)
    {
        GameEntity &ent = g_entities[FIRST_ENTITY + e];
        memset(&ent, 0, sizeof(ent));
        ent.s.number = FIRST_ENTITY + e;
        ent.inUse = 1;
        ent.animTree = g_tree;
    }
}

// Every slot live: recent clears of the entities' other animations, which
// the sweep keeps, so each store scans the whole array.
void FillWithClears()
{
    for (int i = 0; i < MAX_ANIM_COMMANDS; ++i)
    {
        AnimCommand &c = g_animCommands[i];
        c.slotIndex = i;
        c.cmdType = ANIMCMD_CLEAR;
        c.cmdTime = level.time - 1;
        c.entNum = FIRST_ENTITY + i % ENTITIES;
        c.animIndex = MAX_ANIM_COMMANDS + i / ENTITIES;
    }
}

void BM_AnimCommandFrame(benchmark::State &state)
{
    StartLevel();
    FillWithClears();
    // The entities' own commands hold the last slots of the array.
    for (int e = 0; e < ENTITIES; ++e)
        for (int k = 0; k < COMMANDS_PER_ENTITY; ++k)
        {
            AnimCommand &c = g_animCommands[MAX_ANIM_COMMANDS - 1 - (e * COMMANDS_PER_ENTITY + k)];
            c.cmdType = ANIMCMD_SET;
            c.entNum = FIRST_ENTITY + e;
            c.animIndex = 1 + k;
        }
    int frame = 0;
    for (auto _ : state)
    {
        ++frame;
        const float weight = (frame & 1) ? 0.5f : 0.75f;   // a new weight each frame: no command is a repeat
        for (int e = 0; e < ENTITIES; ++e)
            for (int k = 0; k < COMMANDS_PER_ENTITY; ++k)
                G_StoreAnimCommand((unsigned)(1 + k), ANIMCMD_SET, &g_entities[FIRST_ENTITY + e], g_tree, 0, weight,
                                   0.2f, 1.0f, ANIMCMD_FLAG_FULL);
        level.time += 1;
        G_ExpireAnimCommands();
        // The sweep freed the sets (their animations have no node); the
        // next frame finds the array as full again.
        state.PauseTiming();
        for (int i = 0; i < MAX_ANIM_COMMANDS; ++i)
            if (!g_animCommands[i].cmdTime)
                g_animCommands[i].cmdTime = level.time - 1;
        if (level.time > 14000)
        {
            level.time = 10000;
            for (AnimCommand &c : g_animCommands)
                c.cmdTime = level.time - 1;
        }
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize(g_animCommands[0].cmdSequence);
    state.SetItemsProcessed(state.iterations() * ENTITIES * COMMANDS_PER_ENTITY);
    state.counters["budget_ratio"] = benchmark::Counter((double)state.iterations() * FRAME_BUDGET_SECONDS,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AnimCommandFrame);
}   // namespace

// The player animation script's two passes against one plain tokenizer pass.
#include "bench/bench_anim_script_parse.h"
