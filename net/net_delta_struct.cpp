// Deltas of the numbered records of a snapshot's lists (clients, actors,
// anim commands), of objectives and of a player's hud elements. Each is
// coded through its table as far as its last changed field; what a peer
// sends is checked before it is used: a count above its table, or a hud
// element or field no record has, marks the message overflowed and nothing
// is written past a record.
#include "net/net_delta_local.h"

#include <string.h>

#include "gameshared/gameshared.h"

namespace
{
// Without an old record a command is coded against a full-weight set.
const NetAnimCommand kDefaultAnimCommand = {0, 3, 0, 0, 0, 0, 0, 1.0f, 1.0f, 0.2f, 1};

// The all-zero old record of every list; large enough for any of them.
const int32_t kZeroRecord[64] = {};
// The 256 zero bytes have to cover RecordSize when the old record is null: 4 * 36 + 4 = 148 for
// clients and 120 for actors. A bigger record would be read past the end.
static_assert(sizeof(kZeroRecord) >= sizeof(ClientState) && sizeof(kZeroRecord) >= sizeof(ActorState),
              "zero record size");

int ShowNetLevel()
{
    return Net_DebugDvarInt("cl_shownet");
}

bool ShowNet()
{
    const int shownet = ShowNetLevel();
    // Levels 0 and 1 stay silent; -1 prints just as 2 and above do.
    return shownet >= 2 || shownet == -1;
}

int BitsUsed(const Msg *msg)
{
    // Takes the unused bits of a partly filled last byte off the byte count: curSize 3 with bit &
    // 7 equal to 2 gives 24 - 6 = 18.
    return msg->curSize * 8 - ((msg->bit & 7) ? 8 - (msg->bit & 7) : 0);
}

int RecordNumber(const void *record)
{
    int32_t n;
    // The number is a record's first word, whatever the record's type.
    memcpy(&n, record, 4);
    return n;
}

int RecordSize(int fieldCount)
{
    // One word per row plus the number. This holds when each word after the number has a row, so
    // not for objectives or hud elements, whose tables skip some.
    return 4 * fieldCount + 4;
}
}   // namespace

// Returns the bits written. MSG_ReadDeltaStruct does not read the leading 1 and the number: it
// starts at the remove bit and gets the number as an argument.
int MSG_WriteDeltaStruct(Msg *msg, int time, const void *from, const void *to, bool forceSend, int fieldCount,
                         int indexBits, const NetField *fields)
{
    if (!from)
        from = kZeroRecord;
    const int before = BitsUsed(msg);
    // A null new record means removal; the number then comes from the old one.
    if (!to)
    {
        const int number = RecordNumber(from);
        if (ShowNet())
            Com_Printf(CON_CHANNEL_DONT_FILTER, "W|%3i: #%-3i remove\n", msg->curSize, number);
        MSG_WriteBit1(msg);
        MSG_WriteEntityIndex(msg, number, indexBits);
        MSG_WriteBit1(msg);
        return BitsUsed(msg) - before;
    }
    int changed = 0;
    for (int i = fieldCount - 1; i >= 0; --i)
    {
        if (!MSG_ValuesAreEqual(NetField_Word(from, &fields[i]), NetField_Word(to, &fields[i]), fields[i].bits))
        {
            // A count, not an index: changes in rows 0 and 4 give 5, and rows 1 to 3 go out too.
            changed = i + 1;
            break;
        }
    }
    // Nothing at all is written here, not even a bit.
    if (!changed && !forceSend)
        return 0;
    MSG_WriteBit1(msg);
    MSG_WriteEntityIndex(msg, RecordNumber(to), indexBits);
    MSG_WriteBit0(msg);
    if (!changed)
        MSG_WriteBit0(msg);
    else
    {
        MSG_WriteBit1(msg);
        // The width follows from the table size, so both ends need the same table.
        MSG_WriteBits(msg, changed, Net_BitLength(fieldCount));
        for (int i = 0; i < changed; ++i)
            MSG_WriteDeltaField(msg, time, from, to, &fields[i], false);
    }
    return BitsUsed(msg) - before;
}

// Returns 1 for a removal, leaving the new record untouched, else 0. A damaged message also
// returns 0, so the caller has to look at the overflowed mark.
int MSG_ReadDeltaStruct(Msg *msg, int time, const void *from, void *to, int number, int fieldCount,
                        const NetField *fields)
{
    if (!from)
        from = kZeroRecord;
    const int shownet = ShowNetLevel();
    const bool print = shownet >= 2 || shownet == -1;
    if (MSG_ReadBit(msg) == 1)
    {
        if (print)
            Com_Printf(CON_CHANNEL_DONT_FILTER, "%3i: #%-3i remove\n", msg->readCount, number);
        return 1;
    }
    // Rows beyond the sent count keep these old values. The number is stored after the copy, which
    // would otherwise overwrite it.
    if (from != to)
        memcpy(to, from, (size_t)RecordSize(fieldCount));
    memcpy(to, &number, 4);
    if (MSG_ReadBit(msg) != 1)
        return 0;
    const int countBits = Net_BitLength(fieldCount);
    const int count = MSG_ReadBits(msg, countBits) & ((1 << countBits) - 1);
    if (count > fieldCount)
    {
        // More fields than the record has: the message is damaged.
        msg->overflowed = 1;
        return 0;
    }
    if (print)
        Com_Printf(CON_CHANNEL_DONT_FILTER, "%3i: #%-3i ", msg->readCount, number);
    for (int i = 0; i < count; ++i)
        MSG_ReadDeltaField(msg, time, from, to, &fields[i], print, false);
    if (print)
        Com_Printf(CON_CHANNEL_DONT_FILTER, "\n");
    return 0;
}

