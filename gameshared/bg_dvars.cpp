// Registration of the shared game logic's dvars, in the order both the
// server game and the client game register them.
#include "gameshared/gameshared.h"

#include <float.h>
#include <limits.h>

#include "core/core.h"

// One shared set of handles, written by registration and read by the game logic. The tables below
// hold the address of one member per row, and BG_RegisterDvarDefs stores the registered dvar
// through that address. As a global it starts zeroed, so a handle is null until its row is
// registered. The view bob code dereferences its amplitude handles without a test, so
// BG_RegisterDvars has to run before any bob is computed. Readers keep going through the handle
// instead of copying the value, so a changed setting takes effect at the next read.
BgDvarHandles bgdvar;

namespace
{
// The position of a name is the number the enum dvar holds: 0 is blurred, 1 is flashed and 2 is
// none. The bg_shock_screenType row defaults to 0 and so starts as blurred; putting a new name in
// front would silently change that default. The closing nullptr marks the end, because the row
// passes the list without a count.
const char *s_shockScreenTypeNames[] = {"blurred", "flashed", "none", nullptr};

// View, movement, aim, breath, sprint, shell shock, melee, swimming and the
// rest, in their registration order.
// clang-format off
const BgDvarDef s_sharedDvars[] = {
    {"bg_viewKickScale", DVAR_TYPE_FLOAT, 0x80, {0.2f}, 0, 10, nullptr, nullptr, "The scale to apply to the damage done to caluclate damage view kick", &bgdvar.bg_viewKickScale},
    {"bg_viewKickMax", DVAR_TYPE_FLOAT, 0x1080, {90}, 0, 90, nullptr, nullptr, "The maximum view kick", &bgdvar.bg_viewKickMax},
    {"bg_viewKickMin", DVAR_TYPE_FLOAT, 0x1080, {5}, 0, 90, nullptr, nullptr, "The minimum view kick", &bgdvar.bg_viewKickMin},
    {"bg_viewKickRandom", DVAR_TYPE_FLOAT, 0x1080, {0.4f}, 0, 1, nullptr, nullptr, "The random direction scale view kick", &bgdvar.bg_viewKickRandom},
    {"player_view_pitch_up", DVAR_TYPE_FLOAT, 0x6080, {85}, -90, 90, nullptr, nullptr, "Maximum angle that the player can look up", &bgdvar.player_view_pitch_up},
    {"player_view_pitch_down", DVAR_TYPE_FLOAT, 0x6080, {85}, -90, 90, nullptr, nullptr, "Maximum angle that the player can look down", &bgdvar.player_view_pitch_down},
    {"player_lean_shift_left", DVAR_TYPE_FLOAT, 0x2080, {5}, 0, 20, nullptr, nullptr, "Amount to shift the player 3rd person model when leaning left", &bgdvar.player_lean_shift_left},
    {"player_lean_shift_right", DVAR_TYPE_FLOAT, 0x2080, {2.5f}, 0, 20, nullptr, nullptr, "Amount to shift the player 3rd person model when leaning right", &bgdvar.player_lean_shift_right},
    {"player_lean_shift_crouch_left", DVAR_TYPE_FLOAT, 0x2080, {12.5f}, 0, 20, nullptr, nullptr, "Amount to shift the player 3rd person model when crouch leaning left", &bgdvar.player_lean_shift_crouch_left},
    {"player_lean_shift_crouch_right", DVAR_TYPE_FLOAT, 0x2080, {2.5f}, 0, 20, nullptr, nullptr, "Amount to shift the player 3rd person model when crouch leaning right", &bgdvar.player_lean_shift_crouch_right},
    {"player_lean_rotate_left", DVAR_TYPE_FLOAT, 0x2080, {1.25f}, 0, 3, nullptr, nullptr, "Amount to rotate the player 3rd person model when leaning left", &bgdvar.player_lean_rotate_left},
    {"player_lean_rotate_right", DVAR_TYPE_FLOAT, 0x2080, {1.25f}, 0, 3, nullptr, nullptr, "Amount to rotate the player 3rd person model when leaning right", &bgdvar.player_lean_rotate_right},
    {"player_lean_rotate_crouch_left", DVAR_TYPE_FLOAT, 0x2080, {1}, 0, 3, nullptr, nullptr, "Amount to rotate the player 3rd person model when crouch leaning left", &bgdvar.player_lean_rotate_crouch_left},
    {"player_lean_rotate_crouch_right", DVAR_TYPE_FLOAT, 0x2080, {1}, 0, 3, nullptr, nullptr, "Amount to rotate the player 3rd person model when crouch leaning right", &bgdvar.player_lean_rotate_crouch_right},
    {"bg_ladder_yawcap", DVAR_TYPE_FLOAT, 0x2080, {100}, 0, 360, nullptr, nullptr, "The maximum angle that a player can look around while on a ladder", &bgdvar.bg_ladder_yawcap},
    {"bg_prone_yawcap", DVAR_TYPE_FLOAT, 0x2080, {85}, 0, 360, nullptr, nullptr, "The maximum angle that a player can look around quickly while prone", &bgdvar.bg_prone_yawcap},
    {"bg_foliagesnd_minspeed", DVAR_TYPE_FLOAT, 0x2080, {40}, 0, FLT_MAX, nullptr, nullptr, "The speed that a player must be going to make minimum noise while moving through foliage", &bgdvar.bg_foliagesnd_minspeed},
    {"bg_foliagesnd_maxspeed", DVAR_TYPE_FLOAT, 0x2080, {180}, 0, FLT_MAX, nullptr, nullptr, "The speed that a player must be going to make maximum noise while moving through foliage", &bgdvar.bg_foliagesnd_maxspeed},
    {"bg_foliagesnd_slowinterval", DVAR_TYPE_INT, 0x2080, {1500}, 0, INT_MAX, nullptr, nullptr, "The time between each foliage sound when moving slowly", &bgdvar.bg_foliagesnd_slowinterval},
    {"bg_foliagesnd_fastinterval", DVAR_TYPE_INT, 0x2080, {500}, 0, INT_MAX, nullptr, nullptr, "The time between each foliage sound when moving quickly", &bgdvar.bg_foliagesnd_fastinterval},
    {"bg_foliagesnd_resetinterval", DVAR_TYPE_INT, 0x2080, {500}, 0, INT_MAX, nullptr, nullptr, "The time interval before foliage sounds are reset after the player has stopped moving", &bgdvar.bg_foliagesnd_resetinterval},
    {"scr_friendlyfire", DVAR_TYPE_INT, 0x2008, {0}, 0, INT_MAX, nullptr, nullptr, "Friendly fire status", &bgdvar.scr_friendlyfire},
    {"bg_fallDamageMinHeight", DVAR_TYPE_FLOAT, 0x2088, {200}, 1, FLT_MAX, nullptr, nullptr, "The height that a player will start to take minimum damage if they fall", &bgdvar.bg_fallDamageMinHeight},
    {"bg_fallDamageMaxHeight", DVAR_TYPE_FLOAT, 0x2088, {350}, 1, FLT_MAX, nullptr, nullptr, "The height that a player will take maximum damage when falling", &bgdvar.bg_fallDamageMaxHeight},
    {"inertiaMax", DVAR_TYPE_FLOAT, 0x2080, {50}, 0, 1000, nullptr, nullptr, "Maximum player inertia", &bgdvar.inertiaMax},
    {"inertiaDebug", DVAR_TYPE_BOOL, 0x2080, {0}, 0, 0, nullptr, nullptr, "Show inertia debug information", &bgdvar.inertiaDebug},
    {"inertiaAngle", DVAR_TYPE_FLOAT, 0x2080, {-1000}, -1000, -1000, nullptr, nullptr, "The cosine of the angle at which inertia occurs", &bgdvar.inertiaAngle},
    {"friction", DVAR_TYPE_FLOAT, 0x2080, {5.5f}, 0, 100, nullptr, nullptr, "Player friction", &bgdvar.friction},
    {"stopspeed", DVAR_TYPE_FLOAT, 0x2080, {100}, 0, 1000, nullptr, nullptr, "The player deceleration", &bgdvar.stopspeed},
    {"cg_ufo_scaler", DVAR_TYPE_FLOAT, 0x2080, {6}, 0.001f, 1000, nullptr, nullptr, "The speed at which ufo camera moves", &bgdvar.cg_ufo_scaler},
    {"bg_swingSpeed", DVAR_TYPE_FLOAT, 0x80, {0.2f}, 0, 1, nullptr, nullptr, "The rate at which the player's legs swing around when strafing(multi-player only)", &bgdvar.bg_swingSpeed},
    {"bg_legYawTolerance", DVAR_TYPE_FLOAT, 0x80, {20}, 0, 180, nullptr, nullptr, "The amount the player's leg yaw can differ from his torso before moving ta match", &bgdvar.bg_legYawTolerance},
    {"bg_bobAmplitudeSprinting", DVAR_TYPE_VEC2, 0x2080, {0.02f, 0.014f}, 0, 1, nullptr, nullptr, "The multiplier to apply to the player's speed to get the bob amplitude while sprinting", &bgdvar.bg_bobAmplitudeSprinting},
    {"bg_bobAmplitudeStanding", DVAR_TYPE_VEC2, 0x3080, {0.007f, 0.007f}, 0, 1, nullptr, nullptr, "The multiplier to apply to the player's speed to get the bob amplitude while standing", &bgdvar.bg_bobAmplitudeStanding},
    {"bg_bobAmplitudeDucked", DVAR_TYPE_VEC2, 0x2080, {0.0075f, 0.0075f}, 0, 1, nullptr, nullptr, "The multiplier to apply to the player's speed to get the bob amplitude while ducking", &bgdvar.bg_bobAmplitudeDucked},
    {"bg_bobAmplitudeProne", DVAR_TYPE_VEC2, 0x2080, {0.02f, 0.005f}, 0, 1, nullptr, nullptr, "The multiplier to apply to the player's speed to get the bob amplitude while prone", &bgdvar.bg_bobAmplitudeProne},
    {"bg_bobMax", DVAR_TYPE_FLOAT, 0x2080, {8}, 0, 36, nullptr, nullptr, "The maximum allowed bob amplitude", &bgdvar.bg_bobMax},
    {"bg_aimSpreadMoveSpeedThreshold", DVAR_TYPE_FLOAT, 0x2080, {11}, 0, 300, nullptr, nullptr, "When player is moving faster than this speed, the aim spread will increase", &bgdvar.bg_aimSpreadMoveSpeedThreshold},
    {"bg_maxGrenadeIndicatorSpeed", DVAR_TYPE_FLOAT, 0x2080, {27}, 0, 1000, nullptr, nullptr, "Maximum speed of grenade that will show up in indicator and can be thrown back.", &bgdvar.bg_maxGrenadeIndicatorSpeed},
    {"player_breath_hold_time", DVAR_TYPE_FLOAT, 0x2080, {4.5f}, 0, 30, nullptr, nullptr, "The maximum time a player can hold his breath", &bgdvar.player_breath_hold_time},
    {"player_breath_gasp_time", DVAR_TYPE_FLOAT, 0x2080, {1}, 0, 30, nullptr, nullptr, "The amount of time a player will gasp once they can breath again", &bgdvar.player_breath_gasp_time},
    {"player_breath_fire_delay", DVAR_TYPE_FLOAT, 0x2080, {0}, 0, 30, nullptr, nullptr, "The amount of time subtracted from the player remaining breath time when a weapon is fired", &bgdvar.player_breath_fire_delay},
    {"player_breath_gasp_scale", DVAR_TYPE_FLOAT, 0x2080, {4.5f}, 0, 50, nullptr, nullptr, "Scale value to apply to the target waver during a gasp", &bgdvar.player_breath_gasp_scale},
    {"player_breath_hold_lerp", DVAR_TYPE_FLOAT, 0x2080, {4}, 0, 50, nullptr, nullptr, "The interpolation rate for the target waver amplitude when holding breath", &bgdvar.player_breath_hold_lerp},
    {"player_breath_gasp_lerp", DVAR_TYPE_FLOAT, 0x2080, {6}, 0, 50, nullptr, nullptr, "The interpolation rate for the target waver amplitude when gasping", &bgdvar.player_breath_gasp_lerp},
    {"player_breath_snd_lerp", DVAR_TYPE_FLOAT, 0x2080, {2}, 0, 100, nullptr, nullptr, "The interpolation rate for the player hold breath sound", &bgdvar.player_breath_snd_lerp},
    {"player_breath_snd_delay", DVAR_TYPE_FLOAT, 0x2080, {1}, 0, 2, nullptr, nullptr, "The delay before playing the breathe in sound", &bgdvar.player_breath_snd_delay},
    {"player_scopeExitOnDamage", DVAR_TYPE_BOOL, 0x2080, {0}, 0, 0, nullptr, nullptr, "Exit the scope if the player takes damage", &bgdvar.player_scopeExitOnDamage},
    {"player_adsExitDelay", DVAR_TYPE_INT, 0x2080, {0}, 0, 1000, nullptr, nullptr, "Delay before exiting aim down sight", &bgdvar.player_adsExitDelay},
    {"player_move_factor_on_torso", DVAR_TYPE_FLOAT, 0x80, {0}, 0, 1, nullptr, nullptr, "The contribution movement direction has on player torso direction(multi-player only)", &bgdvar.player_move_factor_on_torso},
    {"player_debugHealth", DVAR_TYPE_BOOL, 0x2080, {0}, 0, 0, nullptr, nullptr, "Turn on debugging info for player health", &bgdvar.player_debugHealth},
    {"player_sustainAmmo", DVAR_TYPE_BOOL, 0x1080, {0}, 0, 0, nullptr, nullptr, "Firing weapon will not decrease clip ammo.", &bgdvar.player_sustainAmmo},
    {"player_clipSizeMultiplier", DVAR_TYPE_FLOAT, 0x2080, {1}, 0, FLT_MAX, nullptr, nullptr, "Changes the clip size of weapons with more than one bullet in their clip.", &bgdvar.player_clipSizeMultiplier},
    {"player_lastStandBleedoutTime", DVAR_TYPE_FLOAT, 0x4000, {30}, 0, FLT_MAX, nullptr, nullptr, "The time taken by the player to completely bleedout when in last stand.", &bgdvar.player_lastStandBleedoutTime},
    {"player_lastStandHealthOverlayTime", DVAR_TYPE_FLOAT, 0x80, {8}, 0, FLT_MAX, nullptr, nullptr, "The time at the end of last stand to apply health (red) overlay", &bgdvar.player_lastStandHealthOverlayTime},
    {"player_reviveTriggerRadius", DVAR_TYPE_FLOAT, 0x80, {64}, 0, 256, nullptr, nullptr, "The radius for the hint string and revive radius", &bgdvar.player_reviveTriggerRadius},
    {"player_reviveXP", DVAR_TYPE_INT, 0x80, {2}, 0, 50, nullptr, nullptr, "Amount of XP to award a player for reviving a team mate.", &bgdvar.player_reviveXP},
    {"player_revivePlayerListCycleTime", DVAR_TYPE_FLOAT, 0x80, {2}, 0, FLT_MAX, nullptr, nullptr, "The time for cycling through the list of players who are in last stand.", &bgdvar.player_revivePlayerListCycleTime},
    {"player_runbkThreshhold", DVAR_TYPE_FLOAT, 0x2080, {60}, 0, 50000, nullptr, nullptr, "The speed threshold before a player is considered to be running backwards", &bgdvar.player_runbkThreshhold},
    {"player_runThreshhold", DVAR_TYPE_FLOAT, 0x2080, {110}, 0, 50000, nullptr, nullptr, "The speed threshold before a player is considered to be running forwards", &bgdvar.player_runThreshhold},
    {"player_sprintThreshhold", DVAR_TYPE_FLOAT, 0x2080, {185}, 0, 50000, nullptr, nullptr, "The speed threshhold before a player is considered to be sprinting", &bgdvar.player_sprintThreshhold},
    {"player_moveThreshhold", DVAR_TYPE_FLOAT, 0x2080, {1}, 1e-08f, 20, nullptr, nullptr, "The speed at which the player is considered to be moving for the purposes of \nview model bob and multiplayer model movement", &bgdvar.player_moveThreshhold},
    {"player_footstepsThreshhold", DVAR_TYPE_FLOAT, 0x2080, {60}, 0, 50000, nullptr, nullptr, "The minimum speed at which the player makes loud footstep noises", &bgdvar.player_footstepsThreshhold},
    {"player_waterSpeedScale", DVAR_TYPE_FLOAT, 0x2080, {0.5f}, 0, 20, nullptr, nullptr, "Water movement speed scalar.  The larger the value, the faster the movement.", &bgdvar.player_waterSpeedScale},
    {"player_strafeSpeedScale", DVAR_TYPE_FLOAT, 0x2080, {0.8f}, 0, 20, nullptr, nullptr, "The scale applied to the player speed when strafing", &bgdvar.player_strafeSpeedScale},
    {"player_backSpeedScale", DVAR_TYPE_FLOAT, 0x2080, {0.7f}, 0, 20, nullptr, nullptr, "The scale applied to the player speed when moving backwards", &bgdvar.player_backSpeedScale},
    {"player_strafeAnimCosAngle", DVAR_TYPE_FLOAT, 0x2080, {0.5f}, 0, 1, nullptr, nullptr, "Cosine of the angle which player starts using strafe animations", &bgdvar.player_strafeAnimCosAngle},
    {"player_spectateSpeedScale", DVAR_TYPE_FLOAT, 0x2080, {1}, 0, 20, nullptr, nullptr, "The scale applied to the player speed when spectating", &bgdvar.player_spectateSpeedScale},
    {"player_sprintForwardMinimum", DVAR_TYPE_INT, 0x2000, {105}, 0, 255, nullptr, nullptr, "The minimum forward deflection required to maintain a sprint", &bgdvar.player_sprintForwardMinimum},
    {"player_sprintSpeedScale", DVAR_TYPE_FLOAT, 0x2080, {1.5f}, 0, 5, nullptr, nullptr, "The scale applied to the player speed when sprinting", &bgdvar.player_sprintSpeedScale},
    {"player_sprintUnlimited", DVAR_TYPE_BOOL, 0x2080, {0}, 0, 0, nullptr, nullptr, "Whether players can sprint forever or not", &bgdvar.player_sprintUnlimited},
    {"player_sprintTime", DVAR_TYPE_FLOAT, 0x2080, {4}, 0, 12.8f, nullptr, nullptr, "The base length of time a player can sprint", &bgdvar.player_sprintTime},
    {"player_sprintMinTime", DVAR_TYPE_FLOAT, 0x2080, {1}, 0, 12.8f, nullptr, nullptr, "The minimum sprint time needed in order to start sprinting", &bgdvar.player_sprintMinTime},
    {"player_sprintRechargePause", DVAR_TYPE_FLOAT, 0x2080, {0}, 0, 9000, nullptr, nullptr, "The length of time the meter will pause before starting to recharge after a player sprints", &bgdvar.player_sprintRechargePause},
    {"player_sprintStrafeSpeedScale", DVAR_TYPE_FLOAT, 0x2080, {0.667f}, 0, 5000, nullptr, nullptr, "The speed at which you can strafe while sprinting", &bgdvar.player_sprintStrafeSpeedScale},
    {"player_sprintCameraBob", DVAR_TYPE_FLOAT, 0x2080, {0.5f}, 0, 2, nullptr, nullptr, "The speed the camera bobs while you sprint", &bgdvar.player_sprintCameraBob},
    {"player_turnAnims", DVAR_TYPE_BOOL, 0x2080, {0}, 0, 0, nullptr, nullptr, "Use animations to turn a player's model in multiplayer", &bgdvar.player_turnAnims},
    {"player_bayonetLaunchProof", DVAR_TYPE_BOOL, 0x80, {1}, 0, 0, nullptr, nullptr, "Adds extra code to check for bayonet launching, preventing related exploits.", &bgdvar.player_bayonetLaunchProof},
    {"player_bayonetLaunchDebugging", DVAR_TYPE_BOOL, 0x80, {0}, 0, 0, nullptr, nullptr, "Simulates bayonet charge without requiring an enemy to do so.", &bgdvar.player_bayonetLaunchDebugging},
    {"player_bayonetLaunchZCap", DVAR_TYPE_FLOAT, 0x80, {300}, 0, 500, nullptr, nullptr, "Max Z velocity during bayonet charge.", &bgdvar.player_bayonetLaunchZCap},
    {"player_dmgtimer_timePerPoint", DVAR_TYPE_FLOAT, 0x180, {100}, 0, FLT_MAX, nullptr, nullptr, "The time in milliseconds that the player is slowed down per point of damage", &bgdvar.player_dmgtimer_timePerPoint},
    {"player_dmgtimer_maxTime", DVAR_TYPE_FLOAT, 0x180, {750}, 0, FLT_MAX, nullptr, nullptr, "The maximum time that the player is slowed due to damage", &bgdvar.player_dmgtimer_maxTime},
    {"player_dmgtimer_minScale", DVAR_TYPE_FLOAT, 0x180, {0}, 0, 1, nullptr, nullptr, "The minimum scale value to slow the player by when damaged", &bgdvar.player_dmgtimer_minScale},
    {"player_dmgtimer_stumbleTime", DVAR_TYPE_INT, 0x180, {500}, 0, 2000, nullptr, nullptr, "Maximum time to play stumble animations", &bgdvar.player_dmgtimer_stumbleTime},
    {"player_dmgtimer_flinchTime", DVAR_TYPE_INT, 0x180, {500}, 0, 2000, nullptr, nullptr, "Maximum time to play flinch animations", &bgdvar.player_dmgtimer_flinchTime},
    {"bg_shock_soundLoop", DVAR_TYPE_STRING, 0x80, {0}, 0, 0, "shellshock_loop", nullptr, "Shellshock loop alias", &bgdvar.bg_shock_soundLoop},
    {"bg_shock_soundLoopSilent", DVAR_TYPE_STRING, 0x80, {0}, 0, 0, "shellshock_loop_silent", nullptr, "The sound that gets blended with the shellshock loop alias", &bgdvar.bg_shock_soundLoopSilent},
    {"bg_shock_soundEnd", DVAR_TYPE_STRING, 0x80, {0}, 0, 0, "shellshock_end", nullptr, "Shellshock end sound alias", &bgdvar.bg_shock_soundEnd},
    {"bg_shock_soundEndAbort", DVAR_TYPE_STRING, 0x80, {0}, 0, 0, "shellshock_end_abort", nullptr, "Shellshock aborted end sound alias", &bgdvar.bg_shock_soundEndAbort},
    {"bg_shock_screenType", DVAR_TYPE_ENUM, 0x80, {0}, 0, 0, nullptr, s_shockScreenTypeNames, "Shell shock screen effect type", &bgdvar.bg_shock_screenType},
    {"bg_shock_screenBlurBlendTime", DVAR_TYPE_FLOAT, 0x80, {0.4f}, 0.001f, 10, nullptr, nullptr, "The amount of time in seconds for the shellshock effect to blend", &bgdvar.bg_shock_screenBlurBlendTime},
    {"bg_shock_screenBlurBlendFadeTime", DVAR_TYPE_FLOAT, 0x80, {1}, 0.001f, 1000, nullptr, nullptr, "The amount of time in seconds for the shellshock effect to fade", &bgdvar.bg_shock_screenBlurBlendFadeTime},
    {"bg_shock_screenFlashWhiteFadeTime", DVAR_TYPE_FLOAT, 0x80, {0}, 0, 1000, nullptr, nullptr, "In seconds, how soon from the end of the effect to start blending out the whiteout layer.", &bgdvar.bg_shock_screenFlashWhiteFadeTime},
    {"bg_shock_screenFlashShotFadeTime", DVAR_TYPE_FLOAT, 0x80, {0}, 0, 1000, nullptr, nullptr, "In seconds, how soon from the end of the effect to start blending out the screengrab layer.", &bgdvar.bg_shock_screenFlashShotFadeTime},
    {"bg_shock_viewKickPeriod", DVAR_TYPE_FLOAT, 0x80, {0.75f}, 0.001f, 1000, nullptr, nullptr, "The period of the shellshock view kick effect", &bgdvar.bg_shock_viewKickPeriod},
    {"bg_shock_viewKickRadius", DVAR_TYPE_FLOAT, 0x80, {0.05f}, 0, 1, nullptr, nullptr, "Shell shock kick radius", &bgdvar.bg_shock_viewKickRadius},
    {"bg_shock_viewKickFadeTime", DVAR_TYPE_FLOAT, 0x80, {3}, 0.001f, 1000, nullptr, nullptr, "The time for the shellshock kick effect to fade", &bgdvar.bg_shock_viewKickFadeTime},
    {"bg_shock_sound", DVAR_TYPE_BOOL, 0x80, {1}, 0, 0, nullptr, nullptr, "Play shell shock sound", &bgdvar.bg_shock_sound},
    {"bg_shock_soundFadeInTime", DVAR_TYPE_FLOAT, 0x80, {0.25f}, 0.001f, 1000, nullptr, nullptr, "Shell shock sound fade in time in seconds", &bgdvar.bg_shock_soundFadeInTime},
    {"bg_shock_soundFadeOutTime", DVAR_TYPE_FLOAT, 0x80, {2.5f}, 0.001f, 1000, nullptr, nullptr, "Shell shock sound fade out time in seconds", &bgdvar.bg_shock_soundFadeOutTime},
    {"bg_shock_soundLoopFadeTime", DVAR_TYPE_FLOAT, 0x80, {1.5f}, 0.001f, 1000, nullptr, nullptr, "Shell shock sound loop fade time in seconds", &bgdvar.bg_shock_soundLoopFadeTime},
    {"bg_shock_soundLoopEndDelay", DVAR_TYPE_FLOAT, 0x80, {-3}, -10, 1000, nullptr, nullptr, "Sound loop end offset time from the end of the shellshock in seconds", &bgdvar.bg_shock_soundLoopEndDelay},
    {"bg_shock_soundRoomType", DVAR_TYPE_STRING, 0x80, {0}, 0, 0, "default", nullptr, "sound room", &bgdvar.bg_shock_soundRoomType},
    {"bg_shock_soundDryLevel", DVAR_TYPE_FLOAT, 0x80, {1}, 0, 1, nullptr, nullptr, "Shell shock sound dry level", &bgdvar.bg_shock_soundDryLevel},
    {"bg_shock_soundWetLevel", DVAR_TYPE_FLOAT, 0x80, {0.5f}, 0, 1, nullptr, nullptr, "Shell shock sound wet level", &bgdvar.bg_shock_soundWetLevel},
    {"bg_shock_soundModEndDelay", DVAR_TYPE_FLOAT, 0x80, {2}, -1000, 1000, nullptr, nullptr, "The delay from the end of the shell shock to the end of the sound modification", &bgdvar.bg_shock_soundModEndDelay},
    {"bg_shock_lookControl", DVAR_TYPE_BOOL, 0x80, {1}, 0, 0, nullptr, nullptr, "Alter player control during shellshock", &bgdvar.bg_shock_lookControl},
    {"bg_shock_lookControl_maxpitchspeed", DVAR_TYPE_FLOAT, 0x80, {90}, 0, FLT_MAX, nullptr, nullptr, "Maximum pitch movement rate while shellshocked in degrees per second", &bgdvar.bg_shock_lookControl_maxpitchspeed},
    {"bg_shock_lookControl_maxyawspeed", DVAR_TYPE_FLOAT, 0x80, {90}, 0, FLT_MAX, nullptr, nullptr, "Maximum yaw movement rate while shell shocked in degrees per second", &bgdvar.bg_shock_lookControl_maxyawspeed},
    {"bg_shock_lookControl_mousesensitivityscale", DVAR_TYPE_FLOAT, 0x80, {0.5f}, 0, 2, nullptr, nullptr, "Sensitivity scale to apply to a shellshocked player", &bgdvar.bg_shock_lookControl_mousesensitivityscale},
    {"bg_shock_lookControl_fadeTime", DVAR_TYPE_FLOAT, 0x80, {2}, 0.001f, 1000, nullptr, nullptr, "The time for the shellshock player control to fade in seconds", &bgdvar.bg_shock_lookControl_fadeTime},
    {"bg_shock_movement", DVAR_TYPE_BOOL, 0x80, {1}, 0, 0, nullptr, nullptr, "Affect player's movement speed during shellshock", &bgdvar.bg_shock_movement},
    {"player_meleeRange", DVAR_TYPE_FLOAT, 0x80, {64}, 0, 1000, nullptr, nullptr, "The maximum range of the player's melee attack", &bgdvar.player_meleeRange},
    {"player_meleeWidth", DVAR_TYPE_FLOAT, 0x80, {10}, 0, 1000, nullptr, nullptr, "The width of the player's melee attack", &bgdvar.player_meleeWidth},
    {"player_meleeHeight", DVAR_TYPE_FLOAT, 0x80, {10}, 0, 1000, nullptr, nullptr, "The height of the player's melee attack", &bgdvar.player_meleeHeight},
    {"player_meleeChargeFriction", DVAR_TYPE_FLOAT, 0x80, {1200}, 1, 5000, nullptr, nullptr, "Friction used during melee charge", &bgdvar.player_meleeChargeFriction},
    {"player_bayonetRange", DVAR_TYPE_FLOAT, 0x80, {85}, 0, 1000, nullptr, nullptr, "The maximum range of the player's bayonet attack", &bgdvar.player_bayonetRange},
    {"player_bayonetTargetDist", DVAR_TYPE_INT, 0x80, {65}, 0, 1000, nullptr, nullptr, "The distance to the enemy the player's will stop charging", &bgdvar.player_bayonetTargetDist},
    {"player_burstFireCooldown", DVAR_TYPE_FLOAT, 0x80, {0.2f}, 0, 60, nullptr, nullptr, "Seconds after a burst fire before weapons can be fired again.", &bgdvar.player_burstFireCooldown},
    {"player_swimTime", DVAR_TYPE_FLOAT, 0x80, {16}, 0, 5000, nullptr, nullptr, "Set the max time the player can swim underwater before taking damage.", &bgdvar.player_swimTime},
    {"player_swimDamage", DVAR_TYPE_INT, 0x80, {15}, 0, 5000, nullptr, nullptr, "Damage the player will take each interval while out of breath in deep water.", &bgdvar.player_swimDamage},
    {"player_swimDamagerInterval", DVAR_TYPE_FLOAT, 0x80, {1}, 0, 5000, nullptr, nullptr, "Interval in which damage will be dealt while out of breath under water.", &bgdvar.player_swimDamagerInterval},
    {"bullet_penetrationMinFxDist", DVAR_TYPE_FLOAT, 0x80, {30}, 0, 1024, nullptr, nullptr, "Min distance a penetrated bullet must travel before it'll trigger the effects", &bgdvar.bullet_penetrationMinFxDist},
    {"cg_cinematicFullscreen", DVAR_TYPE_BOOL, 0x1000, {1}, 0, 0, nullptr, nullptr, "Draw ingame cinematics full screen", &bgdvar.cg_cinematicFullscreen},
    {"cg_debugMounting", DVAR_TYPE_INT, 0x80, {0}, 0, 3, nullptr, nullptr, "Render debug lines that show where mountable weapons are trying to be placed", &bgdvar.cg_debugMounting},
    {"player_AimBlend_Back_Low", DVAR_TYPE_VEC3, 0x0, {0.2f, 0.4f, 0.5f}, -1, 1, nullptr, nullptr, "3rd person player view aim blend - lower back", &bgdvar.player_AimBlend_Back_Low},
    {"player_AimBlend_Back_Mid", DVAR_TYPE_VEC3, 0x0, {0.3f, 0.4f, 0.5f}, -1, 1, nullptr, nullptr, "3rd person player view aim blend - mid back", &bgdvar.player_AimBlend_Back_Mid},
    {"player_AimBlend_Back_Up", DVAR_TYPE_VEC3, 0x0, {0.5f, 0.2f, -0.6f}, -1, 1, nullptr, nullptr, "3rd person player view aim blend - upper back", &bgdvar.player_AimBlend_Back_Up},
    {"player_AimBlend_Neck", DVAR_TYPE_VEC3, 0x0, {0.3f, 0.3f, 0}, -1, 1, nullptr, nullptr, "3rd person player view aim blend - neck", &bgdvar.player_AimBlend_Neck},
    {"player_AimBlend_Head", DVAR_TYPE_VEC3, 0x0, {0, 0, 0}, -1, 1, nullptr, nullptr, "3rd person player view aim blend - head", &bgdvar.player_AimBlend_Head},
    {"player_AimBlend_Shoulder", DVAR_TYPE_VEC3, 0x0, {1, 1, 1}, -1, 1, nullptr, nullptr, "3rd person player view aim blend - shoulder", &bgdvar.player_AimBlend_Shoulder},
    {"dog_MeleeDamage", DVAR_TYPE_INT, 0x1000, {150}, 1, 10000, nullptr, nullptr, "Controls the damage done when dogs attack.", &bgdvar.dog_MeleeDamage},
    {"vehControlMode", DVAR_TYPE_INT, 0x0, {1}, 0, 1, nullptr, nullptr, "Changes the vehicle controls and camera mode", &bgdvar.vehControlMode},
    {"vehLockTurretToPlayerView", DVAR_TYPE_BOOL, 0x80, {0}, 0, 0, nullptr, nullptr, "Locks the turret angles to the player angles and sets the players rotation speed to the turrets rotRate", &bgdvar.vehLockTurretToPlayerView},
    {"vehicle_perk_boost_duration_seconds", DVAR_TYPE_FLOAT, 0x0, {0.74f}, 0, FLT_MAX, nullptr, nullptr, "Vehicle perk boost duration in seconds.", &bgdvar.vehicle_perk_boost_duration_seconds},
    {"bg_disableWeaponPlantingInWater", DVAR_TYPE_BOOL, 0x0, {1}, 0, 0, nullptr, nullptr, "Disables being able to plant mines in the water.", &bgdvar.bg_disableWeaponPlantingInWater},
    {"bg_plantInWaterDepth", DVAR_TYPE_FLOAT, 0x0, {5}, 0, 1024, nullptr, nullptr, "Min distance a penetrated bullet must travel before it'll trigger the effects", &bgdvar.bg_plantInWaterDepth},
    {"bg_bugfixStandingButLooksCrouched", DVAR_TYPE_INT, 0x0, {2}, 0, 2, nullptr, nullptr, "Fix for bug where the player could be standing but other players see crouched/prone", &bgdvar.bg_bugfixStandingButLooksCrouched},
};

// The rows are positional: name, type, flags, default values, minimum, maximum, default text, enum
// names, description and the handle to fill. The jump_height row thus registers a float that
// starts at 39 with a range of 0 to 1000, and its handle lands in bgdvar.jump_height. Swapping two
// neighbouring numbers in a row still compiles, so check a new row against this order. The handle
// must name the member that belongs to the dvar, since nothing compares the two and a copied row
// would overwrite another dvar's handle.
const BgDvarDef s_jumpDvars[] = {
    {"jump_height", DVAR_TYPE_FLOAT, 0x2180, {39}, 0, 1000, nullptr, nullptr, "The maximum height of a player's jump", &bgdvar.jump_height},
    {"jump_stepSize", DVAR_TYPE_FLOAT, 0x2180, {18}, 0, 64, nullptr, nullptr, "The maximum step up to the top of a jump arc", &bgdvar.jump_stepSize},
    {"jump_slowdownEnable", DVAR_TYPE_BOOL, 0x2180, {0}, 0, 0, nullptr, nullptr, "Slow player movement after jumping", &bgdvar.jump_slowdownEnable},
    {"jump_ladderPushVel", DVAR_TYPE_FLOAT, 0x2180, {128}, 0, 1024, nullptr, nullptr, "The velocity of a jump off of a ladder", &bgdvar.jump_ladderPushVel},
    {"jump_spreadAdd", DVAR_TYPE_FLOAT, 0x2180, {64}, 0, 512, nullptr, nullptr, "The amount of spread scale to add as a side effect of jumping", &bgdvar.jump_spreadAdd},
    {"player_push_enabled", DVAR_TYPE_BOOL, 0x80, {0}, 0, 0, nullptr, nullptr, "pushes a player 1 inch along the trace normal if startsolid flag is set", &bgdvar.player_push_enabled},
};

// The type of a row decides which of its fields count. The BOOL rows carry 0 and 0 as bounds, yet
// mantle_enable starts as true, because the bounds of a bool are not read. The FLOAT rows do use
// theirs, so a default must lie inside them: mantle_check_radius starts at 0.1 in a range of 0 to
// 15, and mantle_view_yawcap at 60 in a range of 0 to 180.
const BgDvarDef s_mantleDvars[] = {
    {"mantle_enable", DVAR_TYPE_BOOL, 0x2080, {1}, 0, 0, nullptr, nullptr, "Enable player mantling", &bgdvar.mantle_enable},
    {"mantle_debug", DVAR_TYPE_BOOL, 0x2080, {0}, 0, 0, nullptr, nullptr, "Show debug information for mantling", &bgdvar.mantle_debug},
    {"mantle_check_range", DVAR_TYPE_FLOAT, 0x2080, {20}, 0, 128, nullptr, nullptr, "The minimum distance from a player to a mantle surface to allow a mantle", &bgdvar.mantle_check_range},
    {"mantle_check_radius", DVAR_TYPE_FLOAT, 0x2080, {0.1f}, 0, 15, nullptr, nullptr, "The player radius to test against while mantling", &bgdvar.mantle_check_radius},
    {"mantle_check_angle", DVAR_TYPE_FLOAT, 0x2080, {60}, 0, 180, nullptr, nullptr, "The minimum angle from the player to a mantle surface to allow a mantle", &bgdvar.mantle_check_angle},
    {"mantle_view_yawcap", DVAR_TYPE_FLOAT, 0x2080, {60}, 0, 180, nullptr, nullptr, "The angle at which to restrict a sideways turn while mantling", &bgdvar.mantle_view_yawcap},
    {"vehicle_push_during_mantle", DVAR_TYPE_BOOL, 0x2080, {1}, 0, 0, nullptr, nullptr, "Enable player mantling", &bgdvar.vehicle_push_during_mantle},
};

// This table has no registration function of its own, unlike the jump, mantle and perk tables.
// BG_RegisterDvars passes it on directly, and since it sits in the unnamed namespace, code in
// another source file cannot register these two dvars separately.
const BgDvarDef s_vehicleAnimDvars[] = {
    {"vehanim_enable", DVAR_TYPE_BOOL, 0x2080, {1}, 0, 0, nullptr, nullptr, "Enable player vehicle anims", &bgdvar.vehanim_enable},
    {"vehanim_debug", DVAR_TYPE_BOOL, 0x2080, {0}, 0, 0, nullptr, nullptr, "Show debug information for vehicle anims", &bgdvar.vehanim_debug},
};

// The spread, reload and rate multipliers are fractions, not whole percentages: 0.65 means 65
// percent, and their range of 0 to 1 means they can shrink a value but not raise it. Other
// multipliers here may exceed 1, such as perk_sprintMultiplier with its default of 2. The rows mix
// types: perk_grenadeDeath is a string whose default sits in the text field, while
// perk_grenadeTossBackTimer and perk_altMeleeDamage are ints and need whole numbers. FLT_MAX as a
// maximum leaves the dvar without a practical upper limit.
const BgDvarDef s_perkDvars[] = {
    {"perk_weapSpreadMultiplier", DVAR_TYPE_FLOAT, 0x80, {0.65f}, 0, 1, nullptr, nullptr, "Percentage of weapon spread to use", &bgdvar.perk_weapSpreadMultiplier},
    {"perk_weapReloadMultiplier", DVAR_TYPE_FLOAT, 0x80, {0.5f}, 0, 1, nullptr, nullptr, "Percentage of weapon reload time to use", &bgdvar.perk_weapReloadMultiplier},
    {"perk_weapRateMultiplier", DVAR_TYPE_FLOAT, 0x80, {0.75f}, 0, 1, nullptr, nullptr, "Percentage of weapon firing rate to use", &bgdvar.perk_weapRateMultiplier},
    {"perk_extraBreath", DVAR_TYPE_FLOAT, 0x80, {5}, 0, FLT_MAX, nullptr, nullptr, "Number of extra seconds a player can hold his breath", &bgdvar.perk_extraBreath},
    {"perk_bulletPenetrationMultiplier", DVAR_TYPE_FLOAT, 0x80, {2}, 0, 30, nullptr, nullptr, "Multiplier for extra bullet penetration", &bgdvar.perk_bulletPenetrationMultiplier},
    {"perk_grenadeDeath", DVAR_TYPE_STRING, 0x80, {0}, 0, 0, "frag_grenade_short_mp", nullptr, "Name of the grenade weapon to drop", &bgdvar.perk_grenadeDeath},
    {"perk_sprintMultiplier", DVAR_TYPE_FLOAT, 0x80, {2}, 0, FLT_MAX, nullptr, nullptr, "Multiplier for player_sprinttime", &bgdvar.perk_sprintMultiplier},
    {"perk_grenadeTossBackTimer", DVAR_TYPE_INT, 0x80, {2500}, 0, 6000, nullptr, nullptr, "Minimum timer for a grenade.  If the time left is less than this it will be bumped up.  Tossback Perk", &bgdvar.perk_grenadeTossBackTimer},
    {"perk_turretRotSpeedMultiplier", DVAR_TYPE_FLOAT, 0x80, {1.25f}, 0, FLT_MAX, nullptr, nullptr, "Multipler for greased bearings perk.", &bgdvar.perk_turretRotSpeedMultiplier},
    {"perk_overheatReduction", DVAR_TYPE_FLOAT, 0x80, {0.7f}, 0, FLT_MAX, nullptr, nullptr, "Multiplier for turret overheat rates (water cooler perk).", &bgdvar.perk_overheatReduction},
    {"perk_vehicleReloadReduction", DVAR_TYPE_FLOAT, 0x80, {0.7f}, 0, FLT_MAX, nullptr, nullptr, "Multiplier for vehicle reload reduction (ordinance perk).", &bgdvar.perk_vehicleReloadReduction},
    {"perk_altMeleeLerpTime", DVAR_TYPE_FLOAT, 0x4000, {40}, 10, 100, nullptr, nullptr, "the amount of time to take when lerping to a stab with alt melee", &bgdvar.perk_altMeleeLerpTime},
    {"perk_altMeleeDamage", DVAR_TYPE_INT, 0x4000, {200}, 0, 10000, nullptr, nullptr, "the amount of damage that the alt melee perk does", &bgdvar.perk_altMeleeDamage},
};
// clang-format on
}   // namespace

