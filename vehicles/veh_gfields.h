// What the game's field code uses of vehicles: the vehicle field table
// (field indexes 0x8000 + row) and the fields of vehicle nodes (class 3).
#pragma once

struct Vehicle;

// Registers "vehspeed", "velocity", "mantleenabled", "turretlocked",
// "noplayerdamage" and "turretrotscale" with the entity class. The setter
// and getter are called only for entities that have a Vehicle record; rows
// outside the table do nothing. Writing "vehspeed" or "velocity" is the
// script error "vehicle field <name> is read-only"; "mantleenabled" also sets
// or clears the entity's usable contents bit (0x200000).
void VEH_AddVehicleFields();
void VEH_SetVehicleField(int row, Vehicle *vehicle);
void VEH_GetVehicleField(int row, Vehicle *vehicle);
void VEH_GetNodeField(int fieldIndex, int nodeIndex);
