// Stand-in until items and weapon pick-ups land: whether a player has room in his inventory for another weapon, settable.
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
