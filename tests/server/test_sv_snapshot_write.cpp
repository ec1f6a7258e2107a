// The snapshot a client's message carries: frames written into slot 0's
// rings by hand, the snapshot written against the acknowledged frame, then
// decoded as a client would and compared field by field with the server's
// frame: removals, reused slots, the cheapest base, old bases, the
// sledgehammer's kept movers, idle movers, peek mode and the flags.
#include <gtest/gtest.h>

#include <string.h>

#include <map>
#include <vector>

#include "server/sv_snapshot_local.h"
#include "tests/server/sv_snapshot_reader.h"
#include "tests/server/sv_test_env.h"

namespace
{
using testconsole::g_console;

const uint8_t kAddress[4] = {10, 71, 0, 2};
// One record per entity number, holding the baseline and the cache index that the writer may
// choose as delta bases. Write passes the present baselines on to the decoder.
SvEntity g_svEntities[1024];

// Fields not named here are zero, so two entities built alike are equal byte for byte and can be
// compared with memcmp.
EntityState Ent(int number, int type, float x, float y = 0.0f, float z = 0.0f)
{
    EntityState es = {};
    es.number = number;
    es.eType = type;
    es.lerp.useCount = 1;
    es.lerp.pos.trBase[0] = x;
    es.lerp.pos.trBase[1] = y;
    es.lerp.pos.trBase[2] = z;
    es.index = 3;
    es.groundEntityNum = 1023;
    return es;
}

AnimCommand Anim(int slot, int entNum, int animIndex)
{
    AnimCommand cmd = {};
    cmd.slotIndex = slot;
    // The time must not be 0, which marks a free command slot.
    cmd.cmdType = 3;
    cmd.cmdTime = 4000;
    cmd.entNum = entNum;
    cmd.animIndex = animIndex;
    cmd.weight = 0.5f;
    cmd.rate = 1.0f;
    return cmd;
}

// Fixture that plays server and client at once. AddFrame stores a frame as the snapshot builder
// would, Write encodes it and decodes the bytes again, and ServerFrame reads back what the server
// believes the client now holds.
class SnapshotWriteTest : public svtest::SlotsTest
{
protected:
    ServerClient *cl = nullptr;
    std::vector<EntityState> cache;
    // An entity's vehicleType is an index into this table and not the kind itself: vehicleType 0
    // is the tank, 1 the other kind.
    int vehicleDefTypes[2] = {1, 5};   // a tank, then a kind that is not sent far

    void SetUp() override
    {
        svtest::StartServerDvarsOnce();
        svtest::SlotsTest::SetUp();
        cl = &svs.clients[0];
        SV_OccupySlot(cl, false, kAddress, "\\name\\writer");
        cl->state = SV_CS_ACTIVE;
        memset(g_svEntities, 0, sizeof(g_svEntities));
        cache.assign(4, EntityState{});
        // Sets up the snapshot context with the rings, the time 5000 and the entity records. It
        // comes before the lines below, which replace fields of that context.
        svsnap::UseSlotRings(5000, g_svEntities);
        SnapshotContext &ctx = sv_snapshotContext;
        // The context keeps a raw pointer into the vector, so tests may change entries but must
        // not resize it.
        ctx.entityCache = cache.data();
        ctx.entityCacheCount = (int)cache.size();
        ctx.vehicleDefTypes = vehicleDefTypes;
        ctx.vehicleDefCount = 2;
        // Padding would add bytes behind the entity list, where Write expects the message to end.
        Dvar_SetIntByName("sv_padPackets", 0);
    }
    void TearDown() override
    {
        // The context points to members of this fixture, so it is emptied before they are
        // destroyed.
        sv_snapshotContext = SnapshotContext{};
        Dvar_SetIntByName("sv_showPingSpam", 0);
        svtest::SlotsTest::TearDown();
    }

    // Returns a reference, so callers can append with ++ or move the count by hand. The count
    // isn't wrapped; whoever addresses a record takes the modulo.
    int &Counter(int ring) { return sv_snapshotContext.slots[0].next[ring]; }

