// Jumping: the jump start, ladder push-off and the landing slowdown.
#include "gameshared/bg_pmove_local.h"

// PMOVE_SKELETON: bodies to be written.
bool Jump_Check(PmoveContext *, PmoveLocals *) { return false; }
void Jump_Start(PmoveContext *, PmoveLocals *, float) {}
void Jump_AddEvent(PlayerState *, PmoveLocals *) {}
void Jump_PushOffLadder(PlayerState *, PmoveLocals *) {}
void Jump_ApplySlowdown(PlayerState *) {}
float Jump_GetLandFactor(PlayerState *) { return 1.0f; }
void Jump_ClampVelocity(PlayerState *, const Vec3 &) {}
