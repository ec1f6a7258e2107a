// Ladders: finding one ahead and climbing it.
#include "gameshared/bg_pmove_local.h"

// PMOVE_SKELETON: bodies to be written.
void PM_CheckLadderMove(PmoveContext *, PmoveLocals *) {}
void PM_LadderMove(PmoveContext *, PmoveLocals *) {}
