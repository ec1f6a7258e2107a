// Item pick-up tests: whether a player may take a weapon item lying in the
// world, whether he touches it, and the item index of a weapon name.
#include "gameshared/bg_misc.h"

#include <math.h>

#include "core/core.h"
#include "game/game.h"
#include "gameshared/bg_item_standins.h"
#include "gameshared/pmove/bg_pmove.h"
#include "gameshared/weapon/bg_weapons.h"

namespace
{
enum
{
    WEAPFLAG_NO_PICKUP = 0x80,
    OFFHAND_CLASS_FRAG = 1,
    OFFHAND_CLASS_SMOKE = 2,
    OFFHAND_CLASS_FLASH = 3,
};

constexpr float ITEM_TOUCH_RADIUS = 36.0f;
constexpr float ITEM_TOUCH_BELOW = -88.0f;   // the player's origin above the item's
constexpr float ITEM_TOUCH_ABOVE = 18.0f;

// An item index names a weapon and a model variant; only 1 .. 2047 exist, and
// anything else means the entity is not what the caller thinks it is.
int WeaponOfItem(const EntityState *item, const char *caller)
{
    if (item->index < 1 || item->index >= ITEM_INDEX_COUNT)
        Com_Error(ERR_DROP, "%s: index out of range (index is %i, eType is %i)", caller, item->index, item->eType);
    return item->index % MAX_WEAPONS;
}
}   // namespace

bool BG_PlayerHasWeapon(int weapon, const PlayerState *ps)
{
    if (weapon < 0 || weapon >= MAX_WEAPONS)
        return false;
    return (ps->weapons[weapon >> 5] >> (weapon & 31)) & 1u;
}

bool BG_PlayerCanTakeAmmoForWeapon(const PlayerState *ps, int weapon)
{
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    if (!def->ammoName)
        return true;
    const int count = BG_GetNumWeapons();
    for (int i = 1; i <= count; ++i)
    {
        if (BG_GetWeaponDef(i)->ammoIndex == def->ammoIndex && BG_GetAmmoRoomLeft(i, ps) > 0)
            return true;
    }
    return false;
}

bool BG_CanWeaponBeGrabbed(int weapon, const EntityState *item, const PlayerState *ps, bool checkAmmo)
{
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    if ((ps->pm_type == PM_LASTSTAND || ps->pm_type == PM_LASTSTAND_LINKED) && def->weaponClass != WEAPCLASS_GRENADE)
        return false;
    if (def->offhandClass == OFFHAND_CLASS_SMOKE && ps->offhandSecondary != 0)
        return false;
    if (def->offhandClass == OFFHAND_CLASS_FLASH && ps->offhandSecondary != 1)
        return false;
    // A thrown grenade lying in the world can always be thrown back.
    if (def->offhandClass == OFFHAND_CLASS_FRAG && item->eType == ET_MISSILE)
        return true;
    if (!checkAmmo)
        return !BG_PlayerHasWeapon(weapon, ps);
    if (def->offhandClass == OFFHAND_CLASS_FRAG)
        return BG_PlayerCanTakeAmmoForWeapon(ps, weapon);
    if (!BG_PlayerCanTakeAmmoForWeapon(ps, weapon))
        return false;
    return BG_PlayerHasWeapon(weapon, ps) || BG_PlayerHasFreeWeaponPlace(ps, weapon);
}

bool BG_CanItemBeGrabbed(const EntityState *item, const PlayerState *ps, bool checkAmmo)
{
    if (ps->weapFlags & WEAPFLAG_NO_PICKUP)
        return false;
    const int weapon = WeaponOfItem(item, "BG_CanItemBeGrabbed");
    if (BG_CanWeaponBeGrabbed(weapon, item, ps, checkAmmo))
        return true;
    const int alt = BG_GetWeaponDef(weapon)->altWeaponIndex;
    return alt > 0 && alt < MAX_WEAPONS && BG_CanWeaponBeGrabbed(alt, item, ps, checkAmmo);
}

bool BG_PlayerHasRoomForAllAmmoTypesOfEnt(const PlayerState *ps, const EntityState *item)
{
    const int weapon = WeaponOfItem(item, "BG_PlayerHasRoomForAllAmmoTypesOfEnt");
    if (weapon == 0 || !BG_PlayerCanTakeAmmoForWeapon(ps, weapon))
        return false;
    const int alt = BG_GetWeaponDef(weapon)->altWeaponIndex;
    if (alt > 0 && alt < MAX_WEAPONS && !BG_PlayerCanTakeAmmoForWeapon(ps, alt))
        return false;
    return true;
}

bool BG_PlayerTouchesItem(const PlayerState *ps, const EntityState *item, int time)
{
    float origin[3];
    BG_EvaluateTrajectory(&item->lerp.pos, time, origin);
    if (fabsf(ps->origin[0] - origin[0]) > ITEM_TOUCH_RADIUS || fabsf(ps->origin[1] - origin[1]) > ITEM_TOUCH_RADIUS)
        return false;
    const float above = ps->origin[2] - origin[2];
    return above >= ITEM_TOUCH_BELOW && above <= ITEM_TOUCH_ABOVE;
}

int BG_FindItemSlotForWeaponName(const char *name, int variant)
{
    if (variant < 0 || variant >= ITEM_WEAPON_MODELS)
        return 0;
    // A weapon new to the level registers with the server game, which
    // precaches its assets and lists it for the clients.
    const int weapon = BG_GetWeaponIndexForName(name, G_RegisterWeaponAssets);
    if (weapon <= 0)
        return 0;
    return weapon + MAX_WEAPONS * variant;
}
