// The level record and the game's fixed entity and client pools.
#include "game/g_local.h"

LevelLocals level;
GameEntity g_entities[MAX_GENTITIES];
GameClient g_clients[MAX_GAME_CLIENTS];
TimedRadiusDamage g_timedRadiusDamage[MAX_TIMED_RADIUS_DAMAGE];
int g_timedRadiusDamageCount;

int G_LevelTime()
{
    return level.time;
}

int G_LevelFrameMsec()
{
    return level.time > level.previousTime ? level.time - level.previousTime : 0;
}

bool G_LevelRegistrationAllowed()
{
    return level.initializing != 0;
}
