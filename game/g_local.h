// Records that only the game module's own files use: the level record, the
// spawn variables, the trigger-notify queue and timed radius damage.
#pragma once

#include <stdint.h>

#include "game/game.h"

struct AnimCommand;

enum
{
    MAX_SPAWN_VARS = 64,
    MAX_SPAWN_VARS_CHARS = 2048,
    LEVEL_ENTITY_HANDLES = 32,
    TRIGGER_NOTIFY_QUEUE_SIZE = 256,
    LEVEL_EXIT_TEXT_SIZE = 64,
    MAX_TIMED_RADIUS_DAMAGE = 512,
    SOUND_RING_FIRST = 64,   // the ring's slots run 64 .. 255
    SOUND_RING_LAST = 255,
};

// The key and value pairs of one block of the map's entity string.
struct SpawnVars
{
    uint8_t spawnVarsValid;               // a block was parsed completely
    int numSpawnVars;                     // 0 .. 64
    char *spawnVars[MAX_SPAWN_VARS][2];   // key, value into spawnVarChars
    int numSpawnVarChars;
    char spawnVarChars[MAX_SPAWN_VARS_CHARS];
};

// A queued "trigger" notify; the use counts tell a reused slot from the
// entity that was meant.
struct TriggerNotify
{
    uint16_t entnum;
    uint16_t otherEntnum;
    int useCount;
    int otherUseCount;
};
static_assert(sizeof(TriggerNotify) == 12, "TriggerNotify layout");

struct TriggerNotifyQueue
{
    int count;
    TriggerNotify records[TRIGGER_NOTIFY_QUEUE_SIZE];
};

struct LevelLocals
{
    GameClient *clients;
    GameEntity *gentities;
    int num_entities;   // one past the highest slot handed out; starts at 4
    GameEntity *firstFreeEnt;
    GameEntity *lastFreeEnt;
    Sentient *sentients;
    Actor *actors;
    Vehicle *vehicles;
    TurretInfo *turrets;
    AnimCommand *animCommands;
    int initializing;   // 1 while the level starts
    int maxclients;
    int frameNum;
    int time;   // ms
    int previousTime;
    int corpseCount;   // "ai_corpseCount" when the level started
    SpawnVars spawnVars;
    EntHandle entityHandles[LEVEL_ENTITY_HANDLES];   // released when the level ends
    // Level exit.
    int exitRequested;
    int victoryScreen;
    int continueFromSave;
    int exitFadeTime;   // ms
    char cinematicOnExit[LEVEL_EXIT_TEXT_SIZE];
    char nextMap[LEVEL_EXIT_TEXT_SIZE];
    int exitTime;           // level time; 0 none
    int continueDeadline;   // real-time clock in ms; 0 none
    int exitLevelState;     // 1 a map restart was asked, 3 exitlevel ran; 0 neither
    int keepPersistent;     // set by the scripts' level change: the clients keep their script objects
    int missionFailed;
    int loadType;           // 1 new level, 2 from a saved game, 0 once spawned
    int triggerNotifyPass;
    int runningEntity;   // -1 outside the entity pass
    int animPassIndex;
    uint8_t animPassActive;
    TriggerNotifyQueue pendingTriggerNotifies;
    TriggerNotifyQueue workingTriggerNotifies;
    int triggerNotifyPassMarks[MAX_GENTITIES];   // the pass an entity last got its notify in
    uint16_t soundRingHead;
    uint16_t soundRingTail;
    float compassNorth[2];   // cosine and sine of the map's north yaw
    Vec3 sunColor;
    Vec3 sunDirection;
    int frameTime;   // ms
    // Clients.
    int clientSpawning;             // set while a client spawn runs its first frame
    float compassMapUpperLeft[2];   // the compass map's upper-left corner
    float compassMapAxes[2][2];     // its two axes, scaled to the map's size
    int logFile;                    // the open game log's file handle; 0 none
    int ignorePlayerRadiusDamage;   // set by script; players take no radius damage from script while not 0
    // Switches of the level script.
    Vec3 mapCenter;               // what entity positions are sent relative to
    int aiLimit;                  // the most actors that spawning allows; 0 no limit
    int grenadeSuicideDisabled;   // a held grenade is thrown down instead of killing the player
};

extern LevelLocals level;
extern GameClient g_clients[MAX_GAME_CLIENTS];

// Damage that an area deals at an interval until its end time.
struct TimedRadiusDamage
{
    Vec3 origin;
    int endTime;   // level time; free once reached
    float radiusSquared;
    int damage;
    int interval;   // ms
    int meansOfDeath;
    int spare;   // -1
};
static_assert(sizeof(TimedRadiusDamage) == 36, "TimedRadiusDamage layout");

extern TimedRadiusDamage g_timedRadiusDamage[MAX_TIMED_RADIUS_DAMAGE];
extern int g_timedRadiusDamageCount;   // one past the highest record that may be live

// The entity pool and handles, and the game dvars.
GameEntity *G_Spawn();
void G_FreeEntity(GameEntity *ent);
// The entity's type by its code name ("ET_GENERAL" ...), as the console and
// script messages name it; "TEMP_ENTITY" for event carriers.
const char *G_EntityTypeCodeName(const GameEntity *ent);
void G_FreeEntities();
void EntHandle_Init();
void G_RegisterDvars();
#include "game/spawn/g_spawn.h"
#include "game/client/g_client.h"
