// Internals of the server world shared by the files of the server folder.
#pragma once

#include <stdint.h>

#include "core/core.h"
#include "script/script.h"
#include "server/server.h"
#include "server/sv_client_local.h"

// ---------------------------------------------------------------------------
// The server's two records: what lives across maps (cleared as a whole at
// shutdown) and what a map spawn clears.
enum
{
    SV_MAX_CONFIGSTRINGS = 3056,
    SV_LOWERCASE_CONFIGSTRINGS_FIRST = 1413,   // from here on texts are kept in lower case
    SV_DEFAULT_RESIDUAL_TIME = 49,
    SV_SETTLING_FRAMES = 3,
    SV_SETTLING_FRAME_MSEC = 100,
    // Snapshot buffer sizes in records, per client slot.
    SV_SNAPSHOT_ENTITIES = 5376,
    SV_SNAPSHOT_CLIENTS = 64,
    SV_SNAPSHOT_ACTORS = 512,
    SV_SNAPSHOT_ANIM_COMMANDS = 16384,
    // Room the cached-snapshot counters keep before they would overflow.
    SV_CACHED_SNAPSHOT_ENTITIES = 4096,
    SV_CACHED_SNAPSHOT_CLIENTS = 16,
    SV_CACHED_SNAPSHOT_FRAMES = 512,
    SV_MAX_CHALLENGES = 1024,
    SV_FRAME_TIME_RING = 10,
    SV_KILL_REASON_SIZE = 1024,
    SV_GAMETYPE_SIZE = 64,
};

// The level-start save: 0 -> 4, or 0 -> 1 -> 3 -> 4 in single player.
enum SvLevelStartSave
{
    SV_LEVEL_SAVE_WAITING = 0,
    SV_LEVEL_SAVE_AFTER_DRAWN_FRAME = 1,   // the screen moves it to 3 once it has drawn a frame
    SV_LEVEL_SAVE_NOW = 3,
    SV_LEVEL_SAVE_DONE = 4,                // done or not wanted
};

// One snapshot buffer: its size in records and a write counter per client
// slot. Counters only grow; a record's place is the counter mod the size.
struct SvSnapshotBuffer
{
    int size;
    int written[SV_MAX_CLIENTS];
};

// The records of one client slot's snapshot frames (ClientSnapshotFrame).
struct SvSnapshotRings
{
    EntityState entities[SV_SNAPSHOT_ENTITIES];
    ClientState clients[SV_SNAPSHOT_CLIENTS];
    ActorState actors[SV_SNAPSHOT_ACTORS];
    AnimCommand animCmds[SV_SNAPSHOT_ANIM_COMMANDS];
};
static_assert(sizeof(SvSnapshotRings) == 5376 * 280 + 64 * 148 + 512 * 120 + 16384 * 44, "SvSnapshotRings layout");

// A connecting peer's challenge: the number it must echo in its connect.
struct SvChallenge
{
    NetAdr address;
    int challenge;
    int time;        // server time the record was (re)used; the oldest goes first
    int pingTime;    // server time of the last challenge response
    int firstTime;   // server time the record was taken
    int ping;        // round trip at the first connect with it; 0 until then
    int connected;   // a connect used it
};
static_assert(sizeof(SvChallenge) == 48, "SvChallenge layout");

struct ServerStatic
{
    bool initialized;
    int time;                // game time; grows by one frame length per game frame
    int snapFlagServerBit;   // toggled by 4 at every spawn
    bool levelEndForced;     // set by the level script; read when the server moves to the next map
    ServerClient clients[SV_MAX_CLIENTS];   // "sv_maxclients" of them are used
    SvSnapshotBuffer snapshotEntities;
    SvSnapshotBuffer snapshotClients;
    SvSnapshotBuffer snapshotActors;
    SvSnapshotBuffer snapshotAnimCommands;
    SvSnapshotRings snapshotRings[SV_MAX_CLIENTS];
    int nextCachedSnapshotEntities;
    int nextCachedSnapshotClients;
    int nextCachedSnapshotFrames;
    SvChallenge challenges[SV_MAX_CHALLENGES];
    // The frame's statistics.
    int frameNumber;                       // never 0: after -1 comes 1
    int64_t gameFrameTicks;                // performance-counter ticks of the last game frame
    int frameTimes[SV_FRAME_TIME_RING];    // wall-clock milliseconds, at (count mod 10)
    int frameTimeCount;
    int frameTimeAverage;
    int frameTimeMin;
    int frameTimeMax;
    int levelStartSave;                    // SvLevelStartSave
    // The kill request: the running server ends at the next frame.
    bool killServer;
    char killReason[SV_KILL_REASON_SIZE];
};

