// Snapshots: the server's view of the world for this client, delta-coded
// against a snapshot the client acknowledged.
//
// Byte 10 is followed by the server time, the delta number (how many
// messages back the base is, 0 for none), the flags, the player state
// against the base's, and four lists merged with the base's lists by record
// number: anim commands, client states, actors (each ended by a 0 bit) and
// entities (ended by the number 1023). A record the server leaves out is
// unchanged from the base. On loopback the server may instead name its own
// rings (the ring-reference flag): each list is then the ring's address,
// the count, the first counter and the ring's size, and the records are
// copied from there.
//
// Everything is checked before use: a base the client does not hold, a
// record number out of order, a removal of a record the base lacks, a delta
// source without its base, ring references from anything but loopback.
// Such a message ends the connection with its reason; the records are
// decoded into scratch lists first, so the rings and frames keep nothing of
// a message that fails.
#include "client/cl_net_local.h"

#include <string.h>

#include "core/core.h"

namespace
{
enum
{
    ENTITY_LIST_END = 1023,
    ENTITY_INDEX_BITS = 10,
    CLIENT_INDEX_BITS = 2,
    ACTOR_INDEX_BITS = 5,
    ANIM_CMD_INDEX_BITS = 10,
    MAX_DELTA_BACK = 12,   // a server deltas no further back than this
};

// One list's geometry: the ring, its counter and the fields of each frame
// that place a segment in it.
struct ListKind
{
    int ringSize;
    int recordSize;
    int maxPerSnapshot;
    int indexBits;
    int ClNetSnapshot::*count;
    uint32_t ClNetSnapshot::*first;
    uint32_t ClNetConnection::*next;
};

const ListKind kAnimCmdList = {CL_NET_ANIM_CMD_RING,      (int)sizeof(NetAnimCommand), CL_NET_SNAPSHOT_ANIM_CMDS,
                               ANIM_CMD_INDEX_BITS,       &ClNetSnapshot::numAnimCmds,   &ClNetSnapshot::firstAnimCmd,
                               &ClNetConnection::nextAnimCmd};
const ListKind kClientList = {CL_NET_CLIENT_RING,     (int)sizeof(ClientState),    CL_NET_SNAPSHOT_CLIENTS,
                              CLIENT_INDEX_BITS,      &ClNetSnapshot::numClients, &ClNetSnapshot::firstClient,
                              &ClNetConnection::nextClient};
const ListKind kActorList = {CL_NET_ACTOR_RING,     (int)sizeof(ActorState),    CL_NET_SNAPSHOT_ACTORS,
                             ACTOR_INDEX_BITS,      &ClNetSnapshot::numActors, &ClNetSnapshot::firstActor,
                             &ClNetConnection::nextActor};
const ListKind kEntityList = {CL_NET_ENTITY_RING,      (int)sizeof(EntityState),    CL_NET_SNAPSHOT_ENTITIES,
                              ENTITY_INDEX_BITS,       &ClNetSnapshot::numEntities, &ClNetSnapshot::firstEntity,
                              &ClNetConnection::nextEntity};

uint8_t *RingBase(ClNetConnection *conn, const ListKind &kind)
{
    if (&kind == &kEntityList)
        return (uint8_t *)conn->entities;
    if (&kind == &kClientList)
        return (uint8_t *)conn->clients;
    if (&kind == &kActorList)
        return (uint8_t *)conn->actors;
    return (uint8_t *)conn->animCmds;
}

const uint8_t *RingBase(const ClNetConnection *conn, const ListKind &kind)
{
    return RingBase(const_cast<ClNetConnection *>(conn), kind);
}

const void *RingRecord(const ClNetConnection *conn, const ListKind &kind, const ClNetSnapshot *snap, int k)
{
    if (!snap || k < 0 || k >= snap->*kind.count)
        return nullptr;
    const uint32_t at = (snap->*kind.first + (uint32_t)k) % (uint32_t)kind.ringSize;
    return RingBase(conn, kind) + (size_t)at * (size_t)kind.recordSize;
}

int RecordNumber(const void *record)
{
    int32_t n;
    memcpy(&n, record, 4);
    return n;
}

// The records of the snapshot being read, before they go into the rings.
struct Scratch
{
    EntityState entities[CL_NET_SNAPSHOT_ENTITIES];
    ClientState clients[CL_NET_SNAPSHOT_CLIENTS];
    ActorState actors[CL_NET_SNAPSHOT_ACTORS];
    NetAnimCommand animCmds[CL_NET_SNAPSHOT_ANIM_CMDS];
    int counts[4];
};
Scratch cl_scratch;

void *ScratchRecord(const ListKind &kind, int k)
{
    uint8_t *base;
    if (&kind == &kEntityList)
        base = (uint8_t *)cl_scratch.entities;
    else if (&kind == &kClientList)
        base = (uint8_t *)cl_scratch.clients;
    else if (&kind == &kActorList)
        base = (uint8_t *)cl_scratch.actors;
    else
        base = (uint8_t *)cl_scratch.animCmds;
    return base + (size_t)k * (size_t)kind.recordSize;
}

int &ScratchCount(const ListKind &kind)
{
    if (&kind == &kEntityList)
        return cl_scratch.counts[0];
    if (&kind == &kClientList)
        return cl_scratch.counts[1];
    if (&kind == &kActorList)
        return cl_scratch.counts[2];
    return cl_scratch.counts[3];
}

// The next record of the new list; null when the list is full.
void *PushRecord(const ListKind &kind)
{
    int &count = ScratchCount(kind);
    if (count >= kind.maxPerSnapshot)
        return nullptr;
    return ScratchRecord(kind, count++);
}

bool Fail(ClNetConnection *conn, const char *reason)
{
    CL_NetEnd(conn, reason);
    return false;
}

// Walks the base's segment of one list in record order.
struct OldCursor
{
    const ClNetConnection *conn;
    const ListKind *kind;
    const ClNetSnapshot *base;   // null: the list had nothing before
    int k;
    const void *Record() const { return base ? RingRecord(conn, *kind, base, k) : nullptr; }
    int Number() const
    {
        const void *r = Record();
        return r ? RecordNumber(r) : 0x7fffffff;
    }
};

// The base's records below a number go into the new list unchanged.
bool CopyOldBelow(OldCursor *old, int number)
{
    while (old->Record() && old->Number() < number)
    {
        void *to = PushRecord(*old->kind);
        if (!to)
            return false;
        memcpy(to, old->Record(), (size_t)old->kind->recordSize);
        ++old->k;
    }
    return true;
}

// An anim-command, client-state or actor list: 1 bit per record, its
// number, then the record as a delta of the base's (or, new, of the list's
// empty record); a 0 bit ends it.
bool ParseStructList(ClNetConnection *conn, Msg *msg, int time, const ListKind &kind, const ClNetSnapshot *base,
                     const void *emptyRecord, int fieldCount, const NetField *fields, const char *reason)
{
    OldCursor old = {conn, &kind, base, 0};
    msg->lastEntityRef = -1;
    for (;;)
    {
        const int more = MSG_ReadBit(msg);
        if (msg->overflowed)
            return Fail(conn, reason);
        if (!more)
            break;
        const int previous = msg->lastEntityRef;
        const int number = MSG_ReadEntityIndex(msg, kind.indexBits);
        if (msg->overflowed || number <= previous)
            return Fail(conn, reason);
        if (!CopyOldBelow(&old, number))
            return Fail(conn, reason);
        const bool inOld = old.Record() && old.Number() == number;
        uint8_t record[sizeof(ClientState)];
        static_assert(sizeof(ClientState) >= sizeof(ActorState) && sizeof(ClientState) >= sizeof(NetAnimCommand),
                      "record scratch");
        const int removed =
            MSG_ReadDeltaStruct(msg, time, inOld ? old.Record() : emptyRecord, record, number, fieldCount, fields);
        if (msg->overflowed)
            return Fail(conn, reason);
        if (inOld)
            ++old.k;
        if (removed)
        {
            // Only a record the base holds can go.
            if (!inOld)
                return Fail(conn, reason);
            continue;
        }
        void *to = PushRecord(kind);
        if (!to)
            return Fail(conn, reason);
        memcpy(to, record, (size_t)kind.recordSize);
    }
    if (!CopyOldBelow(&old, 0x7fffffff))
        return Fail(conn, reason);
    return true;
}

// The base of an entity by its delta source.
const EntityState *EntityBase(ClNetConnection *conn, Msg *msg, int source, int number, const OldCursor &old,
                              bool inOld)
{
    static const EntityState nullState = {};
    switch (source)
    {
    case MSG_SOURCE_NULL:
        return &nullState;
    case MSG_SOURCE_DELTA:
        return inOld ? (const EntityState *)old.Record() : nullptr;
    case MSG_SOURCE_OTHER:
    {
        // A lower number from this snapshot, or an equal or higher one from
        // the base.
        const int other = MSG_ReadEntityDeltaBase(msg, source, ENTITY_LIST_END);
        if (other < 0)
            return nullptr;
        if (other < number)
        {
            for (int k = ScratchCount(kEntityList) - 1; k >= 0; --k)
                if (cl_scratch.entities[k].number == other)
                    return &cl_scratch.entities[k];
            return nullptr;
        }
        for (int k = old.k; old.base && k < old.base->numEntities; ++k)
        {
            const EntityState *e = (const EntityState *)RingRecord(conn, kEntityList, old.base, k);
            if (e->number == other)
                return e;
            if (e->number > other)
                break;
        }
        return nullptr;
    }
    case MSG_SOURCE_CACHE:
    {
        const int index = MSG_ReadEntityDeltaBase(msg, source, conn->spawnerBaselineCount);
        return index < 0 ? nullptr : &conn->spawnerBaselines[index - 1];
    }
    case MSG_SOURCE_BASELINE:
        return conn->baselineSet[number] ? &conn->baselines[number] : nullptr;
    default:
        return nullptr;
    }
}

bool ParseEntityList(ClNetConnection *conn, Msg *msg, int time, const ClNetSnapshot *base)
{
    const char *reason = "CL_ParsePacketEntities: bad entity list";
    OldCursor old = {conn, &kEntityList, base, 0};
    msg->lastEntityRef = -1;
    for (;;)
    {
        const int previous = msg->lastEntityRef;
        const int number = MSG_ReadEntityIndex(msg, ENTITY_INDEX_BITS);
        if (msg->overflowed || number <= previous)
            return Fail(conn, reason);
        if (number == ENTITY_LIST_END)
            break;
        if (!CopyOldBelow(&old, number))
            return Fail(conn, reason);
        const bool inOld = old.Record() && old.Number() == number;
        const int source = MSG_ReadEntityDeltaSource(msg);
        if (msg->overflowed)
            return Fail(conn, reason);
        if (source == MSG_DELTA_REMOVED)
        {
            if (!inOld)
                return Fail(conn, reason);
            ++old.k;
            continue;
        }
        const EntityState *from = EntityBase(conn, msg, source, number, old, inOld);
        if (!from || msg->overflowed)
            return Fail(conn, "CL_ParsePacketEntities: delta from a base the client does not hold");
        EntityState *to = (EntityState *)PushRecord(kEntityList);
        if (!to)
            return Fail(conn, reason);
        MSG_ReadDeltaEntity(msg, time, from, to, number);
        if (msg->overflowed)
            return Fail(conn, reason);
        if (inOld)
            ++old.k;
    }
    if (!CopyOldBelow(&old, 0x7fffffff))
        return Fail(conn, reason);
    return true;
}

// A list given as a reference to the in-process server's ring: the records
// are copied, and must be in increasing number within the list's range.
bool ReadRingReference(ClNetConnection *conn, Msg *msg, const ListKind &kind, int numberLimit)
{
    const char *reason = "CL_ParseSnapshot: bad ring reference";
    const uint32_t address = (uint32_t)MSG_ReadLong(msg);
    const int count = MSG_ReadLong(msg);
    const uint32_t first = (uint32_t)MSG_ReadLong(msg);
    const int size = MSG_ReadLong(msg);
    if (msg->overflowed || !address || size != kind.ringSize || count < 0 || count > kind.maxPerSnapshot)
        return Fail(conn, reason);
    static_assert(sizeof(void *) == sizeof(uint32_t), "a ring reference is a 32-bit address");
    const uint8_t *ring = (const uint8_t *)(uintptr_t)address;
    int previous = -1;
    for (int k = 0; k < count; ++k)
    {
        const uint32_t at = (first + (uint32_t)k) % (uint32_t)size;
        const uint8_t *record = ring + (size_t)at * (size_t)kind.recordSize;
        const int number = RecordNumber(record);
        if (number <= previous || number >= numberLimit)
            return Fail(conn, reason);
        previous = number;
        memcpy(PushRecord(kind), record, (size_t)kind.recordSize);
    }
    return true;
}

// The frame a delta number names, when the client still holds it whole.
const ClNetSnapshot *DeltaBase(const ClNetConnection *conn, int deltaNum)
{
    const int messageNum = conn->serverMessageSequence - deltaNum;
    const ClNetSnapshot *base = &conn->snapshots[messageNum & (CL_NET_SNAPSHOT_FRAMES - 1)];
    if (!base->valid || base->messageNum != messageNum)
        return nullptr;
    const ListKind *kinds[] = {&kAnimCmdList, &kClientList, &kActorList, &kEntityList};
    for (const ListKind *kind : kinds)
        if (conn->*kind->next - base->*kind->first > (uint32_t)kind->ringSize)
            return nullptr;   // overwritten by later snapshots
    return base;
}

// The scratch lists go into the rings as the new frame's segments.
void StoreLists(ClNetConnection *conn, ClNetSnapshot *snap)
{
    const ListKind *kinds[] = {&kAnimCmdList, &kClientList, &kActorList, &kEntityList};
    for (const ListKind *kind : kinds)
    {
        const int count = ScratchCount(*kind);
        snap->*kind->first = conn->*kind->next;
        snap->*kind->count = count;
        uint8_t *ring = RingBase(conn, *kind);
        for (int k = 0; k < count; ++k)
        {
            const uint32_t at = (conn->*kind->next + (uint32_t)k) % (uint32_t)kind->ringSize;
            memcpy(ring + (size_t)at * (size_t)kind->recordSize, ScratchRecord(*kind, k), (size_t)kind->recordSize);
        }
        conn->*kind->next += (uint32_t)count;
    }
}

ClNetSnapshot cl_newSnapshot;
}   // namespace

