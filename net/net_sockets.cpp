// The loopback queues and the sockets: the UDP socket (optionally through a
// SOCKS5 relay), the IPX socket, and the packets that go through them.
#include "net/net_sockets.h"

#include <windows.h>
#include <wsipx.h>

#include <stdio.h>
#include <string.h>

#include "core/core.h"
#include "net/net_chan_local.h"

// One ring per receiving side. The index is the side that reads the queue, not the side that wrote
// to it.
LoopbackQueue net_loopbacks[NS_COUNT];

namespace
{
// ---------------------------------------------------------------------------
// Socket calls

int SystemSendTo(SOCKET s, const char *data, int length, const sockaddr *to, int toLength)
{
    return sendto(s, data, length, 0, to, toLength);
}

int SystemRecvFrom(SOCKET s, char *data, int length, sockaddr *from, int *fromLength)
{
    return recvfrom(s, data, length, 0, from, fromLength);
}

// Puts one packet into a queue. The length is not checked here; NET_SendLoopPacket refuses what an
// entry cannot hold before it calls this.
void LoopWrite(int queue, int sender, const uint8_t *data, int length, int port)
{
    LoopbackQueue &loop = net_loopbacks[queue];
    // The counters keep growing and only the mask turns them into a slot, which needs a power of
    // two as queue size. With 16 entries, counter 17 would use slot 1.
    LoopbackEntry &entry = loop.entries[loop.send & (NET_LOOPBACK_QUEUE_SIZE - 1)];
    entry.data[0] = (uint8_t)sender;
    memcpy(entry.data + 1, data, (size_t)length);
    // The stored length includes the sender byte in front; NET_TakeLoopPacket takes it off again.
    entry.length = length + 1;
    entry.port = port;
    // Counted last, so a reader that sees the new count finds the entry filled.
    InterlockedIncrement(&loop.send);
}

const NetSocketCalls net_systemCalls = {SystemSendTo, SystemRecvFrom, LoopWrite};
// The calls in use. NET_SetSocketCalls swaps them, and NET_SendPacketParts looks at loopWrite to
// decide whether it may write to the queue directly.
NetSocketCalls net_calls = net_systemCalls;

// ---------------------------------------------------------------------------
// State

SOCKET ip_socket = INVALID_SOCKET;
SOCKET ipx_socket = INVALID_SOCKET;
SOCKET socks_socket = INVALID_SOCKET;
// True only after SocksNegotiate has succeeded, which is also when socksRelayAddr holds a usable
// address.
bool usingSocks;
sockaddr_in socksRelayAddr;
// The state NET_Config applied last; it compares the next request with this one.
bool networkingEnabled;
// The port that was really bound, which can lie up to 9 above the configured one.
int net_ipPort;   // host order

// These are null until NET_GetCvars has registered them. The code that opens sockets reads them
// without a test, so NET_GetCvars has to run first.
const Dvar *net_ip;
const Dvar *net_port;
const Dvar *net_noudp;
const Dvar *net_noipx;
const Dvar *net_socksEnabled;
const Dvar *net_socksServer;
const Dvar *net_socksPort;
const Dvar *net_socksUsername;
const Dvar *net_socksPassword;

const char *const net_socketNames[NS_COUNT] = {"client1", "server"};

// The online socket router: this build has no online layer, so it has no
// peer to send to and no packet to give.
bool Router_SendPacket(int, const void *, int)
{
    return false;
}

int Router_ReceivePacket(NetAdr *, uint8_t *, int)
{
    // One of the two results that Router_NoPacket takes as an empty queue, so GetIPPacket ends
    // without printing an error.
    return -2;
}

bool Router_NoPacket(int result)
{
    return result == -2 || result == -9;
}

// NetAdr keeps the port in network byte order, as the socket address does, so it is copied without
// a swap. Any type other than broadcast is taken as a plain IP address.
void NetAdrToSockadr(const NetAdr *adr, sockaddr_in *s)
{
    memset(s, 0, sizeof(*s));
    s->sin_family = AF_INET;
    if (adr->type == NA_BROADCAST)
        s->sin_addr.s_addr = INADDR_BROADCAST;
    else
        memcpy(&s->sin_addr, adr->ip, 4);
    s->sin_port = adr->port;
}

void SockadrToNetAdr(const sockaddr_in *s, NetAdr *adr)
{
    memset(adr, 0, sizeof(*adr));
    adr->type = NA_IP;
    memcpy(adr->ip, &s->sin_addr, 4);
    adr->port = s->sin_port;
    // Marks the sender as reached through a socket and not as a router peer; Sys_SendPacket looks
    // at this field when it may use the router.
    adr->routerSlot = NET_ROUTER_SLOT_SOCKET;
}

// Resetting the handle makes a second call harmless and lets the other functions test for an open
// socket.
void CloseSocket(SOCKET *s)
{
    if (*s != INVALID_SOCKET)
    {
        closesocket(*s);
        *s = INVALID_SOCKET;
    }
}

// Either setting is enough. A variable that has not been registered counts as not set.
bool IsOffline()
{
    const Dvar *probes = Dvar_FindVar("r_reflectionProbeGenerate");
    const Dvar *paths = Dvar_FindVar("g_connectpaths");
    return (probes && probes->current.enabled) || (paths && paths->current.integer == 2);
}

// Returns a bound, non-blocking socket that may broadcast, or INVALID_SOCKET. Each failure after
// the socket exists closes it first, so NET_OpenIP can simply try the next port.
SOCKET UDP_OpenSocket(const char *address, int port)
{
    if (!address || !address[0] || !strcmp(address, "localhost"))
        Com_Printf(CON_CHANNEL_SYSTEM, "Opening IP socket: localhost:%i\n", port);
    else
        Com_Printf(CON_CHANNEL_SYSTEM, "Opening IP socket: %s:%i\n", address, port);
    SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (s == INVALID_SOCKET)
    {
        // A host without this address family gets no warning.
        if (WSAGetLastError() != WSAEAFNOSUPPORT)
            Com_PrintWarning(CON_CHANNEL_SYSTEM, "WARNING: UDP_OpenSocket: socket: %s\n", NET_ErrorString());
        return INVALID_SOCKET;
    }
    // GetIPPacket reads until the socket reports WSAEWOULDBLOCK; on a blocking socket that read
    // would stop the program until a packet came.
    u_long nonBlocking = 1;
    if (ioctlsocket(s, FIONBIO, &nonBlocking) == SOCKET_ERROR)
    {
        Com_PrintWarning(CON_CHANNEL_SYSTEM, "WARNING: UDP_OpenSocket: ioctl FIONBIO: %s\n", NET_ErrorString());
        closesocket(s);
        return INVALID_SOCKET;
    }
    // Winsock refuses a send to the broadcast address unless this option is set.
    BOOL broadcast = TRUE;
    if (setsockopt(s, SOL_SOCKET, SO_BROADCAST, (const char *)&broadcast, sizeof(broadcast)) == SOCKET_ERROR)
    {
        Com_PrintWarning(CON_CHANNEL_SYSTEM, "WARNING: UDP_OpenSocket: setsockopt SO_BROADCAST: %s\n",
                         NET_ErrorString());
        closesocket(s);
        return INVALID_SOCKET;
    }
    // 256 KB for receiving and 64 KB for sending. The results are not tested, since the socket
    // also works with the system's default sizes.
    int receiveBuffer = 0x40000;
    int sendBuffer = 0x10000;
    setsockopt(s, SOL_SOCKET, SO_RCVBUF, (const char *)&receiveBuffer, sizeof(receiveBuffer));
    setsockopt(s, SOL_SOCKET, SO_SNDBUF, (const char *)&sendBuffer, sizeof(sendBuffer));
    sockaddr_in local;
    memset(&local, 0, sizeof(local));
    local.sin_family = AF_INET;
    NetAdr bound;
    if (!address || !address[0] || !strcmp(address, "localhost"))
        local.sin_addr.s_addr = INADDR_ANY;
    else if (NET_StringToAdr(address, &bound) && bound.type == NA_IP)
        memcpy(&local.sin_addr, bound.ip, 4);
    local.sin_port = htons((u_short)port);
    if (bind(s, (const sockaddr *)&local, sizeof(local)) == SOCKET_ERROR)
    {
        Com_PrintWarning(CON_CHANNEL_SYSTEM, "WARNING: UDP_OpenSocket: bind: %s\n", NET_ErrorString());
        closesocket(s);
        return INVALID_SOCKET;
    }
    return s;
}

// ---------------------------------------------------------------------------
// SOCKS5

// How long the relay may take to accept the connection and to answer each
// step: the set-up runs before the first frame, so a relay that stops
// answering must not hold the program.
int net_socksWaitMsec = NET_SOCKS_WAIT_MSEC;

// Waits until the relay's socket can be written (or read); false, with the
// socket error set (WSAETIMEDOUT when the time ran out), when it cannot.
bool SocksWait(bool writing)
{
    // select changes the sets it is given, so they are built anew for each wait.
    fd_set ready;
    fd_set failed;
    FD_ZERO(&ready);
    FD_ZERO(&failed);
    FD_SET(socks_socket, &ready);
    FD_SET(socks_socket, &failed);
    // Split into seconds and microseconds: 1500 ms gives 1 and 500000.
    timeval limit = {net_socksWaitMsec / 1000, (net_socksWaitMsec % 1000) * 1000};
    // Winsock ignores the first argument. It reports a failed non-blocking connect through the
    // exception set, so without that set a refused connection would look like a timeout.
    int count = select(0, writing ? nullptr : &ready, writing ? &ready : nullptr, &failed, &limit);
    if (count == SOCKET_ERROR)
        return false;
    if (count == 0)
    {
        WSASetLastError(WSAETIMEDOUT);
        return false;
    }
    if (FD_ISSET(socks_socket, &failed) || !FD_ISSET(socks_socket, &ready))
    {
        int error = 0;
        int errorLength = sizeof(error);
        getsockopt(socks_socket, SOL_SOCKET, SO_ERROR, (char *)&error, &errorLength);
        // When the socket holds no error of its own, one is supplied, so the caller's message does
        // not read "NO ERROR".
        WSASetLastError(error ? error : WSAECONNREFUSED);
        return false;
    }
    return true;
}

// A connect that gives up after the wait limit; the socket is non-blocking.
bool SocksConnect(const sockaddr_in *server)
{
    if (connect(socks_socket, (const sockaddr *)server, sizeof(*server)) != SOCKET_ERROR)
        return true;
    // WSAEWOULDBLOCK is the normal answer here: the connection is under way, and the socket
    // becomes writable when it is made.
    if (WSAGetLastError() != WSAEWOULDBLOCK || !SocksWait(true))
        return false;
    // Reads how the connect ended and leaves the result as the last error, where NET_OpenSocks
    // finds it for its message.
    int error = 0;
    int errorLength = sizeof(error);
    getsockopt(socks_socket, SOL_SOCKET, SO_ERROR, (char *)&error, &errorLength);
    WSASetLastError(error);
    return error == 0;
}

// Sends the whole block or fails. A stream socket may take only a part: if 4 of 10 bytes go out,
// the next round sends 6 from offset 4.
bool SocksSend(const uint8_t *data, int length)
{
    int sent = 0;
    while (sent < length)
    {
        int ret = SocksWait(true) ? send(socks_socket, (const char *)data + sent, length - sent, 0) : SOCKET_ERROR;
        // The socket was reported writable but took nothing, so wait again. A timeout sets
        // WSAETIMEDOUT instead and ends the loop below.
        if (ret == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK)
            continue;
        if (ret == SOCKET_ERROR)
        {
            Com_Printf(CON_CHANNEL_SYSTEM, "NET_OpenSocks: send: %s\n", NET_ErrorString());
            return false;
        }
        sent += ret;
    }
    return true;
}

// One reply of the relay, as one read gives it.
int SocksReceive(uint8_t *data, int capacity)
{
    // A relay that has closed the connection gives 0, not an error; the length tests in
    // SocksNegotiate turn that away.
    int length = SocksWait(false) ? recv(socks_socket, (char *)data, capacity, 0) : SOCKET_ERROR;
    if (length == SOCKET_ERROR)
        Com_Printf(CON_CHANNEL_SYSTEM, "NET_OpenSocks: recv: %s\n", NET_ErrorString());
    return length;
}

// Runs the SOCKS5 exchange in order: greeting, user name and password if the relay picks them,
// then the request for a UDP relay on behalf of our port. socksRelayAddr is filled in only when
// every step has succeeded.
bool SocksNegotiate(int port)
{
    const char *user = net_socksUsername->current.string;
    const char *password = net_socksPassword->current.string;
    bool authenticate = user[0] || password[0];
    // Protocol version 5, the number of methods offered, then the methods: 0 is no authentication,
    // 2 is user name and password.
    static const uint8_t plainGreeting[3] = {5, 1, 0};
    static const uint8_t authGreeting[4] = {5, 2, 0, 2};
    if (!(authenticate ? SocksSend(authGreeting, 4) : SocksSend(plainGreeting, 3)))
        return false;
    uint8_t reply[64];
    int length = SocksReceive(reply, sizeof(reply));
    if (length == SOCKET_ERROR)
        return false;
    if (length != 2 || reply[0] != 5)
    {
        Com_Printf(CON_CHANNEL_SYSTEM, "NET_OpenSocks: bad response\n");
        return false;
    }
    // The relay answers with the method it chose; anything but these two, such as 0xFF for none
    // acceptable, ends the attempt.
    if (reply[1] != 0 && reply[1] != 2)
    {
        Com_Printf(CON_CHANNEL_SYSTEM, "NET_OpenSocks: request denied\n");
        return false;
    }
    if (reply[1] == 2)
    {
        // Version, two length bytes and two texts of up to 255 bytes make 513 at most. strnlen
        // caps each text so that its length fits in one byte.
        uint8_t request[3 + 2 * 255];
        int userLength = (int)strnlen(user, 255);
        int passwordLength = (int)strnlen(password, 255);
        int at = 0;
        // This step has its own version number, 1 and not 5, and the reply is tested for the same
        // value.
        request[at++] = 1;
        request[at++] = (uint8_t)userLength;
        memcpy(request + at, user, (size_t)userLength);
        at += userLength;
        request[at++] = (uint8_t)passwordLength;
        memcpy(request + at, password, (size_t)passwordLength);
        at += passwordLength;
        if (!SocksSend(request, at))
            return false;
        length = SocksReceive(reply, sizeof(reply));
        if (length == SOCKET_ERROR)
            return false;
        if (length != 2 || reply[0] != 1)
        {
            Com_Printf(CON_CHANNEL_SYSTEM, "NET_OpenSocks: bad response\n");
            return false;
        }
        if (reply[1] != 0)
        {
            Com_Printf(CON_CHANNEL_SYSTEM, "NET_OpenSocks: authentication failed\n");
            return false;
        }
    }
    // Version 5, command 3 (UDP associate), a reserved zero, address type 1 (IPv4), an address of
    // zeros, then the port with its high byte first: 5000 goes as 0x13 0x88.
    uint8_t associate[10] = {5, 3, 0, 1, 0, 0, 0, 0, (uint8_t)(port >> 8), (uint8_t)port};
    if (!SocksSend(associate, 10))
        return false;
    length = SocksReceive(reply, sizeof(reply));
    if (length == SOCKET_ERROR)
        return false;
    if (length < 2 || reply[0] != 5)
    {
        Com_Printf(CON_CHANNEL_SYSTEM, "NET_OpenSocks: bad response\n");
        return false;
    }
    if (reply[1] != 0)
    {
        Com_Printf(CON_CHANNEL_SYSTEM, "NET_OpenSocks: request denied: %i\n", reply[1]);
        return false;
    }
    // The address is read from fixed offsets, which hold for IPv4 only. The message shows -1 when
    // the reply is too short to contain a type.
    if (length < 4 || reply[3] != 1)
    {
        Com_Printf(CON_CHANNEL_SYSTEM, "NET_OpenSocks: relay address is not IPV4: %i\n", length < 4 ? -1 : reply[3]);
        return false;
    }
    // The relay's address and port follow the address type.
    if (length < 10)
    {
        Com_Printf(CON_CHANNEL_SYSTEM, "NET_OpenSocks: bad response\n");
        return false;
    }
    memset(&socksRelayAddr, 0, sizeof(socksRelayAddr));
    socksRelayAddr.sin_family = AF_INET;
    // Address and port arrive in network byte order and are kept that way for sendto.
    memcpy(&socksRelayAddr.sin_addr, reply + 4, 4);
    memcpy(&socksRelayAddr.sin_port, reply + 8, 2);
    return true;
}

// A datagram from the relay carries its sender in a 10-byte header.
bool FromSocksRelay(const sockaddr_in *from)
{
    // usingSocks is tested first because socksRelayAddr keeps its old contents after the sockets
    // are closed.
    return usingSocks && from->sin_addr.s_addr == socksRelayAddr.sin_addr.s_addr &&
           from->sin_port == socksRelayAddr.sin_port;
}

// One datagram of the UDP socket; false when none waits.
bool GetIPPacket(NetAdr *from, Msg *msg)
{
    // A datagram that is dropped does not end the call; the loop goes on to the next one until a
    // good packet, an empty socket or an error.
    for (;;)
    {
        sockaddr_in source;
        memset(&source, 0, sizeof(source));
        int sourceLength = sizeof(source);
        int ret = net_calls.recvFrom(ip_socket, (char *)msg->data, msg->maxSize, (sockaddr *)&source, &sourceLength);
        if (ret == SOCKET_ERROR)
        {
            int error = WSAGetLastError();
            // On a UDP socket WSAECONNRESET reports that an earlier send found no listener, not
            // that this socket is broken. Both cases count as nothing waiting, and only then is
            // the router asked.
            if (error == WSAEWOULDBLOCK || error == WSAECONNRESET)
            {
                if (IsOffline())
                    return false;
                int got = Router_ReceivePacket(from, msg->data, msg->maxSize);
                if (got < 0)
                {
                    if (!Router_NoPacket(got))
                        Com_Printf(CON_CHANNEL_SYSTEM, "NET_GetPacket: router receive error %i\n", got);
                    return false;
                }
                msg->readCount = 0;
                msg->curSize = got;
                return true;
            }
            // The sender is converted before the error is examined, because both messages below
            // print it.
            SockadrToNetAdr(&source, from);
            if (error == WSAEMSGSIZE)
            {
                // Larger than the whole buffer: the system cut it.
                Com_Printf(CON_CHANNEL_SYSTEM, "Oversize packet from %s\n", NET_AdrToString(*from));
                continue;
            }
            Com_Printf(CON_CHANNEL_SYSTEM, "NET_GetPacket: %s from %s (ret was %x)\n", NET_ErrorString(),
                       NET_AdrToString(*from), ret);
            return false;
        }
        msg->readCount = 0;
        if (FromSocksRelay(&source))
        {
            // The relay's header is two reserved zero bytes, a fragment number and the address
            // type. Fragments and addresses other than IPv4 are dropped.
            if (ret < 10 || msg->data[0] || msg->data[1] || msg->data[2] || msg->data[3] != 1)
                continue;
            // The real sender comes from the header, so the rest of the program never sees the
            // relay's address.
            memset(from, 0, sizeof(*from));
            from->type = NA_IP;
            memcpy(from->ip, msg->data + 4, 4);
            memcpy(&from->port, msg->data + 8, 2);
            from->routerSlot = NET_ROUTER_SLOT_SOCKET;
            // The header stays in the buffer and reading starts behind it. A 60-byte datagram
            // gives curSize 60, of which 50 bytes are left to read.
            msg->readCount = 10;
        }
        else
        {
            SockadrToNetAdr(&source, from);
        }
        // A datagram that exactly fills the buffer is refused too: with maxSize 1400 the largest
        // one accepted has 1399 bytes.
        if (ret >= msg->maxSize)
        {
            Com_Printf(CON_CHANNEL_SYSTEM, "Oversize packet from %s\n", NET_AdrToString(*from));
            continue;
        }
        msg->curSize = ret;
        return true;
    }
}

// Works like GetIPPacket but calls recvfrom directly, without net_calls, the relay or the router.
bool GetIPXPacket(NetAdr *from, Msg *msg)
{
    for (;;)
    {
        sockaddr_ipx source;
        int sourceLength = sizeof(source);
        memset(&source, 0, sizeof(source));
        int ret = recvfrom(ipx_socket, (char *)msg->data, msg->maxSize, 0, (sockaddr *)&source, &sourceLength);
        // Filled in before the result is tested, so that the error message has an address to
        // print.
        memset(from, 0, sizeof(*from));
        from->type = NA_IPX;
        // The 10 bytes of ipx are the 4-byte network number followed by the 6-byte node;
        // Sys_SendPacket splits them the same way.
        memcpy(from->ipx, source.sa_netnum, 4);
        memcpy(from->ipx + 4, source.sa_nodenum, 6);
        from->port = source.sa_socket;
        from->routerSlot = NET_ROUTER_SLOT_SOCKET;
        if (ret == SOCKET_ERROR)
        {
            int error = WSAGetLastError();
            if (error != WSAEWOULDBLOCK && error != WSAECONNRESET)
                Com_Printf(CON_CHANNEL_SYSTEM, "NET_GetPacket: %s from %s (ret was %x)\n", NET_ErrorString(),
                           NET_AdrToString(*from), ret);
            return false;
        }
        if (ret >= msg->maxSize)
        {
            Com_Printf(CON_CHANNEL_SYSTEM, "Oversize packet from %s\n", NET_AdrToString(*from));
            continue;
        }
        msg->readCount = 0;
        msg->curSize = ret;
        return true;
    }
}
}   // namespace

