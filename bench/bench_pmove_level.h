// The test level for benchmarks of player movement: the proving ground's
// collision world with a player entity, the server row of movement
// callbacks, the shared dvars and a plain weapon table, started once; and
// one movement context for every run.
#pragma once

#include <string.h>

#include <string>

#include "animation/xmodel_local.h"
#include "bench/bench_engine_start.h"
#include "bench/bench_game_level.h"
#include "bench/fuzz/fuzz_test_level.h"
#include "collision/collision.h"
#include "core/core.h"
#include "game/g_local.h"
#include "gameshared/animscript/bg_animscript_standins.h"
#include "gameshared/gameshared.h"
#include "script/script.h"
#include "server/server.h"
#include "tests/support/weapon_table.h"
#include "tests/support/anim_script_fixture.h"

namespace pmovelevel
{
enum
{
    PLAYER_MASK = 0x2810011,
};

// The level's player start, on flat floor.
inline const Vec3 kPlayerStart = {0, -200, 16};

// False when the test level does not load.
inline bool StartLevel()
{
    static int started;
    if (started)
        return started > 0;
    started = -1;
    benchgame::StartCoreWithScriptStrings();
    XModel_SetFileHooks(fuzzlevel::ReadGameFile, servedfiles::Free);
    XModel_SetMaterialHook(fuzzlevel::AnyMaterial);
    static std::string bsp;
    if (!fuzzlevel::LoadTestLevelMap(&bsp))
        return false;
    CM_LinkWorld();
    CM_LinkAllStaticModels();
    benchgame::ResetEntityPool();
    g_entities[0].inUse = 1;
    g_entities[0].client = &g_clients[0];
    BG_RegisterDvars();
    weapontest::ResetTestWeaponTable();
    animfixture::Install();
    G_InstallPmoveCallbacks();
    CM_SetTraceThreadSlot(0);
    started = 1;
    return true;
}

inline PmoveContext *Context()
{
    static PmoveContext *pm;
    if (!pm)
    {
        pm = new PmoveContext();
        CM_InitGeomVisitor(&pm->collision);
    }
    return pm;
}
}   // namespace pmovelevel
