// Server start-up, map spawning and shutdown: the registration of the
// server's dvars and commands, the level start on a map (its zone and
// collision map, the game module's start and its settling frames) and the
// orderly end.
// Stand-in: clients, snapshots, baselines, saved games, the loading screen
// and the renderer's restarts join the spawn with the network side and the
// client; the spawn runs the steps the game module needs.
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "collision/collision.h"
#include "database/database.h"
#include "renderer/renderer.h"
#include "server/sv_client_local.h"
#include "server/sv_local.h"
#include "server/sv_local_client.h"

ServerStatic svs;
ServerInstance sv;
uint8_t sv_serverId;
bool sv_gameRunning;

namespace
{
const Dvar *sv_cheatsDvar;
const Dvar *sv_fpsDvar;
const Dvar *sv_serveridDvar;
const Dvar *sv_mapnameDvar;
const Dvar *sv_nextmapDvar;

void SV_Startup()
{
    svs.initialized = true;
    Dvar_SetBool(sv_running, true);
}

// The game module's start: the spawn code reads the entities from the
// collision map's entity text.
void SV_InitGameModule(int randomSeed, bool restart)
{
    G_SetEntityTokenPosition(CM_GetMapEntityString());
    SV_GameInit(randomSeed, restart, nullptr, false, false, nullptr);
    sv_gameRunning = true;
}

void SV_ShutdownGameModule()
{
    R_WaitForBackEnd();
    Jobs_WaitUntil(Jobs_AreAllJobsDone);
    sv.state = SS_DEAD;
    if (sv_gameRunning)
    {
        sv_gameRunning = false;
        SV_GameShutdown(true);
    }
    // The level's players go with it; the next spawn connects the loopback client again.
    SV_ResetLocalClientFeed();
    SV_ClearClientSlots();
}

// The compiled map "maps/<name>.d3dbsp": from the map's zone with fast files,
// else from the file; then the world's area sectors.
void SV_LoadCollisionMap(const char *mapName)
{
    char path[SV_MAP_NAME_SIZE + 16];
    Com_sprintf(path, sizeof(path), "maps/%s.d3dbsp", mapName);
    if (!mapName[0])
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "CM_LoadMap: NULL name");
    if (!useFastFile->current.enabled)
        Com_LoadBsp(path);
    int checksum = 0;
    CM_LoadMap(path, &checksum);
    CM_LinkWorld();
}
}   // namespace

void SV_Init()
{
    SV_AddMapCommands();
    sv_cheatsDvar = Dvar_RegisterBool("sv_cheats", false, DVAR_SYSTEMINFO | DVAR_WRITE_PROTECTED,
                                      "Allow cheat commands and dvars on this server");
    sv_serveridDvar = Dvar_RegisterInt("sv_serverid", 0, INT32_MIN, INT32_MAX, DVAR_SYSTEMINFO | DVAR_READ_ONLY,
                                       "Identifies the server instance the clients are on");
    sv_mapnameDvar = Dvar_RegisterString("mapname", "", DVAR_SERVERINFO | DVAR_READ_ONLY, "The current map name");
    sv_fpsDvar = Dvar_RegisterInt("sv_fps", 20, 10, 1000, 0, "Server frames per second");
    sv_nextmapDvar = Dvar_RegisterString("nextmap", "", 0, "The map that follows this one");
    Dvar_RegisterBool("sv_clientSideBullets", true, DVAR_SYSTEMINFO,
                      "If true, clients will synthesize tracers and bullet impacts");
    Dvar_RegisterInt("penetrationCount", 2, 0, 5, DVAR_SERVERINFO, "Maximum number penetrations");
    SV_RegisterLocalClientDvars();
}

int SV_GetFrameMsec()
{
    const int fps = sv_fpsDvar ? sv_fpsDvar->current.integer : Dvar_GetInt("sv_fps");
    return fps > 0 ? 1000 / fps : 50;
}

void SV_ClearServer()
{
    SV_ReleaseConfigstrings();
    memset(&sv, 0, sizeof(sv));
}

void SV_SpawnServer(const char *mapName, bool fromSavedGame, bool keepMenus)
{
    (void)keepMenus;
    // The name may live in a dvar that this spawn changes.
    char map[SV_MAP_NAME_SIZE];
    I_strncpyz(map, mapName ? mapName : "", sizeof(map));
    R_WaitForBackEnd();
    Jobs_WaitUntil(Jobs_AreAllJobsDone);
    Dvar_SetString(sv_mapnameDvar, map);

    SV_ShutdownGameModule();
    Com_Printf(CON_CHANNEL_SERVER, "------ Server Initialization ------\n");
    Com_Printf(CON_CHANNEL_SERVER, "Server: %s\n", map);

    SV_ClearServer();
    Com_ResetLevel();
    if (!sv_running->current.enabled)
        SV_Startup();
    I_strncpyz(sv.gametype, Dvar_GetString("g_gametype"), sizeof(sv.gametype));

    Com_RandomSeed((uint32_t)Sys_Milliseconds());
    const int high = Com_RandomInt();
    const int low = Com_RandomInt();
    sv.checksumFeed = (high << 16) ^ low ^ Sys_Milliseconds();

    if (useFastFile->current.enabled)
    {
        Com_LoadMapZones(map);
        Sys_SyncDatabase();
        DB_SyncLoadedAssets();
    }

    SV_ResetConfigstrings();
    svs.snapFlagServerBit ^= 4;
    Dvar_SetString(sv_nextmapDvar, "map_restart");
    if (cl_paused)
        Dvar_SetBool(cl_paused, false);

    SV_LoadCollisionMap(map);

    // The upper four bits count spawns and are never 0; the lower four count
    // restarts of the same map.
    sv_serverId = (uint8_t)(sv_serverId + 16);
    if (!(sv_serverId & 0xF0))
        sv_serverId = (uint8_t)(sv_serverId + 16);
    Dvar_SetInt(sv_serveridDvar, sv_serverId, DVAR_SOURCE_INTERNAL);

    sv.state = SS_LOADING;
    SV_InitGameModule(sv.checksumFeed, false);
    Dvar_RegisterInt("g_connectpaths", 0, 0, 2, 0, "Connect paths");

    // The level settles before anyone sees it.
    sv.timeResidual = SV_DEFAULT_RESIDUAL_TIME;
    for (int i = 0; i < SV_SETTLING_FRAMES; ++i)
    {
        svs.time += SV_SETTLING_FRAME_MSEC;
        SV_RunGameFrame();
    }
    (void)fromSavedGame;
    SV_ConnectLocalClient();

    sv.state = SS_GAME;
    Com_Printf(CON_CHANNEL_SERVER, "-----------------------------------\n");
}

void SV_Shutdown(const char *reason)
{
    (void)reason;   // what the clients are told when they exist
    if (!sv_running || !sv_running->current.enabled)
        return;
    R_WaitForBackEnd();
    Jobs_WaitUntil(Jobs_AreAllJobsDone);
    Com_Printf(CON_CHANNEL_SERVER, "----- Server Shutdown -----\n");
    SV_ShutdownGameModule();
    SV_ClearServer();
    Dvar_SetBool(sv_running, false);
    memset(&svs, 0, sizeof(svs));
    if (Dvar_FindVar("all_players_are_connected"))
        Dvar_SetIntByName("all_players_are_connected", 0);
    Com_Printf(CON_CHANNEL_SERVER, "---------------------------\n");
}

int SV_GetState()
{
    return sv.state;
}

int SV_GetServerTime()
{
    return svs.time;
}

uint8_t SV_GetServerId()
{
    return sv_serverId;
}
