// Stand-in until the weapon table and its ammunition rules land: weapon count, name lookup, room for ammunition and a new weapon, settable.
#pragma once

#include "gameshared/bg_records.h"

struct BgItemStandin
{
    int weaponCount;             // weapons 1 .. weaponCount are registered
    int ammoRoom[MAX_WEAPONS];   // what BG_GetAmmoRoomLeft answers, by weapon
    bool hasFreeWeaponPlace;     // what BG_PlayerHasFreeWeaponPlace answers
    int nameLookups;             // calls of BG_GetWeaponIndexForName
};
extern BgItemStandin bgItemStandin;
// No weapons registered, no room, no lookups.
void BG_ResetItemStandins();

int BG_GetNumWeapons();
// The first of weapons 1 .. count whose internal name matches without regard
// to case; 0 for none, an empty name or "none".
int BG_GetWeaponIndexForName(const char *name);
int BG_GetAmmoRoomLeft(int weapon, const PlayerState *ps);
// Whether the player has a free place in his inventory for the weapon.
bool BG_PlayerHasFreeWeaponPlace(const PlayerState *ps, int weapon);
