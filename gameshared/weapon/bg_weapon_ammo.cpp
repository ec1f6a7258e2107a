// Ammunition rules over a player state: clip sizes, maximum and room left,
// taking a weapon away, and offhand selection.
#include "gameshared/bg_dvars.h"
#include "gameshared/bg_misc.h"
#include "gameshared/weapon/bg_weapons_local.h"

namespace
{
// Indexes come from player states and records: each is checked before it
// reaches a 128-slot array.
bool Owns(const PlayerState *ps, int weaponIndex)
{
    if (weaponIndex < 0 || weaponIndex >= MAX_WEAPONS)
        return false;
    return (ps->weapons[weaponIndex >> 5] >> (weaponIndex & 31)) & 1u;
}

void Disown(PlayerState *ps, int weaponIndex)
{
    if (weaponIndex >= 0 && weaponIndex < MAX_WEAPONS)
        ps->weapons[weaponIndex >> 5] &= ~(1u << (weaponIndex & 31));
}

// A clip index below 1 is a weapon without a clip (unlimited ammunition).
bool HasClipSlot(const WeaponDef *def)
{
    return def->clipIndex >= 1 && def->clipIndex < MAX_CLIP_INDEXES;
}

bool HasAmmoSlot(const WeaponDef *def)
{
    return def->ammoIndex >= 0 && def->ammoIndex < MAX_AMMO_INDEXES;
}

int ReserveOf(const PlayerState *ps, const WeaponDef *def)
{
    return HasAmmoSlot(def) ? ps->ammo[def->ammoIndex] : 0;
}

int LastWeaponIndex()
{
    const int count = BG_GetNumWeapons();
    if (count < 0)
        return 0;
    return count < MAX_WEAPONS - 1 ? count : MAX_WEAPONS - 1;
}

// Entry 0 of the cap table is the "none" weapon, never a cap of its own:
// like a clip index, a cap index below 1 means none.
bool HasSharedCap(const WeaponDef *def)
{
    return def->sharedAmmoCapIndex >= 1 && def->sharedAmmoCapIndex < MAX_WEAPONS;
}

// The value of the cap as the first weapon registered with its name set it.
int SharedCapValue(const WeaponDef *def)
{
    const int cap = def->sharedAmmoCapIndex;
    if (cap < bg_weaponTable.sharedAmmoCapCount && bg_weaponTable.sharedAmmoCaps[cap])
        return bg_weaponTable.sharedAmmoCaps[cap]->sharedAmmoCap;
    return def->sharedAmmoCap;
}

// What the owned weapons sharing W's cap hold: clips of clip-only weapons and
// reserves of the others, each slot counted once.
int SharedCapHeld(const PlayerState *ps, const WeaponDef *def)
{
    bool clipSeen[MAX_CLIP_INDEXES] = {};
    bool ammoSeen[MAX_AMMO_INDEXES] = {};
    int held = 0;
    const int last = LastWeaponIndex();
    for (int i = 1; i <= last; ++i)
    {
        if (!Owns(ps, i))
            continue;
        const WeaponDef *other = BG_GetWeaponDef(i);
        if (other->sharedAmmoCapIndex != def->sharedAmmoCapIndex)
            continue;
        if (other->clipOnly)
        {
            if (HasClipSlot(other) && !clipSeen[other->clipIndex])
            {
                clipSeen[other->clipIndex] = true;
                held += ps->ammoclip[other->clipIndex];
            }
        }
        else if (HasAmmoSlot(other) && !ammoSeen[other->ammoIndex])
        {
            ammoSeen[other->ammoIndex] = true;
            held += ps->ammo[other->ammoIndex];
        }
    }
    return held;
}
}   // namespace

int BG_GetClipSize(const WeaponDef *def)
{
    if (def->clipSize <= 1)
        return def->clipSize;
    const Dvar *multiplier = bgdvar.player_clipSizeMultiplier;
    const float scale = multiplier ? multiplier->current.value : 1.0f;
    const int size = FloatRoundToInt((float)def->clipSize * scale);
    return size < 1 ? 1 : size;
}

int BG_GetClipAmmo(const PlayerState *ps, const WeaponDef *def)
{
    return HasClipSlot(def) ? ps->ammoclip[def->clipIndex] : 0;
}

int BG_GetMaxAmmo(int weaponIndex, const PlayerState *ps, int excludedWeapon)
{
    const WeaponDef *def = BG_GetWeaponDef(weaponIndex);
    if (HasSharedCap(def))
        return SharedCapValue(def);
    if (def->clipOnly)
        return BG_GetClipSize(def);
    int total = 0;
    const int last = LastWeaponIndex();
    for (int i = 0; i <= last; ++i)
    {
        if (i == excludedWeapon || !Owns(ps, i))
            continue;
        const WeaponDef *other = BG_GetWeaponDef(i);
        if (other->ammoIndex != def->ammoIndex)
            continue;
        if (HasSharedCap(other))
            return SharedCapValue(other);
        total += other->maxAmmo;
    }
    return total;
}

