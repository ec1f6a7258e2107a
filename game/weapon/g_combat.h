// Damage: the one road of every kind of harm, the means of death and hit
// locations with their script names, the hit-location damage table, the death
// of a player and radius damage.
#pragma once

#include "game/g_local.h"
#include "game/weapon/g_means_of_death.h"

enum HitLocation
{
    HITLOC_NONE = 0,
    HITLOC_HELMET = 1,
    HITLOC_HEAD = 2,
    HITLOC_NECK = 3,
    HITLOC_GUN = 18,
    HITLOC_COUNT = 19,
};

// A hit-location priority table covers every class byte a model file may
// give a bone: a class past the hit locations has priority 0, never hit, so
// a damaged model neither reads past the table nor hands the damage code a
// location it has no multiplier for.
enum
{
    HITLOC_PRIORITY_TABLE_SIZE = 256,
};

// dflags
enum
{
    DAMAGE_RADIUS = 0x1,
    DAMAGE_NO_KNOCKBACK = 0x4,
};

// Collectible bits of the first client's player state.
enum
{
    COLLECTIBLE_MORPHINE = 0x1,
    COLLECTIBLE_VAMPIRE = 0x2,
    COLLECTIBLE_SHOOT_DOWNED = 0x40,
    COLLECTIBLE_FLAK_JACKET = 0x100,
    COLLECTIBLE_HEADSHOTS_ONLY = 0x400,
    COLLECTIBLE_HARD_HEADED = 0x800,
};

// Hit locations -----------------------------------------------------------

extern const char *const g_hitLocNames[HITLOC_COUNT];
extern const char *const g_meansOfDeathNames[MOD_COUNT];
extern ScrStringId g_hitLocNameIds[HITLOC_COUNT];   // interned by the table load, kept for the level
extern float g_hitLocDamageTable[HITLOC_COUNT];

// The level start: interns the hit-location names for the level, then loads
// the table.
void G_LoadDamageTables();
// The table "info/ai_lochit_dmgtable": every multiplier 1 but "gun" 0, then
// the file's values. A file that does not parse is a drop error.
void G_LoadHitLocDamageTable();
// Applies one body (the text behind the header word) to table; false when it
// does not parse or holds a multiplier that is not a finite number.
bool G_ParseHitLocDamageTable(const char *info, float *table);
// The means of death named by script argument argIndex; a script argument
// error for an unknown name.
int G_MeansOfDeathFromName(unsigned argIndex);
// Pushes the script name of a sentient team; undefined and a warning for
// any other value.
void AddScrTeamName(int team);

// Damage ------------------------------------------------------------------

int G_GetEntityWeapon(const GameEntity *ent);
bool G_DamageAllowed(GameEntity *targ, GameEntity *attacker);
// Pushes a player back; outDir gets the normalised direction (zero without
// dir).
void G_Knockback(const float *dir, float *outDir, GameEntity *targ, GameEntity *attacker, int damage, int dflags,
                 int meansOfDeath);
void G_NotifyDamage(ScrStringId notify, GameEntity *targ, GameEntity *attacker, const float *dir, const float *point,
                    int damage, int meansOfDeath, int partIndex, ScrStringId partName);
void G_CheckDeathInvulnerability(int healthBefore, int meansOfDeath, GameEntity *self);

float G_EntityDistanceSquared(const GameEntity *ent, const float *point);
float G_EntityDistance(const GameEntity *ent, const float *point);
int G_CanRadiusDamage(GameEntity *inflictor, GameEntity *target, const float *targetOrigin, const float *point,
                      float radius, float coneCos, const float *coneDir, float heightOffset, int useMidpoint,
                      int contentsMask);
// 1 when it hurt a living player other than the attacker, both players.
int G_RadiusDamage(const float *origin, GameEntity *inflictor, GameEntity *attacker, float fullDamage,
                   float edgeDamage, float radius, float coneCos, const float *coneDir, GameEntity *ignore,
                   int meansOfDeath, int weapon);

// Sends "flashbang" (strength, facing, attacker, team name) to every entity
// that takes damage and sees the point within the outer radius: full strength
// within the inner radius, fading to 0 at the outer one.
void G_RadiusDamageAwareness(const float *point, float outerRadius, float innerRadius, GameEntity *attacker, int team);

// Per-client tallies of the level: deaths of the player, kills by the player.
struct CombatTally
{
    int deaths;
    int kills;
};
extern CombatTally g_combatTallies[MAX_GAME_CLIENTS];

void G_Damage(GameEntity *targ, GameEntity *inflictor, GameEntity *attacker, const float *dir, const float *point,
              int damage, int dflags, int meansOfDeath, int weapon, int hitLoc, int partIndex, ScrStringId partName);
// Whether a killing hit of that means puts the player into last stand: only
// bullets, grenades, projectiles, melee, explosives and fire, and only while
// at least two active players (the hit one among them) are not in last stand.
bool G_LastStandAllowed(int meansOfDeath);
void G_PlayerDie(GameEntity *self, GameEntity *inflictor, GameEntity *attacker, int damage, int meansOfDeath,
                 int weapon, const float *dir, int hitLoc);
