// Sentients: what the AI needs to know of every fighting being (players and
// actors), their pool of 36, iteration by team, and the threat biases
// between up to 16 named groups. Included through game/game.h.
#pragma once

#include <stdint.h>

#include "core/core.h"
#include "game/g_records.h"

struct GameEntity;
struct PathNode;

enum
{
    SENTIENT_POOL_SIZE = 36,
    THREAT_BIAS_GROUP_COUNT = 16,
    SENTIENT_RECENT_ENTS = 4,
    SENTIENT_SAVE_BLOCK_SIZE = 40,
    SENTIENT_ALL_TEAMS = -1,
    SENTIENT_MELEE_SPOTS = 4,
};

enum SentientTeam
{
    SENTIENT_TEAM_FREE = 0,
    SENTIENT_TEAM_AXIS = 1,
    SENTIENT_TEAM_ALLIES = 2,
    SENTIENT_TEAM_NEUTRAL = 3,
    SENTIENT_TEAM_DEAD = 4,
};

// A threat-bias entry of this value makes one group ignore the other.
const int32_t THREAT_BIAS_IGNORE = INT32_MIN;

struct Sentient
{
    GameEntity *ent;   // the owner (player or actor)
    int team;          // SentientTeam
    int threatbias;
    int threatbiasgroup;   // 0 the unnamed default group
    uint8_t ignoreme;
    uint8_t ignoreall;
    uint8_t repathRequested;
    Vec3 lastPosition;
    float maxvisibledist;
    int enemyAcquiredTime;   // ms; 0 none
    int attackerCount;       // sentients whose enemy this one is
    GameEntity *attacker;
    EntHandle syncedmeleetarget;
    EntHandle enemy;
    EntHandle entityTarget;     // "setentitytarget": an entity the actor may choose as its enemy
    float entityTargetWeight;   // 0..1; 1 makes it the enemy outright
    int recentEnts[SENTIENT_RECENT_ENTS];
    float attackeraccuracy;
    uint8_t ignorerandombulletdamage;
    uint8_t turretinvulnerability;
    PathNode *node;
    PathNode *prevnode;
    PathNode *trackedNode;
    int trackedNodeTime;
    PathNode *nearestNode;
    uint8_t nearestNodeValid;
    uint8_t nearestNodeFallback;
    Vec3 nearestNodePos;
    uint8_t inUse;
    int nextNodeCheckTime;   // ms
    uint8_t inmeleecharge;
    PathNode *friendlyChainNode;   // the node of the friendly chain the sentient is on
    // The dogs' melee spots around this sentient (+x, +y, -x, -y): the entity
    // number of the dog holding each, 0 free.
    int meleeAttackSpots[SENTIENT_MELEE_SPOTS];
};

extern Sentient g_sentients[SENTIENT_POOL_SIZE];
extern uint8_t g_sentientSaveBlock[SENTIENT_SAVE_BLOCK_SIZE];

void Sentient_InitPool();
Sentient *Sentient_Alloc();   // null when the pool is full
void Sentient_Free(Sentient *sentient);
void Sentient_Dissociate(Sentient *sentient);
// Freeing an entity frees its sentient.
void G_EntFreeSentient(GameEntity *ent);
void Sentient_ClearReferencesTo(Sentient *sentient, Sentient *gone);

// Pool-order iteration over the sentients in use whose team bit (1 << team)
// is in the mask; SENTIENT_ALL_TEAMS takes every team.
Sentient *Sentient_FirstSentient(int teamMask);
// Axis and allies face each other; any other team has no enemy team (-1).
int Sentient_EnemyTeam(int team);
Sentient *Sentient_NextSentient(Sentient *sentient, int teamMask);

// The sentient field table (entity field indexes 0x2000 + row): a write
// takes the value from the script stack, a read pushes it.
void Sentient_RegisterFields();
void Sentient_SetField(int row, Sentient *sentient);
void Sentient_GetField(int row, Sentient *sentient);
// The table itself, which the actor console tells from the other tables.
const void *Sentient_GetFieldTable();

void Sentient_SetEnemy(Sentient *sentient, GameEntity *enemy, bool notify);
bool Sentient_ShouldRepath(Sentient *sentient, bool force);

// Threat-bias groups: group 0 is the unnamed default group.
int Actor_FindThreatBiasGroup(ScrStringId name);   // -1 when unknown
void Actor_CreateThreatBiasGroup(ScrStringId name);
void Actor_ClearThreatBiasGroups();
// A new level: the names of the last one are gone with its strings.
void Actor_ForgetThreatBiasGroups();
int Actor_GetThreatBiasGroupCount();
ScrStringId Actor_GetThreatBiasGroupName(int group);   // 0 for group 0 and unknown groups
int32_t Actor_GetThreatBias(int groupFor, int groupAgainst);
void Actor_SetThreatBias(int groupFor, int groupAgainst, int32_t threat);

// Path nodes of sentients (g_sentient_nodes.cpp).
// The nearest path node to the owner, cached until the owner moves on
// ("zombiemode": a player's cache lasts 50 units); null when none is near.
PathNode *Sentient_NearestNode(Sentient *sentient);
// The same search with the caller's type mask and radius, and no cache: the
// best node, else the nearest candidate, else null.
PathNode *Sentient_NearestNodeFiltered(Sentient *sentient, int typeMask, float radius);
// Once a level time: the node the owner stands at, searched from the last one.
void Sentient_UpdateTrackedNode(Sentient *sentient);
void Sentient_ClaimNode(PathNode *node, Sentient *sentient);
// Every 4950 ms: keeps the sentient's team off the nodes that face the
// sentient's claimed node from behind it (Path_MarkNodeInvalid).
void Sentient_UpdateNodeBlocking(Sentient *sentient);
void Sentient_GetEyePosition(const Sentient *sentient, Vec3 *out);
void Sentient_GetHeadPosition(const Sentient *sentient, Vec3 *out);
void Sentient_GetVelocity(const Sentient *sentient, Vec3 *out);
