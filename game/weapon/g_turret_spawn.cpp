// Stand-in: a turret record per turret entity in use, until the turret code keeps its records.
#include "game/game.h"

bool G_CanSpawnTurret()
{
    int used = 0;
    for (const GameEntity &ent : g_entities)
        if (ent.inUse && ent.s.eType == ET_MG42)
            ++used;
    return used < TURRET_RECORD_COUNT;
}
