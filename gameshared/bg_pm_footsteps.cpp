// Landing and fall damage, footsteps, view bob cycle and the legs animation.
#include "gameshared/bg_pmove_local.h"

// PMOVE_SKELETON: bodies to be written.
void PM_CrashLand(PmoveContext *, PmoveLocals *) {}
void PM_Footsteps(PmoveContext *, PmoveLocals *) {}
void PM_FootstepEvent(PmoveContext *, PmoveLocals *, int, int, int) {}
void PM_UpdateScriptedAnim(PmoveContext *) {}
void PM_CheckLegsFitStance(PmoveContext *, PmoveLocals *) {}
int PM_SurfaceParameter(const PmoveContext *, const PmoveLocals *) { return 0; }
