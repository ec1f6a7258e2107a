// Snapshot frames on a world of two clusters that cannot see each other
// (x below 500 and above): which entities a client gets, the culling of far
// events and of anim commands, what the rings hold, and the counters.
#include "tests/collision/cm_world_support.h"

#include <float.h>
#include <math.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "ai/ai.h"
#include "server/sv_snapshot_local.h"
#include "tests/server/sv_test_env.h"
#include "vehicles/vehicles.h"

using namespace cmtest;

namespace
{
// The slot number doubles as the entity number and the client number, so entities[1],
// g_gameClients[1] and ring 1 belong to the same player in these tests.
constexpr int kSlot = 1;
constexpr int kServerTime = 5000;
constexpr int kSequence = 40;

// These arrays stand in for the game's own pools. SetUp clears them and hands their addresses and
// strides to the server, which reads player states and anim commands through them.
GameClient g_gameClients[MAX_GAME_CLIENTS];
AnimCommand g_commands[MAX_ANIM_COMMANDS];

// Fixture with one active remote client at x = 100, in cluster 0. Tests place entities around it,
// then either ask for the visible list alone through Collect or build a whole frame and read it
// back from slot 1's rings.
class SnapshotBuildTest : public WorldTest
{
protected:
    // The order counts: the world has to be loaded before Place links the player, and the pools
    // are registered before anything looks up an entity or a client.
    void SetUp() override
    {
        WorldTest::SetUp();
        svtest::StartServerDvarsOnce();
        Dvar_SetIntByName("sv_maxclients", 4);
        SV_ClearClientSlots();
        memset(g_gameClients, 0, sizeof(g_gameClients));
        memset(g_commands, 0, sizeof(g_commands));
        // The written counters give the ring position where a slot's next frame starts. At zero, a
        // test that doesn't set them itself begins at the front of the rings.
        memset(svs.snapshotEntities.written, 0, sizeof(svs.snapshotEntities.written));
        memset(svs.snapshotClients.written, 0, sizeof(svs.snapshotClients.written));
        memset(svs.snapshotActors.written, 0, sizeof(svs.snapshotActors.written));
        memset(svs.snapshotAnimCommands.written, 0, sizeof(svs.snapshotAnimCommands.written));
        SV_SetGameEntityPools(entities, MAX_GENTITIES, (int)sizeof(GameEntity), g_gameClients,
                              (int)sizeof(GameClient), nullptr, 0, g_commands, (int)sizeof(AnimCommand));
        // Each cluster's visibility row is one byte with one bit per cluster: 0x01 lets cluster 0
        // see cluster 0, and 0x02 lets cluster 1 see cluster 1.
        mapwriter::World world = LeafRowWorld({0, 1}, 500);
        world.vised = true;
        world.numClusters = 2;
        world.clusterBytes = 1;
        world.visibility = {0x01, 0x02};   // each cluster sees only itself
        Load(world);
        // The server's time and state are globals shared with other tests, so they are kept here
        // and put back in TearDown.
        savedTime = svs.time;
        savedState = sv.state;
        svs.time = kServerTime;
        sv.state = SS_GAME;
        // The largest float as squared distance means that no entity is fogged out unless a test
        // lowers the limit.
        levelFogCullDistSq = FLT_MAX;
        for (const char *name : {"sv_useVIS", "sv_useAnimCulling", "sv_useAnimAcks"})
            Dvar_SetIntByName(name, 1);

        cl = &svs.clients[kSlot];
        cl->state = SV_CS_ACTIVE;
        // A remote address type is needed, because a loopback client is exempt from both the far
        // event culling and the anim culling.
        cl->netchan.remoteAddress.type = NA_IP;
        cl->netchan.outgoingSequence = kSequence;
        // A delta message of -1 means that the client has acknowledged no frame yet.
        cl->deltaMessage = -1;
        cl->gentity = &entities[kSlot];
        PlayerState &ps = g_gameClients[kSlot].ps;
        ps.clientNum = kSlot;
        // The view is taken from the player state, not from the linked entity, so both are set to
        // x = 100. Tests that move the view later change just ps.origin.
        ps.origin[0] = 100;
        Place(kSlot, 100);
    }
    void TearDown() override
    {
        levelFogCullDistSq = FLT_MAX;
        svs.time = savedTime;
        sv.state = savedState;
        SV_ClearClientSlots();
        // Registers the entity pool again without clients, actors or commands, so the server keeps
        // no pointers to this file's arrays or to a test's local actor table.
        SV_SetGameEntityPools(entities, MAX_GENTITIES, (int)sizeof(GameEntity), nullptr, 0, nullptr, 0, nullptr, 0);
        WorldTest::TearDown();
    }
    // A small box entity linked at (x, y, 0).
    GameEntity &Place(int n, float x, float y = 0)
    {
        // Placing a number again moves and relinks the entity, but fields not written here, such
        // as svFlags, eventFlags and broadcastTime, keep what an earlier call or a test put there.
        GameEntity &e = entities[n];
        e.s.number = n;
        e.s.eType = 1;
        e.mins = {-8, -8, -8};
        e.maxs = {8, 8, 8};
        e.currentOrigin = {x, y, 0};
        // The position is stored twice on purpose: the link uses currentOrigin with the bounds,
        // while anim culling measures from the trajectory base in the entity state.
        e.s.lerp.pos.trBase[0] = x;
        e.s.lerp.pos.trBase[1] = y;
        e.contents = 1;
        SV_LinkEntity(&e);
        return e;
    }
    // Runs just the visibility pass, without building a frame, so rings and counters stay as they
    // are. The pass is not free of effects, though: it resets a broadcastTime that has passed.
    std::vector<int> Collect()
    {
        static SnapshotEntityList list;
        // The list is static and keeps its entries between calls, so the count has to go back to
        // zero before the pass fills it.
        list.count = 0;
        const PlayerState &ps = g_gameClients[kSlot].ps;
        SV_CollectVisibleEntities({ps.origin[0], ps.origin[1], ps.origin[2]}, kSlot, &list);
        return std::vector<int>(list.numbers, list.numbers + list.count);
    }
    static bool Has(const std::vector<int> &list, int n)
    {
        for (int v : list)
            if (v == n)
                return true;
        return false;
    }
    // The frame is found by the current outgoing sequence, so a test that wants to change or read
    // an older frame must do so before it moves the sequence on.
    ClientSnapshotFrame &Frame() { return *SV_SnapshotFrame(cl, cl->netchan.outgoingSequence); }
    // The numbers of the frame's entity records, in ring order.
    std::vector<int> FrameEntities()
    {
        const ClientSnapshotFrame &f = Frame();
        std::vector<int> out;
        // firstEntity is a running count that may lie beyond the ring's end. The modulo is taken
        // per record, so a frame that wraps is still read in order.
        for (int k = 0; k < f.numEntities; ++k)
            out.push_back(svs.snapshotRings[kSlot].entities[(f.firstEntity + k) % SV_SNAPSHOT_ENTITIES].number);
        return out;
    }
    ServerClient *cl = nullptr;
    int savedTime = 0;
    int savedState = 0;
};

// Checks the rules that decide on an entity before distance plays a part: cluster visibility, the
// server flags, the per-client mask and the broadcast time.
TEST_F(SnapshotBuildTest, VisibilityFlagsMasksAndBroadcastTimes)
{
    struct Case
    {
        const char *what;
        int number;
        float x;
        void (*set)(GameEntity &);
        bool sent;
    };
    // The viewer stands in cluster 0, so x = 200 is visible by cluster and x = 800 is not. Each
    // row changes one property against that background, and its own number lets one pass judge all
    // the rows.
    const Case cases[] = {
        {"same cluster", 10, 200, [](GameEntity &) {}, true},
        {"other cluster", 11, 800, [](GameEntity &) {}, false},
        {"other cluster, broadcast", 12, 800, [](GameEntity &e) { e.svFlags = SVF_BROADCAST; }, true},
        {"other cluster, no clusters", 13, 800, [](GameEntity &e) { e.svFlags = SVF_NOCLUSTERS; }, true},
        {"never sent", 14, 200, [](GameEntity &e) { e.svFlags = SVF_NOCLIENT; }, false},
        {"excluded for this slot", 15, 200, [](GameEntity &e) { e.clientMask[0] = 1u << kSlot; }, false},
        {"excluded for another slot", 16, 200, [](GameEntity &e) { e.clientMask[0] = 1u << 2; }, true},
        {"broadcast always", 17, 800, [](GameEntity &e) { e.broadcastTime = -1; }, true},
        {"broadcast until later", 18, 800, [](GameEntity &e) { e.broadcastTime = kServerTime; }, true},
        {"broadcast time passed", 19, 800, [](GameEntity &e) { e.broadcastTime = kServerTime - 1; }, false},
        {"passed time skips the never-sent test", 20, 200,
         [](GameEntity &e) {
             e.broadcastTime = kServerTime - 1;
             e.svFlags = SVF_NOCLIENT;
         },
         true},
        {"unlinked", 21, 200, [](GameEntity &e) { SV_UnlinkEntity(&e); }, false},
    };
    // The setters run after Place has linked the entity, which is what lets the last row unlink it
    // again.
    for (const Case &c : cases)
        c.set(Place(c.number, c.x));
    std::vector<int> list = Collect();
    EXPECT_FALSE(Has(list, kSlot)) << "the client's own entity";
    for (const Case &c : cases)
        EXPECT_EQ(c.sent, Has(list, c.number)) << c.what;
    // A time of 4999 is over at server time 5000 and is reset to 0, after which entity 19 is
    // judged by its cluster like any other. A time equal to 5000 still counts, and -1 has no end,
    // so it stays.
    EXPECT_EQ(0, entities[19].broadcastTime);
    EXPECT_EQ(0, entities[20].broadcastTime);
    EXPECT_EQ(-1, entities[17].broadcastTime);

    // A full cluster list ends with the map's last cluster it reached: the
    // clusters from its last listed one up to that are looked at too.
    SvEntity *full = SV_SvEntityForNum(11);
    full->numClusters = 1;
    full->clusters[0] = 0;
    full->lastCluster = 1;
    g_gameClients[kSlot].ps.origin[0] = 900;   // cluster 1, which sees only itself
    // The view in cluster 1 doesn't see the listed cluster 0. The entity is found because the
    // look-up goes on from 0 to lastCluster = 1.
    EXPECT_TRUE(Has(Collect(), 11));
    full->lastCluster = 0;
    EXPECT_FALSE(Has(Collect(), 11));
    // A cluster past the map's rows of one byte is never visible.
    full->clusters[0] = 9;
    // Cluster 9 would be bit 1 of byte 1 in a visibility row, and the rows here end after byte 0.
    EXPECT_FALSE(Has(Collect(), 11));
    g_gameClients[kSlot].ps.origin[0] = 100;

    // Without visibility every linked entity that may go goes, in number order.
    Dvar_SetBoolByName("sv_useVIS", false);
    // Entity 11 still carries the impossible cluster 9 from above, so its presence shows that the
    // cluster data isn't consulted at all with the variable off.
    list = Collect();
    EXPECT_TRUE(Has(list, 11));
    EXPECT_TRUE(std::is_sorted(list.begin(), list.end()));
}

// The fog limit is compared with the squared distance from the view to the nearest point of the
// entity's bounds, not to its origin.
TEST_F(SnapshotBuildTest, FogCullsByDistanceToTheBounds)
{
    // From x = 100 the boxes' near faces are 192, 292 and 292 units away.
    Place(10, 300);
    Place(11, 400);
    Place(12, 400).svFlags = SVF_BROADCAST;
    GameEntity &wide = Place(13, 400);
    // Written after Place, since linking computes the absolute bounds from origin and size and
    // would overwrite it. The view now lies within the box on all three axes, so the distance is 0
    // although the origin is 300 units away.
    wide.absmin.x = 50;   // the view origin is inside its x range
    // The limit is 250 units, stored squared: 192 passes and 292 fails.
    levelFogCullDistSq = 250.0f * 250.0f;
    std::vector<int> list = Collect();
    EXPECT_TRUE(Has(list, 10));
    EXPECT_FALSE(Has(list, 11));
    EXPECT_TRUE(Has(list, 12)) << "always-sent entities skip the fog";
    EXPECT_TRUE(Has(list, 13));
}

// An event is dropped when several conditions hold together: a remote client, a previous message
// above 700 bytes, a distance above 600 units, event flags set and a cullable event type. The
// first row meets them all and the others each break one.
TEST_F(SnapshotBuildTest, FarEventsAfterALargeMessageAreDroppedButNeverOnLoopback)
{
    struct Case
    {
        const char *what;
        int lastSize;
        bool loopback;
        int eType;
        uint8_t eventFlags;
        float distance;
        bool sent;
    };
    // A temporary event entity has no event field of its own here: its type is ET_EVENTS plus the
    // event number.
    const int bulletHit = ET_EVENTS + EV_BULLET_HIT;
    const Case cases[] = {
        {"far event after a large message", 701, false, bulletHit, 1, 601, false},
        {"message of 700 bytes", 700, false, bulletHit, 1, 601, true},
        {"within 600 units", 701, false, bulletHit, 1, 599, true},
        {"on loopback", 701, true, bulletHit, 1, 601, true},
        {"not an event carrier", 701, false, bulletHit, 0, 601, true},
        {"an event that is never culled", 701, false, ET_EVENTS + EV_RELOAD_START, 1, 601, true},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        // The size that counts is that of the message before the one being built, which is
        // sequence 39 for an outgoing sequence of 40.
        cl->frames[(kSequence - 1) % SV_SNAPSHOT_FRAME_COUNT].messageSize = c.lastSize;
        cl->netchan.remoteAddress.type = c.loopback ? NA_LOOPBACK : NA_IP;
        // The entity shares the player's x and is moved along y, so the row's distance is exact
        // and the entity stays in the player's cluster.
        GameEntity &e = Place(30, 100, c.distance);
        // With the broadcast flag an entity is sent regardless of cluster, so a drop in this loop
        // also shows that the event test comes before that flag or overrides it.
        e.svFlags = SVF_BROADCAST;
        e.s.eType = c.eType;
        e.eventFlags = c.eventFlags;
        EXPECT_EQ(c.sent, Has(Collect(), 30));
    }
}

TEST_F(SnapshotBuildTest, CullableEventsAreTheListedTypes)
{
    const int cullable[] = {23, 24, 25, 47, 60, 61, 66, 70, 71, 72, 73, 74, 75, 88,
                            90, 91, 92, 93, 94, 96, 100, 101, 103, 190, 191};
    int expected = 0;
    // Walks the whole byte range, so a type that is wrongly culled fails just as one that is
    // wrongly kept.
    for (int type = 0; type < 256; ++type)
    {
        const bool listed = std::find(std::begin(cullable), std::end(cullable), type) != std::end(cullable);
        expected += listed;
        EXPECT_EQ(listed, SV_IsCullableEvent(type)) << type;
    }
    // Counts the distinct types found, which guards the table above: a number entered twice, or
    // one above 255, would not add to the sum.
    EXPECT_EQ(25, expected);
}

TEST_F(SnapshotBuildTest, AnimCullingByDistanceDirectionAndFrame)
{
    // s = entity number XOR sequence; sequence 0 makes s the number.
    cl->netchan.outgoingSequence = 0;
    struct Case
    {
        float distance;
        bool inFront;
        int number;
        bool sent;
    };
    // The rows fit these steps: up to 600 units every frame, then in front every 4th, beyond 1500
    // every 8th and beyond 4000 every 16th; behind the player every 16th at once. Number 8 at 1501
    // has 8 & 7 = 0 and goes, but at 4001 it has 8 & 15 = 8 and waits.
    const Case cases[] = {
        {599, false, 1, true},      {601, true, 4, true},       {601, true, 2, false},
        {1499, true, 8, true},      {1501, true, 8, true},      {1501, true, 4, false},
        {3999, true, 16, true},     {4001, true, 8, false},     {4001, true, 16, true},
        {1000, false, 8, false},    {1000, false, 16, true},    {5000, false, 32, true},
    };
    const Vec3 view = {0, 0, 0};
    for (const Case &c : cases)
    {
        EntityState es = {};
        es.number = c.number;
        // In front along +x (yaw 0); behind along -x.
        es.lerp.pos.trBase[0] = c.inFront ? c.distance : -c.distance;
        EXPECT_EQ(c.sent, SV_EntityPassesAnimCulling(cl, &es, view, 1.0f, 0.0f))
            << c.distance << " " << c.inFront << " " << c.number;
        // The squared distance is stored under the entity's number even when the entity is held
        // back.
        EXPECT_FLOAT_EQ(c.distance * c.distance, cl->entityDistSq[c.number]);
    }
    EntityState exempt = {};
    exempt.number = 2;
    exempt.lerp.pos.trBase[0] = 9000;
    // This byte of the state exempts the entity. At 9000 units number 2 would otherwise be held,
    // since 2 & 15 is not 0.
    exempt.lerp.u.anonymous.data[8] = 1;
    EXPECT_TRUE(SV_EntityPassesAnimCulling(cl, &exempt, view, 1.0f, 0.0f));
    // The table above left 601 * 601 = 361201 in this entry for number 2, so the 0 proves that the
    // exempt path writes the distance as well.
    EXPECT_EQ(0.0f, cl->entityDistSq[2]);
}

TEST_F(SnapshotBuildTest, FrameCopiesTheSeenEntitiesClientsAndTheTargetNameHash)
{
    Place(10, 200);
    Place(11, 800);
    GameEntity &named = Place(12, 300);
    named.s.targetname = 0x1234;
    // The name is interned once and its handle shared by both entities, so the single release
    // further down matches it.
    named.targetname = Scr_InternString("door_a", 0, 1);
    named.svFlags = SVF_TARGETNAME_HASH;
    GameEntity &unhashed = Place(13, 300);
    // The upper half is filled on purpose. The copy sent to the client must lose it and keep
    // 0x1234, because those bits are reserved for the hash.
    unhashed.s.targetname = 0x7FFF1234;
    unhashed.targetname = named.targetname;
    // Slots 1 and 2 are connected; slot 2's record names another client.
    svs.clients[2].state = SV_CS_CONNECTED;
    g_gameClients[kSlot].clientState.clientIndex = kSlot;
    g_gameClients[kSlot].clientState.score = 7;
    // A client record is copied when its clientIndex matches its slot. Slot 2 holds index 3, so it
    // is left out although the slot is connected.
    g_gameClients[2].clientState.clientIndex = 3;
    // Three entities from the last ring position land at the last position, at 0 and at 1:
    // entities 10, 12 and 13.
    svs.snapshotEntities.written[kSlot] = SV_SNAPSHOT_ENTITIES - 1;   // the segment wraps in the ring
    svs.snapshotClients.written[kSlot] = 5;
    g_animCommandSequence[12] = 4;

    SV_BuildClientSnapshot(cl);
    ClientSnapshotFrame &f = Frame();
    EXPECT_EQ(SV_SNAPSHOT_ENTITIES - 1, f.firstEntity);
    EXPECT_EQ(5, f.firstClient);
    EXPECT_EQ((std::vector<int>{10, 12, 13}), FrameEntities());
    // The counter runs on past the ring's size, here to size - 1 + 3 = size + 2; the wrap is
    // applied when a record is addressed.
    EXPECT_EQ(SV_SNAPSHOT_ENTITIES + 2, svs.snapshotEntities.written[kSlot]);
    const EntityState &hashed = svs.snapshotRings[kSlot].entities[0];
    // The hash is the script string table's bucket of the name, whose length
    // counts the terminating zero: the client game's look-up compares with it.
    EXPECT_EQ((int)((Scr_HashString(7, "door_a") & 0xFFFF) << 16 | 0x1234), hashed.targetname);
    EXPECT_EQ(0x1234, svs.snapshotRings[kSlot].entities[1].targetname) << "no hash without the flag";
    EXPECT_EQ(0x1234, entities[12].s.targetname) << "the game's state is left as it was";
    EXPECT_EQ(1, f.numClients);
    EXPECT_EQ(6, svs.snapshotClients.written[kSlot]);
    EXPECT_EQ(7, svs.snapshotRings[kSlot].clients[5].score);
    // Building a frame with entity 12 in it sets the entity's anim command sequence, 4 before,
    // back to 0.
    EXPECT_EQ(0, g_animCommandSequence[12]);
    EXPECT_EQ(g_gameClients[kSlot].ps.origin[0], f.ps.origin[0]);
    Scr_ReleaseString(named.targetname, 0);

    // A zombie or a client without an entity keeps an empty frame.
    for (int variant = 0; variant < 2; ++variant)
    {
        if (variant == 0)
            cl->state = SV_CS_ZOMBIE;
        else
            cl->gentity = nullptr;
        SV_BuildClientSnapshot(cl);
        EXPECT_EQ(0, Frame().numEntities);
        EXPECT_EQ(0, Frame().numClients);
        cl->state = SV_CS_ACTIVE;
        cl->gentity = &entities[kSlot];
    }
}

TEST_F(SnapshotBuildTest, ActorsInUseGoIntoTheRingUnderTheirSlot)
{
    // An actor is copied when its slot is in use and its record names that same slot. Slot 3 meets
    // both, slot 4 fails the first and slot 6 the second.
    static Actor actors[AI_MAX_ACTORS];   // all free
    actors[3].inUse = 1;
    actors[3].state.actorIndex = 3;
    actors[3].state.entityNum = 7;
    actors[4].state.actorIndex = 4;   // a free slot
    actors[6].inUse = 1;
    actors[6].state.actorIndex = 9;   // a record naming another slot stays out
    // SetUp registered no actors, so the pools are set again with the same entities, clients and
    // commands plus this table.
    SV_SetGameEntityPools(entities, MAX_GENTITIES, (int)sizeof(GameEntity), g_gameClients, (int)sizeof(GameClient),
                          actors, 0, g_commands, (int)sizeof(AnimCommand));
    svs.snapshotActors.written[kSlot] = 20;
    SV_BuildClientSnapshot(cl);
    EXPECT_EQ(20, Frame().firstActor);
    ASSERT_EQ(1, Frame().numActors);
    EXPECT_EQ(21, svs.snapshotActors.written[kSlot]);
    EXPECT_EQ(7, svs.snapshotRings[kSlot].actors[20].entityNum);
}

TEST_F(SnapshotBuildTest, AnimCommandsWaitForTheirEntity)
{
    // Entity 40 moves from the other cluster into view; its command, stored
    // before, goes with the first frame that sends the entity, and only once.
    Place(40, 800);
    // The command in slot 3 was given at time 4000 for entity 40. Its neighbour in slot 4 differs
    // by a time of 0, which marks it as free.
    g_commands[3] = {3, ANIMCMD_SET, 4000, 1, 40, 5, 0, 1.0f, 1.0f, 0.2f, 0};
    g_commands[4] = {4, ANIMCMD_SET, 0, 1, 40, 5, 0, 1.0f, 1.0f, 0.2f, 0};   // a free slot
    SV_BuildClientSnapshot(cl);
    EXPECT_EQ(0, Frame().numAnimCmds);
    // The command is due but its entity isn't in the frame, so the client's pending flag remembers
    // it. Without the flag a later acknowledge would make the command look delivered.
    EXPECT_EQ(1, cl->animCmdPending[3]);
    EXPECT_EQ(0, cl->animCmdPending[4]);

    // Acknowledged up to a frame newer than the command: only the pending
    // flag lets it through.
    cl->messageAcknowledge = kSequence;
    cl->deltaMessage = kSequence;
    // Must come before the sequence changes, because Frame() has to return the acknowledged frame
    // 40. Its time of 4500 is later than the command's 4000, so by time alone the command counts
    // as received.
    Frame().serverTime = 4500;
    cl->netchan.outgoingSequence = kSequence + 1;
    Place(40, 200);
    SV_BuildClientSnapshot(cl);
    ASSERT_EQ(1, Frame().numAnimCmds);
    EXPECT_EQ(0, cl->animCmdPending[3]);
    EXPECT_EQ(3, svs.snapshotRings[kSlot].animCmds[Frame().firstAnimCmd].slotIndex);

    cl->netchan.outgoingSequence = kSequence + 2;
    SV_BuildClientSnapshot(cl);
    EXPECT_EQ(0, Frame().numAnimCmds) << "acknowledged and not pending";

    // Far behind the player on a frame that anim culling skips: held back.
    // Without acknowledges every stored command is due.
    Dvar_SetIntByName("sv_useAnimAcks", 0);
    Place(40, -3000);
    // Visibility is off, so a missing entity can't be put down to its cluster.
    Dvar_SetBoolByName("sv_useVIS", false);
    cl->netchan.outgoingSequence = 41;   // 40 ^ 41 = 1: not a sixteenth frame
    SV_BuildClientSnapshot(cl);
    EXPECT_EQ(0, Frame().numAnimCmds);
    EXPECT_EQ(0, cl->entitySendFlags[40]);
    EXPECT_EQ(1, cl->animCmdPending[3]);
    // The in-process client is never anim-culled.
    cl->netchan.remoteAddress.type = NA_LOOPBACK;
    // 40 ^ 42 = 2 is no sixteenth frame either, so a remote client would still be held back here.
    // Just the loopback address makes the difference.
    cl->netchan.outgoingSequence = 42;
    SV_BuildClientSnapshot(cl);
    EXPECT_EQ(1, Frame().numAnimCmds);
    EXPECT_EQ(1, cl->entitySendFlags[40]);
}

TEST_F(SnapshotBuildTest, BadClientNumberAndCounterWrap)
{
    // Entity numbers end at 1023, so 1024 is the first bad one. The build raises a drop error,
    // which ends the game but not the process.
    g_gameClients[kSlot].ps.clientNum = 1024;
    Raised raised = RaiseOf([&] { SV_BuildClientSnapshot(cl); });
    EXPECT_EQ(ERR_DROP, raised.code);
    EXPECT_NE(std::string::npos, raised.message.find("SV_BuildClientSnapshot: bad gEnt")) << raised.message;

    // Listed in the order of the ring numbers, since the loop uses the ring number as index.
    const char *const messages[] = {"svs.nextSnapshotEntities wrapped", "svs.nextSnapshotClients wrapped",
                                    "svs.nextSnapshotActors wrapped", "svs.nextSnapshotAnimCmds wrapped"};
    for (int ring = 0; ring < SV_RING_COUNT; ++ring)
    {
        // From limit - 2 one step is allowed and leaves limit - 1. The next step would reach the
        // limit and is fatal.
        int counter = SV_SNAPSHOT_COUNTER_LIMIT - 2;
        SV_AdvanceSnapshotCounter(&counter, ring);
        EXPECT_EQ(SV_SNAPSHOT_COUNTER_LIMIT - 1, counter);
        raised = RaiseOf([&] { SV_AdvanceSnapshotCounter(&counter, ring); });
        EXPECT_EQ(ERR_FATAL, raised.code);
        EXPECT_EQ(std::string(ERR_LITERAL_MARKER) + messages[ring], raised.message);
    }
}

// The frame is filled with stale values first. The clear takes the entity and client starts from
// the counters, but the actor start becomes 0 rather than the counter's 6.
TEST_F(SnapshotBuildTest, ClearedFrameStartsAtTheEntityAndClientCounters)
{
    ClientSnapshotFrame &f = Frame();
    f.numEntities = 9;
    f.messageAcked = 77;
    f.firstActor = 3;
    svs.snapshotEntities.written[kSlot] = 120;
    svs.snapshotClients.written[kSlot] = 8;
    svs.snapshotActors.written[kSlot] = 6;
    SV_ClearNextSnapshotFrame(&cl->netchan, cl);
    EXPECT_EQ(120, f.firstEntity);
    EXPECT_EQ(8, f.firstClient);
    EXPECT_EQ(0, f.firstActor);
    EXPECT_EQ(0, f.numEntities);
    EXPECT_EQ(0, f.messageAcked);
}

// The context copies the counters but points into the server's rings, so records aren't
// duplicated. Ending it hands back the cached frame counter, which may have moved from 5 to 9 in
// between.
TEST_F(SnapshotBuildTest, ContextHoldsTheRingsAndGivesTheCachedCountersBack)
{
    svs.snapshotAnimCommands.written[2] = 33;
    svs.nextCachedSnapshotFrames = 5;
    SV_BeginSnapshotContext();
    const SnapshotContext &ctx = sv_snapshotContext;
    EXPECT_EQ(kServerTime, ctx.serverTime);
    EXPECT_EQ(33, ctx.slots[2].next[SV_RING_ANIM_COMMANDS]);
    EXPECT_EQ(svs.snapshotRings[2].animCmds, ctx.slots[2].animCmds);
    EXPECT_EQ(16384, ctx.ringSizes[SV_RING_ANIM_COMMANDS]);
    EXPECT_EQ((const uint8_t *)&entities[0], ctx.gameEntities);
    EXPECT_EQ((int)sizeof(GameEntity), ctx.gameEntityStride);
    // A literal, where sizeof would silently follow a change of the GameClient layout.
    EXPECT_EQ(9032, ctx.gameClientStride);
    sv_snapshotContext.nextCachedSnapshotFrames = 9;
    SV_EndSnapshotContext();
    EXPECT_EQ(9, svs.nextCachedSnapshotFrames);
    svs.nextCachedSnapshotFrames = 0;
}
TEST_F(SnapshotBuildTest, ContextGivesTheWritersTheLevelsVehicleDefinitionTypes)
{
    // The sledgehammer sends far tanks and planes to 10000 units, other
    // vehicles to 4000: the writers look the kind up by the vehicle type.
    const VehicleInfoTable saved = veh_infoTable;
    memset(&veh_infoTable, 0, sizeof(veh_infoTable));
    veh_infoTable.infos[0].type = VEH_HELICOPTER;
    veh_infoTable.infos[1].type = VEH_TANK;
    veh_infoTable.count = 2;
    SV_BeginSnapshotContext();
    // The level's table is put back before the checks. The types still read as set, so the context
    // must hold its own copy and not a pointer into the table.
    veh_infoTable = saved;
    const SnapshotContext &ctx = sv_snapshotContext;
    ASSERT_EQ(2, ctx.vehicleDefCount);
    ASSERT_NE(nullptr, ctx.vehicleDefTypes);
    EXPECT_EQ(VEH_HELICOPTER, ctx.vehicleDefTypes[0]);
    EXPECT_EQ(VEH_TANK, ctx.vehicleDefTypes[1]);
}

// One pass over three clients in different situations: slot 1 is due and gets a snapshot, slot 2
// is one millisecond too early, and slot 3 is due but has to finish a fragmented message first.
TEST_F(SnapshotBuildTest, ThePassSendsTheDueClientsAndTheNextQueuedFragment)
{
    // A remote address outside the local networks: the rate paces it.
    const uint8_t address[4] = {203, 0, 113, 5};
    Place(10, 200);
    ServerClient *slots[4] = {};
    for (int s = 1; s < 4; ++s)
    {
        slots[s] = &svs.clients[s];
        SV_OccupySlot(slots[s], false, address, "\\name\\peer\\rate\\25000");
        slots[s]->state = SV_CS_CONNECTED;
        slots[s]->nextSnapshotTime = kServerTime + 10;   // due 10 ms early
    }
    ServerClient *active = slots[1];
    active->state = SV_CS_ACTIVE;
    active->gentity = &entities[kSlot];
    slots[2]->nextSnapshotTime = kServerTime + 11;   // not yet
    // Slot 3, in the world, still sends an earlier long message in fragments.
    slots[3]->state = SV_CS_ACTIVE;
    slots[3]->gentity = &entities[3];
    static uint8_t longMessage[6000];
    Netchan_Transmit(&slots[3]->netchan, (int)sizeof(longMessage), longMessage, false, true);
    ASSERT_TRUE(slots[3]->netchan.unsentFragments);
    // Read before the pass, which sends this fragment; afterwards the channel would report the one
    // that follows.
    const int queuedLength = Netchan_NextFragmentLength(&slots[3]->netchan);
    int sequences[4];
    for (int s = 1; s < 4; ++s)
        sequences[s] = slots[s]->netchan.outgoingSequence;
    // A copy, not a reference: it holds the frame that a new snapshot for slot 3 would have to
    // fill, for the byte comparison at the end.
    const ClientSnapshotFrame before3 = *SV_SnapshotFrame(slots[3], sequences[3]);

    SV_SendClientSnapshots();

    // Sending raised the channel's sequence by one, so the frame is looked up under the number
    // noted before the pass.
    const ClientSnapshotFrame &sent = *SV_SnapshotFrame(active, sequences[1]);
    EXPECT_EQ(sequences[1] + 1, active->netchan.outgoingSequence);
    EXPECT_EQ(1, sent.numEntities);
    EXPECT_EQ(kServerTime, sent.serverTime);
    EXPECT_GT(sent.messageSize, 4);
    EXPECT_EQ(-1, sent.messageAcked);
    EXPECT_GT(active->nextSnapshotTime, kServerTime);

    EXPECT_EQ(sequences[2], slots[2]->netchan.outgoingSequence);
    EXPECT_EQ(kServerTime + 11, slots[2]->nextSnapshotTime);

    // The next time is paced by the size of the fragment that went out, not by the 6000 bytes of
    // the whole message.
    EXPECT_EQ(kServerTime + SV_SnapshotRateMsec(slots[3], queuedLength), slots[3]->nextSnapshotTime);
    EXPECT_EQ(0, memcmp(&before3, SV_SnapshotFrame(slots[3], sequences[3]), sizeof(before3)))
        << "no frame is built while fragments go out";
}
}   // namespace
