// The spawn routine of map vehicles: the "vehicletype" key names the
// definition; the collision map waits until every map entity exists.
#include "game/g_local.h"
#include "game/spawn/g_spawn.h"
#include "vehicles/vehicles.h"

void SP_script_vehicle(GameEntity *ent)
{
    const char *type;
    G_LevelSpawnString("vehicletype", "", &type);
    G_SpawnVehicle(ent, type, true);
}
