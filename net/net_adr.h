// Network addresses, the loopback queues and the sockets: every packet that
// leaves or enters the process. Included through net/net.h.
#pragma once

#include <stdint.h>

struct Msg;
struct NetAdr;

enum
{
    NET_LOOPBACK_QUEUE_SIZE = 16,     // packets in each queue
    NET_LOOPBACK_ENTRY_SIZE = 1264,   // bytes of each entry, the sender's byte first
    NET_LOOPBACK_MAX_PAYLOAD = NET_LOOPBACK_ENTRY_SIZE - 1,
    NET_OOB_MAX_DATA = 131068,   // data behind an out-of-band packet's marker
    NET_MAX_LOCAL_ADDRESSES = 16,
};

// "localhost" is loopback; otherwise host[:port] (28960 by default). False,
// with type bad, when the host does not resolve or is 255.255.255.255.
bool NET_StringToAdr(const char *text, NetAdr *adr);
// "loopback", "a.b.c.d:port" or the IPX form; a static 64-byte buffer.
const char *NET_AdrToString(NetAdr adr);
int NET_CompareBaseAdrSigned(const NetAdr *a, const NetAdr *b);
int NET_CompareAdrSigned(const NetAdr *a, const NetAdr *b);
bool NET_CompareBaseAdr(NetAdr a, NetAdr b);
bool NET_CompareAdr(NetAdr a, NetAdr b);
bool NET_IsLocalAddress(NetAdr adr);
bool Sys_IsLANAddress(NetAdr adr);

// A packet to an address: loopback goes into the in-process queues, the rest
// to the sockets (or the online router's peer when viaRouter and the address
// names a router slot). False when nothing was sent.
bool NET_SendPacket(int sock, bool viaRouter, int length, const void *data, NetAdr to);
bool Sys_SendPacket(int length, const void *data, NetAdr to, bool viaRouter);
// Queues a packet for the other side; false (with an error) when it is larger
// than a queue entry holds.
bool NET_SendLoopPacket(int sock, int length, const void *data, NetAdr to);
// The next packet of the queue of side sock, if any.
bool NET_GetLoopPacket(int sock, NetAdr *from, Msg *msg);
// The next packet of the queue of side sock, handed out in place (after its
// sender byte) with its length and the loopback address it came from; null
// when none is queued. The bytes stay as they are until the writer comes
// round the ring to their entry again, 16 packets on.
const uint8_t *NET_TakeLoopPacket(int sock, NetAdr *from, int *length);
// The next datagram of the sockets, if any, with curSize (and readCount
// behind a relay header) set.
bool NET_GetPacket(NetAdr *from, Msg *msg);

// Connectionless packets: four 0xFF bytes and the text or data.
bool NET_OutOfBandPrint(int sock, bool viaRouter, NetAdr adr, const char *text);
bool NET_OutOfBandData(int sock, bool viaRouter, NetAdr adr, const uint8_t *data, int length);
bool NET_OutOfBandVoice(int sock, NetAdr adr, const uint8_t *data, int length);

void NET_Init();
// Opens or closes the sockets as the network variables ask.
void NET_Config(bool enableNetworking);
bool NET_GetCvars();
void NET_OpenIP();
void NET_OpenIPX();
void NET_OpenSocks(int port);
void NET_GetLocalAddress();
void Sys_ShowIP();
// The name of the last socket error.
const char *NET_ErrorString();
// Whether the UDP socket is open, and its port (host order), for tests and
// the status output.
bool NET_IsIPOpen();
