// The network test client: brings up to four clients over UDP into a
// running server and out again.
//   netclient <host:port> <count> [snapshots]
// Each client is one connection of the client side of the protocol
// (client/cl_net.h) with a socket and a qport of its own, so the server's
// replies, which name no client, reach the one that asked. It goes through
// the whole join: "getchallenge", "connect" with its user info, the seven
// statistics packets until "statResponse 0", a packet that knows no map
// until the game state arrives (its size as it arrived is printed), then a
// move each frame. A client counts as in the world (the server's CS_ACTIVE)
// once the server announces "newClientState <its slot> 10": the server says
// so when it reads the packet in which the client first reports itself in
// the game, the packet of its first moves, and a move while loading enters
// the world. Given a number of snapshots, the clients stay in the world
// until each has decoded that many, and each prints its slot, its count and
// what its last snapshot holds: the players (by their client states) and
// the door (the script mover of a brush model). Then every client
// disconnects and the program ends with exit code 0. A refusal, a drop or no progress within the time limit ends it
// with the reason and exit code 1; bad use with the usage and exit code 2.
#include <winsock2.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "tools/runner_maps.h"
#include "tools/tool_files.h"

#include "client/client.h"
#include "core/core.h"
#include "net/net.h"
#include "net/net_sockets.h"
#include "server/server.h"

