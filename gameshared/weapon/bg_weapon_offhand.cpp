// Offhand throws, cooking grenades, detonators and grenades held in hand.
#include "core/core.h"
#include "gameshared/animscript/bg_animscript.h"
#include "gameshared/weapon/bg_weapons_local.h"

namespace
{
enum
{
    OFFHAND_INIT_TIME_UNARMED = 100,   // ms to get ready for a throw with no weapon in hand
    THROW_BUTTONS = BUTTON_FRAG | BUTTON_SMOKE,
    // In throwBackGrenadeOwner this value marks a throw of the player's own grenade, not one being
    // thrown back.
    NO_THROWBACK = 1023,
};

// The range is tested before the ownership lookup because the index can come straight from the
// player's command. Index 0 counts as not owned.
bool Owned(const PlayerState *ps, int weaponIndex)
{
    return weaponIndex > 0 && weaponIndex < MAX_WEAPONS && BG_PlayerHasValidWeapon(weaponIndex, ps);
}

bool IsGrenadeOrMine(const WeaponDef *def)
{
    return def->weaponType == WEAPTYPE_GRENADE || def->weaponType == WEAPTYPE_MINE;
}

bool InState(const PlayerState *ps, int first, int last)
{
    return ps->weaponstate >= first && ps->weaponstate <= last;
}

// A weapon without a clip is never reported as empty, so it gets the normal drop and raise
// animations.
bool ClipEmpty(const PlayerState *ps, const WeaponDef *def)
{
    return PM_Weapon_HasClip(def) && BG_GetClipAmmo(ps, def) == 0;
}

// An ammo index outside the array reads as 0 rounds instead of reaching past ps->ammo.
int Reserve(const PlayerState *ps, const WeaponDef *def)
{
    return def->ammoIndex >= 0 && def->ammoIndex < MAX_AMMO_INDEXES ? ps->ammo[def->ammoIndex] : 0;
}

// Collectible 0 gives unlimited grenades that never go off in hand.
bool EndlessGrenades(const PlayerState *ps)
{
    return (ps->collectibles & 1) != 0;
}

// Tells the player's own grenade from one thrown back. The steps below give only a fresh throw a
// new fuse and take a round only for it.
bool FreshThrow(const PlayerState *ps)
{
    return ps->throwBackGrenadeOwner == NO_THROWBACK;
}

// One round of the grenade leaves: from the clip, else from the reserve.
void UseOneRound(PlayerState *ps, const WeaponDef *def)
{
    // Each count is tested before it is lowered, so with clip and reserve both at 0 nothing
    // changes and neither goes negative.
    if (PM_Weapon_HasClip(def) && ps->ammoclip[def->clipIndex] > 0)
        --ps->ammoclip[def->clipIndex];
    else if (def->ammoIndex >= 0 && def->ammoIndex < MAX_AMMO_INDEXES && ps->ammo[def->ammoIndex] > 0)
        --ps->ammo[def->ammoIndex];
}

const WeaponDef *OffhandDef(const PlayerState *ps)
{
    return BG_GetWeaponDef(ps->offHandIndex);
}

const WeaponDef *HeldDef(const PlayerState *ps)
{
    return BG_GetWeaponDef(ps->weapon);
}

// Begins the throwing motion for the weapon in offHandIndex. It is reached from
// PM_Weapon_OffhandStart, and from PM_Weapon_CookGrenade when the player goes under water while
// holding.
void StartThrow(PlayerState *ps)
{
    const WeaponDef *def = OffhandDef(ps);
    ps->weaponTime = def->fireTime;
    ps->weaponDelay = def->fireDelay;
    PM_Weapon_SetState(ps, WEAPON_OFFHAND_START);
    BG_SetWeaponAnim(ps, WEAP_ATTACK);
    BG_AnimScriptEvent(ps, ANIM_ET_FIREWEAPON, false, true);
}

// Puts the held weapon away before the throw. The in-use flag is cleared here because
// PM_Weapon_OffhandPrepare sets it once the grenade is in hand, and resetting the owner makes the
// coming throw count as a fresh one.
void OffhandInit(PlayerState *ps)
{
    ps->weapFlags &= ~WEAPFLAG_OFFHAND_IN_USE;
    ps->weaponDelay = 0;
    ps->throwBackGrenadeOwner = NO_THROWBACK;
    BG_ResetAds(ps);
    ps->pm_flags &= ~PMF_SIGHT_AIMING;
    if (ps->weapon)
    {
        const WeaponDef *held = HeldDef(ps);
        ps->weaponTime = held->quickDropTime;
        BG_SetWeaponAnim(ps, ClipEmpty(ps, held) ? WEAP_EMPTY_DROP : WEAP_QUICK_DROP);
    }
    else
    {
        ps->weaponTime = OFFHAND_INIT_TIME_UNARMED;
    }
    PM_Weapon_SetState(ps, WEAPON_OFFHAND_INIT);
}
}   // namespace

