// Reloading: the reload input, whole and segmented reload cycles and the
// ammunition they move from the reserve into the clip.
#include "gameshared/animscript/bg_animscript.h"
#include "gameshared/weapon/bg_weapons_local.h"

namespace
{
// Turns a reload request or an empty clip into a chain of timed states, and moves rounds from ammo
// to ammoclip when the add delay runs out. PM_Weapon_CheckReload decides, PM_Weapon_StartReload
// enters the first state, and the weapon step calls the delay and finish functions as weaponDelay
// and weaponTime end. A whole reload is one cycle; a segmented one repeats cycles until the clip
// is full, the reserve is empty or an attack stops it. State, animation and weaponTime must be set
// before SetAddDelay, which reads them.
bool InStates(int state, int first, int last)
{
    return state >= first && state <= last;
}

int ReserveAmmo(const PlayerState *ps, const WeaponDef *def)
{
    // An ammo index out of range counts as an empty reserve, so such a weapon does not pass
    // ClipNeedsAmmo.
    return def->ammoIndex >= 0 && def->ammoIndex < MAX_AMMO_INDEXES ? ps->ammo[def->ammoIndex] : 0;
}

bool HasRechamberBit(const PlayerState *ps, int weapon)
{
    // One bit per weapon in 32-bit words: weapon 37 is bit 5 of word 1.
    return weapon >= 0 && weapon < MAX_WEAPONS && (ps->weaponrechamber[weapon >> 5] & (1u << (weapon & 31)));
}

void ClearRechamberBit(PlayerState *ps, int weapon)
{
    if (weapon >= 0 && weapon < MAX_WEAPONS)
        ps->weaponrechamber[weapon >> 5] &= ~(1u << (weapon & 31));
}

bool FreshAttackPress(const PmoveContext *pm)
{
    // Compares with the previous command, so a button held since then does not count.
    return (pm->cmd.buttons & BUTTON_ATTACK) && !(pm->oldcmd.buttons & BUTTON_ATTACK);
}

// A clip that can take more rounds from the reserve. A weapon without a
// clip has nothing to reload into.
bool ClipNeedsAmmo(const PlayerState *ps, const WeaponDef *def)
{
    return PM_Weapon_HasClip(def) && ReserveAmmo(ps, def) > 0 && BG_GetClipAmmo(ps, def) < BG_GetClipSize(def);
}

bool NeedsReload(const PlayerState *ps, const WeaponDef *def)
{
    if (!ClipNeedsAmmo(ps, def))
        return false;
    // With noPartialReload a clip that still holds rounds is refilled only when a full
    // reloadAmmoAdd fits. For a clip of 8 and an add of 4, a clip at 4 reloads and one at 5 does
    // not; with an add of 0 only an empty clip does.
    if (!def->noPartialReload)
        return true;
    const int clip = BG_GetClipAmmo(ps, def);
    const int clipSize = BG_GetClipSize(def);
    if (clip == 0)
        return true;
    return def->reloadAmmoAdd && def->reloadAmmoAdd < clipSize && clipSize - clip >= def->reloadAmmoAdd;
}

// The delay after which the cycle's rounds go into the clip, before the
// bolt of a weapon that must rechamber shortens it.
int CycleAddDelay(const PlayerState *ps, const WeaponDef *def)
{
    // A start add time of 0 gives no delay at all, so the start phase then adds no rounds.
    if (ps->weaponstate == WEAPON_RELOAD_START || ps->weaponstate == WEAPON_RELOAD_START_INTERUPT)
        return def->reloadStartAddTime < def->reloadStartTime ? def->reloadStartAddTime : def->reloadStartTime;
    // The empty reload's times are used while its animation plays.
    const bool empty = (ps->weapAnim & WEAP_ANIM_NUMBER_MASK) == WEAP_RELOAD_EMPTY;
    int delay = empty ? def->reloadEmptyTime : def->reloadTime;
    // The empty reload falls back to the ordinary add time when it has none. With no add time, or
    // one not shorter than the cycle, the delay is the whole cycle: 2000 ms with an add at 1500
    // gives 1500, with 0 gives 2000.
    const int add = empty && def->reloadEmptyAddTime ? def->reloadEmptyAddTime : def->reloadAddTime;
    if (add && add < delay)
        delay = add;
    return delay;
}

void SetAddDelay(WeaponStep *ws, const WeaponDef *def)
{
    PlayerState *ps = ws->ps;
    int delay = CycleAddDelay(ps, def);
    // The first delay now ends with the bolt, and PM_Weapon_ReloadDelayRanOut sets a second one
    // for the rest. An add delay of 1500 and a bolt of 400 give 400 here, then 1100.
    if (def->boltAction && HasRechamberBit(ps, BG_GetPlayerWeaponIndex(ps)))
    {
        const int limit = delay ? delay : ps->weaponTime;
        delay = def->rechamberBoltTime < limit ? def->rechamberBoltTime : limit;
        // A delay of 0 never reports running out, so at least 1 ms is kept for the brass to be
        // ejected.
        if (delay < 1)
            delay = 1;
    }
    ps->weaponDelay = delay;
}

void AddReloadAmmo(WeaponStep *ws, const WeaponDef *def)
{
    PlayerState *ps = ws->ps;
    // Both indexes are checked before the arrays are used directly below.
    if (!PM_Weapon_HasClip(def) || def->ammoIndex < 0 || def->ammoIndex >= MAX_AMMO_INDEXES)
        return;
    const int clipSize = BG_GetClipSize(def);
    int amount = ReserveAmmo(ps, def);
    // The transfer is the smallest of reserve, room and the phase's own limit. With 2 of 6 in the
    // clip and 3 in reserve, a whole reload moves 3, and a segmented one with an add of 1 moves 1.
    const int room = clipSize - ps->ammoclip[def->clipIndex];
    if (amount > room)
        amount = room;
    if (ps->weaponstate == WEAPON_RELOAD_START || ps->weaponstate == WEAPON_RELOAD_START_INTERUPT)
    {
        if (!def->reloadStartAdd)
            return;
        if (amount > def->reloadStartAdd)
            amount = def->reloadStartAdd;
    }
    else if (def->reloadAmmoAdd && def->reloadAmmoAdd < clipSize && amount > def->reloadAmmoAdd)
        amount = def->reloadAmmoAdd;
    // A clip already full or an empty reserve changes nothing and sends no event.
    if (amount <= 0)
        return;
    ps->ammo[def->ammoIndex] -= amount;
    ps->ammoclip[def->clipIndex] += amount;
    BG_AddPlayerStateEvent(ps, EV_RELOAD_ADDAMMO);
}

void BeginReloadCycle(WeaponStep *ws, const WeaponDef *def)
{
    PlayerState *ps = ws->ps;
    if (def->unlimitedAmmo)
        return;
    // Read before the state is overwritten below: a stop asked for during the start must carry
    // over, so that this cycle is the last one.
    const bool fromStartInterrupt = ps->weaponstate == WEAPON_RELOAD_START_INTERUPT;
    // The empty reload is for bullet weapons only; other types use the ordinary one even with an
    // empty clip.
    if (BG_GetClipAmmo(ps, def) > 0 || def->weaponType != WEAPTYPE_BULLET)
    {
        BG_SetWeaponAnim(ps, WEAP_RELOAD);
        ps->weaponTime = def->reloadTime;
        BG_AddPlayerStateEvent(ps, EV_RELOAD);
    }
    else
    {
        BG_SetWeaponAnim(ps, WEAP_RELOAD_EMPTY);
        ps->weaponTime = def->reloadEmptyTime;
        BG_AddPlayerStateEvent(ps, EV_RELOAD_FROM_EMPTY);
    }
    PM_Weapon_SetState(ps, fromStartInterrupt ? WEAPON_RELOADING_INTERUPT : WEAPON_RELOADING);
    SetAddDelay(ws, def);
}

// After a cycle of a segmented reload: another cycle, the reload end or ready.
void EndSegmentedCycle(WeaponStep *ws, const WeaponDef *def, bool another)
{
    PlayerState *ps = ws->ps;
    if (another)
    {
        BeginReloadCycle(ws, def);
        return;
    }
    // Without an end time there is no end phase, and the weapon is ready at once.
    if (def->reloadEndTime)
    {
        PM_Weapon_SetState(ps, WEAPON_RELOAD_END);
        BG_SetWeaponAnim(ps, WEAP_RELOAD_END);
        ps->weaponTime = def->reloadEndTime;
        BG_AddPlayerStateEvent(ps, EV_RELOAD_END);
        return;
    }
    BG_SetWeaponReady(ps);
}
}   // namespace

