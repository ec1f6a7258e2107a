// The weapon step: run once per movement step after the move, on the server
// and in the client's prediction alike; its timers, water and the changes of
// state the other weapon files share.
#include <math.h>

#include "core/core.h"
#include "gameshared/animscript/bg_animscript.h"
#include "gameshared/bg_dvars.h"
#include "gameshared/weapon/bg_weapons_local.h"

namespace
{
// Advances the player's weapon state machine by one movement step. weaponTime is the clock of the
// current state and weaponDelay that of an action inside it; PM_Weapon_RunTimers counts both down
// and reports an ended delay through delayRanOut in the shared WeaponStep. BG_RunWeaponStep then
// lets the checks start new states, and PM_Weapon_StateExit ends the current one when its clocks
// allow. Timers must run before the checks, so that a state begun in this step keeps its full
// time. BG_RunWeaponStepRestricted handles little more than weapon changes.
enum
{
    PMF_PRONE_HELD = 0x200,
    PMF_WEAPON_STEP_OFF = 0x400,
    PMF_FIRE_BLOCKED = 0x800,
    PM_TYPE_DEAD = 8,
    PERK_BIT_FASTRELOAD = 0x8,
    PERK_BIT_ROF = 0x10,
    // The forced animation keeps the weapon it replaced, plus 1, above the
    // forced state's low byte; 0 there means the animation has not started.
    FORCED_STATE_MASK = 0xff,
    FORCED_SAVED_SHIFT = 8,
};

bool InStates(int state, int first, int last)
{
    return state >= first && state <= last;
}

bool IsBurstFireType(const WeaponDef *def)
{
    return def->fireType >= WEAPON_FIRETYPE_BURSTFIRE2 && def->fireType <= WEAPON_FIRETYPE_BURSTFIRE4;
}

bool IsGrenadeOrMine(const WeaponDef *def)
{
    return def->weaponType == WEAPTYPE_GRENADE || def->weaponType == WEAPTYPE_MINE;
}

// True when the step must stop here.
bool PM_Weapon_ForcedAnimation(PlayerState *ps, int msec)
{
    if (!(ps->weapFlags & WEAPFLAG_FORCED_VIEW_ANIM))
        return false;
    const int forcedState = ps->forcedViewAnimWeaponState & FORCED_STATE_MASK;
    // The shift is unsigned so that a set top bit cannot make the saved value negative. Weapon 5
    // is stored as 6 << 8 = 1536 and read back as 6, less 1.
    const int savedPlusOne = (unsigned)ps->forcedViewAnimWeaponState >> FORCED_SAVED_SHIFT;
    if (savedPlusOne)
    {
        // Plain step time is used here; the perk multipliers do not speed up a forced animation.
        ps->weaponTime -= msec;
        if (ps->weaponTime < 1)
        {
            // The forced state played only on the view model: the weapon
            // comes back ready rather than finishing a reload or shot.
            ps->weapon = savedPlusOne - 1;
            // Drops the saved weapon and keeps the low byte, so the next forced animation is seen
            // as not yet started.
            ps->forcedViewAnimWeaponState = forcedState;
            ps->weapFlags &= ~WEAPFLAG_FORCED_VIEW_ANIM;
            ps->weaponTime = 0;
            ps->weaponstate = WEAPON_READY;
            BG_SetWeaponAnim(ps, WEAP_IDLE);
        }
        return true;
    }
    int weapon = ps->forcedViewAnimWeapon;
    // An index out of range falls back to weapon 0 before its definition is fetched.
    if (weapon < 0 || weapon >= MAX_WEAPONS)
        weapon = 0;
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    if (forcedState == WEAPON_FIRING)
    {
        BG_SetWeaponAnim(ps, WEAP_ATTACK);
        ps->weaponTime = def->fireTime;
        BG_AddPlayerStateEvent(ps, EV_FIRE_WEAPON);
    }
    else if (forcedState == WEAPON_RELOADING)
    {
        BG_SetWeaponAnim(ps, WEAP_RELOAD);
        ps->weaponTime = def->reloadTime;
        BG_AddPlayerStateEvent(ps, EV_RELOAD);
    }
    else
    {
        Com_PrintWarning(CON_CHANNEL_ANIM,
                         "Trying to force viewmodel to play an animation not supported by code: %u.\n",
                         (unsigned)ps->forcedViewAnimWeaponState);
        // An unsupported state gives up the request and lets the normal step go on, with weapon
        // and state untouched.
        ps->weapFlags &= ~WEAPFLAG_FORCED_VIEW_ANIM;
        return false;
    }
    int saved = ps->weapon;
    if (saved < 0 || saved >= MAX_WEAPONS)
        saved = 0;
    // The weapon must be saved before the next line replaces it. The countdown begins with the
    // following step.
    ps->forcedViewAnimWeaponState = forcedState | ((saved + 1) << FORCED_SAVED_SHIFT);
    ps->weapon = weapon;
    ps->weaponstate = forcedState;
    return true;
}

bool PM_Weapon_ClipEmpty(const PlayerState *ps, const WeaponDef *def)
{
    // A weapon without a clip is never empty in this sense.
    return PM_Weapon_HasClip(def) && BG_GetClipAmmo(ps, def) <= 0;
}

int PM_Weapon_TimerAmount(const WeaponStep *ws)
{
    const PlayerState *ps = ws->ps;
    const Dvar *multiplier = nullptr;
    // The perks act only on their own range of states: one on reloading, the other on firing and
    // rechambering.
    if (InStates(ps->weaponstate, WEAPON_RELOADING, WEAPON_RELOAD_END) && (ps->perks & PERK_BIT_FASTRELOAD))
        multiplier = bgdvar.perk_weapReloadMultiplier;
    else if (InStates(ps->weaponstate, WEAPON_FIRING, WEAPON_RECHAMBERING) && (ps->perks & PERK_BIT_ROF))
        multiplier = bgdvar.perk_weapRateMultiplier;
    if (!multiplier)
        return ws->msec;
    const float scale = multiplier->current.value;
    // Avoids a division by zero: the larger timer is returned, so both run out at once.
    if (scale == 0.0f)
        return ps->weaponTime > ps->weaponDelay ? ps->weaponTime : ps->weaponDelay;
    // The multiplier divides, so smaller is faster: 50 ms at 0.5 takes 100 ms off the timers. The
    // cap on the next line keeps the conversion to int in range.
    const float amount = floorf((float)ws->msec / scale + 0.5f);
    return amount > 1.0e9f ? 1000000000 : (int)amount;
}

bool PM_Weapon_StillWantsToFire(const WeaponStep *ws, const WeaponDef *def)
{
    const PlayerState *ps = ws->ps;
    // A fresh burst press or spent shots say no, except for a grenade or mine that is thrown by
    // holding the button.
    bool wants = (!(ps->weapFlags & WEAPFLAG_BURST_FRESH_PRESS) && !PM_Weapon_ShotLimitReached(ps, def)) ||
                 (IsGrenadeOrMine(def) && def->holdButtonToThrow);
    // The command must also still ask for the weapon in hand, or a pending switch would be held up
    // by another shot.
    return wants && !InStates(ps->weaponstate, WEAPON_OFFHAND_INIT, WEAPON_OFFHAND_END) &&
           (ws->pm->cmd.buttons & BUTTON_ATTACK) && ws->pm->cmd.weapon == ps->weapon && !PM_Weapon_ClipEmpty(ps, def);
}

void PM_Weapon_RunTimers(WeaponStep *ws)
{
    PlayerState *ps = ws->ps;
    const WeaponDef *def = PM_Weapon_Def(ps);
    // The kick timer takes plain step time, without the perk scaling of the other two.
    ps->weaponRestrictKickTime -= ws->msec;
    if (ps->weaponRestrictKickTime < 0)
        ps->weaponRestrictKickTime = 0;
    const int amount = PM_Weapon_TimerAmount(ws);
    // A timer at 0 is skipped, so what follows its end happens once. Time beyond the end is lost:
    // 30 left and 50 to take gives 0, not -20.
    if (ps->weaponTime)
    {
        ps->weaponTime -= amount;
        if (ps->weaponTime < 1)
        {
            // A finished burst is followed by a cooldown in the ready state. The running
            // weaponTime makes BG_RunWeaponStep return before PM_Weapon_StateExit, so no shot
            // starts; 0.2 s becomes 200 ms, and at least 1 ms is kept.
            if (ps->weaponstate == WEAPON_FIRING && IsBurstFireType(def) && PM_Weapon_ShotLimitReached(ps, def))
            {
                const float cooldown = bgdvar.player_burstFireCooldown->current.value;
                const int ms = (int)(cooldown * 1000.0f);
                ps->weaponTime = ms > 0 ? ms : 1;
                BG_SetWeaponAnimIfNew(ps, WEAP_IDLE);
                ps->weaponstate = WEAPON_READY;
            }
            else if (PM_Weapon_StillWantsToFire(ws, def))
            {
                // The next shot may leave in this same step.
                ps->weaponTime = 0;
                // Ready is what sends PM_Weapon_StateExit on to PM_Weapon_TryFire later in the
                // step.
                if (ps->weaponstate == WEAPON_FIRING || InStates(ps->weaponstate, WEAPON_MELEE_INIT, WEAPON_MELEE_END))
                {
                    BG_SetWeaponAnimIfNew(ps, WEAP_IDLE);
                    ps->weaponstate = WEAPON_READY;
                }
                else if (ps->weaponstate == WEAPON_RECHAMBERING)
                    ps->weaponstate = WEAPON_READY;
                else if (InStates(ps->weaponstate, WEAPON_RELOADING, WEAPON_RELOAD_END))
                    ps->weaponShotCount = 0;
            }
            else
            {
                // While the trigger stays down the count of a single shot or burst is kept. Reset
                // to 0, it would free the shot limit and the held trigger would fire again.
                const bool heldFreshBurst =
                    (ws->pm->cmd.buttons & BUTTON_ATTACK) &&
                    ((ps->weapFlags & WEAPFLAG_BURST_FRESH_PRESS) || def->fireType == WEAPON_FIRETYPE_SINGLESHOT);
                // A burst cut short by release keeps its count too: after 2 of 3 shots the third
                // still has to leave.
                if (!heldFreshBurst && !PM_Weapon_BurstInProgress(ps, def))
                    ps->weaponShotCount = 0;
                ps->weaponTime = 0;
            }
        }
    }
    if (ps->weaponDelay)
    {
        ps->weaponDelay -= amount;
        if (ps->weaponDelay < 1)
        {
            ps->weaponDelay = 0;
            // Stays set for the rest of the step, so a delay that ends in the extra run under
            // water is still acted on after the second run.
            ws->delayRanOut = true;
        }
    }
}

// Under water the weapon goes down; true when the step must stop here.
bool PM_Weapon_CheckWater(WeaponStep *ws)
{
    PlayerState *ps = ws->ps;
    if (!PM_Weapon_UnderWater(ps))
    {
        // Leaving the water takes two steps: the first passes through the swim-out state, where
        // the raise animation can start, and the next dry one makes the weapon ready.
        if (ps->weaponstate == WEAPON_SWIM_IN)
            ps->weaponstate = WEAPON_SWIM_OUT;
        else if (ps->weaponstate == WEAPON_SWIM_OUT)
            ps->weaponstate = WEAPON_READY;
        return false;
    }
    // Weapon timers run at double speed under water.
    PM_Weapon_RunTimers(ws);
    if (ps->weaponstate == WEAPON_SWIM_IN)
    {
        // The step that lowers the weapon and the one after it go on, so that the drop animation
        // can start; later ones stop here.
        if (!(ps->weapFlags & WEAPFLAG_JUST_LOWERED))
            return true;
        ps->weapFlags &= ~WEAPFLAG_JUST_LOWERED;
        return false;
    }
    // The melee and offhand states named here are left to play out before the weapon goes down.
    if (ps->weaponstate != WEAPON_MELEE_INIT && ps->weaponstate != WEAPON_MELEE_FIRE &&
        !InStates(ps->weaponstate, WEAPON_OFFHAND_INIT, WEAPON_OFFHAND))
    {
        ps->weapFlags |= WEAPFLAG_JUST_LOWERED;
        ps->weaponstate = WEAPON_SWIM_IN;
    }
    return false;
}

void PM_Weapon_TryFire(WeaponStep *ws)
{
    PlayerState *ps = ws->ps;
    if (!ps->weapon)
        return;
    const WeaponDef *def = PM_Weapon_Def(ps);
    const bool pressed = PM_Weapon_FireButtonPressed(ws->pm, def);
    const bool burst = PM_Weapon_BurstInProgress(ps, def);
    // An ended delay or an unfinished burst goes on to fire although the button is already up.
    if (!pressed && !ws->delayRanOut && !burst)
    {
        if (ps->weaponstate == WEAPON_FIRING)
            BG_SetWeaponAnimIfNew(ps, WEAP_IDLE);
        ps->weaponstate = WEAPON_READY;
        // Letting go of the trigger ends a single shot's count.
        ps->weaponShotCount = 0;
        return;
    }
    // A held trigger does not start another shot once the weapon's shots
    // per press are spent.
    if (!ws->delayRanOut && !burst && PM_Weapon_ShotLimitReached(ps, def))
    {
        if (ps->weaponstate == WEAPON_FIRING)
            BG_SetWeaponAnimIfNew(ps, WEAP_IDLE);
        ps->weaponstate = WEAPON_READY;
        return;
    }
    // While this flag is set no shot leaves from here, and only the grenade time is cleared.
    if (ps->weapFlags & WEAPFLAG_PRESSES_CLEAR_GRENADE)
    {
        ps->grenadeTimeLeft = 0;
        return;
    }
    // A held grenade kept in hand while its button stays down.
    if (ws->delayRanOut && ps->weaponDelay > 0)
        return;
    // State and shot count stay as they are, so the attempt is repeated in the next step while the
    // button is held.
    if ((ps->pm_flags & PMF_FIRE_BLOCKED) || ps->weaponstate == WEAPON_DEPLOYING)
        return;
    BG_FireWeapon(ws->pm, ws->delayRanOut);
}

void PM_Weapon_FinishWaterLower(PlayerState *ps)
{
    // Skipped once the drop animation is set, since setting it again would restart it.
    if ((ps->weapFlags & WEAPFLAG_JUST_LOWERED) || (ps->weapAnim & WEAP_ANIM_NUMBER_MASK) != WEAP_DROP)
    {
        BG_AddPlayerStateEvent(ps, EV_STOP_SOUND_ALIAS);
        BG_SetWeaponAnim(ps, WEAP_DROP);
    }
}

void PM_Weapon_FinishWaterRaise(PlayerState *ps)
{
    BG_AddPlayerStateEvent(ps, EV_FOLIAGE_SOUND);
    BG_SetWeaponAnim(ps, WEAP_RAISE);
}

// Reached when the delay has just run out or when both clocks stand at zero. A case must therefore
// allow for weaponTime still running, as the reload states do. States without a case, ready and
// firing among them, go to PM_Weapon_TryFire.
void PM_Weapon_StateExit(WeaponStep *ws)
{
    PlayerState *ps = ws->ps;
    switch (ps->weaponstate)
    {
    case WEAPON_RAISING:
    case WEAPON_RAISING_ALTSWITCH:
    case WEAPON_RELOAD_END:
        ps->weaponstate = WEAPON_READY;
        BG_SetWeaponAnim(ps, WEAP_IDLE);
        break;
    case WEAPON_DROPPING:
    case WEAPON_DROPPING_QUICK:
        PM_Weapon_FinishWeaponChange(ws);
        break;
    case WEAPON_RELOADING:
    case WEAPON_RELOADING_INTERUPT:
    case WEAPON_RELOAD_START:
    case WEAPON_RELOAD_START_INTERUPT:
        // The add delay can run out while the reload's time still runs.
        if (ps->weaponTime > 0)
            PM_Weapon_ReloadDelayRanOut(ws);
        else if (ps->weaponstate <= WEAPON_RELOADING_INTERUPT)
            PM_Weapon_FinishReload(ws);
        else
            PM_Weapon_FinishReloadStart(ws);
        break;
    case WEAPON_MELEE_CHARGE:
        PM_Weapon_MeleeChargeSwing(ws);
        break;
    case WEAPON_MELEE_INIT:
        PM_Weapon_MeleeFire(ws);
        break;
    case WEAPON_MELEE_FIRE:
        PM_Weapon_MeleeEnd(ws);
        break;
    // BG_SetWeaponReady rather than a plain state change, because the offhand and prone flags have
    // to be cleared as well.
    case WEAPON_MELEE_END:
    case WEAPON_OFFHAND_END:
    case WEAPON_SPRINT_DROP:
        BG_SetWeaponReady(ps);
        break;
    case WEAPON_OFFHAND_INIT:
        PM_Weapon_OffhandPrepare(ws);
        break;
    case WEAPON_OFFHAND_PREPARE:
        PM_Weapon_OffhandHold(ws);
        break;
    case WEAPON_OFFHAND_HOLD:
        PM_Weapon_OffhandStart(ws);
        break;
    case WEAPON_OFFHAND_START:
        PM_Weapon_OffhandThrow(ws);
        break;
    case WEAPON_OFFHAND:
        PM_Weapon_OffhandEnd(ws);
        break;
    case WEAPON_DETONATING:
        PM_Weapon_DetonateEnd(ws);
        break;
    case WEAPON_SPRINT_RAISE:
        PM_Weapon_SprintInEnd(ws);
        break;
    case WEAPON_DEPLOYING:
        PM_Weapon_FinishDeploy(ws);
        break;
    case WEAPON_BREAKING_DOWN:
        PM_Weapon_FinishBreakdown(ws);
        break;
    case WEAPON_SWIM_IN:
        PM_Weapon_FinishWaterLower(ps);
        break;
    case WEAPON_SWIM_OUT:
        PM_Weapon_FinishWaterRaise(ps);
        break;
    // Time alone does not end these two states.
    case WEAPON_SPRINT_LOOP:
    case WEAPON_DEPLOYED:
        break;
    default:
        PM_Weapon_TryFire(ws);
        break;
    }
}
}   // namespace

