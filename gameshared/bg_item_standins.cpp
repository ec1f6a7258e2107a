// Stand-in until the weapon table and its ammunition rules land: settable answers over the stand-in weapon definitions.
#include "gameshared/bg_item_standins.h"

#include "core/com_string.h"
#include "gameshared/bg_weapon_standins.h"

BgItemStandin bgItemStandin;

void BG_ResetItemStandins()
{
    bgItemStandin = BgItemStandin{};
}

int BG_GetNumWeapons()
{
    if (bgItemStandin.weaponCount < 0)
        return 0;
    return bgItemStandin.weaponCount < MAX_WEAPONS ? bgItemStandin.weaponCount : MAX_WEAPONS - 1;
}

int BG_GetWeaponIndexForName(const char *name)
{
    ++bgItemStandin.nameLookups;
    if (!name || !name[0] || I_stricmp(name, "none") == 0)
        return 0;
    const int count = BG_GetNumWeapons();
    for (int i = 1; i <= count; ++i)
    {
        const char *internalName = BG_GetWeaponDef(i)->internalName;
        if (internalName && I_stricmp(internalName, name) == 0)
            return i;
    }
    return 0;
}

int BG_GetAmmoRoomLeft(int weapon, const PlayerState *)
{
    if (weapon < 0 || weapon >= MAX_WEAPONS)
        return 0;
    return bgItemStandin.ammoRoom[weapon];
}

bool BG_PlayerHasFreeWeaponPlace(const PlayerState *, int)
{
    return bgItemStandin.hasFreeWeaponPlace;
}
