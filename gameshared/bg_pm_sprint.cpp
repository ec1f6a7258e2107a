// Sprinting, the bayonet charge and foliage sounds.
#include "gameshared/bg_pmove_local.h"

// PMOVE_SKELETON: bodies to be written.
void PM_UpdateSprint(PmoveContext *, const PmoveLocals *) {}
int PM_GetSprintLeft(const PlayerState *, int) { return 0; }
int BG_GetMaxSprintTime(const PlayerState *) { return 0; }
void PM_CheckMeleeCharge(PmoveContext *, PmoveLocals *) {}
void PM_StartMeleeCharge(PlayerState *, float, int) {}
void PM_FoliageSounds(PmoveContext *) {}
