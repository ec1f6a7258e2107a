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

void G_ClearLevelChanging()
{
    level.exitLevelState = 0;
    level.exitTime = 0;
}

void G_SaveRestored()
{
    if (!g_scr_data.saveRestored)
        return;
    Scr_FreeThread(Scr_ExecEntityThread(SCRIPTINSTANCE_SERVER, ENTITYNUM_WORLD, (unsigned)g_scr_data.saveRestored, 0, 0),
                   SCRIPTINSTANCE_SERVER);
}

void G_NotifySnapshotAcknowledged()
{
    // Packets come in while no level script runs (between levels, or after a
    // script error): there is then no callback to start.
    if (!g_scr_data.levelNotify || !Scr_IsActive())
        return;
    Scr_AddConstString(SCRIPTINSTANCE_SERVER, scr_const.snapacknowledged);
    Scr_FreeThread(Scr_ExecLevelThread(SCRIPTINSTANCE_SERVER, (unsigned)g_scr_data.levelNotify, 1),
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
