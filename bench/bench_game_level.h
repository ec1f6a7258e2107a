// What the benchmarks that run the server game over a world of their own
// share: the engine with the script strings the game compares against, and
// an empty entity pool that the server's world links.
#pragma once

#include <string.h>

#include "bench/bench_engine_start.h"
#include "core/core.h"
#include "game/g_local.h"
#include "script/script.h"
#include "server/server.h"

namespace benchgame
{
// The engine, files outside fast files, 32 MB of hunk and the server's
// script strings.
inline void StartCoreWithScriptStrings()
{
    // Once a process: a program whose races each set up their own world
    // shares the core, the hunk and the script strings between them.
    static bool started;
    if (started)
        return;
    started = true;
    benchstart::StartCore();
    Dvar_SetBool(useFastFile, false);
    Com_InitHunkMemoryOfSize(32 << 20);
    Scr_InitStrings(SCRIPTINSTANCE_SERVER);
    if (!scr_const.noclass)
        Scr_CreateConstStrings();
}

// Every entity slot cleared and numbered, handed to the server, whose world
// starts empty.
inline void ResetEntityPool()
{
    memset(g_entities, 0, sizeof(g_entities));
    for (int i = 0; i < MAX_GENTITIES; ++i)
        g_entities[i].s.number = i;
    SV_SetGameEntityPools(g_entities, MAX_GENTITIES, (int)sizeof(GameEntity), nullptr, 0, nullptr, 0, nullptr, 0);
    SV_ClearWorld();
}
}   // namespace benchgame
