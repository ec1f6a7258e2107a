// Stand-in until vehicles exist: the display-object refresh and the seat tags, recorded and settable by tests.
#pragma once

#include <stdint.h>

struct GameEntity;

// After the vehicle entity's display object was rebuilt (or dropped).
void VEH_UpdateVehicleDObj(GameEntity *ent);
// The tag a seat of the vehicle uses (its alternative tag when the seat
// takes one); false when the vehicle has no such seat.
bool VEH_GetSeatTag(const GameEntity *ent, int seat, uint16_t *tagName);

enum
{
    VEH_STANDIN_SEATS = 8,
};
struct VehicleDObjStandin
{
    int refreshCalls;
    int lastRefreshEntity;
    uint16_t seatTags[VEH_STANDIN_SEATS];   // 0: no such seat
};
extern VehicleDObjStandin g_vehicleDObjStandin;
void VEH_ResetDObjStandin();
