// Writing a client's message: the last client command it ran, the reliable
// commands it has not acknowledged, its snapshot as a delta against the last
// frame it acknowledged, download blocks and the end byte. The writers read
// the frame's snapshot context and the client's rings, never the live server.
#include "server/sv_local.h"

#include <math.h>
#include <stdint.h>
#include <string.h>

#include "net/net.h"
#include "server/sv_client_local.h"
#include "server/sv_download_local.h"
#include "server/sv_snapshot_local.h"

namespace
{
enum
{
    // The recovery keeps commands while the message stays this far below the buffer's end.
    SV_FITTING_COMMANDS_LIMIT = SV_SNAPSHOT_MESSAGE_SIZE - 6,
    SV_SLEDGEHAMMER_LIST_BITS = 2000,
    SV_SLEDGEHAMMER_ENTITY_BITS = 3000,
    // Vehicle definition types sent over the long distance: "4 wheel", "tank", "plane".
    SV_LAST_LONG_RANGE_VEHICLE = 2,
};

uint8_t sv_messageBuffer[SV_SNAPSHOT_MESSAGE_SIZE];
bool sv_huffmanBuilt;

int BitsUsed(const Msg *msg)
{
    return msg->curSize * 8 - ((msg->bit & 7) ? 8 - (msg->bit & 7) : 0);
}

// Where a trial encoding began, so that the message can be put back.
struct WritePoint
{
    int curSize;
    int bit;
    int overflowed;
    int lastEntityRef;
};

WritePoint MarkWrite(const Msg *msg)
{
    return {msg->curSize, msg->bit, msg->overflowed, msg->lastEntityRef};
}

void RewindWrite(Msg *msg, const WritePoint &p)
{
    msg->curSize = p.curSize;
    msg->bit = p.bit;
    msg->overflowed = p.overflowed;
    msg->lastEntityRef = p.lastEntityRef;
    if (p.bit & 7)
        msg->data[p.bit >> 3] &= (uint8_t)((1u << (p.bit & 7)) - 1);
}

// One frame's records in one of a client's rings.
struct Segment
{
    uint8_t *ring;
    int ringSize;
    int recordSize;
    int first;
    int count;

