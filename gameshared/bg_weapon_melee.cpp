// Melee: the swing, the bayonet charge and the recovery.
#include "gameshared/bg_weapons_local.h"

void PM_Weapon_CheckMelee(WeaponStep *)
{
    // WEAPON_STUB
}

void PM_Weapon_MeleeChargeSwing(WeaponStep *)
{
    // WEAPON_STUB
}

void PM_Weapon_MeleeFire(WeaponStep *)
{
    // WEAPON_STUB
}

void PM_Weapon_MeleeEnd(WeaponStep *)
{
    // WEAPON_STUB
}
