// Snapshots into the client: hand-built messages decoded against the
// client's own frames (every delta source, removals, the lists merged with
// their base), the refusals of what a sound server never sends, ring
// references on loopback only, the server's texts from other addresses, and
// the delta the client's packets ask for; then the server's own writers'
// messages read back record for record as the server's frames hold them.
#include <gtest/gtest.h>

#include <string.h>

#include "tests/client/cl_net_fixture.h"
#include "tests/client/cl_snapshot_env.h"
#include "tests/client/cl_snapshot_server.h"
#include "tests/support/test_console.h"
#include "tests/support/test_cycle_counts.h"

namespace
{
using ClSnapshotTest = cltest::NetTest;

template <typename Record>
void ExpectSameRecord(const Record &want, const Record *got, const char *what, int k)
{
    ASSERT_NE(nullptr, got) << what << " " << k;
    EXPECT_EQ(0, memcmp(&want, got, sizeof(Record))) << what << " " << k;
}

void ExpectEntities(const ClNetConnection *conn, const ClNetSnapshot *snap, const std::vector<EntityState> &want)
{
    ASSERT_NE(nullptr, snap);
    ASSERT_EQ((int)want.size(), snap->numEntities);
    for (int k = 0; k < (int)want.size(); ++k)
    {
        const EntityState *got = CL_NetSnapshotEntity(conn, snap, k);
        ExpectSameRecord(want[(size_t)k], got, "entity", k);
        EXPECT_EQ(got, CL_NetSnapshotFindEntity(conn, snap, want[(size_t)k].number));
    }
}

// The move operation of the next packet the client sends (no client
// commands wait, so it is the first operation of the body).
int NextMoveOp(ClNetConnection *conn)
{
    UserCmd cmd = {};
    cmd.serverTime = 500;
    CL_NetAddMove(conn, &cmd);
    CL_NetWritePacket(conn);
    std::vector<std::vector<uint8_t>> sent = cltest::TakeServerPackets();
    if (sent.size() != 1)
        return -1;
    const std::vector<uint8_t> &p = sent[0];
    const int head = 4 + 2 + 1 + 4 + 4;   // channel sequence, qport, server id, two acknowledgements
    static uint8_t body[HUFF_MAX_OUTPUT];
    const int n = MSG_DecompressPacket((int)p.size() - head, p.data() + head, body);
    Msg m = {};
    MSG_InitReadOnly(&m, body, n);
    MSG_BeginReading(&m);
    return MSG_ReadBits(&m, 3);
}

// The sample run: every list, every delta source, removals, additions and
// reused slots, each snapshot read against the client's own frames.
TEST_F(ClSnapshotTest, SnapshotsDecodeAgainstTheClientsOwnFramesFromEverySource)
{
    auto conn = clsnap::PrimedConnection();
    ASSERT_TRUE(conn);
    EXPECT_EQ(nullptr, CL_NetLastSnapshot(conn.get()));
    EXPECT_EQ(CLC_MOVE_NO_DELTA, NextMoveOp(conn.get()));
    const clsnap::SampleRun &r = clsnap::Sample();

    ASSERT_TRUE(clsnap::ParseAt(conn.get(), 2, clsnap::Message(r.full))) << conn->reason;
    const ClNetSnapshot *snap = CL_NetLastSnapshot(conn.get());
    ASSERT_NE(nullptr, snap);
    EXPECT_EQ(2, snap->messageNum);
    EXPECT_EQ(1000, snap->serverTime);
    EXPECT_EQ(0, snap->deltaNum);
    EXPECT_EQ(990, snap->ps.commandTime);
    EXPECT_EQ(2, snap->ps.clientNum);
    EXPECT_EQ(128.0f, snap->ps.origin[0]);
    EXPECT_EQ(1, conn->snapshotCount);
    ASSERT_EQ(1, snap->numAnimCmds);
    ExpectSameRecord(r.anim3, CL_NetSnapshotAnimCmd(conn.get(), snap, 0), "anim command", 0);
    ASSERT_EQ(2, snap->numClients);
    ExpectSameRecord(r.client0, CL_NetSnapshotClient(conn.get(), snap, 0), "client", 0);
    ExpectSameRecord(r.client2, CL_NetSnapshotClient(conn.get(), snap, 1), "client", 1);
    ASSERT_EQ(1, snap->numActors);
    ExpectSameRecord(r.actor1, CL_NetSnapshotActor(conn.get(), snap, 0), "actor", 0);
    ExpectEntities(conn.get(), snap, {r.e4, r.e7, r.e40, r.e100});
    EXPECT_EQ(nullptr, CL_NetSnapshotFindEntity(conn.get(), snap, 5));
    EXPECT_EQ(nullptr, CL_NetSnapshotEntity(conn.get(), snap, 4));
    // The message brought a snapshot the client holds: the next may be a delta.
    EXPECT_EQ(CLC_MOVE, NextMoveOp(conn.get()));

    ASSERT_TRUE(clsnap::ParseAt(conn.get(), 3, clsnap::Message(r.delta))) << conn->reason;
    snap = CL_NetLastSnapshot(conn.get());
    ASSERT_NE(nullptr, snap);
    EXPECT_EQ(3, snap->messageNum);
    EXPECT_EQ(1, snap->deltaNum);
    EXPECT_EQ(1040, snap->ps.commandTime);
    EXPECT_EQ(128.0f, snap->ps.origin[0]);
    ASSERT_EQ(1, snap->numAnimCmds);
    ExpectSameRecord(r.anim5, CL_NetSnapshotAnimCmd(conn.get(), snap, 0), "anim command", 0);
    ASSERT_EQ(2, snap->numClients);
    ExpectSameRecord(r.client0b, CL_NetSnapshotClient(conn.get(), snap, 0), "client", 0);
    ExpectSameRecord(r.client2, CL_NetSnapshotClient(conn.get(), snap, 1), "client", 1);
    EXPECT_EQ(0, snap->numActors);
    ExpectEntities(conn.get(), snap, {r.e4, r.e40b, r.e100b, r.e200});

    // Two back: the full snapshot's records are still in the rings.
    ASSERT_TRUE(clsnap::ParseAt(conn.get(), 4, clsnap::Message(r.older))) << conn->reason;
    ExpectEntities(conn.get(), CL_NetLastSnapshot(conn.get()), {r.e7, r.e40, r.e50, r.e100});
    EXPECT_EQ(3, conn->snapshotCount);

    // A message with no snapshot: the next moves ask for none as a base.
    cltest::Body b;
    MSG_WriteByte(&b.msg, SVC_EOF);
    ASSERT_TRUE(clsnap::ParseAt(conn.get(), 5, cltest::ServerMessage(0, b.Bytes())));
    EXPECT_EQ(CLC_MOVE_NO_DELTA, NextMoveOp(conn.get()));
}

// What a sound server never sends ends the connection with the reason, and
// nothing of the message is kept: the last snapshot and the rings stay.
TEST_F(ClSnapshotTest, WhatNoSoundServerSendsIsRefusedAndNothingOfItKept)
{
    const EntityState e4 = clsnap::Entity(4, 0, 100.0f), e7 = clsnap::Baseline7();
    const EntityState e9 = clsnap::Entity(9, 0, 1.0f), e5 = clsnap::Entity(5, 0, 2.0f);
    const ClientState client1 = clsnap::Client(1, 1, 0), client3 = clsnap::Client(3, 1, 0);
    clsnap::Snapshot first;
    first.clients = {{nullptr, &client1}};
    first.entities = {{nullptr, &e4, MSG_SOURCE_NULL, 0}, {&e7, &e7, MSG_SOURCE_BASELINE, 0}};

    const char *kHeld = "CL_ParseSnapshot: delta from a snapshot the client does not hold";
    const char *kEntities = "CL_ParsePacketEntities: bad entity list";
    const char *kBase = "CL_ParsePacketEntities: delta from a base the client does not hold";
    struct Case
    {
        const char *name;
        int messageNum;
        int deltaNum;
        std::vector<clsnap::EntityRecord> entities;
        std::vector<clsnap::ListRecord<ClientState>> clients;
        bool endEntities;
        const char *reason;
    } cases[] = {
        {"base never received", 4, 1, {}, {}, true, kHeld},
        {"base 13 back", 15, 13, {}, {}, true, kHeld},
        {"removal of an entity the base lacks", 3, 1, {{&e5, nullptr, 0, 0}}, {}, true, kEntities},
        {"entity number repeated", 3, 1, {{nullptr, &e9, MSG_SOURCE_NULL, 0}, {nullptr, &e9, MSG_SOURCE_NULL, 0}}, {},
         true, kEntities},
        {"old source, no old entity", 3, 1, {{&e5, &e9, MSG_SOURCE_DELTA, 0}}, {}, true, kBase},
        {"baseline source, no baseline", 3, 1, {{&e9, &e9, MSG_SOURCE_BASELINE, 0}}, {}, true, kBase},
        {"cache index past the cache", 3, 1, {{&e9, &e9, MSG_SOURCE_CACHE, 2}}, {}, true, kBase},
        {"other source, no such entity", 3, 1, {{&e5, &e9, MSG_SOURCE_OTHER, 0}}, {}, true, kBase},
        {"removal of a client the base lacks", 3, 1, {}, {{&client3, nullptr}}, true,
         "CL_ParseSnapshot: bad client state list"},
        {"entity list without its end", 3, 0, {{nullptr, &e9, MSG_SOURCE_NULL, 0}}, {}, false, kEntities},
    };
    for (const Case &c : cases)
    {
        auto conn = clsnap::PrimedConnection();
        ASSERT_TRUE(conn);
        ASSERT_TRUE(clsnap::ParseAt(conn.get(), 2, clsnap::Message(first))) << conn->reason;
        const ClNetSnapshot before = *CL_NetLastSnapshot(conn.get());
        const uint32_t nextEntity = conn->nextEntity, nextClient = conn->nextClient;

        clsnap::Snapshot bad;
        bad.deltaNum = c.deltaNum;
        bad.oldPs = c.deltaNum ? &first.ps : nullptr;
        bad.entities = c.entities;
        bad.clients = c.clients;
        bad.endEntities = c.endEntities;
        EXPECT_FALSE(clsnap::ParseAt(conn.get(), c.messageNum, clsnap::Message(bad))) << c.name;
        EXPECT_EQ(CA_DISCONNECTED, conn->state) << c.name;
        EXPECT_STREQ(c.reason, conn->reason) << c.name;
        const ClNetSnapshot *after = CL_NetLastSnapshot(conn.get());
        ASSERT_NE(nullptr, after) << c.name;
        EXPECT_EQ(0, memcmp(&before, after, sizeof(before))) << c.name;
        EXPECT_EQ(nextEntity, conn->nextEntity) << c.name;
        EXPECT_EQ(nextClient, conn->nextClient) << c.name;
        EXPECT_EQ(1, conn->snapshotCount) << c.name;
    }

}

// A base whose entity records later snapshots overwrote in the ring is
// refused, as a server whose ring is no larger never sends it; one the
// ring still holds is read.
TEST_F(ClSnapshotTest, ABaseWhoseRecordsTheRingOverwroteIsRefused)
{
    auto conn = clsnap::PrimedConnection();
    ASSERT_TRUE(conn);
    const EntityState e4 = clsnap::Entity(4, 0, 100.0f);
    clsnap::Snapshot first;
    first.entities = {{nullptr, &e4, MSG_SOURCE_NULL, 0}};
    ASSERT_TRUE(clsnap::ParseAt(conn.get(), 2, clsnap::Message(first)));

    std::vector<EntityState> many;
    for (int n = 0; n < 1000; ++n)
        many.push_back(clsnap::Entity(n, 0, (float)n));
    clsnap::Snapshot big;
    for (const EntityState &e : many)
        big.entities.push_back({nullptr, &e, MSG_SOURCE_NULL, 0});
    for (int message = 3; message <= 8; ++message)
        ASSERT_TRUE(clsnap::ParseAt(conn.get(), message, clsnap::Message(big))) << message << conn->reason;
    EXPECT_EQ(6001u, conn->nextEntity);

    clsnap::Snapshot delta;
    delta.oldPs = &first.ps;
    delta.deltaNum = 1;
    ASSERT_TRUE(clsnap::ParseAt(conn.get(), 9, clsnap::Message(delta))) << conn->reason;
    EXPECT_EQ(1000, CL_NetLastSnapshot(conn.get())->numEntities);
    delta.deltaNum = 8;   // message 2: 6,000 records ago
    EXPECT_FALSE(clsnap::ParseAt(conn.get(), 10, clsnap::Message(delta)));
    EXPECT_STREQ("CL_ParseSnapshot: delta from a snapshot the client does not hold", conn->reason);
}

// On loopback the lists may name the in-process server's rings: the
// records are copied (wrapping at the ring's end) and checked; a remote
// server can not send such a reference, and a bad one is refused.
TEST_F(ClSnapshotTest, RingReferencesAreReadOnLoopbackOnly)
{
    std::vector<EntityState> entityRing(CL_NET_ENTITY_RING);
    std::vector<ClientState> clientRing(CL_NET_CLIENT_RING);
    std::vector<ActorState> actorRing(CL_NET_ACTOR_RING);
    std::vector<NetAnimCommand> animRing(CL_NET_ANIM_CMD_RING);
    const uint32_t first = CL_NET_ENTITY_RING - 1;   // wraps after one record
    entityRing[first] = clsnap::Entity(3, 0, 1.0f);
    entityRing[0] = clsnap::Entity(8, 4, 2.0f);
    clientRing[10] = clsnap::Client(1, 2, 5);
    actorRing[0] = clsnap::Actor(0, 30);
    animRing[7] = clsnap::AnimCmd(2, 3, 700);

    struct Ref
    {
        const void *ring;
        int count;
        uint32_t first;
        int size;
    };
    auto message = [](const Ref (&refs)[4])
    {
        cltest::Body b;
        MSG_WriteByte(&b.msg, SVC_SNAPSHOT);
        MSG_WriteLong(&b.msg, 2000);
        MSG_WriteByte(&b.msg, 0);
        MSG_WriteByte(&b.msg, SNAPFLAG_RING_REFERENCES);
        PlayerState ps = {};
        ps.commandTime = 1990;
        MSG_WriteDeltaPlayerstate(nullptr, &b.msg, 2000, nullptr, &ps);
        for (const Ref &r : refs)
        {
            MSG_WriteLong(&b.msg, (int)(uintptr_t)r.ring);
            MSG_WriteLong(&b.msg, r.count);
            MSG_WriteLong(&b.msg, (int)r.first);
            MSG_WriteLong(&b.msg, r.size);
        }
        MSG_WriteByte(&b.msg, SVC_EOF);
        return cltest::ServerMessage(0, b.Bytes());
    };
    const Ref good[4] = {{animRing.data(), 1, 7, CL_NET_ANIM_CMD_RING},
                         {clientRing.data(), 1, 10, CL_NET_CLIENT_RING},
                         {actorRing.data(), 1, 0, CL_NET_ACTOR_RING},
                         {entityRing.data(), 2, first, CL_NET_ENTITY_RING}};

    auto conn = clsnap::PrimedConnection();
    ASSERT_TRUE(conn);
    ASSERT_TRUE(clsnap::ParseAt(conn.get(), 2, message(good))) << conn->reason;
    const ClNetSnapshot *snap = CL_NetLastSnapshot(conn.get());
    ASSERT_NE(nullptr, snap);
    EXPECT_EQ(SNAPFLAG_RING_REFERENCES, snap->flags);
    EXPECT_EQ(1990, snap->ps.commandTime);
    ExpectSameRecord(animRing[7], CL_NetSnapshotAnimCmd(conn.get(), snap, 0), "anim command", 0);
    ExpectSameRecord(clientRing[10], CL_NetSnapshotClient(conn.get(), snap, 0), "client", 0);
    ExpectSameRecord(actorRing[0], CL_NetSnapshotActor(conn.get(), snap, 0), "actor", 0);
    ExpectEntities(conn.get(), snap, {entityRing[first], entityRing[0]});
    // The copies are the client's: a later delta needs nothing of the server's rings.
    entityRing[0].eType = 9;
    EXPECT_EQ(4, CL_NetSnapshotEntity(conn.get(), snap, 1)->eType);

    NetAdr remote = {};
    remote.type = NA_IP;
    remote.ip[0] = 10;
    remote.port = 0x1234;
    auto remoteConn = clsnap::PrimedConnection(remote);
    ASSERT_TRUE(remoteConn);
    EXPECT_FALSE(clsnap::ParseAt(remoteConn.get(), 2, message(good)));
    EXPECT_STREQ("CL_ParseSnapshot: ring references from a remote server", remoteConn->reason);

    Ref wrongSize[4] = {good[0], good[1], good[2], good[3]};
    wrongSize[3].size = 1024;
    Ref tooMany[4] = {good[0], good[1], good[2], good[3]};
    tooMany[1].count = CL_NET_SNAPSHOT_CLIENTS + 1;
    Ref outOfOrder[4] = {good[0], good[1], good[2], good[3]};
    outOfOrder[3].first = 0;   // 8, then the zeroed record 0
    Ref null[4] = {good[0], good[1], good[2], good[3]};
    null[2].ring = nullptr;
    for (const Ref(*refs)[4] : {&wrongSize, &tooMany, &outOfOrder, &null})
    {
        auto c = clsnap::PrimedConnection();
        ASSERT_TRUE(c);
        EXPECT_FALSE(clsnap::ParseAt(c.get(), 2, message(*refs)));
        EXPECT_STREQ("CL_ParseSnapshot: bad ring reference", c->reason);
        EXPECT_EQ(nullptr, CL_NetLastSnapshot(c.get()));
    }
}

// "error", "disconnect" and "loadingnewmap" count only from the
// connection's server; "loadingnewmap" from it waits for the new game state
// with no snapshot left to delta against.
TEST_F(ClSnapshotTest, TheServersTextsCountOnlyFromItsAddress)
{
    NetAdr server = {};
    server.type = NA_IP;
    server.ip[0] = 127;
    server.ip[3] = 1;
    server.port = 0x6071;
    NetAdr otherPort = server;
    otherPort.port = 0x6072;
    NetAdr otherHost = server;
    otherHost.ip[3] = 2;

    auto conn = clsnap::PrimedConnection(server);
    ASSERT_TRUE(conn);
    clsnap::Snapshot s;
    ASSERT_TRUE(clsnap::ParseAt(conn.get(), 2, clsnap::Message(s)));
    conn->state = CA_ACTIVE;
    for (const NetAdr &from : {otherPort, otherHost, cltest::Loopback()})
        for (const char *text : {"error EXE_SERVERISFULL", "disconnect EXE_KICKED", "loadingnewmap\nmp_x\ndm"})
        {
            EXPECT_FALSE(cltest::FromServer(conn.get(), text, from)) << text;
            EXPECT_EQ(CA_ACTIVE, conn->state) << text;
            EXPECT_NE(nullptr, CL_NetLastSnapshot(conn.get())) << text;
        }

    EXPECT_TRUE(cltest::FromServer(conn.get(), "loadingnewmap\nproving_ground\ndm", server));
    EXPECT_EQ(CA_LOADING, conn->state);
    EXPECT_EQ(nullptr, CL_NetLastSnapshot(conn.get()));
    EXPECT_EQ(0, conn->snapshotCount);
    // A snapshot of the old map that the text overtook is passed over, with
    // what follows it in its message, until the new game state.
    clsnap::Snapshot stale;
    stale.deltaNum = 1;
    EXPECT_TRUE(clsnap::ParseAt(conn.get(), 3, clsnap::Message(stale)));
    EXPECT_EQ(CA_LOADING, conn->state);
    EXPECT_EQ(0, conn->snapshotCount);
    EXPECT_TRUE(cltest::FromServer(conn.get(), "disconnect EXE_KICKED", server));
    EXPECT_EQ(CA_DISCONNECTED, conn->state);
    EXPECT_STREQ("EXE_KICKED", conn->reason);
}
// ---------------------------------------------------------------------------
// The server's writers

class ClSnapshotServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        MSG_InitHuffmanOnce();
        clsnapserver::Start(clsnap::Baseline7(), clsnap::CacheEntry1());
        conn = cltest::LoadingConnection();
        conn->serverMessageSequence = 0;
        ASSERT_TRUE(cltest::Parse(conn.get(), clsnap::GameStateWithCache())) << conn->reason;
        testconsole::g_console.clear();
    }
    void TearDown() override
    {
        Sys_SetConsoleCapture(nullptr);
        Dvar_SetIntByName("cl_shownet", 0);
        clsnapserver::Stop();
    }

    // The server writes the frame's message; the client reads what its
    // channel brings.
    int Send(const clsnapserver::Frame &f, bool peek = false)
    {
        const int n = clsnapserver::Send(f, peek);
        NetAdr from;
        int length = 0;
        while (const uint8_t *data = NET_TakeLoopPacket(NS_CLIENT, &from, &length))
        {
            // A buffer a whole message fits: the channel puts the last
            // fragment's message together in it.
            static uint8_t buffer[CL_NET_MESSAGE_BUFFER];
            Msg m;
            MSG_Init(&m, buffer, (int)sizeof(buffer));
            memcpy(buffer, data, (size_t)length);
            m.curSize = length;
            MSG_BeginReading(&m);
            CL_NetPacketEvent(conn.get(), from, &m, 0);
        }
        return n;
    }
    // The same, with the delta sources the client reads printed.
    int SendShowingSources(const clsnapserver::Frame &f)
    {
        testconsole::g_console.clear();
        Dvar_SetIntByName("cl_shownet", 3);
        Sys_SetConsoleCapture(testconsole::CaptureConsole);
        const int n = Send(f);
        Sys_SetConsoleCapture(nullptr);
        Dvar_SetIntByName("cl_shownet", 0);
        return n;
    }
    bool Printed(const std::string &text) const { return testconsole::g_console.find(text) != std::string::npos; }
    const ClNetSnapshot *Last() const { return CL_NetLastSnapshot(conn.get()); }

    template <typename Record, typename Given>
    static std::string CompareList(const char *what, const std::vector<Record> &want, int count, Given got)
    {
        if ((int)want.size() != count)
            return std::string(what) + " count " + std::to_string(count) + " for " + std::to_string(want.size()) +
                   "; ";
        std::string problem;
        for (int k = 0; k < count; ++k)
            if (memcmp(&want[(size_t)k], got(k), sizeof(Record)) != 0)
                problem += std::string(what) + " " + std::to_string(k) + " differs; ";
        return problem;
    }
    // The client's last snapshot against the server's frame of the message,
    // record by record; empty when they are the same.
    std::string Compare(int messageNum) const
    {
        const ClNetSnapshot *snap = Last();
        if (!snap)
            return std::string("no snapshot: ") + conn->reason;
        if (snap->messageNum != messageNum)
            return "the last snapshot is message " + std::to_string(snap->messageNum);
        const clsnapserver::Frame f = clsnapserver::Records(messageNum);
        if (snap->serverTime != f.serverTime)
            return "server time";
        if (memcmp(&snap->ps, &f.ps, sizeof(PlayerState)) != 0)
            return "player state";
        const ClNetConnection *c = conn.get();
        return CompareList("anim command", f.animCmds, snap->numAnimCmds,
                           [&](int k) { return CL_NetSnapshotAnimCmd(c, snap, k); }) +
               CompareList("client", f.clients, snap->numClients,
                           [&](int k) { return CL_NetSnapshotClient(c, snap, k); }) +
               CompareList("actor", f.actors, snap->numActors, [&](int k) { return CL_NetSnapshotActor(c, snap, k); }) +
               CompareList("entity", f.entities, snap->numEntities,
                           [&](int k) { return CL_NetSnapshotEntity(c, snap, k); });
    }

    std::unique_ptr<ClNetConnection> conn;
};

