// The level's side of the server's restarts and saved-game loads: the flags
// the server reads, the level script's callback after a restored save and
// the corpses a restart leaves behind.
#include "game/g_local.h"

bool G_GetPersistentDataFlag()
{
    return level.keepPersistent != 0;
}

void G_ClearPersistentDataFlag()
{
    level.keepPersistent = 0;
}

bool G_IsLevelChanging()
{
    return level.exitLevelState != 0 || level.exitTime != 0;
}

void G_SaveRestored()
{
    if (!g_scr_data.saveRestored)
        return;
    Scr_FreeThread(Scr_ExecEntityThread(SCRIPTINSTANCE_SERVER, ENTITYNUM_WORLD, (unsigned)g_scr_data.saveRestored, 0, 0),
                   SCRIPTINSTANCE_SERVER);
}

void G_FreeActorCorpses()
{
    for (int i = 0; i < level.num_entities; ++i)
    {
        GameEntity *ent = &g_entities[i];
        if (ent->inUse && ent->s.eType == ET_ACTOR_CORPSE)
            G_FreeEntity(ent);
    }
}
