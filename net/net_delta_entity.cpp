// Entity deltas: the index, the removal bit and delta source where a
// snapshot needs them, the changed-field count and the fields of the
// entity type's table up to the last changed one. The writer works as a
// trial: it writes every field and then rolls the message back to just
// behind the last changed field, so trailing unchanged fields (and an
// unchanged entity altogether) cost nothing.
#include "net/net_delta_local.h"

#include <string.h>

#include "core/core.h"
#include "gameshared/gameshared.h"

namespace
{
// Codes one entity as a difference from a base record, and decodes it again. MSG_WriteDeltaEntity
// handles removals, picks the table by the new record's type and leaves the trial writing to
// MSG_WriteDeltaEntityFields. Reading takes separate calls in stream order once the caller has the
// index: MSG_ReadEntityDeltaSource, MSG_ReadEntityDeltaBase for a source that names a base, then
// MSG_ReadDeltaEntity with the record found. They share the Msg, whose cursor, overflow flag and
// lastEntityRef carry over from call to call.
const NetField kTypeRow = {"eType", 4, 8, 0};
const EntityState kNullState = {};

// What a rollback restores; bits above the bit byte's cursor were zero when
// the point was taken.
struct MsgRollback
{
    int curSize;
    int bit;
    int overflowed;
    // Indexes are coded relative to this number, so a dropped entity must not advance it: with 5
    // sent and 6 dropped, 7 is coded against 5, the last number the reader saw.
    int lastEntityRef;
    int readCount;
};

MsgRollback TakeRollback(const Msg *msg)
{
    return {msg->curSize, msg->bit, msg->overflowed, msg->lastEntityRef, msg->readCount};
}

void RollBack(Msg *msg, const MsgRollback &r)
{
    msg->curSize = r.curSize;
    msg->bit = r.bit;
    msg->overflowed = r.overflowed;
    msg->lastEntityRef = r.lastEntityRef;
    msg->readCount = r.readCount;
    // Clears what dropped fields left in the partly filled byte. With bit 13, byte 1 is masked
    // with 0x1F and keeps its low five bits; at a multiple of 8 there is no such byte.
    if (r.bit & 7)
        msg->data[r.bit >> 3] &= (uint8_t)((1u << (r.bit & 7)) - 1);
}

int BitsUsed(const Msg *msg)
{
    // A started byte counts whole in curSize, so its free bits come off: curSize 3 with 5 bits in
    // the last byte gives 24 - 3 = 21.
    return msg->curSize * 8 - ((msg->bit & 7) ? 8 - (msg->bit & 7) : 0);
}

bool ShowNet()
{
    const int shownet = Net_DebugDvarInt("cl_shownet");
    return shownet >= 2 || shownet == -1;
}

const char *TypeName(int eType, char *buffer, int size)
{
    if (eType >= ET_EVENTS)
    {
        const char *event = BG_GetEventName(eType - ET_EVENTS);
        Com_sprintf(buffer, size, "Event %s (%i)", event ? event : "?", eType - ET_EVENTS);
        return buffer;
    }
    const char *name = BG_GetEntityTypeName(eType);
    return name ? name : "?";
}
}   // namespace

int MSG_WriteDeltaEntity(Msg *msg, int time, const EntityState *from, const EntityState *to, int flags)
{
    if (!from)
        from = &kNullState;
    if (!to)
    {
        const int before = BitsUsed(msg);
        if (ShowNet())
            Com_Printf(CON_CHANNEL_DONT_FILTER, "W|%3i: #%-3i remove\n", msg->curSize, from->number);
        MSG_WriteEntityIndex(msg, from->number, 10);
        MSG_WriteBit1(msg);
        return BitsUsed(msg) - before;
    }
    int count;
    const NetField *fields = MSG_GetEntityFieldTable(to->eType, &count);
    return MSG_WriteDeltaEntityFields(msg, time, from, to, flags, count, fields);
}

