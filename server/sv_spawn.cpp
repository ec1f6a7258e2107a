// Map spawning and shutdown: the level-load sequence on the server side (the
// map's zones and collision map, the game module's start, its settling
// frames, baselines and the clients' return) and the orderly end.
// Stand-in: of the engine's own steps the default calls keep the ones that
// exist today (waiting for the renderer, the zones, the level reset, the
// renderer's restart around it without fast files); the client's loading
// screen, its menu restarts, the party and the saved-game buffers are
// recorded steps that do nothing until they exist.
#include <windows.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "client/client.h"
#include "collision/collision.h"
#include "database/database.h"
#include "renderer/renderer.h"
#include "server/sv_client_local.h"
#include "server/sv_save_local.h"
#include "server/sv_local.h"
#include "server/sv_local_client.h"
#include "server/sv_operator_local.h"

ServerStatic svs;
ServerInstance sv;
uint8_t sv_serverId;
bool sv_gameRunning;
bool sv_localClientActive;

namespace
{
enum
{
    SV_LOADING_NEW_MAP_WAIT_MSEC = 250,
};

bool sv_inGameMenusAdded;
char sv_shutdownReason[SV_KILL_REASON_SIZE];

void SV_NoStep(int) {}
void SV_NoCall() {}
void SV_NoMapCall(const char *) {}
void SV_NoFeedCall(int) {}

// Remote clients that have the game state (loading or in the world) hear of
// the new map out of band, so that they wait for its game state. The local
// client changes maps with the server itself.
void SV_SendLoadingNewMap(const char *map, const char *gametype)
{
    for (const ServerClient &cl : svs.clients)
    {
        if (cl.state >= SV_CS_LOADING && !SV_IsLoopbackClient(&cl))
            NET_OutOfBandPrint(NS_SERVER, false, cl.netchan.remoteAddress, va("loadingnewmap\n%s\n%s", map, gametype));
    }
}

void SV_WaitForRenderer()
{
    R_WaitForBackEnd();
    Jobs_WaitUntil(Jobs_AreAllJobsDone);
}

void SV_LoadMapZones(const char *map)
{
    // The common zones come with the renderer's start, which a dedicated
    // server never has; the level's weapons and defaults are in them.
    if (!sv_localClientActive)
    {
        RendererParams params;
        CL_FillRendererParams(&params);
        R_LoadZonesOfParams(&params);
    }
    Com_LoadMapZones(map);
    Sys_SyncDatabase();
    DB_SyncLoadedAssets();
}

// "sv_pure" lists the loaded and referenced archives; none are loaded through
// the file system's archive list yet, so the lists stay empty.
void SV_SetReferencedArchives(bool pure)
{
    if (pure)
        Com_Printf(CON_CHANNEL_SERVER, "WARNING: sv_pure set but no ZQD files loaded\n");
    Dvar_SetStringByName("sv_zqds", "");
    Dvar_SetStringByName("sv_zqdNames", "");
    Dvar_SetStringByName("sv_referencedZqds", "");
    Dvar_SetStringByName("sv_referencedZqdNames", "");
}

// Without fast files the renderer's materials, techniques, shaders and images
// are read from loose files into the level's hunk, which the level reset
// clears: the renderer stops before the reset and starts again after it, so
// that nothing it keeps points into the cleared hunk. With fast files they
// live in the zones, which outlive the level, and the renderer keeps running.
// Set from the stop until the start: only a renderer that a spawn stopped is
// started again.
bool sv_rendererStoppedForLevel;

void SV_StopRendererForLevel()
{
    if (useFastFile->current.enabled || !CL_IsRendererStarted())
        return;
    sv_rendererStoppedForLevel = true;
    CL_ShutdownRenderer();
    if (OpenAutomate_EndActiveRun())
        Com_Quit_f();
    R_Shutdown(false);
    CL_ClearMediaMarks();
}

void SV_StartRendererForLevel()
{
    if (!sv_rendererStoppedForLevel)
        return;
    sv_rendererStoppedForLevel = false;
    CL_InitRenderer();
}

const SvEngineCalls sv_engine = {
    SV_NoStep,
    SV_WaitForRenderer,
    R_BeginRemoteScreenUpdate,
    R_EndRemoteScreenUpdate,
    SV_NoMapCall,          // the map's load zone loads with the others below
    SV_NoMapCall,          // loading screen: the client's
    SV_NoCall,             // the previous level's zones go with the level reset
    SV_NoCall,             // no party runs yet
    SV_SendLoadingNewMap,
    SV_NoMapCall,          // the client's local map load
    SV_NoCall,             // client game and interface: the client's
    SV_StopRendererForLevel,
    SaveGame_ForgetPending,
    Com_ResetLevel,
    SV_NoFeedCall,         // the file system keeps its archives
    SV_StartRendererForLevel,
    SV_LoadMapZones,
    SV_NoCall,             // in-game menus: the interface's
    SV_NoCall,
    SV_NoMapCall,          // sound aliases load with the zones
    SaveGame_EnsureBuffers,
    SV_SetReferencedArchives,
};
const SvEngineCalls *sv_engineCalls = &sv_engine;

void SV_Step(int number)
{
    sv_engineCalls->step(number);
}
}   // namespace

