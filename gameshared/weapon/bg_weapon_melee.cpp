// Melee: the swing, the bayonet charge and the recovery.
#include "gameshared/pmove/bg_pmove_local.h"
#include "gameshared/weapon/bg_weapons_local.h"

namespace
{
enum
{
    MELEE_CHARGE_MIN_TIME = 200,     // ms of charge below which the swing starts at once
    MELEE_CHARGE_SWING_LEAD = 180,   // ms before the target is reached that the swing starts
    BAYONET_RECOVERY_TIME = 300,
};

// Both ends count as inside, so each range test rests on the order of the weapon state
// enumerators.
bool InState(const PlayerState *ps, int first, int last)
{
    return ps->weaponstate >= first && ps->weaponstate <= last;
}

bool HasMeleeAnim(const WeaponDef *def)
{
    const char *name = def->animNames[WEAP_ANIM_NAME_MELEE];
    return name && name[0];
}
}   // namespace

// Starts a melee attack on a new press of the button, unless the player's state or the weapon
// rules it out. The checks change nothing except grenadeTimeLeft, so a refused press leaves the
// weapon's state and timers as they were.
void PM_Weapon_CheckMelee(WeaponStep *ws)
{
    PmoveContext *pm = ws->pm;
    PlayerState *ps = ws->ps;
    if (PM_Weapon_UnderWater(ps) || (ps->pm_flags & 0x8000000) || InState(ps, WEAPON_MELEE_INIT, WEAPON_OFFHAND_END))
        return;
    const bool held = (pm->cmd.buttons & BUTTON_MELEE) != 0;
    // This comes before the test for a new press, so the fuse is cleared on every step that gets
    // here with the button down, not just the first.
    if (held && (ps->weapFlags & WEAPFLAG_PRESSES_CLEAR_GRENADE))
    {
        ps->grenadeTimeLeft = 0;
        return;
    }

    const WeaponDef *def = PM_Weapon_Def(ps);
    if (!def->meleeDamage || ws->delayRanOut || (ps->otherFlags & 0x20))
        return;
    // A running delay blocks the swing except in the reload states, so a melee can break into a
    // reload.
    if (ps->weaponDelay > 0 && !InState(ps, WEAPON_RELOADING, WEAPON_RELOAD_END))
        return;
    // Needs the button up in the previous command: holding it gives one swing, not a series.
    if (!held || (pm->oldcmd.buttons & BUTTON_MELEE))
        return;
    if (ps->fWeaponPosFrac > 0.0f && def->adsOverlayReticle)
        return;
    if (!HasMeleeAnim(def) || InState(ps, WEAPON_RAISING, WEAPON_DROPPING_QUICK))
        return;

    // The charge flag is read only after this call, because its state then picks between the
    // charge and the standing swing.
    PM_StartMeleeCharge(ps, pm->cmd.meleeChargeYaw, pm->cmd.meleeChargeDist);
    const bool chargeTarget = (ps->pm_flags & PMF_MELEE_CHARGE) != 0;
    if (chargeTarget)
    {
        Vec3 velocity;
        int chargeTime = 0;
        PM_GetMeleeChargeVelocity(ps, &velocity, &chargeTime);
        // A charge of 500 ms waits 320 ms before the swing. One of exactly 200 ms falls through
        // and swings at once. The shortest wait is 201 - 180 = 21 ms, so the timers set here stay
        // positive.
        if (chargeTime > MELEE_CHARGE_MIN_TIME && def->bayonet)
        {
            // The swing waits until the charge has nearly reached the target.
            PM_Weapon_SetState(ps, WEAPON_MELEE_CHARGE);
            ps->weaponTime = chargeTime - MELEE_CHARGE_SWING_LEAD;
            ps->weaponDelay = chargeTime - MELEE_CHARGE_SWING_LEAD;
            BG_AnimScriptEvent(ps, ANIM_ET_MELEEATTACK, false, true);
            return;
        }
        ps->weaponTime = def->meleeChargeTime;
        ps->weaponDelay = def->meleeChargeDelay;
        BG_SetWeaponAnim(ps, WEAP_MELEE_CHARGE);
    }
    else
    {
        ps->weaponTime = def->meleeTime;
        ps->weaponDelay = def->meleeDelay;
        BG_SetWeaponAnim(ps, WEAP_MELEE_ATTACK);
    }

    int event = ANIM_ET_MELEEATTACK;
    if (def->knifeModel)
        event = chargeTarget ? ANIM_ET_KNIFE_MELEE_CHARGE : ANIM_ET_KNIFE_MELEE;
    BG_AnimScriptEvent(ps, event, false, true);
    PM_Weapon_SetState(ps, WEAPON_MELEE_INIT);
    BG_AddPredictableEventToPlayerstate(EV_MELEE_SWIPE, 0, ps);
}

// Carries out the swing that PM_Weapon_CheckMelee put off for a bayonet charge. It sets the same
// state, times and swipe event as the immediate charge, but no script animation event, since that
// was raised when the wait began.
void PM_Weapon_MeleeChargeSwing(WeaponStep *ws)
{
    PlayerState *ps = ws->ps;
    const WeaponDef *def = PM_Weapon_Def(ps);
    PM_Weapon_SetState(ps, WEAPON_MELEE_INIT);
    ps->weaponTime = def->meleeChargeTime;
    ps->weaponDelay = def->meleeChargeDelay;
    BG_SetWeaponAnim(ps, WEAP_MELEE_CHARGE);
    BG_AddPredictableEventToPlayerstate(EV_MELEE_SWIPE, 0, ps);
}

// Leaves weaponTime alone, so the time set at the start of the swing goes on running through this
// state.
void PM_Weapon_MeleeFire(WeaponStep *ws)
{
    PlayerState *ps = ws->ps;
    PM_Weapon_SetState(ps, WEAPON_MELEE_FIRE);
    BG_AddPredictableEventToPlayerstate(EV_FIRE_MELEE, 0, ps);
}

void PM_Weapon_MeleeEnd(WeaponStep *ws)
{
    PlayerState *ps = ws->ps;
    const WeaponDef *def = PM_Weapon_Def(ps);
    // Tested before the knife, so a weapon with both gets the bayonet recovery.
    if (def->bayonet)
    {
        PM_Weapon_SetState(ps, WEAPON_MELEE_END);
        ps->weaponTime = BAYONET_RECOVERY_TIME;
        return;
    }
    if (!def->knifeModel)
    {
        BG_SetWeaponReady(ps);
        return;
    }
    // The knife is put away and the weapon brought back up.
    PM_Weapon_SetState(ps, WEAPON_MELEE_END);
    if (ps->pm_flags & PMF_PRONE)
        ps->pm_flags |= PMF_PRONE_HELD_STILL;
    // The raise time applies under water too; only the animation is left out.
    ps->weaponTime = def->quickRaiseTime;
    if (!PM_Weapon_UnderWater(ps))
        BG_SetWeaponAnim(ps, WEAP_QUICK_RAISE);
}
