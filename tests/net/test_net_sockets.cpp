// The UDP socket on 127.0.0.1: opening it on the first free port, datagrams
// to and from it, oversize datagrams, sends without a socket, the error
// names, and the SOCKS5 handshake and relay against a test relay.
#include <string.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "net/net.h"
#include "net/net_sockets.h"
#include "tests/net/net_test_env.h"

namespace
{
SOCKET BoundUdp(int port)
{
    SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    sockaddr_in local = {};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    local.sin_port = htons((u_short)port);
    bind(s, (const sockaddr *)&local, sizeof(local));
    return s;
}

int LocalPort(SOCKET s)
{
    sockaddr_in local = {};
    int length = sizeof(local);
    getsockname(s, (sockaddr *)&local, &length);
    return ntohs(local.sin_port);
}

struct Received
{
    bool got;
    NetAdr from;
    std::vector<uint8_t> bytes;   // from readCount on
};

Received ReadSocket(int capacity = 4096)
{
    std::vector<uint8_t> buffer((size_t)capacity);
    Msg msg;
    MSG_Init(&msg, buffer.data(), capacity);
    Received r = {};
    // The datagram was sent by this process a moment ago: give the system a
    // few polls to hand it over.
    for (int attempt = 0; attempt < 3 && !r.got; ++attempt)
    {
        nettest::WaitForDatagram();
        r.got = NET_GetPacket(&r.from, &msg);
    }
    if (r.got)
        r.bytes.assign(buffer.begin() + msg.readCount, buffer.begin() + msg.curSize);
    return r;
}

TEST(NetSocketTest, OpensOnTheFirstFreePortAndReceivesItsOwnDatagrams)
{
    nettest::Reset();
    SOCKET taken = BoundUdp(nettest::ProcessPort());
    std::string out = nettest::Console([] { nettest::Reset(true); });
    const int expected = nettest::ProcessPort() + 1;
    EXPECT_NE(out.find("Opening IP socket: 127.0.0.1:" + std::to_string(expected)), std::string::npos) << out;
    EXPECT_EQ(NET_IPPort(), expected);
    EXPECT_EQ(Dvar_FindVar("net_port")->current.integer, expected) << "the port that worked is kept";

    const char packet[] = "\xff\xff\xff\xffgetinfo";
    ASSERT_TRUE(NET_SendPacket(NS_SERVER, true, 11, packet, nettest::OwnSocket()))
        << "a socket address skips the router";
    Received r = ReadSocket();
    ASSERT_TRUE(r.got);
    EXPECT_EQ(r.bytes, std::vector<uint8_t>(packet, packet + 11));
    EXPECT_TRUE(NET_CompareBaseAdr(r.from, nettest::OwnSocket()));
    EXPECT_EQ(r.from.port, nettest::OwnSocket().port);
    EXPECT_EQ(r.from.routerSlot, NET_ROUTER_SLOT_SOCKET);
    closesocket(taken);
    NET_CloseSockets();
}

TEST(NetSocketTest, NoFreePortAmongTen)
{
    nettest::Reset();
    std::vector<SOCKET> taken;
    for (int i = 0; i < 10; ++i)
        taken.push_back(BoundUdp(nettest::ProcessPort() + i));
    std::string out = nettest::Console([] { nettest::Reset(true); });
    EXPECT_NE(out.find("WARNING: Couldn't allocate IP port"), std::string::npos) << out;
    EXPECT_FALSE(NET_IsIPOpen());
    uint8_t packet[4] = {1, 2, 3, 4};
    NetAdr to;
    NET_StringToAdr("127.0.0.1:9", &to);
    EXPECT_FALSE(Sys_SendPacket(4, packet, to, false)) << "nothing sent without a socket";
    for (SOCKET s : taken)
        closesocket(s);
}

TEST(NetSocketTest, OversizeDatagramsAreDropped)
{
    nettest::Reset(true);
    ASSERT_TRUE(NET_IsIPOpen());
    std::vector<uint8_t> big(1500, 0x33), small = {7, 8, 9};
    ASSERT_TRUE(NET_SendPacket(NS_SERVER, false, (int)big.size(), big.data(), nettest::OwnSocket()));
    ASSERT_TRUE(NET_SendPacket(NS_SERVER, false, (int)small.size(), small.data(), nettest::OwnSocket()));
    Received r;
    std::string out = nettest::Console([&] { r = ReadSocket(1000); });
    EXPECT_NE(out.find("Oversize packet from 127.0.0.1:"), std::string::npos) << out;
    ASSERT_TRUE(r.got);
    EXPECT_EQ(r.bytes, small) << "the next datagram comes through";
    NET_CloseSockets();
}

TEST(NetSocketTest, ErrorNames)
{
    struct Case
    {
        int error;
        const char *name;
    } cases[] = {{WSAECONNABORTED, "WSWSAECONNABORTEDAEINTR"},
                 {WSAEWOULDBLOCK, "WSAEWOULDBLOCK"},
                 {WSAECONNRESET, "WSAECONNRESET"},
                 {WSAEADDRINUSE, "WSAEADDRINUSE"},
                 {WSANO_DATA, "WSANO_DATA"},
                 {WSAEINTR, "WSAEINTR"},
                 {0, "NO ERROR"},
                 {12345, "NO ERROR"}};
    for (const Case &c : cases)
    {
        WSASetLastError(c.error);
        EXPECT_STREQ(NET_ErrorString(), c.name);
    }
}

// A SOCKS5 server on 127.0.0.1 that plays a script: for each step it reads
// what the client sends and answers with the step's reply.
struct SocksRelay
{
    struct Step
    {
        std::vector<uint8_t> reply;
    };
    SOCKET listener = INVALID_SOCKET;
    SOCKET udp = INVALID_SOCKET;   // the relay's datagram end
    std::vector<Step> steps;
    std::vector<std::vector<uint8_t>> heard;
    std::thread thread;
    // Once the script is played, the relay keeps the connection open and
    // says nothing more until it is told to hang up, or the watch's time is
    // over: a client that waits on it without a limit is let go then.
    HANDLE hangUp = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    DWORD holdMsec = 50;