void BG_RunWeaponStep(PmoveContext *pm, int msec, float frametime)
{
    PlayerState *ps = pm->ps;
    if (ps->pm_type >= PM_TYPE_DEAD)
    {
        ps->weapon = 0;
        return;
    }
    // Comes before the turret and step-off tests, so a forced animation plays out even then.
    if (PM_Weapon_ForcedAnimation(ps, msec))
        return;
    if ((ps->pm_flags & PMF_WEAPON_STEP_OFF) || (ps->eFlags & EF_TURRET_ACTIVE))
        return;
    WeaponStep ws = {pm, ps, msec, frametime, false};
    if (PM_Weapon_CheckWater(&ws))
        return;
    BG_UpdateAdsFraction(pm, frametime);
    BG_UpdateHoldBreath(pm, msec);
    if (PM_Weapon_CookGrenade(&ws))
        return;
    const WeaponDef *def = PM_Weapon_Def(ps);
    // Set before the timers run, because they read the flag to decide whether the trigger counts
    // as still firing.
    if (IsBurstFireType(def) && (pm->cmd.buttons & BUTTON_ATTACK) && !(pm->oldcmd.buttons & BUTTON_ATTACK))
        ps->weapFlags |= WEAPFLAG_BURST_FRESH_PRESS;
    PM_Weapon_RunTimers(&ws);
    // In the middle of a burst none of these checks run, so a sprint, switch or reload cannot cut
    // it short.
    if (!PM_Weapon_BurstInProgress(ps, PM_Weapon_Def(ps)))
    {
        PM_Weapon_CheckSprint(&ws);
        PM_Weapon_CheckDeploy(&ws);
        PM_Weapon_CheckOffhand(&ws);
        PM_Weapon_CheckForChangeWeapon(&ws);
        PM_Weapon_CheckReload(&ws);
        PM_Weapon_CheckMelee(&ws);
        PM_Weapon_CheckDetonator(&ws);
    }
    if (PM_Weapon_CheckRechamber(&ws))
        return;
    if (((ps->pm_flags & PMF_PRONE) && (pm->cmd.forwardmove || pm->cmd.rightmove) && ps->fWeaponPosFrac != 1.0f) ||
        InStates(ps->weaponstate, WEAPON_MELEE_INIT, WEAPON_MELEE_END))
        ps->aimSpreadScale = 255.0f;
    // An ended delay passes even while weaponTime runs; this is how a reload adds its rounds with,
    // say, 500 ms still to go.
    if (!ws.delayRanOut && (ps->weaponTime > 0 || ps->weaponDelay > 0))
        return;
    PM_Weapon_StateExit(&ws);
}

