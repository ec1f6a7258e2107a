// View angles with their clamps, and leaning.
#include "gameshared/bg_pmove_local.h"

// PMOVE_SKELETON: bodies to be written.
void PM_UpdateViewAngles(PmoveContext *, PmoveLocals *) {}
void PM_UpdateLean(PmoveContext *, PmoveLocals *) {}