void PM_Weapon_CheckReload(WeaponStep *ws)
{
    PlayerState *ps = ws->ps;
    const WeaponDef *def = PM_Weapon_Def(ps);
    const int clip = BG_GetClipAmmo(ps, def);
    // This has to come before the next check, whose range covers the melee states.
    // PM_Weapon_DetonateEnd is called when the raise time is over.
    if (ps->weaponstate == WEAPON_MELEE_END && PM_Weapon_HasClip(def) && clip <= 0 && !def->unlimitedAmmo &&
        def->bayonet != 1)
    {
        PM_Weapon_SetState(ps, WEAPON_DETONATING);
        ps->weaponTime = def->emptyRaiseTime;
        BG_SetWeaponAnim(ps, WEAP_EMPTY_RAISE);
        return;
    }
    // Returning before the pending flag is read keeps a request alive through melee, offhand use
    // and water.
    if (InStates(ps->weaponstate, WEAPON_MELEE_INIT, WEAPON_OFFHAND_END) || PM_Weapon_UnderWater(ps))
        return;
    bool wanted = false;
    if (ps->weapFlags & WEAPFLAG_RELOAD_PENDING)
    {
        // The request is used up here, even when a state check below then returns.
        ps->weapFlags &= ~WEAPFLAG_RELOAD_PENDING;
        wanted = true;
    }
    if (ws->pm->cmd.buttons & BUTTON_RELOAD)
        wanted = true;
    // Only the state changes; the timers run on and the finish functions act on the interrupted
    // state. With a start of 1000 ms, a press at 500 ms left counts (500 > 400), one at 700 left
    // does not (300).
    if (def->segmentedReload && FreshAttackPress(ws->pm))
    {
        // Early in the reload start the press is ignored; later it stops
        // the reload after the start.
        if (ps->weaponstate == WEAPON_RELOAD_START &&
            (float)(def->reloadStartTime - ps->weaponTime) > 0.4f * (float)def->reloadStartTime)
            ps->weaponstate = WEAPON_RELOAD_START_INTERUPT;
        else if (ps->weaponstate == WEAPON_RELOADING)
            ps->weaponstate = WEAPON_RELOADING_INTERUPT;
    }
    if (InStates(ps->weaponstate, WEAPON_RAISING, WEAPON_DROPPING_QUICK) ||
        InStates(ps->weaponstate, WEAPON_RELOADING, WEAPON_RELOAD_END) || ps->weaponstate == WEAPON_SWIM_IN)
        return;
    // Holds back only the automatic reload, and only at full aim; a requested one still goes
    // through.
    const bool aimedNoAuto = def->noADSAutoReload && ps->fWeaponPosFrac == 1.0f;
    if (PM_Weapon_HasClip(def) && clip <= 0 && ReserveAmmo(ps, def) > 0 && ps->weaponstate != WEAPON_FIRING &&
        !InStates(ps->weaponstate, WEAPON_SPRINT_RAISE, WEAPON_BREAKING_DOWN) && !(ps->eFlags & EF_TURRET_ACTIVE) &&
        !aimedNoAuto)
    {
        PM_Weapon_StartReload(ws);
        return;
    }
    if (wanted && NeedsReload(ps, def))
        PM_Weapon_StartReload(ws);
}

