// Stand-in: until the path-node and vehicle-node field tables exist; they register nothing.
#include "game/scr/g_scr_tables_seams.h"

void Path_AddNodeFields() {}
void VEH_AddVehicleNodeFields() {}
