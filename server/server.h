// Server: the operations and state that the core services and the script
// machine use of it.
#pragma once

#include <stdint.h>

#include "core/core.h"
#include "game/game.h"

struct NetAdr;
struct Msg;

enum ServerState
{
    SS_DEAD = 0,
    SS_LOADING = 1,
    SS_GAME = 2,        // a level runs
};

enum
{
    SV_CONFIGSTRING_SIZE = 1024,
    CS_ANIMTREE_FIRST = 2979,
    CS_ANIMTREE_LAST = 2994,
    SV_MAP_RESTART_IN_PROGRESS = 2,
};

struct ConfigStringBundleEntry
{
    int index;
    const char *text;
};

void SV_Init();
int SV_Frame(int msec);
void SV_Shutdown(const char *reason);
void SV_PacketEvent(NetAdr *from, Msg *msg);
void SV_AddChatCommands();
void SV_LevelShutdown();
// A new script object for every connected client: the game's level end calls
// it unless the clients keep their persistent data for the next level.
void SV_RenewClientScriptObjects();
void SV_RunGameFrame();
bool SV_IsGameFramePending();
int SV_GetState();                  // ServerState
int SV_GetRestartState();           // SV_MAP_RESTART_IN_PROGRESS while a map restart runs
void SV_SetRestartStateForTest(int state);
int SV_GetFrameTimeMeasure();       // milliseconds of the last server frame
void SV_SetConfigValueForKey(int firstIndex, int count, const char *key, const char *value);
void SV_SetConfigstring(int index, const char *text);   // a null text counts as empty
void SV_GetConfigstring(int index, char *buffer, int size);
void SV_SetConfigstringBundle(const ConfigStringBundleEntry *entries, int count);
// The script-string id that mirrors a config string (the id of the empty
// string for an empty one; 0 before the first map spawn). The game's index
// registries compare these ids, never the texts.
uint16_t SV_GetConfigstringConst(int index);
// Every config string becomes the empty string (a map spawn's reset).
void SV_ResetConfigstrings();
// Releases every config-string id and clears the per-map record.
void SV_ClearServer();

// Save requests of the level scripts, the level start and the menus, carried
// out by the server frame after the game frame. Returns the request's id (for
// an automatic save, type 1, the next running number; else 0), or -1 while
// "g_reloading" is set, -2 for a second automatic save in one frame, -3 when
// the queue is full.
int SV_QueueSave(int type, const char *name, const char *description, const char *thirdText, int flags,
                 int lastFlag);
// True in arcade mode, in an online game, in zombie mode or while the credits run.
bool SV_SaveGamesDisabled();
// True when a component of the path is "internal" (any case) followed by '/'.
bool SV_IsInternalSaveName(const char *path);
// After a save: the internal saves of a video or sound restart reload themselves.
void SV_AfterSave(const char *name);
// Ends a co-operative match: the party's members take their round results,
// then the server is asked to stop.
void SV_EndMatch();
// Hands each active client's round result to the co-operative party's
// member records.
void SV_RecordRoundResults();

enum
{
    SV_SAVE_QUEUE_SIZE = 3,
};
// A queued save request.
struct SvSaveRequest
{
    char name[64];
    char description[256];
    char screenShotName[64];    // the requester's third text
    int saveId;
    int type;                   // 1: automatic save
    int flags;                  // passed through to the writer
    uint8_t suppressNotify;     // the last flag, passed through to the writer
};
// The requests waiting for the frame's save processing (0 the oldest).
int SV_GetQueuedSaveCount();
const SvSaveRequest *SV_GetQueuedSave(int index);
void SV_ClearSaveQueue();   // no requests, no automatic save marked in this frame

// Map spawning, from the map commands and map restarts.
void SV_SpawnServer(const char *mapName, bool fromSavedGame, bool keepMenus);
// The handler of "map", "devmap", "spmap" and "spdevmap", on the server
// argument stack.
void SV_Map_f();
// The map name a map command's argument names: lower case, without a leading
// "maps/mp/" and a trailing ".d3dbsp", each '%' turned into '_', at most 63
// characters; out holds 64 bytes. False when the name was cut to fit.
bool SV_MapNameFromArgument(const char *argument, char *out);
int SV_GetServerTime();
// A loaded level goes on at its saved time: the server's clock is set to it,
// and a client timer left past the new clock by the level before is brought
// back to it, so no message or command waits out the difference.
void SV_SetServerTime(int time);
uint8_t SV_GetServerId();
// Queues a server command text for one client, or with none for every client;
// reliable 1 must arrive, 0 may be dropped.
struct ServerClient;
void SV_SendServerCommand(ServerClient *client, int reliable, const char *fmt, ...) VRN_PRINTF(3, 4);

// ---------------------------------------------------------------------------
// The server world: entity links into the collision model's area sectors and
// the visibility clusters, traces and sight tests against the world and the
// linked entities, and point contents.

enum
{
    SV_MAX_ENTITY_CLUSTERS = 16,
    SV_LINK_LEAF_LIMIT = 128,
    SV_SOLID_BMODEL = 0xFFFFFF,
};

