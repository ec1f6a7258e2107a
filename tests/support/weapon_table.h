// A weapon table of plain records for tests of the code that reads weapon
// definitions: every index holds a zeroed record named "none" (scales 1),
// and all 127 indexes count as registered. Tests set the fields they need.
#pragma once

#include "gameshared/weapon/bg_weapons.h"

namespace weapontest
{
inline WeaponDef testWeaponDefs[MAX_WEAPONS];

inline void ResetTestWeaponTable()
{
    bg_weaponTable = WeaponTable{};
    for (int i = 0; i < MAX_WEAPONS; ++i)
    {
        WeaponDef &def = testWeaponDefs[i];
        def = WeaponDef{};
        def.internalName = "none";
        def.ammoName = "";
        def.clipName = "";
        def.sprintDurationScale = 1.0f;
        def.duckedSprintScale = 1.0f;
        def.sprintScale = 1.0f;
        bg_weaponTable.defs[i] = &def;
    }
    bg_weaponTable.count = MAX_WEAPONS - 1;
}
}   // namespace weapontest
