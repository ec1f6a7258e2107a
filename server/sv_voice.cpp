// Voice from clients: a client in the world speaks through the game's
// routing, one still loading straight to the other connected clients.
#include "server/sv_local.h"

#include "net/net.h"
#include "server/sv_client_local.h"

namespace
{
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
