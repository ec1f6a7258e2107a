// Message bit stream: the byte and bit writers and readers every packet is
// built and parsed with. Bytes are appended at curSize; a bit field's low
// bits % 8 share one "bit byte" (at bit / 8) that later bit writes fill up
// before a new one is appended at the end. Reading walks data and then
// splitData as one sequence.
#include "net/net.h"

#include <string.h>

#include "core/core.h"

namespace
{
// Length of the joined sequence that readCount runs through; splitSize counts only while splitData
// is set.
int Readable(const Msg *msg)
{
    return msg->curSize + (msg->splitData ? msg->splitSize : 0);
}

// Has no bounds check of its own, so callers first compare index with Readable.
uint8_t LogicalByte(const Msg *msg, int index)
{
    return index < msg->curSize ? msg->data[index] : msg->splitData[index - msg->curSize];
}

bool HasRoom(Msg *msg, int count)
{
    if (msg->maxSize - msg->curSize < count)
    {
        // Writers set the flag but don't test it, so a shorter write after a refused one can still
        // succeed.
        msg->overflowed = 1;
        return false;
    }
    return true;
}

// The caller checked the room.
void AppendByte(Msg *msg, uint8_t byte)
{
    msg->data[msg->curSize++] = byte;
}

void AppendBit(Msg *msg, int value)
{
    // A bit position that is not a multiple of 8 means the bit byte has free bits, so this path
    // needs no room check.
    if (msg->bit & 7)
    {
        msg->data[msg->bit >> 3] |= (uint8_t)((value & 1) << (msg->bit & 7));
        ++msg->bit;
        return;
    }
    if (!HasRoom(msg, 1))
        return;
    // Taken before AppendByte moves curSize: with curSize 5 the bit lands in bit 0 of byte 5 and
    // bit becomes 41.
    msg->bit = msg->curSize * 8 + 1;
    AppendByte(msg, (uint8_t)(value & 1));
}

// The next bit of the bit byte, taking a new bit byte at readCount when the
// current one is used up; -1 past the end.
int NextBit(Msg *msg)
{
    if (!(msg->bit & 7))
    {
        if (msg->readCount >= Readable(msg))
        {
            msg->overflowed = 1;
            return -1;
        }
        // The bit byte keeps its own position, so whole bytes read in between advance readCount
        // without disturbing the bits still left in it.
        msg->bit = msg->readCount * 8;
        ++msg->readCount;
    }
    int value = (LogicalByte(msg, msg->bit >> 3) >> (msg->bit & 7)) & 1;
    ++msg->bit;
    return value;
}

// Whether count bytes remain at readCount; sets the flag when not.
bool CanRead(Msg *msg, int count)
{
    // Comparing the remainder with count avoids adding a large count to readCount, which could
    // overflow.
    if (count < 0 || Readable(msg) - msg->readCount < count)
    {
        msg->overflowed = 1;
        return false;
    }
    return true;
}

// Low byte first: 0x34 then 0x12 gives 0x1234. The caller has already checked that count bytes
// remain.
uint32_t TakeBytes(Msg *msg, int count)
{
    uint32_t value = 0;
    for (int k = 0; k < count; ++k)
        value |= (uint32_t)LogicalByte(msg, msg->readCount++) << (8 * k);
    return value;
}
}   // namespace

void MSG_Init(Msg *msg, uint8_t *data, int length)
{
    MSG_InitHuffmanOnce();
    memset(msg, 0, sizeof(*msg));
    msg->data = data;
    msg->maxSize = length;
}

// Leaves overflowed, readCount and bit as they were; MSG_BeginReading is what resets them.
void MSG_InitReadOnly(Msg *msg, uint8_t *data, int length)
{
    MSG_InitHuffmanOnce();
    msg->readOnly = 1;
    msg->data = data;
    msg->maxSize = length;
    msg->curSize = length;
    msg->splitData = nullptr;
    msg->splitSize = 0;
}

void MSG_BeginReading(Msg *msg)
{
    msg->overflowed = 0;
    msg->readCount = 0;
    msg->bit = 0;
}

void MSG_WriteBits(Msg *msg, int value, int bits)
{
    // Four bytes is the most a field can append (31 bits: one byte for the low 7, then three whole
    // ones), so this one test covers every AppendByte below. It also refuses a 1-bit field when
    // only three bytes are left.
    if (msg->maxSize - msg->curSize < 4)
    {
        msg->overflowed = 1;
        return;
    }
    if (bits < 1 || bits > 32)
        return;
    int low = bits & 7;
    if (low)
    {
        uint32_t part = (uint32_t)value & ((1u << low) - 1);
        value >>= low;
        int used = msg->bit & 7;
        if (used)
        {
            // The cast drops what doesn't fit. With used 6 and low 5, two bits go here, and the
            // other three start a new byte, leaving bit at 3 within it.
            msg->data[msg->bit >> 3] |= (uint8_t)(part << used);
            if (low + used > 8)
            {
                int excess = low + used - 8;
                msg->bit = msg->curSize * 8 + excess;
                AppendByte(msg, (uint8_t)(part >> (8 - used)));
            }
            else
            {
                // When the field exactly fills the byte, bit becomes a multiple of 8 and the next
                // bit write starts a new byte.
                msg->bit += low;
            }
        }
        else
        {
            msg->bit = msg->curSize * 8 + low;
            AppendByte(msg, (uint8_t)part);
        }
    }
    // Whole bytes go to the end of the message unaligned to bit, so the partly filled bit byte may
    // lie well before curSize.
    for (int k = 0; k < bits / 8; ++k)
    {
        AppendByte(msg, (uint8_t)value);
        value >>= 8;
    }
}

