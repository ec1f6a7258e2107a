// Aiming: the sight, holding breath, the spread of the hip aim and recoil.
#include "gameshared/weapon/bg_weapons_local.h"

#include <math.h>

#include "core/core.h"
#include "gameshared/bg_dvars.h"
#include "gameshared/bg_misc.h"

namespace
{
enum
{
    PERK_BULLETACCURACY = 2,
    PERK_HOLDBREATH = 5,
};

// Below this share of the stance's spread range a spread override cannot be
// scaled back into the hip scale: it ends at once.
const float kMinOverrideShare = 0.001f;

bool StateIn(int state, int first, int last)
{
    return state >= first && state <= last;
}

// The sight of a scoped weapon is up (its overlay shows).
bool ScopeRaised(const PlayerState *ps, const WeaponDef *def)
{
    return def->adsOverlayReticle && ps->fWeaponPosFrac > 0.0f;
}

bool InAir(const PlayerState *ps)
{
    return ps->groundEntityNum == CM_ENTITYNUM_NONE && ps->pm_type != PM_NORMAL_LINKED;
}

float Lerp(float from, float to, float f)
{
    return from + (to - from) * f;
}

// The hip spread of the player's stance, from the eye height, before any
// override or perk.
void StanceSpread(const PlayerState *ps, const WeaponDef *def, float *minSpread, float *maxSpread)
{
    float h = ps->viewHeightCurrent;
    if (h > 40.0f)
    {
        float f = (h - 40.0f) * 0.05f;
        *minSpread = Lerp(def->hipSpreadDuckedMin, def->hipSpreadStandMin, f);
        *maxSpread = Lerp(def->hipSpreadDuckedMax, def->hipSpreadMax, f);
    }
    else
    {
        float f = (h - 11.0f) / 29.0f;
        *minSpread = Lerp(def->hipSpreadProneMin, def->hipSpreadDuckedMin, f);
        *maxSpread = Lerp(def->hipSpreadProneMax, def->hipSpreadDuckedMax, f);
    }
}

bool AdsAllowed(const PlayerState *ps, const WeaponDef *def)
{
    switch (ps->pm_type)
    {
    case PM_NOCLIP:
    case PM_UFO:
    case PM_SPECTATOR:
    case PM_FROZEN:
    case PM_DEAD:
    case PM_DEAD_LINKED:
        return false;
    default:
        break;
    }
    if (!def->aimDownSight)
        return false;
    if (ps->waterLevel >= 3 && ps->pm_type != PM_NORMAL_LINKED)
        return false;
    if (StateIn(ps->weaponstate, WEAPON_RAISING, WEAPON_DROPPING_QUICK) ||
        StateIn(ps->weaponstate, WEAPON_MELEE_INIT, WEAPON_OFFHAND_END))
        return false;
    if (ps->weapFlags & WEAPFLAG_ADS_REFUSED)
        return false;
    if (def->noAdsWhenMagEmpty && PM_Weapon_HasClip(def) && BG_GetClipAmmo(ps, def) == 0)
        return false;
    return true;
}

// Whether the player's request for the sight holds in the weapon's state.
bool SightWanted(const PlayerState *ps, const WeaponDef *def)
{
    const int state = ps->weaponstate;
    if (def->adsFire && state == WEAPON_FIRING && ps->weaponDelay > 0)
        return true;
    if (!(ps->pm_flags & PMF_SIGHT_AIMING))
        return false;
    if (!def->segmentedReload)
    {
        if (state == WEAPON_RELOADING && ps->weaponTime > def->adsReloadTransTime)
            return false;
    }
    else
    {
        if (StateIn(state, WEAPON_RELOADING, WEAPON_RELOAD_START_INTERUPT))
            return false;
        if (state == WEAPON_RELOAD_END && ps->weaponTime > def->adsReloadTransTime)
            return false;
    }
    if (state == WEAPON_RECHAMBERING && !def->rechamberWhileAds)
        return false;
    return true;
}

// The change of a command angle since the previous command, in degrees.
float CommandAngleChange(int now, int before)
{
    return fabsf(AngleNormalize180((float)(now - before) * (360.0f / 65536.0f)));
}

uint32_t s_recoilSeed = 1;
}   // namespace

