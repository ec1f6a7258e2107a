// The vehicle pool: records taken by vehicle entities and given back when
// they are freed, the pool emptied when a game starts, and the builtin
// "getnumvehicles".
#include "vehicles/vehicles.h"

#include <string.h>

#include <initializer_list>

#include "core/core.h"
#include "game/game.h"
#include "script/script.h"

VehicleSpawnCalls g_vehicleSpawnCalls;

namespace
{
Vehicle *FirstFreeRecord()
{
    for (Vehicle &v : g_vehicles)
    {
        if (v.entNum == VEH_ENTNUM_NONE)
            return &v;
    }
    return nullptr;
}
}   // namespace

// Stand-in until vehicles are set up whole: the record is taken and the call recorded.
void G_SpawnVehicle(GameEntity *ent, const char *vehicleType)
{
    Vehicle *record = FirstFreeRecord();
    if (!record)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Hit max vehicle count [%d]\n", VEH_MAX_VEHICLES);
    record->entNum = ent->s.number;
    ent->vehicle = record;
    ++g_vehicleSpawnCalls.count;
    g_vehicleSpawnCalls.lastEntity = ent->s.number;
    I_strncpyz(g_vehicleSpawnCalls.lastType, vehicleType, sizeof(g_vehicleSpawnCalls.lastType));
}

void VEH_ResetPathPos(VehiclePathPos *pos)
{
    memset(pos, 0, sizeof(*pos));
    pos->node = -1;
    for (VehicleNode *node : {&pos->switchNode, &pos->savedNode})
    {
        node->index = -1;
        node->speed = -1.0f;
        node->lookahead = -1.0f;
        node->angles = Vec3{3.1415927f, 3.1415927f, 3.1415927f};
        node->next = -1;
        node->prev = -1;
    }
}

void VEH_ClearVehicles()
{
    for (Vehicle &v : g_vehicles)
    {
        VEH_ResetPathPos(&v.pathPos);
        v.entNum = VEH_ENTNUM_NONE;
    }
}

int VEH_CountVehicles()
{
    int used = 0;
    for (const Vehicle &v : g_vehicles)
        used += v.entNum != VEH_ENTNUM_NONE ? 1 : 0;
    return used;
}

void VEH_ReleaseRecord(GameEntity *ent)
{
    if (ent->vehicle)
        ent->vehicle->entNum = VEH_ENTNUM_NONE;
    ent->vehicle = nullptr;
}

void GScr_GetNumVehicles()
{
    Scr_AddInt(SCRIPTINSTANCE_SERVER, VEH_CountVehicles());
}
