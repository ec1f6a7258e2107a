// Server game (entities, clients, rules, script library, weapons, turrets,
// destructibles and saved games): what the core services, the asset database
// and the script machine use of it.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "collision/collision.h"
#include "core/core.h"
#include "database/database.h"
#include "game/g_mapcons.h"
#include "game/g_phys_entity.h"
#include "gameshared/gameshared.h"
#include "physics/physics.h"

struct MemoryFile;
struct DObj;
struct XAnimTree;

// Entity reference that script methods receive.
struct scr_entref_t
{
    uint16_t entnum;
    uint16_t classnum;
    uint16_t client;
};

typedef void (*BuiltinFunction)();
typedef void (*BuiltinMethod)(scr_entref_t entref);

enum
{
    MAX_GENTITIES = 1024,
    ENTITYNUM_WORLD = 1022,
    ENTITYNUM_NONE = 1023,
    SCRIPT_CURVE_COUNT = 32,
};

// Level record: the core releases the script string kept in it at quit.
struct LevelRecord;
void G_ReleaseLevelString();
// A physics object moving faster than 88 units/s that reaches the entity's
// box deals it 500 damage (means of death "MOD_HIT_BY_OBJECT").
void G_CheckHitByObject(GameEntity *ent);

bool G_ConsoleCommand();
void Com_ServerDObjFree(int entnum);

// Entity-token position of the spawn code: current and previous.
void G_SetEntityTokenPosition(const char *start);

struct SaveGame;
// restart: the same level again (registration state kept); keepScripts keeps
// the compiled scripts of the previous start; loadingSave reads the saved game
// named by saveName, opened into *saveGameOut (null without one).
void G_InitGame(int randomSeed, bool restart, const char *saveName, bool keepScripts, bool loadingSave,
                SaveGame **saveGameOut);
void G_RunFrame(int levelTime);
void G_InitScriptLevel();
void G_ShutdownGame(bool freeScripts);
// The level is in place (saveGame: the saved game being loaded, or null).
void G_LevelSpawned(SaveGame *saveGame);
// True while the level being started comes from a saved game.
bool G_IsLoadingSavedGame();
// Moves to the next map, or disconnects without one ("nextlevel").
void G_RestartMap();
// What the server's restarts and pending loads read of the level: the
// persistent-data flag (the clients keep their script objects through the
// level change) and whether a level change is on its way.
bool G_GetPersistentDataFlag();
void G_ClearPersistentDataFlag();
bool G_IsLevelChanging();
// The server shut down: no level change of the level it ran is on its way.
void G_ClearLevelChanging();
// After a quick restart: "CodeCallback_SaveRestored" on the world entity when
// the restart came from a saved game, and the actors' corpses go.
void G_SaveRestored();
// After each client packet the server takes: "CodeCallback_LevelNotify" with
// "snapacknowledged", so level scripts can wait for a client to have caught up.
void G_NotifySnapshotAcknowledged();
void G_FreeActorCorpses();
// "g_connectpaths" 2 or reflection probes: no level scripts run.
bool G_IsToolMode();
// A level without a map or a server, for running level scripts on the game's
// builtins alone (the script runner): the game's dvars, an empty level at
// time 0, the entity pool and the script fields. Call it while the level's
// scripts load (before Scr_EndLoadScripts); each frame then advances the
// level time before the script frame runs.
void G_BeginScriptOnlyLevel();
void G_AdvanceScriptOnlyLevel(int msec);
// The level's time in ms.
int G_LevelTime();
// The length of the game frame now running (level time less the previous frame's), not below 0.
int G_LevelFrameMsec();
// Whether new assets may still register with the level (while it starts),
// the game's registration of a newly loaded weapon, and the rebuild of an
// entity's display object: what the actor code uses of the level.
bool G_LevelRegistrationAllowed();
void G_RegisterWeaponAssets(int weapon);
struct GameEntity;
void G_DObjUpdate(GameEntity *ent);
// Ends the entity's link to the entity it rides (a vehicle's driver).
void G_EntUnlink(GameEntity *ent);
// Takes the player out of the vehicle he uses (the driver of a vehicle destroyed).
void G_PlayerLeaveVehicle(GameEntity *player);
// Runs an entity's animation tree for this frame at once, with the script
// threads its notetracks wake, until no notetrack fires.
void G_UpdateEntityAnimUntilIdle(GameEntity *ent);
// The server's player animation script record itself.
PlayerAnimScriptData *G_GetServerAnimScriptData();
// The shared game random generator: seeded when a level starts and kept in
// saved games; seed = seed * 214013 + 2531011, a draw is bits 17..31.
void G_SetRandomSeed(uint32_t seed);
uint32_t G_GetRandomSeed();
int G_RandomDraw();   // 0 .. 32767
// Damage that an area deals at an interval until it has lasted its duration.
void G_AddTimedRadiusDamage(const Vec3 &origin, float radius, int damage, float intervalSeconds, float durationSeconds,
                            int meansOfDeath);