enum
{
    SV_MAX_SPAWNER_PRECACHE = SV_MAX_SPAWNER_BASELINES,
};

struct ServerInstance
{
    int state;          // ServerState
    int timeResidual;   // milliseconds not yet turned into a game frame
    bool restarting;    // a map restart re-runs the game's connect
    int restartCount;   // map restarts of the same map
    int checksumFeed;
    char gametype[SV_GAMETYPE_SIZE];
    ScrStringId configstrings[SV_MAX_CONFIGSTRINGS];   // 0 only before the first spawn
    ScrStringId emptyConfigString;
    int expectedHunkUsage;   // from "hunkusage.dat"; 0 when unknown
};

// The game's client, actor and anim-command pools as the game last gave
// them (SV_SetGameEntityPools); a size of 0 is the record's own size.
struct SvGamePools
{
    const uint8_t *clients;
    int clientSize;
    const uint8_t *actors;
    int actorSize;
    const uint8_t *animCommands;
    int commandSize;
};
extern SvGamePools sv_gamePools;

extern ServerStatic svs;
extern ServerInstance sv;
extern uint8_t sv_serverId;
extern bool sv_gameRunning;   // G_InitGame ran and G_ShutdownGame has not yet

// Dvars the server reads where another subsystem registers them: a missing
// one is 0 or "".
bool SV_DvarIsSet(const char *name);
const char *SV_DvarText(const char *name);

// The text of a config string in range ("" before the first spawn).
const char *SV_ConfigstringText(int index);
// Releases every config-string id and the empty-string id (SV_ClearServer).
void SV_ReleaseConfigstrings();
int SV_GetFrameMsec();   // 1000 / "sv_fps"

// ---------------------------------------------------------------------------
// Start-up, spawn and shutdown.

// The server dvars the server reads often.
struct SvDvars
{
    const Dvar *gametype;
    const Dvar *mapname;
    const Dvar *saveOnStartMap;
    const Dvar *maxclients;
    const Dvar *cheats;
    const Dvar *serverid;
    const Dvar *pure;
    const Dvar *fps;
    const Dvar *timeout;
    const Dvar *connectTimeout;
    const Dvar *showPingSpam;
    const Dvar *zombietime;
    const Dvar *botsPressAttackBtn;
    const Dvar *nextmap;
};
extern SvDvars svDvars;

// The dvars SV_Init registers, in order (for tests).
int SV_GetServerDvarCount();
const char *SV_GetServerDvarName(int index);

// Registers "update_sv_savegameavailable", "scriptUsage", "difficultyEasy",
// "difficultyMedium", "difficultyHard", "difficultyFu", "stringUsage",
// "devsave" and "savegame_lastcommit" (each time it is called).

// The first start: client count, snapshot buffer sizes, "sv_running".
void SV_Startup();
// A latched "sv_maxclients" on a running server; never below the highest slot in use.
void SV_ChangeMaxClients();
// The game module starts on the loaded map (restart: the same map again).
void SV_InitGameModule(int randomSeed, bool restart, bool loadingSave);
// Entity baselines (types 3 to 11) and the actor spawners' precache entries.
void SV_CreateBaselines();
// The expected hunk use of the map path from "hunkusage.dat"; unchanged when
// the file or the entry is missing.
void SV_LoadHunkUsage(const char *mapPath);
void SV_FinalMessage(const char *text);
// The reason the latest shutdown gave its clients ("" before the first).
const char *SV_GetShutdownReason();
void SV_DropAllClients();

