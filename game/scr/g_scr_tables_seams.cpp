// Stand-in until the vehicle-node field table exists: it registers nothing.
#include "game/scr/g_scr_tables_seams.h"

void VEH_AddVehicleNodeFields() {}
