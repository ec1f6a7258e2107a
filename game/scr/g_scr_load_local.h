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

// Weapons named by turrets: the index of the weapon (registered while the
// level still allows registration, else only looked up), 0 when unknown; its
// class and the animation script its turret uses ("" for none).
int G_GetTurretWeaponIndex(const char *name);
bool G_IsTurretWeapon(int weapon);
const char *G_GetWeaponAnimScript(int weapon);
// For tests: the weapon files the stand-in knows, and forgetting them.
void G_AddStandinWeapon(const char *name, bool turret, const char *animScript);
void G_ClearStandinWeapons();

// Names scripts receive: "badMOD" outside 0 .. 19; "none" outside the hit
// locations.
const char *G_GetMeansOfDeathName(int meansOfDeath);
const char *G_GetHitLocationName(int hitLoc);

// The sentient's nearest path node must be found again.
void Sentient_InvalidateNearestNode(Sentient *sentient);