clsnapserver::AnimRecord Anim(int slot, int entNum, int cmdTime)
{
    const NetAnimCommand cmd = clsnap::AnimCmd(slot, entNum, cmdTime);
    clsnapserver::AnimRecord r;
    static_assert(sizeof(r) == sizeof(cmd), "anim record");
    memcpy(&r, &cmd, sizeof(r));
    return r;
}

// Deltas against the acknowledged frame: a changed entity as a delta, one
// that left the view as a removal, reused slots (another useCount) from the
// baseline, the cache or zeros, never against the old record; a base 13
// messages old or overwritten in the ring gives a full snapshot.
TEST_F(ClSnapshotServerTest, DeltasRemovalsAndReusedSlotsReadBackAsTheServersFrames)
{
    clsnapserver::Frame f1;
    f1.ps.commandTime = 990;
    f1.ps.origin[0] = 16.0f;
    f1.animCmds = {Anim(3, 4, 950)};
    f1.clients = {clsnap::Client(0, 1, 10), clsnap::Client(2, 2, 20)};
    f1.actors = {clsnap::Actor(1, 100)};
    f1.entities = {clsnap::Entity(4, 0, 100.0f), clsnap::Entity(7, 1, 96.0f), clsnap::Entity(40, 16, -280.0f),
                   clsnap::Entity(100, 3, -40.0f, 1)};
    const int n1 = SendShowingSources(f1);
    EXPECT_EQ("", Compare(n1));
    ASSERT_NE(nullptr, Last());
    EXPECT_EQ(0, Last()->deltaNum);
    EXPECT_TRUE(Printed(":  baseline: 7\n")) << testconsole::g_console;
    EXPECT_TRUE(Printed(":  nullstate: 100\n")) << testconsole::g_console;
    EXPECT_EQ(CLC_MOVE, NextMoveOp(conn.get()));
    clsnapserver::Acknowledge(n1);

    clsnapserver::Frame f2;
    f2.serverTime = 1050;
    f2.ps = f1.ps;
    f2.ps.commandTime = 1040;
    f2.animCmds = {Anim(5, 40, 1000)};
    f2.clients = {clsnap::Client(0, 1, 11), clsnap::Client(2, 2, 20)};
    f2.entities = {clsnap::Entity(4, 0, 130.0f), clsnap::Entity(7, 1, 80.0f, 1), clsnap::Entity(40, 16, -250.0f, 1),
                   clsnap::Entity(200, 0, 1000.0f)};
    const int n2 = SendShowingSources(f2);
    EXPECT_EQ("", Compare(n2));
    ASSERT_NE(nullptr, Last());
    EXPECT_EQ(1, Last()->deltaNum);
    EXPECT_TRUE(Printed(":  delta: 4\n")) << testconsole::g_console;
    EXPECT_TRUE(Printed(":  baseline: 7\n")) << testconsole::g_console;
    EXPECT_FALSE(Printed(":  delta: 7\n")) << testconsole::g_console;
    EXPECT_FALSE(Printed(":  delta: 40\n")) << testconsole::g_console;
    EXPECT_TRUE(Printed("#100 remove\n")) << testconsole::g_console;
    EXPECT_EQ(nullptr, CL_NetSnapshotFindEntity(conn.get(), Last(), 100));

    // Thirteen messages after the acknowledged one: a full snapshot.
    clsnapserver::Acknowledge(n2);
    clsnapserver::SetNextMessage(n2 + 13);
    f2.serverTime = 1100;
    const int n3 = Send(f2);
    EXPECT_EQ("", Compare(n3));
    EXPECT_EQ(0, Last()->deltaNum);

    // Acknowledged, then more entity records than the ring holds: full again.
    clsnapserver::Acknowledge(n3);
    const int delta = Send(f2);
    EXPECT_EQ(1, Last()->deltaNum);
    EXPECT_EQ("", Compare(delta));
    clsnapserver::SkipEntityRecords(CL_NET_ENTITY_RING);
    const int n4 = Send(f2);
    EXPECT_EQ("", Compare(n4));
    EXPECT_EQ(0, Last()->deltaNum);
}

