// Ammunition rules over a player state: clip sizes, maximum and room left,
// taking a weapon away, and offhand selection.
#include "gameshared/bg_weapons_local.h"

int BG_GetClipSize(const WeaponDef *def)
{
    // WEAPON_STUB
    return def->clipSize;
}

int BG_GetClipAmmo(const PlayerState *ps, const WeaponDef *def)
{
    // WEAPON_STUB
    return def->clipIndex >= 1 && def->clipIndex < MAX_CLIP_INDEXES ? ps->ammoclip[def->clipIndex] : 0;
}

int BG_GetMaxAmmo(int, const PlayerState *, int)
{
    // WEAPON_STUB
    return 0;
}

int BG_GetAmmoRoomLeft(int, const PlayerState *)
{
    // WEAPON_STUB
    return 0;
}

int BG_GetReserveAmmo(int, const PlayerState *)
{
    // WEAPON_STUB
    return 0;
}

int BG_GetTotalAmmo(int, const PlayerState *)
{
    // WEAPON_STUB
    return 0;
}

bool BG_TakePlayerWeapon(PlayerState *, int, bool)
{
    // WEAPON_STUB
    return false;
}

int BG_GetFirstAvailableOffhandOfClass(const PlayerState *, int)
{
    // WEAPON_STUB
    return 0;
}

int BG_GetFirstOffhandOfClass(const PlayerState *, int)
{
    // WEAPON_STUB
    return 0;
}

int BG_CountPrimaryWeapons(const PlayerState *)
{
    // WEAPON_STUB
    return 0;
}

bool BG_PlayerHasWeaponUsingAmmo(int, const PlayerState *)
{
    // WEAPON_STUB
    return false;
}