int BG_GetAmmoRoomLeft(int weaponIndex, const PlayerState *ps)
{
    const WeaponDef *def = BG_GetWeaponDef(weaponIndex);
    if (HasSharedCap(def))
        return SharedCapValue(def) - SharedCapHeld(ps, def);
    if (def->clipOnly)
        return BG_GetClipSize(def) - BG_GetClipAmmo(ps, def);
    return BG_GetMaxAmmo(weaponIndex, ps, 0) - ReserveOf(ps, def);
}

int BG_GetReserveAmmo(int weaponIndex, const PlayerState *ps)
{
    const WeaponDef *def = BG_GetWeaponDef(weaponIndex);
    if (HasSharedCap(def))
        return SharedCapHeld(ps, def);
    if (def->clipOnly)
        return BG_GetClipAmmo(ps, def);
    return ReserveOf(ps, def);
}

int BG_GetTotalAmmo(int weaponIndex, const PlayerState *ps)
{
    const WeaponDef *def = BG_GetWeaponDef(weaponIndex);
    return ReserveOf(ps, def) + BG_GetClipAmmo(ps, def);
}

bool BG_TakePlayerWeapon(PlayerState *ps, int weaponIndex, bool takeAmmo)
{
    if (!Owns(ps, weaponIndex))
        return false;
    Disown(ps, weaponIndex);
    const WeaponDef *def = BG_GetWeaponDef(weaponIndex);
    if (takeAmmo)
    {
        // What the weapons still owned allow for the slot this one shared.
        const int maxAmmo = BG_GetMaxAmmo(weaponIndex, ps, weaponIndex);
        if (HasAmmoSlot(def))
        {
            int &reserve = ps->ammo[def->ammoIndex];
            reserve = maxAmmo == 0 ? 0 : (reserve < maxAmmo ? reserve : maxAmmo);
        }
        if (HasClipSlot(def))
            ps->ammoclip[def->clipIndex] = 0;
    }

    // The alternate modes go with the weapon. The chain is walked at most
    // once around the table, so a loop of alternates cannot hold it.
    int next = def->altWeaponIndex;
    for (int steps = 0; steps < MAX_WEAPONS && next > 0 && Owns(ps, next); ++steps)
    {
        Disown(ps, next);
        const WeaponDef *alt = BG_GetWeaponDef(next);
        if (takeAmmo)
        {
            if (HasAmmoSlot(alt))
                ps->ammo[alt->ammoIndex] = 0;
            if (HasClipSlot(alt))
                ps->ammoclip[alt->clipIndex] = 0;
        }
        next = alt->altWeaponIndex;
    }

    if (ps->weaponstate == WEAPON_DEPLOYING || ps->weaponstate == WEAPON_DEPLOYED ||
        ps->weaponstate == WEAPON_BREAKING_DOWN)
    {
        ps->eFlags &= ~(EF_TURRET_PRONE | EF_TURRET_DUCK);
        ps->weapFlags &= ~WEAPFLAG_OFFHAND_IN_USE;
        ps->pm_flags &= ~PMF_PRONE_HELD_STILL;
        ps->weaponTime = 0;
        ps->weaponDelay = 0;
        ps->weaponstate = WEAPON_READY;
        if (ps->pm_type < PM_DEAD)
            BG_SetWeaponAnim(ps, WEAP_IDLE);
    }
    if (ps->weapon == weaponIndex)
        ps->weapon = 0;
    return true;
}

int BG_GetFirstAvailableOffhandOfClass(const PlayerState *ps, int offhandClass)
{
    const int last = LastWeaponIndex();
    for (int i = 1; i <= last; ++i)
    {
        if (!Owns(ps, i))
            continue;
        const WeaponDef *def = BG_GetWeaponDef(i);
        if (def->offhandClass != offhandClass)
            continue;
        // A grenade thrown back is in hand whatever the pouch holds.
        if (offhandClass == OFFHAND_CLASS_FRAG_GRENADE && ps->throwBackGrenadeTimeLeft > 0)
            return i;
        if (BG_GetClipAmmo(ps, def) + ReserveOf(ps, def) > 0)
            return i;
    }
    return 0;
}

int BG_GetFirstOffhandOfClass(const PlayerState *ps, int offhandClass)
{
    const int last = LastWeaponIndex();
    for (int i = 1; i <= last; ++i)
    {
        if (Owns(ps, i) && BG_GetWeaponDef(i)->offhandClass == offhandClass)
            return i;
    }
    return 0;
}

int BG_CountPrimaryWeapons(const PlayerState *ps)
{
    int count = 0;
    const int last = LastWeaponIndex();
    for (int i = 1; i <= last; ++i)
    {
        if (Owns(ps, i) && BG_GetWeaponDef(i)->inventoryType == WEAPINVENTORY_PRIMARY)
            ++count;
    }
    return count;
}

bool BG_PlayerHasWeaponUsingAmmo(int weaponIndex, const PlayerState *ps)
{
    const int ammoIndex = BG_GetWeaponDef(weaponIndex)->ammoIndex;
    const int last = LastWeaponIndex();
    for (int i = 1; i <= last; ++i)
    {
        if (Owns(ps, i) && BG_GetWeaponDef(i)->ammoIndex == ammoIndex)
            return true;
    }
    return false;
}
