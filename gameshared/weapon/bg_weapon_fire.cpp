// Firing a weapon, its overheating, and the rechamber of bolt-action
// weapons.
#include <string.h>

#include "core/core.h"
#include "gameshared/animscript/bg_animscript.h"
#include "gameshared/bg_dvars.h"
#include "gameshared/weapon/bg_weapons_local.h"

namespace
{
// Takes a shot from the trigger to its events. BG_FireWeapon checks whether the weapon may fire,
// starts the shot's timers, and then either goes on at once or leaves the rest to a later call
// with delayedAction set; only that second half spends ammunition and raises the fire event. A
// bolt-action shot also sets a bit for its weapon in the player state, and
// PM_Weapon_CheckRechamber works the bolt and clears the bit before the weapon counts as chambered
// again.
enum
{
    OTHERFLAG_SATCHEL_ONLY = 0x40,
    WEAPLOCK_LOCKED = 0x2,
    WEAPLOCK_TOO_CLOSE = 0x10,
    WEAPLOCK_NO_CLEARANCE = 0x20,
    COLLECTIBLE_CARD01 = 0x1,
    PERK_BIT_HOLDBREATH = 0x20,
    SURF_TYPE_SHIFT = 20,
    SURF_TYPE_BITS = 0x1f,
};

bool IsGrenadeOrMine(const WeaponDef *def)
{
    return def->weaponType == WEAPTYPE_GRENADE || def->weaponType == WEAPTYPE_MINE;
}

bool HasAmmoSlot(const WeaponDef *def)
{
    return def->ammoIndex >= 0 && def->ammoIndex < MAX_AMMO_INDEXES;
}

int ReserveAmmo(const PlayerState *ps, const WeaponDef *def)
{
    return HasAmmoSlot(def) ? ps->ammo[def->ammoIndex] : 0;
}

// One bit per weapon, 32 to a word: weapon 37 is bit 5 of word 1. An index outside the table reads
// as not waiting for its bolt.
bool HasRechamberBit(const PlayerState *ps, int weapon)
{
    return weapon >= 0 && weapon < MAX_WEAPONS && (ps->weaponrechamber[weapon >> 5] & (1u << (weapon & 31)));
}

void SetRechamberBit(PlayerState *ps, int weapon, bool set)
{
    if (weapon < 0 || weapon >= MAX_WEAPONS)
        return;
    if (set)
        ps->weaponrechamber[weapon >> 5] |= 1u << (weapon & 31);
    else
        ps->weaponrechamber[weapon >> 5] &= ~(1u << (weapon & 31));
}

bool NameMatchesPrefix(const char *name, const char *prefix)
{
    return strncmp(name, prefix, strlen(prefix)) == 0;
}

// The weapons that "player_sustainAmmo" leaves with a full clip.
bool MaySustainAmmo(const WeaponDef *def)
{
    // The name may be null, which strcmp and strncmp must not be given.
    const char *name = def->internalName ? def->internalName : "";
    // The lists work in opposite ways: a grenade is sustained only if named here, a projectile
    // weapon unless it is named below, and weapons of other types in every case.
    if (def->weaponType == WEAPTYPE_GRENADE)
        return strcmp(name, "fraggrenade") == 0 || strcmp(name, "flash_grenade") == 0;
    if (def->weaponType == WEAPTYPE_PROJECTILE)
    {
        if (NameMatchesPrefix(name, "ac130") || NameMatchesPrefix(name, "javelin") ||
            NameMatchesPrefix(name, "stinger"))
            return false;
        // Despite the array's name, these weapons go on spending their clip.
        static const char *const kept[] = {"airstrike_support", "cobra_air_support", "mark19_temp",
                                           "mi28_ffar_village_assault"};
        for (const char *keptName : kept)
        {
            if (strcmp(name, keptName) == 0)
                return false;
        }
    }
    return true;
}

// A mine goes down only on soft ground just below the player.
bool MineHasGround(PmoveContext *pm)
{
    const PlayerState *ps = pm->ps;
    // The line starts above the feet so that ground level with the origin is still crossed: at a
    // height of 100 it runs from 110 down to 50.
    const Vec3 start = {ps->origin[0], ps->origin[1], ps->origin[2] + 10.0f};
    const Vec3 end = {ps->origin[0], ps->origin[1], ps->origin[2] - 50.0f};
    const Vec3 zero = {0.0f, 0.0f, 0.0f};
    TraceResult trace;
    CM_ClearTraceResult(&trace);
    PM_Trace(pm, &trace, start, zero, zero, end, ps->clientNum, pm->tracemask);
    if (trace.fraction >= 1.0f)
        return false;
    // The surface type is a number in bits 20 to 24 of the flags, not a flag of its own, so it is
    // shifted and masked before it is compared.
    switch ((trace.surfaceFlags >> SURF_TYPE_SHIFT) & SURF_TYPE_BITS)
    {
    case SURF_TYPE_DIRT:
    case SURF_TYPE_FOLIAGE:
    case SURF_TYPE_GRASS:
    case SURF_TYPE_MUD:
    case SURF_TYPE_SAND:
    case SURF_TYPE_SNOW:
        return true;
    default:
        return false;
    }
}

// In milliseconds, the unit of holdBreathTimer. It must give the same limit as
// BG_UpdateHoldBreath, perk included; the perk's bit 0x20 is perk number 5 there.
float BreathHoldTime(const PlayerState *ps)
{
    float seconds = bgdvar.player_breath_hold_time->current.value;
    if (ps->perks & PERK_BIT_HOLDBREATH)
        seconds += bgdvar.perk_extraBreath->current.value;
    return seconds * 1000.0f;
}

// Whether the weapon has what one shot needs; when not, it asks for a
// reload or says it is empty.
bool CheckFiringAmmo(PmoveContext *pm, const WeaponDef *def, int weapon)
{
    PlayerState *ps = pm->ps;
    if (def->unlimitedAmmo)
        return true;
    if (PM_Weapon_HasClip(def) && ps->ammoclip[def->clipIndex] > 0)
        return true;
    // A fully aimed weapon with noADSAutoReload neither reloads by itself nor reports that it is
    // empty; the player has to leave the sight or reload.
    if (!(def->noADSAutoReload && ps->fWeaponPosFrac == 1.0f))
    {
        // Without a clip there is nothing to reload into.
        if (ReserveAmmo(ps, def) > 0 && PM_Weapon_HasClip(def))
        {
            WeaponStep ws = {pm, ps, 0, 0.0f, false};
            PM_Weapon_StartReload(&ws);
        }
        else if (def->weaponType != WEAPTYPE_GRENADE && !(ps->weapFlags & WEAPFLAG_NO_AMMO_EVENT_SUPPRESSED))
            BG_AddPlayerStateEvent(ps, EV_NOAMMO);
    }
    SetRechamberBit(ps, weapon, false);
    BG_SetWeaponAnimIfNew(ps, WEAP_IDLE);
    // The added half second spaces out further tries with an empty weapon; grenades are not held
    // up.
    if (def->weaponType != WEAPTYPE_GRENADE)
        ps->weaponTime += 500;
    return false;
}
}   // namespace