// The game module's start: the spawn code reads the entities from the
// collision map's entity text; the clients get their entities again when
// they enter the level.
void SV_InitGameModule(int randomSeed, bool restart, bool loadingSave)
{
    G_SetEntityTokenPosition(CM_GetMapEntityString());
    Sys_FlushEvents();
    // The save's name is taken before the start, which may fail and leave
    // the next start without one.
    char saveName[SV_SAVE_PATH_SIZE];
    I_strncpyz(saveName, loadingSave ? SV_GetLoadingSave() : "", (int)sizeof(saveName));
    SV_SetLoadingSave("");
    SaveGame *save = nullptr;
    // A start the game drops part way has made entities, script objects and
    // the level's scripts: the error's shutdown, or the next spawn, ends that
    // level as it ends one that started.
    sv_gameRunning = true;
    SV_GameInit(randomSeed, restart, saveName, false, loadingSave, &save);
    Sys_FlushEvents();
    if (save && !SV_IsGameModuleReplaced())
        G_LevelSpawned(save);
    for (int i = 0; i < SV_GetMaxClients(); ++i)
        svs.clients[i].gentity = nullptr;
    if (dedicated && dedicated->current.integer)
        Com_DvarDump(CON_CHANNEL_LOGFILE_ONLY);
}

namespace
{
void SV_ShutdownGameModule()
{
    sv_engineCalls->waitForRenderer();
    sv.state = SS_DEAD;
    if (sv_gameRunning)
    {
        sv_gameRunning = false;
        SV_GameShutdown(true);
    }
}

// The loopback player goes with its level; the next spawn connects it again.
void SV_ReleaseLocalClient()
{
    SV_ResetLocalClientFeed();
    ServerClient *cl = SV_ClientSlot(0);
    if (cl && SV_IsLoopbackClient(cl))
        SV_FreeClientSlot(0);
}

// The compiled map "maps/<name>.d3dbsp": from the map's zone with fast files,
// else from the file; then the world's area sectors with the static models.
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
    CM_LinkAllStaticModels();
}

// The upper four bits count spawns and are never 0; the lower four count
// restarts of the same map.
void SV_NextServerId()
{
    sv_serverId = (uint8_t)(sv_serverId + 16);
    if (!(sv_serverId & 0xF0))
        sv_serverId = (uint8_t)(sv_serverId + 16);
    Dvar_SetInt(svDvars.serverid, sv_serverId, DVAR_SOURCE_INTERNAL);
}

bool SV_IsNoSaveMap(const char *map)
{
    return !I_stricmp(map, "outro") || !I_stricmp(map, "credits") || !I_stricmp(map, "intro_sea");
}

void SV_ClearSnapshotCounters()
{
    memset(svs.snapshotEntities.written, 0, sizeof(svs.snapshotEntities.written));
    memset(svs.snapshotClients.written, 0, sizeof(svs.snapshotClients.written));
    memset(svs.snapshotActors.written, 0, sizeof(svs.snapshotActors.written));
    memset(svs.snapshotAnimCommands.written, 0, sizeof(svs.snapshotAnimCommands.written));
    memset(svs.snapshotRings, 0, sizeof(svs.snapshotRings));
    svs.nextCachedSnapshotEntities = 0;
    svs.nextCachedSnapshotClients = 0;
    svs.nextCachedSnapshotFrames = 0;
}

