// Weapon files: reading "weapons/sp/<name>" into a weapon definition, the
// default weapon, flame tables and the release of the weapons' script
// strings.
#include "gameshared/bg_weapons_local.h"

WeaponDef *BG_LoadWeaponDef(const char *)
{
    // WEAPON_STUB
    return nullptr;
}

WeaponDef *BG_ParseWeaponFile(const char *)
{
    // WEAPON_STUB
    return nullptr;
}

WeaponDef *BG_CreateDefaultWeaponDef()
{
    // WEAPON_STUB
    return nullptr;
}

FlameTable *BG_LoadFlameTable(const char *)
{
    // WEAPON_STUB
    return nullptr;
}

FlameTable *BG_FindOrLoadFlameTable(const char *)
{
    // WEAPON_STUB
    return nullptr;
}

void BG_FreeWeaponDefStrings()
{
    // WEAPON_STUB
}
