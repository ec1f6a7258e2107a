// Stand-in: vehicle records taken and calls recorded until vehicles exist; free once no entity in use holds one.
#include "vehicles/vehicles.h"

#include "core/core.h"
#include "game/game.h"

VehicleSpawnCalls g_vehicleSpawnCalls;

namespace
{
bool RecordHeld(const Vehicle *vehicle)
{
    for (const GameEntity &ent : g_entities)
        if (ent.inUse && ent.vehicle == vehicle)
            return true;
    return false;
}
}   // namespace

void G_SpawnVehicle(GameEntity *ent, const char *vehicleType)
{
    Vehicle *record = nullptr;
    for (Vehicle &v : g_vehicles)
    {
        if (!RecordHeld(&v))
        {
            record = &v;
            break;
        }
    }
    if (!record)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Hit max vehicle count");
    ent->vehicle = record;
    ++g_vehicleSpawnCalls.count;
    g_vehicleSpawnCalls.lastEntity = ent->s.number;
    I_strncpyz(g_vehicleSpawnCalls.lastType, vehicleType, sizeof(g_vehicleSpawnCalls.lastType));
}