// Clients in CS_CONNECTED or above come back into the new level; one the game
// refuses is dropped with the game's text.
void SV_ReconnectClients()
{
    for (int i = 0; i < SV_GetMaxClients(); ++i)
    {
        ServerClient *cl = &svs.clients[i];
        if (cl->state < SV_CS_CONNECTED)
            continue;
        const char *refusal = SV_ClientGame()->connect(i, cl->scriptObject);
        if (refusal)
        {
            SV_DropClient(i, refusal);
            continue;
        }
        cl->state = SV_CS_CONNECTED;
    }
}
}   // namespace

void SV_SetEngineCalls(const SvEngineCalls *calls)
{
    sv_engineCalls = calls ? calls : &sv_engine;
}

const SvEngineCalls *SV_Engine()
{
    return sv_engineCalls;
}

void SV_ClearServer()
{
    SV_ReleaseConfigstrings();
    memset(&sv, 0, sizeof(sv));
    // The baselines are the level's as well, though they live beside the
    // entity links: a level that makes none (one loaded from a saved game)
    // must not send the last level's. The links are the collision world's.
    for (int num = 0; num < MAX_GENTITIES; ++num)
    {
        SvEntity *svEnt = SV_SvEntityForNum(num);
        svEnt->baselinePresent = 0;
        svEnt->baseline = EntityState{};
        svEnt->baselineShared = SvBaselineShared{};
    }
    SV_ClearSpawnerBaselines();
}

void SV_LoadHunkUsage(const char *mapPath)
{
    void *buffer = nullptr;
    const int length = FS_ReadFile("hunkusage.dat", &buffer);
    if (length < 0 || !buffer)
        return;
    const char *cursor = (const char *)buffer;
    Com_BeginParseSession("hunkusage.dat");
    for (;;)
    {
        char name[MAX_TOKEN_CHARS];
        I_strncpyz(name, Com_Parse(&cursor), sizeof(name));
        if (!name[0])
            break;
        const char *value = Com_Parse(&cursor);
        if (!value[0])
            break;
        if (!I_stricmp(name, mapPath))
        {
            sv.expectedHunkUsage = atoi(value);
            CL_SetLoadProgressTotal(sv.expectedHunkUsage);
            break;
        }
    }
    Com_EndParseSession();
    FS_FreeFile(buffer);
}

void SV_CreateBaselines()
{
    const int count = SV_GetGameEntityCount();
    for (int num = 1; num < count && num < MAX_GENTITIES; ++num)
    {
        GameEntity *ent = SV_GentityNum(num);
        if (!ent->inUse || (ent->svFlags & 1) || ent->clientMask[0] || ent->clientMask[1])
            continue;
        if (ent->s.eType < ET_ITEM || ent->s.eType > ET_MG42)
            continue;
        ent->s.number = num;
        SvEntity *svEnt = SV_SvEntityForNum(num);
        svEnt->baselinePresent = 1;
        svEnt->baseline = ent->s;
        svEnt->baselineShared = SvBaselineShared{ent->svFlags, {ent->clientMask[0], ent->clientMask[1]}, ent->absmin,
                                                 ent->absmax};
        if (svEnt->baseline.clientNum > SV_MAX_CLIENTS)
            svEnt->baseline.clientNum = SV_MAX_CLIENTS;
    }
    SV_ClearSpawnerBaselines();
    for (int num = 1; num < count && num < MAX_GENTITIES; ++num)
    {
        const GameEntity *ent = SV_GentityNum(num);
        if (ent->s.eType != ET_ACTOR_SPAWNER)
            continue;
        if (!SV_AddSpawnerBaseline(ent->s))
        {
            Com_Printf(CON_CHANNEL_SYSTEM, "WARNING: Out of spawner precache slots.\n");
            break;
        }
    }
}

