// Seeded damage of snapshot messages into the client's parser, shared by
// the mutation test and the fuzz program: a run of good server messages (a
// game state with a baseline and an entity cache, a full snapshot with
// every list and delta source, deltas one and two messages back), one of
// them damaged before or after compression, each read from a buffer that
// ends at a no-access page. A case returns what was unsound about the
// outcome (empty when nothing): a refusal without a parser's reason, a
// snapshot kept that breaks the client's own rules, or good messages that
// did not read whole.
//
// The connection's server is a remote address, as every server whose
// messages are outside input is; ring references, which only the server in
// the same process may send, are then refused like any other damage.
#pragma once

#include <string>
#include <vector>

#include "tests/client/cl_snapshot_env.h"
#include "tests/net/net_damage.h"
#include "tests/support/test_guard.h"
#include "tests/support/test_random.h"

namespace snapdamage
{
inline NetAdr RemoteServer()
{
    NetAdr adr = {};
    adr.type = NA_IP;
    adr.ip[0] = 192;
    adr.ip[1] = 168;
    adr.ip[3] = 9;
    adr.port = 0x6071;
    return adr;
}

// Message 1 the game state, then snapshots 2 (full), 3 (delta 1), 4 (delta 2).
inline const std::vector<std::vector<uint8_t>> &GoodMessages()
{
    static std::vector<std::vector<uint8_t>> messages;
    if (!messages.empty())
        return messages;
    messages.push_back(clsnap::GameStateWithCache());
    const clsnap::SampleRun &run = clsnap::Sample();
    for (const clsnap::Snapshot *snap : {&run.full, &run.delta, &run.older})
        messages.push_back(clsnap::Message(*snap));
    return messages;
}

// The rules every kept snapshot keeps: counts within a snapshot's limits,
// each list in rising record numbers below its end.
inline std::string CheckSnapshot(const ClNetConnection *conn)
{
    const ClNetSnapshot *snap = CL_NetLastSnapshot(conn);
    if (!snap)
        return "";
    if (snap->numEntities < 0 || snap->numEntities > CL_NET_SNAPSHOT_ENTITIES || snap->numClients < 0 ||
        snap->numClients > CL_NET_SNAPSHOT_CLIENTS || snap->numActors < 0 ||
        snap->numActors > CL_NET_SNAPSHOT_ACTORS || snap->numAnimCmds < 0 ||
        snap->numAnimCmds > CL_NET_SNAPSHOT_ANIM_CMDS)
        return "a kept snapshot has a count past its limit";
    int previous = -1;
    for (int k = 0; k < snap->numEntities; ++k)
    {
        const int number = CL_NetSnapshotEntity(conn, snap, k)->number;
        if (number <= previous || number >= 1023)
            return "a kept snapshot's entities are out of order";
        previous = number;
    }
    previous = -1;
    for (int k = 0; k < snap->numClients; ++k)
    {
        const int number = CL_NetSnapshotClient(conn, snap, k)->clientIndex;
        if (number <= previous || number >= CL_NET_SNAPSHOT_CLIENTS)
            return "a kept snapshot's clients are out of order";
        previous = number;
    }
    return "";
}

inline std::string Case(testrandom::Random &rng)
{
    const std::vector<std::vector<uint8_t>> &good = GoodMessages();
    // The game state now and then, a snapshot mostly.
    const size_t target = rng.Below(8) == 0 ? 0 : 1 + rng.Below((uint32_t)good.size() - 1);
    std::unique_ptr<ClNetConnection> conn = cltest::LoadingConnection();
    conn->serverAddress = RemoteServer();
    bool damaged = false;
    for (size_t i = 0; i < good.size(); ++i)
    {
        std::vector<uint8_t> packet = good[i];
        if (i == target)
        {
            if (rng.Below(4))
            {
                // The structure: the body damaged, then compressed again.
                static uint8_t body[HUFF_MAX_OUTPUT];
                const int n = MSG_DecompressPacket((int)packet.size() - 4, packet.data() + 4, body);
                std::vector<uint8_t> bytes(body, body + (n > 0 ? n : 0));
                damaged = netdamage::Damage(rng, bytes);
                packet = cltest::ServerMessage(0, bytes);
            }
            else
                damaged = netdamage::Damage(rng, packet);
        }
        testguard::GuardedBuffer guarded(packet);
        if (!guarded.ok && !packet.empty())
            return "no guarded buffer";
        conn->serverMessageSequence = (int)i + 1;
        const bool ok = cltest::Parse(conn.get(), guarded.data, guarded.size);
        if (!ok)
        {
            if (conn->state != CA_DISCONNECTED)
                return "a refused message left the connection up";
            if (strncmp(conn->reason, "CL_Parse", 8) != 0)
                return std::string("refused without a parser's reason: ") + conn->reason;
            if (!damaged)
                return std::string("a good message was refused: ") + conn->reason;
            return "";
        }
        if (conn->state == CA_DISCONNECTED)
            return "a message read whole ended the connection";
        const std::string broken = CheckSnapshot(conn.get());
        if (!broken.empty())
            return broken;
    }
    if (!damaged && conn->snapshotCount != (int)good.size() - 1)
        return "the good messages did not all give a snapshot";
    return "";
}
}   // namespace snapdamage