// ---------------------------------------------------------------------------
// Seams and state for tests

NetSocketCalls NET_SetSocketCalls(const NetSocketCalls *calls)
{
    // Returns a copy of the calls used so far, which the caller can pass back to restore them.
    // Null selects the system calls.
    NetSocketCalls previous = net_calls;
    net_calls = calls ? *calls : net_systemCalls;
    return previous;
}

const NetSocketCalls &NET_SystemSocketCalls()
{
    return net_systemCalls;
}

int NET_SetSocksWait(int msec)
{
    int previous = net_socksWaitMsec;
    // Zero or a negative time restores the default.
    net_socksWaitMsec = msec > 0 ? msec : NET_SOCKS_WAIT_MSEC;
    return previous;
}

void NET_ClearLoopback()
{
    // Clears the counters along with the entries, so both queues are empty afterwards.
    memset(net_loopbacks, 0, sizeof(net_loopbacks));
}

// Clearing networkingEnabled matters: otherwise the next NET_Config(true) would see no change of
// state and could return without opening anything.
void NET_CloseSockets()
{
    CloseSocket(&ip_socket);
    CloseSocket(&socks_socket);
    CloseSocket(&ipx_socket);
    usingSocks = false;
    net_ipPort = 0;
    networkingEnabled = false;
}