void SV_SpawnServer(const char *mapName, bool fromSavedGame, bool keepMenus)
{
    const SvEngineCalls *engine = sv_engineCalls;
    // The name may live in a dvar that this spawn changes.
    char map[SV_MAP_NAME_SIZE];
    I_strncpyz(map, mapName ? mapName : "", sizeof(map));
    const bool fastFiles = useFastFile->current.enabled;
    const bool isDedicated = dedicated && dedicated->current.integer;
    sv_localClientActive = !isDedicated;

    SV_Step(1);
    engine->waitForRenderer();

    // No party preloads a level yet.
    SV_Step(2);
    const bool preloading = false;

    SV_Step(3);
    for (ServerClient &cl : svs.clients)
        cl.reportedConnectionState = 0;
    if (Dvar_FindVar("com_voip_resume_time"))
        Dvar_SetIntByName("com_voip_resume_time", 0);

    SV_Step(4);
    if (fastFiles && !isDedicated && !preloading)
        engine->startMapLoadZone(map);
    // The game type and the modes it brings (zombie mode among them) are the
    // level's from its first spawn on, not only after a restart.
    SV_InitGameType();
    if (!preloading)
    {
        engine->showLoadingScreen(map);
        if (fastFiles)
        {
            engine->beginRemoteScreenUpdate();
            engine->unloadLevelZones();
            engine->endRemoteScreenUpdate();
        }
    }
    engine->stopParty();

    SV_Step(5);
    engine->beginRemoteScreenUpdate();
    // A load or restart asked for the level that ends would act on the new one.
    SV_ClearPendingLoad();
    SV_ClearMapRestartRequest();
    if (sv_running->current.enabled)
    {
        bool told = false;
        for (const ServerClient &cl : svs.clients)
            told = told || (cl.state >= SV_CS_LOADING && !SV_IsLoopbackClient(&cl));
        if (told)
        {
            engine->sendLoadingNewMap(map, Dvar_GetString("g_gametype"));
            Sleep(SV_LOADING_NEW_MAP_WAIT_MSEC);
        }
    }
    Dvar_SetString(svDvars.mapname, map);
    engine->endRemoteScreenUpdate();

    SV_Step(6);
    if (!preloading)
    {
        engine->clientStartMapLoad(map);
        engine->waitForRenderer();
        engine->shutdownClientGameAndUi();
        engine->shutdownRenderer();
    }

    SV_Step(7);
    // The clients stay for the next level; the game's shutdown decides
    // whether their script objects go with the old one.
    SV_ShutdownGameModule();
    SV_ReleaseLocalClient();
    engine->abandonSaveCommit();

    SV_Step(8);
    Com_Printf(CON_CHANNEL_SERVER, "------ Server Initialization ------\n");
    Com_Printf(CON_CHANNEL_SERVER, "Server: %s\n", map);

    SV_Step(9);
    SV_ClearServer();
    if (!preloading)
        engine->resetLevel();
    if (sv_running->current.enabled)
        SV_ChangeMaxClients();
    else
        SV_Startup();
    I_strncpyz(sv.gametype, Dvar_GetString("g_gametype"), sizeof(sv.gametype));

    SV_Step(10);
    Com_RandomSeed((uint32_t)Sys_Milliseconds());
    const int high = Com_RandomInt() & 0x7FFF;
    const int low = Com_RandomInt() & 0x7FFF;
    sv.checksumFeed = (high << 16) ^ low ^ Sys_Milliseconds();
    if (!fastFiles)
    {
        engine->restartFileSystem(sv.checksumFeed);
        SV_LoadHunkUsage(va("maps/%s.d3dbsp", map));
    }

    SV_Step(11);
    if (!preloading)
    {
        if (sv_localClientActive)
            engine->startClientRenderer();
        if (fastFiles)
            engine->loadMapZones(map);
    }

    SV_Step(12);
    engine->beginRemoteScreenUpdate();
    if (!sv_inGameMenusAdded)
        engine->addInGameMenus();
    sv_inGameMenusAdded = true;
    if (!keepMenus && sv_localClientActive)
        engine->activateInGameMenu();
    engine->endRemoteScreenUpdate();

    SV_Step(13);
    SV_ResetConfigstrings();
    dvar_modifiedFlags = 0;
    SV_ClearSnapshotCounters();
    svs.snapFlagServerBit ^= 4;

    SV_Step(14);
    Dvar_SetString(svDvars.nextmap, "map_restart");
    if (cl_paused)
        Dvar_SetInt(cl_paused, 0, DVAR_SOURCE_INTERNAL);

    SV_Step(15);
    SV_LoadCollisionMap(map);

    SV_Step(16);
    SV_NextServerId();

    SV_Step(17);
    sv.state = SS_LOADING;
    if (!fastFiles)
        engine->loadSoundAliases(map);
    engine->initSaveGameBuffers();
    SV_InitGameModule(sv.checksumFeed, false, fromSavedGame);

    SV_Step(18);
    const Dvar *connectPaths = Dvar_RegisterInt("g_connectpaths", 0, 0, 2, DVAR_WRITE_PROTECTED, "Connect paths");
    const bool zombieMode = Dvar_FindVar("zombiemode") && Dvar_GetBool("zombiemode");
    svs.levelStartSave =
        fromSavedGame || SV_IsNoSaveMap(map) || zombieMode ? SV_LEVEL_SAVE_DONE : SV_LEVEL_SAVE_WAITING;

    // The level settles before anyone sees it.
    SV_Step(19);
    sv.timeResidual = SV_DEFAULT_RESIDUAL_TIME;
    for (int i = 0; i < SV_SETTLING_FRAMES; ++i)
    {
        svs.time += SV_SETTLING_FRAME_MSEC;
        SV_RunGameFrame();
    }

    SV_Step(20);
    if (!fromSavedGame && !connectPaths->current.integer)
        SV_CreateBaselines();

    SV_Step(21);
    SV_ReconnectClients();

    SV_Step(22);
    engine->setReferencedArchives(svDvars.pure && svDvars.pure->current.enabled);
    Dvar_SetStringByName("sv_referencedFFCheckSums", "");
    Dvar_SetStringByName("sv_referencedFFNames", "");

    SV_Step(23);
    SV_SetInfoConfigstrings();
    sv.state = SS_GAME;
    Com_Printf(CON_CHANNEL_SERVER, "-----------------------------------\n");
}