namespace
{
const char kUsage[] = "usage: netclient <host:port> <count> [snapshots]\n"
                      "  Brings <count> (1 to 4) clients over UDP into the server at <host:port>\n"
                      "  (port 28960 when none is given) through challenge, connect, statistics,\n"
                      "  game state and their first moves, prints each game state's size and\n"
                      "  each entry into the world, then disconnects them. With <snapshots>, each\n"
                      "  client first stays until it decoded that many snapshots and prints\n"
                      "  their count and its last snapshot's players and door.\n"
                      "  Exit codes: 0 all clients were in the world (and decoded their\n"
                      "  snapshots); 1 a refusal, a drop or the time limit (30 s to join, then\n"
                      "  100 ms a snapshot); 2 bad use.\n";

enum
{
    MAX_NETCLIENTS = 4,
    FRAME_MSEC = 50,
    TIME_LIMIT_MSEC = 30000,
    SNAPSHOT_LIMIT_MSEC = 100,   // the time each snapshot asked for may take, twice the frame
    MAX_SNAPSHOTS = 1000000,
};

struct NetClient
{
    int index;
    SOCKET socket;
    ClNetConnection conn;
    bool reportedGameState;
    bool active;
    int moveTime;
    bool reportedSnapshots;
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

// "newClientState <slot> <state>": the server read a packet in which that
// slot's client reported the state.
void WatchClientStates(NetClient *client, Msg *msg)
{
    if (msg->curSize < 4 || memcmp(msg->data, "\xff\xff\xff\xff", 4) || client->conn.state < CA_PRIMED)
        return;
    char text[64];
    const int length = msg->curSize - 4 < (int)sizeof(text) - 1 ? msg->curSize - 4 : (int)sizeof(text) - 1;
    memcpy(text, msg->data + 4, (size_t)length);
    text[length] = 0;
    int slot = -1;
    int state = -1;
    if (sscanf(text, "newClientState %d %d", &slot, &state) == 2 && slot == client->conn.clientNum &&
        state == CA_ACTIVE && !client->active)
    {
        client->active = true;
        fprintf(g_out, "client %d: active\n", client->index);
    }
}

void Receive(NetClient *client)
{
    static uint8_t buffer[CL_NET_MESSAGE_BUFFER];
    g_current = client;
    NetAdr from;
    Msg msg;
    for (;;)
    {
        MSG_Init(&msg, buffer, sizeof(buffer));
        if (!NET_GetPacket(&from, &msg))
            break;
        WatchClientStates(client, &msg);
        CL_NetPacketEvent(&client->conn, from, &msg, Sys_Milliseconds());
        if (client->conn.state == CA_DISCONNECTED)
        {
            Fail(client, std::string("refused or dropped: ") + client->conn.reason);
            return;
        }
    }
    if (client->conn.state >= CA_PRIMED && !client->reportedGameState)
    {
        client->reportedGameState = true;
        fprintf(g_out, "client %d: gamestate %d bytes\n", client->index, client->conn.gameStateSize);
    }
}

// This frame's packet, with a move once the game state is in.
void Send(NetClient *client, int now)
{
    g_current = client;
    if (client->conn.state >= CA_PRIMED)
    {
        client->moveTime += FRAME_MSEC;
        UserCmd move = {};
        move.serverTime = client->moveTime;
        move.weapon = (uint8_t)client->conn.selectedWeapon;
        CL_NetAddMove(&client->conn, &move);
    }
    CL_NetFrame(&client->conn, now);
}

// The slot, the snapshot count and what the last snapshot holds: the
// players by the client states it carries (one per slot in the game, the
// client's own too) and the door, the script mover of a brush model, with
// its origin.
void ReportSnapshots(NetClient *client)
{
    const ClNetConnection *conn = &client->conn;
    const ClNetSnapshot *snap = CL_NetLastSnapshot(conn);
    std::string players;
    std::string door = "none";
    const int clients = snap ? snap->numClients : 0;
    for (int k = 0; k < clients; ++k)
        players += " " + std::to_string(CL_NetSnapshotClient(conn, snap, k)->clientIndex);
    const int entities = snap ? snap->numEntities : 0;
    for (int k = 0; k < entities; ++k)
    {
        const EntityState *ent = CL_NetSnapshotEntity(conn, snap, k);
        if (ent->eType == ET_SCRIPTMOVER && ent->solid == SV_SOLID_BMODEL)
        {
            char text[96];
            snprintf(text, sizeof(text), "%d at (%.0f %.0f %.0f)", ent->number, ent->lerp.pos.trBase[0],
                     ent->lerp.pos.trBase[1], ent->lerp.pos.trBase[2]);
            door = text;
        }
    }
    fprintf(g_out, "client %d: slot %d, %d snapshots, %d entities: players%s; door %s\n", client->index,
            conn->clientNum, conn->snapshotCount, entities, players.empty() ? " none" : players.c_str(),
            door.c_str());
    client->reportedSnapshots = true;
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
    const long count = argc == 3 || argc == 4 ? strtol(argv[2], &end, 10) : 0;
    if ((argc != 3 && argc != 4) || !end || *end || count < 1 || count > MAX_NETCLIENTS)
    {
        fputs(kUsage, stderr);
        return 2;
    }
    long snapshots = 0;
    if (argc == 4)
    {
        snapshots = strtol(argv[3], &end, 10);
        if (!*argv[3] || *end || snapshots < 1 || snapshots > MAX_SNAPSHOTS)
        {
            fputs(kUsage, stderr);
            return 2;
        }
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
        client->index = i;
        if (!OpenClientSocket(client))
        {
            fprintf(stderr, "netclient: client %d has no socket: %s\n", i, NET_ErrorString());
            return 1;
        }
        g_current = client;
        const std::string userinfo = "\\name\\netclient" + std::to_string(i) + "\\rate\\25000\\snaps\\20";
        CL_NetConnect(&client->conn, g_server, baseQport + i, userinfo.c_str(), Sys_Milliseconds());
    }
    const int start = Sys_Milliseconds();
    int nextFrame = start;
    int allActiveTime = 0;
    for (;;)
    {
        const int now = Sys_Milliseconds();
        int active = 0;
        int done = 0;
        for (int i = 0; i < count; ++i)
        {
            NetClient *client = &g_clients[i];
            Receive(client);
            active += client->active;
            if (client->active && client->conn.snapshotCount >= snapshots)
            {
                if (snapshots && !client->reportedSnapshots)
                    ReportSnapshots(client);
                ++done;
            }
        }
        if (!g_failure.empty() || done == count)
            break;
        if (active == count && !allActiveTime)
            allActiveTime = now;
        if (!allActiveTime && now - start > TIME_LIMIT_MSEC)
        {
            for (int i = 0; i < count; ++i)
            {
                if (!g_clients[i].active)
                    Fail(&g_clients[i], "not in the world within 30 s (connection state " +
                                            std::to_string(g_clients[i].conn.state) + ")");
            }
            break;
        }
        if (allActiveTime && now - allActiveTime > (int)snapshots * SNAPSHOT_LIMIT_MSEC)
        {
            for (int i = 0; i < count; ++i)
            {
                if (g_clients[i].conn.snapshotCount < snapshots)
                    Fail(&g_clients[i], "decoded " + std::to_string(g_clients[i].conn.snapshotCount) + " of " +
                                            std::to_string(snapshots) + " snapshots in time");
            }
            break;
        }
        if (now - nextFrame >= 0)
        {
            for (int i = 0; i < count; ++i)
                Send(&g_clients[i], now);
            nextFrame = now + FRAME_MSEC;
        }
        WaitForPackets((int)count, 10);
    }
    for (int i = 0; i < count; ++i)
    {
        g_current = &g_clients[i];
        CL_NetDisconnect(&g_clients[i].conn, "EXE_DISCONNECTED");
        closesocket(g_clients[i].socket);
    }
    if (!g_failure.empty())
    {
        fprintf(stderr, "netclient: %s\n", g_failure.c_str());
        return 1;
    }
    fprintf(g_out, "netclient: %ld clients in the world\n", count);
    if (snapshots)
        fprintf(g_out, "netclient: each client decoded at least %ld snapshots\n", snapshots);
    return 0;
}
