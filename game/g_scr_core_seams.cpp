// Stand-in: the entity pool's spawn and free, the class spawn and the entity arguments of scripts, until the entity pool and script fields land.
#include <string.h>

#include "core/core.h"
#include "game/g_local.h"
#include "game/g_scr_core.h"
#include "server/server.h"

void Scr_AddEntity(GameEntity *ent)
{
    const int inst = SCRIPTINSTANCE_SERVER;
    Scr_AddObject(inst, Scr_GetEntityObject(ent->s.number, inst, 0, 0));
}

GameEntity *Scr_GetEntity(unsigned index)
{
    ScrEntRef ref;
    Scr_GetEntityRef(SCRIPTINSTANCE_SERVER, index, &ref);
    if (ref.classnum != 0)
        Scr_ParamError(index, SCRIPTINSTANCE_SERVER, "not an entity");
    return &g_entities[ref.entnum];
}

GameEntity *G_Spawn()
{
    for (int i = MAX_GAME_CLIENTS; i < ENTITYNUM_WORLD; ++i)
    {
        GameEntity *ent = &g_entities[i];
        if (ent->inUse)
            continue;
        memset(ent, 0, sizeof(*ent));
        ent->s.number = i;
        ent->inUse = 1;
        if (i >= level.num_entities)
            level.num_entities = i + 1;
        return ent;
    }
    Com_Error(ERR_DROP, "G_Spawn: no free entities");
}

void G_FreeEntity(GameEntity *ent)
{
    Scr_RemoveEntityObject(0, ent->s.number, SCRIPTINSTANCE_SERVER);
    const int number = ent->s.number;
    memset(ent, 0, sizeof(*ent));
    ent->s.number = number;
}

int G_CallSpawnEntity(GameEntity *ent)
{
    return ent->classname != 0;
}

void G_GetMapCenter(Vec3 &out)
{
    out = Vec3{0.0f, 0.0f, 0.0f};
}

void G_SightTrace(int *hitNum, const Vec3 &start, const Vec3 &end, int passEntityNum, int contentMask)
{
    SV_SightTrace(hitNum, start, end, passEntityNum, ENTITYNUM_NONE, contentMask);
}