    explicit SocksRelay(std::vector<Step> script) : steps(std::move(script))
    {
        listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in local = {};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listener, (const sockaddr *)&local, sizeof(local));
        listen(listener, 1);
        udp = BoundUdp(0);
    }
    void Start()
    {
        thread = std::thread(
            [this]
            {
                SOCKET client = accept(listener, nullptr, nullptr);
                for (const Step &step : steps)
                {
                    uint8_t buffer[600];
                    int length = recv(client, (char *)buffer, sizeof(buffer), 0);
                    if (length <= 0)
                        break;
                    heard.emplace_back(buffer, buffer + length);
                    send(client, (const char *)step.reply.data(), (int)step.reply.size(), 0);
                }
                WaitForSingleObject(hangUp, holdMsec);
                closesocket(client);
            });
    }
    ~SocksRelay()
    {
        SetEvent(hangUp);
        if (thread.joinable())
            thread.join();
        closesocket(listener);
        closesocket(udp);
        CloseHandle(hangUp);
    }
    int TcpPort() const { return LocalPort(listener); }
    // The associate reply naming the datagram end as the relay.
    std::vector<uint8_t> Associated(uint8_t status = 0, uint8_t type = 1) const
    {
        int port = LocalPort(udp);
        return {5, status, 0, type, 127, 0, 0, 1, (uint8_t)(port >> 8), (uint8_t)port};
    }
};

std::string OpenThrough(SocksRelay &relay, const char *user, const char *password)
{
    nettest::Reset();
    nettest::SetDvar("net_socksServer", "127.0.0.1");
    nettest::SetDvar("net_socksPort", std::to_string(relay.TcpPort()).c_str());
    nettest::SetDvar("net_socksUsername", user);
    nettest::SetDvar("net_socksPassword", password);
    nettest::SetDvar("net_socksEnabled", "1");
    nettest::SetDvar("net_noudp", "0");
    return nettest::Console([] { NET_Config(true); });
}