// Starts no timers and fires nothing itself: after the same dead and forced animation handling it
// only looks for a weapon change, and not during a burst.
void BG_RunWeaponStepRestricted(PmoveContext *pm, int msec, float frametime)
{
    PlayerState *ps = pm->ps;
    if (ps->pm_type >= PM_TYPE_DEAD)
    {
        ps->weapon = 0;
        return;
    }
    if (PM_Weapon_ForcedAnimation(ps, msec))
        return;
    if ((ps->pm_flags & PMF_WEAPON_STEP_OFF) || (ps->eFlags & EF_VEHICLE_ACTIVE) ||
        PM_Weapon_BurstInProgress(ps, PM_Weapon_Def(ps)))
        return;
    WeaponStep ws = {pm, ps, msec, frametime, false};
    PM_Weapon_CheckForChangeWeapon(&ws);
}

void BG_SetWeaponAnim(PlayerState *ps, int anim)
{
    if (ps->pm_type >= PM_TYPE_DEAD)
        return;
    // The toggle bit flips on every call, so setting the same animation twice still gives a new
    // value and can be seen as a restart.
    ps->weapAnim = ((ps->weapAnim & WEAP_ANIM_TOGGLEBIT) ^ WEAP_ANIM_TOGGLEBIT) | (anim & WEAP_ANIM_NUMBER_MASK);
}

