// Snapshots into the client: hand-built messages decoded against the
// client's own frames (every delta source, removals, the lists merged with
// their base), the refusals of what a sound server never sends, ring
// references on loopback only, the server's texts from other addresses, and
// the delta the client's packets ask for.
#include <gtest/gtest.h>

#include <string.h>

#include "tests/client/cl_snapshot_env.h"

namespace
{
class ClSnapshotTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!Dvar_IsInitialized())
            Dvar_Init();
        nettest::Reset();
        MSG_InitHuffmanOnce();
    }
    void TearDown() override { NET_ClearLoopback(); }
};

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

// A full snapshot with a record of every list and entities from every
// source but the old frame; then a delta that changes, removes, adds and
// reuses; then a delta two messages back, against the first.
TEST_F(ClSnapshotTest, SnapshotsDecodeAgainstTheClientsOwnFramesFromEverySource)
{
    auto conn = clsnap::PrimedConnection();
    ASSERT_TRUE(conn);
    EXPECT_EQ(nullptr, CL_NetLastSnapshot(conn.get()));
    EXPECT_EQ(CLC_MOVE_NO_DELTA, NextMoveOp(conn.get()));

    const ClNetAnimCommand anim3 = clsnap::AnimCmd(3, 4, 900);
    const ClientState client0 = clsnap::Client(0, 1, 10), client2 = clsnap::Client(2, 2, 20);
    const ActorState actor1 = clsnap::Actor(1, 100);
    const EntityState e4 = clsnap::Entity(4, 0, 100.0f);
    const EntityState base7 = clsnap::Baseline7(), cache = clsnap::CacheEntry1();
    EntityState e7 = base7;
    e7.lerp.pos.trBase[0] = 96.0f;
    EntityState e40 = cache;
    e40.lerp.pos.trBase[1] = 500.0f;
    const EntityState e100 = clsnap::Entity(100, 6, -40.0f, 1);

    clsnap::Snapshot full;
    full.serverTime = 1000;
    full.ps.commandTime = 990;
    full.ps.clientNum = 2;
    full.ps.origin[0] = 128.0f;
    full.animCmds = {{nullptr, &anim3}};
    full.clients = {{nullptr, &client0}, {nullptr, &client2}};
    full.actors = {{nullptr, &actor1}};
    full.entities = {{nullptr, &e4, MSG_SOURCE_NULL, 0},
                     {&base7, &e7, MSG_SOURCE_BASELINE, 0},
                     {&cache, &e40, MSG_SOURCE_CACHE, 1},
                     {nullptr, &e100, MSG_SOURCE_NULL, 0}};
    ASSERT_TRUE(clsnap::ParseAt(conn.get(), 2, clsnap::Message(full))) << conn->reason;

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
    ExpectSameRecord(anim3, CL_NetSnapshotAnimCmd(conn.get(), snap, 0), "anim command", 0);
    ASSERT_EQ(2, snap->numClients);
    ExpectSameRecord(client0, CL_NetSnapshotClient(conn.get(), snap, 0), "client", 0);
    ExpectSameRecord(client2, CL_NetSnapshotClient(conn.get(), snap, 1), "client", 1);
    ASSERT_EQ(1, snap->numActors);
    ExpectSameRecord(actor1, CL_NetSnapshotActor(conn.get(), snap, 0), "actor", 0);
    ExpectEntities(conn.get(), snap, {e4, e7, e40, e100});
    EXPECT_EQ(nullptr, CL_NetSnapshotFindEntity(conn.get(), snap, 5));
    EXPECT_EQ(nullptr, CL_NetSnapshotEntity(conn.get(), snap, 4));
    // The message brought a snapshot the client holds: the next may be a delta.
    EXPECT_EQ(CLC_MOVE, NextMoveOp(conn.get()));

    // Delta: anim command 3 goes and 5 comes; client 0 changes and 2 is left
    // out (unchanged); actor 1 goes; entity 4 is left out, 7 goes, 40
    // changes, 100 is a reused slot sent whole, 200 is new from entity 40 of
    // this snapshot.
    const ClNetAnimCommand anim5 = clsnap::AnimCmd(5, 40, 1000);
    ClientState client0b = client0;
    client0b.score = 11;
    EntityState e40b = e40;
    e40b.lerp.pos.trBase[2] = 8.0f;
    const EntityState e100b = clsnap::Entity(100, 3, 20.0f, 2);
    EntityState e200 = e40b;
    e200.number = 200;
    e200.lerp.pos.trBase[0] = 1000.0f;
    clsnap::Snapshot delta;
    delta.serverTime = 1050;
    delta.deltaNum = 1;
    delta.oldPs = &full.ps;
    delta.ps = full.ps;
    delta.ps.commandTime = 1040;
    delta.animCmds = {{&anim3, nullptr}, {nullptr, &anim5}};
    delta.clients = {{&client0, &client0b}};
    delta.actors = {{&actor1, nullptr}};
    delta.entities = {{&e7, nullptr, 0, 0},
                      {&e40, &e40b, MSG_SOURCE_DELTA, 0},
                      {nullptr, &e100b, MSG_SOURCE_NULL, 0},
                      {&e40b, &e200, MSG_SOURCE_OTHER, 0}};
    ASSERT_TRUE(clsnap::ParseAt(conn.get(), 3, clsnap::Message(delta))) << conn->reason;
    snap = CL_NetLastSnapshot(conn.get());
    ASSERT_NE(nullptr, snap);
    EXPECT_EQ(3, snap->messageNum);
    EXPECT_EQ(1, snap->deltaNum);
    EXPECT_EQ(1040, snap->ps.commandTime);
    EXPECT_EQ(128.0f, snap->ps.origin[0]);
    ASSERT_EQ(1, snap->numAnimCmds);
    ExpectSameRecord(anim5, CL_NetSnapshotAnimCmd(conn.get(), snap, 0), "anim command", 0);
    ASSERT_EQ(2, snap->numClients);
    ExpectSameRecord(client0b, CL_NetSnapshotClient(conn.get(), snap, 0), "client", 0);
    ExpectSameRecord(client2, CL_NetSnapshotClient(conn.get(), snap, 1), "client", 1);
    EXPECT_EQ(0, snap->numActors);
    ExpectEntities(conn.get(), snap, {e4, e40b, e100b, e200});

    // Two back: against the full snapshot, whose records the rings still
    // hold; source 2 from the old frame names an equal or higher number.
    EntityState e50 = e100;
    e50.number = 50;
    clsnap::Snapshot older;
    older.serverTime = 1100;
    older.deltaNum = 2;
    older.oldPs = &full.ps;
    older.ps = full.ps;
    older.entities = {{&e4, nullptr, 0, 0}, {&e100, &e50, MSG_SOURCE_OTHER, 0}};
    ASSERT_TRUE(clsnap::ParseAt(conn.get(), 4, clsnap::Message(older))) << conn->reason;
    ExpectEntities(conn.get(), CL_NetLastSnapshot(conn.get()), {e7, e40, e50, e100});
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

    // Before the game state no snapshot is read.
    auto loading = cltest::LoadingConnection();
    EXPECT_FALSE(clsnap::ParseAt(loading.get(), 2, clsnap::Message(first)));
    EXPECT_STREQ("CL_ParseSnapshot: snapshot before the game state", loading->reason);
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
    std::vector<ClNetAnimCommand> animRing(CL_NET_ANIM_CMD_RING);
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
    EXPECT_TRUE(cltest::FromServer(conn.get(), "disconnect EXE_KICKED", server));
    EXPECT_EQ(CA_DISCONNECTED, conn->state);
    EXPECT_STREQ("EXE_KICKED", conn->reason);
}
}   // namespace
