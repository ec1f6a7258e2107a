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