// Clients, called by the server. ClientConnect returns null when the client
// is admitted, else the reason key it is refused with; persObject becomes the
// client's "pers" script object. ClientThink runs for each new user command.
struct PlayerState;
struct VoicePacket;
struct GameEntity;
const char *ClientConnect(int clientNum, unsigned persObject);
void ClientBegin(int clientNum);
void ClientUserinfoChanged(int clientNum);
void ClientDisconnect(int clientNum);
void ClientThink(int clientNum);
// Spawns the client's player at origin facing angles (g_client_spawn.cpp).
void ClientSpawn(GameEntity *ent, const float *origin, const float *angles);
// A text command of the client, read through the server's argument words.
void ClientCommand(int clientNum);
void G_SetClientCommandTime(int clientNum, int serverTime);
// 1 with the state copied for a snapshot; 0 (out zeroed) when it has none.
int G_GetClientPlayerState(int clientNum, PlayerState *out);
// The client's score; 0 outside the game's clients.
int G_GetClientScore(int clientNum);
void G_SendVoiceToClients(GameEntity *speaker, const VoicePacket *packet);

// Server builtin tables.
BuiltinFunction Scr_GetThreatBiasFunction(const char **name);
BuiltinFunction Scr_GetFunction(const char **name, int *developer);
BuiltinMethod Scr_GetMethod(const char **name, int *developer);
// The lookups the level scripts compile against: the threat-bias functions
// first, then the game's functions; the game's methods.
BuiltinFunction GScr_LookupFunction(const char **name, int *developerOnly);
BuiltinFunction GScr_LookupMethod(const char **name, int *developerOnly);
int Scr_SetObjectField(unsigned classnum, int entnum, int fieldIndex);
void Scr_GetObjectField(unsigned classnum, int entnum, int fieldIndex);
extern int GScr_FrameSpawnCount;
void GScr_SetDvar();

// Script curves: a pool of 32 paths of up to 100 nodes.
enum
{
    CURVE_MAX_NODES = 100,
    CURVE_DEFAULT_SPEED = 12,
};

struct CurveNode
{
    float pos[3];
    float tangent[3];           // unit-scale; times the segment length when evaluated
    float segmentLength;        // to the next node (or seconds on a timed curve); 0 for the last
    float distance;             // sum of the earlier segments
    bool passed;                // the server position reached it and it was notified
};

struct ScriptCurve
{
    CurveNode nodes[CURVE_MAX_NODES];
    int notifyEntNum;           // ENTITYNUM_NONE for none
    int cameraEntNum;           // ENTITYNUM_NONE for none
    bool notifyLevel;
    float speed;                // units per second
    int nodeCount;
    bool inUse;
    int curveType;              // 0 rounded, 1 smooth, 2 timed, 3 B-spline
    float totalLength;
    bool drawDebug;
    float debugColor[4];
    bool useDebugColor;
    bool stopped;
    float clientPosition;
    float serverPosition;
    int curveIndex;             // the number scripts use
};

