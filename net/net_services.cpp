// Services that other subsystems use of the network layer: message set-up,
// the sockets and the loopback queues, and the channel's start-up. No socket
// is open and no packet waits until the network code proper exists.
#include "net/net.h"

#include <string.h>

void MSG_Init(Msg *msg, uint8_t *data, int length)
{
    memset(msg, 0, sizeof(*msg));
    msg->data = data;
    msg->maxSize = length;
}

void MSG_InitHuffman() {}

void NET_Init() {}

void NET_Config(bool) {}

bool NET_GetPacket(NetAdr *, Msg *)
{
    return false;
}

bool NET_GetLoopPacket(int, NetAdr *, Msg *)
{
    return false;
}

void Netchan_Init(int) {}
