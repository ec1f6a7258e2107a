// Stand-in until the weapon files and the weapon state machine land: one settable table of weapons and a weapon step that does nothing.
#include "gameshared/bg_weapon_standins.h"

#include "gameshared/bg_pmove.h"

// Holds a directly writable weapon table and answers the weapon calls movement makes, several with
// empty bodies. A static object fills the table before main runs, so lookups find "none" weapons
// without a load. The state helpers do real work: BG_ReleaseWeaponForMovement either refuses or,
// where needed, goes through BG_SetWeaponReady.
WeaponDef bgWeaponDefs[MAX_WEAPONS];

void BG_ResetWeaponDefStandins()
{
    for (WeaponDef &def : bgWeaponDefs)
    {
        def = WeaponDef{};
        def.internalName = "none";
        def.sprintDurationScale = 1.0f;
        def.duckedSprintScale = 1.0f;
        def.sprintScale = 1.0f;
    }
}

namespace
{
struct WeaponDefStandinInit
{
    WeaponDefStandinInit() { BG_ResetWeaponDefStandins(); }
} s_init;
} // namespace

const WeaponDef *BG_GetWeaponDef(int weaponIndex)
{
    // An index of -1 or MAX_WEAPONS falls back to entry 0, so the result is never null.
    if (weaponIndex < 0 || weaponIndex >= MAX_WEAPONS)
        weaponIndex = 0;
    return &bgWeaponDefs[weaponIndex];
}

void BG_RunWeaponStep(PmoveContext *, int, float) {}
void BG_RunWeaponStepRestricted(PmoveContext *, int, float) {}
void BG_UpdateAdsButton(PmoveContext *) {}
void BG_UpdateAdsFraction(PmoveContext *, float) {}
void BG_UpdateAimSpreadScale(PmoveContext *, int, float) {}
void BG_UpdateNightVision(PmoveContext *) {}

bool BG_WeaponMayFire(const PlayerState *)
{
    return true;
}

void BG_SetWeaponReady(PlayerState *ps)
{
    ps->weapFlags &= ~0x2;
    ps->pm_flags &= ~0x200;
    ps->weaponTime = 0;
    ps->weaponDelay = 0;
    ps->weaponstate = 0;
    ps->weapAnim = 0;
}

bool BG_ReleaseWeaponForMovement(PlayerState *ps)
{
    if (ps->weaponstate == 5 || (ps->weaponstate >= 13 && ps->weaponstate <= 21))
        return false;
    // State 12, or 22 and above, is cut short and made ready; a state such as 3 is left unchanged.
    if (ps->weaponstate == 12 || ps->weaponstate > 21)
        BG_SetWeaponReady(ps);
    return true;
}

void BG_ResetAds(PlayerState *ps)
{
    BG_AddPredictableEventToPlayerstate(EV_RESET_ADS, 0, ps);
    ps->pm_flags &= ~0x10;
    ps->fWeaponPosFrac = 0.0f;
}