// Turns a grenade button into the start of an offhand throw. It picks the weapon, then either
// lowers the held one through OffhandInit or goes straight to PM_Weapon_OffhandPrepare. The hold,
// start, throw and end steps then work from ps->offHandIndex.
void PM_Weapon_CheckOffhand(WeaponStep *ws)
{
    PmoveContext *pm = ws->pm;
    PlayerState *ps = ws->ps;
    if (PM_Weapon_UnderWater(ps) || (ps->eFlags & (0x100 | 0x200 | 0x4000)) ||
        (ps->weapFlags & (WEAPFLAG_WEAPONS_DISABLED | WEAPFLAG_OFFHAND_DISABLED)) || (ps->pm_flags & PMF_SPRINTING))
        return;
    const WeaponDef *held = HeldDef(ps);
    // A held grenade that is being thrown with the fire button keeps the offhand from starting a
    // second throw.
    if (IsGrenadeOrMine(held) && !held->holdButtonToThrow && PM_Weapon_FireButtonPressed(pm, held))
        return;
    // The range stops short of WEAPON_OFFHAND_END, so a new throw can begin while the last one is
    // ending.
    if (InState(ps, WEAPON_OFFHAND_INIT, WEAPON_OFFHAND))
        return;

    // The command's choice, when it names a weapon the player owns.
    if (Owned(ps, pm->cmd.offHandIndex))
        ps->offHandIndex = pm->cmd.offHandIndex;

    int offhandClass;
    // With both buttons down the frag grenade wins.
    if (pm->cmd.buttons & BUTTON_FRAG)
        offhandClass = OFFHAND_CLASS_FRAG_GRENADE;
    else if (pm->cmd.buttons & BUTTON_SMOKE)
        offhandClass = ps->offhandSecondary ? OFFHAND_CLASS_FLASH_GRENADE : OFFHAND_CLASS_SMOKE_GRENADE;
    else
        return;

    const int weaponIndex = BG_GetFirstAvailableOffhandOfClass(ps, offhandClass);
    if (weaponIndex <= 0 || weaponIndex >= MAX_WEAPONS)
    {
        BG_AddPredictableEventToPlayerstate(EV_EMPTY_OFFHAND, 0, ps);
        // The hint is added to the empty event only if the player has a weapon of this class
        // though none is available.
        if (BG_GetFirstOffhandOfClass(ps, offhandClass))
        {
            const int hint =
                offhandClass == OFFHAND_CLASS_FRAG_GRENADE ? EV_NO_FRAG_GRENADE_HINT : EV_NO_SPECIAL_GRENADE_HINT;
            BG_AddPredictableEventToPlayerstate(hint, 0, ps);
        }
        return;
    }

    BG_AddPredictableEventToPlayerstate(EV_SWITCH_OFFHAND, weaponIndex, ps);
    // Replaces the command's choice made above, and must come before OffhandDef, which reads this
    // index.
    ps->offHandIndex = weaponIndex;
    const WeaponDef *def = OffhandDef(ps);
    const char *name = def->internalName ? def->internalName : "";
    if (!IsGrenadeOrMine(def))
        Com_Error(ERR_DROP,
                  ERR_LITERAL_MARKER "[%s] Only grenades and mines are currently supported for off hand use\n", name);
    if (def->offhandClass == OFFHAND_CLASS_NONE)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "[%s] No offhand class set\n", name);

    // With no weapon in hand, or one still in WEAPON_OFFHAND_END, the lowering step is skipped.
    // That path leaves throwBackGrenadeOwner as it is, while OffhandInit resets it.
    if (ps->cursorHintEntIndex != 1023 || (ps->weapon && ps->weaponstate != WEAPON_OFFHAND_END))
        OffhandInit(ps);
    else
        PM_Weapon_OffhandPrepare(ws);
}

