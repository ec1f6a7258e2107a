// What missiles ask of subsystems that are still to come.
#include "game/weapon/g_missile_local.h"

// Stand-in until guided missiles land: no rocket steers.
void G_GuidedMissileUpdate(GameEntity *) {}

bool G_GuidedMissileIsActive(GameEntity *)
{
    return false;
}

// Stand-in until missile attractors land: nothing bends a missile's path and there is nothing to draw.
void G_MissileApplyAttractors(GameEntity *) {}

void G_MissileDrawAttractors() {}