    // The frame of message seq, its records appended to the rings.
    ClientSnapshotFrame *AddFrame(int seq, const std::vector<EntityState> &ents,
                                  const std::vector<AnimCommand> &anims = {}, float moveX = 0.0f)
    {
        // Frames are kept for 16 messages: sequence 100 uses index 4, and sequence 116 would
        // overwrite it.
        ClientSnapshotFrame *frame = &cl->frames[seq & 15];
        memset(frame, 0, sizeof(*frame));
        // The command time and the team below depend on the sequence, so neighbouring frames
        // differ in player and client state and a wrong base would show in the decoded result.
        frame->ps.commandTime = 1000 + seq;
        frame->ps.origin[0] = moveX;
        SvSnapshotRings &rings = svs.snapshotRings[0];
        frame->firstEntity = Counter(SV_RING_ENTITIES);
        // Entities are stored as given. Callers list them by increasing number, the order in which
        // the writer compares an old frame with a new one.
        for (const EntityState &es : ents)
            rings.entities[Counter(SV_RING_ENTITIES)++ % SV_SNAPSHOT_ENTITIES] = es;
        frame->numEntities = (int)ents.size();
        frame->firstAnimCmd = Counter(SV_RING_ANIM_COMMANDS);
        for (const AnimCommand &cmd : anims)
            rings.animCmds[Counter(SV_RING_ANIM_COMMANDS)++ % SV_SNAPSHOT_ANIM_COMMANDS] = cmd;
        frame->numAnimCmds = (int)anims.size();
        ClientState self = {};
        self.clientIndex = 0;
        self.team = 1 + seq % 2;
        rings.clients[Counter(SV_RING_CLIENTS)++ % SV_SNAPSHOT_CLIENTS] = self;
        // The record has just been appended, so the count has already moved past it and the start
        // is one less.
        frame->firstClient = Counter(SV_RING_CLIENTS) - 1;
        frame->numClients = 1;
        return frame;
    }

    // The server's frame as the client should now hold it.
    svsnap::Frame ServerFrame(int seq)
    {
        // Reads the rings at the time of the call. The writer may put an entity's old state back
        // into the frame, so a test that compares with the client calls this after Write.
        const ClientSnapshotFrame &frame = cl->frames[seq & 15];
        const SvSnapshotRings &rings = svs.snapshotRings[0];
        svsnap::Frame out;
        out.ps = frame.ps;
        for (int k = 0; k < frame.numEntities; ++k)
        {
            const EntityState &es = rings.entities[(frame.firstEntity + k) % SV_SNAPSHOT_ENTITIES];
            out.entities[es.number] = es;
        }
        for (int k = 0; k < frame.numAnimCmds; ++k)
        {
            const AnimCommand &cmd = rings.animCmds[(frame.firstAnimCmd + k) % SV_SNAPSHOT_ANIM_COMMANDS];
            out.animCmds[cmd.slotIndex] = cmd;
        }
        for (int k = 0; k < frame.numClients; ++k)
        {
            const ClientState &cs = rings.clients[(frame.firstClient + k) % SV_SNAPSHOT_CLIENTS];
            out.clients[cs.clientIndex] = cs;
        }
        return out;
    }

    // Writes the snapshot of message seq behind `padding` bytes and decodes it.
    svsnap::Snapshot Write(int seq, const svsnap::Frame *base, int padding = 0)
    {
        // The base argument is the decoder's side of the delta and has to be the decoded frame of
        // cl->deltaMessage. The writer doesn't see it and picks its own base from the client's
        // record.
        static uint8_t data[SV_SNAPSHOT_MESSAGE_SIZE];
        cl->netchan.outgoingSequence = seq;
        Msg msg;
        MSG_Init(&msg, data, (int)sizeof(data));
        for (int i = 0; i < padding; ++i)
            MSG_WriteByte(&msg, 0x5A);
        SV_WriteClientSnapshot(&msg, cl);
        EXPECT_FALSE(msg.overflowed);
        // The size includes the padding bytes, which lengthen the message so that rules depending
        // on its size come into force.
        written = msg.curSize;
        Msg in;
        memset(&in, 0, sizeof(in));
        MSG_InitReadOnly(&in, data, msg.curSize);
        MSG_BeginReading(&in);
        for (int i = 0; i < padding; ++i)
            MSG_ReadByte(&in);
        // The client would have received the baselines earlier. Here they are taken from the same
        // records the writer uses, leaving out those not marked present.
        std::map<int, EntityState> baselines;
        for (int i = 0; i < 1024; ++i)
            if (g_svEntities[i].baselinePresent)
                baselines[i] = g_svEntities[i].baseline;
        svsnap::Snapshot snap = svsnap::ReadSnapshot(&in, base, baselines, cache);
        EXPECT_FALSE(in.overflowed);
        EXPECT_EQ(in.curSize, in.readCount) << "nothing follows the entity list";
        return snap;
    }