void BG_UpdateAdsButton(PmoveContext *pm)
{
    PlayerState *ps = pm->ps;
    const bool wasAiming = (ps->pm_flags & PMF_SIGHT_AIMING) != 0;
    ps->pm_flags &= ~PMF_SIGHT_AIMING;
    const WeaponDef *def = BG_GetWeaponDef(ps->weapon);
    const int buttons = pm->cmd.buttons;
    if ((buttons & BUTTON_ADS_CANCEL) && !(ScopeRaised(ps, def) && (buttons & BUTTON_HOLD_BREATH)))
    {
        // The cancel is told to the client's sight toggle only when there is
        // aiming to cancel: a held sprint must not fill the event ring.
        if (wasAiming || (buttons & BUTTON_ADS))
            BG_AddPredictableEventToPlayerstate(EV_RESET_ADS, 0, ps);
        return;
    }
    if (!(buttons & BUTTON_ADS) || !AdsAllowed(ps, def))
        return;
    if (!(ps->pm_flags & PMF_PRONE) || ScopeRaised(ps, def))
    {
        ps->pm_flags |= PMF_SIGHT_AIMING;
        return;
    }
    const bool freshPress = !(pm->oldcmd.buttons & BUTTON_ADS);
    const bool noMoveInput = pm->cmd.forwardmove == 0 && pm->cmd.rightmove == 0;
    if (freshPress || noMoveInput)
        ps->pm_flags |= PMF_SIGHT_AIMING | PMF_PRONE_HELD_STILL;
}

void BG_UpdateAdsFraction(PmoveContext *pm, float frametime)
{
    PlayerState *ps = pm->ps;
    const WeaponDef *def = BG_GetWeaponDef(ps->weapon);
    if (bgdvar.player_scopeExitOnDamage->current.enabled && ps->damageCount && def->adsOverlayReticle)
    {
        BG_AddPredictableEventToPlayerstate(EV_RESET_ADS, 0, ps);
        ps->fWeaponPosFrac = 0.0f;
        ps->adsDelayTime = 0;
        return;
    }
    if (!def->aimDownSight)
    {
        ps->fWeaponPosFrac = 0.0f;
        ps->adsDelayTime = 0;
        return;
    }
    bool wanted = SightWanted(ps, def);
    const int exitDelay = bgdvar.player_adsExitDelay->current.integer;
    if (wanted || ps->fWeaponPosFrac < 1.0f)
        ps->adsDelayTime = 0;
    else if (exitDelay > 0)
    {
        // Fully aimed and let go: the sight stays up until the delay's end.
        if (!ps->adsDelayTime)
            ps->adsDelayTime = ps->commandTime + exitDelay;
        if (ps->commandTime < ps->adsDelayTime)
            wanted = true;
    }
    const float ms = frametime * 1000.0f;
    float frac = ps->fWeaponPosFrac;
    if (wanted)
        frac += ms * def->adsTransInTimeScale;
    else
        frac -= ms * def->adsTransOutTimeScale;
    ps->fWeaponPosFrac = ClampFloat(frac, 0.0f, 1.0f);
}