// Runs the fuse of a grenade in the offhand or in the main hand. It returns true only on the step
// in which the grenade goes off in hand.
bool PM_Weapon_CookGrenade(WeaponStep *ws)
{
    PlayerState *ps = ws->ps;
    const bool offhand = (ps->weapFlags & WEAPFLAG_OFFHAND_IN_USE) != 0;
    const int weaponIndex = offhand ? ps->offHandIndex : ps->weapon;
    const WeaponDef *def = BG_GetWeaponDef(weaponIndex);
    if (!offhand && !IsGrenadeOrMine(def))
        return false;
    // Zero or less means that no fuse is running. The -1 stored after an explosion therefore keeps
    // the event from being raised again on the next step.
    if (ps->grenadeTimeLeft <= 0)
        return false;

    // With 30 ms left, a 50 ms step gives -20 and the grenade goes off below. Without cookOffHold
    // the fuse stands still while held.
    if (!EndlessGrenades(ps) && def->cookOffHold)
        ps->grenadeTimeLeft -= ws->msec;
    // Under water the throw starts without waiting for the button to be let go.
    if (offhand && PM_Weapon_UnderWater(ps) && ps->weaponstate == WEAPON_OFFHAND_HOLD)
        StartThrow(ps);
    if (ps->grenadeTimeLeft >= 1)
        return false;

    // Held too long: it goes off in the player's hand.
    ps->grenadeTimeLeft = -1;
    BG_AddPredictableEventToPlayerstate(EV_GRENADE_SUICIDE, weaponIndex, ps);
    if (FreshThrow(ps) && !EndlessGrenades(ps))
        UseOneRound(ps, def);
    return true;
}

// Handles the detonator first, then the release rules of a grenade or mine in the main hand, which
// apply only in the firing state.
void PM_Weapon_CheckDetonator(WeaponStep *ws)
{
    PmoveContext *pm = ws->pm;
    PlayerState *ps = ws->ps;
    const WeaponDef *def = PM_Weapon_Def(ps);
    if (!IsGrenadeOrMine(def))
        return;

    if (ps->weaponstate == WEAPON_DETONATING && ws->delayRanOut)
        BG_AddPredictableEventToPlayerstate(EV_DETONATE, 0, ps);

    // The second range includes WEAPON_DETONATING, so keeping the button down does not restart a
    // detonation under way.
    if (def->hasDetonator && (pm->cmd.buttons & BUTTON_ATTACK) && !InState(ps, WEAPON_RAISING, WEAPON_RELOAD_END) &&
        !InState(ps, WEAPON_MELEE_INIT, WEAPON_DETONATING))
    {
        PM_Weapon_SetState(ps, WEAPON_DETONATING);
        ps->weaponTime = def->detonateTime;
        ps->weaponDelay = def->detonateDelay;
        BG_SetWeaponAnim(ps, WEAP_DETONATE);
        // Without a delay there is no moment for it to run out: it goes at once.
        if (ps->weaponDelay < 1)
        {
            ps->weaponDelay = 0;
            BG_AddPredictableEventToPlayerstate(EV_DETONATE, 0, ps);
        }
        return;
    }

    if (ps->weaponstate != WEAPON_FIRING)
        return;
    if (!def->holdButtonToThrow)
    {
        // Still pressed when it could leave the hand: it waits for the release.
        if (ws->delayRanOut && PM_Weapon_FireButtonPressed(pm, def))
        {
            // Clearing delayRanOut makes the rest of this step treat the delay as still running,
            // and the delay of 1 brings the question up again.
            ps->weaponDelay = 1;
            ws->delayRanOut = false;
        }
    }
    else if (ps->weaponDelay > 0 && !ws->delayRanOut && !PM_Weapon_FireButtonPressed(pm, def))
    {
        // Let go before it was thrown: the grenade is put back, its fuse
        // stopped with it.
        ps->grenadeTimeLeft = 0;
        BG_SetWeaponReady(ps);
        BG_SetWeaponAnim(ps, WEAP_FORCE_IDLE);
    }
}

// Takes the grenade in hand. One being thrown back raises no prepare event and uses a different
// animation.
void PM_Weapon_OffhandPrepare(WeaponStep *ws)
{
    PlayerState *ps = ws->ps;
    const WeaponDef *def = OffhandDef(ps);
    ps->weapFlags |= WEAPFLAG_OFFHAND_IN_USE;
    ps->weaponTime = def->holdFireTime;
    ps->weaponDelay = 0;
    if (FreshThrow(ps))
    {
        BG_AddPredictableEventToPlayerstate(EV_PREP_OFFHAND, ps->offHandIndex, ps);
        BG_SetWeaponAnim(ps, WEAP_HOLD_FIRE);
    }
    else
    {
        BG_SetWeaponAnim(ps, WEAP_ALTSWITCHTO);
    }
    PM_Weapon_SetState(ps, WEAPON_OFFHAND_PREPARE);
}

