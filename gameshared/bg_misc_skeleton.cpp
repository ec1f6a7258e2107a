// The shared small services.
#include "gameshared/bg_misc.h"

// PMOVE_SKELETON: bodies to be written.
int BG_KeywordHash(const char *) { return 0; }
// PERK_COUNT is the answer for an unknown name, one past the last valid bit.
int BG_GetPerkIndexForName(const char *) { return PERK_COUNT; }
float BG_GetWaterHeight(const Vec3 &) { return -131072.0f; }
void BG_GetPlayerViewDirection(const PlayerState *, Vec3 *, Vec3 *, Vec3 *) {}
// The result is zeroed, so a caller's vector is set whatever it held before.
void BG_GetPlayerEyePosition(const PlayerState *, int, Vec3 &out) { out = Vec3{0.0f, 0.0f, 0.0f}; }
float BG_GetVerticalBob(const PlayerState *, int, float, float) { return 0.0f; }
float BG_GetHorizontalBob(const PlayerState *, int, float, float) { return 0.0f; }