extern ScriptCurve g_scriptCurves[SCRIPT_CURVE_COUNT];

void Curve_Init(int index);     // empties the slot and stores its index in it
void Curve_InitAll();

// Script cameras: a record is free while its entity number is ENTITYNUM_NONE.
enum
{
    SCRIPT_CAMERA_COUNT = 16,
};

struct ScriptCamera
{
    int entityNum;
    int lookMode;               // 0 own angles, 1 entity, 2 tag, 3 point, 4 curve, 5 direction
    int positionMode;           // 0 the camera entity, 1 a curve
    int thirdPerson;
    float curvePosition[3];
    float lookPoint[3];
    int positionCurve;
    float lookVector[3];
    int lookCurve;
    int lookEntity;
    int lookTag;
};

extern ScriptCamera g_scriptCameras[SCRIPT_CAMERA_COUNT];

// Destructibles: a server pool and a client pool; a record is free while its
// entity number is ENTITYNUM_NONE.
enum
{
    DESTRUCTIBLE_POOL_SIZE = 512,
    DESTRUCTIBLE_MAX_PIECES = 32,
};

// The definition of that name: the zone asset with "useFastFile" set, else
// the definition file; null for an empty name or a definition that cannot be
// read.
DestructibleDef *DestructibleDef_Register(const char *name);
// Gives back the script strings a definition read from its file holds (its
// piece labels); the file-data table calls it when the hunk drops the
// definition.
void DestructibleDef_ReleaseStrings(DestructibleDef *def);

struct Destructible
{
    int entityNum;
    int16_t pieceHealth[DESTRUCTIBLE_MAX_PIECES];   // -1 for a piece destroyed outright
    int physObj[DESTRUCTIBLE_MAX_PIECES];
    int pieceTimes[DESTRUCTIBLE_MAX_PIECES][3];     // burn start, burn effect, spare
    int burnStartTime;
    uint8_t localClientNum;
    uint8_t boneRow;                                // 1 + row in use, 0 for none
    const DestructibleDef *def;
    int flags;
};
static_assert(sizeof(Destructible) == 596, "Destructible layout");

struct DestructiblePool
{
    Destructible records[DESTRUCTIBLE_POOL_SIZE];
    int inUseCount;
};

extern DestructiblePool g_serverDestructibles;
extern DestructiblePool g_clientDestructibles;

// Server-game records that carry a world-geometry visitor of their own.
enum
{
    G_GEOM_VISITOR_COUNT = 4,
};
extern colgeom_visitor_inlined_t<200> g_geomVisitors[G_GEOM_VISITOR_COUNT];

void Destructible_Frame(int msec);
// The destructibles' part of a client's game state.
struct Msg;
void Destructible_WriteGameState(Msg *msg);