void PM_Weapon_OffhandHold(WeaponStep *ws)
{
    PlayerState *ps = ws->ps;
    const WeaponDef *def = OffhandDef(ps);
    if (def->holdButtonToThrow && !(ws->pm->cmd.buttons & THROW_BUTTONS))
    {
        // Let go while getting ready: no throw.
        PM_Weapon_OffhandEnd(ws);
        return;
    }
    ps->weaponTime = 0;
    ps->weaponDelay = 0;
    // The fuse starts here, so the time spent preparing does not shorten it: a fuseTime of 4000 is
    // still 4000 on entering the hold. A grenade thrown back keeps the time it has left.
    if (FreshThrow(ps))
        ps->grenadeTimeLeft = def->fuseTime;
    PM_Weapon_SetState(ps, WEAPON_OFFHAND_HOLD);
}

void PM_Weapon_OffhandStart(WeaponStep *ws)
{
    PmoveContext *pm = ws->pm;
    PlayerState *ps = ws->ps;
    // The mask covers both buttons, so letting go of one while the other is down in both commands
    // still counts as held. Weapons with holdButtonToThrow skip this wait.
    if (!OffhandDef(ps)->holdButtonToThrow && (pm->cmd.buttons & THROW_BUTTONS) && (pm->oldcmd.buttons & THROW_BUTTONS))
    {
        ps->weaponDelay = 1;   // still held: asked again next step
        return;
    }
    StartThrow(ps);
}

void PM_Weapon_OffhandThrow(WeaponStep *ws)
{
    PlayerState *ps = ws->ps;
    const WeaponDef *def = OffhandDef(ps);
    if (PM_Weapon_UnderWater(ps))
    {
        // A grenade cannot be thrown under water: it drops at the feet.
        BG_AddPredictableEventToPlayerstate(EV_GRENADE_DROP, ps->offHandIndex, ps);
        ps->pm_flags &= ~PMF_PRONE_HELD_STILL;
        ps->weapFlags &= ~WEAPFLAG_OFFHAND_IN_USE;
        ps->weapFlags |= WEAPFLAG_JUST_LOWERED;
        PM_Weapon_SetState(ps, WEAPON_SWIM_IN);
        return;
    }
    BG_AddPredictableEventToPlayerstate(EV_USE_OFFHAND, ps->offHandIndex, ps);
    if (FreshThrow(ps))
    {
        // Tested before a round is taken, since afterwards the last grenade would look like an
        // empty throw.
        if (BG_GetClipAmmo(ps, def) == 0 && Reserve(ps, def) == 0)
            BG_AddPredictableEventToPlayerstate(EV_EMPTY_OFFHAND, 0, ps);
        else if (!EndlessGrenades(ps))
            UseOneRound(ps, def);
    }
    PM_Weapon_SetState(ps, WEAPON_OFFHAND);
}

// Ends the throw, whether it was made or called off in PM_Weapon_OffhandHold, and brings the held
// weapon back up.
void PM_Weapon_OffhandEnd(WeaponStep *ws)
{
    PlayerState *ps = ws->ps;
    if (ps->weapon)
    {
        const WeaponDef *held = HeldDef(ps);
        ps->weaponTime = held->quickRaiseTime;
        BG_SetWeaponAnim(ps, ClipEmpty(ps, held) ? WEAP_EMPTY_RAISE : WEAP_QUICK_RAISE);
        ps->weaponDelay = 0;
    }
    else
    {
        ps->weaponTime = 0;
        // With nothing to raise, weaponTime is 0, and this delay is the one timer left to run out
        // for the state.
        ps->weaponDelay = 1;
    }
    ps->weapFlags &= ~WEAPFLAG_OFFHAND_IN_USE;
    ps->pm_flags &= ~PMF_PRONE_HELD_STILL;
    ps->throwBackGrenadeTimeLeft = 0;
    // Without this reset the next throw could pass for a thrown-back grenade, which costs no round
    // and gets no new fuse.
    ps->throwBackGrenadeOwner = NO_THROWBACK;
    PM_Weapon_SetState(ps, WEAPON_OFFHAND_END);
}

// With a detonateDelay of 200 and a detonateTime of 600, a call at 200 ms changes nothing, and one
// at 600 ms makes the weapon ready.
void PM_Weapon_DetonateEnd(WeaponStep *ws)
{
    PlayerState *ps = ws->ps;
    if (ps->weaponTime > 0)
        return;   // only the delay ran out; the event went with it
    BG_SetWeaponReady(ps);
}