    void *At(int k) const
    {
        const uint32_t index = ((uint32_t)first + (uint32_t)k) % (uint32_t)ringSize;
        return ring + (size_t)index * (size_t)recordSize;
    }
    // Every record of the rings begins with its number.
    int Number(int k) const
    {
        int32_t n;
        memcpy(&n, At(k), 4);
        return n;
    }
};

float DistanceSq(const float a[3], const float b[3])
{
    const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return dx * dx + dy * dy + dz * dz;
}

bool IsLongRangeVehicle(int vehicleType)
{
    const SnapshotContext &ctx = sv_snapshotContext;
    if (!ctx.vehicleDefTypes || vehicleType < 0 || vehicleType >= ctx.vehicleDefCount)
        return false;
    const int defType = ctx.vehicleDefTypes[vehicleType];
    return defType >= 0 && defType <= SV_LAST_LONG_RANGE_VEHICLE;
}

// ---------------------------------------------------------------------------
// The numbered lists: anim commands, client states, actors.

typedef int (*WriteStructFn)(Msg *msg, int time, const void *from, const void *to, bool forceSend);

int WriteAnimCmd(Msg *msg, int time, const void *from, const void *to, bool forceSend)
{
    return MSG_WriteDeltaAnimCmd(msg, time, (const AnimCommand *)from, (const AnimCommand *)to, forceSend);
}

int WriteClientState(Msg *msg, int time, const void *from, const void *to, bool forceSend)
{
    return MSG_WriteDeltaClient(msg, time, (const ClientState *)from, (const ClientState *)to, forceSend);
}

int WriteActor(Msg *msg, int time, const void *from, const void *to, bool forceSend)
{
    return MSG_WriteDeltaActor(msg, time, (const ActorState *)from, (const ActorState *)to, forceSend);
}

// A removal that does not come after the list's last number would be read
// as another record: the client can not be sent a valid list and goes.
bool ClientRemovalInOrder(Msg *msg, ServerClient *cl, const Segment &from, const Segment &to, int newNum, int oldNum)
{
    if (oldNum > msg->lastEntityRef)
        return true;
    Com_Printf(CON_CHANNEL_SERVER,
               "** Client index LE msg->lastEntityRef:\n**   lastEntityRef is %d  clientIndex is %d\n"
               "**   newnum %d  oldnum %d  from_num_clients %d  to_num_clients %d\n"
               "**   from_first_client %d  to_first_client %d  numSnapshotClients %d\n",
               msg->lastEntityRef, oldNum, newNum, oldNum, from.count, to.count, from.first, to.first,
               sv_snapshotContext.slots[SV_ClientNum(cl)].next[SV_RING_CLIENTS]);
    SV_DropClient(cl, "EXE_TRANSMITERROR");
    return false;
}

// Merges the base frame's records with the new frame's by number: a record
// in both goes as a delta, one only in the new frame in full, one only in
// the base as a removal. A 0 bit ends the list.
void WriteStructList(Msg *msg, ServerClient *cl, int time, const Segment &from, const Segment &to, WriteStructFn write,
                     bool checkRemovals)
{
    msg->lastEntityRef = -1;
    int oldIndex = 0, newIndex = 0;
    while (newIndex < to.count || oldIndex < from.count)
    {
        const int newNum = newIndex < to.count ? to.Number(newIndex) : INT32_MAX;
        const int oldNum = oldIndex < from.count ? from.Number(oldIndex) : INT32_MAX;
        if (newNum == oldNum)
        {
            write(msg, time, from.At(oldIndex++), to.At(newIndex++), false);
        }
        else if (newNum < oldNum)
        {
            write(msg, time, nullptr, to.At(newIndex++), true);
        }
        else
        {
            if (checkRemovals && !ClientRemovalInOrder(msg, cl, from, to, newNum, oldNum))
                break;
            write(msg, time, from.At(oldIndex++), nullptr, false);
        }
    }
    MSG_WriteBit0(msg);
}

// ---------------------------------------------------------------------------
// The entity list.

int SnapshotFlags(int source)
{
    int flags = MSG_DELTA_REMOVE_BIT | MSG_DELTA_SOURCE | source;
    if (source != MSG_SOURCE_DELTA)
        flags |= MSG_DELTA_FORCE;   // the client does not hold it yet: it goes even when equal to its base
    return flags;
}

// The cheapest way to send an entity the client does not hold as it is:
// after the chosen base, every entity of its type the client can name as
// another base is tried, from the highest number down; the fewest bits win,
// a tie going to the later try.
void WriteEntityTryingBases(Msg *msg, int time, const EntityState *base, int flags, const EntityState *to,
                            const Segment &from, const Segment &written, int writtenCount)
{
    const WritePoint start = MarkWrite(msg);
    int bestBits = MSG_WriteDeltaEntity(msg, time, base, to, flags);
    const EntityState *bestBase = base;
    int bestFlags = flags;
    bool lastIsBest = true;
    auto tryBase = [&](const EntityState *candidate)
    {
        if (candidate->eType != to->eType)
            return;
        RewindWrite(msg, start);
        const int otherFlags = SnapshotFlags(MSG_SOURCE_OTHER);
        const int bits = MSG_WriteDeltaEntity(msg, time, candidate, to, otherFlags);
        lastIsBest = bits <= bestBits;
        if (lastIsBest)
        {
            bestBits = bits;
            bestBase = candidate;
            bestFlags = otherFlags;
        }
    };
    // The base frame's entities from the same number up, then this frame's below it.
    for (int k = from.count - 1; k >= 0; --k)
    {
        const EntityState *candidate = (const EntityState *)from.At(k);
        if (candidate->number < to->number)
            break;
        tryBase(candidate);
    }
    for (int k = writtenCount - 1; k >= 0; --k)
        tryBase((const EntityState *)written.At(k));
    if (!lastIsBest)
    {
        RewindWrite(msg, start);
        MSG_WriteDeltaEntity(msg, time, bestBase, to, bestFlags);
    }
}

// The record an entity's delta flags name as its base (null: the zero state).
const EntityState *DeltaBaseRecord(int flags, const EntityState *from, const EntityState *to)
{
    const SnapshotContext &ctx = sv_snapshotContext;
    switch (flags & MSG_DELTA_SOURCE_MASK)
    {
    case MSG_SOURCE_DELTA:
        return from;
    case MSG_SOURCE_BASELINE:
        return &ctx.svEntities[to->number & (SV_SNAPSHOT_MAX_ENTITY_NUMS - 1)].baseline;
    case MSG_SOURCE_CACHE:
        return &ctx.entityCache[(flags >> MSG_DELTA_BASE_SHIFT) - 1];
    default:
        return nullptr;
    }
}

// Whether a far, slow entity of a sledgehammered message keeps its old state.
bool SledgehammerKeepsOld(const SnapshotInfo *info, const EntityState *from, const EntityState *to)
{
    const int type = to->eType;
    if (type != ET_MISSILE && type != ET_SCRIPTMOVER && type != ET_MG42 && type != ET_VEHICLE)
        return false;
    const float distSq = DistanceSq(&info->viewOrigin.x, to->lerp.pos.trBase);
    if (distSq <= SV_CULL_NEAR_SQ)
        return false;
    float limit = SV_CULL_FAR_SQ;
    if (type == ET_VEHICLE && IsLongRangeVehicle(to->un2.vehicleState.vehicleType))
        limit = SV_CULL_VEHICLE_SQ;
    if (SV_EntityInFront(info->viewOrigin, to->lerp.pos.trBase, info->yawCos, info->yawSin) && distSq <= limit)
        return false;
    return DistanceSq(from->lerp.pos.trBase, to->lerp.pos.trBase) < SV_CULL_MOVE_SQ;
}

void WriteSnapshotEntities(Msg *msg, SnapshotInfo *info, int time, const Segment &from, const Segment &to)
{
    msg->lastEntityRef = -1;
    int oldIndex = 0, newIndex = 0;
    while (newIndex < to.count || oldIndex < from.count)
    {
        if (BitsUsed(msg) > SV_SLEDGEHAMMER_ENTITY_BITS)
            info->sledgehammer = 1;
        EntityState *newEnt = newIndex < to.count ? (EntityState *)to.At(newIndex) : nullptr;
        const EntityState *oldEnt = oldIndex < from.count ? (const EntityState *)from.At(oldIndex) : nullptr;
        const int newNum = newEnt ? newEnt->number : INT32_MAX;
        const int oldNum = oldEnt ? oldEnt->number : INT32_MAX;
        if (newNum < oldNum)
            oldEnt = nullptr;
        else if (oldNum < newNum)
            newEnt = nullptr;
        if (newEnt)
            ++newIndex;
        if (oldEnt)
            ++oldIndex;
        if (!newEnt)
        {
            MSG_WriteDeltaEntity(msg, time, oldEnt, nullptr, 0);
            continue;
        }
        // A reused slot is another entity: nothing of the old one may stand for it.
        if (oldEnt && oldEnt->lerp.useCount == newEnt->lerp.useCount)
        {
            const bool idleMover = newEnt->eType == ET_SCRIPTMOVER && newEnt->index == 0 &&
                                   newEnt->loopSound == oldEnt->loopSound &&
                                   newEnt->eventSequence == oldEnt->eventSequence;
            if (idleMover || (info->sledgehammer && SledgehammerKeepsOld(info, oldEnt, newEnt)))
            {
                // The client keeps the old state, and the next delta is taken against it.
                *newEnt = *oldEnt;
                continue;
            }
        }
        const int flags = SV_GetEntityDeltaBase(info, oldEnt, newEnt);
        const EntityState *base = DeltaBaseRecord(flags, oldEnt, newEnt);
        const int source = flags & MSG_DELTA_SOURCE_MASK;
        if (source == MSG_SOURCE_NULL || source == MSG_SOURCE_CACHE)
            WriteEntityTryingBases(msg, time, base, flags, newEnt, from, to, newIndex - 1);
        else
            MSG_WriteDeltaEntity(msg, time, base, newEnt, flags);
    }
    MSG_WriteEntityIndex(msg, SV_SNAPSHOT_END_OF_ENTITIES, 10);
}
}   // namespace

