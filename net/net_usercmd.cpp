// User commands on the wire: each command is a delta of the one before it,
// every sent field XORed with a key both ends compute per packet (and with
// the command's server time for the fields of the second key). A command
// that only moves on in time costs the time and one bit.
#include "net/net.h"

#include <string.h>

#include "core/core.h"
#include "gameshared/bg_records.h"

namespace
{
enum
{
    BUTTON_HELD_ATTACK = 0x1,         // bit 0 travels on its own
    BUTTON_MELEE_CHARGE = 0x4,        // the melee charge yaw and distance are present
    BUTTON_SELECT_VALUES = 0x10000,   // the two select values are present
    BUTTON_FIELD_BITS = 27,           // bits 1 .. 27
    // First value past bits 0 .. 27, which is all the wire carries: one bit for bit 0 and 27 for
    // the rest.
    BUTTON_LIMIT = 1 << 28,
    USERCMD_KEY_CHARS = 32,
    // Weapon and off-hand index travel in 7 bits, so 0 .. 127 are the values that survive the
    // trip.
    USERCMD_INDEX_LIMIT = 128,
};

// Degrees as 65536ths of a turn, truncated toward zero; a value no int holds
// (or NaN) goes as 0.
int AngleShort(float degrees)
{
    const float units = degrees * (65536.0f / 360.0f);
    // Written as a negated range test because a comparison with NaN is false; the cast below would
    // be undefined for anything that lands here.
    if (!(units > -2147483648.0f && units < 2147483648.0f))
        return 0;
    // The mask wraps whole turns and negatives: 90 degrees gives 16384, -90 gives -16384 and so
    // 49152, 360 gives 0.
    return (int)units & 0xffff;
}

// Inverse of AngleShort up to its truncation. The cast to int16_t makes the upper half negative,
// so the result runs from -180 to just under 180: 49152 becomes -16384, which is -90 degrees.
float ShortAngle(int value)
{
    return (float)(int16_t)value * (360.0f / 65536.0f);
}

// Keyed fields: 0 when unchanged, else 1 and the new value XORed with the key.
void WriteKeyBits(Msg *msg, int key, int from, int to, int bits)
{
    // A shift by 32 would be undefined, so the full width gets its mask directly.
    const uint32_t mask = bits == 32 ? 0xffffffffu : (1u << bits) - 1;
    // Differences above the field's width count as unchanged, since they could not be sent anyway.
    if ((((uint32_t)from ^ (uint32_t)to) & mask) == 0)
    {
        MSG_WriteBits(msg, 0, 1);
        return;
    }
    MSG_WriteBits(msg, 1, 1);
    MSG_WriteBits(msg, (int)(((uint32_t)to ^ (uint32_t)key) & mask), bits);
}

// Needs the same key, width and old value as the writer. With 7 bits, key 0x34 and value 5 the
// wire holds 0x31, and 0x31 ^ 0x34 gives 5 again. An unchanged field returns the old value as it
// is, not cut to the width.
int ReadKeyBits(Msg *msg, int key, int from, int bits)
{
    const uint32_t mask = bits == 32 ? 0xffffffffu : (1u << bits) - 1;
    if (!MSG_ReadBits(msg, 1))
        return from;
    return (int)(((uint32_t)MSG_ReadBits(msg, bits) ^ (uint32_t)key) & mask);
}

void WriteKeyByte(Msg *msg, int key, int from, int to)
{
    if (((from ^ to) & 0xff) == 0)
    {
        MSG_WriteBits(msg, 0, 1);
        return;
    }
    MSG_WriteBits(msg, 1, 1);
    MSG_WriteByte(msg, (to ^ key) & 0xff);
}

// A changed field comes back as 0 .. 255; callers with signed fields cast it back to int8_t.
int ReadKeyByte(Msg *msg, int key, int from)
{
    if (!MSG_ReadBits(msg, 1))
        return from;
    return (MSG_ReadByte(msg) ^ key) & 0xff;
}

void WriteKeyShort(Msg *msg, int key, int from, int to)
{
    if (((from ^ to) & 0xffff) == 0)
    {
        MSG_WriteBits(msg, 0, 1);
        return;
    }
    MSG_WriteBits(msg, 1, 1);
    MSG_WriteShort(msg, (to ^ key) & 0xffff);
}

int ReadKeyShort(Msg *msg, int key, int from)
{
    if (!MSG_ReadBits(msg, 1))
        return from;
    return (MSG_ReadShort(msg) ^ key) & 0xffff;
}

// The movement bytes (22, 23, 25, 26) and input shorts (28 .. 36) that both
// forms carry after pitch and yaw.
void WriteMoves(Msg *msg, int key, const UserCmd *from, const UserCmd *to)
{
    WriteKeyShort(msg, key, from->angles[0], to->angles[0]);
    WriteKeyShort(msg, key, from->angles[1], to->angles[1]);
    // The unsigned casts keep a negative move from being sign-extended: -1 is handled as 0xff, and
    // the reader's cast to int8_t makes it -1 again.
    WriteKeyByte(msg, key, (uint8_t)from->forwardmove, (uint8_t)to->forwardmove);
    WriteKeyByte(msg, key, (uint8_t)from->rightmove, (uint8_t)to->rightmove);
    for (int i = 0; i < 2; ++i)
        WriteKeyByte(msg, key, (uint8_t)from->moveValues[i], (uint8_t)to->moveValues[i]);
    for (int i = 0; i < 5; ++i)
        WriteKeyShort(msg, key, (uint16_t)from->inputValues[i], (uint16_t)to->inputValues[i]);
}

// Must read in exactly the order WriteMoves writes. Nothing on the wire names a field, so one step
// out of place would shift everything after it.
void ReadMoves(Msg *msg, int key, const UserCmd *from, UserCmd *to)
{
    to->angles[0] = ReadKeyShort(msg, key, from->angles[0]);
    to->angles[1] = ReadKeyShort(msg, key, from->angles[1]);
    to->forwardmove = (int8_t)ReadKeyByte(msg, key, (uint8_t)from->forwardmove);
    to->rightmove = (int8_t)ReadKeyByte(msg, key, (uint8_t)from->rightmove);
    for (int i = 0; i < 2; ++i)
        to->moveValues[i] = (int8_t)ReadKeyByte(msg, key, (uint8_t)from->moveValues[i]);
    for (int i = 0; i < 5; ++i)
        to->inputValues[i] = (int16_t)ReadKeyShort(msg, key, (uint16_t)from->inputValues[i]);
}

// What only the long form carries is unchanged. The select values count only
// when the new command carries them; a change there used to take the short
// form, which lost it.
bool LongFieldsEqual(const UserCmd *from, const UserCmd *to)
{
    // Bit 0 of the buttons is left out because both forms carry it. The charge yaw is compared in
    // wire units, so a float change too small to alter the 16-bit value does not force the long
    // form.
    if (((from->buttons ^ to->buttons) & ~BUTTON_HELD_ATTACK) || from->weapon != to->weapon ||
        from->offHandIndex != to->offHandIndex || ((from->angles[2] ^ to->angles[2]) & 0xffff) ||
        AngleShort(from->meleeChargeYaw) != AngleShort(to->meleeChargeYaw) ||
        from->meleeChargeDist != to->meleeChargeDist)
        return false;
    if ((to->buttons & BUTTON_SELECT_VALUES) &&
        (from->selectValues[0] != to->selectValues[0] || from->selectValues[1] != to->selectValues[1]))
        return false;
    return true;
}

// Everything the short form carries is unchanged: the command is a copy. All
// the movement bytes and input shorts count, so a change to any of them is
// sent rather than dropped.
bool ShortFieldsEqual(const UserCmd *from, const UserCmd *to)
{
    if (((from->angles[0] ^ to->angles[0]) & 0xffff) || ((from->angles[1] ^ to->angles[1]) & 0xffff) ||
        ((from->buttons ^ to->buttons) & BUTTON_HELD_ATTACK) || from->forwardmove != to->forwardmove ||
        from->rightmove != to->rightmove)
        return false;
    for (int i = 0; i < 2; ++i)
        if (from->moveValues[i] != to->moveValues[i])
            return false;
    for (int i = 0; i < 5; ++i)
        if (from->inputValues[i] != to->inputValues[i])
            return false;
    return true;
}
}   // namespace

