// Reloading: the reload input, whole and segmented reload cycles and the
// ammunition they move from the reserve into the clip.
#include "gameshared/bg_weapons_local.h"

void PM_Weapon_CheckReload(WeaponStep *)
{
    // WEAPON_STUB
}

void PM_Weapon_StartReload(WeaponStep *)
{
    // WEAPON_STUB
}

void PM_Weapon_FinishReload(WeaponStep *)
{
    // WEAPON_STUB
}

void PM_Weapon_FinishReloadStart(WeaponStep *)
{
    // WEAPON_STUB
}

void PM_Weapon_ReloadDelayRanOut(WeaponStep *)
{
    // WEAPON_STUB
}
