// Field-name registration of the vehicle-node script class, as the class
// set-up calls it.
#pragma once

void VEH_AddVehicleNodeFields();