int MSG_WriteDeltaEntityFields(Msg *msg, int time, const EntityState *from, const EntityState *to, int flags,
                               int fieldCount, const NetField *fields)
{
    if (!from)
        from = &kNullState;
    const int before = BitsUsed(msg);
    MsgRollback keep = TakeRollback(msg);
    MSG_WriteEntityIndex(msg, to->number, 10);
    if (flags & MSG_DELTA_REMOVE_BIT)
        MSG_WriteBit0(msg);
    if (flags & MSG_DELTA_SOURCE)
    {
        const int source = flags & MSG_DELTA_SOURCE_MASK;
        MSG_WriteBits(msg, source, 3);
        if (source == MSG_SOURCE_OTHER)
            MSG_WriteBits(msg, from->number, 10);
        else if (source == MSG_SOURCE_CACHE)
            MSG_WriteBits(msg, flags >> MSG_DELTA_BASE_SHIFT, 10);
    }
    // The reader takes a fixed MSG_ENTITY_FIELD_COUNT_BITS, 7, so a table must have 64 to 127 rows
    // for both widths to agree.
    const int countBits = Net_BitLength(fieldCount);
    MsgBitMark mark;
    MSG_MarkBits(msg, countBits, &mark);
    MSG_WriteBits(msg, 0, countBits);
    // Moves the restore point behind the zero count, so an unchanged entity keeps its index,
    // header and count.
    if (flags & MSG_DELTA_FORCE)
        keep = TakeRollback(msg);
    int changed = 0;
    for (int i = 0; i < fieldCount; ++i)
    {
        if (MSG_WriteDeltaField(msg, time, from, to, &fields[i], false))
        {
            // A count, not a row number: with rows 0 and 4 changed it ends at 5, and rows 1 to 3
            // stay in the stream as unchanged.
            changed = i + 1;
            keep = TakeRollback(msg);
        }
    }
    // This also takes back an overflow that only the trailing unchanged fields caused, since their
    // bits are not sent.
    RollBack(msg, keep);
    // With no change and no MSG_DELTA_FORCE the marked count itself was rolled back, so it must
    // not be rewritten.
    if (changed)
        MSG_RewriteBits(&mark, msg, changed);
    return BitsUsed(msg) - before;
}

void MSG_ReadDeltaEntity(Msg *msg, int time, const EntityState *from, EntityState *to, int number)
{
    if (!from)
        from = &kNullState;
    const bool print = ShowNet();
    if (print)
        Com_Printf(CON_CHANNEL_DONT_FILTER, "%3i: #%-3i ", msg->readCount, number);
    const int count = MSG_ReadBits(msg, MSG_ENTITY_FIELD_COUNT_BITS) & ((1 << MSG_ENTITY_FIELD_COUNT_BITS) - 1);
    if (from != to)
        memcpy(to, from, sizeof(*to));
    // The base may be another entity (MSG_SOURCE_OTHER), so the copied number is replaced even
    // when no field follows.
    to->number = number;
    if (count)
    {
        // The type has to be known before its table can be chosen. Row 0 of each table must
        // therefore be coded exactly like kTypeRow, and the loop below starts at row 1.
        MSG_ReadDeltaField(msg, time, from, to, &kTypeRow, print, false);
        int tableCount;
        const NetField *fields = MSG_GetEntityFieldTable(to->eType, &tableCount);
        if (count > tableCount)
        {
            // A count no table has: the message is damaged.
            msg->overflowed = 1;
            to->eType = from->eType;
            if (print)
                Com_Printf(CON_CHANNEL_DONT_FILTER, "\n");
            return;
        }
        for (int i = 1; i < count; ++i)
            MSG_ReadDeltaField(msg, time, from, to, &fields[i], print, false);
    }
    if (print)
        Com_Printf(CON_CHANNEL_DONT_FILTER, "\n");
    if (Net_DebugDvarInt("msg_dumpEnts"))
    {
        char name[64];
        Com_Printf(CON_CHANNEL_DONT_FILTER, "%3i: changed ent, eType %s\n", number,
                   TypeName(to->eType, name, (int)sizeof(name)));
    }
}

int MSG_ReadEntityDeltaSource(Msg *msg)
{
    const int shownet = Net_DebugDvarInt("cl_shownet");
    if (MSG_ReadBit(msg) == 1)
    {
        if (shownet >= 2 || shownet == -1)
            Com_Printf(CON_CHANNEL_DONT_FILTER, "%3i: #%-3i remove\n", msg->readCount, msg->lastEntityRef);
        return MSG_DELTA_REMOVED;
    }
    const int source = MSG_ReadBits(msg, 3) & 7;
    if (shownet == 3)
    {
        switch (source)
        {
        case MSG_SOURCE_BASELINE:
            Com_Printf(CON_CHANNEL_DONT_FILTER, "%3i:  baseline: %i\n", msg->readCount, msg->lastEntityRef);
            break;
        case MSG_SOURCE_OTHER:
            Com_Printf(CON_CHANNEL_DONT_FILTER, "%3i:  from other: %i\n", msg->readCount, msg->lastEntityRef);
            break;
        case MSG_SOURCE_DELTA:
            Com_Printf(CON_CHANNEL_DONT_FILTER, "%3i:  delta: %i\n", msg->readCount, msg->lastEntityRef);
            break;
        case MSG_SOURCE_NULL:
            Com_Printf(CON_CHANNEL_DONT_FILTER, "%3i:  nullstate: %i\n", msg->readCount, msg->lastEntityRef);
            break;
        default:
            break;
        }
    }
    return source;
}

int MSG_ReadEntityDeltaBase(Msg *msg, int source, int limit)
{
    const int value = MSG_ReadBits(msg, 10) & 0x3FF;
    // Cache indexes are 1-based and entity numbers start at 0: with a limit of 512, 512 is a valid
    // cache index but not a valid entity number.
    const bool inside = source == MSG_SOURCE_CACHE ? value >= 1 && value <= limit : value < limit;
    if (!inside || msg->overflowed)
    {
        msg->overflowed = 1;
        return -1;
    }
    return value;
}
