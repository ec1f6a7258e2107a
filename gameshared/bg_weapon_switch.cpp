// Changing weapons: the switch check, dropping the old weapon and raising
// the new one, and the alternate modes.
#include "gameshared/bg_weapons_local.h"

void PM_Weapon_CheckForChangeWeapon(WeaponStep *)
{
    // WEAPON_STUB
}

void PM_Weapon_BeginWeaponChange(WeaponStep *, int, bool)
{
    // WEAPON_STUB
}

void PM_Weapon_FinishWeaponChange(WeaponStep *)
{
    // WEAPON_STUB
}
