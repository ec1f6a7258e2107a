// Every datagram the server side receives: the connectionless requests
// (challenge, connect, status, statistics, voice) and the channel packets of
// the connected clients, with the header words the server reads before the
// client's message runs. All of it comes from peers: each count, number and
// text is checked before it is used.
#include "server/sv_local.h"

#include <string.h>

#include "net/net.h"
#include "party/party.h"
#include "server/sv_client_local.h"

namespace
{
enum
{
    SV_CONNECTIONLESS_MARK = -1,
    SV_STATUS_RESPONSE_SIZE = 8192,
    SV_STATUS_PLAYERS_SIZE = 131072,
    SV_STATUS_LINE_SIZE = 64,
    SV_RELIABLE_ACK_BITS = 28,
    SV_RELIABLE_ACK_MASK = (1 << SV_RELIABLE_ACK_BITS) - 1,
    SV_HOST_ADDRESS_SIZE = 25,   // the online address, serialized
};

char sv_statusPlayers[SV_STATUS_PLAYERS_SIZE];

// The modification flag of the server info: "1" unless the server is pure,
// runs no mod and references only the base game's own archives.
const char *SV_ModificationFlag()
{
    if (!SV_DvarIsSet("sv_pure") || SV_DvarText("fs_game")[0])
        return "1";
    const char *names = SV_DvarText("sv_referencedZqdNames");
    while (*names)
    {
        while (*names == ' ')
            ++names;
        const char *end = strchr(names, ' ');
        const size_t length = end ? (size_t)(end - names) : strlen(names);
        if (!length)
            break;
        char name[FS_MAX_OSPATH];
        I_strncpyz(name, names, (int)(length + 1 < sizeof(name) ? length + 1 : sizeof(name)));
        if (!FS_IsBaseZqd(name))
            return "1";
        names += length;
    }
    return "0";
}

// Base64 of the bytes, into out (4 characters per 3 bytes and a zero).
void SV_Base64(const uint8_t *data, int length, char *out)
{
    static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    int o = 0;
    for (int i = 0; i < length; i += 3)
    {
        const unsigned b0 = data[i];
        const unsigned b1 = i + 1 < length ? data[i + 1] : 0;
        const unsigned b2 = i + 2 < length ? data[i + 2] : 0;
        const unsigned word = b0 << 16 | b1 << 8 | b2;
        out[o++] = kDigits[(word >> 18) & 63];
        out[o++] = kDigits[(word >> 12) & 63];
        out[o++] = i + 1 < length ? kDigits[(word >> 6) & 63] : '=';
        out[o++] = i + 2 < length ? kDigits[word & 63] : '=';
    }
    out[o] = 0;
}

void SV_SetIntKey(char *info, const char *key, int value)
{
    Info_SetValueForKey(info, key, va("%i", value));
}

// A client of the channel packet, or null: "disconnect" goes back so the
// sender gives up.
ServerClient *SV_ChannelClient(NetAdr from, Msg *msg)
{
    MSG_BeginReading(msg);
    MSG_ReadLong(msg);
    const int qport = MSG_ReadShort(msg) & 0xFFFF;
    ServerClient *cl = msg->overflowed ? nullptr : SV_FindClientByAddress(from, qport);
    if (!cl)
    {
        Com_Printf(CON_CHANNEL_SERVER, "Disconnecting unknown client %s\n", NET_AdrToString(from));
        NET_OutOfBandPrint(NS_SERVER, false, from, "disconnect");
    }
    return cl;
}

// The header words behind the channel's; false ends the packet.
bool SV_ReadPacketHeader(ServerClient *cl, Msg *msg)
{
    cl->lastServerId = MSG_ReadByte(msg);
    const int messageAcknowledge = MSG_ReadLong(msg);
    if (msg->overflowed)
        return false;
    if (messageAcknowledge < 0)
    {
        Com_Printf(CON_CHANNEL_SERVER, "Invalid reliableAcknowledge message from %s - reliableAcknowledge is %i\n",
                   cl->name, cl->reliable.acknowledge);
        return false;
    }
    cl->messageAcknowledge = messageAcknowledge;

    const uint32_t word = (uint32_t)MSG_ReadLong(msg);
    if (msg->overflowed)
        return false;
    const int reportedState = (int)(word >> SV_RELIABLE_ACK_BITS);
    const int acknowledge = (int)(word & SV_RELIABLE_ACK_MASK);
    if (reportedState != cl->reportedConnectionState)
    {
        cl->reportedConnectionState = reportedState;
        SV_SendNewClientState(SV_ClientNum(cl), reportedState);
    }
    SvReliableRing &ring = cl->reliable;
    // An acknowledge of a command never sent would let the ring's reader
    // run past what it holds, and once unsent unreliable commands are
    // dropped, leave the sequence behind the acknowledge.
    if (acknowledge > ring.sent)
    {
        Com_Printf(CON_CHANNEL_SERVER,
                   "Out of range reliableAcknowledge message from %s - cl->reliableSequence is %i, reliableAcknowledge "
                   "is %i\n",
                   cl->name, ring.sequence, acknowledge);
        return false;
    }
    if (ring.sequence - acknowledge >= SV_RELIABLE_COMMANDS)
    {
        Com_Printf(CON_CHANNEL_SERVER,
                   "Out of range reliableAcknowledge message from %s - cl->reliableSequence is %i, reliableAcknowledge "
                   "is %i\n",
                   cl->name, ring.sequence, acknowledge);
        ring.acknowledge = ring.sequence;
        return false;
    }
    ring.acknowledge = acknowledge;
    return true;
}

bool SV_HasCommandBytes(const char *text)
{
    return strpbrk(text, ";\"\n\r") != nullptr;
}
}   // namespace