// Both ends must feed in the same three values, or the form bits and keyed fields decode wrongly.
// A null command hashes like an empty one.
int MSG_UsercmdKey(int checksumFeed, int messageAcknowledge, const char *reliableCommand)
{
    return checksumFeed ^ messageAcknowledge ^ Com_HashKey(reliableCommand ? reliableCommand : "", USERCMD_KEY_CHARS);
}

void MSG_WriteDeltaUsercmd(Msg *msg, int key, const UserCmd *from, const UserCmd *to)
{
    // Subtracted as unsigned so that a wrap of the time is no signed overflow: from 0x7ffffff0 to
    // 0x80000010 is still a step of 32. A step backwards or above 255 sends the whole time.
    const int delta = (int)((uint32_t)to->serverTime - (uint32_t)from->serverTime);
    if (delta >= 0 && delta <= 255)
    {
        MSG_WriteBits(msg, 1, 1);
        MSG_WriteByte(msg, delta);
    }
    else
    {
        MSG_WriteBits(msg, 0, 1);
        MSG_WriteLong(msg, to->serverTime);
    }

    // The form is told by one or two bits relative to the key's low bit: equal means a copy,
    // different then equal the short form, different twice the long form. With an odd key these
    // are 1, 01 and 00; with an even key 0, 10 and 11.
    const int keyBit = key & 1;
    // Depends on the new time, which is why the time goes first and without a key: the reader
    // needs it to build the same second key.
    const int key2 = key ^ to->serverTime;
    if (LongFieldsEqual(from, to))
    {
        if (ShortFieldsEqual(from, to))
        {
            MSG_WriteBits(msg, keyBit, 1);
            return;
        }
        MSG_WriteBits(msg, keyBit ^ 1, 1);
        MSG_WriteBits(msg, keyBit, 1);
        // Bit 0 is sent without a changed flag. The other button bits need no sending here, as
        // LongFieldsEqual found them the same.
        MSG_WriteBits(msg, (to->buttons ^ key2) & 1, 1);
        WriteMoves(msg, key2, from, to);
        return;
    }

    MSG_WriteBits(msg, keyBit ^ 1, 1);
    MSG_WriteBits(msg, keyBit ^ 1, 1);
    MSG_WriteBits(msg, (to->buttons ^ key) & 1, 1);
    // In the long form bit 0 and the moves use the first key and the fields after them the second;
    // the short form uses the second key throughout.
    WriteMoves(msg, key, from, to);
    WriteKeyShort(msg, key2, from->angles[2], to->angles[2]);
    // Buttons 0x5 go as bit 0 on its own and 0x2 in this field. They must precede the optional
    // values below, because the reader decides from the decoded buttons whether those follow.
    WriteKeyBits(msg, key2, (uint32_t)from->buttons >> 1, (uint32_t)to->buttons >> 1, BUTTON_FIELD_BITS);
    WriteKeyBits(msg, key2, from->weapon, to->weapon, 7);
    WriteKeyBits(msg, key2, from->offHandIndex, to->offHandIndex, 7);
    if (to->buttons & BUTTON_SELECT_VALUES)
    {
        for (int i = 0; i < 2; ++i)
            WriteKeyByte(msg, key2, (uint8_t)from->selectValues[i], (uint8_t)to->selectValues[i]);
    }
    if (to->buttons & BUTTON_MELEE_CHARGE)
    {
        WriteKeyShort(msg, key2, AngleShort(from->meleeChargeYaw), AngleShort(to->meleeChargeYaw));
        WriteKeyBits(msg, key2, from->meleeChargeDist, to->meleeChargeDist, 8);
    }
}