// Turns one table row into the matching typed registration call and hands back the dvar. It does
// not write the row's handle; BG_RegisterDvarDefs does that, so a direct caller has to store the
// result itself. The flags come from the parameter and the flags field of the row is not looked
// at, which lets a caller register the same row with different flags. The parameter is 16 bits
// wide, so flag bits above 0xFFFF would be lost on the way in.
const Dvar *BG_RegisterDvarDef(const BgDvarDef &def, uint16_t flags)
{
    // Each registration function takes its own set of arguments, so the row's type picks both the
    // function and the fields passed to it. Fields that the chosen type has no use for are ignored
    // without a message. A dvar type that starts to appear in a table needs a case here first, or
    // registration stops at the default branch.
    switch (def.type)
    {
    // Zero becomes false and any other number true, so the {1} of vehanim_enable registers as true
    // and the {0} of vehanim_debug as false. A bool has no range, which is why the bounds are not
    // passed.
    case DVAR_TYPE_BOOL:
        return Dvar_RegisterBool(def.name, def.value[0] != 0.0f, flags, def.description);
    // Default and bounds share their fields with the float rows, so they are cast back to int
    // here. The cast cuts toward zero: a default of 2.9 would register as 2, so INT rows must be
    // written with whole numbers.
    case DVAR_TYPE_INT:
        // Several rows, such as bg_foliagesnd_slowinterval, use INT_MAX as their maximum. The
        // bounds fields must hold 2147483647 exactly for this cast to be defined; a float would
        // round it to 2147483648, which no longer fits an int.
        return Dvar_RegisterInt(def.name, (int)def.value[0], (int)def.min, (int)def.max, flags, def.description);
    // Bounds may be negative and need not be symmetric around the default:
    // bg_shock_soundLoopEndDelay starts at -3 in a range of -10 to 1000.
    case DVAR_TYPE_FLOAT:
        // A maximum of FLT_MAX passes the cast to float unchanged, being the largest finite float.
        // A larger number in a row would not fit, so FLT_MAX is the way to write an open upper
        // end.
        return Dvar_RegisterFloat(def.name, def.value[0], (float)def.min, (float)def.max, flags, def.description);
    // The order of the two values matters to the readers. The bob code takes component 0 for the
    // sideways swing and component 1 for the vertical one, so the sprinting default of {0.02,
    // 0.014} sways more sideways than it rises.
    case DVAR_TYPE_VEC2:
        // One pair of bounds serves both components. A row cannot give them separate ranges, so
        // the pair has to be wide enough for the larger and the smaller value alike, as 0 to 1 is
        // for the bob amplitudes.
        return Dvar_RegisterVec2(def.name, def.value[0], def.value[1], (float)def.min, (float)def.max, flags,
                                 def.description);
    // All three components are taken from the row. If its braces list fewer numbers, the rest are
    // zero by the rules of aggregate initialisation, and that zero is registered as a real default
    // without any complaint.
    case DVAR_TYPE_VEC3:
        // The shared bounds must admit the most extreme component: player_AimBlend_Back_Up has
        // -0.6 as its third value, so the lower bound of -1 is needed even though the other two
        // values are positive.
        return Dvar_RegisterVec3(def.name, def.value[0], def.value[1], def.value[2], (float)def.min, (float)def.max,
                                 flags, def.description);
    // The default comes from the text field alone. The {0} in the value field of a string row only
    // fills the position, and the bounds are skipped as well.
    case DVAR_TYPE_STRING:
        // A STRING row must therefore fill its text field, as bg_shock_soundRoomType does with
        // "default". A string left at nullptr there would be passed on as a null default, since
        // nothing here replaces it.
        return Dvar_RegisterString(def.name, def.text, flags, def.description);
    // The number in the row is a position in its name list, not a free integer, and it is the only
    // part of the value field that is read.
    case DVAR_TYPE_ENUM:
        // No bounds are passed, so the list of names alone limits the choice. The default must be
        // the position of an existing name: with the three shock screen types it can be 0, 1 or 2,
        // while 3 would land on the closing nullptr.
        return Dvar_RegisterEnum(def.name, (int)def.value[0], def.valueNames, flags, def.description);
    // The only case that reads all four values, so a row of this type has to spell out the fourth
    // one too; leaving it out would register zero for it.
    case DVAR_TYPE_COLOR:
        // The range is left out of this call, so bounds written in a row of this type would have
        // no effect on what is registered.
        return Dvar_RegisterColor(def.name, def.value[0], def.value[1], def.value[2], def.value[3], flags,
                                  def.description);
    // Catches a type tag without a case above. This is a mistake in a table and not in a player's
    // settings, so it is raised as a fatal error when the row is registered, instead of leaving a
    // null handle to be dereferenced later in the game.
    default:
        // The message carries the dvar's name to find the row by, and the type as a plain number
        // because there is no text for it here.
        Com_Error(ERR_FATAL, "BG_RegisterDvarDef: dvar '%s' has no registration for type %i", def.name, (int)def.type);
    }
    // The handled types have all returned from inside the switch, so this line lies only on the
    // path behind the error call. It gives that path a defined result: null, meaning that no dvar
    // was registered.
    return nullptr;
}

