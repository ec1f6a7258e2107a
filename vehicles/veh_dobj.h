// What the game's display-object code asks of a vehicle entity: the refresh
// after its display object was rebuilt, and the tags of its seats.
#pragma once

#include <stdint.h>

struct GameEntity;

// After the vehicle entity's display object was rebuilt (or dropped). What
// the vehicle keeps of the old object is not settled: the call is only
// counted (for tests) and changes nothing.
void VEH_UpdateVehicleDObj(GameEntity *ent);
// The script string of the tag a seat of the vehicle uses (seat order of
// veh_seatTags); false for an entity without a vehicle record, a seat its
// definition lacks, or a tag name no model has.
bool VEH_GetSeatTag(const GameEntity *ent, int seat, uint16_t *tagName);

struct VehicleDObjRefreshes
{
    int refreshCalls;
    int lastRefreshEntity;
};
extern VehicleDObjRefreshes g_vehicleDObjRefreshes;
void VEH_ResetDObjRefreshes();
