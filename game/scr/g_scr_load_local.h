// What the level-script loading files share, and the parts of later
// subsystems they use: the weapons that turrets name, the means-of-death and
// hit-location names and the sentients' path-node cache.
#pragma once

#include "game/g_local.h"
#include "game/scr/g_scr_load.h"

enum
{
    SCR_ANIM_TREE_USER_LEVEL = 1,   // the anim-tree user set of a running server's level scripts
    MEANS_OF_DEATH_COUNT = 20,
    HIT_LOCATION_COUNT = 19,
};

// The load pass's step: lists the label's handle (0 with a message when the
// file or label is missing); lists nothing while scripts are skipped.
bool GScr_LoadLevelScriptAndLabel(ScrFunctionList *list, const char *file, const char *label);


// Names scripts receive: "badMOD" outside 0 .. 19; "none" outside the hit
// locations.
const char *G_GetMeansOfDeathName(int meansOfDeath);
const char *G_GetHitLocationName(int hitLoc);

// The sentient's nearest path node must be found again.
void Sentient_InvalidateNearestNode(Sentient *sentient);
