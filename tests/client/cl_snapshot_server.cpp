// The server's side of tests/client/cl_snapshot_server.h.
#include "tests/client/cl_snapshot_server.h"

#include <string.h>

#include <memory>

#include "net/net.h"
#include "net/net_sockets.h"
#include "server/sv_client_local.h"
#include "server/sv_local.h"
#include "server/sv_snapshot_local.h"
#include "tests/server/sv_test_env.h"

namespace clsnapserver
{
namespace
{
enum
{
    kSlot = 0,
};

// Allocated by Start and freed by Stop. The snapshot context holds only the raw pointer, so the
// array must outlive every Send.
std::unique_ptr<SvEntity[]> g_svEntities;
EntityState g_cache;

ServerClient *Client()
{
    return &svs.clients[kSlot];
}

// Appends the records to a ring and returns the counter's value before the first one. The counter
// runs on without wrapping and only the slot index wraps: with 8 slots and a counter at 6, three
// records land in slots 6, 7 and 0, the result is 6 and the counter ends at 9. An empty list
// leaves the counter alone and sets the count to 0.
template <typename Record, typename Given>
int Copy(Record *ring, int *counter, int ringSize, const std::vector<Given> &records, int *count)
{
    // Record and Given may be different types, as with AnimRecord, so the raw copy relies on equal
    // sizes.
    static_assert(sizeof(Record) == sizeof(Given), "ring record");
    const int first = *counter;
    for (const Given &r : records)
    {
        memcpy(&ring[(uint32_t)*counter % (uint32_t)ringSize], &r, sizeof(Record));
        ++*counter;
    }
    *count = (int)records.size();
    return first;
}

// The reverse of Copy: takes the unwrapped first number and wraps each index the same way. It
// cannot tell whether a slot has since been overwritten, in which case it returns the newer
// record. Given comes first so that callers name it and Record is deduced.
template <typename Given, typename Record>
std::vector<Given> Segment(const Record *ring, int ringSize, int first, int count)
{
    static_assert(sizeof(Record) == sizeof(Given), "ring record");
    std::vector<Given> out((size_t)count);
    for (int k = 0; k < count; ++k)
        memcpy(&out[(size_t)k], &ring[(uint32_t)(first + k) % (uint32_t)ringSize], sizeof(Given));
    return out;
}

// Rebuilt for each Send, after the records are copied: the next counters are taken by value, so a
// context built earlier would miss the new records.
void SetContext(int serverTime, bool peek)
{
    SnapshotContext &ctx = sv_snapshotContext;
    memset(&ctx, 0, sizeof(ctx));
    ctx.serverTime = serverTime;
    ctx.ringSizes[SV_RING_ENTITIES] = SV_SNAPSHOT_ENTITIES;
    ctx.ringSizes[SV_RING_CLIENTS] = SV_SNAPSHOT_CLIENTS;
    ctx.ringSizes[SV_RING_ACTORS] = SV_SNAPSHOT_ACTORS;
    ctx.ringSizes[SV_RING_ANIM_COMMANDS] = SV_SNAPSHOT_ANIM_COMMANDS;
    SvSnapshotRings &rings = svs.snapshotRings[kSlot];
    SnapshotSlotRings &slot = ctx.slots[kSlot];
    slot.entities = rings.entities;
    slot.clients = rings.clients;
    slot.actors = rings.actors;
    slot.animCmds = rings.animCmds;
    slot.next[SV_RING_ENTITIES] = svs.snapshotEntities.written[kSlot];
    slot.next[SV_RING_CLIENTS] = svs.snapshotClients.written[kSlot];
    slot.next[SV_RING_ACTORS] = svs.snapshotActors.written[kSlot];
    slot.next[SV_RING_ANIM_COMMANDS] = svs.snapshotAnimCommands.written[kSlot];
    ctx.svEntities = g_svEntities.get();
    ctx.entityCache = &g_cache;
    ctx.entityCacheCount = 1;
    ctx.maxClients = SV_MAX_CLIENTS;
    ctx.snapshotPeek = peek ? 1 : 0;
}
}   // namespace

void Start(const EntityState &baseline, const EntityState &cacheEntry)
{
    svtest::StartServerDvarsOnce();
    if (!Dvar_FindVar("cl_shownet"))
        Dvar_RegisterInt("cl_shownet", 0, -2, 4, 0, "Display network debugging information");
    SV_ClearClientSlots();
    NET_ClearLoopback();
    // Rings and counters are reset together, so the first record of a run is number 0 in slot 0.
    memset(&svs.snapshotRings[kSlot], 0, sizeof(svs.snapshotRings[kSlot]));
    svs.snapshotEntities.written[kSlot] = 0;
    svs.snapshotClients.written[kSlot] = 0;
    svs.snapshotActors.written[kSlot] = 0;
    svs.snapshotAnimCommands.written[kSlot] = 0;

    ServerClient *cl = Client();
    // Must precede Netchan_Setup, which is given buffers inside this same record.
    memset(cl, 0, sizeof(*cl));
    cl->state = SV_CS_ACTIVE;
    NetAdr loopback = {};
    loopback.type = NA_LOOPBACK;
    loopback.routerSlot = NET_ROUTER_SLOT_SOCKET;
    Netchan_Setup(NS_SERVER, &cl->netchan, loopback, 77, cl->netchanOutgoingBuffer, sizeof(cl->netchanOutgoingBuffer),
                  cl->netchanFragmentBuffer, sizeof(cl->netchanFragmentBuffer));
    // No message is acknowledged yet; Acknowledge replaces this value.
    cl->deltaMessage = -1;
    cl->rate = 25000;
    cl->snapshotMsec = 50;
    I_strncpyz(cl->name, "Local", sizeof(cl->name));

    // The trailing parentheses zero the array, so no entity but the one set below has a baseline.
    g_svEntities.reset(new SvEntity[SV_SNAPSHOT_MAX_ENTITY_NUMS]());
    g_svEntities[baseline.number & (SV_SNAPSHOT_MAX_ENTITY_NUMS - 1)].baselinePresent = 1;
    g_svEntities[baseline.number & (SV_SNAPSHOT_MAX_ENTITY_NUMS - 1)].baseline = baseline;
    g_svEntities[cacheEntry.number & (SV_SNAPSHOT_MAX_ENTITY_NUMS - 1)].entityCacheIndex = 1;
    g_cache = cacheEntry;
}

void Stop()
{
    SV_ClearClientSlots();
    NET_ClearLoopback();
    // Cleared before the entity array is freed, so the context never holds a dangling pointer to
    // it.
    memset(&sv_snapshotContext, 0, sizeof(sv_snapshotContext));
    g_svEntities.reset();
}

int Send(const Frame &f, bool peek)
{
    ServerClient *cl = Client();
    // Read before anything is sent, so the frame filled here and the number returned belong to the
    // same message.
    const int number = cl->netchan.outgoingSequence;
    ClientSnapshotFrame *frame = SV_SnapshotFrame(cl, number);
    // Drops whatever an earlier message left in this frame. The time is not set here: f.serverTime
    // is passed on through the context only.
    memset(frame, 0, sizeof(*frame));
    frame->ps = f.ps;
    SvSnapshotRings &rings = svs.snapshotRings[kSlot];
    frame->firstAnimCmd = Copy(rings.animCmds, &svs.snapshotAnimCommands.written[kSlot], SV_SNAPSHOT_ANIM_COMMANDS,
                               f.animCmds, &frame->numAnimCmds);
    frame->firstClient =
        Copy(rings.clients, &svs.snapshotClients.written[kSlot], SV_SNAPSHOT_CLIENTS, f.clients, &frame->numClients);
    frame->firstActor =
        Copy(rings.actors, &svs.snapshotActors.written[kSlot], SV_SNAPSHOT_ACTORS, f.actors, &frame->numActors);
    frame->firstEntity = Copy(rings.entities, &svs.snapshotEntities.written[kSlot], SV_SNAPSHOT_ENTITIES, f.entities,
                              &frame->numEntities);
    SetContext(f.serverTime, peek);
    Msg msg;
    SV_BeginClientMessage(cl, &msg);
    SV_WriteClientSnapshot(&msg, cl);
    SV_FinishClientMessage(&msg, cl);
    // The frames that follow would send the rest of a fragmented message
    // before anything else.
    while (cl->netchan.unsentFragments)
    {
        // A message that went out whole never enters this loop; for a fragmented one, the call
        // below runs once, after the last fragment.
        Netchan_TransmitNextFragment(&cl->netchan);
        if (!cl->netchan.unsentFragments)
            SV_ClearNextSnapshotFrame(&cl->netchan, cl);
    }
    return number;
}

void Acknowledge(int messageNum)
{
    Client()->deltaMessage = messageNum;
}

// Takes effect at the next Send, which picks its frame and its return value by this number.
void SetNextMessage(int messageNum)
{
    Client()->netchan.outgoingSequence = messageNum;
}

// Moves only the counter; the ring's contents stay. After a first frame of 4 entities, skipping
// SV_SNAPSHOT_ENTITIES - 4 makes the next Send start at slot 0 again, over that frame's first
// record.
void SkipEntityRecords(int count)
{
    svs.snapshotEntities.written[kSlot] += count;
}

// Call it before later sends wrap the rings over this message's records, or the lists come back
// with newer ones.
Frame Records(int messageNum)
{
    const ClientSnapshotFrame *frame = SV_SnapshotFrame(Client(), messageNum);
    const SvSnapshotRings &rings = svs.snapshotRings[kSlot];
    Frame f;
    f.serverTime = frame->serverTime;
    f.ps = frame->ps;
    f.animCmds = Segment<AnimRecord>(rings.animCmds, SV_SNAPSHOT_ANIM_COMMANDS, frame->firstAnimCmd, frame->numAnimCmds);
    f.clients = Segment<ClientState>(rings.clients, SV_SNAPSHOT_CLIENTS, frame->firstClient, frame->numClients);
    f.actors = Segment<ActorState>(rings.actors, SV_SNAPSHOT_ACTORS, frame->firstActor, frame->numActors);
    f.entities = Segment<EntityState>(rings.entities, SV_SNAPSHOT_ENTITIES, frame->firstEntity, frame->numEntities);
    return f;
}
}   // namespace clsnapserver
