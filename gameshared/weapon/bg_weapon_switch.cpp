// Changing weapons: the switch check, dropping the old weapon and raising
// the new one, and the alternate modes.
#include <string.h>

#include "core/core.h"
#include "gameshared/bg_clientinfo.h"
#include "gameshared/pmove/bg_pmove_local.h"
#include "gameshared/weapon/bg_weapons_local.h"

namespace
{
// Weapon indexes come from user commands too: one outside the table is never
// owned, and nothing is looked up for it.
bool Owned(const PlayerState *ps, int weaponIndex)
{
    // Index 0, the empty hand, is refused here although BG_PlayerHasValidWeapon would test its
    // bit, so callers that accept empty hands check for 0 themselves.
    return weaponIndex > 0 && weaponIndex < MAX_WEAPONS && BG_PlayerHasValidWeapon(weaponIndex, ps);
}

// A weapon for which PM_Weapon_HasClip is false never counts as empty. BG_GetClipAmmo answers 0
// for a weapon without a clip, so the count alone would give it the empty drop and raise.
bool ClipEmpty(const PlayerState *ps, const WeaponDef *def)
{
    return PM_Weapon_HasClip(def) && BG_GetClipAmmo(ps, def) == 0;
}

// Points straight into the player's ammo array, so a caller can take a round through it. Null
// means the weapon has no usable reserve slot, and both callers test for that.
int *ReserveSlot(PlayerState *ps, const WeaponDef *def)
{
    return def->ammoIndex >= 0 && def->ammoIndex < MAX_AMMO_INDEXES ? &ps->ammo[def->ammoIndex] : nullptr;
}

// While this bit is set, only weapons marked canUseInVehicle may be chosen, both when a change
// starts and when it finishes.
bool InVehicle(const PlayerState *ps)
{
    return (ps->eFlags & 0x4000) != 0;
}

// A deploying weapon blocks every requested switch. The locked and frozen flags block it only with
// a weapon in hand, so a player with empty hands can still raise one. The forced drops to weapon 0
// do not ask here.
bool SwitchRefused(const PlayerState *ps)
{
    return ps->weaponstate == WEAPON_DEPLOYING || ((ps->pm_flags & (PMF_MOVE_LOCKED | PMF_FROZEN)) && ps->weapon);
}

bool RifleGrenadeSwitchFix()
{
    // Looked up by name on each call; a dvar that does not exist counts as on.
    const Dvar *dvar = Dvar_FindVar("rifleGrenadeSwitchFix");
    return !dvar || dvar->current.enabled;   // on unless a host turned it off
}

// The animation script's conditions of the weapon in hand follow a raise at
// once; the client game refreshes its own records from the entity state.
void SetWeaponConditions(const PmoveContext *pm, const WeaponDef *def)
{
    if (pm->side != PMOVE_SIDE_SERVER)
        return;
    ClientInfo *ci = BG_GetServerClientInfo(pm->ps->clientNum);
    if (!ci)
        return;
    // Each condition is a 64-bit set with one bit per value: type 5 is stored as 1 << 5 = 32. A
    // value outside 0 to 63 cannot be shifted into the set, and leaves the condition as it was.
    if (def->playerAnimType >= 0 && def->playerAnimType < 64)
        ci->clientConditions[0] = 1ull << def->playerAnimType;   // "PLAYERANIMTYPE"
    if (def->weaponClass >= 0 && def->weaponClass < 64)
        ci->clientConditions[1] = 1ull << def->weaponClass;   // "WEAPONCLASS"
}
}   // namespace