void MSG_WriteBit0(Msg *msg)
{
    AppendBit(msg, 0);
}

void MSG_WriteBit1(Msg *msg)
{
    AppendBit(msg, 1);
}

void MSG_WriteByte(Msg *msg, int c)
{
    if (HasRoom(msg, 1))
        AppendByte(msg, (uint8_t)c);
}

void MSG_WriteShort(Msg *msg, int c)
{
    // Tested for both bytes at once, so a short is never half written.
    if (!HasRoom(msg, 2))
        return;
    AppendByte(msg, (uint8_t)c);
    AppendByte(msg, (uint8_t)(c >> 8));
}

void MSG_WriteLong(Msg *msg, int c)
{
    if (!HasRoom(msg, 4))
        return;
    for (int k = 0; k < 4; ++k)
        AppendByte(msg, (uint8_t)((uint32_t)c >> (8 * k)));
}

void MSG_WriteData(Msg *msg, const void *data, int length)
{
    if (length <= 0 || !HasRoom(msg, length))
        return;
    memcpy(msg->data + msg->curSize, data, (size_t)length);
    msg->curSize += length;
}

// Takes the parts in the order MSG_WriteBits stores them: the bits % 8 low bits first, then whole
// bytes. The result is not sign-extended, so an 8-bit 0xFF reads as 255.
int MSG_ReadBits(Msg *msg, int bits)
{
    if (bits < 1 || bits > 32)
        return 0;
    int low = bits & 7;
    uint32_t value = 0;
    for (int k = 0; k < low; ++k)
    {
        int b = NextBit(msg);
        if (b < 0)
            return -1;
        value |= (uint32_t)b << k;
    }
    for (int shift = low; shift < bits; shift += 8)
    {
        if (msg->readCount >= Readable(msg))
        {
            // A missing byte reads as all bits set.
            msg->overflowed = 1;
            // Sets every higher bit too: a 12-bit field whose low four bits were 5 comes back as
            // 0xFFFFFFF5, not as a 12-bit number.
            value |= 0xFFFFFFFFu << shift;
            continue;
        }
        value |= (uint32_t)LogicalByte(msg, msg->readCount++) << shift;
    }
    return (int)value;
}

int MSG_ReadBit(Msg *msg)
{
    return NextBit(msg);
}

int MSG_ReadByte(Msg *msg)
{
    return CanRead(msg, 1) ? (int)TakeBytes(msg, 1) : -1;
}

int MSG_ReadShort(Msg *msg)
{
    // The int16_t cast extends the sign, so a stored 0xFFFF also reads as -1; only overflowed
    // tells it from a failed read.
    return CanRead(msg, 2) ? (int)(int16_t)TakeBytes(msg, 2) : -1;
}

int MSG_ReadLong(Msg *msg)
{
    return CanRead(msg, 4) ? (int)TakeBytes(msg, 4) : -1;
}

void MSG_ReadData(Msg *msg, void *data, int length)
{
    if (length <= 0)
        return;
    // All or nothing: on a shortage readCount stays put and the whole destination is filled.
    if (!CanRead(msg, length))
    {
        memset(data, 0xFF, (size_t)length);
        return;
    }
    uint8_t *out = (uint8_t *)data;
    // Bytes left in data, negative once reading has moved into splitData. With curSize 10,
    // readCount 8 and length 5, two bytes come from data and three from the start of splitData.
    int fromData = msg->curSize - msg->readCount;
    if (fromData > length)
        fromData = length;
    if (fromData > 0)
    {
        memcpy(out, msg->data + msg->readCount, (size_t)fromData);
        msg->readCount += fromData;
    }
    else
    {
        fromData = 0;
    }
    if (length > fromData)
    {
        memcpy(out + fromData, msg->splitData + (msg->readCount - msg->curSize), (size_t)(length - fromData));
        msg->readCount += length - fromData;
    }
}

void MSG_WriteAngle16(Msg *msg, float degrees)
{
    // The mask wraps the angle into 16 bits: 90 degrees gives 16384, -90 gives 49152 and 360 gives
    // 0.
    MSG_WriteShort(msg, (int)(degrees * (65536.0f / 360.0f)) & 0xFFFF);
}

