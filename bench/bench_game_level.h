// What the benchmarks that run the server game over a world of their own
// share: the engine with the script strings the game compares against, and
// an empty entity pool that the server's world links.
#pragma once

#include <stdint.h>
#include <string.h>

#include <vector>

#include "bench/bench_engine_start.h"
#include "collision/collision.h"
#include "core/core.h"
#include "game/g_local.h"
#include "script/scr_local.h"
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

// The server's script variables, objects and class arrays, for the
// notifies that game code sends (nobody waits for them) with no script
// loaded.
inline void StartServerScriptObjects()
{
    Scr_InitVariableFreeList(SCR_VARIABLE_OBJECT_FIRST, SCR_VARIABLE_OBJECT_END, SCRIPTINSTANCE_SERVER);
    Scr_InitVariableFreeList(SCR_VARIABLE_CHILD_FIRST, SCR_VARIABLE_CHILD_END, SCRIPTINSTANCE_SERVER);
    Scr_InitInstance(SCRIPTINSTANCE_SERVER);
    Scr_CreateGlobalObjects(SCRIPTINSTANCE_SERVER);
    for (int c = 0; c < SCR_CLASS_COUNT; ++c)
        Scr_AllocClassArrays(SCRIPTINSTANCE_SERVER, c);
}

// The weapon table over defs[0 .. count] (count the highest index), each
// reset first to an empty weapon named "none".
inline void InstallWeapons(WeaponDef *defs, int count)
{
    bg_weaponTable = WeaponTable{};
    for (int i = 0; i <= count; ++i)
    {
        defs[i] = WeaponDef{};
        defs[i].internalName = "none";
        defs[i].ammoName = "";
        defs[i].clipName = "";
        bg_weaponTable.defs[i] = &defs[i];
    }
    bg_weaponTable.count = count;
}

// A timed grenade that bounces off every surface type alike.
inline void MakeBouncingGrenade(WeaponDef *def, const char *name, int aiFuseMs, float parallel, float perpendicular)
{
    def->internalName = name;
    def->weaponType = WEAPTYPE_GRENADE;
    def->timedDetonation = 1;
    def->aifuseTime = aiFuseMs;
    for (int s = 0; s < 31; ++s)
    {
        def->parallelBounce[s] = parallel;
        def->perpendicularBounce[s] = perpendicular;
    }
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

// A compiled world map held in memory becomes the level's collision world
// (as "maps/<name>.d3dbsp"), with an empty entity pool linked into it. The
// caller's restart point catches a map that does not load.
inline void LoadWorldMap(const char *name, std::vector<uint8_t> &map)
{
    Com_AdoptBsp(va("maps/%s.d3dbsp", name), map.data(), (uint32_t)map.size(), false);
    int checksum;
    CM_LoadMap(name, &checksum);
    CM_LinkWorld();
    ResetEntityPool();
}
}   // namespace benchgame
