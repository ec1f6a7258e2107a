// The shared game logic's dvars: the tuning of movement, view, weapons and
// shell shock that the server game and the client game both read; and the
// table form in which the game code lists the dvars it registers.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "core/core.h"

// One dvar as it is registered: value holds a bool, an int, a float, an enum
// index or the components of a vector or colour; min and max bound an int, a
// float or every vector component.
struct BgDvarDef
{
    const char *name;
    DvarType type;
    uint16_t flags;
    float value[4];
    double min;
    double max;
    const char *text;          // a string's default
    const char **valueNames;   // an enum's names, null-terminated
    const char *description;
    const Dvar **handle;   // set to the record; null when none is kept
};

// Registers one row with the given flags; an existing dvar keeps its value.
const Dvar *BG_RegisterDvarDef(const BgDvarDef &def, uint16_t flags);
// Registers the rows in order with their own flags and fills their handles.
void BG_RegisterDvarDefs(const BgDvarDef *defs, int count);
template <size_t N> void BG_RegisterDvarDefs(const BgDvarDef (&defs)[N])
{
    BG_RegisterDvarDefs(defs, (int)N);
}

// Registers them all; an existing dvar keeps its current value.
void BG_RegisterDvars();
void Jump_RegisterDvars();
void Mantle_RegisterDvars();
void BG_RegisterPerkDvars();

// Registered from BG_RegisterDvars by the code that reads them.
void BG_RegisterCollectibleDvars();
void FireMgr_RegisterDvars();
void Wind_RegisterDvars();

