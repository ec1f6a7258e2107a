// Means of death and hit locations: their script names, the hit-location
// damage table "info/ai_lochit_dmgtable" that weighs hits on actors, and the
// script names of sentient teams.
#include <math.h>
#include <string.h>

#include "core/core.h"
#include "game/weapon/g_combat.h"
#include "game/g_init_seams.h"
#include "game/scr/g_scr_load_local.h"

// Ties three index spaces together: a means of death, a hit location or a team is a plain number,
// and its position in a name array is its script name. The hit-location names serve twice,
// interned as script ids and used as the keys of the damage file. At level start the ids are
// filled first, then the multipliers, which are parsed into a scratch table and copied over the
// global one only once the whole file is accepted.
static_assert((int)MOD_COUNT == (int)MEANS_OF_DEATH_COUNT, "one name per means of death");
static_assert((int)HITLOC_COUNT == (int)HIT_LOCATION_COUNT, "one name per hit location");

// Position is the enum value, so index 9 must stay "MOD_HEAD_SHOT". The assertion above checks the
// count only; two swapped names would still compile.
const char *const g_meansOfDeathNames[MOD_COUNT] = {
    "MOD_UNKNOWN",      "MOD_PISTOL_BULLET", "MOD_RIFLE_BULLET", "MOD_GRENADE",       "MOD_GRENADE_SPLASH",
    "MOD_PROJECTILE",   "MOD_PROJECTILE_SPLASH", "MOD_MELEE",    "MOD_BAYONET",       "MOD_HEAD_SHOT",
    "MOD_CRUSH",        "MOD_TELEFRAG",      "MOD_FALLING",      "MOD_SUICIDE",       "MOD_TRIGGER_HURT",
    "MOD_EXPLOSIVE",    "MOD_IMPACT",        "MOD_BURNED",       "MOD_HIT_BY_OBJECT", "MOD_DROWN",
};

// Renaming an entry also changes the key that the damage file must use for it.
const char *const g_hitLocNames[HITLOC_COUNT] = {
    "none",           "helmet",          "head",            "neck",           "torso_upper",
    "torso_lower",    "right_arm_upper", "left_arm_upper",  "right_arm_lower", "left_arm_lower",
    "right_hand",     "left_hand",       "right_leg_upper", "left_leg_upper", "right_leg_lower",
    "left_leg_lower", "right_foot",      "left_foot",       "gun",
};

ScrStringId g_hitLocNameIds[HITLOC_COUNT];
float g_hitLocDamageTable[HITLOC_COUNT];

namespace
{
const int kInst = 0;
const char *const kTeamNames[] = {"free", "axis", "allies", "neutral", "dead"};

void DefaultTable(float *table)
{
    for (int loc = 0; loc < HITLOC_COUNT; ++loc)
        table[loc] = 1.0f;
    // A hit on the gun counts for nothing unless the file gives "gun" a value.
    table[HITLOC_GUN] = 0.0f;
}
}   // namespace

const char *G_GetMeansOfDeathName(int meansOfDeath)
{
    // 20 or -1 yields "badMOD", which stays distinct from the valid 0, "MOD_UNKNOWN".
    return meansOfDeath >= 0 && meansOfDeath < MOD_COUNT ? g_meansOfDeathNames[meansOfDeath] : "badMOD";
}

const char *G_GetHitLocationName(int hitLoc)
{
    // Out of range falls back to "none", so 19 reads the same as 0.
    return hitLoc >= 0 && hitLoc < HITLOC_COUNT ? g_hitLocNames[hitLoc] : g_hitLocNames[0];
}

// Writes straight into table, so after false it may be partly changed; callers pass a scratch copy
// already holding the defaults.
bool G_ParseHitLocDamageTable(const char *info, float *table)
{
    FieldDef fields[HITLOC_COUNT];
    for (int loc = 0; loc < HITLOC_COUNT; ++loc)
    {
        fields[loc].name = g_hitLocNames[loc];
        // Byte offset into the float array: "neck", index 3, lands at 12.
        fields[loc].offset = (int32_t)(loc * sizeof(float));
        fields[loc].type = FIELD_TYPE_FLOAT;
    }
    if (!Info_ParseFieldTable(table, fields, HITLOC_COUNT, info, FIELD_TYPE_CUSTOM, nullptr, nullptr))
        return false;
    // A multiplier that is not a number would make the damage it scales undefined.
    for (int loc = 0; loc < HITLOC_COUNT; ++loc)
    {
        if (!isfinite(table[loc]))
            return false;
    }
    return true;
}

void G_LoadDamageTables()
{
    for (int loc = 0; loc < HITLOC_COUNT; ++loc)
        g_hitLocNameIds[loc] = Scr_InternConstString(g_hitLocNames[loc], kInst);
    G_LoadHitLocDamageTable();
}

void G_LoadHitLocDamageTable()
{
    DefaultTable(g_hitLocDamageTable);
    char buffer[MAX_DEFFILE_BODY_BUFFER];
    const char *info = Com_LoadDefFile(DEFFILE_LOCDMG_TABLE, nullptr, 0, buffer);
    // Filled aside, so that a file refused half way leaves the defaults.
    float loaded[HITLOC_COUNT];
    DefaultTable(loaded);
    if (!G_ParseHitLocDamageTable(info, loaded))
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Error parsing hitloc damage table %s\n", com_defFileTypes[DEFFILE_LOCDMG_TABLE].pathFormat);
    memcpy(g_hitLocDamageTable, loaded, sizeof(g_hitLocDamageTable));
}

int G_MeansOfDeathFromName(unsigned argIndex)
{
    const ScrStringId name = Scr_GetConstString(kInst, argIndex);
    const char *text = Scr_StringFromId(name, kInst);
    for (int mod = 0; mod < MOD_COUNT; ++mod)
    {
        // The match is exact and case-sensitive: "MOD_RIFLE_BULLET" gives 2, "mod_rifle_bullet"
        // ends in the error.
        if (!strcmp(text, g_meansOfDeathNames[mod]))
            return mod;
    }
    char message[1024];
    Com_sprintf(message, sizeof(message), "Unknown means of death \"%s\"\n", text);
    Scr_ParamError(argIndex, kInst, message);
    return 0;
}

void AddScrTeamName(int team)
{
    // The bound follows the array: 0 to 4 push a name, 5 or -1 push undefined, so one value is
    // pushed either way.
    if (team >= 0 && team < (int)(sizeof(kTeamNames) / sizeof(kTeamNames[0])))
    {
        Scr_AddString(kInst, kTeamNames[team]);
        return;
    }
    Com_Printf(CON_CHANNEL_SERVER, "AddScrTeamName(): Unhandled team name %i.\n", team);
    Scr_AddUndefined(kInst);
}
