// Stand-in until the weapon files and the weapon state machine land: the fields of a weapon that movement and view read, and the weapon step as movement calls it.
#pragma once

#include "gameshared/bg_records.h"

struct PmoveContext;

enum
{
    WEAPON_CLASS_GRENADE = 5,
};

// The part of a weapon definition that movement, mantling, the item tests
// and the view read; names as the weapon file gives them.
struct WeaponDef
{
    const char *internalName;
    int weaponType;
    int weaponClass;
    int offhandClass;
    const char *ammoName;   // null: no ammunition
    int ammoIndex;
    int clipIndex;
    int clipSize;           // 0: no clip
    int altWeaponIndex;
    bool freezeMovementWhenFiring;
    int adsOverlayReticle;   // non-zero: scoped
    bool blocksProne;
    bool mountableWeapon;
    bool bayonet;
    bool aimDownSight;
    float moveSpeedScale;
    float adsMoveSpeedScale;
    float sprintDurationScale;
    float duckedSprintScale;
    float sprintScale;
    float swayMaxAngle, swayLerpSpeed, swayPitchScale, swayYawScale, swayHorizScale, swayVertScale;
    float adsSwayMaxAngle, adsSwayLerpSpeed, adsSwayPitchScale, adsSwayYawScale, adsSwayHorizScale,
        adsSwayVertScale;
    float proneOfsF, proneOfsR, proneOfsU;      // view offset of a vehicle weapon, fully prone
    float duckedOfsF, duckedOfsR, duckedOfsU;   // and fully ducked
    int penetrateType;                          // 0 none, 1 small, 2 medium, 3 large
};

// The weapon of an index; index 0 and any unset index are the "none" weapon.
// Tests write bgWeaponDefs directly.
extern WeaponDef bgWeaponDefs[MAX_WEAPONS];
const WeaponDef *BG_GetWeaponDef(int weaponIndex);
void BG_ResetWeaponDefStandins();

// The weapon step and the calls movement makes of the weapon code.
void BG_RunWeaponStep(PmoveContext *pm, int msec, float frametime);
void BG_RunWeaponStepRestricted(PmoveContext *pm, int msec, float frametime);
void BG_UpdateAdsButton(PmoveContext *pm);
void BG_UpdateAdsFraction(PmoveContext *pm, float frametime);
void BG_UpdateAimSpreadScale(PmoveContext *pm, int msec, float frametime);
void BG_UpdateNightVision(PmoveContext *pm);
bool BG_WeaponMayFire(const PlayerState *ps);
void BG_SetWeaponReady(PlayerState *ps);
bool BG_ReleaseWeaponForMovement(PlayerState *ps);
void BG_ResetAds(PlayerState *ps);
