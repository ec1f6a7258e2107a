// Field-name registration of the path-node and vehicle-node script classes,
// as the class set-up calls it.
#pragma once

void Path_AddNodeFields();
void VEH_AddVehicleNodeFields();