    int written = 0;
};

// Equal sizes together with every expected number being found rule out extra entities on the
// client's side. The records themselves must match in every byte.
void ExpectSameEntities(const std::map<int, EntityState> &expected, const std::map<int, EntityState> &actual)
{
    ASSERT_EQ(expected.size(), actual.size());
    for (const auto &it : expected)
    {
        SCOPED_TRACE(it.first);
        ASSERT_TRUE(actual.count(it.first));
        EXPECT_EQ(0, memcmp(&it.second, &actual.at(it.first), sizeof(EntityState)));
    }
}

// Frame 5 goes out in full and frame 7 as a delta against it. Between them entity 1 changes, 5
// leaves, 9 stays as it is and 12 arrives, so each way of treating an entity occurs once.
TEST_F(SnapshotWriteTest, DeltasFollowTheAcknowledgedFrameAndAnEntityLeavingViewIsRemoved)
{
    EntityState player = Ent(1, ET_PLAYER, 100.0f);
    AddFrame(5, {player, Ent(5, ET_GENERAL, 200.0f), Ent(9, ET_ITEM, 300.0f, 50.0f)}, {Anim(3, 1, 7)});
    const svsnap::Snapshot first = Write(5, nullptr);
    // A delta number of 0 tells the client that the snapshot needs no earlier frame.
    EXPECT_EQ(0, first.deltaNum);
    EXPECT_EQ(5000, first.serverTime);
    EXPECT_TRUE(first.ended);
    ExpectSameEntities(ServerFrame(5).entities, first.frame.entities);
    EXPECT_EQ(0, memcmp(&cl->frames[5].ps, &first.frame.ps, sizeof(PlayerState)));

    // Acknowledges frame 5. Message 7 is then written against it, and the number sent is the
    // distance 7 - 5 = 2.
    cl->deltaMessage = 5;
    player.lerp.pos.trBase[1] = 40.0f;
    player.eventSequence = 2;
    AddFrame(7, {player, Ent(9, ET_ITEM, 300.0f, 50.0f), Ent(12, ET_ITEM, 10.0f)}, {Anim(3, 1, 8), Anim(8, 9, 2)});
    const svsnap::Snapshot next = Write(7, &first.frame);
    EXPECT_EQ(2, next.deltaNum) << "two messages back";
    EXPECT_TRUE(next.ended);
    const svsnap::Frame server = ServerFrame(7);
    ExpectSameEntities(server.entities, next.frame.entities);
    EXPECT_EQ(0, memcmp(&cl->frames[7].ps, &next.frame.ps, sizeof(PlayerState)));
    ASSERT_EQ(2u, next.frame.animCmds.size());
    EXPECT_EQ(0, memcmp(&server.animCmds.at(8), &next.frame.animCmds.at(8), sizeof(AnimCommand)));
    // Command slot 3 was in the old frame with animation 7, so this value shows that the change
    // arrived and not the old record.
    EXPECT_EQ(8, next.frame.animCmds.at(3).animIndex);
    // AddFrame gives the team as 1 + 7 % 2 = 2.
    EXPECT_EQ(2, next.frame.clients.at(0).team);

    // Changes and removals share one list in order of entity number, hence 1, 5, 12.
    ASSERT_EQ(3u, next.sent.size()) << "the unchanged entity 9 costs nothing";
    EXPECT_EQ(1, next.sent[0].number);
    EXPECT_EQ(MSG_SOURCE_DELTA, next.sent[0].source);
    EXPECT_EQ(5, next.sent[1].number);
    EXPECT_EQ(MSG_DELTA_REMOVED, next.sent[1].source);
    EXPECT_EQ(12, next.sent[2].number);
}

// When a slot passes to another entity, the old record is no valid base. The writer then tries the
// baseline first, the cache entry next and zeros last; the first row offers both baseline and
// cache and gets the baseline.
TEST_F(SnapshotWriteTest, AReusedSlotGoesFromItsBaselineItsCacheEntryOrZeros)
{
    struct Case
    {
        bool baseline;
        int cacheIndex;
        int source;
    } cases[] = {
        {true, 2, MSG_SOURCE_BASELINE},
        {false, 2, MSG_SOURCE_CACHE},
        {false, 0, MSG_SOURCE_NULL},
    };
    int seq = 20;
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.source);
        memset(g_svEntities, 0, sizeof(g_svEntities));
        EntityState reused = Ent(40, ET_LOOP_FX, 500.0f);
        // The former entity has a use count of 1 and another type, which is how the writer can
        // tell that number 40 now means something else.
        reused.lerp.useCount = 2;
        reused.index = 9;
        g_svEntities[40].baselinePresent = c.baseline;
        g_svEntities[40].baseline = Ent(40, ET_LOOP_FX, 480.0f);
        g_svEntities[40].entityCacheIndex = c.cacheIndex;
        // The cache index counts from 1, with 0 for no entry, so an index of 2 means cache[1].
        cache[1] = Ent(0, ET_LOOP_FX, 490.0f);
        AddFrame(seq, {Ent(40, ET_GENERAL, 500.0f)});   // the slot's former entity
        // The first snapshot is full, because the delta message is -1 here, and it gives the
        // decoder the old occupant of the slot.
        const svsnap::Snapshot first = Write(seq, nullptr);
        cl->deltaMessage = seq;
        AddFrame(seq + 1, {reused});
        const svsnap::Snapshot next = Write(seq + 1, &first.frame);
        EXPECT_EQ(1, next.deltaNum);
        ExpectSameEntities(ServerFrame(seq + 1).entities, next.frame.entities);
        ASSERT_EQ(1u, next.sent.size());
        EXPECT_EQ(c.source, next.sent[0].source) << "never against the old record";
        if (c.source == MSG_SOURCE_CACHE)
        {
            EXPECT_EQ(2, next.sent[0].base);
        }
        cl->deltaMessage = -1;
        seq += 2;
    }
}

