// Network protocol: addresses, messages, packet compression, the loopback
// queues and sockets, and the channel, as the rest of the program uses them.
#pragma once

#include <stdint.h>

enum NetAdrType
{
    NA_BOT = 0,
    NA_BAD = 1,
    NA_LOOPBACK = 2,
    NA_BROADCAST = 3,
    NA_IP = 4,
    NA_IPX = 5,
    NA_BROADCAST_IPX = 6,
};

enum
{
    NET_ROUTER_SLOT_COUNT = 104,    // slots 0..103 are peers of the online socket router
    NET_ROUTER_SLOT_SOCKET = 104,   // a plain socket address
    NET_DEFAULT_PORT = 28960,
};

// A network address.
struct NetAdr
{
    int type;               // NetAdrType
    uint8_t ip[4];          // first octet first
    uint16_t port;          // network byte order; the local client number for loopback
    uint8_t ipx[10];        // network (4 bytes) and node (6 bytes)
    int routerSlot;         // router peer slot, or NET_ROUTER_SLOT_SOCKET
};
static_assert(sizeof(NetAdr) == 24, "NetAdr layout");

// A bit-stream message over a caller's buffer.
struct Msg
{
    int overflowed;
    int readOnly;
    uint8_t *data;
    uint8_t *splitData;
    int maxSize;
    int curSize;
    int splitSize;
    int readCount;
    int bit;
    int lastEntityRef;
    int needsFragments;   // set by the server's sender for a message longer than a fragment
};
static_assert(sizeof(Msg) == 44, "Msg layout");

// The side of a packet, socket or queue.
enum NetSrc
{
    NS_CLIENT = 0,      // towards the client
    NS_SERVER = 1,      // towards the server
    NS_COUNT = 2,
};

#include "net/net_msg.h"
#include "net/net_delta.h"
#include "net/net_huffman.h"
#include "net/net_adr.h"
#include "net/net_chan.h"
#include "net/net_delta_ps.h"
#include "net/net_configstring_presets.h"
#include "net/net_pure.h"