int SV_GetEntityDeltaBase(const SnapshotInfo *, const EntityState *from, const EntityState *to)
{
    if (!to)
        return 0;
    if (from && from->lerp.useCount == to->lerp.useCount)
        return SnapshotFlags(MSG_SOURCE_DELTA);
    const SnapshotContext &ctx = sv_snapshotContext;
    const SvEntity *svEnt = ctx.svEntities ? &ctx.svEntities[to->number & (SV_SNAPSHOT_MAX_ENTITY_NUMS - 1)] : nullptr;
    if (svEnt && svEnt->baselinePresent)
        return SnapshotFlags(MSG_SOURCE_BASELINE);
    if (svEnt && svEnt->entityCacheIndex > 0 && svEnt->entityCacheIndex <= ctx.entityCacheCount && ctx.entityCache)
        return SnapshotFlags(MSG_SOURCE_CACHE) | (svEnt->entityCacheIndex << MSG_DELTA_BASE_SHIFT);
    return SnapshotFlags(MSG_SOURCE_NULL);
}

void SV_BeginClientMessage(ServerClient *cl, Msg *msg)
{
    if (!sv_huffmanBuilt)
    {
        MSG_InitHuffman();
        sv_huffmanBuilt = true;
    }
    MSG_Init(msg, sv_messageBuffer, (int)sizeof(sv_messageBuffer));
    msg->lastEntityRef = -1;
    MSG_WriteLong(msg, cl->lastClientCommand);
    if (cl->state == SV_CS_ACTIVE || cl->state == SV_CS_ZOMBIE)
        SV_ResendUnackedCommands(msg, cl);
}

