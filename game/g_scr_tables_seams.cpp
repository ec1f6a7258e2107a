// Stand-in: until the hud-element, path-node and vehicle-node field tables exist; they register nothing.
#include "game/g_scr_tables_seams.h"

void HudElem_AddClassFields() {}
void Path_AddNodeFields() {}
void VEH_AddVehicleNodeFields() {}
