// The slide move and the stair-stepping slide move, with velocity clipping.
#include "gameshared/bg_pmove_local.h"

// PMOVE_SKELETON: bodies to be written.
void PM_ClipVelocity(const Vec3 &in, const Vec3 &, Vec3 &out) { out = in; }
void PM_ProjectVelocity(const Vec3 &velIn, const Vec3 &, Vec3 &velOut) { velOut = velIn; }
bool PM_SlideMove(PmoveContext *, PmoveLocals *, bool) { return false; }
void PM_StepSlideMove(PmoveContext *, PmoveLocals *, bool) {}
