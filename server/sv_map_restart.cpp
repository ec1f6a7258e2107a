// Map restarts and the pending map change: "fast_restart", "map_restart" and
// "checkpoint_restart" ask for a restart that the next server frame runs; a
// saved game waiting to load runs there too.
#include <string.h>

#include "server/sv_local.h"
#include "server/sv_local_client.h"
#include "server/sv_operator_local.h"
#include "server/sv_save_local.h"

namespace
{
enum
{
    SV_SERVER_ID_RESTART_BITS = 0x0F,
};

struct SvPendingRestart
{
    bool requested;
    int argument;   // SV_RESTART_QUICK or SV_RESTART_FULL
};
SvPendingRestart sv_pendingRestart;
int sv_mapStartFrame = -1;   // the common frame of the last spawn or restart

// The lower four bits of the server id count restarts of the same map.
void SV_NextRestartServerId()
{
    sv_serverId = (uint8_t)((sv_serverId & ~SV_SERVER_ID_RESTART_BITS) | ((sv_serverId + 1) & SV_SERVER_ID_RESTART_BITS));
    svs.snapFlagServerBit ^= 4;
    Dvar_SetInt(svDvars.serverid ? svDvars.serverid : Dvar_FindVar("sv_serverid"), sv_serverId,
                DVAR_SOURCE_INTERNAL);
}

void SV_ResetTimescale(const char *name)
{
    const Dvar *dvar = Dvar_FindVar(name);
    if (dvar)
        Dvar_Reset(dvar, DVAR_SOURCE_INTERNAL);
}

// The clients come back into the restarted game; a client the game refuses
// now is dropped, an active one enters the world again at once.
void SV_ReconnectAfterRestart(bool fromSave, bool keptPersistent)
{
    const char restartCommand = keptPersistent ? 'n' : 'B';
    for (int i = 0; i < SV_GetMaxClients(); ++i)
    {
        ServerClient *cl = &svs.clients[i];
        if (cl->state < SV_CS_CONNECTED)
        {
            const GameEntity *ent = i < SV_GetGameEntityCount() ? SV_GentityNum(i) : nullptr;
            if (ent && ent->inUse)
                SV_ClientGame()->disconnect(i);
            continue;
        }
        if (fromSave)
            SV_SendServerCommand(cl, 1, "%c 1", restartCommand);
        else
            SV_SendServerCommand(cl, 1, "%c", restartCommand);
        const char *denied = SV_ClientGame()->connect(i, cl->scriptObject);
        if (denied)
        {
            SV_DropClient(cl, denied);
            Com_Printf(CON_CHANNEL_SERVER, "SV_MapRestart_f: dropped client %i - denied!\n", i);
            continue;
        }
        if (cl->state == SV_CS_ACTIVE)
        {
            const UserCmd cmd = cl->lastUsercmd;
            SV_ClientEnterWorld(cl, &cmd);
        }
    }
}
}   // namespace

bool SV_IsValidSaveName(const char *name)
{
    char stem[SV_SAVE_PATH_SIZE];
    I_strncpyz(stem, name, sizeof(stem));
    if (SV_HasSaveExtension(stem))
        stem[strlen(stem) - SV_SAVE_EXTENSION_LENGTH] = 0;
    return SV_IsValidGameName(stem);
}

void SV_NoteMapStartFrame()
{
    sv_mapStartFrame = com_frameNumber;
}

bool SV_IsMapRestartRequested()
{
    return sv_pendingRestart.requested;
}

void SV_ClearMapRestartRequest()
{
    sv_pendingRestart.requested = false;
    sv_pendingRestart.argument = SV_RESTART_QUICK;
}

void SV_RequestMapRestart(int argument)
{
    sv_pendingRestart.requested = true;
    sv_pendingRestart.argument = argument;
    if (!SV_IsRunning())
        SV_ProcessPendingMapChange();
}

void SV_FastRestart_f()
{
    // Only once the host's client has acknowledged a snapshot of this level.
    if (svs.clients[0].deltaMessage != -1)
        SV_RequestMapRestart(SV_RESTART_QUICK);
}

void SV_FullRestart_f()
{
    SV_RequestMapRestart(SV_RESTART_FULL);
}

void SV_CheckpointRestart_f()
{
    SV_ClearMapRestartRequest();
    SV_ProcessPendingMapChange();
}

