// The user commands of a client packet: a batch of up to 32, each a keyed
// delta of the one before, run through the game in time order. The key
// binds a batch to what the client last received, so a batch built for
// another packet reads back as noise rather than as commands.
#include "server/sv_local.h"

#include <string.h>

#include "gameshared/bg_records.h"
#include "net/net.h"
#include "server/sv_client_message_local.h"
#include "server/sv_pure_local.h"

namespace
{
// The player state the batch's first delta and its weapon checks go by; a
// client without a player yet has an empty one.
const PlayerState *SV_ClientPlayerState(const ServerClient *cl)
{
    static PlayerState empty;
    if (cl->gentity && cl->gentity->client)
        return &cl->gentity->client->ps;
    return &empty;
}

// A weapon the player does not hold is taken as the one in its hands.
void SV_KeepHeldWeapons(const PlayerState *ps, UserCmd *cmd)
{
    const int count = BG_GetNumWeapons();
    if (cmd->weapon > count || !BG_PlayerHasWeapon(cmd->weapon, ps))
        cmd->weapon = (uint8_t)ps->weapon;
    if (cmd->offHandIndex > count || !BG_PlayerHasWeapon(cmd->offHandIndex, ps))
        cmd->offHandIndex = (uint8_t)ps->offHandIndex;
}

// Whether the client's reliable acknowledge names a command the ring still
// holds: not ahead of the last queued, not a whole ring behind.
bool SV_AcknowledgeInRing(const ServerClient *cl)
{
    const int64_t behind = (int64_t)cl->reliable.sequence - cl->reliable.acknowledge;
    return behind >= 0 && behind < SV_RELIABLE_COMMANDS;
}
}   // namespace

void SV_UserMove(ServerClient *cl, Msg *msg, bool delta)
{
    // Only a message the server sent can be a delta base.
    const int lastSent = cl->netchan.outgoingSequence - 1;
    const bool acknowledgeSent = cl->messageAcknowledge >= 0 && cl->messageAcknowledge <= lastSent;
    cl->deltaMessage = delta && acknowledgeSent ? cl->messageAcknowledge : -1;
    if (!SV_AcknowledgeInRing(cl))
        return;
    const int count = MSG_ReadByte(msg);
    if (count < 1)
    {
        Com_Printf(CON_CHANNEL_SERVER, "cmdCount < 1\n");
        return;
    }
    if (count > SV_MAX_PACKET_USERCMDS)
    {
        Com_Printf(CON_CHANNEL_SERVER, "cmdCount > MAX_PACKET_USERCMDS\n");
        return;
    }
    const int key =
        MSG_UsercmdKey(sv.checksumFeed, cl->messageAcknowledge, SV_ReliableCommand(cl, cl->reliable.acknowledge)->text);
    const PlayerState *ps = SV_ClientPlayerState(cl);
    UserCmd sent;
    MSG_UsercmdFromPlayerState(ps, &sent);
    UserCmd cmds[SV_MAX_PACKET_USERCMDS];
    for (int i = 0; i < count; ++i)
    {
        // Each delta is of the command as the client sent it.
        UserCmd next;
        MSG_ReadDeltaUsercmd(msg, key, &sent, &next);
        sent = next;
        cmds[i] = next;
        SV_KeepHeldWeapons(ps, &cmds[i]);
    }
    int reported[3];
    for (int i = 0; i < 3; ++i)
        reported[i] = MSG_ReadLong(msg);
    const int reportedValue = MSG_ReadLong(msg);
    // A batch cut short is not the one the client sent.
    if (msg->overflowed)
        return;
    memcpy(cl->reportedPosition, reported, sizeof(cl->reportedPosition));
    cl->reportedValue = reportedValue;

    if (acknowledgeSent)
    {
        ClientSnapshotFrame &frame = cl->frames[cl->messageAcknowledge % SV_SNAPSHOT_FRAME_COUNT];
        if (!SV_IsFrameAcknowledged(frame))
            frame.messageAcked = SV_AcknowledgeTime(Sys_Milliseconds());
    }
    if (cl->state == SV_CS_LOADING)
        SV_ClientEnterWorld(cl, &cmds[0]);
    if (Dvar_GetBool("sv_pure") && cl->pureState == SV_PURE_UNCHECKED)
    {
        SV_DropClient(cl, "EXE_CANNOTVALIDATEPURECLIENT");
        return;
    }
    if (cl->state != SV_CS_ACTIVE)
    {
        cl->deltaMessage = -1;
        return;
    }
    const int lastTime = cmds[count - 1].serverTime;
    for (int i = 0; i < count && cl->state == SV_CS_ACTIVE; ++i)
    {
        if (cmds[i].serverTime > lastTime || cmds[i].serverTime <= cl->lastUsercmd.serverTime)
            continue;
        SV_ClientThink(cl, &cmds[i]);
    }
}

void SV_ClientThink(ServerClient *cl, const UserCmd *cmd)
{
    const int now = SV_GetServerTime();
    if ((int64_t)cmd->serverTime - now > SV_COMMAND_TIME_AHEAD_MSEC)
    {
        Com_PrintError(CON_CHANNEL_SERVER, "Invalid command time %i from client %s, current server time is %i",
                       cmd->serverTime, cl->name, now);
        return;
    }
    cl->lastUsercmd = *cmd;
    if (cl->state != SV_CS_ACTIVE)
        return;
    const int slot = SV_ClientNum(cl);
    SV_ClientGame()->setCommandTime(slot, cmd->serverTime);
    SV_ClientGame()->think(slot);
}
