// The spawn routines of map vehicles (the "vehicletype" key names the
// definition; the collision map waits until every map entity exists) and of
// their collision maps, which are never solid themselves.
#include <stdlib.h>

#include "core/core.h"
#include "game/g_local.h"
#include "game/spawn/g_spawn.h"
#include "vehicles/vehicles.h"

void SP_script_vehicle(GameEntity *ent)
{
    const char *type;
    G_LevelSpawnString("vehicletype", "", &type);
    G_SpawnVehicle(ent, type, true);
}

// A collmap carries two "model" keys: the vehicles' model it serves and its
// brush model ("*<index>"). The display object built at spawn wrote the
// first's index over the second's, so the brush model is read again.
void SP_script_vehicle_collmap(GameEntity *ent)
{
    const SpawnVars &vars = level.spawnVars;
    for (int i = 0; i < vars.numSpawnVars; ++i)
    {
        if (!I_stricmp(vars.spawnVars[i][0], "model") && vars.spawnVars[i][1][0] == '*')
            ent->s.index = atoi(vars.spawnVars[i][1] + 1);
    }
    ent->contents = 0;
    ent->s.eType = ET_VEHICLE_COLLMAP;
}
