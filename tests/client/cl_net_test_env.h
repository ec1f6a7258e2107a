// What the client's protocol tests share: a connection record on the heap,
// server messages built by hand from the message layouts (not by the
// server's writers), and the packets the client queued for the server.
#pragma once

#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "client/client.h"
#include "core/core.h"
#include "net/net.h"
#include "tests/net/net_test_env.h"

namespace cltest
{
inline NetAdr Loopback()
{
    NetAdr adr = {};
    adr.type = NA_LOOPBACK;
    return adr;
}

inline std::unique_ptr<ClNetConnection> NewConnection()
{
    return std::unique_ptr<ClNetConnection>(new ClNetConnection());
}

// A connection as it stands once the statistics are up: waiting for the
// game state over its channel.
inline std::unique_ptr<ClNetConnection> LoadingConnection()
{
    std::unique_ptr<ClNetConnection> conn = NewConnection();
    CL_NetReset(conn.get());
    conn->serverAddress = Loopback();
    conn->state = CA_LOADING;
    conn->qport = 77;
    Netchan_Setup(NS_CLIENT, &conn->netchan, Loopback(), 77, conn->unsentBuffer, (int)sizeof(conn->unsentBuffer),
                  conn->fragmentBuffer, (int)sizeof(conn->fragmentBuffer));
    return conn;
}

// The body of a server message (the operations behind the raw word).
struct Body
{
    std::vector<uint8_t> buffer = std::vector<uint8_t>(0x20000);
    Msg msg;
    Body()
    {
        MSG_Init(&msg, buffer.data(), (int)buffer.size());
        msg.lastEntityRef = -1;
    }
    std::vector<uint8_t> Bytes() const { return std::vector<uint8_t>(buffer.begin(), buffer.begin() + msg.curSize); }
};

inline void WriteConfigStrings(Msg *m, const std::vector<std::pair<int, std::string>> &entries)
{
    MSG_WriteByte(m, SVC_CONFIGSTRING);
    MSG_WriteShort(m, (int)entries.size());
    int previous = -1;
    for (const auto &e : entries)
    {
        if (e.first == previous + 1)
            MSG_WriteBit1(m);
        else
        {
            MSG_WriteBit0(m);
            MSG_WriteBits(m, e.first, 12);
        }
        MSG_WriteBigString(m, e.second.c_str());
        previous = e.first;
    }
}

// After the client number and the checksum feed: no moved dynamic entity,
// the destructibles' and rope ends' markers, the end.
inline void WriteGameStateTail(Msg *m, int clientNum, int feed)
{
    MSG_WriteByte(m, SVC_EOF);
    MSG_WriteLong(m, clientNum);
    MSG_WriteLong(m, feed);
    MSG_WriteByte(m, SVC_DYNENTS);
    MSG_WriteShort(m, -1);
    MSG_WriteByte(m, SVC_DESTRUCTIBLES);
    MSG_WriteByte(m, SVC_CONSTRAINTS);
    MSG_WriteByte(m, SVC_EOF);
}

// A game state: server command sequence 5, the system info with the server
// id, a text at 20 and one right after it, a baseline for entity 7, client 2
// and the feed 0x1234.
inline std::vector<uint8_t> SampleGameState(int serverId = 0x35)
{
    Body b;
    MSG_WriteByte(&b.msg, SVC_GAMESTATE);
    MSG_WriteLong(&b.msg, 5);
    WriteConfigStrings(&b.msg, {{1, "\\sv_serverid\\" + std::to_string(serverId) + "\\sv_cheats\\1"},
                                {20, "mp/playeranim.script"},
                                {21, "proving_ground"}});
    EntityState baseline = {};
    baseline.number = 7;
    baseline.eType = 1;
    baseline.lerp.pos.trBase[0] = 64.0f;
    MSG_WriteByte(&b.msg, SVC_BASELINE);
    MSG_WriteDeltaEntity(&b.msg, 0, nullptr, &baseline, MSG_DELTA_FORCE);
    WriteGameStateTail(&b.msg, 2, 0x1234);
    return b.Bytes();
}

// The server message: the last client command it ran, raw, then the body
// compressed.
inline std::vector<uint8_t> ServerMessage(int lastClientCommand, const std::vector<uint8_t> &body)
{
    std::vector<uint8_t> packet(4 + 1 + body.size());
    memcpy(packet.data(), &lastClientCommand, 4);
    const int n = MSG_CompressPacket((int)body.size(), body.data(), packet.data() + 4);
    packet.resize(4 + (size_t)n);
    return packet;
}

inline bool Parse(ClNetConnection *conn, uint8_t *data, int size)
{
    Msg msg = {};
    MSG_InitReadOnly(&msg, data, size);
    MSG_BeginReading(&msg);
    return CL_NetParseServerMessage(conn, &msg);
}

inline bool Parse(ClNetConnection *conn, std::vector<uint8_t> packet)
{
    return Parse(conn, packet.data(), (int)packet.size());
}

// Every packet the client queued for the server, sender byte dropped.
inline std::vector<std::vector<uint8_t>> TakeServerPackets()
{
    std::vector<std::vector<uint8_t>> packets;
    NetAdr from;
    int length = 0;
    while (const uint8_t *data = NET_TakeLoopPacket(NS_SERVER, &from, &length))
        packets.emplace_back(data, data + length);
    return packets;
}

inline std::string Text(const std::vector<uint8_t> &packet)
{
    return packet.size() >= 4 ? std::string(packet.begin() + 4, packet.end()) : std::string();
}

// A connectionless text from the server into the client.
inline bool FromServer(ClNetConnection *conn, const std::string &text, NetAdr from = Loopback(), int time = 0)
{
    const std::string bytes = "\xff\xff\xff\xff" + text;
    std::vector<uint8_t> packet(bytes.begin(), bytes.end());
    Msg msg = {};
    MSG_InitReadOnly(&msg, packet.data(), (int)packet.size());
    MSG_BeginReading(&msg);
    return CL_NetPacketEvent(conn, from, &msg, time);
}
}   // namespace cltest