// Starts from a copy of the old command, so whatever is not sent keeps its old value. The old
// command must be the one the writer used as its base.
void MSG_ReadDeltaUsercmd(Msg *msg, int key, const UserCmd *from, UserCmd *to)
{
    *to = *from;
    if (MSG_ReadBits(msg, 1) == 1)
        to->serverTime = (int)((uint32_t)from->serverTime + (uint32_t)(MSG_ReadByte(msg) & 0xff));
    else
        to->serverTime = MSG_ReadLong(msg);

    const int keyBit = key & 1;
    const int key2 = key ^ to->serverTime;
    if (MSG_ReadBits(msg, 1) == keyBit)
        return;

    if (MSG_ReadBits(msg, 1) == keyBit)
    {
        const int held = (MSG_ReadBits(msg, 1) ^ key2) & 1;
        // Only bit 0 is new here; weapon, off-hand index and the other buttons stay those of the
        // old command, so this path skips MSG_RepairUsercmd.
        to->buttons = (from->buttons & ~BUTTON_HELD_ATTACK) | held;
        ReadMoves(msg, key2, from, to);
        return;
    }

    const int held = (MSG_ReadBits(msg, 1) ^ key) & 1;
    ReadMoves(msg, key, from, to);
    to->angles[2] = ReadKeyShort(msg, key2, from->angles[2]);
    // The old buttons are cut to 27 bits because an unchanged field is returned unmasked; with bit
    // 0 put back below, the result always stays under BUTTON_LIMIT.
    const int field = ReadKeyBits(msg, key2, (int)(((uint32_t)from->buttons >> 1) & ((1u << BUTTON_FIELD_BITS) - 1)),
                                  BUTTON_FIELD_BITS);
    to->buttons = (int)(((uint32_t)field << 1) | (uint32_t)held);
    const int weapon = ReadKeyBits(msg, key2, from->weapon, 7);
    const int offHand = ReadKeyBits(msg, key2, from->offHandIndex, 7);
    to->weapon = (uint8_t)weapon;
    to->offHandIndex = (uint8_t)offHand;
    if (to->buttons & BUTTON_SELECT_VALUES)
    {
        for (int i = 0; i < 2; ++i)
            to->selectValues[i] = (int8_t)ReadKeyByte(msg, key2, (uint8_t)from->selectValues[i]);
    }
    if (to->buttons & BUTTON_MELEE_CHARGE)
    {
        const int oldYaw = AngleShort(from->meleeChargeYaw);
        const int yaw = ReadKeyShort(msg, key2, oldYaw);
        // An unchanged yaw keeps the old float rather than a rounded one: 10 degrees goes as 1820,
        // which converts back to about 9.9976.
        if (yaw != oldYaw)
            to->meleeChargeYaw = ShortAngle(yaw);
        to->meleeChargeDist = (uint8_t)ReadKeyBits(msg, key2, from->meleeChargeDist, 8);
    }
    MSG_RepairUsercmd(from, to);
}

