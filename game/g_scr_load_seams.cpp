// Stand-in: turret weapons, damage names and sentients, until their own code lands.
#include "game/g_scr_load_local.h"

#include <string.h>

#include "core/core.h"

namespace
{
// Answers questions about turret weapons from a small table and turns damage numbers into names.
// G_AddStandinWeapon fills the table, G_GetTurretWeaponIndex finds a weapon by name and registers
// it while the level initializes, and the other weapon queries take the index it returns. Weapon
// index 0 stands for no weapon throughout.
const char *const kMeansOfDeathNames[MEANS_OF_DEATH_COUNT] = {
    "MOD_UNKNOWN",      "MOD_PISTOL_BULLET", "MOD_RIFLE_BULLET", "MOD_GRENADE", "MOD_GRENADE_SPLASH",
    "MOD_PROJECTILE",   "MOD_PROJECTILE_SPLASH", "MOD_MELEE",     "MOD_BAYONET", "MOD_HEAD_SHOT",
    "MOD_CRUSH",        "MOD_TELEFRAG",      "MOD_FALLING",      "MOD_SUICIDE", "MOD_TRIGGER_HURT",
    "MOD_EXPLOSIVE",    "MOD_IMPACT",        "MOD_BURNED",       "MOD_HIT_BY_OBJECT", "MOD_DROWN",
};

// The position in the list is the hit location's number, so the order must not change.
const char *const kHitLocationNames[HIT_LOCATION_COUNT] = {
    "none",           "helmet",          "head",           "neck",           "torso_upper",
    "torso_lower",    "right_arm_upper", "left_arm_upper", "right_arm_lower", "left_arm_lower",
    "right_hand",     "left_hand",       "right_leg_upper", "left_leg_upper", "right_leg_lower",
    "left_leg_lower", "right_foot",      "left_foot",      "gun",
};

enum
{
    STANDIN_WEAPON_COUNT = 128,
    STANDIN_WEAPON_NAME_SIZE = 64,
};

struct StandinWeapon
{
    char name[STANDIN_WEAPON_NAME_SIZE];
    char animScript[STANDIN_WEAPON_NAME_SIZE];
    bool turret;
    bool registered;
};

// Index 0 is "none"; the files the stand-in knows fill 1 onwards.
StandinWeapon g_standinWeapons[STANDIN_WEAPON_COUNT];
// The next free index, which is also one past the last weapon. It starts at 1 to keep 0 free.
int g_standinWeaponCount = 1;
}   // namespace

// Finds the first weapon of that name, ignoring case. A lookup during initialization registers it;
// one first asked for later gives 0, as an unknown name does. The turret flag is not checked here.
int G_GetTurretWeaponIndex(const char *name)
{
    for (int i = 1; i < g_standinWeaponCount; ++i)
    {
        StandinWeapon &weapon = g_standinWeapons[i];
        if (I_stricmp(weapon.name, name))
            continue;
        if (!weapon.registered && level.initializing)
            weapon.registered = true;
        return weapon.registered ? i : 0;
    }
    return 0;
}

bool G_IsTurretWeapon(int weapon)
{
    return weapon > 0 && weapon < g_standinWeaponCount && g_standinWeapons[weapon].turret;
}

const char *G_GetWeaponAnimScript(int weapon)
{
    return weapon > 0 && weapon < g_standinWeaponCount ? g_standinWeapons[weapon].animScript : "";
}

void G_AddStandinWeapon(const char *name, bool turret, const char *animScript)
{
    // A full table, 127 weapons after the reserved entry, ignores further ones.
    if (g_standinWeaponCount == STANDIN_WEAPON_COUNT)
        return;
    StandinWeapon &weapon = g_standinWeapons[g_standinWeaponCount++];
    I_strncpyz(weapon.name, name, sizeof(weapon.name));
    I_strncpyz(weapon.animScript, animScript, sizeof(weapon.animScript));
    weapon.turret = turret;
    // Known but not yet usable: a lookup during initialization has to register it.
    weapon.registered = false;
}

void G_ClearStandinWeapons()
{
    memset(g_standinWeapons, 0, sizeof(g_standinWeapons));
    g_standinWeaponCount = 1;
}

const char *G_GetMeansOfDeathName(int meansOfDeath)
{
    // Numbers outside the table get a fixed name instead of reading past its ends.
    return meansOfDeath >= 0 && meansOfDeath < MEANS_OF_DEATH_COUNT ? kMeansOfDeathNames[meansOfDeath] : "badMOD";
}

const char *G_GetHitLocationName(int hitLoc)
{
    // Out-of-range locations share the name of location 0, "none".
    return hitLoc >= 0 && hitLoc < HIT_LOCATION_COUNT ? kHitLocationNames[hitLoc] : kHitLocationNames[0];
}
