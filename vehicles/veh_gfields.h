// What the game's field code uses of vehicles: the vehicle field table
// (field indexes 0x8000 + row) and the fields of vehicle nodes (class 3).
#pragma once

struct Vehicle;

void VEH_RegisterVehicleFields();
void VEH_SetVehicleField(int row, Vehicle *vehicle);
void VEH_GetVehicleField(int row, Vehicle *vehicle);
void VEH_GetNodeField(int fieldIndex, int nodeIndex);
