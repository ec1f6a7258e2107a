// Water levels, swimming and the undertow volumes.
#include "gameshared/bg_pmove_local.h"

// PMOVE_SKELETON: bodies to be written.
int PM_GetWaterLevel(const PmoveContext *, const Vec3 &) { return 0; }
void PM_WaterMove(PmoveContext *, PmoveLocals *) {}
void PM_ClearUndertowVolumes() {}
bool PM_AddUndertowVolume(unsigned, const Vec3 &) { return false; }
bool PM_InUndertow(const Vec3 &) { return false; }