void BG_UpdateHoldBreath(PmoveContext *pm, int msec)
{
    PlayerState *ps = pm->ps;
    float holdSeconds = bgdvar.player_breath_hold_time->current.value;
    if (BG_HasPerk(ps->perks, PERK_HOLDBREATH))
        holdSeconds += bgdvar.perk_extraBreath->current.value;
    const int holdTime = (int)(holdSeconds * 1000.0f);
    if (holdTime < 1)
    {
        ps->weapFlags &= ~WEAPFLAG_HOLDING_BREATH;
        ps->holdBreathTimer = 0;
        ps->holdBreathScale = 1.0f;
        return;
    }
    const int gaspTime = (int)(bgdvar.player_breath_gasp_time->current.value * 1000.0f);
    const WeaponDef *def = BG_GetWeaponDef(ps->weapon);
    const bool canHold = ps->fWeaponPosFrac == 1.0f && def->adsOverlayReticle && def->weaponClass != WEAPCLASS_ITEM &&
                         (pm->cmd.buttons & BUTTON_HOLD_BREATH);
    if (!canHold)
        ps->weapFlags &= ~WEAPFLAG_HOLDING_BREATH;
    else if (ps->holdBreathTimer == 0)
        ps->weapFlags |= WEAPFLAG_HOLDING_BREATH;

    if (ps->weapFlags & WEAPFLAG_HOLDING_BREATH)
    {
        ps->holdBreathTimer += msec;
        if (ps->holdBreathTimer > holdTime)
        {
            ps->weapFlags &= ~WEAPFLAG_HOLDING_BREATH;
            ps->holdBreathTimer = holdTime + gaspTime;
        }
    }
    else
    {
        ps->holdBreathTimer -= msec;
        if (ps->holdBreathTimer < 0)
            ps->holdBreathTimer = 0;
    }

    float target;
    float rate;
    if (ps->weapFlags & WEAPFLAG_HOLDING_BREATH)
    {
        target = 0.0f;
        rate = bgdvar.player_breath_hold_lerp->current.value;
    }
    else
    {
        const float gasp = (float)ps->holdBreathTimer / (float)(holdTime + gaspTime);
        target = 1.0f + gasp * (bgdvar.player_breath_gasp_scale->current.value - 1.0f);
        rate = bgdvar.player_breath_gasp_lerp->current.value;
    }
    ps->holdBreathScale =
        DiffTrack(1.0f + (target - 1.0f) * ps->fWeaponPosFrac, ps->holdBreathScale, rate, (float)msec * 0.001f);
}

void BG_UpdateAimSpreadScale(PmoveContext *pm, int, float frametime)
{
    PlayerState *ps = pm->ps;
    const WeaponDef *def = BG_GetWeaponDef(ps->weapon);
    if (def->hipSpreadDecayRate == 0.0f)
    {
        ps->aimSpreadScale = 0.0f;
        return;
    }
    const bool inAir = InAir(ps);
    float decay = def->hipSpreadDecayRate;
    if (inAir)
        decay *= 0.5f;
    else if (ps->pm_flags & PMF_PRONE)
        decay *= def->hipSpreadProneDecay;
    else if (ps->pm_flags & PMF_DUCKED)
        decay *= def->hipSpreadDuckedDecay;

    // An override widens the maximum; the scale runs over the override's
    // share c of the stance's range until it fits the stance again. A range
    // of nothing, or an override at or below the minimum, has no share to
    // scale by: the override ends at once.
    float share = 0.0f;
    if (ps->spreadOverrideState == 1)
    {
        float minSpread, maxSpread;
        StanceSpread(ps, def, &minSpread, &maxSpread);
        const float range = maxSpread - minSpread;
        if (range > 0.0f)
            share = ((float)ps->spreadOverride - minSpread) / range;
        if (!(share >= kMinOverrideShare))
            ps->spreadOverrideState = 0;
    }

    float scale = ps->aimSpreadScale;
    if (ps->spreadOverrideState == 1)
        scale -= frametime / share * decay * 255.0f;
    else if (ps->fWeaponPosFrac == 1.0f)
        scale -= frametime * decay * 255.0f;
    else
    {
        float sum = 0.0f;
        if (def->hipSpreadTurnAdd != 0.0f)
        {
            const float turned = CommandAngleChange(pm->cmd.angles[0], pm->oldcmd.angles[0]) +
                                 CommandAngleChange(pm->cmd.angles[1], pm->oldcmd.angles[1]);
            sum += def->hipSpreadTurnAdd * 0.01f / frametime * turned;
        }
        const float horizontalSpeed = sqrtf(ps->velocity[0] * ps->velocity[0] + ps->velocity[1] * ps->velocity[1]);
        // A player with no base speed has no share of it to move at.
        if (ps->speed > 0 && horizontalSpeed > bgdvar.bg_aimSpreadMoveSpeedThreshold->current.value &&
            (pm->cmd.forwardmove || pm->cmd.rightmove))
            sum += def->hipSpreadMoveAdd * horizontalSpeed / (float)ps->speed;
        if (inAir)
            sum += 2.56f;
        if (sum > 0.0f)
            scale += frametime * sum * 255.0f;
        else
            scale -= frametime * decay * 255.0f;
    }
    if (ps->spreadOverrideState == 1 && share * scale < 255.0f)
    {
        ps->spreadOverrideState = 0;
        scale *= share;
    }
    // Not a number (a weapon file's infinite rate) counts as no spread.
    ps->aimSpreadScale = scale >= 0.0f ? (scale <= 255.0f ? scale : 255.0f) : 0.0f;
}