// Tests the reasons to change in order of rank: blocking states, forced empty hands, the vehicle
// rule, the player's request, and last a weapon no longer owned. It only starts the drop;
// ps->weapon changes later in PM_Weapon_FinishWeaponChange, which reads the command again.
void PM_Weapon_CheckForChangeWeapon(WeaponStep *ws)
{
    PmoveContext *pm = ws->pm;
    PlayerState *ps = ws->ps;
    const int state = ps->weaponstate;
    if (PM_Weapon_UnderWater(ps) || (state >= WEAPON_MELEE_INIT && state <= WEAPON_OFFHAND_END))
        return;
    // With time left, firing always blocks. A pending delay blocks too, except in states 6 to 11,
    // rechambering through reload end, which a switch may cut short.
    if (ps->weaponTime > 0)
    {
        if (state == WEAPON_FIRING)
            return;
        if ((state < WEAPON_RECHAMBERING || state > WEAPON_RELOAD_END) && ps->weaponDelay > 0)
            return;
    }

    // The hand is emptied whatever the command asks for, and the return keeps the requested weapon
    // down for as long as the condition lasts.
    if (Mantle_IsWeaponInactive(ps) || (ps->pm_flags & PMF_LADDER))
    {
        if (ps->weapon)
            PM_Weapon_BeginWeaponChange(ws, 0, true);
        return;
    }
    if (ps->weapFlags & WEAPFLAG_WEAPONS_DISABLED)
    {
        if (ps->weapon)
            PM_Weapon_BeginWeaponChange(ws, 0, false);
        return;
    }

    // A request beyond the table is no request at all.
    const int requested = pm->cmd.weapon < MAX_WEAPONS ? pm->cmd.weapon : -1;

    if (InVehicle(ps))
    {
        if (requested < 0)
            return;
        // A request for a weapon that cannot be used here is not ignored: it asks for empty hands.
        if (BG_GetWeaponDef(requested)->canUseInVehicle)
        {
            if (requested != ps->weapon && !SwitchRefused(ps) && Owned(ps, requested))
                PM_Weapon_BeginWeaponChange(ws, requested, false);
        }
        else if (ps->weapon)
        {
            PM_Weapon_BeginWeaponChange(ws, 0, false);
        }
        return;
    }

    if (requested == ps->weapon)
    {
        // Only a drop is undone here. In any other state the same weapon falls through to the
        // ownership test at the end.
        if (state == WEAPON_DROPPING || state == WEAPON_DROPPING_QUICK)
        {
            // Reselected while it was being put away: it stays in hand.
            BG_SetWeaponReady(ps);
            BG_SetWeaponAnim(ps, WEAP_FORCE_IDLE);
            return;
        }
    }
    else if (requested >= 0 && !SwitchRefused(ps) && (requested == 0 || Owned(ps, requested)))
    {
        // A deployed weapon has to be broken down first. This branch returns without starting a
        // change, and the request is looked at again on a later call because it still stands in
        // the command.
        if (state == WEAPON_DEPLOYED)
        {
            if (!(ps->weapFlags & WEAPFLAG_BREAKDOWN_REQUESTED))
                ps->eFlags &= ~0x300;
        }
        else if (state == WEAPON_BREAKING_DOWN)
        {
        }
        else if (ps->eFlags & 0x300)
        {
            ps->weapFlags |= WEAPFLAG_BREAKDOWN_REQUESTED;
            BG_AddPredictableEventToPlayerstate(EV_WEAPON_BREAKING_DOWN, 0, ps);
        }
        else
        {
            PM_Weapon_BeginWeaponChange(ws, requested, (ps->mantleState.flags & 0x80) != 0);
        }
        return;
    }

    // Reached when no request was acted on, so a weapon taken from the player leaves the hand even
    // if nothing else was selected.
    if (ps->weapon && !Owned(ps, ps->weapon))
        PM_Weapon_BeginWeaponChange(ws, 0, false);
}

