// The network test client: brings up to four clients over UDP into a
// running server and out again.
//   netclient <host:port> <count>
// Each client has a socket of its own (so the server's replies, which name
// no client, reach the one that asked) and a qport of its own, and goes
// through the whole join: "getchallenge", "connect" with its user info, the
// seven statistics packets until "statResponse 0", packets that show no map
// until the game state arrives (its size is printed), then a packet of moves
// each frame. A client counts as in the world (the server's CS_ACTIVE) once
// the server's messages echo the client command that rode in the packet of
// its first moves: the server runs a packet's client commands before its
// moves, and a move while loading enters the world. Then every client sends
// "disconnect" and the program ends with exit code 0. A refusal, a drop or
// no progress within the time limit ends it with the reason and exit code 1;
// bad use with the usage and exit code 2.
#include <winsock2.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "tools/netclient/nc_protocol.h"
#include "tools/runner_maps.h"
#include "tools/tool_files.h"

#include "core/core.h"
#include "gameshared/gameshared.h"
#include "net/net.h"
#include "net/net_sockets.h"

namespace
{
const char kUsage[] =
    "usage: netclient <host:port> <count>\n"
    "  Brings <count> (1 to 4) clients over UDP into the server at <host:port>\n"
    "  (port 28960 when none is given) through challenge, connect, statistics,\n"
    "  game state and their first moves, prints each game state's size and\n"
    "  each entry into the world, then disconnects them.\n"
    "  Exit codes: 0 all clients were in the world; 1 a refusal, a drop or\n"
    "  the time limit (30 s); 2 bad use.\n";

enum
{
    MAX_NETCLIENTS = 4,
    FRAME_MSEC = 50,
    RESEND_MSEC = 500,
    TIME_LIMIT_MSEC = 30000,
    STATS_PACKET_COUNT = 7,
    STATS_PACKET_SIZE = 1240,
    STATS_SIZE = 8192,
    CONNECTION_STATE_LOADING = 7,   // the client's own state while it loads the map
    CONNECTION_STATE_ACTIVE = 10,
    PROTOCOL_VERSION = 62,
};

enum Phase
{
    PHASE_CHALLENGE,
    PHASE_CONNECT,
    PHASE_STATS,
    PHASE_GAMESTATE,
    PHASE_ENTER,
    PHASE_ACTIVE,
};

struct NetClient
{
    int index;
    SOCKET socket;
    int qport;
    Phase phase;
    int challenge;
    unsigned lastSend;
    NetChan chan;
    uint8_t unsent[NC_MESSAGE_SIZE];
    uint8_t fragments[NC_MESSAGE_SIZE];
    NcServerView view;
    int commandSequence;
    int enterCommand;   // the command that rode with the first moves
    UserCmd last;
    int serverTime;
};

NetClient g_clients[MAX_NETCLIENTS];
NetClient *g_current;
NetAdr g_server;
FILE *g_out;
std::string g_failure;

// The net layer's socket calls go through the current client's socket.
int ClientSendTo(SOCKET, const char *data, int length, const sockaddr *to, int toLength)
{
    return sendto(g_current->socket, data, length, 0, to, toLength);
}

int ClientRecvFrom(SOCKET, char *data, int length, sockaddr *from, int *fromLength)
{
    return recvfrom(g_current->socket, data, length, 0, from, fromLength);
}

bool OpenClientSocket(NetClient *client)
{
    client->socket = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (client->socket == INVALID_SOCKET)
        return false;
    u_long nonBlocking = 1;
    sockaddr_in local;
    memset(&local, 0, sizeof(local));
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = INADDR_ANY;
    return ioctlsocket(client->socket, FIONBIO, &nonBlocking) != SOCKET_ERROR &&
           bind(client->socket, (const sockaddr *)&local, sizeof(local)) != SOCKET_ERROR;
}

void Fail(const NetClient *client, const std::string &why)
{
    if (g_failure.empty())
        g_failure = "client " + std::to_string(client->index) + ": " + why;
}

std::string Userinfo(const NetClient *client)
{
    return "\\protocol\\" + std::to_string(PROTOCOL_VERSION) + "\\challenge\\" + std::to_string(client->challenge) +
           "\\qport\\" + std::to_string(client->qport) + "\\name\\netclient" + std::to_string(client->index) +
           "\\rate\\25000\\snaps\\20\\cl_voice\\0";
}

// The client command that rides with the first moves: the user info again,
// which changes nothing.
std::string EnterCommand(const NetClient *client)
{
    return "userinfo \"" + Userinfo(client) + "\"";
}

void SendStats(NetClient *client, int missing)
{
    static uint8_t stats[STATS_SIZE];
    for (int n = 0; n < STATS_PACKET_COUNT; ++n)
    {
        if (!(missing & (1 << n)))
            continue;
        uint8_t packet[16 + STATS_PACKET_SIZE];
        int size = STATS_SIZE - n * STATS_PACKET_SIZE;
        if (size > STATS_PACKET_SIZE)
            size = STATS_PACKET_SIZE;
        memcpy(packet, "stats", 6);
        packet[6] = (uint8_t)client->qport;
        packet[7] = (uint8_t)(client->qport >> 8);
        packet[8] = (uint8_t)n;
        memcpy(packet + 9, stats + n * STATS_PACKET_SIZE, (size_t)size);
        NET_OutOfBandData(NS_CLIENT, false, g_server, packet, 9 + size);
    }
}

// A packet on the channel: moves once the game state is in, a client
// command when one is given.
void SendChannelPacket(NetClient *client, const char *command)
{
    static uint8_t packet[NC_MESSAGE_SIZE];
    UserCmd moves[NC_MAX_MOVES];
    int count = 0;
    if (client->phase >= PHASE_ENTER)
    {
        client->serverTime += FRAME_MSEC;
        UserCmd cmd = client->last;
        cmd.serverTime = client->serverTime;
        cmd.forwardmove = 0;
        moves[count++] = cmd;
    }
    const int state = client->phase >= PHASE_ENTER ? CONNECTION_STATE_ACTIVE : CONNECTION_STATE_LOADING;
    const int length = NC_WritePacket(&client->view, client->chan.incomingSequence, state, client->commandSequence,
                                      command, &client->last, moves, count, packet);
    Netchan_Transmit(&client->chan, length, packet, false, false);
}

void Connectionless(NetClient *client, Msg *msg)
{
    MSG_BeginReading(msg);
    MSG_ReadLong(msg);
    char line[MSG_STRING_LINE_SIZE];
    MSG_ReadStringLine(msg, line);
    Cmd_TokenizeString(line);
    const char *command = Cmd_Argv(0);
    if (!I_stricmp(command, "challengeResponse") && client->phase == PHASE_CHALLENGE)
    {
        client->challenge = atoi(Cmd_Argv(1));
        client->phase = PHASE_CONNECT;
        client->lastSend = 0;
    }
    else if (!I_stricmp(command, "connectResponse") && client->phase == PHASE_CONNECT)
    {
        Netchan_Setup(NS_CLIENT, &client->chan, g_server, client->qport, client->unsent, sizeof(client->unsent),
                      client->fragments, sizeof(client->fragments));
        client->phase = PHASE_STATS;
        SendStats(client, (1 << STATS_PACKET_COUNT) - 1);
        client->lastSend = Sys_Milliseconds();
    }
    else if (!I_stricmp(command, "statResponse") && client->phase == PHASE_STATS)
    {
        const int missing = atoi(Cmd_Argv(1));
        if (missing)
            SendStats(client, missing);
        else
        {
            client->phase = PHASE_GAMESTATE;
            client->lastSend = 0;
        }
    }
    else if (!I_stricmp(command, "error"))
    {
        char reason[MSG_STRING_LINE_SIZE];
        MSG_ReadStringLine(msg, reason);
        Fail(client, std::string("refused: ") + reason);
    }
    else if (!I_stricmp(command, "disconnect"))
    {
        char reason[MSG_STRING_LINE_SIZE];
        Cmd_ArgsBuffer(1, reason, sizeof(reason));
        Fail(client, std::string("disconnected by the server") + (reason[0] ? ": " : "") + reason);
    }
    Cmd_EndTokenizedString();
}

void ServerMessage(NetClient *client, Msg *msg)
{
    if (!Netchan_Process(&client->chan, msg))
        return;
    const bool hadGameState = client->view.gotGameState;
    if (!NC_ParseServerMessage(&client->view, msg))
    {
        Fail(client, std::string("unreadable server message: ") + client->view.fault);
        return;
    }
    if (!hadGameState && client->view.gotGameState)
    {
        fprintf(g_out, "client %d: gamestate %d bytes\n", client->index, client->view.gameStateSize);
        client->phase = PHASE_ENTER;
        client->serverTime = 0;
        client->enterCommand = ++client->commandSequence;
        SendChannelPacket(client, EnterCommand(client).c_str());
        return;
    }
    if (client->phase == PHASE_ENTER && client->view.lastClientCommand >= client->enterCommand)
    {
        client->phase = PHASE_ACTIVE;
        fprintf(g_out, "client %d: active\n", client->index);
    }
    for (int n = client->view.reliableSequence; n > client->view.reliableSequence - 4 && n > 0; --n)
    {
        const char *text = client->view.commands[n & (NC_RELIABLE_COMMANDS - 1)];
        if (text[0] == 'w' && text[1] == ' ' && client->phase != PHASE_ACTIVE)
            Fail(client, std::string("dropped: ") + (text + 2));
    }
}

void Receive(NetClient *client)
{
    static uint8_t buffer[NC_MESSAGE_SIZE];
    g_current = client;
    NetAdr from;
    Msg msg;
    for (;;)
    {
        MSG_Init(&msg, buffer, sizeof(buffer));
        if (!NET_GetPacket(&from, &msg))
            return;
        if (!NET_CompareAdr(from, g_server))
            continue;
        if (msg.curSize >= 4 && *(const int32_t *)msg.data == -1)
            Connectionless(client, &msg);
        else if (client->phase >= PHASE_STATS)
            ServerMessage(client, &msg);
    }
}

// What the client sends this frame.
void Send(NetClient *client, unsigned now)
{
    g_current = client;
    const bool resend = now - client->lastSend >= RESEND_MSEC;
    switch (client->phase)
    {
    case PHASE_CHALLENGE:
        if (resend)
            NET_OutOfBandPrint(NS_CLIENT, false, g_server, "getchallenge");
        break;
    case PHASE_CONNECT:
        if (resend)
            NET_OutOfBandPrint(NS_CLIENT, false, g_server, ("connect \"" + Userinfo(client) + "\"").c_str());
        break;
    case PHASE_STATS:
        if (resend)
            SendStats(client, (1 << STATS_PACKET_COUNT) - 1);
        break;
    case PHASE_GAMESTATE:
        // A packet that shows no map asks for the game state.
        if (resend)
            SendChannelPacket(client, nullptr);
        break;
    case PHASE_ENTER:
        // The marker rides with every packet until the server echoes it
        // (it runs a repeat once only).
        SendChannelPacket(client, EnterCommand(client).c_str());
        break;
    case PHASE_ACTIVE:
        SendChannelPacket(client, nullptr);
        break;
    }
    if (resend)
        client->lastSend = now;
}

void WaitForPackets(int count, int msec)
{
    fd_set readable;
    FD_ZERO(&readable);
    for (int i = 0; i < count; ++i)
        FD_SET(g_clients[i].socket, &readable);
    timeval wait = {0, msec * 1000};
    select(0, &readable, nullptr, nullptr, &wait);
}

bool StartNetwork()
{
    WSADATA data;
    if (WSAStartup(MAKEWORD(1, 1), &data))
        return false;
    NET_Init();
    // The layer's own socket takes any free port; the clients' sockets
    // carry the traffic.
    Dvar_SetInt(Dvar_FindVar("net_port"), 0, DVAR_SOURCE_INTERNAL);
    NET_Config(true);
    Netchan_Init((int)GetTickCount());
    NetSocketCalls calls = NET_SystemSocketCalls();
    calls.sendTo = ClientSendTo;
    calls.recvFrom = ClientRecvFrom;
    NET_SetSocketCalls(&calls);
    MSG_InitHuffman();
    return NET_IsIPOpen();
}
}   // namespace

