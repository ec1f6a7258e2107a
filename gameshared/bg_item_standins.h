// Stand-in: whether a player has room in his inventory for another weapon, settable. The inventory is a bit per
// weapon and nothing yet bounds how many weapons a touch may add to it; the game's answer is false, so a touch takes
// ammunition only for a weapon the player holds (or its alternate mode), or for a frag grenade.
#pragma once

#include "gameshared/bg_records.h"

struct BgItemStandin
{
    bool hasFreeWeaponPlace;   // what BG_PlayerHasFreeWeaponPlace answers
};
extern BgItemStandin bgItemStandin;
void BG_ResetItemStandins();

// Whether the player has a free place in his inventory for the weapon.
bool BG_PlayerHasFreeWeaponPlace(const PlayerState *ps, int weapon);