// Puts the old weapon away by setting a dropping state and its duration. The new index only steers
// the kind of drop; ps->weapon is left alone.
void PM_Weapon_BeginWeaponChange(WeaponStep *ws, int newWeapon, bool quick)
{
    PlayerState *ps = ws->ps;
    if (newWeapon < 0 || newWeapon >= MAX_WEAPONS || (newWeapon != 0 && !Owned(ps, newWeapon)))
        return;
    const int state = ps->weaponstate;
    // A drop already under way is not restarted, which would set its time anew.
    if (state == WEAPON_DROPPING || state == WEAPON_DROPPING_QUICK)
        return;

    const WeaponDef *oldDef = BG_GetWeaponDef(ps->weapon);
    const WeaponDef *newDef = BG_GetWeaponDef(newWeapon);
    if (oldDef->weaponClass == WEAPCLASS_PISTOL)
        quick = true;
    if (state >= WEAPON_RELOADING && state <= WEAPON_RELOAD_END)
        BG_AddPredictableEventToPlayerstate(EV_STOP_WEAPON_SOUND, state, ps);
    // Cancels an action still waiting on its delay, even when the vehicle test below ends the
    // call.
    ps->weaponDelay = 0;

    if (oldDef->canUseInVehicle && newDef->canUseInVehicle)
        return;
    if (newDef->canUseInVehicle)
        quick = true;

    if (!ps->weapon || !Owned(ps, ps->weapon) || ps->grenadeTimeLeft >= 1)
    {
        // Nothing to put away, or a cooking grenade that must not be
        // lowered with a fuse running: the new weapon comes up next.
        ps->weaponTime = 0;
        ps->grenadeTimeLeft = 0;
        // The quick state is kept even without a visible drop, because
        // PM_Weapon_FinishWeaponChange reads it to pick the raise.
        PM_Weapon_SetState(ps, quick ? WEAPON_DROPPING_QUICK : WEAPON_DROPPING);
        return;
    }

    ps->grenadeTimeLeft = 0;
    // An altWeaponIndex of 0 means no alternate; without the test for 0, a drop to empty hands
    // would match it.
    bool altSwitch = newWeapon != 0 && newWeapon == oldDef->altWeaponIndex;
    bool empty = ClipEmpty(ps, oldDef);
    if (altSwitch)
    {
        const bool projectile = oldDef->weaponType == WEAPTYPE_PROJECTILE;
        if (projectile && empty)
        {
            // A launcher mode is left loaded when rounds remain.
            int *reserve = ReserveSlot(ps, oldDef);
            if (reserve && *reserve > 0)
            {
                // Moves one round from reserve to clip: clip 0 and reserve 3 become 1 and 2. The
                // clip is then no longer empty, so the alternate switch goes on.
                --*reserve;
                ps->ammoclip[oldDef->clipIndex] += 1;
                empty = false;
            }
        }
        if (!(projectile && empty))
        {
            BG_AddPredictableEventToPlayerstate(EV_WEAPON_ALT, 0, ps);
            BG_SetWeaponAnim(ps, WEAP_ALTSWITCHFROM);
        }
        else
        {
            // With no round left to load, the launcher uses the empty drop and, with the mark
            // cleared, emptyDropTime instead of altDropTime.
            altSwitch = false;
            BG_SetWeaponAnim(ps, WEAP_EMPTY_DROP);
        }
    }
    else
    {
        BG_AddPredictableEventToPlayerstate(EV_PUTAWAY_WEAPON, 0, ps);
        if (oldDef->weaponType == WEAPTYPE_PROJECTILE && oldDef->altWeaponIndex)
            quick = true;
        if (!(ps->pm_flags & PMF_SPRINTING) && !oldDef->noDropsOrRaises)
            BG_SetWeaponAnim(ps, empty ? WEAP_EMPTY_DROP : quick ? WEAP_QUICK_DROP : WEAP_DROP);
    }
    const char *name = oldDef->internalName ? oldDef->internalName : "";
    if (!(ps->pm_flags & PMF_MANTLE) && oldDef->weaponType != WEAPTYPE_GRENADE && strcmp(name, "syrette_mp") != 0)
        BG_AnimScriptEvent(ps, ANIM_ET_DROPWEAPON, false, true);

    PM_Weapon_SetState(ps, quick ? WEAPON_DROPPING_QUICK : WEAPON_DROPPING);
    // The first match wins. A pistol with an empty clip is in the quick dropping state, yet takes
    // emptyDropTime because empty is tested before quick.
    if (oldDef->noDropsOrRaises)
        ps->weaponTime = 0;
    else if (altSwitch)
        ps->weaponTime = oldDef->altDropTime;
    else if (empty)
        ps->weaponTime = oldDef->emptyDropTime;
    else if (quick)
        ps->weaponTime = oldDef->quickDropTime;
    else
        ps->weaponTime = oldDef->dropTime;
}

