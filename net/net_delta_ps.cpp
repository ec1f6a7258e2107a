// The player state of a client's own player in every snapshot: its field
// table up to the last changed row, then the arrays a table would code badly
// (stats, ammunition, clips, heat, overheat, objectives, hud elements and
// weapon models). The origin and motion rows always travel whole, so the
// client never depends on its own prediction to place the player.
#include "net/net_delta_local.h"

#include <string.h>

#include "core/core.h"
#include "gameshared/bg_records.h"

namespace
{
// Writes and reads one player state as a table part followed by an array part. The writer first
// finds the last row to send without touching the message, then sends that count, the rows and the
// arrays. The reader starts from a copy of the base and overlays what arrives, so whatever the
// message does not mention keeps its old value. No section carries a tag, so both sides must keep
// the same order and bit widths. An overflow ends the reading early and leaves the later sections
// at their base values.
enum
{
    STAT_MASK_BITS = MAX_PLAYER_STATS,
    ARRAY_INDEX_BITS = 7,
    AMMO_BITS = 10,
    AMMO_LIMIT = (1 << AMMO_BITS) - 1,
    CLIP_BITS = 7,
    CLIP_LIMIT = (1 << CLIP_BITS) - 1,
    HEAT_BITS = 7,
    HEAT_LIMIT = (1 << HEAT_BITS) - 1,
    OBJECTIVE_STATE_BITS = 3,
    VIEWLOCKED_NONE = 1023,
    PM_TYPE_VIEW_SENT = 5,
    SHOWNET_PLAYER_STATE = 4,
};

// ReadEntryIndex checks the index of each list against MAX_WEAPONS alone, which suits ammunition
// and clips only while all three sizes are 128.
static_assert(MAX_AMMO_INDEXES == 1 << ARRAY_INDEX_BITS && MAX_CLIP_INDEXES == 1 << ARRAY_INDEX_BITS &&
                  MAX_WEAPONS == 1 << ARRAY_INDEX_BITS,
              "array indexes fill their bits");

const PlayerState g_nullPlayerState = {};

// Stand-in until the client keeps its predicted states: it finds none.
bool NoPredictedState(int, float *, float *, int *, int *)
{
    return false;
}

// This is never null, because MSG_SetPredictedStateLookup puts NoPredictedState in place of a null
// pointer; the reader calls it unchecked.
MsgPredictedStateLookup g_predictedStateLookup = NoPredictedState;

// The view angles go only while the client can not keep its own: the server
// turns the view, the teleport toggle flipped, the view is locked to an
// entity, or the player is in pm_type 5.
bool ViewAnglesSent(const PlayerState *from, const PlayerState *to)
{
    // Only a flip of the 0x2 bit of eFlags counts, hence the XOR: set in both states it sends
    // nothing, while set to clear or clear to set does.
    return (to->otherFlags & 0x2) || ((from->eFlags ^ to->eFlags) & 0x2) || to->viewlocked_entNum != VIEWLOCKED_NONE ||
           to->pm_type == PM_TYPE_VIEW_SENT;
}

int Clamped(int value, int limit)
{
    return value < 0 ? 0 : value > limit ? limit : value;
}

// The heat as the 7-bit whole percentage it travels as; NaN goes as 0.
int HeatUnits(float heat)
{
    // Comparisons with NaN are false, so the negated test catches NaN along with zero and negative
    // heat.
    if (!(heat > 0.0f))
        return 0;
    // The limit is tested before the cast because converting a float too large for an int is
    // undefined. Fractions are cut off: 99.9 goes as 99.
    return heat >= (float)HEAT_LIMIT ? HEAT_LIMIT : (int)heat;
}

void WriteStats(Msg *msg, const PlayerState *from, const PlayerState *to)
{
    // One bit per stat that differs; the values follow in stat order, each in its own width. Stats
    // 0 and 4 changed give 0x11, then 16 bits and 8 bits.
    int mask = 0;
    for (int i = 0; i < MAX_PLAYER_STATS; ++i)
        if (from->stats[i] != to->stats[i])
            mask |= 1 << i;
    if (!mask)
    {
        MSG_WriteBits(msg, 0, 1);
        return;
    }
    MSG_WriteBits(msg, 1, 1);
    MSG_WriteBits(msg, mask, STAT_MASK_BITS);
    for (int i = 0; i < 3; ++i)
        if (mask & (1 << i))
            MSG_WriteShort(msg, to->stats[i]);
    if (mask & 0x8)
        MSG_WriteBits(msg, to->stats[3], 2);
    if (mask & 0x10)
        MSG_WriteByte(msg, to->stats[4]);
    // Stat 5 carries its whole value; without it a change was flagged but lost.
    if (mask & 0x20)
        MSG_WriteLong(msg, to->stats[5]);
}

void ReadStats(Msg *msg, PlayerState *to, bool print)
{
    if (MSG_ReadBits(msg, 1) != 1)
        return;
    const int mask = MSG_ReadBits(msg, STAT_MASK_BITS);
    // A mask read past the end of the message must not select stats to overwrite.
    if (msg->overflowed)
        return;
    for (int i = 0; i < MAX_PLAYER_STATS; ++i)
    {
        if (!(mask & (1 << i)))
            continue;
        if (print)
            Com_Printf(CON_CHANNEL_DONT_FILTER, "%s ", "PS_STATS");
        if (i < 3)
            to->stats[i] = MSG_ReadShort(msg);
        else if (i == 3)
            to->stats[i] = MSG_ReadBits(msg, 2);
        else if (i == 4)
            to->stats[i] = MSG_ReadByte(msg);
        else
            to->stats[i] = MSG_ReadLong(msg);
    }
}

void WriteEntry(Msg *msg, int index, int value, int bits)
{
    // The 1 bit announces an entry, and the 0 bit the caller writes after its loop ends the list.
    // An ammunition entry costs 1 + 7 + 10 = 18 bits, an unchanged list a single bit.
    MSG_WriteBits(msg, 1, 1);
    MSG_WriteBits(msg, index, ARRAY_INDEX_BITS);
    MSG_WriteBits(msg, value, bits);
}

// The next entry of a list: its index, or -1 at the list's end or when the
// message ran out.
int ReadEntryIndex(Msg *msg, const char *label, bool print)
{
    if (msg->overflowed || MSG_ReadBits(msg, 1) != 1)
        return -1;
    if (print)
        Com_Printf(CON_CHANNEL_DONT_FILTER, "%s ", label);
    const int index = MSG_ReadBits(msg, ARRAY_INDEX_BITS);
    if (msg->overflowed || index < 0 || index >= MAX_WEAPONS)
        return -1;
    return index;
}

void WriteArrays(Msg *msg, int time, const PlayerState *from, const PlayerState *to)
{
    WriteStats(msg, from, to);

    // Values are absolute, not differences, and clamped to what the width holds: 1200 goes as 1023
    // and -1 as 0.
    for (int i = 0; i < MAX_AMMO_INDEXES; ++i)
        if (from->ammo[i] != to->ammo[i])
            WriteEntry(msg, i, Clamped(to->ammo[i], AMMO_LIMIT), AMMO_BITS);
    MSG_WriteBits(msg, 0, 1);

    for (int i = 0; i < MAX_CLIP_INDEXES; ++i)
        if (from->ammoclip[i] != to->ammoclip[i])
            WriteEntry(msg, i, Clamped(to->ammoclip[i], CLIP_LIMIT), CLIP_BITS);
    MSG_WriteBits(msg, 0, 1);

    // The unrounded floats are compared, so a step from 50.2 to 50.7 sends an entry although both
    // travel as 50.
    for (int i = 0; i < MAX_WEAPONS; ++i)
        if (!(from->heatpercent[i] == to->heatpercent[i]))   // NaN counts as changed
            WriteEntry(msg, i, HeatUnits(to->heatpercent[i]), HEAT_BITS);
    MSG_WriteBits(msg, 0, 1);

    for (int i = 0; i < MAX_WEAPONS; ++i)
        if (from->overheat[i] != to->overheat[i])
            WriteEntry(msg, i, to->overheat[i] & 1, 1);
    MSG_WriteBits(msg, 0, 1);

    if (!memcmp(from->objectives, to->objectives, sizeof(to->objectives)))
    {
        MSG_WriteBits(msg, 0, 1);
    }
    else
    {
        MSG_WriteBits(msg, 1, 1);
        // One differing objective sends them all. There is no count or index, so both sides must
        // loop over the same MAX_OBJECTIVES, with the state ahead of each delta.
        for (int i = 0; i < MAX_OBJECTIVES; ++i)
        {
            MSG_WriteBits(msg, to->objectives[i].state, OBJECTIVE_STATE_BITS);
            MSG_WriteDeltaObjective(msg, time, &from->objectives[i], &to->objectives[i]);
        }
    }

    if (!memcmp(from->hud, to->hud, sizeof(to->hud)))
    {
        MSG_WriteBits(msg, 0, 1);
    }
    else
    {
        MSG_WriteBits(msg, 1, 1);
        MSG_WriteDeltaHudElem(msg, time, from->hud, to->hud);
    }

    if (!memcmp(from->weaponmodels, to->weaponmodels, sizeof(to->weaponmodels)))
    {
        MSG_WriteBits(msg, 0, 1);
    }
    else
    {
        MSG_WriteBits(msg, 1, 1);
        // The whole array goes as raw bytes with no reference to the base.
        MSG_WriteData(msg, to->weaponmodels, sizeof(to->weaponmodels));
    }
}

void ReadArrays(Msg *msg, int time, const PlayerState *from, PlayerState *to, bool print)
{
    ReadStats(msg, to, print);

    // Each loop stops at the list's 0 bit or on overflow. Slots without an entry already hold the
    // base's values from the copy made in MSG_ReadDeltaPlayerstate.
    for (int i; (i = ReadEntryIndex(msg, "PS_AMMO", print)) >= 0;)
        to->ammo[i] = MSG_ReadBits(msg, AMMO_BITS);
    for (int i; (i = ReadEntryIndex(msg, "PS_AMMOCLIP", print)) >= 0;)
        to->ammoclip[i] = MSG_ReadBits(msg, CLIP_BITS);
    for (int i; (i = ReadEntryIndex(msg, "PS_HEATPERCENT", print)) >= 0;)
        to->heatpercent[i] = (float)MSG_ReadBits(msg, HEAT_BITS);
    for (int i; (i = ReadEntryIndex(msg, "PS_OVERHEAT", print)) >= 0;)
        to->overheat[i] = MSG_ReadBits(msg, 1) == 1 ? 1 : 0;
    if (msg->overflowed)
        return;

    if (MSG_ReadBits(msg, 1) == 1)
    {
        for (int i = 0; i < MAX_OBJECTIVES && !msg->overflowed; ++i)
        {
            to->objectives[i].state = MSG_ReadBits(msg, OBJECTIVE_STATE_BITS);
            MSG_ReadDeltaObjective(msg, time, &from->objectives[i], &to->objectives[i]);
        }
    }
    if (msg->overflowed)
        return;

    if (MSG_ReadBits(msg, 1) == 1)
        MSG_ReadDeltaHudElem(msg, time, from->hud, to->hud);
    if (msg->overflowed)
        return;

    if (MSG_ReadBits(msg, 1) == 1)
        MSG_ReadData(msg, to->weaponmodels, sizeof(to->weaponmodels));
}
}   // namespace