void SV_FinalMessage(const char *text)
{
    // Twice, so that a client that loses the first still hears of it.
    for (int pass = 0; pass < 2; ++pass)
    {
        for (int i = 0; i < SV_GetMaxClients(); ++i)
        {
            ServerClient *cl = &svs.clients[i];
            if (cl->state < SV_CS_CONNECTED)
                continue;
            if (!SV_IsLoopbackClient(cl))
                SV_TellDroppedClient(cl, cl->state, text);
            cl->nextSnapshotTime = -1;
        }
        SV_SendClientMessages();
    }
}

void SV_DropAllClients()
{
    for (int i = 0; i < SV_GetMaxClients(); ++i)
    {
        if (svs.clients[i].state < SV_CS_CONNECTED)
            continue;
        // With the game module still up it hears of the leave; at shutdown it
        // is already gone and the slot just empties.
        if (sv_gameRunning)
            SV_DropClient(i, "EXE_DISCONNECTED");
        else
            SV_FreeClientSlot(i);
    }
}

void SV_Shutdown(const char *reason)
{
    if (!sv_running || !sv_running->current.enabled)
        return;
    sv_engineCalls->waitForRenderer();
    Com_Printf(CON_CHANNEL_SERVER, "----- Server Shutdown -----\n");
    I_strncpyz(sv_shutdownReason, reason ? reason : "", sizeof(sv_shutdownReason));
    SV_FinalMessage(reason);
    SV_ShutdownGameModule();
    sv_engineCalls->abandonSaveCommit();
    // Requests a dropped write left queued are the ended level's: the next
    // level would write them under its own state.
    SV_ClearSaveQueue();
    SV_ResetLocalClientFeed();
    SV_DropAllClients();
    if (Dvar_FindVar("com_voip_resume_time"))
        Dvar_SetIntByName("com_voip_resume_time", 0);
    SV_FreeAllClients();
    SV_ClearClientSlots();
    SV_ClearServer();
    Dvar_SetBool(sv_running, false);
    // An exit the level had begun (a fade, a failed next map) ends with the
    // server: a load asked for afterwards must not wait for it.
    G_ClearLevelChanging();
    memset(&svs, 0, sizeof(svs));
    if (Dvar_FindVar("all_players_are_connected"))
        Dvar_SetIntByName("all_players_are_connected", 0);
    Com_Printf(CON_CHANNEL_SERVER, "---------------------------\n");
}

const char *SV_GetShutdownReason()
{
    return sv_shutdownReason;
}

int SV_GetState()
{
    return sv.state;
}

int SV_GetServerTime()
{
    return svs.time;
}

void SV_SetServerTime(int time)
{
    svs.time = time;
    for (ServerClient &cl : svs.clients)
    {
        int *const timers[] = {&cl.nextReliableTime, &cl.lastPacketTime, &cl.lastConnectTime, &cl.nextSnapshotTime};
        for (int *timer : timers)
        {
            if (*timer > time)
                *timer = time;
        }
    }
}

uint8_t SV_GetServerId()
{
    return sv_serverId;
}
