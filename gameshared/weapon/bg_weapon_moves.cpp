// The weapon while sprinting, deploying and breaking down.
#include "gameshared/weapon/bg_weapons_local.h"

namespace
{
bool StateIn(int state, int first, int last)
{
    return state >= first && state <= last;
}

// Enters a state that runs for its time alone: a delay left over from the
// state it interrupts must not end the new one early.
void StartTimedState(PlayerState *ps, int state, int time, int anim)
{
    PM_Weapon_SetState(ps, state);
    ps->weaponTime = time;
    ps->weaponDelay = 0;
    BG_SetWeaponAnim(ps, anim);
}
}   // namespace

void PM_Weapon_CheckSprint(WeaponStep *ws)
{
    PlayerState *ps = ws->ps;
    if (PM_Weapon_UnderWater(ps) || !ws->pm->cmd.weapon)
        return;
    const int state = ps->weaponstate;
    if (StateIn(state, WEAPON_RAISING, WEAPON_RECHAMBERING) || StateIn(state, WEAPON_MELEE_INIT, WEAPON_OFFHAND_END))
        return;
    const WeaponDef *def = PM_Weapon_Def(ps);
    if (ps->pm_flags & PMF_SPRINTING)
    {
        if (!StateIn(state, WEAPON_SPRINT_RAISE, WEAPON_SPRINT_DROP))
            StartTimedState(ps, WEAPON_SPRINT_RAISE, def->sprintInTime, WEAP_SPRINT_IN);
    }
    else if (state == WEAPON_SPRINT_RAISE || state == WEAPON_SPRINT_LOOP)
        StartTimedState(ps, WEAPON_SPRINT_DROP, def->sprintOutTime, WEAP_SPRINT_OUT);
}

void PM_Weapon_CheckDeploy(WeaponStep *ws)
{
    PlayerState *ps = ws->ps;
    const WeaponDef *def = PM_Weapon_Def(ps);
    if (!def->mountableWeapon)
        return;
    const int state = ps->weaponstate;
    if (StateIn(state, WEAPON_RAISING, WEAPON_DROPPING_QUICK) ||
        StateIn(state, WEAPON_OFFHAND_INIT, WEAPON_OFFHAND_END))
        return;
    if ((ps->weapFlags & WEAPFLAG_DEPLOY_REQUESTED) && !StateIn(state, WEAPON_RELOADING, WEAPON_RELOAD_END) &&
        BG_GetClipAmmo(ps, def) > 0)
    {
        // The request is used up either way: a player in the air or
        // falling asks again.
        ps->weapFlags &= ~WEAPFLAG_DEPLOY_REQUESTED;
        if (ps->groundEntityNum != CM_ENTITYNUM_NONE && ps->velocity[2] >= 0.0f)
            StartTimedState(ps, WEAPON_DEPLOYING, def->deployTime, WEAP_DEPLOY);
    }
    if (ps->weapFlags & WEAPFLAG_BREAKDOWN_REQUESTED)
    {
        ps->weapFlags &= ~WEAPFLAG_BREAKDOWN_REQUESTED;
        StartTimedState(ps, WEAPON_BREAKING_DOWN, def->breakdownTime, WEAP_BREAKDOWN);
    }
}

void PM_Weapon_SprintInEnd(WeaponStep *ws)
{
    PlayerState *ps = ws->ps;
    PM_Weapon_SetState(ps, WEAPON_SPRINT_LOOP);
    ps->weaponTime = 0;
    ps->weaponDelay = 0;
    BG_SetWeaponAnim(ps, WEAP_SPRINT_LOOP);
}

// The weapon stays in the deploying state until the movement code sees it
// mounted and makes it deployed.
void PM_Weapon_FinishDeploy(WeaponStep *ws)
{
    BG_AddPredictableEventToPlayerstate(EV_WEAPON_FINISH_DEPLOYING, 0, ws->ps);
}

void PM_Weapon_FinishBreakdown(WeaponStep *ws)
{
    BG_SetWeaponReady(ws->ps);
    BG_AddPredictableEventToPlayerstate(EV_WEAPON_FINISH_BREAKING_DOWN, 0, ws->ps);
}
