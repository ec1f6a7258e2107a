// The send path of client messages: compression, the channel, fragments
// still queued and the pace a client's rate allows.
#include "server/sv_local.h"

#include <string.h>

#include "net/net.h"
#include "server/sv_client_local.h"
#include "server/sv_download_local.h"
#include "server/sv_snapshot_local.h"

namespace
{
enum
{
    SV_MESSAGE_RAW_HEAD = 4,   // the last client command, never compressed
    SV_FRAGMENT_BITS = 9313,   // a message of this many bits goes in fragments
    SV_ACKED_FRAGMENTS = 4,    // from this many fragments on each is acknowledged
    SV_RATE_OVERHEAD = 64,     // bytes of a datagram besides the message
    SV_MIN_MAX_RATE = 1000,
    SV_IDLE_MESSAGE_MSEC = 1000,   // a client not in the world gets a message at most this often
    SV_FRAGMENT_RESEND_MSEC = 50,
};

uint8_t sv_compressedMessage[SV_MESSAGE_RAW_HEAD + 1 + NETCHAN_MAX_MESSAGE];
}   // namespace

int SV_ClientRate(const ServerClient *cl)
{
    int rate = cl->rate;
    const Dvar *maxRate = Dvar_FindVar("sv_maxRate");
    if (maxRate && maxRate->current.integer)
    {
        if (maxRate->current.integer < SV_MIN_MAX_RATE)
            Dvar_SetIntByName("sv_maxRate", SV_MIN_MAX_RATE);
        if (maxRate->current.integer < rate)
            rate = maxRate->current.integer;
    }
    return rate > 0 ? rate : SV_MIN_MAX_RATE;
}

namespace
{
// Milliseconds the client's rate takes for that many bytes.
int SV_RateMsec(const ServerClient *cl, int bytes)
{
    const int rate = SV_ClientRate(cl);
    const int msec = (int)(((int64_t)bytes + SV_RATE_OVERHEAD) * 1000 / rate);
    if (SV_DvarIsSet("sv_debugRate"))
        Com_Printf(CON_CHANNEL_SERVER, "It would take %ims to send %i bytes to client %s (rate %i)\n", msec, bytes,
                   cl->name, rate);
    return msec;
}

int SV_SendRateMsec(const ServerClient *cl, int bytes)
{
    return SV_RateMsec(cl, bytes > NETCHAN_FRAGMENT_SIZE ? NETCHAN_FRAGMENT_SIZE : bytes);
}

bool SV_IsNearClient(const ServerClient *cl)
{
    return cl->netchan.remoteAddress.type == NA_LOOPBACK || Sys_IsLANAddress(cl->netchan.remoteAddress);
}

// The reason a full reliable ring left: the client goes now.
void SV_DropForPendingReason(ServerClient *cl)
{
    if (!cl->pendingDropReason[0])
        return;
    char reason[SV_DROP_REASON_SIZE];
    I_strncpyz(reason, cl->pendingDropReason, sizeof(reason));
    SV_DropClient(cl, reason);
}

void SV_TransmitNextFragment(ServerClient *cl)
{
    Netchan_TransmitNextFragment(&cl->netchan);
    if (!cl->netchan.unsentFragments)
        SV_ClearNextSnapshotFrame(&cl->netchan, cl);
}

uint8_t sv_messageBuffer[NETCHAN_MAX_MESSAGE];

// The message of a due client without a snapshot: the last client command
// it ran, its unacknowledged server commands, download blocks, the end. One
// whose commands alone do not fit is told so and dropped.
void SV_SendCommandMessage(ServerClient *cl)
{
    Msg msg;
    MSG_Init(&msg, sv_messageBuffer, (int)sizeof(sv_messageBuffer));
    msg.lastEntityRef = -1;
    MSG_WriteLong(&msg, cl->lastClientCommand);
    if (cl->state == SV_CS_ACTIVE || cl->state == SV_CS_ZOMBIE)
        SV_WriteReliableCommands(cl, &msg);
    if (cl->state != SV_CS_ZOMBIE)
        SV_WriteDownloadToClient(cl, &msg);
    MSG_WriteByte(&msg, SVC_EOF);
    if (msg.overflowed)
    {
        Com_PrintWarning(CON_CHANNEL_SERVER, "WARNING: client disconnected for msg overflow: %s\n", cl->name);
        NET_OutOfBandPrint(NS_SERVER, false, cl->netchan.remoteAddress, "disconnect");
        SV_DropClient(cl, "EXE_SERVERMESSAGEOVERFLOW");
        return;
    }
    SV_SendMessageToClient(&msg, cl, SV_MessageWantsFragmentAcks(&msg));
}
}   // namespace

