// Small shared services of the server game and the client game: the keyword
// hash, shell-shock settings, perks, item pick-up tests, the player's view
// direction and eye position, hud colour fades, the water height at a point,
// the vehicle-file field parser, view bob and weapon sway, and float helpers.
#pragma once

#include <stdint.h>

#include "core/com_types.h"
#include "gameshared/bg_records.h"

// Float helpers.
float FloatSin(float x);
int FloatRoundToInt(float x);   // nearest integer of x + 2^-30
float ClampFloat(float value, float min, float max);

int BG_KeywordHash(const char *text);

// Perks: the index is the bit in the player state's perks; 32 for a null or
// unknown name.
enum
{
    PERK_COUNT = 32,
    PERK_LONGERSPRINT = 10,
};
int BG_GetPerkIndexForName(const char *name);
inline bool BG_HasPerk(uint32_t perks, int index)
{
    return (perks >> index) & 1u;
}

// Height of the water surface over a point (both movement-callback rows).
float BG_GetWaterHeight(const Vec3 &point);

// The player's view vectors (each optional) and eye position at a time.
void BG_GetPlayerViewDirection(const PlayerState *ps, Vec3 *forward, Vec3 *right, Vec3 *up);
void BG_GetPlayerEyePosition(const PlayerState *ps, int time, Vec3 &out);

// View bob factors.
float BG_GetVerticalBob(const PlayerState *ps, int bobCycle, float speed, float maximum);
float BG_GetHorizontalBob(const PlayerState *ps, int bobCycle, float speed, float maximum);