void CL_NetClearSnapshots(ClNetConnection *conn)
{
    memset(conn->snapshots, 0, sizeof(conn->snapshots));
    conn->lastSnapshotMessage = -1;
    conn->snapshotCount = 0;
    conn->nextEntity = conn->nextClient = conn->nextActor = conn->nextAnimCmd = 0;
}

bool CL_NetParseSnapshot(ClNetConnection *conn, Msg *msg)
{
    ClNetSnapshot &snap = cl_newSnapshot;
    memset(&snap, 0, sizeof(snap));
    snap.messageNum = conn->serverMessageSequence;
    snap.serverTime = MSG_ReadLong(msg);
    snap.deltaNum = MSG_ReadByte(msg);
    snap.flags = MSG_ReadByte(msg);
    if (msg->overflowed)
        return Fail(conn, "CL_ParseSnapshot: snapshot cut short");

    const ClNetSnapshot *base = nullptr;
    if (snap.deltaNum)
    {
        base = snap.deltaNum <= MAX_DELTA_BACK ? DeltaBase(conn, snap.deltaNum) : nullptr;
        if (!base)
            return Fail(conn, "CL_ParseSnapshot: delta from a snapshot the client does not hold");
    }
    const bool references = (snap.flags & SNAPFLAG_RING_REFERENCES) != 0;
    // Only the server in this process can name its memory.
    if (references && conn->serverAddress.type != NA_LOOPBACK)
        return Fail(conn, "CL_ParseSnapshot: ring references from a remote server");

    MSG_ReadDeltaPlayerstate(msg, snap.serverTime, base ? &base->ps : nullptr, &snap.ps);
    if (msg->overflowed)
        return Fail(conn, "CL_ParseSnapshot: bad player state");

    memset(cl_scratch.counts, 0, sizeof(cl_scratch.counts));
    if (references)
    {
        if (!ReadRingReference(conn, msg, kAnimCmdList, CL_NET_SNAPSHOT_ANIM_CMDS) ||
            !ReadRingReference(conn, msg, kClientList, CL_NET_SNAPSHOT_CLIENTS) ||
            !ReadRingReference(conn, msg, kActorList, CL_NET_SNAPSHOT_ACTORS) ||
            !ReadRingReference(conn, msg, kEntityList, ENTITY_LIST_END))
            return false;
    }
    else
    {
        int count;
        const NetField *animFields = MSG_GetAnimCommandFields(&count);
        if (!ParseStructList(conn, msg, snap.serverTime, kAnimCmdList, base, MSG_GetDefaultAnimCommand(), count,
                             animFields, "CL_ParseSnapshot: bad anim command list"))
            return false;
        const NetField *clientFields = MSG_GetClientStateFields(&count);
        if (!ParseStructList(conn, msg, snap.serverTime, kClientList, base, nullptr, count, clientFields,
                             "CL_ParseSnapshot: bad client state list"))
            return false;
        const NetField *actorFields = MSG_GetActorStateFields(&count);
        if (!ParseStructList(conn, msg, snap.serverTime, kActorList, base, nullptr, count, actorFields,
                             "CL_ParseSnapshot: bad actor list"))
            return false;
        if (!ParseEntityList(conn, msg, snap.serverTime, base))
            return false;
    }

    StoreLists(conn, &snap);
    snap.valid = 1;
    conn->snapshots[snap.messageNum & (CL_NET_SNAPSHOT_FRAMES - 1)] = snap;
    conn->lastSnapshotMessage = snap.messageNum;
    ++conn->snapshotCount;
    return true;
}

