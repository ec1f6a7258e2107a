// Addresses as text and back, their orderings and the local-network rule,
// and the loopback queues of the single-player path.
#include <string.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/net.h"
#include "net/net_sockets.h"
#include "tests/net/net_test_env.h"

namespace
{
// Address tests turn text into a NetAdr and then check its fields, its printed form, its order
// against others or whether it counts as local. Loopback tests send with NET_SendPacket and take
// packets out through ReadLoop, naming the receiving side: what NS_CLIENT sends is read as
// NS_SERVER, and the reverse. The queues outlive a single test, so each loopback test calls
// nettest::Reset before it sends.
TEST(NetAdrTest, TextToAddress)
{
    nettest::Reset();
    // Only the bare word localhost gives the loopback type; with a port it becomes an ordinary IP
    // address. A missing port becomes 28960, while an explicit :0 stays 0. Text that is refused
    // still sets the type, to NA_BAD.
    struct Case
    {
        const char *text;
        bool ok;
        int type;
        uint8_t ip[4];
        int port;
    } cases[] = {
        {"localhost", true, NA_LOOPBACK, {0, 0, 0, 0}, 0},
        {"localhost:28960", true, NA_IP, {127, 0, 0, 1}, 28960},   // a host name, looked up
        {"1.2.3.4", true, NA_IP, {1, 2, 3, 4}, 28960},
        {"1.2.3.4:0", true, NA_IP, {1, 2, 3, 4}, 0},
        {"10.0.0.7:40000", true, NA_IP, {10, 0, 0, 7}, 40000},
        {"255.255.255.255", false, NA_BAD, {0, 0, 0, 0}, 0},
        {"1.2.3.4.5", false, NA_BAD, {0, 0, 0, 0}, 0},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.text);
        NetAdr adr;
        EXPECT_EQ(NET_StringToAdr(c.text, &adr), c.ok);
        EXPECT_EQ(adr.type, c.type);
        // After a failure only the type is checked; the address and port columns are mere filler
        // in those rows.
        if (c.ok)
        {
            EXPECT_EQ(memcmp(adr.ip, c.ip, 4), 0);
            // The address keeps its port in network byte order, the table in host order.
            EXPECT_EQ(ntohs(adr.port), c.port);
        }
    }
    NetAdr ipx;
    ASSERT_TRUE(NET_StringToAdr("0a0b0c0d.010203040506:5", &ipx));
    EXPECT_EQ(ipx.type, NA_IPX);
    // IPX text has a network part, a node part and a port, and must print back exactly as it was
    // given.
    EXPECT_EQ(std::string(NET_AdrToString(ipx)), "0a0b0c0d.010203040506:5");
}

TEST(NetAdrTest, AddressToText)
{
    NetAdr adr;
    ASSERT_TRUE(NET_StringToAdr("192.168.1.20:40000", &adr));
    // As a signed 16-bit number 40000 would print as -25536.
    EXPECT_STREQ(NET_AdrToString(adr), "192.168.1.20:40000") << "the port prints unsigned";
    ASSERT_TRUE(NET_StringToAdr("1.2.3.4:65535", &adr));
    EXPECT_STREQ(NET_AdrToString(adr), "1.2.3.4:65535");
    // The client number does not show in the text.
    EXPECT_STREQ(NET_AdrToString(nettest::Loopback(1)), "loopback");
}

TEST(NetAdrTest, Comparisons)
{
    NetAdr a, b, c;
    NET_StringToAdr("1.2.3.4:28960", &a);
    NET_StringToAdr("1.2.3.4:28961", &b);
    NET_StringToAdr("1.2.3.5:28960", &c);
    EXPECT_TRUE(NET_CompareAdr(a, b)) << "the port is not part of an IP comparison";
    EXPECT_TRUE(NET_CompareBaseAdr(a, b));
    EXPECT_FALSE(NET_CompareAdr(a, c));
    // Only the sign of the result matters: the last byte, 4 against 5, decides it, and swapping
    // the arguments turns it round.
    EXPECT_LT(NET_CompareAdrSigned(&a, &c), 0);
    EXPECT_GT(NET_CompareAdrSigned(&c, &a), 0);
    NetAdr high;
    // 200 held in a signed byte would be -56 and would sort before 1.
    NET_StringToAdr("200.2.3.4", &high);
    EXPECT_LT(NET_CompareAdrSigned(&a, &high), 0) << "bytes compare unsigned";

    NetAdr zero = nettest::Loopback(0), one = nettest::Loopback(1);
    EXPECT_TRUE(NET_CompareAdr(zero, one)) << "every loopback address is the same";
    EXPECT_FALSE(NET_CompareBaseAdr(zero, one)) << "the base comparison tells local clients apart";
    EXPECT_NE(NET_CompareAdrSigned(&zero, &a), 0) << "types order first";

    NetAdr x1, x2;
    NET_StringToAdr("0a0b0c0d.010203040506:5", &x1);
    NET_StringToAdr("0a0b0c0d.010203040506:6", &x2);
    // Unlike the IP case above, a different port makes two IPX addresses unequal; the base
    // comparison ignores it.
    EXPECT_FALSE(NET_CompareAdr(x1, x2)) << "IPX compares the port";
    EXPECT_TRUE(NET_CompareBaseAdr(x1, x2));

    NetAdr bad = {};
    bad.type = NA_BAD;
    // Two bad addresses compare as equal, but the comparison reports the type on the console, so
    // the call runs inside the capture.
    std::string out = nettest::Console([&] { EXPECT_TRUE(NET_CompareAdr(bad, bad)); });
    EXPECT_NE(out.find("NET_CompareAdrSigned: bad address type"), std::string::npos);
}