// Covers bases taken from other entities. In a full snapshot just the lower numbers already
// written can serve; with an acknowledged frame its entities are available too.
TEST_F(SnapshotWriteTest, TheCheapestOtherBaseWinsWithTiesToTheLaterTry)
{
    // Three equal entities of one type with no baseline: the first goes
    // against zeros, the second against the first, and the third ties
    // between the two and takes the later try, the lower number.
    AddFrame(5, {Ent(3, ET_GENERAL, 64.0f, 32.0f), Ent(8, ET_GENERAL, 64.0f, 32.0f), Ent(20, ET_GENERAL, 64.0f, 32.0f),
                 Ent(30, ET_FX, 700.0f, 1.0f, 2.0f)});
    svsnap::Snapshot first = Write(5, nullptr);
    ExpectSameEntities(ServerFrame(5).entities, first.frame.entities);
    ASSERT_EQ(4u, first.sent.size());
    EXPECT_EQ(MSG_SOURCE_NULL, first.sent[0].source);
    EXPECT_EQ(MSG_SOURCE_OTHER, first.sent[1].source);
    EXPECT_EQ(3, first.sent[1].base);
    EXPECT_EQ(MSG_SOURCE_OTHER, first.sent[2].source);
    EXPECT_EQ(3, first.sent[2].base);

    // A new entity may take a higher one of the acknowledged frame.
    cl->deltaMessage = 5;
    // Entity 25 is new and equals entity 30 apart from the number. The client holds 30 from frame
    // 5, so it can serve as base although its number comes later in the list.
    AddFrame(
        6, {Ent(3, ET_GENERAL, 64.0f, 32.0f), Ent(25, ET_FX, 700.0f, 1.0f, 2.0f), Ent(30, ET_FX, 700.0f, 1.0f, 2.0f)});
    const svsnap::Snapshot next = Write(6, &first.frame);
    ExpectSameEntities(ServerFrame(6).entities, next.frame.entities);
    const svsnap::Sent *added = svsnap::FindSent(next, 25);
    ASSERT_NE(nullptr, added);
    EXPECT_EQ(MSG_SOURCE_OTHER, added->source);
    EXPECT_EQ(30, added->base);
}

