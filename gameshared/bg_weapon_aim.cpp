// Aiming: the sight, holding breath, the spread of the hip aim and recoil.
#include "gameshared/bg_weapons_local.h"

void BG_UpdateAdsButton(PmoveContext *)
{
    // WEAPON_STUB
}

void BG_UpdateAdsFraction(PmoveContext *, float)
{
    // WEAPON_STUB
}

void BG_UpdateHoldBreath(PmoveContext *, int)
{
    // WEAPON_STUB
}

void BG_UpdateAimSpreadScale(PmoveContext *, int, float)
{
    // WEAPON_STUB
}

void BG_UpdateNightVision(PmoveContext *)
{
    // WEAPON_STUB
}

void BG_GetSpreadForWeapon(const PlayerState *, const WeaponDef *, float *minSpread, float *maxSpread)
{
    // WEAPON_STUB
    *minSpread = 0.0f;
    *maxSpread = 0.0f;
}

void BG_WeaponFireRecoil(const PlayerState *, Vec3 *viewKick, Vec3 *)
{
    // WEAPON_STUB
    *viewKick = Vec3{};
}

void BG_ResetAds(PlayerState *ps)
{
    BG_AddPredictableEventToPlayerstate(EV_RESET_ADS, 0, ps);
    ps->pm_flags &= ~0x10;
    ps->fWeaponPosFrac = 0.0f;   // WEAPON_STUB: the sight's position
}

void BG_SetRecoilRandomSeed(uint32_t)
{
    // WEAPON_STUB
}

int BG_RecoilRandom()
{
    // WEAPON_STUB
    return 0;
}
