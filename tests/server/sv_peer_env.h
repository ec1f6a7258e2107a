// Fake peers of the server: connectionless texts, statistics and channel
// packets from loopback or IP addresses go in through SV_PacketEvent, and
// everything the server sends is recorded behind the socket calls (nothing
// leaves the process).
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "net/net.h"
#include "net/net_sockets.h"
#include "party/party.h"
#include "server/sv_client_local.h"
#include "server/sv_local.h"
#include "tests/net/net_test_env.h"
#include "tests/server/sv_test_env.h"
#include "tests/support/test_console.h"

namespace svpeer
{
// One recorded send. RecordSendTo and RecordLoopWrite both build it, so a test reads IP and
// loopback traffic from the same list.
struct Sent
{
    NetAdr to;
    std::vector<uint8_t> data;
    bool OutOfBand() const
    {
        // Connectionless datagrams start with four 0xFF bytes. The size is tested first, so a
        // shorter or empty datagram counts as not connectionless instead of being read past its
        // end.
        return data.size() >= 4 && data[0] == 0xFF && data[1] == 0xFF && data[2] == 0xFF && data[3] == 0xFF;
    }
    // Everything after the marker is kept, zero bytes included. A channel packet gives an empty
    // string, the same as a marker with nothing behind it.
    std::string Text() const { return OutOfBand() ? std::string(data.begin() + 4, data.end()) : std::string(); }
};

// One list for the whole process, in send order. It grows until somebody clears it: SetUp does so
// for each test, and Connect does so halfway through.
inline std::vector<Sent> &Outbox()
{
    static std::vector<Sent> sent;
    return sent;
}

// Stands in for the socket send. Returning the full length tells the caller that everything went
// out.
inline int RecordSendTo(SOCKET, const char *data, int length, const sockaddr *to, int)
{
    Sent s = {};
    const sockaddr_in *in = (const sockaddr_in *)to;
    s.to.type = NA_IP;
    memcpy(s.to.ip, &in->sin_addr, 4);
    // Kept in network order, as IpPeer stores its port, so TextsTo can match the two addresses.
    s.to.port = in->sin_port;
    s.data.assign((const uint8_t *)data, (const uint8_t *)data + length);
    Outbox().push_back(s);
    return length;
}

inline void RecordLoopWrite(int, int, const uint8_t *data, int length, int port)
{
    Sent s = {};
    s.to.type = NA_LOOPBACK;
    s.to.port = (uint16_t)port;
    s.data.assign(data, data + length);
    Outbox().push_back(s);
}

// A peer: its address and the qport it sends.
struct Peer
{
    NetAdr adr;
    int qport;
};

inline Peer IpPeer(uint8_t a, uint8_t b, uint8_t c, uint8_t d, int port, int qport)
{
    Peer p = {};
    p.adr.type = NA_IP;
    p.adr.ip[0] = a;
    p.adr.ip[1] = b;
    p.adr.ip[2] = c;
    p.adr.ip[3] = d;
    // Swaps the two low bytes into network order: port 1000 is 0x03E8 and is stored as 0xE803.
    // Bits above the low 16 are lost.
    p.adr.port = (uint16_t)(((port & 0xFF) << 8) | ((port >> 8) & 0xFF));
    p.adr.routerSlot = NET_ROUTER_SLOT_SOCKET;
    p.qport = qport;
    return p;
}

// The port stays 0, so two loopback peers made here differ in their qport alone.
inline Peer LoopbackPeer(int qport)
{
    Peer p = {};
    p.adr.type = NA_LOOPBACK;
    p.adr.routerSlot = NET_ROUTER_SLOT_SOCKET;
    p.qport = qport;
    return p;
}

// One datagram into the server.
inline void Deliver(const Peer &peer, const std::vector<uint8_t> &bytes)
{
    std::vector<uint8_t> buffer(bytes);
    buffer.resize(bytes.size() + 1);   // a message never reads its own end
    Msg msg;
    MSG_InitReadOnly(&msg, buffer.data(), (int)bytes.size());
    // The length leaves out the extra byte added above, so the message ends where the datagram
    // did.
    msg.curSize = (int)bytes.size();
    // SV_PacketEvent takes a pointer it could write through; the copy keeps the caller's peer
    // unchanged.
    NetAdr from = peer.adr;
    SV_PacketEvent(&from, &msg);
}

// A connectionless text, with binary bytes after its zero when given.
inline void Text(const Peer &peer, const std::string &text, const std::vector<uint8_t> &tail = {})
{
    std::vector<uint8_t> bytes = {0xFF, 0xFF, 0xFF, 0xFF};
    bytes.insert(bytes.end(), text.begin(), text.end());
    bytes.push_back(0);
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    Deliver(peer, bytes);
}

// The connectionless texts sent to the peer's address, oldest first.
inline std::vector<std::string> TextsTo(const Peer &peer)
{
    std::vector<std::string> texts;
    for (const Sent &s : Outbox())
    {
        if (s.OutOfBand() && NET_CompareAdr(s.to, peer.adr))
            texts.push_back(s.Text());
    }
    return texts;
}

// Empty when nothing connectionless went to this address.
inline std::string LastTextTo(const Peer &peer)
{
    const std::vector<std::string> texts = TextsTo(peer);
    return texts.empty() ? std::string() : texts.back();
}

// Goes through the server's own getchallenge handling and takes the number from the newest reply.
// The outbox is not cleared here, so earlier texts stay in it.
inline int Challenge(const Peer &peer)
{
    Text(peer, "getchallenge");
    const std::string reply = LastTextTo(peer);
    EXPECT_EQ(0u, reply.find("challengeResponse ")) << reply;
    return atoi(reply.c_str() + strlen("challengeResponse "));
}

// The quotes keep the info string together as one argument. `extra` is appended as it is, so it
// must begin with a backslash and hold key and value pairs, as "\\name\\peer" does.
inline std::string ConnectText(const Peer &peer, int challenge, const std::string &extra)
{
    return "connect \"\\protocol\\62\\challenge\\" + std::to_string(challenge) + "\\qport\\" +
           std::to_string(peer.qport) + extra + "\"";
}

// Challenge and connect; the server's last reply.
inline std::string Connect(const Peer &peer, const std::string &extra = "\\name\\peer")
{
    const int challenge = Challenge(peer);
    // Drops the challenge reply, so a connect that gets no answer returns an empty string and not
    // that older text.
    Outbox().clear();
    Text(peer, ConnectText(peer, challenge, extra));
    return LastTextTo(peer);
}

// One packet of the statistics upload: qport, number, the part's bytes.
inline std::vector<uint8_t> StatsTail(int qport, int packet, int size, uint8_t fill)
{
    // The qport goes low byte first: 300 (0x012C) becomes 0x2C, 0x01.
    std::vector<uint8_t> tail = {(uint8_t)(qport & 0xFF), (uint8_t)((qport >> 8) & 0xFF), (uint8_t)packet};
    tail.insert(tail.end(), (size_t)size, fill);
    return tail;
}

// Every part is full size except a shorter last one: a total of 100 in packets of 40 would give
// 40, 40 and 20. The packet number must start inside the block, or the rest is zero or negative.
inline int StatsPartSize(int packet)
{
    const int rest = SV_CLIENT_STATS_SIZE - packet * SV_STATS_PACKET_SIZE;
    return rest < SV_STATS_PACKET_SIZE ? rest : SV_STATS_PACKET_SIZE;
}

inline void SendAllStats(const Peer &peer)
{
    // Each part is filled with its own number, so a part stored in the wrong place shows up in the
    // bytes.
    for (int n = 0; n < SV_STATS_PACKET_COUNT; ++n)
        Text(peer, "stats", StatsTail(peer.qport, n, StatsPartSize(n), (uint8_t)n));
}

// A channel packet of the client side's header: sequence, qport, server id,
// message acknowledge, state << 28 | reliable acknowledge, then the payload.
inline std::vector<uint8_t> ChannelPacket(const Peer &peer, int sequence, int serverId, int messageAck,
                                          uint32_t stateAndAck, const std::vector<uint8_t> &payload = {})
{
    std::vector<uint8_t> bytes;
    auto put32 = [&bytes](uint32_t v)
    {
        // Low byte first: 0x12345678 is written as 78 56 34 12.
        for (int i = 0; i < 4; ++i)
            bytes.push_back((uint8_t)(v >> (8 * i)));
    };
    put32((uint32_t)sequence);
    bytes.push_back((uint8_t)(peer.qport & 0xFF));
    bytes.push_back((uint8_t)((peer.qport >> 8) & 0xFF));
    // Just the low byte travels, so a server id of 260 is sent as 4.
    bytes.push_back((uint8_t)serverId);
    put32((uint32_t)messageAck);
    put32(stateAndAck);
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return bytes;
}

// What the slots asked of the game.
inline std::vector<std::string> &GameLog()
{
    static std::vector<std::string> log;
    return log;
}
// What LogConnect hands back. The pointer itself is returned, so the text must still exist when a
// peer connects.
inline const char *&Refusal()
{
    static const char *refusal;
    return refusal;
}
inline const char *LogConnect(int clientNum, unsigned)
{
    // Logged before the answer is given, so a refused connect appears in the log too.
    GameLog().push_back("connect " + std::to_string(clientNum));
    return Refusal();
}
inline void LogBegin(int clientNum)
{
    GameLog().push_back("begin " + std::to_string(clientNum));
}
// The empty callbacks leave no entry, so the log holds connects, begins and disconnects alone, in
// call order.
inline void LogUserinfo(int) {}
inline void LogDisconnect(int clientNum)
{
    GameLog().push_back("disconnect " + std::to_string(clientNum));
}
inline void LogThink(int) {}
inline void LogCommandTime(int, int) {}
inline void LogSpawn(GameEntity *, const float *, const float *) {}
// Leaves both output vectors unwritten.
inline bool NoSpawnPoint(Vec3 *, Vec3 *)
{
    return false;
}
inline const SvClientGameCalls &GameRecorder()
{
    // Static, so the address passed to SV_SetClientGameCalls stays valid after this returns. The
    // entries are matched by position and must follow the member order.
    static const SvClientGameCalls calls = {LogConnect, LogBegin,       LogUserinfo, LogDisconnect,
                                            LogThink,   LogCommandTime, LogSpawn,    NoSpawnPoint};
    return calls;
}

inline void SetDvar(const char *name, const char *value)
{
    // Setting by name comes after registering, so a dvar that already existed also ends up with
    // the value.
    if (!Dvar_FindVar(name))
        Dvar_RegisterString(name, value, 0, "External Dvar");
    Dvar_SetFromStringByName(name, value, DVAR_SOURCE_INTERNAL);
}

// A running server of free slots whose sends are recorded.
class PeerTest : public svtest::SlotsTest
{
protected:
    void SetUp() override
    {
        svtest::StartServerDvarsOnce();
        if (!Dvar_FindVar("party_joinInProgressAllowed"))
            Live_RegisterDvars();
        svtest::SlotsTest::SetUp();
        nettest::Reset(true);
        // Starts from the system's calls, so those not replaced below keep working.
        NetSocketCalls calls = NET_SystemSocketCalls();
        calls.sendTo = RecordSendTo;
        calls.loopWrite = RecordLoopWrite;
        NET_SetSocketCalls(&calls);
        Outbox().clear();
        GameLog().clear();
        Refusal() = nullptr;
        SV_SetClientGameCalls(&GameRecorder());
        // A challenge issued in an earlier test must not be found in this one.
        memset(svs.challenges, 0, sizeof(svs.challenges));
        svs.time = 100000;
        sv.state = SS_GAME;
        // Dvars outlive a test, so the values a test may have changed are set again each time.
        SetDvar("sv_privateClients", "0");
        SetDvar("sv_privatePassword", "");
        SetDvar("sv_reconnectlimit", "3");
        SetDvar("party_joinInProgressAllowed", "1");
    }
    void TearDown() override
    {
        // The slots are cleared while the recorders are still installed, so anything this sends or
        // reports goes to them.
        SV_ClearClientSlots();
        SV_SetClientGameCalls(nullptr);
        NET_SetSocketCalls(nullptr);
        NET_CloseSockets();
        NET_ClearLoopback();
        memset(svs.challenges, 0, sizeof(svs.challenges));
        svs.time = 0;
        sv.state = SS_DEAD;
        // The base fixture goes last, the reverse of SetUp.
        svtest::SlotsTest::TearDown();
    }
};
}   // namespace svpeer
