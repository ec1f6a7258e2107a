// Stand-in of the client's connection until the client exists: the connect exchange and the server's texts.
//
// getchallenge -> "challengeResponse %i" -> connect "<user info>" ->
// "connectResponse %s" -> the seven "stats" packets -> "statResponse %i"
// with the bits of the packets still missing; at 0 the channel takes over.
#include "client/cl_net_local.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "core/core.h"

namespace
{
// The text after the marker, up to the end of the packet.
void ReadConnectionlessText(Msg *msg, char *text, int size)
{
    MSG_BeginReading(msg);
    MSG_ReadLong(msg);
    MSG_ReadString(msg, text, size);
}

void SendChallengeRequest(ClNetConnection *conn, int time)
{
    conn->lastStepTime = time;
    NET_OutOfBandPrint(NS_CLIENT, false, conn->serverAddress, "getchallenge");
}

void SendConnect(ClNetConnection *conn, int time)
{
    conn->lastStepTime = time;
    char info[CL_NET_USERINFO_SIZE];
    I_strncpyz(info, conn->userinfo, sizeof(info));
    char number[16];
    Com_sprintf(number, sizeof(number), "%i", CL_NET_PROTOCOL);
    Info_SetValueForKey(info, "protocol", number);
    Com_sprintf(number, sizeof(number), "%i", conn->challenge);
    Info_SetValueForKey(info, "challenge", number);
    Com_sprintf(number, sizeof(number), "%i", conn->qport);
    Info_SetValueForKey(info, "qport", number);
    char text[CL_NET_USERINFO_SIZE + 16];
    Com_sprintf(text, sizeof(text), "connect \"%s\"", info);
    NET_OutOfBandPrint(NS_CLIENT, false, conn->serverAddress, text);
}

// Every packet the server still wants: "stats", the qport, the packet's
// number and its share of the block.
void SendStats(ClNetConnection *conn, int time)
{
    conn->lastStepTime = time;
    for (int n = 0; n < CL_NET_STATS_PACKETS; ++n)
    {
        if (!(conn->statsMissing & (1 << n)))
            continue;
        uint8_t packet[16 + CL_NET_STATS_PACKET_SIZE];
        const int offset = n * CL_NET_STATS_PACKET_SIZE;
        const int size = CL_NET_STATS_SIZE - offset < CL_NET_STATS_PACKET_SIZE ? CL_NET_STATS_SIZE - offset
                                                                               : CL_NET_STATS_PACKET_SIZE;
        int length = 0;
        memcpy(packet, "stats", 6);
        length += 6;
        packet[length++] = (uint8_t)(conn->qport & 0xff);
        packet[length++] = (uint8_t)((conn->qport >> 8) & 0xff);
        packet[length++] = (uint8_t)n;
        memcpy(packet + length, conn->stats + offset, (size_t)size);
        length += size;
        NET_OutOfBandData(NS_CLIENT, false, conn->serverAddress, packet, length);
    }
}

// A decimal number that fills its whole text; false for anything else.
bool ParseInt(const char *text, long long low, long long high, int *out)
{
    if (!text || !text[0])
        return false;
    char *end = nullptr;
    const long long value = strtoll(text, &end, 10);
    if (*end || value < low || value > high)
        return false;
    *out = (int)value;
    return true;
}

void HandleConnectionless(ClNetConnection *conn, Msg *msg, int time)
{
    char text[MSG_MAX_STRING_CHARS];
    ReadConnectionlessText(msg, text, sizeof(text));
    // The command is the first word; its argument runs to the end.
    size_t wordLength = strcspn(text, " \n");
    const char *arg = text[wordLength] ? text + wordLength + 1 : text + wordLength;
    char word[32];
    I_strncpyz(word, text, wordLength + 1 < sizeof(word) ? (int)wordLength + 1 : (int)sizeof(word));

    if (!I_stricmp(word, "challengeResponse"))
    {
        int challenge;
        if (conn->state != CA_CONNECTING || !ParseInt(arg, INT32_MIN, INT32_MAX, &challenge))
            return;
        conn->challenge = challenge;
        conn->state = CA_CHALLENGING;
        SendConnect(conn, time);
        return;
    }
    if (!I_stricmp(word, "connectResponse"))
    {
        if (conn->state != CA_CHALLENGING)
            return;
        Netchan_Setup(NS_CLIENT, &conn->netchan, conn->serverAddress, conn->qport, conn->unsentBuffer,
                      (int)sizeof(conn->unsentBuffer), conn->fragmentBuffer, (int)sizeof(conn->fragmentBuffer));
        conn->state = CA_SENDINGSTATS;
        conn->statsMissing = (1 << CL_NET_STATS_PACKETS) - 1;
        SendStats(conn, time);
        return;
    }
    if (!I_stricmp(word, "statResponse"))
    {
        int missing;
        if (conn->state != CA_SENDINGSTATS || !ParseInt(arg, 0, (1 << CL_NET_STATS_PACKETS) - 1, &missing))
            return;
        conn->statsMissing = missing;
        if (missing)
            return;
        // Every packet arrived: the first channel packet asks for the game
        // state (it carries no server id the server knows).
        conn->state = CA_LOADING;
        CL_NetWritePacket(conn);
        return;
    }
    if (!I_stricmp(word, "error"))
    {
        if (conn->state >= CA_CONNECTING && conn->state < CA_LOADING)
            CL_NetEnd(conn, arg);
        return;
    }
    if (!I_stricmp(word, "disconnect"))
    {
        if (conn->state >= CA_CHALLENGING)
            CL_NetEnd(conn, arg[0] ? arg : "EXE_DISCONNECTED");
        return;
    }
    if (!I_stricmp(word, "loadingnewmap"))
    {
        // The server changes maps: its next game state starts over, and no
        // snapshot of the old map is a base any more.
        if (conn->state >= CA_LOADING)
        {
            conn->state = CA_LOADING;
            CL_NetClearSnapshots(conn);
        }
        return;
    }
}
}   // namespace

