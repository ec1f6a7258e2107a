// A seeded lossy relay for UDP on 127.0.0.1, behind the net layer's socket
// calls: every datagram sent is dropped (a share of them), repeated, or held
// back in a window of five per receiving port and let go in an order the
// stream picks, so a datagram is overtaken by at most four others. The relay
// runs on the test's clock: what waits longer than the hold time goes on the
// next tick. Several endpoints share the process; the one whose turn it is
// (`Use`) names the socket the layer's calls go through, and the relay
// counts what it passed to each port so a reader can wait for exactly that.
#pragma once

#include <winsock2.h>

#include <string.h>

#include <map>
#include <vector>

#include "net/net.h"
#include "net/net_sockets.h"
#include "tests/net/net_test_env.h"
#include "tests/support/test_random.h"

namespace svrelay
{
struct LossyRelay
{
    enum
    {
        WINDOW = 5,
        HOLD_MSEC = 100,
    };
    struct Held
    {
        SOCKET from;
        sockaddr_in to;
        std::vector<uint8_t> data;
        int heldAt;
        int overtaken;
    };

    testrandom::Random rng;
    int dropPercent;
    int duplicatePercent;
    int now = 0;
    SOCKET current = INVALID_SOCKET;   // the endpoint whose turn it is; none = the layer's own socket
    std::map<int, std::vector<Held>> windows;   // by receiving port (network order)
    std::map<int, int> passed;                  // datagrams passed on, by receiving port
    std::map<SOCKET, int> read;                 // datagrams read, by socket
    int sent = 0, dropped = 0, duplicated = 0, reordered = 0;

    static LossyRelay *&Active()
    {
        static LossyRelay *active;
        return active;
    }
    LossyRelay(testrandom::Random stream, int drop, int duplicate)
        : rng(stream), dropPercent(drop), duplicatePercent(duplicate)
    {
        Active() = this;
        NetSocketCalls calls = NET_SystemSocketCalls();
        calls.sendTo = [](SOCKET s, const char *data, int length, const sockaddr *to, int toLength)
        {
            LossyRelay *relay = Active();
            Held h = {relay->current != INVALID_SOCKET ? relay->current : s, {}, {}, relay->now, 0};
            memcpy(&h.to, to, (size_t)(toLength < (int)sizeof(h.to) ? toLength : (int)sizeof(h.to)));
            h.data.assign(data, data + length);
            relay->Take(h);
            return length;
        };
        calls.recvFrom = [](SOCKET s, char *data, int length, sockaddr *from, int *fromLength)
        {
            LossyRelay *relay = Active();
            const SOCKET own = relay->current != INVALID_SOCKET ? relay->current : s;
            const int got = NET_SystemSocketCalls().recvFrom(own, data, length, from, fromLength);
            if (got >= 0)
                ++relay->read[own];
            return got;
        };
        NET_SetSocketCalls(&calls);
    }
    ~LossyRelay()
    {
        NET_SetSocketCalls(nullptr);
        Active() = nullptr;
    }
    LossyRelay(const LossyRelay &) = delete;
    LossyRelay &operator=(const LossyRelay &) = delete;

    // The endpoint whose socket the next calls use (INVALID_SOCKET: the layer's own).
    void Use(SOCKET s) { current = s; }

    void Take(const Held &h)
    {
        ++sent;
        // Only the test's own endpoints on this machine take part; nothing leaves it.
        if (h.to.sin_addr.s_addr != htonl(INADDR_LOOPBACK))
            return;
        if ((int)rng.Below(100) < dropPercent)
        {
            ++dropped;
            return;
        }
        std::vector<Held> &window = windows[h.to.sin_port];
        window.push_back(h);
        if ((int)rng.Below(100) < duplicatePercent)
        {
            ++duplicated;
            if (window.size() >= WINDOW)
                PassOne(window);
            window.push_back(h);
        }
        if (window.size() >= WINDOW)
            PassOne(window);
    }

    // One of a full window goes: the stream picks it, unless the oldest
    // has already been overtaken as often as the window allows.
    void PassOne(std::vector<Held> &window)
    {
        size_t pick = window.front().overtaken >= WINDOW - 1 ? 0 : rng.Below((uint32_t)window.size());
        for (size_t i = 0; i < pick; ++i)
            ++window[i].overtaken;
        if (pick)
            ++reordered;
        const Held h = window[pick];
        window.erase(window.begin() + (ptrdiff_t)pick);
        Pass(h);
    }

    void Pass(const Held &h)
    {
        NET_SystemSocketCalls().sendTo(h.from, (const char *)h.data.data(), (int)h.data.size(),
                                       (const sockaddr *)&h.to, sizeof(h.to));
        ++passed[h.to.sin_port];
    }

    // The test clock moved on: what waited its hold time goes, oldest
    // first apart from the window's own shuffling.
    void Tick(int time)
    {
        now = time;
        for (auto &entry : windows)
        {
            std::vector<Held> &window = entry.second;
            while (!window.empty() && now - window.front().heldAt >= HOLD_MSEC)
                PassOne(window);
        }
    }

    // Whether a datagram passed to the socket (bound to port, network
    // order) is still to be read: waits a second at most for it to arrive.
    bool Pending(SOCKET s, int port)
    {
        return read[s] < passed[port] && nettest::WaitForDatagram(s);
    }
};
}   // namespace svrelay