// Saved games.
void SaveGame_ForgetPending();      // a written, uncommitted pending save is dropped
// The game state's part of a save: G_WriteGame writes segments 0 (into the
// open segment) to 5 and ends the last. A load reads segment 1 at the level
// start (weapon list, items, config strings, in that order), then the final
// step G_LoadGame reads the memory file the file layer named with
// G_SetSavedGameSource (version 296, or 295 for the older client layout):
// segments 2, 4, 3 and 5. Every refusal is a drop error.
void G_WriteGame(MemoryFile *memFile);
void G_SetSavedGameSource(MemoryFile *memFile, int version);   // null: no load pending
bool G_CheckWeaponList(MemoryFile *memFile);   // false after "Weapon index mismatch for '%s'"
void G_LoadItemList(MemoryFile *memFile);
void G_LoadConfigStrings(MemoryFile *memFile, int version);   // then the model map is built
void G_BuildModelMap();
void G_LoadGameState(MemoryFile *memFile);
bool G_LoadGame(int checksum);   // false when no save was named
// Reads byteCount bytes of an open save file into the buffer, or steps over
// them without one; the count read, or -1 when the file ends first (what a
// short file lacks then reads as zero bytes).
int SaveGame_ReadOrSkip(void *buffer, int fileHandle, int byteCount);
// What the server's save queue asks of the saved-game code: one queued
// request is written (true when it was) into the pending save, committed and
// written to the disk as its flags ask; a device write waits for the
// client's part of the save, and while it waits no request is carried out.
struct SvSaveRequest;
enum
{
    SAVE_HEADER_SIZE = 1176,
    SAVE_CURRENT_VERSION = 296,
};
bool G_SaveGame(const SvSaveRequest *request, int mapChecksum);
bool SaveGame_IsCommitInProgress();   // a device write waits for the client part
void SaveGame_FinishCommit();         // writes the waiting save once the client part is in
int SaveGame_NextAutosaveId();        // the running number of automatic saves
// True when the newest committed save held in memory is the save of the path.
bool SaveGame_HoldsSave(const char *path);
// True when the save file's header reads whole and carries the current version.
bool SaveGame_IsCurrentVersion(const char *path);
// Writes the last written save to the disk ("savegame_lastcommit").
void SaveGame_WriteLastToDevice();
// Buffers for both save contexts when they have none; a committed save stays.
void SaveGame_EnsureBuffers();
// The client's part of a save: the memory file of the save waiting for it
// (null when none waits); ending it stores its length and marks it ready.
MemoryFile *SaveGame_BeginClientPart();
void SaveGame_EndClientPart(MemoryFile *clientFile);
// The client part of the save the last load restored, handed out once, at
// its start; null when no load waits for the client.
MemoryFile *SaveGame_TakeLoadedClientPart();

#include "game/g_records.h"
#include "game/g_anim_cmds.h"
#include "game/destructible/g_destructible.h"

// The squared distance beyond which fog hides an entity from a client; the
// largest float when the level has no fog.
extern float levelFogCullDistSq;
// The square of the AI's fog sight limit (0.828 of the way from fog start to
// fog end); the largest float when the level has no fog.
float G_FogSightLimitSq();
// How much of a line smoke and other effect blockers let through, 0 to 1.
float FX_GetBlockerVisibility(const Vec3 &start, const Vec3 &end);

// Poses the entity's server display object for the bones of the mask (and
// the bones they hang from): the controller routine of the entity's handler
// row, then the skeleton; nothing when they are already finished this
// skeleton frame.
void G_DObjControllers(GameEntity *ent, const uint32_t *partBits);
// Where the entity's tag is in the world; 0 when the entity has no such tag.
int G_DObjGetWorldTagPos(GameEntity *ent, ScrStringId tagName, Vec3 *out);
#include "game/scr/g_scr_curves.h"
#include "game/g_dvars.h"
#include "game/g_configstrings.h"
#include "game/g_entity_pool.h"
#include "game/g_sentient.h"
#include "game/g_fields.h"
#include "game/g_hudelem.h"
#include "game/scr/g_scr_tables.h"
#include "game/g_debug_draw.h"
#include "game/weapon/g_antilag.h"
#include "game/weapon/g_means_of_death.h"
#include "game/weapon/g_turret_spawn.h"
#include "game/weapon/g_turret.h"
#include "game/spawn/g_simple_spawns.h"
#include "game/spawn/g_spawn_var_list.h"
#include "game/scr/g_scr_load.h"
#include "game/g_trace.h"
#include "game/client/g_pmove_callbacks.h"
#include "game/g_actor_services.h"
// Entity links and hint strings, which vehicle riders use.
#include "game/g_taglink.h"
#include "game/item/g_items.h"

#include "game/weapon/g_weapon_accuracy.h"
// What vehicle guns fire with: bullets, rockets and flame.
#include "game/weapon/g_bullet.h"
#include "game/weapon/g_weapon_fire.h"