bool SV_ProcessPendingMapChange()
{
    if (sv_pendingRestart.requested && SV_IsRunning())
    {
        const int argument = sv_pendingRestart.argument;
        if (cl_paused)
            Dvar_SetInt(cl_paused, 1, DVAR_SOURCE_INTERNAL);
        SV_MapRestart_f(false, argument == SV_RESTART_QUICK);
        if (cl_paused)
            Dvar_SetInt(cl_paused, 0, DVAR_SOURCE_INTERNAL);
        return true;
    }
    if (G_IsLevelChanging() || !SV_HasPendingLoad())
        return false;
    char saveMap[SV_MAP_NAME_SIZE];
    char saveName[SV_SAVE_PATH_SIZE];
    if (!SV_TakePendingLoad(saveName, sizeof(saveName), saveMap, sizeof(saveMap)))
        return false;
    if (SV_IsRunning() && !I_stricmp(saveMap, Dvar_GetString("mapname")))
    {
        SV_SetLoadingSave(saveName);
        SV_MapRestart_f(true, true);
        return true;
    }
    // The name goes into a command line: one that could carry a second
    // command stays out.
    if (!SV_IsValidSaveName(saveName))
    {
        Com_PrintError(CON_CHANNEL_SERVER, "Refused saved game name \"%s\"\n", saveName);
        return true;
    }
    Cbuf_AddText(0, va(Dvar_GetBool("sv_cheats") ? "devmap %s\n" : "map %s\n", saveName));
    return true;
}

void SV_MapRestart_f(bool fromSave, bool quick)
{
    SV_Engine()->waitForRenderer();
    if (!SV_IsRunning())
    {
        Com_Printf(CON_CHANNEL_SERVER, "Server is not running.\n");
        return;
    }
    for (ServerClient &cl : svs.clients)
        cl.reportedConnectionState = 0;
    const bool requested = sv_pendingRestart.requested;
    if (requested)
    {
        if (Dvar_FindVar("all_players_are_connected"))
            Dvar_SetIntByName("all_players_are_connected", 0);
        sv.restartCount = 0;
    }
    SV_ClearPendingLoad();
    SV_ClearMapRestartRequest();
    SV_InitGameType();
    I_strncpyz(sv.gametype, Dvar_GetString("g_gametype"), sizeof(sv.gametype));

    if (!quick)
    {
        G_ClearPersistentDataFlag();
        char map[SV_MAP_NAME_SIZE];
        I_strncpyz(map, Dvar_GetString("mapname"), sizeof(map));
        for (char *c = map; *c; ++c)
        {
            if (*c == '\\' || *c == ':')
                *c = '/';
        }
        SV_SpawnServer(map, false, true);
        SV_NoteMapStartFrame();
        return;
    }
    if (com_frameNumber == sv_mapStartFrame)
        return;

    Dvar_ClearServerInfoFlag();
    SV_ResetTimescale("com_timescale");
    SV_ResetTimescale("timescale");
    const bool keptPersistent = G_GetPersistentDataFlag();
    SV_Engine()->beginRemoteScreenUpdate();
    if (sv_gameRunning)
    {
        sv_gameRunning = false;
        SV_GameShutdown(keptPersistent);
    }
    SV_Engine()->endRemoteScreenUpdate();
    SV_InitGameModule(Sys_Milliseconds(), true, fromSave);
    Dvar_RegisterBool("debugCurves", false, 0, "Draw active curves.");
    Curve_InitAll();
    sv.timeResidual = SV_DEFAULT_RESIDUAL_TIME;
    svs.nextCachedSnapshotEntities = 0;
    svs.nextCachedSnapshotClients = 0;
    svs.nextCachedSnapshotFrames = 0;
    if (!requested)
        ++sv.restartCount;

    SV_NextRestartServerId();
    SV_NoteMapStartFrame();
    sv.state = SS_LOADING;
    sv.restarting = true;
    SV_ReconnectAfterRestart(fromSave, keptPersistent);
    // The restarted level places the loopback player again (the spawn stand-in).
    SV_ResetLocalClientFeed();
    // Tests that stand in for the game module have no level script or corpses.
    const bool gameModule = !SV_IsGameModuleReplaced();
    if (fromSave && gameModule)
        G_SaveRestored();
    sv.state = SS_GAME;
    sv.restarting = false;
    if (gameModule)
        G_FreeActorCorpses();
}
