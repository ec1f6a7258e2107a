// Fake network peers of a running server, for the packet mutation test, the
// packet fuzz program and the client-packet benchmark: four peers at their
// own addresses and qports that build what a client sends (connectionless
// texts, statistics and voice uploads, channel packets with keyed moves and
// client commands), drive themselves through the connection (challenge,
// connect, statistics, game state, entry) by reading the server's records
// instead of its replies, damage any of it from a seeded stream, and check
// the server's slots after each packet.
#pragma once

#include <winsock2.h>

#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "core/core.h"
#include "game/g_local.h"
#include "net/net.h"
#include "server/sv_client_local.h"
#include "server/sv_local.h"
#include "tests/support/test_random.h"

namespace svpeers
{
enum
{
    PEER_COUNT = 4,
    PEER_QPORT_BASE = 4100,
    PEER_PAYLOAD_SIZE = 16384,
    PEER_PACKET_SIZE = NETCHAN_DATAGRAM_SIZE + 64,
    PEER_MAX_MOVES = 32,
    CLIENT_STATE_ACTIVE = 10,   // the connection state a client in the world reports
};

// The operations of a client packet's payload, 3 bits each.
enum
{
    OP_MOVE = 0,
    OP_MOVE_NO_DELTA = 1,
    OP_CLIENT_COMMAND = 2,
    OP_END = 3,
};

using Bytes = std::vector<uint8_t>;

// One peer as a client keeps itself: its address and qport, the channel's
// next sequence, its client commands and last move.
struct Peer
{
    NetAdr adr;
    int qport;
    int sequence;          // next channel sequence
    int commandSequence;   // last client command sent
    int reportedState;     // the connection state the peer reports
    UserCmd lastCmd;
};

inline NetAdr PeerAddress(int index)
{
    NetAdr adr;
    memset(&adr, 0, sizeof(adr));
    adr.type = NA_IP;
    adr.ip[0] = 10;
    adr.ip[1] = 70;
    adr.ip[2] = 0;
    adr.ip[3] = (uint8_t)(11 + index);
    adr.port = htons((u_short)(28961 + index));
    adr.routerSlot = NET_ROUTER_SLOT_SOCKET;
    return adr;
}

// The peer's next channel sequence, then one on.
inline int NextSequence(Peer *peer)
{
    const int sequence = peer->sequence;
    peer->sequence = (int)((uint32_t)sequence + 1u);
    return sequence;
}

inline void ResetPeer(Peer *peer, int index)
{
    memset(peer, 0, sizeof(*peer));
    peer->adr = PeerAddress(index);
    peer->qport = PEER_QPORT_BASE + index;
    peer->sequence = 1;
    peer->reportedState = 5;
}

// The server's slot that speaks with the peer (address, port and qport), or null.
inline ServerClient *SlotOf(const Peer &peer)
{
    for (int i = 0; i < SV_MAX_CLIENTS; ++i)
    {
        ServerClient *cl = &svs.clients[i];
        if (cl->state != SV_CS_FREE && NET_CompareAdr(cl->netchan.remoteAddress, peer.adr) &&
            cl->netchan.qport == peer.qport)
            return cl;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Packets.

// Sums of the numbers a damaged peer sends wrap as the wire's 32 bits do.
inline int Plus(int a, int b)
{
    return (int)((uint32_t)a + (uint32_t)b);
}

// A connectionless packet: four 0xFF bytes and the text (no terminator, as
// NET_OutOfBandPrint sends it).
inline Bytes Connectionless(const std::string &text)
{
    Bytes out(4, 0xFF);
    out.insert(out.end(), text.begin(), text.end());
    return out;
}

// A connectionless packet of binary data behind its command word and the
// word's terminator.
inline Bytes ConnectionlessData(const char *command, const Bytes &body)
{
    Bytes out = Connectionless(command);
    out.push_back(0);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

inline void PutShort(Bytes *out, int value)
{
    out->push_back((uint8_t)value);
    out->push_back((uint8_t)(value >> 8));
}

inline void PutLong(Bytes *out, int value)
{
    for (int i = 0; i < 4; ++i)
        out->push_back((uint8_t)((uint32_t)value >> (8 * i)));
}

// The user info of a peer's connect.
inline std::string Userinfo(const Peer &peer, int challenge, const char *name = "peer")
{
    return "\\protocol\\62\\challenge\\" + std::to_string(challenge) + "\\qport\\" + std::to_string(peer.qport) +
           "\\name\\" + name + "\\rate\\25000\\snaps\\20";
}

inline Bytes ConnectPacket(const std::string &userinfo)
{
    return Connectionless("connect \"" + userinfo + "\"");
}

// Statistics packet n (0 .. 6): its share of the 8192 bytes.
inline Bytes StatsPacket(const Peer &peer, int n, uint8_t fill = 0)
{
    Bytes body;
    PutShort(&body, peer.qport);
    body.push_back((uint8_t)n);
    int size = SV_CLIENT_STATS_SIZE - n * SV_STATS_PACKET_SIZE;
    if (size > SV_STATS_PACKET_SIZE)
        size = SV_STATS_PACKET_SIZE;
    if (size < 0)
        size = 0;
    body.insert(body.end(), (size_t)size, fill);
    return ConnectionlessData("stats", body);
}

// A voice upload: qport, count, and per packet a size byte and its data.
inline Bytes VoicePacket(const Peer &peer, const std::vector<Bytes> &packets)
{
    Bytes body;
    PutShort(&body, peer.qport);
    body.push_back((uint8_t)packets.size());
    for (const Bytes &p : packets)
    {
        body.push_back((uint8_t)p.size());
        body.insert(body.end(), p.begin(), p.end());
    }
    return ConnectionlessData("v", body);
}

// The operations of a payload, written as the client writes them.
struct Payload
{
    uint8_t data[PEER_PAYLOAD_SIZE];
    Msg msg;
    Payload() { MSG_Init(&msg, data, sizeof(data)); }
    void Command(int sequence, const char *text)
    {
        MSG_WriteBits(&msg, OP_CLIENT_COMMAND, 3);
        MSG_WriteLong(&msg, sequence);
        MSG_WriteString(&msg, text);
    }
    // count commands from cmds, the first coded against base; count is
    // written as given (the server refuses 0 and more than 32).
    void Moves(int key, const UserCmd &base, const UserCmd *cmds, int count, int writtenCount, bool delta = true)
    {
        MSG_WriteBits(&msg, delta ? OP_MOVE : OP_MOVE_NO_DELTA, 3);
        MSG_WriteByte(&msg, writtenCount);
        const UserCmd *from = &base;
        for (int i = 0; i < count; ++i)
        {
            MSG_WriteDeltaUsercmd(&msg, key, from, &cmds[i]);
            from = &cmds[i];
        }
        for (int i = 0; i < 4; ++i)
            MSG_WriteLong(&msg, 0);   // the reported position and value
    }
    void Op(int code) { MSG_WriteBits(&msg, code, 3); }
    void End() { Op(OP_END); }
    Bytes Raw() const { return Bytes(data, data + msg.curSize); }
};

// The head a client writes in front of the payload: server id, message
// acknowledge, and its state with the reliable acknowledge.
struct Head
{
    int serverId;
    int messageAcknowledge;
    uint32_t stateAndAcknowledge;
};

// A whole channel packet: sequence, qport, head, the payload compressed.
inline Bytes ChannelPacket(int sequence, int qport, const Head &head, const Bytes &payload)
{
    Bytes out;
    PutLong(&out, sequence);
    PutShort(&out, qport);
    out.push_back((uint8_t)head.serverId);
    PutLong(&out, head.messageAcknowledge);
    PutLong(&out, (int)head.stateAndAcknowledge);
    Bytes compressed(payload.size() + 1);
    const int length = MSG_CompressPacket((int)payload.size(), payload.data(), compressed.data());
    out.insert(out.end(), compressed.begin(), compressed.begin() + length);
    return out;
}

// What the peer's slot expects: the server id, the slot's last message and
// reliable command, and the key the moves are coded with.
inline Head CurrentHead(const Peer &peer, const ServerClient *cl)
{
    Head head;
    head.serverId = SV_GetServerId();
    head.messageAcknowledge = cl ? cl->netchan.outgoingSequence - 1 : 0;
    const int ack = cl ? cl->reliable.sequence : 0;
    head.stateAndAcknowledge = ((uint32_t)peer.reportedState << 28) | ((uint32_t)ack & 0x0FFFFFFF);
    return head;
}

inline int MoveKey(const ServerClient *cl, const Head &head)
{
    const int ack = (int)(head.stateAndAcknowledge & 0x0FFFFFFF);
    const char *text = cl ? SV_ReliableCommand(cl, ack)->text : "";
    return MSG_UsercmdKey(sv.checksumFeed, head.messageAcknowledge, text);
}

// What the first move of a packet is coded against: the command the
// player's state gives (the state of a slot without a game client is empty).
inline UserCmd MoveBase(const ServerClient *cl)
{
    static PlayerState empty;
    const PlayerState *ps = cl && cl->gentity && cl->gentity->client ? &cl->gentity->client->ps : &empty;
    UserCmd base;
    MSG_UsercmdFromPlayerState(ps, &base);
    return base;
}

// count moves after the peer's last one, 50 ms apart up to the server time.
inline void NextMoves(Peer *peer, UserCmd *cmds, int count)
{
    for (int i = 0; i < count; ++i)
    {
        UserCmd cmd = peer->lastCmd;
        cmd.serverTime = SV_GetServerTime() - (count - 1 - i);
        cmd.forwardmove = (int8_t)(i & 1 ? 127 : 64);
        cmd.angles[1] = (i * 512) & 0xFFFF;
        cmds[i] = cmd;
    }
    peer->lastCmd = cmds[count - 1];
}

// ---------------------------------------------------------------------------
// Feeding the server.

inline void Deliver(const NetAdr &from, const Bytes &packet)
{
    static uint8_t buffer[0x20000];
    Msg msg;
    MSG_Init(&msg, buffer, sizeof(buffer));
    const size_t length = packet.size() < sizeof(buffer) ? packet.size() : sizeof(buffer);
    memcpy(buffer, packet.data(), length);
    msg.curSize = (int)length;
    NetAdr at = from;
    SV_PacketEvent(&at, &msg);
}

// A channel packet from the peer with the given payload, at its next sequence.
inline void SendPayload(Peer *peer, const Payload &payload, const Head *head = nullptr)
{
    const ServerClient *cl = SlotOf(*peer);
    const Head h = head ? *head : CurrentHead(*peer, cl);
    Deliver(peer->adr, ChannelPacket(NextSequence(peer), peer->qport, h, payload.Raw()));
}

// A packet of count moves (and a client command when text is given).
inline void SendMoves(Peer *peer, int count, const char *command = nullptr)
{
    const ServerClient *cl = SlotOf(*peer);
    const Head head = CurrentHead(*peer, cl);
    Payload payload;
    if (command)
    {
        peer->commandSequence = Plus(peer->commandSequence, 1);
        payload.Command(peer->commandSequence, command);
    }
    UserCmd cmds[PEER_MAX_MOVES];
    NextMoves(peer, cmds, count);
    payload.Moves(MoveKey(cl, head), MoveBase(cl), cmds, count, count);
    payload.End();
    SendPayload(peer, payload, &head);
}

// The challenge the server keeps for the peer's address (0 when none).
inline int ChallengeOf(const Peer &peer)
{
    for (const SvChallenge &c : svs.challenges)
    {
        if (!c.connected && NET_CompareAdr(c.address, peer.adr))
            return c.challenge;
    }
    return 0;
}

// Takes the peer through challenge, connect and statistics to a connected
// slot; false when the server did not give it one.
inline bool Connect(Peer *peer, const char *name = "peer")
{
    Deliver(peer->adr, Connectionless("getchallenge"));
    Deliver(peer->adr, ConnectPacket(Userinfo(*peer, ChallengeOf(*peer), name)));
    if (!SlotOf(*peer))
        return false;
    for (int n = 0; n < SV_STATS_PACKET_COUNT; ++n)
        Deliver(peer->adr, StatsPacket(*peer, n));
    return true;
}

// Then the game state (a packet from a peer that knows no map yet) and the
// first moves that enter the world; false when the slot is not active.
inline bool Enter(Peer *peer)
{
    ServerClient *cl = SlotOf(*peer);
    if (!cl)
        return false;
    Head head = CurrentHead(*peer, cl);
    head.serverId = (SV_GetServerId() + 0x10) & 0xFF;   // another map's id asks for the game state
    head.messageAcknowledge = 0;
    Payload ask;
    ask.End();
    SendPayload(peer, ask, &head);
    SendMoves(peer, 1);
    cl = SlotOf(*peer);
    return cl && cl->state == SV_CS_ACTIVE;
}

// ---------------------------------------------------------------------------
// The server's slots after any packet: states in range, nothing beyond
// "sv_maxclients", counters and texts within their records. "" when sound.

inline std::string CheckSlots()
{
    const int maxClients = SV_GetMaxClients();
    for (int i = 0; i < SV_MAX_CLIENTS; ++i)
    {
        const ServerClient &cl = svs.clients[i];
        const std::string slot = "slot " + std::to_string(i) + ": ";
        if (cl.state < SV_CS_FREE || cl.state > SV_CS_ACTIVE)
            return slot + "state " + std::to_string(cl.state);
        if (i >= maxClients && cl.state != SV_CS_FREE)
            return slot + "used beyond sv_maxclients " + std::to_string(maxClients);
        if (cl.state == SV_CS_FREE)
            continue;
        // A peer may acknowledge commands it was never sent; the pruning of
        // unreliable ones can then leave the sequence behind the
        // acknowledge, which costs that peer its own commands only. Either
        // way the two stay within a ring of each other.
        const SvReliableRing &r = cl.reliable;
        const int64_t behind = (int64_t)r.sequence - r.acknowledge;
        if (behind < -SV_RELIABLE_COMMANDS || behind > SV_RELIABLE_COMMANDS)
            return slot + "reliable sequence " + std::to_string(r.sequence) + " acknowledge " +
                   std::to_string(r.acknowledge);
        if (strnlen(cl.userinfo, sizeof(cl.userinfo)) >= sizeof(cl.userinfo))
            return slot + "user info without its end";
        if (strnlen(cl.name, sizeof(cl.name)) >= sizeof(cl.name))
            return slot + "name without its end";
        for (const char *c = cl.name; *c; ++c)
        {
            const uint8_t b = (uint8_t)*c;
            if (b < 0x20 || b == 0x7F || b == '"' || b == '\\' || b == ';')
                return slot + "name holds byte " + std::to_string(b);
        }
        if (strnlen(cl.download.name, sizeof(cl.download.name)) >= sizeof(cl.download.name))
            return slot + "download name without its end";
        if (cl.download.clientBlock < 0 || cl.download.clientBlock > cl.download.currentBlock ||
            cl.download.currentBlock - cl.download.clientBlock > SV_DOWNLOAD_WINDOW)
            return slot + "download blocks " + std::to_string(cl.download.clientBlock) + " .. " +
                   std::to_string(cl.download.currentBlock);
        if (cl.statPacketsReceived > SV_STATS_COMPLETE)
            return slot + "statistics mask " + std::to_string(cl.statPacketsReceived);
        if (cl.reportedConnectionState < 0 || cl.reportedConnectionState > 15)
            return slot + "reported state " + std::to_string(cl.reportedConnectionState);
    }
    return "";
}

// ---------------------------------------------------------------------------
// Damage: one seeded case of what four peers send, with every index they
// name drawn from the edges as well as the middle.

inline int EdgeNumber(testrandom::Random &rng)
{
    static const int kEdges[] = {
        0,    1,    -1,     2,      3,      4,       5,          6,          7,          8,
        31,   32,   33,     127,    128,    129,     255,        256,        1023,       1024,
        2047, 2048, 0x7FFF, 0x8000, 0xFFFF, 0x10000, 0x0FFFFFFF, 0x10000000, 0x7FFFFFFF, (int)0x80000000};
    if (rng.Below(3))
        return kEdges[rng.Below((uint32_t)(sizeof(kEdges) / sizeof(kEdges[0])))];
    return (int)rng.Next();
}

inline std::string RandomText(testrandom::Random &rng, size_t maxLength)
{
    static const char kPieces[] = "\\;\"\n\r\x14\x15^ %abcXYZ019/.:\x7f\x80\xff";
    std::string text;
    const size_t length = rng.Below((uint32_t)maxLength + 1);
    for (size_t i = 0; i < length; ++i)
        text += rng.Below(2) ? kPieces[rng.Below(sizeof(kPieces) - 1)] : (char)('a' + rng.Below(26));
    return text;
}

inline void DamageBytes(testrandom::Random &rng, Bytes *bytes)
{
    const int edits = 1 + (int)rng.Below(6);
    for (int e = 0; e < edits; ++e)
    {
        switch (rng.Below(5))
        {
        case 0:
            if (!bytes->empty())
                (*bytes)[rng.Below((uint32_t)bytes->size())] ^= (uint8_t)(1u << rng.Below(8));
            break;
        case 1:
            if (!bytes->empty())
                (*bytes)[rng.Below((uint32_t)bytes->size())] = (uint8_t)rng.Next();
            break;
        case 2:
            if (!bytes->empty())
                bytes->resize(rng.Below((uint32_t)bytes->size()));
            break;
        case 3:
            for (uint32_t n = rng.Below(16); n; --n)
                bytes->insert(bytes->begin() + rng.Below((uint32_t)bytes->size() + 1), (uint8_t)rng.Next());
            break;
        default:
            for (uint32_t n = rng.Below(64); n; --n)
                bytes->push_back((uint8_t)rng.Next());
            break;
        }
    }
}

// The client commands a damaged peer sends, with every argument an index.
inline std::string RandomCommand(testrandom::Random &rng)
{
    static const char *const kNames[] = {"userinfo",     "disconnect", "cp",     "vdr",       "download",
                                         "nextdl",       "stopdl",     "donedl", "retransdl", "muteplayer",
                                         "unmuteplayer", "say",        "score ", "team ",     "mr "};
    const char *name = kNames[rng.Below((uint32_t)(sizeof(kNames) / sizeof(kNames[0])))];
    std::string text = name;
    if (!strcmp(name, "userinfo"))
        return text + " \"" + RandomText(rng, rng.Below(8) ? 200 : 4000) + "\"";
    if (!strcmp(name, "download"))
    {
        static const char *const kFiles[] = {"../main/config.cfg",
                                             "C:\\windows\\win.ini",
                                             "/etc/passwd",
                                             "main/x.dll",
                                             "mods/a/b.zqd",
                                             "main\\..\\x.zqd",
                                             "zone/english/common.ff",
                                             ""};
        return text + " " + (rng.Below(2) ? kFiles[rng.Below(8)] : RandomText(rng, 80));
    }
    if (!strcmp(name, "cp"))
    {
        text += rng.Below(4) ? " @" : " ";
        for (uint32_t n = rng.Below(6); n; --n)
            text += " " + std::to_string(EdgeNumber(rng));
        return text;
    }
    for (uint32_t n = rng.Below(3); n; --n)
        text += " " + std::to_string(EdgeNumber(rng));
    if (rng.Below(8) == 0)
        text += RandomText(rng, 40);
    return text;
}

// One packet of a damaged case from the peer: any kind, each with its own
// edges, damaged at the byte level now and then.
inline Bytes RandomPacket(testrandom::Random &rng, Peer *peer, const char **kind)
{
    const ServerClient *cl = SlotOf(*peer);
    Bytes packet;
    switch (rng.Below(9))
    {
    case 0:
    {
        *kind = "connectionless text";
        static const char *const kTexts[] = {"getstatus", "GETSTATUS", "getinfo", "getchallenge", "disconnect",
                                             "XX",        "v",         "stats",   "connect",      "rcon x"};
        std::string text = kTexts[rng.Below((uint32_t)(sizeof(kTexts) / sizeof(kTexts[0])))];
        if (rng.Below(2))
            text += " " + RandomText(rng, rng.Below(8) ? 60 : 2000);
        packet = Connectionless(text);
        break;
    }
    case 1:
    {
        *kind = "connect";
        std::string info =
            rng.Below(3) ? Userinfo(*peer, rng.Below(2) ? ChallengeOf(*peer) : EdgeNumber(rng)) : RandomText(rng, 1600);
        if (rng.Below(3) == 0)
            info += "\\name\\" + RandomText(rng, rng.Below(4) ? 40 : 10240);
        if (rng.Below(4) == 0)
            info = std::string(rng.Below(2) ? 65536 : 1600, rng.Below(2) ? '\\' : 'x');
        packet = ConnectPacket(info);
        break;
    }
    case 2:
    {
        *kind = "stats";
        Peer other = *peer;
        if (rng.Below(4) == 0)
            other.qport = EdgeNumber(rng) & 0xFFFF;
        packet = StatsPacket(other, rng.Below(3) ? (int)rng.Below(8) : EdgeNumber(rng) & 0xFF, (uint8_t)rng.Next());
        break;
    }
    case 3:
    {
        *kind = "voice";
        std::vector<Bytes> voice;
        for (uint32_t n = rng.Below(4); n; --n)
            voice.push_back(Bytes(rng.Below(3) ? rng.Below(257) : 0, (uint8_t)rng.Next()));
        packet = VoicePacket(*peer, voice);
        if (rng.Below(3) == 0 && packet.size() > 7)
            packet[7] = (uint8_t)EdgeNumber(rng);   // a count that the data does not hold
        break;
    }
    case 4:
    {
        *kind = "moves";
        const int count = rng.Below(4) ? 1 + (int)rng.Below(PEER_MAX_MOVES) : EdgeNumber(rng) & 0xFF;
        Head head = CurrentHead(*peer, cl);
        Payload payload;
        UserCmd cmds[PEER_MAX_MOVES];
        const int coded = count < 1 ? 1 : count > PEER_MAX_MOVES ? PEER_MAX_MOVES : count;
        NextMoves(peer, cmds, coded);
        for (int i = 0; i < coded; ++i)
        {
            if (rng.Below(4) == 0)
                cmds[i].weapon = (uint8_t)EdgeNumber(rng);
            if (rng.Below(4) == 0)
                cmds[i].offHandIndex = (uint8_t)EdgeNumber(rng);
            if (rng.Below(6) == 0)
                cmds[i].serverTime = Plus(cmds[i].serverTime, EdgeNumber(rng));
            if (rng.Below(6) == 0)
                cmds[i].buttons = EdgeNumber(rng);
        }
        payload.Moves(rng.Below(4) ? MoveKey(cl, head) : EdgeNumber(rng), MoveBase(cl), cmds, coded, count,
                      rng.Below(2) != 0);
        if (rng.Below(3) == 0)
            payload.Op((int)rng.Below(8));
        payload.End();
        packet = ChannelPacket(NextSequence(peer), peer->qport, head, payload.Raw());
        break;
    }
    case 5:
    case 6:
    {
        *kind = rng.Below(2) ? "client commands" : "downloads";
        Head head = CurrentHead(*peer, cl);
        Payload payload;
        for (uint32_t n = 1 + rng.Below(3); n; --n)
        {
            int sequence = Plus(peer->commandSequence, 1);
            switch (rng.Below(6))
            {
            case 0:
                sequence = peer->commandSequence;
                break;   // a repeat
            case 1:
                sequence = Plus(peer->commandSequence, 2);
                break;   // one lost
            case 2:
                sequence = EdgeNumber(rng);
                break;
            default:
                break;
            }
            if (sequence > peer->commandSequence)
                peer->commandSequence = sequence;
            std::string text = RandomCommand(rng);
            if (!strcmp(*kind, "downloads"))
            {
                static const char *const kDownload[] = {"download main/x.zqd", "nextdl", "stopdl", "donedl",
                                                        "retransdl"};
                text = kDownload[rng.Below(5)];
                if (rng.Below(2))
                    text += " " + std::to_string(EdgeNumber(rng));
            }
            payload.Command(sequence, text.c_str());
        }
        payload.End();
        packet = ChannelPacket(NextSequence(peer), peer->qport, head, payload.Raw());
        break;
    }
    case 7:
    {
        *kind = "channel head";
        Head head = CurrentHead(*peer, cl);
        switch (rng.Below(4))
        {
        case 0:
            head.messageAcknowledge = EdgeNumber(rng);
            break;
        case 1:
            head.stateAndAcknowledge = (uint32_t)EdgeNumber(rng);
            break;
        case 2:
            head.serverId = EdgeNumber(rng) & 0xFF;
            break;
        default:
            head.stateAndAcknowledge = (head.stateAndAcknowledge & 0xF0000000u) |
                                       ((uint32_t)(cl ? cl->reliable.sequence - (1 << 27) : 0) & 0x0FFFFFFF);
            break;
        }
        Payload payload;
        payload.End();
        int sequence = rng.Below(4) ? NextSequence(peer) : EdgeNumber(rng);
        packet = ChannelPacket(sequence, rng.Below(8) ? peer->qport : EdgeNumber(rng) & 0xFFFF, head, payload.Raw());
        break;
    }
    default:
    {
        *kind = "fragment";
        // A fragment's head with its index, last index, size and length drawn from the edges.
        PutLong(&packet,
                (int)(0x80000000u | (rng.Below(2) ? 0x40000000u : 0) | (uint32_t)(peer->sequence & 0x1FFFFFFF)));
        PutShort(&packet, peer->qport);
        packet.push_back((uint8_t)(rng.Below(3) ? rng.Below(4) : EdgeNumber(rng)));
        packet.push_back((uint8_t)(rng.Below(3) ? rng.Below(4) : EdgeNumber(rng)));
        PutShort(&packet, rng.Below(3) ? NETCHAN_FRAGMENT_SIZE : EdgeNumber(rng));
        const int length = rng.Below(3) ? (int)rng.Below(NETCHAN_FRAGMENT_SIZE + 1) : EdgeNumber(rng) & 0xFFFF;
        PutShort(&packet, length);
        packet.insert(packet.end(), (size_t)(length < 1200 ? length : 1200), (uint8_t)rng.Next());
        if (rng.Below(3) == 0)
            peer->sequence = Plus(peer->sequence, 1);
        break;
    }
    }
    if (rng.Below(5) == 0)
        DamageBytes(rng, &packet);
    return packet;
}
}   // namespace svpeers
