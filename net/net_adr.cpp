// Network addresses: parsing and printing, the orderings the server's tables
// use, and which addresses count as the local network.
#include "net/net.h"

#include <winsock2.h>

#include <ctype.h>
#include <stdio.h>
#include <string.h>

#include "core/core.h"

namespace
{
// Filled by NET_GetLocalAddress and read by Sys_IsLANAddress and Sys_ShowIP. Octets are stored
// first octet first, and only the first net_localIPCount rows hold addresses.
uint8_t net_localIP[NET_MAX_LOCAL_ADDRESSES][4];
int net_localIPCount;

// Anything that is not a hex digit gives -1, the terminating zero included.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    // The cast keeps bytes above 127 from reaching tolower as negative values, for which it is
    // undefined.
    c = (char)tolower((unsigned char)c);
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// "nnnnnnnn.mmmmmmmmmmmm": the network and node in hexadecimal.
bool ParseIPX(const char *host, NetAdr *adr)
{
    // Positions 0 to 7 hold the four network bytes, 8 the dot, and 9 to 20 the six node bytes. The
    // caller has checked the length of 21 and the dot, so no read passes the end.
    int at = 0;
    for (int i = 0; i < 10; ++i)
    {
        if (i == 4)
            ++at;   // the '.'
        int high = HexDigit(host[at]);
        int low = HexDigit(host[at + 1]);
        if (high < 0 || low < 0)
            return false;
        adr->ipx[i] = (uint8_t)(high * 16 + low);
        at += 2;
    }
    adr->type = NA_IPX;
    return true;
}

bool ResolveIP(const char *host, NetAdr *adr)
{
    unsigned long address;
    // The first character alone picks the path: a name that starts with a digit is never looked
    // up. inet_addr also gives INADDR_NONE for the all-255 address.
    if (isdigit((unsigned char)host[0]))
    {
        address = inet_addr(host);
        if (address == INADDR_NONE)
            return false;
    }
    else
    {
        // The lookup blocks until it answers. Its result belongs to Winsock and later calls reuse
        // it, so the first address is copied out at once.
        hostent *entry = gethostbyname(host);
        if (!entry || entry->h_addrtype != AF_INET || !entry->h_addr_list[0])
            return false;
        memcpy(&address, entry->h_addr_list[0], 4);
    }
    memcpy(adr->ip, &address, 4);
    adr->type = NA_IP;
    return true;
}

// The first differing byte decides, compared unsigned, so 200 sorts after 100.
int CompareBytes(const uint8_t *a, const uint8_t *b, int count)
{
    for (int i = 0; i < count; ++i)
    {
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    }
    return 0;
}
}   // namespace

bool NET_StringToAdr(const char *text, NetAdr *adr)
{
    // The early return for "localhost" relies on this: its port stays 0, which for loopback means
    // local client 0.
    memset(adr, 0, sizeof(*adr));
    if (!strcmp(text, "localhost"))
    {
        adr->type = NA_LOOPBACK;
        return true;
    }
    // A private copy, because the colon is overwritten below to cut the port off the host.
    char host[1024];
    strncpy(host, text, sizeof(host) - 1);
    host[sizeof(host) - 1] = 0;
    int port = NET_DEFAULT_PORT;
    char *colon = strchr(host, ':');
    if (colon)
    {
        *colon = 0;
        // Text that is not a number gives port 0, not the default; the default holds only when
        // there is no colon.
        port = atoi(colon + 1);
    }
    bool parsed;
    if (strlen(host) == 21 && host[8] == '.')
        parsed = ParseIPX(host, adr);
    else
        parsed = ResolveIP(host, adr);
    static const uint8_t broadcast[4] = {255, 255, 255, 255};
    if (!parsed || (adr->type == NA_IP && !memcmp(adr->ip, broadcast, 4)))
    {
        // Clears the bytes that a half-read IPX address may have left behind.
        memset(adr, 0, sizeof(*adr));
        adr->type = NA_BAD;
        return false;
    }
    adr->port = htons((u_short)port);
    adr->routerSlot = NET_ROUTER_SLOT_SOCKET;
    return true;
}

const char *NET_AdrToString(NetAdr adr)
{
    static char text[64];
    if (adr.type == NA_LOOPBACK)
        snprintf(text, sizeof(text), "loopback");
    else if (adr.type == NA_IP)
        snprintf(text, sizeof(text), "%i.%i.%i.%i:%i", adr.ip[0], adr.ip[1], adr.ip[2], adr.ip[3], ntohs(adr.port));
    else
        snprintf(text, sizeof(text), "%02x%02x%02x%02x.%02x%02x%02x%02x%02x%02x:%i", adr.ipx[0], adr.ipx[1], adr.ipx[2],
                 adr.ipx[3], adr.ipx[4], adr.ipx[5], adr.ipx[6], adr.ipx[7], adr.ipx[8], adr.ipx[9], ntohs(adr.port));
    return text;
}

