// A client's channel message after its header: the compressed payload is
// expanded and its operations run, reliable client commands in sequence and
// batches of user commands. Every count, sequence and number in it comes
// from the peer and is checked before it is used.
#include "server/sv_local.h"

#include <stdlib.h>
#include <string.h>

#include "net/net.h"
#include "server/sv_client_message_local.h"
#include "server/sv_download_local.h"
#include "server/sv_pure_local.h"
#include "server/sv_send_local.h"

namespace
{
enum
{
    CLC_MOVE = 0,
    CLC_MOVE_NO_DELTA = 1,
    CLC_CLIENT_COMMAND = 2,
    CLC_END = 3,
    SV_SERVER_ID_MAP_BITS = 0xF0,   // a map spawn changes these; a map restart the low four
};

uint8_t sv_expandedPayload[SV_EXPANDED_PAYLOAD_SIZE];
void (*sv_gameClientCommand)(int clientNum);

void SV_CallGameClientCommand(int clientNum)
{
    if (sv_gameClientCommand)
        sv_gameClientCommand(clientNum);
    else if (!SV_IsGameModuleReplaced())
        ClientCommand(clientNum);
}

void SV_UpdateUserinfo_f(ServerClient *cl)
{
    I_strncpyz(cl->userinfo, Cmd_ServerArgv(1), sizeof(cl->userinfo));
    SV_UserinfoChanged(cl);
    SV_ClientGame()->userinfoChanged(SV_ClientNum(cl));
}

void SV_Disconnect_f(ServerClient *cl)
{
    // The host, the loopback client, ends its own server by leaving. A
    // dedicated server has no host (its first peer takes slot 0): it starts
    // again when its last client leaves, and any other peer leaves alone.
    const bool host = SV_ClientNum(cl) == 0 && SV_IsLoopbackClient(cl);
    SV_DropClient(cl, "EXE_DISCONNECTED");
    // The drop has left this client a zombie, which the count leaves out.
    const bool emptied = dedicated && dedicated->current.integer && SV_CountConnectedClients() == 0;
    if ((host || emptied) && sv_running && sv_running->current.enabled)
        SV_KillServer(nullptr);
}

// "muteplayer" and "unmuteplayer": the speaker's slot number, 0 to 3.
void SV_SetMute(ServerClient *cl, uint8_t muted)
{
    const int speaker = SV_ArgNumber(1);
    if (speaker < 0 || speaker >= SV_MAX_CLIENTS)
    {
        Com_Printf(CON_CHANNEL_SERVER, "Invalid %s client %i\n", muted ? "mute" : "unmute", speaker);
        return;
    }
    cl->mutedSpeakers[speaker] = muted;
}

void SV_MutePlayer_f(ServerClient *cl)
{
    SV_SetMute(cl, 1);
}

void SV_UnmutePlayer_f(ServerClient *cl)
{
    SV_SetMute(cl, 0);
}

// A client command the server handles itself.
struct SvClientCommandEntry
{
    const char *name;
    void (*handler)(ServerClient *cl);
};

const SvClientCommandEntry sv_clientCommands[] = {
    {"userinfo", SV_UpdateUserinfo_f}, {"disconnect", SV_Disconnect_f},     {"cp", SV_VerifyPure_f},
    {"vdr", SV_ResetPure_f},           {"download", SV_BeginDownload_f},    {"nextdl", SV_NextDownload_f},
    {"stopdl", SV_StopDownload_f},     {"donedl", SV_DoneDownload_f},       {"retransdl", SV_RetransmitDownload_f},
    {"muteplayer", SV_MutePlayer_f},   {"unmuteplayer", SV_UnmutePlayer_f}, {nullptr, nullptr},
};

bool SV_BeginsWith(const char *text, const char *start)
{
    return !strncmp(text, start, strlen(start));
}

// Commands a scoreboard or a menu sends in bursts; they never wait.
bool SV_IsFloodExempt(const char *text)
{
    return SV_BeginsWith(text, "team ") || SV_BeginsWith(text, "score ") || SV_BeginsWith(text, "mr ");
}

bool SV_IsLeaving(const char *text)
{
    return SV_BeginsWith(text, "disconnect") && (text[10] == 0 || text[10] == ' ');
}

// A packet the client sent for another server id: a lost game state goes
// again, a map restart it has not seen yet lets a loading client in.
void SV_HandleOtherServerId(ServerClient *cl)
{
    const uint8_t serverId = (uint8_t)cl->lastServerId;
    if ((serverId & SV_SERVER_ID_MAP_BITS) != (sv_serverId & SV_SERVER_ID_MAP_BITS))
    {
        if (cl->messageAcknowledge > cl->gamestateMessageNum)
        {
            Com_DevPrintf(CON_CHANNEL_SERVER, "%s : dropped gamestate, resending\n", cl->name);
            SV_SendClientGameState(cl);
        }
        return;
    }
    if (cl->state == SV_CS_LOADING)
        SV_ClientEnterWorld(cl, &cl->lastUsercmd);
}
}   // namespace