// Registers count rows from defs, from the first to the last, and publishes each handle. The
// caller vouches for the count; one that is too large would read past the table, and one of zero
// or less does nothing. There is no flag for work already done, so a second call registers the
// rows again and writes the handles anew with what that registration returns.
void BG_RegisterDvarDefs(const BgDvarDef *defs, int count)
{
    // The order of the rows is the order of registration, so moving a row within its table is a
    // visible change and not just tidying.
    for (int i = 0; i < count; ++i)
    {
        // The row's own flags are passed along unchanged, which makes this the ordinary path; the
        // separate parameter matters only to callers that want other flags.
        const Dvar *dvar = BG_RegisterDvarDef(defs[i], defs[i].flags);
        // The handle field is the address of a pointer, not the pointer itself: for jump_height it
        // is the address of bgdvar.jump_height, which receives the dvar here. A row may leave the
        // field null, in which case the dvar is still registered but no handle is kept for it. The
        // store follows directly after the registration, so the handles of earlier rows are
        // already usable while later rows are being registered.
        if (defs[i].handle)
            *defs[i].handle = dvar;
    }
}

// Gives access to a table that is private to this source file. Calling it alone fills just the
// handles named in that table, including player_push_enabled, which sits among the jump rows
// despite its different prefix.
void Jump_RegisterDvars()
{
    // Only the array is named and no row count is written, so there is no number at this call to
    // keep in step when a row is added or removed.
    BG_RegisterDvarDefs(s_jumpDvars);
}