// Runs on the command as it is now, so a selection changed during the drop is the one that comes
// up.
void PM_Weapon_FinishWeaponChange(WeaponStep *ws)
{
    PmoveContext *pm = ws->pm;
    PlayerState *ps = ws->ps;
    const int oldWeapon = ps->weapon;
    const WeaponDef *oldDef = BG_GetWeaponDef(oldWeapon);
    const bool quick = ps->weaponstate == WEAPON_DROPPING_QUICK;

    int newWeapon = pm->cmd.weapon;
    // The conditions are tested again because they may have changed during the drop. Owned also
    // rejects indexes outside the table, before the lookups and the weaponold bits below use them.
    if (Mantle_IsWeaponInactive(ps) || (ps->pm_flags & PMF_LADDER) || (ps->weapFlags & WEAPFLAG_WEAPONS_DISABLED) ||
        !Owned(ps, newWeapon))
        newWeapon = 0;
    else if (InVehicle(ps) && (!BG_GetWeaponDef(newWeapon)->canUseInVehicle || newWeapon > BG_GetNumWeapons()))
        newWeapon = 0;
    const WeaponDef *newDef = BG_GetWeaponDef(newWeapon);

    ps->weapon = newWeapon;
    const int parent = oldDef->altWeaponIndex;
    if (oldDef->inventoryType == WEAPINVENTORY_ALTMODE && parent > 0 && parent < MAX_WEAPONS && newWeapon != parent &&
        newDef->playerAnimType != bg_playerAnimTypes.briefcase && !newDef->canUseInVehicle &&
        !(RifleGrenadeSwitchFix() && newDef->weaponType == WEAPTYPE_GRENADE))
    {
        // An alternate mode is always left through its parent weapon.
        ps->weapon = parent;
        // PM_Weapon_BeginWeaponChange returns at once in a dropping state, so the state must be
        // ready before the second drop, this time of the parent, can start.
        PM_Weapon_SetState(ps, WEAPON_READY);
        PM_Weapon_BeginWeaponChange(ws, newWeapon, false);
        return;
    }

    if (newWeapon == oldWeapon)
    {
        BG_SetWeaponReady(ps);
        return;
    }

    // One bit per weapon: index 37 is bit 5 of word 1. It must be read before the next line sets
    // it.
    const bool firstRaise = !(ps->weaponold[newWeapon >> 5] & (1u << (newWeapon & 31)));
    ps->weaponold[newWeapon >> 5] |= 1u << (newWeapon & 31);
    const bool altRaise = oldWeapon != 0 && newWeapon != 0 && newWeapon == oldDef->altWeaponIndex;
    int nextState = WEAPON_RAISING;
    if (altRaise)
    {
        BG_SetWeaponAnim(ps, WEAP_ALTSWITCHTO);
        ps->weaponTime = newDef->altRaiseTime;
        // An alternate switch raises the spread to at least 128 and keeps a larger value; the
        // other raises set it to 255.
        if (ps->aimSpreadScale < 128.0f)
            ps->aimSpreadScale = 128.0f;
        nextState = WEAPON_RAISING_ALTSWITCH;
    }
    else
    {
        if (newDef->noDropsOrRaises)
        {
            ps->weaponTime = 0;
            nextState = WEAPON_READY;
        }
        else if (ClipEmpty(ps, newDef))
        {
            // Empty is tested before the first raise, so a weapon first raised with an empty clip
            // plays this one, and its first-raise animation is not played later.
            BG_SetWeaponAnim(ps, WEAP_EMPTY_RAISE);
            ps->weaponTime = newDef->emptyRaiseTime;
        }
        else if (firstRaise)
        {
            BG_SetWeaponAnim(ps, WEAP_FIRST_RAISE);
            ps->weaponTime = newDef->firstRaiseTime;
        }
        else if (quick || (!oldWeapon && newDef->weaponType == WEAPTYPE_PROJECTILE) || oldDef->canUseInVehicle ||
                 newDef->canUseInVehicle)
        {
            BG_SetWeaponAnim(ps, WEAP_QUICK_RAISE);
            ps->weaponTime = newDef->quickRaiseTime;
        }
        else
        {
            BG_SetWeaponAnim(ps, WEAP_RAISE);
            ps->weaponTime = newDef->raiseTime;
        }
        ps->aimSpreadScale = 255.0f;
    }
    if (oldWeapon)
    {
        BG_AddPredictableEventToPlayerstate(firstRaise ? EV_FIRST_RAISE_WEAPON : EV_RAISE_WEAPON, 0, ps);
        BG_AnimScriptEvent(ps, ANIM_ET_RAISEWEAPON, false, true);
    }
    PM_Weapon_SetState(ps, nextState);

    SetWeaponConditions(pm, newDef);

    // A spent clip-only weapon leaves the inventory once it is out of the hand. One with a
    // detonator is kept, and a missing reserve slot counts as no rounds.
    if (Owned(ps, oldWeapon) && oldDef->clipOnly && !oldDef->hasDetonator && BG_GetClipAmmo(ps, oldDef) == 0)
    {
        const int *reserve = ReserveSlot(ps, oldDef);
        if (!reserve || *reserve == 0)
            BG_TakePlayerWeapon(ps, oldWeapon, false);
    }
}
