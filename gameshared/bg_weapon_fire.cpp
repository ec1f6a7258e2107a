// Firing a weapon, its overheating, and the rechamber of bolt-action
// weapons.
#include "gameshared/bg_weapons_local.h"

void BG_FireWeapon(PmoveContext *, bool)
{
    // WEAPON_STUB
}

bool PM_Weapon_CheckRechamber(WeaponStep *)
{
    // WEAPON_STUB
    return false;
}

bool BG_CanFireOverheat(const PlayerState *)
{
    // WEAPON_STUB
    return true;
}

bool BG_WeaponMayFire(const PlayerState *ps)
{
    return BG_CanFireOverheat(ps);
}