void SV_PacketEvent(NetAdr *from, Msg *msg)
{
    if (!from || !msg)
        return;
    int mark = 0;
    if (msg->curSize >= 4)
        memcpy(&mark, msg->data, sizeof(mark));
    if (msg->curSize >= 4 && mark == SV_CONNECTIONLESS_MARK)
    {
        SV_ConnectionlessPacket(*from, msg);
        return;
    }
    // The user commands this packet runs pose bones afresh, as a game frame
    // does: a skeleton posed before the packet is of an older generation.
    SV_AdvanceSkeletonFrame();
    ServerClient *cl = SV_ChannelClient(*from, msg);
    if (!cl || !Netchan_Process(&cl->netchan, msg))
        return;
    if (!SV_ReadPacketHeader(cl, msg))
        return;
    SV_GameSnapshotAcknowledged();
    if (cl->state == SV_CS_ZOMBIE)
        return;
    cl->lastPacketTime = SV_GetServerTime();
    SV_ExecuteClientMessage(cl, msg);
}

void SV_ConnectionlessPacket(NetAdr from, Msg *msg)
{
    MSG_BeginReading(msg);
    MSG_ReadLong(msg);
    char line[MSG_STRING_LINE_SIZE];
    MSG_ReadStringLine(msg, line);
    Cmd_TokenizeServerString(line);
    const char *command = Cmd_ServerArgv(0);
    if (SV_DvarIsSet("sv_packet_info"))
        Com_Printf(CON_CHANNEL_SERVER, "SV packet %s : %s\n", NET_AdrToString(from), command);

    if (!I_stricmp(command, "getstatus"))
        SVC_Status(from);
    else if (!I_stricmp(command, "v"))
        SV_VoicePacket(from, msg);
    else if (!I_stricmp(command, "getinfo"))
    {
        // The party code answers information requests.
    }
    else if (!I_stricmp(command, "getchallenge"))
        SV_GetChallenge(from);
    else if (!I_stricmp(command, "connect"))
        SV_DirectConnect(from);
    else if (!I_stricmp(command, "stats"))
        SV_ReceiveStats(from, msg);
    else if (!I_stricmp(command, "disconnect"))
    {
        // A server never takes a disconnect from outside its channels.
    }
    else if (!SV_PartyOutOfBand(from, line) && !I_stricmp(command, "XX"))
    {
        // A keep-alive holds a live slot only: a dropped one runs out its
        // zombie time as its channel packets leave it to, or a peer that
        // keeps sending would keep its slot from a newcomer for ever.
        const int now = SV_GetServerTime();
        for (int i = 0; i < SV_GetMaxClients(); ++i)
        {
            ServerClient *cl = &svs.clients[i];
            if (cl->state >= SV_CS_CONNECTED && SV_SamePeer(from, cl->netchan.remoteAddress) &&
                now > cl->lastPacketTime)
                cl->lastPacketTime = now;
        }
    }
    Cmd_EndTokenizedServerString();
}