// For animations that must not restart while they already play, such as idle set on several paths
// of one step.
void BG_SetWeaponAnimIfNew(PlayerState *ps, int anim)
{
    if ((ps->weapAnim & WEAP_ANIM_NUMBER_MASK) != (anim & WEAP_ANIM_NUMBER_MASK))
        BG_SetWeaponAnim(ps, anim);
}

// The full reset to ready: both clocks are zeroed along with the state, so nothing left from the
// old state can run out later.
void BG_SetWeaponReady(PlayerState *ps)
{
    ps->weapFlags &= ~WEAPFLAG_OFFHAND_IN_USE;
    ps->pm_flags &= ~PMF_PRONE_HELD;
    ps->weaponTime = 0;
    ps->weaponDelay = 0;
    ps->weaponstate = WEAPON_READY;
    BG_SetWeaponAnim(ps, WEAP_IDLE);
}

// False means the weapon is busy with a shot, melee or offhand action and is left alone. A melee
// charge or a state past the offhand ones is broken off to ready. The remaining states, such as a
// reload, run on and still return true.
bool BG_ReleaseWeaponForMovement(PlayerState *ps)
{
    if (ps->weaponstate == WEAPON_FIRING ||
        (ps->weaponstate >= WEAPON_MELEE_INIT && ps->weaponstate <= WEAPON_OFFHAND_END))
        return false;
    if (ps->weaponstate == WEAPON_MELEE_CHARGE || ps->weaponstate > WEAPON_OFFHAND_END)
        BG_SetWeaponReady(ps);
    return true;
}