// A base is refused when it is more than 12 messages old, when its entities may be overwritten in
// the ring, when the client is a zombie, or when it is not older than the message itself. The
// snapshot then goes out in full and must still decode correctly.
TEST_F(SnapshotWriteTest, AnOldOrOverwrittenBaseGivesAFullSnapshot)
{
    struct Case
    {
        int age;         // messages between the base and the new one
        int ringAhead;   // how far the entity counter is past the base's first record (0: just the new frame)
        int state;
        int deltaNum;
        const char *spam;
    } cases[] = {
        {12, 0, SV_CS_ACTIVE, 12, nullptr},
        {13, 0, SV_CS_ACTIVE, 0, "writer: Delta request from out of date packet.\n"},
        {3, SV_SNAPSHOT_ENTITIES, SV_CS_ACTIVE, 3, nullptr},
        {3, SV_SNAPSHOT_ENTITIES + 1, SV_CS_ACTIVE, 0,
         "Delta request from out of date entities - delta against entity"},
        {2, 0, SV_CS_ZOMBIE, 0, nullptr},
        {-1, 0, SV_CS_ACTIVE, 0, nullptr},   // an acknowledge of a message not sent
    };
    Dvar_SetIntByName("sv_showPingSpam", 1);
    int seq = 100;
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.age);
        SCOPED_TRACE(c.ringAhead);
        cl->state = c.state;
        AddFrame(seq, {Ent(2, ET_ITEM, 10.0f), Ent(6, ET_ITEM, 20.0f)});
        // From the second round on, deltaMessage still holds the previous round's sequence, 40
        // messages back. That is too old for a base, so this snapshot is full without a reset.
        const svsnap::Snapshot first = Write(seq, nullptr);
        // AddFrame below adds two more records, so the counter ends exactly ringAhead past the
        // base's first record. At the ring's size that record is the oldest still held; one
        // further, and the new frame has written over it.
        if (c.ringAhead)
            Counter(SV_RING_ENTITIES) = cl->frames[seq & 15].firstEntity + c.ringAhead - 2;
        AddFrame(seq + c.age, {Ent(2, ET_ITEM, 10.0f), Ent(6, ET_ITEM, 25.0f)});
        cl->deltaMessage = seq;
        // The full snapshot above may have printed a refusal of its own, which must not count for
        // this round.
        g_console.clear();
        const svsnap::Snapshot next = Write(seq + c.age, &first.frame);
        EXPECT_EQ(c.deltaNum, next.deltaNum);
        ExpectSameEntities(ServerFrame(seq + c.age).entities, next.frame.entities);
        if (c.spam)
        {
            EXPECT_NE(std::string::npos, g_console.find(c.spam)) << g_console;
        }
        seq += 40;
    }
}

