// Giving a player a weapon: the refusals, the offhand rules, the alternate
// modes that come with a weapon, and which weapon a mounted player uses.
#include <stdio.h>

#include "core/core.h"
#include "game/g_local.h"
#include "game/weapon/g_weapons.h"
#include "gameshared/gameshared.h"
#include "server/server.h"

namespace
{
bool Owns(const PlayerState *ps, int weapon)
{
    return (ps->weapons[weapon >> 5] >> (weapon & 31)) & 1u;
}

void SetBit(uint32_t *bits, int weapon)
{
    bits[weapon >> 5] |= 1u << (weapon & 31);
}

void ClearBit(uint32_t *bits, int weapon)
{
    bits[weapon >> 5] &= ~(1u << (weapon & 31));
}

bool InTable(int weapon)
{
    return weapon >= 1 && weapon < MAX_WEAPONS && weapon <= BG_GetNumWeapons();
}

bool HasModel(const WeaponDef *def, int model)
{
    if (model < 0 || model >= MAX_WEAPON_MODELS)
        return false;
    if (def->gunModel[model])
        return true;
    // Stand-in until weapon models load into weapon definitions: a weapon without any model is given.
    for (const XModel *any : def->gunModel)
        if (any)
            return false;
    return true;
}
}   // namespace

void G_SendOffhandWeaponCommand(int weapon, int clientNum)
{
    char text[32];
    snprintf(text, sizeof(text), "%c %i", 'C', weapon);
    SV_GameSendServerCommand(clientNum, 1, text);
}

int G_GivePlayerWeapon(PlayerState *ps, int weapon, int model)
{
    if (!InTable(weapon) || Owns(ps, weapon))
        return 0;
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    if (def->weaponClass == WEAPCLASS_TURRET || def->weaponClass == WEAPCLASS_NON_PLAYER || !HasModel(def, model))
        return 0;

    SetBit(ps->weapons, weapon);
    ClearBit(ps->weaponrechamber, weapon);
    ClearBit(ps->weaponold, weapon);
    ps->weaponmodels[weapon] = (uint8_t)model;
    if (def->weaponClass == WEAPCLASS_ITEM)
        return 1;

    if (def->offhandClass != OFFHAND_CLASS_NONE)
    {
        if (!ps->offHandIndex)
        {
            ps->offHandIndex = weapon;
            G_SendOffhandWeaponCommand(weapon, ps->clientNum);
            return 1;
        }
        if (BG_GetTotalAmmo(ps->offHandIndex, ps) > 0)
            return 1;
        const int current = BG_GetWeaponDef(ps->offHandIndex)->offhandClass;
        const int next = BG_GetFirstAvailableOffhandOfClass(ps, current);
        ps->offHandIndex = next ? next : weapon;
        G_SendOffhandWeaponCommand(ps->offHandIndex, ps->clientNum);
        return 1;
    }

    // Each step owns one more weapon, so a chain that loops ends at the first
    // weapon met again.
    for (int alt = def->altWeaponIndex; InTable(alt) && !Owns(ps, alt); alt = BG_GetWeaponDef(alt)->altWeaponIndex)
    {
        SetBit(ps->weapons, alt);
        ClearBit(ps->weaponrechamber, alt);
        ps->weaponmodels[alt] = (uint8_t)model;
    }
    return 1;
}

int G_GetPlayerActiveWeapon(const PlayerState *ps, int)
{
    int weapon = 0;
    if (ps->eFlags & EF_VEHICLE_ACTIVE)
        weapon = G_GetVehicleSeatWeapon(ps);
    else if ((ps->eFlags & EF_TURRET_ACTIVE) && ps->viewlocked && ps->viewlocked_entNum >= 0 &&
             ps->viewlocked_entNum < MAX_GENTITIES)
        weapon = g_entities[ps->viewlocked_entNum].s.weapon;
    if (weapon)
        return weapon;
    return (ps->weapFlags & 0x2) ? ps->offHandIndex : ps->weapon;
}