// Checks each field on its own and puts back the old command's value for a bad one, leaving the
// rest of the command in use. The old values are not checked themselves.
void MSG_RepairUsercmd(const UserCmd *from, UserCmd *cmd)
{
    // The unsigned comparison also catches negative values: -1 becomes 0xffffffff, far above the
    // limit.
    if ((uint32_t)cmd->buttons >= (uint32_t)BUTTON_LIMIT)
    {
        Com_PrintError(CON_CHANNEL_SERVER, "client sent an invalid buttons value %i\n", cmd->buttons);
        cmd->buttons = from->buttons;
    }
    if (cmd->weapon >= USERCMD_INDEX_LIMIT)
    {
        Com_PrintError(CON_CHANNEL_SERVER, "client sent an invalid weapon number %i\n", cmd->weapon);
        cmd->weapon = from->weapon;
    }
    if (cmd->offHandIndex >= USERCMD_INDEX_LIMIT)
    {
        Com_PrintError(CON_CHANNEL_SERVER, "client sent an invalid offhand index %i\n", cmd->offHandIndex);
        cmd->offHandIndex = from->offHandIndex;
    }
}

// Builds a command from a player state instead of from input. Everything not set below stays 0,
// including the server time, the moves and the third angle.
void MSG_UsercmdFromPlayerState(const PlayerState *ps, UserCmd *cmd)
{
    memset(cmd, 0, sizeof(*cmd));
    cmd->weapon = (uint8_t)ps->weapon;
    cmd->offHandIndex = (uint8_t)ps->offHandIndex;
    // Command angles are relative to delta_angles, so that is taken off the view: a view of 90
    // with a delta of 180 gives -90, stored as 49152.
    for (int i = 0; i < 2; ++i)
        cmd->angles[i] = AngleShort(ps->viewangles[i] - ps->delta_angles[i]);
    // Without this flag the command carries just the weapon, the off-hand index and the two
    // angles.
    if (!(ps->otherFlags & 0x4))
        return;
    // The two bits exclude each other; when both flags are set, 0x8 wins.
    if (ps->eFlags & 0x8)
        cmd->buttons |= 0x100;
    else if (ps->eFlags & 0x4)
        cmd->buttons |= 0x200;
    // A lean of exactly 0 sets neither bit.
    if (ps->leanf > 0.0f)
        cmd->buttons |= 0x80;
    else if (ps->leanf < 0.0f)
        cmd->buttons |= 0x40;
    if (ps->fWeaponPosFrac != 0.0f)
        cmd->buttons |= 0x800;
    if (ps->pm_flags & 0x8000)
        cmd->buttons |= 0x2;
}