const ClNetSnapshot *CL_NetLastSnapshot(const ClNetConnection *conn)
{
    if (conn->lastSnapshotMessage < 0)
        return nullptr;
    const ClNetSnapshot *snap = &conn->snapshots[conn->lastSnapshotMessage & (CL_NET_SNAPSHOT_FRAMES - 1)];
    return snap->valid && snap->messageNum == conn->lastSnapshotMessage ? snap : nullptr;
}

const EntityState *CL_NetSnapshotEntity(const ClNetConnection *conn, const ClNetSnapshot *snap, int k)
{
    return (const EntityState *)RingRecord(conn, kEntityList, snap, k);
}

const ClientState *CL_NetSnapshotClient(const ClNetConnection *conn, const ClNetSnapshot *snap, int k)
{
    return (const ClientState *)RingRecord(conn, kClientList, snap, k);
}

const ActorState *CL_NetSnapshotActor(const ClNetConnection *conn, const ClNetSnapshot *snap, int k)
{
    return (const ActorState *)RingRecord(conn, kActorList, snap, k);
}

const NetAnimCommand *CL_NetSnapshotAnimCmd(const ClNetConnection *conn, const ClNetSnapshot *snap, int k)
{
    return (const NetAnimCommand *)RingRecord(conn, kAnimCmdList, snap, k);
}

const EntityState *CL_NetSnapshotFindEntity(const ClNetConnection *conn, const ClNetSnapshot *snap, int number)
{
    // Numbers rise through the list: a binary search.
    int low = 0;
    int high = snap ? snap->numEntities - 1 : -1;
    while (low <= high)
    {
        const int mid = (low + high) / 2;
        const EntityState *e = CL_NetSnapshotEntity(conn, snap, mid);
        if (e->number == number)
            return e;
        if (e->number < number)
            low = mid + 1;
        else
            high = mid - 1;
    }
    return nullptr;
}