const WeaponDef *PM_Weapon_Def(const PlayerState *ps)
{
    return BG_GetWeaponDef(BG_GetPlayerWeaponIndex(ps));
}

bool PM_Weapon_HasClip(const WeaponDef *def)
{
    // Clip index 0 stands for no clip, so the valid range starts at 1.
    return def->clipIndex >= 1 && def->clipIndex < MAX_CLIP_INDEXES;
}

// Also notes, for a prone player, the states that set PMF_PRONE_HELD, which BG_SetWeaponReady
// clears. Code that writes weaponstate directly skips this.
void PM_Weapon_SetState(PlayerState *ps, int state)
{
    if (ps->pm_flags & PMF_PRONE)
    {
        if ((state >= WEAPON_RAISING && state <= WEAPON_FIRING) || state == WEAPON_MELEE_INIT ||
            state == WEAPON_MELEE_FIRE || state == WEAPON_OFFHAND_PREPARE)
            ps->pm_flags |= PMF_PRONE_HELD;
    }
    ps->weaponstate = state;
}

bool PM_Weapon_ShotLimitReached(const PlayerState *ps, const WeaponDef *def)
{
    switch (def->fireType)
    {
    case WEAPON_FIRETYPE_SINGLESHOT:
        return ps->weaponShotCount >= 1;
    case WEAPON_FIRETYPE_BURSTFIRE2:
        return ps->weaponShotCount >= 2;
    case WEAPON_FIRETYPE_BURSTFIRE3:
        return ps->weaponShotCount >= 3;
    case WEAPON_FIRETYPE_BURSTFIRE4:
        return ps->weaponShotCount >= 4;
    // Other fire types have no limit per press.
    default:
        return false;
    }
}

