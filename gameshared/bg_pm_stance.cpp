// Stance: standing, crouching and lying down, and the eye height.
#include "gameshared/bg_pmove_local.h"

// PMOVE_SKELETON: bodies to be written.
void PM_CheckDuck(PmoveContext *pm, PmoveLocals *) { pm->mins = playerMins; pm->maxs = playerStandMaxs; }
bool PM_CanGoProne(PmoveContext *, PmoveLocals *) { return false; }
void PM_ViewHeightAdjust(PmoveContext *, PmoveLocals *) {}
