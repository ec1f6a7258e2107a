// Noclip, the free-flying camera, spectators and the dead.
#include "gameshared/bg_pmove_local.h"

// PMOVE_SKELETON: bodies to be written.
void PM_NoclipMove(PmoveContext *, PmoveLocals *) {}
void PM_UFOMove(PmoveContext *, PmoveLocals *) {}
void PM_SpectatorMove(PmoveContext *, PmoveLocals *) {}
void PM_DeadMove(PlayerState *, PmoveLocals *) {}