// In a long message the writer may leave a distant mover as the client last saw it. The rows vary
// one condition at a time: message length, entity type, distance in front or behind, and how far
// it moved.
TEST_F(SnapshotWriteTest, TheSledgehammerKeepsFarSlowMoversInTheirOldState)
{
    // The player stands at the origin facing +x.
    struct Case
    {
        int padding;   // bytes ahead of the snapshot
        int type;
        int vehicleType;
        float x;      // where the entity was
        float move;   // how far it moved along y
        bool kept;
    } cases[] = {
        {300, ET_MISSILE, 0, -1000.0f, 100.0f, true},
        {300, ET_MISSILE, 0, -1000.0f, 130.0f, false},   // moved 120 units or more
        {300, ET_MISSILE, 0, -500.0f, 100.0f, false},    // within 600 units
        {300, ET_MISSILE, 0, 2000.0f, 100.0f, false},    // in front, within 4000
        {300, ET_MISSILE, 0, 5000.0f, 100.0f, true},     // in front, beyond 4000
        {300, ET_MG42, 0, -1000.0f, 100.0f, true},
        {300, ET_VEHICLE, 0, 5000.0f, 100.0f, false},   // a tank is sent to 10000 units
        {300, ET_VEHICLE, 1, 5000.0f, 100.0f, true},
        {300, ET_GENERAL, 0, -1000.0f, 100.0f, false},   // only movers are kept
        {0, ET_MISSILE, 0, -1000.0f, 100.0f, false},     // a short message keeps nothing
    };
    // Every round uses two sequences, one for the old state and one for the moved one.
    int seq = 200;
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.type);
        SCOPED_TRACE(c.x);
        SCOPED_TRACE(c.move);
        SCOPED_TRACE(c.padding);
        EntityState mover = Ent(50, c.type, c.x, 10.0f);
        mover.un2.vehicleState.vehicleType = c.vehicleType;
        AddFrame(seq, {mover});
        // Forces a full first snapshot, so the client certainly has the mover at y = 10 before it
        // moves.
        cl->deltaMessage = -1;
        const svsnap::Snapshot first = Write(seq, nullptr, c.padding);
        cl->deltaMessage = seq;
        EntityState moved = mover;
        moved.lerp.pos.trBase[1] += c.move;
        AddFrame(seq + 1, {moved});
        const svsnap::Snapshot next = Write(seq + 1, &first.frame, c.padding);
        // Taken after the write on purpose: for a kept mover the writer has replaced the frame's
        // record, so y reads 10 again and not 110.
        const svsnap::Frame server = ServerFrame(seq + 1);
        ExpectSameEntities(server.entities, next.frame.entities);
        EXPECT_EQ(c.kept, server.entities.at(50).lerp.pos.trBase[1] == 10.0f)
            << "the frame keeps the old state, so the next delta starts from it";
        // A kept mover equals the base and costs no entry in the message, while the others appear
        // as a delta.
        EXPECT_EQ(c.kept, next.sent.empty());
        seq += 2;
    }
}

// A script mover with no model, no event and an unchanged loop sound shows nothing when it moves,
// so the move isn't sent. Each later row gives one reason to send it after all.
TEST_F(SnapshotWriteTest, AnIdleScriptMoverWithoutAModelIsNotResentWhenItMoves)
{
    struct Case
    {
        int index;
        int loopSound;
        int eventSequence;
        int useCount;
        bool resent;
    } cases[] = {
        {0, 0, 0, 1, false},   // idle
        {4, 0, 0, 1, true},    // a model
        {0, 2, 0, 1, true},    // its loop sound changed
        {0, 0, 1, 1, true},    // an event
        {0, 0, 0, 2, true},    // another entity in the slot
    };
    int seq = 300;
    for (const Case &c : cases)
    {
        SCOPED_TRACE(seq);
        EntityState mover = Ent(60, ET_SCRIPTMOVER, 100.0f);
        // Ent sets index 3, so it is replaced here; 0 stands for no model.
        mover.index = c.index;
        AddFrame(seq, {mover});
        cl->deltaMessage = -1;
        const svsnap::Snapshot first = Write(seq, nullptr);
        cl->deltaMessage = seq;
        // All rows move the entity by 200 units. Sound, event and use count change here too, so
        // the first frame holds the idle state and just the second one the difference.
        mover.lerp.pos.trBase[0] = 300.0f;
        mover.loopSound = c.loopSound;
        mover.eventSequence = c.eventSequence;
        mover.lerp.useCount = c.useCount;
        AddFrame(seq + 1, {mover});
        const svsnap::Snapshot next = Write(seq + 1, &first.frame);
        // Holds for the idle row as well: nothing was sent and the client still has x = 100, so
        // the server's frame must have gone back to the old state.
        ExpectSameEntities(ServerFrame(seq + 1).entities, next.frame.entities);
        EXPECT_EQ(c.resent, !next.sent.empty());
        seq += 2;
    }
}

