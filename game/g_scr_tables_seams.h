// Field-name registration of the four script classes, as the class set-up
// calls it.
#pragma once

void HudElem_AddClassFields();
void Path_AddNodeFields();
void VEH_AddVehicleNodeFields();
