// The spawn routines of map vehicles (the "vehicletype" key names the
// definition; the collision map waits until every map entity exists) and of
// their collision maps, which are never solid themselves.
#include "game/g_local.h"
#include "game/spawn/g_spawn.h"
#include "vehicles/vehicles.h"

void SP_script_vehicle(GameEntity *ent)
{
    const char *type;
    G_LevelSpawnString("vehicletype", "", &type);
    G_SpawnVehicle(ent, type, true);
}

void SP_script_vehicle_collmap(GameEntity *ent)
{
    ent->contents = 0;
    ent->s.eType = ET_VEHICLE_COLLMAP;
}
