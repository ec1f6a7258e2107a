// The movement driver: steps of one command, traces and the touch list.
#include "gameshared/bg_pmove_local.h"

// PMOVE_SKELETON: bodies to be written.
PmoveCallbacks pmoveCallbacks[2];
// The boxes are measured from the feet: the mins have z 0, so the origin lies on the bottom face.
// A stance change moves the top alone, from 70 to 50 to 30, and the 30 by 30 unit footprint stays
// the same.
const Vec3 playerMins = {-15.0f, -15.0f, 0.0f};
const Vec3 playerStandMaxs = {15.0f, 15.0f, 70.0f};
const Vec3 playerCrouchMaxs = {15.0f, 15.0f, 50.0f};
const Vec3 playerProneMaxs = {15.0f, 15.0f, 30.0f};
// The side of the context picks one of the two tables, so it must be 0 or 1; the index is used
// here without a check.
const PmoveCallbacks &PM_Callbacks(const PmoveContext *pm) { return pmoveCallbacks[pm->side]; }
void Pmove(PmoveContext *) {}
void PmoveSingle(PmoveContext *) {}
void PM_Trace(PmoveContext *pm, TraceResult *results, const Vec3 &start, const Vec3 &mins, const Vec3 &maxs, const Vec3 &end, int passEntityNum, int contentMask) { PM_Callbacks(pm).trace(results, start, mins, maxs, end, passEntityNum, contentMask, nullptr, 0); }
void PM_PlayerTrace(PmoveContext *pm, TraceResult *results, const Vec3 &start, const Vec3 &mins, const Vec3 &maxs, const Vec3 &end, int passEntityNum, int contentMask) { PM_Trace(pm, results, start, mins, maxs, end, passEntityNum, contentMask); }
void PM_GatherEntityCollision(const Vec3 &, const Vec3 &, const Vec3 &, const Vec3 &, colgeom_visitor_inlined_t<PMOVE_COLLISION_RESULTS> *) {}
void PM_AddTouchEnt(PmoveContext *, int) {}
int PM_GetEffectiveStance(const PlayerState *) { return 0; }
bool PM_WeaponFreezesMovement(const PlayerState *) { return false; }
void PM_DropTimers(PlayerState *, PmoveLocals *) {}
void PM_UpdateAimWalk(PmoveContext *) {}
