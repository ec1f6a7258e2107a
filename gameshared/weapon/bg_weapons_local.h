// Weapons inside the shared code: the key tables of the files and the parts
// of the weapon step that its files call in each other.
#pragma once

#include "core/core.h"
#include "gameshared/pmove/bg_pmove.h"
#include "gameshared/weapon/bg_weapons.h"

// ---------------------------------------------------------------------------
// Key tables (bg_weapon_fields.cpp)

extern const FieldDef weaponDefFields[WEAPON_FIELD_COUNT];
extern const FieldDef flameTableFields[FLAME_TABLE_FIELD_COUNT];

// ---------------------------------------------------------------------------
// The weapon step's parts

// What one weapon step passes between its parts.
struct WeaponStep
{
    PmoveContext *pm;
    PlayerState *ps;
    int msec;
    float frametime;
    bool delayRanOut;   // weaponDelay ran out in this step
};

// The definition of the weapon in hand (offhand while in use).
const WeaponDef *PM_Weapon_Def(const PlayerState *ps);
// A clip exists for the weapon (its clip index is 1 or more).
bool PM_Weapon_HasClip(const WeaponDef *def);

// bg_weapon_step.cpp: the step, its timers, water and state changes.
// Sets the state; a prone player entering 1 to 5, 13, 14 or 17 also gets
// pm_flags 0x200.
void PM_Weapon_SetState(PlayerState *ps, int state);
bool PM_Weapon_ShotLimitReached(const PlayerState *ps, const WeaponDef *def);
bool PM_Weapon_BurstInProgress(const PlayerState *ps, const WeaponDef *def);
// The fire button of the weapon pressed in this command.
bool PM_Weapon_FireButtonPressed(const PmoveContext *pm, const WeaponDef *def);
bool PM_Weapon_UnderWater(const PlayerState *ps);

// bg_weapon_fire.cpp: firing and the rechamber check; true when the step ends.
bool PM_Weapon_CheckRechamber(WeaponStep *ws);

// bg_weapon_reload.cpp: the reload input and cycle.
void PM_Weapon_CheckReload(WeaponStep *ws);
void PM_Weapon_StartReload(WeaponStep *ws);
void PM_Weapon_FinishReload(WeaponStep *ws);        // end of states 7 and 8
void PM_Weapon_FinishReloadStart(WeaponStep *ws);   // end of states 9 and 10
// The add delay ran out in a reload state while its time still runs.
void PM_Weapon_ReloadDelayRanOut(WeaponStep *ws);

// bg_weapon_switch.cpp: changing weapons.
void PM_Weapon_CheckForChangeWeapon(WeaponStep *ws);
void PM_Weapon_BeginWeaponChange(WeaponStep *ws, int newWeapon, bool quick);
void PM_Weapon_FinishWeaponChange(WeaponStep *ws);   // end of states 3 and 4

// bg_weapon_melee.cpp: melee.
void PM_Weapon_CheckMelee(WeaponStep *ws);
void PM_Weapon_MeleeChargeSwing(WeaponStep *ws);   // end of state 12
void PM_Weapon_MeleeFire(WeaponStep *ws);          // end of state 13
void PM_Weapon_MeleeEnd(WeaponStep *ws);           // end of state 14

// bg_weapon_offhand.cpp: offhand throws, grenade cooking, detonators and
// held grenades.
void PM_Weapon_CheckOffhand(WeaponStep *ws);
// True when the grenade in hand went off this step (the step ends).
bool PM_Weapon_CookGrenade(WeaponStep *ws);
void PM_Weapon_CheckDetonator(WeaponStep *ws);
void PM_Weapon_OffhandPrepare(WeaponStep *ws);   // end of state 16
void PM_Weapon_OffhandHold(WeaponStep *ws);      // end of state 17
void PM_Weapon_OffhandStart(WeaponStep *ws);     // end of state 19 once released
void PM_Weapon_OffhandThrow(WeaponStep *ws);     // end of state 18
void PM_Weapon_OffhandEnd(WeaponStep *ws);       // end of state 20
void PM_Weapon_DetonateEnd(WeaponStep *ws);      // end of state 22

// bg_weapon_moves.cpp: sprint, deploy and break-down.
void PM_Weapon_CheckSprint(WeaponStep *ws);
void PM_Weapon_CheckDeploy(WeaponStep *ws);
void PM_Weapon_SprintInEnd(WeaponStep *ws);        // end of state 23
void PM_Weapon_FinishDeploy(WeaponStep *ws);       // end of state 26
void PM_Weapon_FinishBreakdown(WeaponStep *ws);    // end of state 28

// bg_weapon_aim.cpp: the private generator of recoil (the C library's form,
// 15-bit values), so that no other user of the host's generator moves it.
void BG_SetRecoilRandomSeed(uint32_t seed);
int BG_RecoilRandom();
