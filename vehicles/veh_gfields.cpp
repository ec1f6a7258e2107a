// Stand-in: until the vehicle field table exists.
#include "vehicles/vehicles.h"

#include "game/game.h"

void VEH_RegisterVehicleFields() {}

void VEH_SetVehicleField(int row, Vehicle *vehicle)
{
    g_fieldSeamLastCall = GFieldSeamCall{"VEH_SetVehicleField", row, vehicle};
}

void VEH_GetVehicleField(int row, Vehicle *vehicle)
{
    g_fieldSeamLastCall = GFieldSeamCall{"VEH_GetVehicleField", row, vehicle};
}