int NET_IPPort()
{
    return ip_socket != INVALID_SOCKET ? net_ipPort : 0;
}

SOCKET NET_IPSocket()
{
    return ip_socket;
}

bool NET_IsIPOpen()
{
    return ip_socket != INVALID_SOCKET;
}

bool NET_SocksActive(sockaddr_in *relay)
{
    // relay may be null, and it is left untouched while no relay is in use.
    if (usingSocks && relay)
        *relay = socksRelayAddr;
    return usingSocks;
}

const char *NET_SocketName(int sock)
{
    return sock >= 0 && sock < NS_COUNT ? net_socketNames[sock] : "unknown";
}

// ---------------------------------------------------------------------------
// Loopback

namespace
{
// The queue a packet of side sock to address to goes into, -1 for none.
int LoopQueue(int sock, NetAdr to)
{
    // The client can only address the server. For the server, the port of a loopback address is
    // itself a queue index: client packets are stored with port 0, so a reply to their sender goes
    // to queue 0.
    int queue = sock == NS_CLIENT ? (int)NS_SERVER : (int)to.port;
    return queue >= 0 && queue < NS_COUNT ? queue : -1;
}

bool LoopOversize(int length)
{
    // A packet the entry cannot hold would arrive empty: refuse it instead.
    if (length < 0 || length > NET_LOOPBACK_MAX_PAYLOAD)
    {
        Com_PrintError(CON_CHANNEL_SYSTEM, "NET_SendLoopPacket: packet of %i bytes is larger than %i\n", length,
                       NET_LOOPBACK_MAX_PAYLOAD);
        return true;
    }
    return false;
}
}   // namespace