// An index width of 2 leaves room for client numbers 0 to 3.
int MSG_WriteDeltaClient(Msg *msg, int time, const ClientState *from, const ClientState *to, bool forceSend)
{
    int count;
    const NetField *fields = MSG_GetClientStateFields(&count);
    return MSG_WriteDeltaStruct(msg, time, from, to, forceSend, count, 2, fields);
}

int MSG_ReadDeltaClient(Msg *msg, int time, const ClientState *from, ClientState *to, int number)
{
    int count;
    const NetField *fields = MSG_GetClientStateFields(&count);
    return MSG_ReadDeltaStruct(msg, time, from, to, number, count, fields);
}

int MSG_WriteDeltaActor(Msg *msg, int time, const ActorState *from, const ActorState *to, bool forceSend)
{
    int count;
    const NetField *fields = MSG_GetActorStateFields(&count);
    return MSG_WriteDeltaStruct(msg, time, from, to, forceSend, count, 5, fields);
}

// A reader has to pass this set as the old record: to MSG_ReadDeltaStruct a null one means zeros,
// not what the writer coded against.
const AnimCommand *MSG_GetDefaultAnimCommand()
{
    return (const AnimCommand *)(const void *)&kDefaultAnimCommand;
}

int MSG_WriteDeltaAnimCmd(Msg *msg, int time, const AnimCommand *from, const AnimCommand *to, bool forceSend)
{
    int count;
    const NetField *fields = MSG_GetAnimCommandFields(&count);
    const void *base = from ? (const void *)from : (const void *)&kDefaultAnimCommand;
    return MSG_WriteDeltaStruct(msg, time, base, to, forceSend, count, 10, fields);
}

// No count is sent: one changed row brings out all six.
void MSG_WriteDeltaObjective(Msg *msg, int time, const ObjectiveState *from, const ObjectiveState *to)
{
    int count;
    const NetField *fields = MSG_GetObjectiveFields(&count);
    bool changed = false;
    for (int i = 0; i < count && !changed; ++i)
        changed = !MSG_ValuesAreEqual(NetField_Word(from, &fields[i]), NetField_Word(to, &fields[i]), fields[i].bits);
    if (!changed)
    {
        MSG_WriteBit0(msg);
        return;
    }
    MSG_WriteBit1(msg);
    for (int i = 0; i < count; ++i)
        MSG_WriteDeltaField(msg, time, from, to, &fields[i], false);
}

void MSG_ReadDeltaObjective(Msg *msg, int time, const ObjectiveState *from, ObjectiveState *to)
{
    int count;
    const NetField *fields = MSG_GetObjectiveFields(&count);
    if (MSG_ReadBit(msg) != 1)
    {
        // Copies table rows only, so the words at 0 and 24 of the new record stay as they were.
        for (int i = 0; i < count; ++i)
            NetField_SetWord(to, &fields[i], NetField_Word(from, &fields[i]));
        return;
    }
    for (int i = 0; i < count; ++i)
        MSG_ReadDeltaField(msg, time, from, to, &fields[i], false, false);
}

void MSG_WriteDeltaHudElem(Msg *msg, int time, const HudElem *from, const HudElem *to)
{
    int fieldCount;
    const NetField *fields = MSG_GetHudElemFields(&fieldCount);
    int count = 0;
    // The list ends at the first element of type 0; later ones are not sent.
    while (count < MSG_HUD_ELEM_COUNT && to[count].type != 0)
        ++count;
    MSG_WriteBits(msg, count, 5);
    for (int j = 0; j < count; ++j)
    {
        int last = -1;
        for (int k = fieldCount - 1; k >= 0 && last < 0; --k)
        {
            if (!MSG_ValuesAreEqual(NetField_Word(&from[j], &fields[k]), NetField_Word(&to[j], &fields[k]),
                                    fields[k].bits))
                last = k;
        }
        if (last < 0)
            continue;
        MSG_WriteBit1(msg);
        MSG_WriteBits(msg, j, 5);
        // An index, not a count as in MSG_WriteDeltaStruct: with 40 rows the highest is 39.
        MSG_WriteBits(msg, last, 6);
        for (int k = 0; k <= last; ++k)
            MSG_WriteDeltaField(msg, time, &from[j], &to[j], &fields[k], false);
    }
    // The 0 bit ends the reader's loop over changed elements.
    MSG_WriteBit0(msg);
}

void MSG_ReadDeltaHudElem(Msg *msg, int time, const HudElem *from, HudElem *to)
{
    int fieldCount;
    const NetField *fields = MSG_GetHudElemFields(&fieldCount);
    if (from != to)
        memcpy(to, from, sizeof(HudElem) * MSG_HUD_ELEM_COUNT);
    const int count = MSG_ReadBits(msg, 5) & 31;
    while (MSG_ReadBit(msg) == 1)
    {
        const int j = MSG_ReadBits(msg, 5) & 31;
        const int last = MSG_ReadBits(msg, 6) & 63;
        // Leaving on overflow also ends the loop when the message runs out.
        if (j >= MSG_HUD_ELEM_COUNT || last >= fieldCount || msg->overflowed)
        {
            // An element or a field no player state has: the message is damaged.
            msg->overflowed = 1;
            return;
        }
        for (int k = 0; k <= last; ++k)
            MSG_ReadDeltaField(msg, time, &from[j], &to[j], &fields[k], false, false);
    }
    // Drops what the old list had beyond the new count: five before and three now clears elements
    // 3 and 4.
    for (int j = count; j < MSG_HUD_ELEM_COUNT && to[j].type != 0; ++j)
        memset(&to[j], 0, sizeof(to[j]));
}