// What the spawn and the shutdown ask of the engine beyond the server: zones,
// the renderer, the client and its menus, the party and saved games. They go
// through this table so that tests can record a spawn as a trace of steps; a
// null table (the default) calls the engine. `step` marks each numbered step.
struct SvEngineCalls
{
    void (*step)(int number);
    void (*waitForRenderer)();                  // the back end and every worker job
    void (*beginRemoteScreenUpdate)();
    void (*endRemoteScreenUpdate)();
    void (*startMapLoadZone)(const char *map);  // the map's load zone, with fast files
    void (*showLoadingScreen)(const char *map);
    void (*unloadLevelZones)();                 // the previous map's, with fast files
    void (*stopParty)();
    void (*sendLoadingNewMap)(const char *map, const char *gametype);
    void (*clientStartMapLoad)(const char *map);
    void (*shutdownClientGameAndUi)();
    void (*shutdownRenderer)();                 // the window stays
    void (*abandonSaveCommit)();
    void (*resetLevel)();
    void (*restartFileSystem)(int checksumFeed);   // without fast files
    void (*startClientRenderer)();
    void (*loadMapZones)(const char *map);      // with fast files
    void (*addInGameMenus)();
    void (*activateInGameMenu)();
    void (*loadSoundAliases)(const char *map);  // without fast files
    void (*initSaveGameBuffers)();
    void (*setReferencedArchives)(bool pure);
};
void SV_SetEngineCalls(const SvEngineCalls *calls);
const SvEngineCalls *SV_Engine();
// Whether a local client is active (the in-game menu and renderer steps).
extern bool sv_localClientActive;

// ---------------------------------------------------------------------------
// The frame.

// Adds msec to the residual time and runs at most one game frame.
void SV_RunFrames(int msec);
bool SV_CheckTimeWrap();
void SV_CalcPings();
void SV_PreGameFrame();
void SV_BotFrame();
bool SV_CheckPaused();
void SV_CheckTimeouts();
int SV_CountConnectedClients();
int SV_CountReadyClients();
void SV_QueueLevelStartSave(const char *mapName, bool singlePlayer);
// Shuts the running level down with the reason and starts the front end again.
void SV_ShutdownForRestart(const char *reason);
// Asks the running server to end at the next frame; null or empty: "EXE_SERVERKILLED".
void SV_KillServer(const char *reason);
// Sends each connected client its messages and snapshots (the network side's).
void SV_SendClientMessages();
// Config strings 0 and 1 from the server-info and system-info dvars, and the
// per-dvar values of flag 0x100, for those the modified flags name (all of
// them at a spawn: SV_SetInfoConfigstrings).
void SV_UpdateInfoConfigstrings();
// How the frame measures wall-clock milliseconds; tests put in a clock of their own.
void SV_SetFrameClock(int (*clock)());

enum
{
    SV_MAP_NAME_SIZE = 64,
};

// The server's calls into the game module. They go through this table so
// that tests can watch what a level start and its frames ask of the game;
// a null table (the default) calls the game module itself.
struct SaveGame;
struct SvGameModuleCalls
{
    void (*initGame)(int randomSeed, bool restart, const char *saveName, bool keepScripts, bool loadingSave,
                     SaveGame **saveGameOut);
    void (*runFrame)(int levelTime);
    void (*shutdownGame)(bool freeScripts);
    void (*snapshotAcknowledged)();
};
void SV_SetGameModuleCalls(const SvGameModuleCalls *calls);
void SV_GameInit(int randomSeed, bool restart, const char *saveName, bool keepScripts, bool loadingSave,
                 SaveGame **saveGameOut);
void SV_GameRunFrame(int levelTime);
void SV_GameShutdown(bool freeScripts);
// A client packet got past its header: the level script hears of it.
void SV_GameSnapshotAcknowledged();
// True while a test's table stands in for the game module.
bool SV_IsGameModuleReplaced();
