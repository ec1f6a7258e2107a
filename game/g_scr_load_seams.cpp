// Stand-in: the entity-string reader, turret weapons, damage names and sentients, until their own code lands.
#include "game/g_scr_load_local.h"

#include <string.h>

#include "core/core.h"

const char *G_GetEntityStringStart();   // game_services.cpp: where the server's entity string begins

namespace
{
const char *g_entityParsePoint;

const char *const kMeansOfDeathNames[MEANS_OF_DEATH_COUNT] = {
    "MOD_UNKNOWN",      "MOD_PISTOL_BULLET", "MOD_RIFLE_BULLET", "MOD_GRENADE", "MOD_GRENADE_SPLASH",
    "MOD_PROJECTILE",   "MOD_PROJECTILE_SPLASH", "MOD_MELEE",     "MOD_BAYONET", "MOD_HEAD_SHOT",
    "MOD_CRUSH",        "MOD_TELEFRAG",      "MOD_FALLING",      "MOD_SUICIDE", "MOD_TRIGGER_HURT",
    "MOD_EXPLOSIVE",    "MOD_IMPACT",        "MOD_BURNED",       "MOD_HIT_BY_OBJECT", "MOD_DROWN",
};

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
int g_standinWeaponCount = 1;

bool G_AddSpawnVarToken(SpawnVars *vars, const char *token, char **out)
{
    const int length = (int)strlen(token) + 1;
    if (vars->numSpawnVarChars + length > MAX_SPAWN_VARS_CHARS)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "G_AddSpawnVarToken: MAX_SPAWN_VARS");
    *out = vars->spawnVarChars + vars->numSpawnVarChars;
    memcpy(*out, token, (size_t)length);
    vars->numSpawnVarChars += length;
    return true;
}
}   // namespace

void G_ResetEntityParsePoint()
{
    g_entityParsePoint = G_GetEntityStringStart();
}

bool G_ParseSpawnVars(SpawnVars *vars)
{
    vars->spawnVarsValid = 0;
    vars->numSpawnVars = 0;
    vars->numSpawnVarChars = 0;
    if (!g_entityParsePoint)
        return false;
    Com_BeginParseSession("G_ParseSpawnVars");
    char token[1024];
    I_strncpyz(token, Com_Parse(&g_entityParsePoint), sizeof(token));
    if (!g_entityParsePoint)
    {
        Com_EndParseSession();
        return false;
    }
    if (token[0] != '{')
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "G_ParseSpawnVars: found %s when expecting {", token);
    for (;;)
    {
        char key[1024];
        I_strncpyz(key, Com_Parse(&g_entityParsePoint), sizeof(key));
        if (!g_entityParsePoint)
            Com_Error(ERR_DROP, ERR_LITERAL_MARKER "G_ParseSpawnVars: EOF without closing brace");
        if (key[0] == '}')
            break;
        I_strncpyz(token, Com_Parse(&g_entityParsePoint), sizeof(token));
        if (!g_entityParsePoint)
            Com_Error(ERR_DROP, ERR_LITERAL_MARKER "G_ParseSpawnVars: EOF without closing brace");
        if (token[0] == '}')
            Com_Error(ERR_DROP, ERR_LITERAL_MARKER "G_ParseSpawnVars: closing brace without data");
        if (vars->numSpawnVars == MAX_SPAWN_VARS)
            Com_Error(ERR_DROP, ERR_LITERAL_MARKER "G_ParseSpawnVars: MAX_SPAWN_VARS");
        G_AddSpawnVarToken(vars, key, &vars->spawnVars[vars->numSpawnVars][0]);
        G_AddSpawnVarToken(vars, token, &vars->spawnVars[vars->numSpawnVars][1]);
        ++vars->numSpawnVars;
    }
    Com_EndParseSession();
    vars->spawnVarsValid = 1;
    return true;
}

bool G_SpawnString(const SpawnVars *vars, const char *key, const char *defaultString, const char **out)
{
    for (int i = 0; i < vars->numSpawnVars; ++i)
    {
        if (!I_stricmp(key, vars->spawnVars[i][0]))
        {
            *out = vars->spawnVars[i][1];
            return true;
        }
    }
    *out = defaultString;
    return false;
}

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
    g_standinWeaponCount = 1;
}

const char *G_GetMeansOfDeathName(int meansOfDeath)
{
    return meansOfDeath >= 0 && meansOfDeath < MEANS_OF_DEATH_COUNT ? kMeansOfDeathNames[meansOfDeath] : "badMOD";
}

const char *G_GetHitLocationName(int hitLoc)
{
    return hitLoc >= 0 && hitLoc < HIT_LOCATION_COUNT ? kHitLocationNames[hitLoc] : kHitLocationNames[0];
}

void Sentient_InvalidateNearestNode(Sentient *) {}