void SV_ResendUnackedCommands(Msg *msg, ServerClient *cl)
{
    SvReliableRing &ring = cl->reliable;
    const bool debug = SV_DvarIsSet("sv_debugReliableCmds");
    if (debug && ring.sequence - ring.acknowledge >= 2)
        Com_Printf(CON_CHANNEL_SERVER, "Client %s has the following un-ack'd reliable commands:\n", cl->name);
    for (int n = ring.acknowledge + 1; n <= ring.sequence; ++n)
    {
        const SvReliableCommand *command = SV_ReliableCommand(cl, n);
        MSG_WriteByte(msg, SVC_SERVERCOMMAND);
        MSG_WriteLong(msg, n);
        MSG_WriteString(msg, command->text);
        if (debug && ring.sequence - ring.acknowledge >= 2)
            Com_Printf(CON_CHANNEL_SERVER, "Sending %s un-ack'd cmd %i: time: %i %s\n", cl->name,
                       n - ring.acknowledge - 1, command->time, command->text);
    }
    ring.sent = ring.sequence;
}

void SV_WriteFittingCommands(Msg *msg, ServerClient *cl)
{
    SvReliableRing &ring = cl->reliable;
    for (int n = ring.acknowledge + 1; n <= ring.sequence; ++n)
    {
        const char *text = SV_ReliableCommand(cl, n)->text;
        if (msg->curSize + (int)strlen(text) >= SV_FITTING_COMMANDS_LIMIT)
            break;
        MSG_WriteByte(msg, SVC_SERVERCOMMAND);
        MSG_WriteLong(msg, n);
        MSG_WriteString(msg, text);
        if (n > ring.sent)
            ring.sent = n;
    }
}