void SV_SetGameClientCommand(void (*command)(int clientNum))
{
    sv_gameClientCommand = command;
}

int SV_ArgNumber(int index)
{
    // strtol clamps what the int range (long on this target) cannot hold.
    return (int)strtol(Cmd_ServerArgv(index), nullptr, 10);
}

void SV_ExecuteClientCommand(ServerClient *cl, const char *text, bool allowed)
{
    Cmd_TokenizeServerString(text);
    const char *command = Cmd_ServerArgv(0);
    bool handled = false;
    for (const SvClientCommandEntry *entry = sv_clientCommands; entry->name; ++entry)
    {
        if (strcmp(command, entry->name))
            continue;
        // Flood protection holds back the game's commands only: the server's
        // own keep the client's user info, pure check, download and mutes
        // in step with what the client believes it has sent.
        entry->handler(cl);
        handled = true;
        break;
    }
    if (!handled && allowed && sv.state == SS_GAME)
        SV_CallGameClientCommand(SV_ClientNum(cl));
    Cmd_EndTokenizedServerString();
}

bool SV_ClientCommand(ServerClient *cl, Msg *msg)
{
    const int sequence = MSG_ReadLong(msg);
    char text[SV_CLIENT_COMMAND_SIZE];
    MSG_ReadString(msg, text, sizeof(text));
    // A command cut off by the end of the packet is not the one the client sent.
    if (msg->overflowed)
        return true;
    if (sequence <= cl->lastClientCommand)
        return true;
    if (Dvar_GetBool("sv_showCommands"))
        Com_Printf(CON_CHANNEL_SERVER, "clientCommand: %i : %s\n", sequence, text);
    if ((int64_t)sequence > (int64_t)cl->lastClientCommand + 1)
    {
        Com_Printf(CON_CHANNEL_SERVER, "Client %s lost %i clientCommands\n", cl->name,
                   (int)((int64_t)sequence - cl->lastClientCommand - 1));
        SV_DropClient(cl, "EXE_LOSTRELIABLECOMMANDS");
        return false;
    }
    bool allowed = true;
    if (!SV_IsFloodExempt(text) && !SV_IsLeaving(text))
    {
        const int now = SV_GetServerTime();
        if (cl->state == SV_CS_ACTIVE && !SV_IsLoopbackClient(cl) && Dvar_GetBool("sv_floodProtect") &&
            now < cl->nextReliableTime)
        {
            allowed = false;
            Com_DevPrintf(CON_CHANNEL_SERVER, "client text ignored for %s: %s\n", cl->name, text);
        }
        cl->nextReliableTime = now + SV_FLOOD_MSEC;
    }
    SV_ExecuteClientCommand(cl, text, allowed);
    cl->lastClientCommand = sequence;
    I_strncpyz(cl->lastClientCommandText, text, sizeof(cl->lastClientCommandText));
    return true;
}

void SV_ExecuteClientMessage(ServerClient *cl, Msg *msg)
{
    const int payload = msg->curSize - msg->readCount;
    int expanded = 0;
    if (payload > 0 && msg->readCount >= 0)
        expanded = MSG_DecompressPacket(payload, msg->data + msg->readCount, sv_expandedPayload);
    Msg body;
    memset(&body, 0, sizeof(body));
    MSG_InitReadOnly(&body, sv_expandedPayload, expanded > 0 ? expanded : 0);

    if ((uint8_t)cl->lastServerId != sv_serverId && !cl->download.name[0])
    {
        SV_HandleOtherServerId(cl);
        return;
    }
    int operation;
    for (;;)
    {
        operation = MSG_ReadBits(&body, 3);
        if (operation != CLC_CLIENT_COMMAND)
            break;
        if (!SV_ClientCommand(cl, &body) || cl->state == SV_CS_ZOMBIE)
            return;
    }
    if (Dvar_GetBool("sv_pure") && cl->pureState == SV_PURE_INVALID)
    {
        cl->nextSnapshotTime = -1;
        SV_DropClient(cl, "EXE_UNPURECLIENTDETECTED");
        // The drop's 'w' command rides in one last snapshot, sent as to a
        // client still in the world.
        if (cl->state == SV_CS_ZOMBIE)
        {
            cl->state = SV_CS_ACTIVE;
            SV_SendClientSnapshot(cl);
            if (cl->state == SV_CS_ACTIVE)
                cl->state = SV_CS_ZOMBIE;
        }
        return;
    }
    if (operation == CLC_MOVE)
        SV_UserMove(cl, &body, true);
    else if (operation == CLC_MOVE_NO_DELTA)
        SV_UserMove(cl, &body, false);
    else if (operation != CLC_END)
        Com_PrintWarning(CON_CHANNEL_SERVER, "WARNING: bad command byte %i for client %i\n", operation,
                         SV_ClientNum(cl));
}
