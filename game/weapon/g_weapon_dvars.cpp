// The weapons and turrets code's dvars, registered from inside the game's
// dvar registration.
#include "game/game.h"

#include <float.h>

#include "game/weapon/g_missile.h"
#include "game/weapon/g_turret.h"

// The rows of s_missileDvars hold addresses of this object's members, so it must live as long as
// the table does. As a global it stays at one address for the whole run.
MissileDvars missileDvars;
TurretDvars turretDvars;

namespace
{
// Set on the tuning rows only; the three debug rows pass 0 and so go without it. A new tuning row
// has to name it explicitly, since nothing adds it later.
const uint16_t kCheat = 0x80;

// The missile dvars: the tuning ones (cheat-protected), then the three debug
// switches.
// clang-format off
const BgDvarDef s_missileDvars[] = {
    {"missileHellfireMaxSlope", DVAR_TYPE_FLOAT, kCheat, {0.5f}, 0, FLT_MAX, nullptr, nullptr, "This limits how steeply the hellfire missile can turn upward when climbing", &missileDvars.missileHellfireMaxSlope},
    {"missileHellfireUpAccel", DVAR_TYPE_FLOAT, kCheat, {1000}, 0.1, FLT_MAX, nullptr, nullptr, "The rate at which the hellfire missile curves upward", &missileDvars.missileHellfireUpAccel},
    {"missileJavClimbHeightDirect", DVAR_TYPE_FLOAT, kCheat, {10000}, 0, FLT_MAX, nullptr, nullptr, "In direct-fire mode, how far above the target the rocket will aim for when climbing.", &missileDvars.missileJavClimbHeightDirect},
    {"missileJavClimbHeightTop", DVAR_TYPE_FLOAT, kCheat, {15000}, 0, FLT_MAX, nullptr, nullptr, "In top-fire mode, how far above the target the rocket will aim for when climbing.", &missileDvars.missileJavClimbHeightTop},
    {"missileJavClimbAngleDirect", DVAR_TYPE_FLOAT, kCheat, {85}, 0, FLT_MAX, nullptr, nullptr, "In direct-fire mode, the minimum angle between the rocket and target until the rocket stops climbing.  Smaller angles make for higher climbs.", &missileDvars.missileJavClimbAngleDirect},
    {"missileJavClimbAngleTop", DVAR_TYPE_FLOAT, kCheat, {50}, 0, FLT_MAX, nullptr, nullptr, "In top-fire mode, the minimum angle between the rocket and target until the rocket stops climbing.  Smaller angles make for higher climbs.", &missileDvars.missileJavClimbAngleTop},
    {"missileJavClimbCeilingDirect", DVAR_TYPE_FLOAT, kCheat, {0}, 0, FLT_MAX, nullptr, nullptr, "In direct-fire mode, how high the missile needs to reach before it descends.", &missileDvars.missileJavClimbCeilingDirect},
    {"missileJavClimbCeilingTop", DVAR_TYPE_FLOAT, kCheat, {3000}, 0, FLT_MAX, nullptr, nullptr, "In top-fire mode, how high the missile needs to reach before it descends.", &missileDvars.missileJavClimbCeilingTop},
    {"missileJavTurnRateDirect", DVAR_TYPE_FLOAT, kCheat, {60}, 0, FLT_MAX, nullptr, nullptr, "In direct-fire mode, how sharp the rocket can turn, in angles/sec.", &missileDvars.missileJavTurnRateDirect},
    {"missileJavTurnRateTop", DVAR_TYPE_FLOAT, kCheat, {100}, 0, FLT_MAX, nullptr, nullptr, "In top-fire mode, how sharp the rocket can turn, in angles/sec.", &missileDvars.missileJavTurnRateTop},
    {"missileJavAccelClimb", DVAR_TYPE_FLOAT, kCheat, {300}, 0, FLT_MAX, nullptr, nullptr, "Rocket acceleration when climbing.", &missileDvars.missileJavAccelClimb},
    {"missileJavAccelDescend", DVAR_TYPE_FLOAT, kCheat, {3000}, 0, FLT_MAX, nullptr, nullptr, "Rocket acceleration when descending towards target.", &missileDvars.missileJavAccelDescend},
    {"missileJavSpeedLimitClimb", DVAR_TYPE_FLOAT, kCheat, {1000}, 0, FLT_MAX, nullptr, nullptr, "Rocket's speed limit when climbing.", &missileDvars.missileJavSpeedLimitClimb},
    {"missileJavSpeedLimitDescend", DVAR_TYPE_FLOAT, kCheat, {6000}, 0, FLT_MAX, nullptr, nullptr, "Rocket's speed limit when descending towards target.", &missileDvars.missileJavSpeedLimitDescend},
    {"missileJavTurnDecel", DVAR_TYPE_FLOAT, kCheat, {0.05f}, 0, 1, nullptr, nullptr, "", &missileDvars.missileJavTurnDecel},
    {"missileJavClimbToOwner", DVAR_TYPE_FLOAT, kCheat, {700}, 0, FLT_MAX, nullptr, nullptr, "", &missileDvars.missileJavClimbToOwner},
    {"missileWaterMaxDepth", DVAR_TYPE_FLOAT, kCheat, {60}, 0, FLT_MAX, nullptr, nullptr, "If a missile explodes deeper under water than this, they explosion effect/sound will not play.", &missileDvars.missileWaterMaxDepth},
    {"missileMolotovBlobNum", DVAR_TYPE_INT, kCheat, {5}, 1, 10, nullptr, nullptr, "The number of fire blobs a molotov should spawn on impact, these count against the server entities.", &missileDvars.missileMolotovBlobNum},
    {"missileMolotovBlobTime", DVAR_TYPE_FLOAT, kCheat, {2}, 0.1, 10, nullptr, nullptr, "The life time of a molotov fire blob in seconds.", &missileDvars.missileMolotovBlobTime},
    {"missileDebugDraw", DVAR_TYPE_BOOL, 0, {0}, 0, 0, nullptr, nullptr, "Draw guided missile trajectories.", &missileDvars.missileDebugDraw},
    {"missileDebugText", DVAR_TYPE_BOOL, 0, {0}, 0, 0, nullptr, nullptr, "Print debug missile info to console.", &missileDvars.missileDebugText},
    {"missileDebugAttractors", DVAR_TYPE_BOOL, 0, {0}, 0, 0, nullptr, nullptr, "Draw the attractors and repulsors.  Attractors are green, and repulsors are yellow.", &missileDvars.missileDebugAttractors},
};
// clang-format on
const int kMissileDebugDvars = 3;
// Splits the one table by position: 22 rows less 3 give 19, so rows 0 to 18 are tuning and 19 to
// 21 debug. The debug rows must therefore stay last. A tuning row added after them would be
// registered with the debug group and push the first debug row into the tuning group.
const int kMissileTuningDvars = (int)(sizeof(s_missileDvars) / sizeof(s_missileDvars[0])) - kMissileDebugDvars;
// Stops the build when a row is added or lost, a reminder to look at the split above. It checks
// the total only, so rows swapped between the two groups go unnoticed.
static_assert(sizeof(s_missileDvars) / sizeof(s_missileDvars[0]) == 22, "the missile dvars");

}   // namespace

// Registers the leading 19 rows in table order. The debug switches are left out, so both this and
// G_RegisterMissileDebugDvars have to run before every member the table points to has been handed
// over for registration.
void G_RegisterMissileDvars()
{
    BG_RegisterDvarDefs(s_missileDvars, kMissileTuningDvars);
}

// Registers the tail of the same table. It does not depend on the tuning rows having been
// registered first, since the two ranges share no row.
void G_RegisterMissileDebugDvars()
{
    // The pointer starts at row 19 and the count of 3 ends exactly at the table's end, so
    // kMissileDebugDvars must never exceed the number of debug rows actually at the tail.
    BG_RegisterDvarDefs(s_missileDvars + kMissileTuningDvars, kMissileDebugDvars);
}

// First of two entry points for the game's dvar registration. It covers the tuning group only,
// which leaves the caller free to register other dvars before the second.
void G_RegisterWeaponDvars()
{
    G_RegisterMissileDvars();
}

// Second entry point, which adds the debug group. Calling it without G_RegisterWeaponDvars would
// leave the 19 tuning rows unregistered.
void G_RegisterFurtherWeaponDvars()
{
    G_RegisterMissileDebugDvars();
}