// Orders by type first, then by the fields that identify a host. IP and IPX ports are left out,
// but for bots and loopback the port is the only thing compared. Other types log a message and
// give 0.
int NET_CompareBaseAdrSigned(const NetAdr *a, const NetAdr *b)
{
    if (a->type != b->type)
        return a->type - b->type;
    switch (a->type)
    {
    case NA_BOT:
    case NA_LOOPBACK:
        return (int)a->port - (int)b->port;
    case NA_IP:
        return CompareBytes(a->ip, b->ip, 4);
    case NA_IPX:
        return CompareBytes(a->ipx, b->ipx, 10);
    default:
        Com_Printf(CON_CHANNEL_SYSTEM, "NET_CompareBaseAdrSigned: bad address type\n");
        return 0;
    }
}

int NET_CompareAdrSigned(const NetAdr *a, const NetAdr *b)
{
    if (a->type != b->type)
        return a->type - b->type;
    switch (a->type)
    {
    case NA_LOOPBACK:
        return 0;
    case NA_IP:
        return CompareBytes(a->ip, b->ip, 4);
    case NA_IPX:
        // Ports are compared as stored, in network byte order, so this is a consistent order for
        // sorting but not a numeric one.
        if (a->port != b->port)
            return (int)a->port - (int)b->port;
        return CompareBytes(a->ipx, b->ipx, 10);
    default:
        Com_Printf(CON_CHANNEL_SYSTEM, "NET_CompareAdrSigned: bad address type\n");
        return 0;
    }
}

bool NET_CompareBaseAdr(NetAdr a, NetAdr b)
{
    return NET_CompareBaseAdrSigned(&a, &b) == 0;
}

bool NET_CompareAdr(NetAdr a, NetAdr b)
{
    return NET_CompareAdrSigned(&a, &b) == 0;
}

bool NET_IsLocalAddress(NetAdr adr)
{
    return adr.type == NA_LOOPBACK || adr.type == NA_BOT;
}

bool Sys_IsLANAddress(NetAdr adr)
{
    if (adr.type == NA_BOT || adr.type == NA_LOOPBACK || adr.type == NA_IPX)
        return true;
    if (adr.type != NA_IP)
        return false;
    const uint8_t *ip = adr.ip;
    if (ip[0] == 10 || ip[0] == 127)
        return true;
    // In the 172 block the second octet counts from 16 to 31: 31 is local, 32 is not.
    if ((ip[0] == 169 && ip[1] == 254) || (ip[0] == 172 && ip[1] >= 16 && ip[1] <= 31) ||
        (ip[0] == 192 && ip[1] == 168))
        return true;
    for (int i = 0; i < net_localIPCount; ++i)
    {
        // Three octets are compared, so an address that differs from one of ours only in the last
        // octet counts as local.
        if (!memcmp(ip, net_localIP[i], 3))
            return true;
    }
    return false;
}

void NET_GetLocalAddress()
{
    char hostname[256];
    // Reset before anything can fail, so a repeated call rebuilds the list and a failed one leaves
    // it empty. Sys_IsLANAddress then has only its fixed ranges.
    net_localIPCount = 0;
    if (gethostname(hostname, sizeof(hostname)) == SOCKET_ERROR)
        return;
    hostname[sizeof(hostname) - 1] = 0;
    hostent *entry = gethostbyname(hostname);
    if (!entry)
        return;
    Com_Printf(CON_CHANNEL_SYSTEM, "Hostname: %s\n", entry->h_name);
    for (int i = 0; entry->h_aliases && entry->h_aliases[i]; ++i)
        Com_Printf(CON_CHANNEL_SYSTEM, "Alias: %s\n", entry->h_aliases[i]);
    if (entry->h_addrtype != AF_INET)
        return;
    // The address family was checked above, so each entry is four bytes long. Addresses beyond the
    // table's size are ignored.
    for (int i = 0; entry->h_addr_list[i] && net_localIPCount < NET_MAX_LOCAL_ADDRESSES; ++i)
        memcpy(net_localIP[net_localIPCount++], entry->h_addr_list[i], 4);
    Sys_ShowIP();
}

void Sys_ShowIP()
{
    for (int i = 0; i < net_localIPCount; ++i)
    {
        const uint8_t *ip = net_localIP[i];
        Com_Printf(CON_CHANNEL_SYSTEM, "IP: %i.%i.%i.%i\n", ip[0], ip[1], ip[2], ip[3]);
    }
}
