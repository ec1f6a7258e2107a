// Stand-in: turret weapons and sentients, until their own code lands.
#include "game/scr/g_scr_load_local.h"

#include <string.h>

#include "core/core.h"

namespace
{
// Keeps a fixed table of weapon records that are looked up by name or by index. G_AddStandinWeapon
// appends records, and the count starts at 1 so that index 0 can mean no weapon. A name lookup
// registers its record while level.initializing is set.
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
int g_standinWeaponCount = 1;
}   // namespace

int G_GetTurretWeaponIndex(const char *name)
{
    for (int i = 1; i < g_standinWeaponCount; ++i)
    {
        StandinWeapon &weapon = g_standinWeapons[i];
        if (I_stricmp(weapon.name, name))
            continue;
        // After level start nothing new is registered, so a known weapon first asked for then
        // gives 0, the same answer as an unknown name.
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
    if (g_standinWeaponCount == STANDIN_WEAPON_COUNT)
        return;
    StandinWeapon &weapon = g_standinWeapons[g_standinWeaponCount++];
    I_strncpyz(weapon.name, name, sizeof(weapon.name));
    I_strncpyz(weapon.animScript, animScript, sizeof(weapon.animScript));
    weapon.turret = turret;
    weapon.registered = false;
}

void G_ClearStandinWeapons()
{
    memset(g_standinWeapons, 0, sizeof(g_standinWeapons));
    // Back to 1 rather than 0, or the next record added would take the index that means no weapon.
    g_standinWeaponCount = 1;
}