void PM_Weapon_StartReload(WeaponStep *ws)
{
    PlayerState *ps = ws->ps;
    const int state = ps->weaponstate;
    // Callers need not check the state: a reload already running, a raise or a drop is left alone
    // here.
    if (state != WEAPON_READY && state != WEAPON_FIRING && state != WEAPON_RECHAMBERING &&
        !InStates(state, WEAPON_SPRINT_RAISE, WEAPON_SPRINT_DROP))
        return;
    const WeaponDef *def = PM_Weapon_Def(ps);
    if (!def->clipOnly)
        BG_AnimScriptEvent(ps, ANIM_ET_RELOAD, false, true);
    // A count left over from a burst would make the step skip its checks, this file's among them.
    ps->weaponShotCount = 0;
    BG_AddPlayerStateEvent(ps, EV_RESET_ADS);
    BG_AddPlayerStateEvent(ps, EV_RELOAD_START_NOTIFY);
    if (def->segmentedReload && def->reloadStartTime)
    {
        PM_Weapon_SetState(ps, WEAPON_RELOAD_START);
        BG_SetWeaponAnim(ps, WEAP_RELOAD_START);
        ps->weaponTime = def->reloadStartTime;
        BG_AddPlayerStateEvent(ps, EV_RELOAD_START);
        SetAddDelay(ws, def);
        return;
    }
    BeginReloadCycle(ws, def);
}

