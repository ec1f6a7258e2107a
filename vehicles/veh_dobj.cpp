// A vehicle entity's display object as the game's code sees it: the refresh
// after a rebuild, counted, and the seat tags from the seat table.
#include "vehicles/vehicles.h"

#include "game/game.h"
#include "vehicles/veh_seats_local.h"
#include "script/script.h"

VehicleDObjRefreshes g_vehicleDObjRefreshes = {0, -1};

void VEH_UpdateVehicleDObj(GameEntity *ent)
{
    ++g_vehicleDObjRefreshes.refreshCalls;
    g_vehicleDObjRefreshes.lastRefreshEntity = ent->s.number;
}

bool VEH_GetSeatTag(const GameEntity *ent, int seat, uint16_t *tagName)
{
    if (!ent->vehicle || seat < 0 || seat >= VEH_SEAT_COUNT || !VEH_SeatExists(&VEH_InfoOf(ent->vehicle), seat))
        return false;
    // Bone names are script strings: a name never made names no bone.
    const uint16_t name = (uint16_t)Scr_FindString(veh_seatTags[seat], SCRIPTINSTANCE_SERVER);
    if (!name)
        return false;
    *tagName = name;
    return true;
}

void VEH_ResetDObjRefreshes()
{
    g_vehicleDObjRefreshes = VehicleDObjRefreshes{0, -1};
}
