// Indexed access to a parsed spawn block.
#include "game/spawn/g_spawn_var_list.h"

#include "game/g_local.h"

// Clamps the count to 0 .. MAX_SPAWN_VARS, with a null block counting as empty; both getters test
// their index against it before they touch the block, so a bad index gives null.
int G_SpawnVarCount(const SpawnVars *spawnVars)
{
    if (!spawnVars || spawnVars->numSpawnVars < 0)
        return 0;
    return spawnVars->numSpawnVars < MAX_SPAWN_VARS ? spawnVars->numSpawnVars : MAX_SPAWN_VARS;
}

const char *G_SpawnVarKey(const SpawnVars *spawnVars, int index)
{
    return index >= 0 && index < G_SpawnVarCount(spawnVars) ? spawnVars->spawnVars[index][0] : nullptr;
}

const char *G_SpawnVarValue(const SpawnVars *spawnVars, int index)
{
    return index >= 0 && index < G_SpawnVarCount(spawnVars) ? spawnVars->spawnVars[index][1] : nullptr;
}
