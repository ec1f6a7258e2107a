// The game entities' count and targetnames, as the map constraint section
// reads them.
#include "game/g_local.h"

// Gives access to the level's entity count and targetnames, clamping counts and ignoring entity
// numbers out of range, so a loop up to the returned count stays inside g_entities.
int G_GetLevelEntityCount()
{
    const int count = level.num_entities;
    return count < 0 ? 0 : count > MAX_GENTITIES ? MAX_GENTITIES : count;
}

uint16_t G_GetEntityTargetname(int entnum)
{
    if (entnum < 0 || entnum >= MAX_GENTITIES)
        return 0;
    return g_entities[entnum].targetname;
}

void G_SetLevelEntityCount(int count)
{
    level.num_entities = count < 0 ? 0 : count > MAX_GENTITIES ? MAX_GENTITIES : count;
}

void G_SetEntityTargetname(int entnum, uint16_t targetname)
{
    if (entnum >= 0 && entnum < MAX_GENTITIES)
        g_entities[entnum].targetname = targetname;
}

void G_ResetMapConsEntities()
{
    level.num_entities = 0;
    // Covers the whole pool, since names can be set past the current count.
    for (GameEntity &ent : g_entities)
        ent.targetname = 0;
}