int main(int argc, char **argv)
{
    if (toolfiles::AsksForHelp(argc, argv))
    {
        fputs(kUsage, stdout);
        return 0;
    }
    char *end = nullptr;
    const long count = argc == 3 ? strtol(argv[2], &end, 10) : 0;
    if (argc != 3 || !end || *end || count < 1 || count > MAX_NETCLIENTS)
    {
        fputs(kUsage, stderr);
        return 2;
    }
    g_out = runnermaps::SeparateResults();
    Sys_InitCriticalSections();
    Sys_InitMainThread();
    Dvar_Init();
    Com_InitDvars();
    Cmd_Init();
    if (!NET_StringToAdr(argv[1], &g_server) || g_server.type != NA_IP)
    {
        fprintf(stderr, "netclient: %s is not a host address\n", argv[1]);
        return 2;
    }
    if (!StartNetwork())
    {
        fprintf(stderr, "netclient: the network does not start\n");
        return 1;
    }
    const int baseQport = (int)((GetTickCount() ^ GetCurrentProcessId()) & 0xFFF0);
    for (int i = 0; i < count; ++i)
    {
        NetClient *client = &g_clients[i];
        memset(client, 0, sizeof(*client));
        client->index = i;
        client->qport = baseQport + i;
        client->phase = PHASE_CHALLENGE;
        client->view.serverId = -1;
        if (!OpenClientSocket(client))
        {
            fprintf(stderr, "netclient: client %d has no socket: %s\n", i, NET_ErrorString());
            return 1;
        }
    }
    const unsigned start = Sys_Milliseconds();
    unsigned nextFrame = start;
    for (;;)
    {
        const unsigned now = Sys_Milliseconds();
        int active = 0;
        for (int i = 0; i < count; ++i)
        {
            Receive(&g_clients[i]);
            active += g_clients[i].phase == PHASE_ACTIVE;
        }
        if (!g_failure.empty() || active == count)
            break;
        if (now - start > TIME_LIMIT_MSEC)
        {
            for (int i = 0; i < count; ++i)
            {
                if (g_clients[i].phase != PHASE_ACTIVE)
                    Fail(&g_clients[i], "not in the world within 30 s (phase " +
                                            std::to_string((int)g_clients[i].phase) + ")");
            }
            break;
        }
        if ((int)(now - nextFrame) >= 0)
        {
            for (int i = 0; i < count; ++i)
                Send(&g_clients[i], now);
            nextFrame = now + FRAME_MSEC;
        }
        WaitForPackets((int)count, 10);
    }
    for (int i = 0; i < count; ++i)
    {
        NetClient *client = &g_clients[i];
        if (client->phase >= PHASE_GAMESTATE)
        {
            g_current = client;
            ++client->commandSequence;
            SendChannelPacket(client, "disconnect");
        }
        closesocket(client->socket);
    }
    if (!g_failure.empty())
    {
        fprintf(stderr, "netclient: %s\n", g_failure.c_str());
        return 1;
    }
    fprintf(g_out, "netclient: %ld clients in the world\n", count);
    return 0;
}