namespace
{
// What the end of a reload phase always does: the ammunition of a delay that
// ran out, a segmented weapon's stop on attack (the phase's interrupted
// state), the rechamber bit. Null when the weapon is ready after it (not
// segmented); the segmented weapon's definition otherwise.
const WeaponDef *EndReloadPhase(WeaponStep *ws, int interruptedState)
{
    PlayerState *ps = ws->ps;
    const int weapon = BG_GetPlayerWeaponIndex(ps);
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    // When delay and cycle end in the same step, PM_Weapon_ReloadDelayRanOut is not called, so the
    // rounds are moved here.
    if (ws->delayRanOut)
        AddReloadAmmo(ws, def);
    // Here a held button is enough, unlike the fresh press in PM_Weapon_CheckReload.
    if (def->segmentedReload && (ws->pm->cmd.buttons & BUTTON_ATTACK))
        ps->weaponstate = interruptedState;
    ClearRechamberBit(ps, weapon);
    if (!def->segmentedReload)
    {
        BG_SetWeaponReady(ps);
        return nullptr;
    }
    return def;
}
}   // namespace

void PM_Weapon_FinishReload(WeaponStep *ws)
{
    const WeaponDef *def = EndReloadPhase(ws, WEAPON_RELOADING_INTERUPT);
    // The state is read after EndReloadPhase, which may just have marked the reload as
    // interrupted.
    if (def)
        EndSegmentedCycle(ws, def, ws->ps->weaponstate != WEAPON_RELOADING_INTERUPT && ClipNeedsAmmo(ws->ps, def));
}

void PM_Weapon_FinishReloadStart(WeaponStep *ws)
{
    const WeaponDef *def = EndReloadPhase(ws, WEAPON_RELOAD_START_INTERUPT);
    if (!def)
        return;
    PlayerState *ps = ws->ps;
    // A stop is honoured only if the clip holds a round. With an empty clip one more cycle runs,
    // in the interrupted state, so the attack has something to fire.
    const bool stopped = ps->weaponstate == WEAPON_RELOAD_START_INTERUPT && BG_GetClipAmmo(ps, def) > 0;
    EndSegmentedCycle(ws, def, !stopped && ClipNeedsAmmo(ps, def));
}

void PM_Weapon_ReloadDelayRanOut(WeaponStep *ws)
{
    PlayerState *ps = ws->ps;
    const int weapon = BG_GetPlayerWeaponIndex(ps);
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    if (def->boltAction && HasRechamberBit(ps, weapon))
    {
        // The cleared bit marks the bolt as worked, so the next time the delay ends this block is
        // skipped and the rounds are added.
        ClearRechamberBit(ps, weapon);
        BG_AddPlayerStateEvent(ps, EV_EJECT_BRASS);
        if (ps->weaponTime > 0)
        {
            // What is left of the add delay after the bolt. A bolt as long as the delay or longer
            // leaves nothing, and the rounds go in now.
            int rest = CycleAddDelay(ps, def) - def->rechamberBoltTime;
            if (def->rechamberBoltTime >= CycleAddDelay(ps, def))
                rest -= 1;
            if (rest > 0)
            {
                ps->weaponDelay = rest;
                return;
            }
        }
    }
    AddReloadAmmo(ws, def);
}
