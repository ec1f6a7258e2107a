// Walking and air moves: friction, acceleration and the command scales.
#include "gameshared/bg_pmove_local.h"

// PMOVE_SKELETON: bodies to be written.
void PM_Friction(PlayerState *, PmoveLocals *) {}
void PM_Accelerate(PlayerState *, const PmoveLocals *, const Vec3 &, float, float) {}
float PM_CmdScale(const PlayerState *, const UserCmd *) { return 0.0f; }
float PM_CmdScaleFly(const PmoveContext *, const UserCmd *) { return 0.0f; }
float PM_CmdScaleWalk(const PmoveContext *, const UserCmd *) { return 0.0f; }
float PM_GetStanceSpeedScale(const PlayerState *) { return 1.0f; }
void PM_SetMovementDir(PmoveContext *, PmoveLocals *) {}
void PM_WalkMove(PmoveContext *, PmoveLocals *) {}
void PM_AirMove(PmoveContext *, PmoveLocals *) {}
