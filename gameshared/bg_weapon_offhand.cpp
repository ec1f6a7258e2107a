// Offhand throws, cooking grenades, detonators and grenades held in hand.
#include "gameshared/bg_weapons_local.h"

void PM_Weapon_CheckOffhand(WeaponStep *)
{
    // WEAPON_STUB
}

bool PM_Weapon_CookGrenade(WeaponStep *)
{
    // WEAPON_STUB
    return false;
}

void PM_Weapon_CheckDetonator(WeaponStep *)
{
    // WEAPON_STUB
}

void PM_Weapon_OffhandPrepare(WeaponStep *)
{
    // WEAPON_STUB
}

void PM_Weapon_OffhandHold(WeaponStep *)
{
    // WEAPON_STUB
}

void PM_Weapon_OffhandStart(WeaponStep *)
{
    // WEAPON_STUB
}

void PM_Weapon_OffhandThrow(WeaponStep *)
{
    // WEAPON_STUB
}

void PM_Weapon_OffhandEnd(WeaponStep *)
{
    // WEAPON_STUB
}

void PM_Weapon_DetonateEnd(WeaponStep *)
{
    // WEAPON_STUB
}