// The record of every shared dvar, kept by its registration so that the
// movement, view and weapon code reads values without a search.
struct BgDvarHandles
{
    const Dvar *bg_viewKickScale;
    const Dvar *bg_viewKickMax;
    const Dvar *bg_viewKickMin;
    const Dvar *bg_viewKickRandom;
    const Dvar *player_view_pitch_up;
    const Dvar *player_view_pitch_down;
    const Dvar *player_lean_shift_left;
    const Dvar *player_lean_shift_right;
    const Dvar *player_lean_shift_crouch_left;
    const Dvar *player_lean_shift_crouch_right;
    const Dvar *player_lean_rotate_left;
    const Dvar *player_lean_rotate_right;
    const Dvar *player_lean_rotate_crouch_left;
    const Dvar *player_lean_rotate_crouch_right;
    const Dvar *bg_ladder_yawcap;
    const Dvar *bg_prone_yawcap;
    const Dvar *bg_foliagesnd_minspeed;
    const Dvar *bg_foliagesnd_maxspeed;
    const Dvar *bg_foliagesnd_slowinterval;
    const Dvar *bg_foliagesnd_fastinterval;
    const Dvar *bg_foliagesnd_resetinterval;
    const Dvar *scr_friendlyfire;
    const Dvar *bg_fallDamageMinHeight;
    const Dvar *bg_fallDamageMaxHeight;
    const Dvar *inertiaMax;
    const Dvar *inertiaDebug;
    const Dvar *inertiaAngle;
    const Dvar *friction;
    const Dvar *stopspeed;
    const Dvar *cg_ufo_scaler;
    const Dvar *bg_swingSpeed;
    const Dvar *bg_legYawTolerance;
    const Dvar *bg_bobAmplitudeSprinting;
    const Dvar *bg_bobAmplitudeStanding;
    const Dvar *bg_bobAmplitudeDucked;
    const Dvar *bg_bobAmplitudeProne;
    const Dvar *bg_bobMax;
    const Dvar *bg_aimSpreadMoveSpeedThreshold;
    const Dvar *bg_maxGrenadeIndicatorSpeed;
    const Dvar *player_breath_hold_time;
    const Dvar *player_breath_gasp_time;
    const Dvar *player_breath_fire_delay;
    const Dvar *player_breath_gasp_scale;
    const Dvar *player_breath_hold_lerp;
    const Dvar *player_breath_gasp_lerp;
    const Dvar *player_breath_snd_lerp;
    const Dvar *player_breath_snd_delay;
    const Dvar *player_scopeExitOnDamage;
    const Dvar *player_adsExitDelay;
    const Dvar *player_move_factor_on_torso;
    const Dvar *player_debugHealth;
    const Dvar *player_sustainAmmo;
    const Dvar *player_clipSizeMultiplier;
    const Dvar *player_lastStandBleedoutTime;
    const Dvar *player_lastStandHealthOverlayTime;
    const Dvar *player_reviveTriggerRadius;
    const Dvar *player_reviveXP;
    const Dvar *player_revivePlayerListCycleTime;
    const Dvar *player_runbkThreshhold;
    const Dvar *player_runThreshhold;
    const Dvar *player_sprintThreshhold;
    const Dvar *player_moveThreshhold;
    const Dvar *player_footstepsThreshhold;
    const Dvar *player_waterSpeedScale;
    const Dvar *player_strafeSpeedScale;
    const Dvar *player_backSpeedScale;
    const Dvar *player_strafeAnimCosAngle;
    const Dvar *player_spectateSpeedScale;
    const Dvar *player_sprintForwardMinimum;
    const Dvar *player_sprintSpeedScale;
    const Dvar *player_sprintUnlimited;
    const Dvar *player_sprintTime;
    const Dvar *player_sprintMinTime;
    const Dvar *player_sprintRechargePause;
    const Dvar *player_sprintStrafeSpeedScale;
    const Dvar *player_sprintCameraBob;
    const Dvar *player_turnAnims;
    const Dvar *player_bayonetLaunchProof;
    const Dvar *player_bayonetLaunchDebugging;
    const Dvar *player_bayonetLaunchZCap;
    const Dvar *player_dmgtimer_timePerPoint;
    const Dvar *player_dmgtimer_maxTime;
    const Dvar *player_dmgtimer_minScale;
    const Dvar *player_dmgtimer_stumbleTime;
    const Dvar *player_dmgtimer_flinchTime;
    const Dvar *bg_shock_soundLoop;
    const Dvar *bg_shock_soundLoopSilent;
    const Dvar *bg_shock_soundEnd;
    const Dvar *bg_shock_soundEndAbort;
    const Dvar *bg_shock_screenType;
    const Dvar *bg_shock_screenBlurBlendTime;
    const Dvar *bg_shock_screenBlurBlendFadeTime;
    const Dvar *bg_shock_screenFlashWhiteFadeTime;
    const Dvar *bg_shock_screenFlashShotFadeTime;
    const Dvar *bg_shock_viewKickPeriod;
    const Dvar *bg_shock_viewKickRadius;
    const Dvar *bg_shock_viewKickFadeTime;
    const Dvar *bg_shock_sound;
    const Dvar *bg_shock_soundFadeInTime;
    const Dvar *bg_shock_soundFadeOutTime;
    const Dvar *bg_shock_soundLoopFadeTime;
    const Dvar *bg_shock_soundLoopEndDelay;
    const Dvar *bg_shock_soundRoomType;
    const Dvar *bg_shock_soundDryLevel;
    const Dvar *bg_shock_soundWetLevel;
    const Dvar *bg_shock_soundModEndDelay;
    const Dvar *bg_shock_lookControl;
    const Dvar *bg_shock_lookControl_maxpitchspeed;
    const Dvar *bg_shock_lookControl_maxyawspeed;
    const Dvar *bg_shock_lookControl_mousesensitivityscale;
    const Dvar *bg_shock_lookControl_fadeTime;
    const Dvar *bg_shock_movement;
    const Dvar *player_meleeRange;
    const Dvar *player_meleeWidth;
    const Dvar *player_meleeHeight;
    const Dvar *player_meleeChargeFriction;
    const Dvar *player_bayonetRange;
    const Dvar *player_bayonetTargetDist;
    const Dvar *player_burstFireCooldown;
    const Dvar *player_swimTime;
    const Dvar *player_swimDamage;
    const Dvar *player_swimDamagerInterval;
    const Dvar *bullet_penetrationMinFxDist;
    const Dvar *cg_cinematicFullscreen;
    const Dvar *cg_debugMounting;
    const Dvar *player_AimBlend_Back_Low;
    const Dvar *player_AimBlend_Back_Mid;
    const Dvar *player_AimBlend_Back_Up;
    const Dvar *player_AimBlend_Neck;
    const Dvar *player_AimBlend_Head;
    const Dvar *player_AimBlend_Shoulder;
    const Dvar *dog_MeleeDamage;
    const Dvar *vehControlMode;
    const Dvar *vehLockTurretToPlayerView;
    const Dvar *vehicle_perk_boost_duration_seconds;
    const Dvar *bg_disableWeaponPlantingInWater;
    const Dvar *bg_plantInWaterDepth;
    const Dvar *bg_bugfixStandingButLooksCrouched;
    const Dvar *jump_height;
    const Dvar *jump_stepSize;
    const Dvar *jump_slowdownEnable;
    const Dvar *jump_ladderPushVel;
    const Dvar *jump_spreadAdd;
    const Dvar *player_push_enabled;
    const Dvar *mantle_enable;
    const Dvar *mantle_debug;
    const Dvar *mantle_check_range;
    const Dvar *mantle_check_radius;
    const Dvar *mantle_check_angle;
    const Dvar *mantle_view_yawcap;
    const Dvar *vehicle_push_during_mantle;
    const Dvar *vehanim_enable;
    const Dvar *vehanim_debug;
    const Dvar *perk_weapSpreadMultiplier;
    const Dvar *perk_weapReloadMultiplier;
    const Dvar *perk_weapRateMultiplier;
    const Dvar *perk_extraBreath;
    const Dvar *perk_bulletPenetrationMultiplier;
    const Dvar *perk_grenadeDeath;
    const Dvar *perk_sprintMultiplier;
    const Dvar *perk_grenadeTossBackTimer;
    const Dvar *perk_turretRotSpeedMultiplier;
    const Dvar *perk_overheatReduction;
    const Dvar *perk_vehicleReloadReduction;
    const Dvar *perk_altMeleeLerpTime;
    const Dvar *perk_altMeleeDamage;
};
extern BgDvarHandles bgdvar;
