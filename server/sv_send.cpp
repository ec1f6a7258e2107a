// The send path of client messages: compression, the channel, fragments
// still queued, the pace a client's rate allows and the frame's byte totals.
#include "server/sv_local.h"

#include <string.h>

#include "net/net.h"
#include "server/sv_client_local.h"
#include "server/sv_send_local.h"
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
    SV_NET_WARNING_BYTES = 800,    // a larger message shows the network warning
    SV_NET_WARNING_MSEC = 1000,
    SV_CODE_WARNING_NET = 7,
    SV_VOIP_PAUSE_MSEC = 1000,
    SV_DEFAULT_VOIP_THRESHOLD = 1200,
    SV_BPS_FRAMES = 20,   // the average line covers this many sending frames
};

uint8_t sv_compressedMessage[SV_MESSAGE_RAW_HEAD + 1 + NETCHAN_MAX_MESSAGE];

// Bytes sent in this frame: compressed, and as written before compression.
int sv_frameBytes;
int sv_frameRawBytes;
// The average line's window and the ratios it has printed.
int sv_bpsFrames[SV_BPS_FRAMES];
int sv_bpsRawFrames[SV_BPS_FRAMES];
int sv_bpsFrameCount;
double sv_bpsRatioSum;
int sv_bpsRatioCount;

int BitsUsed(const Msg *msg)
{
    return msg->curSize * 8 - ((msg->bit & 7) ? 8 - (msg->bit & 7) : 0);
}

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

// The reason a full reliable ring left: the client goes now.
void SV_DropForPendingReason(ServerClient *cl)
{
    if (!cl->pendingDropReason[0])
        return;
    char reason[SV_DROP_REASON_SIZE];
    I_strncpyz(reason, cl->pendingDropReason, sizeof(reason));
    SV_DropClient(cl, reason);
}

int SV_DvarIntOr(const char *name, int fallback)
{
    const Dvar *dvar = Dvar_FindVar(name);
    return dvar ? dvar->current.integer : fallback;
}

// Large messages leave no room for voice for a while.
void SV_PauseVoiceForLargeMessage(int size)
{
    if (size <= SV_DvarIntOr("com_voip_disable_threshold", SV_DEFAULT_VOIP_THRESHOLD))
        return;
    if (Dvar_FindVar("com_voip_resume_time"))
        Dvar_SetIntByName("com_voip_resume_time", Sys_Milliseconds() + SV_VOIP_PAUSE_MSEC);
}
}   // namespace

bool SV_IsNearClient(const ServerClient *cl)
{
    return SV_IsLoopbackClient(cl) || Sys_IsLANAddress(cl->netchan.remoteAddress);
}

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

int SV_SnapshotRateMsec(const ServerClient *cl, int bytes)
{
    return SV_RateMsec(cl, bytes > NETCHAN_FRAGMENT_SIZE ? NETCHAN_FRAGMENT_SIZE : bytes);
}

int SV_MessageRateMsec(const ServerClient *cl, int bytes)
{
    return SV_RateMsec(cl, bytes);
}

bool SV_MessageWantsFragmentAcks(Msg *msg)
{
    const int bits = BitsUsed(msg);
    if (bits < SV_FRAGMENT_BITS)
        return false;
    msg->needsFragments = 1;
    return (bits / 8 + NETCHAN_FRAGMENT_SIZE - 1) / NETCHAN_FRAGMENT_SIZE >= SV_ACKED_FRAGMENTS;
}

void SV_TransmitNextFragment(ServerClient *cl)
{
    Netchan_TransmitNextFragment(&cl->netchan);
    if (!cl->netchan.unsentFragments)
        SV_ClearNextSnapshotFrame(&cl->netchan, cl);
}

