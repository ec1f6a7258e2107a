// The key tables of weapon files and flame-table files, and the value names
// of the weapon file's enumerations.
#include "gameshared/bg_weapons_local.h"

// WEAPON_STUB: the 565 and 119 rows.
const FieldDef weaponDefFields[WEAPON_FIELD_COUNT] = {};
const FieldDef flameTableFields[FLAME_TABLE_FIELD_COUNT] = {};

const WeaponEnumNames *BG_GetWeaponEnumNames(int)
{
    // WEAPON_STUB
    return nullptr;
}
