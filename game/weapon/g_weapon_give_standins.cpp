// Stand-in for giving a player a weapon until the server's weapon code exists; the calls are recorded.
#include "game/weapon/g_weapon_give_standins.h"

#include "game/g_local.h"
#include "game/weapon/g_weapons.h"
#include "gameshared/gameshared.h"

WeaponGiveStandinCalls g_weaponGiveStandinCalls;

namespace
{
bool Owns(const PlayerState &ps, int weapon)
{
    return (ps.weapons[weapon >> 5] >> (weapon & 31)) & 1u;
}

void Own(PlayerState &ps, int weapon, int modelVariant)
{
    ps.weapons[weapon >> 5] |= 1u << (weapon & 31);
    ps.weaponmodels[weapon] = (uint8_t)modelVariant;
}
}   // namespace

// Stand-in: the weapon and its alternate-mode chain become owned with the variant; a first offhand becomes current.
int G_GivePlayerWeapon(PlayerState *ps, int weapon, int modelVariant)
{
    ++g_weaponGiveStandinCalls.giveCount;
    g_weaponGiveStandinCalls.lastWeapon = weapon;
    g_weaponGiveStandinCalls.lastModelVariant = modelVariant;
    const int count = BG_GetNumWeapons();
    if (weapon < 1 || weapon > count || weapon >= MAX_WEAPONS)
        return 0;
    Own(*ps, weapon, modelVariant);
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    if (def->offhandClass != OFFHAND_CLASS_NONE)
    {
        if (!ps->offHandIndex)
            ps->offHandIndex = weapon;
        return 1;
    }
    // The chain ends at none, at a weapon already owned, or after as many steps as there are weapons.
    int next = def->altWeaponIndex;
    for (int steps = 0; steps < count && next >= 1 && next <= count && next < MAX_WEAPONS && !Owns(*ps, next); ++steps)
    {
        Own(*ps, next, modelVariant);
        next = BG_GetWeaponDef(next)->altWeaponIndex;
    }
    return 1;
}
