// Mantling: finding a ledge ahead and climbing onto or over it along the mantle animations.
#include "gameshared/bg_pmove_local.h"

// PMOVE_SKELETON: bodies to be written.
void Mantle_CreateAnims() {}
bool Mantle_IsWeaponInactive(const PlayerState *) { return false; }
void Mantle_Check(PmoveContext *, PmoveLocals *) {}
void Mantle_Move(PmoveContext *, PmoveLocals *) {}
void Mantle_CapView(PlayerState *) {}
