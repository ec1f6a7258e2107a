// The weapon while sprinting, deploying and breaking down.
#include "gameshared/bg_weapons_local.h"

void PM_Weapon_CheckSprint(WeaponStep *)
{
    // WEAPON_STUB
}

void PM_Weapon_CheckDeploy(WeaponStep *)
{
    // WEAPON_STUB
}

void PM_Weapon_SprintInEnd(WeaponStep *)
{
    // WEAPON_STUB
}

void PM_Weapon_FinishDeploy(WeaponStep *)
{
    // WEAPON_STUB
}

void PM_Weapon_FinishBreakdown(WeaponStep *)
{
    // WEAPON_STUB
}