// The flags are bits added together: 1 for a delayed rate, 2 for not active, 4 for the server bit
// and 8 for peek mode. A delayed client with the server bit set gives 1 + 4 = 5.
TEST_F(SnapshotWriteTest, FlagsCarryTheRateTheServerBitNotActiveAndPeek)
{
    struct Case
    {
        int state;
        int rateDelayed;
        int activeBefore;
        int serverBit;
        bool loopback;
        int peek;
        int flags;
    } cases[] = {
        {SV_CS_ACTIVE, 0, 0, 0, false, 1, 0},   // none
        {SV_CS_ACTIVE, 1, 0, 4, false, 1, 5},   // the rate and the server bit
        {SV_CS_ZOMBIE, 0, 1, 0, false, 1, 0},   // a zombie keeps what it was
        {SV_CS_ZOMBIE, 0, 0, 4, false, 1, 6},   // a zombie not in the world
        {SV_CS_ACTIVE, 0, 0, 0, true, 0, 0},    // loopback without peek mode
        {SV_CS_ACTIVE, 0, 0, 0, true, 1, 8},    // peek mode
    };
    int seq = 400;
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.flags);
        cl->netchan.remoteAddress.type = c.loopback ? NA_LOOPBACK : NA_IP;
        cl->state = c.state;
        cl->rateDelayed = c.rateDelayed;
        // An active client sets this itself. A zombie leaves it alone, which is why the two zombie
        // rows differ in the not-active bit.
        cl->snapshotActive = c.activeBefore;
        sv_snapshotContext.snapFlagServerBit = c.serverBit;
        // Peek mode needs both this switch and a loopback address: the first row has just the
        // switch, the fifth just the address.
        sv_snapshotContext.snapshotPeek = c.peek;
        AddFrame(seq, {Ent(2, ET_ITEM, 1.0f)});
        cl->netchan.outgoingSequence = seq;
        uint8_t data[4096];
        Msg msg;
        MSG_Init(&msg, data, (int)sizeof(data));
        SV_WriteClientSnapshot(&msg, cl);
        EXPECT_EQ(10, data[0]);
        // The flags follow the command byte, four bytes of server time and the delta number: 1 + 4
        // + 1 = 6.
        EXPECT_EQ(c.flags, data[6]);
        ++seq;
    }
}

// A loopback client runs in the same process and can read the server's rings directly, so the
// message carries where each list lies instead of its records. Write can't be used here, since it
// decodes full lists.
TEST_F(SnapshotWriteTest, PeekModeSendsRingReferencesInPlaceOfTheLists)
{
    cl->netchan.remoteAddress.type = NA_LOOPBACK;
    sv_snapshotContext.snapshotPeek = 1;
    Counter(SV_RING_ENTITIES) = 5370;   // the frame wraps the ring
    AddFrame(9,
             {Ent(2, ET_ITEM, 1.0f), Ent(3, ET_ITEM, 2.0f), Ent(4, ET_ITEM, 3.0f), Ent(5, ET_ITEM, 4.0f),
              Ent(6, ET_ITEM, 5.0f), Ent(7, ET_ITEM, 6.0f), Ent(8, ET_ITEM, 7.0f)},
             {Anim(0, 2, 1), Anim(5, 3, 1)});
    cl->netchan.outgoingSequence = 9;
    static uint8_t data[8192];
    Msg msg;
    MSG_Init(&msg, data, (int)sizeof(data));
    SV_WriteClientSnapshot(&msg, cl);
    ASSERT_FALSE(msg.overflowed);
    Msg in;
    memset(&in, 0, sizeof(in));
    MSG_InitReadOnly(&in, data, msg.curSize);
    MSG_BeginReading(&in);
    EXPECT_EQ(10, MSG_ReadByte(&in));
    MSG_ReadLong(&in);
    // No frame was acknowledged, so the delta number is 0 and the player state below is read
    // against a null base.
    EXPECT_EQ(0, MSG_ReadByte(&in));
    EXPECT_EQ(SV_SNAPFLAG_PEEK, MSG_ReadByte(&in));
    PlayerState ps;
    MSG_ReadDeltaPlayerstate(&in, 5000, nullptr, &ps);
    EXPECT_EQ(cl->frames[9].ps.commandTime, ps.commandTime) << "the player state is still a delta";
    const SvSnapshotRings &rings = svs.snapshotRings[0];
    const ClientSnapshotFrame &f = cl->frames[9];
    // Each list is sent as four words: ring address, count, first record and ring size. The start
    // is the unwrapped count, here 5370, so the reader needs the size to wrap it. The address is
    // cut to 32 bits on both sides of the comparison.
    const int expected[4][4] = {
        {(int)(intptr_t)rings.animCmds, 2, f.firstAnimCmd, SV_SNAPSHOT_ANIM_COMMANDS},
        {(int)(intptr_t)rings.clients, 1, f.firstClient, SV_SNAPSHOT_CLIENTS},
        {(int)(intptr_t)rings.actors, 0, 0, SV_SNAPSHOT_ACTORS},
        {(int)(intptr_t)rings.entities, 7, 5370, SV_SNAPSHOT_ENTITIES},
    };
    // The order is fixed as well: anim commands, clients, actors, entities.
    for (const auto &list : expected)
        for (int word : list)
            EXPECT_EQ(word, MSG_ReadLong(&in));
    EXPECT_EQ(in.curSize, in.readCount);
}