// Sends head and body as one packet. For loopback the parts are copied straight into the queue
// entry, which saves joining them in a buffer first and also skips the net_showpackets line of
// NET_SendPacket.
bool NET_SendPacketParts(int sock, bool viaRouter, const uint8_t *head, int headLength, const uint8_t *body,
                         int bodyLength, NetAdr to)
{
    // When loopWrite has been replaced, the packet takes the general path below, so the
    // replacement gets to see it.
    if (to.type == NA_LOOPBACK && net_calls.loopWrite == LoopWrite)
    {
        if (LoopOversize(headLength + bodyLength))
            return false;
        int queue = LoopQueue(sock, to);
        if (queue < 0)
            return false;
        LoopbackQueue &loop = net_loopbacks[queue];
        LoopbackEntry &entry = loop.entries[loop.send & (NET_LOOPBACK_QUEUE_SIZE - 1)];
        // The same entry layout as LoopWrite produces; a change to one must be made to the other,
        // and to NET_TakeLoopPacket.
        entry.data[0] = (uint8_t)sock;
        memcpy(entry.data + 1, head, (size_t)headLength);
        memcpy(entry.data + 1 + headLength, body, (size_t)bodyLength);
        entry.length = 1 + headLength + bodyLength;
        entry.port = sock == NS_CLIENT ? 0 : to.port;
        // As in LoopWrite, the entry is complete before it is counted.
        InterlockedIncrement(&loop.send);
        return true;
    }
    // Any other address needs the parts in one block, and a packet larger than this buffer is
    // refused.
    uint8_t packet[NET_LOOPBACK_ENTRY_SIZE];
    if (headLength < 0 || bodyLength < 0 || headLength + bodyLength > (int)sizeof(packet))
        return false;
    memcpy(packet, head, (size_t)headLength);
    memcpy(packet + headLength, body, (size_t)bodyLength);
    return NET_SendPacket(sock, viaRouter, headLength + bodyLength, packet, to);
}

