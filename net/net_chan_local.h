// The channel's variables and profile that the socket layer shares.
#pragma once

#include "core/core.h"
#include "net/net.h"

extern const Dvar *net_showpackets;
extern const Dvar *net_showdrop;
extern const Dvar *net_packetDebug;
extern const Dvar *net_profile;
extern const Dvar *net_showprofile;
// Connectionless packets sent by each side.
extern NetProfileStream net_oobProfile[NS_COUNT];

const char *NET_SocketName(int sock);

// Netchan_Process of a packet that lies elsewhere than msg (a loopback queue
// entry handed out in place): a fragment's data is taken from the packet
// straight into the reassembly buffer; a whole message, or a completed
// reassembly, is put into msg as Netchan_Process leaves it.
bool Netchan_ProcessPacket(NetChan *chan, const uint8_t *packet, int length, Msg *msg);