// A shot with a delay passes through here twice: first with delayedAction false to set state and
// timers, then with it true to let the shot go. The checks at the top run both times, so a shot
// can still be refused after its delay.
void BG_FireWeapon(PmoveContext *pm, bool delayedAction)
{
    PlayerState *ps = pm->ps;
    if (PM_Weapon_UnderWater(ps))
        return;
    const int weapon = BG_GetPlayerWeaponIndex(ps);
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    if (def->weaponType == WEAPTYPE_MINE && !MineHasGround(pm))
        return;
    if (ps->otherFlags & OTHERFLAG_SATCHEL_ONLY)
    {
        if (!def->internalName || strcmp(def->internalName, "satchel_charge_new") != 0 ||
            !(ps->collectibles & COLLECTIBLE_CARD01))
            return;
    }
    if (def->overheatWeapon && !BG_CanFireOverheat(ps))
        return;
    if (!CheckFiringAmmo(pm, def, weapon))
        return;

    const bool grenade = IsGrenadeOrMine(def);
    if (!delayedAction)
    {
        if (!grenade)
        {
            // The shot waits until the sight is fully up. The scale is the share gained per
            // millisecond, so at 0.005 and a sight a quarter up the wait is 200 x 0.75 = 150 ms.
            if (def->adsFire && def->adsTransInTimeScale > 0.0f)
                ps->weaponDelay = (int)(1.0f / def->adsTransInTimeScale * (1.0f - ps->fWeaponPosFrac));
            else
                ps->weaponDelay = def->fireDelay;
            ps->weaponTime = def->fireTime;
            if (def->boltAction)
                SetRechamberBit(ps, weapon, true);
            // Set only by the first shot of a run, since later ones find the state already firing.
            // With no fire delay, 3 bullets and a fire time of 100, the kick stays reduced for 300
            // ms.
            if (ps->weaponstate != WEAPON_FIRING)
            {
                const int bullets =
                    ps->fWeaponPosFrac >= 1.0f ? def->adsGunKickReducedKickBullets : def->hipGunKickReducedKickBullets;
                ps->weaponRestrictKickTime = def->fireDelay + bullets * def->fireTime;
            }
            BG_AnimScriptEvent(ps, ANIM_ET_FIREWEAPON, false, true);
        }
        else
        {
            if (!PM_Weapon_HasClip(def) || ps->ammoclip[def->clipIndex] > 0)
            {
                ps->grenadeTimeLeft = def->fuseTime;
                BG_SetWeaponAnim(ps, WEAP_HOLD_FIRE);
                BG_AddPredictableEventToPlayerstate(EV_PULLBACK_WEAPON, weapon, ps);
            }
            // Holding the grenade is timed by the delay alone; the fire time is charged when it
            // leaves the hand.
            ps->weaponDelay = def->holdFireTime;
            ps->weaponTime = 0;
        }
        PM_Weapon_SetState(ps, WEAPON_FIRING);
        if (def->fireType != WEAPON_FIRETYPE_FULLAUTO)
        {
            // A fresh press starts the count of a new burst.
            if (ps->weapFlags & WEAPFLAG_BURST_FRESH_PRESS)
            {
                ps->weapFlags &= ~WEAPFLAG_BURST_FRESH_PRESS;
                ps->weaponShotCount = 0;
            }
            // The count stops at 4, however many shots follow without a fresh press.
            if (ps->weaponShotCount < 4)
                ++ps->weaponShotCount;
        }
    }
    if (ps->weaponDelay > 0)
        return;

    // Tested once the delay is over and before the clip is touched, so a refused shot costs no
    // ammunition.
    if (def->requireLockonToFire)
    {
        if (!(ps->weapLockFlags & WEAPLOCK_LOCKED))
        {
            BG_AddPlayerStateEvent(ps, EV_LOCKON_REQUIRED_HINT);
            return;
        }
        if (ps->weapLockFlags & WEAPLOCK_TOO_CLOSE)
        {
            BG_AddPlayerStateEvent(ps, EV_TARGET_TOO_CLOSE_HINT);
            return;
        }
        if (ps->weapLockFlags & WEAPLOCK_NO_CLEARANCE)
        {
            BG_AddPlayerStateEvent(ps, EV_TARGET_NOT_ENOUGH_CLEARANCE);
            return;
        }
    }
    if (PM_Weapon_HasClip(def) && !(ps->eFlags & EF_TURRET_ACTIVE))
    {
        const bool sustain = bgdvar.player_sustainAmmo->current.enabled && MaySustainAmmo(def);
        // The test against 0 keeps the clip from going negative.
        if (!sustain && ps->ammoclip[def->clipIndex] > 0)
            --ps->ammoclip[def->clipIndex];
    }
    if (grenade)
        ps->weaponTime = def->fireTime;

    // Judged after the round is taken, so the shot that brings the clip from 1 to 0 gets the
    // last-shot animation and event.
    const bool empty = !def->unlimitedAmmo && PM_Weapon_HasClip(def) && ps->ammoclip[def->clipIndex] <= 0;
    if (ps->fWeaponPosFrac > 0.75f)
        BG_SetWeaponAnim(ps, empty ? WEAP_ADS_ATTACK_LASTSHOT : WEAP_ADS_ATTACK);
    else
        BG_SetWeaponAnim(ps, empty ? WEAP_ATTACK_LASTSHOT : WEAP_ATTACK);
    BG_AddPlayerStateEvent(ps, empty ? EV_FIRE_WEAPON_LASTSHOT : EV_FIRE_WEAPON);

    if (ps->fWeaponPosFrac == 1.0f && def->adsOverlayReticle && def->weaponClass != WEAPCLASS_ITEM)
    {
        const float hold = BreathHoldTime(ps);
        // Firing ends the held breath and uses up part of it: with 1000 ms on the timer and a fire
        // delay of 1 s it becomes 2000, but no more than the hold time. BG_UpdateHoldBreath lets a
        // new hold begin only when the timer is back at 0.
        float timer = (float)ps->holdBreathTimer + bgdvar.player_breath_fire_delay->current.value * 1000.0f;
        if (timer > hold)
            timer = hold;
        ps->holdBreathTimer = (int)timer;
        ps->weapFlags &= ~WEAPFLAG_HOLDING_BREATH;
    }
    if (ps->fWeaponPosFrac != 1.0f)
    {
        // Only a shot that is not fully aimed widens the spread. The scale runs from 0 to 255: at
        // 200, an add of 0.5 would give 327.5 and is cut to 255.
        ps->aimSpreadScale += def->hipSpreadFireAdd * 255.0f;
        if (ps->aimSpreadScale > 255.0f)
            ps->aimSpreadScale = 255.0f;
    }
    if (!def->unlimitedAmmo && !(ps->weapFlags & WEAPFLAG_NO_AMMO_EVENT_SUPPRESSED) && BG_GetClipAmmo(ps, def) <= 0 &&
        ReserveAmmo(ps, def) <= 0 && !def->hasDetonator)
        BG_AddPlayerStateEvent(ps, EV_NOAMMO);
}