// Past 3,000 bits a far missile behind the player that moved less than 120
// units keeps its old state, on the client too, and the next delta is taken
// against that; a near one and a far one that moved further go as they are.
TEST_F(ClSnapshotServerTest, SledgehammerKeepsFarSlowMoversOnBothSides)
{
    clsnapserver::Frame f;
    f.ps.viewangles[1] = 90.0f;   // facing +y: the missiles along +x are not in front
    for (int n = 0; n < 150; ++n)
    {
        EntityState e = clsnap::Entity(n, 0, (float)(n * 37));
        e.lerp.pos.trBase[2] = (float)(n * 7);
        e.time2 = n;
        f.entities.push_back(e);
    }
    f.entities.push_back(clsnap::Entity(900, 4, 2000.0f));   // far, moves 50
    f.entities.push_back(clsnap::Entity(901, 4, 300.0f));    // near, moves 50
    f.entities.push_back(clsnap::Entity(902, 4, 3000.0f));   // far, moves 200
    const int n1 = Send(f);
    EXPECT_EQ("", Compare(n1));
    clsnapserver::Acknowledge(n1);

    clsnapserver::Frame g = f;
    g.serverTime = 1050;
    for (int n = 0; n < 150; ++n)
        g.entities[(size_t)n].lerp.pos.trBase[0] += 5000.0f;
    g.entities[150].lerp.pos.trBase[0] = 2050.0f;
    g.entities[151].lerp.pos.trBase[0] = 350.0f;
    g.entities[152].lerp.pos.trBase[0] = 3200.0f;
    const int n2 = Send(g);
    EXPECT_EQ("", Compare(n2));
    ASSERT_NE(nullptr, Last());
    const ClNetConnection *c = conn.get();
    EXPECT_EQ(2000.0f, CL_NetSnapshotFindEntity(c, Last(), 900)->lerp.pos.trBase[0]);
    EXPECT_EQ(350.0f, CL_NetSnapshotFindEntity(c, Last(), 901)->lerp.pos.trBase[0]);
    EXPECT_EQ(3200.0f, CL_NetSnapshotFindEntity(c, Last(), 902)->lerp.pos.trBase[0]);
    clsnapserver::Acknowledge(n2);

    // A short message: no sledgehammer; the kept state is the base.
    clsnapserver::Frame h;
    h.serverTime = 1100;
    h.ps = f.ps;
    h.entities = {clsnap::Entity(900, 4, 2060.0f)};
    const int n3 = Send(h);
    EXPECT_EQ("", Compare(n3));
    ASSERT_NE(nullptr, Last());
    EXPECT_EQ(2060.0f, CL_NetSnapshotFindEntity(c, Last(), 900)->lerp.pos.trBase[0]);
}