// False means the packet was too large or the address names no queue; nothing is written then.
bool NET_SendLoopPacket(int sock, int length, const void *data, NetAdr to)
{
    if (LoopOversize(length))
        return false;
    int queue = LoopQueue(sock, to);
    if (queue < 0)
        return false;
    net_calls.loopWrite(queue, sock, (const uint8_t *)data, length, sock == NS_CLIENT ? 0 : to.port);
    return true;
}

// Returns a pointer into the queue entry, not a copy. It stays good only until the writer comes
// round to that slot again, so the bytes must be used or copied before then. Null means an empty
// queue or an unknown side.
const uint8_t *NET_TakeLoopPacket(int sock, NetAdr *from, int *length)
{
    if (sock < 0 || sock >= NS_COUNT)
        return nullptr;
    LoopbackQueue &loop = net_loopbacks[sock];
    // The writer never waits for the reader, so the oldest entries are overwritten when the reader
    // falls behind. With 16 entries, send 20 and get 1, get moves to 4 and the packets 4 to 19
    // remain.
    if (loop.send - loop.get > NET_LOOPBACK_QUEUE_SIZE)
        loop.get = loop.send - NET_LOOPBACK_QUEUE_SIZE;
    if (loop.send - loop.get <= 0)
        return nullptr;
    const LoopbackEntry &entry = loop.entries[loop.get & (NET_LOOPBACK_QUEUE_SIZE - 1)];
    InterlockedIncrement(&loop.get);
    *length = entry.length - 1;
    memset(from, 0, sizeof(*from));
    from->type = NA_LOOPBACK;
    from->port = (uint16_t)entry.port;
    // Skips the sender byte, which is not part of the packet.
    return entry.data + 1;
}

// Copies the next loopback packet into msg. The sender is taken into a local first, so from is
// unchanged when this returns false. A packet too large for msg is already out of the queue by
// then and is lost.
bool NET_GetLoopPacket(int sock, NetAdr *from, Msg *msg)
{
    NetAdr at;
    int length = 0;
    const uint8_t *data = NET_TakeLoopPacket(sock, &at, &length);
    if (!data || length < 0 || length > msg->maxSize)
        return false;
    memcpy(msg->data, data, (size_t)length);
    msg->curSize = length;
    msg->readCount = 0;
    *from = at;
    return true;
}

// ---------------------------------------------------------------------------
// Packets

bool NET_SendPacket(int sock, bool viaRouter, int length, const void *data, NetAdr to)
{
    // Four 0xFF bytes at the front mark an out-of-band packet, and only those are printed here.
    // The length is tested before the four bytes are read.
    if (net_showpackets && net_showpackets->current.integer && length >= 4 && *(const uint32_t *)data == 0xFFFFFFFFu)
        Com_Printf(CON_CHANNEL_SYSTEM, "[%s] send packet %4i\n", NET_SocketName(sock), length);
    if (to.type == NA_LOOPBACK)
        return NET_SendLoopPacket(sock, length, data, to);
    // These two types have no network address. They must be turned away here, because
    // Sys_SendPacket treats them as a fatal error.
    if (to.type == NA_BAD || to.type == NA_BOT)
        return false;
    return Sys_SendPacket(length, data, to, viaRouter);
}

