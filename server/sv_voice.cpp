// Voice between clients: a client in the world speaks through the game's
// routing, one still loading straight to the other connected clients. What
// each listener is handed waits in its queue until its next message has
// gone, then leaves as one connectionless voice packet.
#include "server/sv_local.h"

#include <string.h>

#include "net/net.h"
#include "server/sv_client_local.h"

namespace
{
enum
{
    SV_VOICE_MESSAGE_SIZE = 131072,
};

uint8_t sv_voiceMessage[SV_VOICE_MESSAGE_SIZE];

// The next voice packet of the message: a size byte of 1 .. 256 and the data;
// false (with the message) for a bad size.
bool SV_ReadVoicePacket(ServerClient *cl, Msg *msg, VoicePacket *packet)
{
    const int size = MSG_ReadByte(msg);
    if (msg->overflowed || size < 1 || size > SV_VOICE_DATA_SIZE || msg->curSize - msg->readCount < size)
    {
        Com_Printf(CON_CHANNEL_SERVER, "Received invalid voice packet of size %i from %s\n", size, cl->name);
        return false;
    }
    packet->dataSize = size;
    MSG_ReadData(msg, packet->data, size);
    return true;
}
}   // namespace

void SV_SendClientVoiceData(ServerClient *cl)
{
    if (cl->state != SV_CS_ACTIVE || cl->voicePacketCount <= 0)
        return;
    Msg msg;
    MSG_Init(&msg, sv_voiceMessage, (int)sizeof(sv_voiceMessage));
    MSG_WriteString(&msg, "v");
    MSG_WriteByte(&msg, cl->voicePacketCount);
    for (int i = 0; i < cl->voicePacketCount; ++i)
    {
        const VoicePacket &packet = cl->voicePackets[i];
        MSG_WriteByte(&msg, packet.talker);
        MSG_WriteByte(&msg, packet.dataSize);
        MSG_WriteData(&msg, packet.data, packet.dataSize);
    }
    if (msg.overflowed)
    {
        Com_PrintWarning(CON_CHANNEL_SERVER, "WARNING: voice msg overflowed for %s\n", cl->name);
        return;
    }
    NET_OutOfBandVoice(NS_SERVER, cl->netchan.remoteAddress, msg.data, msg.curSize);
    cl->voicePacketCount = 0;
}

void SV_ReadClientVoice(ServerClient *cl, Msg *msg)
{
    if (!SV_DvarIsSet("sv_voice"))
        return;
    const int count = MSG_ReadByte(msg);
    VoicePacket packet;
    for (int i = 0; i < count && !msg->overflowed; ++i)
    {
        if (!SV_ReadVoicePacket(cl, msg, &packet))
            return;
        if (cl->gentity && sv_gameRunning && !SV_IsGameModuleReplaced())
            G_SendVoiceToClients(cl->gentity, &packet);
    }
}

void SV_RelayVoice(ServerClient *cl, Msg *msg)
{
    if (!SV_DvarIsSet("sv_voice"))
        return;
    const int speaker = SV_ClientNum(cl);
    const int maxClients = SV_GetMaxClients();
    const int count = MSG_ReadByte(msg);
    VoicePacket packet;
    for (int i = 0; i < count && !msg->overflowed; ++i)
    {
        if (!SV_ReadVoicePacket(cl, msg, &packet))
            return;
        for (int listener = 0; listener < maxClients; ++listener)
        {
            if (listener != speaker && svs.clients[listener].state >= SV_CS_CONNECTED &&
                SV_ClientHearsVoiceFrom(listener, speaker))
                SV_QueueVoicePacket(listener, &packet, speaker);
        }
    }
}