void SV_PrintUnackedCommands(ServerClient *cl)
{
    Com_Printf(CON_CHANNEL_SERVER, "-- Unacknowledged Server Commands for client %i:%s --\n", SV_ClientNum(cl),
               cl->name);
    const SvReliableRing &ring = cl->reliable;
    for (int n = ring.acknowledge + 1; n <= ring.sequence; ++n)
    {
        const SvReliableCommand *command = SV_ReliableCommand(cl, n);
        Com_Printf(CON_CHANNEL_SERVER, "cmd %5d: %8d: %s\n", n, command->time, command->text);
    }
    Com_Printf(CON_CHANNEL_SERVER, "----------\n");
}

void SV_WriteClientSnapshot(Msg *msg, ServerClient *cl)
{
    const SnapshotContext &ctx = sv_snapshotContext;
    const int slot = SV_ClientNum(cl);
    const SnapshotSlotRings &rings = ctx.slots[slot];
    ClientSnapshotFrame *frame = SV_SnapshotFrame(cl, cl->netchan.outgoingSequence);
    const int serverTime = ctx.serverTime;
    frame->serverTime = serverTime;

    SnapshotInfo info = {};
    info.clientNum = slot;
    info.client = cl;
    info.viewOrigin = {frame->ps.origin[0], frame->ps.origin[1], frame->ps.origin[2]};
    const float yaw = frame->ps.viewangles[1] * 0.017453292f;
    info.yawCos = cosf(yaw);
    info.yawSin = sinf(yaw);

    // The base: the frame the client acknowledged, while it is recent and its
    // entities are still in the ring.
    const ClientSnapshotFrame *base = nullptr;
    int deltaNum = 0;
    if (cl->deltaMessage > 0 && cl->state == SV_CS_ACTIVE)
    {
        const int diff = cl->netchan.outgoingSequence - cl->deltaMessage;
        const bool spam = SV_DvarIsSet("sv_showPingSpam");
        if (diff >= SV_SNAPSHOT_MAX_DELTA_AGE)
        {
            if (spam)
                Com_Printf(CON_CHANNEL_SERVER, "%s: Delta request from out of date packet.\n", cl->name);
        }
        else if (diff > 0)   // a message not yet sent is no base
        {
            const ClientSnapshotFrame *candidate = SV_SnapshotFrame(cl, cl->deltaMessage);
            const int counter = rings.next[SV_RING_ENTITIES];
            const int oldest = counter - ctx.ringSizes[SV_RING_ENTITIES];
            if (candidate->firstEntity < oldest)
            {
                if (spam)
                    Com_Printf(CON_CHANNEL_SERVER,
                               "%s: Delta request from out of date entities - delta against entity %i, oldest is %i, "
                               "current is %i.  Their old snapshot had %i entities in it\n",
                               cl->name, candidate->firstEntity, oldest, counter, candidate->numEntities);
            }
            else
            {
                base = candidate;
                deltaNum = diff;
            }
        }
    }

    if (cl->state == SV_CS_ACTIVE)
        cl->snapshotActive = 1;
    else if (cl->state != SV_CS_ZOMBIE)
        cl->snapshotActive = 0;
    const bool peek = SV_IsLoopbackClient(cl) && ctx.snapshotPeek;
    int flags = ctx.snapFlagServerBit;
    if (cl->rateDelayed)
        flags |= SV_SNAPFLAG_RATE_DELAYED;
    if (!cl->snapshotActive)
        flags |= SV_SNAPFLAG_NOT_ACTIVE;
    if (peek)
        flags |= SV_SNAPFLAG_PEEK;
    MSG_WriteByte(msg, SVC_SNAPSHOT);
    MSG_WriteLong(msg, serverTime);
    MSG_WriteByte(msg, deltaNum);
    MSG_WriteByte(msg, flags);
    MSG_WriteDeltaPlayerstate(&info, msg, serverTime, base ? &base->ps : nullptr, &frame->ps);

    // The four lists in their wire order.
    struct List
    {
        int ring;
        uint8_t *records;
        int recordSize;
        int newFirst, newCount;
        int oldFirst, oldCount;
    };
    const List lists[SV_RING_COUNT] = {
        {SV_RING_ANIM_COMMANDS, (uint8_t *)rings.animCmds, (int)sizeof(AnimCommand), frame->firstAnimCmd,
         frame->numAnimCmds, base ? base->firstAnimCmd : 0, base ? base->numAnimCmds : 0},
        {SV_RING_CLIENTS, (uint8_t *)rings.clients, (int)sizeof(ClientState), frame->firstClient, frame->numClients,
         base ? base->firstClient : 0, base ? base->numClients : 0},
        {SV_RING_ACTORS, (uint8_t *)rings.actors, (int)sizeof(ActorState), frame->firstActor, frame->numActors,
         base ? base->firstActor : 0, base ? base->numActors : 0},
        {SV_RING_ENTITIES, (uint8_t *)rings.entities, (int)sizeof(EntityState), frame->firstEntity, frame->numEntities,
         base ? base->firstEntity : 0, base ? base->numEntities : 0},
    };
    for (const List &list : lists)
    {
        const int ringSize = ctx.ringSizes[list.ring];
        if (peek)
        {
            // The client in this process reads the records from the ring itself.
            MSG_WriteLong(msg, (int)(intptr_t)list.records);
            MSG_WriteLong(msg, list.newCount);
            MSG_WriteLong(msg, list.newFirst);
            MSG_WriteLong(msg, ringSize);
            continue;
        }
        const Segment to = {list.records, ringSize, list.recordSize, list.newFirst, list.newCount};
        const Segment from = {list.records, ringSize, list.recordSize, list.oldFirst, list.oldCount};
        switch (list.ring)
        {
        case SV_RING_ANIM_COMMANDS:
            WriteStructList(msg, cl, serverTime, from, to, WriteAnimCmd, false);
            break;
        case SV_RING_CLIENTS:
            WriteStructList(msg, cl, serverTime, from, to, WriteClientState, true);
            break;
        case SV_RING_ACTORS:
            WriteStructList(msg, cl, serverTime, from, to, WriteActor, false);
            if (BitsUsed(msg) > SV_SLEDGEHAMMER_LIST_BITS)
                info.sledgehammer = 1;
            break;
        default:
            WriteSnapshotEntities(msg, &info, serverTime, from, to);
            break;
        }
    }
    const Dvar *pad = Dvar_FindVar("sv_padPackets");
    for (int i = pad ? pad->current.integer : 0; i > 0 && !msg->overflowed; --i)
        MSG_WriteByte(msg, 0);
}