void SVC_Status(NetAdr from)
{
    char info[MAX_INFO_STRING];
    I_strncpyz(info, Dvar_InfoString(0, DVAR_SERVERINFO | DVAR_SERVERINFO2), sizeof(info));
    Info_SetValueForKey(info, "challenge", Cmd_ServerArgv(1));
    if (SV_DvarIsSet("fs_restrict"))
    {
        char keywords[MAX_INFO_STRING];
        Com_sprintf(keywords, sizeof(keywords), "demo %s", Info_ValueForKey(info, "sv_keywords"));
        Info_SetValueForKey(info, "sv_keywords", keywords);
    }

    int length = 0;
    sv_statusPlayers[0] = 0;
    for (int i = 0; i < SV_GetMaxClients(); ++i)
    {
        const ServerClient *cl = &svs.clients[i];
        if (cl->state < SV_CS_CONNECTED)
            continue;
        char player[SV_STATUS_LINE_SIZE];
        const int score = sv_gameRunning ? G_GetClientScore(i) : 0;
        const int lineLength = Com_sprintf(player, sizeof(player), "%i %i \"%s\"\n", score, cl->ping, cl->name);
        if (lineLength < 0 || length + lineLength >= (int)sizeof(sv_statusPlayers))
            break;
        memcpy(sv_statusPlayers + length, player, (size_t)lineLength + 1);
        length += lineLength;
    }
    Info_SetValueForKey(info, "pswrd", SV_DvarText("g_password")[0] ? "1" : "0");
    Info_SetValueForKey(info, "mod", SV_ModificationFlag());

    char response[SV_STATUS_RESPONSE_SIZE];
    Com_sprintf(response, sizeof(response), "statusResponse\n%s\n%s", info, sv_statusPlayers);
    NET_OutOfBandPrint(NS_SERVER, false, from, response);
}

void SV_SendInfoResponse(int clientCount, NetAdr to, const char *hostName, const char *mapName, const char *gameType,
                         const char *challenge)
{
    char info[MAX_INFO_STRING] = "";
    Info_SetValueForKey(info, "challenge", challenge);
    Info_SetValueForKey(info, "protocol", "62");
    Info_SetValueForKey(info, "hostname", hostName);
    Info_SetValueForKey(info, "mapname", mapName);
    if (clientCount)
        SV_SetIntKey(info, "clients", clientCount);
    if (Dvar_FindVar("party_maxplayers") && Dvar_GetInt("party_maxplayers") >= 1)
        SV_SetIntKey(info, "sv_maxclients", Dvar_GetInt("party_maxplayers"));
    Info_SetValueForKey(info, "gametype", gameType);
    Info_SetValueForKey(info, "arcademode", SV_DvarIsSet("arcademode") ? "1" : "0");
    if (SV_DvarIsSet("sv_pure"))
        Info_SetValueForKey(info, "pure", "1");
    if (SV_DvarIsSet("sv_minPing"))
        SV_SetIntKey(info, "minPing", Dvar_GetInt("sv_minPing"));
    if (SV_DvarIsSet("sv_maxPing"))
        SV_SetIntKey(info, "maxPing", Dvar_GetInt("sv_maxPing"));
    if (SV_DvarText("fs_game")[0])
        Info_SetValueForKey(info, "game", SV_DvarText("fs_game"));
    if (SV_DvarIsSet("sv_allowAnonymous"))
        SV_SetIntKey(info, "sv_allowAnonymous", Dvar_GetInt("sv_allowAnonymous"));
    if (SV_DvarIsSet("sv_disableClientConsole"))
        SV_SetIntKey(info, "con_disabled", Dvar_GetInt("sv_disableClientConsole"));
    if (SV_DvarText("g_password")[0])
        Info_SetValueForKey(info, "pswrd", "1");
    if (SV_DvarIsSet("scr_friendlyfire"))
        SV_SetIntKey(info, "ff", Dvar_GetInt("scr_friendlyfire"));
    if (SV_DvarIsSet("scr_killcam"))
        SV_SetIntKey(info, "kc", Dvar_GetInt("scr_killcam"));
    Info_SetValueForKey(info, "hw", SV_DvarIsSet("dedicated") ? "2" : "6");
    Info_SetValueForKey(info, "mod", SV_ModificationFlag());
    Info_SetValueForKey(info, "voice", SV_DvarIsSet("sv_voice") ? "1" : "0");
    // The session's security key and id stay with the party: a reply to any
    // address that asks must not hand out what admits a peer to the session.
    // Stand-in until the online library gives the host's address: an unset address.
    const uint8_t hostAddress[SV_HOST_ADDRESS_SIZE] = {};
    char hostAddressText[(SV_HOST_ADDRESS_SIZE + 2) / 3 * 4 + 1];
    SV_Base64(hostAddress, SV_HOST_ADDRESS_SIZE, hostAddressText);
    Info_SetValueForKey(info, "hostaddr", hostAddressText);

    char response[MAX_INFO_STRING];
    Com_sprintf(response, sizeof(response), "infoResponse\n%s", info);
    NET_OutOfBandPrint(NS_SERVER, false, to, response);
}

