// Stand-in until vehicles land: what VEH_HasPhysicsState answers is a plain value that tests set.
#include "game/scr/g_scr_entity_misc_seams.h"

#include <string.h>

EntityMiscSeamState g_entityMiscSeams = {false};

void G_ResetEntityMiscSeams()
{
    memset(&g_entityMiscSeams, 0, sizeof(g_entityMiscSeams));
}

bool VEH_HasPhysicsState(const Vehicle *)
{
    return g_entityMiscSeams.vehiclePhysics;
}