void SV_FinishClientMessage(Msg *msg, ServerClient *cl)
{
    if (cl->state != SV_CS_ZOMBIE)
        SV_WriteDownloadToClient(cl, msg);
    MSG_WriteByte(msg, SVC_EOF);
    if (msg->overflowed)
    {
        Com_PrintWarning(CON_CHANNEL_SERVER, "WARNING: msg overflowed for %s, trying to recover\n", cl->name);
        const bool inWorld = cl->state == SV_CS_ACTIVE || cl->state == SV_CS_ZOMBIE;
        if (inWorld)
        {
            SV_PrintUnackedCommands(cl);
            MSG_Init(msg, msg->data, msg->maxSize);
            msg->lastEntityRef = -1;
            MSG_WriteLong(msg, cl->lastClientCommand);
            SV_WriteFittingCommands(msg, cl);
            MSG_WriteByte(msg, SVC_EOF);
        }
        if (!inWorld || msg->overflowed)
        {
            Com_PrintWarning(CON_CHANNEL_SERVER, "WARNING: client disconnected for msg overflow: %s\n", cl->name);
            NET_OutOfBandPrint(NS_SERVER, false, cl->netchan.remoteAddress, "disconnect");
            SV_DropClient(cl, "EXE_SERVERMESSAGEOVERFLOW");
            return;
        }
    }
    SV_SendMessageToClient(msg, cl, SV_MessageWantsFragmentAcks(msg));
}
