// Message bit stream: byte-aligned values appended at the byte cursor and bit
// fields packed least significant bit first into a shared bit byte. A write
// that does not fit and a read past the end set `overflowed`; callers check
// it once the whole message is built or parsed. Included through net/net.h.
#pragma once

#include <stdint.h>

struct Msg;

enum
{
    MSG_MAX_STRING_CHARS = 1024,   // a string and its zero
    MSG_BIG_INFO_STRING = 8192,    // a big string and its zero
    MSG_STRING_LINE_SIZE = 1024,   // MSG_ReadStringLine's destination
};

// Where a bit field of a known width was written, so it can be rewritten.
struct MsgBitMark
{
    int curSize;
    int bit;
    int bits;
};
static_assert(sizeof(MsgBitMark) == 12, "MsgBitMark layout");

// Clears the record over data; builds the Huffman code on first use.
void MSG_Init(Msg *msg, uint8_t *data, int length);
// Opens received data for reading; the cursors are left as they are.
void MSG_InitReadOnly(Msg *msg, uint8_t *data, int length);
// Rewinds a message to its first byte and clears its overflow flag.
void MSG_BeginReading(Msg *msg);

// Bits 1..32: the low bits % 8 go into the bit byte, the rest as whole bytes.
// With fewer than 4 bytes left nothing is written, whatever the width.
void MSG_WriteBits(Msg *msg, int value, int bits);
void MSG_WriteBit0(Msg *msg);
void MSG_WriteBit1(Msg *msg);
void MSG_WriteByte(Msg *msg, int c);
void MSG_WriteShort(Msg *msg, int c);
void MSG_WriteLong(Msg *msg, int c);
void MSG_WriteData(Msg *msg, const void *data, int length);
// Degrees as 65536ths of a turn, truncated toward zero, low 16 bits.
void MSG_WriteAngle16(Msg *msg, float degrees);
// At most 1023 characters (8191 for big strings); a longer one is written as
// an empty string with a message. Byte 0x92 goes as an apostrophe.
void MSG_WriteString(Msg *msg, const char *s);
void MSG_WriteBigString(Msg *msg, const char *s);

// Records where a field of bits is about to be written by MSG_WriteBits.
void MSG_MarkBits(const Msg *msg, int bits, MsgBitMark *mark);
// Rewrites that field in place; the cursors do not move.
void MSG_RewriteBits(const MsgBitMark *mark, Msg *msg, int value);

// Bit fields read back unsigned; -1 (or all high bits set) past the end.
int MSG_ReadBits(Msg *msg, int bits);
int MSG_ReadBit(Msg *msg);
int MSG_ReadByte(Msg *msg);
int MSG_ReadShort(Msg *msg);
int MSG_ReadLong(Msg *msg);
// 8 bytes little-endian; 0 when not all are there.
int64_t MSG_ReadInt64(Msg *msg);
// Past the end the destination is filled with 0xFF bytes.
void MSG_ReadData(Msg *msg, void *data, int length);
// A string up to its zero; the end of the data ends it too (and sets the
// flag). Only size - 1 characters are kept; the rest is still consumed.
void MSG_ReadString(Msg *msg, char *dest, int size);
// Into a static buffer of MSG_BIG_INFO_STRING bytes; '%' becomes '.'.
char *MSG_ReadBigString(Msg *msg);
// As MSG_ReadBigString into MSG_STRING_LINE_SIZE bytes; a newline ends it.
void MSG_ReadStringLine(Msg *msg, char *dest);
