// Stand-ins for the entity pool, entity handles and game dvars, which are built in their own files.
#include <string.h>

#include "core/core.h"
#include "game/g_local.h"
#include "server/server.h"

// Entities are handed out in rising order by raising level.num_entities and freed by zeroing the
// record in place. G_Spawn does not look for freed slots, so their numbers come round again only
// after G_FreeEntities sets the count back to 0.
void EntHandle_Init() {}

void G_RegisterDvars() {}

GameEntity *G_Spawn()
{
    if (level.num_entities >= ENTITYNUM_WORLD)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "G_Spawn: no free entities");
    GameEntity *ent = &g_entities[level.num_entities++];
    SV_SetGameEntityPools(g_entities, level.num_entities, (int)sizeof(GameEntity), g_clients, (int)sizeof(GameClient),
                          nullptr, 0, nullptr, 0);
    ent->inUse = 1;
    ent->s.number = (int)(ent - g_entities);
    ent->birthtime = level.time;
    ent->anglelerprate = 540.0f;
    return ent;
}

void G_FreeEntity(GameEntity *ent)
{
    // Must come before the memset, which wipes the linked flag.
    if (ent->linked)
        SV_UnlinkEntity(ent);
    const int useCount = ent->s.lerp.useCount;
    memset(ent, 0, sizeof(*ent));
    // Carried over the memset and raised, so 4 becomes 5 and the slot's next user starts from a
    // different count.
    ent->s.lerp.useCount = useCount + 1;
}

void G_FreeEntities()
{
    for (int i = 0; i < level.num_entities; ++i)
    {
        if (g_entities[i].inUse)
            G_FreeEntity(&g_entities[i]);
    }
    if (g_entities[ENTITYNUM_WORLD].inUse)
        G_FreeEntity(&g_entities[ENTITYNUM_WORLD]);
    level.num_entities = 0;
    level.firstFreeEnt = nullptr;
    level.lastFreeEnt = nullptr;
}