bool Sys_SendPacket(int length, const void *data, NetAdr to, bool viaRouter)
{
    const bool ipx = to.type == NA_IPX || to.type == NA_BROADCAST_IPX;
    // Loopback addresses are not accepted either; those have to come through NET_SendPacket.
    if (!ipx && to.type != NA_BROADCAST && to.type != NA_IP)
        Com_Error(ERR_FATAL, ERR_LITERAL_MARKER "Sys_SendPacket: bad address type");
    const SOCKET s = ipx ? ipx_socket : ip_socket;
    // Only an address that names a router peer can take the router.
    if (viaRouter && to.routerSlot >= 0 && to.routerSlot < NET_ROUTER_SLOT_COUNT)
        return Router_SendPacket(to.routerSlot, data, length);
    // Tested only after the router, which needs no open socket.
    if (s == INVALID_SOCKET)
        return false;
    int ret;
    if (ipx)
    {
        sockaddr_ipx target;
        memset(&target, 0, sizeof(target));
        target.sa_family = AF_IPX;
        // All bits set in the node address every host; the network number stays 0, which is the
        // local network.
        if (to.type == NA_BROADCAST_IPX)
            memset(target.sa_nodenum, 0xFF, 6);
        else
        {
            memcpy(target.sa_netnum, to.ipx, 4);
            memcpy(target.sa_nodenum, to.ipx + 4, 6);
        }
        target.sa_socket = to.port;
        ret = sendto(s, (const char *)data, length, 0, (const sockaddr *)&target, sizeof(target));
    }
    else if (usingSocks && to.type == NA_IP)
    {
        // Room for the 10-byte relay header, the 4-byte out-of-band mark and the largest
        // out-of-band data. The buffer is static, so two sends through the relay must not overlap.
        static uint8_t relayed[10 + NET_OOB_MAX_DATA + 4];
        if (length < 0 || length > NET_OOB_MAX_DATA + 4)
            return false;
        // The same header that GetIPPacket takes apart: reserved bytes, fragment 0, type IPv4,
        // then the real target. The datagram itself goes to the relay.
        relayed[0] = 0;
        relayed[1] = 0;
        relayed[2] = 0;
        relayed[3] = 1;
        memcpy(relayed + 4, to.ip, 4);
        memcpy(relayed + 8, &to.port, 2);
        memcpy(relayed + 10, data, (size_t)length);
        ret = net_calls.sendTo(s, (const char *)relayed, length + 10, (const sockaddr *)&socksRelayAddr,
                               sizeof(socksRelayAddr));
    }
    else
    {
        // Broadcasts come this way even with a relay in use, since the relay branch takes NA_IP
        // only.
        sockaddr_in target;
        NetAdrToSockadr(&to, &target);
        ret = net_calls.sendTo(s, (const char *)data, length, (const sockaddr *)&target, sizeof(target));
    }
    if (ret == SOCKET_ERROR)
    {
        int error = WSAGetLastError();
        // The send buffer is full: the packet is dropped without a message, as UDP gives no
        // promise of delivery anyway.
        if (error == WSAEWOULDBLOCK)
            return false;
        // A broadcast that has no usable local address fails quietly as well.
        if (error == WSAEADDRNOTAVAIL && (to.type == NA_BROADCAST || to.type == NA_BROADCAST_IPX))
            return false;
        Com_PrintError(CON_CHANNEL_SYSTEM, "Sys_SendPacket: %s\n", NET_ErrorString());
        return false;
    }
    return true;
}

// Gives one packet per call, and IPX gets its turn only when UDP has none. Loopback packets are
// not included; NET_GetLoopPacket delivers those.
bool NET_GetPacket(NetAdr *from, Msg *msg)
{
    if (ip_socket != INVALID_SOCKET && GetIPPacket(from, msg))
        return true;
    if (ipx_socket != INVALID_SOCKET && GetIPXPacket(from, msg))
        return true;
    return false;
}

namespace
{
// Puts the four 0xFF bytes in front and sends. The length must be from 0 to NET_OOB_MAX_DATA,
// which each of the three callers tests, because the copy relies on it.
bool SendOutOfBand(int sock, bool viaRouter, NetAdr adr, const void *data, int length)
{
    static uint8_t packet[4 + NET_OOB_MAX_DATA];
    memset(packet, 0xFF, 4);
    memcpy(packet + 4, data, (size_t)length);
    bool sent = NET_SendPacket(sock, viaRouter, length + 4, packet, adr);
    // The packet is counted whether or not it was sent, with the mark included: 100 bytes of data
    // count as 104.
    if (net_profile && net_profile->current.integer)
        NetProf_AddPacket(&net_oobProfile[sock & 1], length + 4, 0);
    return sent;
}
}   // namespace

bool NET_OutOfBandPrint(int sock, bool viaRouter, NetAdr adr, const char *text)
{
    // The text goes out without its zero. strnlen stops at the limit, so a text of exactly that
    // length cannot be told from a longer one and is refused; NET_OutOfBandData accepts that
    // length.
    int length = (int)strnlen(text, NET_OOB_MAX_DATA);
    if (length >= NET_OOB_MAX_DATA)
    {
        Com_DevPrintf(CON_CHANNEL_SYSTEM, "OOB Packet is %i bytes - too large to send\n", length + 4);
        return false;
    }
    if (net_showpackets && net_showpackets->current.integer)
        Com_Printf(CON_CHANNEL_SYSTEM, "OOB Print->%s: %s\n", NET_AdrToString(adr), text);
    return SendOutOfBand(sock, viaRouter, adr, text, length);
}

bool NET_OutOfBandData(int sock, bool viaRouter, NetAdr adr, const uint8_t *data, int length)
{
    if (length < 0 || length > NET_OOB_MAX_DATA)
    {
        Com_DevPrintf(CON_CHANNEL_SYSTEM, "OOB Packet is %i bytes - too large to send\n", length + 4);
        return false;
    }
    if (net_showpackets && net_showpackets->current.integer)
        Com_Printf(CON_CHANNEL_SYSTEM, "OOB Data->%u.%u.%u.%u: %i bytes\n", adr.ip[0], adr.ip[1], adr.ip[2], adr.ip[3],
                   length);
    return SendOutOfBand(sock, viaRouter, adr, data, length);
}

// Voice may use the router whatever the caller wants, though Sys_SendPacket still takes the socket
// when the address names no router peer. A bad length is refused without a message.
bool NET_OutOfBandVoice(int sock, NetAdr adr, const uint8_t *data, int length)
{
    if (length < 0 || length > NET_OOB_MAX_DATA)
        return false;
    return SendOutOfBand(sock, true, adr, data, length);
}

// ---------------------------------------------------------------------------
// Opening and closing

void NET_Init()
{
    // Only registers the settings; the sockets are opened by NET_Config.
    NET_GetCvars();
}