// With "sv_SnapshotPeek" the loopback client reads the records from the
// server's rings; the player state still comes as a delta.
TEST_F(ClSnapshotServerTest, PeekModeReadsTheServersRingsOnLoopback)
{
    clsnapserver::Frame f;
    f.ps.commandTime = 500;
    f.animCmds = {Anim(2, 4, 950)};
    f.clients = {clsnap::Client(0, 1, 3)};
    f.actors = {clsnap::Actor(4, 60)};
    f.entities = {clsnap::Entity(4, 0, 8.0f), clsnap::Entity(60, 16, 9.0f)};
    const int n1 = Send(f, true);
    EXPECT_EQ("", Compare(n1));
    ASSERT_NE(nullptr, Last());
    EXPECT_EQ(SNAPFLAG_RING_REFERENCES, Last()->flags & SNAPFLAG_RING_REFERENCES);
    clsnapserver::Acknowledge(n1);

    f.serverTime = 1050;
    f.ps.commandTime = 1040;
    f.entities.push_back(clsnap::Entity(70, 3, 10.0f));
    const int n2 = Send(f, true);
    EXPECT_EQ("", Compare(n2));
    EXPECT_EQ(1, Last()->deltaNum);
    EXPECT_EQ(3, Last()->numEntities);
}

// Snapshots of a scene whose entities come and go: each round one entity
// appears, another leaves, a slot is taken again by a new entity (another
// use count) and an actor and an animation command pass through; every frame
// is acknowledged, so the next goes as a delta. The client's rings take
// what passes; nothing of the client grows with the rounds.
TEST_F(ClSnapshotServerTest, EntitiesThatComeAndGoLeaveNothingBehind)
{
    int round = 0;
    int serverTime = 1000;
    const std::string growth = testcycle::GrowthOver(
        [&]() -> std::string
        {
            const int use = ++round % 8;
            clsnapserver::Frame f;
            f.ps.commandTime = serverTime - 10;
            f.clients = {clsnap::Client(0, 1, round)};
            for (int step = 0; step < 3; ++step)
            {
                f.serverTime = serverTime += 50;
                f.entities = {clsnap::Entity(4, 0, (float)round)};
                f.actors.clear();
                f.animCmds.clear();
                if (step == 0)
                    f.entities.push_back(clsnap::Entity(40 + round % 16, 1, 96.0f, use));
                if (step == 1)
                {
                    f.entities.push_back(clsnap::Entity(40 + round % 16, 1, 80.0f, (use + 1) % 8));
                    f.actors = {clsnap::Actor(1, 100 + round)};
                    f.animCmds = {Anim(3, 4, serverTime - 50)};   // anim times go in steps of 50
                }
                const int n = Send(f);
                const std::string problem = Compare(n);
                if (!problem.empty())
                    return "frame " + std::to_string(step) + ": " + problem;
                clsnapserver::Acknowledge(n);
            }
            return "";
        },
        3, 40);
    EXPECT_EQ("", growth);
}
}   // namespace