void SV_ReceiveStats(NetAdr from, Msg *msg)
{
    // The text line "stats" ends at its zero; the qport follows it.
    const int qport = MSG_ReadShort(msg) & 0xFFFF;
    ServerClient *cl = msg->overflowed ? nullptr : SV_FindClientByAddress(from, qport);
    // A dropped slot takes no statistics and is not held by them: it runs out
    // its zombie time as for any packet of a dropped client.
    if (cl && cl->state == SV_CS_ZOMBIE)
        return;
    if (!cl)
    {
        Com_PrintWarning(CON_CHANNEL_SERVER, "Received stats packet from unknown remote client %u.%u.%u.%u\n",
                         from.ip[0], from.ip[1], from.ip[2], from.ip[3]);
        return;
    }
    const int packet = MSG_ReadByte(msg);
    if (msg->overflowed || packet < 0 || packet >= SV_STATS_PACKET_COUNT)
    {
        Com_PrintWarning(CON_CHANNEL_SERVER, "Invalid stat packet %i of stats data\n", packet);
        return;
    }
    const int offset = packet * SV_STATS_PACKET_SIZE;
    const int size =
        SV_CLIENT_STATS_SIZE - offset < SV_STATS_PACKET_SIZE ? SV_CLIENT_STATS_SIZE - offset : SV_STATS_PACKET_SIZE;
    // A packet shorter than its part changes nothing.
    if (msg->curSize - msg->readCount < size)
    {
        Com_PrintWarning(CON_CHANNEL_SERVER, "Invalid stat packet %i of stats data\n", packet);
        return;
    }
    Com_Printf(CON_CHANNEL_SERVER, "Received packet %i of stats data\n", packet);
    MSG_ReadData(msg, cl->stats + offset, size);
    cl->statPacketsReceived |= (uint8_t)(1 << packet);
    cl->lastPacketTime = SV_GetServerTime();
    NET_OutOfBandPrint(NS_SERVER, false, from, va("statResponse %i", ~cl->statPacketsReceived & SV_STATS_COMPLETE));
}

void SV_VoicePacket(NetAdr from, Msg *msg)
{
    const int qport = MSG_ReadShort(msg) & 0xFFFF;
    ServerClient *cl = msg->overflowed ? nullptr : SV_FindClientByAddress(from, qport);
    if (!cl || cl->state == SV_CS_ZOMBIE)
        return;
    cl->lastPacketTime = SV_GetServerTime();
    if (cl->state == SV_CS_ACTIVE)
        SV_ReadClientVoice(cl, msg);
    else
        SV_RelayVoice(cl, msg);
}

bool SV_PartyOutOfBand(NetAdr from, const char *text)
{
    // The party's handlers may run what they take as commands: a text that
    // could end or split one is never offered.
    if (SV_HasCommandBytes(text))
        return false;
    if (Party_HandleOOBPacket(Party_GetData(PARTY_INSTANCE_PARTY), text, 0, from))
        return true;
    return Party_HandleOOBPacket(Party_GetData(PARTY_INSTANCE_LOBBY), text, 0, from);
}