// Returns true when the bolt took up this step, either by starting or by ejecting the case while
// rechamber time is left. The bit set by the shot drives it, so a weapon whose bit is clear is
// left alone.
bool PM_Weapon_CheckRechamber(WeaponStep *ws)
{
    PlayerState *ps = ws->ps;
    const int weapon = BG_GetPlayerWeaponIndex(ps);
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    const int state = ps->weaponstate;
    if (!def->boltAction || !HasRechamberBit(ps, weapon) ||
        (state >= WEAPON_OFFHAND_INIT && state <= WEAPON_OFFHAND_END))
        return false;
    if (state == WEAPON_RECHAMBERING && ws->delayRanOut)
    {
        // The weapon counts as chambered from the moment the bolt's delay ends, even though the
        // animation may still have time to run.
        SetRechamberBit(ps, weapon, false);
        BG_AddPlayerStateEvent(ps, EV_EJECT_BRASS);
        if (ps->weaponTime > 0)
            return true;
        // The delay was the bolt's, used up here: when the rechamber's time
        // ends with it, the ready weapon must not take it for a shot waiting
        // to leave.
        ws->delayRanOut = false;
    }
    if (ps->weaponTime > 0)
    {
        // A shot, a running rechamber or a melee attack has to finish its time first; other states
        // are held back only by a pending delay.
        if (state == WEAPON_FIRING || state == WEAPON_RECHAMBERING ||
            (state >= WEAPON_MELEE_INIT && state <= WEAPON_MELEE_END))
            return false;
        if (ps->weaponDelay > 0)
            return false;
    }
    if (state == WEAPON_RECHAMBERING)
    {
        ps->weaponstate = WEAPON_READY;
        BG_SetWeaponAnim(ps, WEAP_IDLE);
        return false;
    }
    if (state != WEAPON_READY)
        return false;
    BG_SetWeaponAnim(ps, ps->fWeaponPosFrac > 0.75f ? WEAP_ADS_RECHAMBER : WEAP_RECHAMBER);
    PM_Weapon_SetState(ps, WEAPON_RECHAMBERING);
    ps->weaponTime = def->rechamberTime;
    // A bolt time of 0, or one not below the rechamber time, becomes 1 ms, so the case is ejected
    // almost at once: 400 of 1000 stays 400, while 1000 of 1000 gives 1.
    ps->weaponDelay =
        def->rechamberBoltTime && def->rechamberBoltTime < def->rechamberTime ? def->rechamberBoltTime : 1;
    BG_AddPlayerStateEvent(ps, EV_RECHAMBER_WEAPON);
    return true;
}

bool BG_CanFireOverheat(const PlayerState *ps)
{
    const WeaponDef *def = PM_Weapon_Def(ps);
    if (!def->overheatWeapon)
        return true;
    // An index outside the heat arrays has no heat to read, so such a weapon may fire.
    if (def->heatIndex < 0 || def->heatIndex >= MAX_WEAPONS)
        return true;
    // The overheat mark blocks firing by itself, so a weapon that has cooled below 100 still waits
    // until the mark is gone.
    return ps->heatpercent[def->heatIndex] < 100.0f && !ps->overheat[def->heatIndex];
}

bool BG_WeaponMayFire(const PlayerState *ps)
{
    return BG_CanFireOverheat(ps);
}