// Night vision is worn and taken off through the view model's animations
// on the client; the movement step has nothing of it to change.
void BG_UpdateNightVision(PmoveContext *) {}

void BG_GetSpreadForWeapon(const PlayerState *ps, const WeaponDef *def, float *minSpread, float *maxSpread)
{
    if (ps->spreadOverrideState == 2)
    {
        *minSpread = (float)ps->spreadOverride;
        *maxSpread = (float)ps->spreadOverride;
        return;
    }
    StanceSpread(ps, def, minSpread, maxSpread);
    if (ps->spreadOverrideState == 1)
        *maxSpread = (float)ps->spreadOverride;
    if (BG_HasPerk(ps->perks, PERK_BULLETACCURACY))
    {
        const float multiplier = bgdvar.perk_weapSpreadMultiplier->current.value;
        *minSpread *= multiplier;
        *maxSpread *= multiplier;
    }
}

namespace
{
// min + r x (max - min) with r a draw of the recoil generator over 0 .. 1.
float RecoilDraw(float minValue, float maxValue)
{
    const float r = (float)BG_RecoilRandom() / 32768.0f;
    return minValue + r * (maxValue - minValue);
}
}   // namespace

void BG_WeaponFireRecoil(const PlayerState *ps, Vec3 *viewKick, Vec3 *gunKickVel)
{
    const WeaponDef *def = BG_GetWeaponDef(BG_GetPlayerWeaponIndex(ps));
    const bool fullyAimed = ps->fWeaponPosFrac == 1.0f;
    float scale = 1.0f;
    if (ps->weaponRestrictKickTime >= 1)
        scale = (fullyAimed ? def->adsGunKickReducedKickPercent : def->hipGunKickReducedKickPercent) * 0.01f;

    float pitch, yaw;
    if (fullyAimed)
    {
        pitch = RecoilDraw(def->adsViewKickPitchMin, def->adsViewKickPitchMax);
        yaw = RecoilDraw(def->adsViewKickYawMin, def->adsViewKickYawMax);
    }
    else
    {
        pitch = RecoilDraw(def->hipViewKickPitchMin, def->hipViewKickPitchMax);
        yaw = RecoilDraw(def->hipViewKickYawMin, def->hipViewKickYawMax);
    }
    viewKick->x = -pitch * scale;
    viewKick->y = yaw * scale;
    viewKick->z = -0.5f * yaw * scale;
    // A gas weapon always kicks a little, so that its view is seen to move.
    if (def->weaponType == WEAPTYPE_GAS && viewKick->x == 0.0f)
        viewKick->x = -0.001f;

    if (ps->fWeaponPosFrac > 0.0f)
    {
        pitch = RecoilDraw(def->adsGunKickPitchMin, def->adsGunKickPitchMax);
        yaw = RecoilDraw(def->adsGunKickYawMin, def->adsGunKickYawMax);
    }
    else
    {
        pitch = RecoilDraw(def->hipGunKickPitchMin, def->hipGunKickPitchMax);
        yaw = RecoilDraw(def->hipGunKickYawMin, def->hipGunKickYawMax);
    }
    gunKickVel->x += pitch * scale;
    gunKickVel->y += yaw * scale;
}

// Ends aiming down the sight: the request is dropped and the client's toggle
// told; the sight itself moves back out at the weapon's own rate.
void BG_ResetAds(PlayerState *ps)
{
    BG_AddPredictableEventToPlayerstate(EV_RESET_ADS, 0, ps);
    ps->pm_flags &= ~PMF_SIGHT_AIMING;
}

void BG_SetRecoilRandomSeed(uint32_t seed)
{
    s_recoilSeed = seed;
}

int BG_RecoilRandom()
{
    s_recoilSeed = s_recoilSeed * 214013u + 2531011u;
    return (int)((s_recoilSeed >> 16) & 0x7fff);
}