// What a baseline keeps of its entity beside the state: the flags word, the
// client masks and the bounds, as the entity had them when it was made.
struct SvBaselineShared
{
    int svFlags;
    uint32_t clientMask[2];
    Vec3 absmin;
    Vec3 absmax;
};
static_assert(sizeof(SvBaselineShared) == 36, "SvBaselineShared layout");

// The server's record per entity number; its index is the entity number.
struct SvEntity
{
    // Area-sector links (kept by the collision model).
    uint16_t sector;            // 0 = not in the tree
    uint16_t nextInSector;      // entity number + 1 of the next one in the sector
    int linkContents;
    Vec3 linkMins;
    Vec3 linkMaxs;
    // Snapshot state.
    int baselinePresent;
    EntityState baseline;
    SvBaselineShared baselineShared;
    int entityCacheIndex;       // 1-based; 0 = none
    int numClusters;
    int clusters[SV_MAX_ENTITY_CLUSTERS];
    int lastCluster;            // when the cluster list filled up, else 0
    int scriptSpawnerNum;       // spawner of an actor spawned by script; cleared when the entity is freed
};

// The pass rules of a server trace.
struct TraceIgnoreParams
{
    int entityNum;              // the entity the trace passes; 1023 = none
    int ownerNum;               // its owner, -1 for none
    uint8_t ignoreSelf;
    uint8_t ignoreParent;
    uint8_t ignoreSiblings;
    uint8_t ignoreChildren;
};
static_assert(sizeof(TraceIgnoreParams) == 12, "TraceIgnoreParams layout");

// Where the game's pools are; called again whenever the entity count grows.
void SV_SetGameEntityPools(GameEntity *entities, int count, int entitySize, void *clients, int clientSize,
                           void *actors, int actorSize, void *animCommands, int commandSize);
GameEntity *SV_GentityNum(int num);
int SV_GetGameEntityCount();   // 0 before the game registered its entities
SvEntity *SV_SvEntityForNum(int num);
int SV_SvEntityNum(const SvEntity *svEnt);
// Drop error "SV_SvEntityForGentity: bad gEnt %d" for null or a number above 1023.
SvEntity *SV_SvEntityForGentity(const GameEntity *ent);
void SV_ClearWorld();           // clears every link record

void SV_LinkEntity(GameEntity *ent);
void SV_UnlinkEntity(GameEntity *ent);
void SV_SnapAngles(Vec3 &angles);
unsigned SV_ClipHandleForEntity(const GameEntity *ent);
// Gives the entity the map's inline model its index names: bounds, contents,
// brush-model mark, linked. False, with the entity untouched, for index 0
// (the world) or one past the map's models.
bool SV_SetBrushModel(GameEntity *ent);

void SV_InitTraceIgnore(TraceIgnoreParams *ignore, int entityNum);
// geometryList and its count go to the world trace; the game passes none.
void SV_Trace(TraceResult *result, const Vec3 &start, const Vec3 &mins, const Vec3 &maxs, const Vec3 &end,
              const TraceIgnoreParams *ignore, int contentMask, int locational, const uint8_t *priorityMap,
              int staticModels, const TraceGeometryEntry *geometryList = nullptr, int geometryCount = 0);
int SV_FullSightTrace(const Vec3 &start, const Vec3 &end, const Vec3 &mins, const Vec3 &maxs, int passEntity1,
                      int passEntity2, int contentMask, int locational, int staticModels);
void SV_SightTraceHitNum(const Vec3 &start, const Vec3 &end, const Vec3 &mins, const Vec3 &maxs, int *hitNum,
                         int passEntity, int contentMask);
void SV_SightTrace(int *hitNum, const Vec3 &start, const Vec3 &end, int passEntity1, int passEntity2,
                   int contentMask, const TraceGeometryEntry *geometryList = nullptr, int geometryCount = 0);
int SV_SightTraceToEntity(const Vec3 &start, const Vec3 &end, const Vec3 &mins, const Vec3 &maxs, int entityNum,
                          int contentMask);
int SV_PointContents(const Vec3 &point, int contentMask);

// The per-entity steps of the sector walks.
void SV_ClipMoveToEntity(const BoxTraceWalk *walk, int entityNum, TraceResult *result);
void SV_PointTraceToEntity(const PointTraceWalk *walk, int entityNum, TraceResult *result);
int SV_BoxSightTraceToEntity(const BoxSightWalk *walk, int entityNum);
int SV_SightTraceToEntityInSector(const PointSightWalk *walk, int entityNum);
#include "server/sv_game_skill.h"
#include "server/sv_temp_entities.h"
#include "server/sv_scr_game_commands.h"
#include "server/sv_spawner_baselines.h"
#include "server/sv_client.h"
#include "server/sv_command_file.h"

// The level time the loopback player was spawned at (the spawn stand-in,
// until the level scripts place players); -1 before. The local client's
// command times count from it.
int SV_GetLocalPlayerSpawnTime();
#include "server/sv_entity_contact.h"
#include "server/sv_services.h"