void SV_SendMessageToClient(Msg *msg, ServerClient *cl, bool fragmentAcks)
{
    if (msg->curSize < SV_MESSAGE_RAW_HEAD)
        return;
    memcpy(sv_compressedMessage, msg->data, SV_MESSAGE_RAW_HEAD);
    const int size =
        SV_MESSAGE_RAW_HEAD + MSG_CompressPacket(msg->curSize - SV_MESSAGE_RAW_HEAD, msg->data + SV_MESSAGE_RAW_HEAD,
                                                 sv_compressedMessage + SV_MESSAGE_RAW_HEAD);
    SV_RecordMessageForScriptBudget(SV_ClientNum(cl), size);
    if (size > SV_NET_WARNING_BYTES)
        Com_SetCodeWarning(SV_NET_WARNING_MSEC, SV_CODE_WARNING_NET, "code_warning_net");
    SV_DropForPendingReason(cl);
    ClientSnapshotFrame &frame = cl->frames[cl->netchan.outgoingSequence & (SV_SNAPSHOT_FRAME_COUNT - 1)];
    frame.messageSize = size;
    frame.messageSent = Sys_Milliseconds();
    frame.messageAcked = -1;
    SV_PauseVoiceForLargeMessage(size);

    // Only a peer of the online router is reached through it.
    const bool viaRouter = cl->netchan.remoteAddress.routerSlot < NET_ROUTER_SLOT_SOCKET;
    Netchan_Transmit(&cl->netchan, size, sv_compressedMessage, fragmentAcks, viaRouter);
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
        cl->nextSnapshotTime = now + SV_MessageRateMsec(cl, size);
        return;
    }
    int msec = SV_SnapshotRateMsec(cl, size);
    if (msec < cl->snapshotMsec)
    {
        cl->rateDelayed = 0;
        msec = cl->snapshotMsec;
    }
    else
    {
        cl->rateDelayed = 1;
    }
    cl->nextSnapshotTime = now + msec;
    if (cl->state != SV_CS_ACTIVE && !cl->download.name[0] && cl->nextSnapshotTime < now + SV_IDLE_MESSAGE_MSEC)
        cl->nextSnapshotTime = now + SV_IDLE_MESSAGE_MSEC;
    sv_frameBytes += size;
    // Both totals count the same messages, so that their ratio is the compression's.
    sv_frameRawBytes += msg->curSize;
}

void SV_ResetFrameByteTotals()
{
    sv_frameBytes = 0;
    sv_frameRawBytes = 0;
}

void SV_ReportAverageBPS(int clientsDue)
{
    if (clientsDue <= 0 || !SV_DvarIsSet("sv_showAverageBPS"))
        return;
    sv_bpsFrames[sv_bpsFrameCount % SV_BPS_FRAMES] = sv_frameBytes;
    sv_bpsRawFrames[sv_bpsFrameCount % SV_BPS_FRAMES] = sv_frameRawBytes;
    if (++sv_bpsFrameCount % SV_BPS_FRAMES)
        return;
    int sum = 0, rawSum = 0, peak = 0, rawPeak = 0;
    for (int i = 0; i < SV_BPS_FRAMES; ++i)
    {
        sum += sv_bpsFrames[i];
        rawSum += sv_bpsRawFrames[i];
        if (sv_bpsFrames[i] > peak)
            peak = sv_bpsFrames[i];
        if (sv_bpsRawFrames[i] > rawPeak)
            rawPeak = sv_bpsRawFrames[i];
    }
    const double mean = sum * 0.05;
    const double rawMean = rawSum * 0.05;
    const double ratio = rawSum ? (1.0 - (double)sum / rawSum) * 100.0 : 0.0;
    sv_bpsRatioSum += ratio;
    ++sv_bpsRatioCount;
    Com_Printf(CON_CHANNEL_SERVER, "bpspc(%2.0f) bps(%2.0f) pk(%i) ubps(%2.0f) upk(%i) cr(%2.2f) acr(%2.2f)\n",
               mean / clientsDue, mean, peak, rawMean, rawPeak, ratio, sv_bpsRatioSum / sv_bpsRatioCount);
}

void SV_SendClientSnapshot(ServerClient *cl)
{
    SV_BuildClientSnapshot(cl);
    SV_BeginSnapshotContext();
    Msg msg;
    SV_BeginClientMessage(cl, &msg);
    if (cl->state == SV_CS_ACTIVE || cl->state == SV_CS_ZOMBIE)
        SV_WriteClientSnapshot(&msg, cl);
    SV_FinishClientMessage(&msg, cl);
    SV_EndSnapshotContext();
}

void SV_SendClientMessages()
{
    // A client whose reliable ring overflowed goes before anything is sent.
    for (int i = 0; i < SV_GetMaxClients(); ++i)
    {
        ServerClient *cl = &svs.clients[i];
        if (cl->state >= SV_CS_CONNECTED)
            SV_DropForPendingReason(cl);
    }
    SV_SendClientSnapshots();
}
