// The level's state that the actor code reads.
#include "game/g_actor_services.h"

#include "game/g_local.h"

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
