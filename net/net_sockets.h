// Internals of the socket layer shared by the network files and their tests:
// the calls the sockets go through (a test puts a lossy layer or a recorder
// behind them), the loopback queues, and the SOCKS state.
#pragma once

#include <winsock2.h>

#include "net/net.h"

// The socket calls of the UDP path; the defaults are the system's.
struct NetSocketCalls
{
    int (*sendTo)(SOCKET s, const char *data, int length, const sockaddr *to, int toLength);
    int (*recvFrom)(SOCKET s, char *data, int length, sockaddr *from, int *fromLength);
    // Writes one packet into the loopback queue of side queue: the sender's
    // byte, then the data.
    void (*loopWrite)(int queue, int sender, const uint8_t *data, int length, int port);
};

// Replaces the calls (null restores the system's); returns the previous ones.
NetSocketCalls NET_SetSocketCalls(const NetSocketCalls *calls);
// The system's own calls, for a layer that passes packets on.
const NetSocketCalls &NET_SystemSocketCalls();

enum
{
    // How long the SOCKS set-up waits for the relay to accept the connection
    // and for each of its answers before it gives the relay up.
    NET_SOCKS_WAIT_MSEC = 5000,
};
// Sets that wait (0 or less restores the default); returns the previous one.
int NET_SetSocksWait(int msec);

// NET_SendPacket of a packet given in two parts (a fragment's header and its
// data); a loopback packet is written into its queue entry without an
// intermediate copy.
bool NET_SendPacketParts(int sock, bool viaRouter, const uint8_t *head, int headLength, const uint8_t *body,
                         int bodyLength, NetAdr to);

// One loopback queue: 16 entries, a read and a write count.
struct LoopbackEntry
{
    uint8_t data[NET_LOOPBACK_ENTRY_SIZE];
    int length;
    int port;
};
static_assert(sizeof(LoopbackEntry) == 1272, "LoopbackEntry layout");

struct LoopbackQueue
{
    LoopbackEntry entries[NET_LOOPBACK_QUEUE_SIZE];
    volatile long get;
    volatile long send;
};

extern LoopbackQueue net_loopbacks[NS_COUNT];
// Empties both queues.
void NET_ClearLoopback();
// Closes every socket and forgets SOCKS (tests start clean).
void NET_CloseSockets();
// The UDP socket's port in host order, 0 when closed.
int NET_IPPort();
// The UDP socket, INVALID_SOCKET when closed.
SOCKET NET_IPSocket();
// Whether a SOCKS relay is active, and its address.
bool NET_SocksActive(sockaddr_in *relay);
