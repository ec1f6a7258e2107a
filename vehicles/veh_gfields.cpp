// Stand-in: until the vehicle field table and the vehicle nodes exist.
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

void VEH_GetNodeField(int fieldIndex, int nodeIndex)
{
    g_fieldSeamLastCall =
        GFieldSeamCall{"VEH_GetNodeField", fieldIndex, reinterpret_cast<const void *>((intptr_t)nodeIndex)};
}