void MSG_SetPredictedStateLookup(MsgPredictedStateLookup lookup)
{
    g_predictedStateLookup = lookup ? lookup : NoPredictedState;
}

void MSG_WriteDeltaPlayerstate(const SnapshotInfo *, Msg *msg, int time, const PlayerState *from, const PlayerState *to)
{
    if (!from)
        from = &g_nullPlayerState;
    int count = 0;
    const NetField *fields = MSG_GetPlayerStateFields(&count);
    // Taken once for both passes below, so that the count and the rows written agree on whether
    // angles go.
    const bool viewSent = ViewAnglesSent(from, to);

    int lc = 0;
    for (int i = 0; i < count; ++i)
    {
        const NetField *f = &fields[i];
        bool changed;
        // Motion rows count as changed even when equal, so lc always reaches at least the last of
        // them.
        if (f->changeHints == NETF_HINT_MOTION)
            changed = true;
        else if (f->bits == NETF_ANGLE16)
            changed = viewSent && !MSG_ValuesAreEqual(NetField_Word(from, f), NetField_Word(to, f), f->bits);
        else
            changed = !MSG_ValuesAreEqual(NetField_Word(from, f), NetField_Word(to, f), f->bits);
        if (changed)
            lc = i + 1;
    }

    MSG_WriteBits(msg, 1, 1);   // readOriginAndVel: the server always sends the position
    MSG_WriteBits(msg, lc, Net_BitLength(count));
    for (int i = 0; i < lc; ++i)
    {
        const NetField *f = &fields[i];
        // Forced rows are coded against 0, not against the base; the reader matches this by
        // passing noXor for the same rows.
        if (f->changeHints == NETF_HINT_MOTION)
            MSG_WriteDeltaField(msg, time, from, to, f, true);
        else if (f->bits == NETF_ANGLE16 && !viewSent)
            MSG_WriteBits(msg, 0, 1);
        else
            MSG_WriteDeltaField(msg, time, from, to, f, false);
    }
    WriteArrays(msg, time, from, to);
}

