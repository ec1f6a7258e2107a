// The prone body: its room, its pitches and its turning.
#include "gameshared/bg_pmove_local.h"

// PMOVE_SKELETON: bodies to be written.
bool PM_ProneMoveCheck(PmoveContext *, PmoveLocals *) { return true; }
void PM_CheckProneGround(PmoveContext *, PmoveLocals *) {}
void PM_UpdateProneTurning(PmoveContext *, PmoveLocals *) {}
bool BG_CheckProne(int, const Vec3 &, float, float *, float *, bool) { return true; }
void BG_GetProneBodyPitches(int, const PlayerState *, float, float, float *, float *) {}