TEST(NetAdrTest, LocalNetworkAddresses)
{
    // Several rows sit on both sides of a range's edge: 172.31 is local and 172.32 is not, and the
    // same goes for 192.168 against 192.169 and 169.254 against 169.253.
    struct Case
    {
        const char *text;
        bool lan;
    } cases[] = {
        {"10.1.2.3", true},     {"127.0.0.1", true},    {"169.254.0.9", true}, {"172.16.0.1", true},
        {"172.31.255.1", true}, {"172.32.0.1", false},  {"192.168.7.7", true}, {"192.169.0.1", false},
        {"8.8.8.8", false},     {"169.253.0.1", false},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.text);
        NetAdr adr;
        ASSERT_TRUE(NET_StringToAdr(c.text, &adr));
        EXPECT_EQ(Sys_IsLANAddress(adr), c.lan);
    }
    EXPECT_TRUE(Sys_IsLANAddress(nettest::Loopback()));
    EXPECT_TRUE(NET_IsLocalAddress(nettest::Loopback()));
}

// The address and bytes mean something only when got is true; otherwise the bytes are empty.
struct Received
{
    bool got;
    NetAdr from;
    std::vector<uint8_t> bytes;
};

// Takes at most one packet from the queue of the given side.
Received ReadLoop(int side)
{
    // Shared by all calls, which is why the packet is copied into the result before returning.
    static uint8_t buffer[2000];
    Msg msg;
    MSG_Init(&msg, buffer, sizeof(buffer));
    Received r = {};
    r.got = NET_GetLoopPacket(side, &r.from, &msg);
    if (r.got)
        r.bytes.assign(buffer, buffer + msg.curSize);
    return r;
}

TEST(NetLoopbackTest, SeventeenPacketsLoseTheFirst)
{
    nettest::Reset();
    // The queue keeps 16 packets. The 17th send still succeeds but costs the oldest, number 0, so
    // reading starts at 1.
    for (int i = 0; i < 17; ++i)
    {
        // The first and last bytes change with i, so a packet that is out of order or mixed with
        // another fails the comparison.
        uint8_t packet[3] = {(uint8_t)i, 0xAB, (uint8_t)(i * 3)};
        ASSERT_TRUE(NET_SendPacket(NS_CLIENT, false, 3, packet, nettest::Loopback()));
    }
    for (int i = 1; i <= 16; ++i)
    {
        Received r = ReadLoop(NS_SERVER);
        ASSERT_TRUE(r.got) << i;
        EXPECT_EQ(r.bytes, (std::vector<uint8_t>{(uint8_t)i, 0xAB, (uint8_t)(i * 3)}));
        EXPECT_EQ(r.from.type, NA_LOOPBACK);
    }
    EXPECT_FALSE(ReadLoop(NS_SERVER).got);
    EXPECT_FALSE(ReadLoop(NS_CLIENT).got) << "the client's queue is another";
}

TEST(NetLoopbackTest, ServerPacketsGoToTheClientTheyName)
{
    nettest::Reset();
    uint8_t packet[2] = {1, 2};
    ASSERT_TRUE(NET_SendPacket(NS_SERVER, false, 2, packet, nettest::Loopback(0)));
    Received r = ReadLoop(NS_CLIENT);
    ASSERT_TRUE(r.got);
    EXPECT_EQ(r.bytes, (std::vector<uint8_t>{1, 2}));
    EXPECT_EQ(r.from.port, 0);
    // The number in the address picks the receiving client, and one out of range makes the send
    // fail.
    EXPECT_FALSE(NET_SendPacket(NS_SERVER, false, 2, packet, nettest::Loopback(7))) << "no such local client";
}

TEST(NetLoopbackTest, APacketTooLargeForAnEntryIsRefused)
{
    nettest::Reset();
    // The limit itself must still pass, and arrive complete.
    std::vector<uint8_t> largest(NET_LOOPBACK_MAX_PAYLOAD, 0x5C);
    ASSERT_TRUE(NET_SendPacket(NS_CLIENT, false, (int)largest.size(), largest.data(), nettest::Loopback()));
    EXPECT_EQ(ReadLoop(NS_SERVER).bytes, largest);
    std::vector<uint8_t> over(1300, 0x5C);
    // Starts as true so that the check below can pass only if the send returned false.
    bool sent = true;
    std::string out = nettest::Console(
        [&] { sent = NET_SendPacket(NS_CLIENT, false, (int)over.size(), over.data(), nettest::Loopback()); });
    EXPECT_FALSE(sent);
    EXPECT_NE(out.find("NET_SendLoopPacket"), std::string::npos) << out;
    // A refused packet must not use up a queue entry, or the reader would get a packet with no
    // content.
    EXPECT_FALSE(ReadLoop(NS_SERVER).got) << "never delivered empty";
}

TEST(NetLoopbackTest, BadAndBotAddressesSendNothing)
{
    nettest::Reset();
    // All zero, so its type is 0; like NA_BAD, that is a destination for which the send reports
    // failure.
    NetAdr bot = {};
    NetAdr bad = {};
    bad.type = NA_BAD;
    uint8_t packet[1] = {9};
    EXPECT_FALSE(NET_SendPacket(NS_CLIENT, false, 1, packet, bot));
    EXPECT_FALSE(NET_SendPacket(NS_CLIENT, false, 1, packet, bad));
}
}   // namespace
