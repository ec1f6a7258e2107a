// Ground detection: the ground trace, leaving solid, and missing the ground.
#include "gameshared/bg_pmove_local.h"

// PMOVE_SKELETON: bodies to be written.
void PM_GroundTrace(PmoveContext *, PmoveLocals *) {}
bool PM_CorrectAllSolid(PmoveContext *, PmoveLocals *, TraceResult *) { return false; }
void PM_GroundTraceMissed(PmoveContext *, PmoveLocals *) {}
