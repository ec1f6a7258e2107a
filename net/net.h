// Network protocol: addresses, messages, the channel and the sockets, as the
// core services use them.
#pragma once

#include <stdint.h>

enum NetAdrType
{
    NA_BOT = 0,
    NA_BAD = 1,
    NA_LOOPBACK = 2,
    NA_IP = 4,
    NA_IPX = 5,
};

// A network address.
struct NetAdr
{
    int type;               // NetAdrType
    uint8_t ip[4];
    uint16_t port;
    uint8_t ipx[10];
};
static_assert(sizeof(NetAdr) == 20, "NetAdr layout");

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
    int flags;
};
static_assert(sizeof(Msg) == 44, "Msg layout");

// Loopback sides.
enum NetSrc
{
    NS_CLIENT = 0,      // towards the client
    NS_SERVER = 1,      // towards the server
};

void MSG_Init(Msg *msg, uint8_t *data, int length);
void MSG_InitHuffman();

void NET_Init();
void NET_Config(bool enableNetworking);
bool NET_GetPacket(NetAdr *from, Msg *msg);
bool NET_GetLoopPacket(int side, NetAdr *from, Msg *msg);

void Netchan_Init(int port);

#include "net/net_msg.h"
