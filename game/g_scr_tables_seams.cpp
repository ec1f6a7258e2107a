// Stand-in: until the entity, hud-element, path-node and vehicle-node field tables exist; they register nothing.
#include "game/g_scr_tables_seams.h"

void G_RegisterScriptFields() {}
void HudElem_AddClassFields() {}
void Path_AddNodeFields() {}
void VEH_AddVehicleNodeFields() {}