// Registers the network settings and tells whether any was modified since the last call.
bool NET_GetCvars()
{
    const uint16_t flags = DVAR_ARCHIVE | DVAR_LATCHED;
    net_ip = Dvar_RegisterString("net_ip", "localhost", DVAR_LATCHED, "Network IP Address");
    net_port = Dvar_RegisterInt("net_port", NET_DEFAULT_PORT, 0, 65535, DVAR_LATCHED, "Network port");
    net_noudp = Dvar_RegisterBool("net_noudp", false, flags, "Disable UDP");
    net_noipx = Dvar_RegisterBool("net_noipx", false, flags, "Disable IPX");
    net_socksEnabled = Dvar_RegisterBool("net_socksEnabled", false, flags, "Enable network sockets");
    net_socksServer = Dvar_RegisterString("net_socksServer", "", flags, "Network socket server");
    net_socksPort = Dvar_RegisterInt("net_socksPort", 1080, 0, 65535, flags, "Network socket port");
    net_socksUsername = Dvar_RegisterString("net_socksUsername", "", flags, "Network socket username");
    // Unlike the other SOCKS settings, the password is registered without DVAR_ARCHIVE.
    net_socksPassword = Dvar_RegisterString("net_socksPassword", "", DVAR_LATCHED, "Network socket password");
    const Dvar *all[] = {net_ip,          net_port,      net_noudp,         net_noipx,        net_socksEnabled,
                         net_socksServer, net_socksPort, net_socksUsername, net_socksPassword};
    bool modified = false;
    // The loop does not stop at the first hit, since every flag has to be cleared; one left set
    // would cause another restart at the next NET_Config.
    for (const Dvar *dvar : all)
    {
        if (dvar->modified)
        {
            modified = true;
            Dvar_ClearModified(dvar);
        }
    }
    return modified;
}

// Tries ten ports in a row, so several programs can run on one host: starting from 5000 it goes up
// to 5009.
void NET_OpenIP()
{
    int port = net_port->current.integer;
    for (int i = 0; i < 10; ++i)
    {
        ip_socket = UDP_OpenSocket(net_ip->current.string, port + i);
        if (ip_socket != INVALID_SOCKET)
        {
            net_ipPort = port + i;
            // Stores the port really used. This is no change by the user, so the modified flag is
            // cleared, or the next NET_Config would close and reopen the sockets.
            Dvar_SetInt(net_port, port + i, DVAR_SOURCE_INTERNAL);
            Dvar_ClearModified(net_port);
            // The relay is told the port that was bound, not the one first asked for.
            if (net_socksEnabled->current.enabled)
                NET_OpenSocks(port + i);
            NET_GetLocalAddress();
            return;
        }
    }
    Com_PrintWarning(CON_CHANNEL_SYSTEM, "WARNING: Couldn't allocate IP port\n");
}

void NET_OpenIPX()
{
    ipx_socket = socket(AF_IPX, SOCK_DGRAM, NSPROTO_IPX);
    if (ipx_socket == INVALID_SOCKET)
    {
        // No IPX on this host: nothing to say.
        if (WSAGetLastError() != WSAEAFNOSUPPORT && WSAGetLastError() != WSAEPROTONOSUPPORT &&
            WSAGetLastError() != WSAESOCKTNOSUPPORT)
            Com_PrintWarning(CON_CHANNEL_SYSTEM, "WARNING: IPX_Socket: socket: %s\n", NET_ErrorString());
        return;
    }
    u_long nonBlocking = 1;
    BOOL broadcast = TRUE;
    sockaddr_ipx local;
    memset(&local, 0, sizeof(local));
    local.sa_family = AF_IPX;
    local.sa_socket = htons((u_short)net_port->current.integer);
    // Each step runs only if the one before it succeeded. Success returns from the last branch, so
    // whatever reaches the end has failed and the socket is closed there.
    if (ioctlsocket(ipx_socket, FIONBIO, &nonBlocking) == SOCKET_ERROR)
        Com_PrintWarning(CON_CHANNEL_SYSTEM, "WARNING: IPX_Socket: ioctl FIONBIO: %s\n", NET_ErrorString());
    else if (setsockopt(ipx_socket, SOL_SOCKET, SO_BROADCAST, (const char *)&broadcast, sizeof(broadcast)) ==
             SOCKET_ERROR)
        Com_PrintWarning(CON_CHANNEL_SYSTEM, "WARNING: IPX_Socket: setsockopt SO_BROADCAST: %s\n", NET_ErrorString());
    else if (bind(ipx_socket, (const sockaddr *)&local, sizeof(local)) == SOCKET_ERROR)
        Com_PrintWarning(CON_CHANNEL_SYSTEM, "WARNING: IPX_Socket: bind: %s\n", NET_ErrorString());
    else
        return;
    CloseSocket(&ipx_socket);
}

// Connects to the relay and negotiates. After success the TCP connection is kept open although no
// packets use it, because the relay ends the UDP association when that connection closes.
void NET_OpenSocks(int port)
{
    // Cleared first, so every early return below leaves packets going straight to their targets.
    usingSocks = false;
    Com_Printf(CON_CHANNEL_SYSTEM, "Opening connection to SOCKS server.\n");
    CloseSocket(&socks_socket);
    socks_socket = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (socks_socket == INVALID_SOCKET)
    {
        Com_PrintWarning(CON_CHANNEL_SYSTEM, "WARNING: NET_OpenSocks: socket: %s\n", NET_ErrorString());
        return;
    }
    // Needed before the connect: SocksConnect and SocksWait can limit the time only on a
    // non-blocking socket.
    u_long nonBlocking = 1;
    if (ioctlsocket(socks_socket, FIONBIO, &nonBlocking) == SOCKET_ERROR)
    {
        Com_PrintWarning(CON_CHANNEL_SYSTEM, "WARNING: NET_OpenSocks: ioctl FIONBIO: %s\n", NET_ErrorString());
        CloseSocket(&socks_socket);
        return;
    }
    hostent *host = gethostbyname(net_socksServer->current.string);
    if (!host)
    {
        Com_PrintWarning(CON_CHANNEL_SYSTEM, "WARNING: NET_OpenSocks: gethostbyname: %s\n", NET_ErrorString());
        CloseSocket(&socks_socket);
        return;
    }
    // Four address bytes are copied below, which is right for IPv4 only.
    if (host->h_addrtype != AF_INET || !host->h_addr_list[0])
    {
        Com_PrintWarning(CON_CHANNEL_SYSTEM, "WARNING: NET_OpenSocks: gethostbyname: address type was not AF_INET\n");
        CloseSocket(&socks_socket);
        return;
    }
    sockaddr_in server;
    memset(&server, 0, sizeof(server));
    server.sin_family = AF_INET;
    memcpy(&server.sin_addr, host->h_addr_list[0], 4);
    server.sin_port = htons((u_short)net_socksPort->current.integer);
    if (!SocksConnect(&server))
    {
        Com_Printf(CON_CHANNEL_SYSTEM, "NET_OpenSocks: connect: %s\n", NET_ErrorString());
        CloseSocket(&socks_socket);
        return;
    }
    usingSocks = SocksNegotiate(port);
    if (!usingSocks)
        CloseSocket(&socks_socket);
}

