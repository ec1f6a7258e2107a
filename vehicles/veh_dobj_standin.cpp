// Stand-in until vehicles exist: the display-object refresh is counted and the seat tags come from the tests.
#include "vehicles/vehicles.h"

#include <string.h>

#include "game/game.h"

VehicleDObjStandin g_vehicleDObjStandin = {0, -1, {}};

void VEH_UpdateVehicleDObj(GameEntity *ent)
{
    ++g_vehicleDObjStandin.refreshCalls;
    g_vehicleDObjStandin.lastRefreshEntity = ent->s.number;
}

bool VEH_GetSeatTag(const GameEntity *, int seat, uint16_t *tagName)
{
    if (seat < 0 || seat >= VEH_STANDIN_SEATS || !g_vehicleDObjStandin.seatTags[seat])
        return false;
    *tagName = g_vehicleDObjStandin.seatTags[seat];
    return true;
}

void VEH_ResetDObjStandin()
{
    memset(&g_vehicleDObjStandin, 0, sizeof(g_vehicleDObjStandin));
    g_vehicleDObjStandin.lastRefreshEntity = -1;
}