void MSG_ReadDeltaPlayerstate(Msg *msg, int time, const PlayerState *from, PlayerState *to)
{
    if (!from)
        from = &g_nullPlayerState;
    // Unlike MSG_ReadDeltaEntity, this does not allow `from` and `to` to be the same record.
    memcpy(to, from, sizeof(*to));
    const bool print = Net_DebugDvarInt("cl_shownet") == SHOWNET_PLAYER_STATE;
    if (print)
        Com_Printf(CON_CHANNEL_DONT_FILTER, "%3i: playerstate ", msg->readCount);

    int count = 0;
    const NetField *fields = MSG_GetPlayerStateFields(&count);
    const int readOriginAndVel = MSG_ReadBits(msg, 1);
    const int lc = MSG_ReadBits(msg, Net_BitLength(count));
    // The count's width can hold more than the table has: 100 rows need 7 bits, which reach 127.
    // Such a count would run past the table.
    if (msg->overflowed || lc > count || lc < 0)
    {
        msg->overflowed = 1;
        return;
    }
    for (int i = 0; i < lc; ++i)
    {
        const NetField *f = &fields[i];
        MSG_ReadDeltaField(msg, time, from, to, f, print, readOriginAndVel == 1 && f->changeHints == NETF_HINT_MOTION);
    }

    // MSG_WriteDeltaPlayerstate always sends a 1 here, so its messages skip this block. It has to
    // follow the row loop because the lookup goes by the commandTime just decoded.
    if (readOriginAndVel != 1 && !msg->overflowed)
    {
        // The delta left the position to the client's own prediction.
        if (!g_predictedStateLookup(to->commandTime, to->origin, to->velocity, &to->bobCycle, &to->movementDir))
        {
            Com_PrintError(CON_CHANNEL_CLIENT, "Unable to find the origin we sent, delta is not going to work\n");
            // The base's values replace whatever the rows or the failed lookup left in these
            // fields, and decoding goes on with the arrays.
            memcpy(to->origin, from->origin, sizeof(to->origin));
            memcpy(to->velocity, from->velocity, sizeof(to->velocity));
            to->bobCycle = from->bobCycle;
            to->movementDir = from->movementDir;
        }
    }
    if (msg->overflowed)
        return;
    ReadArrays(msg, time, from, to, print);
}
