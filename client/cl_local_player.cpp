// Stand-in of the local client until the client exists: client 0 of the in-process server, moved by a command file.
//
// After each map spawn it connects over the loopback queues and moves by the
// command file "sv_localCommandFile" names.
// A command's time is an offset from the server frame the player spawned in
// (the server's spawn stand-in places him): it goes out in the first frame
// at least that much later, one command a frame, stamped with that frame's
// server time, and asks for the weapon the server's "a" commands last
// selected. The file's "origin" and "angles" lines are the movement
// runner's and are ignored here, with a message: the level places the
// player. A file with a bad line is refused with the line's number and the
// fault, and nothing of it runs.
#include "client/cl_net_local.h"

#include <string.h>

#include "core/core.h"
#include "server/server.h"

namespace
{
ClNetConnection cl_local;

struct
{
    int serverId;   // the spawn bits of the "sv_serverid" the connect was made for, -1 before
    SvCommandFile commands;
    int commandsRun;
    int lastMoveTime;   // server time of the last command handed on
} cl_feed = {-1, {}, 0, 0};

void CL_LoadLocalCommandFile()
{
    SV_FreeCommandFile(&cl_feed.commands);
    cl_feed.commandsRun = 0;
    const char *name = Dvar_FindVar("sv_localCommandFile") ? Dvar_GetString("sv_localCommandFile") : "";
    if (!name[0])
        return;
    void *buffer = nullptr;
    const int size = FS_ReadFile(name, &buffer);
    if (size < 0 || !buffer)
    {
        Com_PrintWarning(CON_CHANNEL_CLIENT, "sv_localCommandFile: cannot read %s\n", name);
        return;
    }
    const bool good = SV_ParseCommandFile((const char *)buffer, size, &cl_feed.commands);
    FS_FreeFile(buffer);
    if (!good)
    {
        Com_PrintWarning(CON_CHANNEL_CLIENT, "sv_localCommandFile: %s:%d: %s; no command of it runs\n", name,
                         cl_feed.commands.badLine, cl_feed.commands.fault);
        SV_FreeCommandFile(&cl_feed.commands);
        return;
    }
    if (cl_feed.commands.hasOrigin)
        Com_Printf(CON_CHANNEL_CLIENT, "sv_localCommandFile: %s:%d: origin ignored: the level places the player\n",
                   name, cl_feed.commands.originLine);
    if (cl_feed.commands.hasAngles)
        Com_Printf(CON_CHANNEL_CLIENT, "sv_localCommandFile: %s:%d: angles ignored: the level places the player\n",
                   name, cl_feed.commands.anglesLine);
}

// A level the in-process server spawned since the last connect: a new
// connection, and the command file read again.
void CL_ConnectToLocalServer()
{
    if (SV_GetState() != SS_GAME || !Dvar_FindVar("sv_serverid"))
        return;
    // The id's low bits count map restarts, which the connection lives through.
    const int serverId = Dvar_GetInt("sv_serverid") & CL_NET_SERVER_ID_MAP_BITS;
    if (serverId == cl_feed.serverId)
        return;
    cl_feed.serverId = serverId;
    cl_feed.lastMoveTime = 0;
    NetAdr loopback = {};
    loopback.type = NA_LOOPBACK;
    CL_NetConnect(&cl_local, loopback, Netchan_GetQport(), "\\name\\Player", Sys_Milliseconds());
    CL_LoadLocalCommandFile();
}

void CL_FeedLocalCommands()
{
    if (cl_local.state < CA_PRIMED)
        return;
    const int spawnTime = SV_GetLocalPlayerSpawnTime();
    const int levelTime = SV_GetServerTime();
    if (spawnTime < 0 || levelTime == cl_feed.lastMoveTime || cl_feed.commandsRun >= cl_feed.commands.commandCount)
        return;
    const SvFileCommand &next = cl_feed.commands.commands[cl_feed.commandsRun];
    if ((long long)levelTime - spawnTime < next.cmd.serverTime)
        return;
    UserCmd cmd = next.cmd;
    cmd.serverTime = levelTime;
    cmd.weapon = (uint8_t)cl_local.selectedWeapon;
    CL_NetAddMove(&cl_local, &cmd);
    ++cl_feed.commandsRun;
    cl_feed.lastMoveTime = levelTime;
}
}   // namespace

void CL_PacketEvent(NetAdr *from, Msg *msg, int time)
{
    if (from && msg)
        CL_NetPacketEvent(&cl_local, *from, msg, time);
}

void CL_LocalPlayerFrame()
{
    if (!Dvar_FindVar("sv_running") || !Dvar_GetBool("sv_running"))
    {
        if (cl_local.state != CA_DISCONNECTED)
            CL_NetReset(&cl_local);
        cl_feed.serverId = -1;
        return;
    }
    if (Dvar_FindVar("sv_serverid") && (Dvar_GetInt("sv_serverid") & CL_NET_SERVER_ID_MAP_BITS) != cl_feed.serverId)
        CL_ConnectToLocalServer();
    CL_FeedLocalCommands();
    CL_NetFrame(&cl_local, Sys_Milliseconds());
}

const ClNetConnection *CL_GetLocalConnection()
{
    return &cl_local;
}

bool CL_SendLocalClientCommand(const char *text)
{
    return cl_local.state >= CA_PRIMED && CL_NetAddReliableCommand(&cl_local, text);
}
