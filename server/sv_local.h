// Internals of the server world shared by the files of the server folder.
#pragma once

#include <stdint.h>

#include "core/core.h"
#include "script/script.h"
#include "server/server.h"

// ---------------------------------------------------------------------------
// The server's two records: what lives across maps and what a map spawn
// clears. Only the parts a level start, its game frames and its end use are
// kept here; clients, snapshots and baselines join them with the network side.
enum
{
    SV_MAX_CONFIGSTRINGS = 3056,
    SV_LOWERCASE_CONFIGSTRINGS_FIRST = 1413,   // from here on texts are kept in lower case
    SV_DEFAULT_RESIDUAL_TIME = 49,
    SV_SETTLING_FRAMES = 3,
    SV_SETTLING_FRAME_MSEC = 100,
};

struct ServerStatic
{
    bool initialized;
    int time;                // game time; grows by one frame length per game frame
    int snapFlagServerBit;   // toggled by 4 at every spawn
    bool levelEndForced;     // set by the level script; read when the server moves to the next map
};

struct ServerInstance
{
    int state;          // ServerState
    int timeResidual;   // milliseconds not yet turned into a game frame
    int checksumFeed;
    char gametype[64];
    ScrStringId configstrings[SV_MAX_CONFIGSTRINGS];   // 0 only before the first spawn
    ScrStringId emptyConfigString;
};

extern ServerStatic svs;
extern ServerInstance sv;
extern uint8_t sv_serverId;
extern bool sv_gameRunning;   // G_InitGame ran and G_ShutdownGame has not yet

// Releases every config-string id and the empty-string id (SV_ClearServer).
void SV_ReleaseConfigstrings();
// The game frame at the current server time (the frame's game-frame part).
void SV_RunFrames(int msec);
int SV_GetFrameMsec();   // 1000 / "sv_fps"
void SV_AddMapCommands();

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
};
void SV_SetGameModuleCalls(const SvGameModuleCalls *calls);
void SV_GameInit(int randomSeed, bool restart, const char *saveName, bool keepScripts, bool loadingSave,
                 SaveGame **saveGameOut);
void SV_GameRunFrame(int levelTime);
void SV_GameShutdown(bool freeScripts);
// True while a test's table stands in for the game module.
bool SV_IsGameModuleReplaced();
