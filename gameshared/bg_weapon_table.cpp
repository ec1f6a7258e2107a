// The weapon table: weapon names to indexes, registration and the slots
// weapons share.
#include "gameshared/bg_weapons_local.h"

WeaponTable bg_weaponTable;

void BG_ClearWeaponDefs()
{
    // WEAPON_STUB
}

int BG_GetNumWeapons()
{
    return bg_weaponTable.count;
}

const WeaponDef *BG_GetWeaponDef(int weaponIndex)
{
    if (weaponIndex < 0 || weaponIndex > bg_weaponTable.count || weaponIndex >= MAX_WEAPONS ||
        !bg_weaponTable.defs[weaponIndex])
        weaponIndex = 0;
    static WeaponDef none = [] {
        WeaponDef def{};
        def.internalName = "none";
        return def;
    }();
    return bg_weaponTable.defs[weaponIndex] ? bg_weaponTable.defs[weaponIndex] : &none;   // WEAPON_STUB: until the table fills entry 0
}

int BG_FindWeaponIndexForName(const char *)
{
    // WEAPON_STUB
    return 0;
}

int BG_GetWeaponIndexForName(const char *, WeaponRegisterFn)
{
    // WEAPON_STUB
    return 0;
}

int BG_RegisterWeapon(WeaponDef *, WeaponRegisterFn)
{
    // WEAPON_STUB
    return 0;
}

void BG_SetupWeaponDefIndexes(int)
{
    // WEAPON_STUB
}

void BG_SetupWeaponIndexes()
{
    // WEAPON_STUB
}

int BG_GetWeaponIndexForDef(const WeaponDef *)
{
    // WEAPON_STUB
    return 0;
}

int BG_GetPlayerWeaponIndex(const PlayerState *ps)
{
    // WEAPON_STUB
    return ps->weapon;
}

bool BG_PlayerHasValidWeapon(int, const PlayerState *)
{
    // WEAPON_STUB
    return false;
}