TEST_F(SnapshotWriteTest, PaddingFollowsTheEntityList)
{
    AddFrame(3, {Ent(2, ET_ITEM, 1.0f)});
    // Writes the frame once without padding to learn its plain size. The client has acknowledged
    // nothing, so the second writing is full too and differs by the padding alone.
    Write(3, nullptr);
    const int plain = written;
    Dvar_SetIntByName("sv_padPackets", 37);
    cl->netchan.outgoingSequence = 3;
    static uint8_t data[4096];
    Msg msg;
    MSG_Init(&msg, data, (int)sizeof(data));
    // Called directly, because Write requires the message to end with the entity list.
    SV_WriteClientSnapshot(&msg, cl);
    ASSERT_EQ(plain + 37, msg.curSize);
    for (int i = plain; i < msg.curSize; ++i)
        EXPECT_EQ(0, data[i]);
}
const char *NoRefusal(int, unsigned)
{
    return nullptr;
}
void IgnoreClient(int) {}
void IgnoreTime(int, int) {}
void IgnoreSpawn(GameEntity *, const float *, const float *) {}
bool NoSpawnPoint(Vec3 *, Vec3 *)
{
    return false;
}

// Client states are written by increasing index, each relative to the one before. An index that
// doesn't increase can't be expressed, so the writer reports it and drops the client instead of
// sending a broken message.
TEST_F(SnapshotWriteTest, ClientStatesOutOfOrderCanNotBeSentAndTheClientGoes)
{
    // Filled by position, so the entries must keep the order of the struct's members.
    const SvClientGameCalls calls = {NoRefusal,    IgnoreClient, IgnoreClient, IgnoreClient,
                                     IgnoreClient, IgnoreTime,   IgnoreSpawn,  NoSpawnPoint};
    SV_SetClientGameCalls(&calls);
    // A base frame whose client states are not in increasing order.
    ClientSnapshotFrame *base = AddFrame(5, {});
    ClientState one = {};
    one.clientIndex = 1;
    svs.snapshotRings[0].clients[Counter(SV_RING_CLIENTS)++] = one;
    ClientState zero = {};
    svs.snapshotRings[0].clients[Counter(SV_RING_CLIENTS)++] = zero;
    // AddFrame had already stored a client record of its own. The frame is pointed past it to the
    // two appended by hand, indexes 1 and then 0.
    base->firstClient = Counter(SV_RING_CLIENTS) - 2;
    base->numClients = 2;
    cl->deltaMessage = 5;
    ClientSnapshotFrame *next = AddFrame(6, {});
    // With no clients in the new frame, both old ones have to be written as removals: index 1 goes
    // through, then 0 is not above the last reference 1.
    next->numClients = 0;
    cl->netchan.outgoingSequence = 6;
    uint8_t data[4096];
    Msg msg;
    MSG_Init(&msg, data, (int)sizeof(data));
    SV_WriteClientSnapshot(&msg, cl);
    EXPECT_NE(std::string::npos, g_console.find("** Client index LE msg->lastEntityRef:\n"
                                                "**   lastEntityRef is 1  clientIndex is 0\n"))
        << g_console;
    EXPECT_EQ(SV_CS_ZOMBIE, cl->state);
    EXPECT_STREQ("EXE_TRANSMITERROR", SV_GetDropReason(0));
    // The table is a local of this test, so it is withdrawn before the test returns.
    SV_SetClientGameCalls(nullptr);
}
}   // namespace
