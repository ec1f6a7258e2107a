// What the network tests share: Windows Sockets and the network variables
// set up once, a UDP port of the test process's own on 127.0.0.1 (so tests
// run side by side never meet on the default port), and a seeded lossy layer
// behind the socket calls and the loopback queues that drops, repeats and
// reorders packets.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/core.h"
#include "net/net.h"
#include "net/net_sockets.h"
#include "tests/support/test_console.h"
#include "tests/support/test_random.h"

namespace nettest
{
// The first of ten ports this process may bind; spread by the process id.
inline int ProcessPort()
{
    return 20000 + (int)((GetCurrentProcessId() * 2654435761u) % 4000u) * 10;
}

inline void SetDvar(const char *name, const char *value)
{
    Dvar_SetFromStringByName(name, value, DVAR_SOURCE_INTERNAL);
}

// Fresh network state: variables registered, queues empty, sockets closed,
// and the UDP socket (when asked) bound to 127.0.0.1 on the process's port.
inline void Reset(bool openSocket = false)
{
    static bool started;
    if (!started)
    {
        WSADATA data;
        WSAStartup(MAKEWORD(1, 1), &data);
        Netchan_Init(0x1234);
        started = true;
    }
    NET_SetSocketCalls(nullptr);
    NET_CloseSockets();
    NET_ClearLoopback();
    NET_GetCvars();
    SetDvar("net_ip", "127.0.0.1");
    SetDvar("net_port", std::to_string(ProcessPort()).c_str());
    SetDvar("net_noipx", "1");
    SetDvar("net_noudp", openSocket ? "0" : "1");
    SetDvar("net_socksEnabled", "0");
    SetDvar("showdrop", "0");
    SetDvar("showpackets", "0");
    NET_GetCvars();
    if (openSocket)
        NET_Config(true);
}

inline NetAdr Loopback(int port = 0)
{
    NetAdr adr = {};
    adr.type = NA_LOOPBACK;
    adr.port = (uint16_t)port;
    return adr;
}

// The address of this process's own UDP socket.
inline NetAdr OwnSocket()
{
    NetAdr adr;
    NET_StringToAdr(("127.0.0.1:" + std::to_string(NET_IPPort())).c_str(), &adr);
    return adr;
}

// Waits (up to a second) until a datagram is there to read on the socket,
// by default the program's UDP socket.
inline bool WaitForDatagram(SOCKET s = INVALID_SOCKET)
{
    if (s == INVALID_SOCKET)
        s = NET_IPSocket();
    if (s == INVALID_SOCKET)
        return false;
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(s, &readable);
    timeval limit = {1, 0};
    return select(0, &readable, nullptr, nullptr, &limit) > 0;
}

// Console output of an action.
template <typename Fn> std::string Console(Fn fn)
{
    testconsole::g_console.clear();
    Sys_SetConsoleCapture(testconsole::CaptureConsole);
    fn();
    Sys_SetConsoleCapture(nullptr);
    return testconsole::g_console;
}

// Holds back what is sent, then passes it on dropped, repeated or out of
// order as its seeded stream says.
struct LossyLayer
{
    struct Held
    {
        bool loop;
        int queue, sender, port;
        SOCKET s;
        sockaddr_in to;
        std::vector<uint8_t> data;
    };
    testrandom::Random rng;
    int dropPercent, duplicatePercent;
    std::vector<Held> held;
    int dropped = 0, duplicated = 0;

    static LossyLayer *&Active()
    {
        static LossyLayer *active;
        return active;
    }
    LossyLayer(uint32_t seed, int drop, int duplicate) : rng(seed), dropPercent(drop), duplicatePercent(duplicate)
    {
        Active() = this;
        NetSocketCalls calls = NET_SystemSocketCalls();
        calls.sendTo = [](SOCKET s, const char *data, int length, const sockaddr *to, int toLength)
        {
            Held h = {false, 0, 0, 0, s, {}, std::vector<uint8_t>(data, data + length)};
            memcpy(&h.to, to, std::min(toLength, (int)sizeof(h.to)));
            Active()->Take(h);
            return length;
        };
        calls.loopWrite = [](int queue, int sender, const uint8_t *data, int length, int port) {
            Active()->Take({true, queue, sender, port, INVALID_SOCKET, {}, std::vector<uint8_t>(data, data + length)});
        };
        NET_SetSocketCalls(&calls);
    }
    ~LossyLayer()
    {
        NET_SetSocketCalls(nullptr);
        Active() = nullptr;
    }
    void Take(const Held &h)
    {
        if ((int)rng.Below(100) < dropPercent)
        {
            ++dropped;
            return;
        }
        held.push_back(h);
        if ((int)rng.Below(100) < duplicatePercent)
        {
            ++duplicated;
            held.push_back(h);
        }
    }
    // Passes what is held on once a few packets have gathered; the count.
    int MaybeRelease() { return held.size() >= 1 + rng.Below(4) ? Release() : 0; }
    // Passes every held packet on, in an order of the stream's choosing;
    // returns how many went to a socket.
    int Release()
    {
        int toSockets = 0;
        std::vector<Held> out;
        out.swap(held);
        for (size_t i = out.size(); i > 1; --i)
            std::swap(out[i - 1], out[rng.Below((uint32_t)i)]);
        const NetSocketCalls &system = NET_SystemSocketCalls();
        for (const Held &h : out)
        {
            if (h.loop)
                system.loopWrite(h.queue, h.sender, h.data.data(), (int)h.data.size(), h.port);
            else
            {
                system.sendTo(h.s, (const char *)h.data.data(), (int)h.data.size(), (const sockaddr *)&h.to,
                              sizeof(h.to));
                ++toSockets;
            }
        }
        return toSockets;
    }
};
}   // namespace nettest