namespace
{
void WriteLimitedString(Msg *msg, const char *s, int limit, const char *tooLong)
{
    int length = (int)strnlen(s, (size_t)limit);
    if (length >= limit)
    {
        Com_Printf(CON_CHANNEL_SYSTEM, "%s", tooLong);
        // An empty string still goes out, so the reader finds a terminator where it expects this
        // field.
        MSG_WriteByte(msg, 0);
        return;
    }
    if (msg->maxSize - msg->curSize < length + 1)
    {
        msg->overflowed = 1;
        return;
    }
    uint8_t *out = msg->data + msg->curSize;
    for (int i = 0; i < length; ++i)
        out[i] = (uint8_t)s[i] == 0x92 ? '\'' : (uint8_t)s[i];
    out[length] = 0;
    msg->curSize += length + 1;
}

// The next string character: the end of the data reads as the terminator.
int StringChar(Msg *msg)
{
    int c = MSG_ReadByte(msg);
    if (c < 0)
        return 0;
    return c == 0x92 ? '\'' : c;
}

void ReadTextString(Msg *msg, char *dest, int size, bool lineEnds)
{
    int stored = 0;
    for (;;)
    {
        int c = StringChar(msg);
        if (!c || (lineEnds && c == '\n'))
            break;
        if (c == '%')
            c = '.';
        // Characters that don't fit are dropped but still consumed, so the next read starts after
        // the terminator.
        if (stored < size - 1)
            dest[stored++] = (char)c;
    }
    dest[stored] = 0;
}
}   // namespace

void MSG_WriteString(Msg *msg, const char *s)
{
    WriteLimitedString(msg, s, MSG_MAX_STRING_CHARS, "MSG_WriteString: MAX_STRING_CHARS");
}

void MSG_WriteBigString(Msg *msg, const char *s)
{
    WriteLimitedString(msg, s, MSG_BIG_INFO_STRING, "MSG_WriteString: BIG_INFO_STRING");
}

// Must be called before the field is written, since MSG_RewriteBits replays the write from these
// positions.
void MSG_MarkBits(const Msg *msg, int bits, MsgBitMark *mark)
{
    mark->curSize = msg->curSize;
    mark->bit = msg->bit;
    mark->bits = bits;
}

void MSG_RewriteBits(const MsgBitMark *mark, Msg *msg, int value)
{
    int bits = mark->bits;
    if (bits < 1 || bits > 32)
        return;
    int low = bits & 7;
    int used = mark->bit & 7;
    int cursor = mark->curSize;
    // The bytes the field took when it was written: a new bit byte when
    // there was no partial one, a spill byte when the low bits crossed it.
    int newBytes = (low && (!used || low + used > 8) ? 1 : 0) + bits / 8;
    // Refuses a mark whose bytes are not all inside the message, for instance when the field
    // itself was never written.
    if (cursor < 0 || cursor + newBytes > msg->curSize || (used && (mark->bit >> 3) >= msg->curSize))
        return;
    if (low)
    {
        uint32_t part = (uint32_t)value & ((1u << low) - 1);
        value >>= low;
        if (used)
        {
            uint8_t *byte = &msg->data[mark->bit >> 3];
            int here = low + used > 8 ? 8 - used : low;
            // Only the field's own bits change, as neighbours share the byte. With used 6 and low
            // 5, here is 2, this mask is 0xC0 and the spill mask is 0x07.
            uint8_t mask = (uint8_t)(((1u << here) - 1) << used);
            *byte = (uint8_t)((*byte & ~mask) | ((part << used) & mask));
            if (here < low)
            {
                uint8_t spillMask = (uint8_t)((1u << (low - here)) - 1);
                msg->data[cursor] = (uint8_t)((msg->data[cursor] & ~spillMask) | (part >> here));
                ++cursor;
            }
        }
        else
        {
            uint8_t mask = (uint8_t)((1u << low) - 1);
            msg->data[cursor] = (uint8_t)((msg->data[cursor] & ~mask) | part);
            ++cursor;
        }
    }
    for (int k = 0; k < bits / 8; ++k)
    {
        msg->data[cursor++] = (uint8_t)value;
        value >>= 8;
    }
}

int64_t MSG_ReadInt64(Msg *msg)
{
    // A failed read gives 0 here, not -1, and consumes nothing.
    if (!CanRead(msg, 8))
        return 0;
    uint64_t low = TakeBytes(msg, 4);
    uint64_t high = TakeBytes(msg, 4);
    return (int64_t)(low | (high << 32));
}

// Unlike ReadTextString, keeps '%' and line ends as they are.
void MSG_ReadString(Msg *msg, char *dest, int size)
{
    if (size <= 0)
        return;
    int stored = 0;
    for (;;)
    {
        int c = StringChar(msg);
        if (!c)
            break;
        if (stored < size - 1)
            dest[stored++] = (char)c;
    }
    dest[stored] = 0;
}

char *MSG_ReadBigString(Msg *msg)
{
    // One buffer serves every call, so a result lasts only until the next one.
    static char buffer[MSG_BIG_INFO_STRING];
    ReadTextString(msg, buffer, sizeof(buffer), false);
    return buffer;
}

// The line end is consumed but not stored; dest must hold MSG_STRING_LINE_SIZE bytes.
void MSG_ReadStringLine(Msg *msg, char *dest)
{
    ReadTextString(msg, dest, MSG_STRING_LINE_SIZE, true);
}