TEST(NetSocksTest, HandshakesAndTheirRefusals)
{
    nettest::Reset();   // sockets for the relay
    struct Case
    {
        const char *name;
        const char *user;
        const char *password;
        int replies;                    // scripted replies used: 0 greeting, 1 auth or associate, ...
        std::vector<uint8_t> failing;   // the reply of the last step (empty: all good)
        const char *message;
    } cases[] = {
        {"no method", "", "", 2, {}, nullptr},
        {"user and password", "name", "word", 3, {}, nullptr},
        {"bad response", "", "", 1, {4, 0}, "NET_OpenSocks: bad response"},
        {"long response", "", "", 1, {5, 0, 0}, "NET_OpenSocks: bad response"},
        {"request denied", "", "", 1, {5, 0xFF}, "NET_OpenSocks: request denied"},
        {"authentication failed", "name", "word", 2, {1, 1}, "NET_OpenSocks: authentication failed"},
        {"bad authentication response", "name", "", 2, {2, 0}, "NET_OpenSocks: bad response"},
        {"associate denied", "", "", 2, {5, 1, 0, 1, 0, 0, 0, 0, 0, 0}, "NET_OpenSocks: request denied: 1"},
        {"relay not IPv4", "", "", 2, {5, 0, 0, 3, 0, 0, 0, 0, 0, 0}, "NET_OpenSocks: relay address is not IPV4: 3"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        bool auth = c.user[0] || c.password[0];
        std::vector<SocksRelay::Step> script;
        SocksRelay *self = nullptr;
        script.push_back({{5, (uint8_t)(auth ? 2 : 0)}});
        if (auth)
            script.push_back({{1, 0}});
        script.push_back({{}});   // the associate reply, set below
        script.resize((size_t)c.replies);
        if (!c.failing.empty())
            script.back().reply = c.failing;
        SocksRelay relay(script);
        self = &relay;
        if (c.failing.empty())
            relay.steps.back().reply = self->Associated();
        relay.Start();
        std::string out = OpenThrough(relay, c.user, c.password);
        sockaddr_in active;
        EXPECT_EQ(NET_SocksActive(&active), c.message == nullptr) << out;
        if (c.message)
        {
            EXPECT_NE(out.find(c.message), std::string::npos) << out;
        }
        relay.thread.join();
        ASSERT_FALSE(relay.heard.empty());
        EXPECT_EQ(relay.heard[0], auth ? (std::vector<uint8_t>{5, 2, 0, 2}) : (std::vector<uint8_t>{5, 1, 0}));
        if (auth && relay.heard.size() > 1 && !strcmp(c.password, "word"))
        {
            EXPECT_EQ(relay.heard[1], (std::vector<uint8_t>{1, 4, 'n', 'a', 'm', 'e', 4, 'w', 'o', 'r', 'd'}));
        }
        if (!c.message)
        {
            int port = NET_IPPort();
            EXPECT_EQ(relay.heard.back(),
                      (std::vector<uint8_t>{5, 3, 0, 1, 0, 0, 0, 0, (uint8_t)(port >> 8), (uint8_t)port}));
        }
        NET_CloseSockets();
    }
}

// A relay that stops answering, at any step of the set-up or before it
// accepts the connection, is given up after the wait with the failure's
// message; the relay's watch hangs up long after that, so a wait without a
// limit shows as a set-up that took the watch's whole time.
TEST(NetSocksTest, ARelayThatStopsAnsweringIsGivenUp)
{
    nettest::Reset();
    const int wait = 300;
    const DWORD watch = 3000;
    const int previous = NET_SetSocksWait(wait);
    enum Listening
    {
        ACCEPTS,
        FULL,     // takes no more connections: the requests go unanswered
        CLOSED,   // refuses the connection at once
    };
    struct Case
    {
        const char *name;
        const char *user;
        std::vector<SocksRelay::Step> script;   // answered, then silence
        Listening listening;
        const char *message;
    } cases[] = {
        {"silent after accepting", "", {}, ACCEPTS, "NET_OpenSocks: recv: WSAETIMEDOUT"},
        {"silent after the greeting", "", {{{5, 0}}}, ACCEPTS, "NET_OpenSocks: recv: WSAETIMEDOUT"},
        {"silent after the method", "name", {{{5, 2}}}, ACCEPTS, "NET_OpenSocks: recv: WSAETIMEDOUT"},
        {"silent after the login", "name", {{{5, 2}}, {{1, 0}}}, ACCEPTS, "NET_OpenSocks: recv: WSAETIMEDOUT"},
        {"half a greeting reply", "", {{{5}}}, ACCEPTS, "NET_OpenSocks: bad response"},
        {"half an associate reply", "", {{{5, 0}}, {{5, 0, 0, 1, 127}}}, ACCEPTS, "NET_OpenSocks: bad response"},
        {"never accepted", "", {}, FULL, "NET_OpenSocks: connect: WSAETIMEDOUT"},
        {"refused", "", {}, CLOSED, "NET_OpenSocks: connect: WSAECONNREFUSED"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<SOCKET> waiting;   // outlives the relay's watch
        SocksRelay relay(c.script);
        relay.holdMsec = watch;
        if (c.listening != ACCEPTS)
        {
            // A new socket on the relay's port: bound only (nothing listens,
            // so a connection is refused), or listening with no room for one
            // more connection (the system drops further requests unanswered).
            sockaddr_in local = {};
            local.sin_family = AF_INET;
            local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            local.sin_port = htons((u_short)relay.TcpPort());
            closesocket(relay.listener);
            relay.listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
            bind(relay.listener, (const sockaddr *)&local, sizeof(local));
        }
        if (c.listening == FULL)
        {
            listen(relay.listener, 0);
            sockaddr_in to = {};
            to.sin_family = AF_INET;
            to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            to.sin_port = htons((u_short)relay.TcpPort());
            for (int i = 0; i < 4; ++i)
            {
                SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
                u_long nonBlocking = 1;
                ioctlsocket(s, FIONBIO, &nonBlocking);
                connect(s, (const sockaddr *)&to, sizeof(to));
                waiting.push_back(s);
            }
            Sleep(100);
            // The watch: closing the listener lets a waiting connect fail.
            relay.thread = std::thread(
                [&]
                {
                    WaitForSingleObject(relay.hangUp, watch);
                    for (SOCKET s : waiting)
                        closesocket(s);
                    closesocket(relay.listener);
                    relay.listener = INVALID_SOCKET;
                });
        }
        else if (c.listening == ACCEPTS)
        {
            relay.Start();
        }
        const ULONGLONG start = GetTickCount64();
        std::string out = OpenThrough(relay, c.user, c.user[0] ? "word" : "");
        const ULONGLONG took = GetTickCount64() - start;
        EXPECT_LT(took, (ULONGLONG)watch / 2) << "the set-up waited on the relay without a limit\n" << out;
        EXPECT_FALSE(NET_SocksActive(nullptr));
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
        EXPECT_TRUE(NET_IsIPOpen()) << "the game's own socket stays open";
        NET_CloseSockets();
        SetEvent(relay.hangUp);
    }
    NET_SetSocksWait(previous);
}

TEST(NetSocksTest, DatagramsGoThroughTheRelay)
{
    nettest::Reset();
    SocksRelay relay({{{5, 0}}, {{}}});
    relay.steps[1].reply = relay.Associated();
    relay.Start();
    OpenThrough(relay, "", "");
    ASSERT_TRUE(NET_SocksActive(nullptr));

    // Out: the relay gets the header with the real destination first.
    NetAdr remote;
    NET_StringToAdr("5.6.7.8:999", &remote);
    ASSERT_TRUE(NET_SendPacket(NS_SERVER, false, 3, "abc", remote));
    uint8_t got[64];
    int length = 0;
    if (nettest::WaitForDatagram(relay.udp))
        length = recv(relay.udp, (char *)got, sizeof(got), 0);
    EXPECT_EQ(std::vector<uint8_t>(got, got + std::max(length, 0)),
              (std::vector<uint8_t>{0, 0, 0, 1, 5, 6, 7, 8, 999 >> 8, 999 & 0xFF, 'a', 'b', 'c'}));

    // In: the sender comes from the header; short datagrams are ignored.
    sockaddr_in own = {};
    own.sin_family = AF_INET;
    own.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    own.sin_port = htons((u_short)NET_IPPort());
    const uint8_t shortOne[9] = {0, 0, 0, 1, 9, 9, 9, 9, 0};
    const uint8_t wrapped[13] = {0, 0, 0, 1, 9, 8, 7, 6, 0x12, 0x34, 'x', 'y', 'z'};
    sendto(relay.udp, (const char *)shortOne, 9, 0, (const sockaddr *)&own, sizeof(own));
    sendto(relay.udp, (const char *)wrapped, 13, 0, (const sockaddr *)&own, sizeof(own));
    Received r = ReadSocket();
    ASSERT_TRUE(r.got);
    EXPECT_EQ(r.bytes, (std::vector<uint8_t>{'x', 'y', 'z'}));
    EXPECT_STREQ(NET_AdrToString(r.from), "9.8.7.6:4660");
    NET_CloseSockets();
}
}   // namespace
