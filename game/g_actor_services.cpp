// The level's state that the actor code reads.
#include "game/g_actor_services.h"

#include "game/g_local.h"

// Answers the actor code straight from the level record at each call; the spawn variables come
// back as a pointer into it, not a copy.
int G_EntityCount()
{
    return level.num_entities;
}

int G_RunningEntityNum()
{
    return level.runningEntity;
}

bool G_LevelIsLoading()
{
    return level.loadType != 0;
}

bool G_EntityArrayReady()
{
    return level.gentities != nullptr;
}

int G_GetAILimit()
{
    return level.aiLimit;
}

const SpawnVars *G_LevelSpawnVars()
{
    return &level.spawnVars;
}