// Fills the mantle handles and also vehicle_push_during_mantle. It depends on no other table
// having been registered first, because the rows hold constants and do not read other dvars.
void Mantle_RegisterDvars()
{
    // The handles for mantling stay null until this call has run through its rows, so code that
    // reads them must come later.
    BG_RegisterDvarDefs(s_mantleDvars);
}

// Registers the perk settings apart from the player settings they modify. A perk such as
// perk_sprintMultiplier refers to player_sprintTime in its description, yet that dvar is
// registered by the shared table, so calling this function alone does not provide it.
void BG_RegisterPerkDvars()
{
    // The defaults here are only starting values; what a perk does with them is decided by the
    // code that reads the handles from bgdvar.
    BG_RegisterDvarDefs(s_perkDvars);
}

// The entry point for the shared dvars: it runs the tables of this file and then asks the owners
// of further dvars to register theirs. It must finish before movement, weapon or view code reads
// bgdvar. The order of the calls is part of its contract, since the server game and the client
// game are meant to register the same dvars in the same sequence; add a new group at a chosen
// place and not wherever it happens to fit.
void BG_RegisterDvars()
{
    // The largest table goes first. It holds the bob amplitudes, so from here on BG_GetVerticalBob
    // and BG_GetHorizontalBob find valid handles for every stance.
    BG_RegisterDvarDefs(s_sharedDvars);
    // Follows the shared table because of the fixed sequence, not because the jump rows need
    // anything from it.
    Jump_RegisterDvars();
    Mantle_RegisterDvars();
    // Passed directly between the mantle and perk groups. Moving this line to join the first table
    // call would change the sequence even though the same dvars would end up registered.
    BG_RegisterDvarDefs(s_vehicleAnimDvars);
    // The last of the calls that use a table of this file; after it, every handle named in these
    // tables has been filled.
    BG_RegisterPerkDvars();
    // These dvars are registered by direct calls in the collectibles code and leave nothing in
    // bgdvar, so a reader has to obtain them in some other way than through a handle member.
    BG_RegisterCollectibleDvars();
    // From here on the registration is left to other modules, which keeps their names, defaults
    // and ranges next to the code that owns them. A change to those dvars is therefore made there
    // and not in the tables above.
    FireMgr_RegisterDvars();
    Wind_RegisterDvars();
}