bool SV_MessageWantsFragmentAcks(Msg *msg)
{
    const int bits = msg->curSize * 8 + (msg->bit & 7);
    if (bits < SV_FRAGMENT_BITS)
        return false;
    msg->needsFragments = 1;
    return (bits / 8 + NETCHAN_FRAGMENT_SIZE - 1) / NETCHAN_FRAGMENT_SIZE >= SV_ACKED_FRAGMENTS;
}

void SV_SendMessageToClient(Msg *msg, ServerClient *cl, bool fragmentAcks)
{
    if (msg->curSize < SV_MESSAGE_RAW_HEAD)
        return;
    memcpy(sv_compressedMessage, msg->data, SV_MESSAGE_RAW_HEAD);
    const int size =
        SV_MESSAGE_RAW_HEAD + MSG_CompressPacket(msg->curSize - SV_MESSAGE_RAW_HEAD, msg->data + SV_MESSAGE_RAW_HEAD,
                                                 sv_compressedMessage + SV_MESSAGE_RAW_HEAD);
    SV_DropForPendingReason(cl);
    ClientSnapshotFrame &frame = cl->frames[cl->netchan.outgoingSequence & (SV_SNAPSHOT_FRAME_COUNT - 1)];
    frame.messageSize = size;
    frame.messageSent = Sys_Milliseconds();
    frame.messageAcked = -1;

    Netchan_Transmit(&cl->netchan, size, sv_compressedMessage, fragmentAcks, true);
    if (!cl->netchan.unsentFragments)
        SV_ClearNextSnapshotFrame(&cl->netchan, cl);
    const int now = SV_GetServerTime();
    if (SV_IsNearClient(cl))
    {
        cl->nextSnapshotTime = now - 1;
        return;
    }
    if (msg->needsFragments && cl->netchan.unsentFragments)
    {
        const int pass = cl->netchan.resendPass;
        while (cl->netchan.unsentFragments && cl->state != SV_CS_FREE &&
               (!fragmentAcks || cl->netchan.resendPass == pass))
            SV_TransmitNextFragment(cl);
        cl->nextSnapshotTime = now + SV_RateMsec(cl, size);
        return;
    }
    int msec = SV_SendRateMsec(cl, size);
    cl->rateDelayed = msec >= cl->snapshotMsec;
    if (msec < cl->snapshotMsec)
        msec = cl->snapshotMsec;
    cl->nextSnapshotTime = now + msec;
    if (cl->state != SV_CS_ACTIVE && !cl->download.name[0] && cl->nextSnapshotTime < now + SV_IDLE_MESSAGE_MSEC)
        cl->nextSnapshotTime = now + SV_IDLE_MESSAGE_MSEC;
}

void SV_SendClientMessages()
{
    // Snapshots come with their own writer; until then a due client's message
    // carries what this side has for it: its unacknowledged server commands
    // (in the game and dropped), download blocks and the end. A client with
    // fragments still queued gets the next one instead.
    const int now = SV_GetServerTime();
    for (int i = 0; i < SV_GetMaxClients(); ++i)
    {
        ServerClient *cl = &svs.clients[i];
        if (cl->state >= SV_CS_CONNECTED)
            SV_DropForPendingReason(cl);
        if (cl->state == SV_CS_FREE || now < cl->nextSnapshotTime - 10)
            continue;
        if (!cl->netchan.unsentFragments)
        {
            SV_SendCommandMessage(cl);
            continue;
        }
        if (SV_IsNearClient(cl))
            cl->nextSnapshotTime = now - 1;
        else
            cl->nextSnapshotTime = now + SV_SendRateMsec(cl, Netchan_NextFragmentLength(&cl->netchan)) +
                                   SV_FRAGMENT_RESEND_MSEC * cl->netchan.resendPass;
        SV_TransmitNextFragment(cl);
    }
}