// With a burst of 3, counts 1 and 2 are in progress, 0 and 3 are not. A burst with no rounds left
// in clip or reserve counts as over, so it cannot block the step's checks.
bool PM_Weapon_BurstInProgress(const PlayerState *ps, const WeaponDef *def)
{
    if (def->fireType == WEAPON_FIRETYPE_FULLAUTO || !ps->weaponShotCount)
        return false;
    const bool reserve = def->ammoIndex >= 0 && def->ammoIndex < MAX_AMMO_INDEXES && ps->ammo[def->ammoIndex] > 0;
    if (!reserve && BG_GetClipAmmo(ps, def) <= 0)
        return false;
    return !PM_Weapon_ShotLimitReached(ps, def);
}

bool PM_Weapon_FireButtonPressed(const PmoveContext *pm, const WeaponDef *def)
{
    // A grenade or mine with a detonator answers to the detonate button instead of attack.
    const int button = IsGrenadeOrMine(def) && def->hasDetonator ? (int)BUTTON_DETONATE : (int)BUTTON_ATTACK;
    if (!(pm->cmd.buttons & button))
        return false;
    // Such a weapon cannot be fired in the air; the press is treated as absent.
    if (def->freezeMovementWhenFiring && pm->ps->groundEntityNum == CM_ENTITYNUM_NONE)
        return false;
    if (def->canUseInVehicle)
    {
        const Dvar *dpad = Dvar_FindVar("g_testForDpadItem");
        // A dvar that does not exist counts as off.
        if (dpad && dpad->current.enabled)
            return false;
    }
    return true;
}

bool PM_Weapon_UnderWater(const PlayerState *ps)
{
    return ps->waterLevel >= 3;
}
