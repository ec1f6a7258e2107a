// The game entities' count and targetnames, as the map constraint section
// reads them, until the game entities keep their own.
#include "game/game.h"

#include <string.h>

namespace
{
// Stand-in until the game entities carry their own fields: the entity count and targetnames by entity number.
int g_levelEntityCount;
uint16_t g_entityTargetnames[MAX_GENTITIES];
}   // namespace

int G_GetLevelEntityCount()
{
    return g_levelEntityCount;
}

uint16_t G_GetEntityTargetname(int entnum)
{
    if (entnum < 0 || entnum >= MAX_GENTITIES)
        return 0;
    return g_entityTargetnames[entnum];
}

void G_SetLevelEntityCount(int count)
{
    g_levelEntityCount = count < 0 ? 0 : count > MAX_GENTITIES ? MAX_GENTITIES : count;
}

void G_SetEntityTargetname(int entnum, uint16_t targetname)
{
    if (entnum >= 0 && entnum < MAX_GENTITIES)
        g_entityTargetnames[entnum] = targetname;
}

void G_ResetMapConsEntities()
{
    g_levelEntityCount = 0;
    memset(g_entityTargetnames, 0, sizeof(g_entityTargetnames));
}