// Brings the sockets into the wanted state. Calling it again with the same value costs little: the
// sockets are reopened only if networking is on and a setting was modified.
void NET_Config(bool enableNetworking)
{
    // Comes first because it sets the variables read below. It also clears their modified flags,
    // so the result must be used in this call.
    bool modified = NET_GetCvars();
    // With both protocols disabled there is nothing to open, so this counts as networking switched
    // off.
    if (net_noudp->current.enabled && net_noipx->current.enabled)
        enableNetworking = false;
    bool stop;
    bool start;
    if (enableNetworking == networkingEnabled)
    {
        if (!enableNetworking || !modified)
            return;
        stop = true;
        start = true;
    }
    else
    {
        // The state changes, so exactly one of the two is done; modified settings need no extra
        // restart.
        stop = !enableNetworking;
        start = enableNetworking;
        networkingEnabled = enableNetworking;
    }
    // Stopping comes before starting, so a restart on the same port does not collide with our own
    // socket.
    if (stop)
    {
        CloseSocket(&ip_socket);
        CloseSocket(&socks_socket);
        CloseSocket(&ipx_socket);
        usingSocks = false;
        net_ipPort = 0;
    }
    if (start)
    {
        if (!net_noudp->current.enabled)
            NET_OpenIP();
        if (!net_noipx->current.enabled)
            NET_OpenIPX();
    }
}

// Names the last socket error of the calling thread. Call it before any other socket function can
// replace that error. The text is a constant and need not be freed.
const char *NET_ErrorString()
{
    switch (WSAGetLastError())
    {
    case WSAEINTR:
        return "WSAEINTR";
    case WSAEBADF:
        return "WSAEBADF";
    case WSAEACCES:
        return "WSAEACCES";
    case WSAEFAULT:
        return "WSAEFAULT";
    case WSAEINVAL:
        return "WSAEINVAL";
    case WSAEMFILE:
        return "WSAEMFILE";
    case WSAEWOULDBLOCK:
        return "WSAEWOULDBLOCK";
    case WSAEINPROGRESS:
        return "WSAEINPROGRESS";
    case WSAEALREADY:
        return "WSAEALREADY";
    case WSAENOTSOCK:
        return "WSAENOTSOCK";
    case WSAEDESTADDRREQ:
        return "WSAEDESTADDRREQ";
    case WSAEMSGSIZE:
        return "WSAEMSGSIZE";
    case WSAEPROTOTYPE:
        return "WSAEPROTOTYPE";
    case WSAENOPROTOOPT:
        return "WSAENOPROTOOPT";
    case WSAEPROTONOSUPPORT:
        return "WSAEPROTONOSUPPORT";
    case WSAESOCKTNOSUPPORT:
        return "WSAESOCKTNOSUPPORT";
    case WSAEOPNOTSUPP:
        return "WSAEOPNOTSUPP";
    case WSAEPFNOSUPPORT:
        return "WSAEPFNOSUPPORT";
    case WSAEAFNOSUPPORT:
        return "WSAEAFNOSUPPORT";
    case WSAEADDRINUSE:
        return "WSAEADDRINUSE";
    case WSAEADDRNOTAVAIL:
        return "WSAEADDRNOTAVAIL";
    case WSAENETDOWN:
        return "WSAENETDOWN";
    case WSAENETUNREACH:
        return "WSAENETUNREACH";
    case WSAENETRESET:
        return "WSAENETRESET";
    case WSAECONNABORTED:
        // The connection-aborted error's name is written so, not as the constant.
        return "WSWSAECONNABORTEDAEINTR";
    case WSAECONNRESET:
        return "WSAECONNRESET";
    case WSAENOBUFS:
        return "WSAENOBUFS";
    case WSAEISCONN:
        return "WSAEISCONN";
    case WSAENOTCONN:
        return "WSAENOTCONN";
    case WSAESHUTDOWN:
        return "WSAESHUTDOWN";
    case WSAETOOMANYREFS:
        return "WSAETOOMANYREFS";
    case WSAETIMEDOUT:
        return "WSAETIMEDOUT";
    case WSAECONNREFUSED:
        return "WSAECONNREFUSED";
    case WSAELOOP:
        return "WSAELOOP";
    case WSAENAMETOOLONG:
        return "WSAENAMETOOLONG";
    case WSAEHOSTDOWN:
        return "WSAEHOSTDOWN";
    case WSASYSNOTREADY:
        return "WSASYSNOTREADY";
    case WSAVERNOTSUPPORTED:
        return "WSAVERNOTSUPPORTED";
    case WSANOTINITIALISED:
        return "WSANOTINITIALISED";
    case WSAEDISCON:
        return "WSAEDISCON";
    case WSAHOST_NOT_FOUND:
        return "WSAHOST_NOT_FOUND";
    case WSATRY_AGAIN:
        return "WSATRY_AGAIN";
    case WSANO_RECOVERY:
        return "WSANO_RECOVERY";
    case WSANO_DATA:
        return "WSANO_DATA";
    // Covers codes missing from the list as well as 0, so this text does not prove that the call
    // succeeded.
    default:
        return "NO ERROR";
    }
}