void CL_NetEnd(ClNetConnection *conn, const char *reason)
{
    // Only printable bytes of the reason are kept: it came from the peer.
    char clean[CL_NET_REASON_SIZE];
    int n = 0;
    for (const char *s = reason ? reason : ""; *s && n < (int)sizeof(clean) - 1; ++s)
    {
        const unsigned char c = (unsigned char)*s;
        if (c >= 0x20 && c != 0x7f)
            clean[n++] = (char)c;
    }
    clean[n] = 0;
    conn->state = CA_DISCONNECTED;
    I_strncpyz(conn->reason, clean[0] ? clean : "EXE_DISCONNECTED", sizeof(conn->reason));
    Com_Printf(CON_CHANNEL_CLIENT, "Disconnected from %s: %s\n", NET_AdrToString(conn->serverAddress), conn->reason);
}

void CL_NetReset(ClNetConnection *conn)
{
    const NetAdr server = conn->serverAddress;
    memset(conn, 0, sizeof(*conn));
    conn->serverAddress = server;
    conn->gameStateMessageNum = -1;
    conn->configStrings.used = 1;
    conn->lastSnapshotMessage = -1;
    conn->systemInfoLength = -1;
}

void CL_NetConnect(ClNetConnection *conn, NetAdr server, int qport, const char *userinfo, int time)
{
    CL_NetReset(conn);
    conn->serverAddress = server;
    conn->qport = qport & 0xffff;
    I_strncpyz(conn->userinfo, userinfo ? userinfo : "", sizeof(conn->userinfo));
    if (!Info_ValueForKey(conn->userinfo, "name")[0])
        Info_SetValueForKey(conn->userinfo, "name", "Player");
    conn->state = CA_CONNECTING;
    SendChallengeRequest(conn, time);
}

void CL_NetDisconnect(ClNetConnection *conn, const char *reason)
{
    if (conn->state >= CA_SENDINGSTATS)
    {
        // Sent a few times: the channel does not repeat a lost packet, and
        // the server runs the command once.
        if (CL_NetAddReliableCommand(conn, "disconnect"))
            for (int i = 0; i < 3; ++i)
                CL_NetWritePacket(conn);
    }
    if (conn->state != CA_DISCONNECTED)
        CL_NetEnd(conn, reason);
}

bool CL_NetPacketEvent(ClNetConnection *conn, NetAdr from, Msg *msg, int time)
{
    if (conn->state == CA_DISCONNECTED || !CL_NetIsServerAddress(conn, from))
        return false;
    if (msg->curSize >= 4 && msg->data[0] == 0xff && msg->data[1] == 0xff && msg->data[2] == 0xff &&
        msg->data[3] == 0xff)
    {
        HandleConnectionless(conn, msg, time);
        return true;
    }
    if (conn->state < CA_SENDINGSTATS)
        return true;
    MSG_BeginReading(msg);
    if (!Netchan_Process(&conn->netchan, msg))
        return true;
    conn->serverMessageSequence = conn->netchan.incomingSequence;
    CL_NetParseServerMessage(conn, msg);
    return true;
}

bool CL_NetIsServerAddress(const ClNetConnection *conn, NetAdr from)
{
    if (!NET_CompareAdr(from, conn->serverAddress))
        return false;
    // An IP peer is also told apart by its port.
    return from.type != NA_IP || from.port == conn->serverAddress.port;
}

void CL_NetFrame(ClNetConnection *conn, int time)
{
    switch (conn->state)
    {
    case CA_CONNECTING:
        if (time - conn->lastStepTime >= CL_NET_RESEND_MSEC)
            SendChallengeRequest(conn, time);
        break;
    case CA_CHALLENGING:
        if (time - conn->lastStepTime >= CL_NET_RESEND_MSEC)
            SendConnect(conn, time);
        break;
    case CA_SENDINGSTATS:
        if (time - conn->lastStepTime >= CL_NET_RESEND_MSEC)
            SendStats(conn, time);
        break;
    case CA_LOADING:
    case CA_PRIMED:
    case CA_ACTIVE:
        CL_NetWritePacket(conn);
        break;
    default:
        break;
    }
}
